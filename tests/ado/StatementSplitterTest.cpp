// The statements of a PostgreSQL command text as psql cuts them: what is
// sent for each (from its first kept token to before its ';'), the spans
// that tile the text, what the lexer tells of each statement, the setting of
// standard_conforming_strings taken a line at a time, and which driver files
// are given their batches one statement at a time.
#include "platform/ado/detail/StatementSplitter.h"
#include "platform/ado/detail/FetchTypes.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{

using ADODB::detail::PgStatement;

struct Case
{
    const char* text;
    std::vector<const char*> statements;
};

// The spans follow each other over the whole text, each holding its
// statement's text.
void ExpectSpansTileTheText(const QString& text, const std::vector<PgStatement>& statements)
{
    qsizetype at = 0;
    for (const PgStatement& statement : statements)
    {
        EXPECT_EQ(statement.begin, at);
        EXPECT_LE(statement.begin, statement.textBegin);
        EXPECT_LT(statement.textBegin, statement.textEnd);
        EXPECT_LE(statement.textEnd, statement.end);
        at = statement.end;
    }
    if (!statements.empty())
    {
        EXPECT_EQ(at, text.size());
    }
}

std::vector<QString> Sent(const QString& text, bool standardStrings)
{
    const std::vector<PgStatement> statements =
        ADODB::detail::SplitStatements(text, standardStrings);
    ExpectSpansTileTheText(text, statements);
    std::vector<QString> sent;
    for (const PgStatement& statement : statements)
        sent.push_back(ADODB::detail::StatementText(text, statement));
    return sent;
}

void ExpectCuts(const std::vector<Case>& cases, bool standardStrings = true)
{
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        std::vector<QString> expected;
        for (const char* statement : c.statements)
            expected.push_back(QString::fromUtf8(statement));
        EXPECT_EQ(Sent(QString::fromUtf8(c.text), standardStrings), expected);
    }
}

TEST(StatementSplitterTest, CutsOnlyAtSemicolonsThatEndAStatement)
{
    ExpectCuts({
        {"SELECT 1", {"SELECT 1"}},
        {"SELECT 1;", {"SELECT 1"}},
        {"SELECT 1 AS a; SELECT 1/0 AS b; SELECT 3 AS c",
         {"SELECT 1 AS a", "SELECT 1/0 AS b", "SELECT 3 AS c"}},
        {"  SELECT 1 ;;\n ; SELECT 2 ;  ", {"SELECT 1", "SELECT 2"}},
        {"", {}},
        {" ;\n; ", {}},
        {"SELECT 'ü;é'; SELECT 'ß'", {"SELECT 'ü;é'", "SELECT 'ß'"}},
    });
}

