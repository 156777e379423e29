// The tree view control in place, on a single-column QTreeWidget: items
// reached through HTREEITEM handles, with text, image and selected image from
// an image list, item data, a children count that shows the expand button
// before the children are there, insertion first, last, after a sibling or in
// sorted place, navigation, hit tests, selection and expansion.
//
// A handle names one item for as long as the item exists; once it is deleted
// (by DeleteItem, by deleting its parent, by clear() or with the widget) the
// handle answers nothing and is never reused for another item. Items made by
// other means than InsertItem have no handle. Points and rectangles are in
// viewport coordinates (the Windows control's client area). Many children
// go in at once through a CTreeItemBatch: the items are made off the tree,
// so filling one costs no signal and no repaint, and the whole batch enters
// its parent in one insertion of rows. The widget
// belongs to its Qt parent; expansion and selection changes are announced by
// QTreeWidget's own signals (map their items with HandleFromItem). UI thread
// only; nothing here throws.
#pragma once

#include <QHash>
#include <QIcon>
#include <QList>
#include <QRect>
#include <QString>
#include <QTreeWidget>

#include <algorithm>
#include <cstddef>
#include <cstdint>

// A handle to one tree item; null when it names none.
class HTREEITEM
{
public:
    constexpr HTREEITEM() = default;
    constexpr HTREEITEM(std::nullptr_t) {}
    constexpr explicit HTREEITEM(quint64 id) : m_id(id) {}

    constexpr explicit operator bool() const { return m_id != 0; }
    constexpr bool operator==(const HTREEITEM&) const = default;
    constexpr quint64 Id() const { return m_id; }

private:
    quint64 m_id = 0;
};

inline size_t qHash(HTREEITEM handle, size_t seed = 0)
{
    return qHash(handle.Id(), seed);
}

// Places of InsertItem: the parent TVI_ROOT (or null) stands for the top
// level; insert-after TVI_FIRST, TVI_LAST, TVI_SORT (in order of the texts,
// ignoring case) or a sibling's handle.
inline constexpr HTREEITEM TVI_ROOT{~quint64(0) - 0xFFFF};
inline constexpr HTREEITEM TVI_FIRST{~quint64(0) - 0xFFFE};
inline constexpr HTREEITEM TVI_LAST{~quint64(0) - 0xFFFD};
inline constexpr HTREEITEM TVI_SORT{~quint64(0) - 0xFFFC};

// Item members named by a mask.
constexpr unsigned TVIF_TEXT = 0x0001;
constexpr unsigned TVIF_IMAGE = 0x0002;
constexpr unsigned TVIF_PARAM = 0x0004;
constexpr unsigned TVIF_STATE = 0x0008;
constexpr unsigned TVIF_SELECTEDIMAGE = 0x0020;
constexpr unsigned TVIF_CHILDREN = 0x0040;

// Item states.
constexpr unsigned TVIS_SELECTED = 0x0002;
constexpr unsigned TVIS_BOLD = 0x0010;
constexpr unsigned TVIS_EXPANDED = 0x0020;
// The item's children were loaded once. The control only keeps the bit; its
// owner sets it after loading and clears it to load again.
constexpr unsigned TVIS_EXPANDEDONCE = 0x0040;

// A children count asking the owner later; shown with an expand button.
constexpr int I_CHILDRENCALLBACK = -1;

// Expand actions.
constexpr unsigned TVE_COLLAPSE = 0x0001;
constexpr unsigned TVE_EXPAND = 0x0002;
constexpr unsigned TVE_TOGGLE = 0x0003;
constexpr unsigned TVE_COLLAPSERESET = 0x8000; // collapse and delete the children

// GetNextItem relations.
constexpr unsigned TVGN_ROOT = 0x0000;
constexpr unsigned TVGN_NEXT = 0x0001;
constexpr unsigned TVGN_PREVIOUS = 0x0002;
constexpr unsigned TVGN_PARENT = 0x0003;
constexpr unsigned TVGN_CHILD = 0x0004;
constexpr unsigned TVGN_FIRSTVISIBLE = 0x0005;
constexpr unsigned TVGN_NEXTVISIBLE = 0x0006;
constexpr unsigned TVGN_PREVIOUSVISIBLE = 0x0007;
constexpr unsigned TVGN_CARET = 0x0009;

