// A node the user opens (a folder, a table-like node, a view or a
// procedure), loaded without stalling the window: its rowsets are read on a
// worker (CSchemaNodeLoad), which also builds each node's text, in the
// tree's order. The event loop then makes the children off the tree in
// slices of a few milliseconds, with the progress in the status bar, and
// puts them into the closed node in one insertion once all are made (one
// insertion of rows costs the view one update, where one per node cost a
// signal and a layout each); then the node opens. Esc stops the load; a
// stopped or failed load takes back every node and record it added, so the
// node is never left half filled and the next expansion loads it again.
#include "explorer/SchemaView.h"

#include "common/TreeHelpers.h"
#include "explorer/SchemaNodeKind.h"
#include "platform/ui/ThreadHandoff.h"

#include <QElapsedTimer>
#include <QLocale>

namespace
{
// Drops the records a load appended to a list.
template <typename Record> void EraseTail(std::list<Record>& records, size_t nKeep)
{
    if (records.size() > nKeep)
        records.erase(std::next(records.begin(), static_cast<long>(nKeep)), records.end());
}

// How long one slice of insertions may hold the event loop.
constexpr qint64 kSliceMs = 8;
// Nodes made between two looks at the clock, and at most in one slice.
constexpr size_t kBatchRows = 64;
constexpr size_t kMaxSliceRows = 1024;
} // namespace

void CSchemaView::StartNodeLoad(HTREEITEM hItem, const SchemaLoadRequest& request)
{
    m_hLoadingNode = hItem;
    m_strLoadingNode = GetItemText(hItem);
    if (!IsFolderKind(request.nFolderKind))
        ForgetColumnOrder(hItem);
    m_nLoadNext = 0;
    m_bLoadDefinitionSeen = false;
    m_bInserting = false;
    SetStatusText(QStringLiteral("Loading \"%1\"... (Esc stops)").arg(m_strLoadingNode));
    // The worker's last act posts to this view; a worker the view gives up
    // posts nothing, and a post the view is gone for is dropped.
    m_pNodeLoad = std::make_unique<CSchemaNodeLoad>(
        m_pHost->GetConnection(), request,
        [this] { ui::PostCall(this, [this] { OnNodeRowsRead(); }); },
        m_bSearching ? m_pFindTables : nullptr);
}

void CSchemaView::OnNodeRowsRead()
{
    if (!m_pNodeLoad || !m_pNodeLoad->IsDone() || m_bInserting || IsSearchStopped())
        return;
    m_pNodeLoad->Join();
    if (!ItemFromHandle(m_hLoadingNode))
    {
        EndNodeLoad();
        return;
    }
    if (m_pNodeLoad->m_error)
    {
        const std::exception_ptr error = m_pNodeLoad->m_error;
        EndNodeLoad();
        SetStatusText(QString());
        ReportLoadError(error);
        return;
    }
    if (IsFolderKind(m_pNodeLoad->Request().nFolderKind))
    {
        FilterFolderRows(m_pNodeLoad->Request().nFolderKind, m_pNodeLoad->m_rows);
        // Only the procedures the filter shows tell whether definitions can
        // be read.
        m_bLoadDefinitionSeen =
            BaseSchemaKind(m_pNodeLoad->Request().nFolderKind) == kindProceduresFolder &&
            MarkProcedureDefinitions(m_pNodeLoad->m_rows);
    }
    m_nRecordsBefore = LoadRecordCount();
    m_pLoadBatch = std::make_unique<CTreeItemBatch>(*this);
    m_pLoadBatch->Reserve(static_cast<qsizetype>(IsFolderKind(m_pNodeLoad->Request().nFolderKind)
                                                     ? m_pNodeLoad->m_rows.size()
                                                     : m_pNodeLoad->m_columns.size()));
    m_bInserting = true;
    PostLoadSlice();
}

void CSchemaView::PostLoadSlice()
{
    // One slice per round of the event loop: a posted call made while the
    // loop delivers posted calls waits for the next round, so input and
    // paint events get their turn between slices.
    QMetaObject::invokeMethod(
        this,
        [this, nLoad = m_nLoadGeneration]
        {
            if (nLoad == m_nLoadGeneration)
                InsertLoadSlice();
        },
        Qt::QueuedConnection);
}

