/*
 * Checks the window helpers for scaling numbers, converting twips to pixels, measuring status bar
 * text, keeping focus over a long operation and closing a data link dialog with an error report.
 * The arithmetic tests are plain tables, while the others build small real windows and process
 * events so that focus and visibility are true. The focus helper is used in pairs: a first call
 * with false saves the state into the caller's variables and disables, a second with true restores
 * from the same variables.
 */
#include "common/WindowHelpers.h"

#include "common/ErrorText.h"
#include "platform/com/LastError.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/Wnd.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QImage>
#include <QLineEdit>
#include <QMainWindow>
#include <QStatusBar>

#include <climits>
#include <stdexcept>

namespace
{
// The product is rounded, not cut: 1 * 3 / 2 = 1.5 gives 2 and -7 * 1 / 2 = -3.5 gives -4. A zero
// denominator or a result that does not fit an int gives -1. Only the result has to fit: INT_MAX *
// 2 / 2 is INT_MAX although the product is beyond an int.
TEST(MulDivTest, RoundsHalfAwayFromZero)
{
    const struct
    {
        int number;
        int numerator;
        int denominator;
        int want;
    } cases[] = {
        {28, 1440, 96, 420},
        {1, 3, 2, 2},
        {-1, 3, 2, -2},
        {1, -3, 2, -2},
        {-7, 1, 2, -4},
        {1, 1, 3, 0},
        {2, 1, 3, 1},
        {-2, 1, -3, 1},
        {5, 1, 0, -1},
        {INT_MAX, 2, 1, -1},
        {INT_MAX, 2, 2, INT_MAX},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MulDiv(c.number, c.numerator, c.denominator), c.want)
            << c.number << " * " << c.numerator << " / " << c.denominator;
}

// A device with 96 pixels per inch across and 192 down.
QImage Device()
{
    QImage image(10, 10, QImage::Format_RGB32);
    // An inch is 0.0254 m, so 3780 dots per metre are 96.01 per inch and 7559 are 192.00, which
    // round to 96 and 192.
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(7559);
    return image;
}

TEST(TwipsToPixelsTest, MarginsUseEachAxisResolution)
{
    const QImage device = Device();
    ASSERT_EQ(device.logicalDpiX(), 96);
    ASSERT_EQ(device.logicalDpiY(), 192);
    QMargins margins(1440, 720, 360, 1);
    TwipsToPixels(&device, margins);
    // With 1440 twips to the inch, left is 1440 * 96 / 1440 = 96, top 720 * 192 / 1440 = 96, right
    // 360 * 96 / 1440 = 24, and bottom 1 * 192 / 1440 = 0.13 rounds to 0.
    EXPECT_EQ(margins, QMargins(96, 96, 24, 0));

    QMargins unchanged(1440, 1440, 1440, 1440);
    TwipsToPixels(nullptr, unchanged);
    EXPECT_EQ(unchanged, QMargins(1440, 1440, 1440, 1440));
}

TEST(TwipsToPixelsTest, RectangleEdgesConvertWithExclusiveRightAndBottom)
{
    const QImage device = Device();
    // Edges 1440 .. 2880 across and 720 .. 2160 down, in twips.
    QRect rect(1440, 720, 1440, 1440);
    TwipsToPixels(&device, rect);
    // Across, 1440 and 2880 become 96 and 192, a width of 96; down, 720 and 2160 become 96 and
    // 288, a height of 192.
    EXPECT_EQ(rect, QRect(96, 96, 96, 192));
}

TEST(GetStatusBarTextWidthTest, MeasuresInTheBarsFontAndReadsThePane)
{
    QMainWindow frame;
    CStatusBar bar;
    ASSERT_TRUE(bar.Create(&frame));
    const int ids[] = {ID_SEPARATOR, ID_SEPARATOR};
    ASSERT_TRUE(bar.SetIndicators(ids, 2));
    // The pane is 40 wide, far less than the text needs, so the expected width cannot come from
    // the pane.
    bar.SetPaneInfo(1, 108, SBPS_NOBORDERS, 40);
    QFont font = bar.GetControl()->font();
    // A size unlike the application font's lets the checks tell which font was used for measuring.
    font.setPixelSize(30);
    bar.GetControl()->setFont(font);

    const QString text = "Connections: 8888; Windows: 8888";
    int id = 0;
    unsigned style = 0;
    const int width = GetStatusBarTextWidth(&bar, 1, id, style, text);
    EXPECT_EQ(width, QFontMetrics(font).horizontalAdvance(text));
    EXPECT_GT(width, QFontMetrics(QApplication::font()).horizontalAdvance(text));
    EXPECT_EQ(id, 108);
    EXPECT_EQ(style, SBPS_NOBORDERS);
    // Two panes make 1 the last valid index.
    EXPECT_THROW(GetStatusBarTextWidth(&bar, 2, id, style, text), std::out_of_range);
}

// A main frame the application object can name.
class TestFrame : public QWidget, public CWnd
{
public:
    // QWidget is the first base and so is already built when CWnd receives the pointer.
    TestFrame() : QWidget(nullptr), CWnd(this) {}
};

// Puts the focus in an edit of a dialog above the main frame. The members are declared parent
// first, so they are destroyed child first and no parent deletes a child that is itself a member.
class SaveRestoreFocusTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_app.m_pMainWnd = &m_frame;
        m_frame.show();
        m_dialog.show();
        m_dialog.activateWindow();
        m_edit.setFocus();
        QApplication::processEvents();
    }
    // The frame is destroyed before the application object, which must not be left pointing to it.
    void TearDown() override { m_app.m_pMainWnd = nullptr; }

    CWinApp m_app{"Focus test"};
    TestFrame m_frame;
    QDialog m_dialog{&m_frame};
    QLineEdit m_edit{&m_dialog};
};

