// Loading the explorer's folders in one go (a refresh, Expand All): the
// five table-like folders from the TABLES schema rowset, the procedures
// folder from PROCEDURES (see SchemaNodeLoad.h). A load that fails
// reports its error and takes back what it inserted, so the folder stays
// unloaded and the next expansion loads it whole. A folder the user opens is
// read on a worker instead (SchemaViewAsync.cpp).
#include "explorer/SchemaView.h"

#include "common/ComHelpers.h"
#include "common/ErrorText.h"
#include "common/TreeHelpers.h"
#include "platform/ado/Ado.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WinApp.h"

// Fills a folder in steps: FolderRequest packs the connection facts, ReadFolderRowsOfConnection
// runs the read through the host, FilterFolderRows drops what the filter hides, and
// InsertFolderRows moves the records into the list FolderList picks and adds nodes that point at
// them. Errors travel as exceptions up to LoadTableFolder and FillProcedureFolder, which empty the
// folder, report and return 0; 1 means loaded, even if only a placeholder was inserted. FolderList
// gives null for a kind outside its switch.
std::list<CSchemaObjectInfo>* CSchemaView::FolderList(int nFolderKind)
{
    switch (BaseSchemaKind(nFolderKind))
    {
    case kindTablesFolder:
        return &m_tables;
    case kindViewsFolder:
        return &m_views;
    case kindSystemTablesFolder:
        return &m_systemTables;
    case kindSynonymsFolder:
        return &m_synonyms;
    case kindTempTablesFolder:
        return &m_tempTables;
    case kindProceduresFolder:
        return &m_procedures;
    default:
        return nullptr;
    }
}

// Copies the facts by value, so the read itself needs no access to the host. Without a host only
// the folder kind is set. The catalog is filled in for MySQL alone.
SchemaLoadRequest CSchemaView::FolderRequest(int nFolderKind) const
{
    SchemaLoadRequest request;
    request.nFolderKind = BaseSchemaKind(nFolderKind);
    if (!m_pHost)
        return request;
    const ExplorerFacts facts = m_pHost->GetExplorerFacts();
    request.bMsdasql = facts.bMsdasqlProvider;
    request.bOracle = facts.bDbmsOracle;
    request.bMySql = facts.bDbmsMySql;
    request.bSybase15 = facts.bSybase15;
    request.strCatalogSeparator = facts.strCatalogSeparator;
    if (request.bMySql)
        request.strCatalog = facts.strCurrentCatalog;
    return request;
}

void CSchemaView::InsertFolderRows(HTREEITEM hFolder, int nFolderKind,
                                   std::vector<SchemaFolderRow>& rows, size_t nFrom, size_t nTo)
{
    CTreeItemBatch batch(*this);
    AddFolderRows(batch, nFolderKind, rows, nFrom, nTo);
    InsertBatch(hFolder, batch);
}

void CSchemaView::AddFolderRows(CTreeItemBatch& batch, int nFolderKind,
                                std::vector<SchemaFolderRow>& rows, size_t nFrom, size_t nTo)
{
    // The kind must be one FolderList knows, as its result is dereferenced directly.
    std::list<CSchemaObjectInfo>& records = *FolderList(nFolderKind);
    // The batch may already hold items: with 100 in it and rows 200 to 250 to add, room for 150 is
    // reserved.
    batch.Reserve(batch.Size() + static_cast<qsizetype>(nTo - nFrom));
    TVITEM item;
    item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM | TVIF_CHILDREN;
    // Every object node can be opened to its columns.
    item.cChildren = 1;
    for (size_t i = nFrom; i < nTo; ++i)
    {
        // The node keeps the record's address in lParam, which works because a std::list does not
        // move its elements when it grows. The row's record is moved from here, so the kind is
        // read from the list's element.
        records.push_back(std::move(rows[i].record));
        // The rows come in the tree's order, so each goes in last.
        item.pszText = std::move(rows[i].text);
        item.iImage = item.iSelectedImage = records.back().m_nKind;
        item.lParam = reinterpret_cast<std::intptr_t>(&records.back());
        batch.Add(item);
    }
}

int CSchemaView::LoadTableFolder(int nFolderKind, HTREEITEM hFolder)
{
    try
    {
        return FillTableFolder(nFolderKind, hFolder);
    }
    catch (...)
    {
        // Kept in a variable because ReportLoadError and IsUnknownError each rethrow it to find
        // its type. The children go first, so no half-filled folder stands behind the message box.
        const std::exception_ptr error = std::current_exception();
        RemoveChildren(hFolder);
        ReportLoadError(error);
        if (IsUnknownError(error))
            CloseConnectionAfterUnknownError();
        return 0;
    }
}

int CSchemaView::FillTableFolder(int nFolderKind, HTREEITEM hFolder)
{
    if (!m_pHost)
        _com_raise_error(E_POINTER);
    std::vector<SchemaFolderRow> rows = ReadFolderRowsOfConnection(FolderRequest(nFolderKind));
    FilterFolderRows(nFolderKind, rows);
    InsertFolderRows(hFolder, nFolderKind, rows, 0, rows.size());
    // Inserting moved the contents of the rows but not the rows themselves, so empty() still tells
    // whether any row passed the filter.
    if (rows.empty())
        InsertTreeItem(this, std::nullopt, hFolder, kindNoData, 0, -1, TVI_SORT);
    return 1;
}

