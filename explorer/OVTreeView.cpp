/*
 * Turns mouse and key events into a caret (Qt's current item) and a set of selected items, in
 * place of Qt's own selection handling. The event handlers pass left presses and keys to
 * OnLButtonDown and OnKeyDown, which work through SelectMultiple, SelectRange and MoveCaret.
 * m_hAnchor carries the fixed end of a range from one event to the next. m_hClickItem and
 * m_bSelectPending carry a press over to the move or release that settles it, and m_bEditPending
 * with the timer does the same for a label edit.
 */
#include "explorer/OVTreeView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleHints>
#include <QTimer>

#include <cstdlib>

COVTreeView::COVTreeView(QWidget* parent) : CTreeCtrl(parent), CView(this), m_pTree(this)
{
    // The view decides every selection change itself; the control's own
    // extended rules would only fight it.
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setExpandsOnDoubleClick(false);
    // Qt opens no editor by itself; editing begins only through editItem in OnEditTimer.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pEditTimer = new QTimer(this);
    m_pEditTimer->setSingleShot(true);
    connect(m_pEditTimer, &QTimer::timeout, this, [this] { OnEditTimer(); });
    // Also runs when OnLButtonDown collapses a node through its button. The bits below the node
    // are cleared first; KeepCaretInSight may then select the node itself, which the clearing does
    // not touch.
    connect(this, &QTreeWidget::itemCollapsed, this,
            [this](QTreeWidgetItem* item)
            {
                const HTREEITEM hItem = HandleFromItem(item);
                ClearHiddenSelection(hItem);
                KeepCaretInSight(hItem);
            });
}

COVTreeView::~COVTreeView() = default;

// Shift and Ctrl together give 0x000C; SelectMultiple tests MK_SHIFT first, so such a click
// selects a range.
unsigned COVTreeView::MouseFlags(Qt::KeyboardModifiers modifiers)
{
    unsigned flags = 0;
    if (modifiers & Qt::ShiftModifier)
        flags |= MK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        flags |= MK_CONTROL;
    return flags;
}

void COVTreeView::SetSelectedBit(HTREEITEM hItem, bool bOn)
{
    // Writes only on a real change, so walks over the whole tree leave items alone that are
    // already right. A null handle is ignored, which lets callers pass a missing caret.
    if (hItem && ((GetItemState(hItem, TVIS_SELECTED) != 0) != bOn))
        SetItemState(hItem, bOn ? TVIS_SELECTED : 0, TVIS_SELECTED);
}

int COVTreeView::GetSelectedCount() const
{
    int nCount = 0;
    // Stops at the second hit, since the callers here only ask whether there are two or more.
    for (HTREEITEM h = FirstVisible(); h && nCount < 2; h = GetNextVisibleItem(h))
    {
        if (GetItemState(h, TVIS_SELECTED))
            ++nCount;
    }
    return nCount;
}

void COVTreeView::ClearSelection()
{
    for (HTREEITEM h = FirstVisible(); h; h = GetNextVisibleItem(h))
        SetSelectedBit(h, false);
}

void COVTreeView::MoveCaret(HTREEITEM hItem)
{
    // The old caret must be read before setCurrentItem replaces it. NoUpdate keeps Qt from
    // changing the selection along with the current item, so the bits of other items survive.
    const HTREEITEM hOld = GetSelectedItem();
    QTreeWidgetItem* item = ItemFromHandle(hItem);
    if (!item)
        return;
    setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
    if (hOld && hOld != hItem)
        SetSelectedBit(hOld, false);
    SetSelectedBit(hItem, true);
}

