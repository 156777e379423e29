// CMainFrame: the one main window of the program, an MDI frame hosting
// every query window. It owns the status bar with the connection and window
// counts, the MDI client area, the environment and find options that query
// windows read, the fonts shared by all query windows, and the menus. Its
// window placement ("WindowPos") and the fonts in the registry are formats
// that other parts of the program share.
//
// UI thread only. The frame belongs to its widget tree: the application
// keeps a pointer in m_pMainWnd, and the widget is deleted when the window
// closes for good.
#pragma once

#include "app/Resource.h"
#include "app/WindowPlacement.h"
#include "common/ResourceList.h"
#include "platform/com/ComTypes.h"
#include "platform/ui/Commands.h"
#include "platform/ui/FrameWnd.h"
#include "platform/ui/LogFont.h"
#include "platform/ui/OVStatusBar.h"
#include "querywindow/ProgramHost.h"

#include <QFont>
#include <QList>
#include <QMainWindow>
#include <QMdiArea>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <list>
#include <map>
#include <memory>
#include <vector>

class CChildFrame;
class CGoToLineDlg;
class QTimer;
class CMainApp;
class CMainFrame;
class CMultiDocTemplate;
class COrvaneDoc;
class CSchemaPropertiesSheet;
class QDragEnterEvent;
class QDropEvent;
class QMenu;

// The document template of query windows: document COrvaneDoc, frame
// CChildFrame, view CQryView, resource 129.
std::unique_ptr<CMultiDocTemplate> CreateQueryDocTemplate();

// Connection-string helpers of the connection commands
// (MainFrameNewQuery.cpp). Matching is case-sensitive unless said.

// A driver name becomes the DSN-less string
// Provider=MSDASQL;Persist Security Info=False;Extended Properties="DRIVER={name}",
// '}' doubled in the braces and the quotes chosen and doubled as the
// connection-string grammar needs; a text holding "PROVIDER=" or "DRIVER="
// comes back unchanged.
QString BuildConnectionString(const QString& text);
// Reads a data link file's connection string, trimmed; empty when it names
// no provider. Throws std::runtime_error for a missing file and _com_error
// for one that cannot be read.
HRESULT LoadDataLinkFile(const QString& path, QString& connectionString);

// The MDI client area: a grey background with the product's mark in its
// lower right corner.
// Window states over all query windows of a main frame (MainFrameAllWindows.cpp).
// TRUE when a window of the list is in at least one selected state; null
// frames and entries count as none, and a failure while looking answers
// FALSE.
BOOL AnyQueryWindowInState(CMainFrame* mainFrame, BOOL bRunning, BOOL bPendingTransaction,
                           BOOL bFindInFiles, BOOL bDisconnected, BOOL bIconic, BOOL bCanceled,
                           BOOL bConnected);
// ArrangeWindowsByState, run a second time when the first pass restored a
// minimised window; nothing for a null frame.
void ArrangeQueryWindows(CMainFrame* mainFrame, BOOL bRunning, BOOL bPendingTransaction,
                         BOOL bFindInFiles, BOOL bDisconnected, BOOL bCanceled, BOOL bConnected,
                         BOOL bCascade);
// Brings the window's sub-window to the top, shown maximised or normal.
void ShowWindowOnTop(CChildFrame* window, BOOL bMaximize);
// ShowMinimizedWindows, run a second time when the first pass restored a
// minimised window; nothing for a null frame.
void RestoreAndCascadeQueryWindows(CMainFrame* mainFrame);

class CMdiClientWnd : public QMdiArea
{
public:
    explicit CMdiClientWnd(QWidget* parent);

    bool LoadBackground(); // FALSE when the mark cannot be made
    bool m_bHighDpi = false;
    QPixmap m_bmpBackground;

protected:
    void paintEvent(QPaintEvent* event) override;
    // The frame's client menu on the background; a window's panes keep
    // their own menus.
    void contextMenuEvent(QContextMenuEvent* event) override;
};

class CMainFrame : public QMainWindow, public CFrameWnd, public CProgramHost
{
public:
    CMainFrame();
    ~CMainFrame() override;

    // Builds the frame's menus and runs its creation; FALSE when creation
    // failed (the frame is then unusable and the caller deletes it).
    BOOL LoadFrame(int nIDResource);

    CFrameWnd* GetActiveFrame() override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    // Takes the user-interface font from a query window's pane once, for
    // result grids when no grid font is stored.
    void InitUIFont(QWidget* pane) override;

