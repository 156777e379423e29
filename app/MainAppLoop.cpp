// The message loop's failure containment, the message-box path and the
// resource guards of the application object.
#include "app/MainApp.h"
#include "app/MainFrame.h"
#include "app/RunEndGuard.h"
#include "common/ErrorText.h"
#include "common/MemoryStatus.h"
#include "platform/ado/Ado.h"
#include "platform/com/LastError.h"
#include "platform/registry/RegistryStore.h"
#include "platform/shell/SystemInfo.h"
#include "platform/ui/StopOnTermination.h"
#include "querywindow/ChildFrame.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <csignal>

namespace
{
const QString kSaveWorkAdvice =
    QStringLiteral("your work, close some windows, and/or some applications.");

// The truncated percentage of used over quota; a zero quota counts as full.
int PercentOf(std::uint32_t used, std::uint32_t quota)
{
    if (quota == 0)
        return 100;
    return static_cast<int>(static_cast<double>(used) / static_cast<double>(quota) * 100.0);
}
} // namespace

BOOL CMainApp::PumpMessage()
{
    try
    {
        return CWinApp::PumpMessage();
    }
    catch (...)
    {
        return TRUE;
    }
}

BOOL CMainApp::OnIdle(LONG lCount)
{
    try
    {
        // Settings are written from many places and threads; a store that
        // cannot save says so once, here, rather than at each of them.
        // A run nobody watches fails when what it wrote cannot be kept.
        if (lCount == 0)
            if (const QString problem = CRegistryStore::Default().TakeSaveProblem();
                !problem.isEmpty())
            {
                if (m_bUnattended)
                    NoteBatchFailure(problem);
                else
                    AfxMessageBox(problem, MB_ICONEXCLAMATION);
            }
        return CWinApp::OnIdle(lCount);
    }
    catch (...)
    {
        return lCount <= 0;
    }
}

LRESULT CMainApp::ProcessWndProcException(std::exception_ptr e, const MSG* pMsg)
{
    if (!e || !pMsg)
        return 0;
    switch (pMsg->message)
    {
    case WM_CREATE:
        return -1; // the window is not created
    case WM_PAINT:
        if (auto* widget = qobject_cast<QWidget*>(pMsg->hwnd))
            widget->update(); // repainted later, not over and over at once
        return 0;
    case WM_COMMAND:
        return TRUE; // the command counts as handled
    default:
        return 0;
    }
}

int CMainApp::DoMessageBox(const QString& prompt, UINT nType, UINT /*nIDHelp*/)
{
    // Start-up was told to end: nobody is there to answer.
    if (m_bStopStartUp)
        return IDCANCEL;
    try
    {
        if ((nType & MB_ICONMASK) == 0)
        {
            switch (nType & MB_TYPEMASK)
            {
            case MB_OK:
            case MB_OKCANCEL:
                nType |= MB_ICONEXCLAMATION;
                break;
            case MB_YESNOCANCEL:
            case MB_YESNO:
                nType |= MB_ICONQUESTION;
                break;
            default:
                break;
            }
        }
        return MessageBox(AfxGetSafeOwner(), prompt, QString::fromLatin1(kProductTitle), nType);
    }
    catch (...)
    {
        return IDCANCEL;
    }
}

BOOL PumpMessagesUntilIdle()
{
    CWinApp* app = AfxGetApp();
    return app ? app->PumpMessagesUntilIdle() : TRUE;
}

bool CheckGuiResourceUsage(CMainApp* app, QString& message)
{
    const std::uint32_t gdiQuota = app ? app->m_nGdiHandleQuota : 10000;
    const std::uint32_t userQuota = app ? app->m_nUserHandleQuota : 10000;

    unsigned error = 0;
    const std::uint32_t gdi = shell::GetGuiResources(shell::GR_GDIOBJECTS, error);
    if (gdi == 0)
    {
        SetLastError(error);
        message = GetErrorText(0);
        return false;
    }
    if (PercentOf(gdi, gdiQuota) >= 99)
    {
        message = QStringLiteral(
                      "GDI object count usage exceeds 99%.\r\nIt is recommended that you save ") +
                  kSaveWorkAdvice;
        return false;
    }
    const std::uint32_t user = shell::GetGuiResources(shell::GR_USEROBJECTS, error);
    if (user == 0)
    {
        SetLastError(error);
        message = GetErrorText(0);
        return false;
    }
    if (PercentOf(user, userQuota) >= 99)
    {
        message = QStringLiteral(
                      "USER object count usage exceeds 99%.\r\nIt is recommended that you save ") +
                  kSaveWorkAdvice;
        return false;
    }
    return true;
}

