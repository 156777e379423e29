#include "tests/support/ExecuteTestSupport.h"

#include "tests/support/OdbcFixture.h"
#include "tests/support/PgCluster.h"

namespace testsupport
{

ExecuteOdbcFixture::ExecuteOdbcFixture(const QString& dsn, const QStringList& setupSql)
    : m_fixture(std::make_unique<OdbcFixture>(dsn, setupSql))
{
}

ExecuteOdbcFixture::~ExecuteOdbcFixture() = default;

bool ExecuteOdbcFixture::IsReady() const
{
    return m_fixture->IsReady();
}

QString ExecuteOdbcFixture::ErrorText() const
{
    return m_fixture->ErrorText();
}

QString ExecuteOdbcFixture::DatabasePath() const
{
    return m_fixture->DatabasePath();
}

QString PgAdoConnectionString()
{
    return QStringLiteral("Provider=MSDASQL;Extended Properties=\"") +
           PgCluster::Shared().ConnectionString() + u'"';
}

} // namespace testsupport
