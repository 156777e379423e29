// The keys a long change of the editor's text takes while it runs in turns
// of the event loop: Esc in the editor's window stops it, and, where the run
// says so, the keys that undo or redo wait for it to end. UI thread only.
#pragma once

#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QWidget>

enum class LongRunKey
{
    Other,   // not the run's: the event goes on
    Held,    // taken and dropped
    EscDown, // Esc pressed: the run is to stop
};

// Whether the event can be a run's key at all. A run's filter sees every
// event of the application, also those sent while its editor is being
// destroyed, when the editor is no longer an editor: it asks this before it
// touches the editor.
inline bool IsLongRunKeyEvent(const QEvent* event)
{
    return event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride;
}

inline LongRunKey ClassifyLongRunKey(QObject* watched, QEvent* event, const QWidget* window,
                                     bool bHoldUndoKeys)
{
    if (!IsLongRunKeyEvent(event))
        return LongRunKey::Other;
    const auto* key = static_cast<QKeyEvent*>(event);
    const auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != window)
        return LongRunKey::Other;
    if (key->key() == Qt::Key_Escape)
        return event->type() == QEvent::KeyPress ? LongRunKey::EscDown : LongRunKey::Held;
    const bool bUndoKey =
        key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo) ||
        (key->key() == Qt::Key_Z && key->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier));
    return bHoldUndoKeys && bUndoKey ? LongRunKey::Held : LongRunKey::Other;
}
