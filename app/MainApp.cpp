#include "app/MainApp.h"

#include "app/BatchCommandLineInfo.h"
#include "app/BatchLog.h"
#include "app/MainFrame.h"
#include "app/RunEndGuard.h"
#include "app/SingleInstance.h"
#include "app/TerminationSignals.h"
#include "app/V5SettingsImport.h"
#include "common/ComHelpers.h"
#include "common/ErrorText.h"
#include "common/FileHelpers.h"
#include "dialogs/ImportFromV5Dlg.h"
#include "dialogs/OVTaskDialog.h"
#include "drvinfo/ODBCDriverInfo61.h"
#include "platform/ado/ConnectPrompts.h"
#include "platform/com/ComRuntime.h"
#include "platform/registry/Profile.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryStore.h"
#include "platform/shell/FileVersion.h"
#include "platform/shell/Folders.h"
#include "platform/shell/SystemInfo.h"
#include "platform/ui/DocTemplate.h"
#include "platform/ui/Document.h"
#include "platform/ui/Modal.h"
#include "platform/ui/WaitCursor.h"
#include "prvtypes/ProviderTypes61.h"
#include "querywindow/ChildFrame.h"
#include "querywindow/UnattendedRun.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

namespace
{
// Runs one step of a sequence whose later steps must run whatever this one does.
template <class Step> void Contained(Step&& step)
{
    try
    {
        step();
    }
    catch (...)
    {
    }
}

QString FolderOf(const QString& path)
{
    const int slash = path.lastIndexOf('/');
    return slash > 0 ? path.left(slash) : (slash == 0 ? QStringLiteral("/") : QString());
}
} // namespace

CMainApp* GetMainApp()
{
    return dynamic_cast<CMainApp*>(AfxGetApp());
}

CMainApp::CMainApp() : CWinApp(QString::fromLatin1(kProductTitle))
{
    // The provider for ODBC drivers is part of this program's data layer,
    // standing on the unixODBC driver manager it is linked with.
    m_bOdbcProviderAvailable = true;

    // There is no GUI-object quota here: the program's own top-level
    // windows are what the resource guard counts. The guard runs for every
    // results grid a batch makes, so it counts the windows the system
    // knows, never every widget (QApplication::topLevelWidgets walks all of
    // them, thousands of grids made each count slower than the last).
    shell::SetTopLevelWindowCounter(
        [] { return static_cast<std::uint32_t>(QGuiApplication::topLevelWindows().size()); });

    ON_COMMAND(res::ID_APP_EXIT,
               [this]
               {
                   if (CMainFrame* frame = GetMainFrame())
                       frame->PostMessage(WM_CLOSE);
               });
    RegisterOpenCommands();
}

CMainApp::~CMainApp()
{
    shell::SetTopLevelWindowCounter({});
    Contained([&] { CloseBatchLog(*this); });
    Contained([&] { SaveRecentLists(); });
    // Nothing the program changed may wait for a turn of a loop that is gone.
    Contained([] { CRegistryStore::Default().SetSaveAtEndOfTurn(false); });
}

CMainFrame* CMainApp::GetMainFrame() const
{
    return dynamic_cast<CMainFrame*>(m_pMainWnd);
}

BOOL CMainApp::InitInstance()
{
    CWaitCursor wait;
    // A command-line run without a display answers what nobody can see.
    InstallUnattendedAnswerer();

    if (!CheckStartUpRequirements())
        return FALSE;

    OpenSettingsStore();
    ReadStartUpState();

    // A termination signal during the start-up messages: end before the main
    // window; the exit path still writes the state file.
    if (m_bStopStartUp)
        return FALSE;

    if (!CreateMainWindow())
        return FALSE;

    // The shell's open requests go to an instance a user works with.
    ListenForShellRequests();
    if (!m_commandLine.isEmpty())
        return ProcessCommandLine(m_commandLine);
    GetMainFrame()->RestoreWindowPlacement(SW_SHOWNORMAL);
    PerformStartupItem();
    return TRUE;
}

