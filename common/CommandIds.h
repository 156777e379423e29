// The program's own command ids that menus, toolbars, keys and views of
// several folders share, so that each view can answer a command without
// knowing the others and every menu item reaches the same handler: Save All
// Queries belongs to the query document, and the output pane disables it
// while it is the active view. The numbers are what menus and toolbars
// carry; a command keeps its number once given. A command used in more than
// one folder gets its number here and nowhere else (the class library's
// standard ones in platform/ui/CommandIds.h, included below); the explorer's
// and the results pane's own commands stay with their views.
#pragma once

#include "platform/ui/CommandIds.h"
#include "platform/ui/WinTypes.h"

constexpr UINT ID_SAVE_ALL_QUERIES = 33147;

// Commands of a query window's layout.
constexpr UINT ID_TOGGLE_OBJECT_EXPLORER = 32828;
constexpr UINT ID_TOGGLE_OUTPUT = 216;
constexpr UINT ID_NEXT_PANE = 32941;
constexpr UINT ID_PREVIOUS_PANE = 32942;
// Alt+D: the focus goes to the catalog selector (a key, no menu item).
constexpr UINT ID_FOCUS_CATALOG_COMBO = 116;

// Commands of the result grids and the messages.
constexpr UINT ID_PREVIOUS_RESULT_GRID = 32790;
constexpr UINT ID_NEXT_RESULT_GRID = 32792;
constexpr UINT ID_LAST_RESULT_GRID = 32794;
constexpr UINT ID_FIRST_RESULT_GRID = 32796;
constexpr UINT ID_TOGGLE_MESSAGES_OR_GRID = 32819;

// Commands of query execution.
constexpr UINT ID_EXECUTE_QUERY = 32773;
constexpr UINT ID_CANCEL_QUERY = 32800;
constexpr UINT ID_NEXT_ERROR_OR_TAG = 32945;
constexpr UINT ID_PREVIOUS_ERROR_OR_TAG = 32947;
constexpr UINT ID_GO_TO_GRID = 32926;

// Commands of the connection: disconnect, reconnect, change attributes.
constexpr UINT ID_DISCONNECT = 33174;
constexpr UINT ID_RECONNECT = 33173;
constexpr UINT ID_CHANGE_ATTRIBUTES = 33181;
constexpr UINT ID_CHANGE_ATTRIBUTES_CONNECTION_STRING = 33278;
constexpr UINT ID_CURRENT_CONNECTION_OPTIONS = 32874;

// Provider Information: what the driver reports of itself.
constexpr UINT ID_PROVIDER_PROPERTIES = 32825;
constexpr UINT ID_PROVIDER_TYPES = 32883;
constexpr UINT ID_PROVIDER_KEYWORDS = 32928;
constexpr UINT ID_PROVIDER_LITERALS = 32929;
constexpr UINT ID_ODBC_DRIVER_INFO = 224;

// Commands of transactions.
constexpr UINT ID_COMMIT_TRANSACTION = 33148;
constexpr UINT ID_ROLLBACK_TRANSACTION = 33149;
constexpr UINT ID_COMMIT_ALL = 33199;
constexpr UINT ID_ROLLBACK_ALL = 33200;
constexpr UINT ID_PENDING_TRANSACTIONS = 33226;

// Results in text or in grids.
constexpr UINT ID_TOGGLE_RESULTS_IN_TEXT = 32827;

// Execute and Save As: the toolbar button and the four menu items.
constexpr UINT ID_EXECUTE_AND_SAVE_AS = 32881;
constexpr UINT ID_EXECUTE_AND_SAVE_CSV = 33126;
constexpr UINT ID_EXECUTE_AND_SAVE_HTML = 33282;
constexpr UINT ID_EXECUTE_AND_SAVE_XML = 33125;
constexpr UINT ID_EXECUTE_AND_SAVE_ADTG = 33123;

// Commands on the connections of every query window.
constexpr UINT ID_RECONNECT_ALL = 33196;
constexpr UINT ID_DISCONNECT_ALL = 33195;

// Quick Windows: bring forward all minimised windows, or the windows in one
// state (ID_PENDING_TRANSACTIONS is the pending-transaction state).
constexpr UINT ID_QUICK_WINDOWS = 33158;
constexpr UINT ID_QUICK_WINDOWS_RUNNING = 33222;
constexpr UINT ID_QUICK_WINDOWS_FIND_IN_FILES = 33227;
constexpr UINT ID_QUICK_WINDOWS_DISCONNECTED = 33225;
constexpr UINT ID_QUICK_WINDOWS_CANCELED = 33231;
constexpr UINT ID_QUICK_WINDOWS_CONNECTED = 33232;

