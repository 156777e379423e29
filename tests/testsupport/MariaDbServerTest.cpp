/*
 * Checks over a real connection that the shared MariaDB server offers the expected database,
 * account and character set, and that it listens on its Unix socket alone.
 */
#include "tests/support/MariaDbServer.h"
#include "tests/support/OdbcFixture.h"

#include <gtest/gtest.h>

#include <cstdio>

using testsupport::MariaDbServer;
using testsupport::OdbcFixture;
using testsupport::QueryScalar;

namespace
{
TEST(MariaDbServerTest, AnswersThroughTheMariaDbDriverOnItsSocketOnly)
{
    OdbcFixture odbc;
    // Checked first, so that a broken ODBC set-up is reported as such and not as a failed query.
    ASSERT_TRUE(odbc.IsReady()) << odbc.ErrorText().toStdString();
    OV_REQUIRE_MARIADB_SERVER();
    const MariaDbServer& server = MariaDbServer::Shared();
    std::printf("MariaDB server started in %lld ms\n",
                static_cast<long long>(server.StartMilliseconds()));
    const QString connection = server.ConnectionString();
    EXPECT_EQ(QueryScalar(connection, "SELECT DATABASE()"), "ovtest");
    // With networking skipped the server takes no TCP connections, which leaves the socket
    // compared next as the way in.
    EXPECT_EQ(QueryScalar(connection, "SELECT @@skip_networking"), "1");
    EXPECT_EQ(QueryScalar(connection, "SELECT @@socket"), server.SocketPath());
    EXPECT_EQ(QueryScalar(connection, "SELECT @@character_set_database"), "utf8mb4");
    EXPECT_EQ(QueryScalar(connection, "SELECT CURRENT_USER()"), "root@localhost");
    // Non-ASCII text makes the round trip through the driver and the server.
    EXPECT_EQ(QueryScalar(connection, QStringLiteral("SELECT CONCAT('ü表', 'ß')")),
              QStringLiteral("ü表ß"));
}
} // namespace
