// CChildFrame: the frame of one query window and the hub of everything in
// it. It owns the window's single ADO connection and the facts read from
// it, the DBMS flags, a copy of the per-window options, the run state of
// query execution, the batch queue, the messages and text results, the
// result grids, the three panes in two hideable splitters, the window's
// toolbar, catalog selector and status bar, the parameter records of its
// worker threads and the window lock.
//
// The window's state (CChildFrameState) is a private base: other code
// reaches the window through the methods below and the host interfaces it
// implements, never through its members; the window reaches the program
// only through the host it was made with (CProgramHost). The frame lives on
// the user-interface thread, which runs every method here; what workers
// share with it, and under which lock, ChildFrameState.h says.
//
// Made by the query windows' document template (CreateObject), which the
// program gives its host; the constructor throws only when the window lock
// cannot be made, and no window is then created. The frame belongs to its
// MDI sub-window; it is destroyed through DestroyWindow and leaves the
// program's window list then. Opening and closing the connection, running queries, the catalog
// selector and the window's commands are implemented in files of their own
// as those features come.
#pragma once

#include "common/CommandIds.h"
#include "common/SchemaObjectInfo.h"
#include "dialogs/GoToLineDlg.h"
#include "editor/EditorHost.h"
#include "execution/BatchWindow.h"
#include "execution/WorkerHost.h"
#include "execution/WorkerParams.h"
#include "explorer/ExplorerHost.h"
#include "platform/ado/DriverCall.h"
#include "platform/ado/Variant.h"
#include "platform/com/ComTypes.h"
#include "platform/ui/MDIChildWnd.h"
#include "platform/ui/ReBar.h"
#include "querywindow/CFStatusBar.h"
#include "querywindow/CatalogComboBox.h"
#include "querywindow/CatalogQuestion.h"
#include "querywindow/ChildFrameState.h"
#include "querywindow/HideableSplitterWnd.h"
#include "querywindow/SafeCriticalSection.h"
#include "querywindow/WrappingToolBar.h"
#include "results/ResultViewHost.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <climits>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace ADODB
{
class Connection;
class Recordset;
class Command;
class Properties;
using ConnectionPtr = std::shared_ptr<Connection>;
using RecordsetPtr = std::shared_ptr<Recordset>;
using CommandPtr = std::shared_ptr<Command>;
using PropertiesPtr = std::shared_ptr<Properties>;
} // namespace ADODB

class CChildFrame;
struct ConnectionCaptionFacts;
class CCmdUI;
class CConnectionEventsSink;
class CMSHFlexGrid;
class CProgramHost;
class CQryView;
class CResultView;
class CResultsOptionsDlg;
class CSchemaOptionsDlg;
class CSchemaView;
class QMenu;

// Status-bar indicator ids of a query window, in pane order.
constexpr int ID_INDICATOR_CONNECTION = 110;
constexpr int ID_INDICATOR_AUTOCOMMIT = 102;
constexpr int ID_INDICATOR_EXEC_TIME = 113;
constexpr int ID_INDICATOR_RESULT_INFO = 103;
constexpr int ID_INDICATOR_LINE_COL = 115;

// Control id of the catalog selector.
constexpr int IDC_CATALOG_COMBO = 1130;

