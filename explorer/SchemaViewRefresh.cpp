// Refreshing the explorer (a folder, or the root with every folder), which
// reloads nodes and opens again the children that were open, matched by
// their text; Expand All and Collapse All; and the explorer font.
#include "explorer/SchemaView.h"

#include "common/LogFontProfile.h"
#include "common/TreeHelpers.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/OVFontDialog.h"
#include "platform/ui/WaitCursor.h"

#include <QScrollBar>

#include <algorithm>
#include <vector>

namespace
{
// Scroll positions and redraw kept across a refresh or Expand All.
class CTreeFreeze
{
public:
    // The positions are read before anything in the tree changes, so create the object ahead of
    // the first deletion or expansion.
    explicit CTreeFreeze(CSchemaView* view)
        : m_view(view), m_nVertical(view->verticalScrollBar()->value()),
          m_nHorizontal(view->horizontalScrollBar()->value())
    {
        m_view->setUpdatesEnabled(false);
    }
    // Runs on every way out of the block, exceptions included, so the tree cannot stay without
    // repainting. A scroll bar clamps the value to its range: a tree that became shorter ends up
    // at its new end.
    ~CTreeFreeze()
    {
        m_view->setUpdatesEnabled(true);
        m_view->verticalScrollBar()->setValue(m_nVertical);
        m_view->horizontalScrollBar()->setValue(m_nHorizontal);
        m_view->viewport()->update();
    }
    // A copy's destructor would turn the updates on again while the original still holds them off.
    CTreeFreeze(const CTreeFreeze&) = delete;
    CTreeFreeze& operator=(const CTreeFreeze&) = delete;

private:
    // Not owned; the view must outlive this object.
    CSchemaView* m_view;
    int m_nVertical;
    int m_nHorizontal;
};
} // namespace

// Puts a single error leaf in place of whatever the node held. Calling it twice on a node is
// harmless, since the children are removed first.
void CSchemaView::MarkFailed(HTREEITEM hItem)
{
    RemoveChildren(hItem);
    InsertTreeItem(this, QString::fromLatin1(kExceptionItemText), hItem, kindNoData, 0, -1,
                   TVI_SORT);
    // Counts the node as loaded, although loading failed. ReloadChildren passes over nodes without
    // this state, so the next refresh would otherwise not try this one again.
    SetItemState(hItem, TVIS_EXPANDEDONCE, TVIS_EXPANDEDONCE);
}

// Returns 0 only when the node itself cannot be loaded. A node that was never loaded has nothing
// to renew and counts as success, and so does a node of which a child failed to open again.
int CSchemaView::ReloadChildren(HTREEITEM hItem)
{
    if (!GetItemState(hItem, TVIS_EXPANDEDONCE))
        return 1;
    // Read before the children go and ExpandItem opens the node, because a closed node is to end
    // closed.
    const bool bOpen = GetItemState(hItem, TVIS_EXPANDED) != 0;
    std::vector<CSavedTreeItem> saved;
    // Takes the first child anew each time, as the pass deletes it; no handle to a deleted item is
    // followed.
    while (const HTREEITEM hChild = GetChildItem(hItem))
    {
        // Only children that were loaded are remembered, closed ones included. Text, kind and
        // state are copied, as the item is gone after DeleteItem.
        if (GetItemState(hChild, TVIS_EXPANDEDONCE))
        {
            CSavedTreeItem entry;
            entry.m_strText = GetItemText(hChild);
            entry.m_nKind = GetItemKind(hChild);
            entry.m_bExpanded = GetItemState(hChild, TVIS_EXPANDED) ? 1 : 0;
            saved.push_back(entry);
        }
        DeleteItem(hChild);
    }
    // A zero state under this mask clears the bit, so the node no longer counts as loaded when
    // ExpandItem is called.
    SetItemState(hItem, 0, TVIS_EXPANDEDONCE);
    if (!ExpandItem(hItem))
    {
        MarkFailed(hItem);
        return 0;
    }
    if (!bOpen)
        Expand(hItem, TVE_COLLAPSE);
    // Compares by exact text. A child that is new finds no entry and stays as loaded; an entry
    // whose object has gone is never used.
    for (HTREEITEM hChild = GetChildItem(hItem); hChild; hChild = GetNextSiblingItem(hChild))
    {
        const QString text = GetItemText(hChild);
        const auto found =
            std::find_if(saved.begin(), saved.end(),
                         [&text](const CSavedTreeItem& entry) { return entry.m_strText == text; });
        if (found == saved.end())
            continue;
        // Copied out before the erase, which makes the iterator invalid. Erasing lets each entry
        // serve once, so of two children with the same text the second takes the second entry.
        const bool bChildOpen = found->m_bExpanded != 0;
        // The sort below relies on the order of the kind constants: the table kinds come before
        // the view kinds, and all sorted kinds lie between the two bounds tested.
        const int nSavedKind = found->m_nKind;
        saved.erase(found);
        if (!ExpandItem(hChild))
        {
            // The first child that fails gets the error leaf and ends the loop. The children after
            // it are not opened again, and the result is still 1.
            MarkFailed(hChild);
            break;
        }
        // Columns that were sorted are sorted again.
        if (nSavedKind >= kindTableSortedAsc && nSavedKind <= kindViewSortedDesc)
            SortColumns(hChild, nSavedKind == kindTableSortedAsc || nSavedKind == kindViewSortedAsc,
                        nSavedKind >= kindViewSortedAsc);
        // The child had to be opened to load its own children; one that was loaded but closed
        // before is closed again.
        if (!bChildOpen)
            Expand(hChild, TVE_COLLAPSE);
    }
    return 1;
}