BOOL COVTreeView::SelectRange(HTREEITEM hAnchor, HTREEITEM hLast)
{
    HTREEITEM hStart;
    HTREEITEM hEnd;
    // Finds which end comes first, so the range works in both directions. With A, B, C, D visible,
    // anchor D and hLast B, the walk meets B first: hStart is B and hEnd is D.
    for (HTREEITEM h = FirstVisible(); h; h = GetNextVisibleItem(h))
    {
        if (h == hAnchor || h == hLast)
        {
            hStart = h;
            hEnd = h == hAnchor ? hLast : hAnchor;
            break;
        }
    }
    if (!hStart)
        return FALSE;
    // Moving the caret changes bits too, so it comes before the walk, which then rewrites the bit
    // of every visible item.
    MoveCaret(hLast);
    bool bInside = false;
    for (HTREEITEM h = FirstVisible(); h; h = GetNextVisibleItem(h))
    {
        if (h == hStart)
            bInside = true;
        SetSelectedBit(h, bInside);
        // Tested after the bit is set, so the end item belongs to the range and a range whose two
        // ends are the same item selects just that one.
        if (h == hEnd)
            bInside = false;
    }
    return TRUE;
}

void COVTreeView::SelectMultiple(HTREEITEM hItem, unsigned nFlags, QPoint /*point*/)
{
    const HTREEITEM hOld = GetSelectedItem();
    HTREEITEM hNotifyOld = hOld;
    // Stays 0 while the bits are in flux and returns to 1 just before OnSelChanged, so an override
    // sees the finished selection.
    m_bSelChangeNotify = 0;
    if (nFlags & MK_SHIFT)
    {
        // The anchor is not moved by later Shift+clicks, so they all pivot on the same item.
        if (!m_hAnchor)
            m_hAnchor = hOld;
        SelectRange(m_hAnchor, hItem);
    }
    else if (nFlags & MK_CONTROL)
    {
        // The caret does not move on a Ctrl+click, so no old item is reported.
        hNotifyOld = HTREEITEM();
        // Both states are read before OnSelChanging, because an override may change the bits; the
        // toggle goes by what the user saw.
        const bool bItemSelected = GetItemState(hItem, TVIS_SELECTED) != 0;
        const bool bCaretSelected = hOld && GetItemState(hOld, TVIS_SELECTED) != 0;
        OnSelChanging(hItem);
        if (bCaretSelected)
            SetSelectedBit(hOld, true);
        // The caret stays where it is, as on current systems.
        SetSelectedBit(hItem, !bItemSelected);
        // Skipped when the caret itself was clicked; otherwise a selected caret could not be
        // toggled off.
        if (bCaretSelected && hOld != hItem)
            SetSelectedBit(hOld, true);
        if (!m_hAnchor)
            m_hAnchor = hItem;
    }
    else
    {
        ClearSelection();
        if (hItem)
            MoveCaret(hItem);
        // A click on empty space has a null item: everything is deselected, the caret stays, and
        // with no anchor the next Shift+click starts from that caret.
        m_hAnchor = hItem;
    }
    m_bSelChangeNotify = 1;
    // The new item reported is m_hClickItem, not hItem, so it must be set before this call, as
    // OnLButtonDown does.
    OnSelChanged(hNotifyOld, m_hClickItem);
}

void COVTreeView::OnLButtonDown(unsigned nFlags, QPoint point)
{
    unsigned hitFlags = 0;
    const HTREEITEM hHit = HitTest(point, &hitFlags);
    // A plain press on the caret's own label. It returns before a click item is recorded, so this
    // press neither waits for the release nor reports a selection change.
    if (!(nFlags & (MK_SHIFT | MK_CONTROL)) && (GetStyle() & TVS_EDITLABELS) &&
        (hitFlags & TVHT_ONITEMLABEL) && hHit == GetSelectedItem())
    {
        ClearSelection();
        MoveCaret(hHit);
        m_bEditPending = 1;
        m_pEditTimer->start(QApplication::doubleClickInterval());
        return;
    }
    // Any other press calls off a waiting edit; the timer may still fire, but OnEditTimer then
    // finds the flag at 0.
    m_bEditPending = 0;
    // The expand button only opens or closes the node and leaves focus, anchor and click item as
    // they were.
    if (hitFlags & TVHT_ONITEMBUTTON)
    {
        if (QTreeWidgetItem* item = ItemFromHandle(hHit))
            item->setExpanded(!item->isExpanded());
        return;
    }
    setFocus(Qt::MouseFocusReason);
    m_hClickItem = hHit;
    if (hHit && GetItemState(hHit, TVIS_SELECTED))
    {
        m_bSelectPending = 1;
        m_ptDown = point;
        return;
    }
    SelectMultiple(hHit, nFlags, point);
    m_bSelectPending = 0;
    m_ptDown = point;
}

