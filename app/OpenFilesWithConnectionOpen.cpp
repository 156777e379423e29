// The open commands of the Open Files with Connection dialog. The selected
// rows open one after another, each in a new query window connected with
// the row's remembered connection; a row that cannot be opened asks the user
// whether to go on, to open a window with the row's connection alone, or to
// stop. The dialog ends once the last row it worked on was opened.
#include "app/OpenFilesWithConnectionDlg.h"

#include "app/MainApp.h"
#include "app/MainFrame.h"
#include "common/ConnectionStrings.h"
#include "common/ProductInfo.h"
#include "dialogs/ConnectConnectionStringDlg.h"
#include "dialogs/OVTaskDialog.h"
#include "editor/SqlFile.h"
#include "platform/registry/Profile.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WaitCursor.h"
#include "platform/ui/WinApp.h"

#include <QApplication>
#include <QFileInfo>
#include <QPointer>
#include <QScopeGuard>

namespace
{
// ShowItemProblem reads and writes its checkbox under this one section, so the choice is found
// again next time.
const QString kSection = QStringLiteral("General\\Files with Connections");

QString TrimmedRight(QString text)
{
    // The empty test comes first because back() must not be called on an empty string.
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
    return text;
}

// The question after a failed connection when more rows wait.
bool AskContinueAfterConnectionFailure(const QString& caption)
{
    // Anything but Yes, closing the box included, counts as no.
    return AfxMessageBox(QStringLiteral("'") + caption +
                             QStringLiteral("'\nThe connection could not be established.\n\n"
                                            "Do you want to continue with processing other "
                                            "selected items?"),
                         MB_YESNO | MB_ICONQUESTION) == IDYES;
}
} // namespace

// OpenSelected starts with its verdict on "close", so a call with no row selected ends the dialog
// with IDOK.
void COpenFilesWithConnectionDlg::OnOpen()
{
    OpenSelected(OpenMode::Plain);
}

void COpenFilesWithConnectionDlg::OnOpenAll()
{
    // OpenSelected walks only selected rows, so the selection has to be made first; it remains if
    // the dialog stays open.
    SelectAll();
    OpenSelected(OpenMode::Plain);
}

void COpenFilesWithConnectionDlg::OnOpenWithChangedConnectionDefault()
{
    OpenSelected(OpenMode::ChangedPrompt);
}

void COpenFilesWithConnectionDlg::OnOpenWithChangedConnectionString()
{
    OpenSelected(OpenMode::ChangedDialog);
}

void COpenFilesWithConnectionDlg::OnOpenDisconnected()
{
    OpenSelected(OpenMode::Disconnected);
}

void COpenFilesWithConnectionDlg::OnOpenConnectionsOnly()
{
    OpenSelected(OpenMode::ConnectionOnly);
}

void COpenFilesWithConnectionDlg::OnListDblClick()
{
    // Without this test a double click with nothing selected would close the dialog, since an
    // empty selection counts as success.
    if (m_list->GetSelectedCount() > 0)
        OpenSelected(OpenMode::Plain);
}

