#include "tests/display/DisplayOdbc.h"

#include "tests/support/OdbcFixture.h"
#include "tests/support/PgCluster.h"

namespace displaytest
{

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