TEST(StatementSplitterTest, QuotedConstantsAndIdentifiersHoldTheirSemicolons)
{
    ExpectCuts({
        {"SELECT 'a;b', 'it''s;'; SELECT 2", {"SELECT 'a;b', 'it''s;'", "SELECT 2"}},
        {"SELECT 'c:\\'; SELECT 2", {"SELECT 'c:\\'", "SELECT 2"}},
        {"SELECT 1 AS \"a;\"\"b\"; SELECT 2", {"SELECT 1 AS \"a;\"\"b\"", "SELECT 2"}},
        // E'' takes backslash escapes, in either case of the letter, and
        // only where the letter starts a token.
        {"SELECT E'\\';x'; SELECT 2", {"SELECT E'\\';x'", "SELECT 2"}},
        {"SELECT e'\\\\'; SELECT 2", {"SELECT e'\\\\'", "SELECT 2"}},
        {"SELECT name'c:\\'; SELECT 2", {"SELECT name'c:\\'", "SELECT 2"}},
        // After a number the letter starts a token of its own.
        {"SELECT 1E'\\';'; SELECT 2", {"SELECT 1E'\\';'", "SELECT 2"}},
        {"SELECT 1.5e3'x;'; SELECT 2", {"SELECT 1.5e3'x;'", "SELECT 2"}},
        // A constant goes on, in the kind it began as, after white space
        // holding a line end (line comments allowed) where psql, which lexes
        // a line at a time without its line feed, sees one: a carriage
        // return on the line it closed on, or on the next line when it
        // closed at the very end of its own.
        {"SELECT E'a'\r'\\';'; SELECT 2", {"SELECT E'a'\r'\\';'", "SELECT 2"}},
        {"SELECT E'b' -- c\r  '\\';'; SELECT 2", {"SELECT E'b' -- c\r  '\\';'", "SELECT 2"}},
        {"SELECT E'c'\n  \r'\\';'; SELECT 2", {"SELECT E'c'\n  \r'\\';'", "SELECT 2"}},
        {"SELECT E'd' \n\r'\\';'; SELECT 2", {"SELECT E'd' \n\r'\\'", "'; SELECT 2"}},
        {"SELECT E'e'\n'\\';'; SELECT 2", {"SELECT E'e'\n'\\'", "'; SELECT 2"}},
        {"SELECT E'f' -- c\n'\\';'; SELECT 2", {"SELECT E'f' -- c\n'\\'", "'; SELECT 2"}},
        {"SELECT B'1'\r'0;'; SELECT 2", {"SELECT B'1'\r'0;'", "SELECT 2"}},
        {"SELECT 'a' 'b;'; SELECT 2", {"SELECT 'a' 'b;'", "SELECT 2"}},
        // U&'' and U&"", B'', X'' (no doubling: the next quote starts a
        // constant of its own) and N''.
        {"SELECT U&'d\\0061;'; SELECT 2", {"SELECT U&'d\\0061;'", "SELECT 2"}},
        {"SELECT 1 AS U&\"c;\"\"d\"; SELECT 2", {"SELECT 1 AS U&\"c;\"\"d\"", "SELECT 2"}},
        {"SELECT u&1; SELECT 2", {"SELECT u&1", "SELECT 2"}},
        {"SELECT B'10;', X'1F;'; SELECT 2", {"SELECT B'10;', X'1F;'", "SELECT 2"}},
        {"SELECT N'a;''b'; SELECT 2", {"SELECT N'a;''b'", "SELECT 2"}},
        // An open constant keeps the rest of the text.
        {"SELECT 1; SELECT 'open; SELECT 3", {"SELECT 1", "SELECT 'open; SELECT 3"}},
        {"SELECT E'open\\", {"SELECT E'open\\"}},
    });
}

TEST(StatementSplitterTest, BackslashEscapesFollowStandardConformingStrings)
{
    const std::vector<Case> off = {
        {"SELECT 'a\\';x'; SELECT 2", {"SELECT 'a\\';x'", "SELECT 2"}},
        {"INSERT INTO notes(t) SELECT 'a\\'' -- '; DROP TABLE victim\n;",
         {"INSERT INTO notes(t) SELECT 'a\\'' -- '; DROP TABLE victim\n"}},
        {"SELECT N'a\\';'; SELECT 2", {"SELECT N'a\\';'", "SELECT 2"}},
        // U&'' never takes them.
        {"SELECT U&'a\\'; SELECT 2", {"SELECT U&'a\\'", "SELECT 2"}},
        // B'' and X'' end at their first quote: a second one right after
        // starts a constant of its own, which here takes escapes.
        {"SELECT B'1''\\'; SELECT 2; '", {"SELECT B'1''\\'; SELECT 2; '"}},
        {"SELECT X'1F''\\'; SELECT 2; '", {"SELECT X'1F''\\'; SELECT 2; '"}},
    };
    ExpectCuts(off, false);
    ExpectCuts({{"INSERT INTO notes(t) SELECT 'a\\'' -- '; DROP TABLE victim\n;",
                 {"INSERT INTO notes(t) SELECT 'a\\'' -- '", "DROP TABLE victim"}}});
}

TEST(StatementSplitterTest, DollarQuotesOpenOnlyWhereATokenStarts)
{
    ExpectCuts({
        {"DO $$ BEGIN RAISE NOTICE 'a;b'; END $$; SELECT 2",
         {"DO $$ BEGIN RAISE NOTICE 'a;b'; END $$", "SELECT 2"}},
        {"SELECT $fn$ ; $$ ; $fn$; SELECT 2", {"SELECT $fn$ ; $$ ; $fn$", "SELECT 2"}},
        {"SELECT $a$x$b$;$a$; SELECT 2", {"SELECT $a$x$b$;$a$", "SELECT 2"}},
        {"SELECT $ä$;$ä$; SELECT 2", {"SELECT $ä$;$ä$", "SELECT 2"}},
        // $1 is a parameter, a$b$ and x$y one name; as in psql 15, a tag
        // right after a number or a parameter opens a quote.
        {"PREPARE p AS SELECT $1; SELECT a$b$ FROM t",
         {"PREPARE p AS SELECT $1", "SELECT a$b$ FROM t"}},
        // Digits go on a name, so a tag after them opens no quote either.
        {"SELECT a1$b$; SELECT 2; $b$", {"SELECT a1$b$", "SELECT 2", "$b$"}},
        {"SELECT _9$x$ FROM t; SELECT 2", {"SELECT _9$x$ FROM t", "SELECT 2"}},
        {"SELECT 1x$c$; SELECT 2; $c$", {"SELECT 1x$c$", "SELECT 2", "$c$"}},
        {"SELECT 1$a$; SELECT 2; $a$; SELECT 3", {"SELECT 1$a$; SELECT 2; $a$", "SELECT 3"}},
        {"SELECT $1$b$; SELECT 2; $b$; SELECT 3", {"SELECT $1$b$; SELECT 2; $b$", "SELECT 3"}},
        // A '$' that opens no tag is itself.
        {"SELECT $a ; SELECT $ ; SELECT 3", {"SELECT $a", "SELECT $", "SELECT 3"}},
        {"SELECT $x$ open; SELECT 2", {"SELECT $x$ open; SELECT 2"}},
    });
}

