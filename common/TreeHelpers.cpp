/*
 * Fills one insert record for a new tree item, and turns the mouse position into a selected item.
 */
#include "common/TreeHelpers.h"

#include <QCursor>

HTREEITEM InsertTreeItem(CTreeCtrl* pTree, const std::optional<QString>& text, HTREEITEM hParent,
                         int nImage, int nChildren, std::intptr_t lParam, HTREEITEM hInsertAfter)
{
    if (!pTree)
        return HTREEITEM();
    TVINSERTSTRUCT insert;
    insert.hParent = hParent;
    insert.hInsertAfter = hInsertAfter;
    insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM | TVIF_CHILDREN;
    insert.item.pszText = text ? *text : QString::fromLatin1(kNoDataItemText);
    insert.item.iImage = nImage;
    insert.item.iSelectedImage = nImage;
    insert.item.cChildren = nChildren;
    insert.item.lParam = lParam;
    return pTree->InsertItem(insert);
}

HTREEITEM SelectTreeItemAtCursor(CTreeCtrl* pTree)
{
    if (!pTree)
        return HTREEITEM();
    unsigned flags = 0;
    // The cursor position is in screen coordinates, so it is mapped to the viewport before the hit
    // test.
    const HTREEITEM hItem =
        pTree->HitTest(pTree->viewport()->mapFromGlobal(QCursor::pos()), &flags);
    // A hit on the expand button answers the item but leaves the selection alone; a miss answers
    // the null handle.
    if (!hItem || (flags & TVHT_ONITEMBUTTON))
        return hItem;
    pTree->SelectItem(hItem);
    pTree->SetItemState(hItem, TVIS_SELECTED, TVIS_SELECTED);
    return hItem;
}