BOOL COVTreeView::OnKeyDown(int nKey, Qt::KeyboardModifiers modifiers)
{
    const bool bShift = (modifiers & Qt::ShiftModifier) != 0;
    const HTREEITEM hCaret = GetSelectedItem();
    if (nKey == Qt::Key_PageUp || nKey == Qt::Key_PageDown)
    {
        // moveCursor only computes the target index; the caret moves later through MoveCaret.
        const QModelIndex target =
            moveCursor(nKey == Qt::Key_PageUp ? MovePageUp : MovePageDown, Qt::NoModifier);
        const HTREEITEM hTarget = HandleFromItem(itemFromIndex(target));
        if (!bShift)
        {
            // MoveCaret drops only the old caret's bit, so a multiple selection has to be cleared
            // first.
            if (GetSelectedCount() >= 2)
                ClearSelection();
            if (hTarget)
                MoveCaret(hTarget);
            m_hAnchor = GetSelectedItem();
            return TRUE;
        }
        m_bSelChangeNotify = 0;
        if (hTarget)
            MoveCaret(hTarget);
        SelectRange(m_hAnchor, GetSelectedItem());
        m_bSelChangeNotify = 1;
        OnSelChanged(HTREEITEM(), GetSelectedItem());
        return TRUE;
    }
    if (nKey == Qt::Key_Up || nKey == Qt::Key_Down)
    {
        const HTREEITEM hTarget =
            hCaret ? (nKey == Qt::Key_Up ? GetPrevVisibleItem(hCaret) : GetNextVisibleItem(hCaret))
                   : FirstVisible();
        if (!bShift)
        {
            if (GetSelectedCount() >= 2)
                ClearSelection();
            if (hTarget)
                MoveCaret(hTarget);
            m_hAnchor = GetSelectedItem();
            if (hTarget)
                scrollToItem(ItemFromHandle(hTarget));
            return TRUE;
        }
        if (hTarget)
        {
            m_bSelChangeNotify = 0;
            // Read before MoveCaret, which changes both bits. With anchor A and A, B, C selected,
            // Shift+Up from C finds B selected too: MoveCaret drops C and the range A to B is
            // already right. Shift+Down from C to an unselected D needs SelectRange.
            const bool bTargetSelected = GetItemState(hTarget, TVIS_SELECTED) != 0;
            const bool bCaretSelected = hCaret && GetItemState(hCaret, TVIS_SELECTED) != 0;
            MoveCaret(hTarget);
            if (!bTargetSelected || !bCaretSelected)
                SelectRange(m_hAnchor, hTarget);
            m_bSelChangeNotify = 1;
            scrollToItem(ItemFromHandle(hTarget));
            OnSelChanged(HTREEITEM(), hTarget);
        }
        OnTreeKeyDown(nKey);
        return TRUE;
    }
    return FALSE;
}

// Follows the child links, because the visible walk skips everything under a node that is already
// collapsed.
void COVTreeView::ClearHiddenSelection(HTREEITEM hItem)
{
    QTreeWidgetItem* item = ItemFromHandle(hItem);
    if (!item)
        return;
    // Depth first through every descendant, open or not.
    QList<QTreeWidgetItem*> pending;
    for (int i = 0; i < item->childCount(); ++i)
        pending.append(item->child(i));
    while (!pending.isEmpty())
    {
        QTreeWidgetItem* child = pending.takeLast();
        if (child->isSelected())
            child->setSelected(false);
        for (int i = 0; i < child->childCount(); ++i)
            pending.append(child->child(i));
    }
}

