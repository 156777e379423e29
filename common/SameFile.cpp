#include "common/SameFile.h"

#include <QDir>
#include <QFile>

#include <array>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>

namespace
{
struct FileIdentity
{
    bool bExists = false;
    dev_t device = 0;
    ino_t inode = 0;
    QString resolved; // for a file that does not exist
};

// The path with its deepest existing folder resolved (links and ".."
// followed as the system would follow them), the rest as written.
QString ResolvedPath(const QString& absolute)
{
    const QString cleaned = QDir::cleanPath(absolute);
    QString head = cleaned;
    QString rest;
    for (;;)
    {
        char buffer[PATH_MAX];
        if (::realpath(QFile::encodeName(head).constData(), buffer))
        {
            const QString resolved = QFile::decodeName(buffer);
            return resolved == QLatin1String("/") && !rest.isEmpty() ? rest : resolved + rest;
        }
        const qsizetype cut = head.lastIndexOf(QLatin1Char('/'));
        if (cut < 0 || head == QLatin1String("/"))
            return cleaned;
        rest.prepend(head.mid(cut));
        head = cut == 0 ? QStringLiteral("/") : head.left(cut);
    }
}

FileIdentity IdentityOf(const QString& absolute)
{
    FileIdentity identity;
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
    identity.resolved = ResolvedPath(absolute);
    return identity;
}

bool SameIdentity(const FileIdentity& a, const FileIdentity& b)
{
    if (a.bExists != b.bExists)
        return false;
    if (a.bExists)
        return a.device == b.device && a.inode == b.inode;
    return a.resolved == b.resolved;
}

// The file the system reaches by the name, and the one a program that
// resolves "." and ".." in the text first (SQLite does) reaches: a folder
// that is missing, or a link, before ".." makes the two differ.
std::array<FileIdentity, 2> IdentitiesOf(const QString& path)
{
    const QString absolute = QDir::current().absoluteFilePath(path);
    return {IdentityOf(absolute), IdentityOf(QDir::cleanPath(absolute))};
}
} // namespace

bool IsSameFile(const QString& first, const QString& second)
{
    const auto a = IdentitiesOf(first);
    const auto b = IdentitiesOf(second);
    for (const FileIdentity& x : a)
        for (const FileIdentity& y : b)
            if (SameIdentity(x, y))
                return true;
    return false;
}
