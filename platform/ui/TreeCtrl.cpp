/*
 * Maps Windows-style tree handles onto QTreeWidget items. m_items leads from a handle's id to its
 * item: both insert paths fill it, and a dying item reports its id through Forget, so calls on the
 * handle of a deleted item fail instead of reaching freed memory. Image numbers and item data live
 * in CTreeCtrlItem, while text, selection and expansion are read from Qt. InsertItem places one
 * item and fills it through SetItem; CTreeItemBatch prepares many without a tree, and InsertBatch
 * hands them over together. The navigation calls all end in GetNextItem.
 */
#include "platform/ui/TreeCtrl.h"

#include <QHeaderView>

#include <algorithm>

namespace
{
int CompareTexts(const QString& a, const QString& b)
{
    return QString::compare(a, b, Qt::CaseInsensitive);
}
} // namespace

// An item made by InsertItem: it carries its handle's id and the members the
// Windows control keeps, and tells its tree when it goes away, so that a
// handle never outlives its item.
class CTreeCtrlItem : public QTreeWidgetItem
{
public:
    // AsTreeItem relies on this number alone to cast an item down, so no other item class used in
    // the tree may carry it. Qt keeps the types below UserType for itself.
    static constexpr int kType = QTreeWidgetItem::UserType + 0x5456;

    CTreeCtrlItem(CTreeCtrl* owner, quint64 id) : QTreeWidgetItem(kType), m_owner(owner), m_id(id)
    {
    }
    // An item of a batch: it has no tree and no handle until inserted.
    CTreeCtrlItem() : QTreeWidgetItem(kType), m_owner(nullptr), m_id(0) {}
    // An item still in a batch has no owner and no entry in m_items, so it has nothing to report.
    ~CTreeCtrlItem() override
    {
        if (m_owner)
            m_owner->Forget(m_id);
    }
    // A copy would carry the same id, and its end would take the original's handle away.
    CTreeCtrlItem(const CTreeCtrlItem&) = delete;
    CTreeCtrlItem& operator=(const CTreeCtrlItem&) = delete;

    // Sorting ignores case, as the Windows control does.
    bool operator<(const QTreeWidgetItem& other) const override
    {
        return CompareTexts(text(0), other.text(0)) < 0;
    }

    // Null while the item is in a batch, and again once the tree has been destroyed before the
    // item.
    CTreeCtrl* m_owner;
    quint64 m_id;
    std::intptr_t m_data = 0;
    // Both image numbers index the tree's image list. They are kept beside the icon because the
    // icon has to be built again from them when the list is replaced.
    int m_image = 0;
    int m_selectedImage = 0;
    int m_children = 0;
    bool m_expandedOnce = false;
    // Where the item last stood among its siblings; checked before use. A
    // walk over a node's children with the sibling calls then finds each
    // child's place at once, where a search of the list made a walk over a
    // folder of n children cost n * n / 2 comparisons.
    int m_rowGuess = -1;
};

namespace
{
CTreeCtrlItem* AsTreeItem(QTreeWidgetItem* item)
{
    return (item && item->type() == CTreeCtrlItem::kType) ? static_cast<CTreeCtrlItem*>(item)
                                                          : nullptr;
}

// The item's row under parent, found from its last known row when it still
// stands there.
int RowOf(QTreeWidgetItem* parent, QTreeWidgetItem* item)
{
    CTreeCtrlItem* treeItem = AsTreeItem(item);
    // The guess goes stale when siblings are inserted, removed or sorted, so it counts only if
    // this very item stands there; child() gives null for a row past the end, which does not match
    // either. Example: an item remembered at row 1 whose elder sibling was deleted no longer
    // matches, and the search below finds and stores row 0.
    if (treeItem && treeItem->m_rowGuess >= 0 && parent->child(treeItem->m_rowGuess) == item)
        return treeItem->m_rowGuess;
    const int row = parent->indexOfChild(item);
    if (treeItem)
        treeItem->m_rowGuess = row;
    return row;
}

// The child of parent at row (null outside the children), which remembers
// that row.
QTreeWidgetItem* ChildAt(QTreeWidgetItem* parent, int row)
{
    QTreeWidgetItem* child = parent->child(row);
    // Storing the row here is what makes a walk cheap: the next sibling call on this child starts
    // in RowOf with a guess that fits, and no search is needed.
    if (CTreeCtrlItem* treeItem = AsTreeItem(child))
        treeItem->m_rowGuess = row;
    return child;
}
} // namespace

