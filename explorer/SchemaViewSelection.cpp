// Which nodes of the explorer the user selects together, and the keys the
// tree takes for itself. Several nodes may be selected only when they are
// columns of one table or view (m_hSelectionParent): Ctrl and Shift with
// the mouse, and Shift with the arrow and page keys, extend a selection
// there through the multi-selection tree; every other click or key selects
// one node alone, so a selection never mixes a table with its columns or
// the columns of two tables. A click or key on a node begins a new search
// cycle; Enter acts as a double click, Esc stops a load or cancels the
// window's run, Ctrl+C copies through the Copy command.
#include "explorer/SchemaView.h"

#include "platform/ui/CommandIds.h"
#include "platform/ui/Commands.h"

#include <QKeyEvent>
#include <QMouseEvent>

void CSchemaView::SelectOneItem(HTREEITEM hItem)
{
    if (!hItem)
        return;
    ClearSelection();
    m_hAnchor = hItem;
    MoveCaret(hItem);
    m_hSelectionParent = GetParentItem(hItem);
}

void CSchemaView::AdoptOutsideSelection()
{
    // The rules keep the caret under m_hSelectionParent; a caret elsewhere
    // was put there by a search, a right click or the program, and becomes
    // the node a range starts from.
    const HTREEITEM hCaret = GetSelectedItem();
    if (hCaret && GetParentItem(hCaret) != m_hSelectionParent)
    {
        m_hSelectionParent = GetParentItem(hCaret);
        m_hAnchor = hCaret;
    }
}

void CSchemaView::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    const QPoint point = event->position().toPoint();
    if (event->button() == Qt::LeftButton)
        OnTreeLButtonDown(MouseFlags(event->modifiers()), point);
    else if (event->button() == Qt::RightButton)
        OnTreeRButtonDown(point);
    else
        setFocus(Qt::MouseFocusReason);
}

void CSchemaView::OnTreeLButtonDown(unsigned nFlags, QPoint point)
{
    unsigned hitFlags = 0;
    const HTREEITEM hHit = HitTest(point, &hitFlags);
    if (!hHit)
    {
        // Beside every node a click only takes the focus; the selection stays.
        setFocus(Qt::MouseFocusReason);
        return;
    }
    if (hitFlags & TVHT_ONITEMBUTTON)
    {
        COVTreeView::OnLButtonDown(nFlags, point);
        return;
    }
    AdoptOutsideSelection();
    ResetFindState();
    if (IsTableColumnKind(GetItemKind(hHit)) && GetParentItem(hHit) == m_hSelectionParent)
    {
        COVTreeView::OnLButtonDown(nFlags, point);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    SelectOneItem(hHit);
}

void CSchemaView::OnTreeRButtonDown(QPoint point)
{
    // The popup's commands go to the view with the focus.
    setFocus(Qt::MouseFocusReason);
    unsigned hitFlags = 0;
    const HTREEITEM hHit = HitTest(point, &hitFlags);
    const bool bOnButton = (hitFlags & TVHT_ONITEMBUTTON) != 0;
    if (hHit && !bOnButton)
        ResetFindState();
    if (GetSelectedCount() < 2)
    {
        // The node under the mouse becomes the one the popup acts on.
        if (hHit && !bOnButton)
            SelectItem(hHit);
        return;
    }
    // Several selected columns stay selected for a popup opened on one of
    // them.
    if (hHit && !GetItemState(hHit, TVIS_SELECTED))
        SelectOneItem(hHit);
}

void CSchemaView::keyPressEvent(QKeyEvent* event)
{
    if (PreTranslateTreeKey(event))
    {
        event->accept();
        return;
    }
    OnTreeKeyPress(event);
}

BOOL CSchemaView::PreTranslateTreeKey(QKeyEvent* event)
{
    if (OnFindKey(event))
        return TRUE;
    const int nKey = event->key();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const bool bShift = (modifiers & Qt::ShiftModifier) != 0;
    const bool bCtrl = (modifiers & Qt::ControlModifier) != 0;
    if (nKey == Qt::Key_F3 && bShift)
        return TRUE;
    if (nKey == Qt::Key_Return || nKey == Qt::Key_Enter)
    {
        OnDblClk(HTREEITEM());
        return TRUE;
    }
    if (nKey == Qt::Key_Escape)
    {
        if (m_pNodeLoad)
            StopLoading();
        else if (m_pHost && m_pHost->IsRunning() && !m_pHost->IsCancelPending())
            m_pHost->CancelRun();
        return TRUE;
    }
    // The frame's accelerator: the tree's own copy would take the caret's
    // text alone.
    if ((nKey == Qt::Key_C || nKey == Qt::Key_Insert) && bCtrl && !bShift)
    {
        if (m_pHost)
            m_pHost->ExecuteCommand(ID_EDIT_COPY);
        return TRUE;
    }
    return FALSE;
}

void CSchemaView::OnTreeKeyPress(QKeyEvent* event)
{
    const int nKey = event->key();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    AdoptOutsideSelection();
    const HTREEITEM hOld = GetSelectedItem();
    // Where the control's own handling would put the caret, with the
    // selection kept out of its reach (no Ctrl+A, no Ctrl+Space, no range of
    // its own); the rules below decide the selection.
    const SelectionMode mode = selectionMode();
    setSelectionMode(QAbstractItemView::NoSelection);
    CTreeCtrl::keyPressEvent(event);
    setSelectionMode(mode);
    const HTREEITEM hNew = GetSelectedItem();
    const bool bMultiKey = nKey == Qt::Key_Up || nKey == Qt::Key_Down || nKey == Qt::Key_PageUp ||
                           nKey == Qt::Key_PageDown;
    if (!hNew || hNew == hOld)
    {
        // Up or Down at either end, a page key with nowhere to go: the
        // multi-selection tree's own rule, which may drop a selection of
        // several columns.
        if (bMultiKey && (!hNew || IsTableColumnKind(GetItemKind(hNew))))
            COVTreeView::OnKeyDown(nKey, modifiers);
        return;
    }
    // The caret goes back; the rule then moves it.
    if (QTreeWidgetItem* item = ItemFromHandle(hOld))
        setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
    if (GetParentItem(hNew) != m_hSelectionParent || !IsTableColumnKind(GetItemKind(hNew)))
    {
        SelectOneItem(hNew);
        return;
    }
    // A sibling column: Shift with an arrow or page key extends the range,
    // any other move takes the selection along as the control would.
    if (!bMultiKey || !COVTreeView::OnKeyDown(nKey, modifiers))
        MoveCaret(hNew);
}
