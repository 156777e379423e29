// ODBC set-up for the query-window connection tests, kept apart from them:
// the driver manager's headers and the COM types the windows use cannot
// meet in one source file. Test main thread only; nothing here throws.
#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

namespace testsupport
{
class OdbcFixture;

// An ODBC fixture with one SQLite data source (see OdbcFixture).
class ConnectOdbcFixture
{
public:
    ConnectOdbcFixture(const QString& dsn, const QStringList& setupSql);
    ~ConnectOdbcFixture();

    bool IsReady() const;
    QString ErrorText() const;
    // One more SQLite data source on a new database file.
    bool AddSqliteDsn(const QString& dsn, const QStringList& setupSql, QString& error);
    // A data source on the test PostgreSQL server, with the driver's further
    // attributes given.
    bool AddPostgresDsn(const QString& dsn, QString& error,
                        const std::vector<std::pair<QString, QString>>& attributes);

private:
    std::unique_ptr<OdbcFixture> m_fixture;
};

// Sessions of the test server's database other than the asking one; -1 when
// the count could not be read (the running test then fails).
int PgSessionCount();

} // namespace testsupport
