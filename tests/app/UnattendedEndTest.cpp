// Unattended command-line runs of the real program that must end by
// themselves and tell the truth in their exit status: a run with autocommit
// off, output and log files that are no regular files, a log that cannot be
// written, command lines that are valid though they name switches the run
// does not use, and what a headless run leaves on standard error.
#include "tests/support/ClientCsv.h"
#include "tests/support/MariaDbServer.h"
#include "tests/support/PgCluster.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/UnattendedRun.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
using RunResult = testsupport::UnattendedResult;
using testsupport::ReadWholeFile;
using testsupport::RunUnattended;
using testsupport::UnattendedProgramFolder;
using testsupport::WriteWholeFile;

QString SqliteString(const QString& database)
{
    return "Provider=MSDASQL;Extended Properties=\"DRIVER={SQLite3};Database=" + database + "\"";
}

QString LogText(const QString& path)
{
    return QString::fromUtf8(ReadWholeFile(path)).replace("\r\n", "\n");
}

bool IsNamedPipe(const QString& path)
{
    struct stat status
    {
    };
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISFIFO(status.st_mode);
}

// A socket file at path, bound and kept until the object goes.
class SocketFile
{
public:
    explicit SocketFile(const QString& path)
    {
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        if (m_fd >= 0 && static_cast<std::size_t>(name.size()) < sizeof(address.sun_path))
        {
            std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
            m_bound = ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
        }
    }
    ~SocketFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool Bound() const { return m_bound; }

private:
    int m_fd = -1;
    bool m_bound = false;
};
} // namespace

class UnattendedEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(UnattendedProgramFolder().isEmpty()) << "OV_PROGRAM_DIR is not set";
        // A short path: a socket's name must fit in its address.
        home = testsupport::MakeUnattendedHome("end");
        database = home + "/end.db";
    }

    QString home;
    QString database;
};