// In an unattended run every dialog and message box is answered without
// being shown.
void CMainApp::InstallUnattendedAnswerer(bool bAfterSignal)
{
    if (!m_bUnattended && !bAfterSignal)
        return;
    // Nobody can say to commit a command-line window's work either; a
    // driver that does not give back the rollback ends the run.
    SetUnattendedRunHooks(
        {.noteUncommittedWork = [this](const QString& text, bool bRolledBack)
         { NoteUncommittedWork(*this, text, bRolledBack); },
         .driverCallGivenUp = [](const QString& text) { runend::EndRunNow(text); }});
    // A connect asks nothing either: it fails with the server's reason.
    ADODB::SetNobodyAnswersConnectPrompts(true);
    ui::SetModalAnswerer(
        [this](const ui::ModalRequest& request)
        {
            // A dialog is cancelled; a message box gets the
            // answer of its buttons.
            return AnswerUnattended(request.text, request.kind == QLatin1String("MessageBox")
                                                      ? request.type
                                                      : MB_OKCANCEL);
        });
}

// The system, the program's own files and OLE; a failure is shown and
// answers false.
bool CMainApp::CheckStartUpRequirements()
{
    if (!CheckWindowsVersion())
    {
        AfxMessageBox(QStringLiteral("System requirements:\n\n") +
                          QStringLiteral("  Windows XP (SP2) or later."),
                      MB_ICONINFORMATION);
        return false;
    }
    if (!CheckInstalledComponents())
    {
        AfxMessageBox(
            QStringLiteral("The application components may have been corrupted. Please ") +
                QStringLiteral("re-run the installer package and then try again."),
            MB_ICONERROR);
        return false;
    }

    if (FAILED(OleInitialize(nullptr)))
    {
        AfxMessageBox(
            QStringLiteral("OLE initialization failed.  Make sure that the OLE libraries are the "
                           "correct version."),
            MB_ICONERROR);
        return false;
    }
    return true;
}

// The settings store under the program's key, its load problem shown, and
// the offer to import older settings.
void CMainApp::OpenSettingsStore()
{
    const BOOL offerV5Import = ShouldOfferV5Import();
    SetRegistryKey(QString::fromLatin1(kCompanyKey));
    SetProfileName(QString::fromLatin1(kProductTitle));
    // A command that changes many settings saves them in one write when it
    // returns to the loop, not one file write each.
    CRegistryStore::Default().SetSaveAtEndOfTurn(true);
    const QString storeProblem = CRegistryStore::Default().LastLoadProblem();
    if (!storeProblem.isEmpty())
        AfxMessageBox(storeProblem, MB_ICONEXCLAMATION);
    BuildStateFilePaths();
    if (offerV5Import)
        OfferV5SettingsImport();
}

// The state file, the recent lists, the browser, the handle quotas and the
// explorer's theme.
void CMainApp::ReadStartUpState()
{
    QString error;
    m_bStateFileRead = ReadStateFile(error);
    if (m_bStateFileRead && GetProfileInt("General", "FLT", 0) == 0)
    {
        if (m_folderLocations.isEmpty())
            MigrateFolderLocations();
        WriteProfileInt("General", "FLT", 1);
    }

    SetUpRecentLists();
    LocateInternetExplorer();
    ReadHandleQuotas();
    m_nExplorerTheme =
        GetProfileInt("Options\\Environment\\Other", "Explorer Theme", m_bVistaOrLater ? 1 : 0);
}

// The query windows' template and the main frame, which takes drops; false
// when the frame cannot load.
bool CMainApp::CreateMainWindow()
{
    m_pDocTemplate = CreateQueryDocTemplate();

    auto frame = std::make_unique<CMainFrame>();
    if (!frame->LoadFrame(res::IDR_MAINFRAME))
        return false;
    m_pMainWnd = frame.release();
    GetMainFrame()->setAcceptDrops(true);
    return true;
}

