// Scripts run unattended through drivers that have no wide entry points
// (SQLite's, the default, and psqlODBC's ANSI build): a character beyond
// the basic plane, in a comment or in a literal, reaches the database as
// the script's own UTF-8. A line comment holding one does not swallow the
// rest of its statement (a WHERE on the next line still limits an UPDATE or
// a DELETE to one row), and a literal is stored byte for byte as the script
// has it, read back with each database's own client.
#include "tests/support/ClientCsv.h"
#include "tests/support/PgCluster.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/UnattendedRun.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QString>

namespace
{
using testsupport::RunUnattended;
using testsupport::UnattendedProgramFolder;
using testsupport::WriteWholeFile;

// The one value of a one-row, one-column answer, or "?".
QString SingleValue(const std::vector<testsupport::CsvRow>& rows)
{
    return rows.size() == 2 && rows[1].size() == 1 && rows[1][0] ? *rows[1][0]
                                                                 : QStringLiteral("?");
}

// A database the script runs on, with its own client to set it up and to
// read back what the run stored.
struct Target
{
    const char* name;
    bool bPostgres;
};

// What a case reads back after the run.
enum class ReadBack
{
    ChangedIds, // the ids whose a the script set to 7
    LeftIds,    // the ids still in the table
    StoredHex,  // the stored texts as UTF-8 hex, in key order
};

class UnattendedNarrowDriverTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(UnattendedProgramFolder().isEmpty()) << "OV_PROGRAM_DIR is not set";
        home = testsupport::MakeUnattendedHome("narrowdriver");
        database = home + "/narrow.db";
    }

    QString ConnectionString(const Target& target) const
    {
        if (!target.bPostgres)
            return "Provider=MSDASQL;Extended Properties=\"DRIVER={SQLite3};Database=" + database +
                   "\"";
        QString odbc = testsupport::PgCluster::Shared().ConnectionString();
        odbc.replace(QStringLiteral("{PostgreSQL Unicode}"), QStringLiteral("{PostgreSQL ANSI}"));
        return "Provider=MSDASQL;Extended Properties=\"" + odbc + "\"";
    }

    void Reset(const Target& target) const
    {
        const QString script =
            QStringLiteral("DROP TABLE IF EXISTS nb_w; CREATE TABLE nb_w (id integer, a integer);"
                           "INSERT INTO nb_w VALUES (1, 0), (2, 0), (3, 0), (4, 0), (5, 0);"
                           "DROP TABLE IF EXISTS nb_t; CREATE TABLE nb_t (k integer, v text);");
        if (target.bPostgres)
            testsupport::RunPsqlScript(script);
        else
            testsupport::RunSqlite3Script(database, script);
    }

    QString Read(const Target& target, ReadBack what) const
    {
        if (target.bPostgres)
        {
            const char* query = nullptr;
            switch (what)
            {
            case ReadBack::ChangedIds:
                query = "SELECT coalesce(string_agg(id::text, ',' ORDER BY id), '') FROM nb_w "
                        "WHERE a = 7";
                break;
            case ReadBack::LeftIds:
                query = "SELECT coalesce(string_agg(id::text, ',' ORDER BY id), '') FROM nb_w";
                break;
            case ReadBack::StoredHex:
                query = "SELECT coalesce(string_agg(upper(encode(convert_to(v, 'UTF8'), 'hex')), "
                        "',' ORDER BY k), '') FROM nb_t";
                break;
            }
            return SingleValue(testsupport::PsqlCsv(QString::fromLatin1(query)));
        }
        const char* query = nullptr;
        switch (what)
        {
        case ReadBack::ChangedIds:
            query = "SELECT coalesce(group_concat(id), '') FROM (SELECT id FROM nb_w WHERE a = 7 "
                    "ORDER BY id)";
            break;
        case ReadBack::LeftIds:
            query = "SELECT coalesce(group_concat(id), '') FROM (SELECT id FROM nb_w ORDER BY id)";
            break;
        case ReadBack::StoredHex:
            query = "SELECT coalesce(group_concat(h), '') FROM (SELECT hex(v) AS h FROM nb_t "
                    "ORDER BY k)";
            break;
        }
        return SingleValue(testsupport::Sqlite3Csv(database, QString::fromLatin1(query)));
    }

    QString home;
    QString database;
};
} // namespace

TEST_F(UnattendedNarrowDriverTest, TextBeyondTheBasicPlaneReachesTheDatabaseAsTheScriptHasIt)
{
    const Target targets[] = {{"SQLite", false}, {"PostgreSQL ANSI", true}};
    const struct
    {
        const char* name;
        const char* script; // UTF-8
        bool bInputOutput;  // run by -i with an -o output, else by -e
        ReadBack what;
        const char* expected;
    } cases[] = {
        {"a line comment with a face, then the WHERE",
         "UPDATE nb_w SET a = 7 -- fix \xF0\x9F\x98\x80\nWHERE id = 3;\n", false,
         ReadBack::ChangedIds, "3"},
        {"a line comment with a mark and a face, then the WHERE, by -i",
         "DELETE FROM nb_w -- remove the test row \xE2\x9C\x85\xF0\x9F\x98\x80\nWHERE id = 3;\n",
         true, ReadBack::LeftIds, "1,2,4,5"},
        {"a literal before a comment with a face",
         "INSERT INTO nb_t VALUES (1, 'caf\xC3\xA9 \xE2\x82\xAC') -- note \xF0\x9F\x98\x80\n;\n",
         false, ReadBack::StoredHex, "636166C3A920E282AC"},
        {"a face in a literal",
         "INSERT INTO nb_t VALUES (1, 'a\xF0\x9F\x98\x80"
         "b');\n",
         false, ReadBack::StoredHex, "61F09F988062"},
        {"faces in a block comment and literals of two statements",
         "INSERT INTO nb_t /* \xF0\x9F\x98\x80 */ VALUES (1, '\xF0\x9F\x98\x80');\n"
         "INSERT INTO nb_t VALUES (2, '\xF0\x9D\x84\x9E x \xF4\x8F\xBF\xBD');\n",
         false, ReadBack::StoredHex, "F09F9880,F09D849E207820F48FBFBD"},
    };
    for (const Target& target : targets)
    {
        SCOPED_TRACE(target.name);
        if (target.bPostgres)
        {
            OV_REQUIRE_PG_CLUSTER();
        }
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.name);
            Reset(target);
            const QString work = home + "/work";
            WriteWholeFile(work + "/script.sql", QByteArray(c.script));
            QStringList arguments{"-c", ConnectionString(target)};
            if (c.bInputOutput)
                arguments += QStringList{"-i", "script.sql", "-o", work + "/out.csv"};
            else
                arguments += QStringList{"-e", "script.sql"};
            const auto run = RunUnattended(home, arguments);
            ASSERT_TRUE(run.finished);
            EXPECT_EQ(run.exitCode, 0) << run.standardError.toStdString();
            EXPECT_EQ(Read(target, c.what).toStdString(), c.expected);
            QFile::remove(work + "/out.csv");
        }
    }
}
