/*
 * Gives a Qt tree widget, used as a flat table, the calls and flags of a Windows report list. Rows
 * are top-level items, addressed by index through Row, which answers null outside the range. The
 * caller's data and the image number sit in two item roles of column 0, so they travel with the
 * row when it is sorted. Style flags are kept as words, and ApplyStyles turns them into Qt
 * settings after each change.
 */
#include "platform/ui/ListCtrl.h"

#include <QHeaderView>

#include <algorithm>
#include <vector>

namespace
{
constexpr int kDataRole = Qt::UserRole;
constexpr int kImageRole = Qt::UserRole + 1;

Qt::Alignment ColumnAlignment(int nFormat)
{
    switch (nFormat & 0x3)
    {
    case LVCFMT_RIGHT:
        return Qt::AlignRight | Qt::AlignVCenter;
    case LVCFMT_CENTER:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}
} // namespace

CListCtrl::CListCtrl(QWidget* parent) : QTreeWidget(parent)
{
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setColumnCount(0);
    header()->setStretchLastSection(false);
    ApplyStyles();
}

QTreeWidgetItem* CListCtrl::Row(int nItem) const
{
    return (nItem >= 0 && nItem < topLevelItemCount()) ? topLevelItem(nItem) : nullptr;
}

QIcon CListCtrl::ImageIcon(int nImage) const
{
    return (nImage >= 0 && nImage < m_images.size()) ? m_images.at(nImage) : QIcon();
}

void CListCtrl::ApplyStyles()
{
    setSelectionMode((m_dwStyle & LVS_SINGLESEL) ? QAbstractItemView::SingleSelection
                                                 : QAbstractItemView::ExtendedSelection);
    header()->setSectionsClickable((m_dwStyle & LVS_NOSORTHEADER) == 0);
    setSelectionBehavior((m_dwExStyle & LVS_EX_FULLROWSELECT) ? QAbstractItemView::SelectRows
                                                              : QAbstractItemView::SelectItems);
    setAllColumnsShowFocus((m_dwExStyle & LVS_EX_FULLROWSELECT) != 0);
}

// An index past the end appends, and the index really used is returned. Qt adds the new column at
// the end, so texts and alignments are then moved right to open the gap.
int CListCtrl::InsertColumn(int nCol, const QString& heading, int nFormat, int nWidth)
{
    if (nCol < 0)
        return -1;
    const int count = GetColumnCount();
    nCol = std::min(nCol, count);
    QTreeWidgetItem* head = headerItem();
    // Moving the texts right keeps every row's cells under their headings.
    setColumnCount(count + 1);
    auto shift = [nCol, count](QTreeWidgetItem* item)
    {
        // Runs from the right so that no cell is overwritten before it is copied: with 3 columns
        // and nCol 1, column 2 goes to 3, then 1 to 2. Row data and icons stay in column 0, where
        // the other calls look for them.
        for (int col = count; col > nCol; --col)
        {
            item->setText(col, item->text(col - 1));
            item->setTextAlignment(col, Qt::Alignment::fromInt(item->textAlignment(col - 1)));
        }
    };
    shift(head);
    for (int row = 0; row < topLevelItemCount(); ++row)
    {
        QTreeWidgetItem* item = topLevelItem(row);
        shift(item);
        item->setText(nCol, QString());
        item->setTextAlignment(nCol, ColumnAlignment(nFormat));
    }
    head->setText(nCol, heading);
    head->setTextAlignment(nCol, ColumnAlignment(nFormat));
    head->setData(nCol, kDataRole, nFormat);
    // A negative width asks for a column fitted to its contents, whereas SetColumnWidth refuses
    // one.
    if (nWidth >= 0)
        setColumnWidth(nCol, nWidth);
    else
        resizeColumnToContents(nCol);
    return nCol;
}

bool CListCtrl::DeleteColumn(int nCol)
{
    const int count = GetColumnCount();
    if (nCol < 0 || nCol >= count)
        return false;
    auto shift = [nCol, count](QTreeWidgetItem* item)
    {
        // Runs from the left, the mirror of InsertColumn: with 4 columns and nCol 1, column 2 goes
        // to 1 and 3 to 2, and the last one is then cut off. Row data survives even the deletion
        // of column 0.
        for (int col = nCol; col + 1 < count; ++col)
        {
            item->setText(col, item->text(col + 1));
            item->setTextAlignment(col, Qt::Alignment::fromInt(item->textAlignment(col + 1)));
        }
    };
    shift(headerItem());
    for (int row = 0; row < topLevelItemCount(); ++row)
        shift(topLevelItem(row));
    setColumnCount(count - 1);
    return true;
}

int CListCtrl::GetColumnCount() const
{
    return header()->count();
}

int CListCtrl::GetColumnWidth(int nCol) const
{
    return (nCol >= 0 && nCol < GetColumnCount()) ? columnWidth(nCol) : 0;
}

bool CListCtrl::SetColumnWidth(int nCol, int cx)
{
    if (nCol < 0 || nCol >= GetColumnCount() || cx < 0)
        return false;
    setColumnWidth(nCol, cx);
    return true;
}

int CListCtrl::InsertItem(int nItem, const QString& text, int nImage)
{
    if (nItem < 0)
        return -1;
    nItem = std::min(nItem, topLevelItemCount());
    auto* item = new QTreeWidgetItem; // the widget owns it once inserted
    item->setText(0, text);
    // Alignment is stored per cell, so a new row takes it over from the headings.
    for (int col = 0; col < GetColumnCount(); ++col)
        item->setTextAlignment(col, Qt::Alignment::fromInt(headerItem()->textAlignment(col)));
    // The number is kept even when no icon exists for it yet, so a later SetImageList can show it.
    item->setData(0, kImageRole, nImage);
    if (nImage >= 0)
        item->setIcon(0, ImageIcon(nImage));
    insertTopLevelItem(nItem, item);
    return nItem;
}

bool CListCtrl::DeleteItem(int nItem)
{
    if (!Row(nItem))
        return false;
    delete takeTopLevelItem(nItem);
    return true;
}

bool CListCtrl::DeleteAllItems()
{
    clear();
    return true;
}

int CListCtrl::GetItemCount() const
{
    return topLevelItemCount();
}

bool CListCtrl::SetItemText(int nItem, int nSubItem, const QString& text)
{
    QTreeWidgetItem* item = Row(nItem);
    // Column 0 is accepted even while the list has no columns, since InsertItem stores a row's
    // text there regardless.
    if (!item || nSubItem < 0 || (nSubItem > 0 && nSubItem >= GetColumnCount()))
        return false;
    item->setText(nSubItem, text);
    return true;
}

QString CListCtrl::GetItemText(int nItem, int nSubItem) const
{
    const QTreeWidgetItem* item = Row(nItem);
    if (!item || nSubItem < 0 || (nSubItem > 0 && nSubItem >= GetColumnCount()))
        return QString();
    return item->text(nSubItem);
}

bool CListCtrl::SetItemData(int nItem, std::intptr_t dwData)
{
    QTreeWidgetItem* item = Row(nItem);
    if (!item)
        return false;
    item->setData(0, kDataRole, QVariant::fromValue<qlonglong>(dwData));
    return true;
}

std::intptr_t CListCtrl::GetItemData(int nItem) const
{
    const QTreeWidgetItem* item = Row(nItem);
    // Zero means either a missing row or a row whose data was never set.
    return item ? static_cast<std::intptr_t>(item->data(0, kDataRole).toLongLong()) : 0;
}

bool CListCtrl::SetItemImage(int nItem, int nImage)
{
    QTreeWidgetItem* item = Row(nItem);
    if (!item)
        return false;
    item->setData(0, kImageRole, nImage);
    item->setIcon(0, ImageIcon(nImage));
    return true;
}

int CListCtrl::GetItemImage(int nItem) const
{
    const QTreeWidgetItem* item = Row(nItem);
    return item ? item->data(0, kImageRole).toInt() : -1;
}

void CListCtrl::SetImageList(const QList<QIcon>& images)
{
    m_images = images;
    for (int row = 0; row < topLevelItemCount(); ++row)
    {
        QTreeWidgetItem* item = topLevelItem(row);
        // The stored numbers are looked up anew: with image 5, a list of 4 icons blanks the row
        // and a later list of 6 brings an icon back.
        item->setIcon(0, ImageIcon(item->data(0, kImageRole).toInt()));
    }
}

// nMask picks the flags to touch and nState gives their new values: with both flags in the mask
// and only LVIS_FOCUSED in the state, the row takes the focus and loses its selection.
bool CListCtrl::SetItemState(int nItem, unsigned nState, unsigned nMask)
{
    QTreeWidgetItem* item = Row(nItem);
    if (!item)
        return false;
    if (nMask & LVIS_FOCUSED)
    {
        // NoUpdate moves the focus without touching the selection; clearing it does nothing unless
        // this row holds it.
        if (nState & LVIS_FOCUSED)
            setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
        else if (currentItem() == item)
            setCurrentItem(nullptr, 0, QItemSelectionModel::NoUpdate);
    }
    if (nMask & LVIS_SELECTED)
        item->setSelected((nState & LVIS_SELECTED) != 0);
    return true;
}

unsigned CListCtrl::GetItemState(int nItem, unsigned nMask) const
{
    QTreeWidgetItem* item = Row(nItem);
    if (!item)
        return 0;
    unsigned state = 0;
    if (item->isSelected())
        state |= LVIS_SELECTED;
    if (currentItem() == item)
        state |= LVIS_FOCUSED;
    return state & nMask;
}

int CListCtrl::GetSelectedCount() const
{
    int count = 0;
    for (int row = 0; row < topLevelItemCount(); ++row)
        count += topLevelItem(row)->isSelected() ? 1 : 0;
    return count;
}

// Searches after nItem, so -1 starts at the top and passing each result back in walks the matches:
// with rows 2 and 5 selected, -1, 2 and 5 give 2, 5 and -1. With both flags a row must have both;
// with neither, the next row matches.
int CListCtrl::GetNextItem(int nItem, unsigned nFlags) const
{
    const unsigned wanted = nFlags & (LVNI_FOCUSED | LVNI_SELECTED);
    for (int row = std::max(nItem + 1, 0); row < topLevelItemCount(); ++row)
    {
        if (GetItemState(row, wanted) == wanted)
            return row;
    }
    return -1;
}

bool CListCtrl::EnsureVisible(int nItem, bool bPartialOK)
{
    QTreeWidgetItem* item = Row(nItem);
    if (!item)
        return false;
    if (bPartialOK && viewport()->rect().intersects(visualItemRect(item)))
        return true;
    scrollToItem(item, QAbstractItemView::EnsureVisible);
    return true;
}

bool CListCtrl::GetItemRect(int nItem, QRect* pRect, unsigned nCode) const
{
    QTreeWidgetItem* item = Row(nItem);
    if (!item || !pRect)
        return false;
    const QRect first = visualItemRect(item);
    // Without an icon the width is 0, so the icon rectangle is empty and the label starts at the
    // left edge.
    const int iconWidth = item->icon(0).isNull() ? 0 : iconSize().width();
    switch (nCode)
    {
    case LVIR_ICON:
        *pRect = QRect(first.left(), first.top(), iconWidth, first.height());
        return true;
    case LVIR_LABEL:
        *pRect = first.adjusted(iconWidth, 0, 0, 0);
        return true;
    default:
    {
        QRect bounds = first;
        for (int col = 1; col < GetColumnCount(); ++col)
            bounds = bounds.united(visualRect(indexFromItem(item, col)));
        *pRect = bounds;
        return true;
    }
    }
}

int CListCtrl::HitTest(QPoint point) const
{
    QTreeWidgetItem* item = itemAt(point);
    return item ? indexOfTopLevelItem(item) : -1;
}

void CListCtrl::ModifyStyle(unsigned dwRemove, unsigned dwAdd)
{
    // Removal comes first, so a flag named in both arguments ends up set.
    m_dwStyle = (m_dwStyle & ~dwRemove) | dwAdd;
    ApplyStyles();
}

unsigned CListCtrl::SetExtendedStyle(unsigned dwExStyle)
{
    const unsigned previous = m_dwExStyle;
    m_dwExStyle = dwExStyle;
    ApplyStyles();
    return previous;
}

// compare receives the values set by SetItemData, not texts or indexes, and a negative result puts
// its first argument ahead. It runs while the widget holds no rows, so a lookup by index from
// inside it finds nothing.
bool CListCtrl::SortItems(const std::function<int(std::intptr_t, std::intptr_t)>& compare)
{
    if (!compare)
        return false;
    // Taking the items out loses the selection and the current item, so both are noted first; the
    // pointers stay valid because the items are moved, not recreated.
    QTreeWidgetItem* current = currentItem();
    std::vector<QTreeWidgetItem*> selected;
    std::vector<QTreeWidgetItem*> rows;
    rows.reserve(topLevelItemCount());
    for (int row = 0; row < topLevelItemCount(); ++row)
    {
        if (topLevelItem(row)->isSelected())
            selected.push_back(topLevelItem(row));
    }
    // Taking from the end keeps each take cheap.
    while (topLevelItemCount() > 0)
        rows.push_back(takeTopLevelItem(topLevelItemCount() - 1));
    // Rows A, B, C were taken as C, B, A; turning them back lets rows that compare equal keep
    // their former order.
    std::reverse(rows.begin(), rows.end());
    // A stable sort stays within bounds even when the caller's comparison
    // is not a strict order.
    std::stable_sort(
        rows.begin(), rows.end(),
        [&compare](QTreeWidgetItem* a, QTreeWidgetItem* b)
        {
            return compare(static_cast<std::intptr_t>(a->data(0, kDataRole).toLongLong()),
                           static_cast<std::intptr_t>(b->data(0, kDataRole).toLongLong())) < 0;
        });
    addTopLevelItems(QList<QTreeWidgetItem*>(rows.begin(), rows.end()));
    for (QTreeWidgetItem* item : selected)
        item->setSelected(true);
    if (current)
        setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
    return true;
}