// A start a user works in listens for the open requests of later starts,
// with switches (a connection, files to open) or without; a run of -e or -i
// ends by itself, and one without a display has nobody to open files for.
void CMainApp::ListenForShellRequests()
{
    CBatchCommandLineInfo info;
    info.ParseCommandLine(m_commandLine);
    if (!m_bUnattended && !info.RunsFiles())
    {
        m_pSingleInstance = std::make_unique<CSingleInstance>(
            [this](const QString& command)
            {
                if (CMainFrame* mainFrame = GetMainFrame())
                    mainFrame->OnDDEExecute(command);
            });
        // Without the socket (another instance holds it) this instance still
        // runs; only later starts cannot reach it.
        QString listenError;
        m_pSingleInstance->Listen(listenError);
    }
}

void CMainApp::PerformStartupItem()
{
    CMainFrame* frame = GetMainFrame();
    if (!frame)
        return;
    switch (GetProfileInt("Customize\\Application Startup", "Startup Item", 0))
    {
    case 0:
        frame->CreateQueryWindow(QString());
        break;
    case 1:
        frame->OnNewQueryFromDataLinkFile();
        break;
    case 2:
        if (m_bOdbcProviderAvailable)
            frame->CreateQueryWindow(QStringLiteral("Provider=MSDASQL"));
        break;
    case 3:
        if (m_bOdbcProviderAvailable)
            frame->CreateQueryWindow(BuildConnectionString(GetProfileString(
                "Customize\\Application Startup", "Startup \"DSN-less\" String", QString())));
        break;
    case 4:
        frame->NewQueryFromConnectionString(QString());
        break;
    case 6:
        frame->OnOpenFilesWithConnection();
        break;
    default:
        break;
    }
}

int CMainApp::ExitInstance()
{
    QStringList problems;
    Contained([&] { problems << WriteStateFileAtExit(); });
    // The loop has ended: what its last turn changed is saved here, before a
    // restart starts another instance that reads the file. A run a signal
    // stopped waits for no save: the settings file keeps what was written
    // before (main ends the program without waiting for the rest).
    if (!runend::SignalCame())
        Contained([] { CRegistryStore::Default().Flush(); });
    // Settings changed in the session and not kept (a full disk) are said
    // now: nothing idle is left to say them later.
    Contained([&] { problems << CRegistryStore::Default().TakeSaveProblem(); });
    Contained([&] { TellExitSaveProblems(problems); });
    Contained([&] { RestartIfPending(); });
    int code = 0;
    Contained([&] { code = CWinApp::ExitInstance(); });
    // Its last line, and any failure to write it, before the status is told.
    Contained([&] { CloseBatchLog(*this); });
    if (m_bUnattended)
    {
        ui::SetModalAnswerer({});
        ADODB::SetNobodyAnswersConnectPrompts(false);
        SetUnattendedRunHooks({});
    }
    return m_nExitStatus != 0 ? m_nExitStatus : code;
}

QString CMainApp::WriteStateFileAtExit()
{
    // An application object that never started has no state file.
    if (!IsSavingAllowed() || m_strStateFilePath.isEmpty())
        return QString();
    QString error;
    WriteStateFile(error);
    return error;
}

void CMainApp::TellExitSaveProblems(const QStringList& problems)
{
    for (const QString& problem : problems)
    {
        if (problem.isEmpty())
            continue;
        if (runend::SignalCame() || termination::SignalReceived())
            WriteToStandardError(problem);
        else if (m_bUnattended)
            NoteBatchFailure(problem);
        else
            AfxMessageBox(problem, MB_ICONEXCLAMATION);
    }
}

void CMainApp::RestartIfPending()
{
    if (!m_bRestartPending)
        return;
    m_bRestartPending = false;
    QString error;
    if (ShellOpen(GetProgramFolder() + "/OVADO61", QString(), error))
        return;
    if (error.compare(QStringLiteral("The operation was canceled by the user."),
                      Qt::CaseInsensitive) != 0)
        AfxMessageBox(error, MB_ICONERROR);
}

