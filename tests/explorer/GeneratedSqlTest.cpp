// The explorer's generated statements: the text per DBMS kind for names
// holding quotes, brackets, backquotes, ";", "--" and non-ASCII letters; a
// lexer check that no part of a hostile name ever lands outside its quotes
// or literal in any statement of any kind; the Return Top... row limits.
#include "explorer/GeneratedSql.h"
#include "explorer/GeneratedSqlParts.h"
#include "explorer/SchemaNodeKind.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{

// Holds the closing quote of each style the facts below use (' " ] `), a backslash, and two
// markers behind them: DROP and ü. A quote character left undoubled can therefore end the quoted
// part before the markers, which is what the lexer check further down looks for.
const QString kHostile = QStringLiteral("x'\"]`\\; DROP TABLE y; --ü表");

// Leaves every fact at its default. The cases expect SQL-92 double quotes from it, because no DBMS
// flag or connection quote says otherwise.
GeneratedSqlFacts Generic()
{
    return {};
}

// The quote characters a connection reports, with no DBMS flag set. Passing two empty strings
// stands for a connection that reports none.
GeneratedSqlFacts Quoted(const char* open, const char* close)
{
    GeneratedSqlFacts facts;
    facts.strQuotePrefix = QString::fromLatin1(open);
    facts.strQuoteSuffix = QString::fromLatin1(close);
    return facts;
}

// Gives double-quoted identifiers. The flag also brings in E'' literals for names that hold a
// backslash.
GeneratedSqlFacts PostgreSql()
{
    GeneratedSqlFacts facts = Quoted("\"", "\"");
    facts.bDbmsPostgreSql = true;
    return facts;
}

// A file database whose SQL has no TOP: the recordset limits its rows.
GeneratedSqlFacts Sqlite()
{
    GeneratedSqlFacts facts = Quoted("\"", "\"");
    facts.bFileDatabase = true;
    facts.bDbmsSqlite = true;
    return facts;
}

// Sets no batch separator, and row limits come out as LIMIT.
GeneratedSqlFacts MySql()
{
    GeneratedSqlFacts facts = Quoted("`", "`");
    facts.bDbmsMySql = true;
    return facts;
}

// The version flag is what allows TOP in the SELECT. There is no batch separator here, so a
// statement that needs two batches has to borrow GO and report that through bTempSeparator.
GeneratedSqlFacts SqlServer()
{
    GeneratedSqlFacts facts = Quoted("[", "]");
    facts.bTSqlFamily = true;
    facts.bSqlServer7 = true;
    return facts;
}

// T-SQL without the SQL Server 7 flag, so a row limit becomes SET ROWCOUNT instead of TOP. It
// brings its own separator, so nothing has to be borrowed.
GeneratedSqlFacts Sybase()
{
    GeneratedSqlFacts facts = Quoted("[", "]");
    facts.bTSqlFamily = true;
    facts.strBatchSeparator = QStringLiteral("GO");
    return facts;
}

// The 9.2 flag goes with the DBMS_METADATA statements; a case further down sets bDbmsOracle alone
// as "old Oracle". No separator is set, so a table definition with indexes borrows GO.
GeneratedSqlFacts Oracle92()
{
    GeneratedSqlFacts facts = Quoted("\"", "\"");
    facts.bDbmsOracle = true;
    facts.bOracle92 = true;
    return facts;
}

// Takes the schema second, while the CSchemaObjectInfo constructor wants type and catalog before
// it. Keep the two orders apart when adding cases: all four are QStrings, so a swap still
// compiles.
CSchemaObjectInfo Record(const QString& name, const QString& schema,
                         const QString& type = QStringLiteral("TABLE"),
                         const QString& catalog = QString())
{
    return CSchemaObjectInfo(name, type, catalog, schema, QString(), 3, false);
}

// The kind set here, not the type text, is what marks the record as one whose ";n" may be dropped;
// a test below changes only m_nKind and expects the number to stay.
CSchemaObjectInfo Procedure(const QString& name)
{
    return CSchemaObjectInfo(name, QStringLiteral("Procedure"), QString(), QStringLiteral("dbo"),
                             QString(), kindProcedure, false);
}

// One statement to build and its exact text. The build is a callable so that cases with different
// builders and arguments fit in one table; the lambdas capture the test's locals by reference and
// must run before the test returns.
struct TextCase
{
    const char* label;
    std::function<GeneratedSql()> build;
    QString expected;
};

// Each quoting style must double a different character of this name: with double quotes it becomes
// "o'b""j]`;--ü", with brackets [o'b"j]]`;--ü], with backquotes `o'b"j]``;--ü`, and as a literal
// 'o''b"j]`;--ü'.
const QString kName = QStringLiteral("o'b\"j]`;--ü");
const QString kSchema = QStringLiteral("s\"c'h");

