/*
 * Picks the application that opens a document or an address and builds the command that starts it.
 * The steps chain: MimeTypesForTarget gives the types, FindDefaultApplication tries them against
 * association files and installed entries, and BuildCommand turns the chosen entry's exec into
 * arguments. Order carries precedence throughout: folder lists begin with the user's own folder,
 * and the file and entry lists built from them keep that order, so the first usable match wins.
 * Parsed groups hold raw values; ReadUsableEntry resolves their escapes before SplitExecLine
 * handles the quoting. Apart from one compiled pattern, nothing is kept between calls.
 */
#include "platform/shell/detail/DesktopEntries.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>
#include <vector>

namespace shell::detail
{
namespace
{
using IniGroups = QHash<QString, QHash<QString, QString>>;

QString HomeFolder()
{
    return QDir::homePath();
}

// The result has at least one element, the home folder, and it comes first; UserDataFolder and
// UserConfigFolder depend on both. Relative paths are not accepted: a relative home value gives
// way to the default, a relative list item is dropped.
QStringList FoldersFromEnvironment(const char* homeName, const QString& homeDefault,
                                   const char* listName, const QString& listDefault)
{
    QStringList folders;
    QString home = qEnvironmentVariable(homeName);
    folders << (home.startsWith('/') ? home : homeDefault);
    QString list = qEnvironmentVariable(listName);
    // Unset and empty count alike. The default replaces the whole list, not single items, so a
    // list holding only relative paths adds no folder.
    if (list.isEmpty())
        list = listDefault;
    for (const QString& folder : list.split(':', Qt::SkipEmptyParts))
    {
        if (folder.startsWith('/'))
            folders << folder;
    }
    // Keeps the first occurrence, so a folder named twice stays at its higher precedence and its
    // files are read once.
    folders.removeDuplicates();
    return folders;
}

QStringList DataFolders()
{
    return FoldersFromEnvironment("XDG_DATA_HOME", HomeFolder() + "/.local/share", "XDG_DATA_DIRS",
                                  "/usr/local/share:/usr/share");
}

QStringList ConfigFolders()
{
    return FoldersFromEnvironment("XDG_CONFIG_HOME", HomeFolder() + "/.config", "XDG_CONFIG_DIRS",
                                  "/etc/xdg");
}

// Lower case because the names become file name prefixes: "KDE" leads to kde-mimeapps.list. The
// variable's order is kept, the preferred desktop first.
QStringList CurrentDesktopNames()
{
    QStringList names;
    for (const QString& name :
         qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(':', Qt::SkipEmptyParts))
        names << name.toLower();
    return names;
}

// A desktop-entry string value with its escapes (\s \n \t \r \\) resolved.
QString UnescapeValue(const QString& raw)
{
    QString value;
    value.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i)
    {
        // A backslash at the very end has nothing to escape and is kept as it stands.
        if (raw[i] != '\\' || i + 1 == raw.size())
        {
            value += raw[i];
            continue;
        }
        const QChar next = raw[++i];
        if (next == 's')
            value += ' ';
        else if (next == 'n')
            value += '\n';
        else if (next == 't')
            value += '\t';
        else if (next == 'r')
            value += '\r';
        else if (next == '\\')
            value += '\\';
        else
            value += QString('\\') + next;
    }
    return value;
}

// Returns group name to key to raw value. A file that cannot be opened gives no groups, so callers
// can ask for optional files without checking first. Escapes stay unresolved, because trimming
// must come before them: a leading \s would otherwise be trimmed away as a blank.
IniGroups ReadIniFile(const QString& path)
{
    IniGroups groups;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return groups;
    QString group;
    for (const QByteArray& rawLine : file.readAll().split('\n'))
    {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        if (line.startsWith('[') && line.endsWith(']'))
        {
            group = line.mid(1, line.size() - 2);
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        // Skips lines without a key or without "=", and keys ahead of the first group header.
        if (equals <= 0 || group.isEmpty())
            continue;
        // A group header that occurs twice adds to the same group. Within it the first value of a
        // key stands and later ones are ignored. Only the first "=" divides, so "Exec=app --x=1"
        // gives the value "app --x=1".
        QHash<QString, QString>& keys = groups[group];
        const QString key = line.left(equals).trimmed();
        if (!keys.contains(key))
            keys.insert(key, line.mid(equals + 1).trimmed());
    }
    return groups;
}

QStringList ListValue(const QString& value)
{
    QStringList items;
    for (const QString& item : value.split(';', Qt::SkipEmptyParts))
    {
        const QString trimmed = item.trimmed();
        if (!trimmed.isEmpty())
            items << trimmed;
    }
    return items;
}

// The isFile test matters because folders usually carry the execute permission too.
bool IsExecutableFile(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

// Returns an empty string when the program cannot be run. A name with a slash is checked as a
// path, against the current folder when relative; a bare name is searched for in PATH.
QString ResolveProgram(const QString& program)
{
    if (program.contains('/'))
        return IsExecutableFile(program) ? QFileInfo(program).absoluteFilePath() : QString();
    return QStandardPaths::findExecutable(program);
}

struct MimeAppsFile
{
    IniGroups groups;
    bool legacy = false; // defaults.list: only its defaults count
};

// The association files in the order they take precedence.
std::vector<MimeAppsFile> ReadMimeAppsFiles()
{
    const QStringList desktops = CurrentDesktopNames();
    std::vector<MimeAppsFile> files;
    auto addFolder = [&](const QString& folder, bool withLegacy)
    {
        // Within one folder the desktop's own files outrank the general one. Missing files still
        // get an element, with empty groups that match nothing.
        for (const QString& desktop : desktops)
            files.push_back({ReadIniFile(folder + '/' + desktop + "-mimeapps.list"), false});
        files.push_back({ReadIniFile(folder + "/mimeapps.list"), false});
        if (withLegacy)
            files.push_back({ReadIniFile(folder + "/defaults.list"), true});
    };
    // The configuration folders go first, so a choice stored there outranks those beside the
    // installed entries.
    for (const QString& folder : ConfigFolders())
        addFolder(folder, false);
    for (const QString& folder : DataFolders())
        addFolder(folder + "/applications", true);
    return files;
}

// Every installed desktop entry by id, in precedence order: an id found in
// an earlier data folder hides the same id in later ones.
std::vector<std::pair<QString, QString>> InstalledEntries()
{
    std::vector<std::pair<QString, QString>> entries;
    QHash<QString, bool> seen;
    for (const QString& folder : DataFolders())
    {
        const QString root = folder + "/applications";
        std::vector<std::pair<QString, QString>> inFolder;
        QDirIterator it(root, {"*.desktop"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
        {
            const QString path = it.next();
            // The id is the path below the applications folder with slashes turned into dashes:
            // kde/viewer.desktop becomes kde-viewer.desktop.
            QString id = path.mid(root.size() + 1);
            id.replace('/', '-');
            inFolder.emplace_back(id, path);
        }
        // The iterator promises no order, so sorting makes the choice repeatable. Pairs compare by
        // id, then by path: if kde-viewer.desktop and kde/viewer.desktop share a folder, the first
        // wins, as "-" sorts before "/".
        std::sort(inFolder.begin(), inFolder.end());
        for (auto& entry : inFolder)
        {
            // Entries are not opened here, so an id counts as seen even if its file is unusable.
            // That lets a user's copy with Hidden=true switch off the system's entry of the same
            // id.
            if (seen.contains(entry.first))
                continue;
            seen.insert(entry.first, true);
            entries.push_back(std::move(entry));
        }
    }
    return entries;
}

// The entry read from its file when it can be started: an application,
// not hidden, with an Exec line and, when it names one, an installed
// TryExec program.
std::optional<DesktopEntry> ReadUsableEntry(const QString& id, const QString& path,
                                            QStringList* mimeTypes)
{
    const IniGroups groups = ReadIniFile(path);
    const auto group = groups.constFind("Desktop Entry");
    if (group == groups.constEnd())
        return std::nullopt;
    const QHash<QString, QString>& keys = group.value();
    if (keys.value("Type") != "Application" || keys.value("Hidden") == "true")
        return std::nullopt;
    DesktopEntry entry;
    entry.id = id;
    entry.path = path;
    entry.exec = UnescapeValue(keys.value("Exec"));
    if (entry.exec.trimmed().isEmpty())
        return std::nullopt;
    const QString tryExec = UnescapeValue(keys.value("TryExec"));
    if (!tryExec.isEmpty() && ResolveProgram(tryExec).isEmpty())
        return std::nullopt;
    entry.name = UnescapeValue(keys.value("Name"));
    entry.icon = UnescapeValue(keys.value("Icon"));
    entry.workingFolder = UnescapeValue(keys.value("Path"));
    entry.terminal = keys.value("Terminal") == "true";
    // Filled only on success; a caller must look at the returned entry before using the list.
    // Callers that already have the id pass null.
    if (mimeTypes)
        *mimeTypes = ListValue(keys.value("MimeType"));
    return entry;
}

// Splits an Exec line into arguments: blanks separate, double quotes
// group, and inside quotes a backslash escapes '"', '`', '$' and '\'.
bool SplitExecLine(const QString& exec, QStringList& arguments)
{
    arguments.clear();
    QString current;
    bool inQuotes = false;
    // Set apart from current being empty, so that a quoted empty argument survives: a "" b gives
    // three arguments, the middle one empty.
    bool inArgument = false;
    for (qsizetype i = 0; i < exec.size(); ++i)
    {
        const QChar c = exec[i];
        if (inQuotes)
        {
            if (c == '\\' && i + 1 < exec.size() && QStringLiteral("\"`$\\").contains(exec[i + 1]))
                current += exec[++i];
            else if (c == '"')
                inQuotes = false;
            else
                current += c;
        }
        else if (c == ' ' || c == '\t' || c == '\n')
        {
            if (inArgument)
                arguments << current;
            current.clear();
            inArgument = false;
        }
        else if (c == '"')
        {
            // A quote does not start a new argument; it joins what touches it: --title="a b"c
            // becomes the single argument --title=a bc.
            inQuotes = true;
            inArgument = true;
        }
        else
        {
            current += c;
            inArgument = true;
        }
    }
    // An unclosed quote fails the whole line rather than guessing where the argument ended.
    if (inQuotes)
        return false;
    if (inArgument)
        arguments << current;
    return !arguments.isEmpty();
}
} // namespace

QString UserDataFolder()
{
    return DataFolders().front();
}

QString UserConfigFolder()
{
    return ConfigFolders().front();
}

QStringList MimeTypesForTarget(const QString& target)
{
    if (target.isEmpty())
        return {};
    // Asks for two or more characters before the colon, so a single letter such as in "C:" is not
    // read as a scheme. The captured scheme is lowered below: "MAILTO:x" gives
    // x-scheme-handler/mailto.
    static const QRegularExpression scheme("^([A-Za-z][A-Za-z0-9+.-]+):");
    QString path = target;
    const QRegularExpressionMatch match = scheme.match(target);
    if (match.hasMatch())
    {
        const QString name = match.captured(1).toLower();
        if (name != "file")
            return {"x-scheme-handler/" + name};
        path = QUrl(target).toLocalFile();
    }
    const QFileInfo info(path);
    if (info.isDir())
        return {"inode/directory"};
    // Works for a path that does not exist as well; the type then comes from the file name.
    const QMimeDatabase database;
    const QMimeType type = database.mimeTypeForFile(info);
    if (!type.isValid())
        return {};
    QStringList types{type.name()};
    types << type.aliases() << type.allAncestors();
    // Other types have application/octet-stream as an ancestor. Left in, it would let a program
    // registered for arbitrary bytes open any document without a better match. It stays when it is
    // the type itself, as nothing else would be left to try.
    if (type.name() != "application/octet-stream")
        types.removeAll("application/octet-stream");
    types.removeDuplicates();
    return types;
}

std::optional<DesktopEntry> FindDefaultApplication(const QStringList& mimeTypes)
{
    if (mimeTypes.isEmpty())
        return std::nullopt;
    // Read once for the whole search; only the entry files themselves are opened repeatedly in the
    // loops below.
    const std::vector<MimeAppsFile> files = ReadMimeAppsFiles();
    const std::vector<std::pair<QString, QString>> installed = InstalledEntries();
    auto pathOf = [&](const QString& id) -> QString
    {
        for (const auto& entry : installed)
        {
            if (entry.first == id)
                return entry.second;
        }
        return {};
    };
    auto usable = [&](const QString& id) -> std::optional<DesktopEntry>
    {
        const QString path = pathOf(id);
        return path.isEmpty() ? std::nullopt : ReadUsableEntry(id, path, nullptr);
    };

    // The type is the outer loop, so a specific type goes through all three sources before its
    // parent gets a turn: an installed entry that lists text/x-csrc beats the default set for
    // text/plain.
    for (const QString& type : mimeTypes)
    {
        // Gathered from the files before any association is tried, since the next passes need the
        // full list. It filters the added associations and the installed entries; the defaults are
        // taken without it.
        QStringList removed;
        for (const MimeAppsFile& file : files)
        {
            if (!file.legacy)
                removed << ListValue(file.groups.value("Removed Associations").value(type));
        }
        for (const MimeAppsFile& file : files)
        {
            for (const QString& id :
                 ListValue(file.groups.value("Default Applications").value(type)))
            {
                // A default naming an application that is not installed or cannot be started is
                // passed over, and the next id is tried.
                if (auto entry = usable(id))
                    return entry;
            }
        }
        for (const MimeAppsFile& file : files)
        {
            if (file.legacy)
                continue;
            for (const QString& id : ListValue(file.groups.value("Added Associations").value(type)))
            {
                if (removed.contains(id))
                    continue;
                if (auto entry = usable(id))
                    return entry;
            }
        }
        // Last resort: opens the entry files one after another until one lists the type, so folder
        // precedence and then id order decide between several candidates.
        for (const auto& [id, path] : installed)
        {
            if (removed.contains(id))
                continue;
            QStringList types;
            auto entry = ReadUsableEntry(id, path, &types);
            if (entry && types.contains(type))
                return entry;
        }
    }
    return std::nullopt;
}

// The command is meant for use only when the result is true; on false it may hold a partly built
// list. Targets are inserted exactly as given, for file and address codes alike.
bool BuildCommand(const DesktopEntry& entry, const QStringList& targets, QStringList& command)
{
    command.clear();
    QStringList arguments;
    if (!SplitExecLine(entry.exec, arguments))
        return false;
    bool targetsPlaced = false;
    for (const QString& argument : arguments)
    {
        // A code standing alone maps to whole arguments, so blanks in a target need no quoting.
        // Without targets it vanishes instead of leaving an empty argument, and still counts as
        // placed.
        if (argument == "%f" || argument == "%u")
        {
            if (!targets.isEmpty())
                command << targets.first();
            targetsPlaced = true;
            continue;
        }
        if (argument == "%F" || argument == "%U")
        {
            command << targets;
            targetsPlaced = true;
            continue;
        }
        if (argument == "%i")
        {
            if (!entry.icon.isEmpty())
                command << "--icon" << entry.icon;
            continue;
        }
        QString expanded;
        // Tells an argument made only of codes from one with literal text. With an empty name,
        // "%c" yields nothing and is dropped, while "--title=%c" stays as "--title=".
        bool onlyCodes = true;
        for (qsizetype i = 0; i < argument.size(); ++i)
        {
            if (argument[i] != '%' || i + 1 == argument.size())
            {
                expanded += argument[i];
                onlyCodes = false;
                continue;
            }
            const QChar code = argument[++i];
            if (code == '%')
            {
                expanded += '%';
                onlyCodes = false;
            }
            else if (code == 'f' || code == 'u' || code == 'F' || code == 'U')
            {
                // Inside a longer argument the targets cannot become separate arguments, so they
                // are joined: "--open=%F" with a and b gives "--open=a b". Codes not handled in
                // this chain expand to nothing.
                expanded += targets.join(' ');
                targetsPlaced = true;
            }
            else if (code == 'c')
                expanded += entry.name;
            else if (code == 'k')
                expanded += entry.path;
        }
        if (!onlyCodes || !expanded.isEmpty())
            command << expanded;
    }
    // An Exec line without a target code still gets the targets, at its end: "viewer --new" with
    // /tmp/a becomes viewer --new /tmp/a.
    if (!targetsPlaced)
        command << targets;
    if (command.isEmpty())
        return false;
    const QString program = ResolveProgram(command.first());
    if (program.isEmpty())
        return false;
    // The full path replaces the name because ChildStart's program takes a full path.
    command.first() = program;
    return true;
}

} // namespace shell::detail
