// What each long run of the editor's text holds while it goes on in turns of
// the event loop (a sliced edit, an undo group, a search, a wrap change): the
// editor read-only meanwhile, the keys the run takes (its own eventFilter),
// a timer that calls its next turn, and when its progress was last shown.
// UI thread only.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QPlainTextEdit>
#include <QTimer>

class CEditorLongRun : public QObject
{
public:
    explicit CEditorLongRun(QPlainTextEdit* edit) : QObject(edit) {}

    // Makes the editor read-only, takes the application's keys and calls
    // next on the editor at every turn of the event loop from now on.
    template <class Editor> void Start(Editor* edit, void (Editor::*next)())
    {
        bReadOnlyBefore = edit->isReadOnly();
        edit->setReadOnly(true);
        qApp->installEventFilter(this);
        timer.setInterval(0);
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
};
