// Loading what lies under an object node in one go (a refresh, Expand All,
// or a node the user opens when no worker may be used): the rows come from
// ReadColumnRows (SchemaColumnRows.cpp) and go in in the provider's order.
#include "explorer/SchemaView.h"

#include "common/TreeHelpers.h"
#include "platform/ado/Ado.h"

void CSchemaView::InsertColumnRows(HTREEITEM hParent, std::vector<SchemaColumnRow>& rows,
                                   size_t nFrom, size_t nTo)
{
    CTreeItemBatch batch(*this);
    AddColumnRows(batch, rows, nFrom, nTo);
    InsertBatch(hParent, batch);
}

void CSchemaView::AddColumnRows(CTreeItemBatch& batch, std::vector<SchemaColumnRow>& rows,
                                size_t nFrom, size_t nTo)
{
    batch.Reserve(batch.Size() + static_cast<qsizetype>(nTo - nFrom));
    TVITEM item;
    item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM | TVIF_CHILDREN;
    for (size_t i = nFrom; i < nTo; ++i)
    {
        m_columns.push_back(std::move(rows[i].record));
        CSchemaColumnInfo& stored = m_columns.back();
        item.pszText = std::move(rows[i].text);
        item.iImage = item.iSelectedImage = stored.m_nKind;
        item.lParam = reinterpret_cast<std::intptr_t>(&stored);
        batch.Add(item);
    }
}

SchemaLoadRequest CSchemaView::ObjectRequest(HTREEITEM hItem) const
{
    const CSchemaObjectInfo* object = GetObjectInfo(hItem);
    if (!object || !m_pHost)
        _com_raise_error(E_POINTER);
    SchemaLoadRequest request = FolderRequest(object->m_nKind);
    request.nFolderKind = object->m_nKind;
    request.object = *object;
    return request;
}

int CSchemaView::FillColumns(HTREEITEM hItem)
{
    try
    {
        ForgetColumnOrder(hItem);
        std::vector<SchemaColumnRow> rows = ReadColumnRowsOfConnection(ObjectRequest(hItem));
        InsertColumnRows(hItem, rows, 0, rows.size());
        if (rows.empty())
            InsertTreeItem(this, std::nullopt, hItem, kindNoData, 0, -1, TVI_SORT);
        return 1;
    }
    catch (...)
    {
        const std::exception_ptr error = std::current_exception();
        RemoveChildren(hItem);
        ReportLoadError(error);
        return 0;
    }
}
