/*
 * Looks a data source's section up first in the user's file, then in the system's, and hands back
 * the entries of the first file that has it. The paths are worked out and the files read anew on
 * each call, so no state is kept and a change to the environment or to a file counts from the next
 * call.
 */
#include "platform/ado/detail/OdbcIni.h"

#include "platform/ado/OdbcIniFiles.h"

#include <QFile>

namespace ADODB::detail
{
namespace
{
QString UserIniPath()
{
    const QString named = qEnvironmentVariable("ODBCINI");
    if (!named.isEmpty())
        return named;
    const QString home = PasswordFileHome();
    return home.isEmpty() ? QString() : home + QStringLiteral("/.odbc.ini");
}

QString SystemIniPath()
{
    const QString folder = qEnvironmentVariable("ODBCSYSINI");
    return (folder.isEmpty() ? QStringLiteral("/etc") : folder) + QStringLiteral("/odbc.ini");
}

// The section's entries of one file; false when the file lacks the section.
bool ReadSection(const QString& path, const QString& section, std::map<QString, QString>& entries)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    bool inside = false;
    bool found = false;
    while (!file.atEnd())
    {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']'))
        {
            inside =
                line.mid(1, line.size() - 2).trimmed().compare(section, Qt::CaseInsensitive) == 0;
            // Reading goes on after the section ends, so a section that appears twice in the file
            // gives the keys of both.
            found = found || inside;
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        // Only the first equals sign splits: "Driver = /opt/a=b.so" gives driver with
        // "/opt/a=b.so". emplace keeps the first value of a repeated key.
        if (inside && equals > 0)
            entries.emplace(line.left(equals).trimmed().toLower(), line.mid(equals + 1).trimmed());
    }
    return found;
}
} // namespace

std::map<QString, QString> ReadDataSourceAttributes(const QString& dsn)
{
    std::map<QString, QString> entries;
    if (dsn.trimmed().isEmpty())
        return entries;
    for (const QString& path : {UserIniPath(), SystemIniPath()})
    {
        if (path.isEmpty())
            continue;
        // A section without entries ends the search too.
        if (ReadSection(path, dsn.trimmed(), entries))
            return entries;
        entries.clear();
    }
    return entries;
}

} // namespace ADODB::detail
