// A driver call that may never return (a commit, rollback or disconnect
// meeting a driver that keeps its own lock, or a server that stopped
// answering), made so that its caller does not wait for ever: the call runs
// on a thread of its own and the caller waits at most a given time. A call
// that has not returned by then is given up: it goes on inside the driver
// on its thread, keeping everything it captured alive, and nothing is ever
// freed under it. Any thread.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ADODB
{

struct PendingDriverCall;

struct DriverCallAnswer
{
    // The call returned (by value or by an exception) within the time.
    bool returned = false;
    // What the call threw, when it returned by an exception.
    std::exception_ptr error;
    // The wait ended by the user's cancel (or CancelDriverWaits) rather
    // than by the time.
    bool canceled = false;
    // The call itself, for AfterDriverCall once it was given up.
    std::shared_ptr<PendingDriverCall> call;
};

// The bound of the program's own calls on a connection (those it makes
// after the login and between runs, and after a cancel): its login
// time-out, or 30 seconds when that is 0 (none) or out of range.
constexpr int kUnboundedLoginSeconds = 30;
int OwnCallBoundMilliseconds(long loginTimeoutSeconds);

// Runs call on a thread of its own and waits for it up to milliseconds
// (0: without limit, on the calling thread). What call captures lives as
// long as the call runs, also after it was given up.
DriverCallAnswer CallDriverWithin(std::function<void()> call, int milliseconds);

// As CallDriverWithin, for the thread of a window: the calling thread waits
// as for a connect (WaitForConnect in ConnectPrompts.h), its windows live
// meanwhile and after a moment a progress window offers Cancel; a cancel,
// or CancelDriverWaits from anywhere, gives the call up at once as the time
// does. milliseconds 0 or less: no time limit, only the cancel.
DriverCallAnswer CallDriverWaiting(std::function<void()> call, int milliseconds);

// Ends every wait of CallDriverWaiting under way, as their Cancel does;
// answers how many there were. Any thread.
int CancelDriverWaits();

// Runs call on a thread of its own once the given-up call has returned
// (at once when it has): the last user of what both share, such as a
// connection whose driver missed its deadline, frees it there. Counts as
// handed away (CallDriverAway) until it has run.
void AfterDriverCall(const DriverCallAnswer& givenUp, std::function<void()> call);

// Runs call on a thread of its own and returns at once: for a driver call
// whose answer nobody waits for (a closing window's rollback, disconnect and
// free). It counts as given up from the start. What call captures lives as
// long as the call runs.
void CallDriverAway(std::function<void()> call);

// True while a driver call that was given up (or handed away) still runs
// inside the driver. The driver's own clean-up at the program's end would
// pull its state from under that call; the program then ends without the
// libraries' clean-up.
bool AbandonedDriverCallsRunning();

// True while a call that missed its time, or whose wait was cancelled,
// still runs inside the driver: a driver or server that missed one
// deadline is not waited for again (the program's end does not wait for
// the disconnects then).
bool GivenUpDriverCallsRunning();

// Waits up to milliseconds for every call given up or handed away to
// return; true when none runs any more.
bool WaitForAbandonedDriverCalls(int milliseconds);

// A check that the thread of the windows makes no driver call: the program
// (or a test) names that thread, and a driver entry point that is reached
// on it is recorded by name through NoteDriverEntry (a test build routes
// the driver manager's entry points through it). Any thread.
void RegisterWindowThread();
void NoteDriverEntry(const char* name);
// The entry points reached on the window's thread since the last call,
// in order; the record is emptied.
std::vector<std::string> TakeDriverEntriesOnWindowThread();

// What the program waits for in a database driver, named for the message
// of a run that had to be ended while it waited: noted for the life of the
// object, on any thread (the latest note still alive is the one told).
class DriverWaitNote
{
public:
    // what: a phrase that follows "while it waited for", a literal.
    explicit DriverWaitNote(const char* what);
    ~DriverWaitNote();
    DriverWaitNote(const DriverWaitNote&) = delete;
    DriverWaitNote& operator=(const DriverWaitNote&) = delete;

private:
    unsigned long long m_id;
};

// The wait of the latest note still alive, or null when the program waits
// for no driver. Any thread.
const char* CurrentDriverWait();

} // namespace ADODB
