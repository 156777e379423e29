// CChildFrameState: the state of one query window: its connection and the
// facts read from it, the DBMS flags, its copy of the per-window options,
// the run state, the batch queue, messages and text results, the grids of
// the run, its panes and bars, the parameter records of its worker threads
// and the window lock.
//
// CChildFrame holds it as a private base, so only the window's own code
// names these members; every other folder reaches the window through its
// verbs and the host interfaces it implements (CWorkerHost,
// CResultViewHost and the explorer's, editor's and program's hosts).
//
// Threads: the window's user-interface thread reads and writes every
// member. Workers share with it, always under m_lock: m_strMessages,
// m_strTextResults, m_nResultGrids, m_pExecutingRecordset and
// m_batchParams.m_nRowsFetched. The flags m_bStop, m_bCancelRequested,
// m_bCancelThreadRunning, m_bAbortPending, m_bDestroying and
// m_batchParams.m_bFetchAbort are written by one side and polled by the
// other without the lock.
#pragma once

#include "common/OutputText.h"
#include "execution/PendingBatches.h"
#include "execution/WorkerParams.h"
#include "platform/ui/ReBar.h"
#include "platform/ui/WinTypes.h"
#include "querywindow/CFStatusBar.h"
#include "querywindow/CatalogComboBox.h"
#include "querywindow/CatalogQuestion.h"
#include "querywindow/FindInFilesSearch.h"
#include "querywindow/HideableSplitterWnd.h"
#include "querywindow/SafeCriticalSection.h"
#include "querywindow/WrappingToolBar.h"

#include <QString>

#include <atomic>
#include <climits>
#include <deque>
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
using ConnectionPtr = std::shared_ptr<Connection>;
using RecordsetPtr = std::shared_ptr<Recordset>;
using CommandPtr = std::shared_ptr<Command>;
} // namespace ADODB

class CChildFrame;
class CConnectionEventsSink;
class CProgramHost;
class CMSHFlexGrid;
class CQryView;
class CResultView;
class CSchemaView;
class CStatusBar;

struct CChildFrameState
{
    // The lock tells pProgramHost, when given, why it could not be made
    // (and throws then).
    explicit CChildFrameState(CProgramHost* pProgramHost)
        : m_lock(pProgramHost), m_pProgramHost(pProgramHost)
    {
    }

