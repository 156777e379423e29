/*
 * Finds a graphical ODBC administrator on PATH and starts it, or else makes sure the user's
 * data-source file exists and opens it with its registered program. The file is only created once
 * no administrator was found.
 */
#include "platform/shell/Tools.h"

#include "platform/com/LastError.h"
#include "platform/shell/Launch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace shell
{
namespace
{
// Creates the file when it is missing; another process creating it first is
// no failure. Answers the errno of a failed creation, or 0.
int CreateUserIniIfMissing(const QString& path)
{
    if (QFileInfo::exists(path))
        return 0;
    const QByteArray name = QFile::encodeName(path);
    // O_EXCL makes the check and the creation one step, so a file another process made since the
    // test above is never overwritten.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno == EEXIST ? 0 : errno;
    static const char kSection[] = "[ODBC Data Sources]\n";
    const ssize_t written = ::write(fd, kSection, sizeof kSection - 1);
    // Taken before close and unlink, which may change errno.
    const int failure = written == static_cast<ssize_t>(sizeof kSection - 1) ? 0 : errno;
    ::close(fd);
    // A partly written file left behind would pass as an existing one on the next call.
    if (failure != 0)
        ::unlink(name.constData());
    return failure;
}
} // namespace

QStringList OdbcAdministratorPrograms()
{
    return {QStringLiteral("ODBCManageDataSourcesQ5"), QStringLiteral("ODBCManageDataSourcesQ4"),
            QStringLiteral("gODBCConfig")};
}

QString UserOdbcIniPath()
{
    const QString named = qEnvironmentVariable("ODBCINI");
    return named.isEmpty() ? QDir::homePath() + QStringLiteral("/.odbc.ini") : named;
}

bool StartOdbcAdministrator(unsigned& error)
{
    error = ERROR_SUCCESS;
    for (const QString& name : OdbcAdministratorPrograms())
    {
        const QString program = QStandardPaths::findExecutable(name);
        // The first one found decides: if it fails to start, its error is returned and no other is
        // tried.
        if (!program.isEmpty())
            return StartProgram(program, {}, QString(), error);
    }
    const QString ini = UserOdbcIniPath();
    if (const int failure = CreateUserIniIfMissing(ini))
    {
        // With O_CREAT a missing file is no error, so ENOENT points to the folder.
        error = failure == ENOENT ? ERROR_PATH_NOT_FOUND : Win32ErrorFromErrno(failure);
        return false;
    }
    return ShellExecuteOpen(ini, {}, error);
}

} // namespace shell
