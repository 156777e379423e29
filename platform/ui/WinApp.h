// The application object: the program derives its one application class
// from CWinApp and overrides InitInstance, ExitInstance, OnIdle,
// PumpMessage, ProcessWndProcException and DoMessageBox.
//
// main() constructs the CApplication (Application.h, the QApplication that
// contains exceptions escaping event handlers), then the CWinApp-derived
// object, then returns AfxWinMain(app): InitInstance answering FALSE ends
// with ExitInstance at once; TRUE runs the message loop (Run), which ends
// with ExitInstance; the answer is the exit code.
//
// Idle processing: whenever the loop has handled input (user input, a
// posted message, a queued call, a timer of the program's own) and has
// nothing left to do, it calls OnIdle with counts 0, 1, 2, ... until OnIdle
// answers FALSE, and again from 0 after the next input. While a modal dialog
// is open, idle processing waits until the dialog has closed. The base
// OnIdle(0) refreshes command states (toolbar actions, status panes) through
// the hooks registered with AddIdleUpdate.
//
// UI thread only, except AfxGetApp, which any thread may call.
#pragma once

#include "platform/ui/CmdTarget.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WinTypes.h"
#include "platform/ui/WindowMessages.h"

#include <QPointer>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <vector>

class CApplication;
class CWnd;
class QEvent;
class QObject;

namespace ui::detail
{
class AppHooks;
}
namespace ui
{
class CForeignPasteGuard;
}

class CWinApp : public CCmdTarget
{
public:
    // Needs the QApplication to exist; becomes the one AfxGetApp answers.
    // appName is the title message boxes show (default: the QApplication's
    // application name).
    explicit CWinApp(const QString& appName = QString());
    ~CWinApp() override;

    // Start-up; FALSE ends the program. The base answers TRUE.
    virtual BOOL InitInstance();
    // Exit; answers the exit code. The base answers the code the message
    // loop ended with (AfxPostQuitMessage's, or 0).
    virtual int ExitInstance();
    // The message loop, then ExitInstance.
    virtual int Run();
    // Dispatches the events waiting now, without waiting for more; FALSE
    // once the program was asked to quit.
    virtual BOOL PumpMessage();
    // Idle work; TRUE when more idle work is wanted (called again with
    // lCount + 1). The base refreshes command states at count 0 and answers
    // TRUE, then FALSE.
    virtual BOOL OnIdle(LONG lCount);
    // An exception escaped the handler of pMsg. The base answers -1 for
    // WM_CREATE (the window is not created) and 0 for WM_PAINT, showing
    // nothing; for other messages it shows the exception's text and answers
    // TRUE for WM_COMMAND (handled), else 0.
    virtual LRESULT ProcessWndProcException(std::exception_ptr e, const MSG* pMsg);
    // Every AfxMessageBox comes here. The base shows the box with
    // m_pszAppName as caption; nIDHelp is not used.
    virtual int DoMessageBox(const QString& prompt, UINT nType, UINT nIDHelp);

    // Dispatches events until none is left, then runs OnIdle with counts
    // 0, 1, 2, ... until it answers FALSE. FALSE when quit was requested.
    BOOL PumpMessagesUntilIdle();
    // The last PumpMessage dispatched something, so more may be waiting.
    BOOL LastPumpDispatched() const { return m_bLastPumpDispatched; }
    // The program was asked to quit (AfxPostQuitMessage, or the
    // QApplication's quit after its last window closed).
    BOOL IsQuitRequested() const { return m_bQuitRequested; }

    // Registers update as an idle-time refresh, kept while owner lives.
    void AddIdleUpdate(QObject* owner, std::function<void()> update);

    CWnd* m_pMainWnd = nullptr; // the main window; not owned (it belongs to its widget tree)
    QString m_pszAppName;

private:
    friend class CApplication;
    friend void AfxPostQuitMessage(int nExitCode);

    void SetQuitRequested(int nExitCode);
    void RunIdleUpdates();

    struct IdleUpdate
    {
        QPointer<QObject> owner;
        std::function<void()> update;
    };

    std::unique_ptr<ui::detail::AppHooks> m_hooks;
    // Pastes of another program's text into the text fields, off the
    // window's thread.
    std::unique_ptr<ui::CForeignPasteGuard> m_pasteGuard;
    std::vector<IdleUpdate> m_idleUpdates;
    int m_nExitCode = 0;
    BOOL m_bQuitRequested = FALSE;
    BOOL m_bLastPumpDispatched = FALSE;
};

// The application object, or null when there is none. Any thread.
CWinApp* AfxGetApp();

// The program's one message-box call: the application's DoMessageBox, or
// the plain box with the QApplication's name as caption when no
// application object exists.
int AfxMessageBox(const QString& text, UINT nType = MB_OK, UINT nIDHelp = 0);

// Asks the message loop to end with nExitCode. Called before the loop runs,
// it keeps the loop from starting.
void AfxPostQuitMessage(int nExitCode);

// Start-up, message loop and exit; answers the exit code. An exception from
// InitInstance counts as FALSE. When start-up fails, the main window (if
// any) is destroyed before ExitInstance.
int AfxWinMain(CWinApp& app);

// Hands an exception that escaped the handler of msg to the application's
// ProcessWndProcException and answers its result; without an application,
// or when that throws too, the answer is -1 for WM_CREATE and 0 otherwise.
LRESULT AfxProcessWndProcException(std::exception_ptr e, const MSG& msg);

// Delivers an event through deliver() (the QApplication's notify) and
// contains any exception: it goes to ProcessWndProcException as the message
// the event stands for (WM_PAINT for paints, WM_CLOSE, WM_TIMER, else
// WM_NULL) and the event counts as handled.
void AfxReportEventException(QObject* receiver, QEvent* event);
template <class Deliver> bool AfxDeliverEvent(QObject* receiver, QEvent* event, Deliver&& deliver)
{
    try
    {
        return deliver();
    }
    catch (...)
    {
        AfxReportEventException(receiver, event);
        return true;
    }
}
