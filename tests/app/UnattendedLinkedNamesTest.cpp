// Unattended runs whose output, log or database is named through a link to
// a folder and "..": each name reaches the file the system's walk of it
// leads to (the link followed first, ".." taken after it), and the database
// is the file SQLite itself opened, however it walked its name. The run
// folder holds link -> ../elsewhere/sub, and the database is
// elsewhere/db.csv, a name an output may well have.
#include "tests/support/ClientCsv.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/UnattendedRun.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>
#include <vector>

namespace
{
using RunResult = testsupport::UnattendedResult;
using testsupport::ReadWholeFile;
using testsupport::RunUnattended;
using testsupport::WriteWholeFile;

QString SqliteString(const QString& database)
{
    return "Provider=MSDASQL;Extended Properties=\"DRIVER={SQLite3};Database=" + database + "\"";
}

QString SqliteValue(const QString& database, const QString& query)
{
    const std::vector<testsupport::CsvRow> rows = testsupport::Sqlite3Csv(database, query);
    return rows.size() == 2 && rows[1].size() == 1 && rows[1][0] ? *rows[1][0]
                                                                 : QStringLiteral("?");
}
} // namespace

class UnattendedLinkedNamesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(testsupport::UnattendedProgramFolder().isEmpty())
            << "OV_PROGRAM_DIR is not set";
        home = testsupport::MakeUnattendedHome("linked");
        work = home + "/work";
        elsewhere = home + "/elsewhere";
        database = elsewhere + "/db.csv";
        ASSERT_TRUE(QDir().mkpath(elsewhere + "/sub"));
        ASSERT_TRUE(QFile::link("../elsewhere/sub", work + "/link"));
    }

    // A fresh database with one row in victim, and its bytes.
    QByteArray MakeDatabase()
    {
        QFile::remove(database);
        testsupport::RunSqlite3Script(database, "CREATE TABLE victim(a integer);"
                                                "INSERT INTO victim VALUES (1);");
        return ReadWholeFile(database);
    }

    QString home;
    QString work;
    QString elsewhere;
    QString database;
};