TEST(GeneratedSqlTest, StatementTextPerDbmsKindQuotesEveryName)
{
    const QStringList columns = {QStringLiteral("c\"1"), QStringLiteral("d'2")};
    const CSchemaObjectInfo table = Record(kName, kSchema);
    // The last argument of the SELECT builders is the row limit: -1 asks for all rows, 0 for the
    // columns without rows, a positive number for that many. Zero becomes WHERE 1 = 2 or LIMIT 0.
    // Where the DBMS has no limit syntax here, as with SQLite and 5, the text stays unlimited.
    const std::vector<TextCase> cases = {
        {"generic all rows with columns",
         [&] { return BuildTableSelectSql(Generic(), table, true, columns, -1); },
         QStringLiteral("SELECT \"c\"\"1\", \"d'2\" FROM \"s\"\"c'h\".\"o'b\"\"j]`;--ü\"")},
        {"generic, no quote characters: SQL-92 quotes, Return Top 0",
         [&] { return BuildTableSelectSql(Quoted("", ""), table, false, {}, 0); },
         QStringLiteral("SELECT * FROM \"s\"\"c'h\".\"o'b\"\"j]`;--ü\" WHERE 1 = 2")},
        {"generic, column names wanted but none read",
         [&] { return BuildTableSelectSql(Generic(), Record(kName, QString()), true, {}, 5); },
         QStringLiteral("SELECT \"o'b\"\"j]`;--ü\".* FROM \"o'b\"\"j]`;--ü\"")},
        {"PostgreSQL selected columns, Return Top 0",
         [&] { return BuildColumnSelectSql(PostgreSql(), table, columns, 0); },
         QStringLiteral(
             "SELECT \"c\"\"1\", \"d'2\" FROM \"s\"\"c'h\".\"o'b\"\"j]`;--ü\" WHERE 1 = 2")},
        {"SQLite Return Top 5 without TOP",
         [&] { return BuildTableSelectSql(Sqlite(), table, false, {}, 5); },
         QStringLiteral("SELECT * FROM \"s\"\"c'h\".\"o'b\"\"j]`;--ü\"")},
        {"SQLite Return Top 0", [&] { return BuildColumnSelectSql(Sqlite(), table, columns, 0); },
         QStringLiteral(
             "SELECT \"c\"\"1\", \"d'2\" FROM \"s\"\"c'h\".\"o'b\"\"j]`;--ü\" WHERE 1 = 2")},
        {"SQL Server TOP with brackets",
         [&] { return BuildTableSelectSql(SqlServer(), table, false, {}, 5); },
         QStringLiteral("SELECT TOP 5 * FROM [s\"c'h].[o'b\"j]]`;--ü]")},
        {"Sybase SET ROWCOUNT around the SELECT",
         [&] {
             // SET ROWCOUNT lasts for the session, so the statement ends by setting it back to 0;
             // otherwise later statements would be cut to 7 rows too. Each part is its own batch,
             // split by the separator from the facts.
             return BuildTableSelectSql(Sybase(), Record(QStringLiteral("t]1"), QString()), false,
                                        {}, 7);
         },
         QStringLiteral("SET ROWCOUNT 7\nGO\nSELECT * FROM [t]]1]\nGO\nSET ROWCOUNT 0")},
        {"SQL Server all rows resets ROWCOUNT under a temporary GO",
         [&] {
             // Asking for all rows still needs SET ROWCOUNT 0 first, since a count set earlier in
             // the session would limit this SELECT as well. The TOP 5 case above has no such
             // prefix and stays a single batch.
             return BuildTableSelectSql(SqlServer(), Record(QStringLiteral("t"), QString()), false,
                                        {}, -1);
         },
         QStringLiteral("SET ROWCOUNT 0\nGO\nSELECT * FROM [t]")},
        {"MySQL name given as catalog and table",
         [&]
         {
             // The name begins with the catalog and a dot, so it is split there and each part is
             // quoted on its own: d`b and t`1 give `d``b`.`t``1`. Quoting the whole string would
             // name one table with a dot in it.
             return BuildTableSelectSql(MySql(),
                                        Record(QStringLiteral("d`b.t`1"), QString(),
                                               QStringLiteral("TABLE"), QStringLiteral("d`b")),
                                        false, {}, 0);
         },
         QStringLiteral("SELECT * FROM `d``b`.`t``1` LIMIT 0")},
        {"MySQL table whose own name holds a dot",
         [&]
         {
             // The same catalog check with the opposite answer: "a.b" does not begin with "db.",
             // so the dot belongs to the table name and stays inside one pair of backquotes.
             return BuildTableSelectSql(MySql(),
                                        Record(QStringLiteral("a.b"), QString(),
                                               QStringLiteral("TABLE"), QStringLiteral("db")),
                                        false, {}, -1);
         },
         QStringLiteral("SELECT * FROM `a.b`")},
        {"Oracle largest limit in 64 bits",
         [&]
         {
             // ROWNUM is compared with the limit plus one. For 2147483647 that is 2147483648,
             // which no longer fits a 32-bit int, so the sum has to be made in a wider type or it
             // would overflow.
             return BuildTableSelectSql(Oracle92(), Record(QStringLiteral("T"), QString()), false,
                                        {}, kMaxRowLimit);
         },
         QStringLiteral("SELECT * FROM \"T\" WHERE ROWNUM < 2147483648")},
        {"PostgreSQL view definition by schema and name",
         [&] {
             // Here the names are values compared in a WHERE clause, not identifiers, so only the
             // single quote is doubled and the double quote stays as it is. The schema s"c'h
             // becomes 's"c''h'.
             return BuildDefinitionSql(PostgreSql(), Record(kName, kSchema, QStringLiteral("VIEW")),
                                       false);
         },
         QStringLiteral(
             "SELECT definition FROM pg_catalog.pg_views WHERE viewname = 'o''b\"j]`;--ü' AND "
             "schemaname = 's\"c''h'")},
        {"PostgreSQL function definition, backslash in an E string",
         [&]
         {
             // The name is f\'x. Its backslash is doubled and the literal gets the E prefix,
             // giving E'f\\''x', which reads the same whatever the server's setting for
             // backslashes in plain strings. The schema p has no backslash and stays a plain
             // literal.
             return BuildDefinitionSql(PostgreSql(),
                                       Record(QStringLiteral("f\\'x"), QStringLiteral("p")), true);
         },
         QStringLiteral(
             "SELECT p.prosrc FROM pg_catalog.pg_proc p JOIN pg_catalog.pg_namespace n ON n.oid = "
             "p.pronamespace WHERE p.proname = E'f\\\\''x' AND n.nspname = 'p'")},
        {"MySQL function definition",
         [&]
         {
             // The record's type text is FUNCTION and the statement asks for that kind of object.
             // The name goes in as a backquoted identifier, not as a literal.
             return BuildDefinitionSql(
                 MySql(), Record(QStringLiteral("f`n"), QString(), QStringLiteral("FUNCTION")),
                 true);
         },
         QStringLiteral("SHOW CREATE FUNCTION `f``n`")},
        {"MySQL table definition",
         [&] { return BuildTableDefinitionSql(MySql(), Record(kName, QString()), {}); },
         QStringLiteral("SHOW CREATE TABLE `o'b\"j]``;--ü`")},
        {"SQL Server table definition drops only a procedure number",
         [&]
         {
             // The name is quoted twice, and the order matters: first as an identifier, o'b];DROP
             // to [o'b]];DROP], then the whole dotted name as a literal, where ' becomes ''. The
             // ";DROP" stays because it is no group number.
             return BuildTableDefinitionSql(
                 SqlServer(), Record(QStringLiteral("o'b];DROP"), QStringLiteral("dbo")), {});
         },
         QStringLiteral("exec sp_help '[dbo].[o''b]];DROP]'")},
        {"SQL Server numbered procedure text",
         [&] { return BuildDefinitionSql(SqlServer(), Procedure(QStringLiteral("p;12")), true); },
         QStringLiteral("exec sp_helptext '[dbo].[p]'")},
        {"SQL Server column dependencies",
         [&]
         {
             // The column goes by pointer, and nullptr asks about the object as a whole. Unlike
             // the table, the column gets no brackets inside its literal; only its quote is
             // doubled.
             const QString column = QStringLiteral("c'1");
             return BuildDependenciesSql(SqlServer(), &column,
                                         Record(QStringLiteral("t"), QString()));
         },
         QStringLiteral("exec sp_depends '[t]', 'c''1'")},
        {"Oracle table definition with its indexes in name order",
         [&]
         {
             // The indexes are handed over as IX2, IX'1 and come out the other way round, because
             // ' (0x27) sorts before 2 (0x32). Each index gets its own batch and the table's
             // schema.
             return BuildTableDefinitionSql(Oracle92(),
                                            Record(QStringLiteral("T'1"), QStringLiteral("S")),
                                            {QStringLiteral("IX2"), QStringLiteral("IX'1")});
         },
         QStringLiteral("SELECT SYS.DBMS_METADATA.GET_DDL('TABLE', 'T''1', 'S') FROM DUAL\nGO\n"
                        "SELECT SYS.DBMS_METADATA.GET_DDL('INDEX', 'IX''1', 'S') FROM DUAL\nGO\n"
                        "SELECT SYS.DBMS_METADATA.GET_DDL('INDEX', 'IX2', 'S') FROM DUAL")},
        {"generic DBMS has no definition statement",
         [&] { return BuildTableDefinitionSql(Generic(), table, {}); }, QString()},
    };
    // A kind without a statement answers an empty strSql, which compares equal to the null QString
    // its case expects.
    for (const TextCase& c : cases)
        EXPECT_EQ(c.build().strSql, c.expected) << c.label;
}

