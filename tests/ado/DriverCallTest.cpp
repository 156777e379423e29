// Driver calls handed away: the caller returns at once, the program's end
// can wait for them within a bound, and what a call captured is dropped on
// its own thread, inside the layer's thread scope, before it counts as
// returned. A call waited for within a time is given up no earlier than
// that time and well before twice it (the message names the time), and a
// window's wait ends as soon as the program's cancel of every wait asks.
#include "platform/ado/DriverCall.h"
#include "platform/ado/Connection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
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

using Clock = std::chrono::steady_clock;

struct BoundedCall
{
    const char* name;
    ADODB::DriverCallAnswer (*wait)(std::function<void()>, int);
};

const BoundedCall kBoundedCalls[] = {
    {"CallDriverWithin", &ADODB::CallDriverWithin},
    {"CallDriverWaiting", &ADODB::CallDriverWaiting},
};

TEST(DriverCallTest, ACallThatDoesNotReturnIsGivenUpAtItsTimeNotBeforeNorLongAfter)
{
    // The give-up message says "within 2 seconds": the wait is that long.
    constexpr int kBound = 2000;
    for (const BoundedCall& bounded : kBoundedCalls)
    {
        SCOPED_TRACE(bounded.name);
        ASSERT_TRUE(ADODB::WaitForAbandonedDriverCalls(30000)) << "a call of an earlier test runs";
        auto latch = std::make_shared<Latch>();
        const Clock::time_point start = Clock::now();
        const ADODB::DriverCallAnswer answer =
            bounded.wait([latch] { latch->EnterAndWait(); }, kBound);
        const auto waited =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        EXPECT_FALSE(answer.returned);
        EXPECT_FALSE(answer.canceled) << "the time ended the wait, not a cancel";
        EXPECT_GE(waited, kBound);
        EXPECT_LT(waited, 2 * kBound);
        EXPECT_TRUE(ADODB::GivenUpDriverCallsRunning());
        EXPECT_TRUE(ADODB::AbandonedDriverCallsRunning());

        latch->Release();
        EXPECT_TRUE(ADODB::WaitForAbandonedDriverCalls(30000));
        EXPECT_FALSE(ADODB::GivenUpDriverCallsRunning());
    }
}

TEST(DriverCallTest, ACallThatReturnsInTimeGivesItsAnswerAtOnce)
{
    for (const BoundedCall& bounded : kBoundedCalls)
    {
        SCOPED_TRACE(bounded.name);
        const Clock::time_point start = Clock::now();
        std::atomic<bool> ran{false};
        const ADODB::DriverCallAnswer answer = bounded.wait([&ran] { ran = true; }, 20000);
        EXPECT_TRUE(answer.returned);
        EXPECT_FALSE(answer.error);
        EXPECT_TRUE(ran);
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));

        const ADODB::DriverCallAnswer failed =
            bounded.wait([] { throw std::runtime_error("the driver failed"); }, 20000);
        EXPECT_TRUE(failed.returned);
        EXPECT_TRUE(failed.error) << "the call's exception is the caller's to see";
    }
}

struct CancelOfEveryWait
{
    const char* name;
    int (*cancel)();
};

// The program's cancel of every wait (the main frame's cancel, a signal)
// goes through CancelOpeningConnections; the layer's own one is
// CancelDriverWaits.
const CancelOfEveryWait kCancels[] = {
    {"CancelDriverWaits", &ADODB::CancelDriverWaits},
    {"CancelOpeningConnections", &ADODB::CancelOpeningConnections},
};

TEST(DriverCallTest, TheCancelOfEveryWaitEndsAWindowsWaitForADriverAtOnce)
{
    for (const CancelOfEveryWait& cancel : kCancels)
    {
        SCOPED_TRACE(cancel.name);
        ASSERT_TRUE(ADODB::WaitForAbandonedDriverCalls(30000)) << "a call of an earlier test runs";
        auto latch = std::make_shared<Latch>();
        // No time limit: only the cancel can end this wait.
        auto waiting =
            std::async(std::launch::async, [latch]
                       { return ADODB::CallDriverWaiting([latch] { latch->EnterAndWait(); }, 0); });
        latch->WaitEntered();
        // The wait registers before its call starts, so it is there now.
        EXPECT_GE(cancel.cancel(), 1);
        const bool ended = waiting.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        EXPECT_TRUE(ended) << "the wait went on after the cancel";
        if (!ended)
            latch->Release();
        const ADODB::DriverCallAnswer answer = waiting.get();
        if (ended)
        {
            EXPECT_FALSE(answer.returned);
            EXPECT_TRUE(answer.canceled);
        }
        latch->Release();
        EXPECT_TRUE(ADODB::WaitForAbandonedDriverCalls(30000));
    }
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