// With autocommit off nobody can answer whether to commit, so the run
// neither hangs on the question nor keeps the work: the transaction is
// rolled back, the log and standard error say so, and the exit status is 3.
// The table is read back with sqlite3.
TEST_F(UnattendedEndTest, AutocommitOffRollsBackTheWorkAndEndsTheRunWithThree)
{
    testsupport::WriteAutocommitOffSettings(home);
    testsupport::RunSqlite3Script(database, "CREATE TABLE t(a integer);");
    WriteWholeFile(home + "/work/add.sql", "INSERT INTO t VALUES (7);\nSELECT a FROM t;\n");
    const struct
    {
        const char* name;
        QStringList arguments;
    } cases[] = {
        {"-e", {"-e", "add.sql"}},
        {"-i", {"-i", "add.sql", "-o", "out.csv"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const QString logPath = home + "/work/run.log";
        const RunResult run = RunUnattended(home, QStringList{"-c", SqliteString(database)} +
                                                      c.arguments + QStringList{"-g", logPath});
        ASSERT_TRUE(run.finished) << "the run did not end by itself";
        EXPECT_TRUE(run.exitedNormally);
        EXPECT_EQ(run.exitCode, 3) << run.standardError.toStdString();
        const QString told = "[" + home +
                             "/work/add.sql]\nAutocommit is off and nobody can answer whether to "
                             "commit: the work since the last commit was rolled back.";
        EXPECT_TRUE(QString::fromLocal8Bit(run.standardError).contains(told))
            << run.standardError.toStdString();
        const QString log = LogText(logPath);
        EXPECT_TRUE(log.contains(told + "\n\n")) << log.toStdString();
        EXPECT_TRUE(log.endsWith("// _EOF")) << log.toStdString();
        const std::vector<testsupport::CsvRow> rows =
            testsupport::Sqlite3Csv(database, "SELECT count(*) FROM t;");
        ASSERT_EQ(rows.size(), 2u);
        ASSERT_TRUE(rows[1][0]);
        EXPECT_EQ(*rows[1][0], "0") << "the insert was committed";
    }
}

// With autocommit off a script's own COMMIT keeps what came before it, and
// what follows stays in a transaction as the user set it, on every driver
// installed: the end rolls back only the work since that commit, and says
// so. Each database is read back with its own client.
TEST_F(UnattendedEndTest, AutocommitOffRollsBackOnlyTheWorkSinceTheScriptsLastCommit)
{
    testsupport::WriteAutocommitOffSettings(home);
    const QString table = QStringLiteral("kept_%1").arg(QCoreApplication::applicationPid());
    // Statements of their own batches: MariaDB's driver refuses several in one.
    const QByteArray script = ("INSERT INTO " + table + " VALUES (10)\nGO\nCOMMIT\nGO\nINSERT INTO " +
                               table + " VALUES (11)\nGO\n")
                                  .toUtf8();
    WriteWholeFile(home + "/work/part.sql", script);
    const QString told = "[" + home +
                         "/work/part.sql]\nAutocommit is off and nobody can answer whether to "
                         "commit: the work since the last commit was rolled back.";
    const QString select = "SELECT a FROM " + table + " ORDER BY a;";
    enum class Kind
    {
        Sqlite,
        Postgres,
        MariaDb
    };
    for (const Kind kind : {Kind::Sqlite, Kind::Postgres, Kind::MariaDb})
    {
        QString connection;
        if (kind == Kind::Sqlite)
        {
            testsupport::RunSqlite3Script(database, "CREATE TABLE " + table + "(a integer);");
            connection = SqliteString(database);
        }
        else if (kind == Kind::Postgres)
        {
            // Not installed here: skipped, but never under CI.
            if (!testsupport::PgCluster::Shared().IsRunning())
            {
                EXPECT_FALSE(testsupport::RunningInCi()) << "the server did not start";
                continue;
            }
            testsupport::RunPsqlScript("CREATE TABLE " + table + "(a integer);");
            connection = "Provider=MSDASQL;Extended Properties=\"" +
                         testsupport::PgCluster::Shared().ConnectionString() + "\"";
        }
        else
        {
            // Not installed here: skipped, but never under CI.
            if (!testsupport::MariaDbServer::Shared().IsRunning())
            {
                EXPECT_FALSE(testsupport::RunningInCi()) << "the server did not start";
                continue;
            }
            testsupport::RunMariaDbScript("CREATE TABLE " + table + "(a integer) ENGINE=InnoDB;");
            connection = testsupport::MariaDbServer::Shared().AdoConnectionString();
        }
        SCOPED_TRACE(connection.toStdString());
        const RunResult run = RunUnattended(home, {"-c", connection, "-e", "part.sql"});
        std::vector<testsupport::CsvRow> rows;
        if (kind == Kind::Sqlite)
            rows = testsupport::Sqlite3Csv(database, select);
        else if (kind == Kind::Postgres)
        {
            rows = testsupport::PsqlCsv(select);
            testsupport::RunPsqlScript("DROP TABLE " + table + ";");
        }
        else
        {
            rows = testsupport::MariaDbCsv(select);
            testsupport::RunMariaDbScript("DROP TABLE " + table + ";");
        }
        ASSERT_TRUE(run.finished) << "the run did not end by itself";
        EXPECT_EQ(run.exitCode, 3) << run.standardError.toStdString();
        EXPECT_TRUE(QString::fromLocal8Bit(run.standardError).contains(told))
            << run.standardError.toStdString();
        QStringList values;
        for (std::size_t i = 1; i < rows.size(); ++i)
            values << (rows[i].empty() || !rows[i][0] ? QStringLiteral("?") : *rows[i][0]);
        EXPECT_EQ(values.join(','), "10") << "what the database holds";
    }
}

// The exit status of a run whose work was rolled back because autocommit
// is off is 3 only when nothing else failed: a failed batch, a log whose
// end record cannot be written (past the file-size limit, as a full disk)
// and settings that cannot be saved each make it 1, also when they come
// after the rollback. The rollback itself still happened.
TEST_F(UnattendedEndTest, AFailureBesideTheRollbackEndsTheRunWithOne)
{
    // PostgreSQL: the file-size limit of the cases below would fail a
    // SQLite database's own writes.
    OV_REQUIRE_PG_CLUSTER();
    testsupport::WriteAutocommitOffSettings(home);
    const QString table = QStringLiteral("beside_%1").arg(QCoreApplication::applicationPid());
    testsupport::RunPsqlScript("CREATE TABLE " + table + "(a integer);");
    const QString connection = "Provider=MSDASQL;Extended Properties=\"" +
                               testsupport::PgCluster::Shared().ConnectionString() + "\"";
    const QByteArray add = ("INSERT INTO " + table + " VALUES (7)\nGO\n").toUtf8();
    WriteWholeFile(home + "/work/add.sql", add);
    WriteWholeFile(home + "/work/bad.sql", add + "SELECT * FROM nosuch\nGO\n");
    const QString logPath = home + "/work/end.log";
    // A first run makes the settings whole, and gives the log's length.
    const RunResult first =
        RunUnattended(home, {"-c", connection, "-e", "add.sql", "-g", logPath});
    ASSERT_TRUE(first.finished);
    ASSERT_EQ(first.exitCode, 3) << first.standardError.toStdString();
    const qint64 logBeforeItsEnd = QFileInfo(logPath).size() - qint64(std::strlen("// _EOF"));
    const qint64 settingsSize = QFileInfo(home + "/config/Velkora/registry.reg").size();
    // A settings file that cannot grow: the first start's settings then
    // cannot be saved.
    const QString freshHome = testsupport::MakeUnattendedHome("endfresh");
    testsupport::WriteAutocommitOffSettings(freshHome);
    WriteWholeFile(freshHome + "/work/add.sql", add);
    const qint64 freshSettingsSize = QFileInfo(freshHome + "/config/Velkora/registry.reg").size();
    ASSERT_GT(settingsSize, freshSettingsSize) << "the run saves no settings of its own";
    const struct
    {
        const char* name;
        QString home;
        QStringList arguments;
        qint64 fileSizeLimit; // 0 for none
        QString told;
    } cases[] = {
        {"a failed batch", home, {"-e", "bad.sql"}, 0, "relation \"nosuch\" does not exist"},
        // The log's records all fit; its end record does not (a few bytes
        // of room either way for a time that is written longer).
        {"the log's end record", home, {"-e", "add.sql", "-g", logPath}, logBeforeItsEnd + 3,
         "'" + logPath + "'\nThe batch log could not be written. The disk is full."},
        {"the settings", freshHome, {"-e", "add.sql"}, freshSettingsSize,
         "The settings could not be saved to '" + freshHome + "/config/Velkora/registry.reg'"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        testsupport::SpawnedProcess program;
        if (c.fileSizeLimit > 0)
            program.SetFileSizeLimit(c.fileSizeLimit);
        ASSERT_TRUE(testsupport::StartUnattended(
            program, c.home, QStringList{"-c", connection} + c.arguments));
        const RunResult run = testsupport::FinishUnattended(program, 60000);
        ASSERT_TRUE(run.finished) << "the run did not end by itself";
        EXPECT_TRUE(run.exitedNormally);
        EXPECT_EQ(run.exitCode, 1) << run.standardError.toStdString();
        const QString error = QString::fromLocal8Bit(run.standardError);
        EXPECT_TRUE(error.contains(c.told)) << error.toStdString();
        EXPECT_TRUE(error.contains("the work since the last commit was rolled back."))
            << error.toStdString();
        const std::vector<testsupport::CsvRow> rows =
            testsupport::PsqlCsv("SELECT count(*) FROM " + table + ";");
        ASSERT_EQ(rows.size(), 2u);
        ASSERT_TRUE(rows[1][0]);
        EXPECT_EQ(*rows[1][0], "0") << "the insert was committed";
    }
    testsupport::RunPsqlScript("DROP TABLE " + table + ";");
}

// A run whose connection failed has no transaction: with autocommit off it
// fails with 1 and says nothing of a rollback.
TEST_F(UnattendedEndTest, AFailedConnectionWithAutocommitOffTellsOfNoRollback)
{
    testsupport::WriteAutocommitOffSettings(home);
    WriteWholeFile(home + "/work/one.sql", "SELECT 1 AS a;\n");
    const RunResult run = RunUnattended(
        home, {"-c", SqliteString(home + "/no/such/folder/x.db"), "-e", "one.sql"});
    ASSERT_TRUE(run.finished) << "the run did not end by itself";
    EXPECT_EQ(run.exitCode, 1);
    const QString error = QString::fromLocal8Bit(run.standardError);
    EXPECT_TRUE(error.contains("[SQLite]connect failed")) << error.toStdString();
    EXPECT_FALSE(error.contains("Autocommit is off")) << error.toStdString();
}

// An output or log file that is a named pipe (with or without a reader), a
// device, a socket, or a link to one is refused with status 2 and the
// reason, at once: nothing blocks on the pipe, nothing replaces it, and the
// run does not connect.
TEST_F(UnattendedEndTest, OutputAndLogFilesThatAreNoRegularFilesAreRefusedWithTwo)
{
    WriteWholeFile(home + "/work/one.sql", "SELECT 1 AS a;\n");
    const QString pipe = home + "/work/pipe.csv";
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString linkToPipe = home + "/work/link.csv";
    ASSERT_TRUE(QFile::link(pipe, linkToPipe));
    const QString socketPath = home + "/work/s.log";
    const SocketFile socket(socketPath);
    ASSERT_TRUE(socket.Bound());
    const struct
    {
        QString target;
        bool asLog;
        bool withReader;
        const char* kind;
    } cases[] = {
        {pipe, true, false, "a named pipe"},
        {pipe, true, true, "a named pipe"},
        {pipe, false, false, "a named pipe"},
        {pipe, false, true, "a named pipe"},
        {linkToPipe, false, false, "a symbolic link to a named pipe"},
        {linkToPipe, true, false, "a symbolic link to a named pipe"},
        {"/dev/null", true, false, "a character device"},
        {socketPath, true, false, "a socket"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(
            (c.target + (c.asLog ? " as -g" : " as -o") + (c.withReader ? " with a reader" : ""))
                .toStdString());
        // A reader that never reads, as a job's consumer that is not ready.
        const int reader =
            c.withReader ? ::open(QFile::encodeName(pipe).constData(), O_RDONLY | O_NONBLOCK) : -1;
        QStringList arguments{"-c", SqliteString(database), "-i", "one.sql", "-o"};
        arguments << (c.asLog ? home + "/work/result.csv" : c.target);
        if (c.asLog)
            arguments << "-g" << c.target;
        testsupport::SpawnedProcess program;
        ASSERT_TRUE(testsupport::StartUnattended(program, home, arguments));
        // Generous: a run blocked in the pipe's open never ends.
        const RunResult run = testsupport::FinishUnattended(program, 30000);
        if (reader >= 0)
            ::close(reader);
        ASSERT_TRUE(run.finished) << "the run blocked on the file";
        EXPECT_EQ(run.exitCode, 2) << run.standardError.toStdString();
        EXPECT_TRUE(
            QString::fromLocal8Bit(run.standardError)
                .contains("'" + c.target + "'\nThe file is " + c.kind + ", not a regular file."))
            << run.standardError.toStdString();
        EXPECT_TRUE(IsNamedPipe(pipe)) << "the named pipe was replaced";
        EXPECT_FALSE(QFile::exists(home + "/work/result.csv"));
        EXPECT_FALSE(QFile::exists(database)) << "the refused run connected";
    }
}

// An output or log file whose folder is a file or a named pipe cannot be
// made: the run is refused with status 2 before it connects, so the script
// (here one that deletes) does not run and commit only to fail at the save.
// The table is read back with sqlite3.
TEST_F(UnattendedEndTest, OutputAndLogFilesInAFolderThatIsNoFolderAreRefusedWithTwo)
{
    testsupport::RunSqlite3Script(database, "CREATE TABLE victim(a integer);"
                                            "INSERT INTO victim VALUES (1);");
    WriteWholeFile(home + "/work/del.sql", "DELETE FROM victim;\n");
    WriteWholeFile(home + "/work/keep.csv", "kept\n");
    const QString pipe = home + "/work/pipe";
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const struct
    {
        QString under; // the file that stands where the folder would be
        bool asLog;
    } cases[] = {
        {home + "/work/keep.csv", false},
        {pipe, false},
        {home + "/work/keep.csv", true},
        {pipe, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE((c.under + (c.asLog ? " as -g" : " as -o")).toStdString());
        const QString target = c.under + (c.asLog ? "/run.log" : "/out.csv");
        QStringList arguments{"-c", SqliteString(database), "-i", "del.sql", "-o"};
        arguments << (c.asLog ? home + "/work/out.csv" : target);
        if (c.asLog)
            arguments << "-g" << target;
        testsupport::SpawnedProcess program;
        ASSERT_TRUE(testsupport::StartUnattended(program, home, arguments));
        const RunResult run = testsupport::FinishUnattended(program, 30000);
        ASSERT_TRUE(run.finished) << "the run did not end by itself";
        EXPECT_EQ(run.exitCode, 2) << run.standardError.toStdString();
        EXPECT_TRUE(QString::fromLocal8Bit(run.standardError)
                        .contains("'" + target + "'\nAll or part of the path is invalid."))
            << run.standardError.toStdString();
        const std::vector<testsupport::CsvRow> rows =
            testsupport::Sqlite3Csv(database, "SELECT count(*) FROM victim;");
        ASSERT_EQ(rows.size(), 2u);
        ASSERT_TRUE(rows[1][0]);
        EXPECT_EQ(*rows[1][0], "1") << "the script ran";
        EXPECT_EQ(ReadWholeFile(home + "/work/keep.csv"), QByteArray("kept\n"));
        EXPECT_TRUE(IsNamedPipe(pipe));
    }
}

// A log that cannot be written (here: past the process's file-size limit,
// which fails a write as a full disk does) makes the run fail with status 1
// and says why on standard error.
TEST_F(UnattendedEndTest, ALogThatCannotBeWrittenEndsTheRunWithOne)
{
    WriteWholeFile(home + "/work/one.sql", "SELECT 1 AS a;\n");
    // A first run makes the settings, so the limited run writes the log alone.
    const RunResult first = RunUnattended(home, {"-c", SqliteString(database), "-e", "one.sql"});
    ASSERT_TRUE(first.finished);
    ASSERT_EQ(first.exitCode, 0) << first.standardError.toStdString();

    const QString logPath = home + "/work/full.log";
    testsupport::SpawnedProcess program;
    // The header alone is longer than this.
    program.SetFileSizeLimit(100);
    ASSERT_TRUE(testsupport::StartUnattended(
        program, home, {"-c", SqliteString(database), "-e", "one.sql", "-g", logPath}));
    const RunResult run = testsupport::FinishUnattended(program, 60000);
    ASSERT_TRUE(run.finished) << "the run did not end by itself";
    EXPECT_TRUE(run.exitedNormally);
    EXPECT_EQ(run.exitCode, 1) << run.standardError.toStdString();
    EXPECT_TRUE(QString::fromLocal8Bit(run.standardError)
                    .contains("'" + logPath +
                              "'\nThe batch log could not be written. The disk "
                              "is full."))
        << run.standardError.toStdString();
    EXPECT_EQ(QFileInfo(logPath).size(), 100);
}

// Settings that cannot be saved fail an unattended run as well (here the
// first start's settings file, past the file-size limit).
TEST_F(UnattendedEndTest, SettingsThatCannotBeSavedEndTheRunWithOne)
{
    WriteWholeFile(home + "/work/one.sql", "SELECT 1 AS a;\n");
    testsupport::SpawnedProcess program;
    program.SetFileSizeLimit(100);
    ASSERT_TRUE(testsupport::StartUnattended(program, home,
                                             {"-c", SqliteString(database), "-e", "one.sql"}));
    const RunResult run = testsupport::FinishUnattended(program, 60000);
    ASSERT_TRUE(run.finished) << "the run did not end by itself";
    EXPECT_TRUE(run.exitedNormally);
    EXPECT_EQ(run.exitCode, 1) << run.standardError.toStdString();
    EXPECT_TRUE(QString::fromLocal8Bit(run.standardError)
                    .contains("The settings could not be saved to '" + home +
                              "/config/Velkora/registry.reg'"))
        << run.standardError.toStdString();
}

// Command lines that name switches the run does not use are run as they
// would be without them: -t without -g time-stamps nothing, -k, -d and -nf
// with an output that is no delimited text are ignored, and so is -q with
// an ADTG output.
TEST_F(UnattendedEndTest, SwitchesThatDoNotApplyAreIgnored)
{
    WriteWholeFile(home + "/work/one.sql", "SELECT 1 AS a;\n");
    const struct
    {
        QStringList arguments;
        const char* written; // the output file, under work/
    } cases[] = {
        {{"-i", "one.sql", "-o", "plain.csv", "-t"}, "plain.csv"},
        {{"-i", "one.sql", "-o", "page.html", "-k", "'", "-d", ";", "-nf"}, "page.html"},
        {{"-i", "one.sql", "-o", "data.xml", "-nf", "1"}, "data.xml"},
        {{"-i", "one.sql", "-o", "table.adtg", "-q"}, "table.adtg"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const RunResult run =
            RunUnattended(home, QStringList{"-c", SqliteString(database)} + c.arguments);
        ASSERT_TRUE(run.finished) << "the run did not end by itself";
        EXPECT_EQ(run.exitCode, 0) << run.standardError.toStdString();
        EXPECT_TRUE(QFileInfo(home + "/work/" + c.written).isFile());
        EXPECT_EQ(QDir(home + "/work").entryList(QDir::Files).size(), 2)
            << QDir(home + "/work").entryList(QDir::Files).join(' ').toStdString();
        QFile::remove(home + "/work/" + c.written);
    }
}

// What a run does not read lets it go on: -g without a file (no log), a
// flag's value that is no number where the flag is ignored, and the
// lower-case-only switches written in capitals (taken with their value and
// not read). Where a flag counts, a value that is no number would read as
// off and is refused with 2 before anything runs. The rows the runs added
// are read back with sqlite3.
TEST_F(UnattendedEndTest, SwitchesTheRunDoesNotReadLetItGoOnAndBadFlagsWhereTheyCountAreRefused)
{
    testsupport::RunSqlite3Script(database, "CREATE TABLE t(a integer);");
    WriteWholeFile(home + "/work/add.sql", "INSERT INTO t VALUES (1);\n");
    const struct
    {
        QStringList arguments;
        int status;
        const char* told; // on standard error
    } cases[] = {
        {{"-e", "add.sql", "-g"}, 0, ""},
        {{"-e", "add.sql", "-g", ""}, 0, ""},
        {{"-e", "add.sql", "-g", "", "-t", "yes"}, 0, ""},
        {{"-e", "add.sql", "-t", "yes"}, 0, ""},
        {{"-i", "add.sql", "-o", "out.html", "-nf", "yes"}, 0, ""},
        {{"-i", "add.sql", "-o", "out.adtg", "-q", "yes"}, 0, ""},
        {{"-e", "add.sql", "-G", "upper.log", "-T", "-NF", "x"}, 0, ""},
        {{"-i", "add.sql", "-o", "out.csv", "-I", "x.sql", "-O", "x.csv", "-Q", "-K", "x"}, 0, ""},
        {{"-e", "add.sql", "-g", "run.log", "-t", "yes"},
         2,
         "-t <batch start date and time flag>\nInvalid parameter value.\n'yes'"},
        {{"-i", "add.sql", "-o", "out.csv", "-nf", "yes"},
         2,
         "-nf <no field names flag>\nInvalid parameter value.\n'yes'"},
    };
    int rows = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const RunResult run =
            RunUnattended(home, QStringList{"-c", SqliteString(database)} + c.arguments);
        ASSERT_TRUE(run.finished) << "the run did not end by itself";
        EXPECT_EQ(run.exitCode, c.status) << run.standardError.toStdString();
        EXPECT_TRUE(QString::fromLocal8Bit(run.standardError).contains(c.told))
            << run.standardError.toStdString();
        if (c.status == 0)
            ++rows;
        const std::vector<testsupport::CsvRow> read =
            testsupport::Sqlite3Csv(database, "SELECT count(*) FROM t;");
        ASSERT_EQ(read.size(), 2u);
        ASSERT_TRUE(read[1][0]);
        EXPECT_EQ(*read[1][0], QString::number(rows));
        // No log of any name was written, nor anything time-stamped.
        for (const QString& file : QDir(home + "/work").entryList(QDir::Files))
            EXPECT_FALSE(file.endsWith(".log")) << file.toStdString();
        for (const char* output : {"out.html", "out.adtg", "out.csv"})
            QFile::remove(home + "/work/" + output);
    }
}

// A script that mixes UTF-8 text with a byte that is not UTF-8 is not run:
// the run fails with status 1 before anything is sent, naming the file and
// the line. A script wholly in Latin-1, or wholly in UTF-8, runs as it
// reads. What reached the table is read back with sqlite3.
TEST_F(UnattendedEndTest, AScriptMixingUtf8WithOtherBytesFailsBeforeAnythingIsSent)
{
    testsupport::RunSqlite3Script(database, "CREATE TABLE u(a text);");
    const struct
    {
        const char* name;
        QByteArray script;
        QStringList output; // -o and its file, or none for -e
        int status;
        const char* storedHex; // every row's hex, in order
    } cases[] = {
        {"mixed, -e", QByteArray("INSERT INTO u VALUES ('caf\xC3\xA9');\n-- \xE9\n"), {}, 1, ""},
        {"mixed, -i", QByteArray("INSERT INTO u VALUES ('caf\xC3\xA9');\n-- \xE9\n"),
         {"-o", "out.csv"}, 1, ""},
        {"latin-1", QByteArray("INSERT INTO u VALUES ('caf\xE9');\n"), {}, 0, "636166C3A9"},
        {"utf-8", QByteArray("INSERT INTO u VALUES ('\xE2\x82\xAC');\n"), {}, 0,
         "636166C3A9 E282AC"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const QString script = home + "/work/enc.sql";
        WriteWholeFile(script, c.script);
        const QString logPath = home + "/work/enc.log";
        const RunResult run =
            RunUnattended(home, QStringList{"-c", SqliteString(database)} +
                                    (c.output.isEmpty() ? QStringList{"-e", "enc.sql"}
                                                        : QStringList{"-i", "enc.sql"} + c.output) +
                                    QStringList{"-g", logPath});
        ASSERT_TRUE(run.finished) << "the run did not end by itself";
        EXPECT_EQ(run.exitCode, c.status) << run.standardError.toStdString();
        if (c.status != 0)
        {
            const QString told = "'" + script + "'\nLine 2 holds bytes that are not UTF-8";
            EXPECT_TRUE(QString::fromLocal8Bit(run.standardError).contains(told))
                << run.standardError.toStdString();
            EXPECT_TRUE(LogText(logPath).contains(told)) << LogText(logPath).toStdString();
            EXPECT_FALSE(QFile::exists(home + "/work/out.csv"));
        }
        const std::vector<testsupport::CsvRow> rows =
            testsupport::Sqlite3Csv(database, "SELECT group_concat(hex(a), ' ') FROM u;");
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[1][0].value_or(QString()), QString::fromLatin1(c.storedHex));
    }
}

// A headless run that fails says what failed on standard error, and nothing
// of the platform's lack of a window manager.
TEST_F(UnattendedEndTest, AFailedHeadlessRunWritesOnlyItsOwnRecordsToStandardError)
{
    WriteWholeFile(home + "/work/one.sql", "SELECT 1 AS a;\n");
    const struct
    {
        QStringList arguments;
        QString told;
    } cases[] = {
        {{"-c", SqliteString(home + "/no/such/folder/x.db"), "-e", "one.sql"},
         "[SQLite]connect failed"},
        {{"-c", SqliteString(database), "-e", "none.sql"},
         "'" + home + "/work/none.sql'\nCannot open file. File not found."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const RunResult run = RunUnattended(home, c.arguments);
        ASSERT_TRUE(run.finished) << "the run did not end by itself";
        EXPECT_EQ(run.exitCode, 1);
        const QString error = QString::fromLocal8Bit(run.standardError);
        EXPECT_TRUE(error.contains(c.told)) << error.toStdString();
        EXPECT_FALSE(error.contains("does not support")) << error.toStdString();
    }
}
