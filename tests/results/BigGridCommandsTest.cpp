// Sort, Size to Fit and Find on a grid big enough that they run beside the
// window's event loop: each does what it does on a small grid (the same
// order, the same widths, the same cell found), and Esc pressed while one
// runs stops it and leaves the grid as it was.
#include "results/GridJob.h"
#include "tests/results/ResultWindowFixture.h"
#include "tests/support/ChildFrameStateAccess.h"
#include "tests/support/KeyPress.h"

#include "dialogs/EditGridFindDlg.h"
#include "platform/ui/Modal.h"
#include "platform/ui/ThreadHandoff.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRadioButton>
#include <QScreen>
#include <QThread>
#include <QtMath>

#include <algorithm>
#include <atomic>
#include <map>

namespace
{
using resultstest::ResultSet;
using testsupport::SettleEvents;

// More rows than such work does at once on the window's thread.
constexpr long kRows = 60000;

// Row i holds a number that orders the rows differently from i, a text
// made from it, and a last column empty but in one row.
ResultSet BigSet()
{
    ResultSet set{{"n", "label", "last"}, {}};
    set.rows.reserve(kRows);
    for (long i = 0; i < kRows; ++i)
    {
        const long n = (i * 7919) % kRows;
        set.rows.push_back({QString::number(n), QStringLiteral("item %1").arg(n),
                            i == kRows - 2 ? QStringLiteral("needle") : QString()});
    }
    // One text wider than the rest decides its column, far down the grid.
    set.rows[kRows - 3][1] = QStringLiteral("the widest label of them all, far down");
    return set;
}

// Presses Esc on the grid as soon as the work has begun on its worker,
// and holds the work until it has seen the stop.
class EscWhileRunning
{
public:
    explicit EscWhileRunning(QWidget* target)
    {
        CGridJob::SetAdvanceHookForTesting(
            [this, target](const CGridJob::Context& context)
            {
                if (m_bPressed.exchange(true))
                    return;
                ui::PostCall(qApp,
                             [target]
                             {
                                 QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                                 QApplication::sendEvent(target, &press);
                             });
                QElapsedTimer timer;
                timer.start();
                while (!context.Stopped() && timer.elapsed() < 60000)
                    QThread::msleep(1);
                m_bSeen = context.Stopped();
            });
    }
    ~EscWhileRunning() { CGridJob::SetAdvanceHookForTesting({}); }
    EscWhileRunning(const EscWhileRunning&) = delete;
    EscWhileRunning& operator=(const EscWhileRunning&) = delete;

