// The main frame's Editor, Environment and Recently Used Lists options and
// its Application Startup command: each runs its dialog; the editor and
// environment values are then pushed into every open query window and
// stored, the other two dialogs store their own.
#include "app/MainFrame.h"

#include "app/MainApp.h"
#include "common/ErrorText.h"
#include "common/ProductInfo.h"
#include "common/RichEditHelpers.h"
#include "dialogs/CustomizeApplicationStartup.h"
#include "dialogs/EditorOptionsDlg.h"
#include "dialogs/EnvSettingsDlg.h"
#include "dialogs/WorkspaceOptionsDlg.h"
#include "editor/QryView.h"
#include "explorer/SchemaView.h"
#include "platform/registry/Profile.h"
#include "platform/shell/FileTypes.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/RichEdit.h"
#include "platform/ui/WaitCursor.h"
#include "platform/ui/WinApp.h"
#include "querywindow/ChildFrame.h"

#include <QCoreApplication>

#include <exception>

namespace
{
const QString kEditorSection = QStringLiteral("Options\\Editor");

// Makes the program the desktop's opener of .sql files, or takes that back.
// A registration that fails leaves the desktop's files as they were and
// says which file it could not write and why; the option itself is stored
// all the same.
void RegisterSqlFileType(BOOL bRegister)
{
    // Two kinds of failure come back. With an empty failure.path the error text is shown as it
    // stands; otherwise the box shows the path in quotes on its first line and, below it, the file
    // exception text for the errno value in failure.error.
    QString error;
    shell::FileTypeFailure failure;
    if (shell::RegisterFileType(QStringLiteral("ovado61"), QString::fromLatin1(kProductTitle),
                                QCoreApplication::applicationFilePath(),
                                QStringLiteral("application/sql"), bRegister != FALSE, error,
                                &failure))
        return;
    AfxMessageBox(failure.path.isEmpty()
                      ? error
                      : QStringLiteral("'%1'\n").arg(failure.path) +
                            GetFileExceptionText(FileExceptionCauseFromErrno(failure.error)),
                  MB_ICONSTOP);
}

void WriteEnvValue(const EnvSettingValue& value, int nValue)
{
    // The section and the name travel together in one EnvSettingValue, so a caller cannot pair a
    // name with the wrong section. Both are read as Latin-1.
    WriteProfileInt(QString::fromLatin1(value.section), QString::fromLatin1(value.name), nValue);
}
} // namespace

void CMainFrame::OnOptionsEditor()
{
    // The callback sets an undo limit on the open windows and reports what they took. It stops at
    // the first window that answers with another number and returns that number, so the windows
    // after it are not asked. For example, if 500 is asked for and the second window answers 100,
    // the result is 100 and the third window keeps its old limit. With no open window, or when
    // every view agrees, nLimit itself comes back.
    CEditorOptionsDlg dialog(this,
                             [this](int nLimit)
                             {
                                 for (CChildFrame* window : m_queryWindows)
                                 {
                                     CQryView* view = window ? window->GetQryView() : nullptr;
                                     if (!view)
                                         continue;
                                     const int nTaken = view->SetUndoLimit(nLimit);
                                     if (nTaken != nLimit)
                                         return nTaken;
                                 }
                                 return nLimit;
                             });
    // Leaving the dialog in another way than OK skips the file type registration and all the
    // profile writes below.
    if (dialog.DoModal() != IDOK)
        return;
    CWaitCursor wait;
    // The registration and its profile value come before the walk over the windows, so they stand
    // even when a window fails and the other editor values are not stored.
    RegisterSqlFileType(dialog.m_bDefaultEditor);
    WriteProfileInt(kEditorSection, QStringLiteral("Default Editor"), dialog.m_bDefaultEditor);
    try
    {
        for (CChildFrame* window : m_queryWindows)
        {
            CQryView* view = window ? window->GetQryView() : nullptr;
            if (!view)
                continue;
            CRichEditCtrl edit = view->GetRichEditCtrl();
            // Tab stops are set again only where the size differs. The view's own member must be
            // assigned first, because SetRichEditTabStops is given the size from it, together with
            // the editor font from which the stops are measured.
            if (view->m_nTabSize != dialog.m_nTabSize)
            {
                view->m_nTabSize = dialog.m_nTabSize;
                SetRichEditTabStops(&edit, m_fontEditor, view->m_nTabSize);
            }
            view->SetUndoLimit(dialog.m_nMaxUndoLimit);
            if (dialog.m_bWordWrap)
                view->EnableWordWrap();
            else
                edit.SetWordWrap(false);
        }
    }
    catch (...)
    {
        // A window that failed ends the walk; the values are then not
        // stored, so the next start does not differ from the windows that
        // never took them.
        return;
    }
    WriteProfileInt(kEditorSection, QStringLiteral("Tab Size"), dialog.m_nTabSize);
    WriteProfileInt(kEditorSection, QStringLiteral("Save Tabs As Spaces"),
                    dialog.m_bSaveTabsAsSpaces);
    WriteProfileInt(kEditorSection, QStringLiteral("Max Undo Limit"), dialog.m_nMaxUndoLimit);
    // Stored as exactly 1 or 0, whatever nonzero value the dialog's flag holds.
    WriteProfileInt(kEditorSection, QStringLiteral("Wrap Word"), dialog.m_bWordWrap ? 1 : 0);
}