    // Placement.
    BOOL ReadWindowPlacement(WINDOWPLACEMENT* placement) const;
    void WriteWindowPlacement();
    void RestoreWindowPlacement(UINT show);

    // Status text of the message pane, remembered for the find operations.
    void SetStatusText(const QString& text);

    // What the results panes reach of the main window and the application
    // (MainFrameResultHost.cpp).
    QFont& GetResultsTextFont() override;
    void SetStatusMessage(const QString& text) override;
    void SetStatusPaneText(const QString& text) override;
    bool IsCreatingQueryWindow() const override;
    CCommandManager& GetCommandManager() override;
    bool CheckResources(QString& refusal) override;
    QString GetDocumentsFolder() override;
    void RepaintMainWindow() override;
    // The find settings and dialogs the panes share (MainFrameResultFind.cpp).
    GridFindSettings GetGridFindSettings() const override;
    void SetGridFindSettings(const GridFindSettings& settings) override;
    bool RunGridFindDialog(QWidget* pOwner, const QString& strCellText,
                           GridFindSettings& settings) override;
    TextFindRequest GetTextFindState() const override;
    void SetTextFindState(const TextFindRequest& request) override;
    bool ActivateTextFindDialog(QWidget* pPane) override;
    bool CreateTextFindDialog(QWidget* pPane, const QString& strFind,
                              std::function<void(const TextFindRequest&)> onFindNext) override;
    void CloseTextFindDialog() override;
    bool GetTextFindDialog(TextFindRequest& request, bool& bFindOnly) const override;
    void SetTextFindDialogDirection(bool bDown) override;
    std::vector<CResultView*> GetResultViews() override;
    void SetGridFont(const LOGFONT& logFont, int nSize) override;

    // What a query window reaches of the program (MainFrameProgramHost.cpp;
    // OnQueryWindowDeactivated beside the Window menu in MainFrameMenus.cpp).
    std::vector<CChildFrame*> GetQueryWindows() const override;
    CMDIChildWnd* GetActiveQueryWindow() override;
    void RemoveQueryWindow(CChildFrame* window) override;
    void OnQueryWindowDeactivated(CMDIChildWnd* window) override;
    bool IsActivationSettled() const override;
    void SetActivationSettled(bool bSettled) override;
    void CascadeQueryWindows() override;
    void AppendQueryWindowItems(QMenu* popup, int nStart) override;
    bool AnyQueryWindowInState(const QueryWindowStates& states) override;
    void ArrangeQueryWindows(const QueryWindowStates& states) override;
    void NewWindowWithChangedAttributes(const QString& connectionString) override;
    void NewWindowDisconnected() override;
    CChildFrame* OpenFileWithChangedConnection(const QString& file) override;
    CChildFrame* OpenFileDisconnected(const QString& file) override;
    void SetQueryWindowCreateError(const QString& text) override;
    void OnQueryWindowConnected(CChildFrame* window) override;
    PendingConnectionFacts GetPendingConnection() const override;
    void ClearConnectionStringAsTyped() override;
    void SetConnectRetried(bool bRetried) override;
    int GetOpenConnectionCount() const override;
    QString GetAdoVersion() const override;
    void SetAdoVersion(const QString& version) override;
    // The connection-string dialog's drivers, data link files and routed
    // commands, answered by this frame (MainFrameStringSources.cpp).
    CConnectionStringSources* GetConnectionStringSources() override;
    void RememberFileConnection(const QString& path, const QString& caption,
                                const QString& connectionString) override;
    QWidget* GetMainWidget() override;
    bool IsMainWindowEnabled() const override;
    bool IsMainWindowMinimized() const override;
    void EnableAndActivateMainWindow() override;
    void CloseProgram() override;
    bool IsHighDpi() const override;
    GridFontFacts GetGridFont() const override;
    void FillDriverMenu(OdbcDriverMenu which, QMenu* popup) override;
    bool CheckGuiResources(QString& refusal) override;
    void SuppressSaving() override;
    bool DisplaysInfoMessages() const override;
    bool DisplaysDisconnectPrompt() const override;
    void SetDisplayDisconnectPrompt(bool bDisplay) override;
    bool IsOdbcProviderAvailable() const override;
    bool IsTaskDialogAvailable() override;
    QString GetProgramFolder() override;
    bool IsBatchLogOpen() const override;
    bool IsCommandLineRun() const override;
    void WriteBatchLog(const QString& text) override;
    void NoteBatchFailure(const QString& text) override;
    void NoteBatchRunFailure(const QString& file, const QString& status,
                             const QString& output) override;
    SchemaFindOptions GetSchemaFindOptions() const override;
    void StoreSchemaFindOptions(const SchemaFindOptions& options) override;
    QFont& GetSharedExplorerFont() override { return m_fontExplorer; }
    QFont& GetSharedEditorFont() override { return m_fontEditor; }
    QString GetFixedFontFace() const override { return m_strConsolasFace; }
    bool PopulatesFindWhat() const override { return m_bPopulateFindWhat != 0; }
    TextFindSettings GetTextFindSettings() const override;
    // Go to Line: opens the one Go To dialog, or gives it the focus.
    void OnGoToLine();
    // Stop Find in Files from the program's own command (the toolbar of
    // any window): stops the search of whichever window runs one, the
    // active window or not; offered while a search runs.
    void OnStopFindInFiles();
    void OnUpdateStopFindInFiles(CCmdUI* pCmdUI);
    bool IsVistaOrLater() const override;
    bool HasStateValues() const override;
    QString GetStateValue(const QString& key) const override;
    void SetStateValue(const QString& key, const QString& value) override;
    void AddRecentFile(const QString& path) override;
    void RememberFileFolder(const QString& path, const QString& caption) override;
    QString FindFolderLocation(const QString& key, const QString& caption) override;
    void SetConnectionStringAsTyped(bool bTyped) override;
    void CascadeSubWindows() override;

