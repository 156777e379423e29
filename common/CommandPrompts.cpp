/*
 * Answers one question, which texts go with a command id, from two constant tables searched in
 * turn. A lookup first walks the table of single ids and, only if none matches, the table of id
 * ranges. The first hit ends the search and its literals are turned into QStrings on the way out.
 * An id that neither table holds yields two empty texts, so a caller needs no separate test for
 * unknown commands. Nothing is written after initialization, so lookups share no changing state
 * and may come in any order.
 */
#include "common/CommandPrompts.h"

#include "common/CommandIds.h"

#include <iterator>

namespace
{
// One row for one command id. Rows are filled by position, so the order of the fields here is the
// order of the braces in the table: swapping the two text fields would still compile and would
// silently exchange every prompt with its tip. The texts are borrowed pointers to string literals,
// which live as long as the program, so nobody frees them.
struct FixedPrompt
{
    // The search key, compared for equality and unsigned like the lookup's argument. It should be
    // unique in the table: the search stops at the first match, so a second row with the same id
    // would never be reached.
    UINT nID;
    // May be null when the tip is to serve for both texts. At least one of the two pointers should
    // be set, since a row with both null gives the same empty result as having no row, yet still
    // keeps the ranges from being searched.
    const char* prompt;
    // May be null, and then stays empty in the result: the fallback runs from tip to prompt only.
    // ID_EDIT_UNDO, for example, gives the prompt "Undo the last action" and an empty tip, so a
    // long sentence never lands on a button as its tip.
    const char* tip;
};

// Prompts and tips of fixed command ids. A command with a tip and no
// prompt of its own shows its tip as its prompt: its string is the tip.
const FixedPrompt kPrompts[] = {
    // New and open.
    {UINT(res::ID_NEW_QUERY_CURRENT_CONNECTION),
     "Open a new window with current connection attributes",
     "New Query with Current Connection (Ctrl+N)"},
    {UINT(res::ID_NEW_QUERY_CHANGED_CONNECTION),
     "Open a new window with changed connection attributes",
     "New Query with Changed Connection Attributes (Ctrl+Shift+N)"},
    {UINT(res::ID_OPEN_FILES_WITH_CONNECTION), "Bring up the Files with Connection dialog",
     "Open Files with Connection (Ctrl+Shift+O)"},
    {UINT(res::ID_NEW_QUERY_DATALINK), "Establish a new connection using data link properties",
     nullptr},
    {UINT(res::ID_NEW_QUERY_DATALINK_FILE),
     "Establish a new connection from an existing Microsoft data link file", nullptr},
    {UINT(res::ID_NEW_QUERY_ODBC),
     "Establish a new connection using the Microsoft OLE DB Provider for ODBC Drivers "
     "(MSDASQL.DLL) and an existing ODBC data source",
     nullptr},
    {UINT(res::ID_NEW_QUERY_CONNECTION_STRING),
     "Establish a new connection using a connection string", nullptr},
    {UINT(res::ID_NEW_QUERY_DISCONNECTED), "Disconnected Query", nullptr},
    {UINT(res::ID_FILE_OPEN), nullptr, "Open File (Ctrl+O)"},
    {ID_FILE_SAVE, nullptr, "Save (Ctrl+S)"},
    {ID_FILE_PRINT_DIRECT, nullptr, "Print (Ctrl+Shift+P)"},
    // Editing.
    {ID_EDIT_CUT, nullptr, "Cut (Ctrl+X)"},
    {ID_EDIT_COPY, nullptr, "Copy (Ctrl+C)"},
    {ID_EDIT_PASTE, nullptr, "Paste (Ctrl+V)"},
    {ID_EDIT_FIND, nullptr, "Find (Ctrl+F)"},
    {ID_FIND_IN_FILES, nullptr, "Find in Files (Ctrl+Shift+F)"},
    {ID_STOP_FIND_IN_FILES, nullptr, "Stop Find in Files (Esc)"},
    // Panes.
    {ID_TOGGLE_OBJECT_EXPLORER, nullptr, "Object Explorer (Ctrl+Alt+L)"},
    {ID_TOGGLE_OUTPUT, nullptr, "Output (Ctrl+Alt+O)"},
    {ID_TOGGLE_RESULTS_IN_TEXT, "Toggle Results in Text mode on and off ", nullptr},
    {ID_TOGGLE_MESSAGES_OR_GRID, nullptr, "Messages or Results Grid (Ctrl+Alt+M)"},
    {ID_NEXT_PANE, "Move to the next pane", "Next Pane"},
    {ID_PREVIOUS_PANE, "Move to the previous pane", "Previous Pane"},
    {UINT(res::ID_OPTIONS_OBJECT_EXPLORER), "Change object explorer options", nullptr},
    // Running.
    {ID_EXECUTE_QUERY, nullptr, "Execute Query (F5/Ctrl+E/Alt+X)"},
    {ID_EXECUTE_AND_SAVE_AS, nullptr, "Execute and Save As (Ctrl+F5)"},
    {ID_EXECUTE_AND_SAVE_CSV,
     "Execute the query, save result set(s) in CSV file format, and opt to have a copy of the "
     "resulting CSV data published as an Excel file",
     nullptr},
    {ID_EXECUTE_AND_SAVE_HTML,
     "Execute the query, save result set(s) in HTML file format, and opt to have the HTML data "
     "published",
     nullptr},
    {ID_EXECUTE_AND_SAVE_XML,
     "Execute the query, save result set(s) in XML file format, and opt to have the XML data "
     "published",
     nullptr},
    {ID_EXECUTE_AND_SAVE_ADTG,
     "Execute the query and save result set(s) in Advanced Data Tablegram (ADTG) file format",
     nullptr},
    {ID_CANCEL_QUERY, nullptr, "Cancel Executing Query (Alt+Break/Esc)"},
    {ID_NEXT_ERROR_OR_TAG,
     "Move to the batch or tag containing the next error or tag, respectively", nullptr},
    {ID_PREVIOUS_ERROR_OR_TAG,
     "Move to the batch or tag containing the previous error or tag, respectively", nullptr},
    // Result grids.
    {ID_PREVIOUS_RESULT_GRID, nullptr, "Previous Result Grid (Ctrl+1)"},
    {ID_NEXT_RESULT_GRID, nullptr, "Next Result Grid (Ctrl+2)"},
    {ID_FIRST_RESULT_GRID, nullptr, "First Result Grid (Ctrl+3)"},
    {ID_LAST_RESULT_GRID, nullptr, "Last Result Grid (Ctrl+4)"},
    {ID_GO_TO_GRID, nullptr, "Go to Grid (Ctrl+D)"},
    // Connection.
    {ID_RECONNECT, nullptr, "Reconnect (F9)"},
    {ID_DISCONNECT, "Close the window's connection", "Disconnect"},
    {ID_CHANGE_ATTRIBUTES, "Change Attributes", nullptr},
    {ID_CHANGE_ATTRIBUTES_CONNECTION_STRING, "Change Attributes Using Connection String", nullptr},
    {ID_RECONNECT_ALL, nullptr, "Reconnect All (Ctrl+Shift+F9)"},
    {ID_DISCONNECT_ALL, "Close the connections of all windows", "Disconnect All"},
    {ID_CURRENT_CONNECTION_OPTIONS, "Change current connection options", nullptr},
    // Transactions.
    {ID_COMMIT_TRANSACTION, nullptr, "Commit Transaction (Ctrl+J)"},
    {ID_ROLLBACK_TRANSACTION, nullptr, "Rollback Transaction (Ctrl+Shift+J)"},
    {ID_COMMIT_ALL, "Commit All", nullptr},
    {ID_ROLLBACK_ALL, "Rollback All", nullptr},
    // Provider and driver information.
    {ID_PROVIDER_PROPERTIES, "Dump OLE DB provider-specific properties", nullptr},
    {ID_PROVIDER_TYPES, "Display OLE DB provider-specific types", nullptr},
    {ID_PROVIDER_KEYWORDS, "Dump OLE DB provider-specific keywords", nullptr},
    {ID_PROVIDER_LITERALS, "Dump OLE DB provider-specific literals", nullptr},
    {ID_ODBC_DRIVER_INFO, "Display ODBC driver information", nullptr},
    // Quick Windows.
    {ID_QUICK_WINDOWS, nullptr, "Quick Windows (Ctrl+Q)"},
    // Their strings name them only, as their menu items do: the prompt says
    // what each does, and the name stays their tip.
    {ID_QUICK_WINDOWS_RUNNING, "Show the windows running queries and minimize the others",
     "Running Queries"},
    {ID_PENDING_TRANSACTIONS, "Show the windows with pending transactions and minimize the others",
     "Pending Transactions"},
    {ID_QUICK_WINDOWS_FIND_IN_FILES,
     "Show the windows with Find in Files results and minimize the others",
     "Find in Files Results"},
    {ID_QUICK_WINDOWS_DISCONNECTED, "Show the disconnected windows and minimize the others",
     "Disconnected"},
    {ID_QUICK_WINDOWS_CANCELED,
     "Show the windows whose queries were canceled and minimize the others", "Canceled Queries"},
    {ID_QUICK_WINDOWS_CONNECTED, "Show the connected windows and minimize the others", "Connected"},
    {UINT(res::ID_WINDOW_ARRANGE), "Arrange the icons of the minimized windows", "Icons"},
    // The program's own commands with no words of their own elsewhere: a
    // short sentence of what each does.
    {UINT(res::ID_CLOSE_WINDOW_AND_CONNECTION), "Close the active window and its connection",
     nullptr},
    {ID_FILE_OPEN_CURRENT_CONNECTION,
     "Open an existing file in a new window with current connection attributes", nullptr},
    {ID_FILE_OPEN_CHANGED_CONNECTION,
     "Open an existing file in a new window with changed connection attributes", nullptr},
    {ID_FILE_OPEN_DATALINK,
     "Open an existing file in a new window with new connection using data link properties",
     nullptr},
    {ID_FILE_OPEN_DATALINK_FILE,
     "Open an existing file in a new window with new connection from an existing Microsoft data "
     "link file",
     nullptr},
    {UINT(res::ID_OPEN_FILE_ODBC),
     "Open an existing file in a new window with new connection using the Microsoft OLE DB "
     "Provider for ODBC Drivers (MSDASQL.DLL) and an existing ODBC data source",
     nullptr},
    {ID_FILE_OPEN_CONNECTION_STRING,
     "Open an existing file in a new window with new connection using a connection string",
     nullptr},
    {ID_FILE_OPEN_DISCONNECTED, "Open an existing file in a new disconnected window", nullptr},
    {ID_FILE_SAVE_AS, "Save the active document with a new name", nullptr},
    {ID_SAVE_ALL_QUERIES, "Save every modified document", nullptr},
    {ID_FILE_PRINT, "Print the active pane", nullptr},
    {ID_FILE_PRINT_PREVIEW, "Show the active pane's pages as they will print", nullptr},
    {ID_FILE_PRINT_SETUP, "Change the printer and printing options", nullptr},
    {UINT(res::ID_APP_EXIT), "Quit the application; asks about unsaved work first", nullptr},
    {ID_EDIT_UNDO, "Undo the last action", nullptr},
    {ID_EDIT_REDO, "Redo the action last undone", nullptr},
    {ID_EDIT_CLEAR_ALL, "Erase everything in the active pane", nullptr},
    {ID_EDIT_SELECT_ALL, "Select everything in the active pane", nullptr},
    {ID_EDIT_REPEAT, "Find the next occurrence of the text last searched for", nullptr},
    {ID_FIND_PREVIOUS, "Find the previous occurrence of the text last searched for", nullptr},
    {ID_EDIT_REPLACE, "Replace specific text with different text", nullptr},
    {UINT(res::ID_GO_TO_LINE), "Move to a specified line", nullptr},
    {ID_MAKE_UPPERCASE, "Make the selected text uppercase", nullptr},
    {ID_MAKE_LOWERCASE, "Make the selected text lowercase", nullptr},
    {ID_TABIFY_SELECTION, "Replace the spaces leading the selected lines with tabs", nullptr},
    {ID_UNTABIFY_SELECTION, "Replace the tabs in the selected lines with spaces", nullptr},
    {ID_INCREASE_INDENT, "Indent the selected lines", nullptr},
    {ID_DECREASE_INDENT, "Unindent the selected lines", nullptr},
    {ID_COMMENT_SELECTION, "Comment out the selected lines with '--'", nullptr},
    {ID_COMMENT_BLOCK, "Comment out the selection with '/*' and '*/'", nullptr},
    {ID_UNCOMMENT_SELECTION, "Remove the comment marks from the selected lines", nullptr},
    {ID_MATCH_BRACE, "Move to the brace matching the one at the caret", nullptr},
    {ID_WORD_WRAP, "Toggle word wrap on and off", nullptr},
    {ID_VIEW_TOOLBAR, "Show or hide the toolbar", nullptr},
    {ID_VIEW_STATUS_BAR, "Show or hide the status bar", nullptr},
    {UINT(res::ID_TOOL_ODBC_ADMINISTRATOR), "Manage ODBC data sources", nullptr},
    {UINT(res::ID_TOOL_SERVICES), "Manage the system's services", nullptr},
    {UINT(res::ID_TOOL_REMOTE_DESKTOP), "Connect to a remote desktop", nullptr},
    {UINT(res::ID_TOOL_TASK_SCHEDULER), "Schedule tasks to run automatically", nullptr},
    {UINT(res::ID_TOOL_SYSTEM_INFORMATION), "Display information about the system", nullptr},
    {UINT(res::ID_TOOL_COMMAND_PROMPT), "Open a command prompt in the program folder", nullptr},
    {UINT(res::ID_OPTIONS_ENVIRONMENT), "Change environment options", nullptr},
    {UINT(res::ID_OPTIONS_WORKSPACE), "Change the options of the recently used lists", nullptr},
    {UINT(res::ID_OPTIONS_NEW_CONNECTIONS), "Change new connection options", nullptr},
    {UINT(res::ID_OPTIONS_EDITOR), "Change editor options", nullptr},
    {UINT(res::ID_OPTIONS_RESULTS), "Change results options", nullptr},
    {ID_EDITOR_FONT, "Change the font of the active pane", nullptr},
    {UINT(res::ID_OPTIONS_STARTUP), "Choose what the program does when it starts", nullptr},
    {UINT(res::ID_SETTINGS_EXPORT), "Save all settings to a file", nullptr},
    {UINT(res::ID_SETTINGS_IMPORT), "Load all settings from a file", nullptr},
    {UINT(res::ID_SETTINGS_IMPORT_V5), "Load the settings of version 5.0", nullptr},
    {UINT(res::ID_HELP_README), "Display the readme", nullptr},
    {UINT(res::ID_HELP_FEEDBACK), "Display how to send comments and feedback", nullptr},
    {UINT(res::ID_HELP_ORGANIZE_RESOURCES), "Add, change or remove the items of this menu",
     nullptr},
    {UINT(res::ID_HELP_ARCHIVE_1), "Display an archived copy of the current web site", nullptr},
    {UINT(res::ID_HELP_ARCHIVE_2), "Display an archived copy of the former web site", nullptr},
    {UINT(res::ID_CLOSE_ALL), "Close all windows", nullptr},
    {UINT(res::ID_WINDOW_NEXT), "Activate the next window", nullptr},
    {UINT(res::ID_WINDOW_PREVIOUS), "Activate the previous window", nullptr},
    {UINT(res::ID_WINDOW_CASCADE), "Arrange the windows so they overlap", nullptr},
    {UINT(res::ID_WINDOW_TILE_HORZ), "Arrange the windows one above another without overlap",
     nullptr},
    {UINT(res::ID_WINDOW_TILE_VERT), "Arrange the windows side by side without overlap", nullptr},
    {UINT(res::ID_WINDOW_LIST), "Manage the open windows", nullptr},
};

// Every id of a range has the same prompt.
struct RangePrompt
{
    // Lowest id of the range, itself included. It is signed, unlike the id of a fixed row, so the
    // lookup converts its argument before comparing.
    int nFirst;
    // Highest id of the range, also included. A range written as first + 15 therefore covers 16
    // ids: first + 15 still matches, while first + 16 falls through to the next range.
    int nLast;
    // Shared by the whole range and set in each row. There is no tip field beside it, because the
    // lookup returns an empty tip for every id found here.
    const char* prompt;
};

// Ranges should not overlap, since the first one in table order that contains the id wins. The 15
// in the recently used rows is written out here, so a list that grows beyond 16 items needs its
// row widened too, or the items past the sixteenth get no prompt. The driver and window rows take
// their upper bound from a named id and follow it when it changes. Each start passes through UINT
// and must then fit an int within braces, so no range begins below zero.
const RangePrompt kRanges[] = {
    {UINT(res::ID_RECENT_FILE_FIRST), res::ID_RECENT_FILE_FIRST + 15, "Open this document"},
    {UINT(res::ID_RECENT_DATALINK_FIRST), res::ID_RECENT_DATALINK_FIRST + 15,
     "Establish a new connection using this OLE DB data link"},
    {UINT(res::ID_RECENT_DATALINK_FILE_FIRST), res::ID_RECENT_DATALINK_FILE_FIRST + 15,
     "Establish a new connection using this Microsoft data link file"},
    {UINT(res::ID_RECENT_ODBC_DSN_FIRST), res::ID_RECENT_ODBC_DSN_FIRST + 15,
     "Establish a new connection using the Microsoft OLE DB Provider for ODBC Drivers "
     "(MSDASQL.DLL) and this ODBC data source"},
    {UINT(res::ID_RECENT_DSNLESS_FIRST), res::ID_RECENT_DSNLESS_FIRST + 15,
     "Establish a new connection using the Microsoft OLE DB Provider for ODBC Drivers "
     "(MSDASQL.DLL) and this ODBC \"DSN-less\" login"},
    {UINT(res::ID_NEW_QUERY_DRIVER_FIRST), res::ID_NEW_QUERY_DRIVER_LAST,
     "Establish a new connection using the Microsoft OLE DB Provider for ODBC Drivers "
     "(MSDASQL.DLL) and this ODBC driver"},
    {UINT(res::ID_OPEN_FILE_DRIVER_FIRST), res::ID_OPEN_FILE_DRIVER_LAST,
     "Open an existing file in a new window with new connection using the Microsoft OLE DB "
     "Provider for ODBC Drivers (MSDASQL.DLL) and this ODBC driver"},
    {UINT(res::ID_WINDOW_ITEM_FIRST), res::ID_WINDOW_ITEM_LAST, "Activate this window"},
};

// Makes the result's QString from a table pointer and is the one place where a null pointer
// becomes "no text". Both tables go through it, so the lookup can pass on an absent text without
// testing it first.
QString TextOf(const char* text)
{
    // The bytes are read as UTF-8, so a literal with characters beyond ASCII must be stored in
    // that encoding. The result holds its own converted text and does not point into the table. A
    // null pointer gives a null QString, for which isEmpty() is true, and that is the test to use
    // on the result.
    return text ? QString::fromUtf8(text) : QString();
}
} // namespace

