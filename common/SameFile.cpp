#include "common/SameFile.h"

#include <QDir>
#include <QFile>

#include <climits>
#include <cstdlib>
#include <sys/stat.h>

namespace
{
// The name with the current folder before it when it is relative; nothing
// else changes.
QString Absolute(const QString& path)
{
    if (path.startsWith(QLatin1Char('/')))
        return path;
    return QDir::currentPath() + QLatin1Char('/') + path;
}

// The folder as the system resolves it, or a null string when the system
// cannot reach it.
QString RealFolder(const QString& folder)
{
    char buffer[PATH_MAX];
    if (!::realpath(QFile::encodeName(folder).constData(), buffer))
        return QString();
    return QFile::decodeName(buffer);
}

// The name of a file that does not exist: its folder resolved by the
// system, and its last part; when the folder cannot be reached either, the
// same for the folder, down to the deepest one the system reaches.
QString ResolvedName(const QString& absolute)
{
    const qsizetype cut = absolute.lastIndexOf(QLatin1Char('/'));
    if (cut < 0)
        return absolute;
    const QString folder = cut == 0 ? QStringLiteral("/") : absolute.left(cut);
    const QString last = absolute.mid(cut + 1);
    QString head = RealFolder(folder);
    if (head.isNull())
        head = folder == QLatin1String("/") ? folder : ResolvedName(folder);
    if (!head.endsWith(QLatin1Char('/')))
        head += QLatin1Char('/');
    return head + last;
}
} // namespace

FileIdentity IdentityOf(const QString& path)
{
    FileIdentity identity;
    const QString absolute = Absolute(path);
    struct stat status
    {
    };
    if (::stat(QFile::encodeName(absolute).constData(), &status) == 0)
    {
        identity.bExists = true;
        identity.device = status.st_dev;
        identity.inode = status.st_ino;
        return identity;
    }
    identity.resolved = ResolvedName(absolute);
    return identity;
}

FileIdentity IdentityOfDescriptor(int fd)
{
    FileIdentity identity;
    struct stat status
    {
    };
    if (fd >= 0 && ::fstat(fd, &status) == 0)
    {
        identity.bExists = true;
        identity.device = status.st_dev;
        identity.inode = status.st_ino;
    }
    return identity;
}

bool SameIdentity(const FileIdentity& a, const FileIdentity& b)
{
    if (a.bExists != b.bExists)
        return false;
    if (a.bExists)
        return a.device == b.device && a.inode == b.inode;
    return !a.resolved.isEmpty() && a.resolved == b.resolved;
}

bool IsSameFile(const QString& first, const QString& second)
{
    return SameIdentity(IdentityOf(first), IdentityOf(second));
}
