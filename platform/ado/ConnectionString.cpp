#include "platform/ado/ConnectionString.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <array>
#include <optional>

namespace ADODB
{

namespace
{

enum class Grammar
{
    OleDb,
    Odbc
};

// One entry as written: its key and value, where the entry's text starts
// (at the key) and where its value ends (after a closing quote or brace).
struct RawEntry
{
    QString key;
    QString value;
    qsizetype keyStart = 0;
    qsizetype valueEnd = 0;
};

QString GrammarErrorLead(Grammar grammar)
{
    return grammar == Grammar::OleDb
               ? QStringLiteral(
                     "Format of the initialization string does not conform to the OLE DB "
                     "connection-string syntax.")
               : QStringLiteral("The ODBC connection string is not valid.");
}

bool Fail(Grammar grammar, const QString& detail, QString& error)
{
    error = GrammarErrorLead(grammar) + QLatin1Char(' ') + detail;
    return false;
}

void SkipBlanks(const QString& text, qsizetype& pos)
{
    while (pos < text.size() && text.at(pos).isSpace() && text.at(pos) != QLatin1Char(';'))
        ++pos;
}

// Reads a value enclosed by open/close, where the closing character doubled
// stands for itself. pos is at the opening character; on success it is just
// past the closing one.
bool ReadEnclosed(const QString& text, qsizetype& pos, QChar close, QString& value)
{
    value.clear();
    for (++pos; pos < text.size(); ++pos)
    {
        const QChar c = text.at(pos);
        if (c != close)
        {
            value += c;
            continue;
        }
        if (pos + 1 < text.size() && text.at(pos + 1) == close)
        {
            value += c;
            ++pos;
            continue;
        }
        ++pos;
        return true;
    }
    return false;
}

bool ParseRaw(const QString& text, Grammar grammar, std::vector<RawEntry>& entries, QString& error)
{
    entries.clear();
    const QChar semicolon = QLatin1Char(';');
    const QChar equals = QLatin1Char('=');
    qsizetype pos = 0;
    int entryNumber = 0;
    while (pos < text.size())
    {
        SkipBlanks(text, pos);
        if (pos == text.size())
            break;
        if (text.at(pos) == semicolon)
        {
            ++pos;
            continue;
        }
        ++entryNumber;
        RawEntry entry;
        entry.keyStart = pos;
        bool sawEquals = false;
        while (pos < text.size() && text.at(pos) != semicolon)
        {
            const QChar c = text.at(pos++);
            if (c != equals)
            {
                entry.key += c;
                continue;
            }
            if (grammar == Grammar::OleDb && pos < text.size() && text.at(pos) == equals)
            {
                entry.key += c;
                ++pos;
                continue;
            }
            sawEquals = true;
            break;
        }
        if (!sawEquals)
            return Fail(grammar,
                        QStringLiteral("Entry %1 has no '=' after its keyword.").arg(entryNumber),
                        error);
        entry.key = entry.key.trimmed();
        if (entry.key.isEmpty())
            return Fail(grammar, QStringLiteral("Entry %1 has no keyword.").arg(entryNumber),
                        error);

        SkipBlanks(text, pos);
        const QChar first = pos < text.size() ? text.at(pos) : QChar();
        const bool quoted =
            grammar == Grammar::OleDb && (first == QLatin1Char('"') || first == QLatin1Char('\''));
        if (quoted || first == QLatin1Char('{'))
        {
            const QChar close = quoted ? first : QLatin1Char('}');
            const QString what = quoted ? QStringLiteral("quote") : QStringLiteral("brace");
            if (!ReadEnclosed(text, pos, close, entry.value))
                return Fail(
                    grammar,
                    QStringLiteral("The value of \"%1\" has no closing %2.").arg(entry.key, what),
                    error);
            entry.valueEnd = pos;
            SkipBlanks(text, pos);
            if (pos < text.size() && text.at(pos) != semicolon)
                return Fail(grammar,
                            QStringLiteral("The value of \"%1\" has text after its closing %2.")
                                .arg(entry.key, what),
                            error);
        }
        else
        {
            const qsizetype valueStart = pos;
            while (pos < text.size() && text.at(pos) != semicolon)
                ++pos;
            qsizetype valueEnd = pos;
            while (valueEnd > valueStart && text.at(valueEnd - 1).isSpace())
                --valueEnd;
            entry.value = text.mid(valueStart, valueEnd - valueStart);
            entry.valueEnd = valueEnd;
        }
        if (pos < text.size())
            ++pos;
        entries.push_back(std::move(entry));
    }
    return true;
}

bool SameKey(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The provider is chosen before anything else is read, so its first mention
// counts; any other repeated OLE DB key takes its last value. ODBC drivers take
// the first value of every key.
bool FirstValueWins(Grammar grammar, const QString& key)
{
    return grammar == Grammar::Odbc || SameKey(key, QStringLiteral("Provider"));
}

// Each key's entries in the text, found through its folded name so that a
// string of many keys is read in one pass.
struct KeyOccurrences
{
    std::size_t first = 0;  // index of the first raw entry with the key
    std::size_t winner = 0; // index of the entry whose value counts
};

std::vector<KeyOccurrences> GroupByKey(const std::vector<RawEntry>& entries, Grammar grammar,
                                       std::vector<std::size_t>* keyOfEntry = nullptr)
{
    std::vector<KeyOccurrences> keys;
    QHash<QString, std::size_t> byFolded;
    if (keyOfEntry)
        keyOfEntry->clear();
    for (std::size_t i = 0; i < entries.size(); ++i)
    {
        const QString folded = entries[i].key.toCaseFolded();
        auto it = byFolded.constFind(folded);
        if (it == byFolded.cend())
        {
            it = byFolded.insert(folded, keys.size());
            keys.push_back({i, i});
        }
        else if (!FirstValueWins(grammar, entries[i].key))
            keys[*it].winner = i;
        if (keyOfEntry)
            keyOfEntry->push_back(*it);
    }
    return keys;
}

std::vector<ConnectionStringItem> Collapse(const std::vector<RawEntry>& entries, Grammar grammar)
{
    std::vector<ConnectionStringItem> items;
    for (const KeyOccurrences& key : GroupByKey(entries, grammar))
        items.push_back({entries[key.first].key, entries[key.winner].value});
    return items;
}

bool Parse(const QString& text, Grammar grammar, std::vector<ConnectionStringItem>& items,
           QString& error)
{
    std::vector<RawEntry> entries;
    items.clear();
    error.clear();
    if (!ParseRaw(text, grammar, entries, error))
        return false;
    items = Collapse(entries, grammar);
    return true;
}

bool HasEdgeBlank(const QString& value)
{
    return !value.isEmpty() && (value.front().isSpace() || value.back().isSpace());
}

QString ComposeOleDbKey(const QString& key)
{
    QString composed = key;
    return composed.replace(QLatin1Char('='), QStringLiteral("=="));
}

QString ComposeOleDbValue(const QString& value)
{
    const bool needsQuotes = value.contains(QLatin1Char(';')) || value.contains(QLatin1Char('=')) ||
                             HasEdgeBlank(value) || value.startsWith(QLatin1Char('"')) ||
                             value.startsWith(QLatin1Char('\'')) ||
                             value.startsWith(QLatin1Char('{'));
    if (!needsQuotes)
        return value;
    const QChar quote = value.contains(QLatin1Char('"')) && !value.contains(QLatin1Char('\''))
                            ? QLatin1Char('\'')
                            : QLatin1Char('"');
    QString inner = value;
    inner.replace(quote, QString(2, quote));
    return quote + inner + quote;
}

QString ComposeOleDbEntry(const QString& key, const QString& value)
{
    return ComposeOleDbKey(key) + QLatin1Char('=') + ComposeOleDbValue(value);
}

// Braces only where the parser needs them: some drivers (SQLite's) read
// braces as part of the value, so a value gains them only when it could not
// be read back without.
QString ComposeOdbcValue(const QString& key, const QString& value)
{
    const bool needsBraces = value.contains(QLatin1Char(';')) ||
                             value.startsWith(QLatin1Char('{')) || HasEdgeBlank(value) ||
                             (!value.isEmpty() && SameKey(key, QStringLiteral("DRIVER")));
    if (!needsBraces)
        return value;
    QString inner = value;
    inner.replace(QLatin1Char('}'), QStringLiteral("}}"));
    return QLatin1Char('{') + inner + QLatin1Char('}');
}

// Index of the raw entry whose value counts for key, or -1.
qsizetype WinningEntry(const std::vector<RawEntry>& entries, Grammar grammar, const QString& key)
{
    qsizetype winner = -1;
    for (qsizetype i = 0; i < qsizetype(entries.size()); ++i)
    {
        if (!SameKey(entries[i].key, key))
            continue;
        winner = i;
        if (FirstValueWins(grammar, key))
            break;
    }
    return winner;
}

std::optional<QString> FindItem(const std::vector<ConnectionStringItem>& items, const QString& key)
{
    for (const ConnectionStringItem& item : items)
    {
        if (SameKey(item.key, key))
            return item.value;
    }
    return std::nullopt;
}

QString ItemValue(const std::vector<ConnectionStringItem>& items, const QString& key)
{
    return FindItem(items, key).value_or(QString());
}

qsizetype ItemIndex(const std::vector<ConnectionStringItem>& items, const QString& key)
{
    for (qsizetype i = 0; i < qsizetype(items.size()); ++i)
    {
        if (SameKey(items[i].key, key))
            return i;
    }
    return -1;
}

void RemoveItems(std::vector<ConnectionStringItem>& items, const QString& key)
{
    std::erase_if(items, [&](const auto& item) { return SameKey(item.key, key); });
}

// An empty DSN or DRIVER names nothing, yet the driver manager would take an
// empty DSN before a driver named after it and fail.
void RemoveEmptyDataSourceKeys(std::vector<ConnectionStringItem>& items)
{
    std::erase_if(items,
                  [](const auto& item)
                  {
                      return item.value.trimmed().isEmpty() &&
                             (SameKey(item.key, QStringLiteral("DSN")) ||
                              SameKey(item.key, QStringLiteral("DRIVER")));
                  });
}

// Sets key to value: in place when present, else at the front (for the data
// source, which ODBC reads before the driver) or at the end.
void PutItem(std::vector<ConnectionStringItem>& items, const QString& key, const QString& value,
             bool atFront)
{
    const qsizetype index = ItemIndex(items, key);
    if (index >= 0)
        items[index].value = value;
    else if (atFront)
        items.insert(items.begin(), {key, value});
    else
        items.push_back({key, value});
}

// OLE DB initialization keywords: the provider reads them itself and never
// hands them on to the ODBC driver.
const std::array<const char*, 25> kOleDbKeywords = {"Asynchronous Processing",
                                                    "Bind Flags",
                                                    "Cache Authentication",
                                                    "Connect Timeout",
                                                    "Data Source",
                                                    "Encrypt Password",
                                                    "Extended Properties",
                                                    "General Timeout",
                                                    "Impersonation Level",
                                                    "Initial Catalog",
                                                    "Integrated Security",
                                                    "Locale Identifier",
                                                    "Location",
                                                    "Lock Owner",
                                                    "Mask Password",
                                                    "Mode",
                                                    "OLE DB Services",
                                                    "Password",
                                                    "Persist Encrypted",
                                                    "Persist Security Info",
                                                    "Prompt",
                                                    "Protection Level",
                                                    "Provider",
                                                    "User ID",
                                                    "Window Handle"};

// ADO's own keywords for remote data services and data link files, which this
// layer does not offer.
const std::array<const char*, 4> kAdoOnlyKeywords = {"File Name", "Remote Provider",
                                                     "Remote Server", "URL"};

template <std::size_t N>
bool IsOneOf(const QString& key, const std::array<const char*, N>& keywords)
{
    return std::any_of(keywords.begin(), keywords.end(),
                       [&](const char* keyword) { return SameKey(key, QLatin1String(keyword)); });
}

bool IsOdbcProvider(const QString& provider)
{
    const QString name = provider.trimmed();
    if (name.isEmpty() || SameKey(name, QStringLiteral("MSDASQL")))
        return true;
    const QString prefix = QStringLiteral("MSDASQL.");
    if (!name.startsWith(prefix, Qt::CaseInsensitive) || name.size() == prefix.size())
        return false;
    const QString version = name.mid(prefix.size());
    return std::all_of(version.begin(), version.end(), [](QChar c) { return c.isDigit(); });
}

bool ReadPrompt(const QString& text, int& prompt, QString& error)
{
    static const std::array<std::pair<const char*, int>, 4> names = {
        {{"Prompt", 1}, {"Complete", 2}, {"CompleteRequired", 3}, {"NoPrompt", 4}}};
    const QString value = text.trimmed();
    for (const auto& [name, number] : names)
    {
        if (SameKey(value, QLatin1String(name)))
        {
            prompt = number;
            return true;
        }
    }
    bool isNumber = false;
    const int number = value.toInt(&isNumber);
    if (isNumber && number >= 1 && number <= 4)
    {
        prompt = number;
        return true;
    }
    error = QStringLiteral("The value of \"Prompt\" must be Prompt, Complete, CompleteRequired, "
                           "NoPrompt or a number from 1 to 4.");
    return false;
}

bool ReadBoolean(const QString& key, const QString& text, bool& result, QString& error)
{
    const QString value = text.trimmed();
    for (const char* yes : {"True", "Yes", "-1", "1"})
    {
        if (SameKey(value, QLatin1String(yes)))
        {
            result = true;
            return true;
        }
    }
    for (const char* no : {"False", "No", "0"})
    {
        if (SameKey(value, QLatin1String(no)))
        {
            result = false;
            return true;
        }
    }
    error = QStringLiteral("The value of \"%1\" must be True or False.").arg(key);
    return false;
}

bool ReadTimeout(const QString& text, int& seconds, QString& error)
{
    bool isNumber = false;
    const int value = text.trimmed().toInt(&isNumber);
    if (!isNumber || value < 0)
    {
        error = QStringLiteral("The value of \"Connect Timeout\" must be a number of seconds.");
        return false;
    }
    seconds = value;
    return true;
}

// A driver given as a library rather than by its registered name makes the
// driver manager load whatever file the string points at.
bool NamesLibraryFile(const QString& driver)
{
    return driver.contains(QLatin1Char('/')) ||
           driver.endsWith(QStringLiteral(".so"), Qt::CaseInsensitive) ||
           driver.contains(QStringLiteral(".so."), Qt::CaseInsensitive);
}

// The drivers whose keys the checks know, told by their library's file name.
enum class DriverFamily
{
    Other,
    Sqlite,
    PostgreSql,
    MariaDb
};

DriverFamily FamilyOfLibrary(const QString& library)
{
    const QString file = library.section(QLatin1Char('/'), -1).toLower();
    if (file.contains(QStringLiteral("sqlite")))
        return DriverFamily::Sqlite;
    if (file.contains(QStringLiteral("psqlodbc")))
        return DriverFamily::PostgreSql;
    if (file.contains(QStringLiteral("maodbc")))
        return DriverFamily::MariaDb;
    return DriverFamily::Other;
}

// A key a string the user did not type may use, and the values it may take:
// any (values null), only an empty one (""), or one of the words listed
// between '|' (an empty value among them), compared ignoring case and the
// blanks around the value.
struct AllowedKey
{
    const char* key;
    const char* values = nullptr;
};

// Every driver: the data source, the driver and the login.
constexpr AllowedKey kCommonKeys[] = {{"DSN"}, {"DRIVER"}, {"UID"}, {"PWD"}};

// A driver whose keys are not known here gets the database besides.
constexpr AllowedKey kOtherKeys[] = {{"DATABASE"}};

// The SQLite ODBC driver (libsqlite3odbc, libsqliteodbc). It writes
// SyncPragma and JournalMode into PRAGMA statements as they are, so they
// take only the pragmas' own words; LoadExt loads libraries and Tracefile
// appends to a file, and its completed strings hold both empty.
constexpr AllowedKey kSqliteKeys[] = {
    {"Database"},
    {"Timeout"},
    {"StepAPI"},
    {"NoTXN"},
    {"ShortNames"},
    {"LongNames"},
    {"NoCreat"},
    {"NoWCHAR"},
    {"FKSupport"},
    {"BigInt"},
    {"JDConv"},
    {"OEMCP"},
    {"SyncPragma", "|OFF|NORMAL|FULL|EXTRA|0|1|2|3"},
    {"JournalMode", "|DELETE|TRUNCATE|PERSIST|MEMORY|WAL|OFF"},
    {"LoadExt", ""},
    {"Tracefile", ""},
};

// psqlODBC, under its long and abbreviated names. Left out: ConnSettings
// (A6) and pqopt (statements and libpq options, key and certificate files
// among them), Logdir, the abbreviated flag sets CX and AB (which switch the
// logs on), the translation library, GssAuthUseGSS and the like. Debug and
// CommLog write logs holding the session's statements; its completed
// strings hold both 0.
constexpr AllowedKey kPsqlOdbcKeys[] = {
    {"Servername"},
    {"Server"},
    {"Port"},
    {"Database"},
    {"Username"},
    {"Password"},
    {"Description"},
    {"SSLmode", "|disable|allow|prefer|require|verify-ca|verify-full"},
    {"CA", "|d|a|p|r|v"},
    {"ReadOnly"},
    {"A0"},
    {"Protocol"},
    {"A1"},
    {"FakeOidIndex"},
    {"A2"},
    {"ShowOidColumn"},
    {"A3"},
    {"RowVersioning"},
    {"A4"},
    {"ShowSystemTables"},
    {"A5"},
    {"Fetch"},
    {"A7"},
    {"Socket"},
    {"A8"},
    {"UnknownSizes"},
    {"A9"},
    {"MaxVarcharSize"},
    {"B0"},
    {"MaxLongVarcharSize"},
    {"B1"},
    {"Debug", "|0"},
    {"B2", "|0"},
    {"CommLog", "|0"},
    {"B3", "|0"},
    {"Optimizer"},
    {"B4"},
    {"UseDeclareFetch"},
    {"B6"},
    {"TextAsLongVarchar"},
    {"B7"},
    {"UnknownsAsLongVarchar"},
    {"B8"},
    {"BoolsAsChar"},
    {"B9"},
    {"Parse"},
    {"C0"},
    {"CancelAsFreeStmt"},
    {"C1"},
    {"ExtraSysTablePrefixes"},
    {"C2"},
    {"DisallowPremature"},
    {"C3"},
    {"UpdatableCursors"},
    {"C4"},
    {"LFConversion"},
    {"C5"},
    {"TrueIsMinus1"},
    {"C6"},
    {"ByteaAsLongVarBinary"},
    {"C7"},
    {"UseServerSidePrepare"},
    {"C8"},
    {"LowerCaseIdentifier"},
    {"C9"},
    {"KeepaliveTime"},
    {"D1"},
    {"KeepaliveInterval"},
    {"D2"},
    {"D6"},
    {"UniqueIndex"},
    {"Lie"},
    {"BI"},
    {"OptionalErrors"},
    {"FetchRefcursors"},
    {"BatchSize"},
    {"IgnoreTimeout"},
    {"NumericAs"},
};

// MariaDB Connector/ODBC. Left out: OPTIONS (its bits include reading
// my.cnf), INITSTMT (a statement at connect), TRACE, PLUGIN_DIR (where the
// client loads the authentication plugin the server asks for), USE_MYCNF,
// the SSL and TLS key, certificate, revocation and fingerprint files,
// SERVERKEY, SAVEFILE. NOLOCALINFILE is no key of the driver installed here:
// allowed, it would pass for a safeguard that does nothing (which local file
// a server gets is checked by the program itself: MariaDbLocalFiles.cpp).
constexpr AllowedKey kMariaDbKeys[] = {
    {"SERVER"},       {"SERVERNAME"},    {"PORT"},        {"SOCKET"},        {"DATABASE"},
    {"DB"},           {"USER"},          {"PASSWORD"},    {"DESCRIPTION"},   {"CONN_TIMEOUT"},
    {"READ_TIMEOUT"}, {"WRITE_TIMEOUT"}, {"CHARSET"},     {"NO_PROMPT"},     {"AUTO_RECONNECT"},
    {"TCPIP"},        {"NamedPipe"},     {"FORWARDONLY"}, {"SCHEMANOERROR"}, {"NULLISCURRENT"},
    {"STREAMRS"},     {"NO_CACHE"},      {"NOBIGINT"},    {"TRUNCDT"},       {"INTERACTIVE"},
    {"FORCETLS"},     {"SSLVERIFY"},     {"TLSVERSION"},
};

template <std::size_t N>
const AllowedKey* FindAllowedKey(const QString& key, const AllowedKey (&keys)[N])
{
    for (const AllowedKey& allowed : keys)
        if (SameKey(key, QLatin1String(allowed.key)))
            return &allowed;
    return nullptr;
}

const AllowedKey* FindAllowedKey(const QString& key, DriverFamily family)
{
    if (const AllowedKey* common = FindAllowedKey(key, kCommonKeys))
        return common;
    switch (family)
    {
    case DriverFamily::Sqlite:
        return FindAllowedKey(key, kSqliteKeys);
    case DriverFamily::PostgreSql:
        return FindAllowedKey(key, kPsqlOdbcKeys);
    case DriverFamily::MariaDb:
        return FindAllowedKey(key, kMariaDbKeys);
    case DriverFamily::Other:
        break;
    }
    return FindAllowedKey(key, kOtherKeys);
}

bool IsAllowedValue(const AllowedKey& allowed, const QString& value)
{
    if (!allowed.values)
        return true;
    const QStringList words = QString::fromLatin1(allowed.values).split(QLatin1Char('|'));
    return words.contains(value.trimmed(), Qt::CaseInsensitive);
}

// Whether an entry's key stands for this ODBC key. The driver manager and
// the drivers read keys ignoring case; blanks around a key are dropped by
// some drivers and kept by others, so a key is taken as the drivers that
// drop them read it.
bool IsKey(const ConnectionStringItem& item, const char* key)
{
    return SameKey(item.key.trimmed(), QLatin1String(key));
}

const OdbcRegistrations::Driver* FindDriver(const OdbcRegistrations& registered,
                                            const QString& name)
{
    for (const OdbcRegistrations::Driver& driver : registered.drivers)
        if (driver.name == name)
            return &driver;
    return nullptr;
}

// The driver a registered data source reaches: the driver registered under
// the name its entry gives, or the library that entry names itself.
QString DataSourceLibrary(const OdbcRegistrations& registered, const QString& driver)
{
    for (const OdbcRegistrations::Driver& entry : registered.drivers)
        if (entry.name.compare(driver, Qt::CaseInsensitive) == 0)
            return entry.library;
    return driver;
}

QString RefusedKeyText(const QString& key)
{
    return QStringLiteral("The connection string uses the keyword \"%1\", which is accepted "
                          "only in a connection string typed by the user.")
        .arg(key.trimmed());
}

// The families of the drivers a string reaches: through each DRIVER entry,
// which must name a registered driver exactly as registered, and each DSN
// entry, which must name a registered data source.
bool ReachedFamilies(const std::vector<ConnectionStringItem>& odbcItems,
                     const OdbcRegistrations& registered, std::vector<DriverFamily>& families,
                     QString& error)
{
    families.clear();
    for (const ConnectionStringItem& item : odbcItems)
    {
        if (IsKey(item, "DRIVER"))
        {
            if (NamesLibraryFile(item.value))
            {
                error = QStringLiteral("The connection string names its ODBC driver by a library "
                                       "file. Only a connection string typed by the user may do "
                                       "that; otherwise name an installed driver.");
                return false;
            }
            const OdbcRegistrations::Driver* driver = FindDriver(registered, item.value);
            if (!driver)
            {
                error = QStringLiteral("The connection string names an ODBC driver that is not "
                                       "installed under that name. Only a connection string "
                                       "typed by the user may do that; otherwise name an "
                                       "installed driver as the driver manager lists it.");
                return false;
            }
            families.push_back(FamilyOfLibrary(driver->library));
        }
        else if (IsKey(item, "DSN"))
        {
            const auto source =
                std::find_if(registered.dataSources.begin(), registered.dataSources.end(),
                             [&](const OdbcRegistrations::DataSource& entry)
                             { return entry.name.compare(item.value, Qt::CaseInsensitive) == 0; });
            if (source == registered.dataSources.end())
            {
                error = QStringLiteral("The connection string names an ODBC data source that is "
                                       "not defined. Only a connection string typed by the user "
                                       "may do that; otherwise name a defined data source.");
                return false;
            }
            families.push_back(FamilyOfLibrary(DataSourceLibrary(registered, source->driver)));
        }
    }
    if (families.empty())
        families.push_back(DriverFamily::Other);
    return true;
}

// Every entry of a string the user did not type: a key every driver it
// reaches allows, with a value that key may take, and no driver named by a
// library file (looked for also where a driver that reads no braces finds
// entries).
bool CheckUntypedEntries(const std::vector<ConnectionStringItem>& odbcItems,
                         const std::vector<DriverFamily>& families, QString& error)
{
    for (const ConnectionStringItem& item : odbcItems)
    {
        for (const DriverFamily family : families)
        {
            const AllowedKey* allowed = FindAllowedKey(item.key.trimmed(), family);
            if (!allowed || !IsAllowedValue(*allowed, item.value))
            {
                error = RefusedKeyText(item.key);
                return false;
            }
        }
        if (IsKey(item, "DRIVER") && NamesLibraryFile(item.value))
        {
            error = QStringLiteral("The connection string names its ODBC driver by a library "
                                   "file. Only a connection string typed by the user may do "
                                   "that; otherwise name an installed driver.");
            return false;
        }
    }
    return true;
}

// The entries as a driver that knows no braces reads them (SQLite's splits
// at every ';'): each piece up to the first '=' is a key, the rest its value.
std::vector<ConnectionStringItem> PlainSplit(const QString& odbcConnectString)
{
    std::vector<ConnectionStringItem> items;
    for (const QString& piece : odbcConnectString.split(QLatin1Char(';')))
    {
        const qsizetype equals = piece.indexOf(QLatin1Char('='));
        if (equals >= 0)
            items.push_back({piece.left(equals), piece.mid(equals + 1)});
    }
    return items;
}

// A string the user did not type must be safe however a driver splits it:
// read with braces, and split at every ';' as drivers that know no braces
// do. A value carrying ';' would read as further entries in the second way,
// so none may reach the ODBC string.
// The user and password arguments of Open come from the user's own typing at
// a login prompt; they are checked as harmless stand-ins.
bool CheckUntypedSafety(std::vector<ConnectionStringItem> odbcItems, const QStringList& typedKeys,
                        const OdbcRegistrations& registered, QString& error)
{
    for (ConnectionStringItem& item : odbcItems)
    {
        if (typedKeys.contains(item.key, Qt::CaseInsensitive))
            item.value = QStringLiteral("typed");
    }
    // What the driver manager reads is the composed text, not the entries: an
    // entry the ODBC grammar cannot carry (a key holding '=') reads back as
    // other entries, which nobody checked.
    const QString composed = ComposeOdbcConnectString(odbcItems);
    std::vector<ConnectionStringItem> readBack;
    QString readError;
    if (!Parse(composed, Grammar::Odbc, readBack, readError) || readBack != odbcItems)
    {
        error = QStringLiteral("The connection string does not read back as an ODBC connection "
                               "string; such a string is accepted only when typed by the user.");
        return false;
    }
    std::vector<DriverFamily> families;
    if (!ReachedFamilies(odbcItems, registered, families, error) ||
        !CheckUntypedEntries(odbcItems, families, error) ||
        !CheckUntypedEntries(PlainSplit(composed), families, error))
        return false;
    for (const ConnectionStringItem& item : odbcItems)
    {
        if (item.value.contains(QLatin1Char(';')))
        {
            error = QStringLiteral("The value of \"%1\" holds ';', which is accepted only in a "
                                   "connection string typed by the user.")
                        .arg(item.key);
            return false;
        }
    }
    return true;
}

// The ODBC entries of a parsed ADO string: its Extended Properties, then the
// keys OLE DB does not know that the Extended Properties do not already name.
bool OdbcEntries(const std::vector<ConnectionStringItem>& adoItems,
                 std::vector<ConnectionStringItem>& odbcItems,
                 std::vector<ConnectionStringItem>& passedOn, QString& error)
{
    odbcItems.clear();
    passedOn.clear();
    QString odbcError;
    if (!Parse(ItemValue(adoItems, QStringLiteral("Extended Properties")), Grammar::Odbc, odbcItems,
               odbcError))
    {
        error = QStringLiteral("The Extended Properties are not a valid ODBC connection string. ") +
                odbcError;
        return false;
    }
    for (const ConnectionStringItem& item : adoItems)
    {
        if (IsOneOf(item.key, kOleDbKeywords) || IsOneOf(item.key, kAdoOnlyKeywords) ||
            ItemIndex(odbcItems, item.key) >= 0)
            continue;
        passedOn.push_back(item);
        odbcItems.push_back(item);
    }
    return true;
}

} // namespace

bool ParseConnectionString(const QString& text, std::vector<ConnectionStringItem>& items,
                           QString& error)
{
    return Parse(text, Grammar::OleDb, items, error);
}

QString ComposeConnectionString(const std::vector<ConnectionStringItem>& items)
{
    QStringList entries;
    for (const ConnectionStringItem& item : items)
        entries << ComposeOleDbEntry(item.key, item.value);
    return entries.join(QLatin1Char(';'));
}

bool FindConnectionStringValue(const QString& text, const QString& key, QString& value)
{
    std::vector<RawEntry> entries;
    QString error;
    value.clear();
    if (!ParseRaw(text, Grammar::OleDb, entries, error))
        return false;
    const qsizetype winner = WinningEntry(entries, Grammar::OleDb, key.trimmed());
    if (winner < 0)
        return false;
    value = entries[winner].value;
    return true;
}

QString GetConnectionStringValue(const QString& text, const QString& key)
{
    QString value;
    FindConnectionStringValue(text, key, value);
    return value;
}

QString SetConnectionStringValue(const QString& text, const QString& key, const QString& value)
{
    std::vector<RawEntry> entries;
    QString error;
    if (!ParseRaw(text, Grammar::OleDb, entries, error))
        return text;
    const QString name = key.trimmed();
    const auto first =
        std::find_if(entries.begin(), entries.end(),
                     [&](const RawEntry& entry) { return SameKey(entry.key, name); });
    if (first == entries.end())
    {
        QString result = text;
        while (!result.isEmpty() && result.back().isSpace())
            result.chop(1);
        if (!result.isEmpty() && !result.endsWith(QLatin1Char(';')))
            result += QLatin1Char(';');
        return result + ComposeOleDbEntry(name, value);
    }

    return EditConnectionString(text,
                                [&](const ConnectionStringItem& item)
                                {
                                    if (!SameKey(item.key, name))
                                        return ConnectionStringEdit{};
                                    return ConnectionStringEdit{ConnectionStringEdit::Set, value};
                                });
}

QString RemoveConnectionStringKey(const QString& text, const QString& key)
{
    const QString name = key.trimmed();
    return EditConnectionString(text,
                                [&](const ConnectionStringItem& item)
                                {
                                    return ConnectionStringEdit{SameKey(item.key, name)
                                                                    ? ConnectionStringEdit::Remove
                                                                    : ConnectionStringEdit::Keep,
                                                                QString()};
                                });
}

QString
EditConnectionString(const QString& text,
                     const std::function<ConnectionStringEdit(const ConnectionStringItem&)>& edit)
{
    std::vector<RawEntry> entries;
    QString error;
    if (!ParseRaw(text, Grammar::OleDb, entries, error) || entries.empty())
        return text;
    std::vector<std::size_t> keyOfEntry;
    const std::vector<KeyOccurrences> keys = GroupByKey(entries, Grammar::OleDb, &keyOfEntry);
    std::vector<ConnectionStringEdit> edits;
    edits.reserve(keys.size());
    for (const KeyOccurrences& key : keys)
        edits.push_back(edit({entries[key.first].key, entries[key.winner].value}));

    // An entry set keeps its first occurrence, written afresh; the later ones
    // go, so the new value counts whichever occurrence used to win.
    const auto kept = [&](std::size_t i)
    {
        const ConnectionStringEdit& change = edits[keyOfEntry[i]];
        return change.action == ConnectionStringEdit::Keep ||
               (change.action == ConnectionStringEdit::Set && keys[keyOfEntry[i]].first == i);
    };
    std::size_t lastKept = entries.size();
    for (std::size_t i = entries.size(); i-- > 0;)
        if (kept(i))
        {
            lastKept = i;
            break;
        }
    if (lastKept == entries.size())
        return QString();

    // An entry goes with the separator after it; the entries after the last
    // one kept go with the separator before them.
    QString result = text.left(entries.front().keyStart);
    for (std::size_t i = 0; i <= lastKept; ++i)
    {
        if (!kept(i))
            continue;
        const RawEntry& entry = entries[i];
        const ConnectionStringEdit& change = edits[keyOfEntry[i]];
        if (change.action == ConnectionStringEdit::Set)
            result += ComposeOleDbEntry(entry.key, change.value);
        else
            result += QStringView(text).sliced(entry.keyStart, entry.valueEnd - entry.keyStart);
        const qsizetype tailEnd = i + 1 < entries.size() ? entries[i + 1].keyStart : text.size();
        if (i < lastKept || lastKept + 1 == entries.size())
            result += QStringView(text).sliced(entry.valueEnd, tailEnd - entry.valueEnd);
    }
    return result;
}

bool ParseOdbcConnectString(const QString& text, std::vector<ConnectionStringItem>& items,
                            QString& error)
{
    return Parse(text, Grammar::Odbc, items, error);
}

QString ComposeOdbcConnectString(const std::vector<ConnectionStringItem>& items)
{
    QStringList entries;
    for (const ConnectionStringItem& item : items)
        entries << item.key + QLatin1Char('=') + ComposeOdbcValue(item.key, item.value);
    return entries.join(QLatin1Char(';'));
}

bool GetOdbcProviderString(const QString& adoConnectionString, QString& providerString,
                           QString& error)
{
    std::vector<ConnectionStringItem> adoItems;
    std::vector<ConnectionStringItem> odbcItems;
    std::vector<ConnectionStringItem> passedOn;
    providerString.clear();
    if (!ParseConnectionString(adoConnectionString, adoItems, error) ||
        !OdbcEntries(adoItems, odbcItems, passedOn, error))
        return false;
    providerString = ItemValue(adoItems, QStringLiteral("Extended Properties"));
    if (passedOn.empty())
        return true;
    const QString rest = ComposeOdbcConnectString(passedOn);
    if (providerString.trimmed().isEmpty())
        providerString = rest;
    else if (providerString.trimmed().endsWith(QLatin1Char(';')))
        providerString += rest;
    else
        providerString += QLatin1Char(';') + rest;
    return true;
}

bool TranslateToOdbc(const QString& adoConnectionString, const QString& user,
                     const QString& password, bool typedByUser, OdbcConnectRequest& out,
                     QString& error)
{
    return TranslateToOdbc(adoConnectionString, user, password, typedByUser,
                           typedByUser ? OdbcRegistrations() : ReadOdbcRegistrations(), out, error);
}

bool TranslateToOdbc(const QString& adoConnectionString, const QString& user,
                     const QString& password, bool typedByUser, const OdbcRegistrations& registered,
                     OdbcConnectRequest& out, QString& error)
{
    out = OdbcConnectRequest();
    error.clear();
    std::vector<ConnectionStringItem> adoItems;
    if (!ParseConnectionString(adoConnectionString, adoItems, error))
        return false;

    const QString provider = ItemValue(adoItems, QStringLiteral("Provider"));
    if (!IsOdbcProvider(provider))
    {
        error = QStringLiteral("Provider cannot be found. It may not be properly installed. "
                               "The connection string names the provider \"%1\"; only the "
                               "OLE DB provider for ODBC drivers (MSDASQL) is available.")
                    .arg(provider.trimmed());
        return false;
    }
    for (const ConnectionStringItem& item : adoItems)
    {
        if (IsOneOf(item.key, kAdoOnlyKeywords))
        {
            error = QStringLiteral("The connection string keyword \"%1\" is not supported.")
                        .arg(item.key);
            return false;
        }
    }

    std::vector<ConnectionStringItem> odbcItems;
    std::vector<ConnectionStringItem> passedOn;
    if (!OdbcEntries(adoItems, odbcItems, passedOn, error))
        return false;

    if (const auto prompt = FindItem(adoItems, QStringLiteral("Prompt")))
    {
        if (!ReadPrompt(*prompt, out.prompt, error))
            return false;
    }
    if (const auto persist = FindItem(adoItems, QStringLiteral("Persist Security Info")))
    {
        if (!ReadBoolean(QStringLiteral("Persist Security Info"), *persist, out.persistSecurityInfo,
                         error))
            return false;
    }
    if (const auto timeout = FindItem(adoItems, QStringLiteral("Connect Timeout")))
    {
        if (!ReadTimeout(*timeout, out.connectTimeout, error))
            return false;
    }

    // The OLE DB properties override what the ODBC part says, and the
    // arguments of Open override both; an empty value overrides nothing.
    const QString dataSource = ItemValue(adoItems, QStringLiteral("Data Source")).trimmed();
    if (!dataSource.isEmpty())
        PutItem(odbcItems, QStringLiteral("DSN"), dataSource, true);
    const QString userId = !user.isEmpty() ? user : ItemValue(adoItems, QStringLiteral("User ID"));
    if (!userId.isEmpty())
        PutItem(odbcItems, QStringLiteral("UID"), userId, false);
    const QString secret =
        !password.isEmpty() ? password : ItemValue(adoItems, QStringLiteral("Password"));
    if (!secret.isEmpty())
        PutItem(odbcItems, QStringLiteral("PWD"), secret, false);
    out.initialCatalog = ItemValue(adoItems, QStringLiteral("Initial Catalog")).trimmed();
    if (!out.initialCatalog.isEmpty())
        PutItem(odbcItems, QStringLiteral("DATABASE"), out.initialCatalog, false);

    RemoveEmptyDataSourceKeys(odbcItems);
    QStringList typedKeys;
    if (!user.isEmpty())
        typedKeys << QStringLiteral("UID");
    if (!password.isEmpty())
        typedKeys << QStringLiteral("PWD");
    if (!typedByUser && !CheckUntypedSafety(odbcItems, typedKeys, registered, error))
        return false;

    // With both a data source and a driver named, the driver manager follows
    // whichever comes first; the request reports only that one.
    const qsizetype dsnIndex = ItemIndex(odbcItems, QStringLiteral("DSN"));
    const qsizetype driverIndex = ItemIndex(odbcItems, QStringLiteral("DRIVER"));
    if (dsnIndex >= 0 && (driverIndex < 0 || dsnIndex < driverIndex))
        out.dsn = odbcItems[dsnIndex].value;
    else if (driverIndex >= 0)
        out.driver = odbcItems[driverIndex].value;
    out.user = ItemValue(odbcItems, QStringLiteral("UID"));
    out.password = ItemValue(odbcItems, QStringLiteral("PWD"));
    out.odbcConnectString = ComposeOdbcConnectString(odbcItems);
    return true;
}

QString BuildCompletedConnectionString(const OdbcConnectRequest& request,
                                       const QString& odbcOutConnectString)
{
    std::vector<ConnectionStringItem> odbcItems;
    QString error;
    if (odbcOutConnectString.trimmed().isEmpty() ||
        !ParseOdbcConnectString(odbcOutConnectString, odbcItems, error))
        ParseOdbcConnectString(request.odbcConnectString, odbcItems, error);
    // Some drivers (SQLite's) leave the driver out of the string they complete;
    // without it the string would not open the connection again.
    RemoveEmptyDataSourceKeys(odbcItems);
    if (!request.driver.isEmpty() && ItemIndex(odbcItems, QStringLiteral("DSN")) < 0 &&
        ItemIndex(odbcItems, QStringLiteral("DRIVER")) < 0)
        PutItem(odbcItems, QStringLiteral("DRIVER"), request.driver, true);

    const QString dsn = FindItem(odbcItems, QStringLiteral("DSN")).value_or(request.dsn).trimmed();
    QString user = ItemValue(odbcItems, QStringLiteral("UID"));
    if (user.isEmpty())
        user = request.user;
    QString password = ItemValue(odbcItems, QStringLiteral("PWD"));
    if (password.isEmpty())
        password = request.password;
    if (!request.persistSecurityInfo)
    {
        RemoveItems(odbcItems, QStringLiteral("PWD"));
        RemoveItems(odbcItems, QStringLiteral("PASSWORD"));
    }

    std::vector<ConnectionStringItem> items;
    items.push_back({QStringLiteral("Provider"), QStringLiteral("MSDASQL.1")});
    if (request.persistSecurityInfo && !password.isEmpty())
        items.push_back({QStringLiteral("Password"), password});
    items.push_back({QStringLiteral("Persist Security Info"), request.persistSecurityInfo
                                                                  ? QStringLiteral("True")
                                                                  : QStringLiteral("False")});
    if (!user.isEmpty())
        items.push_back({QStringLiteral("User ID"), user});
    if (!dsn.isEmpty())
        items.push_back({QStringLiteral("Data Source"), dsn});
    const QString extended = ComposeOdbcConnectString(odbcItems);
    if (!extended.isEmpty())
        items.push_back({QStringLiteral("Extended Properties"), extended});
    if (!request.initialCatalog.isEmpty())
        items.push_back({QStringLiteral("Initial Catalog"), request.initialCatalog});

    return ComposeConnectionString(items);
}

std::optional<QString> FindUnsendableConnectionKey(const QString& text)
{
    if (text.isValidUtf16())
        return std::nullopt;
    std::vector<ConnectionStringItem> items;
    QString error;
    // The OLE DB grammar reads ODBC's braces too; a nested string
    // (Extended Properties) is searched for the key that holds the text.
    if (!ParseConnectionString(text, items, error) && !ParseOdbcConnectString(text, items, error))
        return QString();
    for (const ConnectionStringItem& item : items)
    {
        if (item.key.isValidUtf16() && item.value.isValidUtf16())
            continue;
        if (item.value.contains(u'='))
            if (const std::optional<QString> nested = FindUnsendableConnectionKey(item.value);
                nested && !nested->isEmpty() && nested->isValidUtf16())
                return nested;
        return item.key.isValidUtf16() ? item.key : QString();
    }
    return QString();
}

QString UnsendableConnectionText(const QString& key)
{
    const QString what = key.isEmpty() ? QStringLiteral("The connection string")
                                       : QStringLiteral("The value of %1").arg(key);
    return what + QStringLiteral(" holds text that UTF-8 cannot carry (a lone UTF-16 surrogate, "
                                 "or a byte that is not UTF-8): the driver would get other "
                                 "characters, so nothing was connected. Correct it and try "
                                 "again.");
}

} // namespace ADODB
