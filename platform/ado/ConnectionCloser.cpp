// Closes handed over by their owner run on a thread of their own: a driver
// may take long to disconnect (SQLite gives back its page cache there), and
// the owner's thread must not wait for it. Every such close is counted
// until it has ended, so that the program's end can wait for them.
#include "platform/ado/Connection.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace ADODB
{
namespace
{
struct Closes
{
    std::mutex lock;
    std::condition_variable ended;
    int running = 0;
    int waiting = 0;
    std::function<void()> gate;
};

Closes& Pending()
{
    // Never destroyed: a close still running as the program ends must find
    // its count in place.
    static Closes* closes = new Closes;
    return *closes;
}

void CloseAndRelease(ConnectionPtr& connection)
{
    try
    {
        connection->Close();
    }
    catch (...)
    {
        // A connection that cannot close is freed with its object below.
    }
    try
    {
        connection.reset();
    }
    catch (...)
    {
        // Nothing is left to do for an object that cannot be released.
    }
}

void CountEnded()
{
    Closes& closes = Pending();
    std::lock_guard guard(closes.lock);
    --closes.running;
    closes.ended.notify_all();
}

void RunClose(std::shared_ptr<ConnectionPtr> held, std::function<void()> gate)
{
    {
        ThreadScope scope;
        ConnectionPtr connection = std::move(*held);
        held.reset();
        if (gate)
            gate();
        CloseAndRelease(connection);
    }
    CountEnded();
}
} // namespace

void CloseOffThread(ConnectionPtr connection)
{
    if (!connection)
        return;
    Closes& closes = Pending();
    std::function<void()> gate;
    {
        std::lock_guard guard(closes.lock);
        ++closes.running;
        gate = closes.gate;
    }
    auto held = std::make_shared<ConnectionPtr>(std::move(connection));
    try
    {
        std::thread(RunClose, held, std::move(gate)).detach();
    }
    catch (...)
    {
        // No thread to be had: the close runs here, as it did before.
        CloseAndRelease(*held);
        CountEnded();
    }
}

bool WaitForClosesOffThread(int timeoutMs)
{
    Closes& closes = Pending();
    std::unique_lock guard(closes.lock);
    ++closes.waiting;
    closes.ended.notify_all();
    const bool ended = closes.ended.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                                             [&] { return closes.running == 0; });
    --closes.waiting;
    return ended;
}

bool ClosesOffThreadRunning()
{
    Closes& closes = Pending();
    std::lock_guard guard(closes.lock);
    return closes.running > 0;
}

namespace detail
{
void SetCloseOffThreadGate(std::function<void()> gate)
{
    Closes& closes = Pending();
    std::lock_guard guard(closes.lock);
    closes.gate = std::move(gate);
}

bool WaitForWaiterOnCloses(int timeoutMs, const std::function<bool()>& givenUp)
{
    Closes& closes = Pending();
    std::unique_lock guard(closes.lock);
    return closes.ended.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                                 [&] { return closes.waiting > 0 || givenUp(); });
}

void WakeCloseWaiters()
{
    Closes& closes = Pending();
    std::lock_guard guard(closes.lock);
    closes.ended.notify_all();
}
} // namespace detail

} // namespace ADODB
