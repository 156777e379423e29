#include "tests/support/MariaDbServer.h"
#include "tests/support/OdbcFixture.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <cstdlib>

using testsupport::MariaDbServer;
using testsupport::OdbcFixture;
using testsupport::ProcessIsAlive;
using testsupport::QueryScalar;

namespace
{
// What a child test process reports about the server it started.
struct ChildReport
{
    QString folder;
    pid_t server = 0;
    QString testHome;
};

const char kReportVariable[] = "OV_MARIADB_CHILD_REPORT";
const char kEndVariable[] = "OV_MARIADB_CHILD_END";

bool RunChild(const QString& end, ChildReport& report, QString& error)
{
    const QString reportPath = testsupport::MakeTempFolder("mariadb-child") + "/report.txt";
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kReportVariable, reportPath);
    environment.insert(kEndVariable, end);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_also_run_disabled_tests",
                 "--gtest_filter=MariaDbServerChild.DISABLED_StartsServerThenEnds"});
    if (!child.waitForFinished(120000) || child.exitStatus() != QProcess::NormalExit ||
        child.exitCode() != 0)
    {
        error = "child test process failed:\n" + QString::fromLocal8Bit(child.readAll());
        return false;
    }
    QFile file(reportPath);
    if (!file.open(QIODevice::ReadOnly))
    {
        error = "child wrote no report:\n" + QString::fromLocal8Bit(child.readAll());
        return false;
    }
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    if (lines.size() < 3)
    {
        error = "short child report";
        return false;
    }
    report = {lines[0], pid_t(lines[1].toLong()), lines[2]};
    return true;
}

TEST(MariaDbServerTest, AnswersThroughTheMariaDbDriverOnItsSocketOnly)
{
    OdbcFixture odbc;
    ASSERT_TRUE(odbc.IsReady()) << odbc.ErrorText().toStdString();
    OV_REQUIRE_MARIADB_SERVER();
    const MariaDbServer& server = MariaDbServer::Shared();
    std::printf("MariaDB server started in %lld ms\n",
                static_cast<long long>(server.StartMilliseconds()));
    const QString connection = server.ConnectionString();
    EXPECT_EQ(QueryScalar(connection, "SELECT DATABASE()"), "ovtest");
    EXPECT_EQ(QueryScalar(connection, "SELECT @@skip_networking"), "1");
    EXPECT_EQ(QueryScalar(connection, "SELECT @@socket"), server.SocketPath());
    EXPECT_EQ(QueryScalar(connection, "SELECT @@character_set_database"), "utf8mb4");
    EXPECT_EQ(QueryScalar(connection, "SELECT CURRENT_USER()"), "root@localhost");
    // Non-ASCII text makes the round trip through the driver and the server.
    EXPECT_EQ(QueryScalar(connection, QStringLiteral("SELECT CONCAT('ü表', 'ß')")),
              QStringLiteral("ü表ß"));
}

TEST(MariaDbServerLifetime, ServerIsRemovedWhenItsProcessEnds)
{
    OV_REQUIRE_MARIADB_SERVER();
    ChildReport report;
    QString error;
    ASSERT_TRUE(RunChild("exit", report, error)) << error.toStdString();
    ASSERT_GT(report.server, 0);
    EXPECT_FALSE(QDir(report.folder).exists()) << report.folder.toStdString();
    EXPECT_FALSE(ProcessIsAlive(report.server));
}

TEST(MariaDbServerLifetime, ServerOfCrashedProcessIsRemovedByTheNext)
{
    OV_REQUIRE_MARIADB_SERVER();
    ChildReport report;
    QString error;
    ASSERT_TRUE(RunChild("crash", report, error)) << error.toStdString();
    // The crashed child could not clean up its own test home either.
    QDir(report.testHome).removeRecursively();
    ASSERT_TRUE(QDir(report.folder).exists()) << report.folder.toStdString();
    ASSERT_TRUE(ProcessIsAlive(report.server));

    // Test programs running beside this one sweep stale servers too and may
    // be removing this one at the same moment: it is gone once that removal
    // has ended.
    MariaDbServer::RemoveStaleServers();
    QElapsedTimer timer;
    timer.start();
    while ((QDir(report.folder).exists() || ProcessIsAlive(report.server)) &&
           timer.elapsed() < 30000)
        QThread::msleep(20);
    EXPECT_FALSE(QDir(report.folder).exists()) << report.folder.toStdString();
    EXPECT_FALSE(ProcessIsAlive(report.server));
    EXPECT_TRUE(MariaDbServer::Shared().IsRunning());
    OdbcFixture odbc;
    ASSERT_TRUE(odbc.IsReady()) << odbc.ErrorText().toStdString();
    EXPECT_EQ(QueryScalar(MariaDbServer::Shared().ConnectionString(), "SELECT 3"), "3");
}

// Run only as the child process of the lifetime tests above: starts a
// server, reports it, then ends normally or as if it had crashed.
TEST(MariaDbServerChild, DISABLED_StartsServerThenEnds)
{
    const QString reportPath = qEnvironmentVariable(kReportVariable);
    if (reportPath.isEmpty())
        GTEST_SKIP() << "runs only as the child of the MariaDbServerLifetime tests";
    OV_REQUIRE_MARIADB_SERVER();
    const MariaDbServer& server = MariaDbServer::Shared();
    QFile report(reportPath);
    ASSERT_TRUE(report.open(QIODevice::WriteOnly));
    report.write(server.Folder().toUtf8() + "\n" +
                 QByteArray::number(qint64(server.ServerProcessId())) + "\n" +
                 testsupport::TestHome().toUtf8() + "\n");
    report.close();
    if (qEnvironmentVariable(kEndVariable) == "crash")
        std::_Exit(0);
}
} // namespace
