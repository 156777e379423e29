// Unattended command-line runs of the real program, without a display, as
// a careless command line or a scheduled job meets them: an output or log
// that names a file the run reads, or each other; an output folder the run
// may not write in; scripts that mix encodings, at every size; inputs
// that are no files; and the switches as the command line gives them. What reached each database is
// read back with its own client.
#include "platform/ado/Udl.h"
#include "tests/support/ClientCsv.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/UnattendedRun.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <list>
#include <map>
#include <utility>
#include <vector>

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

// The one value a sqlite3 query answers, or "?" when it answers no value.
QString SqliteValue(const QString& database, const QString& query)
{
    const std::vector<testsupport::CsvRow> rows = testsupport::Sqlite3Csv(database, query);
    return rows.size() == 2 && rows[1].size() == 1 && rows[1][0] ? *rows[1][0]
                                                                 : QStringLiteral("?");
}

// The files of folder (not its sub-folders), sorted.
QStringList FilesIn(const QString& folder)
{
    QStringList files = QDir(folder).entryList(QDir::Files | QDir::System | QDir::Hidden);
    files.sort();
    return files;
}
} // namespace

class UnattendedCommandLineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(UnattendedProgramFolder().isEmpty()) << "OV_PROGRAM_DIR is not set";
        home = testsupport::MakeUnattendedHome("cmdline");
        database = home + "/cmd.db";
    }

    QString home;
    QString database;
};

