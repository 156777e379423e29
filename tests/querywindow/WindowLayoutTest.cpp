// Where query windows open and how their panes divide them: new windows
// that are not maximised open wholly inside the MDI client area at a usable
// size, cascaded, and each window gives the editor row two thirds of its
// height and the object explorer a sixth of its width. Against the SQLite
// data source of an ODBC fixture.
#include "explorer/SchemaView.h"
#include "tests/querywindow/ConnectTestSupport.h"
#include "tests/support/ChildFrameStateAccess.h"
#include "tests/support/QueryWindowHost.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QStyle>

namespace
{
using testsupport::SettleEvents;

class WindowLayoutTest : public testsupport::QueryWindowHost
{
protected:
    WindowLayoutTest() : QueryWindowHost({QSize(1200, 800), true}) {}

    void SetUp() override
    {
        ASSERT_TRUE(odbc.IsReady()) << odbc.ErrorText().toStdString();
        QueryWindowHost::SetUp();
    }

    CChildFrame* OpenWindow() { return OpenWindowConnectingTo(QStringLiteral("DSN=OvLayout")); }

    // A window opens inside the area, at least two thirds of its width and
    // height: the cascade never takes more than a third of the height.
    void ExpectPlacedInside(CChildFrame* window) const
    {
        const QRect area = frame->m_wndMDIClient->viewport()->rect();
        const QRect placed = window->GetMDISubWindow()->geometry();
        EXPECT_TRUE(area.contains(placed))
            << placed.x() << "," << placed.y() << " " << placed.width() << "x" << placed.height();
        EXPECT_GE(placed.width(), area.width() * 2 / 3);
        EXPECT_GE(placed.height(), area.height() * 2 / 3);
    }

    // The explorer takes a sixth of the window's width (integer division:
    // one pixel either way).
    static void ExpectExplorerProportion(CChildFrame* window)
    {
        int cxExplorer = 0;
        int minimum = 0;
        WindowStateOf(*window).m_wndInnerSplitter.GetColumnInfo(0, cxExplorer, minimum);
        ASSERT_EQ(WindowStateOf(*window).m_bObjectExplorerVisible, 1);
        EXPECT_TRUE(WindowStateOf(*window).m_pSchemaView->isVisible());
        EXPECT_NEAR(cxExplorer, window->width() / 6, 1);
    }

    // A new window starts without its output row; results show it under
    // the editor row, which keeps two thirds of the window's height.
    void ExpectOutputProportion(CChildFrame* window)
    {
        ASSERT_EQ(WindowStateOf(*window).m_bOutputVisible, 0);
        ASSERT_EQ(WindowStateOf(*window).m_wndSplitter.GetRowCount(), 1);
        ASSERT_TRUE(Run(window, QStringLiteral("SELECT 1")));
        ASSERT_EQ(WindowStateOf(*window).m_bOutputVisible, 1);
        int cyEditor = 0;
        int cyOutput = 0;
        int minimum = 0;
        WindowStateOf(*window).m_wndSplitter.GetRowInfo(0, cyEditor, minimum);
        WindowStateOf(*window).m_wndSplitter.GetRowInfo(1, cyOutput, minimum);
        EXPECT_NEAR(cyEditor, 2 * window->height() / 3, 1);
        EXPECT_EQ(cyOutput, WindowStateOf(*window).m_wndSplitter.height() -
                                WindowStateOf(*window).m_wndSplitter.handleWidth() - cyEditor);
        EXPECT_GT(cyOutput, 0);
    }

    testsupport::ConnectOdbcFixture odbc{QStringLiteral("OvLayout"), {}};
};
} // namespace

TEST_F(WindowLayoutTest, RestoredAndNewWindowsOpenInsideTheAreaWithTheirPanesInProportion)
{
    CChildFrame* first = OpenWindow();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(first->IsZoomed()) << "the only window opens maximised";
    ExpectExplorerProportion(first);

    // The user restores it: it comes back to the place a new window gets.
    first->GetMDISubWindow()->showNormal();
    SettleEvents();
    ASSERT_FALSE(first->IsZoomed());
    ExpectPlacedInside(first);
    ExpectExplorerProportion(first);
    ExpectOutputProportion(first);

    // Enough windows for the cascade to start over at the top.
    std::vector<CChildFrame*> windows{first};
    for (int i = 0; i < 14; ++i)
    {
        SCOPED_TRACE(i);
        CChildFrame* window = OpenWindow();
        ASSERT_NE(window, nullptr);
        EXPECT_FALSE(window->IsZoomed());
        ExpectPlacedInside(window);
        ExpectExplorerProportion(window);
        const QPoint before = windows.back()->GetMDISubWindow()->pos();
        const QPoint now = window->GetMDISubWindow()->pos();
        EXPECT_TRUE((now.x() > before.x() && now.y() > before.y()) || now == QPoint(0, 0))
            << "cascaded down and right, or started over";
        windows.push_back(window);
    }
    ExpectOutputProportion(windows.back());
}

