// What the explorer benchmarks share: running a script against their
// throwaway PostgreSQL server and opening a query window connected to it.
#pragma once

#include "bench/QueryWindowBench.h"
#include "bench/fetch/PgServer.h"

#include <QProcess>
#include <QString>
#include <QStringList>

namespace bench
{

// Runs sql through psql (stopping at the first error, its output thrown
// away), with the extra options before it; false with psql's error text.
inline bool RunPsql(const PgServer& server, const QString& sql, QString& error,
                    const QStringList& extra = {})
{
    QProcess psql;
    QStringList args = server.PsqlOptions();
    args << QStringLiteral("-v") << QStringLiteral("ON_ERROR_STOP=1") << QStringLiteral("-q")
         << extra << QStringLiteral("-c") << sql;
    psql.setStandardOutputFile(QProcess::nullDevice());
    psql.start(QStringLiteral("psql"), args);
    if (!psql.waitForFinished(-1) || psql.exitCode() != 0)
    {
        error = QStringLiteral("psql: ") + QString::fromUtf8(psql.readAllStandardError());
        return false;
    }
    return true;
}

// A query window of host connected to the server through the ODBC provider;
// nullptr when it did not connect.
inline CChildFrame* OpenServerWindow(QueryWindowHost& host, const PgServer& server)
{
    return host.OpenConnectedWindow(QStringLiteral("Provider=MSDASQL;Extended Properties=\"") +
                                    server.OdbcConnectString() + u'"');
}

} // namespace bench
