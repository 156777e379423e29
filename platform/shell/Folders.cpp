#include "platform/shell/Folders.h"

#include "platform/com/LastError.h"

#include <QDir>
#include <QStandardPaths>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace shell
{
namespace
{
enum class PathKind
{
    Missing,
    Folder,
    Other,
};

PathKind StatPath(const QByteArray& path, int& statErrno)
{
    struct stat info
    {
    };
    if (::stat(path.constData(), &info) != 0)
    {
        statErrno = errno;
        return PathKind::Missing;
    }
    return S_ISDIR(info.st_mode) ? PathKind::Folder : PathKind::Other;
}
} // namespace

QString GetModuleFileName()
{
    std::vector<char> buffer(512);
    for (;;)
    {
        const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0)
            return QString();
        if (static_cast<size_t>(length) < buffer.size())
            return QString::fromUtf8(buffer.data(), length);
        buffer.resize(buffer.size() * 2);
    }
}

QString GetTempPath()
{
    QString path = qEnvironmentVariable("TMPDIR");
    if (path.isEmpty() || !path.startsWith('/'))
        path = QStringLiteral("/tmp");
    path = QDir::cleanPath(path);
    if (!path.endsWith('/'))
        path += '/';
    return path;
}

bool SHGetFolderPath(SpecialFolder folder, bool create, QString& path, unsigned& error)
{
    path.clear();
    error = ERROR_SUCCESS;
    QStandardPaths::StandardLocation location = QStandardPaths::DocumentsLocation;
    switch (folder)
    {
    case SpecialFolder::Personal:
        location = QStandardPaths::DocumentsLocation;
        break;
    case SpecialFolder::LocalAppData:
        location = QStandardPaths::GenericDataLocation;
        break;
    case SpecialFolder::Desktop:
        location = QStandardPaths::DesktopLocation;
        break;
    }
    QString found = QStandardPaths::writableLocation(location);
    if (found.isEmpty())
    {
        error = ERROR_PATH_NOT_FOUND;
        return false;
    }
    found = QDir::cleanPath(found);
    if (create)
    {
        // The data folder holds the program's state; like the XDG base
        // folders it is created private to the user.
        const unsigned result = folder == SpecialFolder::LocalAppData
                                    ? CreatePrivateDirectory(found)
                                    : SHCreateDirectoryEx(found);
        if (result != ERROR_SUCCESS && result != ERROR_ALREADY_EXISTS)
        {
            error = result;
            return false;
        }
    }
    path = found;
    return true;
}

namespace
{
unsigned CreateDirectoryWithMode(const QString& path, mode_t mode)
{
    if (!path.startsWith('/'))
        return ERROR_BAD_PATHNAME;
    // A trailing '/' only says the name is a folder, which is asked below.
    QByteArray name = path.toUtf8();
    while (name.size() > 1 && name.endsWith('/'))
        name.chop(1);
    int statErrno = 0;
    switch (StatPath(name, statErrno))
    {
    case PathKind::Folder:
        return ERROR_ALREADY_EXISTS;
    case PathKind::Other:
        return ERROR_FILE_EXISTS;
    case PathKind::Missing:
        break;
    }
    // Walk down from the root as the system walks the name, creating each
    // missing part: every part as written, so that a link is followed and
    // ".." taken where the walk meets them (the text is never cleaned, which
    // would put the folder elsewhere than the name leads). An existing part
    // that is not a folder stops the walk with the error mkdir gives for it.
    qsizetype next = 1;
    while (next <= name.size())
    {
        qsizetype slash = name.indexOf('/', next);
        if (slash < 0)
            slash = name.size();
        if (slash > next)
        {
            const QByteArray part = name.left(slash);
            if (::mkdir(part.constData(), mode) != 0 && errno != EEXIST)
            {
                const int mkdirErrno = errno;
                return mkdirErrno == ENOENT ? ERROR_PATH_NOT_FOUND
                                            : Win32ErrorFromErrno(mkdirErrno);
            }
        }
        next = slash + 1;
    }
    statErrno = 0;
    if (StatPath(name, statErrno) != PathKind::Folder)
        return ERROR_PATH_NOT_FOUND;
    return ERROR_SUCCESS;
}
} // namespace

unsigned SHCreateDirectoryEx(const QString& path)
{
    return CreateDirectoryWithMode(path, 0777);
}

unsigned CreatePrivateDirectory(const QString& path)
{
    return CreateDirectoryWithMode(path, 0700);
}

} // namespace shell
