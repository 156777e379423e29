// A shown main frame with query windows connected to the SQLite data source
// of the ODBC fixture or to the throwaway PostgreSQL server, and the helpers
// to run SQL in a window and wait for the run's end. Test main thread only.
#pragma once

#include "tests/support/ExecuteTestSupport.h"
#include "tests/support/QueryWindowHost.h"

namespace testsupport
{

// Rows of a recursive count from 1 to n, as SQLite runs it.
inline QString CountTo(int n)
{
    return QStringLiteral("WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c "
                          "WHERE n < %1) SELECT n FROM c")
        .arg(n);
}

class ExecuteWindowTest : public QueryWindowHost
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(odbc.IsReady()) << odbc.ErrorText().toStdString();
        QueryWindowHost::SetUp();
    }

    CChildFrame* OpenWindow(const QString& connectionString)
    {
        return OpenConnectedWindow(connectionString);
    }

    testsupport::ExecuteOdbcFixture odbc{
        QStringLiteral("OvExecute"),
        {QStringLiteral("DROP TABLE IF EXISTS t"),
         QStringLiteral("CREATE TABLE t (id INTEGER, name TEXT)"),
         QStringLiteral("INSERT INTO t VALUES (1, 'one'), (2, NULL), (3, 'three')"),
         QStringLiteral("DROP TABLE IF EXISTS b"), QStringLiteral("CREATE TABLE b (data BLOB)"),
         QStringLiteral("INSERT INTO b VALUES (x'414243'), (x'410042'), (NULL)")}};
};

} // namespace testsupport
