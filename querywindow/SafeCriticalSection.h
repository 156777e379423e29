// CSafeCriticalSection: the lock of one query window. It guards what the
// window's worker threads and its user-interface thread both write (the
// messages text, the text results, the result-grid count and the
// rows-fetched counter) and never lets an exception out of Lock or Unlock:
// Lock answers FALSE instead, and the window's guard (CWindowLock) turns
// that answer into an error, so no thread goes on without the lock.
//
// The lock is recursive on its owning thread and blocks other threads
// without a time-out, so Lock fails only without a section (its maker gave
// none) or when the system refuses the mutex (std::system_error). A user
// calls Unlock on every path after a TRUE Lock; Unlock from a thread that
// does not hold the lock does nothing and answers FALSE. A holder sends no
// window message while it holds the lock, since the window's thread may be
// waiting for it.
//
// Construction is the one place that throws: when the section cannot be
// made, the error text goes to the program host the window is made for
// (whose maker of the query window shows it) and the exception passes on,
// so no window is created. Any thread may call Lock and Unlock.
#pragma once

#include "platform/ui/WinTypes.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// The critical section itself: a recursive mutex that knows its owner, so
// that leaving a section one does not hold is refused instead of undefined.
class CCriticalSection
{
public:
    BOOL Lock();
    BOOL Unlock();

private:
    std::recursive_mutex m_mutex;
    std::atomic<std::thread::id> m_owner{};
    int m_nDepth = 0; // touched only by the owner
};

class CProgramHost;

class CSafeCriticalSection
{
public:
    // pProgramHost, when given, learns why the section could not be made.
    explicit CSafeCriticalSection(CProgramHost* pProgramHost = nullptr);
    // Makes the section through makeSection, which may throw (a test takes
    // the failure path this way).
    explicit CSafeCriticalSection(
        const std::function<std::unique_ptr<CCriticalSection>()>& makeSection,
        CProgramHost* pProgramHost = nullptr);
    virtual ~CSafeCriticalSection();
    CSafeCriticalSection(const CSafeCriticalSection&) = delete;
    CSafeCriticalSection& operator=(const CSafeCriticalSection&) = delete;

    // FALSE at once without a section; else waits for it and answers TRUE.
    BOOL Lock();
    // FALSE without a section or when this thread does not hold it.
    BOOL Unlock();

protected:
    std::unique_ptr<CCriticalSection> m_pSection;
};

// Waits for a thread object of a window and drops it; nothing without one.
inline void JoinThreadObject(std::unique_ptr<std::jthread>& thread)
{
    if (thread && thread->joinable())
        thread->join();
    thread.reset();
}