BOOL CMainApp::CheckWindowsVersion()
{
    shell::OSVERSIONINFO info;
    if (!shell::GetVersionEx(info))
        return FALSE;
    bool vistaOrLater = false;
    const bool supported = shell::IsSupportedSystem(info, vistaOrLater);
    m_bVistaOrLater = vistaOrLater;
    return supported;
}

QStringList CMainApp::CompanionFileNames() const
{
    QStringList names{QStringLiteral("license_agreement.rtf")};
    if (m_bOdbcProviderAvailable)
        names << QStringLiteral("DRVINFO61.so");
    names << QStringLiteral("PRVTYPES61.so") << QStringLiteral("OVADO61")
          << QStringLiteral("OVADO61.xsl") << QStringLiteral("readme.htm")
          << QStringLiteral("instgrd.sh");
    return names;
}

BOOL CMainApp::CheckInstalledComponents()
{
    const QString folder = GetProgramFolder();
    for (const QString& name : CompanionFileNames())
    {
        if (!QFileInfo::exists(folder + '/' + name))
            return FALSE;
    }
    // Both companion classes are made creatable now from the program's own
    // folder, as no installer registers them here; a failure is left for the
    // command that uses the class, whose creation tells the user. A first
    // start writes both registrations to the settings file at once.
    CRegistryBatch oneWrite;
    if (m_bOdbcProviderAvailable)
        EnsureComServerRegistered(QString::fromLatin1(kDrvInfoProgId),
                                  QString::fromLatin1(kDrvInfoLibraryFileName), folder);
    EnsureComServerRegistered(QString::fromLatin1(kPrvTypesProgId),
                              QString::fromLatin1(kPrvTypesLibraryFileName), folder);
    return TRUE;
}

BOOL CMainApp::IsTaskDialogAvailable()
{
    if (m_nTaskDialogSupport == 1)
        return TRUE;
    if (m_bVistaOrLater && COVTaskDialog::IsSupported())
    {
        m_nTaskDialogSupport = 1;
        return TRUE;
    }
    return FALSE;
}

void CMainApp::LocateInternetExplorer()
{
    if (m_pbLegacyInternetExplorer)
        return;
    // No Internet Explorer exists here, so the export dialog always offers
    // publishing in the modern wording.
    m_pbLegacyInternetExplorer = std::make_unique<bool>(false);
}

void CMainApp::ReadHandleQuotas()
{
    CRegKey key;
    if (key.Open(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Windows",
                 KEY_QUERY_VALUE) != ERROR_SUCCESS)
        return;
    DWORD value = 0;
    if (key.QueryDWORDValue("GDIProcessHandleQuota", value) == ERROR_SUCCESS)
        m_nGdiHandleQuota = value;
    if (key.QueryDWORDValue("USERProcessHandleQuota", value) == ERROR_SUCCESS)
        m_nUserHandleQuota = value;
}

void CMainApp::SetUpRecentLists()
{
    const int size = GetProfileIntInRange("Recently Used Lists", "Max Items", 16, 1, 16);
    m_recentFiles.CreateList(res::ID_RECENT_FILE_FIRST, "Recently Used Lists\\Recent File List",
                             "File%d", size, CMruFileManager::FilePaths);
    m_recentDataLinks.CreateList(res::ID_RECENT_DATALINK_FIRST,
                                 "Recently Used Lists\\Recent OLE DB Data Links", "DL%d", size,
                                 CMruFileManager::ConnectionStrings);
    m_recentDataLinkFiles.CreateList(res::ID_RECENT_DATALINK_FILE_FIRST,
                                     "Recently Used Lists\\Recent Data Link Files", "File%d", size,
                                     CMruFileManager::FilePaths);
    if (!m_bOdbcProviderAvailable)
        return;
    m_recentOdbcDataSources.CreateList(res::ID_RECENT_ODBC_DSN_FIRST,
                                       "Recently Used Lists\\Recent ODBC Data Sources", "DSN%d",
                                       size, CMruFileManager::ConnectionStrings);
    m_recentDsnLessLogins.CreateList(res::ID_RECENT_DSNLESS_FIRST,
                                     "Recently Used Lists\\Recent ODBC \"DSN-less\" Logins",
                                     "DSNLessLogin%d", size, CMruFileManager::ConnectionStrings);
}