bool CheckResourceUsage(QString& message, CMainApp* app)
{
    const int percent = GetPageFileUsagePercent();
    if (percent == -1)
    {
        message = GetErrorText(0);
        return false;
    }
    if (percent >= 99)
    {
        message =
            QStringLiteral("Page file usage exceeds 99%.\r\nIt is recommended that you save ") +
            QStringLiteral("your work, free some memory, and/or restart the application.");
        return false;
    }
    return CheckGuiResourceUsage(app, message);
}

void CMainApp::OnTerminationRequest(int signalNumber)
{
    if (CMainFrame* frame = GetMainFrame())
    {
        // A run of -e or -i ends by itself, so whoever sends it a signal
        // is not there to answer a question either, display or not.
        if (m_bBatchExecute)
            StopBatchRun(frame, signalNumber);
        else if (ui::StopWorkForTermination() > 0)
        {
            // A settings import or export is cancelled as its Cancel does;
            // the close waits for it to end, since closing ends the loops
            // the work is waited in and would leave it to finish and keep
            // what it changed.
            auto* waitForWork = new QTimer(frame);
            QObject::connect(waitForWork, &QTimer::timeout, frame,
                             [frame, waitForWork]
                             {
                                 if (ui::IsStoppableWorkRunning())
                                     return;
                                 waitForWork->deleteLater();
                                 waitForWork->stop();
                                 PostCloseOnce(frame);
                             });
            waitForWork->start(20);
        }
        else
            PostCloseOnce(frame);
        return;
    }
    m_bStopStartUp = true;
    ADODB::CancelOpeningConnections();
    // Each closed dialog's own loop returns to the code that opened it,
    // which carries on to the next check of the stop.
    for (QWidget* widget : QApplication::topLevelWidgets())
    {
        if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible())
            dialog->done(QDialog::Rejected);
    }
}

void CMainApp::StopBatchRun(CMainFrame* frame, int signalNumber)
{
    const QString name = runend::SignalName(signalNumber);
    if (m_bTerminating)
    {
        // The first one is still being honoured; the sender insists. The
        // guard, which heard it too, ends the run at once with its records.
        if (runend::SignalCame())
            return;
        // The log and standard error say so before the signal ends the
        // program.
        NoteBatchFailure(
            QStringLiteral("The run was ended at once by a second signal %1.").arg(name));
        ::signal(signalNumber, SIG_DFL);
        ::raise(signalNumber);
        return;
    }
    m_bTerminating = true;
    NoteBatchFailure(QStringLiteral("The run was stopped by the signal %1; running query batches "
                                    "were canceled.")
                         .arg(name));
    runend::NoteStopRecorded();
    // Whoever sent the signal is not there to answer either: from now on
    // nothing is asked (a question gets the answer that does nothing, so
    // nothing is committed), also with a display.
    InstallUnattendedAnswerer(true);
    // A connect waiting for its server ends at once; its window reports
    // the cancel as a failed connect.
    ADODB::CancelOpeningConnections();
    // Closing a running window would ask whether to cancel, and nobody is
    // there to say yes: the runs are cancelled first, and the program
    // closes once none runs. Each cancelled run still logs its record.
    for (CChildFrame* window : frame->m_queryWindows)
        if (window && !window->IsDestroyed() && window->IsBatchRunning() &&
            !window->IsCancelRequested())
            window->CancelQuery();
    // A run ends through its window's own message, which tells the
    // application nothing, so the end is looked for on a short timer that
    // lives as long as the main window.
    auto* waitForRuns = new QTimer(frame);
    QObject::connect(waitForRuns, &QTimer::timeout, frame,
                     [frame, waitForRuns]
                     {
                         for (const CChildFrame* window : frame->m_queryWindows)
                             if (window && !window->IsDestroyed() && window->IsBatchRunning())
                                 return;
                         waitForRuns->stop();
                         PostCloseOnce(frame);
                     });
    waitForRuns->start(50);
}

void PostCloseOnce(CMainFrame* frame)
{
    // A close under way asks what this one would ask.
    if (!frame || !frame->GetSafeWidget() || frame->m_bClosePosted || frame->m_bCloseUnderWay)
        return;
    frame->m_bClosePosted = true;
    frame->PostMessage(WM_CLOSE);
}

BOOL IsWindowAliveAndEnabled(CWnd* window)
{
    return window && window->GetSafeWidget() && window->IsWindowEnabled();
}