CTreeCtrl::CTreeCtrl(QWidget* parent) : QTreeWidget(parent)
{
    setColumnCount(1);
    setHeaderHidden(true);
    ApplyStyles();
}

CTreeCtrl::~CTreeCtrl()
{
    // Items still in the tree tell it about their end while it can listen;
    // items taken out of it stop telling.
    clear();
    // These items are no longer in the widget but still point here. Without the reset, their
    // destructors would later call Forget on a tree that is gone.
    for (QTreeWidgetItem* item : std::as_const(m_items))
        static_cast<CTreeCtrlItem*>(item)->m_owner = nullptr;
}

QTreeWidgetItem* CTreeCtrl::ItemFromHandle(HTREEITEM hItem) const
{
    return m_items.value(hItem.Id(), nullptr);
}

HTREEITEM CTreeCtrl::HandleFromItem(const QTreeWidgetItem* item) const
{
    // A plain QTreeWidgetItem, an item of another tree and null all give the empty handle, so
    // callers can pass on whatever Qt returned without checking it first.
    const auto* treeItem = AsTreeItem(const_cast<QTreeWidgetItem*>(item));
    return (treeItem && treeItem->m_owner == this) ? HTREEITEM(treeItem->m_id) : HTREEITEM();
}

QTreeWidgetItem* CTreeCtrl::ParentFor(HTREEITEM hParent, bool& ok) const
{
    ok = true;
    // The empty handle and TVI_ROOT both mean the top level, which Qt models as an invisible
    // parent item. ok tells an unknown handle apart from these, and the returned pointer is null
    // exactly when ok is false.
    if (!hParent || hParent == TVI_ROOT)
        return invisibleRootItem();
    QTreeWidgetItem* parent = ItemFromHandle(hParent);
    ok = parent != nullptr;
    return parent;
}

QIcon CTreeCtrl::ItemIcon(int nImage, int nSelectedImage) const
{
    // An index outside the list, such as -1, gives an empty icon, so an item may name an image
    // before the list is set; SetImageList fills the icon in later.
    auto image = [this](int index)
    { return (index >= 0 && index < m_images.size()) ? m_images.at(index) : QIcon(); };
    const QIcon normal = image(nImage);
    if (nSelectedImage == nImage)
        return normal;
    // One icon that shows the selected image while the item is selected.
    QIcon icon;
    const QIcon selected = image(nSelectedImage);
    // Each size the source icon offers is copied, so the combined icon is drawn from the same
    // pixmaps as the two it is made of. An empty icon offers no sizes and adds nothing.
    for (const QSize& size : normal.availableSizes())
        icon.addPixmap(normal.pixmap(size), QIcon::Normal);
    for (const QSize& size : selected.availableSizes())
        icon.addPixmap(selected.pixmap(size), QIcon::Selected);
    return icon;
}

void CTreeCtrl::ApplyStyles()
{
    // Top-level items get their expand marks only when TVS_LINESATROOT comes with buttons or
    // lines. HitTest asks rootIsDecorated for the same answer, so a click is not taken for a
    // button that is not drawn.
    setRootIsDecorated((m_dwStyle & TVS_LINESATROOT) &&
                       (m_dwStyle & (TVS_HASBUTTONS | TVS_HASLINES)));
}

void CTreeCtrl::ModifyStyle(unsigned dwRemove, unsigned dwAdd)
{
    // Removal comes first, so a bit given in both arguments ends up set.
    m_dwStyle = (m_dwStyle & ~dwRemove) | dwAdd;
    ApplyStyles();
}