    // The counts pane: "Connections: %d; Windows: %d".
    void UpdateCountsPane();
    void OnUpdateFrameTitle(BOOL bAddToTitle) override;
    QString GetMessageString(UINT nID) const override;

    // Query windows (MainFrameQueryWindows.cpp). A null or empty text stands
    // for "none". Connects the new window unless bDisconnected (a window
    // without a string connects through the Data Link Properties dialog);
    // answers the window, or null when it could not be made or connected
    // (the window is then destroyed) or when its file failed to open (the
    // window then stays, and m_bOpenDocumentFailed is 1).
    CChildFrame* CreateQueryWindow(const QString& connectionString = QString(),
                                   const QString& file = QString(),
                                   const QString& catalog = QString(), BOOL bDisconnected = FALSE,
                                   BOOL bReconnect = FALSE, BOOL bChangeAttributes = FALSE);
    // After a window connected (new, reconnected or changed): records the
    // connection in the recently used lists unless bSkip, then clears the
    // pending-connection state.
    void OnConnected(CChildFrame* window, BOOL bSkip);
    // Clears the state of the connection being made.
    void ResetPendingConnection();
    // Counts the windows whose connection is open into the application's
    // m_nOpenConnections and shows the counts.
    void UpdateConnectionCount() override;

    // Work on all query windows at once (MainFrameAllWindows.cpp). Each
    // catches its own failures; the list is walked in order and the first
    // window that fails is brought forward.
    // Restores a minimised window, shows it on top (maximised like the
    // active one) and activates it; nothing for null.
    void ActivateQueryWindow(CChildFrame* window);
    // Commits (bCommit) or rolls back the pending transaction of every
    // window, beginning the next one in each; stops at the first failure.
    void EndAllTransactions(BOOL bCommit) override;
    // Reconnect All (bReconnect) or Disconnect All, after asking about
    // pending transactions (Cancel ends it). Reconnect All first reconnects
    // the windows that have a connection string, then those that have none
    // (their provider asks for the connection).
    void ReconnectOrDisconnectAll(BOOL bReconnect) override;
    // Shows the windows in the first selected state normal and on top,
    // minimises the others, activates the last one shown and, with
    // bCascade, cascades. changed: a minimised window was restored.
    // Shows every minimised window (maximised like the active one, or
    // normal), then the active one on top, and cascades them. changed: a
    // minimised window was restored.
    void ShowMinimizedWindows(BOOL& changed) override;
    void ArrangeWindowsByState(BOOL bRunning, BOOL bPendingTransaction, BOOL bFindInFiles,
                               BOOL bDisconnected, BOOL bCanceled, BOOL bConnected, BOOL bCascade,
                               BOOL& changed);