// SQL Server's driver lists a procedure as "name;n". Copy, Definition and
// Dependencies all name the procedure without that number, and only that:
// a ";" inside the name, a table's ";1" and other DBMSs' names stay.
TEST(GeneratedSqlTest, TSqlProcedureNamesLoseOnlyTheirGroupNumber)
{
    struct Case
    {
        const char* name;
        int nKind;
        bool bTSql;
        const char* expected;
    };
    // Only a last ";" followed by nothing but ASCII digits up to the end counts as a group number.
    // So "a;b;1" keeps its first semicolon, while "p;" with no digit and "p;1x" with a trailing
    // letter stay whole.
    const Case cases[] = {
        {"p;1", kindProcedure, true, "p"},
        {"p;12", kindProcedure, true, "p"},
        {"a;b;1", kindProcedure, true, "a;b"},
        {"p;", kindProcedure, true, "p;"},
        {"p;x1", kindProcedure, true, "p;x1"},
        {"p;1x", kindProcedure, true, "p;1x"},
        {"p;\u0661", kindProcedure, true, "p;\u0661"}, // a digit, but not an ASCII one
        {"p", kindProcedure, true, "p"},
        {"t;1", kindTable, true, "t;1"},
        {"p;1", kindProcedure, false, "p;1"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GeneratedSqlFacts facts = SqlServer();
        // Only the family flag changes; the rest stays as for SQL Server, so the last case shows
        // that this flag alone decides about the number.
        facts.bTSqlFamily = c.bTSql;
        CSchemaObjectInfo record = Procedure(QString::fromUtf8(c.name));
        record.m_nKind = c.nKind;
        const QString expected = QString::fromUtf8(c.expected);
        EXPECT_EQ(GeneratedProcedureName(facts, record), expected);
        // The sp_helptext and sp_depends texts below are T-SQL only, so for the other family just
        // the name can be compared.
        if (!c.bTSql)
            continue;
        // None of the names holds a ] or a single quote, so the literal can be put together here
        // without doubling anything.
        const QString literal = QStringLiteral("'[dbo].[") + expected + QStringLiteral("]'");
        EXPECT_EQ(BuildDefinitionSql(facts, record, c.nKind == kindProcedure).strSql,
                  QStringLiteral("exec sp_helptext ") + literal);
        EXPECT_EQ(BuildDependenciesSql(facts, nullptr, record).strSql,
                  QStringLiteral("exec sp_depends ") + literal);
    }
}

// The list is out of order and holds the emoji twice; the text must have one statement for each
// distinct name, sorted. The record has no schema, so GET_DDL is called without its third
// argument.
TEST(GeneratedSqlTest, OracleIndexStatementsFollowTheNamesByteOrderOnce)
{
    // UTF-16 would put the emoji (a surrogate pair) before U+FF21; its UTF-8
    // bytes come after.
    const QString fullWidth = QString::fromUtf8("\uFF21");
    // In UTF-16 this starts with 0xD83D, below 0xFF21; in UTF-8 it starts with 0xF0, above the
    // 0xEF of U+FF21. QString's own operator< compares UTF-16 units, so a plain sort of the names
    // would swap the two.
    const QString emoji = QString::fromUtf8("\U0001F600");
    GeneratedSqlFacts facts = Oracle92();
    facts.strBatchSeparator = QStringLiteral("/");
    const GeneratedSql sql =
        BuildTableDefinitionSql(facts, Record(QStringLiteral("T"), QString()),
                                {emoji, fullWidth, QStringLiteral("B"), emoji});
    EXPECT_EQ(sql.strSql,
              QStringLiteral("SELECT SYS.DBMS_METADATA.GET_DDL('TABLE', 'T') FROM DUAL\n/\n"
                             "SELECT SYS.DBMS_METADATA.GET_DDL('INDEX', 'B') FROM DUAL\n/\n"
                             "SELECT SYS.DBMS_METADATA.GET_DDL('INDEX', '") +
                  fullWidth +
                  QStringLiteral("') FROM DUAL\n/\n"
                                 "SELECT SYS.DBMS_METADATA.GET_DDL('INDEX', '") +
                  emoji + QStringLiteral("') FROM DUAL"));
    // The facts named "/" as separator, so the statement uses that one and borrows nothing.
    EXPECT_FALSE(sql.bTempSeparator);
}

// Checks the fields that travel with the SQL and tell the caller how to run it and show its
// result, not the SQL alone.
TEST(GeneratedSqlTest, DefinitionSwitchesFollowTheDbms)
{
    const GeneratedSql mysqlView =
        BuildDefinitionSql(MySql(), Record(QStringLiteral("v"), QString()), false);
    // SHOW CREATE VIEW answers a row with several columns; this names the one that holds the
    // definition text.
    EXPECT_EQ(mysqlView.strDefinitionColumn, QStringLiteral("Create View"));
    EXPECT_TRUE(mysqlView.bResultsInText);
    GeneratedSqlFacts plainMySql = MySql();
    // Without stored procedures the MySQL table definition falls back from SHOW CREATE TABLE to
    // DESCRIBE. That lists the columns as ordinary rows, so no definition column is named and the
    // results do not go to text.
    plainMySql.bStoredProcedures = false;
    const GeneratedSql describe =
        BuildTableDefinitionSql(plainMySql, Record(QStringLiteral("t"), QString()), {});
    EXPECT_EQ(describe.strSql, QStringLiteral("DESCRIBE `t`"));
    EXPECT_FALSE(describe.bResultsInText);
    EXPECT_TRUE(describe.strDefinitionColumn.isEmpty());
    // Both SELECTs here consist of several batches. Sybase has GO in its facts and reports no
    // temporary separator; SQL Server has none and must report one, or the caller would not know
    // to split the text.
    const GeneratedSql sybase =
        BuildTableSelectSql(Sybase(), Record(QStringLiteral("t"), QString()), false, {}, 3);
    EXPECT_FALSE(sybase.bTempSeparator);
    EXPECT_TRUE(
        BuildTableSelectSql(SqlServer(), Record(QStringLiteral("t"), QString()), false, {}, -1)
            .bTempSeparator);
    CSchemaObjectInfo withDefinition = Record(QStringLiteral("p"), QString());
    // The record itself says that its definition is already at hand, and the flag on the result
    // follows from that even for PostgreSQL, which has a catalog query for it.
    withDefinition.m_bHasDefinition = true;
    EXPECT_TRUE(BuildDefinitionSql(PostgreSql(), withDefinition, true).bProcedureRowsetDefinition);
}

// The object text holds one column at most: a single selected column is added quoted, several are
// replaced by a bare underscore, and a SELECT of the whole table names the table alone.
TEST(GeneratedSqlTest, SaveAsObjectTextNamesTableAndColumns)
{
    const CSchemaObjectInfo table = Record(QStringLiteral("t"), QStringLiteral("s"));
    EXPECT_EQ(BuildColumnSelectSql(Generic(), table, {QStringLiteral("a"), QStringLiteral("b")}, -1)
                  .strObjectText,
              QStringLiteral("\"s\".\"t\"._"));
    EXPECT_EQ(BuildColumnSelectSql(Generic(), table, {QStringLiteral("a")}, -1).strObjectText,
              QStringLiteral("\"s\".\"t\".\"a\""));
    EXPECT_EQ(BuildTableSelectSql(Generic(), table, false, {}, -1).strObjectText,
              QStringLiteral("\"s\".\"t\""));
}

// Walks the statement as the server's lexer would: literals ('' doubled;
// backslash escapes in MySQL and E'' strings), quoted identifiers (closing
// quote doubled), and answers the text outside all of them.
QString OutsideQuotes(const QString& sql, const QString& open, const QString& close, bool bMySql)
{
    // Every literal leaves one L here and every quoted identifier one I, so exec sp_help
    // '[dbo].[o''b]]]' comes out as "exec sp_help L". The markers keep the text on both sides from
    // running together into a new word.
    QString outside;
    qsizetype i = 0;
    while (i < sql.size())
    {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\''))
        {
            // A backslash escapes in every MySQL literal, elsewhere only when a capital E stands
            // directly before the opening quote. In other literals it is a plain character, and
            // skipping the one after it could miss the closing quote.
            const bool bBackslash = bMySql || (i > 0 && sql.at(i - 1) == QLatin1Char('E'));
            ++i;
            while (i < sql.size())
            {
                // Steps over the backslash and the character it escapes together, so \' does not
                // end the literal. This may move i past the end, which the loop conditions allow
                // for.
                if (bBackslash && sql.at(i) == QLatin1Char('\\'))
                    i += 2;
                else if (sql.at(i) == QLatin1Char('\''))
                {
                    // Two quotes in a row are one quote inside the literal; a single one ends it,
                    // with i left on it.
                    if (i + 1 < sql.size() && sql.at(i + 1) == QLatin1Char('\''))
                        i += 2;
                    else
                        break;
                }
                else
                    ++i;
            }
            // Steps over the closing quote. A literal that is never closed has used up the rest of
            // the text by now, and the outer loop ends.
            ++i;
            outside += QLatin1Char('L');
        }
        else if (sql.mid(i, open.size()) == open)
        {
            // Both quote strings must be non-empty: an empty one would match at every position and
            // i would never move on. That is why the caller asks GeneratedQuotes for them instead
            // of reading the facts, which may hold none.
            i += open.size();
            while (i < sql.size())
            {
                if (sql.mid(i, close.size()) == close)
                {
                    // Only the closing quote is doubled inside an identifier. In [t]]1] the first
                    // ] is followed by another, so both are skipped and the last ] ends the name;
                    // an opening [ inside would mean nothing.
                    if (sql.mid(i + close.size(), close.size()) == close)
                        i += 2 * close.size();
                    else
                        break;
                }
                else
                    ++i;
            }
            i += close.size();
            outside += QLatin1Char('I');
        }
        else
            outside += sql.at(i++);
    }
    return outside;
}

