// The query window's construction, its two reset routines, its window
// states and its leaving the main frame's window list.
#include "querywindow/ChildFrame.h"

#include "common/CommandIds.h"
#include "editor/QryView.h"
#include "explorer/SchemaView.h"
#include "platform/grid/MSHFlexGridCtrl.h"
#include "platform/registry/Profile.h"
#include "platform/ui/CmdUI.h"
#include "querywindow/ProgramHost.h"

CChildFrame::CChildFrame(CProgramHost* pProgramHost) : CChildFrameState(pProgramHost)
{
    m_bAutoAdjustColWidth = GetProfileInt("Options\\Results\\Grid", "Auto Adjust Col Width", 0);
    m_bTrimTrailingWhitespace = GetProfileInt("Options\\Results\\General", "Trim Trailing WSC", 1);
    m_bMsAccuracy = GetProfileInt("Options\\Results\\General", "Ms Accuracy", 1);
    m_bAutoCommitDefault =
        GetProfileInt("Options\\New Connections\\Transactions", "Auto Commit", 1);
    m_bAutoCommit = m_bAutoCommitDefault;
    m_bDisplayDbmsNameVersion =
        GetProfileInt("Options\\New Connections", "Display DBMS Name Version", 0);
    m_bStopOnFailedBatch = GetProfileInt("Options\\New Connections", "Do Not Exec Continuosly", 1);
    m_strBatchSeparator =
        GetProfileString("Options\\New Connections", "Batch Separator", QString());
    m_nCacheSize = GetProfileInt("Options\\New Connections", "Cache Size", 100);
    m_strExecTime = m_bMsAccuracy ? QStringLiteral("Exec time: 00:00:00.000")
                                  : QStringLiteral("Exec time: 00:00:00");
    m_bUseQuotedIdentifiers = GetProfileInt("Options\\New Connections", "Use QI", 1);
    m_bBeep = GetProfileInt("Options\\Results\\General", "Beep", 0);
    m_bResultsInTextWarning = GetProfileInt("General", "Results In Text Warning", 1);

    m_errorBatchPos = m_errorBatches.begin();
    m_errorBatchStart = m_errorBatches.begin();
    m_fileTagPos = m_fileTags.begin();
    m_fileTagStart = m_fileTags.begin();

    RegisterCommands();
    RegisterGridHandlers();
    RegisterExecuteHandlers();
    RegisterTextHandlers();
    ResetConnectionState(TRUE);
}

CChildFrame::~CChildFrame()
{
    // The members and child windows go after this body; no thread may still
    // write them then.
    StopAndJoinThreads();
    // A window deleted with its connection still open (its main frame went
    // first) hands the connection, and what runs on it, to a thread of its
    // own: the window's thread makes no driver call, here neither.
    try
    {
        ReleaseRecordsetsAndStreams(TRUE);
        HandConnectionAway(TRUE, FALSE);
    }
    catch (...)
    {
        // What cannot be handed away goes with the members below.
    }
    // A window deleted without being destroyed first (its main frame went)
    // must not stay listed.
    if (m_pProgramHost)
        m_pProgramHost->RemoveQueryWindow(this);
    // What the window held (its texts, its grids) goes back to the system
    // once its frees have settled, off this thread, when it is much.
    CMSHFlexGridCtrl::OfferFreedRoom();
}

CMDIChildWnd* CChildFrame::CreateObject(CProgramHost* pProgramHost)
{
    return new CChildFrame(pProgramHost);
}

void CChildFrame::SetUpNewWindowOptions()
{
    m_bDisconnected = 0;
    m_bCreated = 0;
    m_nLoginTimeout = GetProfileInt("Options\\New Connections", "Login Time-Out", 70);
    if (m_nLoginTimeout < 0)
        m_nLoginTimeout = 70;
    m_nIsolationLevel =
        GetProfileInt("Options\\New Connections\\Transactions", "Isolation Level", 0);
    m_bExplorerSuspended = 0;
    m_nExplorerMinWidth = 10;
    m_nExplorerWidth = 10;
    m_nPageFileLimit =
        GetProfileInt("Options\\Results\\Grid", "Check Memory Usage", 1) != 0 ? 92 : 93;
    m_bCacheSizeOverride = GetProfileInt("Options\\New Connections", "Cache Size Override", 1);
    m_strFatalErrorAdvice =
        QStringLiteral("Ignoring pending results and/or unexecuted batches, if any...\r\n\r\n") +
        QStringLiteral("Pending rows in the current result set are being discarded...\r\n") +
        QStringLiteral("It is recommended that you save your work.");
    m_bBatchCloseMode = 0;
    m_bBatchRunMode = 0;
    m_bBatchCloseStarted = 0;
    m_bClosing = 0;
}

