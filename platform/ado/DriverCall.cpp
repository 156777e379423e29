#include "platform/ado/DriverCall.h"

#include "platform/ado/ConnectPrompts.h"
#include "platform/ado/Connection.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace ADODB
{

struct PendingDriverCall
{
    std::mutex lock; // guards the members below
    std::condition_variable returned;
    bool done = false;
    bool abandoned = false;
    // Abandoned because it missed its time or its wait was cancelled.
    bool givenUp = false;
    std::exception_ptr error;
    // What runs once the call has returned (AfterDriverCall).
    std::vector<std::function<void()>> after;
};

namespace
{

using PendingCall = PendingDriverCall;

// The calls still inside a driver whose caller gave up, and the change of
// their count. A given-up call ends on a thread nobody joins, possibly
// after main has returned, so the lock and the condition live until the
// process is gone: they are never destroyed.
std::atomic<int> g_abandonedCalls{0};
// Those of them that missed their time (or their wait was cancelled).
std::atomic<int> g_givenUpCalls{0};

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
    std::vector<std::function<void()>> after;
    {
        std::lock_guard guard(pending->lock);
        pending->error = error;
        pending->done = true;
        after = std::move(pending->after);
        if (pending->givenUp)
            --g_givenUpCalls;
        if (pending->abandoned)
            NoteAbandonedCallEnded();
        pending->returned.notify_all();
    }
    for (std::function<void()>& next : after)
    {
        {
            const ThreadScope scope;
            try
            {
                next();
                next = nullptr;
            }
            catch (...)
            {
                // What comes after a given-up call has nobody to tell.
            }
        }
        NoteAbandonedCallEnded();
    }
}

// The waits of CallDriverWaiting under way, for CancelDriverWaits.
struct Waits
{
    std::mutex lock; // guards alive
    std::vector<std::shared_ptr<std::atomic<bool>>> alive;
};

Waits& DriverWaits()
{
    static auto* const waits = new Waits;
    return *waits;
}

struct EntryRecord
{
    // Read by every entry point of every thread: the lock is taken only to
    // record.
    std::atomic<std::thread::id> window{};
    std::mutex lock; // guards entries
    std::vector<std::string> entries;
};

EntryRecord& Entries()
{
    static auto* const record = new EntryRecord;
    return *record;
}

} // namespace

int OwnCallBoundMilliseconds(long loginTimeoutSeconds)
{
    const long seconds = loginTimeoutSeconds > 0 && loginTimeoutSeconds <= INT_MAX / 1000
                             ? loginTimeoutSeconds
                             : kUnboundedLoginSeconds;
    return static_cast<int>(seconds * 1000);
}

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
    // Kept for AfterDriverCall: a caller that gives the connection up with
    // the call frees it once the call has returned.
    answer.call = pending;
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
        pending->givenUp = true;
        ++g_givenUpCalls;
        std::lock_guard countGuard(Abandoned().lock);
        ++g_abandonedCalls;
        return answer;
    }
    answer.returned = true;
    answer.error = pending->error;
    return answer;
}

DriverCallAnswer CallDriverWaiting(std::function<void()> call, int milliseconds)
{
    DriverCallAnswer answer;
    auto pending = std::make_shared<PendingCall>();
    answer.call = pending;
    auto canceled = std::make_shared<std::atomic<bool>>(false);
    {
        std::lock_guard guard(DriverWaits().lock);
        DriverWaits().alive.push_back(canceled);
    }
    std::thread([pending, call = std::move(call)]() mutable { RunCall(pending, std::move(call)); })
        .detach();
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = milliseconds > 0
                                           ? Clock::now() + std::chrono::milliseconds(milliseconds)
                                           : Clock::time_point::max();
    bool timedOut = false;
    WaitForConnect(
        [&]
        {
            {
                std::lock_guard guard(pending->lock);
                if (pending->done)
                    return true;
            }
            timedOut = Clock::now() >= deadline;
            return timedOut || canceled->load();
        });
    {
        std::lock_guard guard(DriverWaits().lock);
        std::erase(DriverWaits().alive, canceled);
    }
    std::lock_guard guard(pending->lock);
    if (!pending->done)
    {
        pending->abandoned = true;
        pending->givenUp = true;
        ++g_givenUpCalls;
        answer.canceled = !timedOut;
        std::lock_guard countGuard(Abandoned().lock);
        ++g_abandonedCalls;
        return answer;
    }
    answer.returned = true;
    answer.error = pending->error;
    return answer;
}

int CancelDriverWaits()
{
    std::lock_guard guard(DriverWaits().lock);
    for (const auto& canceled : DriverWaits().alive)
        *canceled = true;
    return static_cast<int>(DriverWaits().alive.size());
}

void AfterDriverCall(const DriverCallAnswer& givenUp, std::function<void()> call)
{
    if (givenUp.call)
    {
        std::unique_lock guard(givenUp.call->lock);
        if (!givenUp.call->done)
        {
            {
                std::lock_guard countGuard(Abandoned().lock);
                ++g_abandonedCalls;
            }
            givenUp.call->after.push_back(std::move(call));
            return;
        }
    }
    CallDriverAway(std::move(call));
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
        std::thread([pending, call = std::move(call)]() mutable
                    { RunCall(pending, std::move(call)); })
            .detach();
    }
    catch (...)
    {
        // No thread to be had: the call is not made, and does not count.
        NoteAbandonedCallEnded();
        throw;
    }
}

bool GivenUpDriverCallsRunning()
{
    return g_givenUpCalls.load() > 0;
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

void RegisterWindowThread()
{
    Entries().window = std::this_thread::get_id();
}

void NoteDriverEntry(const char* name)
{
    EntryRecord& record = Entries();
    if (record.window.load() != std::this_thread::get_id())
        return;
    std::lock_guard guard(record.lock);
    record.entries.emplace_back(name ? name : "");
}

std::vector<std::string> TakeDriverEntriesOnWindowThread()
{
    std::lock_guard guard(Entries().lock);
    return std::exchange(Entries().entries, {});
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