// Runs each builder for every kind with the hostile name in every place a name can go, then checks
// that neither marker is left in the text outside the quotes.
TEST(GeneratedSqlTest, NoStatementOfAnyKindLetsAHostileNameOutOfItsQuotes)
{
    struct Kind
    {
        const char* label;
        GeneratedSqlFacts facts;
    };
    std::vector<Kind> kinds = {{"generic", Generic()}, {"PostgreSQL", PostgreSql()},
                               {"MySQL", MySql()},     {"SQL Server", SqlServer()},
                               {"Sybase", Sybase()},   {"Oracle 9.2", Oracle92()}};
    // Adds a kind that differs from plain double-quoted facts only by what setFlag changes.
    const auto add = [&](const char* label, auto setFlag)
    {
        GeneratedSqlFacts facts = Quoted("\"", "\"");
        setFlag(facts);
        kinds.push_back({label, facts});
    };
    add("old Oracle", [](GeneratedSqlFacts& f) { f.bDbmsOracle = true; });
    add("DB2", [](GeneratedSqlFacts& f) { f.bDbmsDb2 = true; });
    add("Informix", [](GeneratedSqlFacts& f) { f.bDbmsInformix = true; });
    add("SQL Anywhere", [](GeneratedSqlFacts& f) { f.bDbmsSqlAnywhere = true; });
    add("Pervasive", [](GeneratedSqlFacts& f) { f.bDbmsPervasive = true; });
    add("Visual FoxPro", [](GeneratedSqlFacts& f) { f.bDbmsVisualFoxPro = true; });
    add("Ingres", [](GeneratedSqlFacts& f) { f.bDbmsIngres = true; });
    add("no quote characters",
        [](GeneratedSqlFacts& f)
        {
            f.strQuotePrefix.clear();
            f.strQuoteSuffix.clear();
        });
    // Repeats every kind so far without connection quote characters, so the DBMS's own choice of
    // quotes is tested too. The loop runs over a copy because push_back may move the vector's
    // elements and would also keep the loop from ending.
    for (const Kind& quoted : std::vector<Kind>(kinds))
    {
        GeneratedSqlFacts facts = quoted.facts;
        facts.strQuotePrefix.clear();
        facts.strQuoteSuffix.clear();
        kinds.push_back({quoted.label, facts});
    }
    // Added after the loop because it has no quote characters to begin with and needs no second
    // form.
    add("Sybase ASE, no quote characters",
        [](GeneratedSqlFacts& f)
        {
            f.bTSqlFamily = f.bDbmsSybase = true;
            f.strQuotePrefix.clear();
            f.strQuoteSuffix.clear();
        });

    const QString column = kHostile;
    for (const Kind& kind : kinds)
        for (const char* type : {"TABLE", "VIEW", "Alias", "FUNCTION"})
        {
            // Name, catalog and schema are all hostile here, so a qualifier that goes in unquoted
            // is found as well as the name itself.
            const CSchemaObjectInfo record(kHostile, QString::fromLatin1(type), kHostile, kHostile,
                                           QString(), 3, false);
            // The arguments cover the branches that write names differently: a column list, the
            // fallback when no columns were read, each sort of row limit, both values of the
            // definition switch, and dependencies with and without a column.
            const std::vector<GeneratedSql> statements = {
                BuildTableSelectSql(kind.facts, record, true, {kHostile}, -1),
                BuildTableSelectSql(kind.facts, record, true, {}, 10),
                BuildColumnSelectSql(kind.facts, record, {kHostile, kHostile}, 0),
                BuildTableDefinitionSql(kind.facts, record, {kHostile}),
                BuildDefinitionSql(kind.facts, record, false),
                BuildDefinitionSql(kind.facts, record, true),
                BuildDependenciesSql(kind.facts, &column, record),
                BuildDependenciesSql(kind.facts, nullptr, record),
            };
            // The pair the builders really quote with, which for facts without quote characters is
            // the DBMS's own. Walking the text with another pair would misplace the ends of the
            // names.
            const auto [open, close] = GeneratedQuotes(kind.facts);
            for (const GeneratedSql& statement : statements)
            {
                const QString outside =
                    OutsideQuotes(statement.strSql, open, close, kind.facts.bDbmsMySql);
                // With brackets, an undoubled ] would end the identifier at [x'"], and the rest of
                // the name with DROP and ü would land outside. A kind that has no such statement
                // answers empty text and passes.
                EXPECT_FALSE(outside.contains(QStringLiteral("DROP")))
                    << kind.label << ": " << statement.strSql.toStdString();
                EXPECT_FALSE(outside.contains(QStringLiteral("ü")))
                    << kind.label << ": " << statement.strSql.toStdString();
            }
        }
    // The DB2 text has its own builder outside the list above. Here only its opening comment is
    // compared.
    EXPECT_TRUE(BuildDb2DependenciesSql(Record(kHostile, kHostile, QStringLiteral("Alias")))
                    .startsWith(QStringLiteral("/*Tables*/")));
}