// An output or log that is the same file as an input (the -i file, any file
// of the -e list, the data link file) or as each other is refused with
// status 2 before anything is opened for writing or sent: also through
// another spelling of the path, a link to its folder, a hard link, and with
// -t, whose names meet where the names given do. The script (a DELETE) does
// not run, every file stays byte for byte, and nothing is made.
TEST_F(UnattendedCommandLineTest, AnOutputOrLogThatIsAnInputOrTheOtherIsRefusedBeforeAnything)
{
    testsupport::RunSqlite3Script(database, "CREATE TABLE victim(a integer);"
                                            "INSERT INTO victim VALUES (1);");
    const QString work = home + "/work";
    const QByteArray script = "DELETE FROM victim;\n";
    WriteWholeFile(work + "/s.sql", script);
    WriteWholeFile(work + "/s.txt", script);
    WriteWholeFile(work + "/a.sql", "SELECT 1 AS a;\n");
    ASSERT_TRUE(QDir().mkpath(work + "/sub"));
    ASSERT_TRUE(QFile::link(work, home + "/linkdir"));
    ASSERT_EQ(::link(QFile::encodeName(work + "/s.sql").constData(),
                     QFile::encodeName(work + "/hard.log").constData()),
              0);
    // Inputs that are symbolic links to the file a log or output would be.
    ASSERT_TRUE(QFile::link("s.sql", work + "/cur.sql"));
    ASSERT_TRUE(QFile::link("s.txt", work + "/txt.sql"));
    const QString udl = work + "/conn.udl";
    QString udlError;
    ASSERT_TRUE(ADODB::WriteUdlFile(udl, SqliteString(database), udlError))
        << udlError.toStdString();
    const QByteArray udlBytes = ReadWholeFile(udl);
    const QStringList before = FilesIn(work);

    const struct
    {
        QStringList arguments; // after -c
        bool bDataLink;
        QString told;
    } cases[] = {
        {{"-i", "s.sql", "-o", "o.csv", "-g", "s.sql"},
         false,
         "-g <log file>\nInvalid parameter value.\n\n'" + work +
             "/s.sql'\n\nThe log file is the same file as the input file '" + work + "/s.sql'"},
        {{"-e", "s.sql", "-g", "s.sql"}, false, "The log file is the same file as the input file"},
        {{"-i", "s.txt", "-o", "s.txt"},
         false,
         "-o <output file>\nInvalid parameter value.\n\n'" + work +
             "/s.txt'\n\nThe output file is the same file as the input file '" + work + "/s.txt'"},
        {{"-i", "s.sql", "-o", "same.csv", "-g", "same.csv"},
         false,
         "-g <log file>\nInvalid parameter value.\n\n'" + work +
             "/same.csv'\n\nThe log file is the same file as the output file '" + work +
             "/same.csv'"},
        {{"-e", "a.sql|s.sql", "-g", "sub/../s.sql"},
         false,
         "The log file is the same file as the input file"},
        {{"-e", "s.sql", "-g", home + "/linkdir/s.sql"},
         false,
         "The log file is the same file as the input file"},
        {{"-e", "s.sql", "-g", "hard.log"},
         false,
         "The log file is the same file as the input file"},
        {{"-e", "cur.sql", "-g", "s.sql"},
         false,
         "-g <log file>\nInvalid parameter value.\n\n'" + work +
             "/s.sql'\n\nThe log file is the same file as the input file '" + work + "/cur.sql'"},
        {{"-i", "txt.sql", "-o", "s.txt"},
         false,
         "The output file is the same file as the input file '" + work + "/txt.sql'"},
        {{"-e", "a.sql|" + home + "/linkdir/cur.sql", "-g", "s.sql"},
         false,
         "The log file is the same file as the input file '" + home + "/linkdir/cur.sql'"},
        {{"-i", "s.sql", "-o", home + "/linkdir/new.csv", "-g", "new.csv", "-t"},
         false,
         "The log file is the same file as the output file"},
        {{"-i", "a.sql", "-o", "conn.udl.txt", "-g", "conn.udl"},
         true,
         "The log file is the same file as the data link file '" + udl + "'"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const QString connection = c.bDataLink ? "FILE NAME=" + udl : SqliteString(database);
        const RunResult run = RunUnattended(home, QStringList{"-c", connection} + c.arguments);
        ASSERT_TRUE(run.finished) << "the run did not end by itself";
        EXPECT_EQ(run.exitCode, 2) << run.standardError.toStdString();
        EXPECT_TRUE(QString::fromLocal8Bit(run.standardError).contains(c.told))
            << run.standardError.toStdString();
        EXPECT_EQ(ReadWholeFile(work + "/s.sql"), script);
        EXPECT_EQ(ReadWholeFile(work + "/s.txt"), script);
        EXPECT_EQ(ReadWholeFile(udl), udlBytes);
        EXPECT_EQ(FilesIn(work), before) << "a file was made or removed";
        EXPECT_EQ(SqliteValue(database, "SELECT count(*) FROM victim;"), "1") << "the script ran";
    }

    // Files that only look alike are not refused: the run goes on.
    const RunResult distinct = RunUnattended(
        home, {"-c", SqliteString(database), "-i", "s.sql", "-o", "s.csv", "-g", "s.log"});
    ASSERT_TRUE(distinct.finished) << "the run did not end by itself";
    EXPECT_EQ(distinct.exitCode, 0) << distinct.standardError.toStdString();
    EXPECT_EQ(SqliteValue(database, "SELECT count(*) FROM victim;"), "0");
    EXPECT_EQ(ReadWholeFile(work + "/s.sql"), script);
}

// An output or log over a file the run reads besides its scripts is refused
// with status 2 before anything runs: the program's settings file (which
// here turns autocommit off: replaced, the next run would commit), the
// ODBC driver manager's data source and driver files, wherever the
// environment puts them (the driver file's folder and name apart, and the
// user's own driver file in $HOME), and a file the connection names (a SQLite
// database, through the typed string, a data link file or a data source's
// entries; a key or certificate file), by any name that reaches it. Every
// one of those files stays byte for byte, and the script's DELETE does not
// run.
TEST_F(UnattendedCommandLineTest, AnOutputOrLogOverAFileTheRunReadsBesideItsScriptsIsRefused)
{
    const QString work = home + "/work";
    const QString csvDatabase = work + "/data.csv";
    for (const QString& db : {database, csvDatabase})
        testsupport::RunSqlite3Script(db, "CREATE TABLE victim(a integer);"
                                          "INSERT INTO victim VALUES (1);");
    WriteWholeFile(work + "/s.sql", "DELETE FROM victim;\n");
    testsupport::WriteAutocommitOffSettings(home);
    const QString settings = home + "/config/Velkora/registry.reg";
    const QString sources = work + "/sources.txt";
    const QString dsnDatabase = home + "/dsn.db";
    WriteWholeFile(sources,
                   ("[OvCmdSource]\nDriver=SQLite3\nDatabase=" + dsnDatabase +
                    "\n[OvDotSource]\nDriver=SQLite3\nDatabase=" + home + "/nosuch/../dsn.db\n")
                       .toUtf8());
    testsupport::RunSqlite3Script(dsnDatabase, "CREATE TABLE victim(a integer);");
    const QString system = home + "/sys";
    ASSERT_TRUE(QDir().mkpath(system));
    WriteWholeFile(system + "/odbc.ini", "[Elsewhere]\nDriver=SQLite3\n");
    WriteWholeFile(system + "/odbcinst.ini", "[SQLite3]\nDriver=libsqlite3odbc.so\n");
    WriteWholeFile(system + "/drivers.ini", "[SQLite3]\nDriver=libsqlite3odbc.so\n");
    WriteWholeFile(home + "/.odbcinst.ini", "[SQLite3]\nDriver=libsqlite3odbc.so\n");
    WriteWholeFile(work + "/client.key", "-----BEGIN PRIVATE KEY-----\n");
    WriteWholeFile(work + "/root.crt", "-----BEGIN CERTIFICATE-----\n");
    const QString udl = work + "/conn.udl";
    QString udlError;
    ASSERT_TRUE(ADODB::WriteUdlFile(udl, SqliteString(database), udlError))
        << udlError.toStdString();
    // The program keeps its own entries in the settings at every start: a
    // first refused run makes them, so that what each run below leaves can
    // be compared byte for byte.
    ASSERT_EQ(RunUnattended(home, {"-x"}).exitCode, 2);
    const QStringList guarded = {settings,
                                 sources,
                                 system + "/odbc.ini",
                                 system + "/odbcinst.ini",
                                 database,
                                 csvDatabase,
                                 dsnDatabase,
                                 work + "/client.key",
                                 work + "/root.crt",
                                 udl,
                                 system + "/drivers.ini",
                                 home + "/.odbcinst.ini"};
    std::map<QString, QByteArray> before;
    for (const QString& file : guarded)
        before[file] = ReadWholeFile(file);

    const QString sqlite = SqliteString(database);
    const struct
    {
        QStringList arguments;
        // The variables set for the run.
        std::vector<std::pair<const char*, QString>> environment;
        QString told;
    } cases[] = {
        {{"-c", sqlite, "-e", "s.sql", "-g", settings},
         {},
         "-g <log file>\nInvalid parameter value.\n\n'" + settings +
             "'\n\nThe log file is the same file as the settings file '" + settings + "'"},
        {{"-c", sqlite, "-e", "s.sql", "-g", "../config/Velkora/./registry.reg"},
         {},
         "The log file is the same file as the settings file"},
        {{"-c", sqlite, "-e", "s.sql", "-g", "../nosuch/../config/Velkora/registry.reg"},
         {},
         "The log file is the same file as the settings file"},
        {{"-c", sqlite, "-e", "s.sql", "-g", sources},
         {{"ODBCINI", sources}},
         "The log file is the same file as the ODBC data source file '" + sources + "'"},
        {{"-c", sqlite, "-i", "s.sql", "-o", "sources.txt"},
         {{"ODBCINI", sources}},
         "-o <output file>\nInvalid parameter value.\n\n'" + sources +
             "'\n\nThe output file is the same file as the ODBC data source file"},
        {{"-c", sqlite, "-e", "s.sql", "-g", system + "/odbc.ini"},
         {{"ODBCSYSINI", system}},
         "The log file is the same file as the ODBC data source file"},
        {{"-c", sqlite, "-e", "s.sql", "-g", system + "/odbcinst.ini"},
         {{"ODBCSYSINI", system}},
         "The log file is the same file as the ODBC driver file"},
        {{"-c", sqlite, "-e", "s.sql", "-g", system + "/drivers.ini"},
         {{"ODBCSYSINI", system}, {"ODBCINSTINI", "drivers.ini"}},
         "The log file is the same file as the ODBC driver file '" + system + "/drivers.ini'"},
        {{"-c", sqlite, "-e", "s.sql", "-g", "../.odbcinst.ini"},
         {},
         "The log file is the same file as the ODBC driver file '" + home + "/.odbcinst.ini'"},
        {{"-c", sqlite, "-e", "s.sql", "-g", "../cmd.db"},
         {},
         "The log file is the same file as the file the connection names '" + database + "'"},
        {{"-c", SqliteString("data.csv"), "-i", "s.sql", "-o", csvDatabase},
         {},
         "The output file is the same file as the file the connection names 'data.csv'"},
        {{"-c", "FILE NAME=" + udl, "-e", "s.sql", "-g", database},
         {},
         "The log file is the same file as the file the connection names '" + database + "'"},
        {{"-c", "Provider=MSDASQL;Extended Properties=\"DSN=OvCmdSource\"", "-e", "s.sql", "-g",
          dsnDatabase},
         {{"ODBCINI", sources}},
         "The log file is the same file as the file the connection names '" + dsnDatabase + "'"},
        // SQLite takes ".." after a folder that does not exist, so the name
        // still reaches the file: the refusal names the file it opened.
        {{"-c", SqliteString("nosuch/../data.csv"), "-i", "s.sql", "-o", "data.csv"},
         {},
         "The output file is the same file as the file the connection names '" + csvDatabase + "'"},
        {{"-c", SqliteString("file:sub/../data.csv"), "-i", "s.sql", "-o", csvDatabase},
         {},
         "The output file is the same file as the file the connection names"},
        {{"-c", SqliteString("/nonexistent-dir/.." + csvDatabase), "-i", "s.sql", "-o", "data.csv"},
         {},
         "The output file is the same file as the file the connection names"},
        {{"-c", SqliteString("file:///nonexistent-dir/.." + csvDatabase), "-i", "s.sql", "-o",
          "data.csv"},
         {},
         "The output file is the same file as the file the connection names"},
        // The log of the settings case above made the folder "nosuch" as
        // its name walks it: the system reaches this name now.
        {{"-c", "Provider=MSDASQL;Extended Properties=\"DSN=OvDotSource\"", "-e", "s.sql", "-g",
          dsnDatabase},
         {{"ODBCINI", sources}},
         "The log file is the same file as the file the connection names '" + home +
             "/nosuch/../dsn.db'"},
        {{"-c", SqliteString("nosuch/../../cmd.db"), "-e", "s.sql", "-g", database},
         {},
         "The log file is the same file as the file the connection names '" + database + "'"},
        {{"-c",
          "Provider=MSDASQL;Extended Properties=\"DRIVER={MariaDB Unicode};SERVER=127.0.0.1;"
          "SSLKEY=client.key\"",
          "-e", "s.sql", "-g", "client.key"},
         {},
         "The log file is the same file as the file the connection names 'client.key'"},
        {{"-c",
          "Provider=MSDASQL;Extended Properties=\"DRIVER={PostgreSQL Unicode};SERVER=127.0.0.1;"
          "pqopt={sslmode=verify-full sslrootcert='" +
              work + "/root.crt'}\"",
          "-e", "s.sql", "-g", "root.crt"},
         {},
         "The log file is the same file as the file the connection names '" + work + "/root.crt'"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        std::list<testsupport::ScopedEnv> variables;
        for (const auto& [name, value] : c.environment)
            variables.emplace_back(name, value);
        const RunResult run = RunUnattended(home, c.arguments);
        ASSERT_TRUE(run.finished) << "the run did not end by itself";
        EXPECT_EQ(run.exitCode, 2) << run.standardError.toStdString();
        EXPECT_TRUE(QString::fromLocal8Bit(run.standardError).contains(c.told))
            << run.standardError.toStdString();
        for (const QString& file : guarded)
            EXPECT_EQ(ReadWholeFile(file), before[file]) << file.toStdString();
    }
}

// An output where no file can be made at all (a folder of the kernel's
// pseudo file systems, which have no nameless files and where even the
// superuser makes none) is refused with status 2 before the script runs:
// its INSERT is not committed only to fail at the save.
TEST_F(UnattendedCommandLineTest, AnOutputWhereNoFileCanBeMadeIsRefusedBeforeItRuns)
{
    testsupport::RunSqlite3Script(database, "CREATE TABLE t(a integer);");
    WriteWholeFile(home + "/work/add.sql", "INSERT INTO t VALUES (1);\n");
    for (const char* output : {"/proc/out.csv", "/sys/out.csv"})
    {
        SCOPED_TRACE(output);
        const RunResult run =
            RunUnattended(home, {"-c", SqliteString(database), "-i", "add.sql", "-o", output});
        ASSERT_TRUE(run.finished) << "the run did not end by itself";
        EXPECT_EQ(run.exitCode, 2) << run.standardError.toStdString();
        EXPECT_TRUE(QString::fromLocal8Bit(run.standardError)
                        .startsWith("'" + QString::fromLatin1(output) + "'\n"))
            << run.standardError.toStdString();
        EXPECT_EQ(SqliteValue(database, "SELECT count(*) FROM t;"), "0") << "the INSERT ran";
        EXPECT_FALSE(QFileInfo::exists(output));
    }
}

// On a file system without nameless files (vfat, most FUSE ones) the output
// folder is tried with a file of the program's own, made and removed again:
// the run saves its output, and the folder holds that output alone.
TEST_F(UnattendedCommandLineTest, TheOutputFoldersProbeLeavesNothingWithoutNamelessFiles)
{
    testsupport::RunSqlite3Script(database, "CREATE TABLE t(a integer);"
                                            "INSERT INTO t VALUES (7);");
    WriteWholeFile(home + "/work/read.sql", "SELECT a FROM t;\n");
    const QString folder = home + "/out";
    ASSERT_TRUE(QDir().mkpath(folder));
    const RunResult run = RunUnattended(
        home, {"-c", SqliteString(database), "-i", "read.sql", "-o", folder + "/read.csv"},
        QStringLiteral(OV_TEST_NO_NAMELESS_PATH));
    ASSERT_TRUE(run.finished) << "the run did not end by itself";
    EXPECT_EQ(run.exitCode, 0) << run.standardError.toStdString();
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                     QDir::NoDotAndDotDot),
              QStringList{"read.csv"});
    EXPECT_TRUE(ReadWholeFile(folder + "/read.csv").contains('7'));
}

