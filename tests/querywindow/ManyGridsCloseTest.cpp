// Closing a window that holds many result grids: the window goes at once
// for the user, its grids go a few at a time while the window's event loop
// goes on between them, every grid's cells are freed, and the window object
// goes only after its last grid. Against the SQLite data source of the
// execution tests' fixture, the window closed with Ctrl+F4.
#include "execution/FreedMemory.h"
#include "platform/grid/detail/CellStore.h"
#include "platform/grid/detail/StoreRelease.h"
#include "platform/ui/Modal.h"
#include "results/MSHFlexGrid.h"
#include "tests/execution/ExecuteWindowFixture.h"
#include "tests/support/ChildFrameStateAccess.h"
#include "tests/support/KeyPress.h"

#include <QElapsedTimer>
#include <QMenu>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace
{

std::atomic<int> g_nStoresFreed{0};

class ManyGridsCloseTest : public testsupport::ExecuteWindowTest
{
protected:
    void TearDown() override
    {
        grid::detail::CellStore::SetDestroyHook(nullptr);
        grid::detail::SetTrimHookForTesting({});
        grid::detail::SetTrimSettleForTesting(std::chrono::milliseconds(300));
        CChildFrame::s_nGridSliceMs = 8;
        ExecuteWindowTest::TearDown();
    }

    // A window holding n grids (one a statement), run to its end, its
    // editor's text counted as saved so the close asks nothing.
    CChildFrame* WindowOfGrids(int n)
    {
        CChildFrame* window = OpenWindow(QStringLiteral("DSN=OvExecute"));
        if (!window)
            return nullptr;
        QString script;
        for (int i = 0; i < n; ++i)
            script += QStringLiteral("select %1;\n").arg(i);
        WindowStateOf(*window).m_pQryView->setPlainText(script);
        if (!Run(window, script, 120000) ||
            WindowStateOf(*window).m_gridList.size() != std::size_t(n))
            return nullptr;
        WindowStateOf(*window).m_pQryView->document()->setModified(false);
        return window;
    }

    static std::vector<QPointer<CMSHFlexGrid>> GridsOf(CChildFrame& window)
    {
        return {WindowStateOf(window).m_gridList.begin(), WindowStateOf(window).m_gridList.end()};
    }

    static int Alive(const std::vector<QPointer<CMSHFlexGrid>>& grids)
    {
        return int(
            std::count_if(grids.begin(), grids.end(), [](const auto& g) { return !g.isNull(); }));
    }

    // Turns the event loop 4 x grids times and for 2 x grids slice pauses
    // (a minute at most): room for a slice per grid several times over.
    static void TurnLong(int grids)
    {
        int turns = 0;
        int pauses = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] { ++turns; });
        ticker.start(0);
        QTimer pause;
        QObject::connect(&pause, &QTimer::timeout, [&] { ++pauses; });
        pause.start(CChildFrame::kGridSlicePauseMs);
        QElapsedTimer clock;
        clock.start();
        while ((turns < 4 * grids || pauses < 2 * grids) && clock.elapsed() < 60000)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    // Turns the event loop until the object is gone (a minute at most).
    static bool TurnUntilGone(const QPointer<CChildFrame>& alive)
    {
        QElapsedTimer clock;
        clock.start();
        while (!alive.isNull() && clock.elapsed() < 60000)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        return alive.isNull();
    }
};

