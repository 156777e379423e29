// The lifetime of both throwaway servers, the PostgreSQL cluster and the
// MariaDB server: a child test process starts one and ends normally, which
// removes it, or as if it had crashed, which leaves it for the next process's
// sweep.
#include "tests/support/MariaDbServer.h"
#include "tests/support/OdbcFixture.h"
#include "tests/support/PgCluster.h"
#include "tests/support/SpawnedProcess.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QThread>

#include <cstdlib>

using testsupport::MariaDbServer;
using testsupport::OdbcFixture;
using testsupport::PgCluster;
using testsupport::ProcessIsAlive;

namespace
{
// What the tests need of each server.
struct PgClusterKind
{
    static constexpr const char* kName = "PgCluster";
    static PgCluster& Shared() { return PgCluster::Shared(); }
    static void RemoveStale() { PgCluster::RemoveStaleClusters(); }
    static QString Folder() { return Shared().SocketFolder(); }
    // The postmaster, from its pid file; 0 when unreadable.
    static pid_t ServerProcessId()
    {
        QFile pidFile(Shared().DataFolder() + "/postmaster.pid");
        return pidFile.open(QIODevice::ReadOnly) ? pid_t(pidFile.readLine().trimmed().toLong()) : 0;
    }
};

struct MariaDbServerKind
{
    static constexpr const char* kName = "MariaDbServer";
    static MariaDbServer& Shared() { return MariaDbServer::Shared(); }
    static void RemoveStale() { MariaDbServer::RemoveStaleServers(); }
    static QString Folder() { return Shared().Folder(); }
    static pid_t ServerProcessId() { return Shared().ServerProcessId(); }
};

struct KindName
{
    template <typename Kind> static std::string GetName(int) { return Kind::kName; }
};

using Kinds = testing::Types<PgClusterKind, MariaDbServerKind>;

// What a child test process reports about the server it started.
struct ChildReport
{
    QString folder;
    pid_t server = 0;
    QString testHome;
};

const char kReportVariable[] = "OV_SERVER_CHILD_REPORT";
const char kEndVariable[] = "OV_SERVER_CHILD_END";

template <typename Kind> bool RunChild(const QString& end, ChildReport& report, QString& error)
{
    const QString reportPath = testsupport::MakeTempFolder("server-child") + "/report.txt";
    testsupport::SpawnedProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kReportVariable, reportPath);
    environment.insert(kEndVariable, end);
    child.SetEnvironment(environment);
    child.SetMergedChannels(true);
    const bool bStarted = child.Start(
        QCoreApplication::applicationFilePath(),
        {"--gtest_also_run_disabled_tests",
         QStringLiteral("--gtest_filter=ThrowawayServerChild/%1.DISABLED_StartsServerThenEnds")
             .arg(QString::fromLatin1(Kind::kName))});
    if (!bStarted || !child.WaitForFinished(120000) || !child.ExitedNormally() ||
        child.ExitCode() != 0)
    {
        error = "child test process failed:\n" + QString::fromLocal8Bit(child.ReadAll());
        return false;
    }
    QFile file(reportPath);
    if (!file.open(QIODevice::ReadOnly))
    {
        error = "child wrote no report:\n" + QString::fromLocal8Bit(child.ReadAll());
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

template <typename Kind> class ThrowawayServerLifetime : public testing::Test
{
};
TYPED_TEST_SUITE(ThrowawayServerLifetime, Kinds, KindName);

TYPED_TEST(ThrowawayServerLifetime, ServerIsRemovedWhenItsProcessEnds)
{
    OV_REQUIRE_RUNNING_SERVER(TypeParam::Shared());
    ChildReport report;
    QString error;
    ASSERT_TRUE(RunChild<TypeParam>("exit", report, error)) << error.toStdString();
    ASSERT_GT(report.server, 0);
    EXPECT_FALSE(QDir(report.folder).exists()) << report.folder.toStdString();
    EXPECT_FALSE(ProcessIsAlive(report.server));
}

TYPED_TEST(ThrowawayServerLifetime, ServerOfCrashedProcessIsRemovedByTheNext)
{
    OV_REQUIRE_RUNNING_SERVER(TypeParam::Shared());
    ChildReport report;
    QString error;
    ASSERT_TRUE(RunChild<TypeParam>("crash", report, error)) << error.toStdString();
    // The crashed child could not clean up its own test home either.
    QDir(report.testHome).removeRecursively();
    ASSERT_TRUE(QDir(report.folder).exists()) << report.folder.toStdString();
    ASSERT_TRUE(ProcessIsAlive(report.server));

    // Test programs running beside this one sweep stale servers too and may
    // be removing this one at the same moment: it is gone once that removal
    // has ended.
    TypeParam::RemoveStale();
    QElapsedTimer timer;
    timer.start();
    while ((QDir(report.folder).exists() || ProcessIsAlive(report.server)) &&
           timer.elapsed() < 30000)
        QThread::msleep(20);
    EXPECT_FALSE(QDir(report.folder).exists()) << report.folder.toStdString();
    EXPECT_FALSE(ProcessIsAlive(report.server));
    EXPECT_TRUE(TypeParam::Shared().IsRunning());
    OdbcFixture odbc;
    ASSERT_TRUE(odbc.IsReady()) << odbc.ErrorText().toStdString();
    EXPECT_EQ(testsupport::QueryScalar(TypeParam::Shared().ConnectionString(), "SELECT 3"), "3");
}

// Run only as the child process of the lifetime tests above: starts a
// server, reports it, then ends normally or as if it had crashed.
template <typename Kind> class ThrowawayServerChild : public testing::Test
{
};
TYPED_TEST_SUITE(ThrowawayServerChild, Kinds, KindName);

TYPED_TEST(ThrowawayServerChild, DISABLED_StartsServerThenEnds)
{
    const QString reportPath = qEnvironmentVariable(kReportVariable);
    if (reportPath.isEmpty())
        GTEST_SKIP() << "runs only as the child of the ThrowawayServerLifetime tests";
    OV_REQUIRE_RUNNING_SERVER(TypeParam::Shared());
    const pid_t server = TypeParam::ServerProcessId();
    ASSERT_GT(server, 0);
    QFile report(reportPath);
    ASSERT_TRUE(report.open(QIODevice::WriteOnly));
    report.write(TypeParam::Folder().toUtf8() + "\n" + QByteArray::number(qint64(server)) + "\n" +
                 testsupport::TestHome().toUtf8() + "\n");
    report.close();
    if (qEnvironmentVariable(kEndVariable) == "crash")
        std::_Exit(0);
}
} // namespace