HTREEITEM CTreeCtrl::InsertItem(const TVINSERTSTRUCT& insert)
{
    bool ok = false;
    QTreeWidgetItem* parent = ParentFor(insert.hParent, ok);
    if (!ok)
        return HTREEITEM();
    int index = parent->childCount();
    const TVITEM& source = insert.item;
    const QString text = (source.mask & TVIF_TEXT) ? source.pszText : QString();
    if (insert.hInsertAfter == TVI_FIRST)
        index = 0;
    else if (insert.hInsertAfter == TVI_SORT)
    {
        // After the last sibling whose text does not sort after the new one.
        int low = 0;
        int high = parent->childCount();
        // The binary search expects the siblings to be in case-blind order already. Example: for
        // "b" among "a", "B", "c", the middle 1 compares equal and low becomes 2; then "c" sorts
        // after "b" and high becomes 2, so the item goes to index 2, behind its equal.
        while (low < high)
        {
            const int middle = (low + high) / 2;
            if (CompareTexts(text, parent->child(middle)->text(0)) < 0)
                high = middle;
            else
                low = middle + 1;
        }
        index = low;
    }
    else if (insert.hInsertAfter && insert.hInsertAfter != TVI_LAST)
    {
        QTreeWidgetItem* after = ItemFromHandle(insert.hInsertAfter);
        // The item to insert after must be a direct child of this parent. Failing here, before an
        // item is made or an id taken, leaves the tree unchanged. An empty hInsertAfter skips this
        // branch and appends, as TVI_LAST does.
        const int at = after ? parent->indexOfChild(after) : -1;
        if (at < 0)
            return HTREEITEM();
        index = at + 1;
    }
    // Both insert paths draw from this rising counter, so the handle of a deleted item does not
    // come to mean a later one.
    const quint64 id = m_nextId++;
    auto* item = new CTreeCtrlItem(this, id); // the tree owns it once inserted
    // The entry has to exist before SetItem below, which finds its target through the handle.
    m_items.insert(id, item);
    parent->insertChild(index, item);
    TVITEM members = source;
    members.hItem = HTREEITEM(id);
    members.mask &= ~TVIF_STATE; // states apply once the item is in place
    SetItem(members);
    // Without an image in the mask the item shows image 0, as on Windows.
    item->setIcon(0, ItemIcon(item->m_image, item->m_selectedImage));
    if (source.mask & TVIF_STATE)
        SetItemState(members.hItem, source.state, source.stateMask);
    return members.hItem;
}

HTREEITEM CTreeCtrl::InsertItem(const QString& text, HTREEITEM hParent, HTREEITEM hInsertAfter)
{
    TVINSERTSTRUCT insert;
    insert.hParent = hParent;
    insert.hInsertAfter = hInsertAfter;
    insert.item.mask = TVIF_TEXT;
    insert.item.pszText = text;
    return InsertItem(insert);
}

HTREEITEM CTreeCtrl::InsertItem(const QString& text, int nImage, int nSelectedImage,
                                HTREEITEM hParent, HTREEITEM hInsertAfter)
{
    TVINSERTSTRUCT insert;
    insert.hParent = hParent;
    insert.hInsertAfter = hInsertAfter;
    insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    insert.item.pszText = text;
    insert.item.iImage = nImage;
    insert.item.iSelectedImage = nSelectedImage;
    return InsertItem(insert);
}

// The number of the image list is noted so that InsertBatch can tell whether the icons built here
// still belong to the tree's current list.
CTreeItemBatch::CTreeItemBatch(const CTreeCtrl& tree)
    : m_tree(&tree), m_nImageList(tree.m_nImageList)
{
}

// Fills an item directly instead of through SetItem, which needs a handle and the item has none
// yet. States in source are not taken over: selection and expansion belong to an item in a tree.
void CTreeItemBatch::Add(const TVITEM& source)
{
    auto* item = new CTreeCtrlItem(); // the batch owns it until the tree does
    if (source.mask & TVIF_TEXT)
        item->setText(0, source.pszText);
    if (source.mask & TVIF_IMAGE)
        item->m_image = source.iImage;
    if (source.mask & TVIF_SELECTEDIMAGE)
        item->m_selectedImage = source.iSelectedImage;
    if (source.mask & TVIF_PARAM)
        item->m_data = source.lParam;
    if (source.mask & TVIF_CHILDREN)
    {
        item->m_children = source.cChildren;
        if (source.cChildren != 0)
            item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    }
    // Without an image in the mask the item shows image 0, as on Windows.
    if (item->m_image != m_nIconImage || item->m_selectedImage != m_nIconSelectedImage)
    {
        m_nIconImage = item->m_image;
        m_nIconSelectedImage = item->m_selectedImage;
        m_icon = m_tree->ItemIcon(m_nIconImage, m_nIconSelectedImage);
    }
    item->setIcon(0, m_icon);
    m_items.append(item);
}

void CTreeItemBatch::Clear()
{
    // Only items that were not handed over are still listed here, since InsertBatch empties the
    // list when it succeeds.
    qDeleteAll(m_items);
    m_items.clear();
}

