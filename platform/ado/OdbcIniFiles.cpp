/*
 * Looks up the home folder by the process's real user ID and turns a failed lookup into an empty
 * string.
 */
#include "platform/ado/OdbcIniFiles.h"

#include <QFile>

#include <pwd.h>
#include <unistd.h>

namespace ADODB
{

QString PasswordFileHome()
{
    struct passwd entry
    {
    };
    struct passwd* found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(::getuid(), &entry, buffer, sizeof buffer, &found) != 0 || !found ||
        !found->pw_dir)
        return QString();
    return QFile::decodeName(found->pw_dir);
}

} // namespace ADODB
