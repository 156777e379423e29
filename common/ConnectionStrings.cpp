#include "common/ConnectionStrings.h"

#include "platform/ado/ConnectionString.h"

#include <QRegularExpression>

#include <algorithm>
#include <cctype>
#include <optional>
#include <vector>

namespace
{

using ADODB::ConnectionStringItem;
using Items = std::vector<ConnectionStringItem>;

const QString kOdbcPrefix = QStringLiteral("ODBC;");

bool SameKey(QStringView a, const char* b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// "Mask Password" and "Encrypt Password" are OLE DB switches, not secrets:
// taking them out would change how the string connects.
bool IsCredentialKey(QStringView key)
{
    if (SameKey(key, "Mask Password") || SameKey(key, "Encrypt Password"))
        return false;
    return key.endsWith(QLatin1String("PWD"), Qt::CaseInsensitive) ||
           key.endsWith(QLatin1String("Password"), Qt::CaseInsensitive);
}

bool HasOdbcPrefix(const QString& text)
{
    return text.startsWith(kOdbcPrefix, Qt::CaseInsensitive);
}

// The entries of an OLE DB string, else of an ODBC connect string (a leading
// "ODBC;" taken off); nothing when the text reads in neither grammar.
std::optional<Items> ReadEntries(const QString& text)
{
    const QString body = StripOdbcPrefix(text);
    Items items;
    QString error;
    if (ADODB::ParseConnectionString(body, items, error) ||
        ADODB::ParseOdbcConnectString(body, items, error))
        return items;
    return std::nullopt;
}

std::optional<QString> FindValue(const Items& items, const char* key)
{
    for (const ConnectionStringItem& item : items)
    {
        if (SameKey(item.key, key))
            return item.value;
    }
    return std::nullopt;
}

// A key's value at the top level, else inside "Extended Properties".
std::optional<QString> FindValueOrNested(const Items& items, const char* key)
{
    if (auto value = FindValue(items, key))
        return value;
    const auto nestedText = FindValue(items, "Extended Properties");
    if (!nestedText)
        return std::nullopt;
    // Read as the provider reads them when it connects: an ODBC string, in
    // which quotes are part of a value.
    Items nested;
    QString error;
    if (!ADODB::ParseOdbcConnectString(StripOdbcPrefix(*nestedText), nested, error))
        return std::nullopt;
    return FindValue(nested, key);
}

bool HasNonEmptyValue(const Items& items, const char* key)
{
    const auto value = FindValueOrNested(items, key);
    return value && !value->trimmed().isEmpty();
}

bool IsMsdasqlProvider(const Items& items)
{
    const auto provider = FindValue(items, "Provider");
    if (!provider)
        return false;
    const QString name = provider->trimmed();
    return SameKey(name, "MSDASQL") ||
           name.startsWith(QLatin1String("MSDASQL."), Qt::CaseInsensitive);
}

enum class CredentialAction
{
    Remove,
    Mask
};

// Where a key that reads as a credential first stands in a text, whether or
// not the text reads in a grammar; -1 when none does. The key runs back from
// "pwd" or "password" to the nearest ';', so only an OLE DB switch standing
// as a whole entry is passed over; one inside a value counts, which errs on
// the safe side. The text is walked once, however many keys it holds.
qsizetype FindCredentialKey(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("(pwd|password)\\s*="),
                                            QRegularExpression::CaseInsensitiveOption);
    qsizetype scanned = 0;  // where the search for ';' stands
    qsizetype keyStart = 0; // the first non-blank after the last ';' before it
    for (auto matches = pattern.globalMatch(text); matches.hasNext();)
    {
        const QRegularExpressionMatch match = matches.next();
        const qsizetype found = match.capturedStart();
        for (; scanned < found; ++scanned)
        {
            if (text.at(scanned) == QLatin1Char(';'))
                keyStart = scanned + 1;
            else if (keyStart == scanned && text.at(scanned).isSpace())
                ++keyStart;
        }
        if (IsCredentialKey(QStringView(text).sliced(keyStart, match.capturedEnd(1) - keyStart)))
            return found;
    }
    return -1;
}

// A text no grammar reads keeps only what stands before the entry holding the
// first credential-like key, since nobody can tell where that value ends.
QString CutAtCredential(const QString& text)
{
    const qsizetype found = FindCredentialKey(text);
    if (found < 0)
        return text;
    const qsizetype separator = text.lastIndexOf(QLatin1Char(';'), found);
    return separator < 0 ? QString() : text.left(separator + 1);
}

// The text written afresh from its entries, at every level that reads: a
// repeated key keeps only its winning value, so an occurrence that loses (and
// that the rewrites below never see) cannot hide a credential.
QString Normalized(const QString& text)
{
    if (HasOdbcPrefix(text))
        return text.left(kOdbcPrefix.size()) + Normalized(text.mid(kOdbcPrefix.size()));
    Items items;
    QString error;
    const bool oleDb = ADODB::ParseConnectionString(text, items, error);
    if (!oleDb && !ADODB::ParseOdbcConnectString(text, items, error))
        return text;
    for (ConnectionStringItem& item : items)
    {
        if (item.value.contains(QLatin1Char('=')))
            item.value = Normalized(item.value);
    }
    return oleDb ? ADODB::ComposeConnectionString(items) : ADODB::ComposeOdbcConnectString(items);
}

QString RewriteCredentials(const QString& text, CredentialAction action);

// Credentials of an OLE DB string: the entries themselves, then those inside
// any value that is a connection string of its own; every other entry stays
// as written. One pass over the text, however many entries change.
QString RewriteOleDbCredentials(const QString& text, CredentialAction action)
{
    using ADODB::ConnectionStringEdit;
    return ADODB::EditConnectionString(
        text,
        [&](const ConnectionStringItem& item)
        {
            if (IsCredentialKey(item.key))
                return action == CredentialAction::Mask
                           ? ConnectionStringEdit{ConnectionStringEdit::Set, QString()}
                           : ConnectionStringEdit{ConnectionStringEdit::Remove, QString()};
            if (item.value.contains(QLatin1Char('=')))
            {
                // Setting the entry also drops the key's other occurrences,
                // which may hide a credential the winning value no longer shows.
                const QString nested = RewriteCredentials(item.value, action);
                if (nested != item.value || FindCredentialKey(item.value) >= 0)
                    return ConnectionStringEdit{ConnectionStringEdit::Set, nested};
            }
            return ConnectionStringEdit{};
        });
}

QString RewriteOdbcCredentials(const QString& text, Items items, CredentialAction action)
{
    bool changed = false;
    for (auto it = items.begin(); it != items.end();)
    {
        if (IsCredentialKey(it->key))
        {
            changed = true;
            if (action == CredentialAction::Remove)
            {
                it = items.erase(it);
                continue;
            }
            it->value.clear();
        }
        else if (it->value.contains(QLatin1Char('=')))
        {
            const QString nested = RewriteCredentials(it->value, action);
            changed = changed || nested != it->value || FindCredentialKey(it->value) >= 0;
            it->value = nested;
        }
        ++it;
    }
    return changed ? ADODB::ComposeOdbcConnectString(items) : text;
}

QString RewriteCredentials(const QString& text, CredentialAction action)
{
    if (HasOdbcPrefix(text))
        return text.left(kOdbcPrefix.size()) +
               RewriteCredentials(text.mid(kOdbcPrefix.size()), action);
    Items items;
    QString error;
    if (ADODB::ParseConnectionString(text, items, error))
        return RewriteOleDbCredentials(text, action);
    if (ADODB::ParseOdbcConnectString(text, items, error))
        return RewriteOdbcCredentials(text, std::move(items), action);
    return CutAtCredential(text);
}

// What the password-free forms are made from: the text as written, or, when
// a repeated key hides a credential in an occurrence that loses, the text
// written afresh.
QString PasswordFreeSource(const QString& text)
{
    const QString stripped = RewriteCredentials(text, CredentialAction::Remove);
    return FindCredentialKey(stripped) >= 0 ? Normalized(text) : text;
}

// How deep values nest as connection strings of their own, counted no
// further than past limit: each level is read once, so the count costs at
// most limit + 1 passes over the text.
int NestingDepth(const QString& text, int limit)
{
    const auto items = ReadEntries(text);
    if (!items)
        return 0;
    int deepest = 0;
    for (const ConnectionStringItem& item : *items)
    {
        if (!item.value.contains(QLatin1Char('=')))
            continue;
        deepest = std::max(deepest, 1 + (limit > 0 ? NestingDepth(item.value, limit - 1) : 0));
        if (deepest > limit)
            break;
    }
    return deepest;
}

// A string nested too deep is not rewritten level by level (each level
// quotes the one inside again, so the text would double with every level):
// its top-level credentials are dropped or emptied, and so is every entry
// whose value holds anything that reads as a credential, since that value
// cannot be rewritten.
QString RefuseTooDeep(const QString& text, CredentialAction action)
{
    const bool prefixed = HasOdbcPrefix(text);
    const QString body = StripOdbcPrefix(text);
    Items items;
    QString error;
    const bool oleDb = ADODB::ParseConnectionString(body, items, error);
    if (!oleDb && !ADODB::ParseOdbcConnectString(body, items, error))
        return CutAtCredential(text);
    for (auto it = items.begin(); it != items.end();)
    {
        const bool credential = IsCredentialKey(it->key);
        if ((credential && action == CredentialAction::Remove) ||
            (!credential && FindCredentialKey(it->value) >= 0))
        {
            it = items.erase(it);
            continue;
        }
        if (credential)
            it->value.clear();
        ++it;
    }
    const QString composed =
        oleDb ? ADODB::ComposeConnectionString(items) : ADODB::ComposeOdbcConnectString(items);
    return prefixed ? text.left(kOdbcPrefix.size()) + composed : composed;
}

bool IsTooDeep(const QString& text)
{
    return NestingDepth(text, kMaxConnectionStringNesting) > kMaxConnectionStringNesting;
}

QString PasswordFree(const QString& text, CredentialAction action)
{
    if (IsTooDeep(text))
        return RefuseTooDeep(text, action);
    return RewriteCredentials(PasswordFreeSource(text), action);
}

// Keys whose value names a file (see ConnectionStringFileNames).
bool IsFileKey(QStringView key)
{
    static const char* const kKeys[] = {"Database",
                                        "DBQ",
                                        "Data Source",
                                        "Initial File Name",
                                        "AttachDBFileName",
                                        "FILEDSN",
                                        "SAVEFILE",
                                        "DRIVER",
                                        "Setup",
                                        "TraceFile",
                                        "LoadExt",
                                        "SSLCERT",
                                        "SSLKEY",
                                        "SSLCA",
                                        "SSLCRL",
                                        "sslrootcert",
                                        "RSAKEY",
                                        "SERVERKEY",
                                        "TLSPEERFPLIST",
                                        "passfile"};
    for (const char* known : kKeys)
        if (SameKey(key, known))
            return true;
    return false;
}

// SQLite's percent-decoding of a URI's part: "%" and two hex digits give
// that byte, any other "%" stays itself.
QByteArray PercentDecoded(QByteArrayView text)
{
    QByteArray decoded;
    for (qsizetype i = 0; i < text.size(); ++i)
    {
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(uchar(text[i + 1])) &&
            std::isxdigit(uchar(text[i + 2])))
        {
            decoded += char(QByteArray(text.data() + i + 1, 2).toInt(nullptr, 16));
            i += 2;
        }
        else
            decoded += text[i];
    }
    return decoded;
}

