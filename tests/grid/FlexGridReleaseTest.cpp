// What happens to a grid's cells when the grid goes: they are freed, off the
// thread that deleted the grid (a window's thread must not spend the time a
// million rows take to free), exactly once, and a program that exits while
// such a free is still under way frees them before it ends.
#include "platform/grid/MSHFlexGridCtrl.h"
#include "platform/grid/detail/CellStore.h"
#include "platform/grid/detail/StoreRelease.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

using grid::detail::CellStore;

std::atomic<int> g_nFreed{0};
std::atomic<int> g_nFreedOnMainThread{0};
std::atomic<std::thread::id> g_mainThread{};

void CountFree()
{
    ++g_nFreed;
    if (std::this_thread::get_id() == g_mainThread.load())
        ++g_nFreedOnMainThread;
}

// Sets the counting hook for one test and takes it away after.
class HookScope
{
public:
    HookScope()
    {
        // Grids an earlier test deleted may still be on their way out; they
        // are not this test's to count.
        grid::detail::WaitForStoreReleases();
        g_nFreed = 0;
        g_nFreedOnMainThread = 0;
        g_mainThread = std::this_thread::get_id();
        CellStore::SetDestroyHook(&CountFree);
    }
    ~HookScope() { CellStore::SetDestroyHook(nullptr); }
    HookScope(const HookScope&) = delete;
    HookScope& operator=(const HookScope&) = delete;
};

bool ProcessEventsUntil(const std::function<bool()>& condition, int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < milliseconds)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    return condition();
}

void Fill(CMSHFlexGridCtrl& grid, long rows, long cols)
{
    grid.SetCols(cols);
    grid.SetRows(rows);
    QStringList texts;
    for (long row = 0; row < rows; ++row)
    {
        texts.clear();
        for (long col = 0; col < cols; ++col)
            texts << QStringLiteral("cell %1:%2 of a grid").arg(row).arg(col);
        grid.SetRowTextMatrix(row, 0, texts);
    }
}

TEST(FlexGridReleaseTest, DeletedGridsCellsAreFreedOnceAndOffTheDeletingThread)
{
    HookScope hook;
    auto* grid = new CMSHFlexGridCtrl;
    grid->resize(400, 300);
    grid->show();
    Fill(*grid, 20000, 5);
    QApplication::processEvents();
    ASSERT_EQ(grid->GetTextMatrix(19999, 4), QStringLiteral("cell 19999:4 of a grid"));

    delete grid;
    ASSERT_TRUE(ProcessEventsUntil([] { return g_nFreed.load() > 0; }, 60000))
        << "the deleted grid's cells were never freed";
    // Anything still queued would show up as a second free.
    QApplication::processEvents();
    EXPECT_EQ(g_nFreed.load(), 1);
    EXPECT_EQ(g_nFreedOnMainThread.load(), 0) << "the deleting thread freed the cells itself";

    // Grids made after it work as before, and theirs go the same way.
    for (int i = 0; i < 3; ++i)
    {
        auto* next = new CMSHFlexGridCtrl;
        Fill(*next, 1000, 3);
        EXPECT_EQ(next->GetTextMatrix(999, 2), QStringLiteral("cell 999:2 of a grid"));
        delete next;
    }
    ASSERT_TRUE(ProcessEventsUntil([] { return g_nFreed.load() == 4; }, 60000))
        << g_nFreed.load() << " of 4 grids' cells freed";
    EXPECT_EQ(g_nFreedOnMainThread.load(), 0);
}

// The child of ProgramThatExitsDuringAFreeFreesBeforeItEnds: its free is
// slowed by the hook, so the program reaches its exit while the free is
// still to come; the hook says on standard error when it ran.
void SlowFreeThenSay()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const char text[] = "cells freed\n";
    [[maybe_unused]] const auto written = ::write(2, text, sizeof text - 1);
}

TEST(FlexGridReleaseTest, DISABLED_ExitingChild)
{
    CellStore::SetDestroyHook(&SlowFreeThenSay);
    auto* grid = new CMSHFlexGridCtrl;
    Fill(*grid, 20000, 5);
    delete grid;
}

