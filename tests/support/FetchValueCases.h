// The value shapes a block fetch must deliver exactly, shared by the data
// layer's tests and the grid's: text around the bound buffer of a block
// (in bytes of UTF-8 and of UTF-16, with characters of one to four UTF-8
// bytes), NULL and empty values, bytes with zeros, numeric(38,10) at its
// extremes and timestamps with microseconds. The expected text of each
// value is what the database's own client prints (ClientCsv.h).
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace testsupport
{

// Texts of lengths around boundBytes (the bytes of a bound value).
QStringList BoundaryTexts(int boundBytes);

// numeric(38,10) values as SQL literals: the largest and smallest
// magnitudes, negatives, zero, 28 and 29 significant digits (a DECIMAL
// variant holds 28) and NULL.
QStringList ExactNumberLiterals();

// Timestamps with microseconds, at the ends of a day and of the calendar,
// at midnight, and NULL; as SQL literals.
QStringList TimestampLiterals();

// One row of fetch_values; a null text or byte array is SQL NULL.
struct FetchValueRow
{
    int k = 0;
    QString text;
    QByteArray bytes;
    QString number;    // a literal of ExactNumberLiterals()
    QString timestamp; // a literal of TimestampLiterals()
};

// Every value of the lists above at least once, with NULLs and empty
// values in the middle of the result.
std::vector<FetchValueRow> FetchValueRows(int boundBytes);

enum class SqlDialect
{
    PostgreSql,
    Sqlite
};

// Makes the table fetch_values(k integer, t text, b bytea or BLOB,
// n numeric(38,10), ts timestamp) holding the rows, for the database's own
// client to run (RunPsqlScript, RunSqlite3Script).
QString FetchValuesScript(SqlDialect dialect, const std::vector<FetchValueRow>& rows);

} // namespace testsupport
