// Helpers that drive tree controls the same way throughout the program: an
// item inserted with text, image, children count and item data in one call,
// and the selection of the item under the mouse before a context menu.
//
// UI thread only. None keeps state or throws (beyond a failure of the string
// class); a null tree answers a null handle.
#pragma once

#include "platform/ui/TreeCtrl.h"

#include <QString>

#include <cstdint>
#include <optional>

// The text shown for an item inserted without one.
inline constexpr char kNoDataItemText[] = "<No Data>";

// Inserts one item under hParent after hInsertAfter (callers pass TVI_LAST,
// or TVI_SORT for sorted folders). nImage serves as image and as selected
// image; nChildren is the children count that decides the expand button.
// No text (std::nullopt) shows "<No Data>". Answers the new item, or null.
HTREEITEM InsertTreeItem(CTreeCtrl* pTree, const std::optional<QString>& text, HTREEITEM hParent,
                         int nImage, int nChildren, std::intptr_t lParam, HTREEITEM hInsertAfter);

// Hit-tests the mouse position. An item hit anywhere but on its expand
// button becomes the caret item and is selected. Answers the item hit (also
// one hit on its button), or null.
HTREEITEM SelectTreeItemAtCursor(CTreeCtrl* pTree);
