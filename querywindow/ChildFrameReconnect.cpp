// New windows from a query window (with its connection, for dropped files,
// or with changed attributes), and the window's disconnect and reconnect,
// which keep its text, panes and options and, for a plain reconnect, the
// database it showed. User-interface thread only.
#include "querywindow/ChildFrame.h"

#include "common/ErrorText.h"
#include "common/ProductInfo.h"
#include "dialogs/ConnectConnectionStringDlg.h"
#include "dialogs/OVTaskDialog.h"
#include "explorer/SchemaView.h"
#include "platform/ado/Ado.h"
#include "platform/registry/Profile.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/Document.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/OVStatusBar.h"
#include "platform/ui/TaskDialog.h"
#include "platform/ui/WaitCursor.h"
#include "platform/ui/WinApp.h"
#include "querywindow/ConnectionCaption.h"
#include "querywindow/ProgramHost.h"

#include <QFileInfo>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QStatusBar>

#include <exception>

namespace
{
// OnNewQueryWithCurrentConnection and OnNewQueryWithChangedAttributes put this in the main
// window's status pane before opening a window, and clear the pane with an empty string
// afterwards.
const QString kEstablishing = QStringLiteral("Establishing new connection...");
const QString kDisconnectQuestion =
    QStringLiteral("The requested operation will disconnect the current connection. Do you "
                   "want to continue?");

// The text of a failure caught by the new-window commands.
QString FailureText(std::exception_ptr failure)
{
    // Rethrowing the stored exception is the way to get its type back. A std::exception gives its
    // what() read as UTF-8, anything else the text of GetErrorText(0). A blank result is replaced
    // by kUnknownErrorText, so a message box built from this has something to say.
    QString text;
    try
    {
        std::rethrow_exception(failure);
    }
    catch (const std::exception& e)
    {
        text = QString::fromUtf8(e.what());
    }
    catch (...)
    {
        text = GetErrorText(0);
    }
    return text.trimmed().isEmpty() ? QString::fromLatin1(kUnknownErrorText) : text;
}

// The text of a failure in Disconnect or Reconnect: the provider's errors
// first for an ADO failure.
QString ConnectionFailureText(std::exception_ptr failure, const ADODB::ConnectionPtr& connection)
{
    // Only a _com_error is worked out here; every other failure goes on to FailureText.
    try
    {
        std::rethrow_exception(failure);
    }
    catch (const _com_error& e)
    {
        // A null connection counts as one without errors of its own, so the text then comes from
        // the _com_error itself, and from kUnknownErrorText if that is empty too.
        QString text = connection ? GetAdoErrorsText(connection).trimmed() : QString();
        if (text.isEmpty())
            text = GetComErrorText(e);
        return text.isEmpty() ? QString::fromLatin1(kUnknownErrorText) : text;
    }
    catch (...)
    {
        // Inside the handler current_exception() is the failure just rethrown, so FailureText sees
        // the original and not a new one.
        return FailureText(std::current_exception());
    }
}

// Callers pass m_pProgramHost without testing it, so a null program has to be accepted here.
void SetMainStatus(CProgramHost* program, const QString& text)
{
    if (program)
        program->SetStatusPaneText(text);
}
} // namespace

