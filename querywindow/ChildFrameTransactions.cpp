// Transactions of a query window whose connection does not autocommit: the
// window keeps one explicit transaction open, ends it by the user's Commit
// or Rollback (of this window or of all windows) and begins the next one at
// once, and asks before an operation that would drop pending work.
#include "querywindow/ChildFrame.h"

#include "common/ErrorText.h"
#include "platform/ado/Ado.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/OVStatusBar.h"
#include "platform/ui/WaitCursor.h"
#include "platform/ui/WinApp.h"
#include "querywindow/ProgramHost.h"

#include "platform/ado/DriverCall.h"

#include <climits>
#include <stdexcept>

namespace
{
// The text of a failed transaction call: the connection's provider errors,
// else the error's own text.
QString TransactionErrorText(const ADODB::ConnectionPtr& connection, const _com_error& error)
{
    QString text = GetAdoErrorsText(connection);
    if (text.isEmpty())
        text = GetComErrorText(error);
    return text;
}

void SetMainPaneText(CProgramHost* program, const QString& text)
{
    if (program)
        program->SetStatusPaneText(text);
}
} // namespace

BOOL CChildFrame::BeginTransaction(BOOL bInteractive)
{
    CWaitCursor wait;
    if (bInteractive)
        SetMainPaneText(m_pProgramHost, QStringLiteral("Please wait..."));
    BOOL result = TRUE;
    if (!m_bInTransaction)
    {
        QString error;
        try
        {
            if (!m_pConnection)
                throw std::runtime_error("");
            auto level = std::make_shared<long>(-1);
            // A begin given up has given the connection up and said so.
            if (!CallOwnDriver([connection = m_pConnection, level]
                               { *level = connection->BeginTrans(); }))
            {
                if (bInteractive)
                    SetMainPaneText(m_pProgramHost, QString());
                return FALSE;
            }
            if (*level < 0)
                throw std::runtime_error("");
            m_bInTransaction = 1;
        }
        catch (const _com_error& e)
        {
            error = TransactionErrorText(m_pConnection, e);
        }
        catch (...)
        {
            error = GetErrorText(0);
        }
        if (!m_bInTransaction)
        {
            result = FALSE;
            if (error.isEmpty())
                error = QString::fromLatin1(kUnknownErrorText);
            if (bInteractive)
            {
                // The connection commits each statement until a begin
                // succeeds, so the window says so rather than showing
                // explicit mode.
                SwitchToAutoCommit(error);
                RestoreAndActivate();
                AfxMessageBox(error, MB_ICONSTOP);
            }
            else if (m_wndStatusBar.m_strTransactionInfo.isEmpty())
            {
                if (!m_strConnectMessages.isEmpty())
                    m_strConnectMessages += QStringLiteral("\n\n");
                m_strConnectMessages += error;
            }
        }
    }
    if (bInteractive)
        SetMainPaneText(m_pProgramHost, QString());
    return result;
}

void CChildFrame::SwitchToAutoCommit(const QString& reason)
{
    m_bAutoCommit = 1;
    m_bInTransaction = 0;
    m_bTransactionPending = 0;
    m_wndStatusBar.m_strTransactionInfo =
        reason.trimmed() + QStringLiteral("\n\n") + QStringLiteral("Autocommit mode is on.");
    try
    {
        if (m_wndStatusBar.IsWindow())
        {
            m_wndStatusBar.SetPaneTipText(m_nAutoCommitPane,
                                          QStringLiteral("Autocommit mode is on"));
            m_wndStatusBar.AttachOwnerDrawPanes();
        }
    }
    catch (...)
    {
        // The tip stays as it was; the pane is drawn from the flag.
    }
}