// Hit-test results.
constexpr unsigned TVHT_NOWHERE = 0x0001;
constexpr unsigned TVHT_ONITEMICON = 0x0002;
constexpr unsigned TVHT_ONITEMLABEL = 0x0004;
constexpr unsigned TVHT_ONITEMINDENT = 0x0008;
constexpr unsigned TVHT_ONITEMBUTTON = 0x0010;
constexpr unsigned TVHT_ONITEMRIGHT = 0x0020;
constexpr unsigned TVHT_ONITEM = TVHT_ONITEMICON | TVHT_ONITEMLABEL;
constexpr unsigned TVHT_ABOVE = 0x0100;
constexpr unsigned TVHT_BELOW = 0x0200;
constexpr unsigned TVHT_TORIGHT = 0x0400;
constexpr unsigned TVHT_TOLEFT = 0x0800;

// Styles. TVS_LINESATROOT (with buttons or lines) gives top-level items their
// expand buttons; branch lines and row-wide selection look as the platform's
// style draws them, so TVS_HASLINES, TVS_FULLROWSELECT and the other flags are
// kept for callers that read them back.
constexpr unsigned TVS_HASBUTTONS = 0x0001;
constexpr unsigned TVS_HASLINES = 0x0002;
constexpr unsigned TVS_LINESATROOT = 0x0004;
constexpr unsigned TVS_EDITLABELS = 0x0008;
constexpr unsigned TVS_DISABLEDRAGDROP = 0x0010;
constexpr unsigned TVS_SHOWSELALWAYS = 0x0020;
constexpr unsigned TVS_TRACKSELECT = 0x0200;
constexpr unsigned TVS_INFOTIP = 0x0800;
constexpr unsigned TVS_FULLROWSELECT = 0x1000;

struct TVITEM
{
    unsigned mask = 0;
    HTREEITEM hItem;
    unsigned state = 0;
    unsigned stateMask = 0;
    QString pszText;
    int iImage = 0;
    int iSelectedImage = 0;
    int cChildren = 0;
    std::intptr_t lParam = 0;
};

struct TVINSERTSTRUCT
{
    HTREEITEM hParent = TVI_ROOT;
    HTREEITEM hInsertAfter = TVI_LAST;
    TVITEM item;
};

class CTreeCtrl;

// Children made ahead of their insertion (CTreeCtrl::InsertBatch), each with
// the members Add is given: text, image, selected image, children count and
// item data (TVIF_STATE is ignored). Until inserted they belong to no tree
// and have no handle; a batch that goes uninserted deletes them. Items of
// one image pair share one icon, so adding an item looks nothing up when
// the image pair is the previous item's; an image list set meanwhile gives
// them their icons anew as they go in. Made for one tree (its image list),
// on the UI thread.
class CTreeItemBatch
{
public:
    explicit CTreeItemBatch(const CTreeCtrl& tree);
    ~CTreeItemBatch() { Clear(); }
    CTreeItemBatch(const CTreeItemBatch&) = delete;
    CTreeItemBatch& operator=(const CTreeItemBatch&) = delete;

    // Room for nItems in all. It grows at least twofold, so a batch made in
    // slices, each reserving its own items, is not copied at every slice.
    void Reserve(qsizetype nItems)
    {
        if (nItems > m_items.capacity())
            m_items.reserve(std::max(nItems, 2 * m_items.capacity()));
    }
    void Add(const TVITEM& item);
    qsizetype Size() const { return m_items.size(); }
    // Deletes the items not yet inserted.
    void Clear();

private:
    friend class CTreeCtrl;

    const CTreeCtrl* m_tree;
    unsigned m_nImageList;
    QList<QTreeWidgetItem*> m_items;
    int m_nIconImage = -1;
    int m_nIconSelectedImage = -1;
    QIcon m_icon;
};

class CTreeCtrl : public QTreeWidget
{
public:
    explicit CTreeCtrl(QWidget* parent = nullptr);
    ~CTreeCtrl() override;