void CChildFrame::ClearConnectionFlags()
{
    m_bFileDatabase = 0;
    m_bDbmsVisualFoxPro = 0;
    m_bDbmsDb2 = 0;
    m_bDbmsOracle = 0;
    m_bOracle92 = 0;
    m_bDbmsMySql = 0;
    m_bTSqlFamily = 0;
    m_bMultipleResults = 0;
    m_bStoredProcedures = 1;

    m_nConnectionState = 0;
    m_pEventsSink.reset();
    m_dwEventsCookie = static_cast<DWORD>(-1);
    m_bAsyncSupported = 0;

    m_bAutoCommit = m_bAutoCommitDefault;
    m_bTransactionsSupported = 0;
    m_bInTransaction = 0;
    m_bTransactionPending = 0;

    m_bMsdasqlProvider = 0;
    m_bDbmsSybase = 0;
    m_bSybase15 = 0;
    m_bDbmsAnalysisServices = 0;
    m_bCanShowTableDefinition = 0;
    m_bCanShowDependencies = 0;
    m_bCanShowDependenciesEx = 0;
    m_bDbmsPostgreSql = 0;
    m_bDbmsInformix = 0;
    m_bDbmsInterBase = 0;
    m_bDbmsMimer = 0;
}

void CChildFrame::ClearConnectionTexts()
{
    for (QString* fact : {&m_strCurrentCatalog,
                          &m_strServerName,
                          &m_strDataSource,
                          &m_strUserId,
                          &m_strDbmsDisplayName,
                          &m_strDbmsVersion,
                          &m_strProviderName,
                          &m_strProviderVersion,
                          &m_strProviderFriendlyName,
                          &m_strExtendedProperties,
                          &m_strFileDsn,
                          &m_strConnStringBlankPassword,
                          &m_strConnStringNoPassword,
                          &m_strPassword,
                          &m_strDriverName,
                          &m_strDbmsName,
                          &m_strDriverVersion,
                          &m_strCatalogSeparator,
                          &m_strLiteralQuote,
                          &m_strLiteralQuoteSuffix,
                          &m_strSchemaSeparator,
                          &m_strQuotePrefix,
                          &m_strQuoteSuffix})
        fact->clear();
    if (m_pSchemaView)
    {
        m_pSchemaView->m_strQuotePrefix.clear();
        m_pSchemaView->m_strQuoteSuffix.clear();
    }
    m_strDataSourceEntry.clear();
    m_strDataSourceTitle.clear();

    m_bCatalogSelectorEnabled = 0;
    if (m_wndStatusBar.IsWindow())
        m_wndStatusBar.SetPaneTipText(m_nAutoCommitPane, QString());
    m_wndStatusBar.m_strTransactionInfo.clear();
    m_strConnectMessages.clear();
}

void CChildFrame::ClearFlagsOfEveryReset()
{
    m_bDbmsSqlAnywhere = 0;
    m_bDbmsSqlServer = 0;
    m_bSqlServer7 = 0;
    m_bPostgreSqlViaMsdasql = 0;
    m_bCatalogFromProperty = 0;
    m_bSwitchingCatalog = 0;
    m_bCollectInfoMessages = 1;
    if (!m_strDefinitionColumn.isEmpty())
        m_strDefinitionColumn.clear();
    m_bDbmsIngres = 0;
    m_bDbmsPervasive = 0;
    m_bDbmsFirebird = 0;
    m_bDbmsText = 0;
    m_bDbmsAccess = 0;
    m_bDbmsExcel = 0;
    m_bDbmsParadox = 0;
    m_bDbmsDBase = 0;
    m_bCanShowViewDefinition = 0;
    m_bCanShowProcedureDefinition = 0;
    m_bAbortPending = 0;
    m_bTryFnDatabase = 0;
    m_bTryFnDatabaseSemicolon = 0;
}

void CChildFrame::ResetConnectionState(BOOL bInitial)
{
    if (bInitial && m_bCreated == 0)
        SetUpNewWindowOptions();
    else
    {
        ClearConnectionFlags();
        ClearConnectionTexts();
    }

    ClearFlagsOfEveryReset();
    ResetThreadParams();
}

void CChildFrame::ResetThreadParams()
{
    m_pSplitterOwner = this;

    m_batchParams.m_strBatch.clear();
    m_batchParams.m_strError.clear();
    m_batchParams.m_bGridFatalError = 0;
    m_batchParams.m_pFrame = this;
    m_batchParams.m_pGrid = nullptr;
    m_batchParams.m_pRecordsetStream.reset();
    m_batchParams.m_pConnectionStream.reset();
    m_batchParams.m_vRecordsAffected = _variant_t(static_cast<LONG>(-1), VT_I4);
    m_batchParams.m_nBatchKind = BatchKindSql;
    m_batchParams.m_nEditorPos = 0;
    m_batchParams.m_nRowsFetched = 0;
    m_batchParams.m_bWidthsApplied = 0;
    m_batchParams.m_bFileDbDefinition = 0;
    m_batchParams.m_bFetchAbort = 0;
    m_batchParams.m_bExecFlag = 0;

    m_cancelParams = CancelThreadParams{nullptr, 0};

    m_saveParams = SaveWorkerParams{};
    m_saveParams.m_pFrame = this;
    m_saveParams.m_vRecordsAffected = _variant_t(static_cast<LONG>(-1), VT_I4);
}

