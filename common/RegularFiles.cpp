/*
 * Sorts files by the type bits of their mode and words the refusal a command-line run gives. An
 * empty string means no objection at each stage: the kind is named first, the refusal text wraps
 * it only when there is one, and the command-line check then looks for symbolic links as well.
 */
#include "common/RegularFiles.h"

#include "common/FileHelpers.h"

#include <QFile>

#include <sys/stat.h>

namespace
{
QString FileKindOf(unsigned mode, bool bLink)
{
    if (S_ISREG(mode) || S_ISDIR(mode))
    {
        // A folder cannot block nor be replaced by a save: writing or reading
        // one fails with its own message.
        return QString();
    }
    const char* what = SpecialFileKindName(mode);
    return (bLink ? QStringLiteral("a symbolic link to ") : QString()) +
           QLatin1String(what ? what : "a special file");
}

QString RefusalOfKind(const QString& path, const QString& kind)
{
    if (kind.isEmpty())
        return QString();
    return QStringLiteral("'%1'\nThe file is %2, not a regular file. A command-line run writes "
                          "its output and log to regular files only.")
        .arg(path, kind);
}
} // namespace

const char* SpecialFileKindName(unsigned mode)
{
    // The mask drops the permission bits, so a pipe of octal mode 010644 still matches S_IFIFO.
    switch (mode & S_IFMT)
    {
    case S_IFIFO:
        return "a named pipe";
    case S_IFCHR:
        return "a character device";
    case S_IFBLK:
        return "a block device";
    case S_IFSOCK:
        return "a socket";
    default:
        return nullptr;
    }
}

QString NotRegularFileKind(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat status
    {
    };
    // stat follows links, so a link is judged by its target; a failure, whatever its cause, counts
    // as no objection here.
    if (::stat(name.constData(), &status) != 0)
        return QString();
    struct stat linkStatus
    {
    };
    const bool link = ::lstat(name.constData(), &linkStatus) == 0 && S_ISLNK(linkStatus.st_mode);
    return FileKindOf(status.st_mode, link);
}

QString NotRegularFileRefusalText(const QString& path)
{
    return RefusalOfKind(path, NotRegularFileKind(path));
}

QString NotRegularFileRefusalText(const QString& path, unsigned mode, bool bLink)
{
    return RefusalOfKind(path, FileKindOf(mode, bLink));
}

QString CommandLineTargetRefusalText(const QString& path)
{
    // A link to a pipe gets the wording that names the pipe; a link to a regular file or to
    // nothing passes this test and is caught by the link check below.
    const QString notRegular = NotRegularFileRefusalText(path);
    if (!notRegular.isEmpty())
        return notRegular;
    return IsSymbolicLink(path) ? SymbolicLinkRefusalText(path) : QString();
}