// A command line without a batch switch that opens no file gets the usage
// text alone, with nothing before it (an unknown switch, a printing
// switch, a lone '-'), and the program ends with status 2; beside a batch
// switch an unknown switch is named before the usage, since the run would
// drop it.
TEST_F(UnattendedCommandLineTest, ACommandLineWithoutABatchSwitchGetsTheUsageAlone)
{
    WriteWholeFile(home + "/work/a.sql", "SELECT 1;\n");
    const QString usage = "Usage: OVADO61\n            [-c <data link file name or ADO connection "
                          "string>]\n";
    const struct
    {
        QStringList arguments;
        QString prefix;
    } cases[] = {
        {{"-x"}, ""},
        {{"-p", "a.sql"}, ""},
        {{"-"}, ""},
        {{"-x", "a.sql", "b.sql"}, ""},
        {{"-c", SqliteString(database), "-e", "a.sql", "-x"}, "-x\nUnknown switch.\n\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const RunResult run = RunUnattended(home, c.arguments);
        ASSERT_TRUE(run.finished) << "the run did not end by itself";
        EXPECT_EQ(run.exitCode, 2) << run.standardError.toStdString();
        EXPECT_TRUE(QString::fromLocal8Bit(run.standardError).startsWith(c.prefix + usage))
            << run.standardError.toStdString();
    }
}

namespace
{
// Starts the program as StartUnattended does, but without the superuser's
// right to write where the permissions say no (the file permission
// checks then hold for it as for any user); a program started by another
// user needs no such help.
bool StartWithoutOverrideRights(testsupport::SpawnedProcess& program, const QString& home,
                                const QStringList& arguments)
{
    QProcessEnvironment env = testsupport::HomeEnvironment(home);
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    program.SetEnvironment(env);
    program.SetWorkingFolder(home + "/work");
    const QString binary = UnattendedProgramFolder() + "/OVADO61";
    if (::geteuid() != 0)
        return program.Start(binary, arguments);
    return program.Start(
        "setpriv",
        QStringList{"--bounding-set", "-dac_override,-dac_read_search", "--", binary} + arguments);
}
} // namespace

// An output in a folder the run may not write in is refused with status 2
// before anything runs, as a log there is: the script's DELETE is not
// committed only to fail at the save.
TEST_F(UnattendedCommandLineTest, AnOutputInAFolderTheRunCannotWriteIsRefusedBeforeItRuns)
{
    testsupport::RunSqlite3Script(database, "CREATE TABLE victim(a integer);"
                                            "INSERT INTO victim VALUES (1);");
    WriteWholeFile(home + "/work/del.sql", "DELETE FROM victim;\n");
    const QString locked = home + "/work/locked";
    ASSERT_TRUE(QDir().mkpath(locked));
    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0555), 0);
    const struct
    {
        const char* name;
        QStringList arguments;
        QString target;
    } cases[] = {
        {"-o", {"-i", "del.sql", "-o", locked + "/out.csv"}, locked + "/out.csv"},
        {"-g", {"-i", "del.sql", "-o", "out.csv", "-g", locked + "/run.log"}, locked + "/run.log"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        testsupport::SpawnedProcess program;
        ASSERT_TRUE(StartWithoutOverrideRights(
            program, home, QStringList{"-c", SqliteString(database)} + c.arguments));
        const RunResult run = testsupport::FinishUnattended(program, 60000);
        ASSERT_TRUE(run.finished) << "the run did not end by itself";
        EXPECT_EQ(run.exitCode, 2) << run.standardError.toStdString();
        EXPECT_TRUE(QString::fromLocal8Bit(run.standardError)
                        .contains("'" + c.target + "'\nThe file could not be accessed."))
            << run.standardError.toStdString();
        EXPECT_EQ(SqliteValue(database, "SELECT count(*) FROM victim;"), "1") << "the script ran";
        EXPECT_TRUE(FilesIn(locked).isEmpty());
    }
    ::chmod(QFile::encodeName(locked).constData(), 0755);
}

