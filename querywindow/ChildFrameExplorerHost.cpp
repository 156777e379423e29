// What the window's object explorer reaches of it, as CExplorerHost declares
// it: the connection and its facts, the run state and the run, the editor,
// and the program-wide things the explorer shares with every window (the
// status bar, command routing, the find options, the explorer font, the
// open-connections menu, the state values), reached through the main frame.
#include "querywindow/ChildFrame.h"

#include "editor/OrvaneDoc.h"
#include "editor/QryView.h"
#include "explorer/SchemaOptionsDlg.h"
#include "explorer/SchemaView.h"
#include "platform/ui/Commands.h"
#include "querywindow/ConnectionCaption.h"
#include "querywindow/DbmsIdentification.h"
#include "querywindow/ProgramHost.h"

// Lets the object explorer read and drive its query window without touching the window's members.
// Queries return copies of window state or plain flags, and GetExplorerFacts bundles the
// connection's facts into one structure. Calls that prepare a run only set members, which the run
// and its completion routine read later, so they have to come before RunQuery. Whatever belongs to
// the whole program goes through m_pProgramHost, which may be null: setters then do nothing and
// getters return a default.
ADODB::ConnectionPtr CChildFrame::GetConnection() const
{
    return m_pConnection;
}

// The facts are a copy taken at the time of the call. A later change in the window, such as
// another current catalog, shows only in the next copy.
ExplorerFacts CChildFrame::GetExplorerFacts() const
{
    ExplorerFacts facts;
    facts.strQuotePrefix = m_strQuotePrefix;
    facts.strQuoteSuffix = m_strQuoteSuffix;
    facts.strSchemaSeparator = m_strSchemaSeparator;
    facts.strCatalogSeparator = m_strCatalogSeparator;
    facts.strBatchSeparator = m_strBatchSeparator;
    facts.strConnectionString = m_strConnectionString;
    facts.strCurrentCatalog = m_strCurrentCatalog;
    // The whole name has to match, in any case: "msdasql.dll" counts, a name with a path in front
    // does not.
    facts.bMsdasqlProvider =
        m_strProviderName.compare(QStringLiteral("MSDASQL.DLL"), Qt::CaseInsensitive) == 0;
    facts.bAutoCommit = m_bAutoCommit != 0;
    facts.bMeasureExtraChar = m_bHighDpi != 0;
    facts.bDbmsOracle = m_bDbmsOracle != 0;
    facts.bOracle92 = m_bOracle92 != 0;
    facts.bDbmsDb2 = m_bDbmsDb2 != 0;
    facts.bFileDatabase = m_bFileDatabase != 0;
    // SQLite is worked out here from the DBMS name alone; the other fields of the identification
    // input keep their defaults.
    DbmsFacts dbms;
    dbms.m_strDbmsName = m_strDbmsName;
    facts.bDbmsSqlite = ::IdentifyDbms(dbms).m_bDbmsSqlite;
    facts.bDbmsVisualFoxPro = m_bDbmsVisualFoxPro != 0;
    facts.bSqlServer7 = m_bSqlServer7 != 0;
    facts.bDbmsIngres = m_bDbmsIngres != 0;
    facts.bDbmsPervasive = m_bDbmsPervasive != 0;
    facts.bDbmsInformix = m_bDbmsInformix != 0;
    facts.bDbmsMySql = m_bDbmsMySql != 0;
    facts.bDbmsPostgreSql = m_bDbmsPostgreSql != 0;
    facts.bDbmsSqlAnywhere = m_bDbmsSqlAnywhere != 0;
    facts.bDbmsSybase = m_bDbmsSybase != 0;
    facts.bSybase15 = m_bSybase15 != 0;
    facts.bDbmsText = m_bDbmsText != 0;
    facts.bDbmsInterBase = m_bDbmsInterBase != 0;
    facts.bDbmsMimer = m_bDbmsMimer != 0;
    facts.bTSqlFamily = m_bTSqlFamily != 0;
    facts.bStoredProcedures = m_bStoredProcedures != 0;
    facts.bMultipleResults = m_bMultipleResults != 0;
    facts.bCanShowTableDefinition = m_bCanShowTableDefinition != 0;
    facts.bCanShowViewDefinition = m_bCanShowViewDefinition != 0;
    facts.bCanShowProcedureDefinition = m_bCanShowProcedureDefinition != 0;
    facts.bCanShowDependencies = m_bCanShowDependencies != 0;
    facts.bCanShowDependenciesEx = m_bCanShowDependenciesEx != 0;
    facts.caption = GetConnectionCaptionFacts(*this);
    return facts;
}

