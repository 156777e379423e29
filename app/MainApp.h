// CMainApp: the one application object of the program. It owns everything
// that lives as long as the program: the main frame, the five recently used
// lists, the state file's data, the batch-mode state, cached folders, the
// handle quotas and the program-wide flags. InitInstance runs the start-up
// sequence, ExitInstance the exit sequence with the restart mechanism; the
// message-loop overrides contain every exception so that none ends the
// program, and DoMessageBox is the one path of every message box.
//
// Saving rule: the state file and the recently used lists are saved only
// while neither m_bSuppressSaving nor m_bBatchExecute is set; every saver
// tests IsSavingAllowed itself.
//
// Everything here runs on the user-interface thread. Worker threads may
// read m_bBatchExecute, m_bBatchTimestamp and m_dtBatchStart, which are
// written only before any query window exists.
#pragma once

#include "app/MruFileManager.h"
#include "app/StateFile.h"
#include "common/ProductInfo.h"
#include "dialogs/SettingsFile.h"
#include "platform/ui/WinApp.h"
#include "results/ExportOptions.h"

#include <QDateTime>
#include <QFile>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <memory>

class CBatchCommandLineInfo;
class CChildFrame;
class CDocument;
class CMainFrame;
class CMultiDocTemplate;
class CSingleInstance;

class CMainApp : public CWinApp
{
public:
    CMainApp();
    ~CMainApp() override;

    BOOL InitInstance() override;
    int ExitInstance() override;

    // Message loop and failure containment.
    BOOL PumpMessage() override;
    BOOL OnIdle(LONG lCount) override;
    LRESULT ProcessWndProcException(std::exception_ptr e, const MSG* pMsg) override;
    int DoMessageBox(const QString& prompt, UINT nType, UINT nIDHelp) override;

    // Start-up services.
    BOOL CheckWindowsVersion();
    BOOL CheckInstalledComponents();
    // The companion files in the order they are tested; DRVINFO61 only when
    // the ODBC provider is available.
    QStringList CompanionFileNames() const;
    BOOL IsTaskDialogAvailable();
    void LocateInternetExplorer();
    void ReadHandleQuotas();
    void SetUpRecentLists();
    void PerformStartupItem();

    // The shell's open request, as a second start of the program hands it
    // over: [open("path")] opens the file (OpenFileFromShell); any other
    // command shows the usage text. FALSE when nothing was opened.
    BOOL OnDDECommand(const QString& command);

