// Resource ids of the program: status-bar indicators, string and menu
// resources. The command ids of menus and toolbars are in
// common/CommandIds.h, which this header brings in for the main frame's code.
#pragma once

#include "common/CommandIds.h"

namespace res
{
// Frame and document template.
constexpr int IDR_MAINFRAME = 128;  // main frame menu, icon and title string
constexpr int IDR_QUERYTYPE = 129;  // document template and the query-window menu
constexpr int IDR_CONTEXTMENUS = 254;

// Status-bar indicators of the main frame.
constexpr int ID_INDICATOR_COUNTS = 108;

// Strings.
constexpr int IDS_OLE_INIT_FAILED = 100;
constexpr int IDS_WINDOW_LIST_ITEM = 61216;
} // namespace res
