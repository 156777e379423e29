// Scripts run unattended as a scheduled job would run them, with no display:
// the statements reach the server as the file has them (its line ends inside
// a literal too, as psql -f sends the file's bytes), and every statement of
// a long script is run.
#include "tests/support/ClientCsv.h"
#include "tests/support/PgCluster.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/UnattendedRun.h"

#include <gtest/gtest.h>

#include <QString>

namespace
{
using testsupport::RunUnattended;
using testsupport::UnattendedProgramFolder;
using testsupport::WriteWholeFile;

QString PostgresString()
{
    return "Provider=MSDASQL;Extended Properties=\"" +
           testsupport::PgCluster::Shared().ConnectionString() + "\"";
}

// The one value of a one-row, one-column query, from psql.
QString PsqlValue(const QString& query)
{
    const std::vector<testsupport::CsvRow> rows = testsupport::PsqlCsv(query);
    if (rows.size() != 2 || rows[1].size() != 1 || !rows[1][0])
        return QStringLiteral("<no single value>");
    return *rows[1][0];
}
} // namespace

class UnattendedScriptTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(UnattendedProgramFolder().isEmpty()) << "OV_PROGRAM_DIR is not set";
        home = testsupport::MakeUnattendedHome("scripthome");
    }

    QString home;
};

// A literal spanning lines holds the file's own line ends on the server:
// CR LF from a CR LF file, LF from an LF file (the bytes psql -f stores);
// a statement failing after it is still reported.
TEST_F(UnattendedScriptTest, ALiteralKeepsTheLineEndsOfItsFile)
{
    OV_REQUIRE_PG_CLUSTER();
    const struct
    {
        const char* name;
        const char* lineEnd;
        const char* storedHex;
    } cases[] = {{"crlf", "\r\n", "610d0a620d0a63"}, {"lf", "\n", "610a620a63"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const QString table = QStringLiteral("script_literal_%1").arg(c.name);
        const QString end = QString::fromLatin1(c.lineEnd);
        testsupport::RunPsqlScript("DROP TABLE IF EXISTS " + table + ";CREATE TABLE " + table +
                                   " (c text);");
        const QString script = "INSERT INTO " + table + " VALUES ('a" + end + "b" + end + "c');" +
                               end + "SELECT 1" + end + "  FROM no_such_table_here;" + end;
        WriteWholeFile(home + "/work/literal.sql", script.toUtf8());
        const QString logPath = home + "/work/literal.log";
        const auto run =
            RunUnattended(home, {"-c", PostgresString(), "-e", "literal.sql", "-g", logPath});
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 1) << run.standardError.toStdString();
        EXPECT_EQ(
            PsqlValue("SELECT encode(convert_to(c, 'UTF8'), 'hex') FROM " + table).toStdString(),
            c.storedHex);
        const QString log =
            QString::fromUtf8(testsupport::ReadWholeFile(logPath)).replace("\r\n", "\n");
        EXPECT_TRUE(log.contains("no_such_table_here")) << log.toStdString();
    }
}

// Every statement of a script of many lines runs, each one once.
TEST_F(UnattendedScriptTest, EveryStatementOfALongScriptReachesTheServer)
{
    OV_REQUIRE_PG_CLUSTER();
    constexpr int kStatements = 5000;
    testsupport::RunPsqlScript(
        "DROP TABLE IF EXISTS script_many;CREATE TABLE script_many (i int PRIMARY KEY);");
    QByteArray script;
    for (int i = 0; i < kStatements; ++i)
        script += "INSERT INTO script_many VALUES (" + QByteArray::number(i) + ");\r\n";
    WriteWholeFile(home + "/work/many.sql", script);
    const auto run = RunUnattended(home, {"-c", PostgresString(), "-e", "many.sql"});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.standardError.toStdString();
    EXPECT_EQ(PsqlValue("SELECT count(*) || ' ' || sum(i) FROM script_many").toStdString(),
              "5000 12497500");
}
