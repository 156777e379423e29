// Connection strings: the OLE DB grammar that ADO's ConnectionString speaks,
// the ODBC grammar of SQLDriverConnect, and the step between them that the
// provider for ODBC drivers takes when it opens a connection.
//
// OLE DB strings are ';'-separated "key=value" entries. Blanks around keys and
// values are dropped; a value may be put in double or single quotes (the
// quote doubled inside) or in ODBC braces ('}' doubled inside); "==" in a key
// stands for one '='. Keys compare ignoring case. When a key repeats, its
// last value counts, except "Provider", whose first value counts.
// ODBC strings have braces but no quotes, and there the first value of a
// repeated key counts, as the driver manager reads them.
//
// Every function here is pure (no ODBC calls, no shared state) but
// ReadOdbcRegistrations and the TranslateToOdbc that calls it: any thread may
// call them. Nothing throws; the functions that can fail answer false with an
// error text. An error text names keys but holds no value from the string
// (a refused provider's name aside), so a password cannot leak into one.
#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace ADODB
{

struct ConnectionStringItem
{
    QString key;
    QString value;

    bool operator==(const ConnectionStringItem&) const = default;
};

// Splits an OLE DB string into its entries, in the order of their first
// appearance, one entry per key (a repeated key takes its winning value and
// the spelling of its first appearance). Quotes and braces are taken off the
// values. An empty text gives no entries. Fails on an unterminated quote or
// brace, text after a closing quote, an entry without '=' or an empty key.
bool ParseConnectionString(const QString& text, std::vector<ConnectionStringItem>& items,
                           QString& error);

// Joins entries into an OLE DB string. A value is quoted when it holds ';'
// or '=' (so "Extended Properties" always appear in quotes, as the provider
// writes them) or when the parser would otherwise read it differently, in
// single quotes when it holds only double ones; parsing the result gives the
// entries back (for entries whose keys are unique, non-empty and free of
// ';').
QString ComposeConnectionString(const std::vector<ConnectionStringItem>& items);

// The winning value of a key in an OLE DB string. FindConnectionStringValue
// tells a missing key (false) from an empty value; both answer false/empty
// for a text that does not parse.
bool FindConnectionStringValue(const QString& text, const QString& key, QString& value);
QString GetConnectionStringValue(const QString& text, const QString& key);

// Rewrites one key of an OLE DB string and keeps every other entry as it was
// written. Set replaces the key's value (dropping its other occurrences) or
// appends the entry; Remove drops every occurrence with its separator. A text
// that does not parse comes back unchanged.
QString SetConnectionStringValue(const QString& text, const QString& key, const QString& value);
QString RemoveConnectionStringKey(const QString& text, const QString& key);

// What EditConnectionString does with one key.
struct ConnectionStringEdit
{
    enum Action
    {
        Keep,
        Remove,
        Set
    };
    Action action = Keep;
    QString value; // the new value, for Set
};

// Rewrites any number of keys of an OLE DB string in one pass, with the
// result of SetConnectionStringValue and RemoveConnectionStringKey applied
// one key after the other: `edit` is asked once per key, in the order of
// first appearance, with the key's first spelling and winning value. Every
// entry kept stays as written. A text that does not parse comes back
// unchanged. The time taken grows with the text's length only.
QString
EditConnectionString(const QString& text,
                     const std::function<ConnectionStringEdit(const ConnectionStringItem&)>& edit);

// The same pair for ODBC connect strings: values in braces, '}' doubled
// inside; the first value of a repeated key counts. Compose braces a value
// only when it could not be read back without (one holding ';', starting with
// '{' or with blanks at either end), since some drivers take braces as part
// of the value; the DRIVER value is always braced, as ODBC tools write it.
bool ParseOdbcConnectString(const QString& text, std::vector<ConnectionStringItem>& items,
                            QString& error);
QString ComposeOdbcConnectString(const std::vector<ConnectionStringItem>& items);

// The key of the first entry of a connection string (OLE DB or ODBC) whose
// key or value holds text that UTF-8, the form every driver gets it in,
// cannot carry: a lone UTF-16 surrogate, as a data link file can hold and as
// a byte that is not UTF-8 is kept when a command line is read. Nested
// strings (Extended Properties) are searched for the key inside. Nothing
// when the whole text is sendable; an empty key when no key can be named (a
// text that does not parse, or a key that is itself unsendable).
std::optional<QString> FindUnsendableConnectionKey(const QString& text);
// The refusal of such a connection, naming the key (or the string, for an
// empty key).
QString UnsendableConnectionText(const QString& key);

// What the provider for ODBC drivers hands to SQLDriverConnect for an ADO
// connection string. prompt holds ADO's ConnectPromptEnum value (1 always,
// 2 complete, 3 complete required, 4 never: the default).
struct OdbcConnectRequest
{
    QString odbcConnectString;
    QString dsn;
    QString driver;
    QString user;
    QString password;
    QString initialCatalog;
    int prompt = 4;
    bool persistSecurityInfo = false;
    // "Connect Timeout" in seconds, or -1 when the string does not give one.
    int connectTimeout = -1;
};

// What the ODBC driver manager has registered, as the checks of a string
// the user did not type need it: each driver under its exact name with its
// library file (odbcinst.ini's "Driver=", as written there), and each data
// source with the driver it names.
struct OdbcRegistrations
{
    struct Driver
    {
        QString name;
        QString library;
    };
    struct DataSource
    {
        QString name;
        QString driver;
    };
    std::vector<Driver> drivers;
    std::vector<DataSource> dataSources;
};

// Asks the driver manager (SQLDrivers, SQLDataSources). Any thread; the
// answer is empty where the driver manager cannot be reached.
OdbcRegistrations ReadOdbcRegistrations();

// Translates an ADO connection string (Provider=MSDASQL[.n] or no provider)
// into the ODBC connect request. The ODBC string starts from "Extended
// Properties" (itself an ODBC string) and the entries OLE DB does not know
// (DSN=, DRIVER=, UID=, ...); "Data Source", "User ID", "Password" and
// "Initial Catalog" set its DSN, UID, PWD and DATABASE keys, and non-empty
// user and password arguments (those of Connection.Open) override them all.
// Refuses another provider.
// Unless the user typed the string (typedByUser), it is held to what cannot
// load code, name files or run statements: a driver only by a name the
// driver manager has registered (exactly as registered: never a path or a
// library file), a data source only by a registered name, and only the keys
// with which the named driver chooses a server, port, database, user,
// password, time-outs and harmless behaviour flags (for the SQLite,
// psqlODBC and MariaDB drivers; DSN, DRIVER, UID, PWD and DATABASE for any
// other), some of them only with an empty value or one of a few words. Such
// a string is checked both as composed and split at every ';' (as drivers
// that read no braces split it), and no value of it may carry ';' into the
// ODBC string (the user and password arguments, typed at a login prompt,
// aside). Empty DSN and DRIVER entries are dropped: they name nothing.
// The first form asks the driver manager what it has registered (only for
// a string not typed by the user); the second is told.
bool TranslateToOdbc(const QString& adoConnectionString, const QString& user,
                     const QString& password, bool typedByUser, OdbcConnectRequest& out,
                     QString& error);
bool TranslateToOdbc(const QString& adoConnectionString, const QString& user,
                     const QString& password, bool typedByUser, const OdbcRegistrations& registered,
                     OdbcConnectRequest& out, QString& error);

// The ODBC part of an ADO string as the provider reads it before opening
// (the "Extended Properties" property): the "Extended Properties" value as
// written, followed by the entries OLE DB does not know (DSN=, DRIVER=, UID=,
// ...) that it does not already hold. Fails only on a string that does not
// parse.
bool GetOdbcProviderString(const QString& adoConnectionString, QString& providerString,
                           QString& error);

// The connection string an opened connection reports: "Provider=MSDASQL.1",
// the password (only under Persist Security Info=True), "Persist Security
// Info", "User ID", "Data Source", "Extended Properties" holding the driver's
// completed ODBC string (from which PWD is removed unless the security
// information persists) and "Initial Catalog". Entries without a value are
// left out. The DSN, user and password the driver reports win over the
// request's, since a prompt may have changed them; the request's driver is
// put back when the driver's string names neither a data source nor a
// driver, so that the string opens the connection again.
QString BuildCompletedConnectionString(const OdbcConnectRequest& request,
                                       const QString& odbcOutConnectString);

} // namespace ADODB
