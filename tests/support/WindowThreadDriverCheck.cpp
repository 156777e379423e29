#include "tests/support/WindowThreadDriverCheck.h"

#include "platform/ado/DriverCall.h"
#include "tests/support/DriverEntryWatch.h"
#include "tests/support/TestsOwnDriverCalls.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport
{
namespace
{
// The thread named as the window's when the check is installed (set while
// static objects are made, so it is made on first use).
std::thread::id& WindowThread()
{
    static std::thread::id id;
    return id;
}

// Names as the window's a thread that makes no driver call, so nothing is
// recorded: a thread of its own that lives until the process ends (the id
// of one that had ended could be given to a thread that does call).
class IdleThread
{
public:
    IdleThread()
    {
        std::thread(
            [this]
            {
                std::unique_lock guard(m_lock);
                for (;;)
                {
                    m_changed.wait(guard, [this] { return m_asked > m_done; });
                    ADODB::RegisterWindowThread();
                    m_done = m_asked;
                    m_changed.notify_all();
                }
            })
            .detach();
    }
    void NameAsWindowThread()
    {
        std::unique_lock guard(m_lock);
        const unsigned long long asked = ++m_asked;
        m_changed.notify_all();
        m_changed.wait(guard, [this, asked] { return m_done >= asked; });
    }

private:
    std::mutex m_lock; // guards the counts
    std::condition_variable m_changed;
    unsigned long long m_asked = 0;
    unsigned long long m_done = 0;
};

void NameNoWindowThread()
{
    // Never destroyed: its thread outlives main.
    static IdleThread* const idle = new IdleThread;
    idle->NameAsWindowThread();
}

std::string Joined(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : " ") + name;
    return text;
}

// Whatever reached a driver on the window's thread during a test fails it;
// what reached one between tests fails the next.
class DriverEntryCheck : public ::testing::EmptyTestEventListener
{
    void OnTestStart(const ::testing::TestInfo&) override
    {
        if (!DriverEntryWatchInstalled())
            ADD_FAILURE() << "the driver manager's entry points are not watched";
        Check("before the test");
    }
    void OnTestEnd(const ::testing::TestInfo&) override { Check("during the test"); }

    static void Check(const char* when)
    {
        const std::vector<std::string> entries = ADODB::TakeDriverEntriesOnWindowThread();
        if (!entries.empty())
            ADD_FAILURE() << "database driver calls on the window's thread " << when << ": "
                          << Joined(entries);
    }
};
// A test's own calls on the watched thread are made while an idle thread
// is named the window's.
void OwnCallsHook(bool begins)
{
    if (std::this_thread::get_id() != WindowThread())
        return;
    if (begins)
        NameNoWindowThread();
    else
        ADODB::RegisterWindowThread();
}
} // namespace

bool CheckDriverEntriesOnWindowThread()
{
    const char* wanted = std::getenv("OV_WATCH_WINDOW_THREAD");
    if (!wanted || std::string(wanted) != "1")
        return false;
    WindowThread() = std::this_thread::get_id();
    ADODB::RegisterWindowThread();
    TestsOwnDriverCalls::InstallHook(&OwnCallsHook);
    ::testing::UnitTest::GetInstance()->listeners().Append(new DriverEntryCheck);
    return true;
}
} // namespace testsupport