void CChildFrame::RegisterReconnectHandlers()
{
    // Reconnect and the two Change Attributes commands share OnUpdateReconnect, which looks only
    // at whether a batch runs. They are therefore enabled in a connected window too, where
    // Reconnect() first disconnects. Disconnect has a stricter test of its own.
    ON_COMMAND(res::ID_NEW_QUERY_CURRENT_CONNECTION, &CChildFrame::OnNewQueryWithCurrentConnection);
    ON_COMMAND(res::ID_NEW_QUERY_CHANGED_CONNECTION, &CChildFrame::OnNewQueryWithChangedAttributes);
    ON_COMMAND(ID_DISCONNECT, &CChildFrame::OnDisconnect);
    ON_UPDATE_COMMAND_UI(ID_DISCONNECT, &CChildFrame::OnUpdateConnected);
    ON_COMMAND(ID_RECONNECT, &CChildFrame::OnReconnect);
    ON_UPDATE_COMMAND_UI(ID_RECONNECT, &CChildFrame::OnUpdateReconnect);
    ON_COMMAND(ID_CHANGE_ATTRIBUTES, &CChildFrame::OnChangeAttributes);
    ON_UPDATE_COMMAND_UI(ID_CHANGE_ATTRIBUTES, &CChildFrame::OnUpdateReconnect);
    ON_COMMAND(ID_CHANGE_ATTRIBUTES_CONNECTION_STRING,
               &CChildFrame::OnChangeAttributesUsingConnectionString);
    ON_UPDATE_COMMAND_UI(ID_CHANGE_ATTRIBUTES_CONNECTION_STRING, &CChildFrame::OnUpdateReconnect);
    ON_COMMAND(ID_RECONNECT_ALL, &CChildFrame::OnReconnectAll);
    ON_UPDATE_COMMAND_UI(ID_RECONNECT_ALL, &CChildFrame::OnUpdateReconnectAll);
    ON_COMMAND(ID_DISCONNECT_ALL, &CChildFrame::OnDisconnectAll);
    ON_UPDATE_COMMAND_UI(ID_DISCONNECT_ALL, &CChildFrame::OnUpdateDisconnectAll);
}

// Null means that no window was opened, which is also the answer without a program host. Both
// callers in this file test for it.
CChildFrame* CChildFrame::NewWindowWithCurrentConnection(const QString& file)
{
    return m_pProgramHost ? m_pProgramHost->NewWindowWithCurrentConnection(this, file) : nullptr;
}

void CChildFrame::OpenDroppedFiles(const QStringList& files)
{
    try
    {
        MDIActivate();
        for (const QString& file : files)
        {
            // The first file that yields no window ends the whole drop: with three files and a
            // failure on the second, the third is not tried.
            if (!NewWindowWithCurrentConnection(file.left(520)))
                break;
            if (!m_pProgramHost)
                break;
            // The active window is looked up again for each file, and one that is not a
            // CChildFrame is passed over by the cast.
            if (auto* active = dynamic_cast<CChildFrame*>(m_pProgramHost->GetActiveQueryWindow()))
                active->UpdateBars();
            // A single window keeps its place; cascading starts with the second one.
            if (m_pProgramHost->GetQueryWindows().size() > 1)
                m_pProgramHost->CascadeQueryWindows();
        }
    }
    catch (...)
    {
        AfxMessageBox(FailureText(std::current_exception()), MB_ICONSTOP);
    }
}

void CChildFrame::OnNewQueryWithCurrentConnection()
{
    try
    {
        CWaitCursor wait;
        SetMainStatus(m_pProgramHost, kEstablishing);
        if (!NewWindowWithCurrentConnection())
        {
            // A cancelled dialog leaves no error behind and shows nothing.
            const QString text = GetErrorText(0).trimmed();
            if (!text.isEmpty())
                AfxMessageBox(text, MB_ICONSTOP);
        }
        SetMainStatus(m_pProgramHost, QString());
    }
    catch (...)
    {
        AfxMessageBox(FailureText(std::current_exception()), MB_ICONSTOP);
    }
}

void CChildFrame::OnNewQueryWithChangedAttributes()
{
    try
    {
        CWaitCursor wait;
        SetMainStatus(m_pProgramHost, kEstablishing);
        // The new window lets the user edit the connection before it opens;
        // the password is not shown there when a copy without it exists.
        if (m_pProgramHost)
        {
            const QString connectionString = m_strConnStringNoPassword.isEmpty()
                                                 ? m_strConnectionString
                                                 : m_strConnStringNoPassword;
            m_pProgramHost->NewWindowWithChangedAttributes(connectionString);
        }
        SetMainStatus(m_pProgramHost, QString());
    }
    catch (...)
    {
        AfxMessageBox(FailureText(std::current_exception()), MB_ICONSTOP);
    }
}

