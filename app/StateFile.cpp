#include "app/StateFile.h"

#include "common/ConnectionStrings.h"
#include "common/ErrorText.h"
#include "common/FileHelpers.h"
#include "platform/file/WholeFile.h"
#include "platform/registry/Profile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringDecoder>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>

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

QString DamagedName(const QString& path, int attempt)
{
    QString name = path + QStringLiteral(".damaged-") +
                   QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    if (attempt > 1)
        name += QStringLiteral("-%1").arg(attempt);
    return name;
}

// Renames a damaged state file out of the way, never over another file, and
// leaves an empty file in its place. False when the file stays where it is:
// the caller must then never replace it.
bool KeepDamagedFileAside(const QString& path, QString& error, QString& damage)
{
    for (int attempt = 1; attempt < 100; ++attempt)
    {
        const QString keptAs = DamagedName(path, attempt);
        errno = 0;
        if (::renameat2(AT_FDCWD, QFile::encodeName(path).constData(), AT_FDCWD,
                        QFile::encodeName(keptAs).constData(), RENAME_NOREPLACE) == 0)
        {
            damage = QStringLiteral("The state file '%1' was damaged and has been kept as '%2'; "
                                    "the remembered folders, files and filters start empty.")
                         .arg(path, keptAs);
            int errorNumber = 0;
            if (CreateEmptyFile(path, errorNumber))
                return true;
            error = FailureText(path, errorNumber);
            return false;
        }
        if (errno != EEXIST)
            break;
    }
    const int errorNumber = errno;
    error = FailureText(path, errorNumber);
    damage = QStringLiteral("The state file '%1' is damaged and could not be kept aside (%2); "
                            "the remembered folders, files and filters start empty and are not "
                            "saved.")
                 .arg(path, QString::fromLocal8Bit(std::strerror(errorNumber)));
    return false;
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
    return line.left(marker) + kFileMarker + FieldAfter(line, marker + kFileMarker.size());
}

// A folder location is a key and a folder; both compare exactly.
QString FolderDuplicateKey(const QString& line)
{
    return line;
}

// Takes one line; false when its bytes show that the file is damaged: the
// program writes UTF-8 text and never a zero byte.
bool TakeLine(const QByteArray& bytes, StateFileData& data, QSet<QString>& seenFiles)
{
    if (bytes.contains('\0'))
        return false;
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString line = decoder.decode(bytes);
    if (decoder.hasError())
        return false;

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
    return true;
}

// Whether a line written now reads back as the same text: a line break or a
// zero byte would split or cut it, and reading takes CRs before the line end
// as part of the end.
bool LineReadsBack(const QString& line)
{
    return !line.contains('\n') && !line.contains(QChar(0)) && !line.endsWith('\r');
}

// Whether a key and value pair reads back as itself: its key ends at the
// first "|" and its line may hold no marker, since the markers decide a
// line's kind first.
bool ValueReadsBack(const QString& key, const QString& value)
{
    const QString line = key + '|' + value;
    return !key.contains('|') && !line.contains(kFolderMarker) && !line.contains(kFileMarker) &&
           LineReadsBack(line);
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

QByteArray FormatStateFile(const StateFileData& data)
{
    QByteArray text;
    for (const auto& [key, value] : data.stateValues)
    {
        if (ValueReadsBack(key, value))
            text += (key + '|' + value).toUtf8() + '\n';
    }

    QSet<QString> written;
    int count = 0;
    for (const QString& line : data.folderLocations)
    {
        if (count == kMaxFolderLocations)
            break;
        const QString key = FolderDuplicateKey(line);
        if (written.contains(key) || !line.contains(kFolderMarker) || !LineReadsBack(line))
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
        if (written.contains(key) || !line.contains(kFileMarker) || line.contains(kFolderMarker) ||
            !LineReadsBack(line))
            continue;
        written.insert(key);
        text += line.toUtf8() + '\n';
        ++count;
    }
    return text;
}

bool ParseStateText(const QByteArray& text, StateFileData& data)
{
    data = StateFileData();
    QSet<QString> seenFiles;
    for (QByteArray line : text.split('\n'))
    {
        while (line.endsWith('\r'))
            line.chop(1);
        if (!TakeLine(line, data, seenFiles))
        {
            data = StateFileData();
            return false;
        }
    }
    return true;
}

QString BuildStateFilePath(const QString& appDataFolder, const QString& programFolder)
{
    const QString folder = appDataFolder.isEmpty() ? programFolder : appDataFolder;
    return folder + '/' + QLatin1String(kStateFileName);
}

bool ReadStateFile(const QString& path, StateFileData& data, QString& error, QString& damage)
{
    error.clear();
    damage.clear();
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
    bool intact = true;
    char buffer[64 * 1024];
    while (intact)
    {
        errno = 0;
        const qint64 count = file.read(buffer, sizeof buffer);
        if (count < 0)
        {
            error = FailureText(path, errno);
            intact = false;
            break;
        }
        if (count == 0)
            break;
        pending.append(buffer, count);
        qsizetype start = 0;
        for (qsizetype end; intact && (end = pending.indexOf('\n', start)) >= 0; start = end + 1)
        {
            // CRs before the line end belong to the end: the writer never
            // ends a line with one, so what is read here can be written back.
            qsizetype length = end - start;
            while (length > 0 && pending.at(start + length - 1) == '\r')
                --length;
            intact = TakeLine(pending.mid(start, length), data, seenFiles);
        }
        pending.remove(0, start);
    }
    if (intact && !pending.isEmpty())
    {
        while (pending.endsWith('\r'))
            pending.chop(1);
        intact = TakeLine(pending, data, seenFiles);
    }
    file.close();
    if (intact)
        return true;
    // Writing back what could be read would lose the rest for good: the file
    // is kept aside for the user and the program starts without it.
    data = StateFileData();
    return KeepDamagedFileAside(path, error, damage);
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

    // The text goes to a private file beside the state file, renamed over it
    // once all of it is on the disk; without a commit the file goes.
    CWholeFile file(path, CWholeFile::Access::Private);
    if (!file.Open() || !file.Write(text))
    {
        error = FailureText(path, file.Error());
        return false;
    }
    if (!stateFileRead)
    {
        // The file could not be read at start-up: what it holds is unknown, so
        // it is never replaced.
        file.Discard();
        return true;
    }
    if (!file.Commit())
    {
        error = FailureText(path, file.Error());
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
    QString connection = RemoveConnectionStringPassword(connectionStringNoPassword);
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
