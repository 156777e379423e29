// Shared set-up of the connection, recordset and event tests: a SQLite data
// source with a few rows, the PostgreSQL cluster's data source, and helpers
// that open a connection and read a whole result as values.
#pragma once

// The driver manager's headers declare a ULONG that differs from COM's.
#define ULONG OdbcHeaderULong
#include "tests/support/OdbcFixture.h"
#undef ULONG

#include "platform/ado/Ado.h"
#include "tests/support/PgCluster.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace adotest
{

// The process's SQLite fixture (data source "AdoCore") with table t(id, name).
testsupport::OdbcFixture& Sqlite();

// "DSN=AdoCorePg" on the shared cluster; empty (and the test fails) when it
// cannot be set up. Call after OV_REQUIRE_PG_CLUSTER().
QString PgConnectionString();

// An open connection, or null with a test failure naming the error.
ADODB::ConnectionPtr Open(const QString& connectionString);

// Every row of the recordset from its current position, as values.
std::vector<std::vector<_variant_t>> ReadAll(const ADODB::RecordsetPtr& recordset);

// The description of a _com_error raised by the call, or "" when none was.
template <typename Call> QString ErrorOf(Call call)
{
    try
    {
        call();
    }
    catch (const _com_error& error)
    {
        return error.Description().isEmpty() ? QStringLiteral("(no description)")
                                             : error.Description();
    }
    return {};
}

} // namespace adotest
