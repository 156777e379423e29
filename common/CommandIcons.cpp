#include "common/CommandIcons.h"

#include "common/CommandIds.h"

#include <map>

namespace
{
// Command ids and their icon names; ids shared by several menus and the
// toolbar appear once, so every place shows the same picture.
const std::map<UINT, const char*>& IconNames()
{
    static const std::map<UINT, const char*> names = {
        {res::ID_NEW_QUERY_CURRENT_CONNECTION, "document-new"}, // New Query with Current Connection
        {res::ID_FILE_OPEN, "document-open"},                   // Open File
        {res::ID_OPEN_FILES_WITH_CONNECTION, "folder-open"},    // Open Files with Connection
        {ID_FILE_SAVE, "document-save"},                        // Save
        {ID_FILE_SAVE_AS, "document-save-as"},                  // Save As
        {ID_FILE_PRINT_DIRECT, "document-print"},               // Print
        {ID_FILE_PRINT_PREVIEW, "document-print-preview"},
        {ID_EDIT_CUT, "edit-cut"},
        {ID_EDIT_COPY, "edit-copy"},
        {ID_EDIT_PASTE, "edit-paste"},
        {ID_EDIT_UNDO, "edit-undo"},
        {ID_EDIT_REDO, "edit-redo"},
        {ID_EDIT_SELECT_ALL, "edit-select-all"},
        {ID_EDIT_FIND, "edit-find"},
        {ID_EDIT_REPLACE, "edit-find-replace"},
        {ID_FIND_IN_FILES, "system-search"},                  // Find in Files
        {ID_STOP_FIND_IN_FILES, "process-stop"},              // Stop Find in Files
        {ID_TOGGLE_OBJECT_EXPLORER, "network-server"},        // Object Explorer
        {216, "text-x-generic"},                              // Output
        {ID_RECONNECT, "view-refresh"},                       // Reconnect
        {ID_DISCONNECT, "network-offline"},                   // Disconnect
        {ID_EXECUTE_QUERY, "media-playback-start"},           // Execute Query
        {ID_EXECUTE_AND_SAVE_AS, "document-save-as"},         // Execute and Save As
        {ID_CANCEL_QUERY, "media-playback-stop"},             // Cancel Executing Query
        {ID_COMMIT_TRANSACTION, "emblem-default"},            // Commit Transaction
        {ID_ROLLBACK_TRANSACTION, "edit-undo"},               // Rollback Transaction
        {ID_PREVIOUS_RESULT_GRID, "go-previous"},             // Previous Result Grid
        {ID_NEXT_RESULT_GRID, "go-next"},                     // Next Result Grid
        {ID_FIRST_RESULT_GRID, "go-first"},                   // First Result Grid
        {ID_LAST_RESULT_GRID, "go-last"},                     // Last Result Grid
        {ID_GO_TO_GRID, "go-jump"},                           // Go to Grid
        {res::ID_GO_TO_LINE, "go-jump"},                      // Go to Line
        {ID_TOGGLE_MESSAGES_OR_GRID, "x-office-spreadsheet"}, // Messages or Results Grid
        {ID_QUICK_WINDOWS, "preferences-system-windows"},     // Quick Windows
        {res::ID_HELP_README, "help-browser"},                // Readme
    };
    return names;
}
} // namespace

QString CommandIconName(UINT nID)
{
    const auto it = IconNames().find(nID);
    return it != IconNames().end() ? QString::fromLatin1(it->second) : QString();
}

QIcon CommandIcon(UINT nID)
{
    // One icon per command for the life of the program: menus and toolbars
    // ask again on every idle update, and a new icon would parse its SVG
    // and draw its pixmaps again, where a kept one reuses those it drew.
    static std::map<UINT, QIcon> icons;
    const auto found = icons.find(nID);
    if (found != icons.end())
        return found->second;
    const QString name = CommandIconName(nID);
    if (name.isEmpty())
        return QIcon();
    const QIcon icon = QIcon::fromTheme(name, QIcon(QStringLiteral(":/icons/%1.svg").arg(name)));
    icons.emplace(nID, icon);
    return icon;
}