QString CMainApp::GetProgramFolder()
{
    if (m_strProgramFolder.isEmpty())
        m_strProgramFolder = FolderOf(shell::GetModuleFileName());
    return m_strProgramFolder;
}

QString CMainApp::GetTempFolder()
{
    if (m_strTempFolder.isEmpty())
        m_strTempFolder = shell::GetTempPath();
    return m_strTempFolder;
}

QString CMainApp::GetDocumentsFolder()
{
    if (m_strDocumentsFolder.isEmpty())
    {
        QString personal;
        unsigned error = 0;
        if (shell::SHGetFolderPath(shell::SpecialFolder::Personal, true, personal, error))
        {
            const QString folder = personal + "/OVADO61";
            if (QFileInfo(folder).isDir() || QDir().mkpath(folder))
                m_strDocumentsFolder = folder;
        }
    }
    return m_strDocumentsFolder;
}

QString CMainApp::GetAppDataFolder()
{
    if (m_strAppDataFolder.isEmpty())
    {
        QString local;
        unsigned error = 0;
        if (shell::SHGetFolderPath(shell::SpecialFolder::LocalAppData, true, local, error))
        {
            // It holds the state file, whose entries name the user's
            // connections and files: private to the user.
            const QString folder = local + "/Velkora/OVADO61";
            const unsigned created = shell::CreatePrivateDirectory(folder);
            if (created == ERROR_SUCCESS || created == ERROR_ALREADY_EXISTS)
                m_strAppDataFolder = folder;
        }
    }
    return m_strAppDataFolder;
}

QString CMainApp::GetDesktopFolder()
{
    if (m_strDesktopFolder.isEmpty())
    {
        QString desktop;
        unsigned error = 0;
        if (shell::SHGetFolderPath(shell::SpecialFolder::Desktop, false, desktop, error))
            m_strDesktopFolder = desktop;
    }
    return m_strDesktopFolder;
}

BOOL ShouldOfferV5Import()
{
    CRegKey current;
    if (current.Open(HKEY_CURRENT_USER, kProfileKeyPath, KEY_READ) == ERROR_SUCCESS)
        return FALSE;
    CRegKey v5;
    return v5.Open(HKEY_CURRENT_USER, kV5ProfileKeyPath, KEY_READ) == ERROR_SUCCESS;
}

void OfferV5SettingsImport()
{
    Contained(
        []
        {
            CMainApp* app = GetMainApp();
            const QString v5Path = QString::fromLatin1(kV5ProfileKeyPath);
            const QString mainText = v5Path.mid(v5Path.lastIndexOf('\\') + 1) + " settings found.";
            const QString secondText = QStringLiteral(
                "Alternatively, from within the application, choose Tools > Settings > Import v5.0 "
                "Settings... from the main menu.");
            int answer = IDCANCEL;
            if (app && app->IsTaskDialogAvailable())
            {
                COVTaskDialog dialog(QString(), mainText, QString::fromLatin1(kProductTitle),
                                     TDCBF_CANCEL_BUTTON, secondText);
                dialog.SetMainIcon(TD_INFORMATION_ICON);
                dialog.AddCommandControl(QStringLiteral("&Import Now"), IDYES);
                dialog.SetDefaultCommandControl(IDCANCEL);
                dialog.SetDialogWidth(280);
                answer = dialog.DoModal(QApplication::activeWindow());
            }
            else
            {
                answer = AfxMessageBox(mainText + "\n\nDo you want to import them now?\n\n[" +
                                           secondText + "]",
                                       MB_YESNO | MB_ICONQUESTION);
            }
            if (answer == IDYES && app)
            {
                CImportFromV5Dlg dialog(nullptr, MakeImportFromV5Host(*app));
                dialog.m_bStartupImport = TRUE;
                dialog.DoModal();
            }
        });
}