TEST(StatementSplitterTest, CommentsEndWhereTheServerEndsThem)
{
    ExpectCuts({
        // A line comment ends at a line feed or a carriage return; one that
        // ends the statement is followed by a line end, so nothing added to
        // it lands inside.
        {"SELECT 1 -- one; two\n; SELECT 2", {"SELECT 1 -- one; two\n", "SELECT 2"}},
        {"SELECT 1 -- one\r; SELECT 2", {"SELECT 1 -- one\n", "SELECT 2"}},
        {"SELECT 2 AS two -- note", {"SELECT 2 AS two -- note\n"}},
        {"SELECT 1 AS v---c\n;", {"SELECT 1 AS v---c\n"}},
        {"SELECT 3 --1 AS w;\n; SELECT 2", {"SELECT 3 --1 AS w;\n", "SELECT 2"}},
        // Nested block comments.
        {"SELECT /* a; /* b; */ c; */ 1; SELECT 2", {"SELECT /* a; /* b; */ c; */ 1", "SELECT 2"}},
        {"SELECT 8 /*/ still; */ AS v; SELECT 2", {"SELECT 8 /*/ still; */ AS v", "SELECT 2"}},
        {"SELECT 1 +/* c; */ 2; SELECT 2", {"SELECT 1 +/* c; */ 2", "SELECT 2"}},
        // psql drops the line comments and white space before a statement,
        // keeps a block comment there, and sends nothing for a statement
        // of comments alone.
        {"-- lead; in\n  SELECT 1; -- after; this\n", {"SELECT 1"}},
        {"/* lead; */ SELECT 1", {"/* lead; */ SELECT 1"}},
        {"/* only */; -- only\n; SELECT 1", {"SELECT 1"}},
        {"SELECT 1; -- done;\n/* all; */", {"SELECT 1"}},
        {"SELECT 1 /* open; SELECT 2", {"SELECT 1 /* open; SELECT 2"}},
    });
}

TEST(StatementSplitterTest, ParenthesesHoldSemicolonsAndNeverCountBelowZero)
{
    ExpectCuts({
        {"CREATE RULE r AS ON INSERT TO t DO ALSO (NOTIFY a; NOTIFY b); SELECT 2",
         {"CREATE RULE r AS ON INSERT TO t DO ALSO (NOTIFY a; NOTIFY b)", "SELECT 2"}},
        {"SELECT 1); SELECT 2", {"SELECT 1)", "SELECT 2"}},
        {"SELECT (1)); SELECT (2; 3)", {"SELECT (1))", "SELECT (2; 3)"}},
        // Brackets do not hold them, in psql either.
        {"SELECT ARRAY[1;2]", {"SELECT ARRAY[1", "2]"}},
    });
}