// A script that mixes UTF-8 with bytes that are not UTF-8 is refused by the
// same rule at every size (here around the 1 MB from which a file is read
// in the background): with or without -g the run ends by itself with
// status 1, naming the file and the line, and in a list nothing of any file
// runs, whichever file is the long one.
TEST_F(UnattendedCommandLineTest, AMixedScriptStopsTheWholeListAtEverySize)
{
    testsupport::RunSqlite3Script(database, "CREATE TABLE u(a integer);");
    // UTF-8 text, so that a byte that is not UTF-8 makes the file mixed.
    const QByteArray insert = "INSERT INTO u VALUES (1); -- caf\xC3\xA9\n";
    QByteArray padding;
    while (padding.size() < 1100000)
        padding += "-- a comment line that only makes the script longer\n";
    const int paddingLines = static_cast<int>(padding.count('\n'));
    const QString work = home + "/work";
    WriteWholeFile(work + "/small-ok.sql", insert);
    WriteWholeFile(work + "/big-ok.sql", insert + padding);
    WriteWholeFile(work + "/small-mixed.sql", insert + "-- caf\xE9\n");
    WriteWholeFile(work + "/big-mixed.sql", insert + padding + "-- caf\xE9\n");
    const struct
    {
        const char* list;
        bool bLogged;
        QString mixed;
        int line;
    } cases[] = {
        {"big-mixed.sql", true, "big-mixed.sql", paddingLines + 2},
        {"big-mixed.sql", false, "big-mixed.sql", paddingLines + 2},
        {"small-ok.sql|big-mixed.sql", true, "big-mixed.sql", paddingLines + 2},
        {"big-ok.sql|small-mixed.sql", true, "small-mixed.sql", 2},
        {"small-ok.sql|small-mixed.sql", false, "small-mixed.sql", 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.list) + (c.bLogged ? " with -g" : ""));
        const QString logPath = work + "/mixed.log";
        QStringList arguments{"-c", SqliteString(database), "-e", c.list};
        if (c.bLogged)
            arguments << "-g" << logPath;
        testsupport::SpawnedProcess program;
        ASSERT_TRUE(testsupport::StartUnattended(program, home, arguments));
        // Generous for a megabyte; a run that idles for ever is killed.
        const RunResult run = testsupport::FinishUnattended(program, 60000);
        ASSERT_TRUE(run.finished) << "the run did not end by itself";
        EXPECT_TRUE(run.exitedNormally);
        EXPECT_EQ(run.exitCode, 1) << run.standardError.toStdString();
        const QString told = QStringLiteral("'%1/%2'\nLine %3 holds bytes that are not UTF-8")
                                 .arg(work, c.mixed)
                                 .arg(c.line);
        EXPECT_TRUE(QString::fromLocal8Bit(run.standardError).contains(told))
            << run.standardError.left(2000).toStdString();
        if (c.bLogged)
        {
            const QString log = LogText(logPath);
            EXPECT_TRUE(log.contains(told)) << log.left(2000).toStdString();
            EXPECT_TRUE(log.endsWith("// _EOF")) << log.right(2000).toStdString();
        }
        EXPECT_EQ(SqliteValue(database, "SELECT count(*) FROM u;"), "0") << "a script ran";
    }
}