void CChildFrame::UpdateCollectInfoMessages()
{
    // Sybase ASE's own provider repeats its messages as errors; through the
    // ODBC provider they arrive once.
    m_bCollectInfoMessages = (m_bDbmsSybase && !m_bMsdasqlProvider) ? 0 : 1;
}

QString CChildFrame::GetMessageString(UINT nID) const
{
    return m_pProgramHost ? m_pProgramHost->GetMessageString(nID) : QString();
}

BOOL CChildFrame::CanCancel() const
{
    return m_nConnectionState == 1 && !m_bDisconnected && m_bRunning && !m_bCancelRequested &&
           !m_bPublishing;
}

BOOL CChildFrame::IsConnectedAndIdle() const
{
    return m_nConnectionState == 1 && !m_bDisconnected && !m_bRunning;
}

BOOL CChildFrame::HasPendingTransaction() const
{
    return m_nConnectionState == 1 && !m_bDisconnected && !m_bRunning && m_bAutoCommit == 0 &&
           m_bTransactionsSupported && m_bInTransaction && m_bTransactionPending;
}

BOOL CChildFrame::IsQueryCanceled() const
{
    return m_strStatusText.toUpper().contains(QStringLiteral("QUERY BATCH CANCELED"));
}

BOOL CChildFrame::IsFindInFilesWindow() const
{
    return m_bFindInFilesMode ||
           m_strStatusText.toUpper().contains(QStringLiteral("FIND IN FILES"));
}

void CChildFrame::OnDestroy()
{
    // The window's work stops and its ADO objects go with it, before it
    // leaves the window list, so the counts the main frame shows no longer
    // include its connection.
    try
    {
        Cleanup(FALSE);
    }
    catch (...)
    {
        // The window goes in any case; what Cleanup could not release goes with it.
    }
    // A long change or search of the editor still going on shows its
    // progress in the program's status bar; it ends with the window, and
    // its progress goes too.
    if (m_pQryView && m_pQryView->IsTextBusy())
        ShowStatusText(QString());
    if (m_pProgramHost)
    {
        m_pProgramHost->RemoveQueryWindow(this);
        m_pProgramHost->UpdateConnectionCount();
        try
        {
            // The window that comes to the front shows its own bars.
            if (auto* active = dynamic_cast<CChildFrame*>(m_pProgramHost->GetActiveQueryWindow());
                active && active != this)
                active->UpdateBars();
            // The last window of a command-line run that closes itself takes
            // the program with it.
            if (m_bClosing && m_pProgramHost->GetQueryWindows().empty())
                m_pProgramHost->CloseProgram();
        }
        catch (...)
        {
            // The other windows' bars catch up at their next activation.
        }
        // The program may be gone before this window is deleted.
        m_pProgramHost = nullptr;
    }
    KeepUntilThreadsEnd();
}

void CChildFrame::RegisterCommands()
{
    RegisterReconnectHandlers();
    RegisterErrorAndCancelHandlers();
    RegisterFindInFilesHandlers();
    RegisterDriverInfoHandlers();
    RegisterProviderInfoHandlers();
    RegisterSplitHandlers();
    ON_COMMAND(ID_TOGGLE_OBJECT_EXPLORER, &CChildFrame::OnToggleObjectExplorer);
    ON_UPDATE_COMMAND_UI(ID_TOGGLE_OBJECT_EXPLORER, &CChildFrame::OnUpdateToggleObjectExplorer);
    ON_COMMAND(ID_TOGGLE_OUTPUT, &CChildFrame::OnToggleOutput);
    ON_UPDATE_COMMAND_UI(ID_TOGGLE_OUTPUT, &CChildFrame::OnUpdateToggleOutput);
    ON_UPDATE_COMMAND_UI(ID_INDICATOR_CONNECTION, &CChildFrame::OnUpdateConnectionPane);
    ON_UPDATE_COMMAND_UI(ID_INDICATOR_EXEC_TIME, &CChildFrame::OnUpdateExecTimePane);
    ON_UPDATE_COMMAND_UI(ID_INDICATOR_RESULT_INFO, &CChildFrame::OnUpdateResultInfoPane);
    ON_UPDATE_COMMAND_UI(ID_INDICATOR_LINE_COL, &CChildFrame::OnUpdateCaretPane);
    ON_COMMAND(res::ID_NEW_QUERY_DISCONNECTED,
               [this]
               {
                   if (m_pProgramHost)
                       m_pProgramHost->NewWindowDisconnected();
               });
    ON_COMMAND(ID_CURRENT_CONNECTION_OPTIONS, &CChildFrame::OnConnectionOptions);
    ON_UPDATE_COMMAND_UI(ID_CURRENT_CONNECTION_OPTIONS, &CChildFrame::OnUpdateConnected);
    RegisterTransactionHandlers();
    RegisterSaveHandlers();
    RegisterCatalogHandlers();
    RegisterBarCommands();
    RegisterQuickWindowsHandlers();
    RegisterPaneHandlers();
    RegisterProviderDumpHandlers();
    RegisterWindowKeys();
}
