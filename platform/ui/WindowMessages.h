// Window messages: numbered requests delivered to a window on its own
// (user-interface) thread, the way worker threads reach their window.
//
// A window holds a CWndHandle; copies of it may go to any thread and may
// outlive the window. PostMessage queues the message and returns at once;
// SendMessage from another thread queues it and blocks until the window has
// handled it, answering the handler's result; SendMessage on the window's own
// thread calls the handler directly. A message for a window that is gone is
// refused (PostMessage answers FALSE, SendMessage 0); one still queued when
// the window goes is dropped, and a sender waiting for it gets 0.
//
// SendCall is SendMessage with a function in place of the message: the
// function runs on the window's thread while the caller waits, so a worker
// asks its window with typed arguments and reads a typed answer the function
// wrote into the caller's own variables (the reply's hand-over orders those
// writes before the caller goes on). The message number only names the call
// to ProcessWndProcException.
//
// A worker that sends a message must not be waited for by the window's
// thread while it sends (the window's thread would never handle it); workers
// that a window joins post instead.
//
// PostMessage, SendMessage and IsWindow are thread-safe. Create and Destroy
// belong to the window's thread. An exception from a handler goes to the
// application's ProcessWndProcException, whose answer becomes the result.
#pragma once

#include "platform/ui/WinTypes.h"

#include <functional>
#include <memory>

class QObject;

constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_USER = 0x0400;
constexpr UINT WM_APP = 0x8000;

// One message as a handler or ProcessWndProcException sees it.
struct MSG
{
    QObject* hwnd = nullptr; // the window's widget (or object) that the message is for
    UINT message = WM_NULL;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

namespace ui::detail
{
struct WindowLink;
}

class CWndHandle
{
public:
    // A handle of no window: every message to it is refused.
    CWndHandle() = default;

    // A live handle whose messages dispatch handles on the calling thread.
    // window is what MSG::hwnd names; it is not owned.
    static CWndHandle Create(QObject* window, std::function<LRESULT(const MSG&)> dispatch);

    // Ends the window's messages: later ones are refused, queued ones are
    // dropped and their senders get 0. Every copy of the handle sees it.
    void Destroy();

    // The window still takes messages.
    bool IsWindow() const;

    bool operator==(const CWndHandle& other) const { return m_link == other.m_link; }

private:
    friend BOOL PostMessage(const CWndHandle& hWnd, UINT message, WPARAM wParam, LPARAM lParam);
    friend LRESULT SendMessage(const CWndHandle& hWnd, UINT message, WPARAM wParam, LPARAM lParam);
    friend BOOL SendCall(const CWndHandle& hWnd, UINT message, const std::function<void()>& call);

    std::shared_ptr<ui::detail::WindowLink> m_link;
};

// Queues the message; FALSE when the window is gone.
BOOL PostMessage(const CWndHandle& hWnd, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

// Delivers the message and answers the handler's result; 0 when the window
// is gone or goes before handling it.
LRESULT SendMessage(const CWndHandle& hWnd, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

// Runs call on the window's thread and waits until it has run (on that
// thread itself it runs at once). TRUE when it ran; FALSE when the window is
// gone or goes before running it, and then it never runs. An exception from
// call goes to ProcessWndProcException with message, and counts as run.
BOOL SendCall(const CWndHandle& hWnd, UINT message, const std::function<void()>& call);

inline bool IsWindow(const CWndHandle& hWnd)
{
    return hWnd.IsWindow();
}