TEST_F(SaveRestoreFocusTest, DialogIsDisabledAndGetsItsFocusBack)
{
    // Without real focus from the platform the rest would test nothing.
    ASSERT_EQ(QApplication::focusWidget(), &m_edit) << "the platform gives no focus";
    QPointer<QWidget> focus;
    bool mainEnabled = false;
    SaveRestoreFocus(&m_dialog, focus, mainEnabled, false);
    EXPECT_EQ(focus, &m_edit);
    EXPECT_TRUE(mainEnabled);
    EXPECT_FALSE(m_dialog.isEnabled());

    m_frame.setEnabled(false); // what the long operation did meanwhile
    SaveRestoreFocus(&m_dialog, focus, mainEnabled, true);
    EXPECT_TRUE(m_dialog.isEnabled());
    EXPECT_TRUE(m_frame.isEnabled());
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), &m_edit);
}

TEST_F(SaveRestoreFocusTest, MainWindowGetsItsRememberedState)
{
    const struct
    {
        bool enabledBefore;
    } cases[] = {{true}, {false}};
    for (const auto& c : cases)
    {
        m_frame.setEnabled(c.enabledBefore);
        QPointer<QWidget> focus;
        // Starts as the opposite of the wanted value, so a helper that leaves it unwritten is
        // caught.
        bool mainEnabled = !c.enabledBefore;
        SaveRestoreFocus(&m_frame, focus, mainEnabled, false);
        EXPECT_EQ(mainEnabled, c.enabledBefore);
        EXPECT_FALSE(m_frame.isEnabled());
        SaveRestoreFocus(&m_frame, focus, mainEnabled, true);
        // A frame that was disabled before stays disabled: restoring means the remembered state,
        // not plainly enabling.
        EXPECT_EQ(m_frame.isEnabled(), c.enabledBefore);
    }
}

TEST_F(SaveRestoreFocusTest, FocusWindowGoneInBetweenIsSkipped)
{
    auto* transient = new QLineEdit(&m_dialog);
    transient->show();
    transient->setFocus();
    QApplication::processEvents();
    QPointer<QWidget> focus;
    bool mainEnabled = false;
    SaveRestoreFocus(nullptr, focus, mainEnabled, false);
    // The QPointer turns null by itself here, and the restoring call then has to cope with having
    // no widget to focus.
    delete transient;
    EXPECT_TRUE(focus.isNull());
    SaveRestoreFocus(nullptr, focus, mainEnabled, true);
    EXPECT_TRUE(m_frame.isEnabled());
}

class DataLinkDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dataLink.setWindowTitle("Data Link Properties");
        m_dataLink.show();
        QApplication::processEvents();
    }

    QWidget m_ownerA;
    QWidget m_ownerB;
    QWidget m_stranger;
    QDialog m_dataLink{&m_ownerB};
};

// The dialog is ended when either argument is its owner, and the second may be null. The error is
// reported in each case, even when the dialog belongs to another window and stays open.
TEST_F(DataLinkDialogTest, EndsTheDialogOfAnOwnerAndReportsTheLastError)
{
    const struct
    {
        const char* name;
        QWidget* a;
        QWidget* b;
        DWORD lastError;
        bool ended;
    } cases[] = {
        {"owner given second", &m_ownerA, &m_ownerB, ERROR_ACCESS_DENIED, true},
        {"owner given first", &m_ownerB, nullptr, ERROR_FILE_NOT_FOUND, true},
        {"another owner's dialog stays", &m_ownerA, &m_stranger, ERROR_ACCESS_DENIED, false},
        {"no last error", &m_ownerA, &m_ownerB, ERROR_SUCCESS, true},
    };
    for (const auto& c : cases)
    {
        // An earlier case may have closed the dialog with IDCANCEL, so result and visibility are
        // set afresh.
        m_dataLink.setResult(0);
        m_dataLink.show();
        // Built before the last error is set, so that looking up the text cannot disturb it. With
        // ERROR_SUCCESS there is no error to describe and the unknown-error text is wanted.
        const QString wanted = c.lastError == ERROR_SUCCESS ? QString(kUnknownErrorText)
                                                            : GetErrorText(int(c.lastError));
        SetLastError(c.lastError);
        testsupport::ScopedModalScript script({IDOK});
        EndDataLinkDialogAndReportError(c.a, c.b);
        EXPECT_EQ(m_dataLink.isVisible(), !c.ended) << c.name;
        EXPECT_EQ(m_dataLink.result(), c.ended ? IDCANCEL : 0) << c.name;
        ASSERT_EQ(script.Requests().size(), 1u) << c.name;
        EXPECT_EQ(script.Requests()[0].kind, QString("MessageBox")) << c.name;
        EXPECT_EQ(script.Requests()[0].text, wanted) << c.name;
        EXPECT_EQ(script.Requests()[0].type & MB_ICONMASK, MB_ICONERROR) << c.name;
    }
}

} // namespace
