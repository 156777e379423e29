// Unattended command-line runs of the real program where nobody is there to
// help: a signal that stops a run, failures told on standard error without a
// log, a log another run holds, connection strings nobody typed (a data link
// file's), and output or log files that are symbolic links.
#include "platform/ado/Udl.h"
#include "tests/support/ClientCsv.h"
#include "tests/support/HoldingProxy.h"
#include "tests/support/MariaDbServer.h"
#include "tests/support/PgCluster.h"
#include "tests/support/SilentServer.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/UnattendedRun.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using RunResult = testsupport::UnattendedResult;
using testsupport::ReadWholeFile;
using testsupport::RunUnattended;
using testsupport::UnattendedProgramFolder;
using testsupport::WriteWholeFile;

QString SqliteString(const QString& database, const QString& extra = QString())
{
    return "Provider=MSDASQL;Extended Properties=\"DRIVER={SQLite3};Database=" + database + extra +
           "\"";
}

QString PostgresString()
{
    return "Provider=MSDASQL;Extended Properties=\"" +
           testsupport::PgCluster::Shared().ConnectionString() + "\"";
}

QString LogText(const QString& path)
{
    return QString::fromUtf8(ReadWholeFile(path)).replace("\r\n", "\n");
}

// Waits until the count the query answers on the server is above zero (true),
// or the program has ended, or half a minute has passed.
bool WaitForServerCount(const QString& countQuery, testsupport::SpawnedProcess& program)
{
    QElapsedTimer waited;
    waited.start();
    while (program.IsRunning() && waited.elapsed() < 30000)
    {
        const std::vector<testsupport::CsvRow> rows = testsupport::PsqlCsv(countQuery);
        if (rows.size() == 2 && rows[1].size() == 1 && rows[1][0] && *rows[1][0] != "0")
            return true;
        QThread::msleep(50);
    }
    return false;
}

// Waits until the server runs a statement holding `text` for another
// session, or the program has ended; true in the first case.
bool WaitForServerStatement(const QString& text, testsupport::SpawnedProcess& program)
{
    return WaitForServerCount(
        "SELECT count(*) FROM pg_stat_activity WHERE pid <> pg_backend_pid() AND state = "
        "'active' AND query LIKE " +
            testsupport::SqlTextLiteral("%" + text + "%"),
        program);
}
} // namespace

class UnattendedSafetyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(UnattendedProgramFolder().isEmpty()) << "OV_PROGRAM_DIR is not set";
        home = testsupport::MakeUnattendedHome("safehome");
        database = home + "/safe.db";
    }

    QString home;
    QString database;
};

