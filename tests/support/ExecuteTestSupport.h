// ODBC set-up for the tests that run SQL in query windows, kept apart from
// them: the driver manager's headers and the COM types the windows use
// cannot meet in one source file. Test main thread only; nothing here throws.
#pragma once

#include <QString>
#include <QStringList>

#include <memory>

namespace testsupport
{
class OdbcFixture;

// An ODBC fixture with one SQLite data source (see OdbcFixture).
class ExecuteOdbcFixture
{
public:
    ExecuteOdbcFixture(const QString& dsn, const QStringList& setupSql);
    ~ExecuteOdbcFixture();

    bool IsReady() const;
    QString ErrorText() const;
    // The SQLite file behind the data source.
    QString DatabasePath() const;

private:
    std::unique_ptr<OdbcFixture> m_fixture;
};

// The ADO string of a DSN-less login to the shared test server.
QString PgAdoConnectionString();

} // namespace testsupport