// The file SQLite opens for a "file:" URI (the SQLite driver opens names as
// URIs): the path after an empty or "localhost" authority, percent-decoded,
// up to the query or fragment, a "%00" ending it; relative as a plain name
// is. Nothing for another text, another host, or an in-memory database.
std::optional<QString> SqliteUriFile(const QString& value)
{
    if (!value.startsWith(QLatin1String("file:")))
        return std::nullopt;
    const QByteArray uri = value.toUtf8();
    qsizetype start = 5;
    if (uri.mid(start, 2) == "//")
    {
        const qsizetype slash = uri.indexOf('/', start + 2);
        const qsizetype authorityEnd = slash < 0 ? uri.size() : slash;
        const QByteArray authority = uri.mid(start + 2, authorityEnd - start - 2);
        if (!authority.isEmpty() && authority != "localhost")
            return std::nullopt;
        start = authorityEnd;
    }
    qsizetype end = start;
    while (end < uri.size() && uri[end] != '?' && uri[end] != '#')
        ++end;
    QByteArray path = PercentDecoded(QByteArrayView(uri).sliced(start, end - start));
    if (const qsizetype nul = path.indexOf('\0'); nul >= 0)
        path.truncate(nul);
    if (end < uri.size() && uri[end] == '?')
    {
        qsizetype queryEnd = uri.indexOf('#', end);
        if (queryEnd < 0)
            queryEnd = uri.size();
        for (const QByteArray& parameter : uri.mid(end + 1, queryEnd - end - 1).split('&'))
        {
            const qsizetype equals = parameter.indexOf('=');
            if (equals > 0 && PercentDecoded(parameter.left(equals)) == "mode" &&
                PercentDecoded(parameter.mid(equals + 1)) == "memory")
                return std::nullopt;
        }
    }
    if (path.isEmpty())
        return std::nullopt;
    return QString::fromUtf8(path);
}

