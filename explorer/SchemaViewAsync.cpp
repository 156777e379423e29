// A folder the user opens, loaded without stalling the window: its rowset
// is read on a worker (CSchemaFolderLoad), its nodes go into the closed
// folder in slices of a few milliseconds from the event loop, with the
// progress in the status bar, and the folder opens once it is whole. Esc
// stops the load; a stopped or failed load takes back every node and record
// it added, so the folder is never left half filled and the next expansion
// loads it again.
#include "explorer/SchemaView.h"

#include "app/MainFrame.h"
#include "common/TreeHelpers.h"
#include "querywindow/ChildFrame.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLocale>

namespace
{
// How long one slice of insertions may hold the event loop.
constexpr qint64 kSliceMs = 8;
// Nodes put in between two looks at the clock, and at most in one slice.
constexpr size_t kBatchRows = 64;
constexpr size_t kMaxSliceRows = 1024;
} // namespace

void CSchemaView::StartFolderLoad(HTREEITEM hFolder, int nFolderKind)
{
    m_hLoadingFolder = hFolder;
    m_strLoadingFolder = GetItemText(hFolder);
    m_nLoadNext = 0;
    m_bInserting = false;
    SetStatusText(QStringLiteral("Loading \"%1\"... (Esc stops)").arg(m_strLoadingFolder));
    // The worker's last act posts to this view; the view joins the worker
    // before it goes, so the view is there to receive it.
    m_pFolderLoad = std::make_unique<CSchemaFolderLoad>(
        m_pChildFrame->m_pConnection, FolderRequest(nFolderKind),
        [this]
        {
            QMetaObject::invokeMethod(
                this, [this] { OnFolderRowsRead(); }, Qt::QueuedConnection);
        });
}

void CSchemaView::OnFolderRowsRead()
{
    if (!m_pFolderLoad || !m_pFolderLoad->IsDone() || m_bInserting)
        return;
    m_pFolderLoad->Join();
    if (!ItemFromHandle(m_hLoadingFolder))
    {
        EndFolderLoad();
        return;
    }
    if (m_pFolderLoad->m_error)
    {
        const std::exception_ptr error = m_pFolderLoad->m_error;
        EndFolderLoad();
        SetStatusText(QString());
        ReportLoadError(error);
        return;
    }
    m_nRecordsBefore = FolderList(m_pFolderLoad->Request().nFolderKind)->size();
    m_bInserting = true;
    PostFolderSlice();
}

void CSchemaView::PostFolderSlice()
{
    // One slice per round of the event loop: a posted call made while the
    // loop delivers posted calls waits for the next round, so input and
    // paint events get their turn between slices.
    QMetaObject::invokeMethod(
        this,
        [this, nLoad = m_nLoadGeneration]
        {
            if (nLoad == m_nLoadGeneration)
                InsertFolderSlice();
        },
        Qt::QueuedConnection);
}

void CSchemaView::InsertFolderSlice()
{
    if (!m_pFolderLoad || !m_bInserting)
        return;
    std::vector<SchemaFolderRow>& rows = m_pFolderLoad->m_rows;
    const int nFolderKind = m_pFolderLoad->Request().nFolderKind;
    QElapsedTimer slice;
    slice.start();
    // Every slice puts in at least one batch, so the load goes on however
    // late the slice starts.
    const size_t nSliceEnd = std::min(rows.size(), m_nLoadNext + kMaxSliceRows);
    do
    {
        const size_t nTo = std::min(nSliceEnd, m_nLoadNext + kBatchRows);
        InsertFolderRows(m_hLoadingFolder, nFolderKind, rows, m_nLoadNext, nTo);
        m_nLoadNext = nTo;
    } while (m_nLoadNext < nSliceEnd && slice.elapsed() < kSliceMs);
    if (m_nLoadNext < rows.size())
    {
        const QLocale locale;
        SetStatusText(QStringLiteral("Loading \"%1\": %2 of %3 (Esc stops)")
                          .arg(m_strLoadingFolder, locale.toString(qulonglong(m_nLoadNext)),
                               locale.toString(qulonglong(rows.size()))));
        if (m_onLoadProgress)
            m_onLoadProgress(m_nLoadNext, rows.size());
        PostFolderSlice();
        return;
    }
    // Whole: the folder counts as loaded and opens.
    const HTREEITEM hFolder = m_hLoadingFolder;
    if (rows.empty())
        InsertTreeItem(this, std::nullopt, hFolder, kindNoData, 0, -1, TVI_SORT);
    if (m_pFolderLoad->m_bDefinitionSeen && m_pChildFrame)
        m_pChildFrame->m_bCanShowProcedureDefinition = 1;
    m_bInserting = false;
    ++m_nLoadGeneration;
    m_pFolderLoad.reset();
    m_hLoadingFolder = HTREEITEM();
    SetItemState(hFolder, TVIS_EXPANDEDONCE, TVIS_EXPANDEDONCE);
    Expand(hFolder, TVE_EXPAND);
    SetStatusText(QString());
}

void CSchemaView::EndFolderLoad()
{
    ++m_nLoadGeneration;
    if (m_pFolderLoad)
    {
        m_pFolderLoad->Stop();
        m_pFolderLoad->Join();
        if (m_bInserting)
        {
            // Take back what went in: the nodes first, then their records.
            if (ItemFromHandle(m_hLoadingFolder))
                RemoveChildren(m_hLoadingFolder);
            std::list<CSchemaObjectInfo>& records =
                *FolderList(m_pFolderLoad->Request().nFolderKind);
            if (records.size() > m_nRecordsBefore)
                records.erase(std::next(records.begin(), static_cast<long>(m_nRecordsBefore)),
                              records.end());
        }
    }
    m_bInserting = false;
    m_pFolderLoad.reset();
    m_hLoadingFolder = HTREEITEM();
}

void CSchemaView::StopLoading()
{
    if (!m_pFolderLoad)
        return;
    EndFolderLoad();
    SetStatusText(QStringLiteral("Loading of \"%1\" stopped.").arg(m_strLoadingFolder));
}

void CSchemaView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && m_pFolderLoad)
    {
        StopLoading();
        event->accept();
        return;
    }
    COVTreeView::keyPressEvent(event);
}