// Works on the root or a folder; with another selection it changes no item and returns 1. Returns
// 0 if a folder could not be reloaded. An exception skips the reset of m_bRefreshing at the end,
// so callers must clear it as OnRefresh does.
int CSchemaView::RefreshItem()
{
    CWaitCursor wait;
    EndNodeLoad();
    m_bRefreshing = 1;
    SetStatusText(QStringLiteral("Please wait..."));
    int nResult = 1;
    const HTREEITEM hItem = GetSelectedItem();
    const int nKind = GetItemKind(hItem);
    if (hItem && (nKind == kindRoot || IsFolderKind(nKind)))
    {
        const CTreeFreeze freeze(this);
        if (nKind == kindRoot)
        {
            // Precedes RootCaption, so that the root's new text is made after the catalog caption
            // was refreshed.
            if (m_pHost)
                m_pHost->RefreshCatalogCaption();
            SetItemText(hItem, RootCaption());
            ClearNodeData();
            // After one failure the later folders are not even tried. If the second of four fails,
            // the first is reloaded and sorted, the other three get the error leaf, and the result
            // is 0.
            bool bFailed = false;
            for (HTREEITEM hFolder = GetChildItem(hItem); hFolder;
                 hFolder = GetNextSiblingItem(hFolder))
            {
                UpdateFolderFilterText(hFolder, FALSE);
                if (!bFailed && ReloadChildren(hFolder))
                {
                    SortAgainAfterReload(hFolder);
                    continue;
                }
                // This folder and every later one lose what they held.
                bFailed = true;
                // Read before MarkFailed replaces the children, so that a folder that is closed
                // here is left closed.
                const bool bOpen = GetItemState(hFolder, TVIS_EXPANDED) != 0;
                MarkFailed(hFolder);
                if (!bOpen)
                    Expand(hFolder, TVE_COLLAPSE);
                nResult = 0;
            }
        }
        else
        {
            // Empties the list of this folder alone, where the root's refresh cleared the data of
            // all nodes.
            FolderList(nKind)->clear();
            nResult = ReloadChildren(hItem);
            if (nResult)
                SortAgainAfterReload(hItem);
            UpdateFolderFilterText(hItem, FALSE);
        }
    }
    m_bRefreshing = 0;
    SetStatusText(QString());
    return nResult;
}