TEST(GeneratedSqlTest, WithoutQuoteCharactersEachDbmsQuotesNamesAsItReadsThem)
{
    // Quoted identifiers off: the connection gives no quote characters. The
    // T-SQL row count wrapping is left out; it does not touch names.
    const auto unquoted = [](auto setFlag)
    {
        GeneratedSqlFacts facts;
        setFlag(facts);
        return facts;
    };
    struct Case
    {
        const char* label;
        GeneratedSqlFacts facts;
        const char* plain;  // the SELECT of table "t_1$" in schema "s"
        const char* spaced; // the SELECT of table "a b" in schema "s"
    };
    // Three habits show here. MySQL and SQL Anywhere put their own quotes around every name,
    // PostgreSQL and Oracle use double quotes throughout, and Sybase ASE and Informix leave plain
    // identifiers bare. The last two decide for each part, so the schema in s."a b" stays bare
    // beside a quoted table.
    const Case cases[] = {
        {"MySQL", unquoted([](GeneratedSqlFacts& f) { f.bDbmsMySql = true; }),
         "SELECT * FROM `s`.`t_1$`", "SELECT * FROM `s`.`a b`"},
        {"SQL Anywhere", unquoted([](GeneratedSqlFacts& f) { f.bDbmsSqlAnywhere = true; }),
         "SELECT * FROM [s].[t_1$]", "SELECT * FROM [s].[a b]"},
        {"Sybase ASE", unquoted([](GeneratedSqlFacts& f) { f.bDbmsSybase = true; }),
         "SELECT * FROM s.t_1$", "SELECT * FROM s.\"a b\""},
        {"Informix", unquoted([](GeneratedSqlFacts& f) { f.bDbmsInformix = true; }),
         "SELECT * FROM s.t_1$", "SELECT * FROM s.\"a b\""},
        {"PostgreSQL", unquoted([](GeneratedSqlFacts& f) { f.bDbmsPostgreSql = true; }),
         "SELECT * FROM \"s\".\"t_1$\"", "SELECT * FROM \"s\".\"a b\""},
        {"Oracle", unquoted([](GeneratedSqlFacts& f) { f.bDbmsOracle = true; }),
         "SELECT * FROM \"s\".\"t_1$\"", "SELECT * FROM \"s\".\"a b\""},
        // The connection's own quote characters win over the DBMS's.
        {"MySQL with ANSI quotes",
         []
         {
             GeneratedSqlFacts f = Quoted("\"", "\"");
             f.bDbmsMySql = true;
             return f;
         }(),
         "SELECT * FROM \"s\".\"t_1$\"", "SELECT * FROM \"s\".\"a b\""},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.label);
        // Compared as std::string so that a failure prints readable text.
        EXPECT_EQ(BuildTableSelectSql(test.facts,
                                      Record(QStringLiteral("t_1$"), QStringLiteral("s")), false,
                                      {}, -1)
                      .strSql.toStdString(),
                  test.plain);
        EXPECT_EQ(BuildTableSelectSql(
                      test.facts, Record(QStringLiteral("a b"), QStringLiteral("s")), false, {}, -1)
                      .strSql.toStdString(),
                  test.spaced);
    }
}