void AddFileValue(QStringView key, const QString& value, QStringList& files)
{
    // SQLite loads each library of the list.
    const QStringList pieces =
        SameKey(key, "LoadExt") ? value.split(QLatin1Char(',')) : QStringList{value};
    for (const QString& piece : pieces)
        if (const QString name = piece.trimmed(); !name.isEmpty())
        {
            files.append(name);
            // A driver that reads names as plain paths takes the text as
            // one; SQLite's takes a URI's file.
            if (const std::optional<QString> file = SqliteUriFile(name))
                files.append(*file);
        }
}

// libpq's options as psqlODBC hands them over: blank-separated "key=value"
// words, a value possibly in single quotes.
void AddPqoptFiles(const QString& options, QStringList& files)
{
    static const QRegularExpression word(
        QStringLiteral("([A-Za-z_]+)\\s*=\\s*('((?:[^'\\\\]|\\\\.)*)'|\\S+)"));
    for (auto match = word.globalMatch(options); match.hasNext();)
    {
        const QRegularExpressionMatch found = match.next();
        const QString key = found.captured(1);
        if (!SameKey(key, "sslcert") && !SameKey(key, "sslkey") && !SameKey(key, "sslrootcert") &&
            !SameKey(key, "sslcrl") && !SameKey(key, "passfile"))
            continue;
        QString value = found.captured(3).isNull() ? found.captured(2) : found.captured(3);
        static const QRegularExpression escaped(QStringLiteral("\\\\(.)"));
        value.replace(escaped, QStringLiteral("\\1"));
        AddFileValue(key, value, files);
    }
}

