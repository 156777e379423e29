// A query window's large result grid goes off the window's thread: closing
// the window through the File menu's Close, or running the query again
// (which replaces the grid), frees the old grid's cells on another thread,
// and the program goes on working. Against the SQLite data source of the
// execution tests' fixture.
#include "common/CommandIds.h"
#include "platform/grid/detail/CellStore.h"
#include "results/MSHFlexGrid.h"
#include "results/ResultView.h"
#include "tests/execution/ExecuteWindowFixture.h"
#include "tests/support/ChildFrameStateAccess.h"

#include <QAction>
#include <QPointer>

#include <atomic>
#include <thread>

namespace
{
using grid::detail::CellStore;
using testsupport::CountTo;
using testsupport::SettleEvents;

constexpr int kRows = 200000;

std::atomic<int> g_nFreed{0};
std::atomic<int> g_nFreedOnWindowThread{0};
std::atomic<std::thread::id> g_windowThread{};

void CountFree()
{
    ++g_nFreed;
    if (std::this_thread::get_id() == g_windowThread.load())
        ++g_nFreedOnWindowThread;
}

bool EventsUntil(const std::function<bool()>& condition, int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < milliseconds)
    {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        // As the program's own event loop does at the top level.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return condition();
}

class GridReleaseTest : public testsupport::ExecuteWindowTest
{
protected:
    void TearDown() override
    {
        CellStore::SetDestroyHook(nullptr);
        ExecuteWindowTest::TearDown();
    }

    // From here on every freed grid store is counted.
    static void CountFrees()
    {
        g_nFreed = 0;
        g_nFreedOnWindowThread = 0;
        g_windowThread = std::this_thread::get_id();
        CellStore::SetDestroyHook(&CountFree);
    }

    static long GridRows(CChildFrame* window)
    {
        const CResultView* pane = WindowStateOf(*window).m_pResultView;
        return pane && pane->m_pGrid ? pane->m_pGrid->GetRows() : 0;
    }

    // Runs the command of nID the way its menu item or button does.
    void Command(UINT nID)
    {
        frame->Commands().UpdateIdleActions();
        QAction* action = frame->Commands().GetAction(nID);
        ASSERT_NE(action, nullptr);
        ASSERT_TRUE(action->isEnabled());
        action->trigger();
    }

    // A new window shows a query's result: the program still works.
    void ExpectNewWindowRuns()
    {
        CChildFrame* next = OpenWindow(QStringLiteral("DSN=OvExecute"));
        ASSERT_NE(next, nullptr);
        ASSERT_TRUE(Run(next, QStringLiteral("SELECT 6 * 7 AS answer")));
        const CResultView* pane = WindowStateOf(*next).m_pResultView;
        ASSERT_TRUE(pane && pane->m_pGrid);
        EXPECT_EQ(pane->m_pGrid->GetTextMatrix(1, 1), QStringLiteral("42"));
    }
};

TEST_F(GridReleaseTest, ClosingTheWindowFreesItsGridOffTheWindowThread)
{
    CChildFrame* window = OpenWindow(QStringLiteral("DSN=OvExecute"));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Run(window, CountTo(kRows), 120000));
    ASSERT_EQ(GridRows(window), kRows + 1);
    WindowStateOf(*window).m_pQryView->document()->setModified(false);
    QPointer<QWidget> pane = WindowStateOf(*window).m_pResultView;

    CountFrees();
    {
        testsupport::ScopedModalScript noDialog({});
        Command(res::ID_CLOSE_WINDOW_AND_CONNECTION);
        ASSERT_TRUE(EventsUntil([&] { return pane.isNull(); }, 60000)) << "the window stayed";
    }
    ASSERT_TRUE(EventsUntil([] { return g_nFreed.load() > 0; }, 60000))
        << "the closed window's grid was never freed";
    EXPECT_EQ(g_nFreedOnWindowThread.load(), 0) << "the window's thread freed a grid itself";

    ExpectNewWindowRuns();
}

TEST_F(GridReleaseTest, RunningAgainFreesTheReplacedGridOffTheWindowThread)
{
    CChildFrame* window = OpenWindow(QStringLiteral("DSN=OvExecute"));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Run(window, CountTo(kRows), 120000));
    ASSERT_EQ(GridRows(window), kRows + 1);

    CountFrees();
    WindowStateOf(*window).m_pQryView->setPlainText(QStringLiteral("SELECT 'again' AS word"));
    Command(ID_EXECUTE_QUERY);
    ASSERT_TRUE(WaitForEnd(window, 60000));
    const CResultView* pane = WindowStateOf(*window).m_pResultView;
    ASSERT_TRUE(pane->m_pGrid);
    EXPECT_EQ(pane->m_pGrid->GetTextMatrix(1, 1), QStringLiteral("again"));
    ASSERT_TRUE(EventsUntil([] { return g_nFreed.load() > 0; }, 60000))
        << "the replaced grid was never freed";
    EXPECT_EQ(g_nFreedOnWindowThread.load(), 0) << "the window's thread freed a grid itself";

    ExpectNewWindowRuns();
}

} // namespace