// A script that is not what its byte-order mark says is refused as a mixed
// one is: a UTF-16 script holding a surrogate without its partner or ending
// in an odd byte, and a UTF-8 script whose mark is followed by a byte that
// is not UTF-8. The run ends with status 1 naming the file and the line,
// and nothing of the script runs (its first line would insert a row). A
// valid UTF-16 script runs and stores its characters beyond the BMP exactly.
TEST_F(UnattendedCommandLineTest, AScriptThatIsNotWhatItsMarkSaysIsRefusedWithItsLine)
{
    const auto utf16 = [](const std::u16string& units, bool bBigEndian, const QByteArray& extra)
    {
        QByteArray bytes = bBigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
        for (const char16_t unit : units)
        {
            const char high = char(unit >> 8);
            const char low = char(unit & 0xFF);
            bytes += bBigEndian ? QByteArray{&high, 1} + QByteArray{&low, 1}
                                : QByteArray{&low, 1} + QByteArray{&high, 1};
        }
        return bytes + extra;
    };
    const struct
    {
        const char* name;
        QByteArray bytes;
        int line; // the line told; 0: the script runs
        const char* encoding;
        const char* stored; // hex of the texts stored, in order
    } cases[] = {
        {"utf-16le, a lone high surrogate in a literal",
         utf16(u"INSERT INTO u VALUES (1, 'x');\r\nINSERT INTO u VALUES (2, 'a\xD800"
               u"b');\r\n",
               false, {}),
         2, "UTF-16", ""},
        {"utf-16be, a lone low surrogate in a comment",
         utf16(u"INSERT INTO u VALUES (1, 'x');\n\n-- \xDE00\n", true, {}), 3, "UTF-16", ""},
        {"utf-16le, an odd last byte",
         utf16(u"INSERT INTO u VALUES (1, 'x');\r\nSELECT 1;", false, "\n"), 2, "UTF-16", ""},
        {"utf-8 mark, then a lone Latin-1 byte",
         QByteArray("\xEF\xBB\xBFINSERT INTO u VALUES (1, 'x');\n-- caf\xE9\n"), 2, "UTF-8", ""},
        {"valid utf-16le beyond the BMP",
         utf16(u"INSERT INTO u VALUES (1, 'a\U0001F600b'); -- \U0001F600\r\n", false, {}), 0, "",
         "61F09F988062"},
    };
    const QString work = home + "/work";
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        testsupport::RunSqlite3Script(database,
                                      "DROP TABLE IF EXISTS u; CREATE TABLE u(k integer, v text);");
        WriteWholeFile(work + "/marked.sql", c.bytes);
        const QString logPath = work + "/marked.log";
        const RunResult run =
            RunUnattended(home, {"-c", SqliteString(database), "-e", "marked.sql", "-g", logPath});
        ASSERT_TRUE(run.finished) << "the run did not end by itself";
        EXPECT_TRUE(run.exitedNormally);
        EXPECT_EQ(SqliteValue(database, "SELECT coalesce(group_concat(hex(v)), '') FROM u;"),
                  QString::fromLatin1(c.stored));
        if (c.line == 0)
        {
            EXPECT_EQ(run.exitCode, 0) << run.standardError.toStdString();
            continue;
        }
        EXPECT_EQ(run.exitCode, 1) << run.standardError.toStdString();
        const QString told = QStringLiteral("'%1/marked.sql'\nLine %2 holds bytes that are not %3")
                                 .arg(work)
                                 .arg(c.line)
                                 .arg(QString::fromLatin1(c.encoding));
        EXPECT_TRUE(QString::fromLocal8Bit(run.standardError).contains(told))
            << run.standardError.toStdString();
        EXPECT_TRUE(LogText(logPath).contains(told)) << LogText(logPath).toStdString();
    }
}

