/*
 * The helpers share one cluster, so SQL sent here meets the same server as the windows under test.
 */
#include "tests/querywindow/CloseTestSupport.h"

#include "tests/support/OdbcFixture.h"
#include "tests/support/PgCluster.h"

namespace testsupport
{

QString PgWindowConnectionString()
{
    return QStringLiteral("Provider=MSDASQL;Extended Properties=\"") +
           PgCluster::Shared().ConnectionString() + u'"';
}

QString PgScalar(const QString& sql)
{
    return QueryScalar(PgCluster::Shared().ConnectionString(), sql);
}

void PgRun(const QString& sql)
{
    QString value;
    QString error;
    TryQueryScalar(PgCluster::Shared().ConnectionString(), sql, value, error);
}

int PgTerminateOtherSessions()
{
    bool ok = false;
    // Leaving out pg_backend_pid() keeps the session that runs this query alive to return the
    // count.
    const int count = PgScalar(QStringLiteral("SELECT count(pg_terminate_backend(pid)) FROM "
                                              "pg_stat_activity WHERE datname = current_database() "
                                              "AND pid <> pg_backend_pid()"))
                          .toInt(&ok);
    // A null or non-numeric answer leaves ok false, so failure stays distinct from 0.
    return ok ? count : -1;
}

} // namespace testsupport