// Makes one query window, either through the connection string dialog or directly, and reports the
// window and whether its connection failed. An empty file gives a window with the connection
// alone. The caller must clear m_bOpenDocumentFailed beforehand, because the verdict at the end
// reads it.
COpenFilesWithConnectionDlg::OpenResult
COpenFilesWithConnectionDlg::OpenEntry(const QString& file, const QString& connectionString,
                                       BOOL bDisconnected, BOOL bChange,
                                       bool bUseConnectionStringDialog)
{
    OpenResult result;
    CMainApp* app = GetMainApp();
    if (bUseConnectionStringDialog)
    {
        // The remembered string is offered without its password. Only a
        // text the user changed counts as typed: the remembered one gets
        // the checks of any string the user did not type.
        const QString offered = RemoveConnectionStringPassword(connectionString).trimmed();
        // Captures result, file and offered by reference, so it may run only while this call
        // lasts, that is, during DoModal below.
        const auto openWindow =
            [this, app, &result, &file, &offered](const QString& text, bool typed)
        {
            // Must be set before CreateQueryWindow. Accepting the offered text untouched gives
            // false even when the dialog reports it as typed.
            if (app)
                app->m_bConnectionStringAsTyped = typed && text != offered;
            // Resets the flag on every way out, an exception included, so that it cannot carry
            // over to the next window.
            const auto typedEnds = qScopeGuard(
                [app]
                {
                    if (app)
                        app->m_bConnectionStringAsTyped = false;
                });
            result.window = m_pMainFrame->CreateQueryWindow(text, file);
            return true;
        };
        CConnectConnectionStringDlg dialog(this, FALSE, openWindow,
                                           m_pMainFrame->GetConnectionStringSources());
        dialog.m_strConnectionString = offered;
        // Cancel also drops a window pointer set by an earlier attempt. With no window the result
        // below reads as a failed connection, and the caller handles it as one.
        if (dialog.DoModal() != IDOK)
            result.window = nullptr;
    }
    else
    {
        // Busy: the dialog takes no input while the window is made.
        QPointer<COpenFilesWithConnectionDlg> self(this);
        // Making the window may destroy this dialog; the QPointer then turns null and the guard
        // below leaves it alone. The guard also enables the dialog again when CreateQueryWindow
        // throws.
        setEnabled(false);
        const auto enable = qScopeGuard(
            [self]
            {
                if (self)
                    self->setEnabled(true);
            });
        if (app)
            app->m_bConnectionStringAsTyped = false;
        result.window = m_pMainFrame->CreateQueryWindow(connectionString, file, QString(),
                                                        bDisconnected, bChange, bChange);
    }
    // A window whose file failed to open was made all the same.
    result.bConnectionFailed = !result.window && !m_pMainFrame->m_bOpenDocumentFailed;
    return result;
}