// Appends the batch's items, in the order they were added, under hParent. On failure the batch
// keeps its items and stays their owner, so the caller can try another parent or clear it.
bool CTreeCtrl::InsertBatch(HTREEITEM hParent, CTreeItemBatch& batch)
{
    bool ok = false;
    QTreeWidgetItem* parent = ParentFor(hParent, ok);
    if (!ok || batch.m_tree != this)
        return false;
    m_items.reserve(m_items.size() + batch.m_items.size());
    for (QTreeWidgetItem* item : std::as_const(batch.m_items))
    {
        auto* treeItem = static_cast<CTreeCtrlItem*>(item);
        treeItem->m_owner = this;
        treeItem->m_id = m_nextId++;
        m_items.insert(treeItem->m_id, item);
        // SetImageList ran after the batch was started, so its icons may show images of the old
        // list. The item's image numbers are still good and the icon is made anew from them.
        if (batch.m_nImageList != m_nImageList)
            item->setIcon(0, ItemIcon(treeItem->m_image, treeItem->m_selectedImage));
    }
    // One call for the whole list lets the view take in the new rows together instead of once per
    // item.
    parent->addChildren(batch.m_items);
    // The parent owns the items now; leaving them listed would make Clear delete them a second
    // time.
    batch.m_items.clear();
    return true;
}

bool CTreeCtrl::DeleteItem(HTREEITEM hItem)
{
    if (hItem == TVI_ROOT)
        return DeleteAllItems();
    QTreeWidgetItem* item = ItemFromHandle(hItem);
    if (!item)
        return false;
    delete item; // its children go with it, and each forgets its handle
    return true;
}

bool CTreeCtrl::DeleteAllItems()
{
    clear();
    return true;
}

bool CTreeCtrl::GetItem(TVITEM& item) const
{
    const CTreeCtrlItem* source = AsTreeItem(ItemFromHandle(item.hItem));
    if (!source)
        return false;
    if (item.mask & TVIF_TEXT)
        item.pszText = source->text(0);
    if (item.mask & TVIF_IMAGE)
        item.iImage = source->m_image;
    if (item.mask & TVIF_SELECTEDIMAGE)
        item.iSelectedImage = source->m_selectedImage;
    if (item.mask & TVIF_PARAM)
        item.lParam = source->m_data;
    // Answers 1 or 0 from what the item shows now, not the number given to SetItem: an item set
    // with 5 reads back as 1.
    if (item.mask & TVIF_CHILDREN)
        item.cChildren = ItemHasChildren(item.hItem) ? 1 : 0;
    if (item.mask & TVIF_STATE)
        item.state = GetItemState(item.hItem, item.stateMask);
    return true;
}

bool CTreeCtrl::SetItem(const TVITEM& item)
{
    CTreeCtrlItem* target = AsTreeItem(ItemFromHandle(item.hItem));
    if (!target)
        return false;
    if (item.mask & TVIF_TEXT)
        target->setText(0, item.pszText);
    if (item.mask & TVIF_IMAGE)
        target->m_image = item.iImage;
    if (item.mask & TVIF_SELECTEDIMAGE)
        target->m_selectedImage = item.iSelectedImage;
    if (item.mask & (TVIF_IMAGE | TVIF_SELECTEDIMAGE))
        target->setIcon(0, ItemIcon(target->m_image, target->m_selectedImage));
    if (item.mask & TVIF_PARAM)
        target->m_data = item.lParam;
    if (item.mask & TVIF_CHILDREN)
    {
        target->m_children = item.cChildren;
        // Zero does not hide real children. With this policy the item shows its mark as soon as it
        // has a child, and ItemHasChildren counts those children too.
        target->setChildIndicatorPolicy(item.cChildren != 0
                                            ? QTreeWidgetItem::ShowIndicator
                                            : QTreeWidgetItem::DontShowIndicatorWhenChildless);
    }
    if (item.mask & TVIF_STATE)
        SetItemState(item.hItem, item.state, item.stateMask);
    return true;
}

QString CTreeCtrl::GetItemText(HTREEITEM hItem) const
{
    const QTreeWidgetItem* item = ItemFromHandle(hItem);
    return item ? item->text(0) : QString();
}

bool CTreeCtrl::SetItemText(HTREEITEM hItem, const QString& text)
{
    QTreeWidgetItem* item = ItemFromHandle(hItem);
    if (!item)
        return false;
    item->setText(0, text);
    return true;
}