void CMainFrame::OnOptionsEnvironment()
{
    CMainApp* app = GetMainApp();
    // Without an application object the dialog is told that the system is Vista or later.
    CEnvSettingsDlg dialog(this, app ? app->m_bVistaOrLater : true);
    if (dialog.DoModal() != IDOK)
        return;
    CWaitCursor wait;
    // These five values need no walk over the windows. They live in the frame, and
    // GetTextFindSettings, DisplaysInfoMessages and DisplaysDisconnectPrompt read the members
    // afresh on each call. Each is stored at once, so a theme that fails further down does not
    // undo them.
    m_bDisplayOpenConnections = dialog.m_bDisplayOpenConnections;
    WriteEnvValue(kEnvDisplayOpenConnections, m_bDisplayOpenConnections);
    m_bDisplayDisconnectPrompt = dialog.m_bDisplayDisconnectPrompt;
    WriteEnvValue(kEnvDisplayDisconnectPrompt, m_bDisplayDisconnectPrompt);
    m_bPopulateFindWhat = dialog.m_bPopulateFindWhat;
    WriteEnvValue(kEnvPopulateFindWhat, m_bPopulateFindWhat);
    m_bCloseFindDialog = dialog.m_bCloseFindDialog;
    WriteEnvValue(kEnvCloseFindDialog, m_bCloseFindDialog);
    m_bDisplayInfoMessages = dialog.m_bDisplayInfoMessages;
    WriteEnvValue(kEnvDisplayInfoMessages, m_bDisplayInfoMessages);
    try
    {
        // A null list entry and a window without a schema view both give a null explorer and are
        // passed over.
        for (CChildFrame* window : m_queryWindows)
            if (CSchemaView* explorer = window ? window->GetSchemaView() : nullptr)
                explorer->ApplyExplorerTheme(dialog.m_bExplorerTheme);
    }
    catch (...)
    {
        // The theme stays unstored, as some explorers never took it.
        return;
    }
    // Reached only when every explorer took the theme. OnOptionsApplicationStartup hands this
    // member to its dialog, so it has to change in the same run and not just in the profile.
    if (app)
        app->m_nExplorerTheme = dialog.m_bExplorerTheme;
    WriteEnvValue(kEnvExplorerTheme, dialog.m_bExplorerTheme);
}

void CMainFrame::OnOptionsRecentLists()
{
    CMainApp* app = GetMainApp();
    CWorkspaceOptionsDlg::RecentListHooks hooks;
    // The hooks capture the application pointer by value, because they are moved into the dialog
    // and are called after this block has ended. With no application object they stay empty.
    if (app)
    {
        hooks.saveRecentLists = [app] { app->SaveRecentLists(); };
        hooks.setUpRecentLists = [app] { app->SetUpRecentLists(); };
    }
    CWorkspaceOptionsDlg dialog(this, std::move(hooks));
    dialog.DoModal();
}

void CMainFrame::OnOptionsApplicationStartup()
{
    CWaitCursor wait;
    try
    {
        // The facts are copied out before the dialog is built. Without an application object the
        // four fields below keep the defaults of StartupDialogFacts.
        StartupDialogFacts facts;
        if (CMainApp* app = GetMainApp())
        {
            facts.bVistaOrLater = app->m_bVistaOrLater;
            facts.nExplorerTheme = app->m_nExplorerTheme;
            facts.bOdbcProviderAvailable = app->m_bOdbcProviderAvailable;
            facts.defaultFolder = app->GetDefaultFolder(false);
        }
        // Only the menu texts are handed over, in the order of m_newQueryDrivers; the command
        // numbers are dropped.
        for (const auto& [nID, text] : m_newQueryDrivers)
            facts.driverMenuTexts << text;
        CCustomizeApplicationStartup dialog(this, std::move(facts));
        dialog.DoModal();
    }
    catch (const std::exception& e)
    {
        // A long message is cut to its first 520 characters, so one of 600 loses its last 80. An
        // exception with an empty message gets the same fixed text as one that is not a
        // std::exception.
        const QString text = QString::fromUtf8(e.what()).left(520);
        AfxMessageBox(text.isEmpty() ? QStringLiteral("An unknown error has occurred.") : text,
                      MB_ICONERROR);
    }
    catch (...)
    {
        AfxMessageBox(QStringLiteral("An unknown error has occurred."), MB_ICONERROR);
    }
}