// Works through the selected rows from the top. bClose holds the verdict on the last row handled,
// not on the whole selection: a row that failed earlier does not keep the dialog open once a later
// one has opened. An exception gives up the remaining rows and keeps the dialog open with the
// error shown.
void COpenFilesWithConnectionDlg::OpenSelected(OpenMode mode)
{
    CWaitCursor wait;
    QString error;
    bool bClose = true;
    // Remembered now because the new windows and the questions move the focus; a QPointer, since
    // the widget may be gone by the time RefreshAfterOpen wants it.
    QPointer<QWidget> focus = QApplication::focusWidget();
    const int nSelectedCount = m_list->GetSelectedCount();
    int nRemaining = nSelectedCount;
    try
    {
        for (int nItem = m_list->GetNextItem(-1, LVNI_SELECTED); nItem >= 0;
             nItem = m_list->GetNextItem(nItem, LVNI_SELECTED))
        {
            // Counted before any check, so skipped rows count too and nRemaining is the number of
            // rows after this one: with three selected it is 2, 1 and then 0.
            --nRemaining;
            const QString* stored = RowConnectionString(nItem);
            // A row without a connection string is passed over silently and leaves bClose as the
            // row before it set it.
            if (!stored || stored->isEmpty() || !m_pMainFrame)
                continue;
            // Copied so that the windows and questions below do not depend on a pointer into the
            // dialog's own data.
            const QString connectionString = *stored;
            bool bExists = true;
            bool bTooLarge = false;
            OpenResult result;
            // A failure left from the row before would otherwise be taken for this row's, both in
            // OpenEntry and below.
            m_pMainFrame->m_bOpenDocumentFailed = 0;
            bClose = true;
            // The column may show a mark in front of a missing file's path; the disk check needs
            // the bare path.
            const QString path = RemoveNotFoundPrefix(m_list->GetItemText(nItem, 0));
            // The file is not looked at in this mode. bExists stays true and bTooLarge false, so
            // the questions about a missing or oversized file cannot come up.
            if (mode == OpenMode::ConnectionOnly)
                result = OpenEntry(QString(), connectionString, FALSE, FALSE, false);
            else
            {
                const QFileInfo info(path);
                bExists = info.exists();
                // A file of exactly kMaxSqlFileSize bytes is already refused.
                bTooLarge = bExists && info.size() >= kMaxSqlFileSize;
                if (bExists && !bTooLarge)
                {
                    switch (mode)
                    {
                    case OpenMode::Disconnected:
                        // The row's connection string is withheld here; it only served to keep the
                        // row from being skipped above.
                        result = OpenEntry(path, QString(), TRUE, FALSE, false);
                        break;
                    case OpenMode::ChangedPrompt:
                        result = OpenEntry(path, connectionString, FALSE, TRUE, false);
                        break;
                    case OpenMode::ChangedDialog:
                        result = OpenEntry(path, connectionString, FALSE, FALSE, true);
                        break;
                    default:
                        result = OpenEntry(path, connectionString, FALSE, FALSE, false);
                        break;
                    }
                }
            }
            const bool bFileOpenFailed = m_pMainFrame->m_bOpenDocumentFailed != 0;
            if (bExists && !bTooLarge && !result.bConnectionFailed && !bFileOpenFailed)
                continue;

            // A query window just made may have become the active one, while the questions below
            // belong to this dialog.
            activateWindow();
            const QString caption = m_list->GetItemText(nItem, 1);
            if (bExists && !bTooLarge && result.bConnectionFailed)
            {
                bClose = false;
                // On the last row there is nothing to go on with, so the loop stops without asking
                // and the dialog stays open.
                if (nSelectedCount > 1 && nRemaining > 0 &&
                    AskContinueAfterConnectionFailure(caption))
                {
                    // The next row sets bClose itself unless it is skipped for want of a
                    // connection string; in that case this value decides whether the dialog
                    // closes.
                    bClose = true;
                    continue;
                }
                break;
            }
            if (bExists && !bTooLarge)
            {
                // The window was made, but the file did not open in it.
                if (AfxMessageBox(QStringLiteral("'") + path +
                                      QStringLiteral("'\nThe file could not be opened.\n\nDo you "
                                                     "want to permanently delete the item\n'") +
                                      path + QStringLiteral(" | ") + caption +
                                      QStringLiteral("'\nfrom the list?"),
                                  MB_YESNO | MB_ICONQUESTION) == IDYES)
                    DeleteItemAndContinue(nItem);
                break;
            }
            // bTooLarge can be true only for a file that exists, so exactly one of the two texts
            // applies.
            const QString problem = bTooLarge
                                        ? QStringLiteral("The file size is too large to open.")
                                        : QStringLiteral("File not found.");
            const ProblemAnswer answer = AskAboutItemProblem(
                mode, path, problem, caption, connectionString, nSelectedCount, nRemaining);
            if (answer == ProblemAnswer::Stop)
            {
                bClose = false;
                break;
            }
            if (answer == ProblemAnswer::Continue)
            {
                // Unlike going on after a failed connection, this leaves bClose false: if no later
                // row opens, the dialog stays with the row still listed.
                bClose = false;
                continue;
            }
            // The window is made without the file but in the manner of the mode, so a changed
            // connection is still prompted for or edited. Disconnected does not get here, as its
            // question has no such answer.
            result = OpenEntry(QString(), connectionString, FALSE,
                               mode == OpenMode::ChangedPrompt ? TRUE : FALSE,
                               mode == OpenMode::ChangedDialog);
            if (!result.bConnectionFailed)
                continue;
            activateWindow();
            bClose = false;
            if (nSelectedCount > 1 && nRemaining > 0 && AskContinueAfterConnectionFailure(caption))
            {
                bClose = true;
                continue;
            }
            break;
        }
    }
    catch (...)
    {
        // HandledExceptionText takes no argument and has to find the exception in flight, so the
        // call must stay inside the handler.
        error = HandledExceptionText();
    }
    error = error.trimmed();
    if (!error.isEmpty())
    {
        ShowError(error);
        RefreshAfterOpen(focus);
    }
    else if (bClose)
        done(IDOK);
    else
        RefreshAfterOpen(focus);
}