    // The Window menu's commands over all windows
    // (MainFrameWindowCommands.cpp). Each catches its own failures.
    // TRUE when a window of the kind exists: 0, a cancel in progress (a
    // running batch whose cancel was asked for); 1, a run going on (a batch
    // not being cancelled, or a Find in Files search not being stopped).
    // With bActivate the first such window in list order is activated.
    BOOL FindBusyWindow(int nKind, BOOL bActivate);
    // Cancels every running batch and stops every Find in Files search.
    void CancelAllRuns();
    // Activates the window maximised when the active one is, else normal.
    void ActivateLikeActive(CChildFrame* window);
    // Closes the active window, then the one that becomes active, and so
    // on, each through its own close and questions: every window with
    // bAll, else only idle ones. TRUE when no window is left; FALSE when
    // the active window stayed open (it refused, or is busy). With bAll and
    // any run or cancel going on, TRUE at once with nothing closed.
    BOOL CloseActiveWindows(BOOL bAll);
    // Close All: asks once about running work (Cancel ends it, Yes cancels
    // it) and once about pending transactions (Cancel ends it, Yes commits
    // and No rolls back at once), then closes the windows one by one from
    // the active one, each asking its own questions; the first window that
    // refuses ends the closing and stays with the windows not reached.
    // Windows still busy stay open and are shown.
    void OnCloseAll();
    void OnWindowNext();
    void OnWindowPrevious();
    void OnWindowCascade();
    void OnWindowTileHorz();
    void OnWindowTileVert();
    void OnWindowArrange();
    // The Window List dialog; a failure in it is shown in a message box.
    void ShowWindowList();

    // The connection commands (MainFrameNewQuery.cpp).
    void OnNewQueryDataLink();
    void OnNewQueryFromDataLinkFile();
    void OnNewQueryOdbc();
    void OnNewQueryConnectionString();
    void OnNewQueryDisconnected();
    void OnNewQueryOdbcDriver(UINT nID);
    void OnOpenFileOdbcDriver(UINT nID);
    void OnCloseWindowAndConnection();
    void OnOpenFilesWithConnection();
    // Tools > Settings (MainFrameSettings.cpp): the three commands, enabled
    // while settings may be saved, and the restart an import offers.
    void RegisterSettingsCommands();
    void OnExportSettings();
    void OnImportSettings();
    void OnImportV5Settings();
    void OnUpdateSettingsCommands(CCmdUI* pCmdUI);
    int AskRestartAfterImport();
    void OfferRestartAfterImport();
    // Tools > Options > Object Explorer (MainFrameExplorerOptions.cpp).
    void OnOptionsObjectExplorer();
    // Tools > Options > Results...: the dialog, and after OK its values
    // pushed into every open window and stored.
    void OnOptionsResults();
    // Tools > Options > Editor, Environment and Recently Used Lists, and
    // Tools > Customize > Application Startup (MainFrameOptions.cpp). Editor
    // and Environment push their values into every open window before
    // storing them; a window that fails ends the walk unstored.
    void OnOptionsEditor();
    void OnOptionsEnvironment();
    void OnOptionsRecentLists();
    void OnOptionsApplicationStartup();
    // Tools > Options > New Connections... (MainFrameConnectionOptions.cpp).
    void OnOptionsNewConnections();
    // Opens a window connected by a data link file, asking for the file when
    // path is empty; file, when given, is loaded into the window. Reports
    // its own failures; answers the window or null.
    CChildFrame* NewQueryFromDataLinkFile(const QString& path, const QString& file = QString());
    // The Open dialog for data link files; empty when cancelled.
    QString ChooseDataLinkFile();
    // The "Connection String - Connect" dialog for a new window; answers the
    // window it made, or null.
    CChildFrame* NewQueryFromConnectionString(const QString& connectionString);
    // The connection string of a New Query driver item; empty for an id
    // that is not one.
    void GetOdbcDriverConnectionString(QString& connectionString, UINT nID);
    // Takes the ODBC driver named in a connection text into
    // m_strPendingDriverName.
    void ExtractDriverName(const QString& text);
    // The installed ODBC drivers as menu items, and a driver popup filled
    // from them the first time it opens.
    void BuildOdbcDriverMaps();
    void FillOdbcDriverMenu(const std::map<int, QString>& drivers, QMenu* popup);
    // A new window with the connection of source (its string, and the
    // database its catalog selector shows), loading file when given.
    CChildFrame* NewWindowWithCurrentConnection(CChildFrame* source, const QString& file) override;
    // Files dropped on the main window: the first opens in a new window
    // connected through the Data Link Properties dialog, the rest with that
    // window's connection.
    void OnDropFiles(const QStringList& files);
    // An open request from a second start of the program (the shell's DDE
    // command text, such as [open("path")]); carried out only while the
    // frame takes input. Answers 0.
    LRESULT OnDDEExecute(const QString& command);

