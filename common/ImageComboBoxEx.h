// CImageComboBoxEx, the extended combo box that remembers the drop-down
// width last fitted to its items (the catalog selector of a query window and
// the combo boxes of the schema object property pages), and the helpers for
// extended combo boxes: insert an item with text, image and data; select an
// item by its text; read an item's text or data; jump to the next item by
// its first character; clear the selection; fit the drop-down width.
//
// Item texts are read as into a buffer of COMBOBOXEX_TEXT_MAX characters,
// the terminator included, so a longer text is cut to 519 characters. The
// helpers report failure only through their results (-1, 0 or an empty
// text) and show nothing. UI thread only; nothing throws.
#pragma once

#include "platform/ui/ComboBoxEx.h"

#include <QString>

#include <cstdint>

constexpr int COMBOBOXEX_TEXT_MAX = 520;

class CImageComboBoxEx : public CComboBoxEx
{
    Q_OBJECT
public:
    explicit CImageComboBoxEx(QWidget* parent = nullptr);
    ~CImageComboBoxEx() override;

    int m_nDroppedWidth = -1; // pixels, as last set by SetComboDroppedWidthToFit
};

// Inserts at position (-1: at the end) with the text, the image as image and
// selected image, and the data. The new index, or -1.
int InsertComboBoxExItem(const QString& text, int image, CComboBoxEx& combo, int position,
                         std::intptr_t data);

// Selects the first item whose whole text equals text, ignoring letter
// case. Its index, or -1 with the selection unchanged.
int SelectComboBoxExItem(CComboBoxEx& combo, const QString& text);

// The item's text; empty when the item cannot be read.
void GetComboBoxExItemText(QString& text, const CComboBoxEx& combo, int index);

// The item's data; 0 when the item cannot be read.
std::intptr_t GetComboBoxExItemData(const CComboBoxEx& combo, int index);

// Keyboard navigation by a typed character (a one-character text): selects
// the next item after the selection whose first character equals it,
// ignoring case, wrapping to the top so that the current item is tried
// last. Its index, or -1 with the selection unchanged. A longer text never
// matches.
int FindNextComboBoxExItem(CComboBoxEx& combo, const QString& text);

// Leaves the combo with no selected item and an empty edit field.
void ClearComboBoxExSelection(CComboBoxEx& combo);

// Sets the drop-down width to the widest item text plus the font's average
// character width, plus twice a border and a scroll bar, stores it in
// m_nDroppedWidth and returns it.
int SetComboDroppedWidthToFit(CImageComboBoxEx& combo);

// The part of the fitted width that is not text: twice a border (SM_CXEDGE)
// and a vertical scroll bar (SM_CXVSCROLL), by the combo's style.
int ComboDroppedWidthAllowance(const CComboBoxEx& combo);