TEST(GeneratedSqlTest, BareNamesAreOnlyPlainIdentifiers)
{
    struct Case
    {
        const char* name;
        bool plain;
    };
    // The first character must be a letter, "_" or "#"; digits and "$" may only follow, so "t$2"
    // passes and "$x" does not. Letters outside ASCII count. A dot is refused because the bare
    // name a.b would read as table b in schema a.
    const Case cases[] = {
        {"orders", true}, {"_x1", true},  {"#temp", true}, {"t$2", true},
        {"Ünï表", true},  {"", false},    {"1st", false},  {"$x", false},
        {"a b", false},   {"a-b", false}, {"a;b", false},  {"a'b", false},
        {"a\"b", false},  {"a.b", false}, {"a\nb", false}, {"x--", false},
    };
    for (const Case& test : cases)
        EXPECT_EQ(generatedsql::IsPlainIdentifier(QString::fromUtf8(test.name)), test.plain)
            << test.name;
}

TEST(GeneratedSqlTest, NamesHoldingASeparatorLineInAnyWrittenFormAreRefused)
{
    struct Case
    {
        const char* name;
        const char* separator;
        bool bRefused;
    };
    // A name is refused when one of its lines, without surrounding blanks and in any letter case,
    // is exactly the separator; "GOT" or "x GO y" does not match. Such a line would split the
    // statement in the middle of a name. CR, LF and CRLF all end a line.
    const Case cases[] = {
        {"t\nGO\nDELETE FROM victim --", "GO", true},
        {"t\r\n  go\t\r\nx", "GO", true},
        {"t\rGo\rx", "GO", true},
        {"GO\nx", "GO", true}, // a name may begin a line of a statement
        {"x\nGO", "GO", true},
        {"t\nGOT\nx GO y", "GO", false},
        {"t GO x", "GO", false},
        {"t\nGO\nx", "@@", false},
        {"t\n@@\nx", "@@", true},
        // Doubled in the quoted or literal form only.
        {"a\n'\nb", "''", true},
        {"a\n\"\nb", "\"\"", true},
        {"a\n\\\nb", "\\\\", true},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        GeneratedSqlFacts facts = PostgreSql();
        facts.strBatchSeparator = QString::fromUtf8(test.separator);
        const QString name = QString::fromUtf8(test.name);
        const GeneratedSql select =
            BuildTableSelectSql(facts, Record(name, kSchema), false, {}, -1);
        // The refusal does not depend on the form this SELECT uses. The name with a lone ' line is
        // written here between double quotes, where that quote is not doubled, and it is still
        // refused for the separator ''.
        EXPECT_EQ(select.strSql.isEmpty(), test.bRefused) << select.strSql.toStdString();
        // Empty SQL and a reason go together: a refused statement says why, and a built one has no
        // refusal text.
        EXPECT_EQ(!select.strRefusal.isEmpty(), test.bRefused);
        // Every builder and every place a name goes: schema, column, index.
        const CSchemaObjectInfo plain = Record(QStringLiteral("t"), kSchema);
        const std::vector<GeneratedSql> statements = {
            BuildTableSelectSql(facts, Record(QStringLiteral("t"), name), false, {}, -1),
            BuildTableSelectSql(facts, plain, true, {name}, -1),
            BuildColumnSelectSql(facts, plain, {name}, 5),
            BuildDefinitionSql(facts, Record(name, kSchema, QStringLiteral("VIEW")), false),
            BuildDefinitionSql(facts, Procedure(name), true),
        };
        for (const GeneratedSql& statement : statements)
            EXPECT_EQ(statement.strSql.isEmpty(), test.bRefused) << statement.strSql.toStdString();
        // Index names only get into Oracle's table definition. The separator is replaced by the
        // case's own, so no GO is borrowed and the "@@" case with a GO line is still built.
        GeneratedSqlFacts oracle = Oracle92();
        oracle.strBatchSeparator = facts.strBatchSeparator;
        EXPECT_EQ(BuildTableDefinitionSql(oracle, plain, {name}).strSql.isEmpty(), test.bRefused);
        GeneratedSqlFacts tsql = Sybase();
        tsql.strBatchSeparator = facts.strBatchSeparator;
        // Double quotes replace the brackets so that a " in the name is doubled when it is quoted,
        // as the case with the "" separator needs.
        tsql.strQuotePrefix = tsql.strQuoteSuffix = QStringLiteral("\"");
        const QString column = name;
        EXPECT_EQ(BuildDependenciesSql(tsql, &column, plain).strSql.isEmpty(), test.bRefused);
    }
}

