#include "platform/ado/DriverCall.h"

#include "platform/ado/Connection.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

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

// The calls still inside a driver whose caller gave up, and the change of
// their count. A given-up call ends on a thread nobody joins, possibly
// after main has returned, so the lock and the condition live until the
// process is gone: they are never destroyed.
std::atomic<int> g_abandonedCalls{0};

struct AbandonedCallsEnd
{
    std::mutex lock;
    std::condition_variable ended;
};

AbandonedCallsEnd& Abandoned()
{
    static auto* const abandoned = new AbandonedCallsEnd;
    return *abandoned;
}

void NoteAbandonedCallEnded()
{
    std::lock_guard guard(Abandoned().lock);
    --g_abandonedCalls;
    Abandoned().ended.notify_all();
}

void RunCall(const std::shared_ptr<PendingCall>& pending, std::function<void()> call)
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
        // What the call captured goes before the call counts as returned,
        // on this thread: dropping a connection may reach the driver too.
        try
        {
            call = nullptr;
        }
        catch (...)
        {
            // A capture that fails to go leaves nothing else to do.
        }
    }
    std::lock_guard guard(pending->lock);
    pending->error = error;
    pending->done = true;
    if (pending->abandoned)
        NoteAbandonedCallEnded();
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
    std::thread([pending, call = std::move(call)]() mutable { RunCall(pending, std::move(call)); })
        .detach();
    std::unique_lock guard(pending->lock);
    pending->returned.wait_for(guard, std::chrono::milliseconds(milliseconds),
                               [&] { return pending->done; });
    if (!pending->done)
    {
        pending->abandoned = true;
        std::lock_guard countGuard(Abandoned().lock);
        ++g_abandonedCalls;
        return answer;
    }
    answer.returned = true;
    answer.error = pending->error;
    return answer;
}

void CallDriverAway(std::function<void()> call)
{
    auto pending = std::make_shared<PendingCall>();
    pending->abandoned = true;
    {
        std::lock_guard countGuard(Abandoned().lock);
        ++g_abandonedCalls;
    }
    try
    {
        std::thread([pending, call = std::move(call)]() mutable { RunCall(pending, std::move(call)); })
        .detach();
    }
    catch (...)
    {
        // No thread to be had: the call is not made, and does not count.
        NoteAbandonedCallEnded();
        throw;
    }
}

bool AbandonedDriverCallsRunning()
{
    return g_abandonedCalls.load() > 0;
}

bool WaitForAbandonedDriverCalls(int milliseconds)
{
    std::unique_lock guard(Abandoned().lock);
    return Abandoned().ended.wait_for(guard, std::chrono::milliseconds(std::max(milliseconds, 0)),
                                      [] { return g_abandonedCalls.load() == 0; });
}

namespace
{
struct WaitNotes
{
    std::mutex lock; // guards the members below
    unsigned long long next = 0;
    std::vector<std::pair<unsigned long long, const char*>> alive;
};

WaitNotes& Notes()
{
    // Never destroyed: a note may end on a thread that outlives main.
    static auto* notes = new WaitNotes;
    return *notes;
}
} // namespace

DriverWaitNote::DriverWaitNote(const char* what)
{
    WaitNotes& notes = Notes();
    std::lock_guard guard(notes.lock);
    m_id = ++notes.next;
    notes.alive.emplace_back(m_id, what);
}

DriverWaitNote::~DriverWaitNote()
{
    WaitNotes& notes = Notes();
    std::lock_guard guard(notes.lock);
    std::erase_if(notes.alive, [this](const auto& note) { return note.first == m_id; });
}

const char* CurrentDriverWait()
{
    WaitNotes& notes = Notes();
    std::lock_guard guard(notes.lock);
    return notes.alive.empty() ? nullptr : notes.alive.back().second;
}

} // namespace ADODB