// Grids closed one after another (a window of thousands of results closing)
// are freed one by one; the freed room goes back to the system once they
// have all gone, not after each: each hand-back walks the whole heap under
// the allocator's lock, which the closing window waits on for its next free.
TEST(FlexGridReleaseTest, FreedRoomGoesBackOnceAfterGridsClosedInARow)
{
    HookScope hook;
    std::atomic<int> trims{0};
    grid::detail::SetTrimHookForTesting([&trims] { ++trims; });
    constexpr int kGrids = 40;
    for (int i = 0; i < kGrids; ++i)
    {
        auto* grid = new CMSHFlexGridCtrl;
        Fill(*grid, 200, 3);
        delete grid;
        // Each free is over before the next grid goes: the freeing thread
        // finds nothing more queued every time.
        ASSERT_TRUE(ProcessEventsUntil([i] { return g_nFreed.load() == i + 1; }, 60000))
            << g_nFreed.load() << " of " << i + 1 << " grids' cells freed";
    }
    // Whoever waits for the releases gets the room back without waiting for
    // them to settle, and nothing released is left out.
    grid::detail::WaitForStoreReleases();
    const int trimsAfterAll = trims.load();
    grid::detail::SetTrimHookForTesting({});
    EXPECT_EQ(g_nFreed.load(), kGrids);
    EXPECT_EQ(g_nFreedOnMainThread.load(), 0);
    EXPECT_GE(trimsAfterAll, 1) << "the freed room was never handed back";
    // One, unless the machine held this thread longer than the settling
    // time between two grids.
    EXPECT_LE(trimsAfterAll, 3) << "the freed room was handed back after each grid";
}

// Room freed by anything but a grid (a run's script and messages, a closed
// window's text) goes back when the window offers it after the run or the
// close, off its thread: once when much more is free than after the last
// hand-back, never when nothing was freed since.
// The room freed is judged by what the C library's allocator says it holds
// free (mallinfo2's fordblks); the sanitizers' allocators take its place
// and say nothing there, so under them the test cannot mean anything.
TEST(FlexGridReleaseTest, OfferedRoomGoesBackWhenMuchWasFreedSinceTheLastHandBack)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer's allocator does not report its free room (mallinfo2)";
#endif
    HookScope hook;
    std::atomic<int> trims{0};
    std::atomic<bool> bOnMainThread{false};
    const std::thread::id mainThread = std::this_thread::get_id();
    grid::detail::SetTrimHookForTesting(
        [&]
        {
            ++trims;
            if (std::this_thread::get_id() == mainThread)
                bOnMainThread = true;
        });
    // Whatever this process had freed before is not this test's to count.
    CMSHFlexGridCtrl::OfferFreedRoom();
    grid::detail::WaitForStoreReleases();
    trims = 0;

    struct Case
    {
        const char* what;
        std::size_t nFreedMiB;
        int nTrims;
    };
    const Case cases[] = {
        {"nothing freed", 0, 0}, {"48 MiB freed", 48, 1},         {"nothing freed since", 0, 0},
        {"4 MiB freed", 4, 0},   {"another 48 MiB freed", 48, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Blocks of 16 KiB come from the heap, not from maps of their own,
        // and a block kept after them (too large for any room left free
        // before them) keeps the heap's top from shrinking by itself when
        // they are freed.
        std::vector<void*> blocks(c.nFreedMiB * 64);
        for (void*& block : blocks)
        {
            block = std::malloc(16 << 10);
            std::memset(block, 1, 16 << 10);
        }
        void* plug = std::malloc(100 << 10);
        std::memset(plug, 1, 100 << 10);
        for (void* block : blocks)
            std::free(block);
        const int nBefore = trims.load();
        CMSHFlexGridCtrl::OfferFreedRoom();
        grid::detail::WaitForStoreReleases();
        EXPECT_EQ(trims.load() - nBefore, c.nTrims);
        std::free(plug);
    }
    grid::detail::SetTrimHookForTesting({});
    EXPECT_FALSE(bOnMainThread.load()) << "the room was handed back on the offering thread";
}

TEST(FlexGridReleaseTest, ProgramThatExitsDuringAFreeFreesBeforeItEnds)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"),
                 QStringLiteral("--gtest_filter=FlexGridReleaseTest.DISABLED_ExitingChild")});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString errors = QString::fromLocal8Bit(child.readAllStandardError());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << errors.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << errors.toStdString();
    EXPECT_EQ(errors.count(QStringLiteral("cells freed")), 1) << errors.toStdString();
}

} // namespace