// TRUE means the window is disconnected on return, also when it already was. FALSE means the user
// stopped it at the pending transaction or a step failed, and in the second case the failure has
// already been shown here. bQuiet only leaves out the texts in the main window's status pane; the
// question about a pending transaction is asked either way.
BOOL CChildFrame::Disconnect(BOOL bQuiet)
{
    CWaitCursor wait;
    try
    {
        if (m_bDisconnected)
            return TRUE;
        // A minimised window is opened before the question, so that the user can see which
        // window's transaction is meant.
        if (HasPendingTransaction() && IsIconic())
            MDIRestore();
        if (!AskCommitPending())
            return FALSE;
        // The flag changes only after the question is answered, so a refusal above leaves the
        // window as it was.
        m_bDisconnected = 1;
        if (!bQuiet)
            SetMainStatus(m_pProgramHost, QStringLiteral("Disconnecting..."));

        // Cleared first so that a window whose selector is off does not hand the database of an
        // earlier disconnect to the next reconnect.
        m_strCatalogAtDisconnect.clear();
        if (m_bCatalogSelectorEnabled)
        {
            // The name has to be read before ResetContent empties the list. If the selector shows
            // "Sales", ConnectAgain later passes "Sales" as the catalog of a plain reconnect.
            m_strCatalogAtDisconnect = m_wndCatalogCombo.currentText();
            m_wndCatalogCombo.ResetContent();
            m_bCatalogSelectorEnabled = 0;
        }
        // The focus leaves the selector before it is disabled, because Qt moves the focus off a
        // widget that is being disabled to the next one in the tab order, which need not be the
        // pane the user worked in.
        RestoreFocus();
        m_wndCatalogCombo.setEnabled(false);
        UpdateTitle();
        // The explorer is suspended before Cleanup; MarkReconnected lifts this with FALSE once a
        // new connection is open.
        SuspendObjectExplorer(TRUE);
        if (!bQuiet)
            SetMainStatus(m_pProgramHost, QStringLiteral("Disconnecting..."));

        Cleanup(TRUE);

        m_strStatusText = QStringLiteral("Disconnected");
        COVStatusBar::SetPaneText(m_wndStatusBar, 0, m_strStatusText);
        if (m_wndStatusBar.IsWindow())
            m_wndStatusBar.SetPaneTipText(m_nAutoCommitPane, QString());
        m_wndStatusBar.m_strTransactionInfo.clear();
        // Messages of the old connection must not survive, since ShowReconnectStatus reports
        // whatever it finds here as messages of the reconnect.
        m_strConnectMessages.clear();
        // repaint() draws at once, whereas update() would wait for the event loop, which may not
        // run while a reconnect follows directly.
        if (QStatusBar* bar = m_wndStatusBar.GetControl())
            bar->repaint();
        if (m_pProgramHost)
            m_pProgramHost->UpdateConnectionCount();
        if (!bQuiet)
            SetMainStatus(m_pProgramHost, QString());
        return TRUE;
    }
    catch (...)
    {
        // The text is taken before the window is brought forward, while the connection's errors
        // can still be read from m_pConnection.
        const QString text = ConnectionFailureText(std::current_exception(), m_pConnection);
        RestoreAndActivate();
        AfxMessageBox(text, MB_ICONSTOP);
        return FALSE;
    }
}