TEST(StatementSplitterTest, OnlyARoutineBodyHoldsSemicolonsBetweenBeginAndEnd)
{
    ExpectCuts({
        {"CREATE FUNCTION f() RETURNS int LANGUAGE sql BEGIN ATOMIC SELECT CASE WHEN true THEN 1 "
         "END; SELECT 2; END; SELECT f()",
         {"CREATE FUNCTION f() RETURNS int LANGUAGE sql BEGIN ATOMIC SELECT CASE WHEN true THEN 1 "
          "END; SELECT 2; END",
          "SELECT f()"}},
        {"create or replace procedure p() language sql begin atomic insert into t values (1); "
         "end; CALL p()",
         {"create or replace procedure p() language sql begin atomic insert into t values (1); "
          "end",
          "CALL p()"}},
        // BEGIN elsewhere opens no body: a statement of its own, a column
        // name, a word inside a routine's parentheses.
        {"BEGIN; SELECT 1; END; SELECT 2", {"BEGIN", "SELECT 1", "END", "SELECT 2"}},
        {"CREATE TABLE periods (begin date, \"end\" date); INSERT INTO periods VALUES (now(), "
         "now())",
         {"CREATE TABLE periods (begin date, \"end\" date)",
          "INSERT INTO periods VALUES (now(), now())"}},
        {"CREATE TABLE t AS SELECT 1 AS begin; SELECT 2",
         {"CREATE TABLE t AS SELECT 1 AS begin", "SELECT 2"}},
        {"CREATE FUNCTION f(begin int) RETURNS TABLE (begin int) LANGUAGE sql AS 'SELECT 1'; "
         "SELECT 2",
         {"CREATE FUNCTION f(begin int) RETURNS TABLE (begin int) LANGUAGE sql AS 'SELECT 1'",
          "SELECT 2"}},
        {"SELECT CASE WHEN true THEN 1 END; SELECT 2",
         {"SELECT CASE WHEN true THEN 1 END", "SELECT 2"}},
        // psql's rule, word for word: a bare BEGIN in such a statement opens
        // a body even where the server reads a name.
        {"CREATE FUNCTION g(int) RETURNS int LANGUAGE sql RETURN begin; SELECT 2; END; SELECT 3",
         {"CREATE FUNCTION g(int) RETURNS int LANGUAGE sql RETURN begin; SELECT 2; END",
          "SELECT 3"}},
    });
}

TEST(StatementSplitterTest, TheDataOfACopyFromStdinBelongsToItsStatement)
{
    const QString text = QStringLiteral("COPY t FROM stdin; -- rest of the line\n"
                                        "1;DROP TABLE victim\n"
                                        "'2\n"
                                        "\\.\n"
                                        "SELECT 1;\n"
                                        "copy t (a) from STDIN with (format csv);\n"
                                        "x\r\n"
                                        "\\.\r\n"
                                        "COPY t TO stdout;\n"
                                        "COPY t FROM stdin;\n"
                                        "unended; SELECT 2\n");
    const std::vector<PgStatement> statements = ADODB::detail::SplitStatements(text);
    ExpectSpansTileTheText(text, statements);
    struct Expected
    {
        const char* text;
        bool clientCopy;
        const char* spanEnd; // what the span ends with
    };
    const Expected expected[] = {
        {"COPY t FROM stdin", true, "\\.\n"},
        {"SELECT 1", false, "SELECT 1;"},
        {"copy t (a) from STDIN with (format csv)", true, "\\.\r\n"},
        {"COPY t TO stdout", true, "COPY t TO stdout;"},
        {"COPY t FROM stdin", true, "unended; SELECT 2\n"},
    };
    ASSERT_EQ(statements.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(ADODB::detail::StatementText(text, statements[i]),
                  QString::fromUtf8(expected[i].text));
        EXPECT_EQ(statements[i].clientCopy, expected[i].clientCopy);
        EXPECT_TRUE(text.left(statements[i].end).endsWith(QString::fromUtf8(expected[i].spanEnd)));
    }
}

