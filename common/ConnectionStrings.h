// The program's rules for reading and rewriting ADO connection strings:
// whether a connection reaches ODBC without a data source name, which data
// source (or data source file) it names, adding the ODBC provider's
// "Extended Properties", and taking every credential out of a string before
// it is shown, listed, logged or kept.
//
// The strings are read with the connection-string grammar of the data layer
// (platform/ado/ConnectionString.h): OLE DB quoting, ODBC braces, keys that
// compare ignoring case, and the ODBC string nested in "Extended
// Properties". A text may also be a plain ODBC connect string, with or
// without a leading "ODBC;". Rewrites change only the entries they concern
// (an entry whose value holds a credential is written afresh, quoted as the
// grammar needs) and keep the others as written; only when a repeated key
// hides a credential in an occurrence that loses is the whole string written
// afresh from its entries.
//
// A credential is an entry whose key is "PWD", ends in "PWD" or ends in
// "Password" (ignoring case), at the top level or inside any value that is
// itself a connection string; the OLE DB switches "Mask Password" and
// "Encrypt Password" are not. A text that reads in neither grammar loses
// everything from the entry holding the first credential-like key on, so a
// password can never survive a string nobody could parse.
//
// A value that is itself a connection string is rewritten level by level,
// and each level quotes the one inside again, which doubles the quotes it
// holds. So a string whose values nest deeper than
// kMaxConnectionStringNesting levels is refused that rewrite: its top-level
// credentials go (or are emptied), and so does every top-level entry whose
// value holds anything that reads as a credential.
//
// Every function is reentrant and keeps no state; any thread may call them.
// None of them throws.
#pragma once

#include <QString>
#include <QStringList>

inline constexpr int kMaxConnectionStringNesting = 4;

// The text without a leading "ODBC;" (any case); any other text unchanged.
QString StripOdbcPrefix(const QString& text);

// The value of the "DSN" key (dsn true) or the "FILEDSN" key (dsn false):
// the top-level entry, else the entry inside "Extended Properties"; empty
// when the string names none or does not read.
QString GetDsnFromConnectionString(const QString& text, bool dsn);

// True for an ADO string of the provider for ODBC drivers (MSDASQL) that
// names a driver and no data source: a non-empty DRIVER, at the top level or
// in "Extended Properties", and no non-empty DSN, FILEDSN or "Data Source".
// A DB2 driver (its name holds "DB2") takes DSN as the database alias, so
// there only FILEDSN makes the string DSN-based. A null or empty text, or one
// that does not read, gives false.
bool IsDsnLessOdbcConnectionString(const QString& text);

// Adds "Extended Properties" holding value (quoted as the grammar needs) to
// an MSDASQL string that has no such entry; any other string stays as it is.
void AppendExtendedProperties(QString& text, const QString& value);

// The string with every credential entry removed, each with one separator.
QString RemoveConnectionStringPassword(const QString& text);

// Three forms of one string:
// - masked: every credential kept with an empty value ("...;Password=;...");
// - stripped: RemoveConnectionStringPassword of the text;
// - password: the login password, the first found of top-level "Password",
//   top-level "PWD", then the same keys inside "Extended Properties"; left as
//   the caller passed it when the string holds none.
// A text that reads in neither grammar gives masked equal to stripped.
void SplitConnectionStringPassword(const QString& text, QString& masked, QString& stripped,
                                   QString& password);

// connectionString with every DATABASE= whose value is current (bare or in
// braces) given name in ODBC braces, '}' doubled, and '"' doubled inside a
// quoted value; false when there was none, and for a name holding ';',
// which no connection string can carry to every driver.
bool ReplaceDatabaseKeyword(const QString& connectionString, const QString& current,
                            const QString& name, QString& output);

// Blanks the DSN= and DBALIAS= values of a DSN-less IBM DB2 string that
// names an alias (and no AUTHENTICATION=SERVER), so the driver asks for
// them; true when the string changed.
bool BlankDb2DsnAndAlias(QString& connectionString);

// True when the string reaches an ODBC data source (DSN= or FILEDSN= in
// what the provider reads as its Extended Properties) through MSDASQL, or
// names a "Data Source=". Matching is case-sensitive.
bool IsMsdasqlDataSourceString(const QString& connectionString);

// The values of the entries that name a file the connection reads or
// writes: a file database ("Database", "DBQ", "Data Source", "Initial File
// Name", "AttachDBFileName"), a data source file ("FILEDSN", "SAVEFILE"), a
// driver's library ("DRIVER", "Setup"), a trace file, SQLite's extension
// libraries ("LoadExt", a list separated by commas), and certificate, key,
// revocation-list and password files ("SSLCERT", "SSLKEY", "SSLCA",
// "SSLCRL", "sslrootcert", "RSAKEY", "SERVERKEY", "TLSPEERFPLIST",
// "passfile"). Read at the top level, inside every value that is itself a
// connection string (to kMaxConnectionStringNesting levels) and inside
// psqlODBC's "pqopt" (blank-separated "key=value" words). Keys compare
// ignoring case; values come as written (a relative path is the driver's
// to resolve), empty ones left out. A text that reads in neither grammar
// gives none.
QStringList ConnectionStringFileNames(const QString& text);