// TRUE lets Reconnect go on to disconnect. That is also the answer when the prompt is switched off
// or there is no program host. When the question is put, only Yes gives TRUE; No, Cancel and a
// closed dialog all stop the change.
BOOL CChildFrame::AskToDisconnectForNewAttributes()
{
    BOOL bGoOn = TRUE;
    try
    {
        if (m_pProgramHost && m_pProgramHost->DisplaysDisconnectPrompt())
        {
            if (m_pProgramHost->IsTaskDialogAvailable())
            {
                COVTaskDialog dialog(kDisconnectQuestion, QString(),
                                     QString::fromLatin1(kProductTitle),
                                     TDCBF_YES_BUTTON | TDCBF_NO_BUTTON | TDCBF_CANCEL_BUTTON);
                dialog.SetMainIcon(TD_WARNING_ICON);
                dialog.SetVerificationCheckboxText(
                    QStringLiteral("&Do not show this message again"));
                dialog.SetVerificationCheckbox(false);
                dialog.SetDialogWidth(273);
                const int answer = dialog.DoModal(m_pProgramHost->GetMainWidget());
                // The check box counts with Yes and with No, but not with Cancel. No with the box
                // ticked refuses this one change and still turns the question off for later ones.
                if ((answer == IDYES || answer == IDNO) && dialog.m_bVerificationChecked)
                {
                    // The setting is changed in the program and also written to the profile, so
                    // that both agree.
                    m_pProgramHost->SetDisplayDisconnectPrompt(false);
                    WriteProfileInt(QStringLiteral("Options\\Environment\\Connections"),
                                    QStringLiteral("Display Disconnect Prompt"), 0);
                }
                if (answer != IDYES)
                    bGoOn = FALSE;
            }
            else if (AfxMessageBox(kDisconnectQuestion, MB_YESNO | MB_ICONWARNING) != IDYES)
                bGoOn = FALSE;
        }
    }
    catch (...)
    {
        // A prompt that fails leaves the choice as it was.
    }
    return bGoOn;
}

// Nothing is returned: whether the dialog connected or was cancelled is read afterwards by
// Reconnect from the state of m_pConnection.
void CChildFrame::ConnectWithConnectionStringDialog(const QString& connectionString)
{
    // The dialog connects this window with the typed string and
    // closes only when that succeeded.
    const auto connectWindow = [this, connectionString](const QString& text, bool typed)
    {
        {
            // The string is used as the user typed it, when the user did:
            // the window's own string left as it was keeps the standing it
            // had.
            CProgramHost* host = m_pProgramHost;
            // The comparison is with the string the dialog was opened with, which may be the copy
            // without the password, and not with m_strConnectionString. If the dialog opened with
            // "DSN=A" and the text comes back as "DSN=A" with typed false, it counts as typed only
            // if m_bOwnStringTyped is set.
            if (host)
                host->SetConnectionStringAsTyped(
                    typed || (m_bOwnStringTyped && text == connectionString));
            // The mark belongs to the program and not to this window, so it has to go even when
            // Connect throws; otherwise it would stay set for whatever connects next. The inner
            // block ends the guard before the result is tested.
            const auto typedEnds = qScopeGuard(
                [host]
                {
                    if (host)
                        host->SetConnectionStringAsTyped(false);
                });
            Connect(std::optional<QString>(text), std::nullopt, FALSE, FALSE, FALSE);
        }
        return m_pConnection && m_pConnection->State() == ADODB::adStateOpen;
    };
    CConnectConnectionStringDlg dialog(this, TRUE, connectWindow,
                                       m_pProgramHost ? m_pProgramHost->GetConnectionStringSources()
                                                      : nullptr);
    dialog.m_strConnectionString = connectionString;
    dialog.DoModal();
}

// Chooses how to connect a window that is already disconnected. Results and failures of Connect
// are not handled here: the caller tests the connection and catches what is thrown.
void CChildFrame::ConnectAgain(BOOL bChangeAttributes, BOOL bAutomatic,
                               BOOL bUseConnectionStringDialog)
{
    QString connectionString = m_strConnectionString;
    // Only a change of attributes starts from the copy without the password. A plain reconnect
    // passes m_strConnectionString itself in the branches below.
    if (bChangeAttributes && !m_strConnStringNoPassword.isEmpty())
        connectionString = m_strConnStringNoPassword;

    // The order of the tests matters. The dialog wins over everything, and a window without a
    // string connects with neither string nor catalog. With a string and "Sales" remembered, a
    // plain reconnect returns to "Sales", while a change of attributes falls to the last branch
    // and drops it, so the old database is not forced on the new attributes.
    if (bUseConnectionStringDialog)
        ConnectWithConnectionStringDialog(connectionString);
    else if (m_strConnectionString.isEmpty())
        Connect(std::nullopt, std::nullopt, FALSE, FALSE, FALSE);
    else if (!m_strCatalogAtDisconnect.isEmpty() && !bChangeAttributes)
        ConnectWithOwnString(m_strConnectionString, m_strCatalogAtDisconnect, bAutomatic);
    else if (!bChangeAttributes)
        ConnectWithOwnString(m_strConnectionString, std::nullopt, bAutomatic);
    else
        Connect(connectionString, std::nullopt, TRUE, bChangeAttributes, bAutomatic);
}

