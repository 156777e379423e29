/*
 * Checks over ODBC that a shared PostgreSQL cluster answers to a connection string and a DSN,
 * gives one result set per batched statement and delivers a notice as a diagnostic. SetUp readies
 * the driver manager, registers the DSN and opens a connection; the tests run statements on it or
 * query by connection string.
 */
#include "tests/support/PgCluster.h"
#include "tests/support/OdbcFixture.h"

#include <gtest/gtest.h>

using testsupport::OdbcConnection;
using testsupport::OdbcFixture;
using testsupport::OdbcStatement;
using testsupport::PgCluster;

namespace
{
// The cluster's data source and the driver manager set up around it.
class PgClusterTest : public testing::Test
{
protected:
    // Each failed ASSERT ends SetUp, and GoogleTest then skips the test body, so the bodies can
    // rely on an open connection.
    void SetUp() override
    {
        ASSERT_TRUE(m_odbc.IsReady()) << m_odbc.ErrorText().toStdString();
        OV_REQUIRE_PG_CLUSTER();
        QString error;
        ASSERT_TRUE(m_odbc.AddPostgresDsn("OvPg", PgCluster::Shared(), error))
            << error.toStdString();
        ASSERT_TRUE(m_connection.Connect(PgCluster::Shared().ConnectionString(), error))
            << error.toStdString();
    }

    // Declared before m_connection, so it is destroyed after it and the connection ends while the
    // ODBC setup still exists.
    OdbcFixture m_odbc;
    OdbcConnection m_connection;
};
} // namespace

TEST_F(PgClusterTest, VersionAnswersByConnectionStringAndDsn)
{
    RecordProperty("StartMilliseconds", int(PgCluster::Shared().StartMilliseconds()));
    for (const QString& connection : {PgCluster::Shared().ConnectionString(), QString("DSN=OvPg")})
    {
        const QString version = testsupport::QueryScalar(connection, "SELECT version()");
        EXPECT_TRUE(version.startsWith("PostgreSQL 15.")) << version.toStdString();
    }
}

TEST_F(PgClusterTest, BatchReturnsOneResultSetPerStatement)
{
    OdbcStatement statement(m_connection);
    ASSERT_TRUE(SQL_SUCCEEDED(statement.ExecDirect("SELECT 1; SELECT 2")))
        << statement.DiagnosticText().toStdString();
    QStringList results;
    SQLRETURN more = SQL_SUCCESS;
    // Two passes collect "1" and "2"; the second MoreResults then gives SQL_NO_DATA, which
    // SQL_SUCCEEDED rejects.
    while (SQL_SUCCEEDED(more))
    {
        QStringList rows;
        while (SQL_SUCCEEDED(statement.Fetch()))
        {
            QString value;
            QString error;
            ASSERT_TRUE(statement.GetText(1, value, error)) << error.toStdString();
            rows << value;
        }
        results << rows.join(',');
        more = statement.MoreResults();
    }
    // An error would end the loop too, so the code tells the two apart.
    EXPECT_EQ(more, SQL_NO_DATA);
    EXPECT_EQ(results, QStringList({"1", "2"}));
}

TEST_F(PgClusterTest, NoticeArrivesAsInformationalDiagnostic)
{
    OdbcStatement statement(m_connection);
    EXPECT_EQ(statement.ExecDirect("DO $$ BEGIN RAISE NOTICE 'hello'; END $$"),
              SQL_SUCCESS_WITH_INFO);
    const std::vector<testsupport::OdbcDiagnostic> records = statement.Diagnostics();
    ASSERT_EQ(records.size(), 1u) << statement.DiagnosticText().toStdString();
    EXPECT_TRUE(records[0].message.contains("hello")) << records[0].message.toStdString();
}