// Asks with the task dialog when there is one and falls back on a message box when ShowItemProblem
// returns 0. Both ways lead to the same three answers: go on with the next row, open a window with
// the connection alone, or stop.
COpenFilesWithConnectionDlg::ProblemAnswer COpenFilesWithConnectionDlg::AskAboutItemProblem(
    OpenMode mode, const QString& path, const QString& problem, const QString& caption,
    const QString& connectionString, int nSelectedCount, int nRemaining)
{
    // The message box shows the brackets; the task dialog's link drops them.
    const QString bracket = QStringLiteral(
        "[Open a new query window with changed connection attributes using currently selected "
        "connection attributes.]");
    QString title;
    QString commandText;
    switch (mode)
    {
    case OpenMode::Disconnected:
        title = QStringLiteral("Open File(s) Disconnected");
        break;
    case OpenMode::ChangedDialog:
        title = QStringLiteral("Open with Changed Connection > Connection String");
        commandText =
            QStringLiteral("New Query with Changed Connection > Connection String...\n") + bracket;
        break;
    case OpenMode::ChangedPrompt:
        title = QStringLiteral("Open with Changed Connection > (Default)");
        commandText =
            QStringLiteral("New Query with Changed Connection > (Default)...\n") + bracket;
        break;
    default:
        title = QStringLiteral("Open");
        commandText = QStringLiteral("New Query?\n[Open a new query window using currently "
                                     "selected connection attributes.]");
        break;
    }
    const QString product = QString::fromLatin1(kProductTitle);
    if (!title.contains(product))
        title += QStringLiteral(" - ") + product;
    // A disconnected open uses no connection, so there is none to offer a new window with;
    // commandText is empty in that mode.
    const bool bOffer = mode != OpenMode::Disconnected;

    int answer = 0;
    CMainApp* app = GetMainApp();
    if (app && app->IsTaskDialogAvailable())
    {
        // The link is no question: "New Query?\n[Open a new ...]" becomes "New Query\nOpen a new
        // ...", where the line break parts the link's heading from its note.
        QString linkText = commandText;
        linkText.remove(QLatin1Char('?'));
        linkText.remove(QLatin1Char('['));
        linkText.remove(QLatin1Char(']'));
        answer = ShowItemProblem(QStringLiteral("'") + path + QStringLiteral("'"), problem, title,
                                 caption + QStringLiteral(" - Connection String\n\n") +
                                     RemoveConnectionStringPassword(connectionString),
                                 nSelectedCount, nRemaining, bOffer, linkText);
    }
    if (answer == 0)
    {
        QString text =
            QStringLiteral("'") + path + QStringLiteral("'\n") + problem + QStringLiteral("\n\n");
        // With a single row there is no Cancel. No then means Continue, which finds no further row
        // and leaves the dialog open.
        const UINT question = (nSelectedCount > 1 ? MB_YESNOCANCEL : MB_YESNO) | MB_ICONQUESTION;
        if (bOffer)
        {
            QString command = commandText;
            // Turns "Connection String..." into "Connection String...?". The plain text has its
            // question mark already and no dots, so it is unchanged.
            command.replace(QStringLiteral("..."), QStringLiteral("...?"));
            text += QStringLiteral("Connection:\n\n") + caption + QStringLiteral("\n\n") + command;
            const int button = MessageBox(this, text, title, question);
            if (button == IDYES)
                return ProblemAnswer::NewQuery;
            if (button == IDNO)
                return ProblemAnswer::Continue;
            return ProblemAnswer::Stop;
        }
        if (nSelectedCount > 1 && nRemaining > 0)
        {
            text += QStringLiteral("Do you want to continue with processing other selected items?");
            return MessageBox(this, text, title, MB_YESNO | MB_ICONQUESTION) == IDYES
                       ? ProblemAnswer::Continue
                       : ProblemAnswer::Stop;
        }
        // No question follows the problem here, so the blank line meant to part the two is cut
        // off.
        MessageBox(this, TrimmedRight(text), title, MB_ICONERROR);
        return ProblemAnswer::Stop;
    }
    if (answer == ID_CONTINUE)
        return ProblemAnswer::Continue;
    if (answer == ID_ENTRY_OPEN_CONNECTIONS_ONLY)
        return ProblemAnswer::NewQuery;
    // Cancel and any other way of closing the task dialog stop the run.
    return ProblemAnswer::Stop;
}