    // Command line and batch mode (MainAppCommandLine.cpp, MainAppBatch.cpp).
    // The dispatch of a start with arguments: batch mode, a lone file name
    // opened as the shell asks, or the usage text and the end (exit status
    // 2). Its answer is InitInstance's.
    BOOL ProcessCommandLine(const QStringList& arguments);
    // Shows the usage text after prefix (on standard error too) and marks
    // the run refused: exit status 2.
    void RefuseCommandLine(const QString& prefix);
    // A switch's value that batch mode cannot use: the message (on standard
    // error too) and exit status 2.
    void RefuseBatchSwitch(const QString& text, UINT icon);
    BOOL RunBatchMode(const CBatchCommandLineInfo& info);
    // The steps of RunBatchMode; each answers FALSE after it showed or
    // logged why the run cannot go on.
    // The -c switch's connection (a data link file's name or a string).
    BOOL ReadBatchConnection(const CBatchCommandLineInfo& info, QString& connection);
    // The files of -f, -e or -i, absolute, with -i's output switches; sets
    // m_bBatchExecute for -e and -i and starts the logged command line.
    BOOL ReadBatchFiles(const CBatchCommandLineInfo& info, QStringList& files,
                        ExportOptions& exportRecord, QString& commandLine);
    // Opens and locks the -g log (timestamped with -t, never through a
    // link) and writes its header; the log is held, neither emptied nor
    // written, until the run knows the databases its connections opened.
    BOOL OpenBatchLog(const CBatchCommandLineInfo& info, const QString& connection,
                      const QString& commandLine);
    // The log's header: start time, working folder, program and the
    // command line with the password blanked; logSwitchPath is -g's path.
    void WriteBatchLogHeader(const QString& connection, const QString& commandLine,
                             const QString& logSwitchPath);
    // Shows the main window and opens the run's windows with connection
    // (read from its data link file when it names one); a failure is noted
    // and, with nobody watching, closes the program. FALSE without a main
    // window.
    BOOL OpenBatchWindows(QString connection, const QStringList& files,
                          const ExportOptions& exportRecord);
    // The output switches of -i (-o, -k, -d, -nf, -q) checked and read into
    // exportRecord, their part of the logged command line appended to
    // commandLine; FALSE after the refusal was shown. Without -k and -d the
    // qualifier and delimiter are a double quote and a comma.
    BOOL ReadBatchOutput(const CBatchCommandLineInfo& info, const QString& input,
                         ExportOptions& exportRecord, QString& commandLine);
    // Opens one query window per file (the first with connection, each
    // later one like the window before it) and, in an executing run, starts
    // them; the document of the first window, or null.
    CDocument* OpenBatchFiles(const QString& connection, const QStringList& files,
                              const ExportOptions& exportRecord);
    // The output and the -g log of an executing run against the files of
    // the databases window's connection opened, as its driver names them,
    // by device and inode: called once the connection is open, before the
    // window opens its file or runs anything. One that is a database is
    // refused (status 2), the held log left as it was; else the held log is
    // released. False when refused.
    bool KeepBatchWritesOffDatabases(CChildFrame* window);
    // Appends text to the open batch log, unchanged; nothing when no log is
    // open. Never throws.
    void WriteBatchLog(const QString& text);
    // A failure of a command-line run: the text on standard error and, in an
    // "[Exception(s)]" block, in the log when it is open; exit status 1
    // (unless 2 was set).
    void NoteBatchFailure(const QString& text = QString());
    // A window of a command-line run that failed or was cancelled: exit
    // status 1 (unless 2 was set) and, in a run without a display or with a
    // log, its record once on standard error: the file it ran, its status
    // and the output that tells what failed (the batch log gets the record
    // from the window itself).
    void NoteBatchRunFailure(const QString& file, const QString& status, const QString& output);
    void InitBatchStartTime(const CBatchCommandLineInfo& info);
    // The connection string a data link file holds, or empty after the
    // failure was logged or shown.
    QString LoadBatchDataLinkFile(const QString& path);
    // The answer an unattended run gives to a dialog or message box it
    // cannot show: the choice that does nothing (OK, Cancel, No or Abort);
    // the text goes to standard error and, as a failure, to the log.
    int AnswerUnattended(const QString& text, UINT type);
    // Opens a file the shell asked for: with the active window's connection
    // (disconnected when that window is), or in a new window connected
    // through the Data Link Properties dialog when there is none.
    void OpenFileFromShell(const QString& path);

    // Opening files (MainAppOpen.cpp). The modes of the File menu's Open
    // commands: where the file chosen in the Open dialog opens.
    enum OpenMode
    {
        OpenModeActiveWindow = 0,      // the active window, or a new one (Data Link Properties)
        OpenModeCurrentConnection = 1, // a new window connected like the active one
        OpenModeChangedConnection = 2, // the active window's connection, offered for change
        OpenModeDataLink = 3,          // a new window through Data Link Properties
        OpenModeDataLinkFile = 4,      // a new window through a data link file
        OpenModeOdbcDataSources = 5,   // a new window through the ODBC data sources
        OpenModeOdbcDriver = 6,        // a new window with connectionString (a driver item)
        OpenModeConnectionString = 7,  // a new window through the connection-string dialog
        OpenModeDisconnected = 8,      // a new window opened disconnected
    };
    // Asks for a file and opens it as mode says; the document it is in, or
    // null. Failures other than the file's own are shown.
    CDocument* OpenFileWithMode(int mode, const QString& connectionString = QString());
    // Print Setup: after the printer check, the page setup of the
    // application's printer, kept for every later print.
    void OnFilePrintSetup();
    // The shell's and the recent file list's open: the file replaces the text
    // of the active window (after its save prompt), or opens in a new window
    // connected through the Data Link Properties dialog when there is none.
    // The same file unmodified is left as it is. Null on failure or cancel.
    CDocument* OpenDocumentFile(const QString& path);
    // A new window with the active window's connection offered for change;
    // null without an active window.
    CDocument* OpenFileWithActiveConnection(const QString& path);
    // The initial folder of the Open and Save As dialogs: the document's
    // folder (useDocumentFolder), the folder remembered for the window's
    // connection, "File Open Initial Dir", else GetDefaultFolder(true).
    QString GetFileDialogFolder(CChildFrame* window, bool useDocumentFolder);
    // The documents folder, else the desktop, else (allowTemp) the temporary one.
    QString GetDefaultFolder(bool allowTemp);
    // The openings of the recently used lists. Each clears m_bConnectRetried
    // first; the texts are empty when no connected window resulted.
    QString OpenRecentDataLink(const QString& connectionString);
    CChildFrame* OpenRecentDataLinkFile(const QString& path);
    QString OpenRecentOdbcDataSource(const QString& connectionString);
    QString OpenRecentDsnLessLogin(const QString& loginText);
    // Commands go to the five recently used lists first.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    // Cached folders: filled on first use; a failed lookup leaves the member
    // empty so the next call tries again. Paths have no trailing '/' except
    // the temporary folder's.
    QString GetProgramFolder();
    QString GetTempFolder();
    QString GetDocumentsFolder();
    QString GetAppDataFolder();
    QString GetDesktopFolder();

