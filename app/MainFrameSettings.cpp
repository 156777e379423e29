// Tools > Settings: export and import of all settings, the import of the
// version-5 settings, and the restart the imports offer.
#include "app/MainFrame.h"

#include "app/MainApp.h"
#include "app/V5SettingsImport.h"
#include "common/CommandIds.h"
#include "common/FileHelpers.h"
#include "dialogs/ExportImportSettingsDlg.h"
#include "dialogs/ImportFromV5Dlg.h"
#include "dialogs/OVTaskDialog.h"
#include "platform/registry/Profile.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WaitCursor.h"

#include <QDate>
#include <QSysInfo>

#include <pwd.h>
#include <unistd.h>

namespace
{
const QString kSettingsSection = QStringLiteral("Settings");
// The text before the first line break must stand alone as a sentence: AskRestartAfterImport shows
// just that part, while the message box shows the whole text.
const QString kRestartQuestion = QStringLiteral(
    "The imported settings will take effect when you restart the application.\n\nDo you want to "
    "restart now?");

// Cuts the path at its last slash: "/home/ann/a.txt" gives "/home/ann". A file directly under the
// root has its slash at 0, and a path without one yields -1; both give "/", so the result is not
// empty.
QString FolderOfPath(const QString& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

// The user's login name: $USER, else the name the password database gives
// the user the program runs as.
QString LoginName()
{
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty())
    {
        // The entry belongs to the C library and a later lookup may overwrite it, so the name is
        // copied into a QString at once. When there is no entry the name stays empty, which
        // DefaultExportName allows for.
        if (const passwd* entry = ::getpwuid(::geteuid()))
            user = QString::fromLocal8Bit(entry->pw_name);
    }
    return user;
}

// "OVADO61-<computer>.<user>-YYYY-MM-DD": in the two names every character
// but letters, digits and "-" made "-"; the dot between them stays.
QString DefaultExportName()
{
    const QString computer = ReplaceNonAlphanumeric(QSysInfo::machineHostName(), '-');
    const QString user = ReplaceNonAlphanumeric(LoginName(), '-');
    const QDate today = QDate::currentDate();
    // Zero padding keeps the date at a fixed width, so 7 March 2024 becomes "2024-03-07" and names
    // that differ by date alone sort in date order.
    const QString date = QStringLiteral("%1-%2-%3")
                             .arg(today.year(), 4, 10, QLatin1Char('0'))
                             .arg(today.month(), 2, 10, QLatin1Char('0'))
                             .arg(today.day(), 2, 10, QLatin1Char('0'));
    // If either name is empty both are left out, so the result has no dangling dot or doubled
    // separator.
    return !computer.isEmpty() && !user.isEmpty()
               ? QStringLiteral("OVADO61-%1.%2-%3").arg(computer, user, date)
               : QStringLiteral("OVADO61-%1").arg(date);
}

// The folders of the file exported or imported and of the backup saved
// before an import, proposed next time. Called on the dialog's worker: any
// change saves the whole settings store, which takes long when it is large.
void RememberSettingsFiles(const QString& path, const QString& backupPath)
{
    WriteProfileString(kSettingsSection, QStringLiteral("IE Settings Initial Dir"),
                       FolderOfPath(path));
    // Without a backup the location stored earlier is kept, not overwritten with the "/" that
    // FolderOfPath makes of an empty path.
    if (!backupPath.isEmpty())
        WriteProfileString(kSettingsSection, QStringLiteral("IE Current Settings Location"),
                           FolderOfPath(backupPath));
}

QString InitialSettingsFolder(CMainApp& app)
{
    const QString folder = ReadSettingsSectionString(QStringLiteral("IE Settings Initial Dir"));
    return folder.isEmpty() ? app.GetSettingsBackupFolder() : folder;
}
} // namespace

void CMainFrame::RegisterSettingsCommands()
{
    ON_COMMAND(res::ID_SETTINGS_EXPORT, [this] { OnExportSettings(); });
    ON_COMMAND(res::ID_SETTINGS_IMPORT, [this] { OnImportSettings(); });
    ON_COMMAND(res::ID_SETTINGS_IMPORT_V5, [this] { OnImportV5Settings(); });
    // All three commands share one enabling rule, and each handler tests the same condition again
    // before it acts.
    for (const UINT id :
         {res::ID_SETTINGS_EXPORT, res::ID_SETTINGS_IMPORT, res::ID_SETTINGS_IMPORT_V5})
        ON_UPDATE_COMMAND_UI(id, [this](CCmdUI* pCmdUI) { OnUpdateSettingsCommands(pCmdUI); });
}

void CMainFrame::OnUpdateSettingsCommands(CCmdUI* pCmdUI)
{
    const CMainApp* app = GetMainApp();
    pCmdUI->Enable(app && app->IsSavingAllowed());
}