    // The Tools menu's programs (MainFrameTools.cpp): the ODBC administrator
    // and the terminal in the program folder, under "Please wait..."; a
    // failure is shown with the error icon. The tools this desktop has no
    // counterpart for stay greyed, their tooltips saying why.
    void OnToolOdbcAdministrator();
    void OnToolCommandPrompt();

    // The Help menu (MainFrameHelp.cpp): the readme and its comments section,
    // the two web archives and the Resources links, opened in the browser
    // (only http, https, file and mailto links); a failure is shown with the
    // error icon.
    void OnHelpReadme();
    void OnHelpCommentsFeedback();
    void OnHelpArchive1();
    void OnHelpArchive2();
    // Organize Resources: its dialog; the menu is rebuilt when it next opens.
    void OnOrganizeResources();
    // A Resources item: the link with command id nID (from 47000).
    void OnResourceLink(UINT nID);
    // The stored General "SQL URLs" bytes; when the value is absent, the
    // default list, stored at once.
    QByteArray LoadResourceText();
    // Reads the stored list into m_resources; true when it holds a link.
    bool BuildResourceList();
    // The Resources popup as the Help menu opens: everything after its first
    // three items (Organize, a separator, the Archives submenu) goes, then a
    // separator and one item per stored link follow.
    void BuildResourceMenu(QMenu* popup);
    // The Resources links: command id (from 47000) -> name and address.
    std::map<int, CNameValueItem> m_resources;

    CCommandManager& Commands() { return m_commands; }
    // The menu of the shown menu bar titled title, or null.
    QMenu* GetFrameMenu(const QString& title) const;

    // Menus (MainFrameMenus.cpp). The menu bar holds the frame's own menus
    // while no query window is open and the query windows' menus (File,
    // Edit, View, Query, Tools, Window, Help) while one is; it follows the
    // windows as they open and close.
    void UpdateFrameMenu();
    BOOL IsQueryMenuShown() const;
    // Fills popup with one item per query window, from position nStart
    // (which replaces the "(Empty)" placeholder when 0), the active one
    // checked; with bConnectedOnly a disconnected window is left out but
    // keeps its number and id. With pParent the popup is first appended to
    // it as "&Open Connections".
    void BuildOpenConnectionsMenu(QMenu* pParent, QMenu* pPopup, int nStart, BOOL bConnectedOnly);
    // With the option "Display OC in CM" on: a separator and the
    // "&Open Connections" submenu of the connected windows at the end of a
    // context menu.
    void AppendOpenConnectionsMenu(QMenu* pMenu) override;
    // The context menu of the client area's background at where (global):
    // new query windows, files to open, the recently used connections, the
    // New Connections options, the window list and the open connections.
    // The items that need a query window are there only while one is
    // active; each item is the menu bar's command action.
    void ShowClientContextMenu(const QPoint& where);
    // Activates the window of item nID (65280 + its place in the list),
    // maximised like the active one; FALSE when there is none.
    BOOL OnOpenConnection(UINT nID);

