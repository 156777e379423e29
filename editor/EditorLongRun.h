// What each long run of the editor's text holds while it goes on in turns of
// the event loop (a sliced edit, an undo group, a search, a wrap change): the
// editor read-only meanwhile, the keys the run takes (Esc in the editor's
// window stops it; where the run says so, the keys that undo or redo wait
// for it), a timer that calls its next turn, and when its progress was last
// shown. UI thread only.
#pragma once

#include "editor/LongRunKeys.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QPlainTextEdit>
#include <QTimer>

#include <functional>

class CEditorLongRun : public QObject
{
public:
    // bTurnAtEsc: Esc calls the next turn at once, so that the run stops
    // before any other queued work.
    CEditorLongRun(QPlainTextEdit* edit, bool bHoldUndoKeys, bool bTurnAtEsc)
        : QObject(edit), m_pEdit(edit), m_bHoldUndoKeys(bHoldUndoKeys), m_bTurnAtEsc(bTurnAtEsc)
    {
    }

    // Makes the editor read-only, takes the application's keys and calls
    // next on the editor at every turn of the event loop from now on.
    template <class Editor> void Start(Editor* edit, void (Editor::*next)())
    {
        bReadOnlyBefore = edit->isReadOnly();
        edit->setReadOnly(true);
        qApp->installEventFilter(this);
        timer.setInterval(0);
        m_next = [edit, next] { (edit->*next)(); };
        QObject::connect(&timer, &QTimer::timeout, edit, next);
        sinceProgress.start();
        timer.start();
    }

    // No more turns, and the keys go back.
    void StopTurns()
    {
        timer.stop();
        qApp->removeEventFilter(this);
    }

    // As StopTurns, and the editor is as writable as it was.
    void Finish(QPlainTextEdit* edit)
    {
        StopTurns();
        edit->setReadOnly(bReadOnlyBefore);
    }

    bool bReadOnlyBefore = false;
    bool bStopAsked = false;
    QTimer timer;
    QElapsedTimer sinceProgress;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!IsLongRunKeyEvent(event))
            return false;
        return TakeKey(ClassifyLongRunKey(watched, event, m_pEdit->window(), m_bHoldUndoKeys),
                       event);
    }

    // Whether the event was the run's key, which it then takes: Esc asks the
    // run to stop, a held key is dropped.
    bool TakeKey(LongRunKey key, QEvent* event)
    {
        if (key == LongRunKey::Other)
            return false;
        if (key == LongRunKey::EscDown)
        {
            bStopAsked = true;
            if (m_bTurnAtEsc && m_next)
                QTimer::singleShot(0, this, m_next);
        }
        event->accept();
        return true;
    }

private:
    QPlainTextEdit* m_pEdit;
    bool m_bHoldUndoKeys;
    bool m_bTurnAtEsc;
    // The next turn, on the editor; the run is its child, so it never
    // outlives it.
    std::function<void()> m_next;
};
