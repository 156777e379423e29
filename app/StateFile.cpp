#include "app/StateFile.h"

#include "common/ErrorText.h"
#include "common/FileHelpers.h"
#include "platform/registry/Profile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>

#include <cerrno>

namespace statefile
{
namespace
{

const QString kFolderMarker = QLatin1String(kFolderLocationMarker);
const QString kFileMarker = QLatin1String(kFileConnectionMarker);

constexpr QFile::Permissions kFileMode = QFile::ReadOwner | QFile::WriteOwner;
constexpr QFile::Permissions kFolderMode = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

// Qt refuses to open a folder as a file without an errno of its own.
int OpenErrorNumber(const QString& path, int errorNumber)
{
    return QFileInfo(path).isDir() ? EISDIR : errorNumber;
}

QString FailureText(const QString& path, int errorNumber)
{
    return "'" + path + "'\n" + GetFileExceptionText(FileExceptionCauseFromErrno(errorNumber));
}

QString FolderOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return path;
    // The root folder keeps its slash; an empty text would name no folder.
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

// Creates the missing folders of `folder`, each private to the user.
bool CreateFolders(const QString& folder, int& errorNumber)
{
    QStringList missing;
    for (QString f = QDir::cleanPath(folder); !f.isEmpty() && !QFileInfo::exists(f);)
    {
        missing.prepend(f);
        const QString parent = FolderOf(f);
        if (parent == f)
            break;
        f = parent;
    }
    for (const QString& f : missing)
    {
        errno = 0;
        if (!QDir().mkdir(f, kFolderMode))
        {
            errorNumber = errno;
            return false;
        }
    }
    return true;
}

// Creates an empty, private state file when there is none.
bool CreateEmptyFile(const QString& path, int& errorNumber)
{
    if (QFileInfo(path).exists() || QFileInfo(path).isSymLink())
        return true;
    if (!CreateFolders(FolderOf(path), errorNumber))
        return false;
    QFile file(path);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kFileMode))
    {
        errorNumber = errno;
        return false;
    }
    return true;
}

// The text from `start` up to the next file marker, or to the end.
QString FieldAfter(const QString& line, qsizetype start)
{
    const qsizetype end = line.indexOf(kFileMarker, start);
    return end < 0 ? line.mid(start) : line.mid(start, end - start);
}

// Reading keeps the first line of each file and connection string. Paths
// compare case-sensitively here, so "a.sql" and "A.sql" are two files.
QString ReadDuplicateKey(const QString& line, qsizetype marker)
{
    const qsizetype second = line.indexOf(kFileMarker, marker + kFileMarker.size());
    const QString connection = second < 0 ? QString() : line.mid(second + kFileMarker.size());
    return line.left(marker) + connection;
}

// Writing keeps the first line of each file and caption.
QString WriteDuplicateKey(const QString& line)
{
    const qsizetype marker = line.indexOf(kFileMarker);
    if (marker < 0)
        return line;
    return line.left(marker) + kFileMarker +
           FieldAfter(line, marker + kFileMarker.size());
}

// A folder location is a key and a folder; both compare exactly.
QString FolderDuplicateKey(const QString& line) { return line; }

void TakeLine(const QByteArray& bytes, StateFileData& data, QSet<QString>& seenFiles)
{
    // A stray NUL ends the line's text, as in a C string.
    const qsizetype nul = bytes.indexOf('\0');
    const QString line = QString::fromUtf8(nul < 0 ? bytes : bytes.left(nul));

    if (line.contains(kFolderMarker))
    {
        if (data.folderLocations.size() < kMaxFolderLocations)
            data.folderLocations.append(line);
    }
    else if (const qsizetype marker = line.indexOf(kFileMarker); marker >= 0)
    {
        if (data.filesWithConnections.size() < kMaxFilesWithConnections)
        {
            const QString key = ReadDuplicateKey(line, marker);
            if (!seenFiles.contains(key))
            {
                seenFiles.insert(key);
                data.filesWithConnections.append(line);
            }
        }
    }
    else if (const qsizetype bar = line.indexOf('|'); bar >= 0)
    {
        data.stateValues.try_emplace(line.left(bar), line.mid(bar + 1));
    }
}