void AddFileNames(const Items& items, int depth, QStringList& files)
{
    for (const ConnectionStringItem& item : items)
    {
        if (IsFileKey(item.key))
            AddFileValue(item.key, item.value, files);
        else if (SameKey(item.key, "pqopt"))
            AddPqoptFiles(item.value, files);
        else if (depth < kMaxConnectionStringNesting && item.value.contains(QLatin1Char('=')))
        {
            // A value that is itself a connection string, read as the
            // provider reads its Extended Properties: ODBC first.
            Items nested;
            QString error;
            if (ADODB::ParseOdbcConnectString(StripOdbcPrefix(item.value), nested, error))
                AddFileNames(nested, depth + 1, files);
            else if (const auto entries = ReadEntries(item.value))
                AddFileNames(*entries, depth + 1, files);
        }
    }
}

std::optional<QString> FindLoginPassword(const Items& items)
{
    if (auto value = FindValue(items, "Password"))
        return value;
    if (auto value = FindValue(items, "PWD"))
        return value;
    const auto nestedText = FindValue(items, "Extended Properties");
    if (!nestedText)
        return std::nullopt;
    const auto nested = ReadEntries(*nestedText);
    return nested ? FindLoginPassword(*nested) : std::nullopt;
}

} // namespace

QString StripOdbcPrefix(const QString& text)
{
    return HasOdbcPrefix(text) ? text.mid(kOdbcPrefix.size()) : text;
}

QString GetDsnFromConnectionString(const QString& text, bool dsn)
{
    const auto items = ReadEntries(text);
    if (!items)
        return QString();
    return FindValueOrNested(*items, dsn ? "DSN" : "FILEDSN").value_or(QString());
}

bool IsDsnLessOdbcConnectionString(const QString& text)
{
    const auto items = ReadEntries(text);
    if (!items || !IsMsdasqlProvider(*items) || !HasNonEmptyValue(*items, "DRIVER"))
        return false;
    if (HasNonEmptyValue(*items, "FILEDSN"))
        return false;
    const QString driver = FindValueOrNested(*items, "DRIVER").value_or(QString());
    if (driver.contains(QLatin1String("DB2"), Qt::CaseInsensitive))
        return true;
    return !HasNonEmptyValue(*items, "DSN") && !HasNonEmptyValue(*items, "Data Source");
}

void AppendExtendedProperties(QString& text, const QString& value)
{
    const auto items = ReadEntries(text);
    if (!items || !IsMsdasqlProvider(*items) || FindValue(*items, "Extended Properties"))
        return;
    text = ADODB::SetConnectionStringValue(text, QStringLiteral("Extended Properties"), value);
}

QString RemoveConnectionStringPassword(const QString& text)
{
    return PasswordFree(text, CredentialAction::Remove);
}

void SplitConnectionStringPassword(const QString& text, QString& masked, QString& stripped,
                                   QString& password)
{
    if (IsTooDeep(text))
    {
        stripped = RefuseTooDeep(text, CredentialAction::Remove);
        masked = RefuseTooDeep(text, CredentialAction::Mask);
    }
    else
    {
        const QString source = PasswordFreeSource(text);
        stripped = RewriteCredentials(source, CredentialAction::Remove);
        masked = RewriteCredentials(source, CredentialAction::Mask);
    }
    const auto items = ReadEntries(text);
    if (!items)
        return;
    if (auto found = FindLoginPassword(*items))
        password = *found;
}

