#include "platform/ui/ThreadHandoff.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>

namespace
{

QEvent::Type PostedCallEventType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

// Carries one posted function to the context's thread and goes after running
// it. It acquires at the event itself, so the mark holds whatever object the
// application delivers events through.
class CallCarrier : public QObject
{
public:
    CallCarrier(QObject* context, std::function<void()> call)
        : m_context(context), m_call(std::move(call))
    {
    }

    bool event(QEvent* e) override
    {
        if (e->type() != PostedCallEventType())
            return QObject::event(e);
        ui::AcquireFromPoster(e);
        deleteLater();
        if (m_context)
            m_call();
        return true;
    }

private:
    QPointer<QObject> m_context;
    std::function<void()> m_call;
};

} // namespace

namespace ui
{

void PostCall(QObject* context, std::function<void()> call)
{
    auto* carrier = new CallCarrier(context, std::move(call));
    carrier->moveToThread(context->thread());
    auto* event = new QEvent(PostedCallEventType());
    ReleaseToReceiver(event);
    QCoreApplication::postEvent(carrier, event);
}

} // namespace ui
