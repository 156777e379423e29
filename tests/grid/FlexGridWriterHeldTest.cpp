// A fetch worker that the system leaves waiting while it writes a row holds
// the grid's cells for that time. The window's thread must not wait for it
// to follow the fill: the counts and the view's growth go on, and the rows
// the writer changed are repainted once it lets go.
#include "platform/grid/MSHFlexGridCtrl.h"
#include "platform/grid/detail/CellStore.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QTableView>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace
{

using grid::detail::CellStore;

bool ProcessEventsUntil(const std::function<bool()>& condition, int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < milliseconds)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    return condition();
}

// A writer stopped inside its write until the test lets it go, or, should
// the window's thread wait for it, until a minute has passed (then
// bLetGoByClock tells the test it was waited for).
struct HeldWriter
{
    static inline std::mutex lock;
    static inline std::condition_variable changed;
    static inline bool bInside = false;
    static inline bool bLetGo = false;
    static inline bool bLetGoByClock = false;
    static inline std::atomic<bool> bArmed{false};

    static void Hook()
    {
        if (!bArmed.exchange(false))
            return;
        std::unique_lock guard(lock);
        bInside = true;
        changed.notify_all();
        if (!changed.wait_for(guard, std::chrono::seconds(60), [] { return bLetGo; }))
            bLetGoByClock = true;
    }

    static void LetGo()
    {
        {
            std::lock_guard guard(lock);
            bLetGo = true;
        }
        changed.notify_all();
    }
};

TEST(FlexGridWriterHeldTest, TheWindowNeverWaitsForAWriterHoldingTheCells)
{
    constexpr long kCols = 3;
    CMSHFlexGridCtrl grid;
    grid.resize(500, 400);
    grid.SetCols(kCols);
    grid.SetRows(200);
    for (long row = 1; row <= 10; ++row)
        grid.SetRowTextMatrix(row, 0,
                              {QString::number(row), QStringLiteral("a"), QStringLiteral("b")});
    // Not shown: a paint reads the cells under the store's lock, which is
    // not what this test is about.
    QAbstractItemModel* model = grid.View()->model();
    ASSERT_TRUE(ProcessEventsUntil([&] { return model->rowCount() == 10; }, 60000));

    HeldWriter::bInside = false;
    HeldWriter::bLetGo = false;
    HeldWriter::bLetGoByClock = false;
    HeldWriter::bArmed = true;
    CellStore::SetWriteHookForTesting(&HeldWriter::Hook);
    std::thread worker(
        [&grid]
        {
            grid.SetRowTextMatrix(
                11, 0, {QStringLiteral("11"), QStringLiteral("held"), QStringLiteral("row")});
        });
    {
        std::unique_lock guard(HeldWriter::lock);
        ASSERT_TRUE(HeldWriter::changed.wait_for(guard, std::chrono::seconds(60),
                                                 [] { return HeldWriter::bInside; }));
    }

    // While the writer holds the cells: the counts, and the view following
    // the row it wrote.
    const long cols = grid.GetCols();
    const bool bFollowed = ProcessEventsUntil([&] { return model->rowCount() == 11; }, 60000);
    bool bWaitedFor = false;
    {
        std::lock_guard guard(HeldWriter::lock);
        bWaitedFor = HeldWriter::bLetGoByClock;
    }
    HeldWriter::LetGo();
    worker.join();
    CellStore::SetWriteHookForTesting(nullptr);
    EXPECT_FALSE(bWaitedFor) << "the window's thread waited for the writer";
    EXPECT_EQ(cols, kCols);
    EXPECT_TRUE(bFollowed) << "the view did not follow the row written";

    // Once the writer has let go, the view shows what it wrote.
    EXPECT_TRUE(ProcessEventsUntil(
        [&] { return model->index(10, 0).data().toString() == QStringLiteral("held"); }, 60000));
    EXPECT_EQ(model->index(0, 0).data().toString(), QStringLiteral("a"));
}

} // namespace