void CMainFrame::OnExportSettings()
{
    CMainApp* app = GetMainApp();
    if (!app || !app->IsSavingAllowed())
        return;
    CWaitCursor wait;
    // The empty third entry is the place of the reload callback that OnImportSettings fills in; an
    // export changes no settings, so there is nothing to reload.
    CExportImportSettingsDlg dialog(
        this, false, DefaultExportName(), true,
        {app->MakeSettingsFileHost(), app->GetSettingsBackupFolder(), {}, RememberSettingsFiles});
    dialog.SetTitle(QStringLiteral("Export Settings"));
    dialog.SetInitialFolder(InitialSettingsFolder(*app));
    dialog.DoModal();
}

void CMainFrame::OnImportSettings()
{
    CMainApp* app = GetMainApp();
    if (!app || !app->IsSavingAllowed())
        return;
    CWaitCursor wait;
    // Clears a request left from an earlier import, so that cancelling this dialog or declining
    // the restart leaves the flag false. OfferRestartAfterImport sets it again on Yes.
    app->m_bRestartPending = false;
    CExportImportSettingsDlg dialog(this, true, QString(), false,
                                    {app->MakeSettingsFileHost(), app->GetSettingsBackupFolder(),
                                     [app](QString& error)
                                     { return app->ReloadAfterSettingsImport(error, false); },
                                     RememberSettingsFiles});
    dialog.SetTitle(QStringLiteral("Import Settings"));
    dialog.SetInitialFolder(InitialSettingsFolder(*app));
    if (dialog.DoModal() != IDOK)
        return;
    OfferRestartAfterImport();
}

void CMainFrame::OnImportV5Settings()
{
    CMainApp* app = GetMainApp();
    if (!app || !app->IsSavingAllowed())
        return;
    CWaitCursor wait;
    app->m_bRestartPending = false;
    CImportFromV5Dlg dialog(this, MakeImportFromV5Host(*app));
    if (dialog.DoModal() != IDOK)
        return;
    // This dialog's host is given no RememberSettingsFiles callback, so the backup folder is
    // stored here, after OK and just when a backup was asked for. The initial folder of the other
    // two dialogs is left alone.
    if (dialog.m_bSaveCurrentSettings)
        WriteProfileString(kSettingsSection, QStringLiteral("IE Current Settings Location"),
                           FolderOfPath(dialog.m_strSettingsFile));
    OfferRestartAfterImport();
}

// Both callbacks hold the application by reference, so it must outlive the returned host and every
// copy of it.
CImportFromV5Dlg::Host MakeImportFromV5Host(CMainApp& app)
{
    CImportFromV5Dlg::Host host;
    host.settings = app.MakeSettingsFileHost();
    host.defaultBackupFolder = app.GetSettingsBackupFolder();
    host.importV5 = [&app](const CImportFromV5Dlg& dialog, QString& error)
    {
        // The request is filled when the import runs, not when the host is built, so it carries
        // the choices the user has made in the dialog by then.
        V5ImportRequest request;
        request.startupImport = dialog.m_bStartupImport != FALSE;
        request.installFolder = dialog.m_strInstallFolder;
        request.vistaOrLater = app.m_bVistaOrLater;
        return ImportV5Settings(error, request, app.MakeSettingsFileHost());
    };
    // The flag tells this reload from that of an ordinary settings import, which passes false.
    host.reloadAfterImport = [&app](QString& error)
    { return app.ReloadAfterSettingsImport(error, true); };
    return host;
}

int CMainFrame::AskRestartAfterImport()
{
    // Takes the first line of the question as the instruction; the buttons stand in for "Do you
    // want to restart now?".
    COVTaskDialog dialog(QString(), kRestartQuestion.section('\n', 0, 0),
                         QString::fromLatin1(kProductTitle), TDCBF_CANCEL_BUTTON);
    dialog.SetMainIcon(TD_INFORMATION_ICON);
    // Returning IDYES, as the message box does for Yes, lets OfferRestartAfterImport test one
    // value for both dialogs.
    dialog.AddCommandControl(QStringLiteral("&Restart Now"), IDYES);
    // Cancel is the default, so pressing Enter by habit does not close the program.
    dialog.SetDefaultCommandControl(IDCANCEL);
    dialog.SetDialogWidth(280);
    return dialog.DoModal(this);
}

void CMainFrame::OfferRestartAfterImport()
{
    CMainApp* app = GetMainApp();
    if (!app)
        return;
    const int answer = app->IsTaskDialogAvailable()
                           ? AskRestartAfterImport()
                           : AfxMessageBox(kRestartQuestion, MB_YESNO | MB_ICONQUESTION);
    if (answer != IDYES)
        return;
    // Set before the close is requested, so the flag is already in place when that close is
    // carried out.
    app->m_bRestartPending = true;
    PostCloseOnce(this);
}