    // The new item's handle, or null when the parent or the sibling to insert
    // after names no item.
    HTREEITEM InsertItem(const TVINSERTSTRUCT& insert);
    HTREEITEM InsertItem(const QString& text, HTREEITEM hParent = TVI_ROOT,
                         HTREEITEM hInsertAfter = TVI_LAST);
    HTREEITEM InsertItem(const QString& text, int nImage, int nSelectedImage,
                         HTREEITEM hParent = TVI_ROOT, HTREEITEM hInsertAfter = TVI_LAST);
    // Appends the batch's items after hParent's last child in one insertion
    // and empties the batch; each item gets its handle. False (the batch
    // kept) when hParent names no item or the batch is another tree's.
    bool InsertBatch(HTREEITEM hParent, CTreeItemBatch& batch);
    bool DeleteItem(HTREEITEM hItem); // with its children
    bool DeleteAllItems();

    // Reads (GetItem) or changes (SetItem) the members that item.mask names.
    bool GetItem(TVITEM& item) const;
    bool SetItem(const TVITEM& item);
    QString GetItemText(HTREEITEM hItem) const;
    bool SetItemText(HTREEITEM hItem, const QString& text);
    std::intptr_t GetItemData(HTREEITEM hItem) const;
    bool SetItemData(HTREEITEM hItem, std::intptr_t dwData);
    bool GetItemImage(HTREEITEM hItem, int& nImage, int& nSelectedImage) const;
    bool SetItemImage(HTREEITEM hItem, int nImage, int nSelectedImage);
    unsigned GetItemState(HTREEITEM hItem, unsigned nStateMask) const;
    bool SetItemState(HTREEITEM hItem, unsigned nState, unsigned nStateMask);
    // True when the item has children or its children count says it will.
    bool ItemHasChildren(HTREEITEM hItem) const;
    unsigned GetCount() const;

    // Navigation; null when there is no such item.
    HTREEITEM GetNextItem(HTREEITEM hItem, unsigned nCode) const;
    HTREEITEM GetRootItem() const;
    HTREEITEM GetParentItem(HTREEITEM hItem) const;
    HTREEITEM GetChildItem(HTREEITEM hItem) const;
    HTREEITEM GetNextSiblingItem(HTREEITEM hItem) const;
    HTREEITEM GetPrevSiblingItem(HTREEITEM hItem) const;
    HTREEITEM GetFirstVisibleItem() const;
    HTREEITEM GetNextVisibleItem(HTREEITEM hItem) const;
    HTREEITEM GetPrevVisibleItem(HTREEITEM hItem) const;
    HTREEITEM GetSelectedItem() const; // the caret item

    // Makes the item the caret item and selects it alone; null clears both.
    bool SelectItem(HTREEITEM hItem);
    bool Expand(HTREEITEM hItem, unsigned nCode);
    bool EnsureVisible(HTREEITEM hItem);
    bool SortChildren(HTREEITEM hItem); // TVI_ROOT or null sorts the top level
    bool GetItemRect(HTREEITEM hItem, QRect* pRect, bool bTextOnly) const;
    HTREEITEM HitTest(QPoint point, unsigned* pFlags = nullptr) const;

    void SetImageList(const QList<QIcon>& images);

    unsigned GetStyle() const { return m_dwStyle; }
    void ModifyStyle(unsigned dwRemove, unsigned dwAdd);

    // The Qt item behind a handle and back, for code that works with
    // QTreeWidget's own signals.
    QTreeWidgetItem* ItemFromHandle(HTREEITEM hItem) const;
    HTREEITEM HandleFromItem(const QTreeWidgetItem* item) const;

protected:
    // TVN_DELETEITEM: told of each item that goes, a parent before its
    // children, while its handle still answers. Not told while the tree
    // itself is destroyed. The base does nothing.
    virtual void OnDeleteItem(HTREEITEM /*hItem*/) {}

private:
    friend class CTreeCtrlItem;
    friend class CTreeItemBatch;

    void Forget(quint64 id)
    {
        OnDeleteItem(HTREEITEM(id));
        m_items.remove(id);
    }
    QTreeWidgetItem* ParentFor(HTREEITEM hParent, bool& ok) const;
    QIcon ItemIcon(int nImage, int nSelectedImage) const;
    void ApplyStyles();

    QHash<quint64, QTreeWidgetItem*> m_items;
    quint64 m_nextId = 1;
    QList<QIcon> m_images;
    // Counts the image lists set, so a batch made before one can tell.
    unsigned m_nImageList = 0;
    unsigned m_dwStyle = TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT;
};