// SIGTERM, SIGINT or SIGHUP (a closed terminal) while a batch runs cancels
// it without the question a close would ask, and the program ends with status 1 long before the
// minute the batch would take; the log, or without one standard error, says
// what stopped it, and the cancelled run still has its record.
TEST_F(UnattendedSafetyTest, ASignalCancelsTheRunningBatchAndEndsTheRunWithOne)
{
    OV_REQUIRE_PG_CLUSTER();
    WriteWholeFile(home + "/work/sleep.sql", "SELECT pg_sleep(60)\nGO\n");
    const struct
    {
        int signalNumber;
        const char* name;
        bool logged;
    } cases[] = {{SIGTERM, "SIGTERM", true}, {SIGINT, "SIGINT", false}, {SIGHUP, "SIGHUP", true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const QString logPath = home + "/work/" + c.name + ".log";
        QStringList arguments{"-c", PostgresString(), "-e", "sleep.sql"};
        if (c.logged)
            arguments << "-g" << logPath;
        testsupport::SpawnedProcess program;
        ASSERT_TRUE(testsupport::StartUnattended(program, home, arguments));
        ASSERT_TRUE(WaitForServerStatement("pg_sleep(60)", program))
            << "the batch never ran: " << program.ReadAllStandardError().toStdString();
        ::kill(static_cast<pid_t>(program.ProcessId()), c.signalNumber);
        // Generous against the 60 s the batch would take.
        const RunResult run = testsupport::FinishUnattended(program, 20000);
        ASSERT_TRUE(run.finished) << "the program ran on after the signal";
        EXPECT_TRUE(run.exitedNormally);
        EXPECT_EQ(run.exitCode, 1) << run.standardError.toStdString();
        const QString reason = QStringLiteral("The run was stopped by the signal %1; running query "
                                              "batches were canceled.")
                                   .arg(c.name);
        EXPECT_TRUE(QString::fromLocal8Bit(run.standardError).contains(reason))
            << run.standardError.toStdString();
        if (c.logged)
        {
            const QString log = LogText(logPath);
            EXPECT_TRUE(log.contains("[Exception(s)]\n" + reason + "\n\n")) << log.toStdString();
            EXPECT_TRUE(log.contains("[" + home + "/work/sleep.sql]\nQuery batch canceled\n\n"))
                << log.toStdString();
            EXPECT_TRUE(log.endsWith("// _EOF")) << log.toStdString();
        }
    }
}

// A signal while the connect waits for a server that never answers ends
// the attempt at once, not at the driver's login time-out (a minute here):
// the log, or without one standard error, says which signal stopped the
// run, and the run ends with status 1.
TEST_F(UnattendedSafetyTest, ASignalDuringAConnectThatNeverAnswersEndsTheRunWithOne)
{
    WriteWholeFile(home + "/work/a.sql", "SELECT 1\nGO\n");
    const struct
    {
        int signalNumber;
        const char* name;
        bool logged;
    } cases[] = {{SIGTERM, "SIGTERM", true}, {SIGINT, "SIGINT", false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A server of its own, so that a client in its backlog is this run's.
        const testsupport::SilentServer server;
        ASSERT_NE(server.Port(), 0);
        const QString hanging =
            QStringLiteral(
                "Provider=MSDASQL;Connect Timeout=60;Extended Properties=\"Driver={PostgreSQL "
                "Unicode};Servername=127.0.0.1;Port=%1;Database=db;UID=u;PWD=p\"")
                .arg(server.Port());
        const QString logPath = home + "/work/hang-" + c.name + ".log";
        QStringList arguments{"-c", hanging, "-e", "a.sql"};
        if (c.logged)
            arguments << "-g" << logPath;
        testsupport::SpawnedProcess program;
        ASSERT_TRUE(testsupport::StartUnattended(program, home, arguments));
        ASSERT_TRUE(server.WaitForClient(30000))
            << "the program never connected: " << program.ReadAllStandardError().toStdString();
        ::kill(static_cast<pid_t>(program.ProcessId()), c.signalNumber);
        // Generous, and well below the login time-out.
        const RunResult run = testsupport::FinishUnattended(program, 30000);
        ASSERT_TRUE(run.finished) << "the program waited for the server after the signal";
        EXPECT_TRUE(run.exitedNormally);
        EXPECT_EQ(run.exitCode, 1) << run.standardError.toStdString();
        const QString reason = QStringLiteral("The run was stopped by the signal %1; running query "
                                              "batches were canceled.")
                                   .arg(c.name);
        EXPECT_TRUE(QString::fromLocal8Bit(run.standardError).contains(reason))
            << run.standardError.toStdString();
        if (c.logged)
        {
            const QString log = LogText(logPath);
            EXPECT_TRUE(log.contains("[Exception(s)]\n" + reason + "\n\n")) << log.toStdString();
            EXPECT_TRUE(log.contains("[Exception(s)]\nOperation was canceled."))
                << log.toStdString();
            EXPECT_TRUE(log.endsWith("// _EOF")) << log.toStdString();
        }
    }
}

// Without -g a failing run still tells why, on standard error: a failed
// batch of -e and of -i with its file's name, and a data link file that
// cannot be read.
TEST_F(UnattendedSafetyTest, FailuresAreToldOnStandardErrorWithoutALog)
{
    WriteWholeFile(home + "/work/bad.sql", "SELECT 1\nGO\nSELECT * FROM nosuch\nGO\n");
    const struct
    {
        QStringList arguments;
        QStringList told;
    } cases[] = {
        {{"-c", SqliteString(database), "-e", "bad.sql"},
         {"[" + home + "/work/bad.sql]\nQuery batch completed with errors",
          "no such table: nosuch"}},
        {{"-c", SqliteString(database), "-i", "bad.sql", "-o", "out.csv"},
         {"[" + home + "/work/bad.sql]\nQuery batch completed with errors",
          "no such table: nosuch"}},
        {{"-c", "FILE NAME=" + home + "/work/none.udl", "-e", "bad.sql"},
         {"'" + home + "/work/none.udl'\nCannot open file. File not found."}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const RunResult run = RunUnattended(home, c.arguments);
        ASSERT_TRUE(run.finished) << "the run did not end by itself";
        EXPECT_EQ(run.exitCode, 1);
        const QString error = QString::fromLocal8Bit(run.standardError);
        for (const QString& text : c.told)
            EXPECT_TRUE(error.contains(text)) << error.toStdString();
    }
}

// A failed window's record is told on standard error once, with a log and
// without one.
TEST_F(UnattendedSafetyTest, AFailedWindowsRecordReachesStandardErrorOnce)
{
    WriteWholeFile(home + "/work/bad.sql", "SELECT * FROM nosuch\nGO\n");
    const QString record = "[" + home + "/work/bad.sql]\nQuery batch completed with errors";
    for (const bool logged : {false, true})
    {
        SCOPED_TRACE(logged ? "with -g" : "without -g");
        QStringList arguments{"-c", SqliteString(database), "-e", "bad.sql"};
        if (logged)
            arguments << "-g" << home + "/work/bad.log";
        const RunResult run = RunUnattended(home, arguments);
        ASSERT_TRUE(run.finished) << "the run did not end by itself";
        EXPECT_EQ(run.exitCode, 1);
        const QString error = QString::fromLocal8Bit(run.standardError);
        EXPECT_EQ(error.count(record), 1) << error.toStdString();
        if (logged)
        {
            EXPECT_EQ(LogText(home + "/work/bad.log").count(record), 1);
        }
    }
}

// A run refused because another run holds the log (here the test holds its
// lock as a run does) leaves that log exactly as it was.
TEST_F(UnattendedSafetyTest, ARunRefusedForALogInUseLeavesThatLogWhole)
{
    WriteWholeFile(home + "/work/a.sql", "SELECT 1\nGO\n");
    const QString logPath = home + "/work/shared.log";
    const QByteArray firstRun = "[Batch Start Date and Time]\r\nthe first run's records\r\n";
    WriteWholeFile(logPath, firstRun);
    const int fd = ::open(QFile::encodeName(logPath).constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    const RunResult run =
        RunUnattended(home, {"-c", SqliteString(database), "-e", "a.sql", "-g", logPath});
    ::close(fd);
    ASSERT_TRUE(run.finished) << "the run did not end by itself";
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(QString::fromLocal8Bit(run.standardError).contains("'" + logPath + "'\n"))
        << run.standardError.toStdString();
    EXPECT_EQ(ReadWholeFile(logPath), firstRun);
    EXPECT_FALSE(QFile::exists(database)) << "the refused run connected";
}

// What a data link file holds was not typed by the user: keys that load
// code or name files are refused as through the data-link route, also
// hidden in a braced value that a driver reading no braces splits, and the
// driver is never asked (the database file is not made).
TEST_F(UnattendedSafetyTest, ADataLinkFileMayNotLoadCode)
{
    WriteWholeFile(home + "/work/a.sql", "SELECT 1\nGO\n");
    const QString library = home + "/work/planted.so";
    const struct
    {
        QString extra;
    } cases[] = {
        {";LoadExt=" + library},
        {";Timeout={;LoadExt=" + library + ";}"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.extra.toStdString());
        const QString udl = home + "/work/link.udl";
        QString error;
        ASSERT_TRUE(ADODB::WriteUdlFile(udl, SqliteString(database, c.extra), error))
            << error.toStdString();
        const RunResult run = RunUnattended(
            home, {"-c", "FILE NAME=" + udl, "-e", "a.sql", "-g", home + "/work/udl.log"});
        ASSERT_TRUE(run.finished) << "the run did not end by itself";
        EXPECT_EQ(run.exitCode, 1) << run.standardError.toStdString();
        const QString log = LogText(home + "/work/udl.log");
        EXPECT_TRUE(log.contains("\"LoadExt\", which is accepted only in a connection string "
                                 "typed by the user."))
            << log.toStdString();
        EXPECT_FALSE(QFile::exists(database)) << "the driver was asked to load the library";
    }
}

// A connection typed on the command line that fails is retried as not
// typed; what is reported is why the connection failed, not that the retry
// refused a key only typing may use.
TEST_F(UnattendedSafetyTest, AFailedTypedConnectionReportsItsOwnError)
{
    WriteWholeFile(home + "/work/a.sql", "SELECT 1\nGO\n");
    const QString unreachable = home + "/no/such/folder/x.db";
    const RunResult run =
        RunUnattended(home, {"-c", SqliteString(unreachable, ";LoadExt=" + home + "/work/none.so"),
                             "-e", "a.sql"});
    ASSERT_TRUE(run.finished) << "the run did not end by itself";
    EXPECT_EQ(run.exitCode, 1);
    const QString error = QString::fromLocal8Bit(run.standardError);
    EXPECT_FALSE(error.contains("typed by the user")) << error.toStdString();
    EXPECT_TRUE(error.contains("[SQLite]connect failed")) << error.toStdString();
}

// An output or log file that is a symbolic link, to a file or to nothing,
// is refused with status 1 before anything runs: the link stays, and what
// it points at is neither written nor made.
TEST_F(UnattendedSafetyTest, OutputAndLogFilesThatAreLinksAreRefused)
{
    WriteWholeFile(home + "/work/one.sql", "SELECT 1 AS a\nGO\n");
    const QString elsewhere = home + "/elsewhere";
    QDir().mkpath(elsewhere);
    const QByteArray kept = "not to be overwritten\n";
    WriteWholeFile(elsewhere + "/existing.txt", kept);
    const struct
    {
        const char* linkName;
        const char* target;
        bool asLog;
    } cases[] = {
        {"out.csv", "existing.txt", false},
        {"dangling.csv", "made.csv", false},
        {"run.log", "existing.txt", true},
        {"dangling.log", "made.log", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.linkName);
        const QString link = home + "/work/" + c.linkName;
        const QString target = elsewhere + "/" + c.target;
        ASSERT_TRUE(QFile::link(target, link));
        QStringList arguments{"-c", SqliteString(database), "-i", "one.sql", "-o"};
        arguments << (c.asLog ? home + "/work/result.csv" : link);
        if (c.asLog)
            arguments << "-g" << link;
        const RunResult run = RunUnattended(home, arguments);
        ASSERT_TRUE(run.finished) << "the run did not end by itself";
        EXPECT_EQ(run.exitCode, 1) << run.standardError.toStdString();
        EXPECT_TRUE(QString::fromLocal8Bit(run.standardError)
                        .contains("'" + link + "'\nThe file is a symbolic link."))
            << run.standardError.toStdString();
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        EXPECT_EQ(ReadWholeFile(elsewhere + "/existing.txt"), kept);
        EXPECT_FALSE(QFile::exists(elsewhere + "/made.csv"));
        EXPECT_FALSE(QFile::exists(elsewhere + "/made.log"));
        EXPECT_FALSE(QFile::exists(database)) << "the refused run connected";
    }
}

// A link or a named pipe put where the output goes while the batch runs
// (after the start's check) is refused when the result set's turn comes:
// the batch fails with status 1, what the link points at is not written,
// and the run does not wait for a reader of the pipe. The batch waits on a
// table lock the test holds until the file is in place.
TEST_F(UnattendedSafetyTest, AnOutputFileThatBecomesALinkOrAPipeDuringTheRunIsRefused)
{
    OV_REQUIRE_PG_CLUSTER();
    const testsupport::PgCluster& cluster = testsupport::PgCluster::Shared();
    const struct
    {
        const char* name;
        bool bPipe;
        const char* reason;
    } cases[] = {
        {"a symbolic link", false, "The file is a symbolic link."},
        {"a named pipe", true, "The file is a named pipe, not a regular file."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const QString table =
            QStringLiteral("link_gate_%1").arg(QCoreApplication::applicationPid());
        testsupport::RunPsqlScript("CREATE TABLE " + table + "(a integer); INSERT INTO " + table +
                                   " VALUES (7);");
        testsupport::SpawnedProcess gate;
        ASSERT_TRUE(gate.Start("psql", {"-X", "-q", "-h", cluster.SocketFolder(), "-p",
                                        QString::number(cluster.Port()), "-U", cluster.User(), "-d",
                                        cluster.Database(), "-v", "ON_ERROR_STOP=1"}));
        gate.Write(("BEGIN;\nLOCK TABLE " + table + " IN ACCESS EXCLUSIVE MODE;\n").toUtf8());
        ASSERT_TRUE(gate.WaitForInputWritten(10000));
        ASSERT_TRUE(WaitForServerCount("SELECT count(*) FROM pg_locks l JOIN pg_class c ON c.oid = "
                                       "l.relation WHERE l.granted AND l.mode = "
                                       "'AccessExclusiveLock' AND c.relname = " +
                                           testsupport::SqlTextLiteral(table),
                                       gate))
            << gate.ReadAllStandardError().toStdString();

        WriteWholeFile(home + "/work/gated.sql", ("SELECT a FROM " + table + "\nGO\n").toUtf8());
        const QString output = home + "/work/gated.csv";
        QFile::remove(output);
        const QString elsewhere = home + "/elsewhere.txt";
        const QByteArray kept = "not to be overwritten\n";
        WriteWholeFile(elsewhere, kept);
        testsupport::SpawnedProcess program;
        ASSERT_TRUE(testsupport::StartUnattended(
            program, home, {"-c", PostgresString(), "-i", "gated.sql", "-o", output}));
        const bool waiting = WaitForServerStatement("FROM " + table, program);
        if (waiting)
        {
            if (c.bPipe)
                EXPECT_EQ(::mkfifo(QFile::encodeName(output).constData(), 0600), 0);
            else
                QFile::link(elsewhere, output);
        }
        gate.Write("COMMIT;\n\\q\n");
        gate.WaitForInputWritten(10000);
        gate.CloseInput();
        gate.WaitForFinished(10000);
        const RunResult run = testsupport::FinishUnattended(program, 60000);
        testsupport::RunPsqlScript("DROP TABLE " + table + ";");
        ASSERT_TRUE(waiting) << "the batch never ran: " << run.standardError.toStdString();
        ASSERT_TRUE(run.finished) << "the run did not end by itself";
        EXPECT_EQ(run.exitCode, 1) << run.standardError.toStdString();
        EXPECT_TRUE(
            QString::fromLocal8Bit(run.standardError).contains("'" + output + "'\n" + c.reason))
            << run.standardError.toStdString();
        EXPECT_EQ(QFileInfo(output).isSymLink(), !c.bPipe);
        EXPECT_EQ(ReadWholeFile(elsewhere), kept);
        QFile::remove(output);
    }
}

// A database driver that never gives back the rollback at the end of an
// autocommit-off run (here the server's answer to psqlODBC's ROLLBACK never
// comes) cannot keep the run alive: without a signal the run gives the
// rollback up after 30 seconds, and a signal ends it 4 seconds after it
// came; either way the log says why and ends with its end record, the exit
// status is 1, and nothing was committed.
TEST_F(UnattendedSafetyTest, ARollbackThatNeverReturnsCannotKeepTheRunAlive)
{
    OV_REQUIRE_PG_CLUSTER();
    testsupport::WriteAutocommitOffSettings(home);
    const testsupport::PgCluster& cluster = testsupport::PgCluster::Shared();
    const QString table = QStringLiteral("held_%1").arg(QCoreApplication::applicationPid());
    testsupport::RunPsqlScript("CREATE TABLE " + table + "(a integer);");
    WriteWholeFile(home + "/work/held.sql",
                   ("INSERT INTO " + table + " VALUES (1)\nGO\n").toUtf8());
    const struct
    {
        const char* name;
        int signalNumber; // 0: none
        int endsWithinMilliseconds;
        QString told;
    } cases[] = {
        {"no signal", 0, 120000,
         "Autocommit is off and nobody can answer whether to commit: the database driver did "
         "not finish the rollback within 30 seconds; the run was ended without it, and the "
         "transaction ends uncommitted when the connection closes."},
        // Generous against the 4 seconds, well below the rollback's 30.
        {"SIGTERM", SIGTERM, 20000,
         "The run did not end within 4 seconds of the signal; it was ended while it waited for "
         "the database driver's rollback."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const QString proxyFolder = testsupport::MakeTempFolder("pgheld");
        const testsupport::HoldingProxy proxy(
            proxyFolder, cluster.Port(),
            cluster.ServerSocket(),
            "ROLLBACK");
        ASSERT_TRUE(proxy.Listening());
        const QString connection =
            cluster.AdoConnectionStringAt(proxyFolder);
        const QString logPath = home + "/work/held.log";
        testsupport::SpawnedProcess program;
        ASSERT_TRUE(testsupport::StartUnattended(
            program, home, {"-c", connection, "-e", "held.sql", "-g", logPath}));
        QElapsedTimer waited;
        waited.start();
        while (!proxy.Holding() && program.IsRunning() && waited.elapsed() < 60000)
            QThread::msleep(20);
        ASSERT_TRUE(proxy.Holding())
            << "the rollback never came: " << program.ReadAllStandardError().toStdString();
        if (c.signalNumber != 0)
            ::kill(static_cast<pid_t>(program.ProcessId()), c.signalNumber);
        const RunResult run = testsupport::FinishUnattended(program, c.endsWithinMilliseconds);
        ASSERT_TRUE(run.finished) << "the run waited for the driver";
        EXPECT_TRUE(run.exitedNormally);
        EXPECT_EQ(run.exitCode, 1) << run.standardError.toStdString();
        EXPECT_TRUE(QString::fromLocal8Bit(run.standardError).contains(c.told))
            << run.standardError.toStdString();
        const QString log = LogText(logPath);
        EXPECT_TRUE(log.contains(c.told + "\n\n")) << log.toStdString();
        EXPECT_TRUE(log.endsWith("// _EOF")) << log.toStdString();
        if (c.signalNumber != 0)
        {
            EXPECT_TRUE(log.contains("[Exception(s)]\nThe run was stopped by the signal SIGTERM; "
                                     "running query batches were canceled.\n\n"))
                << log.toStdString();
        }
    }
    const std::vector<testsupport::CsvRow> rows =
        testsupport::PsqlCsv("SELECT count(*) FROM " + table + ";");
    testsupport::RunPsqlScript("DROP TABLE " + table + ";");
    ASSERT_EQ(rows.size(), 2u);
    ASSERT_TRUE(rows[1][0]);
    EXPECT_EQ(*rows[1][0], "0") << "the insert was committed";
}

// A signal while a statement runs on a server that stopped (SIGSTOP: the
// statement's call, and the cancel's, never return) ends the run 4 seconds
// later all the same, logged, with status 1.
TEST_F(UnattendedSafetyTest, ASignalEndsARunWhoseStatementNeverReturns)
{
    OV_REQUIRE_PG_CLUSTER();
    WriteWholeFile(home + "/work/stall.sql", "SELECT pg_sleep(30)\nGO\n");
    const QString logPath = home + "/work/stall.log";
    testsupport::SpawnedProcess program;
    ASSERT_TRUE(testsupport::StartUnattended(
        program, home, {"-c", PostgresString(), "-e", "stall.sql", "-g", logPath}));
    ASSERT_TRUE(WaitForServerStatement("pg_sleep(30)", program))
        << "the batch never ran: " << program.ReadAllStandardError().toStdString();
    const std::vector<testsupport::CsvRow> backends = testsupport::PsqlCsv(
        "SELECT pid FROM pg_stat_activity WHERE pid <> pg_backend_pid() AND query LIKE "
        "'%pg_sleep(30)%' AND query NOT LIKE '%pg_stat_activity%'");
    ASSERT_EQ(backends.size(), 2u);
    ASSERT_TRUE(backends[1][0]);
    const pid_t backend = static_cast<pid_t>(backends[1][0]->toInt());
    ASSERT_EQ(::kill(backend, SIGSTOP), 0);
    ::kill(static_cast<pid_t>(program.ProcessId()), SIGTERM);
    // Generous against the 4 seconds, and below the 30 the statement takes.
    const RunResult run = testsupport::FinishUnattended(program, 20000);
    ::kill(backend, SIGCONT);
    ASSERT_TRUE(run.finished) << "the run waited for the stopped server";
    EXPECT_TRUE(run.exitedNormally);
    EXPECT_EQ(run.exitCode, 1) << run.standardError.toStdString();
    const QString log = LogText(logPath);
    EXPECT_TRUE(log.contains("[Exception(s)]\nThe run was stopped by the signal SIGTERM; running "
                             "query batches were canceled.\n\n"))
        << log.toStdString();
    EXPECT_TRUE(log.endsWith("// _EOF")) << log.toStdString();
}

// MariaDB with autocommit off and two statements in one batch: the driver
// keeps a lock of its own after the failed batch and its rollback never
// returns; the run still ends, with status 1 and a whole log.
TEST_F(UnattendedSafetyTest, AMariaDbRollbackThatNeverReturnsEndsTheRun)
{
    OV_REQUIRE_MARIADB_SERVER();
    testsupport::WriteAutocommitOffSettings(home);
    WriteWholeFile(home + "/work/two.sql", "SELECT 1;\nSELECT 2;\n");
    const QString logPath = home + "/work/two.log";
    testsupport::SpawnedProcess program;
    ASSERT_TRUE(testsupport::StartUnattended(
        program, home,
        {"-c", testsupport::MariaDbServer::Shared().AdoConnectionString(), "-e", "two.sql", "-g",
         logPath}));
    // Generous against the rollback's 30 seconds.
    const RunResult run = testsupport::FinishUnattended(program, 120000);
    ASSERT_TRUE(run.finished) << "the run waited for the driver";
    EXPECT_TRUE(run.exitedNormally);
    EXPECT_EQ(run.exitCode, 1) << run.standardError.toStdString();
    EXPECT_TRUE(LogText(logPath).endsWith("// _EOF")) << LogText(logPath).toStdString();
}

namespace
{
// A server that accepts the connection and then says nothing cannot keep an
// unattended run alive: the connection's login time-out (3 seconds here)
// bounds the whole connect, not the driver's TCP connect alone, for every
// driver; the run ends with status 1 and a message naming the time-out.
TEST_F(UnattendedSafetyTest, AServerThatAcceptsAndSaysNothingEndsTheRunAtTheLoginTimeOut)
{
    WriteWholeFile(home + "/work/a.sql", "SELECT 1\nGO\n");
    const struct
    {
        const char* name;
        const char* driverPart;
        bool logged;
    } cases[] = {
        {"MariaDB with a log", "Driver={MariaDB Unicode};Server=127.0.0.1;Port=%1;UID=u;PWD=p",
         true},
        {"MariaDB", "Driver={MariaDB Unicode};Server=127.0.0.1;Port=%1;UID=u;PWD=p", false},
        {"PostgreSQL with a log",
         "Driver={PostgreSQL Unicode};Servername=127.0.0.1;Port=%1;Database=db;UID=u;PWD=p", true},
    };
    const QString told =
        QStringLiteral("The login time-out of 3 seconds expired before the server completed the "
                       "login.");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const testsupport::SilentServer server;
        ASSERT_NE(server.Port(), 0);
        const QString connection = "Provider=MSDASQL;Connect Timeout=3;Extended Properties=\"" +
                                   QString::fromLatin1(c.driverPart).arg(server.Port()) + "\"";
        const QString logPath = home + "/work/silent.log";
        QFile::remove(logPath);
        QStringList arguments{"-c", connection, "-e", "a.sql"};
        if (c.logged)
            arguments << "-g" << logPath;
        QElapsedTimer clock;
        clock.start();
        testsupport::SpawnedProcess program;
        ASSERT_TRUE(testsupport::StartUnattended(program, home, arguments));
        // The time-out and 5 seconds more (the program's own start counted).
        const RunResult run = testsupport::FinishUnattended(program, 8000);
        ASSERT_TRUE(run.finished) << "the run waited past its login time-out";
        EXPECT_LE(clock.elapsed(), 8000);
        EXPECT_TRUE(run.exitedNormally);
        EXPECT_EQ(run.exitCode, 1) << run.standardError.toStdString();
        if (c.logged)
        {
            const QString log = LogText(logPath);
            EXPECT_TRUE(log.contains(told)) << log.toStdString();
            EXPECT_TRUE(log.endsWith("// _EOF")) << log.toStdString();
        }
        else
        {
            EXPECT_TRUE(QString::fromLocal8Bit(run.standardError).contains(told))
                << run.standardError.toStdString();
        }
    }
}

// A server that completes the login and then falls silent cannot keep an
// unattended run alive either: the program's own queries after the login
// (the identifier length the literals ask for; the asynchronous probe's
// statement, cancelled before it exists, never reaches the server) are
// bounded by the same login time-out (3 seconds here). The run ends with status 1 and the
// program's message in its log, however the driver waits.
TEST_F(UnattendedSafetyTest, AServerSilentAfterTheLoginEndsTheRunAtTheLoginTimeOut)
{
    OV_REQUIRE_PG_CLUSTER();
    const testsupport::PgCluster& cluster = testsupport::PgCluster::Shared();
    WriteWholeFile(home + "/work/one.sql", "SELECT 1\nGO\n");
    const struct
    {
        const char* name;
        const char* held;
    } cases[] = {
        {"the identifier length", "max_identifier_length"},
    };
    const QString told =
        QStringLiteral("The login time-out of 3 seconds expired before the server answered the "
                       "program's own queries after the login.");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const QString proxyFolder = testsupport::MakeTempFolder("pgsilent");
        const testsupport::HoldingProxy proxy(
            proxyFolder, cluster.Port(),
            cluster.ServerSocket(), c.held,
            true, testsupport::HoldingProxy::Holds::AnyMessage);
        ASSERT_TRUE(proxy.Listening());
        const QString connection =
            QStringLiteral("Connect Timeout=3;") + cluster.AdoConnectionStringAt(proxyFolder);
        const QString logPath = home + "/work/run.log";
        QFile::remove(logPath);
        QElapsedTimer clock;
        clock.start();
        testsupport::SpawnedProcess program;
        ASSERT_TRUE(testsupport::StartUnattended(
            program, home, {"-c", connection, "-e", "one.sql", "-g", logPath}));
        // The time-out and 5 seconds more (the program's own start counted).
        const RunResult run = testsupport::FinishUnattended(program, 8000);
        ASSERT_TRUE(run.finished) << "the run waited past its login time-out";
        EXPECT_LE(clock.elapsed(), 8000);
        EXPECT_TRUE(proxy.Holding()) << "the query never came";
        EXPECT_TRUE(run.exitedNormally);
        EXPECT_EQ(run.exitCode, 1) << run.standardError.toStdString();
        const QString log = LogText(logPath);
        EXPECT_TRUE(log.contains(told)) << log.toStdString();
        EXPECT_TRUE(log.endsWith("// _EOF")) << log.toStdString();
    }
}

// The queries the program makes on its own account in a run without a
// display cannot keep the run alive: a server that never answers the list
// of its databases asked at the connect, or the current database asked
// after a batch, holds neither (the proxy holds whichever message carries
// the text; nobody sees the answers, so they are not asked). The run ends
// with status 0 and its log; a signal 4 seconds late would say what waited.
TEST_F(UnattendedSafetyTest, TheProgramsOwnQueriesCannotHoldARunWithoutADisplay)
{
    OV_REQUIRE_PG_CLUSTER();
    const testsupport::PgCluster& cluster = testsupport::PgCluster::Shared();
    WriteWholeFile(home + "/work/own.sql", "SELECT 1\nGO\nSELECT 2\nGO\n");
    const struct
    {
        const char* name;
        const char* held;
        bool logged;
    } cases[] = {
        {"database list, with a log", "FROM pg_catalog.pg_database", true},
        {"database list", "FROM pg_catalog.pg_database", false},
        {"current database, with a log", "CURRENT_DATABASE()", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const QString proxyFolder = testsupport::MakeTempFolder("pgown");
        const testsupport::HoldingProxy proxy(
            proxyFolder, cluster.Port(),
            cluster.ServerSocket(), c.held,
            true, testsupport::HoldingProxy::Holds::AnyMessage);
        ASSERT_TRUE(proxy.Listening());
        const QString connection =
            cluster.AdoConnectionStringAt(proxyFolder);
        const QString logPath = home + "/work/own.log";
        QFile::remove(logPath);
        QStringList arguments{"-c", connection, "-e", "own.sql"};
        if (c.logged)
            arguments << "-g" << logPath;
        testsupport::SpawnedProcess program;
        ASSERT_TRUE(testsupport::StartUnattended(program, home, arguments));
        const RunResult run = testsupport::FinishUnattended(program, 30000);
        ASSERT_TRUE(run.finished) << "the run waited for the program's own query";
        EXPECT_FALSE(proxy.Holding()) << "the program asked what nobody sees";
        EXPECT_TRUE(run.exitedNormally);
        EXPECT_EQ(run.exitCode, 0) << run.standardError.toStdString();
        if (c.logged)
        {
            EXPECT_TRUE(LogText(logPath).endsWith("// _EOF"));
        }
    }
}
} // namespace
