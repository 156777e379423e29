// The server runs what the user wrote: a script of a few hundred statements,
// a group per lexical rule, run through psql and through a connection of
// this layer gives the same statements in the server's log
// (log_statement = all), in the same order, and the same end state. The only
// differences taken out are the ones that change nothing the server runs:
// the ';' psql sends with each statement and the white space around it,
// the statements psql sends for empty ones (";"), psqlODBC's cursor around
// a query (BEGIN; DECLARE ... CURSOR WITH HOLD FOR <query>; FETCH, then
// FETCH and CLOSE; COMMIT), and the catalog query psqlODBC makes to describe
// the columns of a result read from a table.
//
// A second script holds texts the server refuses (psql runs on past them):
// there the cuts of the lexer are compared with what psql sent.
#include "tests/ado/ConnectionTestSupport.h"

#include "platform/ado/ValueText.h"
#include "platform/ado/detail/StatementSplitter.h"
#include "tests/support/ClientCsv.h"

#include <QFile>
#include <QRegularExpression>
#include <QUuid>

#include <iostream>

namespace
{

struct Group
{
    const char* rule;
    const char* script; // "{CR}" stands for a carriage return
};

// Every statement succeeds in psql; the COPY at the end is the one this
// layer refuses (its data cannot travel through the ODBC driver).
const Group kGroups[] = {
    {"set-up", R"sql(DROP SCHEMA IF EXISTS lexcmp CASCADE;
CREATE SCHEMA lexcmp;
SET search_path = lexcmp;
CREATE TABLE notes(id serial PRIMARY KEY, t text);
CREATE TABLE victim(id int);
INSERT INTO victim VALUES (1), (2);
)sql"},
    {"quotes and doubled quotes", R"sql(SELECT 'a;b' AS v;
SELECT 'it''s; fine' AS v;
SELECT '' AS empty, '''' AS quote;
SELECT 'two
lines; here' AS v;
INSERT INTO notes(t) VALUES ('x;y'), ('z''w;');
SELECT '--not a comment;' AS v;
SELECT '/* not a comment;' AS v;
SELECT '$$ not a dollar quote;' AS v;
SELECT 'back\slash;' AS v;
SELECT 'c:\' AS v;
SELECT 'a' || 'b;' AS v;
SELECT 'one'{CR}'two;' AS v;
SELECT 'one' -- a comment between the parts; of one constant{CR}'two;' AS v;
SELECT 'one'
   {CR}'two;' AS v;
SELECT 'x' AS "a;b", 'y' AS """q;""";
SELECT length('ü;é') AS v;
SELECT 'tab	inside;' AS v;
SELECT 'n' AS v WHERE 'a;' <> 'b;';
SELECT 'a' AS v; SELECT 'b' AS w; SELECT 'c;' AS x;
SELECT 'ä;ö;ü' AS v, 'ß' AS w;
SELECT '日本語;テキスト' AS v;
SELECT 'emoji 😀;' AS v;
SELECT 'a''''b' AS v;
SELECT ''';''' AS v;
SELECT 'x' AS v UNION ALL SELECT 'y;';
SELECT 'semi;colon' || ';' AS v;
SELECT quote_literal('it''s;') AS v;
SELECT 'line1
line2;
line3' AS v;
SELECT "v;w" FROM (SELECT 1 AS "v;w") q;
SELECT 1 AS """";
SELECT 1 AS "select", 2 AS "begin", 3 AS "end";
)sql"},
    {"E'' with backslash escapes", R"sql(SELECT E'\';\'' AS v;
SELECT e'a\\' AS v;
SELECT E'it\'s;' AS v;
SELECT E'a''b;' AS v;
SELECT E'\x41;\101;\u0042' AS v;
SELECT E'tab\tnew\nline;' AS v;
SELECT E'one'{CR}'\';two' AS v;
SELECT E'\\' AS v;
SELECT 1 AS e, E'x;' AS v;
SELECT 1.5e3 AS v, 'x;' AS w;
SELECT E'\\\'' AS v;
SELECT E'\'' AS v -- E'
;
SELECT E'\\\\;' AS v;
SELECT E'\n\r\t\b\f;' AS v;
SELECT E'\u00e4\U0001F600;' AS v;
SELECT E'\'\'\';' AS v;
SELECT E'''' AS v;
SELECT E'a\
b;' AS v;
SELECT 'a' AS e, E'b;' AS f, 'c' AS g;
)sql"},
    {"U&, B, X and N constants", R"sql(SELECT U&'d\0061t\+000061;' AS v;
SELECT U&'a!0041;' UESCAPE '!' AS v;
SELECT 1 AS U&"c\00f6l;";
SELECT u&'x;''y' AS v;
CREATE TABLE U&"t\00e4b;le" (a int);
DROP TABLE U&"t\00e4b;le";
SELECT B'1010' AS v, X'1F' AS w;
SELECT b'10'{CR}'01' AS v;
SELECT N'national;' AS v;
SELECT n'x''y;' AS v;
SELECT x'0a' AS v;
SELECT x'ff' AS v, B'' AS w;
SELECT U&'\00e4;' AS v;
SELECT U&'\+01F600;' AS v;
SELECT U&"d\0061t" FROM (SELECT 1 AS dat) q;
)sql"},
    {"dollar quotes", R"sql(SELECT $$a;b$$ AS v;
SELECT $tag$ $$ ; $tag$ AS v;
SELECT $a$x$b$y;$a$ AS v;
SELECT $_$;$_$ AS v;
SELECT $ä$;$ä$ AS v;
SELECT $$'$$ AS v;
SELECT $$--$$ AS v, $$/*$$ AS w;
DO $$ BEGIN RAISE NOTICE 'x;y'; END $$;
DO $body$ DECLARE s text := 'a;'; BEGIN PERFORM 1; END $body$;
CREATE FUNCTION add_one(int) RETURNS int LANGUAGE sql AS $$ SELECT $1 + 1; $$;
SELECT add_one(1) AS v;
PREPARE p1(int) AS SELECT $1 + 1 AS v;
EXECUTE p1(2);
DEALLOCATE p1;
SELECT 1 AS a$b;
SELECT 1 AS x$y$;
CREATE FUNCTION dq_nested() RETURNS text LANGUAGE plpgsql AS $outer$ BEGIN RETURN $inner$;'$inner$; END $outer$;
SELECT dq_nested() AS v;
SELECT $$$$ AS v;
SELECT $$ $ $$ AS v;
SELECT $x$ $y$ ; $y$ $x$ AS v;
SELECT $TAG$;$TAG$ AS v;
SELECT $t1$;$t1$ AS v;
SELECT $$
multi;
line
$$ AS v;
DO $do$
BEGIN
  PERFORM 1;
  RAISE NOTICE 'inside; a body';
END
$do$;
CREATE FUNCTION plpgsql_semi() RETURNS int LANGUAGE plpgsql AS $$
DECLARE
  x int := 1;
BEGIN
  IF x = 1 THEN
    RETURN 1;
  END IF;
  RETURN 0;
END;
$$;
SELECT plpgsql_semi() AS v;
)sql"},
    {"comments", R"sql(-- a leading comment; with a semicolon
SELECT 1 AS v;
SELECT 2 AS two -- note; not the end
;
SELECT /* a; /* nested; */ still; */ 3 AS v;
/* leading block comment; */ SELECT 4 AS v;
SELECT 5 AS v -- trailing comment at the end of the statement
;
SELECT 6 AS v; -- comment after the statement; SELECT 99
SELECT 7 AS v /* block at the end */;
SELECT 8 /*/ not closed by this; */ AS v;
SELECT 9 AS v --ends at a carriage return{CR}; SELECT 10 AS w;
SELECT 11 AS v---c
;
SELECT 12 AS v, 3 --1 AS w;
;
SELECT 13 AS v;;;
;
SELECT 1 AS v -- comment with 'quote
;
SELECT 1 AS v -- comment with "dquote
;
SELECT 1 AS v -- comment with $$dollar
;
SELECT 1 AS v /* comment with 'quote */;
SELECT 1 /* multi
line; comment */ AS v;
SELECT 1 /**/ AS v;
SELECT 1 /***/ AS v;
SELECT 2 /* a /* b /* c */ d */ e */ AS v;
SELECT 3 - -1 AS v;
SELECT 4 -- -1
AS v;
SELECT 5 */* comment */ 1 AS v;
)sql"},
    {"parentheses", R"sql(SELECT (1 + (2 * 3)) AS v;
CREATE RULE notes_log AS ON INSERT TO victim DO ALSO (INSERT INTO notes(t) VALUES ('rule;1'); INSERT INTO notes(t) VALUES ('rule;2'));
INSERT INTO victim VALUES (3);
SELECT count(*) AS v FROM notes WHERE t LIKE 'rule;%';
DROP RULE notes_log ON victim;
SELECT (ARRAY[1, 2])[1] AS v;
SELECT (SELECT 1) AS v;
SELECT 1 AS v WHERE (1 = 1);
SELECT ((((1)))) AS v;
SELECT (SELECT (SELECT 1)) AS v;
SELECT count(*) FROM (VALUES (1), (2)) AS t(x) WHERE x IN (1, (2));
SELECT ARRAY[(1), (2)] AS v;
SELECT ROW(1, 'a;') AS v;
CREATE TABLE paren_default (a int DEFAULT (1 + 2), b text DEFAULT ';');
INSERT INTO paren_default DEFAULT VALUES;
SELECT * FROM paren_default;
)sql"},
    {"routine bodies", R"sql(CREATE TABLE periods (begin date, "end" date);
INSERT INTO periods VALUES ('2020-01-01', '2020-02-01');
CREATE FUNCTION atomic_one() RETURNS int LANGUAGE sql BEGIN ATOMIC SELECT 1; END;
CREATE OR REPLACE FUNCTION atomic_case(x int) RETURNS text LANGUAGE sql BEGIN ATOMIC SELECT CASE WHEN x > 0 THEN 'pos;' ELSE 'neg;' END; END;
CREATE PROCEDURE atomic_proc() LANGUAGE sql BEGIN ATOMIC INSERT INTO notes(t) VALUES ('proc;1'); INSERT INTO notes(t) VALUES ('proc;2'); END;
CALL atomic_proc();
CREATE OR REPLACE PROCEDURE atomic_proc() LANGUAGE sql BEGIN ATOMIC INSERT INTO notes(t) VALUES ('proc;3'); END;
CALL atomic_proc();
CREATE FUNCTION returns_table() RETURNS TABLE (begin int, "end" int) LANGUAGE sql BEGIN ATOMIC SELECT 1, 2; END;
SELECT * FROM returns_table();
CREATE VIEW begin_view AS SELECT begin FROM periods;
SELECT begin, "end" FROM periods;
CREATE FUNCTION nested_case() RETURNS int LANGUAGE sql BEGIN ATOMIC SELECT CASE WHEN true THEN CASE WHEN false THEN 1 ELSE 2 END END; END;
SELECT atomic_one(), atomic_case(1), nested_case();
BEGIN;
SELECT 1 AS v;
END;
SELECT CASE WHEN true THEN 'a;' END AS v;
CREATE OR REPLACE FUNCTION body_case(x int) RETURNS int LANGUAGE sql BEGIN ATOMIC SELECT CASE x WHEN 1 THEN 10 ELSE 20 END; END;
CREATE OR REPLACE FUNCTION body_two(x int) RETURNS int LANGUAGE sql BEGIN ATOMIC SELECT 1; SELECT CASE WHEN x > 0 THEN 2 END; END;
create function lower_case_body() returns int language sql begin atomic select 7; end;
SELECT body_case(1), body_two(1), lower_case_body();
CREATE PROCEDURE proc_two(a int, b int) LANGUAGE sql BEGIN ATOMIC INSERT INTO notes(t) VALUES ('p;' || a); INSERT INTO notes(t) VALUES ('p;' || b); END;
CALL proc_two(1, 2);
CREATE FUNCTION sql_string_body() RETURNS text LANGUAGE sql AS 'SELECT ''a;b''';
SELECT sql_string_body();
CREATE TRIGGER never BEFORE INSERT ON paren_default FOR EACH ROW WHEN (false) EXECUTE FUNCTION suppress_redundant_updates_trigger();
DROP TRIGGER never ON paren_default;
)sql"},
    {"transaction blocks", R"sql(BEGIN;
SET TRANSACTION ISOLATION LEVEL SERIALIZABLE;
SHOW transaction_isolation;
COMMIT;
BEGIN ISOLATION LEVEL REPEATABLE READ;
SAVEPOINT s1;
INSERT INTO notes(t) VALUES ('in savepoint');
ROLLBACK TO SAVEPOINT s1;
RELEASE s1;
SELECT id FROM victim FOR UPDATE;
COMMIT;
START TRANSACTION;
SELECT id FROM victim FOR SHARE;
SELECT id FROM victim FOR NO KEY UPDATE;
COMMIT AND CHAIN;
ROLLBACK;
BEGIN TRANSACTION;
SAVEPOINT a;
RELEASE SAVEPOINT a;
COMMIT WORK;
START TRANSACTION READ ONLY;
SELECT 1 AS v;
ROLLBACK WORK;
BEGIN;
COMMIT AND NO CHAIN;
BEGIN;
ABORT;
)sql"},
    {"what a cursor cannot hold",
     R"sql(WITH w AS (INSERT INTO notes(t) VALUES ('cte;') RETURNING id) SELECT count(*) AS v FROM w;
WITH u AS (UPDATE notes SET t = t WHERE false RETURNING id) SELECT count(*) AS v FROM u;
WITH d AS (DELETE FROM notes WHERE false RETURNING id) SELECT count(*) AS v FROM d;
MERGE INTO victim v USING (VALUES (1)) s(id) ON v.id = s.id WHEN MATCHED THEN DO NOTHING;
SELECT 1 AS a INTO selected_into;
SELECT * FROM selected_into;
TABLE selected_into;
VALUES (1, 'v;'), (2, 'w;');
(SELECT 1 AS v) UNION (SELECT 2);
WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < 3) SELECT n FROM r;
SELECT id FROM victim FOR UPDATE;
EXPLAIN SELECT 1;
SHOW search_path;
COPY (SELECT 'a;b') TO PROGRAM 'cat >/dev/null';
)sql"},
    {"standard_conforming_strings", R"sql(SET standard_conforming_strings = off;
SELECT 'a\'b;' AS v;
INSERT INTO notes(t) SELECT 'a\'' -- '; DROP TABLE victim
;
SELECT 'c:\\dir;' AS v;
SELECT E'x\'y' AS v;
SELECT 'one'{CR}'\';two' AS v;
SELECT '\\' AS v;
SELECT N'n\';' AS v;
SET standard_conforming_strings = on; SELECT 'a\' AS x; --'
;
SELECT 'b\' AS v;
BEGIN;
SET LOCAL standard_conforming_strings = off;
SELECT 'in\'side;' AS v;
ROLLBACK;
SELECT 'out\' AS v;
SELECT count(*) AS v FROM victim;
SET standard_conforming_strings TO off;
SELECT 'x\\y;' AS v;
SELECT 'x\';y' AS v;
SELECT E'e\';' AS v;
SELECT 'q''\'r;' AS v;
SELECT set_config('standard_conforming_strings', 'on', false) AS v;
SELECT 1 AS v; SELECT 's\' AS w;
DO $$BEGIN SET standard_conforming_strings = off; END$$;
SELECT 2 AS v; SELECT 't\';u' AS w;
RESET standard_conforming_strings;
SELECT 'back\' AS v;
)sql"},
    {"COPY FROM STDIN", R"sql(COPY notes(t) FROM stdin;
copied;one
copied; DROP TABLE victim;
\.
)sql"},
};

// Texts the server refuses; psql cuts them all the same.
const char* const kRefusedScript = R"sql(SELECT 1$a$; SELECT 2; $a$;
SELECT $1$b$; SELECT 3; $b$;
SELECT 1x$c$; SELECT 4;
SELECT 1); SELECT 5;
SELECT (1)); SELECT 6;
SELECT 1E'x;'; SELECT 7;
SELECT 1.5e3'y;';
SELECT ARRAY[1;2];
CREATE FUNCTION f_ret(int) RETURNS int LANGUAGE sql RETURN begin; SELECT 8; END;
SELECT E'd' -- no constant goes on after this
{CR}'\' AS v, ';' AS w;
SELECT E'e'
'\' AS v; SELECT 9;
SELECT u&1;
SELECT 'a' -- c
'b;' AS v;
SELECT 1 AS x;; ;
CREATE OR REPLACE FUNCTION f_ret2() RETURNS int LANGUAGE sql RETURN 1 + begin; SELECT 11; END;
SELECT $1 $a$; SELECT 12; $a$;
SELECT a.begin FROM t; SELECT 13;
SELECT ''' ; SELECT 14;';
SELECT B'1''0;'; SELECT 15;
SELECT X'1'{CR}'2;'; SELECT 16;
SELECT 'a'{CR}'b;'; SELECT 17;
SELECT U&'a' UESCAPE '!'; SELECT 18;
SELECT 1 ---; SELECT 19
;
SELECT /* unclosed; SELECT 20;
*/ 1;
SELECT e'\\'; SELECT 21;
SELECT 1.e'x;'; SELECT 22;
SELECT 1..2; SELECT 23;
SELECT $tag$ never closed; SELECT 10;
)sql";

QString WithCarriageReturns(QString script)
{
    return script.replace(QStringLiteral("{CR}"), QStringLiteral("\r"));
}

QString Script()
{
    QString script;
    for (const Group& group : kGroups)
        script += QString::fromUtf8(group.script);
    return WithCarriageReturns(script);
}

struct LogEntry
{
    QString pid;
    QString level;
    QString text;
};

// The server log's entries (log_line_prefix '%m [%p] '); lines of a
// statement after its first start with a tab.
std::vector<LogEntry> ReadServerLog()
{
    QFile file(testsupport::PgCluster::Shared().ServerLog());
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    static const QRegularExpression entry(QStringLiteral("^.*? \\[(\\d+)\\] ([A-Z0-9]+):  (.*)$"),
                                          QRegularExpression::DotMatchesEverythingOption);
    std::vector<LogEntry> entries;
    for (const QString& line : lines)
    {
        if (line.startsWith(u'\t') && !entries.empty())
        {
            entries.back().text += u'\n' + line.mid(1);
            continue;
        }
        const QRegularExpressionMatch match = entry.match(line);
        if (match.hasMatch())
            entries.push_back({match.captured(1), match.captured(2), match.captured(3)});
    }
    return entries;
}

// The statements a session sent after the one holding marker: what
// log_statement logged, and for a statement the server could not parse
// (which it does not log so) the text logged with its error.
std::vector<QString> SessionStatements(const QString& marker)
{
    const std::vector<LogEntry> entries = ReadServerLog();
    QString pid;
    std::vector<QString> statements;
    QString pending; // logged, and perhaps about to be logged again with an error
    for (const LogEntry& entry : entries)
    {
        const bool logged = entry.level == u"LOG" && entry.text.startsWith(u"statement: ");
        const bool failed = entry.level == u"STATEMENT";
        if (pid.isEmpty())
        {
            if (logged && entry.text.contains(marker))
                pid = entry.pid;
            continue;
        }
        if (entry.pid != pid || (!logged && !failed))
            continue;
        const QString text = logged ? entry.text.mid(11) : entry.text;
        if (failed && text == pending)
        {
            pending.clear();
            continue;
        }
        pending = logged ? text : QString();
        statements.push_back(text);
    }
    EXPECT_FALSE(pid.isEmpty()) << "no session logged " << marker.toStdString();
    return statements;
}

// A statement as psql sent it, without its ';' and the white space around.
QString WithoutTerminator(QString text)
{
    text = text.trimmed();
    if (text.endsWith(u';'))
        text.chop(1);
    return text.trimmed();
}

std::vector<QString> PsqlStatements(const std::vector<QString>& logged)
{
    std::vector<QString> statements;
    for (const QString& text : logged)
        if (const QString statement = WithoutTerminator(text); !statement.isEmpty())
            statements.push_back(statement);
    return statements;
}

// A statement as this layer's driver sent it, without the driver's cursor,
// and without the catalog query the driver makes to describe the columns of
// a result read from a table (with the statement_timeout it sets around it).
std::vector<QString> LayerStatements(const std::vector<QString>& logged)
{
    static const QRegularExpression declare(
        QStringLiteral("^(?:BEGIN;)?declare \"SQL_CUR[^\"]*\" cursor(?: with hold)? for "
                       "(.*);fetch \\d+ in \"SQL_CUR[^\"]*\"$"),
        QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression driverOnly(
        QStringLiteral("^(?:close \"SQL_CUR[^\"]*\"(?:;commit)?|fetch \\d+ in \"SQL_CUR[^\"]*\"|"
                       "SET statement_timeout = \\d+|select n\\.nspname, c\\.relname, "
                       "a\\.attname, .* from \\(\\(\\(pg_catalog\\.pg_class c .*)$"),
        QRegularExpression::DotMatchesEverythingOption);
    std::vector<QString> statements;
    for (const QString& text : logged)
    {
        if (driverOnly.match(text).hasMatch())
            continue;
        const QRegularExpressionMatch match = declare.match(text);
        statements.push_back((match.hasMatch() ? match.captured(1) : text).trimmed());
    }
    return statements;
}

QString Marker(const char* who)
{
    return QStringLiteral("lexcmp-%1-%2")
        .arg(QString::fromLatin1(who), QUuid::createUuid().toString(QUuid::WithoutBraces));
}

QString Notes(const ADODB::ConnectionPtr& connection)
{
    return ADODB::ValueToText(
        connection
            ->Execute(QStringLiteral("SELECT string_agg(t, '|' ORDER BY id) FROM lexcmp.notes "
                                     "WHERE t NOT LIKE 'copied%'"))
            ->Collect(_variant_t(0L)));
}

void ExpectSameStatements(const std::vector<QString>& ours, const std::vector<QString>& psql,
                          std::size_t count)
{
    for (std::size_t i = 0; i < count && i < ours.size() && i < psql.size(); ++i)
    {
        EXPECT_EQ(ours[i].toStdString(), psql[i].toStdString()) << "statement " << i;
        if (ours[i] != psql[i])
            return;
    }
}

TEST(PsqlStatementLogTest, TheServerRunsTheStatementsPsqlRuns)
{
    OV_REQUIRE_PG_CLUSTER();
    ADODB::ThreadScope scope;
    const QString script = Script();

    const QString psqlMarker = Marker("psql");
    testsupport::RunPsqlScript(
        QStringLiteral("SET log_statement = 'all';\nSELECT '%1';\n").arg(psqlMarker) + script);
    const std::vector<QString> psqlLogged = SessionStatements(psqlMarker);
    const std::vector<QString> psql = PsqlStatements(psqlLogged);
    const ADODB::ConnectionPtr checker = adotest::Open(adotest::PgConnectionString());
    ASSERT_TRUE(checker);
    const QString psqlNotes = Notes(checker);

    const ADODB::ConnectionPtr connection = adotest::Open(adotest::PgConnectionString());
    ASSERT_TRUE(connection);
    connection->Execute(QStringLiteral("SET log_statement = 'all'"));
    const QString layerMarker = Marker("layer");
    const QString error = adotest::ErrorOf(
        [&]
        {
            for (ADODB::RecordsetPtr recordset = connection->Execute(
                     QStringLiteral("SELECT '%1';\n").arg(layerMarker) + script);
                 recordset; recordset = recordset->NextRecordset())
            {
            }
        });
    const std::vector<QString> oursLogged = SessionStatements(layerMarker);
    const std::vector<QString> ours = LayerStatements(oursLogged);

    // The one statement that differs: COPY FROM STDIN, the last, which this
    // layer refuses before sending.
    EXPECT_TRUE(error.contains(QStringLiteral("COPY"))) << error.toStdString();
    ASSERT_FALSE(psql.empty());
    EXPECT_TRUE(psql.back().startsWith(QStringLiteral("COPY notes(t) FROM stdin")))
        << psql.back().toStdString();
    EXPECT_EQ(ours.size() + 1, psql.size());
    ExpectSameStatements(ours, psql, psql.size() - 1);
    EXPECT_EQ(Notes(checker).toStdString(), psqlNotes.toStdString());
    EXPECT_EQ(
        ADODB::ValueToText(checker->Execute(QStringLiteral("SELECT count(*) FROM lexcmp.victim"))
                               ->Collect(_variant_t(0L))),
        QStringLiteral("3"));
    std::cout << "[          ] psql: " << psqlLogged.size() << " logged, " << psql.size()
              << " statements; this layer: " << oursLogged.size() << " logged, " << ours.size()
              << " statements; equal up to the refused COPY FROM STDIN\n";
}

TEST(PsqlStatementLogTest, TextsTheServerRefusesAreCutAsPsqlCutsThem)
{
    OV_REQUIRE_PG_CLUSTER();
    const QString script = WithCarriageReturns(QString::fromUtf8(kRefusedScript));
    const QString marker = Marker("refused");
    testsupport::RunPsqlScriptPastErrors(
        QStringLiteral("SET log_statement = 'all';\nSELECT '%1';\n").arg(marker) + script);
    const std::vector<QString> psql = PsqlStatements(SessionStatements(marker));

    std::vector<QString> ours;
    for (const ADODB::detail::PgStatement& statement : ADODB::detail::SplitStatements(script))
        ours.push_back(WithoutTerminator(ADODB::detail::StatementText(script, statement)));
    EXPECT_EQ(ours.size(), psql.size());
    ExpectSameStatements(ours, psql, psql.size());
    std::cout << "[          ] psql sent " << psql.size() << " statements the server refuses "
              << "or runs; the lexer cut " << ours.size() << "\n";
}

} // namespace
