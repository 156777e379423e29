/*
 * Reads and writes one connection string as a small text file. Reading decodes the bytes by their
 * byte-order mark, finds the section line and takes the first usable line below it; writing goes
 * the other way and emits the same layout. Before saving, the string's own persist setting decides
 * whether passwords stay in it, and whether one stays decides the access mode of the file. Both
 * directions report failure by returning false with a message that can be shown to the user.
 */
#include "platform/ado/Udl.h"

#include "platform/ado/ConnectionString.h"
#include "platform/file/WholeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <cstring>

namespace ADODB
{
namespace
{

const QString kSection = QStringLiteral("[oledb]");
// Only the writer uses this text. The reader skips any line starting with ';', so a file with
// another comment, or none, still loads.
const QString kComment = QStringLiteral("; Everything after this line is an OLE DB initstring");

// A data link file holds one line of text; anything far larger is not one.
constexpr qint64 kMaxFileBytes = 1 << 20;

// Without a mark the bytes are taken as UTF-8, which covers plain ASCII too. The mark itself is
// skipped, since left in the text it would stand before "[oledb]" and the section comparison would
// fail.
bool DecodeText(const QByteArray& bytes, QString& text)
{
    QStringConverter::Encoding encoding = QStringConverter::Utf8;
    qsizetype skip = 0;
    if (bytes.startsWith("\xFF\xFE"))
    {
        encoding = QStringConverter::Utf16LE;
        skip = 2;
    }
    else if (bytes.startsWith("\xFE\xFF"))
    {
        encoding = QStringConverter::Utf16BE;
        skip = 2;
    }
    else if (bytes.startsWith("\xEF\xBB\xBF"))
    {
        skip = 3;
    }
    // Stateless makes a sequence cut off at the end of the input count as an error instead of
    // being held back for a next call. hasError() means something only after the decoded result
    // has been assigned to text.
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    text = decoder.decode(QByteArrayView(bytes).sliced(skip));
    return !decoder.hasError();
}

bool PersistsSecurityInfo(const QString& connectionString)
{
    const QString value =
        GetConnectionStringValue(connectionString, QStringLiteral("Persist Security Info"));
    // Any other value, an empty one included, counts as no, so passwords are dropped unless the
    // string clearly asks to keep them.
    for (const char* yes : {"True", "Yes", "-1", "1"})
        if (value.trimmed().compare(QLatin1String(yes), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The string without its passwords: the OLE DB keys and the ODBC ones inside
// "Extended Properties". False when a part cannot be read, since a password
// could then not be told from the rest.
bool RemovePasswords(const QString& connectionString, QString& result)
{
    std::vector<ConnectionStringItem> items;
    QString error;
    if (!ParseConnectionString(connectionString, items, error))
        return false;
    // From here result is filled even if the extended part then fails to parse, so a caller may
    // use it only when the return value is true.
    result = connectionString;
    for (const auto& item : items)
    {
        if (item.key.compare(u"Password", Qt::CaseInsensitive) == 0 ||
            item.key.compare(u"PWD", Qt::CaseInsensitive) == 0)
            result = RemoveConnectionStringKey(result, item.key);
    }
    QString extended;
    if (!FindConnectionStringValue(result, QStringLiteral("Extended Properties"), extended))
        return true;
    std::vector<ConnectionStringItem> odbcItems;
    if (!ParseOdbcConnectString(extended, odbcItems, error))
        return false;
    const auto removed =
        std::erase_if(odbcItems,
                      [](const ConnectionStringItem& item)
                      {
                          return item.key.compare(u"PWD", Qt::CaseInsensitive) == 0 ||
                                 item.key.compare(u"Password", Qt::CaseInsensitive) == 0;
                      });
    // Recomposing only after a removal leaves other strings exactly as they were. WriteUdlFile
    // relies on this: it takes any difference from the input as a sign that a password was
    // present.
    if (removed > 0)
        result = SetConnectionStringValue(result, QStringLiteral("Extended Properties"),
                                          ComposeOdbcConnectString(odbcItems));
    return true;
}

} // namespace

// connectionString is assigned only on success; on failure the caller's value stays as it was and
// error says why.
bool ReadUdlFile(const QString& path, QString& connectionString, QString& error)
{
    QFile file(path);
    if (!QFileInfo::exists(path))
    {
        error = QStringLiteral("The data link file '%1' does not exist.").arg(path);
        return false;
    }
    if (!file.open(QIODevice::ReadOnly))
    {
        error = QStringLiteral("The data link file '%1' cannot be read: %2")
                    .arg(path, file.errorString());
        return false;
    }
    // Checked before readAll so that a huge file is never loaded; a file of exactly 1048576 bytes
    // still passes.
    if (file.size() > kMaxFileBytes)
    {
        error = QStringLiteral("The file '%1' is too large to be a data link file.").arg(path);
        return false;
    }
    const QByteArray bytes = file.readAll();
    // readAll can return partial data after a failure, and only error() tells that apart from a
    // short file.
    if (file.error() != QFileDevice::NoError)
    {
        error = QStringLiteral("The data link file '%1' cannot be read: %2")
                    .arg(path, file.errorString());
        return false;
    }
    QString text;
    if (!DecodeText(bytes, text))
    {
        error =
            QStringLiteral("The data link file '%1' is neither UTF-16 nor UTF-8 text.").arg(path);
        return false;
    }

    // Splitting at LF alone serves both line endings, because trimmed() removes the CR left at the
    // end of each line.
    const QStringList lines = text.split(u'\n');
    qsizetype line = 0;
    while (line < lines.size() && lines[line].trimmed().compare(kSection, Qt::CaseInsensitive) != 0)
        ++line;
    if (line == lines.size())
    {
        error = QStringLiteral("The data link file '%1' has no %2 section.").arg(path, kSection);
        return false;
    }
    for (++line; line < lines.size(); ++line)
    {
        const QString content = lines[line].trimmed();
        if (content.isEmpty() || content.startsWith(u';'))
            continue;
        // Another section starts here, so [oledb] held no string and the search ends in the error
        // below the loop.
        if (content.startsWith(u'['))
            break;
        // UTF-16 text can hold a lone surrogate, which the driver's UTF-8
        // cannot carry.
        if (const std::optional<QString> key = FindUnsendableConnectionKey(content))
        {
            error = QStringLiteral("The data link file '%1' cannot be used. ").arg(path) +
                    UnsendableConnectionText(*key);
            return false;
        }
        connectionString = content;
        return true;
    }
    error = QStringLiteral("The data link file '%1' holds no connection string.").arg(path);
    return false;
}

bool WriteUdlFile(const QString& path, const QString& connectionString, QString& error)
{
    QString content = connectionString.trimmed();
    if (content.isEmpty())
    {
        error = QStringLiteral("There is no connection string to save in '%1'.").arg(path);
        return false;
    }
    // Trimming has already removed line breaks at the ends, so only inner ones are refused.
    // ReadUdlFile takes a single line and would lose whatever followed the break.
    if (content.contains(u'\n') || content.contains(u'\r'))
    {
        error = QStringLiteral("A connection string saved in a data link file must be one line.");
        return false;
    }
    const bool persists = PersistsSecurityInfo(content);
    QString withoutPasswords;
    // Runs even when passwords are kept, because comparing its result with content shows whether
    // there is one to protect.
    const bool readable = RemovePasswords(content, withoutPasswords);
    if (!persists && !readable)
    {
        error = QStringLiteral("The connection string cannot be read, so it is not saved in '%1'.")
                    .arg(path);
        return false;
    }
    // A string that cannot be read may hold a password among its parts.
    const bool keepsPassword = persists && (!readable || withoutPasswords != content);
    // The check above has already returned for an unreadable string that does not persist, so
    // withoutPasswords is complete here.
    if (!persists)
        content = withoutPasswords;

    const QString text = kSection + QStringLiteral("\r\n") + kComment + QStringLiteral("\r\n") +
                         content + QStringLiteral("\r\n");
    QStringEncoder encoder(QStringConverter::Utf16LE);
    // The encoder writes no mark by default, so it is put in front by hand. The explicit length 2
    // gives exactly the bytes DecodeText looks for.
    const QByteArray bytes = QByteArray("\xFF\xFE", 2) + QByteArray(encoder.encode(text));

    // A file that keeps a password is readable by its owner only, whatever
    // the umask or the mode of the file it replaces.
    const int failure = CWholeFile::WriteWhole(
        path, bytes, keepsPassword ? CWholeFile::Access::Private : CWholeFile::Access::Shared);
    if (failure != 0)
    {
        error = QStringLiteral("The data link file '%1' cannot be written: %2")
                    .arg(path, QString::fromLocal8Bit(std::strerror(failure)));
        return false;
    }
    return true;
}

} // namespace ADODB