    bool Pressed() const { return m_bPressed; }
    bool StopSeen() const { return m_bSeen; }

private:
    std::atomic<bool> m_bPressed{false};
    std::atomic<bool> m_bSeen{false};
};

class BigGridCommandsTest : public resultstest::ResultWindowTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ResultWindowTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(ShowGrid(BigSet(), QString(), QString()));
        ASSERT_EQ(Control()->GetRows(), kRows + 1);
    }

    std::vector<QString> Column(long col) const { return Control()->GetColTexts(col, 1, kRows); }

    void ClickCaption(long col)
    {
        QHeaderView* header = Control()->View()->horizontalHeader();
        const int section = int(col - 1);
        const QPoint point(header->sectionViewportPosition(section) +
                               header->sectionSize(section) / 2,
                           header->height() / 2);
        const QPoint global = header->viewport()->mapToGlobal(point);
        QMouseEvent press(QEvent::MouseButtonPress, point, global, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(header->viewport(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, point, global, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(header->viewport(), &release);
        SettleEvents();
    }

    std::map<long, long> Widths() const
    {
        std::map<long, long> widths;
        for (long col = 0; col < Control()->GetCols(); ++col)
            widths[col] = Control()->GetColWidth(col);
        return widths;
    }
};

TEST_F(BigGridCommandsTest, SortOrdersTheRowsWholeAsOnASmallGrid)
{
    // The pane's first sort is descending, the next of the column ascending.
    for (const bool bAscending : {false, true})
    {
        SCOPED_TRACE(bAscending ? "ascending" : "descending");
        ClickCaption(1);
        const std::vector<QString> numbers = Column(1);
        const std::vector<QString> rowNumbers = Column(0);
        for (long i = 0; i < kRows; ++i)
        {
            ASSERT_EQ(numbers[std::size_t(i)].toLong(), bAscending ? i : kRows - 1 - i) << i;
            // The row moved whole: its row number is where it came from.
            ASSERT_EQ((rowNumbers[std::size_t(i)].toLong() - 1) * 7919 % kRows,
                      numbers[std::size_t(i)].toLong());
        }
        EXPECT_EQ(Control()->GetSortMarkCol(), 1);
        EXPECT_EQ(Control()->GetSortMark(),
                  bAscending ? flexSortMarkAscending : flexSortMarkDescending);
    }
}

TEST_F(BigGridCommandsTest, EscStopsASortAndLeavesTheGridAsItWas)
{
    const std::vector<QString> before = Column(1);
    const std::vector<QString> rowNumbers = Column(0);
    {
        EscWhileRunning esc(Control()->View());
        ClickCaption(1);
        ASSERT_TRUE(esc.Pressed()) << "the sort ran on the window's thread";
        EXPECT_TRUE(esc.StopSeen());
    }
    EXPECT_EQ(Column(1), before);
    EXPECT_EQ(Column(0), rowNumbers);
    EXPECT_EQ(Control()->GetSortMarkCol(), -1);
    // The direction is as before the stopped sort: the next sort is the
    // pane's first, descending.
    ClickCaption(1);
    EXPECT_EQ(Column(1).front(), QString::number(kRows - 1));
}

TEST_F(BigGridCommandsTest, SizeToFitGivesTheWidthsOfTheWidestTexts)
{
    for (long col = 0; col < Control()->GetCols(); ++col)
        Control()->SetColWidth(col, 300);
    ASSERT_TRUE(ChooseFromMenu(ID_SIZE_ALL_COLUMNS));
    // Each column as wide as its widest text needs, found anywhere in the
    // column.
    const QFontMetrics metrics(Control()->GetFont());
    const long perPixel = Control()->TwipsPerPixelX();
    const auto fitted = [&](const QString& measured, const QString& shown)
    {
        const long byMeasure =
            static_cast<long>(perPixel * (metrics.horizontalAdvance(measured) * 0.95));
        const long byNeed =
            perPixel * (qCeil(QFontMetricsF(Control()->GetFont()).horizontalAdvance(shown)) +
                        Control()->TextRoom(1, 1));
        return std::max(byMeasure, byNeed) / perPixel * perPixel;
    };
    const QString widest = QStringLiteral("the widest label of them all, far down");
    EXPECT_EQ(Control()->GetColWidth(2), fitted(widest, widest));
    EXPECT_GT(Control()->GetColWidth(1), 300);
    EXPECT_GT(Control()->GetColWidth(3), 300);
}

TEST_F(BigGridCommandsTest, EscStopsSizeToFitAndLeavesEveryWidth)
{
    for (long col = 0; col < Control()->GetCols(); ++col)
        Control()->SetColWidth(col, 300);
    const std::map<long, long> before = Widths();
    {
        EscWhileRunning esc(Control()->View());
        ASSERT_TRUE(ChooseFromMenu(ID_SIZE_ALL_COLUMNS));
        ASSERT_TRUE(esc.Pressed()) << "the sizing ran on the window's thread";
    }
    EXPECT_EQ(Widths(), before);
}

// Answers the Find in Grid dialog with text, by rows.
class FindAnswer
{
public:
    explicit FindAnswer(const QString& text)
        : m_scope(
              [this, text](const ui::ModalRequest& request)
              {
                  if (request.kind == QStringLiteral("MessageBox"))
                  {
                      messages.push_back(request.text);
                      return IDOK;
                  }
                  auto* dialog = dynamic_cast<CEditGridFindDlg*>(request.dialog);
                  if (!dialog)
                      return IDCANCEL;
                  dialog->FindCombo()->setEditText(text);
                  dialog->RowsRadio()->setChecked(true);
                  return IDOK;
              })
    {
    }
    std::vector<QString> messages;

private:
    testsupport::ModalAnswererScope m_scope;
};

TEST_F(BigGridCommandsTest, FindReachesACellFarDownAndEscStopsIt)
{
    Select(1, 1, 1, 1);
    {
        FindAnswer answer(QStringLiteral("needle"));
        ASSERT_TRUE(ChooseFromMenu(ID_EDIT_FIND));
        EXPECT_TRUE(answer.messages.empty());
        EXPECT_EQ(Control()->GetRow(), kRows - 1);
        EXPECT_EQ(Control()->GetCol(), 3);
    }
    // A text held nowhere: Esc stops the search where it was, with no
    // message and the current cell kept.
    Select(2, 2, 2, 2);
    FindAnswer answer(QStringLiteral("absent"));
    {
        EscWhileRunning esc(Control()->View());
        ASSERT_TRUE(ChooseFromMenu(ID_EDIT_FIND));
        ASSERT_TRUE(esc.Pressed()) << "the search ran on the window's thread";
    }
    EXPECT_TRUE(answer.messages.empty());
    EXPECT_EQ(Control()->GetRow(), 2);
    EXPECT_EQ(Control()->GetCol(), 2);
    // Left to run, the same search goes round the grid and says so.
    QTableView* grid = Control()->View();
    grid->setFocus();
    SettleEvents();
    testsupport::PressKey(grid, Qt::Key_F3, Qt::NoModifier);
    SettleEvents();
    ASSERT_EQ(answer.messages.size(), 1u);
    EXPECT_EQ(answer.messages.front(), QStringLiteral("Finished searching for: \n'absent'"));

    // A stopped search begins no round of its own: after it and a move,
    // the next search goes round from the new cell past where the stopped
    // one began, to the number in row 3.
    answer.messages.clear();
    {
        EscWhileRunning esc(Control()->View());
        testsupport::PressKey(grid, Qt::Key_F3, Qt::NoModifier);
        SettleEvents();
        ASSERT_TRUE(esc.Pressed());
    }
    ASSERT_EQ(Control()->GetRow(), 2);
    testsupport::PressKey(grid, Qt::Key_Down, Qt::NoModifier);
    SettleEvents();
    ASSERT_EQ(Control()->GetRow(), 3);
    frame->SetGridFindSettings(GridFindSettings{QString::number(2 * 7919 % kRows)});
    testsupport::PressKey(grid, Qt::Key_F3, Qt::NoModifier);
    SettleEvents();
    EXPECT_TRUE(answer.messages.empty());
    EXPECT_EQ(Control()->GetRow(), 3);
    EXPECT_EQ(Control()->GetCol(), 1);
}

} // namespace
