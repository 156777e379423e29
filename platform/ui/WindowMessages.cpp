#include "platform/ui/WindowMessages.h"

#include "platform/ui/ThreadHandoff.h"
#include "platform/ui/WinApp.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>

#include <condition_variable>
#include <mutex>

namespace ui::detail
{
class MessageSink;

// Shared by every copy of a handle. The mutex guards sink: a message is
// queued only while sink is set, and Destroy clears it before the sink goes,
// so no thread posts to a deleted object.
struct WindowLink
{
    std::mutex mutex;
    MessageSink* sink = nullptr;
    QObject* window = nullptr;
    std::function<LRESULT(const MSG&)> dispatch; // set once, read on the window's thread
};
} // namespace ui::detail

namespace
{
using ui::detail::WindowLink;

QEvent::Type MessageEventType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

// The answer to a sent message, which the sender waits for. A lock and a
// condition rather than a promise: libstdc++ wakes a future's waiter through
// its own futex, which ThreadSanitizer cannot see, so every sent message
// read as a race in a sanitized build.
class Reply
{
public:
    void Set(LRESULT value)
    {
        {
            std::lock_guard lock(m_mutex);
            m_value = value;
            m_done = true;
        }
        m_answered.notify_one();
    }
    LRESULT Wait()
    {
        std::unique_lock lock(m_mutex);
        m_answered.wait(lock, [this] { return m_done; });
        return m_value;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_answered;
    bool m_done = false;
    LRESULT m_value = 0;
};

// A queued message. A sent one carries the sender's reply, which is
// answered even when the message is dropped unhandled; a sent call carries
// the function that runs in place of the window's handler.
class MessageEvent : public QEvent
{
public:
    MessageEvent(const MSG& msg, std::shared_ptr<Reply> reply,
                 const std::function<void()>* call = nullptr)
        : QEvent(MessageEventType()), m_msg(msg), m_reply(std::move(reply)), m_call(call)
    {
    }
    ~MessageEvent() override { Answer(0); }

    const MSG& Message() const { return m_msg; }
    // The sender waits while the event lives, so its function does too.
    const std::function<void()>* Call() const { return m_call; }

    void Answer(LRESULT result)
    {
        if (m_reply)
            m_reply->Set(result);
        m_reply.reset();
    }

private:
    MSG m_msg;
    std::shared_ptr<Reply> m_reply;
    const std::function<void()>* m_call;
};

LRESULT Dispatch(const std::function<LRESULT(const MSG&)>& dispatch, const MSG& msg)
{
    try
    {
        return dispatch(msg);
    }
    catch (...)
    {
        return AfxProcessWndProcException(std::current_exception(), msg);
    }
}

// A sent call answers 1 once it has run, also when it threw: the exception
// went to the application as a handler's does.
LRESULT RunCall(const std::function<void()>& call, const MSG& msg)
{
    try
    {
        call();
    }
    catch (...)
    {
        AfxProcessWndProcException(std::current_exception(), msg);
    }
    return 1;
}
} // namespace

namespace ui::detail
{
class MessageSink : public QObject
{
public:
    explicit MessageSink(std::shared_ptr<WindowLink> link) : m_link(std::move(link)) {}

    bool event(QEvent* e) override
    {
        if (e->type() != MessageEventType())
            return QObject::event(e);
        auto* message = static_cast<MessageEvent*>(e);
        if (!IsLive())
            return true; // the window went; the event answers 0 when deleted
        const auto dispatch = m_link->dispatch;
        ++m_nDelivering;
        const LRESULT result = message->Call() ? RunCall(*message->Call(), message->Message())
                                               : Dispatch(dispatch, message->Message());
        --m_nDelivering;
        message->Answer(result);
        return true;
    }

    bool IsDelivering() const { return m_nDelivering > 0; }

private:
    bool IsLive()
    {
        std::lock_guard lock(m_link->mutex);
        return m_link->sink == this;
    }

    std::shared_ptr<WindowLink> m_link;
    int m_nDelivering = 0;
};
} // namespace ui::detail

CWndHandle CWndHandle::Create(QObject* window, std::function<LRESULT(const MSG&)> dispatch)
{
    CWndHandle handle;
    handle.m_link = std::make_shared<WindowLink>();
    handle.m_link->window = window;
    handle.m_link->dispatch = std::move(dispatch);
    handle.m_link->sink = new ui::detail::MessageSink(handle.m_link);
    return handle;
}

void CWndHandle::Destroy()
{
    if (!m_link)
        return;
    ui::detail::MessageSink* sink = nullptr;
    {
        std::lock_guard lock(m_link->mutex);
        sink = m_link->sink;
        m_link->sink = nullptr;
    }
    if (!sink)
        return;
    // Deleting the sink drops its queued messages. A window destroyed by one
    // of its own handlers is still inside the sink, which must outlive that.
    if (sink->IsDelivering())
        sink->deleteLater();
    else
        delete sink;
}

bool CWndHandle::IsWindow() const
{
    if (!m_link)
        return false;
    std::lock_guard lock(m_link->mutex);
    return m_link->sink != nullptr;
}

BOOL PostMessage(const CWndHandle& hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    const auto& link = hWnd.m_link;
    if (!link)
        return FALSE;
    std::lock_guard lock(link->mutex);
    if (!link->sink)
        return FALSE;
    auto* event = new MessageEvent({link->window, message, wParam, lParam}, {});
    ui::ReleaseToReceiver(event);
    QCoreApplication::postEvent(link->sink, event);
    return TRUE;
}

LRESULT SendMessage(const CWndHandle& hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    const auto& link = hWnd.m_link;
    if (!link)
        return 0;
    const MSG msg{link->window, message, wParam, lParam};
    std::shared_ptr<Reply> reply;
    {
        std::lock_guard lock(link->mutex);
        if (!link->sink)
            return 0;
        if (link->sink->thread() != QThread::currentThread())
        {
            reply = std::make_shared<Reply>();
            auto* event = new MessageEvent(msg, reply);
            ui::ReleaseToReceiver(event);
            QCoreApplication::postEvent(link->sink, event);
        }
    }
    if (reply)
        return reply->Wait();
    return Dispatch(link->dispatch, msg);
}

BOOL SendCall(const CWndHandle& hWnd, UINT message, const std::function<void()>& call)
{
    const auto& link = hWnd.m_link;
    if (!link)
        return FALSE;
    const MSG msg{link->window, message, 0, 0};
    std::shared_ptr<Reply> reply;
    {
        std::lock_guard lock(link->mutex);
        if (!link->sink)
            return FALSE;
        if (link->sink->thread() != QThread::currentThread())
        {
            reply = std::make_shared<Reply>();
            auto* event = new MessageEvent(msg, reply, &call);
            ui::ReleaseToReceiver(event);
            QCoreApplication::postEvent(link->sink, event);
        }
    }
    if (reply)
        return reply->Wait() != 0 ? TRUE : FALSE;
    return RunCall(call, msg) != 0 ? TRUE : FALSE;
}