TEST_F(WindowLayoutTest, DroppedFilesCascadeTheWindowsInsideTheAreaAtAUsableSize)
{
    CChildFrame* first = OpenWindow();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(first->IsZoomed());
    const QString folder = testsupport::MakeTempFolder(QStringLiteral("layout"));
    QStringList files;
    for (int i = 1; i <= 3; ++i)
    {
        files << QDir(folder).filePath(QStringLiteral("cascade%1.sql").arg(i));
        QFile file(files.back());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("SELECT %1").arg(i).toUtf8());
    }
    {
        testsupport::ScopedModalScript noDialog({});
        first->OpenDroppedFiles(files);
        SettleEvents();
    }
    const QList<QMdiSubWindow*> stacked =
        frame->m_wndMDIClient->subWindowList(QMdiArea::StackingOrder);
    ASSERT_EQ(stacked.size(), 4);
    QPoint previous(-1, -1);
    for (QMdiSubWindow* sub : stacked)
    {
        auto* window = dynamic_cast<CChildFrame*>(sub->widget());
        ASSERT_NE(window, nullptr);
        EXPECT_FALSE(window->IsZoomed()) << "cascading restores a maximised window";
        ExpectPlacedInside(window);
        ExpectExplorerProportion(window);
        EXPECT_TRUE(sub->pos().x() > previous.x() && sub->pos().y() > previous.y())
            << "each window one step further down and right";
        previous = sub->pos();
    }
    EXPECT_EQ(stacked.back(), frame->m_wndMDIClient->activeSubWindow())
        << "the active window ends on top of the cascade";
}

// A maximised window has no title bar of its own; its tool bar takes that
// place. When the main window's size changes, nothing of a title bar may be
// left drawn there. Under the offscreen platform the screen's picture of the
// main window is what was painted into it over time, while grab() paints it
// anew: any difference in that band is paint left over.
TEST_F(WindowLayoutTest, AMaximizedWindowKeepsNoTitleBarOverItsToolBarWhenTheMainWindowResizes)
{
    CChildFrame* first = OpenWindow();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(first->IsZoomed());
    struct Case
    {
        const char* name;
        int nWindows;
        QSize size;
    };
    const Case cases[] = {
        {"one window, main window larger", 1, QSize(1400, 900)},
        {"one window, main window smaller", 1, QSize(1000, 700)},
        {"two windows, main window larger", 2, QSize(1300, 850)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        while (frame->m_queryWindows.size() < static_cast<size_t>(c.nWindows))
        {
            CChildFrame* window = OpenWindow();
            ASSERT_NE(window, nullptr);
            ASSERT_TRUE(window->IsZoomed()) << "a new window opens maximised as the active one is";
        }
        frame->resize(c.size);
        SettleEvents();
        QMdiSubWindow* active = frame->m_wndMDIClient->activeSubWindow();
        ASSERT_NE(active, nullptr);
        ASSERT_TRUE(active->isMaximized());
        const int titleHeight =
            active->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, active);
        const QRect band(active->mapTo(frame, QPoint(0, 0)), QSize(active->width(), titleHeight));
        const QImage painted = QGuiApplication::primaryScreen()
                                   ->grabWindow(frame->winId())
                                   .toImage()
                                   .convertToFormat(QImage::Format_RGB32)
                                   .copy(band);
        const QImage fresh =
            frame->grab().toImage().convertToFormat(QImage::Format_RGB32).copy(band);
        ASSERT_EQ(painted.size(), band.size());
        int nLeftOver = 0;
        for (int y = 0; y < band.height(); ++y)
            for (int x = 0; x < band.width(); ++x)
                nLeftOver += painted.pixel(x, y) != fresh.pixel(x, y) ? 1 : 0;
        EXPECT_EQ(nLeftOver, 0) << "pixels of the tool bar's band left over from an earlier paint";
    }
}