// Opens every node that has children and stops at the first that fails, returning 0; what was
// opened by then stays open. An empty tree returns 1. ExpandAllBeforePrint uses the result to ask
// whether to go on.
int CSchemaView::ExpandAll()
{
    CWaitCursor wait;
    EndNodeLoad();
    SetStatusText(QStringLiteral("Please wait..."));
    m_bExpandingAll = 1;
    int nResult = 1;
    {
        const CTreeFreeze freeze(this);
        // Depth first from the root; each expansion loads the node, so the
        // children are walked after their parent opened.
        std::vector<HTREEITEM> pending;
        // Used as a stack: the node added last is opened next.
        if (const HTREEITEM hRoot = GetRootItem())
            pending.push_back(hRoot);
        while (!pending.empty() && nResult)
        {
            const HTREEITEM hItem = pending.back();
            pending.pop_back();
            if (!ItemHasChildren(hItem))
                continue;
            if (!ExpandItem(hItem))
            {
                // Unlike a refresh this leaves no error leaf; the nodes still pending are dropped.
                nResult = 0;
                break;
            }
            std::vector<HTREEITEM> children;
            for (HTREEITEM hChild = GetChildItem(hItem); hChild;
                 hChild = GetNextSiblingItem(hChild))
                children.push_back(hChild);
            // Added in reverse, so the first child comes off the stack first: A, B, C are stored
            // as C, B, A, and everything under A is opened before B.
            pending.insert(pending.end(), children.rbegin(), children.rend());
        }
    }
    m_bExpandingAll = 0;
    SetStatusText(QString());
    return nResult;
}

// The result is not used here, as failed nodes show their error leaf in the tree. After an
// exception only the flag is reset; the freeze has already restored updates and scrolling by then.
void CSchemaView::OnRefresh()
{
    try
    {
        RefreshItem();
    }
    catch (...)
    {
        m_bRefreshing = 0;
    }
}

// Allows the same kinds that RefreshItem acts on, the root and the folders, and needs a connected,
// idle window with its explorer shown.
void CSchemaView::OnUpdateRefresh(CCmdUI* pCmdUI)
{
    const int nKind = GetItemKind(GetSelectedItem());
    // A procedures folder of a provider without procedures holds only its
    // "not capable" leaf: there is nothing to read again.
    pCmdUI->Enable(m_pHost && m_pHost->IsExplorerVisible() && m_pHost->IsWindowConnected() &&
                   !m_pHost->IsRunning() &&
                   (nKind == kindRoot ||
                    (IsFolderKind(nKind) && (BaseSchemaKind(nKind) != kindProceduresFolder ||
                                             m_pHost->GetExplorerFacts().bStoredProcedures))));
}

// ExpandAll clears its flag only on a normal return, so an exception has to clear it here.
void CSchemaView::OnExpandAll()
{
    try
    {
        ExpandAll();
    }
    catch (...)
    {
        m_bExpandingAll = 0;
    }
}

// The selection does not matter, as the walk starts from the root.
void CSchemaView::OnUpdateExpandAll(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_pHost && !m_pHost->IsRunning());
}

void CSchemaView::OnCollapseAll()
{
    ResetTree();
}

void CSchemaView::OnChangeFont()
{
    // A host font equal to a default QFont counts as not chosen, and the dialog then starts from
    // the view's own font.
    const QFont shared = m_pHost ? m_pHost->GetExplorerFont() : QFont();
    // The dialog works on this structure through its address, and the font applied after OK is
    // read back from it.
    LOGFONT logFont = QFontToLogFont(shared != QFont() ? shared : font());
    COVFontDialog dialog(&logFont);
    dialog.m_strCaption = QStringLiteral("Object Explorer Font");
    if (dialog.DoModal() != IDOK || !m_pHost)
        return;
    CWaitCursor wait;
    try
    {
        // The order matters: the font is stored only after every window took it, so a failure on
        // the way leaves the stored setting as it was.
        m_pHost->SetExplorerFont(LogFontToQFont(logFont));
        m_pHost->ApplyExplorerFontToAllWindows();
        // A font without a height is applied but not stored.
        if (logFont.lfHeight != 0)
            WriteLogFont(&logFont, QStringLiteral("Options\\Object Explorer\\Font"), false, nullptr,
                         nullptr);
    }
    catch (...)
    {
        // The walk stops where it failed; nothing is stored then.
    }
}
