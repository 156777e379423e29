// Driver calls handed away: the caller returns at once, the program's end
// can wait for them within a bound, and what a call captured is dropped on
// its own thread, inside the layer's thread scope, before it counts as
// returned.
#include "platform/ado/Connection.h"
#include "platform/ado/DriverCall.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace
{

// A call that waits until released, as a driver waits for its server.
struct Latch
{
    std::mutex lock;
    std::condition_variable changed;
    bool entered = false;
    bool released = false;

    void EnterAndWait()
    {
        std::unique_lock guard(lock);
        entered = true;
        changed.notify_all();
        changed.wait(guard, [this] { return released; });
    }
    void WaitEntered()
    {
        std::unique_lock guard(lock);
        changed.wait(guard, [this] { return entered; });
    }
    void Release()
    {
        std::lock_guard guard(lock);
        released = true;
        changed.notify_all();
    }
};

TEST(DriverCallTest, ACallHandedAwayIsWaitedForOnlyWithinTheBound)
{
    ASSERT_TRUE(ADODB::WaitForAbandonedDriverCalls(30000)) << "a call of an earlier test runs";
    Latch latch;
    std::atomic<bool> droppedInScope{false};
    std::atomic<bool> dropped{false};
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<bool> droppedOnCaller{false};
    // Stands for the connection the call owns: its last reference goes
    // with the call.
    auto owned = std::shared_ptr<int>(new int(0),
                                      [&](int* value)
                                      {
                                          droppedInScope = ADODB::IsThreadInitialized();
                                          droppedOnCaller = std::this_thread::get_id() == caller;
                                          delete value;
                                          dropped = true;
                                      });
    ADODB::CallDriverAway([&latch, owned] { latch.EnterAndWait(); });
    owned.reset();
    latch.WaitEntered();

    EXPECT_TRUE(ADODB::AbandonedDriverCallsRunning());
    EXPECT_FALSE(ADODB::WaitForAbandonedDriverCalls(20)) << "the call does not return";
    EXPECT_FALSE(dropped);

    latch.Release();
    EXPECT_TRUE(ADODB::WaitForAbandonedDriverCalls(30000));
    EXPECT_FALSE(ADODB::AbandonedDriverCallsRunning());
    EXPECT_TRUE(dropped) << "the capture outlived the call's count";
    EXPECT_TRUE(droppedInScope);
    EXPECT_FALSE(droppedOnCaller);
}

TEST(DriverCallTest, ACallThatThrowsStillEndsAndIsCountedOut)
{
    ASSERT_TRUE(ADODB::WaitForAbandonedDriverCalls(30000));
    std::atomic<bool> ran{false};
    ADODB::CallDriverAway(
        [&ran]
        {
            ran = true;
            throw std::runtime_error("the driver failed");
        });
    EXPECT_TRUE(ADODB::WaitForAbandonedDriverCalls(30000));
    EXPECT_TRUE(ran);
    EXPECT_FALSE(ADODB::AbandonedDriverCallsRunning());
}

} // namespace

namespace
{
// The program's own calls on a connection are bounded by its login
// time-out, and by 30 seconds when it has none (0) or one no bound can hold.
TEST(DriverCallTest, AnOwnCallIsBoundedByTheLoginTimeOutOrThirtySecondsWithoutOne)
{
    const struct
    {
        long loginSeconds;
        int milliseconds;
    } cases[] = {
        {0, 30000},        {-1, 30000}, {1, 1000}, {5, 5000},
        {70, 70000},       {2147483, 2147483000},  {2147484, 30000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ADODB::OwnCallBoundMilliseconds(c.loginSeconds), c.milliseconds)
            << c.loginSeconds << " seconds";
}
} // namespace
