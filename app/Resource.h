// Resource ids of the program: command ids of menus and toolbars, status-bar
// indicators, string and menu resources. Menus carry these ids so that
// command handlers and update handlers find their items.
#pragma once

namespace res
{
// Frame and document template.
constexpr int IDR_MAINFRAME = 128;  // main frame menu, icon and title string
constexpr int IDR_QUERYTYPE = 129;  // document template and the query-window menu
constexpr int IDR_CONTEXTMENUS = 254;

// Status-bar indicators of the main frame.
constexpr int ID_INDICATOR_COUNTS = 108;

// File > New > Query with New Connection, and friends.
constexpr int ID_NEW_QUERY_DATALINK = 32776;
constexpr int ID_NEW_QUERY_DATALINK_FILE = 32884;
constexpr int ID_NEW_QUERY_ODBC = 33106;
constexpr int ID_NEW_QUERY_CONNECTION_STRING = 33110;
constexpr int ID_NEW_QUERY_DISCONNECTED = 33243;
constexpr int ID_NEW_QUERY_CURRENT_CONNECTION = 32805;
constexpr int ID_NEW_QUERY_CHANGED_CONNECTION = 33245;
constexpr int ID_FILE_OPEN = 57601;
constexpr int ID_OPEN_FILE_ODBC = 33207;
constexpr int ID_CLOSE_WINDOW_AND_CONNECTION = 32785;
constexpr int ID_OPEN_FILES_WITH_CONNECTION = 33211;
constexpr int ID_APP_EXIT = 57665;

// Dynamic menu ranges.
constexpr int ID_RESOURCE_FIRST = 47000;
constexpr int ID_RESOURCE_LAST = 49048;
constexpr int ID_NEW_QUERY_DRIVER_FIRST = 50000;
constexpr int ID_NEW_QUERY_DRIVER_LAST = 52048;
constexpr int ID_OPEN_FILE_DRIVER_FIRST = 52500;
constexpr int ID_OPEN_FILE_DRIVER_LAST = 54548;
constexpr int ID_WINDOW_ITEM_FIRST = 65280;
constexpr int ID_WINDOW_ITEM_LAST = 65791;

// Recently used lists: the first id of each list's range.
constexpr int ID_RECENT_FILE_FIRST = 57616;
constexpr int ID_RECENT_DATALINK_FIRST = 33079;
constexpr int ID_RECENT_DATALINK_FILE_FIRST = 32889;
constexpr int ID_RECENT_ODBC_DSN_FIRST = 33054;
constexpr int ID_RECENT_DSNLESS_FIRST = 32995;

// Window menu.
constexpr int ID_CLOSE_ALL = 32772;
constexpr int ID_GO_TO_LINE = 32809;
constexpr int ID_WINDOW_NEXT = 32821;
constexpr int ID_WINDOW_PREVIOUS = 32822;
constexpr int ID_WINDOW_ARRANGE = 57649;
constexpr int ID_WINDOW_CASCADE = 57650;
constexpr int ID_WINDOW_TILE_HORZ = 57651;
constexpr int ID_WINDOW_TILE_VERT = 57652;
constexpr int ID_WINDOW_LIST = 117;
constexpr int ID_QUICK_WINDOWS = 116;

// Tools.
constexpr int ID_TOOL_ODBC_ADMINISTRATOR = 32930;
constexpr int ID_TOOL_SERVICES = 33101;
constexpr int ID_TOOL_REMOTE_DESKTOP = 33167;
constexpr int ID_TOOL_TASK_SCHEDULER = 33169;
constexpr int ID_TOOL_SYSTEM_INFORMATION = 32988;
constexpr int ID_TOOL_COMMAND_PROMPT = 33165;

// Tools > Options.
constexpr int ID_OPTIONS_ENVIRONMENT = 32935;
constexpr int ID_OPTIONS_WORKSPACE = 33141;
constexpr int ID_OPTIONS_NEW_CONNECTIONS = 32878;
constexpr int ID_OPTIONS_EDITOR = 32939;
constexpr int ID_OPTIONS_OBJECT_EXPLORER = 32937;
constexpr int ID_OPTIONS_RESULTS = 32938;
constexpr int ID_OPTIONS_STARTUP = 32940;

// Tools > Settings.
constexpr int ID_SETTINGS_EXPORT = 33135;
constexpr int ID_SETTINGS_IMPORT = 33136;
constexpr int ID_SETTINGS_IMPORT_V5 = 33137;

// Help.
constexpr int ID_HELP_README = 32808;
constexpr int ID_HELP_FEEDBACK = 33016;
constexpr int ID_HELP_ORGANIZE_RESOURCES = 32916;
constexpr int ID_HELP_ARCHIVE_1 = 33285;
constexpr int ID_HELP_ARCHIVE_2 = 33291;

// Strings.
constexpr int IDS_OLE_INIT_FAILED = 100;
constexpr int IDS_WINDOW_LIST_ITEM = 61216;
} // namespace res