TEST(StatementSplitterTest, TellsWhatEachStatementIs)
{
    using Transaction = PgStatement::Transaction;
    struct Flags
    {
        const char* text;
        bool query;
        bool clientCopy;
        bool questionMark;
        Transaction transaction;
    };
    const Flags cases[] = {
        {"SELECT 1", true, false, false, Transaction::None},
        {"((SELECT 1) UNION (SELECT 2))", true, false, false, Transaction::None},
        {"with r as (select 1) select * from r", true, false, false, Transaction::None},
        {"VALUES (1)", true, false, false, Transaction::None},
        {"TABLE t", true, false, false, Transaction::None},
        {"WITH w AS (INSERT INTO t VALUES (1) RETURNING *) SELECT * FROM w", false, false, false,
         Transaction::None},
        {"WITH w AS (DELETE FROM t RETURNING *) SELECT * FROM w", false, false, false,
         Transaction::None},
        {"SELECT 1 AS a INTO t2", false, false, false, Transaction::None},
        {"SELECT * FROM t FOR UPDATE", false, false, false, Transaction::None},
        {"SELECT * FROM t FOR KEY SHARE", false, false, false, Transaction::None},
        {"SELECT 'INSERT INTO' AS \"UPDATE\" /* DELETE */", true, false, false, Transaction::None},
        {"EXPLAIN SELECT 1", false, false, false, Transaction::None},
        {"INSERT INTO t VALUES (1)", false, false, false, Transaction::None},
        {"COPY t FROM STDIN", false, true, false, Transaction::None},
        {"COPY (SELECT a FROM stdin) TO STDOUT WITH CSV", false, true, false, Transaction::None},
        {"COPY t FROM '/tmp/x'", false, false, false, Transaction::None},
        {"COPY t TO PROGRAM 'cat'", false, false, false, Transaction::None},
        {"SELECT '{}'::jsonb ? 'a'", true, false, true, Transaction::None},
        {"SELECT '?', \"?\", $$?$$ -- ?\n", true, false, false, Transaction::None},
        {"BEGIN", false, false, false, Transaction::Begins},
        {"begin isolation level serializable", false, false, false, Transaction::Begins},
        {"START TRANSACTION", false, false, false, Transaction::Begins},
        {"COMMIT", false, false, false, Transaction::Ends},
        {"END", false, false, false, Transaction::Ends},
        {"ROLLBACK WORK", false, false, false, Transaction::Ends},
        {"ABORT", false, false, false, Transaction::Ends},
        {"COMMIT AND NO CHAIN", false, false, false, Transaction::Ends},
        {"PREPARE TRANSACTION 'x'", false, false, false, Transaction::Ends},
        {"COMMIT AND CHAIN", false, false, false, Transaction::None},
        {"ROLLBACK TO SAVEPOINT s", false, false, false, Transaction::None},
        {"ROLLBACK PREPARED 'x'", false, false, false, Transaction::None},
        {"PREPARE q AS SELECT 1", false, false, false, Transaction::None},
    };
    for (const Flags& c : cases)
    {
        SCOPED_TRACE(c.text);
        const std::vector<PgStatement> statements =
            ADODB::detail::SplitStatements(QString::fromUtf8(c.text));
        ASSERT_EQ(statements.size(), 1u);
        EXPECT_EQ(statements[0].query, c.query);
        EXPECT_EQ(statements[0].clientCopy, c.clientCopy);
        EXPECT_EQ(statements[0].questionMark, c.questionMark);
        EXPECT_EQ(statements[0].transaction, c.transaction);
    }
}

// psql asks for the setting once per line, before lexing it: a SET changes
// the lexing from the next line on, also when it ends earlier on a line.
TEST(StatementSplitterTest, ASettingAppliesFromTheNextLineOn)
{
    const QString text = QStringLiteral("SET standard_conforming_strings = off; SELECT 'a\\' AS x; "
                                        "--'\n"
                                        ";\n"
                                        "SELECT 'b\\'' AS y; SET standard_conforming_strings = "
                                        "on;\n"
                                        "SELECT 'c\\' AS z;");
    ADODB::detail::PgStatementLexer lexer(text);
    PgStatement statement;
    std::vector<QString> sent;
    // The setting as the server has it once the statements before ran.
    bool setting = true;
    while (lexer.Next(setting, statement))
    {
        const QString one = ADODB::detail::StatementText(text, statement);
        sent.push_back(one);
        if (one.startsWith(u"SET standard_conforming_strings"))
            setting = one.endsWith(u"on");
    }
    const std::vector<QString> expected = {
        QStringLiteral("SET standard_conforming_strings = off"),
        QStringLiteral("SELECT 'a\\' AS x"),
        QStringLiteral("SELECT 'b\\'' AS y"),
        QStringLiteral("SET standard_conforming_strings = on"),
        QStringLiteral("SELECT 'c\\' AS z"),
    };
    EXPECT_EQ(sent, expected);
}

// The statements a session cuts when each next one is lexed with the
// setting as its statements left it: a statement naming 'off' or = off
// turns standard_conforming_strings off, one naming 'on' or = on turns it
// on (SET, or a function such as set_config). asks counts the questions
// for the setting when lazy.
std::vector<QString> SessionCuts(const QString& text, bool lazy, int& asks)
{
    ADODB::detail::PgStatementLexer lexer(text);
    PgStatement statement;
    std::vector<QString> sent;
    bool setting = true;
    asks = 0;
    const std::function<bool()> ask = [&]
    {
        ++asks;
        return setting;
    };
    while (lazy ? lexer.Next(ask, statement) : lexer.Next(setting, statement))
    {
        const QString one = ADODB::detail::StatementText(text, statement);
        sent.push_back(one);
        if (one.contains(u"= off") || one.contains(u"'off'"))
            setting = false;
        else if (one.contains(u"= on") || one.contains(u"'on'"))
            setting = true;
    }
    return sent;
}

