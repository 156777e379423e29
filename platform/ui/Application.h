// The QApplication of the program. main() constructs it before the
// application object (WinApp.h). It contains every exception that escapes
// an event handler: the exception goes to the application object's
// ProcessWndProcException (as WM_PAINT for paint events, WM_CLOSE, WM_TIMER,
// or WM_NULL for other events), the event counts as handled, and the
// program goes on. It also tells the application object when a quit went
// through. It makes the character set UTF-8 when the environment's locale
// has another one, and numbers C-formatted (EnsureDriverLocale). UI
// thread only.
#pragma once

#include <QApplication>

class CApplication : public QApplication
{
public:
    CApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};