    // Members the rest of the program reads and writes.
    bool m_bCreatingQueryWindow = false;
    QString m_strFrameCreateError;
    bool m_bUseActiveConnection = false;
    int m_bOpenDocumentFailed = 0;
    CChildFrame* m_pLastActiveBeyondNinth = nullptr;
    int m_bDisplayOpenConnections = 0;
    int m_bDisplayDisconnectPrompt = 1;
    int m_bPopulateFindWhat = 1;
    int m_bCloseFindDialog = 0;
    int m_bDisplayInfoMessages = 1;
    // The explorer search of every query window.
    QString m_strSchemaFind;
    int m_bSchemaFindWholeWord = 0;
    int m_bSchemaFindMatchCase = 0;
    int m_bSchemaFindColumns = 0;
    double m_dUIFontSize = 0;
    QString m_strUIFontFace;
    QString m_strConsolasFace;
    bool m_bOpeningDataLinkFile = false;
    QString m_strFindStatusText;
    int m_bActivationSettled = 1;
    QString m_strEditorFindText;
    int m_bEditorFindMatchCase = 0;
    int m_bEditorFindWholeWord = 0;
    QString m_strGridFindText;
    int m_bGridFindMatchCase = 0;
    int m_bGridFindEntireCell = 0;
    int m_bGridFindByRows = 1;
    QString m_strExplorerFindText;
    int m_bExplorerFindWholeWord = 0;
    int m_bExplorerFindMatchCase = 0;
    int m_bExplorerFindColumns = 0;
    QString m_strPendingDriverName;
    std::map<int, QString> m_newQueryDrivers;
    std::shared_ptr<CConnectionStringSources> m_pStringSources;
    friend class CMainFrameStringSources;
    std::map<int, QString> m_openFileDrivers;
    CMdiClientWnd* m_wndMDIClient = nullptr; // owned by the widget tree
    COVStatusBar m_wndStatusBar;
    QFont m_fontExplorer;
    QFont m_fontEditor;
    QFont m_fontResultsText;
    LOGFONT m_lfGrid{};
    int m_bGridFontBold = 0;
    QString m_strGridFontFace;
    int m_nGridFontSize = 0;
    std::list<CChildFrame*> m_queryWindows;
    // The Go To dialog while its window exists.
    QPointer<CGoToLineDlg> m_dlgGoToLine;
    CSchemaPropertiesSheet* m_pSchemaPropertiesSheet = nullptr;
    // A close the program asked for itself (a signal, the end of a
    // command-line run, a restart) is posted and not yet begun; while it or
    // any close is under way another is not posted. Both are cleared when
    // the close ends, whatever it ends in, so a refused or cancelled close
    // leaves the next one armed.
    bool m_bClosePosted = false;
    bool m_bCloseUnderWay = false;
    QString m_strCommitPrompt;
    QString m_strDriverNewQueryPrompt;
    QString m_strDriverOpenFilePrompt;
    int m_nCountsPaneWidth = 173;
    QString m_strCountsText;

protected:
    int OnCreate() override;
    // Query windows that outlive the frame's list must not reach back.
    void DetachQueryWindows();
    void closeEvent(QCloseEvent* event) override;
    // Shows the prompt of the command under the pointer in the message pane.
    bool event(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // The template, document and window of one query window's creation.
    struct NewQueryWindow;
    // Tells the status bar a connection is coming and repaints before the wait.
    void AnnounceNewQueryWindow(BOOL bDisconnected);
    // Makes the document and window from the program's template, telling the user on failure.
    bool MakeQueryWindowFrame(CMainApp* app, NewQueryWindow& created);
    // Connects a new window, destroying it when the connect fails.
    bool ConnectNewQueryWindow(CChildFrame* window, const QString& connectionString,
                               const QString& catalog, BOOL bReconnect, BOOL bChangeAttributes);
    // Titles, lays out and shows a new window and adds it to the window list.
    void ShowNewQueryWindow(const NewQueryWindow& created, BOOL bDisconnected);
    // Loads the file a new window was opened for, recording a failure.
    bool OpenFileInNewQueryWindow(COrvaneDoc* pDoc, const QString& file);
    void BuildMenus();
    void BuildQueryMenu();
    void UpdateWindowMenuItems(QMenu* pWindowMenu);
    QList<QMenu*> m_frameMenus;
    QList<QMenu*> m_queryMenus;
    void RegisterConnectionCommands();
    void RegisterWindowCommands();
    void RegisterToolAndHelpCommands();
    // Closes every idle window in list order, each through its own close;
    // the first one that stays open (it refused) ends the walk and comes
    // back; null when every idle window closed.
    CChildFrame* CloseIdleWindows();
    // The window the main title names while its close asks its questions,
    // when that is not the active one; null: the active one.
    QPointer<CChildFrame> m_pTitledWindow;
    // The program's own close, which shows no refusal, left windows whose
    // cancel is under way: it comes again once no cancel is (each has a
    // bound). A user's close during a cancel is refused and not kept.
    void CloseAgainAfterCancels();
    // The close under way was asked by the program itself, not the user.
    bool m_bClosingForProgram = false;
    QPointer<QTimer> m_cancelsWatch;
    CCommandManager m_commands;
    // The message pane's text while a command's prompt stands in it.
    QString m_strTextBeforePrompt;
    bool m_bShowingPrompt = false;
};