// Linear search over both tables, with the result returned by value. ID_NEXT_PANE gives "Move to
// the next pane" with the tip "Next Pane"; ID_EDIT_CUT has no prompt of its own and gives "Cut
// (Ctrl+X)" twice; an id of a recent file gives "Open this document" and no tip.
CommandPrompt GetCommandPrompt(UINT nID)
{
    // Single ids come before ranges, so a row here can give one id inside a range its own texts.
    // The choice between prompt and tip tests the pointer, not the length: a prompt written as ""
    // would count as present and would not be replaced by the tip.
    for (const FixedPrompt& entry : kPrompts)
        if (entry.nID == nID)
            return {TextOf(entry.prompt ? entry.prompt : entry.tip), TextOf(entry.tip)};
    // Converted once so that both bounds are compared as signed numbers, without mixing signed and
    // unsigned. An id too large for an int comes out negative and lies below the start of every
    // range, so it matches none.
    const int n = static_cast<int>(nID);
    for (const RangePrompt& range : kRanges)
        if (n >= range.nFirst && n <= range.nLast)
            return {TextOf(range.prompt), QString()};
    // Value-initializes both texts to empty. This is an ordinary outcome rather than an error: a
    // new command without a row ends here until one is added to either table, and neither loop
    // needs a count adjusted for it.
    return {};
}
