// Unattended command-line runs of the real program, without a display: the
// batch log, the exit status and the refusals, on SQLite and PostgreSQL.
// A run that does not end by itself is killed and fails its test.
#include "platform/ado/Udl.h"
#include "tests/support/PgCluster.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/UnattendedRun.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace
{
using RunResult = testsupport::UnattendedResult;
using testsupport::ReadWholeFile;
using testsupport::RunUnattended;
using testsupport::UnattendedProgramFolder;
using testsupport::WriteWholeFile;

QString MakeHome()
{
    return testsupport::MakeUnattendedHome("batchhome");
}

QString SqliteString(const QString& database, const QString& extra = QString())
{
    return "Provider=MSDASQL;Extended Properties=\"DRIVER={SQLite3};Database=" + database + extra +
           "\"";
}

// Every line of the log ends in CR LF.
bool AllLinesEndInCrLf(const QByteArray& log)
{
    for (qsizetype i = 0; i < log.size(); ++i)
        if (log[i] == '\n' && (i == 0 || log[i - 1] != '\r'))
            return false;
    return true;
}

// Checks the parts of a log every run shares and answers its run records:
// what follows the header.
QString CheckedRecords(const QByteArray& bytes, const QString& home, const QString& secret)
{
    EXPECT_TRUE(AllLinesEndInCrLf(bytes));
    EXPECT_FALSE(bytes.contains(secret.toUtf8())) << "the password reached the log";
    const QString log = QString::fromUtf8(bytes).replace("\r\n", "\n");
    EXPECT_TRUE(QRegularExpression("^\\[Batch Start Date and Time\\]\n[A-Z][a-z]+day, [A-Z][a-z]+ "
                                   "\\d\\d, \\d{4} \\d\\d:\\d\\d:\\d\\d\\.\\d{3}\n\n")
                    .match(log)
                    .hasMatch())
        << log.toStdString();
    EXPECT_TRUE(log.contains("[Working Folder]\n" + home + "/work\n\n")) << log.toStdString();
    EXPECT_TRUE(log.contains("[Module File Name]\n" + UnattendedProgramFolder() + "/OVADO61\n\n"));
    EXPECT_TRUE(log.endsWith("// _EOF")) << log.toStdString();
    const qsizetype commandLine = log.indexOf("[Command Line]\n");
    EXPECT_GE(commandLine, 0);
    const qsizetype records = log.indexOf("\n\n", commandLine) + 2;
    return log.mid(records, log.size() - records - 7);
}
} // namespace

class BatchRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(UnattendedProgramFolder().isEmpty()) << "OV_PROGRAM_DIR is not set";
        home = MakeHome();
        database = home + "/batch.db";
    }

    QString home;
    QString database;
};

// Three batches, the middle one failing: the first runs, the run stops at
// the second, the log tells it and the program ends with status 1.
TEST_F(BatchRunTest, AFailingBatchEndsTheRunLogsItAndExitsWithOne)
{
    WriteWholeFile(home + "/work/three.sql",
                   "CREATE TABLE t(a INTEGER)\nGO\nSELECT * FROM nosuch\nGO\n"
                   "INSERT INTO t VALUES(3)\nGO\n");
    const RunResult run = RunUnattended(
        home, {"-c", SqliteString(database, ";PWD=Sesame-41"), "-e", "three.sql", "-g", "run.log"});
    ASSERT_TRUE(run.finished) << "the run did not end by itself";
    EXPECT_EQ(run.exitCode, 1) << run.standardError.toStdString();

    const QByteArray bytes = ReadWholeFile(home + "/work/run.log");
    const QString log = QString::fromUtf8(bytes).replace("\r\n", "\n");
    EXPECT_TRUE(log.contains("[Command Line]\n-c \"Provider=MSDASQL;Extended "
                             "Properties=\"\"DRIVER={SQLite3};Database=" +
                             database + ";PWD=\"\"\" -e \"three.sql\" -g \"" + home +
                             "/work/run.log\" \n\n"))
        << log.toStdString();
    const QString records = CheckedRecords(bytes, home, "Sesame-41");
    EXPECT_TRUE(records.startsWith("[" + home +
                                   "/work/three.sql]\nQuery batch completed with "
                                   "errors\n\n[0 row(s) affected]\n\n"))
        << records.toStdString();
    EXPECT_TRUE(records.contains("no such table: nosuch")) << records.toStdString();
    // The third batch never ran.
    EXPECT_FALSE(records.contains("[1 row(s) affected]")) << records.toStdString();
    EXPECT_TRUE(QRegularExpression("\nQuery batch completed with errors \\| [^\n]*\\* \\| Exec "
                                   "time: \\d\\d:\\d\\d:\\d\\d\\.\\d{3} \\| Messages\n\n\\*"
                                   "Connection was established with autocommit mode on\\.\n\n$")
                    .match(records)
                    .hasMatch())
        << records.toStdString();

    // Without a log, and without anyone to look at the failed window, the
    // program ends the same way.
    QFile::remove(database);
    const RunResult unlogged =
        RunUnattended(home, {"-c", SqliteString(database), "-e", "three.sql"});
    ASSERT_TRUE(unlogged.finished) << "the run did not end by itself";
    EXPECT_EQ(unlogged.exitCode, 1) << unlogged.standardError.toStdString();
}

