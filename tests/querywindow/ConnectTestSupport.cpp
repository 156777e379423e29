/*
 * Lets the window tests set up ODBC data sources and count server sessions without seeing an ODBC
 * header. The fixture's calls go straight to the OdbcFixture it owns, and PostgreSQL data sources
 * are made on the same shared cluster that the session count asks.
 */
#include "tests/querywindow/ConnectTestSupport.h"

#include "tests/support/OdbcFixture.h"
#include "tests/support/PgCluster.h"

namespace testsupport
{

ConnectOdbcFixture::ConnectOdbcFixture(const QString& dsn, const QStringList& setupSql)
    : m_fixture(std::make_unique<OdbcFixture>(dsn, setupSql))
{
}

// Defaulted here, where OdbcFixture is a complete type; the unique_ptr could not delete it from
// the header's forward declaration.
ConnectOdbcFixture::~ConnectOdbcFixture() = default;

bool ConnectOdbcFixture::IsReady() const
{
    return m_fixture->IsReady();
}

QString ConnectOdbcFixture::ErrorText() const
{
    return m_fixture->ErrorText();
}

bool ConnectOdbcFixture::AddSqliteDsn(const QString& dsn, const QStringList& setupSql,
                                      QString& error)
{
    return m_fixture->AddSqliteDsn(dsn, setupSql, error);
}

bool ConnectOdbcFixture::AddPostgresDsn(const QString& dsn, QString& error,
                                        const std::vector<std::pair<QString, QString>>& attributes)
{
    return m_fixture->AddPostgresDsn(dsn, PgCluster::Shared(), error, attributes);
}

int PgSessionCount()
{
    bool ok = false;
    const int count = QueryScalar(PgCluster::Shared().ConnectionString(),
                                  QStringLiteral("SELECT count(*) FROM pg_stat_activity "
                                                 "WHERE datname = current_database() "
                                                 "AND pid <> pg_backend_pid()"))
                          .toInt(&ok);
    // A failed toInt gives 0, which a test waiting for no sessions would take for success; -1
    // matches no expected count.
    return ok ? count : -1;
}

} // namespace testsupport
