// The lock of a query window and its one guard class. A window's lock
// guards the texts and lists its worker threads and its panes share (which
// ones, the window's own headers say: execution/WorkerHost.h); the panes
// below the window (the results pane) take it through this base without
// knowing the window's other interfaces.
//
// Any thread. LockHost and UnlockHost never throw; the guard throws when the
// lock cannot be taken, so no guarded code runs without it.
#pragma once

#include <stdexcept>

// Something with a recursive lock that a CWindowLock can hold.
class CLockableWindow
{
public:
    virtual ~CLockableWindow() = default;

    // LockHost answers false when the lock could not be taken; UnlockHost
    // is called only after a true answer.
    virtual bool LockHost() = 0;
    virtual void UnlockHost() = 0;
};

// The window lock could not be taken: the work that needs it does not run.
class CWindowLockError : public std::runtime_error
{
public:
    CWindowLockError() : std::runtime_error("The window lock could not be taken.") {}
};

// Holds the window lock (the lock of a query window or of a test's host)
// for one scope; the unlock runs on every path. A lock that cannot be taken
// throws CWindowLockError, so no guarded code runs without the lock: the
// throw reaches the caller's own error handling.
class CWindowLock
{
public:
    explicit CWindowLock(CLockableWindow& window) : m_window(window)
    {
        if (!m_window.LockHost())
            throw CWindowLockError();
    }
    ~CWindowLock() { m_window.UnlockHost(); }
    CWindowLock(const CWindowLock&) = delete;
    CWindowLock& operator=(const CWindowLock&) = delete;

private:
    CLockableWindow& m_window;
};
