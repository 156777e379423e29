/*
 * Keeps a test's SQLite data sources in one fixture and runs single PostgreSQL statements, each on
 * a connection of its own.
 */
#include "tests/display/DisplayOdbc.h"

#include "tests/support/OdbcFixture.h"
#include "tests/support/PgCluster.h"

namespace displaytest
{

SqliteSources::SqliteSources() = default;

// Defined here because unique_ptr can delete OdbcFixture only where that type is complete.
SqliteSources::~SqliteSources() = default;

bool SqliteSources::Add(const QString& dsn, const QStringList& setupSql, QString& error)
{
    if (m_fixture)
        return m_fixture->AddSqliteDsn(dsn, setupSql, error);
    // The fixture is kept even when it is not ready, so later calls take the branch above.
    m_fixture = std::make_unique<testsupport::OdbcFixture>(dsn, setupSql);
    error = m_fixture->ErrorText();
    return m_fixture->IsReady();
}

bool RunOnPgCluster(const QString& sql, QString& error)
{
    testsupport::OdbcConnection connection;
    if (!connection.Connect(testsupport::PgCluster::Shared().ConnectionString(), error))
        return false;
    testsupport::OdbcStatement statement(connection);
    if (SQL_SUCCEEDED(statement.ExecDirect(sql)))
        return true;
    error = statement.DiagnosticText();
    return false;
}

} // namespace displaytest
