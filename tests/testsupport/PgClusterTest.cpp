#include "tests/support/PgCluster.h"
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

using testsupport::OdbcConnection;
using testsupport::OdbcFixture;
using testsupport::OdbcStatement;
using testsupport::PgCluster;
using testsupport::ProcessIsAlive;

namespace
{
// The cluster's data source and the driver manager set up around it.
class PgClusterTest : public testing::Test
{
protected:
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

    OdbcFixture m_odbc;
    OdbcConnection m_connection;
};

// What a child test process reports about the cluster it started.
struct ChildReport
{
    QString folder;
    pid_t postmaster = 0;
    QString testHome;
};

const char kReportVariable[] = "OV_PG_CHILD_REPORT";
const char kEndVariable[] = "OV_PG_CHILD_END";

bool RunChild(const QString& end, ChildReport& report, QString& error)
{
    const QString reportPath = testsupport::MakeTempFolder("pg-child") + "/report.txt";
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kReportVariable, reportPath);
    environment.insert(kEndVariable, end);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_also_run_disabled_tests",
                 "--gtest_filter=PgClusterChild.DISABLED_StartsClusterThenEnds"});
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

TEST(PgClusterLifetime, ClusterIsRemovedWhenItsProcessEnds)
{
    OV_REQUIRE_PG_CLUSTER();
    ChildReport report;
    QString error;
    ASSERT_TRUE(RunChild("exit", report, error)) << error.toStdString();
    EXPECT_FALSE(QDir(report.folder).exists()) << report.folder.toStdString();
    EXPECT_FALSE(ProcessIsAlive(report.postmaster));
}

TEST(PgClusterLifetime, ClusterOfCrashedProcessIsRemovedByTheNext)
{
    OV_REQUIRE_PG_CLUSTER();
    ChildReport report;
    QString error;
    ASSERT_TRUE(RunChild("crash", report, error)) << error.toStdString();
    // The crashed child could not clean up its own test home either.
    QDir(report.testHome).removeRecursively();
    ASSERT_TRUE(QDir(report.folder).exists()) << report.folder.toStdString();
    ASSERT_TRUE(ProcessIsAlive(report.postmaster));

    // Test programs running beside this one sweep stale clusters too and may
    // be removing this one at the same moment: the sweep counts it either
    // way, and it is gone once that removal has ended.
    PgCluster::RemoveStaleClusters();
    QElapsedTimer timer;
    timer.start();
    while ((QDir(report.folder).exists() || ProcessIsAlive(report.postmaster)) &&
           timer.elapsed() < 10000)
        QThread::msleep(20);
    EXPECT_FALSE(QDir(report.folder).exists()) << report.folder.toStdString();
    EXPECT_FALSE(ProcessIsAlive(report.postmaster));
    EXPECT_TRUE(PgCluster::Shared().IsRunning());
    EXPECT_EQ(testsupport::QueryScalar(PgCluster::Shared().ConnectionString(), "SELECT 3"), "3");
}

// Run only as the child process of the lifetime tests above: starts a
// cluster, reports it, then ends normally or as if it had crashed.
TEST(PgClusterChild, DISABLED_StartsClusterThenEnds)
{
    const QString reportPath = qEnvironmentVariable(kReportVariable);
    if (reportPath.isEmpty())
        GTEST_SKIP() << "runs only as the child of the PgClusterLifetime tests";
    OV_REQUIRE_PG_CLUSTER();
    const PgCluster& cluster = PgCluster::Shared();
    QFile pidFile(cluster.DataFolder() + "/postmaster.pid");
    ASSERT_TRUE(pidFile.open(QIODevice::ReadOnly));
    const QByteArray postmaster = pidFile.readLine().trimmed();
    QFile report(reportPath);
    ASSERT_TRUE(report.open(QIODevice::WriteOnly));
    report.write(cluster.SocketFolder().toUtf8() + "\n" + postmaster + "\n" +
                 testsupport::TestHome().toUtf8() + "\n");
    report.close();
    if (qEnvironmentVariable(kEndVariable) == "crash")
        std::_Exit(0);
}