TEST_F(BatchRunTest, EveryBatchCompletedEndsWithZeroAndTimeStampsTheLogName)
{
    WriteWholeFile(home + "/work/a.sql",
                   "CREATE TABLE t(a INTEGER)\nGO\nINSERT INTO t VALUES(1)\nGO\n");
    WriteWholeFile(home + "/work/b.sql", "SELECT 1\nGO\n");
    const RunResult run =
        RunUnattended(home, {"-c", SqliteString(database), "-e", " a.sql || b.sql |", "-g",
                             home + "/logs/day.log", "-t"});
    ASSERT_TRUE(run.finished) << "the run did not end by itself";
    EXPECT_EQ(run.exitCode, 0) << run.standardError.toStdString();
    // A run that went well says nothing on standard error, not even the
    // offscreen platform's remarks about window sizes.
    EXPECT_EQ(run.standardError, QByteArray()) << run.standardError.toStdString();
    // The folder of the log is made; the name carries the start time.
    const QStringList logs = QDir(home + "/logs").entryList(QDir::Files);
    ASSERT_EQ(logs.size(), 1);
    EXPECT_TRUE(QRegularExpression("^day_\\d{4}-\\d\\d-\\d\\d-\\d\\d-\\d\\d-\\d\\d-\\d{3}\\.log$")
                    .match(logs[0])
                    .hasMatch())
        << logs[0].toStdString();
    const QByteArray bytes = ReadWholeFile(home + "/logs/" + logs[0]);
    const QString records = CheckedRecords(bytes, home, "no password here");
    const QString log = QString::fromUtf8(bytes).replace("\r\n", "\n");
    EXPECT_TRUE(log.contains("-g \"" + home + "/logs/day.log\" -t\n\n")) << log.toStdString();
    // One record per window, each of a run that completed.
    EXPECT_EQ(records.count("Query batch completed"), 4) << records.toStdString();
    EXPECT_EQ(records.count("with errors"), 0) << records.toStdString();
    EXPECT_TRUE(records.contains("[" + home + "/work/a.sql]\n"));
    EXPECT_TRUE(records.contains("[" + home + "/work/b.sql]\n"));
}