    // Members, in declaration order.
    DWORD m_dwRunStart = 0;
    // Set while the cancel thread runs; WaitForCancelToFinish waits for it.
    std::atomic<int> m_bCancelThreadRunning = 0;
    BYTE m_bAbortPending = 0;
    QString m_strDefinitionColumn;
    QString m_strFatalErrorAdvice;
    BYTE m_bCollectInfoMessages = 1;
    QString m_strConnectionString;
    int m_bCreated = 0;
    BYTE m_bDisconnected = 0;
    int m_bCloseRequested = 0;
    // The document's full title while the close questions hold its bare
    // file name, to be put back when the close does not happen.
    QString m_strTitleBeforeClose;
    BYTE m_bDestroying = 0;
    BYTE m_bCheckingFile = 0; // the reload question is being asked
    int m_bHighDpi = 0;
    int m_bAutoAdjustColWidth = 0;
    int m_nMaxColumnChars = 7;
    int m_nVisibleGridRows = 7;
    int m_nLogPixelsX = -1;
    int m_nLogPixelsY = -1;
    int m_nGridRowHeightPx = -1;
    int m_nGridRowHeightTwips = -1;
    int m_nTwipsPerPixel = -1;
    int m_bInTransaction = 0;
    int m_bTransactionPending = 0;
    BYTE m_bDbmsText = 0;
    BYTE m_bDbmsAccess = 0;
    BYTE m_bDbmsExcel = 0;
    BYTE m_bDbmsParadox = 0;
    BYTE m_bDbmsDBase = 0;
    BYTE m_bDbmsFirebird = 0;
    BYTE m_bDbmsPervasive = 0;
    BYTE m_bDbmsIngres = 0;
    BYTE m_bDbmsMimer = 0;
    BYTE m_bDbmsInterBase = 0;
    BYTE m_bDbmsInformix = 0;
    BYTE m_bDbmsPostgreSql = 0;
    BYTE m_bPostgreSqlViaMsdasql = 0;
    BYTE m_bCatalogFromProperty = 0;
    BYTE m_bSwitchingCatalog = 0;
    // What the worker asks the server after the batch it runs (decided as
    // the batch starts), with its answer; and the run's last answer, which
    // the selector and the title take when the run ends.
    AfterBatchCatalogAsk m_afterBatchAsk;
    bool m_bRunCatalogAnswered = false;
    QString m_strRunCatalogAnswer;
    std::optional<std::vector<QString>> m_runCatalogList;
    BYTE m_bBatchHasMessages = 0;
    QString m_strConnStringBlankPassword;
    QString m_strConnStringNoPassword;
    QString m_strCatalogSeparator;
    QString m_strSchemaSeparator;
    int m_bTrimTrailingWhitespace = 1;
    BYTE m_bCanShowTableDefinition = 0;
    BYTE m_bCanShowViewDefinition = 0;
    BYTE m_bCanShowProcedureDefinition = 0;
    BYTE m_bCanShowDependencies = 0;
    BYTE m_bCanShowDependenciesEx = 0;
    int m_bCatalogSelectorEnabled = 0;
    QString m_strConnectMessages;
    int m_bMsAccuracy = 1;
    CSafeCriticalSection m_lock;
    int m_bFindMatchCase = 0;
    int m_bFindWholeWord = 0;
    int m_bFindFileNamesOnly = 0;
    QString m_strFindWhat;
    int m_bFindInFilesMode = 0;
    int m_bAutoCommit = 1;
    int m_bAutoCommitDefault = 1;
    int m_bTransactionsSupported = 0;
    int m_bDisplayDbmsNameVersion = 0;
    CPendingBatches m_pendingBatches;
    std::list<std::pair<QString, int>> m_errorBatches; // tag text, editor position
    std::list<std::pair<QString, int>> m_fileTags;     // result prefix, position
    int m_nErrorBatchCount = 0;
    int m_nSavedResultSets = 0;
    int m_bPreviewMode = 0;
    int m_nMessagesSelStart = 0;
    int m_nMessagesSelEnd = 0;
    int m_bBatchCloseMode = 0;
    int m_bBatchRunMode = 0;
    int m_bBatchFailed = 0;
    int m_bStopOnFailedBatch = 1;
    int m_bMaxRecords = 0;
    int m_nMaxRecords = 100;
    ADODB::ConnectionPtr m_pConnection;
    ADODB::CommandPtr m_pCommand;
    ADODB::RecordsetPtr m_pRecordset;
    BatchWorkerParams m_batchParams;
    CChildFrame* m_pSplitterOwner = nullptr;
    QString m_strQueryText;
    QString m_strBatchSeparator;
    BYTE m_bTemporarySeparator = 0;
    CancelThreadParams m_cancelParams;
    SaveWorkerParams m_saveParams;
    CSchemaView* m_pSchemaView = nullptr;
    CQryView* m_pQryView = nullptr;
    CResultView* m_pResultView = nullptr;
    int m_bTSqlFamily = 0;
    int m_bMultipleResults = 0;
    int m_bStoredProcedures = 1;
    int m_bFileDatabase = 0;
    int m_bDbmsSqlServer = 0;
    int m_bSqlServer7 = 0;
    int m_bDbmsVisualFoxPro = 0;
    int m_bDbmsDb2 = 0;
    int m_bDbmsOracle = 0;
    int m_bOracle92 = 0;
    int m_bDbmsMySql = 0;
    int m_bDbmsSybase = 0;
    int m_bSybase15 = 0;
    int m_bDbmsSqlAnywhere = 0;
    int m_bDbmsAnalysisServices = 0;
    int m_bMsdasqlProvider = 0;
    std::unique_ptr<std::jthread> m_pQueryThread;
    std::unique_ptr<std::jthread> m_pCancelThread;
    std::unique_ptr<std::jthread> m_pPublishThread;
    int m_bObjectExplorerVisible = 1;
    int m_bOutputVisible = 1;
    int m_nAutoCommitPane = 1;
    int m_nExecTimePane = 2;
    int m_nResultInfoPane = 3;
    int m_nLineColPane = 4;
    int m_nExecTimePaneWidth = 100;
    int m_nResultInfoPaneWidth = 230;
    int m_nLineColPaneWidth = 100;
    QString m_strLineCol = QStringLiteral("Ln 1, Col 1");
    int m_bAsyncSupported = 0;
    int m_nResultGrids = 0;       // under the window lock
    COutputText m_strTextResults; // under the window lock
    COutputText m_strMessages;    // under the window lock
    int m_nCacheSize = 100;
    int m_bCacheSizeOverride = 1;
    int m_nCommandTimeout = 0;
    int m_bResultsInText = 0;
    int m_bSaveMode = 0;
    int m_bTextModeForSave = 0;
    QString m_strExecTime;
    QString m_strExecTimeFraction = QStringLiteral(".000");
    std::atomic<int> m_bCancelRequested = 0;
    // Counts the cancels of the window's runs; a cancel thread clears
    // m_bCancelThreadRunning only while its own cancel is the latest, and
    // the cancel's bound acts only on the cancel that armed it.
    std::atomic<int> m_nCancelSerial = 0;
    // The bound of the latest cancel, in milliseconds.
    int m_nCancelBoundMs = 0;
    // A cancelled run whose cancel was not answered within its bound: the
    // connection was given up and the run ended for the user, while its
    // worker may still be inside the driver. It stays set (and m_bStop
    // with it, so that worker reports nothing more) until the worker's own
    // end arrives; no run starts in the window meanwhile.
    int m_bRunGivenUp = 0;
    // A worker of the run was started and has not told its end yet.
    int m_bWorkerRunning = 0;
    QString m_strStatusText;
    QString m_strSavedStatusText;
    int m_bBatchCompleted = 0;
    int m_nQueryThreadPriority = 0;
    QString m_strExtendedProperties;
    QString m_strDataSource;
    QString m_strFileDsn;
    QString m_strDataSourceEntry;
    QString m_strDataSourceTitle;
    QString m_strQuotePrefix;
    QString m_strQuoteSuffix;
    QString m_strLiteralQuote;
    QString m_strLiteralQuoteSuffix;
    int m_bUseQuotedIdentifiers = 1;
    QString m_strDbmsName;
    QString m_strDbmsDisplayName;
    QString m_strDbmsVersion;
    QString m_strProviderFriendlyName;
    QString m_strProviderVersion;
    QString m_strDriverName;
    QString m_strDriverVersion;
    QString m_strUserId;
    QString m_strPassword;
    QString m_strServerName;
    QString m_strCurrentCatalog;
    int m_nConnectionState = 0;
    QString m_strProviderName;
    QString m_strBatchText;
    std::atomic<int> m_bStop = 0;
    ADODB::RecordsetPtr m_pExecutingRecordset; // under the window lock
    int m_bRunning = 0;
    std::vector<CMSHFlexGrid*> m_gridList; // grids of the run, owned by the output pane's widgets
    QString m_strOutputCaption = QStringLiteral("Results grid #0 of 0; 0 row(s); 0 col(s)");
    CHideableSplitterWnd m_wndSplitter;
    CHideableSplitterWnd m_wndInnerSplitter;
    int m_nCurrentGrid = 0;
    CCFStatusBar m_wndStatusBar;
    CStatusBar* m_pStatusBar = nullptr;
    CWrappingToolBar m_wndToolBar;
    CReBar m_wndReBar;
    BYTE m_bExcelCheckerShown = 0;
    BYTE m_bPublishing = 0;
    BYTE m_bTryFnDatabase = 0;
    BYTE m_bTryFnDatabaseSemicolon = 0;
    BYTE m_bNewGrid = 0;
    int m_bBatchCloseStarted = 0;
    int m_bClosing = 0;
    int m_nPageFileLimit = 92;
    int m_nExplorerWidth = 10;
    int m_nExplorerMinWidth = 10;
    int m_bExplorerSuspended = 0;
    int m_nIsolationLevel = 0;
    int m_nLoginTimeout = 70;
    // What the window's own string (m_strConnectionString) was last opened
    // with: whether the user typed it, and the login time-out that bounded
    // that connect (the string's own "Connect Timeout" included, which the
    // completed string no longer holds); -1 before the first connect. A
    // reconnect with that string keeps both.
    bool m_bOwnStringTyped = false;
    long m_nOwnLoginTimeout = -1;
    QString m_strCatalogAtDisconnect;
    int m_nMaxGridRows = INT_MAX - 1;
    int m_bCrLineEnds = 0;
    // How far the output pane has come with the gathered text (the text
    // results or the messages): where it was last taken, how many characters at its end were
    // held back from the pane (trailing white space it trims, a
    // CR whose LF may follow) and the positions the pane holds once all it
    // was given is in (-1: the pane holds something else).
    COutputText::Mark m_shownMark;
    qsizetype m_nShownHeld = 0;
    long m_nShownLength = 0;
    bool m_bShownPartQueued = false; // ShowMoreOfText waits for the event loop
    int m_bBeep = 0;
    int m_bResultsInTextWarning = 1;
    BYTE m_bPanesCreated = 0;
    std::shared_ptr<CConnectionEventsSink> m_pEventsSink;
    DWORD m_dwEventsCookie = static_cast<DWORD>(-1);
    int m_nTimer = 0;
    CCatalogComboBox m_wndCatalogCombo;
    // The program; null once the window is destroyed or the program took it back.
    CProgramHost* m_pProgramHost = nullptr;
    // Where the run's text begins in the editor (the selection's start, or 0).
    int m_nEditorSearchPos = -1;
    // Where the splitter's first batch begins in the run's text; set by the
    // splitter before it hands the batch over.
    qsizetype m_nFirstBatchStart = -1;
    std::list<std::pair<QString, int>>::iterator m_errorBatchPos;
    std::list<std::pair<QString, int>>::iterator m_errorBatchStart;
    std::list<std::pair<QString, int>>::iterator m_fileTagPos;
    std::list<std::pair<QString, int>>::iterator m_fileTagStart;
    int m_bSplitting = 0;
    int m_nFindOccurrences = 0;
    int m_nMatchingFiles = 0;
    int m_nFilesSearched = 0;
    int m_nSizeCount = 0;
    // The password of the next Open, when the route took it apart from the
    // connection string (the Data Link Properties dialog does so unless the
    // user allowed saving it); Connect empties it.
    QString m_strPendingPassword;
    // The last Find in Files request, and the search of the run under way
    // (null outside one). The reader is the real one unless a test put its
    // own in place.
    FindInFilesRequest m_findInFilesRequest;
    FindInFilesReader m_findInFilesReader;
    std::unique_ptr<CFindInFilesSearch> m_pFindInFiles;
};
