#include "platform/ado/DriverCall.h"

#include "platform/ado/Connection.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace ADODB
{

namespace
{

struct PendingCall
{
    std::mutex lock; // guards the members below
    std::condition_variable returned;
    bool done = false;
    bool abandoned = false;
    std::exception_ptr error;
};

// The calls still inside a driver whose caller gave up.
std::atomic<int> g_abandonedCalls{0};

void RunCall(const std::shared_ptr<PendingCall>& pending, const std::function<void()>& call)
{
    std::exception_ptr error;
    {
        const ThreadScope scope;
        try
        {
            call();
        }
        catch (...)
        {
            error = std::current_exception();
        }
    }
    std::lock_guard guard(pending->lock);
    pending->error = error;
    pending->done = true;
    if (pending->abandoned)
        --g_abandonedCalls;
    pending->returned.notify_all();
}

} // namespace

DriverCallAnswer CallDriverWithin(std::function<void()> call, int milliseconds)
{
    DriverCallAnswer answer;
    if (milliseconds <= 0)
    {
        try
        {
            call();
        }
        catch (...)
        {
            answer.error = std::current_exception();
        }
        answer.returned = true;
        return answer;
    }
    auto pending = std::make_shared<PendingCall>();
    // The thread owns the call and what it captured: a call given up keeps
    // them until it returns, which may be never.
    std::thread([pending, call = std::move(call)] { RunCall(pending, call); }).detach();
    std::unique_lock guard(pending->lock);
    pending->returned.wait_for(guard, std::chrono::milliseconds(milliseconds),
                               [&] { return pending->done; });
    if (!pending->done)
    {
        pending->abandoned = true;
        ++g_abandonedCalls;
        return answer;
    }
    answer.returned = true;
    answer.error = pending->error;
    return answer;
}

bool AbandonedDriverCallsRunning()
{
    return g_abandonedCalls.load() > 0;
}

} // namespace ADODB