TEST_F(ManyGridsCloseTest, GridsGoAFewAtATimeAfterTheWindowAndAllTheirCellsAreFreed)
{
    // More grids than a window deletes at once.
    constexpr int kGrids = 150;
    CChildFrame* window = OpenWindow(QStringLiteral("DSN=OvExecute"));
    ASSERT_NE(window, nullptr);
    QString script;
    for (int i = 0; i < kGrids; ++i)
        script += QStringLiteral("select %1;\n").arg(i);
    WindowStateOf(*window).m_pQryView->setPlainText(script);
    ASSERT_TRUE(Run(window, script, 120000));
    ASSERT_EQ(WindowStateOf(*window).m_gridList.size(), std::size_t(kGrids));
    std::vector<QPointer<CMSHFlexGrid>> grids(WindowStateOf(*window).m_gridList.begin(),
                                              WindowStateOf(*window).m_gridList.end());
    WindowStateOf(*window).m_pQryView->document()->setModified(false);

    grid::detail::WaitForStoreReleases();
    g_nStoresFreed = 0;
    grid::detail::CellStore::SetDestroyHook([] { ++g_nStoresFreed; });
    // A grid a slice, so the slices show however fast the machine is.
    CChildFrame::s_nGridSliceMs = 0;
    QPointer<CChildFrame> alive(window);
    testsupport::ScopedModalScript noDialog({});
    testsupport::PressKey(WindowStateOf(*window).m_pQryView, Qt::Key_F4, Qt::ControlModifier);

    // Gone for the user at once: out of the program's windows and hidden.
    EXPECT_TRUE(frame->m_queryWindows.empty());
    ASSERT_FALSE(alive.isNull()) << "the window object went before its grids";
    EXPECT_FALSE(window->isVisible());

    // The event loop turns between the grids' deletions.
    int turns = 0;
    int gridsLeftAtFirstTurn = -1;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout,
                     [&]
                     {
                         if (turns++ == 0)
                             gridsLeftAtFirstTurn =
                                 int(std::count_if(grids.begin(), grids.end(),
                                                   [](const auto& g) { return !g.isNull(); }));
                     });
    ticker.start(0);
    QElapsedTimer clock;
    clock.start();
    while (!alive.isNull() && clock.elapsed() < 60000)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    ticker.stop();
    ASSERT_TRUE(alive.isNull()) << "the window object was never deleted";
    EXPECT_GT(gridsLeftAtFirstTurn, 0) << "every grid went before the event loop turned";
    EXPECT_GT(turns, kGrids / 2);
    for (const QPointer<CMSHFlexGrid>& grid : grids)
        EXPECT_TRUE(grid.isNull());
    grid::detail::WaitForStoreReleases();
    EXPECT_EQ(g_nStoresFreed.load(), kGrids) << "some grids' cells were never freed";

    // The program goes on: another window runs as before.
    CChildFrame* next = OpenWindow(QStringLiteral("DSN=OvExecute"));
    ASSERT_NE(next, nullptr);
    ASSERT_TRUE(Run(next, QStringLiteral("SELECT 6 * 7 AS answer")));
    EXPECT_EQ(WindowStateOf(*next).m_gridList.size(), 1u);
}

// The room the grids freed goes back to the system only once the window has
// gone: that walk of the heap holds the allocator's locks, and a window
// still deleting grids would wait on them for each free.
TEST_F(ManyGridsCloseTest, FreedRoomGoesBackOnlyAfterTheClosingWindowHasGone)
{
    constexpr int kGrids = 150;
    CChildFrame* window = WindowOfGrids(kGrids);
    ASSERT_NE(window, nullptr);
    auto grids = GridsOf(*window);
    grid::detail::WaitForStoreReleases();

    // Every grid's going is counted on this thread; the trims read the count
    // on theirs.
    static std::atomic<int> s_nAlive;
    s_nAlive = kGrids;
    for (const auto& grid : grids)
        QObject::connect(grid.data(), &QObject::destroyed, [] { --s_nAlive; });
    static std::atomic<int> s_nTrims;
    static std::atomic<int> s_nTrimsWithGridsLeft;
    s_nTrims = 0;
    s_nTrimsWithGridsLeft = 0;
    grid::detail::SetTrimHookForTesting(
        []
        {
            ++s_nTrims;
            if (s_nAlive.load() > 0)
                ++s_nTrimsWithGridsLeft;
        });
    // No settling: a hand-back would follow every grid's free at once.
    grid::detail::SetTrimSettleForTesting(std::chrono::milliseconds(0));
    CChildFrame::s_nGridSliceMs = 0;

    QPointer<CChildFrame> alive(window);
    testsupport::ScopedModalScript noDialog({});
    testsupport::PressKey(WindowStateOf(*window).m_pQryView, Qt::Key_F4, Qt::ControlModifier);
    ASSERT_TRUE(TurnUntilGone(alive)) << "the window object was never deleted";
    EXPECT_EQ(Alive(grids), 0);
    grid::detail::WaitForStoreReleases();
    EXPECT_EQ(s_nTrimsWithGridsLeft.load(), 0)
        << s_nTrimsWithGridsLeft.load() << " of " << s_nTrims.load()
        << " hand-backs ran while the window still deleted grids";
    EXPECT_GE(s_nTrims.load(), 1) << "the freed room was never handed back";
}

