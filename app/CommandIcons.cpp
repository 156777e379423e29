#include "app/CommandIcons.h"

#include <map>

namespace
{
// Command ids and their icon names; ids shared by several menus and the
// toolbar appear once, so every place shows the same picture.
const std::map<UINT, const char*>& IconNames()
{
    static const std::map<UINT, const char*> names = {
        {32805, "document-new"},     // New Query with Current Connection
        {57601, "document-open"},    // Open File
        {33211, "folder-open"},      // Open Files with Connection
        {57603, "document-save"},    // Save
        {57604, "document-save-as"}, // Save As
        {57608, "document-print"},   // Print
        {57609, "document-print-preview"},
        {57635, "edit-cut"},
        {57634, "edit-copy"},
        {57637, "edit-paste"},
        {57643, "edit-undo"},
        {57644, "edit-redo"},
        {57642, "edit-select-all"},
        {57636, "edit-find"},
        {57641, "edit-find-replace"},
        {33014, "system-search"},              // Find in Files
        {33015, "process-stop"},               // Stop Find in Files
        {32828, "network-server"},             // Object Explorer
        {216, "text-x-generic"},               // Output
        {33173, "view-refresh"},               // Reconnect
        {33174, "network-offline"},            // Disconnect
        {32773, "media-playback-start"},       // Execute Query
        {32881, "document-save-as"},           // Execute and Save As
        {32800, "media-playback-stop"},        // Cancel Executing Query
        {33148, "emblem-default"},             // Commit Transaction
        {33149, "edit-undo"},                  // Rollback Transaction
        {32790, "go-previous"},                // Previous Result Grid
        {32792, "go-next"},                    // Next Result Grid
        {32796, "go-first"},                   // First Result Grid
        {32794, "go-last"},                    // Last Result Grid
        {32926, "go-jump"},                    // Go to Grid
        {32809, "go-jump"},                    // Go to Line
        {32819, "x-office-spreadsheet"},       // Messages or Results Grid
        {33158, "preferences-system-windows"}, // Quick Windows
        {32808, "help-browser"},               // Readme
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
    const QString name = CommandIconName(nID);
    if (name.isEmpty())
        return QIcon();
    return QIcon::fromTheme(name, QIcon(QStringLiteral(":/icons/%1.svg").arg(name)));
}