void CChildFrame::SetCanShowProcedureDefinition()
{
    m_bCanShowProcedureDefinition = 1;
}

// Only the value 1 counts as connected; any other value, nonzero ones included, gives false.
bool CChildFrame::IsWindowConnected() const
{
    return m_nConnectionState == 1;
}

bool CChildFrame::IsDisconnected() const
{
    return m_bDisconnected != 0;
}

// ClearRunState clears this flag before ResetOneRunOptions calls the explorer's OnRunDone, so the
// explorer already sees the run as over there.
bool CChildFrame::IsRunning() const
{
    return m_bRunning != 0;
}

bool CChildFrame::IsCancelPending() const
{
    return m_bCancelRequested != 0;
}

bool CChildFrame::IsFindInFilesRunning() const
{
    return m_bFindInFilesMode != 0;
}

bool CChildFrame::IsExplorerVisible() const
{
    return m_bObjectExplorerVisible != 0;
}

bool CChildFrame::CanRunQuery()
{
    return CanExecuteQuery() != FALSE;
}

void CChildFrame::RunQuery()
{
    ExecuteQuery(FALSE);
}

void CChildFrame::CancelRun()
{
    CancelQuery();
}

// The statement is passed on as a pointer to the caller's string, not as a copy made here.
void CChildFrame::ExecuteAndSave(const QString& name, const QString& title, int nFormat,
                                 const QString& sql)
{
    ExecuteAndSaveWithDialog(name, title, nFormat, &sql);
}

bool CChildFrame::IsResultsInText() const
{
    return m_bResultsInText != 0;
}

// ShowRunOutput picks the text pane or the grids by this flag when the run ends, so a mode
// borrowed for a run has to stay until OnRunDone.
void CChildFrame::SetResultsInText(bool bText)
{
    m_bResultsInText = bText ? 1 : 0;
}

int CChildFrame::GetMaxRecords() const
{
    return m_nMaxRecords;
}

// The flag makes the limit count for one run, even when nRows is 0. ResetOneRunOptions clears the
// flag but not the number: after a run limited to 100, GetMaxRecords still returns 100.
void CChildFrame::SetMaxRecords(int nRows)
{
    m_nMaxRecords = nRows;
    m_bMaxRecords = 1;
}

// This does not mark the separator as temporary, and only a temporary one is cleared by
// RestoreRunSettings.
void CChildFrame::SetBatchSeparator(const QString& separator)
{
    m_strBatchSeparator = separator;
}

void CChildFrame::SetDefinitionColumn(const QString& column)
{
    m_strDefinitionColumn = column;
}

// The two switches are only raised here; passing false leaves an earlier setting alone.
// ResetOneRunOptions lowers both after the run. The file database switch also keeps
// RunNextQueuedBatch from starting further batches and leaves the recordset open at the end of the
// run.
void CChildFrame::PrepareDefinitionRun(const CSchemaObjectInfo& object, bool bProcedureRowset,
                                       bool bFileDatabase)
{
    m_batchParams.m_objectInfo = object;
    if (bProcedureRowset)
        m_batchParams.m_nBatchKind = BatchKindDefinition;
    if (bFileDatabase)
        m_batchParams.m_bFileDbDefinition = 1;
}

void CChildFrame::RestoreWindow()
{
    if (IsIconic())
        MDIRestore();
}

void CChildFrame::RefreshCatalogCaption()
{
    GetServerCatalogText();
    UpdateTitle();
}

QWidget* CChildFrame::GetDialogParent()
{
    return this;
}

bool CChildFrame::HasEditor() const
{
    return m_pQryView != nullptr;
}

// Zero means an empty editor or none at all; HasEditor tells them apart.
long CChildFrame::GetEditorTextLength() const
{
    return m_pQryView ? m_pQryView->GetRichEditCtrl().GetTextLength() : 0;
}

void CChildFrame::AppendEditorText(const QString& text, int nUnselectedPrefix)
{
    if (!m_pQryView)
        return;
    CRichEditCtrl edit = m_pQryView->GetRichEditCtrl();
    const long nEnd = edit.GetTextLength();
    // An empty selection at the end makes ReplaceSel insert there instead of overwriting what the
    // user had selected.
    edit.SetSel(nEnd, nEnd);
    edit.ReplaceSel(text, true);
    if (COrvaneDoc* doc = m_pQryView->GetDocument())
        doc->SetModifiedFlag(TRUE);
    const long nNewEnd = edit.GetTextLength();
    // The start is counted back from the new end: 20 characters added to 100 with a prefix of 2
    // select 102 to 120. This relies on the control counting the text as QString does, and on a
    // prefix no longer than the text.
    edit.SetSel(nNewEnd - text.size() + nUnselectedPrefix, nNewEnd);
}

