/*
 * Inserts, finds, selects and reads the items of extended combo boxes, and fits the width of their
 * drop-down lists. Reading goes through item records whose mask names the fields wanted; both
 * searches get their texts from ReadItemText and skip an item that cannot be read. Clearing the
 * selection is built from the insert and select helpers, and the fitted width is kept in the combo
 * itself.
 */
#include "common/ImageComboBoxEx.h"

#include <QFontMetrics>
#include <QStyle>

#include <algorithm>

CImageComboBoxEx::CImageComboBoxEx(QWidget* parent) : CComboBoxEx(parent) {}

CImageComboBoxEx::~CImageComboBoxEx() = default;

namespace
{
bool ReadItemText(const CComboBoxEx& combo, int index, QString& text)
{
    COMBOBOXEXITEM item;
    item.mask = CBEIF_TEXT;
    item.iItem = index;
    item.cchTextMax = COMBOBOXEX_TEXT_MAX;
    if (!combo.GetItem(&item))
        return false;
    text = item.pszText;
    return true;
}

// Only the item's first character is compared with the whole of text, which is why a longer text
// finds nothing.
bool FirstCharacterMatches(const CComboBoxEx& combo, int index, const QString& text)
{
    QString itemText;
    if (!ReadItemText(combo, index, itemText))
        return false;
    return itemText.left(1).compare(text, Qt::CaseInsensitive) == 0;
}
} // namespace

int InsertComboBoxExItem(const QString& text, int image, CComboBoxEx& combo, int position,
                         std::intptr_t data)
{
    COMBOBOXEXITEM item;
    item.mask = CBEIF_TEXT | CBEIF_IMAGE | CBEIF_SELECTEDIMAGE | CBEIF_LPARAM;
    item.iItem = position;
    item.pszText = text;
    item.cchTextMax = static_cast<int>(text.size());
    item.iImage = image;
    item.iSelectedImage = image;
    item.lParam = data;
    return combo.InsertItem(&item);
}

// Items are compared as ReadItemText gives them, so a text longer than its limit of 519 characters
// finds no item.
int SelectComboBoxExItem(CComboBoxEx& combo, const QString& text)
{
    const int count = combo.GetComboBoxCtrl()->count();
    for (int i = 0; i < count; ++i)
    {
        QString itemText;
        if (!ReadItemText(combo, i, itemText))
            continue;
        if (itemText.compare(text, Qt::CaseInsensitive) == 0)
        {
            combo.SetCurSel(i);
            return i;
        }
    }
    return -1;
}

void GetComboBoxExItemText(QString& text, const CComboBoxEx& combo, int index)
{
    if (!ReadItemText(combo, index, text))
        text.clear();
}

std::intptr_t GetComboBoxExItemData(const CComboBoxEx& combo, int index)
{
    COMBOBOXEXITEM item;
    item.mask = CBEIF_LPARAM;
    item.iItem = index;
    // A result of 0 can also be data stored as 0, so it does not prove that the item is missing.
    return combo.GetItem(&item) ? item.lParam : 0;
}

int FindNextComboBoxExItem(CComboBoxEx& combo, const QString& text)
{
    const int count = combo.GetCount();
    const int selection = combo.GetCurSel();
    // Without a selection the search begins at the top, and the second loop below then has nothing
    // left to do.
    const int start = selection < 0 ? 0 : selection + 1;
    for (int i = start; i < count; ++i)
    {
        if (FirstCharacterMatches(combo, i, text))
        {
            combo.SetCurSel(i);
            return i;
        }
    }
    // The bound is one past the selection, so the current item is included: with item 2 of five
    // selected, the order is 3, 4, 0, 1, 2.
    for (int i = 0; i < std::min(start, count); ++i)
    {
        if (FirstCharacterMatches(combo, i, text))
        {
            combo.SetCurSel(i);
            return i;
        }
    }
    return -1;
}

// Works by adding a blank item at the end, selecting it by its text and deleting it while it is
// selected. If the insertion fails, the selection stays as it was.
void ClearComboBoxExSelection(CComboBoxEx& combo)
{
    const QString blank = QStringLiteral(" ");
    if (InsertComboBoxExItem(blank, -1, combo, -1, 0) < 0)
        return;
    const int index = SelectComboBoxExItem(combo, blank);
    if (index >= 0)
        combo.DeleteItem(index);
}

int ComboDroppedWidthAllowance(const CComboBoxEx& combo)
{
    const QStyle* style = combo.style();
    const int edge = style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &combo);
    const int scrollBar = style->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &combo);
    // With a frame of 1 pixel and a scroll bar of 16 this gives 2 * (1 + 16) = 34 pixels.
    return 2 * (edge + scrollBar);
}

int SetComboDroppedWidthToFit(CImageComboBoxEx& combo)
{
    const QFontMetrics metrics(combo.font());
    int widest = 0;
    const int count = combo.GetCount();
    // An average character width is added to each text before the comparison, so a combo without
    // items gets the allowance alone.
    for (int i = 0; i < count; ++i)
        widest = std::max(widest, metrics.horizontalAdvance(combo.itemText(i)) +
                                      metrics.averageCharWidth());
    const int width = widest + ComboDroppedWidthAllowance(combo);
    combo.m_nDroppedWidth = width;
    combo.SetDroppedWidth(width);
    return width;
}
