// The result grids a query window does not show: they wait outside the
// window's widgets (its focus chain, and so the walks Qt makes over it when
// a widget leaves it, hides or is painted), and the grid the user moves to
// comes into the window. What a run or a close freed goes back to the system
// off the window's thread. Against the SQLite data source of the execution
// tests' fixture, the commands reached by their keys.
#include "platform/grid/detail/StoreRelease.h"
#include "platform/ui/Modal.h"
#include "results/MSHFlexGrid.h"
#include "results/ResultView.h"
#include "tests/execution/ExecuteWindowFixture.h"
#include "tests/support/ChildFrameStateAccess.h"
#include "tests/support/KeyPress.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTableView>

#include <atomic>
#include <thread>

namespace
{

// Whether a widget is in the focus chain of the given top-level window.
bool InFocusChainOf(QWidget* window, const QWidget* widget)
{
    QWidget* next = window->nextInFocusChain();
    for (int n = 0; next && next != window && n < 1000000; ++n, next = next->nextInFocusChain())
        if (next == widget)
            return true;
    return false;
}

class ParkedGridsTest : public testsupport::ExecuteWindowTest
{
protected:
    void TearDown() override
    {
        grid::detail::SetTrimHookForTesting({});
        grid::detail::SetMuchFreedForTesting(std::size_t(32) << 20);
        ExecuteWindowTest::TearDown();
    }
};

TEST_F(ParkedGridsTest, OnlyTheShownGridIsAmongTheWindowsWidgets)
{
    constexpr int kGrids = 5;
    CChildFrame* window = OpenWindow(QStringLiteral("DSN=OvExecute"));
    ASSERT_NE(window, nullptr);
    QString script;
    for (int i = 1; i <= kGrids; ++i)
        script += QStringLiteral("select %1;\n").arg(i);
    ASSERT_TRUE(Run(window, script));
    const std::vector<CMSHFlexGrid*> grids = WindowStateOf(*window).m_gridList;
    ASSERT_EQ(grids.size(), std::size_t(kGrids));
    CResultView* pane = WindowStateOf(*window).m_pResultView;
    QWidget* top = window->window();

    // Each key goes to the pane that has the focus, the grid shown.
    struct Step
    {
        const char* name;
        Qt::Key key;
        int shown; // 1-based
    };
    const Step steps[] = {
        {"after the run", Qt::Key_unknown, 1},
        {"Ctrl+2", Qt::Key_2, 2},
        {"Ctrl+4", Qt::Key_4, 5},
        {"Ctrl+1", Qt::Key_1, 4},
        {"Ctrl+3", Qt::Key_3, 1},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.name);
        if (step.key != Qt::Key_unknown)
        {
            QWidget* focus = pane->m_pGrid ? pane->m_pGrid->GetControl()->View() : nullptr;
            ASSERT_NE(focus, nullptr);
            testsupport::PressKey(focus, step.key, Qt::ControlModifier);
            testsupport::SettleEvents();
        }
        EXPECT_EQ(WindowStateOf(*window).m_nCurrentGrid, step.shown);
        for (int i = 0; i < kGrids; ++i)
        {
            SCOPED_TRACE(i + 1);
            const bool bShown = i + 1 == step.shown;
            CMSHFlexGrid* grid = grids[std::size_t(i)];
            EXPECT_EQ(grid->isVisible(), bShown);
            EXPECT_EQ(grid->window() == top, bShown);
            EXPECT_EQ(InFocusChainOf(top, grid->GetControl()->View()), bShown);
            if (bShown)
            {
                EXPECT_EQ(pane->m_pGrid, grid);
                EXPECT_EQ(grid->parentWidget(), pane);
                EXPECT_EQ(grid->geometry(), pane->rect());
            }
        }
    }

    // The messages hide the last grid shown as well.
    WindowStateOf(*window).m_pQryView->setFocus();
    window->OnToggleMessagesOrGrid();
    testsupport::SettleEvents();
    for (CMSHFlexGrid* grid : grids)
        EXPECT_FALSE(InFocusChainOf(top, grid->GetControl()->View()));
}

// Counts the hand-backs of freed room, and whether one ran on this thread.
struct TrimCount
{
    std::atomic<int> nTrims{0};
    std::atomic<bool> bOnMainThread{false};
};

TEST_F(ParkedGridsTest, RoomFreedByARunOrACloseGoesBackOffTheWindowsThread)
{
    CChildFrame* window = OpenWindow(QStringLiteral("DSN=OvExecute"));
    ASSERT_NE(window, nullptr);
    grid::detail::WaitForStoreReleases();
    static TrimCount s_count;
    s_count.nTrims = 0;
    s_count.bOnMainThread = false;
    static std::thread::id s_mainThread;
    s_mainThread = std::this_thread::get_id();
    grid::detail::SetTrimHookForTesting(
        []
        {
            ++s_count.nTrims;
            if (std::this_thread::get_id() == s_mainThread)
                s_count.bOnMainThread = true;
        });
    // Any room counts as much here: what is checked is that the run's end
    // and the close offer it, not how much this process happens to hold.
    grid::detail::SetMuchFreedForTesting(0);

    // A run that makes no grid (nothing of a grid's store is freed).
    ASSERT_TRUE(Run(window, QStringLiteral("create temp table freed (n integer)")));
    ASSERT_TRUE(WindowStateOf(*window).m_gridList.empty());
    grid::detail::WaitForStoreReleases();
    EXPECT_EQ(s_count.nTrims.load(), 1) << "the run's end offered no hand-back";

    // A close of a window without grids.
    s_count.nTrims = 0;
    QPointer<CChildFrame> alive(window);
    WindowStateOf(*window).m_pQryView->document()->setModified(false);
    testsupport::ScopedModalScript noDialog({});
    testsupport::PressKey(WindowStateOf(*window).m_pQryView, Qt::Key_F4, Qt::ControlModifier);
    QElapsedTimer clock;
    clock.start();
    while (!alive.isNull() && clock.elapsed() < 60000)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_TRUE(alive.isNull()) << "the window was never deleted";
    grid::detail::WaitForStoreReleases();
    EXPECT_EQ(s_count.nTrims.load(), 1) << "the close offered no hand-back";
    EXPECT_FALSE(s_count.bOnMainThread.load());
}

} // namespace