// The database named through the link and ".." (past a folder that does
// not exist, back through the link, as a URI, from a data source), and an
// output or log that reaches the same file by another spelling: refused
// with status 2 before the script (a DELETE) runs, the database byte for
// byte as it was. The refusal names the file SQLite opened when only the
// open connection could tell, else the name the connection gives.
TEST_F(UnattendedLinkedNamesTest, AnOutputOrLogThatReachesTheDatabaseIsRefused)
{
    WriteWholeFile(work + "/del.sql", "DELETE FROM victim;\n");
    const QString sources = work + "/sources.ini";
    WriteWholeFile(sources,
                   "[OvLinkedSource]\nDriver=SQLite3\nDatabase=link/nosuch/../../db.csv\n");
    const QString outputOfDatabase =
        "-o <output file>\nInvalid parameter value.\n\n'" + database +
        "'\n\nThe output file is the same file as the file the connection names '" + database + "'";
    const QString logOfDatabase =
        "The log file is the same file as the file the connection names '" + database + "'";
    const struct
    {
        QString connection;
        QStringList arguments;
        std::optional<QString> odbcIni;
        QString told;
    } cases[] = {
        {SqliteString("link/nosuch/../../db.csv"),
         {"-i", "del.sql", "-o", "../elsewhere/db.csv"},
         std::nullopt,
         outputOfDatabase},
        {SqliteString("link/../link/../db.csv"),
         {"-i", "del.sql", "-o", "../elsewhere/db.csv"},
         std::nullopt,
         outputOfDatabase},
        {SqliteString("file:link/nosuch/../../db.csv"),
         {"-i", "del.sql", "-o", "../elsewhere/db.csv"},
         std::nullopt,
         outputOfDatabase},
        {"Provider=MSDASQL;Extended Properties=\"DSN=OvLinkedSource\"",
         {"-i", "del.sql", "-o", "../elsewhere/db.csv"},
         sources,
         outputOfDatabase},
        {SqliteString("link/nosuch/../../db.csv"),
         {"-e", "del.sql", "-g", "../elsewhere/db.csv"},
         std::nullopt,
         "-g <log file>\nInvalid parameter value.\n\n'" + work + "/../elsewhere/db.csv'\n\n" +
             logOfDatabase},
        {SqliteString("link/nosuch/../../db.csv"),
         {"-i", "del.sql", "-o", "out.csv", "-g", "link/../db.csv"},
         std::nullopt,
         logOfDatabase},
        // Names the system reaches before the connection opens.
        {SqliteString(database),
         {"-i", "del.sql", "-o", "link/../db.csv"},
         std::nullopt,
         "The output file is the same file as the file the connection names '" + database + "'"},
        {SqliteString("link/../db.csv"),
         {"-e", "del.sql", "-g", database},
         std::nullopt,
         "The log file is the same file as the file the connection names 'link/../db.csv'"},
        {SqliteString("../elsewhere/./db.csv"),
         {"-e", "del.sql", "-g", "link/nosuch/../../db.csv"},
         std::nullopt,
         "The log file is the same file as the file the connection names '../elsewhere/./db.csv'"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE((c.connection + ' ' + c.arguments.join(' ')).toStdString());
        const QByteArray before = MakeDatabase();
        std::optional<testsupport::ScopedEnv> odbcIni;
        if (c.odbcIni)
            odbcIni.emplace("ODBCINI", *c.odbcIni);
        const RunResult run = RunUnattended(home, QStringList{"-c", c.connection} + c.arguments);
        ASSERT_TRUE(run.finished) << "the run did not end by itself";
        EXPECT_EQ(run.exitCode, 2) << run.standardError.toStdString();
        EXPECT_TRUE(QString::fromLocal8Bit(run.standardError).contains(c.told))
            << run.standardError.toStdString();
        EXPECT_EQ(ReadWholeFile(database), before) << "the database changed";
        EXPECT_EQ(SqliteValue(database, "SELECT count(*) FROM victim;"), "1") << "the script ran";
        EXPECT_FALSE(QFileInfo::exists(work + "/out.csv"));
    }
}

// An output or log named through the link and ".." is written where the
// name leads (elsewhere, where "cat link/../name" reads), and the user's
// file of that name in the run folder is left as it was; a database named
// so is not taken for the run folder's file of its name, which the output
// may then replace.
TEST_F(UnattendedLinkedNamesTest, AnOutputOrLogThroughALinkLandsWhereItsNameLeads)
{
    WriteWholeFile(work + "/read.sql", "SELECT a FROM victim;\n");
    const QByteArray mine = "the user's own file\n";
    const struct
    {
        QString connection;
        QStringList arguments;
        QString written;   // the file the run writes
        QString untouched; // the file the text would name without the link
    } cases[] = {
        {SqliteString(database),
         {"-i", "read.sql", "-o", "link/../precious.csv"},
         elsewhere + "/precious.csv",
         work + "/precious.csv"},
        {SqliteString(database),
         {"-i", "read.sql", "-o", "link/../fresh/out.csv"},
         elsewhere + "/fresh/out.csv",
         work + "/fresh/out.csv"},
        {SqliteString(database),
         {"-i", "read.sql", "-o", "out.csv", "-g", "link/../run.log"},
         elsewhere + "/run.log",
         work + "/run.log"},
        {SqliteString("link/../db.csv"),
         {"-i", "read.sql", "-o", "db.csv"},
         work + "/db.csv",
         QString()},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE((c.connection + ' ' + c.arguments.join(' ')).toStdString());
        const QByteArray before = MakeDatabase();
        QFile::remove(c.written);
        if (!c.untouched.isEmpty())
        {
            ASSERT_TRUE(QDir().mkpath(QFileInfo(c.untouched).path()));
            WriteWholeFile(c.untouched, mine);
        }
        else
            WriteWholeFile(c.written, mine);
        const RunResult run = RunUnattended(home, QStringList{"-c", c.connection} + c.arguments);
        ASSERT_TRUE(run.finished) << "the run did not end by itself";
        EXPECT_EQ(run.exitCode, 0) << run.standardError.toStdString();
        const QByteArray written = ReadWholeFile(c.written);
        EXPECT_NE(written, mine) << "nothing was written where the name leads";
        EXPECT_FALSE(written.isEmpty()) << "nothing was written where the name leads";
        if (!c.untouched.isEmpty())
        {
            EXPECT_EQ(ReadWholeFile(c.untouched), mine) << "another file of the user's changed";
        }
        EXPECT_EQ(ReadWholeFile(database), before) << "the database changed";
        QFile::remove(work + "/out.csv");
    }
}