int CSchemaView::LoadProcedureFolder(HTREEITEM hFolder)
{
    // Counts as a successful load without a read. A missing host passes this test and is reported
    // as E_POINTER by FillProcedureFolder.
    if (m_pHost && !m_pHost->GetExplorerFacts().bStoredProcedures)
    {
        InsertTreeItem(this, QString::fromLatin1(kNotCapableItemText), hFolder, kindNotCapable, 0,
                       -1, TVI_SORT);
        return 1;
    }
    return FillProcedureFolder(hFolder);
}

int CSchemaView::FillProcedureFolder(HTREEITEM hFolder)
{
    try
    {
        if (!m_pHost)
            _com_raise_error(E_POINTER);
        std::vector<SchemaFolderRow> rows =
            ReadFolderRowsOfConnection(FolderRequest(kindProceduresFolder));
        // Only the procedures the filter shows tell whether definitions can
        // be read.
        FilterFolderRows(kindProceduresFolder, rows);
        // Has to come before InsertFolderRows, which moves the records out of the rows.
        if (MarkProcedureDefinitions(rows))
            m_pHost->SetCanShowProcedureDefinition();
        InsertFolderRows(hFolder, kindProceduresFolder, rows, 0, rows.size());
        if (rows.empty())
            InsertTreeItem(this, std::nullopt, hFolder, kindNoData, 0, -1, TVI_SORT);
        return 1;
    }
    catch (...)
    {
        const std::exception_ptr error = std::current_exception();
        RemoveChildren(hFolder);
        ReportLoadError(error);
        return 0;
    }
}

void CSchemaView::CloseConnectionAfterUnknownError()
{
    // Runs inside LoadTableFolder's catch handler, so nothing may escape from here, or that method
    // would not reach its return of 0.
    try
    {
        if (!m_pHost)
            return;
        const ADODB::ConnectionPtr connection = m_pHost->GetConnection();
        if (m_pHost->GetExplorerSettings().bVistaOrLater &&
            m_pHost->GetExplorerFacts().bAutoCommit && connection &&
            connection->State() != ADODB::adStateClosed)
            connection->Close();
    }
    catch (...)
    {
    }
}

void CSchemaView::RemoveChildren(HTREEITEM hItem)
{
    // Taken out in one removal of rows, then deleted off the tree: one
    // deletion per node would cost the view an update each.
    if (QTreeWidgetItem* item = ItemFromHandle(hItem))
        qDeleteAll(item->takeChildren());
}

// A read the host gives up becomes ReadGivenUp, so callers do not go on with rows that were never
// filled.
void CSchemaView::ReadConnection(std::function<void()> read)
{
    // The connection serves one caller at a time.
    StopLoading();
    if (!m_pHost)
        _com_raise_error(E_POINTER);
    if (!m_pHost->CallExplorerDriver(std::move(read)))
        throw ReadGivenUp();
}

std::vector<SchemaFolderRow>
CSchemaView::ReadFolderRowsOfConnection(const SchemaLoadRequest& request)
{
    auto rows = std::make_shared<std::vector<SchemaFolderRow>>();
    // The closure shares the vector and holds its own request and connection, so it does not
    // depend on this frame if ReadConnection throws. With no host the connection is null, but
    // ReadConnection raises E_POINTER before the read could use it.
    ReadConnection([rows, request, connection = m_pHost ? m_pHost->GetConnection() : nullptr]
                   { *rows = ReadFolderRows(connection, request); });
    return std::move(*rows);
}

std::vector<SchemaColumnRow>
CSchemaView::ReadColumnRowsOfConnection(const SchemaLoadRequest& request)
{
    auto rows = std::make_shared<std::vector<SchemaColumnRow>>();
    ReadConnection([rows, request, connection = m_pHost ? m_pHost->GetConnection() : nullptr]
                   { *rows = ReadColumnRows(connection, request); });
    return std::move(*rows);
}

void CSchemaView::ReportLoadError(std::exception_ptr error)
{
    QString text;
    try
    {
        std::rethrow_exception(error);
    }
    catch (const ReadGivenUp&)
    {
        // The window has said why, and is disconnected.
        EndBusyState();
        return;
    }
    catch (const _com_error& comError)
    {
        // The connection's own error list comes first; the text of the COM error is the fallback
        // when that list gives nothing.
        if (m_pHost)
            text = GetAdoErrorsText(m_pHost->GetConnection());
        if (text.isEmpty())
            text = GetComErrorText(comError);
    }
    catch (const std::exception& stdError)
    {
        text = QString::fromLocal8Bit(stdError.what());
    }
    catch (...)
    {
        text = GetLastErrorText();
    }
    if (text.isEmpty())
        text = QString::fromLatin1(kUnknownErrorText);
    // The busy state ends before the box, which waits for the user.
    EndBusyState();
    AfxMessageBox(text, MB_ICONERROR);
}

// The pointer must hold an exception, since rethrowing a null one is undefined. A thrown int, for
// example, passes the three typed handlers and gives true, which makes LoadTableFolder try to
// close the connection.
bool CSchemaView::IsUnknownError(std::exception_ptr error)
{
    try
    {
        std::rethrow_exception(error);
    }
    catch (const _com_error&)
    {
        return false;
    }
    catch (const std::exception&)
    {
        return false;
    }
    catch (const ReadGivenUp&)
    {
        return false;
    }
    catch (...)
    {
        return true;
    }
}