// Find in Files and the stop of a running search.
constexpr UINT ID_FIND_IN_FILES = 33014;
constexpr UINT ID_STOP_FIND_IN_FILES = 33015;

// Open a file into a query window with a connection of its own.
constexpr UINT ID_FILE_OPEN_CURRENT_CONNECTION = 33184;
constexpr UINT ID_FILE_OPEN_CHANGED_CONNECTION = 33189;
constexpr UINT ID_FILE_OPEN_DATALINK = 33203;
constexpr UINT ID_FILE_OPEN_DATALINK_FILE = 33204;
constexpr UINT ID_FILE_OPEN_CONNECTION_STRING = 33208;
constexpr UINT ID_FILE_OPEN_DISCONNECTED = 33186;

// Printing: Print Setup (the application's), and Print (Ctrl+P), Print
// Direct (Ctrl+Shift+P, the toolbar's print button) and Print Preview of
// the query window's active pane.
constexpr UINT ID_FILE_PRINT_SETUP = 57606;
constexpr UINT ID_FILE_PRINT = 57607;
constexpr UINT ID_FILE_PRINT_DIRECT = 57608;
constexpr UINT ID_FILE_PRINT_PREVIEW = 57609;

// The editor's own commands.
constexpr UINT ID_EDIT_CLEAR_ALL = 57632;
constexpr UINT ID_WORD_WRAP = 33045;
constexpr UINT ID_MATCH_BRACE = 33046;
constexpr UINT ID_EDITOR_FONT = 33047;
// Find again upwards, beside the class library's Find Next (ID_EDIT_REPEAT):
// the editor's and the results pane's.
constexpr UINT ID_FIND_PREVIOUS = 34201;
// The editor's line and selection editing (Edit > Advanced).
constexpr UINT ID_MAKE_UPPERCASE = 33300;
constexpr UINT ID_MAKE_LOWERCASE = 33301;
constexpr UINT ID_TABIFY_SELECTION = 33302;
constexpr UINT ID_UNTABIFY_SELECTION = 33303;
constexpr UINT ID_INCREASE_INDENT = 33304;
constexpr UINT ID_DECREASE_INDENT = 33305;
constexpr UINT ID_COMMENT_SELECTION = 33306;
constexpr UINT ID_COMMENT_BLOCK = 33307;
constexpr UINT ID_UNCOMMENT_SELECTION = 33308;

// The main frame's menu commands, with the ranges of the items its menus
// build at run time.
namespace res
{
// File > New > Query with New Connection, and friends.
constexpr int ID_NEW_QUERY_DATALINK = 32776;
constexpr int ID_NEW_QUERY_DATALINK_FILE = 32884;
constexpr int ID_NEW_QUERY_ODBC = 33106;
constexpr int ID_NEW_QUERY_CONNECTION_STRING = 33110;
constexpr int ID_NEW_QUERY_DISCONNECTED = 33243;
// The disabled placeholder of an empty "DSN-less" logins popup.
constexpr int ID_DSNLESS_EMPTY = 33145;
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

// Tools.
constexpr int ID_TOOL_ODBC_ADMINISTRATOR = 32930;
constexpr int ID_TOOL_SERVICES = 33101;
constexpr int ID_TOOL_REMOTE_DESKTOP = 33167;
constexpr int ID_TOOL_TASK_SCHEDULER = 33169;
constexpr int ID_TOOL_SYSTEM_INFORMATION = 32988;
constexpr int ID_TOOL_COMMAND_PROMPT = 33165;

// Tools > Options.
constexpr int ID_OPTIONS_ENVIRONMENT = 33141;
constexpr int ID_OPTIONS_WORKSPACE = 32940;
constexpr int ID_OPTIONS_NEW_CONNECTIONS = 32878;
constexpr int ID_OPTIONS_EDITOR = 32937;
constexpr int ID_OPTIONS_OBJECT_EXPLORER = 32939;
constexpr int ID_OPTIONS_RESULTS = 32938;
// Tools > Customize.
constexpr int ID_OPTIONS_STARTUP = 32935;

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
} // namespace res