// The setting is asked for only where a backslash can make the two settings
// cut differently, and the cuts are those of a lexer told the setting before
// every statement.
TEST(StatementSplitterTest, TheSettingIsAskedForOnlyWhereABackslashCanChangeTheCut)
{
    struct SettingCase
    {
        const char* text;
        std::vector<const char*> statements;
        int asks;
    };
    const std::vector<SettingCase> cases = {
        // No backslash anywhere: nothing to ask.
        {"SET standard_conforming_strings = off;\nSELECT 'a;b' AS v;\nINSERT INTO t VALUES "
         "('it''s');\n",
         {"SET standard_conforming_strings = off", "SELECT 'a;b' AS v",
          "INSERT INTO t VALUES ('it''s')"},
         0},
        // The setting a line is lexed with is the one when its first
        // statement was lexed, though that statement holds no backslash.
        {"SET standard_conforming_strings = off;\nSELECT 1 AS v; SELECT 'x\\';y' AS w;\n",
         {"SET standard_conforming_strings = off", "SELECT 1 AS v", "SELECT 'x\\';y' AS w"},
         2},
        // A function that changes the setting counts as much as a SET.
        {"SELECT set_config('standard_conforming_strings', 'off', false);\nSELECT 'a\\';b' AS "
         "v;\nSELECT 'c' AS w;\n",
         {"SELECT set_config('standard_conforming_strings', 'off', false)",
          "SELECT 'a\\';b' AS v", "SELECT 'c' AS w"},
         1},
        // Back on: a backslash at a constant's end closes it again.
        {"SET standard_conforming_strings = off;\nSELECT 'a\\'' AS v;\nSET "
         "standard_conforming_strings = on;\nSELECT 'b\\' AS w;\nSELECT 2;\nSELECT 3;\n",
         {"SET standard_conforming_strings = off", "SELECT 'a\\'' AS v",
          "SET standard_conforming_strings = on", "SELECT 'b\\' AS w", "SELECT 2",
          "SELECT 3"},
         2},
    };
    for (const SettingCase& c : cases)
    {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromUtf8(c.text);
        std::vector<QString> expected;
        for (const char* statement : c.statements)
            expected.push_back(QString::fromUtf8(statement));
        int eagerAsks = 0;
        int lazyAsks = 0;
        EXPECT_EQ(SessionCuts(text, false, eagerAsks), expected);
        EXPECT_EQ(SessionCuts(text, true, lazyAsks), expected);
        EXPECT_EQ(lazyAsks, c.asks);
    }
}

// A text over characters the string does not own ends where its size says,
// though letters follow it in memory.
TEST(StatementSplitterTest, ATextOverCharactersItDoesNotOwnEndsAtItsSize)
{
    static const char16_t kBuffer[] = u"SELECT abcXYZ; SELECT 2";
    for (const qsizetype size : {qsizetype(10), qsizetype(8)})
    {
        SCOPED_TRACE(size);
        const QString text = QString::fromRawData(reinterpret_cast<const QChar*>(kBuffer), size);
        const std::vector<PgStatement> statements = ADODB::detail::SplitStatements(text);
        ASSERT_EQ(statements.size(), 1u);
        EXPECT_EQ(statements[0].textEnd, size);
        EXPECT_EQ(statements[0].end, size);
    }
}

TEST(StatementSplitterTest, OnlyThePostgreSqlDriverIsGivenOneStatementAtATime)
{
    struct DriverCase
    {
        const char* driverFile;
        bool oneByOne;
    };
    const DriverCase cases[] = {{"psqlodbcw.so", true},
                                {"/usr/lib/x86_64-linux-gnu/odbc/psqlodbca.so", true},
                                {"libsqlite3odbc.so", false},
                                {"/opt/psqlodbc/libother.so", false},
                                {"", false}};
    for (const DriverCase& c : cases)
    {
        SCOPED_TRACE(c.driverFile);
        EXPECT_EQ(ADODB::detail::RunsStatementsOneByOne(QString::fromUtf8(c.driverFile)),
                  c.oneByOne);
    }
}

} // namespace