    // State file (aoefs.dat).
    void BuildStateFilePaths();
    BOOL ReadStateFile(QString& error);
    BOOL WriteStateFile(QString& error);
    void MigrateFolderLocations();
    void RemoveFolderLocation(QString& path, const QString& key);
    QString FindFolderLocation(const QString& key, const QString& caption);
    void SaveRecentLists();
    // Settings export and import (MainAppSettings.cpp). Saves the recent
    // lists, the main window's placement and the state file; TRUE without
    // writing while saving is not allowed, FALSE with a text when the state
    // file could not be written.
    BOOL SaveAllSettingsNow(QString& error);
    // What the settings file functions need of the program.
    SettingsFileHost MakeSettingsFileHost();
    // The folder of the automatic backup when none was remembered.
    QString GetSettingsBackupFolder();
    // After an import: the recently used lists and the state file read
    // again; keepStateLists keeps the folder locations and files with
    // connections held now (the version-5 import). False with a text when
    // the state file could not be read.
    bool ReloadAfterSettingsImport(QString& error, bool keepStateLists);

    bool IsSavingAllowed() const { return !m_bSuppressSaving && !m_bBatchExecute; }
    CMainFrame* GetMainFrame() const;

    // SIGTERM, SIGINT or SIGHUP (signalNumber), handled on the user-interface
    // thread: the main window closes as a user would close it; before it
    // exists, start-up stops: an open message box or dialog closes, no other
    // one opens, and InitInstance ends so that the exit path saves what it
    // may. A command-line run nobody watches (no display, or a log) is
    // stopped instead (StopBatchRun).
    void OnTerminationRequest(int signalNumber);
    // Ends a command-line run on a signal: the failure logged, every running
    // batch cancelled as the Cancel command does, without the question a
    // close asks, and the program closed once no window runs any more; from
    // then on nothing is asked, also with a display. A second signal while
    // that goes on ends the program at once (through the run-end guard).
    void StopBatchRun(CMainFrame* frame, int signalNumber);