std::intptr_t CTreeCtrl::GetItemData(HTREEITEM hItem) const
{
    const CTreeCtrlItem* item = AsTreeItem(ItemFromHandle(hItem));
    // An unknown handle gives 0 as well, so 0 does not prove that the item exists.
    return item ? item->m_data : 0;
}

bool CTreeCtrl::SetItemData(HTREEITEM hItem, std::intptr_t dwData)
{
    CTreeCtrlItem* item = AsTreeItem(ItemFromHandle(hItem));
    if (!item)
        return false;
    item->m_data = dwData;
    return true;
}

bool CTreeCtrl::GetItemImage(HTREEITEM hItem, int& nImage, int& nSelectedImage) const
{
    const CTreeCtrlItem* item = AsTreeItem(ItemFromHandle(hItem));
    if (!item)
        return false;
    nImage = item->m_image;
    nSelectedImage = item->m_selectedImage;
    return true;
}

bool CTreeCtrl::SetItemImage(HTREEITEM hItem, int nImage, int nSelectedImage)
{
    TVITEM item;
    item.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    item.hItem = hItem;
    item.iImage = nImage;
    item.iSelectedImage = nSelectedImage;
    return SetItem(item);
}

unsigned CTreeCtrl::GetItemState(HTREEITEM hItem, unsigned nStateMask) const
{
    const QTreeWidgetItem* item = ItemFromHandle(hItem);
    if (!item)
        return 0;
    unsigned state = 0;
    if (item->isSelected())
        state |= TVIS_SELECTED;
    if (item->isExpanded())
        state |= TVIS_EXPANDED;
    if (item->font(0).bold())
        state |= TVIS_BOLD;
    // Qt has no such state, so it is the one bit kept in the item itself; the other three are read
    // from the Qt item.
    if (const CTreeCtrlItem* treeItem = AsTreeItem(const_cast<QTreeWidgetItem*>(item));
        treeItem && treeItem->m_expandedOnce)
        state |= TVIS_EXPANDEDONCE;
    return state & nStateMask;
}

bool CTreeCtrl::SetItemState(HTREEITEM hItem, unsigned nState, unsigned nStateMask)
{
    // Only bits in nStateMask change anything. Example: a state of 0 with a mask of TVIS_BOLD
    // clears bold and leaves selection and expansion alone.
    QTreeWidgetItem* item = ItemFromHandle(hItem);
    if (!item)
        return false;
    if (nStateMask & TVIS_SELECTED)
        item->setSelected((nState & TVIS_SELECTED) != 0);
    if (nStateMask & TVIS_EXPANDED)
        item->setExpanded((nState & TVIS_EXPANDED) != 0);
    if (nStateMask & TVIS_BOLD)
    {
        QFont font = item->font(0);
        font.setBold((nState & TVIS_BOLD) != 0);
        item->setFont(0, font);
    }
    if (nStateMask & TVIS_EXPANDEDONCE)
    {
        if (CTreeCtrlItem* treeItem = AsTreeItem(item))
            treeItem->m_expandedOnce = (nState & TVIS_EXPANDEDONCE) != 0;
    }
    return true;
}

bool CTreeCtrl::ItemHasChildren(HTREEITEM hItem) const
{
    const QTreeWidgetItem* item = ItemFromHandle(hItem);
    // An item marked with children counts even while it has none, so a folder whose content is
    // filled in on expanding already answers true.
    return item && (item->childCount() > 0 ||
                    item->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator);
}

unsigned CTreeCtrl::GetCount() const
{
    // Counts the items of all levels, also those under collapsed parents; items waiting in a batch
    // are not among them.
    return static_cast<unsigned>(m_items.size());
}