size_t CSchemaView::LoadRecordCount() const
{
    const int nKind = m_pNodeLoad->Request().nFolderKind;
    return IsFolderKind(nKind) ? const_cast<CSchemaView*>(this)->FolderList(nKind)->size()
                               : m_columns.size();
}

void CSchemaView::InsertLoadSlice()
{
    if (!m_pNodeLoad || !m_bInserting || IsSearchStopped())
        return;
    if (!ItemFromHandle(m_hLoadingNode))
    {
        // The node went (its parent was reloaded): its records go too.
        EndNodeLoad();
        return;
    }
    const int nKind = m_pNodeLoad->Request().nFolderKind;
    const bool bFolder = IsFolderKind(nKind);
    const size_t nRows = bFolder ? m_pNodeLoad->m_rows.size() : m_pNodeLoad->m_columns.size();
    QElapsedTimer slice;
    slice.start();
    // Every slice puts in at least one batch, so the load goes on however
    // late the slice starts.
    const size_t nSliceEnd = std::min(nRows, m_nLoadNext + kMaxSliceRows);
    do
    {
        const size_t nTo = std::min(nSliceEnd, m_nLoadNext + kBatchRows);
        if (bFolder)
            AddFolderRows(*m_pLoadBatch, nKind, m_pNodeLoad->m_rows, m_nLoadNext, nTo);
        else
            AddColumnRows(*m_pLoadBatch, m_pNodeLoad->m_columns, m_nLoadNext, nTo);
        m_nLoadNext = nTo;
    } while (m_nLoadNext < nSliceEnd && slice.elapsed() < kSliceMs);
    if (m_nLoadNext < nRows)
    {
        const QLocale locale;
        SetStatusText(QStringLiteral("Loading \"%1\": %2 of %3 (Esc stops)")
                          .arg(m_strLoadingNode, locale.toString(qulonglong(m_nLoadNext)),
                               locale.toString(qulonglong(nRows))));
        if (m_onLoadProgress)
            m_onLoadProgress(m_nLoadNext, nRows);
        PostLoadSlice();
        return;
    }
    // Whole: the nodes go in, the node counts as loaded and opens.
    const HTREEITEM hItem = m_hLoadingNode;
    InsertBatch(hItem, *m_pLoadBatch);
    m_pLoadBatch.reset();
    if (nRows == 0)
        InsertTreeItem(this, std::nullopt, hItem, kindNoData, 0, -1, TVI_SORT);
    if (m_bLoadDefinitionSeen && m_pHost)
        m_pHost->SetCanShowProcedureDefinition();
    m_bInserting = false;
    ++m_nLoadGeneration;
    m_pNodeLoad.reset();
    m_hLoadingNode = HTREEITEM();
    SetItemState(hItem, TVIS_EXPANDEDONCE, TVIS_EXPANDEDONCE);
    // What a search loads stays closed.
    if (!m_bSearching)
        Expand(hItem, TVE_EXPAND);
    SetStatusText(QString());
}

void CSchemaView::EndNodeLoad()
{
    ++m_nLoadGeneration;
    if (m_pNodeLoad)
    {
        // A worker still inside the driver (a server that stopped
        // answering) is given up rather than waited for: the window's
        // thread goes on at once. It goes on writing the search's kept
        // TABLES rowset, so the search keeps another from here on.
        if (!m_pNodeLoad->StopWithin())
        {
            if (m_pFindTables)
                m_pFindTables = std::make_shared<SchemaTablesRead>();
            if (m_pHost)
                m_pHost->OnReadLeftInDriver(m_pNodeLoad->EndedProbe());
        }
        if (m_bInserting)
        {
            // Take back what was made: the nodes first, then their records.
            m_pLoadBatch.reset();
            if (ItemFromHandle(m_hLoadingNode))
                RemoveChildren(m_hLoadingNode);
            const int nKind = m_pNodeLoad->Request().nFolderKind;
            if (IsFolderKind(nKind))
                EraseTail(*FolderList(nKind), m_nRecordsBefore);
            else
                EraseTail(m_columns, m_nRecordsBefore);
        }
    }
    m_bInserting = false;
    m_pLoadBatch.reset();
    m_pNodeLoad.reset();
    m_hLoadingNode = HTREEITEM();
}

void CSchemaView::StopLoading()
{
    if (!m_pNodeLoad)
        return;
    EndNodeLoad();
    SetStatusText(QStringLiteral("Loading of \"%1\" stopped.").arg(m_strLoadingNode));
}