BOOL CChildFrame::ConnectWithOwnString(const QString& connectionString,
                                       const std::optional<QString>& catalog, BOOL bAutomatic)
{
    // The string the user typed stays as typed for this window: what only
    // typing allows (a driver's option key, a library by path) was the
    // user's own choice. A string the user did not type stays under the
    // allow-list.
    CProgramHost* host = m_pProgramHost;
    // The mark is set here only if the program does not already carry it. One set by someone
    // further out is left alone, and the guard below then does not clear it too early.
    const bool typed =
        m_bOwnStringTyped && host && !host->GetPendingConnection().bStringAsTyped;
    if (typed)
        host->SetConnectionStringAsTyped(true);
    // The guard undoes only what this call set, and does so on return as well as when Connect
    // throws.
    const auto typedEnds = qScopeGuard(
        [host, typed]
        {
            if (typed)
                host->SetConnectionStringAsTyped(false);
        });
    return Connect(connectionString, catalog, TRUE, FALSE, bAutomatic);
}

// To be called only with an open connection, as Reconnect does after testing the state. It turns
// back the flag, title and explorer that Disconnect changed, then tells the program.
void CChildFrame::MarkReconnected(bool bRecordFile)
{
    m_bDisconnected = 0;
    UpdateTitle();
    if (m_pSchemaView)
        m_pSchemaView->UpdateRootCaption();
    SuspendObjectExplorer(FALSE);
    if (m_pProgramHost)
        m_pProgramHost->OnQueryWindowConnected(this);
    // The connection is remembered only for a document whose path names an existing file, so a
    // new, unsaved query is left out. What is handed over is m_strConnStringNoPassword, not the
    // full string.
    if (CDocument* document = GetActiveDocument(); bRecordFile && m_pProgramHost && document)
    {
        const QString path = document->GetPathName();
        if (!path.isEmpty() && QFileInfo(path).isFile())
            m_pProgramHost->RememberFileConnection(path, FormatConnectionCaption(this, TRUE, FALSE),
                                                   m_strConnStringNoPassword);
    }
}

void CChildFrame::ShowReconnectStatus(BOOL bChangeAttributes, BOOL bAutomatic)
{
    // Removes the "Disconnected" that Disconnect left in the pane; without messages the pane stays
    // empty.
    m_strStatusText.clear();
    COVStatusBar::SetPaneText(m_wndStatusBar, 0, QString());
    // After an automatic reconnect the messages are not shown, as the user did not ask for it.
    if (!bAutomatic && !m_strConnectMessages.isEmpty())
    {
        if (bChangeAttributes)
        {
            // The prefix has to be in place before ShowPendingConnectMessages below, so that the
            // messages say which command they came from.
            m_strConnectMessages.prepend(QStringLiteral("[Connection attributes change] "));
            m_strStatusText =
                QStringLiteral("Connection attributes change completed with messages");
        }
        else
        {
            m_strConnectMessages.prepend(QStringLiteral("[Reconnect] "));
            m_strStatusText = QStringLiteral("Reconnect completed with messages");
        }
        ShowPendingConnectMessages();
        COVStatusBar::SetPaneText(m_wndStatusBar, 0, m_strStatusText);
    }
    if (QStatusBar* bar = m_wndStatusBar.GetControl())
        bar->repaint();
    if (m_pProgramHost)
        m_pProgramHost->UpdateConnectionCount();
    SetMainStatus(m_pProgramHost, QString());
}

