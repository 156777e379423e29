// Jobs handed off run on the helpers, each to its end, and one that blocks
// (a join of a thread that has not ended) holds up none posted after it.
#include "common/BackgroundJobs.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace
{

// A bound only a hang reaches.
constexpr std::chrono::seconds kHang{120};

TEST(BackgroundJobsTest, JobsRunOffTheCallersThreadAndABlockedOneHoldsUpNoneAfterIt)
{
    StartBackgroundJobs();
    std::mutex lock;
    std::condition_variable changed;
    bool bRelease = false;
    int nBlocked = 0;
    int nDone = 0;
    bool bOnCaller = false;
    const std::thread::id caller = std::this_thread::get_id();
    constexpr int kBlocked = 6;
    for (int i = 0; i < kBlocked; ++i)
        PostBackgroundJob(
            [&]
            {
                std::unique_lock held(lock);
                bOnCaller = bOnCaller || std::this_thread::get_id() == caller;
                ++nBlocked;
                changed.notify_all();
                changed.wait(held, [&] { return bRelease; });
                ++nDone;
                changed.notify_all();
            });
    // Every blocked job got a helper of its own.
    {
        std::unique_lock held(lock);
        ASSERT_TRUE(changed.wait_for(held, kHang, [&] { return nBlocked == kBlocked; }));
    }
    // One posted after them runs while they still block.
    bool bLater = false;
    PostBackgroundJob(
        [&]
        {
            std::lock_guard held(lock);
            bLater = true;
            changed.notify_all();
        });
    {
        std::unique_lock held(lock);
        ASSERT_TRUE(changed.wait_for(held, kHang, [&] { return bLater; }));
        EXPECT_EQ(nDone, 0);
        bRelease = true;
        changed.notify_all();
        ASSERT_TRUE(changed.wait_for(held, kHang, [&] { return nDone == kBlocked; }));
    }
    EXPECT_FALSE(bOnCaller);
}

} // namespace
