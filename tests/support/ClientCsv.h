// What a database's own command-line client prints for a query in CSV
// (psql --csv on the shared test server, sqlite3 -csv on a database file),
// parsed into fields, and scripts run through those clients, so tests can
// compare fetched values with the clients' own text. Test main thread only;
// a client that fails or is missing fails the running test.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace testsupport
{

// The fields of a line of CSV: none for SQL NULL.
using CsvRow = std::vector<std::optional<QString>>;

// Parses RFC 4180 text; quoted fields may hold separators, quotes and line
// ends. An unquoted field that is nullText is SQL NULL.
std::vector<CsvRow> ParseCsv(const QString& text, const QString& nullText);

// The header line and one line per row of the query, from psql --csv on
// the shared test server.
std::vector<CsvRow> PsqlCsv(const QString& query);
// The same from sqlite3 -csv -header on the database file. sqlite3 quotes
// an empty text, so an empty unquoted field is NULL.
std::vector<CsvRow> Sqlite3Csv(const QString& databasePath, const QString& query);

// Runs an SQL script through psql (stopping at the first error) on the
// shared test server, or through sqlite3 on the database file.
void RunPsqlScript(const QString& script);
// The same through psql running every statement, failing or not.
void RunPsqlScriptPastErrors(const QString& script);
void RunSqlite3Script(const QString& databasePath, const QString& script);
// The same through the mariadb client on the shared MariaDB server's
// database: the rows as its batch mode writes them (tab-separated, the
// header first, NULL for SQL NULL), and a script stopping at the first error.
std::vector<CsvRow> MariaDbCsv(const QString& query);
void RunMariaDbScript(const QString& script);

// What the client prints on standard error for a script run past its
// errors (its notices and errors), as UTF-8 text: psql on the shared test
// server, sqlite3 on the database file.
QString PsqlMessages(const QString& script);
QString Sqlite3Messages(const QString& databasePath, const QString& script);

// The text of a value as an SQL literal, NULL for a null text; the same
// for bytes in PostgreSQL's ('\x..'::bytea) and SQLite's (X'..') spelling.
QString SqlTextLiteral(const QString& text);
QString PgBytesLiteral(const QByteArray& bytes);
QString SqliteBytesLiteral(const QByteArray& bytes);

} // namespace testsupport