HTREEITEM CTreeCtrl::GetNextItem(HTREEITEM hItem, unsigned nCode) const
{
    QTreeWidgetItem* item = ItemFromHandle(hItem);
    // The codes of this first switch work without an item, so they are settled before an unknown
    // handle is refused. The second switch holds the codes that start from an item.
    switch (nCode)
    {
    case TVGN_ROOT:
        return HandleFromItem(topLevelItem(0));
    case TVGN_CARET:
        return HandleFromItem(currentItem());
    case TVGN_FIRSTVISIBLE:
        return HandleFromItem(itemAt(0, 0));
    case TVGN_CHILD:
        if (!hItem || hItem == TVI_ROOT)
            return HandleFromItem(topLevelItem(0));
        return item ? HandleFromItem(item->child(0)) : HTREEITEM();
    default:
        break;
    }
    if (!item)
        return HTREEITEM();
    // parent() is null for a top-level item, whose siblings hang under the invisible root.
    QTreeWidgetItem* parent = item->parent() ? item->parent() : invisibleRootItem();
    switch (nCode)
    {
    case TVGN_NEXT:
        // After the last child the row lies past the end, where ChildAt gives null and so the
        // empty handle. That ends a caller's walk.
        return HandleFromItem(ChildAt(parent, RowOf(parent, item) + 1));
    case TVGN_PREVIOUS:
    {
        const int row = RowOf(parent, item);
        return row > 0 ? HandleFromItem(ChildAt(parent, row - 1)) : HTREEITEM();
    }
    case TVGN_PARENT:
        return HandleFromItem(item->parent());
    case TVGN_NEXTVISIBLE:
        return HandleFromItem(itemBelow(item));
    case TVGN_PREVIOUSVISIBLE:
        return HandleFromItem(itemAbove(item));
    default:
        return HTREEITEM();
    }
}

HTREEITEM CTreeCtrl::GetRootItem() const
{
    return GetNextItem(HTREEITEM(), TVGN_ROOT);
}

HTREEITEM CTreeCtrl::GetParentItem(HTREEITEM hItem) const
{
    return GetNextItem(hItem, TVGN_PARENT);
}

HTREEITEM CTreeCtrl::GetChildItem(HTREEITEM hItem) const
{
    return GetNextItem(hItem, TVGN_CHILD);
}

HTREEITEM CTreeCtrl::GetNextSiblingItem(HTREEITEM hItem) const
{
    return GetNextItem(hItem, TVGN_NEXT);
}

HTREEITEM CTreeCtrl::GetPrevSiblingItem(HTREEITEM hItem) const
{
    return GetNextItem(hItem, TVGN_PREVIOUS);
}

HTREEITEM CTreeCtrl::GetFirstVisibleItem() const
{
    return GetNextItem(HTREEITEM(), TVGN_FIRSTVISIBLE);
}

HTREEITEM CTreeCtrl::GetNextVisibleItem(HTREEITEM hItem) const
{
    return GetNextItem(hItem, TVGN_NEXTVISIBLE);
}

HTREEITEM CTreeCtrl::GetPrevVisibleItem(HTREEITEM hItem) const
{
    return GetNextItem(hItem, TVGN_PREVIOUSVISIBLE);
}

HTREEITEM CTreeCtrl::GetSelectedItem() const
{
    return GetNextItem(HTREEITEM(), TVGN_CARET);
}

bool CTreeCtrl::SelectItem(HTREEITEM hItem)
{
    if (!hItem)
    {
        // Both steps are needed: GetSelectedItem reports the current item, while TVIS_SELECTED
        // reads the selection.
        setCurrentItem(nullptr);
        clearSelection();
        return true;
    }
    QTreeWidgetItem* item = ItemFromHandle(hItem);
    if (!item)
        return false;
    setCurrentItem(item, 0, QItemSelectionModel::ClearAndSelect);
    return true;
}

bool CTreeCtrl::Expand(HTREEITEM hItem, unsigned nCode)
{
    QTreeWidgetItem* item = ItemFromHandle(hItem);
    if (!item)
        return false;
    // The two low bits choose the action, and TVE_COLLAPSERESET is a flag on top of them. A code
    // without an action is refused before anything changes.
    switch (nCode & 0x3)
    {
    case TVE_COLLAPSE:
        item->setExpanded(false);
        break;
    case TVE_EXPAND:
        item->setExpanded(true);
        break;
    case TVE_TOGGLE:
        item->setExpanded(!item->isExpanded());
        break;
    default:
        return false;
    }
    // Checked after the switch, so a toggle that ended in a collapse also drops the children,
    // while one that expanded keeps them. takeChildren only detaches them; deleting them ends
    // their handles too.
    if ((nCode & TVE_COLLAPSERESET) && !item->isExpanded())
        qDeleteAll(item->takeChildren());
    return true;
}

bool CTreeCtrl::EnsureVisible(HTREEITEM hItem)
{
    QTreeWidgetItem* item = ItemFromHandle(hItem);
    if (!item)
        return false;
    // Opens each ancestor up to the top level. The item itself keeps its state.
    for (QTreeWidgetItem* parent = item->parent(); parent; parent = parent->parent())
        parent->setExpanded(true);
    scrollToItem(item, QAbstractItemView::EnsureVisible);
    return true;
}

