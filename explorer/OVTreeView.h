// COVTreeView: a tree view in which the user selects several items at once
// with Ctrl and Shift, by mouse and by the arrow and page keys. The caret is
// the control's current item; the selection is the items' TVIS_SELECTED
// bits, which may be set on several items. Only visible items (those not
// hidden under a collapsed parent) are ever walked, and collapsing a node
// clears the bits of its descendants, so a hidden item is never left
// selected; a caret it hides moves to the collapsed node.
//
// Mouse: a plain click selects one item and makes it the anchor; Ctrl+click
// toggles an item and keeps the rest (the caret stays where it is); Shift+
// click selects the visible range from the anchor (or the caret when there
// is none yet) to the item. A press on an already selected item waits for
// the release, so a drag can start from a multiple selection; a move past
// the drag distance drops the waiting selection and, unless the style has
// TVS_DISABLEDRAGDROP, starts a drag (OnBeginDrag). With TVS_EDITLABELS a
// plain click on the caret's label starts editing once the double-click
// time has passed without a second click.
//
// Keys: Up and Down move the caret and select it alone; with Shift they
// extend the range from the anchor (moving back over a selected item only
// moves the caret, so the item left behind drops out). Page Up and Page
// Down do the same by pages. Every other key is the control's own.
//
// Subclasses learn of the view's own selection changes through
// OnSelChanging and OnSelChanged (not called while the view is still
// changing the bits) and of Shift+Up/Down through OnTreeKeyDown; they may
// call OnLButtonDown and OnKeyDown themselves for the items where they allow
// a multiple selection. UI thread only; nothing here throws.
#pragma once

#include "platform/ui/TreeCtrl.h"
#include "platform/ui/View.h"

#include <QPoint>

class QTimer;

// The modifier keys of a mouse message.
constexpr unsigned MK_SHIFT = 0x0004;
constexpr unsigned MK_CONTROL = 0x0008;

class COVTreeView : public CTreeCtrl, public CView
{
public:
    explicit COVTreeView(QWidget* parent);
    ~COVTreeView() override;

    // The visible selected items, counted up to two (2 means two or more).
    int GetSelectedCount() const;
    // Clears the selection bit of every visible item.
    void ClearSelection();
    // Makes hLast the caret and selects exactly the visible items from the
    // first of hAnchor and hLast met in visible order to the other one;
    // FALSE (nothing changed) when neither is visible.
    BOOL SelectRange(HTREEITEM hAnchor, HTREEITEM hLast);
    // The click rule for an item with the modifier flags (MK_SHIFT,
    // MK_CONTROL) of the mouse message.
    void SelectMultiple(HTREEITEM hItem, unsigned nFlags, QPoint point);
    // The button-down rule: point in viewport coordinates.
    void OnLButtonDown(unsigned nFlags, QPoint point);
    // The key rule; FALSE when the key was left to the control.
    BOOL OnKeyDown(int nKey, Qt::KeyboardModifiers modifiers);

    // Moves the caret as the control does: the old caret loses its
    // selection bit, the new one gets it, and no other item changes.
    void MoveCaret(HTREEITEM hItem);

    CTreeCtrl* m_pTree = nullptr;
    int m_bSelectPending = 0;
    QPoint m_ptDown;
    HTREEITEM m_hClickItem;
    HTREEITEM m_hAnchor;
    int m_bSelChangeNotify = 1;
    int m_bEditPending = 0;

protected:
    // Notifications of the view's own selection changes; the base does
    // nothing.
    virtual void OnSelChanging(HTREEITEM /*hNew*/) {}
    virtual void OnSelChanged(HTREEITEM /*hOld*/, HTREEITEM /*hNew*/) {}
    virtual void OnBeginDrag(HTREEITEM /*hItem*/, QPoint /*point*/) {}
    virtual void OnTreeKeyDown(int /*nKey*/) {}

    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

    // Clears the selection bits under an item that collapses.
    void ClearHiddenSelection(HTREEITEM hItem);
    // Moves a caret that the collapse of hCollapsed hid to hCollapsed.
    void KeepCaretInSight(HTREEITEM hCollapsed);

    static unsigned MouseFlags(Qt::KeyboardModifiers modifiers);

private:
    // The visible walk: the first visible item and the one after an item.
    HTREEITEM FirstVisible() const { return GetRootItem(); }
    void SetSelectedBit(HTREEITEM hItem, bool bOn);
    void OnEditTimer();

    QTimer* m_pEditTimer = nullptr;
};