// A hand-back already under way when the window closes is waited out: no
// grid is deleted while it runs.
TEST_F(ManyGridsCloseTest, GridsWaitWhileFreedRoomIsBeingHandedBack)
{
    constexpr int kGrids = 100;
    CChildFrame* window = WindowOfGrids(kGrids);
    ASSERT_NE(window, nullptr);
    auto grids = GridsOf(*window);
    grid::detail::WaitForStoreReleases();

    // A hand-back that lasts until the test lets it end.
    static std::mutex s_lock;
    static std::condition_variable s_changed;
    static bool s_bInTrim = false;
    static bool s_bLetGo = false;
    s_bInTrim = false;
    s_bLetGo = false;
    grid::detail::SetTrimSettleForTesting(std::chrono::milliseconds(0));
    grid::detail::SetTrimHookForTesting(
        []
        {
            std::unique_lock lock(s_lock);
            s_bInTrim = true;
            s_changed.notify_all();
            s_changed.wait(lock, [] { return s_bLetGo; });
        });
    const auto letGo = []
    {
        {
            std::lock_guard lock(s_lock);
            s_bLetGo = true;
        }
        s_changed.notify_all();
    };
    delete new CMSHFlexGridCtrl;
    {
        std::unique_lock lock(s_lock);
        if (!s_changed.wait_for(lock, std::chrono::seconds(60), [] { return s_bInTrim; }))
        {
            lock.unlock();
            letGo();
            FAIL() << "no hand-back started";
        }
    }

    CChildFrame::s_nGridSliceMs = 0;
    QPointer<CChildFrame> alive(window);
    testsupport::ScopedModalScript noDialog({});
    testsupport::PressKey(WindowStateOf(*window).m_pQryView, Qt::Key_F4, Qt::ControlModifier);
    // Far more of the loop's turns, and of its time, than the slices of
    // every grid would need.
    TurnLong(kGrids);
    const int aliveDuringTrim = Alive(grids);
    letGo();
    EXPECT_EQ(aliveDuringTrim, kGrids) << "grids were deleted during the hand-back";
    ASSERT_TRUE(TurnUntilGone(alive)) << "the window object was never deleted";
    EXPECT_EQ(Alive(grids), 0);
}

// A menu opened while the grids go gets every turn of the event loop: no
// grid goes while it is open, and they all go once it has closed.
TEST_F(ManyGridsCloseTest, GridsWaitWhileAMenuIsOpen)
{
    constexpr int kGrids = 100;
    CChildFrame* window = WindowOfGrids(kGrids);
    ASSERT_NE(window, nullptr);
    auto grids = GridsOf(*window);
    CChildFrame::s_nGridSliceMs = 0;
    QPointer<CChildFrame> alive(window);
    testsupport::ScopedModalScript noDialog({});
    testsupport::PressKey(WindowStateOf(*window).m_pQryView, Qt::Key_F4, Qt::ControlModifier);

    // The first turns take some grids; then the user opens a menu.
    QElapsedTimer clock;
    clock.start();
    while (Alive(grids) == kGrids && clock.elapsed() < 60000)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    QMenu menu(frame);
    menu.addAction(QStringLiteral("Item"));
    menu.popup(frame->mapToGlobal(QPoint(10, 10)));
    ASSERT_EQ(QApplication::activePopupWidget(), &menu);
    const int aliveAtOpen = Alive(grids);
    ASSERT_GT(aliveAtOpen, 0) << "every grid went before the menu opened";
    TurnLong(kGrids);
    EXPECT_EQ(Alive(grids), aliveAtOpen) << "grids were deleted while the menu was open";
    menu.close();
    ASSERT_TRUE(TurnUntilGone(alive)) << "the window object was never deleted";
    EXPECT_EQ(Alive(grids), 0);
}

#ifdef __GLIBC__
// Each slice merges the small blocks its grids freed: they do not pile up
// for the window object's own deletion (or a menu opened meanwhile) to merge
// those of every grid at once.
TEST_F(ManyGridsCloseTest, SmallBlocksTheGridsFreedDoNotPileUpDuringTheClose)
{
    constexpr int kGrids = 150;
    CChildFrame* window = WindowOfGrids(kGrids);
    ASSERT_NE(window, nullptr);
    auto grids = GridsOf(*window);
    grid::detail::WaitForStoreReleases();
    CChildFrame::s_nGridSliceMs = 0;
    MergeFreedBlocks();
    const std::size_t nApartBefore = mallinfo2().fsmblks;

    // Read at every turn of the event loop, between the slices.
    std::size_t nMostApart = 0;
    int gridsGoneAtMost = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout,
                     [&]
                     {
                         const std::size_t nApart = mallinfo2().fsmblks;
                         if (nApart > nMostApart)
                         {
                             nMostApart = nApart;
                             gridsGoneAtMost = kGrids - Alive(grids);
                         }
                     });
    ticker.start(0);
    QPointer<CChildFrame> alive(window);
    testsupport::ScopedModalScript noDialog({});
    testsupport::PressKey(WindowStateOf(*window).m_pQryView, Qt::Key_F4, Qt::ControlModifier);
    ASSERT_TRUE(TurnUntilGone(alive)) << "the window object was never deleted";
    ticker.stop();
    EXPECT_EQ(Alive(grids), 0);
    RecordProperty(
        "most_freed_small_block_bytes_apart",
        std::to_string(static_cast<long long>(nMostApart) - static_cast<long long>(nApartBefore)));
    // A grid's widgets leave some 30 KB of small blocks apart; the 150,
    // over 4 MB when nothing merges them.
    EXPECT_LT(nMostApart, nApartBefore + 256 * 1024)
        << nMostApart << " bytes of freed small blocks lay apart with " << gridsGoneAtMost
        << " grids gone";
}
#endif

} // namespace