// Returns the id of the button or link chosen, or 0 when the task dialog threw, which tells the
// caller to ask with a message box instead.
int COpenFilesWithConnectionDlg::ShowItemProblem(const QString& quotedPath, const QString& problem,
                                                 const QString& title, const QString& expandedText,
                                                 int nSelectedCount, int nRemaining,
                                                 bool bOfferNewQuery, const QString& commandText)
{
    try
    {
        COVTaskDialog dialog(QString(), quotedPath + QStringLiteral("\n") + problem, title,
                             TDCBF_CANCEL_BUTTON, QString());
        dialog.SetMainIcon(TD_ERROR_ICON);
        dialog.SetExpansionArea(expandedText, QStringLiteral("S&how item properties"),
                                QStringLiteral("&Hide item properties"));
        // The ampersand lands before the text's first letter and makes it the link's access key:
        // "&New Query".
        if (bOfferNewQuery)
            dialog.AddCommandControl(QStringLiteral("&") + commandText,
                                     ID_ENTRY_OPEN_CONNECTIONS_ONLY);
        if (nSelectedCount > 1)
        {
            dialog.AddCommandControl(
                QStringLiteral("&Continue\nKeep processing other selected items."), ID_CONTINUE);
            // On the last selected row the link stays visible but disabled.
            dialog.SetCommandControlState(ID_CONTINUE, nRemaining > 0);
        }
        dialog.SetVerificationCheckboxText(QStringLiteral("&Show item properties by default"));
        const bool bShowProperties = GetProfileInt(kSection, "Show Item Props", 0) != 0;
        dialog.SetVerificationCheckbox(bShowProperties);
        // The flag has to be set before DoModal to take effect; without a stored choice the area
        // starts collapsed.
        if (bShowProperties)
            dialog.m_nFlags |= TDF_EXPANDED_BY_DEFAULT;
        dialog.SetFooterText(QStringLiteral("Press Ctrl+C to copy."));
        // Enter thus stops rather than opening a window or moving on unread.
        dialog.SetDefaultCommandControl(IDCANCEL);
        dialog.SetDialogWidth(300);
        const int id = dialog.DoModal(this);
        // Saved whichever button ended the dialog, Cancel included.
        WriteProfileInt(kSection, QStringLiteral("Show Item Props"),
                        dialog.m_bVerificationChecked ? 1 : 0);
        return id;
    }
    catch (...) // the message box takes the task dialog's place
    {
        return 0;
    }
}

// Steps nItem back so that a search with GetNextItem from it meets the row that moved up: after
// row 3 is deleted, nItem is 2 and the former row 4 is looked at as row 3. True only when the row
// was deleted and others are left.
bool COpenFilesWithConnectionDlg::DeleteItemAndContinue(int& nItem)
{
    const bool bDeleted = DeleteListItem(nItem) != FALSE;
    UpdateOpenButtons();
    --nItem;
    return bDeleted && m_list->GetItemCount() > 0;
}

// Brings the dialog back into use when it stays open. Painting is held back while selection and
// columns change, and the focused row is selected before the buttons are updated so that they go
// by the final selection.
void COpenFilesWithConnectionDlg::RefreshAfterOpen(QWidget* pFocus)
{
    m_list->setUpdatesEnabled(false);
    const int focused = m_list->GetNextItem(-1, LVNI_FOCUSED);
    if (focused >= 0)
        m_list->SetItemState(focused, LVIS_SELECTED, LVIS_SELECTED);
    AutoSizeColumns();
    UpdateOpenButtons();
    m_list->setUpdatesEnabled(true);
    m_list->viewport()->update();
    // Null when nothing had the focus at the start or that widget has since been destroyed.
    if (pFocus)
        pFocus->setFocus();
    ShowEmptyListState();
}
