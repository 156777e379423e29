// Sorting a folder's objects or a table's or view's columns by name, and
// bringing back the first load's order. The sort shows in the node's kind
// (its sorted variant), so a refresh can sort again. Ascending uses the
// tree's own order of node texts (the order folders load in); descending
// orders by the records' names alone, ignoring case. A table's first
// order is remembered (per catalog, type, schema and name) before its first
// sort, so repeated sorts still restore the provider's order; a reload of
// its columns forgets it, so the next sort remembers the new load's order.
#include "explorer/SchemaView.h"

#include "common/ErrorText.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WaitCursor.h"
#include "platform/ui/WinApp.h"

#include <QTreeWidgetItem>

#include <algorithm>

namespace
{
int SortedFolderKind(int nKind, bool bAscending)
{
    int nAscending = 0;
    switch (BaseSchemaKind(nKind))
    {
    case kindTablesFolder:
        nAscending = kindTablesFolderSortedAsc;
        break;
    case kindViewsFolder:
        nAscending = kindViewsFolderSortedAsc;
        break;
    case kindProceduresFolder:
        nAscending = kindProceduresFolderSortedAsc;
        break;
    case kindSystemTablesFolder:
        nAscending = kindSystemTablesFolderSortedAsc;
        break;
    case kindSynonymsFolder:
        nAscending = kindSynonymsFolderSortedAsc;
        break;
    case kindTempTablesFolder:
        nAscending = kindTempTablesFolderSortedAsc;
        break;
    default:
        return nKind;
    }
    return bAscending ? nAscending : nAscending + 1;
}

// Redraw off while a node opens, so its children appear at once.
void ExpandQuietly(CSchemaView* view, HTREEITEM hItem)
{
    view->setUpdatesEnabled(false);
    view->Expand(hItem, TVE_EXPAND);
    view->setUpdatesEnabled(true);
    view->viewport()->update();
}
} // namespace

void CSchemaView::RegisterSortCommands()
{
    ON_COMMAND(ID_EXPLORER_SORT_ASCENDING,
               [this] { RunSortCommand([this] { SortFolder(HTREEITEM(), TRUE); }); });
    ON_COMMAND(ID_EXPLORER_SORT_DESCENDING,
               [this] { RunSortCommand([this] { SortFolder(HTREEITEM(), FALSE); }); });
    ON_COMMAND(ID_EXPLORER_RESTORE_FOLDER_ORDER,
               [this] { RunSortCommand([this] { RestoreFolderOrder(); }); });
    ON_COMMAND(ID_EXPLORER_SORT_TABLE_COLUMNS_ASCENDING,
               [this] { RunSortCommand([this] { SortColumns(HTREEITEM(), TRUE, FALSE); }); });
    ON_COMMAND(ID_EXPLORER_SORT_TABLE_COLUMNS_DESCENDING,
               [this] { RunSortCommand([this] { SortColumns(HTREEITEM(), FALSE, FALSE); }); });
    ON_COMMAND(ID_EXPLORER_SORT_VIEW_COLUMNS_ASCENDING,
               [this] { RunSortCommand([this] { SortColumns(HTREEITEM(), TRUE, TRUE); }); });
    ON_COMMAND(ID_EXPLORER_SORT_VIEW_COLUMNS_DESCENDING,
               [this] { RunSortCommand([this] { SortColumns(HTREEITEM(), FALSE, TRUE); }); });
    ON_COMMAND(ID_EXPLORER_RESTORE_TABLE_COLUMN_ORDER,
               [this] { RunSortCommand([this] { RestoreColumnOrder(); }); });
    ON_COMMAND(ID_EXPLORER_RESTORE_VIEW_COLUMN_ORDER,
               [this] { RunSortCommand([this] { RestoreColumnOrder(); }); });
}

void CSchemaView::RunSortCommand(const std::function<void()>& command)
{
    CWaitCursor wait;
    SetStatusText(QStringLiteral("Please wait..."));
    try
    {
        command();
    }
    catch (...)
    {
    }
    SetStatusText(QString());
}

void CSchemaView::SortChildNodes(HTREEITEM hItem, BOOL bAscending)
{
    if (bAscending)
    {
        SortChildren(hItem);
        return;
    }
    QTreeWidgetItem* parent = ItemFromHandle(hItem);
    if (!parent)
        return;
    struct Child
    {
        QTreeWidgetItem* item;
        bool bOpen;
        const QString* name; // null for a node without a record
    };
    std::vector<Child> children;
    for (HTREEITEM hChild = GetChildItem(hItem); hChild; hChild = GetNextSiblingItem(hChild))
    {
        const QString* name = nullptr;
        if (const CSchemaObjectInfo* object = GetObjectInfo(hChild))
            name = &object->m_strName;
        else if (const CSchemaColumnInfo* column = GetColumnInfo(hChild))
            name = &column->m_strName;
        QTreeWidgetItem* item = ItemFromHandle(hChild);
        children.push_back({item, item->isExpanded(), name});
    }
    // Larger names first; nodes without a record go last.
    std::stable_sort(children.begin(), children.end(),
                     [](const Child& a, const Child& b)
                     {
                         if (!a.name || !b.name)
                             return a.name && !b.name;
                         return b.name->compare(*a.name, Qt::CaseInsensitive) < 0;
                     });
    const QList<QTreeWidgetItem*> taken = parent->takeChildren();
    QList<QTreeWidgetItem*> ordered;
    for (const Child& child : children)
        ordered.append(child.item);
    parent->addChildren(ordered);
    for (const Child& child : children)
        if (child.bOpen)
            child.item->setExpanded(true);
}