class CChildFrame : public CMDIChildWnd,
                    public CWorkerHost,
                    public CBatchWindow,
                    public CResultViewHost,
                    public CExplorerHost,
                    public CEditorHost,
                    private CChildFrameState
{
    // Tests arrange and read the window's state directly, through this
    // one door (tests/support/ChildFrameStateAccess.h).
    friend struct ChildFrameStateAccess;
    // The window's own parts that run off its methods: the status bar's
    // owner-drawn pane, the splitter thread, the caption facts.
    friend class CCFStatusBar;
    friend void ClearPendingBatches(CChildFrame* pFrame);
    friend void SplitQueryBatchesThreadProc(CChildFrame* pFrame);
    friend ConnectionCaptionFacts GetConnectionCaptionFacts(const CChildFrame& window);

public:
    // Reads the window's options from the profile and resets the connection
    // state; throws when the window lock cannot be made. pProgramHost is how
    // the window reaches the program; without one (a window made alone) it
    // leaves out what it would ask of the program.
    explicit CChildFrame(CProgramHost* pProgramHost = nullptr);
    ~CChildFrame() override;

    // The document template's frame factory: a window of pProgramHost.
    static CMDIChildWnd* CreateObject(CProgramHost* pProgramHost);

    // What the workers reach of the window (ChildFrameWorkerHost.cpp); the
    // threading rules are CWorkerHost's.
    WorkerFacts GetWorkerFacts() const override;
    bool IsStopped() const override;
    bool IsCancelRequested() const override;
    bool WantsInfoMessages() const override;
    void SetCollectInfoMessages(bool bCollect) override;
    bool LockHost() override;
    void UnlockHost() override;
    COutputText& Messages() override;
    COutputText& TextResults() override;
    int NextErrorBatchNumber() override;
    void AddErrorBatch(const QString& taggedText, int nEditorPos) override;
    int& SavedResultSets() override;
    bool BatchHasMessages() const override;
    void SetBatchHasMessages() override;
    void SetBatchFailed() override;
    void WaitForCancelEnd() override;
    void AskAfterBatch(const QString& batch) override;
    void GetMemorySnapshot(QString& text) const override;
    CResultView* GetResultView() const override;
    CBatchWindow* GetBatchWindow() override;
    QObject* GetHostObject() override;

    // The workers' blocking requests, run on this thread (ChildFrameGrids.cpp,
    // ChildFrameSplit.cpp); the threading rules are CBatchWindow's.
    CMSHFlexGrid* OnCreateResultGrid(int nColumns) override;
    bool OnSetGridRows(long nRows, bool bShrinkAfterAbort) override;
    bool OnGridRedraw(CMSHFlexGrid* pGrid, bool bOn) override;
    // The splitter's first batch starts right after the answer.
    void OnRunFirstBatch(const QString& batch) override;
    void OnAbortBatch() override;

    // What the results pane reaches of the window
    // (ChildFrameResultHost.cpp).
    QString GetOutputCaption() const override;
    QString GetQueryText() const override;
    QString GetQuotePrefix() const override;
    QString GetQuoteSuffix() const override;
    bool IsConnectionOpen() const override;
    bool IsBatchRunning() const override;
    bool HasGridFatalError() const override;
    bool IsFillingGrid(const CMSHFlexGrid* pGrid) const override;
    bool AutoAdjustsColumnWidth() const override;
    CLockableWindow& GetWindowLock() override;
    bool HasMessages() override;
    void CancelBatch() override;
    void ShowMessages(int nSelStart, int nSelEnd) override;
    CCmdTarget* GetCommandTarget() override;
    void SetActivePane(CView* pView) override;
    void RestoreIfMinimized() override;
    void FocusWindow() override;
    void RepaintWindow() override;
    // The window shows a print preview of one of its panes.
    void SetPreviewMode(bool bPreview) override;

    // What the window's object explorer reaches of it and of the program
    // (ChildFrameExplorerHost.cpp); the threading rules are CExplorerHost's.
    ADODB::ConnectionPtr GetConnection() const override;
    bool CallExplorerDriver(std::function<void()> call) override;
    void OnReadLeftInDriver(std::function<bool()> ended) override;
    ExplorerFacts GetExplorerFacts() const override;
    void SetCanShowProcedureDefinition() override;
    bool IsWindowConnected() const override;
    bool IsDisconnected() const override;
    bool IsRunning() const override;
    bool IsCancelPending() const override;
    bool IsFindInFilesRunning() const override;
    bool IsExplorerVisible() const override;
    bool CanRunQuery() override;
    void RunQuery() override;
    void CancelRun() override;
    void ExecuteAndSave(const QString& name, const QString& title, int nFormat,
                        const QString& sql) override;
    bool IsResultsInText() const override;
    void SetResultsInText(bool bText) override;
    int GetMaxRecords() const override;
    void SetMaxRecords(int nRows) override;
    void SetBatchSeparator(const QString& separator) override;
    void SetDefinitionColumn(const QString& column) override;
    void PrepareDefinitionRun(const CSchemaObjectInfo& object, bool bProcedureRowset,
                              bool bFileDatabase) override;
    void RestoreWindow() override;
    void RefreshCatalogCaption() override;
    QWidget* GetDialogParent() override;
    bool HasEditor() const override;
    long GetEditorTextLength() const override;
    void AppendEditorText(const QString& text, int nUnselectedPrefix) override;
    void SetStatusText(const QString& text) override;
    void SetStatusPaneText(const QString& text) override;
    bool ExecuteCommand(UINT nID) override;
    SchemaFindOptions GetSchemaFindOptions() const override;
    void StoreSchemaFindOptions(const SchemaFindOptions& options) override;
    QFont GetExplorerFont() const override;
    void SetExplorerFont(const QFont& font) override;
    void ApplyExplorerFontToAllWindows() override;
    void AppendOpenConnectionsMenu(QMenu* pMenu) override;
    ExplorerSettings GetExplorerSettings() const override;
    bool HasStateValues() const override;
    QString GetStateValue(const QString& key) const override;
    void SetStateValue(const QString& key, const QString& value) override;
    bool CheckResources(QString& refusal) override;
    QWidget* GetProgramWindow() override;
    // The explorer takes the options of the Object Explorer options dialog;
    // a connected window hides or shows it as Hide says.
    void ApplyExplorerOptions(const CSchemaOptionsDlg& options);

    // What the editor and its document reach of the window and the program
    // (ChildFrameEditorHost.cpp); GetQueryText, SetActivePane and
    // RestoreIfMinimized above serve them too.
    EditorWindowFacts GetEditorWindowFacts() const override;
    CQryView* GetEditorView() const override;
    ConnectionCaptionFacts GetCaptionFacts() const override;
    bool TitleShowsDbms() const override;
    void RunWindowCommand(CView* pView, UINT nID) override;
    void EndTransactionAndBeginNext(bool bCommit) override;
    void ShowLineColumn(const QString& text) override;
    void ShowStatusText(const QString& text) override;
    TextFindSettings GetTextFindSettings() const override;
    QFont GetEditorFont() const override;
    void SetEditorFont(const QFont& font) override;
    void ApplyEditorFontToAllWindows(const QFont& font) override;
    QString GetFixedFontFace() const override;
    void AddToRecentFiles(const QString& path) override;
    void RememberFile(const QString& path) override;
    QString GetConnectionFileFolder() const override;
    QString GetProgramFolder() const override;
    QString GetDocumentsFolder() const override;
    QWidget* GetDialogOwner() const override;
    bool ReportToBatchLog(const QString& message) override;
    bool IsCommandLineRun() const override;
    void SaveAllQueries() override;
    bool OpenInNewWindow(const QString& file) override;

    // With bInitial while m_bCreated is 0, (re)reads the connection options;
    // otherwise clears every connection fact. Both ways the run flags they
    // share are cleared and the thread records reset.
    void ResetConnectionState(BOOL bInitial);
    void ResetThreadParams();
    void UpdateCollectInfoMessages() override;
    // The prompt of a command, as the main frame gives it.
    QString GetMessageString(UINT nID) const;

    // What the program reads of and asks of a window (app/).
    // A connection object whose last known state is open (what the open
    // connections count counts).
    BOOL HasOpenConnectionObject() const { return m_pConnection && m_nConnectionState == 1; }
    // Before the window is created: it starts without a connection.
    void SetStartsDisconnected(BOOL bDisconnected) { m_bDisconnected = bDisconnected ? 1 : 0; }
    // The window is made and connected (or deliberately not).
    void MarkCreated() { m_bCreated = 1; }
    // The window leaves the program's care (the program's main window goes
    // first): it asks nothing of the program from then on.
    void DetachFromProgram() { m_pProgramHost = nullptr; }
    CQryView* GetQryView() const { return m_pQryView; }
    CSchemaView* GetSchemaView() const { return m_pSchemaView; }
    // The connection string the window was opened with, and the same with
    // the password left out (empty when none was kept apart).
    QString GetConnectionString() const { return m_strConnectionString; }
    QString GetConnectionStringNoPassword() const { return m_strConnStringNoPassword; }
    // Whether the user typed the string the window was last opened with.
    bool IsConnectionStringTyped() const { return m_bOwnStringTyped; }
    // What the open connection object reports as its string now; empty
    // without a connection or when it cannot be read.
    QString GetOpenConnectionString() const;
    // The files of the databases the connection has open, as the DBMS
    // resolved their names when it opened them (SQLite's; none for a
    // server's DBMS or without a connection). Asked as the program's own
    // call (CallOwnDriver); nullopt when the DBMS could not answer.
    std::optional<QStringList> OpenedDatabaseFiles();
    // The data source's name, or the file data source's when there is none.
    QString GetDataSourceOrFileDsn() const
    {
        return m_strDataSource.isEmpty() ? m_strFileDsn : m_strDataSource;
    }
    // The database the catalog selector shows, when it is in use.
    QString GetSelectedCatalog() const;
    // What the recent-connection lists record of a new connection.
    struct RecentConnectionFacts
    {
        bool bMsdasqlProvider = false;
        QString providerFriendlyName;
        QString providerName;
        QString providerVersion;
        QString connStringNoPassword;
        QString extendedProperties;
        QString dataSourceEntry;
    };
    RecentConnectionFacts GetRecentConnectionFacts() const;
    // The first layout of a new window: the object explorer hidden, or the
    // look of a window opened without a connection.
    void HideObjectExplorerAtStart();
    void ShowAsDisconnected();
    // The unattended run's modes; its execute-and-save files, stamped with
    // the run's start when asked, and never written through a link.
    void SetBatchModes(BOOL bCloseMode, BOOL bRunMode);
    void SetUnattendedSaveRules(BOOL bTimestampedFileNames, const QDateTime& start,
                                int nMilliseconds);

    // Window states.
    BOOL CanCancel() const;
    BOOL IsConnectedAndIdle() const;
    BOOL HasPendingTransaction() const;
    BOOL IsQueryCanceled() const;
    BOOL IsFindInFilesWindow() const;
    // The window runs a Find in Files search (not merely shows one).
    BOOL IsFindInFilesRun() const { return m_bFindInFilesMode; }
    // The window is being destroyed; its panes may already be gone.
    BOOL IsDestroying() const { return m_bDestroying; }
    // The window was asked to close or is being destroyed.
    BOOL IsClosing() const { return m_bCloseRequested || m_bDestroying; }

    // Layout (ChildFrameLayout.cpp).
    void SetInitialPaneSizes(int cx, int cy);
    void SuspendObjectExplorer(BOOL bSuspend);
    void UpdateBars();
    // Gives the focus back to the window's active pane, only while this is
    // the main window's current query window.
    void RestoreFocus();
    void OnUpdateFrameTitle(BOOL bAddToTitle) override;
    void OnToggleObjectExplorer();
    void OnToggleOutput();
    BOOL CanToggleOutput() const;
    void ActivateEditorPane();
    void ActivateExplorerPane();
    // The results view becomes the active pane, its current grid cell or
    // its caret in view; never throws (ChildFramePanes.cpp).
    void RepaintOutput();
    // Next Pane and Previous Pane move the focus by the pane that has it.
    void OnNextPane();
    void OnPreviousPane();
    void OnUpdateNextPane(CCmdUI* pCmdUI);
    void SwitchPane(bool bNext);
    // Asks whether to reload the window's SQL file when another program
    // changed it since it was loaded or saved (ChildFrameFileCheck.cpp).
    void CheckFileChangedOutside();

    // Bars (ChildFrameBars.cpp).
    void SetExecTimePaneWidth();
    void OnToolbarDropDown(UINT nID, QMenu* pPopup);

    // Opening the connection (ChildFrameConnect.cpp). Connect is the one
    // entry of every caller: a new window, reconnect, change of attributes,
    // a switch of database. A null string means none (the Data Link
    // Properties dialog for a new connection). TRUE when the connection is
    // open; a failure is reported to the user (Retry offered) or to the
    // batch log, and Cancel in a prompt fails quietly. m_strPendingPassword
    // is handed to the Open of that call and emptied.
    BOOL Connect(const std::optional<QString>& connectionString,
                 const std::optional<QString>& initialCatalog, BOOL bReconnect,
                 BOOL bChangeAttributes, BOOL bAutomatic);
    BOOL OpenConnection(const std::optional<QString>& connectionString, BOOL bDsnLess, BOOL bRetry,
                        BOOL bReconnect, BOOL bChangeAttributes, BOOL bAutomatic);
    BOOL ConnectAndReport(const std::optional<QString>& connectionString, BOOL bDsnLess,
                          BOOL bReconnect, BOOL bChangeAttributes, BOOL bAutomatic);
    void SetConnectStatusText(BOOL bReconnect, BOOL bChangeAttributes, BOOL bAutomatic);
    void SetPromptProperty(BOOL bAlways);
    void RestoreAndActivate();
    void RecreateConnectionObject();
    HRESULT AdviseConnectionEvents();
    HRESULT UnadviseConnectionEvents();
    void GetTransactionInfoText();

    // Connection-string preparation (ChildFrameConnectionString.cpp).
    BOOL IsDb2DsnWithoutAlias(const std::optional<QString>& connectionString) const;
    void BuildMsdasqlDataSourceString(const std::optional<QString>& connectionString,
                                      QString& output);
    // The file-data-source rule of a reconnect that changes attributes: the
    // string to open, with bDsnLess recomputed.
    QString ApplyFileDataSourceRule(const QString& connectionString, BOOL& bDsnLess) const;
    void ReopenMySqlWithDatabase(HRESULT& hr);
    // The "Extended Properties" a connection object reads from the string,
    // without opening it; empty on any failure.
    static QString GetExtendedPropertiesOf(const QString& connectionString);
    // The string to open through the Data Link Properties editor (IBM DB2).
    static BOOL NeedsIbmDb2Editor(const QString& connectionString);
    // Blanks the DSN= and DBALIAS= values of a DSN-less IBM DB2 string that
    // names an alias, so the driver asks for them; TRUE when the string
    // changed. Never for a string the user typed, which is used as typed.
    BOOL AdjustDb2ConnectionString(QString& connectionString) const;
    // A retried Open keeps the password the user types at the prompt.
    static QString ApplyRetryRewrite(const QString& connectionString);
    // Providers whose retry must not set the "Prompt" property.
    static BOOL IsRetryPromptExempt(const QString& connectionString);
    // "Provider=MSDASQL;Data Source=;Extended Properties="<odbcPart>"".
    static QString MakeMsdasqlDataSourceString(const QString& odbcPart);

    // Connection facts (ChildFrameFacts.cpp, ChildFrameSession.cpp, ChildFrameDescribe.cpp).
    // User-interface thread, once per open; every read is guarded, a fact
    // that cannot be read keeps its reset value, and nothing here reports
    // to the user.
    BOOL ReadConnectionProperties(const std::optional<QString>& initialCatalog,
                                  BOOL bChangeAttributes);
    void ReadLiteralInfo();
    int SetQuoteCharacters(int bUse);
    // The current connection's options (ChildFrameConnectionOptions.cpp).
    // The setters apply a value to the live connection or recordset and
    // remember it only when that succeeded; a failure is shown in an error
    // box and answers FALSE. SetCacheSize answers FALSE at once, silently,
    // while a batch runs.
    void OnConnectionOptions();
    BOOL SetCommandTimeout(int nSeconds);
    BOOL SetCacheSize(int nSize);
    int ProbeAsyncExecution();
    // The probe itself, on the thread of the program's own calls.
    static int ProbeAsyncExecutionOf(const ADODB::ConnectionPtr& connection);
    // Sets the DBMS flags, version flags and file-database flag from the
    // name, version and driver facts already read.
    void IdentifyDbms();
    // Replaces m_strDbmsVersion by the server's "select @@version" part.
    void ReadSybaseVersion();
    // The T-SQL family flag and the explorer's capability bytes, from the
    // DBMS flags; bytes are only raised.
    void DeriveCapabilities();
    // Follows SET QUOTED_IDENTIFIER / ANSI_DEFAULTS statements of SQL just
    // run on a T-SQL family server.
    void TrackSessionSettings(const QString& batchText);
    // The current catalog and server texts; again at each explorer refresh.
    void GetServerCatalogText();
    // The ODBC data source's recently-used entry and title.
    void ReadFileDsn();

    // Transactions (ChildFrameTransactions.cpp). With autocommit off the
    // window keeps one transaction open: a commit or rollback begins the
    // next one, and when that begin fails the window works in autocommit
    // mode and says so (flag, indicator, transaction text).
    BOOL BeginTransaction(BOOL bInteractive);
    // Commits (bCommit) or rolls back; a failure keeps both transaction
    // flags and, with bReport, is shown with the stop icon. With a time
    // (milliseconds), a driver that has not answered by then is given up
    // (m_bEndTransactionGivenUp): its call goes on on a thread of its own
    // and the connection must not be used again.
    BOOL EndTransaction(BOOL bCommit, BOOL bReport, int nWithinMilliseconds = 0);
    bool m_bEndTransactionGivenUp = false;
    BOOL EndAndBeginTransaction(BOOL bCommit);
    // Asked before an operation that drops the connection. TRUE lets it go
    // on: nothing pending, or the commit or rollback the user chose worked.
    // FALSE for Cancel, and when the chosen end failed (shown), so the
    // pending work stays with its connection.
    BOOL AskCommitPending();
    // Autocommit on, with reason and "Autocommit mode is on." as the
    // transaction text; no transaction is open.
    void SwitchToAutoCommit(const QString& reason);
    void OnCommitTransaction();
    void OnRollbackTransaction();
    void OnUpdateCommitTransaction(CCmdUI* pCmdUI);
    void OnCommitAll();
    void OnRollbackAll();
    void OnUpdateCommitAll(CCmdUI* pCmdUI);

    // Catalog selector and current database (ChildFrameCatalog.cpp).
    // All on the window's thread through m_pRecordset, between runs. A
    // database name never reaches SQL or a connection string bare: a "use"
    // quotes it as an identifier, the DATABASE= of a reconnect puts it in
    // ODBC braces.
    BOOL ListCatalogsBySql(std::vector<QString>& catalogs);
    BOOL ListCatalogsBySchema(std::vector<QString>& catalogs);
    // Fills the selector: the databases, "<Refresh>" last, the current one
    // selected; enables it exactly when a list was shown (the result).
    BOOL FillCatalogCombo(BOOL bNeedCurrentName);
    void ResetCatalogComboToRefresh();
    // The current database as the server says, empty when it cannot be
    // found; with bSync the connection's "Current Catalog" is set to it too,
    // and a name that cannot be set gives empty. Never throws.
    QString GetCurrentCatalogName(QString& name, BOOL bSync);
    // What the catalog questions need of the window, and the flags they
    // cleared taken back.
    CatalogQuestion CatalogQuestionNow() const;
    // Asks a catalog question as one of the program's own calls; false (and
    // answer untouched) when there is no connection or the call was given
    // up.
    struct CatalogAnswer;
    bool AskCatalogQuestion(const std::function<void(CatalogAnswer&)>& ask, CatalogAnswer& answer);
    void TakeCatalogFlags(const CatalogQuestion& question);
    // Shows catalogs in the selector with current selected (no driver call).
    BOOL ShowCatalogList(const std::vector<QString>& catalogs, QString current);
    QStringList ListedCatalogs() const;
    // After a run: takes the server's current database into
    // m_strCurrentCatalog and the selector; FALSE with errorText when the
    // selector cannot show it.
    BOOL SelectCurrentCatalog(QString& errorText);
    // The same with the name already known; a database the selector does
    // not list is shown from catalogs when given (no driver call), else
    // from a list asked for.
    BOOL SelectCatalogNamed(QString current, const std::optional<std::vector<QString>>& catalogs,
                            QString& errorText);
    BYTE HasCatalogChanged();
    // Throws the provider's error of a failed "use".
    HRESULT SwitchCatalog(const QString& name);
    BOOL TrySwitchCatalog(const QString& name);
    QString FormatCatalogPropertyValue(const QString& name);
    HRESULT SetCurrentCatalogProperty(const QString& name);
    BOOL SwitchCatalogByReconnect(const QString& name);
    // The current database selected in the selector (nothing selected when
    // it is not listed); ReselectCurrentCatalog also gives it the focus.
    void SelectCurrentCatalogItem();
    void ReselectCurrentCatalog();
    void UpdateTitle();
    void OnCatalogSelEndOk();
    void OnCatalogSelEndCancel();
    // The selector's keys (ChildFrameCatalogKeys.cpp): what a key pressed in
    // the closed selector does (a letter or digit selects the next database
    // starting with it, Shift+comma the next "<" item, F4 opens the list;
    // other keys give the focus back to the active pane, and Tab, Esc and
    // Ctrl+Break also restore the current database), and Alt+D.
    CatalogKey OnCatalogComboKey(const QKeyEvent& key);
    void OnFocusCatalogCombo();

    // New windows, disconnect and reconnect (ChildFrameReconnect.cpp).
    // A new window with this window's connection (and the database its
    // catalog selector shows), loading file when given; null when it could
    // not be made or connected.
    CChildFrame* NewWindowWithCurrentConnection(const QString& file = QString());
    // One new window per file, in order, stopping at the first that fails.
    void OpenDroppedFiles(const QStringList& files);
    void OnNewQueryWithCurrentConnection();
    void OnNewQueryWithChangedAttributes();
    // TRUE when the window is disconnected afterwards; FALSE when the user
    // kept the connection or a failure was shown. bQuiet: no texts on the
    // main frame's status bar.
    BOOL Disconnect(BOOL bQuiet);
    // TRUE when the window's connection is open afterwards. The connect
    // reports its own failures; the window then stays disconnected.
    BOOL Reconnect(BOOL bChangeAttributes, BOOL bAutomatic, BOOL bUseConnectionStringDialog);
    void OnDisconnect();
    void OnReconnect();
    void OnChangeAttributes();
    void OnChangeAttributesUsingConnectionString();
    void OnUpdateConnected(CCmdUI* pCmdUI);
    void OnUpdateReconnect(CCmdUI* pCmdUI);
    // Reconnect All and Disconnect All of the main frame; enabled while no
    // query window runs (Disconnect All also needs an open connection).
    void OnReconnectAll();
    void OnDisconnectAll();
    void OnUpdateReconnectAll(CCmdUI* pCmdUI);
    void OnUpdateDisconnectAll(CCmdUI* pCmdUI);
    // The messages collected while connecting become the messages pane's
    // text (ChildFrameConnectMessages.cpp); nothing without a results view
    // or without messages.
    void ShowPendingConnectMessages();

    // Closing the window (ChildFrameClose.cpp).
    // WM_CLOSE: refuses while work runs (asking to cancel it), asks about a
    // pending transaction, then lets the document's save question decide.
    void OnClose() override;
    // The questions of a close, asked before anything is done: the commit
    // question for pending work (nCommitAnswer IDYES or IDNO; 0 when none was
    // asked), then the document's save question (Yes saves at once). FALSE
    // when the user cancelled one or the save failed; the pending work is
    // then untouched and the caller resumes the window.
    BOOL AskCloseQuestions(int& nCommitAnswer);
    // The acts of a close whose questions were answered: the pending work
    // is committed or rolled back as answered, then the window is destroyed.
    // FALSE when the window stays (the commit or rollback failed and was
    // shown, so the work is not lost with the connection).
    BOOL CloseAsAnswered(int nCommitAnswer);
    // No work under way that a close must first ask about or wait for.
    BOOL IsIdleForClose() const;
    // After a refused close: the window goes on as before, with a new
    // transaction when it does not autocommit.
    void ResumeAfterCloseRefused();
    // Stops the window's threads. With bReleaseSends (the window goes): the
    // stop flag, a cancel of the running statement, and the end of the
    // window's handle, so a worker waiting in a sent message is answered at
    // once. Each thread is then given kThreadStopBoundMs to end. TRUE when
    // every thread ended; a thread still running is left to finish on its
    // own, and the window object then stays until it has (see OnDestroy).
    BOOL StopThreadsWithin(BOOL bReleaseSends);
    // The stop part of StopThreadsWithin: the window's handle ends (a worker
    // waiting in a sent message is answered at once) and, while work runs,
    // the stop flag is raised and the running statement cancelled.
    void RaiseStopForThreads();
    // Before any member or child window goes: stops every thread the window
    // still owns and waits for each to end, however long that takes (a
    // window deleted without being destroyed first, as when the main frame
    // goes with it).
    void StopAndJoinThreads();
    // Waits for every thread ParkThreadObject handed away to end.
    void WaitForParkedThreads();
    // At the end of the window's destruction: when a thread outlived the
    // bound, or the window holds many grids, the frame leaves its
    // sub-window (the user sees it go at once) and is deleted on this
    // thread once the last such thread has ended and its grids are gone.
    void KeepUntilThreadsEnd();
    static constexpr int kThreadStopBoundMs = 1000;
    // Hands a thread object to a thread of its own that joins it, and
    // returns at once: the window's thread never waits for a thread that
    // may be inside a driver. The window object stays until that thread
    // has ended (KeepUntilThreadsEnd). With bGivenUp the thread belongs to
    // a run whose connection was given up: it counts as a given-up driver
    // call until it ends, so the program's end does not wait for it.
    void ParkThreadObject(std::unique_ptr<std::jthread>& thread, bool bGivenUp = false);
    // Deletes the window's grids a few milliseconds of the event loop's
    // turn at a time, then the frame: thousands of grids deleted at once
    // stop the loop for seconds. Called once the frame has left its
    // sub-window and no thread of it runs.
    void TakeGridsDownThenDelete();
    // Grids a window deletes with itself at once; more go a slice at a time.
    static constexpr std::size_t kGridsDeletedAtOnce = 64;
    // The window's thread's time a slice of that deletion takes at most (at
    // least one grid goes a slice); a test sets it to 0 to see the slices.
    static inline int s_nGridSliceMs = 8;
    // The pause after each slice, in which the event loop is left to wait
    // for and handle whatever comes.
    static constexpr int kGridSlicePauseMs = 8;
    // A stand-in for the wait for one thread's end in StopThreadsWithin,
    // for tests: when set it is asked, with the time the thread is given,
    // instead of waiting, and the thread counts as outliving the bound
    // unless it answers true (only true for a thread that has ended). UI
    // thread only.
    static inline std::function<bool(std::chrono::milliseconds)> s_threadStopWaitForTest;

    // Closing and releasing the ADO objects (ChildFrameRelease.cpp); none of
    // these throws or reports anything. Cleanup (ChildFrameClose.cpp) stops
    // the window's work and releases its connection: with bReconnect FALSE
    // for the window's destruction, TRUE when the window stays to connect
    // again. CloseConnection hands the connection to a thread of its own
    // that closes and frees it (HandConnectionAway): the window never waits
    // for a server to answer its disconnect.
    void CloseConnection();
    void CloseRecordset();
    void ReleaseRecordset();
    void ReleaseCommand();
    void ReleaseConnection();
    void Cleanup(BOOL bReconnect);
    // Gives the connection, and the objects set aside in m_partingObjects,
    // to a thread of their own and forgets them: that thread drops the
    // objects, rolls the open transaction back (bRollBack), closes the
    // connection (bClose) and drops the window's reference to it. A driver
    // that never answers keeps only that thread. The connection's events no
    // longer reach the window. Never throws.
    void HandConnectionAway(BOOL bClose, BOOL bRollBack);
    // Objects on the connection that go with it when it is handed away
    // (recordsets, command, worker streams); freeing them may reach the
    // driver too.
    std::vector<std::shared_ptr<void>> m_partingObjects;

    // Result grids and the messages pane (ChildFrameGrids.cpp).
    // Go to Grid asks for a grid number (CGoToGridDlg) and shows that grid.
    void OnGoToGrid();
    void OnUpdateGoToGrid(CCmdUI* pCmdUI);
    // The window's grid keys: Ctrl+1 to Ctrl+4 (previous, next, first, last
    // grid) and, with more than one grid, Ctrl+D (Go to Grid), each run when
    // its update handler enables it. TRUE when the key is one of them.
    BOOL OnGridNavigationKey(int nKey, Qt::KeyboardModifiers modifiers);
    // bFromGridHandler: TRUE from the grid handlers, FALSE from
    // OnAbortBatch (UWM_ABORT_BATCH). Never throws.
    void AbortBatch(BOOL bFromGridHandler);
    // The memory report of the fatal grid errors and page-file refusals
    // into text, trimmed: the snapshot of the memory figures, or why they
    // could not be read. Any thread; never throws.
    static void FormatMemorySnapshot(QString& text);
    void DestroyResultGrids();
    // Hides the grids (but pKeep) where the pane's hidden grids wait.
    void HideResultGrids(CMSHFlexGrid* pKeep = nullptr);
    // Shows pGrid as grid number nNumber of the run; never throws.
    void ShowResultGrid(CMSHFlexGrid* pGrid, int nNumber);
    // Data rows to report for a grid: 0 for none; while the grid is being
    // filled, the rows fetched so far less one, read under m_lock.
    int GetGridRowCount(CMSHFlexGrid* pGrid);
    // The pane Go To Line acts on: the editor or the output text, the grid
    // shown, or nothing (the object explorer, no active pane).
    GoToLineTarget GetGoToLineTarget();
    // The row of pGrid has been fetched: always, unless a run still fills it.
    BOOL IsGridRowFetched(CMSHFlexGrid* pGrid, long nRow);
    // Shows the Messages pane with the messages so far. bRunEnded: the
    // run's workers have ended (the end of a run), so the pane may share
    // the messages rather than copy them.
    void ShowMessagesPane(bool bRunEnded = false);
    void SaveMessagesSelection();
    BOOL SelectBatchErrorInMessages();
    void OnToggleMessagesOrGrid();
    void OnPreviousResultGrid();
    void OnNextResultGrid();
    void OnFirstResultGrid();
    void OnLastResultGrid();
    // Shows grid nNumber, clamped to 1..count; nothing when there is none.
    void GoToGrid(int nNumber);

    // Query execution (ChildFrameExecute*.cpp). ExecuteQuery starts a run of
    // the editor's selection, or of its whole text: one batch, or the
    // splitter's batches when a separator is set, each opened
    // asynchronously or executed by its worker; the completion routine runs
    // the next batch or ends the run. A run that cannot start ends at once
    // as failed. Never throws.
    BOOL CanExecuteQuery();
    void ExecuteQuery(BOOL bFindInFiles = FALSE);

    // Find in Files (ChildFrameFindInFiles.cpp). The command (Ctrl+Shift+F)
    // asks for the search in its dialog and runs it through ExecuteQuery;
    // the search runs on a worker (CFindInFilesSearch) whose result lines
    // the window appends to its messages as they come, each one's file and
    // line going into the tag list. Stop (Esc, the Stop Find in Files
    // command, or a Yes to the question of a close) ends it at its next step.
    void OnFindInFiles();
    void OnUpdateFindInFiles(CCmdUI* pCmdUI);
    void OnStopFindInFiles();
    void OnUpdateStopFindInFiles(CCmdUI* pCmdUI);
    // Opens nothing: selects, in the editor, the next occurrence of the last
    // Find in Files text at line nLine (1-based) or below, word wrap off.
    void HighlightFindInFilesMatch(int nLine);
    // The start of a run once m_strQueryText holds its text: the splitter
    // (bSplit) or the one batch; a long editor text is read in slices
    // first, and a cancel meanwhile ends the run here.
    void ContinueQueryRun(BOOL bSplit);
    // Ends a run that could not start and shows why.
    void FailRunStart(const QString& errorText);
    void OnExecuteQuery();
    void OnUpdateExecuteQuery(CCmdUI* pCmdUI);
    void GetQueryText(QString& text);
    // The editor, or the document for a window nobody sees, holds text to run.
    bool HasQueryText() const;
    // nStart: where the batch begins in the run's text (m_strQueryText), -1
    // for a batch that is not part of it.
    BOOL ExecuteBatch(const QString& batch, qsizetype nStart = -1);
    BOOL StartBatchWorker(const ADODB::RecordsetPtr& recordset,
                          const ADODB::ConnectionPtr& connection,
                          const _variant_t& recordsAffected);
    void ResetOutput(BOOL bDestroyGrids);
    // The completion routine of every batch; wParam 1 when it failed.
    LRESULT OnGridBatchDone(WPARAM wParam, LPARAM lParam);
    void ShowCurrentResultGrid();
    // Any thread: the recordset a cancel interrupts, under m_lock.
    void SetExecutingRecordset(const ADODB::RecordsetPtr& recordset) override;
    // Whether the batch being started is opened on the window's recordset
    // with an asynchronous Open (the provider allows it and the batch is
    // ordinary SQL); its worker then only fetches.
    BOOL IsBatchOpenedAsynchronously() const override;
    // Stores the editor position of m_strBatchText: nStart (where it begins
    // in the run's text, -1 when it is no part of it) counted from
    // m_nEditorSearchPos, where the run's text begins in the editor. The
    // batch's text is never searched for.
    void LocateBatchInEditor(qsizetype nStart);
    // True when the editor's text came from a file whose lines end with
    // CR LF: its batches are sent with those line ends.
    bool BatchTakesCrLf() const;
    // The end of an asynchronous open, handed over by the events sink:
    // starts the batch's worker, or ends the batch as failed.
    void OnExecuteComplete(LONG nRecordsAffected, BOOL bFailed, const QString& errorText,
                           const ADODB::RecordsetPtr& recordset,
                           const ADODB::ConnectionPtr& connection) override;
    // The completion routine of the window's output mode (save, text or
    // grid) with wParam bError.
    void CompleteBatch(WPARAM bError);
    // The end of a command-line run in the batch log: the document's path,
    // the final status, the output, the status panes and the transaction
    // note (ChildFrameBatchRecord.cpp).
    void WriteBatchRunRecord();
    LRESULT OnTextBatchDone(WPARAM wParam, LPARAM lParam);
    LRESULT OnSaveBatchDone(WPARAM wParam, LPARAM lParam);
    // At the end of a successful execute-and-save run with a publish choice
    // whose file was written: starts the publishing thread (m_bPublishing)
    // and answers TRUE; the thread's done message ends the run. A thread
    // that cannot start fails the run with the reason as an error batch.
    BOOL StartPublishing();
    // Pane 0 of the status bar and its tooltip show text, kept in
    // m_strStatusText.
    void SetRunStatusText(const QString& text);
    // "Executing query batch..." or its save, publish or Find in Files form.
    QString RunStartStatusText() const;
    // Appends text to the run's output (text results in text mode, else the
    // messages) under m_lock, after a blank line when there is output.
    void AppendRunOutput(const QString& text);
    // End of a text-mode run: the text results into the results view and
    // the line (or saved result set) count as the output caption.
    void ShowTextResultsOfRun();
    // Settings that hold for one run go back: cache size, one-run
    // separator, save mode.
    void RestoreRunSettings();
    // The next batch of the run's queue, unless the run ends here; TRUE
    // when the queue gave one to run (it then ends through the completion
    // routine itself).
    BOOL RunNextQueuedBatch(WPARAM bError);
    // The steps of a run's end (OnGridBatchDone), in their order: the final
    // status text (and the no-output line of a run without output); the
    // output shown (text results, or the grid and the messages with the
    // batch error selected); the run flags cleared; a failed or cancelled
    // command-line run noted and its window kept in front; the one-run
    // options and the batch record reset; a command-line window closed when
    // nothing holds it open.
    void SetRunEndStatus(bool bStopped);
    void ShowRunOutput();
    void ClearRunState();
    void ReportCommandLineRunFailure(bool bStopped, bool bFailed);
    void ResetOneRunOptions();
    void CloseCommandLineWindowAfterRun();
    // After a run that may have switched the database: the catalog
    // selector, the title and the tracked session settings follow the
    // answer the worker brought (no driver call).
    void FollowCurrentDatabase();
    // As a batch's worker starts: what it asks the server after the batch
    // (nothing in a command-line window, which closes by itself after its
    // run; a server that stopped answering would keep the run alive).
    void PrepareAfterBatchAsk();
    // Once the worker has ended: its answer kept for the run's end.
    // false when the ask was given up: the connection has been given up
    // with it, and the window is disconnected.
    bool TakeAfterBatchAnswer();
    void RefreshCurrentDatabase();
    // Whether the run's text goes to the batch splitter (a separator is
    // set), and the splitter's start.
    BOOL UsesBatchSplitter() const;
    void StartBatchSplitter();

    // Batch splitting (ChildFrameSplit.cpp).
    // The end of splitting (wParam 1: it failed; lParam -1: no batch went
    // to the window) ends a run that got no batch.
    LRESULT OnSplitDone(WPARAM wParam, LPARAM lParam);
    // The next queued batch into batch; FALSE when none is to run. Short
    // resources drop the batches left with their text as a fatal error.
    // pStart gets where the batch begins in the run's text.
    BOOL PopNextBatch(QString& batch, qsizetype* pStart = nullptr);
    // Shows the grid of the batch just done, follows a database or session
    // setting the previous batch changed (the latter only when it did not
    // fail), then runs batch as ExecuteBatch does.
    BOOL RunNextBatch(const QString& batch, BOOL bPreviousError, qsizetype nStart = -1);

    // Execute and save (ChildFrameSave.cpp). Save mode lasts one run: its
    // batches run on the save worker, in results-in-text mode (switched on
    // for the run when it was off), and write one file per result set.
    // SetSaveMode takes the run's export choices and clears the time-stamp
    // request, which the command line sets afterwards when it wants one.
    void SetSaveMode(const ExportOptions& options);
    BOOL StartSaveWorker(const ADODB::RecordsetPtr& recordset,
                         const ADODB::ConnectionPtr& connection, const _variant_t& recordsAffected);
    // The commands: each asks for the file through the export dialog (its
    // format chosen first), then runs the query in save mode.
    void ExecuteAndSaveAs(int nFormat);
    // With pSql the explorer puts that statement into the editor on OK,
    // and it is what runs.
    void ExecuteAndSaveWithDialog(const QString& defaultName, const QString& title, int nFormat,
                                  const QString* pSql = nullptr);
    void OnExecuteAndSaveCsv();
    void OnExecuteAndSaveHtml();
    void OnExecuteAndSaveXml();
    void OnExecuteAndSaveAdtg();
    void OnUpdateExecuteAndSave(CCmdUI* pCmdUI);

    // Text results (ChildFrameText.cpp).
    // Results-in-text mode: the toggle warns once (task dialog, or a message
    // box where there is none) unless the user turned the warning off.
    void OnToggleResultsInText();
    void OnUpdateResultsInText(CCmdUI* pCmdUI);

    // Provider messages and error batches (ChildFrameErrors.cpp). The
    // error-batch list and the tag list are emptied at every run start; the
    // appends take m_lock and may come from any thread, the navigation runs
    // on the user-interface thread.
    void ResetErrorBatches();
    void ResetFileTags();
    // Any thread: appends the next error batch of the run, with the editor
    // position of the current batch's statement that begins nStatementStart
    // characters into it, to the text results (results-in-text mode) or the
    // messages.
    void AppendBatchError(const QString& text, long nStatementStart = 0) override;
    // Any thread: appends an untagged text (none: the system's last error
    // text) to the text results or the messages.
    void AppendFatalError(const std::optional<QString>& text = std::nullopt);
    // Whether the provider errors of the failed batch say the link to the
    // server is gone (the server ended the session, or the link failed).
    BOOL IsConnectionLost() const;
    // At the end of a run that lost its connection: the window becomes
    // disconnected, as Disconnect leaves it, so the next execution
    // reconnects instead of failing on the dead connection.
    void DisconnectLostConnection();
    // The editor position of the error batch whose tagged text this is (line
    // ends read as CR or LF), or -1; a found batch becomes the current one
    // and the starting point of stepping.
    int FindTagPosition(const QString& taggedText) override;
    // Shows an error batch: its line in the results view, its batch in the
    // editor.
    void GoToErrorBatch(const std::pair<QString, int>& entry);
    void GoToFileTag(const QString& tag);
    // "name (line): ", or the name alone after a files-only Find in Files.
    QString FormatFileTag(const QString& fileName, int nLine) const override;
    // A tag picked by the user in the output becomes the starting point of
    // stepping too.
    void AddFileTag(const QString& fileName, int nLine) override;
    bool HasErrorBatches() override;
    void SelectBatchInEditor(int nEditorPos, int nLine) override;
    bool IsFileNamesOnlyRun() const override { return m_bFindFileNamesOnly != 0; }
    bool OpenResultFile(const QString& path, int nLine) override;
    CResultView* OpenFileInNewWindow(ResultFileWindow kind, const QString& path) override;
    // The pane's font changes and Clear All (ChildFrameClearAll.cpp);
    // ShowLineColumn and IsFindInFilesRunning serve the pane too.
    void MarkGridMeasureStale() override;
    void ClearGridOutput() override;
    void ClearTextOutput() override;
    void FinishClearAll() override;
    // The window and its results pane take the Results options dialog's
    // values (the main frame stores them afterwards).
    void ApplyResultsOptions(const CResultsOptionsDlg& options);
    // Next / Previous Error Batch/Tag (F4, Shift+F4): error batches before
    // tags, wrapping round, with the starting point reported.
    void OnNextErrorOrTag();
    // One step of Next / Previous Error Batch/Tag.
    void StepErrorOrTag(bool bNext);
    void OnPreviousErrorOrTag();
    void OnUpdateNextOrPreviousErrorOrTag(CCmdUI* pCmdUI);

    // Cancel and execution time (ChildFrameCancel.cpp).
    // Cancel of the running query: while splitting just the stop flag;
    // otherwise a short cancel thread cancels the executing statement. TRUE
    // when a cancel was requested. Never throws.
    BOOL CancelQuery();
    void OnCancelQuery();
    void OnUpdateCancelQuery(CCmdUI* pCmdUI);
    // Any thread (the splitter and the workers, before their done message):
    // while a cancel was requested, waits until the cancel thread has ended.
    static void WaitForCancelToFinish(CChildFrame* pFrame);
    // Posted by the cancel thread as its last act.
    LRESULT OnCancelDone(WPARAM wParam, LPARAM lParam);
    // The exec-time pane: reset (and with bStart the 1-second timer started),
    // refreshed with a text or with the time since the start, the timer
    // stopped, the ms accuracy option switched.
    void ResetExecTime(BOOL bStart);
    void UpdateExecTime(const std::optional<QString>& text = std::nullopt);
    void StopExecTimer();
    void SetMsAccuracy(BOOL bOn);
    // "Exec time: [d day(s) ]hh:mm:ss" for dwElapsed milliseconds, with the
    // ".mmm" fraction appended (and left in fraction) with bMsAccuracy.
    static QString FormatExecTime(DWORD dwElapsed, BOOL bMsAccuracy, QString& fraction);
    // The run clock: milliseconds of the steady clock, wrapping at 2^32.
    static DWORD GetRunTickCount();
    // The window timer (ChildFrameTimer.cpp): once a second while a run, a
    // Find in Files run or an explorer find goes on, the exec time, the
    // result-set info pane, the memory guard and the messages pane.
    void OnTimer(int nIDEvent);
    // Brings the output pane up to the messages (or text results): only
    // what was appended since the last time goes in while the pane still
    // holds what it was given, so a tick costs the same at any size.
    // bFinal: the text is complete (see PutShownText), and all of it goes
    // in at once; otherwise a call takes a bounded part and the rest
    // follows a part a turn of the event loop, each once the pane has put
    // in the last (so neither the copy under the lock nor the pane's work
    // on it grows with what the workers wrote since the last tick).
    void ShowMessagesText(bool bFinal = false);
    // Takes, under the window lock, what the pane lacks of text: true with
    // what was appended since the pane last took it (after the characters
    // it held back, taken again), false with the text from its start
    // (another text, or a pane changed meanwhile). nMost >= 0: at most that
    // many characters past those held back.
    bool TakeShownText(const COutputText& text, QString& taken, qsizetype nMost = -1);
    // The same without a limit and without a copy: whole shares the text,
    // and what the pane lacks begins at nFrom, with nPositions positions and
    // nLineEnds line ends. For a text written no more.
    bool ShareShownText(const COutputText& text, QString& whole, qsizetype& nFrom, long& nPositions,
                        long& nLineEnds);
    // Moves the pane's mark of text back over the characters it held back,
    // or starts it again when the pane was changed by anyone else since.
    void ResumeShownMark(const COutputText& text);
    // The next part of a text ShowMessagesText left unfinished, put in only
    // while it goes on from what the pane was given.
    void ShowMoreOfText();
    void QueueShownPart();
    // Puts what TakeShownText took into the pane (appended, or as its whole
    // text), in slices from the event loop when long. With bTrim trailing
    // white space is held back until more text follows it; a CR is held
    // back until bFinal, since its LF may follow in the next part. Only
    // text from nFrom on is put in (appended); nPositions and nLineEnds,
    // when not negative, count it (bFinal without bTrim only).
    void PutShownText(QString taken, bool bAppended, bool bTrim, bool bFinal, qsizetype nFrom = 0,
                      long nPositions = -1, long nLineEnds = -1);
    void RefreshResultInfoPane();
    void timerEvent(QTimerEvent* event) override;
    // The desktop's colours changed: the result grids take the new window
    // colour as their background, and the bars repaint
    // (ChildFrameGrids.cpp).
    void OnSysColorChange();
    void changeEvent(QEvent* event) override;

protected:
    int OnCreate() override;
    BOOL OnCreateClient(CCreateContext* pContext) override;
    void OnDestroy() override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnMDIActivate(BOOL bActivate, CMDIChildWnd* pActivateWnd,
                       CMDIChildWnd* pDeactivateWnd) override;

private:
    // The steps of OpenConnection (ChildFrameConnect.cpp), over what one
    // attempt settled so far.
    struct OpenAttempt;
    void PromptForDataLink(OpenAttempt& attempt);
    QString PrepareOpenString(OpenAttempt& attempt);
    void OpenWithOneRetry(OpenAttempt& attempt, QString text);
    void ReportOpenFailure(const OpenAttempt& attempt, QString errorText, bool severe);
    // The steps of Connect (ChildFrameConnect.cpp).
    // Opens by the route the string and the reconnect flags choose.
    void OpenByRoute(const std::optional<QString>& connectionString, BOOL bDsnLess, bool useActive,
                     BOOL bReconnect, BOOL bChangeAttributes, BOOL bAutomatic);
    // Reads the DBMS name, probes asynchronous runs and reads the state.
    void ReadDbmsNameAndState();
    // Makes the command and recordset objects on the open connection.
    void CreateCommandAndRecordset();
    // Sets the recordset's cache size from the settings and the provider.
    void ApplyCacheSize();
    // Listens to the connection's events when runs can be asynchronous.
    void AdviseEventsIfAsync();
    // Sets the isolation level and begins the first transaction.
    void StartFirstTransaction();

    // The program's own driver calls (ChildFrameDriverWait.cpp). The
    // window's thread makes none: call runs on a thread of its own, and the
    // window waits with its events going, Cancel (Esc) ending the wait,
    // within a deadline: during a connect what is left of the connect's
    // login time-out, else OwnCallMilliseconds (or nMilliseconds when
    // given; -1 waits until the call returns or the user cancels). A call
    // that has not returned by then is given up, and with it the whole
    // connection: the window hands it to that call's thread (which frees it
    // once it returns, if ever), is disconnected and says so. false then,
    // and for every call after it in the same connect. call may use only
    // what it captured (shared copies), never the window.
    bool CallOwnDriver(std::function<void()> call, int nMilliseconds = 0);
    // The bound of the program's own calls: the connection's login
    // time-out, or 30 seconds when that is none.
    int OwnCallMilliseconds() const;
    // The connect's follow-up (the facts, the probe, the catalogs, the first
    // transaction) runs between these two. A call given up gives the
    // connection up at once (the steps after it meet a closed one);
    // EndConnectFollowUp then answers false, after reporting it as a failed
    // connect.
    void BeginConnectFollowUp();
    bool EndConnectFollowUp();
    // Hands the connection, and the objects on it, to the given-up call's
    // thread and leaves the window with a new closed connection object.
    void GiveUpConnection(const ADODB::DriverCallAnswer& givenUp);
    // The same between runs: the window is left disconnected and says why,
    // followed by strOutcome (what the user may need to check) if any.
    void GiveUpAndDisconnect(const ADODB::DriverCallAnswer& givenUp, int nMilliseconds,
                             const QString& strOutcome = QString());
    // The text of a given-up call: its time-out, or the user's cancel.
    QString GivenUpText(const ADODB::DriverCallAnswer& givenUp, int nMilliseconds) const;
    // A cancel is given up after kCancelBoundMs, or after the connection's
    // login time-out when that is shorter and not 0.
    static constexpr int kCancelBoundMs = 10000;
    int CancelBoundMilliseconds() const;
    // The cancel's bound has passed: when the run it cancelled still runs,
    // its connection is given up and the run ends for the user at once.
    void OnCancelBoundPassed(int nSerial);
    void GiveUpCancelledRun();
    // The end of a given-up run's worker: its threads are let go and the
    // window may run again.
    void EndGivenUpRun();
    // The explorer's stopped read still held the connection at the cancel's
    // bound (nMilliseconds): the connection is given up, and a run waiting
    // behind the read with it.
    void GiveUpConnectionOfLeftRead(int nMilliseconds);
    struct ConnectFollowUp
    {
        bool active = false;
        std::chrono::steady_clock::time_point deadline;
        int nMilliseconds = 0;
        long nLoginSeconds = 0;
        bool givenUp = false;
        bool canceled = false;
        QString openedString;
    };
    ConnectFollowUp m_followUp;
    // The given-up call that still holds the connection handed away next.
    ADODB::DriverCallAnswer m_givenUpCall;
    // Counts the connections given up between runs, so a command can tell
    // that its call was (and has said so).
    int m_nConnectionsGivenUp = 0;
    // The steps of ReadConnectionProperties (ChildFrameFacts.cpp).
    // The connection's properties, refreshed when the provider allows.
    ADODB::PropertiesPtr RefreshedProperties();
    // Reads the provider's names, the data source and the file DSN.
    void ReadProviderFacts(const ADODB::PropertiesPtr& properties);
    // Reads the completed string and makes its password-free copies.
    void ReadCompletedConnectionString(const ADODB::PropertiesPtr& properties,
                                       BOOL bChangeAttributes);
    // Reads the capability flags, versions, driver name and user.
    void ReadDriverAndUserFacts(const ADODB::PropertiesPtr& properties);
    // Identifies the DBMS and forgets a DSN-less string's data source name.
    void IdentifyDbmsAndDataSource();
    // Settles the batch separator, the literals, quotes and capabilities;
    // throws what the reads throw.
    void SettleBatchAndQuoteFacts();
    // Switches to the first catalog and fills the catalog selector; throws
    // what the reads throw.
    void FillCatalogSelector(const std::optional<QString>& initialCatalog);
    // The steps of ExecuteQuery (ChildFrameExecute.cpp); they throw what
    // the window's calls throw.
    // Clears the last run's state and output and shows the output pane.
    void ResetRunState(BOOL bFindInFiles, bool bPleaseWait);
    // Shows the empty run's caption and sets the text mode's cache size.
    void ShowEmptyRunCaption(BOOL bFindInFiles);
    // Clears the run's texts and flags and marks a query run as running.
    void ClearRunTexts(bool bQueryRun);
    // Ends the run with the text of the resources that are missing.
    void ReportMissingResources(bool bPleaseWait, const QString& resourceText);
    // Starts reading a long editor text in slices; true when it started.
    bool ReadLongTextInSlices(bool bSplit);
    // The cancel thread: asks the provider to stop the running batch's
    // statement (recordset, else the connection's; a catalog read is left
    // to the stop flag) and tells the window. nSerial names its cancel.
    static UINT CancelBatchThreadProc(CChildFrame* pFrame, ADODB::RecordsetPtr recordset,
                                      bool bCatalogRead, ADODB::ConnectionPtr connection,
                                      CWndHandle hWnd, int nSerial);
    void RegisterCommands();
    void RegisterGridHandlers();
    void RegisterExecuteHandlers();
    void RegisterReconnectHandlers();
    void RegisterErrorAndCancelHandlers();
    void RegisterFindInFilesHandlers();
    // Help > ODBC Driver Information: the DRVINFO61 component shows the
    // driver information of the window's ODBC connection
    // (ChildFrameDriverInfo.cpp).
    void RegisterDriverInfoHandlers();
    void OnShowOdbcDriverInfo();
    void OnUpdateOdbcDriverInfo(CCmdUI* pCmdUI);
    // Help > OLE DB Provider Information > Types, Keywords and Literals: the
    // PRVTYPES61 component shows the provider's types on the window's own
    // connection; the keyword and literal lists run as a batch of their own
    // kind into a result grid (ChildFrameProviderInfo.cpp).
    void RegisterProviderInfoHandlers();
    void OnShowProviderTypes();
    void OnDumpProviderKeywords();
    void OnDumpProviderLiterals();
    void OnUpdateProviderDump(CCmdUI* pCmdUI);
    void DumpProviderInfo(int nBatchKind, const QString& pseudoText);
    // The search's start once ExecuteQuery has reset the run state, its
    // progress as the worker reports it, and its end.
    void RunFindInFiles();
    void OnFindInFilesProgress();
    void EndFindInFiles();
    // The text the Find in Files dialog proposes: the editor's selection,
    // else the output's unless it is the result line picked last.
    QString FindInFilesProposal() const;
    // The text Find in Files writes: the messages, or the text results while
    // results go to text.
    COutputText& FindInFilesOutput();
    void RegisterSplitHandlers();
    void RegisterTransactionHandlers();
    void RegisterCatalogHandlers();
    void RegisterTextHandlers();
    void RegisterSaveHandlers();
    // The window's keys (ChildFrameKeys.cpp), its bar toggles
    // (ChildFrameBars.cpp) and the Quick Windows commands
    // (ChildFrameQuickWindows.cpp).
    void RegisterWindowKeys();
    void RegisterBarCommands();
    void RegisterQuickWindowsHandlers();
    void RegisterPaneHandlers();
    // The provider-properties dump (ChildFrameProviderDump.cpp): offered
    // while the window is connected and idle.
    void RegisterProviderDumpHandlers();
    void OnDumpProviderProperties();
    // What the dump dialog reads of the window and asks of it.
    class CProviderDump;
    // Sizes the columns of a grid about to be shown for the first time by
    // its captions and first rows; the grid's own thread only.
    void SizeNewGridColumns(CMSHFlexGrid* pGrid);
    // Makes a hidden grid of nColumns as the batch's current grid; throws
    // what the control throws.
    void CreateGridWindow(int nColumns, bool bFirstOfRun);
    // Appends text to m_strMessages as the next error batch of the run; the
    // caller holds m_lock.
    void AppendErrorBatchToMessages(const QString& text);
    void OnUpdatePreviousOrFirstResultGrid(CCmdUI* pCmdUI);
    void OnUpdateNextOrLastResultGrid(CCmdUI* pCmdUI);
    void OnUpdateToggleMessagesOrGrid(CCmdUI* pCmdUI);
    void OnUpdateToggleObjectExplorer(CCmdUI* pCmdUI);
    void OnUpdateToggleOutput(CCmdUI* pCmdUI);
    void OnUpdateConnectionPane(CCmdUI* pCmdUI);
    void OnUpdateExecTimePane(CCmdUI* pCmdUI);
    void OnUpdateResultInfoPane(CCmdUI* pCmdUI);
    void OnUpdateCaretPane(CCmdUI* pCmdUI);
    BOOL CreateToolBar();
    BOOL CreateStatusBar();
    // A new window's options, read from the profile once.
    void SetUpNewWindowOptions();
    // Clears the DBMS, provider and transaction flags a connection set.
    void ClearConnectionFlags();
    // Clears the names, strings and quotes a connection reported.
    void ClearConnectionTexts();
    // Clears the flags both a new window and a reset start without.
    void ClearFlagsOfEveryReset();
    // Asks before a change of attributes drops the connection; TRUE to go on.
    BOOL AskToDisconnectForNewAttributes();
    // Connects this window through the connection string dialog.
    void ConnectWithConnectionStringDialog(const QString& connectionString);
    // Opens again by the window's string, its catalog or a prompt.
    void ConnectAgain(BOOL bChangeAttributes, BOOL bAutomatic, BOOL bUseConnectionStringDialog);
    // Reconnects with the window's own string (or the program's rewrite of
    // it), as typed when the user typed it and within the login time-out it
    // was opened with.
    BOOL ConnectWithOwnString(const QString& connectionString,
                              const std::optional<QString>& catalog, BOOL bAutomatic);
    // Marks the window connected and remembers its file's connection.
    void MarkReconnected(bool bRecordFile);
    // Shows the reconnect's status text and connect messages.
    void ShowReconnectStatus(BOOL bChangeAttributes, BOOL bAutomatic);
    // Stops the explorer's loading and, when closing, shows the wait text.
    void BeginCleanup(bool destroying);
    // Stops the threads and the timer; TRUE when the threads ended.
    BOOL StopWorkForCleanup(bool destroying);
    // Sets the recordset, command and worker streams aside to go with the
    // connection.
    void ReleaseRecordsetsAndStreams(BOOL bThreadsEnded);
    // Ends a quiet transaction and closes or drops the connection.
    void EndTransactionAndConnection(BOOL bThreadsEnded);
    // Updates the connection count, unloads libraries, clears the status.
    void FinishCleanup();
};

// Applies the caption rule to every query window of the program.
void RefreshQueryWindowTitles(CProgramHost* pProgramHost);