// Refused command lines end at once with status 2 and the reason and usage
// on standard error; no display and no dialog holds them.
TEST_F(BatchRunTest, RefusedCommandLinesEndWithTwoAndTellWhyOnStandardError)
{
    WriteWholeFile(home + "/work/a.sql", "SELECT 1\n");
    const struct
    {
        QStringList arguments;
        QString reason;
    } cases[] = {
        {{"-c", SqliteString(database), "-e", "a.sql", "-x"}, "-x\nUnknown switch."},
        {{"-c", SqliteString(database), "-o", "out.csv"},
         "Without -e or -i the program opens windows for a user; no display is available."},
        {{"-c", SqliteString(database), "-i", "a.sql", "-o", "out.xls"},
         "-o <output file>\nInvalid parameter value.\n\n'" + home +
             "/work/out.xls'\nMissing or invalid file extension."},
        {{"-c", SqliteString(database), "-i", "a.sql", "-o", "out.csv", "-d", ";,"},
         "-d <delimiter>\nInvalid parameter value.\n\n;,\nCannot contain mixed characters."},
        {{"-c", SqliteString(database), "-e", "a.sql", "-i", "a.sql", "-o", "out.csv"},
         "-i <input file>\nCannot be combined with -e <file list to load and execute "
         "separated by pipe (|)>."},
        {{"-c", SqliteString(database), "-f", "a.sql"},
         "Without -e or -i the program opens windows for a user; no display is available."},
        {{"-c", SqliteString(database), "-i", "a.sql", "-o", "out.csv", "-q"},
         "-q <auto-publish flag>\nPublishing shows the output to a user; no display is "
         "available."},
        {{"-c", SqliteString(database), "-e", "a.sql", "-g", "bad:name.log"},
         "-g <log file>\nInvalid parameter value."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const RunResult run = RunUnattended(home, c.arguments);
        ASSERT_TRUE(run.finished) << "the program did not end by itself";
        EXPECT_EQ(run.exitCode, 2);
        const QString error = QString::fromLocal8Bit(run.standardError);
        EXPECT_TRUE(error.contains(c.reason)) << error.toStdString();
    }
    EXPECT_FALSE(QFile::exists(database)) << "nothing was to connect";
}

// A connection that cannot be made ends the run with status 1: into the log
// when there is one, else onto standard error.
TEST_F(BatchRunTest, AFailedConnectionEndsWithOne)
{
    WriteWholeFile(home + "/work/a.sql", "SELECT 1\n");
    const QString unreachable = SqliteString(home + "/no/such/folder/x.db", ";PWD=Hidden-9");
    const RunResult logged =
        RunUnattended(home, {"-c", unreachable, "-e", "a.sql", "-g", "fail.log"});
    ASSERT_TRUE(logged.finished) << "the run did not end by itself";
    EXPECT_EQ(logged.exitCode, 1);
    const QByteArray bytes = ReadWholeFile(home + "/work/fail.log");
    const QString records = CheckedRecords(bytes, home, "Hidden-9");
    EXPECT_TRUE(records.startsWith("[Exception(s)]\n")) << records.toStdString();

    const RunResult shown = RunUnattended(home, {"-c", unreachable, "-e", "a.sql"});
    ASSERT_TRUE(shown.finished) << "the run did not end by itself";
    EXPECT_EQ(shown.exitCode, 1);
    EXPECT_FALSE(shown.standardError.isEmpty());
    EXPECT_FALSE(shown.standardError.contains("Hidden-9"));
}

// The same three batches against PostgreSQL, one statement each.
TEST_F(BatchRunTest, PostgresRunStopsAtTheFailingBatchAndExitsWithOne)
{
    OV_REQUIRE_PG_CLUSTER();
    const QString connection = "Provider=MSDASQL;Extended Properties=\"" +
                               testsupport::PgCluster::Shared().ConnectionString() + "\"";
    WriteWholeFile(home + "/work/pg.sql",
                   "CREATE TEMPORARY TABLE b1(a integer)\nGO\nSELECT * FROM no_such_relation\nGO\n"
                   "INSERT INTO b1 VALUES(3)\nGO\n");
    const RunResult run = RunUnattended(home, {"-c", connection, "-e", "pg.sql", "-g", "pg.log"});
    ASSERT_TRUE(run.finished) << "the run did not end by itself";
    EXPECT_EQ(run.exitCode, 1) << run.standardError.toStdString();
    const QString records =
        CheckedRecords(ReadWholeFile(home + "/work/pg.log"), home, "no password");
    EXPECT_TRUE(records.startsWith("[" + home + "/work/pg.sql]\nQuery batch completed with errors"))
        << records.toStdString();
    EXPECT_TRUE(records.contains("no_such_relation")) << records.toStdString();
    EXPECT_FALSE(records.contains("[1 row(s) affected]")) << records.toStdString();
}

// A connection kept in a data link file: the run connects through it; a
// file that cannot be read ends the run with status 1 and the reason logged.
TEST_F(BatchRunTest, ADataLinkFileCarriesTheConnection)
{
    const QString udl = home + "/work/private.udl";
    QString error;
    ASSERT_TRUE(ADODB::WriteUdlFile(udl, SqliteString(database), error)) << error.toStdString();
    QFile::setPermissions(udl, QFile::ReadOwner | QFile::WriteOwner);
    WriteWholeFile(home + "/work/a.sql", "CREATE TABLE t(a INTEGER)\nGO\n");
    const RunResult run =
        RunUnattended(home, {"-c", "FILE NAME=" + udl, "-e", "a.sql", "-g", "udl.log"});
    ASSERT_TRUE(run.finished) << "the run did not end by itself";
    EXPECT_EQ(run.exitCode, 0) << run.standardError.toStdString();
    const QString records =
        CheckedRecords(ReadWholeFile(home + "/work/udl.log"), home, "no password");
    EXPECT_TRUE(records.startsWith("[" + home + "/work/a.sql]\nQuery batch completed\n\n"))
        << records.toStdString();
    EXPECT_TRUE(QFile::exists(database));
    // A batch run saves no settings: the file joins no recently used list.
    EXPECT_FALSE(ReadWholeFile(home + "/config/Velkora/registry.reg").contains("private.udl"));

    const RunResult missing = RunUnattended(
        home, {"-c", "FILE NAME=" + home + "/work/none.udl", "-e", "a.sql", "-g", "none.log"});
    ASSERT_TRUE(missing.finished) << "the run did not end by itself";
    EXPECT_EQ(missing.exitCode, 1);
    const QString failure =
        CheckedRecords(ReadWholeFile(home + "/work/none.log"), home, "no password");
    EXPECT_EQ(failure, "[Exception(s)]\n'" + home +
                           "/work/none.udl'\nCannot open file. File not found.\n\n");
}