// An input that is a folder or a named pipe is told for what it is, not as
// a file that was not found; nothing waits on the pipe, and the run fails
// with status 1.
TEST_F(UnattendedCommandLineTest, AnInputThatIsAFolderOrAPipeIsToldForWhatItIs)
{
    const QString work = home + "/work";
    ASSERT_TRUE(QDir().mkpath(work + "/folder.sql"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(work + "/pipe.sql").constData(), 0600), 0);
    const struct
    {
        QStringList arguments;
        QString told;
    } cases[] = {
        {{"-e", "folder.sql"},
         "'" + work + "/folder.sql'\nCannot open file. The file is a folder, not a regular file."},
        {{"-e", "pipe.sql"},
         "'" + work +
             "/pipe.sql'\nCannot open file. The file is a named pipe, not a regular "
             "file."},
        {{"-i", "pipe.sql", "-o", "out.csv"},
         "'" + work +
             "/pipe.sql'\nCannot open file. The file is a named pipe, not a regular "
             "file."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        testsupport::SpawnedProcess program;
        ASSERT_TRUE(testsupport::StartUnattended(
            program, home, QStringList{"-c", SqliteString(database)} + c.arguments));
        const RunResult run = testsupport::FinishUnattended(program, 30000);
        ASSERT_TRUE(run.finished) << "the run waited on the input";
        EXPECT_EQ(run.exitCode, 1) << run.standardError.toStdString();
        EXPECT_TRUE(QString::fromLocal8Bit(run.standardError).contains(c.told))
            << run.standardError.toStdString();
        EXPECT_FALSE(QFile::exists(work + "/out.csv"));
    }
}

// The switches as the command line gives them: a switch given twice keeps
// the later value (also in the other case); the output-shaping switches
// are ignored in a run of -e; -f wins over -e, so nothing runs (and without
// a display a run that only opens windows is refused); -i or -o in a run of
// -e, whose output would never be written, stays refused. The rows each run
// added are read back with sqlite3.
TEST_F(UnattendedCommandLineTest, SwitchesAreTakenAsGivenAndOnlyALostOutputIsRefused)
{
    testsupport::RunSqlite3Script(database, "CREATE TABLE t(a integer);");
    WriteWholeFile(home + "/work/add.sql", "INSERT INTO t VALUES (1);\n");
    const QString elsewhere = home + "/other.db";
    const struct
    {
        QStringList arguments;
        int status;
        int rowsAdded;
        const char* told;
    } cases[] = {
        {{"-c", SqliteString(elsewhere), "-c", SqliteString(database), "-e", "add.sql"}, 0, 1, ""},
        {{"-C", SqliteString(elsewhere), "-c", SqliteString(database), "-e", "none.sql", "-E",
          "add.sql"},
         0,
         1,
         ""},
        {{"-c", SqliteString(database), "-e", "add.sql", "-g", "first.log", "-g"}, 0, 1, ""},
        {{"-c", SqliteString(database), "-e", "add.sql", "-k", "'", "-d", ";", "-nf", "-q"},
         0,
         1,
         ""},
        {{"-c", SqliteString(database), "-f", "add.sql", "-e", "add.sql"},
         2,
         0,
         "Without -e or -i the program opens windows for a user; no display is available."},
        {{"-c", SqliteString(database), "-f", "add.sql", "-i", "add.sql", "-o", "out.csv"},
         2,
         0,
         "Without -e or -i the program opens windows for a user; no display is available."},
        {{"-c", SqliteString(database), "-e", "add.sql", "-o", "out.csv"},
         2,
         0,
         "-o <output file>\nCannot be combined with -e <file list to load and execute separated "
         "by pipe (|)>."},
        {{"-c", SqliteString(database), "-e", "|"},
         2,
         0,
         "-e <file list to load and execute separated by pipe (|)>\nMissing or invalid parameter "
         "value."},
    };
    int rows = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const RunResult run = RunUnattended(home, c.arguments);
        ASSERT_TRUE(run.finished) << "the run did not end by itself";
        EXPECT_EQ(run.exitCode, c.status) << run.standardError.toStdString();
        EXPECT_TRUE(QString::fromLocal8Bit(run.standardError).contains(c.told))
            << run.standardError.toStdString();
        rows += c.rowsAdded;
        EXPECT_EQ(SqliteValue(database, "SELECT count(*) FROM t;"), QString::number(rows));
        EXPECT_FALSE(QFile::exists(elsewhere)) << "the earlier -c was used";
        EXPECT_FALSE(QFile::exists(home + "/work/first.log")) << "the earlier -g was used";
        EXPECT_FALSE(QFile::exists(home + "/work/out.csv"));
    }
}