    // Members, in the order the rest of the program knows them.
    bool m_bRestartPending = false;
    // The arguments after the program's name, as main() received them.
    QStringList m_commandLine;
    // A command-line run without a display: nobody can answer a dialog.
    bool m_bUnattended = false;
    // 0 every batch completed, 1 connecting or a batch failed, 2 the
    // command line was refused; what the program exits with.
    int m_nExitStatus = 0;
    QFile m_fileBatchLog;
    int m_bBatchExecute = 0;
    int m_bBatchLogOpen = 0;
    // The windows of a run that executes (-e or -i) are being opened.
    bool m_bOpeningBatchFiles = false;
    int m_bBatchTimestamp = 0;
    QDateTime m_dtBatchStart;
    int m_stBatchStartMilliseconds = 0;
    bool m_bSuppressSaving = false;
    bool m_bStopStartUp = false; // a termination signal came before the main window
    // A signal is stopping a command-line run: no batch starts any more, and
    // an unattended question whether to keep pending work is answered No.
    bool m_bTerminating = false;
    bool m_bConnectionStringAsTyped = false;
    int m_nExplorerTheme = 0;
    int m_nOpenConnections = 0;
    QString m_strStateFilePath;
    bool m_bOdbcProviderAvailable = false;
    bool m_bVistaOrLater = false;
    bool m_bConnectRetried = false;
    statefile::StateFileData m_state; // m_folderLocations, m_filesWithConnections, m_stateValues
    QStringList& m_folderLocations = m_state.folderLocations;
    QStringList& m_filesWithConnections = m_state.filesWithConnections;
    std::map<QString, QString>& m_stateValues = m_state.stateValues;
    int m_nFindState = 0;
    int m_bFindInFilesRunning = 0;
    QString m_strAdoVersion;
    CMruFileManager m_recentFiles;
    CMruFileManager m_recentDataLinks;
    CMruFileManager m_recentDataLinkFiles;
    CMruFileManager m_recentOdbcDataSources;
    CMruFileManager m_recentDsnLessLogins;
    std::unique_ptr<bool> m_pbLegacyInternetExplorer;
    int m_nIsWow64 = 0;
    int m_nTaskDialogSupport = 0;
    QString m_strProgramFolder;
    QString m_strTempFolder;
    QString m_strDocumentsFolder;
    QString m_strAppDataFolder;
    QString m_strDesktopFolder;
    std::uint32_t m_nUserHandleQuota = 10000;
    std::uint32_t m_nGdiHandleQuota = 10000;
    int m_bStateFileRead = 0;
    std::unique_ptr<CMultiDocTemplate> m_pDocTemplate; // query windows
    // Hears the open requests of later starts while the main frame exists.
    std::unique_ptr<CSingleInstance> m_pSingleInstance;

private:
    // The steps of InitInstance, in its order.
    // Answers every dialog and message box of an unattended run unseen.
    // After a signal (bAfterSignal) also with a display: nobody answers.
    void InstallUnattendedAnswerer(bool bAfterSignal = false);
    // Checks the system, the program's files and OLE; false after the failure was shown.
    bool CheckStartUpRequirements();
    // Opens the settings store and offers the import of older settings.
    void OpenSettingsStore();
    // Reads the state file and the settings the start-up needs.
    void ReadStartUpState();
    // Makes the query windows' template and the main frame; false when the frame cannot load.
    bool CreateMainWindow();
    // Listens for later starts' open requests when this start has no switches.
    void ListenForShellRequests();
    void RegisterOpenCommands();
    // The state file's failure, as a sentence for the user; empty when it
    // was written or was not to be.
    QString WriteStateFileAtExit();
    // Says what could not be saved at exit: standard error once a signal
    // ends the program (nobody may be there to answer), the run's failure in
    // an unattended run, else a message box.
    void TellExitSaveProblems(const QStringList& problems);
    void RestartIfPending();
};

// The application object, or null when there is none.
CMainApp* GetMainApp();

// A state file's text from a settings file, checked as the state file's
// reader takes it (SettingsFileHost::checkStateText).
bool CheckImportedStateText(const QByteArray& text, QByteArray& checked, QString& error);

// Registry-profile tests made before the profile key exists.
BOOL ShouldOfferV5Import();
void OfferV5SettingsImport();

// Long waits on the user-interface thread pump messages themselves; FALSE
// when the quit message arrived.
BOOL PumpMessagesUntilIdle();

// The guards called before every long operation; on false `message` says
// why and the caller shows it and does not start.
bool CheckGuiResourceUsage(CMainApp* app, QString& message);
bool CheckResourceUsage(QString& message, CMainApp* app);

// The text of the exception being handled (call inside a catch): its
// message, or the last error's text, or "An unknown error has occurred.".
QString HandledExceptionText();

// The usage text of the command line, tabs as 12 blanks.
QString CommandLineUsageText();
// Shows prefix followed by the command-line usage text.
void ShowCommandLineUsage(const QString& prefix);

// Posts WM_CLOSE to the main frame at most once in the program's life.
void PostCloseOnce(CMainFrame* frame);

// TRUE when the window exists and is enabled.
BOOL IsWindowAliveAndEnabled(CWnd* window);
