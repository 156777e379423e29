// ODBC set-up of the explorer's window tests, kept apart from them because
// the driver manager's headers and the COM types of the windows cannot meet
// in one source file: a SQLite data source made from statements, and SQL
// run on a connection of its own (to change a schema under an open window,
// or to read the database's own catalog).
// Test main thread only; nothing here throws.
#pragma once

#include <QString>
#include <QStringList>

#include <memory>

namespace testsupport
{
class OdbcFixture;
}

namespace explorertest
{
class SqliteSource
{
public:
    SqliteSource(const QString& dsn, const QStringList& setupSql);
    ~SqliteSource();

    bool IsReady() const;
    QString ErrorText() const;
    QString ConnectionString() const;
    // The database file, for the sqlite3 client.
    QString DatabasePath() const;

private:
    std::unique_ptr<testsupport::OdbcFixture> m_fixture;
};

// Runs each statement on a new ODBC connection (an ODBC connection string);
// false with the diagnostics in error at the first failure.
bool RunStatements(const QString& connectionString, const QStringList& statements, QString& error);

// Every row's first column of the statement's first result, or an error.
bool RunRows(const QString& connectionString, const QString& sql, QStringList& rows,
             QString& error);
} // namespace explorertest