bool ReplaceDatabaseKeyword(const QString& connectionString, const QString& current,
                            const QString& name, QString& output)
{
    static const QString kKey = QStringLiteral("DATABASE=");
    output.clear();
    // Drivers that read no braces split at every ';', so a name holding one
    // (it comes from the server, not from the user) could add keys of its own.
    if (name.contains(u';'))
        return false;
    QString braced = name;
    braced.replace(u'}', QStringLiteral("}}"));
    braced = u'{' + braced + u'}';

    bool replaced = false;
    bool inQuotes = false;
    int i = 0;
    const int length = connectionString.size();
    while (i < length)
    {
        const QChar c = connectionString[i];
        if (c == u'"')
        {
            if (inQuotes && i + 1 < length && connectionString[i + 1] == u'"')
            {
                output += QStringLiteral("\"\"");
                i += 2;
                continue;
            }
            inQuotes = !inQuotes;
            output += c;
            ++i;
            continue;
        }
        if (!connectionString.mid(i).startsWith(kKey))
        {
            output += c;
            ++i;
            continue;
        }
        // The value after the key: in braces ('}' doubled inside), or up to
        // the next ';', the closing quote of the enclosing value, or the end.
        const int start = i + kKey.size();
        int end = start;
        QString value;
        if (start < length && connectionString[start] == u'{')
        {
            end = start + 1;
            while (end < length)
            {
                if (connectionString[end] == u'}')
                {
                    if (end + 1 < length && connectionString[end + 1] == u'}')
                    {
                        value += u'}';
                        end += 2;
                        continue;
                    }
                    ++end;
                    break;
                }
                value += connectionString[end++];
            }
        }
        else
        {
            while (end < length && connectionString[end] != u';' &&
                   !(inQuotes && connectionString[end] == u'"'))
                value += connectionString[end++];
        }
        if (value == current)
        {
            QString replacement = braced;
            if (inQuotes)
                replacement.replace(u'"', QStringLiteral("\"\""));
            output += kKey + replacement;
            replaced = true;
        }
        else
            output += connectionString.mid(i, end - i);
        i = end;
    }
    return replaced;
}

bool BlankDb2DsnAndAlias(QString& connectionString)
{
    try
    {
        const QString& text = connectionString;
        const bool namesDb2Driver = text.contains(QStringLiteral("DRIVER={IBM DB2 ODBC DRIVER")) ||
                                    text.contains(QStringLiteral("DRIVER=IBM DB2 ODBC DRIVER"));
        if (!IsDsnLessOdbcConnectionString(text) || !namesDb2Driver ||
            text.contains(QStringLiteral("AUTHENTICATION=SERVER")))
            return false;

        QString work = text;
        const QString dsn = GetDsnFromConnectionString(work, true);
        work.replace(QStringLiteral("DSN=") + dsn, QStringLiteral("DSN="));

        const QString aliasKey = QStringLiteral("DBALIAS=");
        const int aliasAt = work.indexOf(aliasKey);
        if (aliasAt < 0)
            return false;
        // The alias ends at its ';' or, as the last entry of quoted Extended
        // Properties, before their closing quote, which must stay.
        QString alias = work.mid(aliasAt + aliasKey.size());
        static const QRegularExpression end(QStringLiteral("[;\"]"));
        if (const int at = alias.indexOf(end); at >= 0)
            alias.truncate(at);
        work.replace(aliasKey + alias, aliasKey);
        connectionString = work;
        return true;
    }
    catch (...)
    {
        return false;
    }
}

bool IsMsdasqlDataSourceString(const QString& connectionString)
{
    QString extended;
    QString error;
    if (!ADODB::GetOdbcProviderString(connectionString, extended, error))
        extended.clear();
    if (connectionString.contains(QStringLiteral("Provider=MSDASQL")) &&
        (extended.contains(QStringLiteral("FILEDSN=")) ||
         extended.contains(QStringLiteral("DSN="))))
        return true;
    return connectionString.contains(QStringLiteral("Data Source="));
}

QStringList ConnectionStringFileNames(const QString& text)
{
    QStringList files;
    try
    {
        if (const auto items = ReadEntries(text))
            AddFileNames(*items, 1, files);
    }
    catch (...)
    {
        files.clear();
    }
    return files;
}
