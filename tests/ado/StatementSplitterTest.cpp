// The statements of a PostgreSQL command text as a driver that is given one
// statement at a time receives them: cut at ';' outside quotes, comments,
// parentheses and routine bodies, empty pieces dropped; and which driver
// files are given their batches that way.
#include "platform/ado/detail/StatementSplitter.h"
#include "platform/ado/detail/FetchTypes.h"

#include <gtest/gtest.h>

namespace
{

TEST(StatementSplitterTest, CutsOnlyAtSemicolonsThatEndAStatement)
{
    struct Case
    {
        const char* text;
        std::vector<const char*> statements;
    };
    const Case cases[] = {
        {"SELECT 1", {"SELECT 1"}},
        {"SELECT 1;", {"SELECT 1"}},
        {"SELECT 1 AS a; SELECT 1/0 AS b; SELECT 3 AS c",
         {"SELECT 1 AS a", "SELECT 1/0 AS b", "SELECT 3 AS c"}},
        {"  SELECT 1 ;;\n ; SELECT 2 ;  ", {"SELECT 1", "SELECT 2"}},
        {"", {}},
        {" ;\n; ", {}},
        // Quotes: doubled quotes, E'' with backslash escapes, identifiers.
        {"SELECT 'a;b', 'it''s;'; SELECT 2", {"SELECT 'a;b', 'it''s;'", "SELECT 2"}},
        {"SELECT E'\\';x'; SELECT 2", {"SELECT E'\\';x'", "SELECT 2"}},
        {"SELECT 'c:\\'; SELECT 2", {"SELECT 'c:\\'", "SELECT 2"}},
        {"SELECT 1 AS \"a;\"\"b\"; SELECT 2", {"SELECT 1 AS \"a;\"\"b\"", "SELECT 2"}},
        // A word ending in e before a quote is no E'' string.
        {"SELECT name'c:\\'; SELECT 2", {"SELECT name'c:\\'", "SELECT 2"}},
        // Dollar quotes with and without a tag; $1 and a$b are no quotes.
        {"DO $$ BEGIN RAISE NOTICE 'a;b'; END $$; SELECT 2",
         {"DO $$ BEGIN RAISE NOTICE 'a;b'; END $$", "SELECT 2"}},
        {"SELECT $fn$ ; $$ ; $fn$; SELECT 2", {"SELECT $fn$ ; $$ ; $fn$", "SELECT 2"}},
        {"PREPARE p AS SELECT $1; SELECT a$b FROM t",
         {"PREPARE p AS SELECT $1", "SELECT a$b FROM t"}},
        // Comments, nested block comments, comment-only pieces.
        {"SELECT 1 -- one; two\n; SELECT 2", {"SELECT 1 -- one; two", "SELECT 2"}},
        {"SELECT /* a; /* b; */ c; */ 1; SELECT 2", {"SELECT /* a; /* b; */ c; */ 1", "SELECT 2"}},
        {"SELECT 1; -- done;\n/* all; */", {"SELECT 1"}},
        // A rule's actions and a routine body written in SQL.
        {"CREATE RULE r AS ON INSERT TO t DO ALSO (NOTIFY a; NOTIFY b); SELECT 2",
         {"CREATE RULE r AS ON INSERT TO t DO ALSO (NOTIFY a; NOTIFY b)", "SELECT 2"}},
        {"CREATE FUNCTION f() RETURNS int LANGUAGE sql BEGIN ATOMIC SELECT CASE WHEN true THEN 1 "
         "END; SELECT 2; END; SELECT f()",
         {"CREATE FUNCTION f() RETURNS int LANGUAGE sql BEGIN ATOMIC SELECT CASE WHEN true THEN 1 "
          "END; SELECT 2; END",
          "SELECT f()"}},
        // BEGIN as a statement of its own opens no body.
        {"BEGIN; SELECT 1; END; SELECT 2", {"BEGIN", "SELECT 1", "END", "SELECT 2"}},
        {"SELECT CASE WHEN true THEN 1 END; SELECT 2",
         {"SELECT CASE WHEN true THEN 1 END", "SELECT 2"}},
        // An unclosed quote keeps the rest of the text.
        {"SELECT 1; SELECT 'open; SELECT 3", {"SELECT 1", "SELECT 'open; SELECT 3"}},
        {"SELECT 'ü;é'; SELECT 'ß'", {"SELECT 'ü;é'", "SELECT 'ß'"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        std::vector<QString> expected;
        for (const char* statement : c.statements)
            expected.push_back(QString::fromUtf8(statement));
        EXPECT_EQ(ADODB::detail::SplitStatements(QString::fromUtf8(c.text)), expected);
    }
}

TEST(StatementSplitterTest, OnlyThePostgreSqlDriverIsGivenOneStatementAtATime)
{
    struct Case
    {
        const char* driverFile;
        bool oneByOne;
    };
    const Case cases[] = {{"psqlodbcw.so", true},
                          {"/usr/lib/x86_64-linux-gnu/odbc/psqlodbca.so", true},
                          {"libsqlite3odbc.so", false},
                          {"/opt/psqlodbc/libother.so", false},
                          {"", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.driverFile);
        EXPECT_EQ(ADODB::detail::RunsStatementsOneByOne(QString::fromUtf8(c.driverFile)),
                  c.oneByOne);
    }
}

} // namespace