void COVTreeView::KeepCaretInSight(HTREEITEM hCollapsed)
{
    // As the control does: a caret hidden by the collapse moves to the
    // collapsed item, so the keys go on from where the user sees them.
    const HTREEITEM hCaret = GetSelectedItem();
    // Starts at the caret's parent, so collapsing the caret's own node moves nothing. The climb
    // finds the node however deep the caret lies below it, and ends without effect when the caret
    // is elsewhere.
    for (HTREEITEM h = hCaret ? GetParentItem(hCaret) : HTREEITEM(); h; h = GetParentItem(h))
    {
        if (h == hCollapsed)
        {
            MoveCaret(hCollapsed);
            return;
        }
    }
}

void COVTreeView::OnEditTimer()
{
    if (m_bEditPending)
    {
        if (QTreeWidgetItem* item = currentItem())
        {
            // editItem opens an editor only on an editable item, so the flag is added first.
            item->setFlags(item->flags() | Qt::ItemIsEditable);
            editItem(item, 0);
        }
    }
    m_bEditPending = 0;
}

void COVTreeView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
    {
        CTreeCtrl::mousePressEvent(event);
        return;
    }
    // Left presses are not passed to the base class, whose own selection rules would act on the
    // same press.
    OnLButtonDown(MouseFlags(event->modifiers()), event->position().toPoint());
    event->accept();
}

void COVTreeView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
    {
        CTreeCtrl::mouseReleaseEvent(event);
        return;
    }
    if (m_bSelectPending)
    {
        // Settles a press on an already selected item, with the modifiers held at release. With A,
        // B and C selected, a plain press and release on B leaves only B; a drag beforehand would
        // have kept all three.
        SelectMultiple(m_hClickItem, MouseFlags(event->modifiers()), event->position().toPoint());
        m_bSelectPending = 0;
    }
    // Cleared only after SelectMultiple, which reports this item to OnSelChanged.
    m_hClickItem = HTREEITEM();
    event->accept();
}

void COVTreeView::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton))
    {
        CTreeCtrl::mouseMoveEvent(event);
        return;
    }
    if (m_hClickItem)
    {
        const QPoint point = event->position().toPoint();
        const int nDistance = QApplication::startDragDistance();
        // Each axis counts alone and must exceed the distance: with 10, a move of (10, 10) starts
        // nothing, while (11, 0) does.
        if (std::abs(point.x() - m_ptDown.x()) > nDistance ||
            std::abs(point.y() - m_ptDown.y()) > nDistance)
        {
            m_bSelectPending = 0;
            if (!(GetStyle() & TVS_DISABLEDRAGDROP))
                OnBeginDrag(m_hClickItem, point);
            // With no click item left, further moves of the same press start no second drag.
            m_hClickItem = HTREEITEM();
        }
    }
    event->accept();
}

void COVTreeView::mouseDoubleClickEvent(QMouseEvent* event)
{
    m_bEditPending = 0;
    m_pEditTimer->stop();
    CTreeCtrl::mouseDoubleClickEvent(event);
}

void COVTreeView::keyPressEvent(QKeyEvent* event)
{
    if (OnKeyDown(event->key(), event->modifiers()))
    {
        event->accept();
        return;
    }
    CTreeCtrl::keyPressEvent(event);
}

void COVTreeView::focusInEvent(QFocusEvent* event)
{
    CTreeCtrl::focusInEvent(event);
    // Several items can be selected and their look may depend on focus, so the whole viewport is
    // repainted.
    viewport()->update();
}

void COVTreeView::focusOutEvent(QFocusEvent* event)
{
    CTreeCtrl::focusOutEvent(event);
    viewport()->update();
}