int CSchemaView::SortFolder(HTREEITEM hItem, BOOL bAscending)
{
    if (!hItem)
        hItem = GetSelectedItem();
    const int nKind = GetItemKind(hItem);
    if (!IsFolderKind(nKind))
        return 0;
    int nResult = 1;
    if (!GetItemState(hItem, TVIS_EXPANDEDONCE))
    {
        nResult = LoadChildren(hItem, nKind, TRUE);
        if (!nResult)
            return 0;
    }
    SortChildNodes(hItem, bAscending);
    const int nSorted = SortedFolderKind(nKind, bAscending != FALSE);
    SetItemImage(hItem, nSorted, nSorted);
    if (!GetItemState(hItem, TVIS_EXPANDED) && !m_bRefreshing)
        ExpandQuietly(this, hItem);
    return nResult;
}

void CSchemaView::SortColumns(HTREEITEM hItem, BOOL bAscending, BOOL bView)
{
    if (!hItem)
        hItem = GetSelectedItem();
    const int nKind = GetItemKind(hItem);
    if (bView ? !IsViewKind(nKind) : !IsTableLikeKind(nKind))
        return;
    if (!GetItemState(hItem, TVIS_EXPANDEDONCE) && !m_bRefreshing &&
        !LoadChildren(hItem, nKind, TRUE))
        return;
    RememberColumnOrder(hItem);
    SortChildNodes(hItem, bAscending);
    const int nSorted = bView ? (bAscending ? kindViewSortedAsc : kindViewSortedDesc)
                              : (bAscending ? kindTableSortedAsc : kindTableSortedDesc);
    SetItemImage(hItem, nSorted, nSorted);
    if (!GetItemState(hItem, TVIS_EXPANDED) && !m_bRefreshing)
        ExpandQuietly(this, hItem);
}

void CSchemaView::RememberColumnOrder(HTREEITEM hItem)
{
    const CSchemaObjectInfo* record = GetObjectInfo(hItem);
    if (!record)
        return;
    const QString key = record->GetColumnOrderKey();
    if (m_columnOrders.count(key))
        return;
    std::vector<const CSchemaColumnInfo*> order;
    for (HTREEITEM hChild = GetChildItem(hItem); hChild; hChild = GetNextSiblingItem(hChild))
        if (const CSchemaColumnInfo* column = GetColumnInfo(hChild))
            order.push_back(column);
    if (!order.empty())
        m_columnOrders.emplace(key, std::move(order));
}

void CSchemaView::ForgetColumnOrder(HTREEITEM hItem)
{
    if (const CSchemaObjectInfo* record = GetObjectInfo(hItem))
        m_columnOrders.erase(record->GetColumnOrderKey());
}

void CSchemaView::RestoreColumnOrder()
{
    try
    {
        const HTREEITEM hItem = GetSelectedItem();
        const CSchemaObjectInfo* record = GetObjectInfo(hItem);
        if (!record)
            return;
        const auto found = m_columnOrders.find(record->GetColumnOrderKey());
        if (found != m_columnOrders.end())
        {
            HTREEITEM hChild = GetChildItem(hItem);
            if (hChild && GetItemKind(hChild) != kindNoData)
            {
                for (const CSchemaColumnInfo* column : found->second)
                {
                    if (!hChild)
                        break;
                    SetItemText(hChild, column->m_strName);
                    SetItemImage(hChild, column->m_nKind, column->m_nKind);
                    SetItemData(hChild, reinterpret_cast<std::intptr_t>(column));
                    hChild = GetNextSiblingItem(hChild);
                }
            }
            m_columnOrders.erase(found);
        }
        SetItemImage(hItem, record->m_nKind, record->m_nKind);
        if (!GetItemState(hItem, TVIS_EXPANDED))
            ExpandQuietly(this, hItem);
    }
    catch (const std::exception& error)
    {
        AfxMessageBox(QString::fromLocal8Bit(error.what()), MB_ICONERROR);
    }
    catch (...)
    {
        QString text = GetLastErrorText();
        if (text.isEmpty())
            text = QString::fromLatin1(kUnknownErrorText);
        AfxMessageBox(text, MB_ICONERROR);
    }
}

void CSchemaView::RestoreFolderOrder()
{
    const HTREEITEM hItem = GetSelectedItem();
    m_bRestoringOrder = 1;
    const int nResult = RefreshItem();
    const int nKind = GetItemKind(hItem);
    if (nResult && nKind >= kindTablesFolderSortedAsc && nKind <= kindTempTablesFolderSortedDesc)
        SetItemImage(hItem, BaseSchemaKind(nKind), BaseSchemaKind(nKind));
    if (hItem && !GetItemState(hItem, TVIS_EXPANDED))
        ExpandQuietly(this, hItem);
    m_bRestoringOrder = 0;
}

void CSchemaView::SortAgainAfterReload(HTREEITEM hItem)
{
    const int nKind = GetItemKind(hItem);
    if (m_bRestoringOrder || nKind < kindTablesFolderSortedAsc ||
        nKind > kindTempTablesFolderSortedDesc)
        return;
    // The sorted kinds alternate: ascending first, then descending.
    SortChildNodes(hItem, (nKind - kindTablesFolderSortedAsc) % 2 == 0);
}