BOOL CChildFrame::EndTransaction(BOOL bCommit, BOOL bReport, int nWithinMilliseconds)
{
    CWaitCursor wait;
    SetMainPaneText(m_pProgramHost, QStringLiteral("Please wait..."));
    BOOL result = FALSE;
    QString error;
    m_bEndTransactionGivenUp = false;
    // The user's commit or rollback waits as long as the connection's
    // command time-out allows (without one, until Cancel).
    const int within = nWithinMilliseconds > 0 ? nWithinMilliseconds
                       : m_nCommandTimeout > 0 && m_nCommandTimeout < INT_MAX / 1000
                           ? m_nCommandTimeout * 1000
                           : 0;
    ADODB::DriverCallAnswer givenUp;
    try
    {
        if (!m_pConnection)
            throw std::runtime_error("");
        // The call owns its own reference: one given up keeps the
        // connection alive for as long as the driver holds it. The user's
        // window waits with its events going; the end of a run nobody
        // watches waits for its bound alone, which the run's end guard
        // watches (a signal then ends the run saying what it waited for).
        auto end = [connection = m_pConnection, bCommit]
        {
            const ADODB::DriverWaitNote note(bCommit ? "the database driver's commit"
                                                     : "the database driver's rollback");
            if (bCommit)
                connection->CommitTrans();
            else
                connection->RollbackTrans();
        };
        const ADODB::DriverCallAnswer answer =
            nWithinMilliseconds > 0 ? ADODB::CallDriverWithin(end, nWithinMilliseconds)
                                    : ADODB::CallDriverWaiting(end, within);
        if (!answer.returned)
        {
            m_bEndTransactionGivenUp = true;
            givenUp = answer;
            throw std::runtime_error("");
        }
        if (answer.error)
            std::rethrow_exception(answer.error);
        m_bInTransaction = 0;
        m_bTransactionPending = 0;
        result = TRUE;
    }
    catch (const _com_error& e)
    {
        error = TransactionErrorText(m_pConnection, e);
    }
    catch (...)
    {
        error = GetErrorText(0);
    }
    SetMainPaneText(m_pProgramHost, QString());
    // A run without anybody to answer ends on its own when the end is given
    // up; a window's user is told, and the window goes on disconnected.
    if (m_bEndTransactionGivenUp && nWithinMilliseconds <= 0)
    {
        // A commit given up may still be carried out by the server.
        GiveUpAndDisconnect(givenUp, within,
                            bCommit ? QStringLiteral("Whether the commit was carried out is not "
                                                     "known: reconnect and check whether the "
                                                     "changes are there.")
                                    : QString());
        return FALSE;
    }
    if (!result && bReport)
    {
        if (error.isEmpty())
            error = QString::fromLatin1(kUnknownErrorText);
        RestoreAndActivate();
        AfxMessageBox(error, MB_ICONSTOP);
    }
    return result;
}

BOOL CChildFrame::EndAndBeginTransaction(BOOL bCommit)
{
    if (!EndTransaction(bCommit, TRUE))
        return FALSE;
    return BeginTransaction(TRUE);
}

BOOL CChildFrame::AskCommitPending()
{
    if (!HasPendingTransaction())
        return TRUE;
    RestoreAndActivate();
    const int answer = AfxMessageBox(
        QStringLiteral("Do you want to commit pending transactions (if any) before ") +
            QStringLiteral("performing the requested operation?"),
        MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDCANCEL)
        return FALSE;
    // A commit or rollback that failed has been shown; the operation that
    // asked must stop so the pending work is not lost with the connection.
    return EndTransaction(answer == IDYES, TRUE);
}

void CChildFrame::OnCommitTransaction()
{
    EndAndBeginTransaction(TRUE);
}

void CChildFrame::OnRollbackTransaction()
{
    EndAndBeginTransaction(FALSE);
}

void CChildFrame::OnUpdateCommitTransaction(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(HasPendingTransaction());
}

void CChildFrame::OnCommitAll()
{
    if (m_pProgramHost)
        m_pProgramHost->EndAllTransactions(TRUE);
}

void CChildFrame::OnRollbackAll()
{
    if (m_pProgramHost)
        m_pProgramHost->EndAllTransactions(FALSE);
}

void CChildFrame::OnUpdateCommitAll(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(
        HasPendingTransaction() ||
        (m_pProgramHost && m_pProgramHost->AnyQueryWindowInState({.bPendingTransaction = true})));
}

void CChildFrame::RegisterTransactionHandlers()
{
    ON_COMMAND(ID_COMMIT_TRANSACTION, &CChildFrame::OnCommitTransaction);
    ON_COMMAND(ID_ROLLBACK_TRANSACTION, &CChildFrame::OnRollbackTransaction);
    ON_UPDATE_COMMAND_UI_RANGE(ID_COMMIT_TRANSACTION, ID_ROLLBACK_TRANSACTION,
                               &CChildFrame::OnUpdateCommitTransaction);
    ON_COMMAND(ID_COMMIT_ALL, &CChildFrame::OnCommitAll);
    ON_COMMAND(ID_ROLLBACK_ALL, &CChildFrame::OnRollbackAll);
    ON_UPDATE_COMMAND_UI_RANGE(ID_COMMIT_ALL, ID_ROLLBACK_ALL, &CChildFrame::OnUpdateCommitAll);
    ON_UPDATE_COMMAND_UI(ID_PENDING_TRANSACTIONS, &CChildFrame::OnUpdateCommitAll);
}