void CChildFrame::SetStatusText(const QString& text)
{
    if (m_pProgramHost)
        m_pProgramHost->SetStatusMessage(text);
}

void CChildFrame::SetStatusPaneText(const QString& text)
{
    if (m_pProgramHost)
        m_pProgramHost->SetStatusPaneText(text);
}

// True means the command was handed to the command manager, not that it had an effect.
bool CChildFrame::ExecuteCommand(UINT nID)
{
    if (!m_pProgramHost)
        return false;
    m_pProgramHost->GetCommandManager().Execute(nID);
    return true;
}

SchemaFindOptions CChildFrame::GetSchemaFindOptions() const
{
    return m_pProgramHost ? m_pProgramHost->GetSchemaFindOptions() : SchemaFindOptions();
}

void CChildFrame::StoreSchemaFindOptions(const SchemaFindOptions& options)
{
    if (m_pProgramHost)
        m_pProgramHost->StoreSchemaFindOptions(options);
}

QFont CChildFrame::GetExplorerFont() const
{
    return m_pProgramHost ? m_pProgramHost->GetSharedExplorerFont() : QFont();
}

// This replaces the font shared by all windows but redraws none of them;
// ApplyExplorerFontToAllWindows passes it to the open explorers.
void CChildFrame::SetExplorerFont(const QFont& font)
{
    if (m_pProgramHost)
        m_pProgramHost->GetSharedExplorerFont() = font;
}

void CChildFrame::ApplyExplorerFontToAllWindows()
{
    if (!m_pProgramHost)
        return;
    const QFont& shared = m_pProgramHost->GetSharedExplorerFont();
    for (CChildFrame* window : m_pProgramHost->GetQueryWindows())
    {
        // A window may have no explorer, and is then passed over.
        if (window && window->m_pSchemaView)
            window->m_pSchemaView->ApplyExplorerFont(shared);
    }
}

void CChildFrame::AppendOpenConnectionsMenu(QMenu* pMenu)
{
    if (m_pProgramHost)
        m_pProgramHost->AppendOpenConnectionsMenu(pMenu);
}

ExplorerSettings CChildFrame::GetExplorerSettings() const
{
    ExplorerSettings settings;
    if (m_pProgramHost)
    {
        settings.bPopulateFindWhat = m_pProgramHost->PopulatesFindWhat();
        settings.bDisplayInfoMessages = m_pProgramHost->DisplaysInfoMessages();
        settings.bVistaOrLater = m_pProgramHost->IsVistaOrLater();
    }
    return settings;
}

bool CChildFrame::HasStateValues() const
{
    return m_pProgramHost && m_pProgramHost->HasStateValues();
}

// An empty string can also mean that there is no program to ask; HasStateValues tells whether
// values are available.
QString CChildFrame::GetStateValue(const QString& key) const
{
    return m_pProgramHost ? m_pProgramHost->GetStateValue(key) : QString();
}

void CChildFrame::SetStateValue(const QString& key, const QString& value)
{
    if (m_pProgramHost)
        m_pProgramHost->SetStateValue(key, value);
}

// With no program the answer is true and refusal stays as the caller passed it.
bool CChildFrame::CheckResources(QString& refusal)
{
    // A window made without the program has no resource guard to ask.
    return !m_pProgramHost || m_pProgramHost->CheckResources(refusal);
}

QWidget* CChildFrame::GetProgramWindow()
{
    return m_pProgramHost ? m_pProgramHost->GetMainWidget() : nullptr;
}

void CChildFrame::ApplyExplorerOptions(const CSchemaOptionsDlg& options)
{
    if (!m_pSchemaView)
        return;
    m_pSchemaView->ApplyOptions(options);
    // A disconnected window has taken the options by now, but its explorer is neither shown nor
    // hidden.
    if (m_bDisconnected)
        return;
    // The call below only toggles, so it is made just when the wanted state differs from the
    // present one: hide while visible, or show while hidden. Calling it otherwise would reverse
    // the user's choice.
    if (options.m_bHide ? m_bObjectExplorerVisible : !m_bObjectExplorerVisible)
        OnToggleObjectExplorer();
}