QByteArray FormatStateFile(const StateFileData& data)
{
    QByteArray text;
    for (const auto& [key, value] : data.stateValues)
        text += (key + '|' + value).toUtf8() + '\n';

    QSet<QString> written;
    int count = 0;
    for (const QString& line : data.folderLocations)
    {
        if (count == kMaxFolderLocations)
            break;
        const QString key = FolderDuplicateKey(line);
        if (written.contains(key))
            continue;
        written.insert(key);
        text += line.toUtf8() + '\n';
        ++count;
    }

    written.clear();
    count = 0;
    for (const QString& line : data.filesWithConnections)
    {
        if (count == kMaxFilesWithConnections)
            break;
        const QString key = WriteDuplicateKey(line);
        if (written.contains(key))
            continue;
        written.insert(key);
        text += line.toUtf8() + '\n';
        ++count;
    }
    return text;
}

// The folder of a folder-location line, or a null text when it has no marker.
QString FolderOfEntry(const QString& line)
{
    const qsizetype marker = line.indexOf(kFolderMarker);
    return marker < 0 ? QString() : line.mid(marker + kFolderMarker.size());
}

bool FolderExists(const QString& folder)
{
    return !folder.isEmpty() && QFileInfo(folder).isDir();
}

} // namespace

QString BuildStateFilePath(const QString& appDataFolder, const QString& programFolder)
{
    const QString folder = appDataFolder.isEmpty() ? programFolder : appDataFolder;
    return folder + '/' + QLatin1String(kStateFileName);
}

bool ReadStateFile(const QString& path, StateFileData& data, QString& error)
{
    error.clear();
    int errorNumber = 0;
    if (!CreateEmptyFile(path, errorNumber))
    {
        error = FailureText(path, errorNumber);
        return false;
    }
    QFile file(path);
    errno = 0;
    if (!file.open(QIODevice::ReadOnly))
    {
        error = FailureText(path, OpenErrorNumber(path, errno));
        return false;
    }

    data = StateFileData();
    QSet<QString> seenFiles;
    QByteArray pending;
    char buffer[64 * 1024];
    for (;;)
    {
        errno = 0;
        const qint64 count = file.read(buffer, sizeof buffer);
        if (count < 0)
        {
            // Keep what was read; the file could be opened, so this is no failure.
            error = FailureText(path, errno);
            break;
        }
        if (count == 0)
            break;
        pending.append(buffer, count);
        qsizetype start = 0;
        for (qsizetype end; (end = pending.indexOf('\n', start)) >= 0; start = end + 1)
        {
            qsizetype length = end - start;
            if (length > 0 && pending.at(end - 1) == '\r')
                --length;
            TakeLine(pending.mid(start, length), data, seenFiles);
        }
        pending.remove(0, start);
    }
    if (!pending.isEmpty())
    {
        if (pending.endsWith('\r'))
            pending.chop(1);
        TakeLine(pending, data, seenFiles);
    }
    return true;
}

bool WriteStateFile(const QString& path, const StateFileData& data, bool savingAllowed,
                    bool stateFileRead, QString& error)
{
    error.clear();
    if (!savingAllowed)
        return true;

    const QByteArray text = FormatStateFile(data);
    int errorNumber = 0;
    if (!CreateFolders(FolderOf(path), errorNumber))
    {
        error = FailureText(path, errorNumber);
        return false;
    }

    // QSaveFile writes next to the state file and renames over it on commit;
    // without a commit its destructor removes the temporary file.
    QSaveFile file(path);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly))
    {
        error = FailureText(path, OpenErrorNumber(path, errno));
        return false;
    }
    errno = 0;
    if (!file.setPermissions(kFileMode) || file.write(text) != text.size() || !file.flush())
    {
        error = FailureText(path, errno);
        file.cancelWriting();
        return false;
    }
    if (!stateFileRead)
    {
        // The file could not be read at start-up: what it holds is unknown, so
        // it is never replaced.
        file.cancelWriting();
        return true;
    }
    errno = 0;
    if (!file.commit())
    {
        error = FailureText(path, errno);
        return false;
    }
    return true;
}

