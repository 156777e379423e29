#include "platform/shell/FileTypes.h"

#include "platform/file/WholeFile.h"
#include "platform/shell/detail/DesktopEntries.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <cstring>

namespace shell
{
namespace
{
const QString kDefaultsGroup = QStringLiteral("[Default Applications]");

// An Exec argument quoted as the desktop-entry rules ask: in double quotes
// with ", `, $ and \\ escaped, and % doubled so it is no field code.
QString QuoteExecArgument(const QString& argument)
{
    QString quoted = QStringLiteral("\"");
    for (const QChar c : argument)
    {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        if (c == '%')
            quoted += '%';
        quoted += c;
    }
    return quoted + '"';
}

bool WriteWhole(const QString& path, const QByteArray& bytes, QString& error,
                FileTypeFailure* pFailure)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
    {
        if (pFailure)
            *pFailure = {path, errno != 0 ? errno : EACCES};
        error = QStringLiteral("The folder of '%1' cannot be created.").arg(path);
        return false;
    }
    if (const int failure = CWholeFile::WriteWhole(path, bytes))
    {
        if (pFailure)
            *pFailure = {path, failure};
        error = QStringLiteral("'%1' cannot be written: %2")
                    .arg(path, QString::fromLocal8Bit(std::strerror(failure)));
        return false;
    }
    return true;
}

// The lines of mimeapps.list with the default of mimeType set to entry
// (or, with an empty entry, removed when it names removedEntry).
QStringList ChangeDefault(QStringList lines, const QString& mimeType, const QString& entry,
                          const QString& removedEntry)
{
    int group = -1;
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].trimmed() == kDefaultsGroup)
            group = i;
    if (group < 0)
    {
        if (entry.isEmpty())
            return lines;
        if (!lines.isEmpty() && !lines.back().trimmed().isEmpty())
            lines << QString();
        lines << kDefaultsGroup;
        group = static_cast<int>(lines.size()) - 1;
    }
    int end = group + 1;
    while (end < lines.size() && !lines[end].trimmed().startsWith('['))
        ++end;
    for (int i = end - 1; i > group; --i)
    {
        const QString line = lines[i].trimmed();
        const qsizetype equals = line.indexOf('=');
        if (equals < 0 || line.left(equals).trimmed() != mimeType)
            continue;
        const QStringList named = line.mid(equals + 1).split(';', Qt::SkipEmptyParts);
        if (entry.isEmpty() && (named.isEmpty() || named.front().trimmed() != removedEntry))
            continue;
        lines.removeAt(i);
        --end;
    }
    if (!entry.isEmpty())
        lines.insert(group + 1, mimeType + '=' + entry + ';');
    return lines;
}
} // namespace

bool RegisterFileType(const QString& entryId, const QString& name, const QString& program,
                      const QString& mimeType, bool bRegister, QString& error,
                      FileTypeFailure* pFailure)
{
    const QString fileName = entryId + QStringLiteral(".desktop");
    const QString entryPath =
        detail::UserDataFolder() + QStringLiteral("/applications/") + fileName;
    const QString listPath = detail::UserConfigFolder() + QStringLiteral("/mimeapps.list");

    QStringList lines;
    QFile list(listPath);
    if (list.exists())
    {
        if (!list.open(QIODevice::ReadOnly))
        {
            if (pFailure)
                *pFailure = {listPath, errno != 0 ? errno : EACCES};
            error = QStringLiteral("'%1' cannot be read: %2").arg(listPath, list.errorString());
            return false;
        }
        lines = QString::fromUtf8(list.readAll()).split('\n');
        list.close();
        if (!lines.isEmpty() && lines.back().isEmpty())
            lines.removeLast();
    }

    if (bRegister)
    {
        const QString entry = QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\n"
                                             "Exec=%2 %f\nMimeType=%3;\nNoDisplay=true\n")
                                  .arg(name, QuoteExecArgument(program), mimeType);
        if (!WriteWhole(entryPath, entry.toUtf8(), error, pFailure))
            return false;
        lines = ChangeDefault(lines, mimeType, fileName, QString());
        return WriteWhole(listPath, (lines.join('\n') + '\n').toUtf8(), error, pFailure);
    }
    if (list.exists())
    {
        const QStringList changed = ChangeDefault(lines, mimeType, QString(), fileName);
        if (changed != lines &&
            !WriteWhole(listPath, (changed.join('\n') + '\n').toUtf8(), error, pFailure))
            return false;
    }
    if (QFile::exists(entryPath) && !QFile::remove(entryPath))
    {
        if (pFailure)
            *pFailure = {entryPath, errno != 0 ? errno : EACCES};
        error = QStringLiteral("'%1' cannot be removed.").arg(entryPath);
        return false;
    }
    return true;
}

} // namespace shell
