/*
 * Keeps the parts of an extended item in a QComboBox: the text as the item's own text, the numbers
 * under separate data roles. InsertItem adds the row and leaves the other parts to SetItem, which
 * writes those the mask names; GetItem reads them back by the same mask. The icon is derived from
 * the stored image index and m_images, so ApplyImage runs after a change to either.
 */
#include "platform/ui/ComboBoxEx.h"

#include <QAbstractItemView>

#include <algorithm>

namespace
{
constexpr int kDataRole = Qt::UserRole;
constexpr int kImageRole = Qt::UserRole + 1;
constexpr int kSelectedImageRole = Qt::UserRole + 2;
constexpr int kOverlayRole = Qt::UserRole + 3;
constexpr int kIndentRole = Qt::UserRole + 4;
} // namespace

CComboBoxEx::CComboBoxEx(QWidget* parent) : QComboBox(parent) {}

CComboBoxEx::~CComboBoxEx() = default;

int CComboBoxEx::InsertItem(const COMBOBOXEXITEM* pCBItem)
{
    // count() itself is a valid place: with 3 items, 3 appends as -1 does, and 4 fails.
    if (!pCBItem || pCBItem->iItem < -1 || pCBItem->iItem > count())
        return CB_ERR;
    const int index = pCBItem->iItem == -1 ? count() : pCBItem->iItem;
    insertItem(index, (pCBItem->mask & CBEIF_TEXT) ? pCBItem->pszText : QString());
    // The copy carries the resolved index, because SetItem refuses the -1 that stands for
    // appending.
    COMBOBOXEXITEM parts = *pCBItem;
    parts.iItem = index;
    parts.mask &= ~CBEIF_TEXT;
    if (!(parts.mask & CBEIF_IMAGE))
        parts.iImage = -1;
    if (!(parts.mask & CBEIF_SELECTEDIMAGE))
        parts.iSelectedImage = -1;
    // Both image roles are thus stored for a new item, as -1 where the mask left the part out,
    // whatever the caller's field held.
    parts.mask |= CBEIF_IMAGE | CBEIF_SELECTEDIMAGE;
    SetItem(&parts);
    return index;
}

int CComboBoxEx::DeleteItem(int iIndex)
{
    if (iIndex < 0 || iIndex >= count())
        return CB_ERR;
    // Asked before the removal, after which QComboBox may have moved the selection to a neighbour.
    const bool wasSelected = iIndex == currentIndex();
    removeItem(iIndex);
    if (wasSelected)
    {
        setCurrentIndex(-1);
        if (isEditable())
            clearEditText();
    }
    return count();
}

bool CComboBoxEx::GetItem(COMBOBOXEXITEM* pCBItem) const
{
    if (!pCBItem || pCBItem->iItem < 0 || pCBItem->iItem >= count())
        return false;
    const int index = pCBItem->iItem;
    if (pCBItem->mask & CBEIF_TEXT)
    {
        QString text = itemText(index);
        // One place is the terminator's: with cchTextMax 5, "Toolbar" comes back as "Tool".
        if (pCBItem->cchTextMax > 0 && text.size() > pCBItem->cchTextMax - 1)
            text.truncate(pCBItem->cchTextMax - 1);
        pCBItem->pszText = text;
    }
    // A part never stored gives an invalid QVariant, whose toInt() would be 0, a real image index;
    // hence the fallback.
    auto number = [this, index](int role, int fallback)
    {
        const QVariant value = itemData(index, role);
        return value.isValid() ? value.toInt() : fallback;
    };
    if (pCBItem->mask & CBEIF_IMAGE)
        pCBItem->iImage = number(kImageRole, -1);
    if (pCBItem->mask & CBEIF_SELECTEDIMAGE)
        pCBItem->iSelectedImage = number(kSelectedImageRole, -1);
    if (pCBItem->mask & CBEIF_OVERLAY)
        pCBItem->iOverlay = number(kOverlayRole, 0);
    if (pCBItem->mask & CBEIF_INDENT)
        pCBItem->iIndent = number(kIndentRole, 0);
    if (pCBItem->mask & CBEIF_LPARAM)
        pCBItem->lParam = static_cast<std::intptr_t>(itemData(index, kDataRole).toLongLong());
    return true;
}

bool CComboBoxEx::SetItem(const COMBOBOXEXITEM* pCBItem)
{
    if (!pCBItem || pCBItem->iItem < 0 || pCBItem->iItem >= count())
        return false;
    const int index = pCBItem->iItem;
    if (pCBItem->mask & CBEIF_TEXT)
        setItemText(index, pCBItem->pszText);
    if (pCBItem->mask & CBEIF_IMAGE)
        setItemData(index, pCBItem->iImage, kImageRole);
    if (pCBItem->mask & CBEIF_SELECTEDIMAGE)
        setItemData(index, pCBItem->iSelectedImage, kSelectedImageRole);
    if (pCBItem->mask & CBEIF_OVERLAY)
        setItemData(index, pCBItem->iOverlay, kOverlayRole);
    if (pCBItem->mask & CBEIF_INDENT)
        setItemData(index, pCBItem->iIndent, kIndentRole);
    if (pCBItem->mask & CBEIF_LPARAM)
        setItemData(index, static_cast<qlonglong>(pCBItem->lParam), kDataRole);
    // Comes after the roles are written, as it reads the image index back from the item.
    ApplyImage(index);
    return true;
}

void CComboBoxEx::ResetContent()
{
    clear();
}

// Items keep their indexes, so the list may be set before or after they are inserted.
void CComboBoxEx::SetImageList(const QList<QIcon>& images)
{
    m_images = images;
    for (int i = 0; i < count(); ++i)
        ApplyImage(i);
}

void CComboBoxEx::ApplyImage(int index)
{
    const QVariant image = itemData(index, kImageRole);
    const int imageIndex = image.isValid() ? image.toInt() : -1;
    // With 4 images, index 3 gets an icon; 4 or -1 gets an empty one, which also clears an icon
    // set earlier.
    setItemIcon(index,
                imageIndex >= 0 && imageIndex < m_images.size() ? m_images[imageIndex] : QIcon());
}

int CComboBoxEx::SetCurSel(int nSelect)
{
    if (nSelect < 0 || nSelect >= count())
    {
        setCurrentIndex(-1);
        return CB_ERR;
    }
    setCurrentIndex(nSelect);
    return nSelect;
}

int CComboBoxEx::GetDroppedWidth() const
{
    return std::max(width(), view()->minimumWidth());
}

int CComboBoxEx::SetDroppedWidth(int width)
{
    if (width < 0)
        return CB_ERR;
    view()->setMinimumWidth(width);
    // The answer can exceed the width asked for: 80 on a control 120 wide answers 120.
    return GetDroppedWidth();
}