TEST(GeneratedSqlTest, AStatementBorrowingGoIsRefusedForANameHoldingAGoLine)
{
    // The window has no separator: only a statement that borrows "GO" for
    // its run is split, so only that one is refused.
    GeneratedSqlFacts tsql = SqlServer();
    // The name's middle line is GO alone, the very text a borrowed separator is made of.
    const CSchemaObjectInfo table = Record(QStringLiteral("t\nGO\nx"), QStringLiteral("dbo"));
    const GeneratedSql unlimited = BuildTableSelectSql(tsql, table, false, {}, -1);
    EXPECT_TRUE(unlimited.strSql.isEmpty()) << unlimited.strSql.toStdString();
    // The reason quotes the separator, so the user can see which line of the name is in the way.
    EXPECT_TRUE(unlimited.strRefusal.contains(QStringLiteral("\"GO\"")));
    EXPECT_FALSE(BuildTableSelectSql(PostgreSql(), table, false, {}, -1).strSql.isEmpty());
    // Oracle's table definition borrows it for its index statements.
    EXPECT_TRUE(BuildTableDefinitionSql(
                    Oracle92(), Record(QStringLiteral("t"), QStringLiteral("s")), {table.m_strName})
                    .strSql.isEmpty());
}

TEST(GeneratedSqlTest, RowLimitTextIsClampedTo2147483647)
{
    // An empty optional means the text is no row limit at all, which differs from 0, a valid limit
    // that returns no rows. Surrounding blanks are ignored, but a sign, an exponent or digits
    // outside ASCII are not accepted.
    const struct
    {
        const char* text;
        std::optional<int> expected;
    } cases[] = {
        {"100", 100},
        {" 42 ", 42},
        {"0", 0},
        {"2147483647", 2147483647},
        {"2147483648", 2147483647},
        {"9999999999", 2147483647},
        {"99999999999999999999999999", 2147483647},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"-5", std::nullopt},
        {"1e3", std::nullopt},
        {"١٢", std::nullopt},
    };
    // The 26-digit case is far beyond 64 bits and must still give 2147483647, so a number too
    // large to convert counts as the largest limit and not as bad input.
    for (const auto& c : cases)
        EXPECT_EQ(ParseRowLimit(QString::fromUtf8(c.text)), c.expected) << c.text;
}

} // namespace
