// Private to the shell layer: the freedesktop.org rules for finding the
// program registered for a MIME type (mimeapps.list files, desktop entries
// and their MimeType lists) and for turning a desktop entry's Exec line
// into an argument list. Every call reads the XDG environment and files
// afresh; reentrant, nothing throws.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace shell::detail
{

struct DesktopEntry
{
    QString id;   // "org.example.Viewer.desktop"
    QString path; // the file it was read from
    QString name;
    QString icon;
    QString exec;
    QString workingFolder; // the entry's Path key
    bool terminal = false;
};

// The user's own data and configuration folders ($XDG_DATA_HOME and
// $XDG_CONFIG_HOME, else their defaults under the home folder).
QString UserDataFolder();
QString UserConfigFolder();

// The MIME types to try for a document, an address or a folder, most
// specific first: the type, then its parent types. Empty for a target that
// names nothing.
QStringList MimeTypesForTarget(const QString& target);

// The application registered as the opener of one of the types, tried in
// order: the defaults of the mimeapps.list files, then their added
// associations, then the installed entries that list the type, each
// without the removed associations.
std::optional<DesktopEntry> FindDefaultApplication(const QStringList& mimeTypes);

// The entry's command for the targets, with field codes expanded and the
// program resolved to its full path; false for an Exec line that cannot be
// parsed or a program that is not installed.
bool BuildCommand(const DesktopEntry& entry, const QStringList& targets, QStringList& command);

} // namespace shell::detail
