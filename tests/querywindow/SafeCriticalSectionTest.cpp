/*
 * Checks CSafeCriticalSection through what Lock and Unlock return: nesting on one thread,
 * exclusion between two threads, a callable that yields no section, and one that throws. The
 * helper threads report through atomics, read after a join or while the waiter is known to sleep,
 * so no result hangs on timing.
 */
#include "querywindow/SafeCriticalSection.h"
#include "app/MainApp.h"
#include "app/MainFrame.h"
#include "tests/support/ThreadState.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

TEST(SafeCriticalSection, IsRecursiveOnItsThreadAndRefusesAnUnlockNotHeld)
{
    CSafeCriticalSection lock;
    EXPECT_TRUE(lock.Lock());
    EXPECT_TRUE(lock.Lock());
    EXPECT_TRUE(lock.Unlock());
    EXPECT_TRUE(lock.Unlock());
    // Two locks met two unlocks, so nothing is held and the third is refused.
    EXPECT_FALSE(lock.Unlock());
}

TEST(SafeCriticalSection, SecondThreadWaitsUntilTheFirstUnlocks)
{
    CSafeCriticalSection lock;
    ASSERT_TRUE(lock.Lock());
    std::atomic<bool> entered{false};
    std::atomic<BOOL> otherUnlock{TRUE};
    std::atomic<pid_t> waiter{0};
    std::thread other(
        [&]
        {
            // Published before Lock can block, so the main thread can look up this thread's state;
            // zero means it has not got here yet.
            waiter = ::gettid();
            lock.Lock();
            entered = true;
            lock.Unlock();
        });
    // Runs and is joined while the main thread still holds the lock.
    std::thread stranger([&] { otherUnlock = lock.Unlock(); });
    stranger.join();
    EXPECT_FALSE(otherUnlock) << "a thread that does not hold the lock cannot leave it";
    while (!waiter)
        std::this_thread::yield();
    // Asleep on the held lock, not merely not yet started.
    ASSERT_TRUE(testsupport::WaitUntilSleeping(waiter));
    EXPECT_FALSE(entered);
    EXPECT_TRUE(lock.Unlock());
    other.join();
    EXPECT_TRUE(entered);
}

TEST(SafeCriticalSection, WithoutASectionLockAndUnlockAnswerFalse)
{
    CSafeCriticalSection lock([] { return std::unique_ptr<CCriticalSection>(); });
    EXPECT_FALSE(lock.Lock());
    EXPECT_FALSE(lock.Unlock());
}

TEST(SafeCriticalSection, FailedCreationTellsTheMainFrameAndPassesTheExceptionOn)
{
    CMainApp app;
    auto* frame = new CMainFrame();
    ASSERT_TRUE(frame->LoadFrame(res::IDR_MAINFRAME));
    app.m_pMainWnd = frame;
    struct Case
    {
        const char* message;
        QString expected;
    } cases[] = {
        {"Out of critical sections", QStringLiteral("Out of critical sections")},
        {"", QStringLiteral("An unknown error has occurred.")},
    };
    for (const Case& c : cases)
    {
        // Cleared for each case, so the second cannot pass on the first one's message.
        frame->m_strFrameCreateError.clear();
        EXPECT_THROW(CSafeCriticalSection lock([&]() -> std::unique_ptr<CCriticalSection>
                                               { throw std::runtime_error(c.message); },
                                               frame),
                     std::runtime_error);
        EXPECT_EQ(frame->m_strFrameCreateError, c.expected);
    }
    delete frame;
}
