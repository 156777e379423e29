/*
 * Filters the events of the whole application from construction to destruction, so the object's
 * lifetime is the span of the hold. The filter consumes input, sets the caller's flag and collects
 * the windows whose close it refused, which the destructor then closes. InNewModal decides which
 * of the held events pass untouched.
 */
#include "platform/ui/InputHold.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QWidget>

namespace ui
{

CInputHold::CInputHold(std::atomic<bool>& stop)
    : m_stop(stop), m_pModalAtStart(QApplication::activeModalWidget())
{
    qApp->installEventFilter(this);
}

CInputHold::~CInputHold()
{
    qApp->removeEventFilter(this);
    // The close is queued so that it runs from the event loop, after this destructor has returned;
    // the QPointer skips a window destroyed before then.
    for (const QPointer<QWidget>& window : m_closeLater)
        if (window)
            QMetaObject::invokeMethod(
                window, [window] { window->close(); }, Qt::QueuedConnection);
}

bool CInputHold::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type())
    {
    case QEvent::KeyPress:
        if (InNewModal(watched))
            return false;
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            m_stop = true;
        return true;
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::Drop:
        return !InNewModal(watched);
    case QEvent::Close:
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || !widget->isWindow() || InNewModal(watched))
            return false;
        m_closeLater.push_back(widget);
        m_stop = true;
        event->ignore();
        return true;
    }
    default:
        return false;
    }
}

bool CInputHold::InNewModal(QObject* watched) const
{
    QWidget* modal = QApplication::activeModalWidget();
    // A dialog already modal when the hold began is held like any other window.
    if (!modal || modal == m_pModalAtStart)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    return widget && (widget == modal || modal->isAncestorOf(widget));
}

} // namespace ui