bool CTreeCtrl::SortChildren(HTREEITEM hItem)
{
    bool ok = false;
    QTreeWidgetItem* parent = ParentFor(hItem, ok);
    if (!ok)
        return false;
    // The order comes from CTreeCtrlItem's operator<. Remembered rows may be wrong afterwards,
    // which RowOf notices by itself.
    parent->sortChildren(0, Qt::AscendingOrder);
    return true;
}

bool CTreeCtrl::GetItemRect(HTREEITEM hItem, QRect* pRect, bool bTextOnly) const
{
    QTreeWidgetItem* item = ItemFromHandle(hItem);
    if (!item || !pRect)
        return false;
    const QRect rect = visualItemRect(item);
    if (!bTextOnly)
    {
        *pRect = rect;
        return true;
    }
    // The text begins right of the icon, or at the left edge without one. Example: a row from x
    // 40, 200 wide, with a 16 wide icon and a text of 70 gives a rectangle from 56, 70 wide.
    const int iconWidth = item->icon(0).isNull() ? 0 : iconSize().width();
    const int textWidth = fontMetrics().horizontalAdvance(item->text(0));
    *pRect = QRect(rect.left() + iconWidth, rect.top(), std::min(textWidth, rect.width()),
                   rect.height());
    return true;
}

HTREEITEM CTreeCtrl::HitTest(QPoint point, unsigned* pFlags) const
{
    // Outside the viewport the flags combine, so a point beyond the top left corner gets
    // TVHT_ABOVE and TVHT_TOLEFT, and no item is looked for.
    unsigned flags = 0;
    const QRect area = viewport()->rect();
    if (point.y() < area.top())
        flags |= TVHT_ABOVE;
    if (point.y() > area.bottom())
        flags |= TVHT_BELOW;
    if (point.x() < area.left())
        flags |= TVHT_TOLEFT;
    if (point.x() > area.right())
        flags |= TVHT_TORIGHT;
    // The search uses the column's left edge instead of point.x(), so only the height decides
    // which row is hit. The horizontal part is worked out below. With the view scrolled sideways
    // the edge can be negative, hence the max.
    QTreeWidgetItem* item =
        flags ? nullptr : itemAt(std::max(0, columnViewportPosition(0)), point.y());
    HTREEITEM handle = HandleFromItem(item);
    if (!handle)
    {
        if (pFlags)
            *pFlags = flags ? flags : TVHT_NOWHERE;
        return HTREEITEM();
    }
    const QRect rect = visualItemRect(item);
    const int iconWidth = item->icon(0).isNull() ? 0 : iconSize().width();
    const int textRight = rect.left() + iconWidth + fontMetrics().horizontalAdvance(item->text(0));
    // A top-level item has a button only when the root is decorated; deeper items have one
    // whenever they count as having children.
    const bool hasButton = ItemHasChildren(handle) && (item->parent() || rootIsDecorated());
    // Example with the row starting at 40, an indentation of 20, an icon of 16 and a text of 50: x
    // 10 is indent, 25 the button if there is one, 45 the icon, 100 the label (up to 106), and 120
    // the space to the right.
    if (point.x() < rect.left())
    {
        // The step of the indentation next to the item holds its button.
        const bool onButton = hasButton && point.x() >= rect.left() - indentation();
        flags = onButton ? TVHT_ONITEMBUTTON : TVHT_ONITEMINDENT;
    }
    else if (point.x() < rect.left() + iconWidth)
        flags = TVHT_ONITEMICON;
    else if (point.x() <= textRight)
        flags = TVHT_ONITEMLABEL;
    else
        flags = TVHT_ONITEMRIGHT;
    if (pFlags)
        *pFlags = flags;
    return handle;
}

void CTreeCtrl::SetImageList(const QList<QIcon>& images)
{
    m_images = images;
    // Tells batches begun earlier that their icons are out of date. Their items are not in m_items
    // yet, so the loop below does not reach them.
    ++m_nImageList;
    for (QTreeWidgetItem* item : std::as_const(m_items))
    {
        const auto* treeItem = static_cast<CTreeCtrlItem*>(item);
        item->setIcon(0, ItemIcon(treeItem->m_image, treeItem->m_selectedImage));
    }
}
