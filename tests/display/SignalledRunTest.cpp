// A command-line run with a display that a signal stops, with a log or
// without: whoever sent the signal is not there to answer, so nothing is
// asked and nothing is committed, even with autocommit off and work pending.
#include "tests/support/ClientCsv.h"
#include "tests/support/PgCluster.h"
#include "tests/support/SpawnedProcess.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/UnattendedRun.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <csignal>

namespace
{
// Waits until the server runs a statement holding text for another
// session, or the program has ended, or half a minute has passed.
bool WaitForServerStatement(const QString& text, testsupport::SpawnedProcess& program)
{
    QElapsedTimer waited;
    waited.start();
    while (program.IsRunning() && waited.elapsed() < 30000)
    {
        const std::vector<testsupport::CsvRow> rows = testsupport::PsqlCsv(
            "SELECT count(*) FROM pg_stat_activity WHERE pid <> pg_backend_pid() AND state = "
            "'active' AND query LIKE " +
            testsupport::SqlTextLiteral("%" + text + "%"));
        if (rows.size() == 2 && rows[1].size() == 1 && rows[1][0] && *rows[1][0] != "0")
            return true;
        QThread::msleep(50);
    }
    return false;
}
} // namespace

// Autocommit off, a display, with -g and without: SIGTERM while a batch
// runs after an insert ends the program (status 1) without the question
// whether to cancel the running batches and without the commit question;
// standard error (and the log, which ends with its end record) says why,
// and the insert is not kept (read back with psql).
TEST(SignalledRunTest, ASignalEndsARunWithADisplayWithoutAskingAndCommitsNothing)
{
    OV_REQUIRE_PG_CLUSTER();
    ASSERT_FALSE(testsupport::UnattendedProgramFolder().isEmpty()) << "OV_PROGRAM_DIR is not set";
    for (const bool bLogged : {true, false})
    {
        SCOPED_TRACE(bLogged ? "with -g" : "without -g");
        const QString home = testsupport::MakeUnattendedHome("signalled");
        testsupport::WriteAutocommitOffSettings(home);
        const QString table = QStringLiteral("asked_%1").arg(QCoreApplication::applicationPid());
        testsupport::RunPsqlScript("CREATE TABLE " + table + "(a integer);");
        testsupport::WriteWholeFile(
            home + "/work/g1.sql",
            ("INSERT INTO " + table + " VALUES (1)\nGO\nSELECT pg_sleep(60)\nGO\n").toUtf8());
        const QString logPath = home + "/work/run.log";
        QProcessEnvironment env = testsupport::HomeEnvironment(home);
        // The lane's display, as a user's session has one.
        env.remove("QT_QPA_PLATFORM");
        ASSERT_FALSE(env.value("DISPLAY").isEmpty()) << "no display";
        testsupport::SpawnedProcess program;
        program.SetEnvironment(env);
        program.SetWorkingFolder(home + "/work");
        QStringList arguments{"-c",
                              "Provider=MSDASQL;Extended Properties=\"" +
                                  testsupport::PgCluster::Shared().ConnectionString() + "\"",
                              "-e", "g1.sql"};
        if (bLogged)
            arguments << "-g" << logPath;
        ASSERT_TRUE(program.Start(testsupport::UnattendedProgramFolder() + "/OVADO61", arguments));
        const bool ran = WaitForServerStatement("pg_sleep(60)", program);
        if (ran)
            ::kill(static_cast<pid_t>(program.ProcessId()), SIGTERM);
        // Generous against the 4 seconds a signalled run may take, well below
        // the minute of the batch.
        const testsupport::UnattendedResult run = testsupport::FinishUnattended(program, 20000);
        const std::vector<testsupport::CsvRow> rows =
            testsupport::PsqlCsv("SELECT count(*) FROM " + table + ";");
        testsupport::RunPsqlScript("DROP TABLE " + table + ";");
        ASSERT_TRUE(ran) << "the batch never ran: " << run.standardError.toStdString();
        ASSERT_TRUE(run.finished) << "the program waited for an answer after the signal";
        EXPECT_TRUE(run.exitedNormally);
        EXPECT_EQ(run.exitCode, 1) << run.standardError.toStdString();
        const QString reason = QStringLiteral("The run was stopped by the signal SIGTERM; running "
                                              "query batches were canceled.");
        EXPECT_TRUE(QString::fromLocal8Bit(run.standardError).contains(reason))
            << run.standardError.toStdString();
        // Ended by the run itself, not by the guard that ends a run which
        // waits on something after a signal.
        EXPECT_FALSE(
            QString::fromLocal8Bit(run.standardError).contains("The run did not end within"))
            << run.standardError.toStdString();
        if (bLogged)
        {
            const QString log =
                QString::fromUtf8(testsupport::ReadWholeFile(logPath)).replace("\r\n", "\n");
            EXPECT_TRUE(log.contains("[Exception(s)]\n" + reason + "\n\n")) << log.toStdString();
            EXPECT_FALSE(log.contains("Do you want to commit")) << log.toStdString();
            EXPECT_FALSE(log.contains("The run did not end within")) << log.toStdString();
            EXPECT_TRUE(log.endsWith("// _EOF")) << log.toStdString();
        }
        ASSERT_EQ(rows.size(), 2u);
        ASSERT_TRUE(rows[1][0]);
        EXPECT_EQ(*rows[1][0], "0") << "the insert was committed";
    }
}