// Disconnects if need be, connects again and brings the window up to date. TRUE is returned only
// with an open connection. FALSE covers a refused prompt, a cancelled dialog and a failure; one
// caught here has been shown to the user.
BOOL CChildFrame::Reconnect(BOOL bChangeAttributes, BOOL bAutomatic,
                            BOOL bUseConnectionStringDialog)
{
    CWaitCursor wait;
    try
    {
        // Only a change of attributes of a connected window asks first. A plain reconnect goes
        // straight to Disconnect, where just a pending transaction can raise a question.
        if (!m_bDisconnected && bChangeAttributes)
        {
            if (IsIconic())
                MDIRestore();
            if (!AskToDisconnectForNewAttributes())
                return FALSE;
        }
        // Quiet, because the reconnect sets the status itself at the end. A refusal stops here,
        // before anything new is connected.
        if (!m_bDisconnected && !Disconnect(TRUE))
            return FALSE;

        // Worked out before ConnectAgain because it is about the string the window had until now.
        // A plain reconnect with a known string changes nothing worth remembering for the file.
        const bool bRecordFile = m_strConnectionString.isEmpty() || bChangeAttributes;
        if (bChangeAttributes && IsIconic())
            MDIRestore();
        ConnectAgain(bChangeAttributes, bAutomatic, bUseConnectionStringDialog);

        // ConnectAgain returns nothing, so the connection itself is asked. A cancelled dialog ends
        // here without a message, and the window stays disconnected.
        if (!m_pConnection || m_pConnection->State() != ADODB::adStateOpen)
            return FALSE;

        MarkReconnected(bRecordFile);
        ShowReconnectStatus(bChangeAttributes, bAutomatic);
        return TRUE;
    }
    catch (...)
    {
        const QString text = ConnectionFailureText(std::current_exception(), m_pConnection);
        RestoreAndActivate();
        AfxMessageBox(text, MB_ICONSTOP);
        return FALSE;
    }
}

void CChildFrame::OnDisconnect()
{
    CWaitCursor wait;
    Disconnect(FALSE);
}

void CChildFrame::OnReconnect()
{
    CWaitCursor wait;
    Reconnect(FALSE, FALSE, FALSE);
}

// Connected or not (the prompt cancelled), the window the user changed
// stays the active one, with the keys where they were.
void CChildFrame::OnChangeAttributes()
{
    CWaitCursor wait;
    Reconnect(TRUE, FALSE, FALSE);
    RestoreAndActivate();
    RestoreFocus();
}

void CChildFrame::OnChangeAttributesUsingConnectionString()
{
    CWaitCursor wait;
    Reconnect(TRUE, FALSE, TRUE);
    RestoreAndActivate();
    RestoreFocus();
}

void CChildFrame::OnUpdateConnected(CCmdUI* pCmdUI)
{
    // The state 1 is the one IsConnectionOpen takes for an open connection. A running batch blocks
    // the command.
    pCmdUI->Enable(m_nConnectionState == 1 && !m_bDisconnected && !m_bRunning);
}

void CChildFrame::OnUpdateReconnect(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(!m_bRunning);
}

void CChildFrame::OnReconnectAll()
{
    CWaitCursor wait;
    // One program function serves both commands: TRUE reconnects all windows, FALSE in
    // OnDisconnectAll disconnects them.
    if (m_pProgramHost)
        m_pProgramHost->ReconnectOrDisconnectAll(TRUE);
}

void CChildFrame::OnDisconnectAll()
{
    CWaitCursor wait;
    if (m_pProgramHost)
        m_pProgramHost->ReconnectOrDisconnectAll(FALSE);
}

void CChildFrame::OnUpdateReconnectAll(CCmdUI* pCmdUI)
{
    // A batch running in any query window blocks the command, since it would touch that window
    // too. Without a program host only this window's own flag counts.
    pCmdUI->Enable(!m_bRunning &&
                   !(m_pProgramHost && m_pProgramHost->AnyQueryWindowInState({.bRunning = true})));
}

void CChildFrame::OnUpdateDisconnectAll(CCmdUI* pCmdUI)
{
    // Unlike Reconnect All this needs a program host and at least one open connection, as there
    // would be nothing to disconnect.
    pCmdUI->Enable(m_pProgramHost && m_pProgramHost->GetOpenConnectionCount() > 0 && !m_bRunning &&
                   !m_pProgramHost->AnyQueryWindowInState({.bRunning = true}));
}