void RemoveFolderLocation(StateFileData& data, QString& path, const QString& key)
{
    if (path.contains('/'))
        path = FolderOf(path);
    data.folderLocations.removeAll(key + kFolderMarker + path);
}

QString FindFolderLocation(StateFileData& data, const QString& key, const QString& caption)
{
    const QString prefix = key + kFolderMarker;
    for (qsizetype i = 0; i < data.folderLocations.size(); ++i)
    {
        if (!data.folderLocations[i].startsWith(prefix))
            continue;
        const QString folder = data.folderLocations[i].mid(prefix.size());
        if (FolderExists(folder))
            return folder;
        data.folderLocations.removeAt(i);
        break;
    }

    // Another connection to the same kind of server: its "{DBMS version}" part.
    const qsizetype brace = caption.indexOf('{');
    const QString search = brace < 0 ? caption : MakeSafeFileName(caption.mid(brace));
    if (search.isEmpty())
        return QString();
    for (qsizetype i = 0; i < data.folderLocations.size(); ++i)
    {
        const QString& line = data.folderLocations[i];
        if (!line.contains(search) || !line.contains(kFolderMarker))
            continue;
        const QString folder = FolderOfEntry(line);
        if (FolderExists(folder))
            return folder;
        data.folderLocations.removeAt(i);
        return QString();
    }
    return QString();
}

void RememberFileFolder(StateFileData& data, const QString& path, const QString& connectionCaption)
{
    const QString key = MakeSafeFileName(connectionCaption);
    QString folder = path;
    RemoveFolderLocation(data, folder, key);
    data.folderLocations.prepend(key + kFolderMarker + folder);
    WriteProfileString("General", "File Open Initial Dir", folder);
}

void MakeFileConnectionEntry(StateFileData& data, const QString& file,
                             const QString& connectionCaption,
                             const QString& connectionStringNoPassword)
{
    if (file.isEmpty())
        return;
    // The whole file and the whole caption must match: a longer path ending in
    // this one, or a caption that merely begins with this one, is another entry.
    const QString head = file + kFileMarker + connectionCaption + kFileMarker;
    for (qsizetype i = 0; i < data.filesWithConnections.size(); ++i)
    {
        if (data.filesWithConnections[i].startsWith(head))
        {
            data.filesWithConnections.removeAt(i);
            break;
        }
    }
    QString connection = connectionStringNoPassword;
    connection.remove('\r');
    connection.remove('\n');
    data.filesWithConnections.prepend(head + connection);
}

void MigrateFolderLocations(StateFileData& data)
{
    data.folderLocations.clear();
    const QString productKey = GetProfileKeyPath();
    if (productKey.isEmpty())
        return;
    const QString section = QStringLiteral("General\\Folder Locations");

    CRegKey former;
    if (former.Open(HKEY_CURRENT_USER, productKey + '\\' + section, KEY_READ) != ERROR_SUCCESS)
        return;
    DWORD valueCount = 0;
    former.QueryInfo(nullptr, &valueCount);
    for (DWORD index = 0; index < valueCount && data.folderLocations.size() < kMaxFolderLocations;
         ++index)
    {
        QString name;
        if (former.EnumValue(index, name) != ERROR_SUCCESS)
            continue;
        data.folderLocations.append(name + kFolderMarker +
                                    GetProfileString(section, name, QString()));
    }
    former.Close();

    CRegKey product;
    if (product.Open(HKEY_CURRENT_USER, productKey, KEY_ALL_ACCESS) == ERROR_SUCCESS)
        product.RecurseDeleteKey(section);
}

} // namespace statefile
