// The explorer's MySQL statements run on a MariaDB server through MariaDB's
// ODBC driver: a SELECT of a table whose name holds quotes, backticks, ']',
// ';', '--', a backslash or non-ASCII letters (even "x`; DROP TABLE y; --")
// reads that table's rows in every form and leaves every other object as it
// was; a name the driver gives as database and table reads the named
// database's table; SHOW CREATE and DESCRIBE answer for the named object.
// The SELECTs read the same with quoted identifiers off.
#include "explorer/GeneratedSql.h"
#include "tests/support/MariaDbServer.h"
#include "tests/support/OdbcFixture.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace
{

// Every row's first column of the statement's first result, one a line, or
// the error.
std::string FirstColumn(const QString& connectionString, const QString& sql)
{
    // Each call opens its own connection, so no session state passes from one checked statement to
    // the next. It is declared ahead of the statement, which is therefore destroyed first, while
    // its connection still exists.
    OdbcConnection connection;
    QString error;
    if (!connection.Connect(connectionString, error))
        return "connect failed: " + error.toStdString();
    OdbcStatement statement(connection);
    // A failure comes back as text in place of rows, so a test that expects a row prints the SQL
    // and the driver's diagnostics instead of a bare mismatch.
    if (!SQL_SUCCEEDED(statement.ExecDirect(sql)))
        return QStringLiteral("\"%1\" failed: %2")
            .arg(sql, statement.DiagnosticText())
            .toStdString();
    QStringList rows;
    while (SQL_SUCCEEDED(statement.Fetch()))
    {
        QString value;
        if (!statement.GetText(1, value, error))
            return error.toStdString();
        rows << value;
    }
    // A result without rows gives an empty string, which the limit-0 checks compare with. An error
    // cannot pass for it, because the connect and execute failures carry text of their own.
    return rows.join(QLatin1Char('\n')).toStdString();
}

// Runs the statements on one connection; false with the diagnostics in
// error at the first failure.
bool RunAll(const QString& connectionString, const QStringList& statements, QString& error)
{
    OdbcConnection connection;
    if (!connection.Connect(connectionString, error))
        return false;
    for (const QString& sql : statements)
    {
        OdbcStatement statement(connection);
        if (!SQL_SUCCEEDED(statement.ExecDirect(sql)))
        {
            // The SQL goes ahead of the diagnostics because the caller passes a whole list.
            // Statements before the failing one have already run and are not undone here.
            error = sql + QStringLiteral(": ") + statement.DiagnosticText();
            return false;
        }
    }
    return true;
}

// A name in backticks, as the set-up statements write it.
QString Ident(const QString& name)
{
    // Doubling each backtick keeps it inside the name: t`1 becomes `t``1`. The copy is needed
    // because replace changes the string it is called on.
    return QLatin1Char('`') + QString(name).replace(QLatin1Char('`'), QStringLiteral("``")) +
           QLatin1Char('`');
}

// Builds the record that the SQL builders take. The tests pass nKind 3 for a table, 6 for a view
// and 8 for a procedure or function.
CSchemaObjectInfo Record(const QString& name, const QString& type, const QString& catalog,
                         int nKind)
{
    return CSchemaObjectInfo(name, type, catalog, QString(), QString(), nKind, false);
}

// Both texts are raw, without quoting. SetUp quotes them with Ident to create the table, while the
// tests hand them to the builders as they are and expect the server to give the same raw text
// back.
struct HostileTable
{
    QString name;
    QString column;
};

// Were the backtick in the first name left single, the quoted name would end after x and the rest
// would read as a DROP of gen_y, a table that SetUp creates and the SELECT test looks at last. The
// third name puts a backslash right before a quote, which matters once the name stands in a string
// literal.
const HostileTable kTables[] = {
    {QStringLiteral("x`; DROP TABLE gen_y; --"), QStringLiteral("a'b\"c`")},
    {QStringLiteral("o'b]j\";--"), QStringLiteral("--c;")},
    {QStringLiteral("Ünï 表 \\'"), QStringLiteral("列\\`")},
};

const QString kView = QStringLiteral("v'\"`]\\;--ü");
const QString kProcedure = QStringLiteral("p'\"`]\\;--ü");
const QString kFunction = QStringLiteral("f'\"`]\\;--ü");
// Plain letters only, since SetUp writes this name into its statements without Ident. The other
// database's name holds a quote and a backtick and has to go through Ident.
const QString kDatabase = QStringLiteral("ovgenerated");
const QString kOtherDatabase = QStringLiteral("gen'db`");

class MySqlGeneratedSqlLiveTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so the tests can rely on the
        // databases, m_connection and m_facts being ready.
        ASSERT_TRUE(m_odbc.IsReady()) << m_odbc.ErrorText().toStdString();
        OV_REQUIRE_MARIADB_SERVER();
        // A database of the test's own, made afresh.
        QString error;
        // This connection names no database, as ovgenerated may not exist yet. Only after these
        // two statements can m_connection name it.
        ASSERT_TRUE(RunAll(MariaDbServer::Shared().ConnectionString(),
                           {QStringLiteral("DROP DATABASE IF EXISTS %1").arg(kDatabase),
                            QStringLiteral("CREATE DATABASE %1").arg(kDatabase)},
                           error))
            << error.toStdString();
        m_connection = MariaDbServer::Shared().ConnectionString(kDatabase);
        // The other database is dropped here because the drop above covers ovgenerated alone, and
        // one left by an earlier run would make its CREATE fail. Table t`1 exists in both
        // databases with different rows, 'here' and 'elsewhere', so the row read tells which
        // database answered.
        QStringList setup = {
            QStringLiteral("DROP DATABASE IF EXISTS %1").arg(Ident(kOtherDatabase)),
            QStringLiteral("CREATE TABLE gen_y (v VARCHAR(10))"),
            QStringLiteral("INSERT INTO gen_y VALUES ('kept')"),
            QStringLiteral("CREATE TABLE `t``1` (w VARCHAR(10))"),
            QStringLiteral("INSERT INTO `t``1` VALUES ('here')"),
            QStringLiteral("CREATE DATABASE %1").arg(Ident(kOtherDatabase)),
            QStringLiteral("CREATE TABLE %1.`t``1` (w VARCHAR(10))").arg(Ident(kOtherDatabase)),
            QStringLiteral("INSERT INTO %1.`t``1` VALUES ('elsewhere')").arg(Ident(kOtherDatabase)),
            QStringLiteral("CREATE VIEW %1 AS SELECT 'mine' AS w").arg(Ident(kView)),
            QStringLiteral("CREATE PROCEDURE %1() SELECT 'mine'").arg(Ident(kProcedure)),
            QStringLiteral("CREATE FUNCTION %1() RETURNS INT RETURN 5151").arg(Ident(kFunction)),
        };
        // Each of these tables gets one column and one row, and the row spells the table's own
        // name. A SELECT that reached another table would therefore show a different text.
        for (const HostileTable& t : kTables)
        {
            setup << QStringLiteral("CREATE TABLE %1 (%2 VARCHAR(40))")
                         .arg(Ident(t.name), Ident(t.column))
                  << QStringLiteral("INSERT INTO %1 VALUES (%2)")
                         .arg(Ident(t.name),
                              QuoteSqlLiteral(QStringLiteral("row of ") + t.name, true));
        }
        ASSERT_TRUE(RunAll(m_connection, setup, error)) << error.toStdString();
        // The facts are set by hand and not asked of the driver, so the tests control exactly what
        // the builders know about the server.
        m_facts.bDbmsMySql = true;
        m_facts.strQuotePrefix = m_facts.strQuoteSuffix = QStringLiteral("`");
    }

    OdbcFixture m_odbc;
    QString m_connection;
    GeneratedSqlFacts m_facts;
};

TEST_F(MySqlGeneratedSqlLiveTest, SelectsOfHostileNamesReadOnlyTheNamedTable)
{
    // With the driver's backquotes, and with quoted identifiers off, when
    // the window has no quote characters.
    GeneratedSqlFacts unquoted = m_facts;
    // Only the two quote strings are emptied. The MySQL flag stays set, and both passes of the
    // loop expect the same answers.
    unquoted.strQuotePrefix.clear();
    unquoted.strQuoteSuffix.clear();
    for (const GeneratedSqlFacts& facts : {m_facts, unquoted})
        for (const HostileTable& t : kTables)
        {
            SCOPED_TRACE(t.name.toStdString() +
                         (facts.strQuotePrefix.isEmpty() ? " unquoted" : ""));
            const CSchemaObjectInfo table = Record(t.name, QStringLiteral("TABLE"), kDatabase, 3);
            const std::string row = (QStringLiteral("row of ") + t.name).toStdString();
            EXPECT_EQ(FirstColumn(m_connection,
                                  BuildTableSelectSql(facts, table, true, {t.column}, -1).strSql),
                      row);
            // With no column names given the builder still has to produce a statement that runs;
            // the table has one column, so the answer is the same row.
            EXPECT_EQ(
                FirstColumn(m_connection, BuildTableSelectSql(facts, table, true, {}, -1).strSql),
                row);
            EXPECT_EQ(
                FirstColumn(m_connection, BuildTableSelectSql(facts, table, false, {}, 1).strSql),
                row);
            EXPECT_EQ(
                FirstColumn(m_connection, BuildColumnSelectSql(facts, table, {t.column}, 1).strSql),
                row);
            // Zero is a real limit and gives no rows, unlike the -1 above, which still reads the
            // row. The empty string also shows that the statement ran, since a failure would
            // return its message.
            EXPECT_EQ(
                FirstColumn(m_connection, BuildTableSelectSql(facts, table, false, {}, 0).strSql),
                "");
            EXPECT_EQ(
                FirstColumn(m_connection, BuildColumnSelectSql(facts, table, {t.column}, 0).strSql),
                "");
            // The table's definition and, without stored procedures, its columns.
            EXPECT_EQ(FirstColumn(m_connection, BuildTableDefinitionSql(facts, table, {}).strSql),
                      t.name.toStdString());
            // The table has a single column, so the listing must be exactly that one name; any
            // further column would add a line to the text.
            GeneratedSqlFacts noProcedures = facts;
            noProcedures.bStoredProcedures = false;
            EXPECT_EQ(
                FirstColumn(m_connection, BuildTableDefinitionSql(noProcedures, table, {}).strSql),
                t.column.toStdString());
        }
    // This comes after both passes, so a drop caused by any statement above would show here as an
    // error text in place of 'kept'.
    EXPECT_EQ(FirstColumn(m_connection, QStringLiteral("SELECT v FROM gen_y")), "kept");
}

TEST_F(MySqlGeneratedSqlLiveTest, NameGivenAsDatabaseAndTableReadsThatDatabasesTable)
{
    const QString name = QStringLiteral("t`1");
    // The record's name is gen'db`.t`1 and its catalog gen'db`. Quoted as one piece, the name
    // would stand for a single table in ovgenerated, which SetUp never creates. Reading
    // 'elsewhere' takes the database and the table quoted apart.
    EXPECT_EQ(FirstColumn(m_connection,
                          BuildTableSelectSql(m_facts,
                                              Record(kOtherDatabase + QLatin1Char('.') + name,
                                                     QStringLiteral("TABLE"), kOtherDatabase, 3),
                                              false, {}, -1)
                              .strSql),
              "elsewhere");
    // The same table name without a database in front, recorded under the connection's own
    // database, must read the local table.
    EXPECT_EQ(FirstColumn(m_connection,
                          BuildTableSelectSql(m_facts,
                                              Record(name, QStringLiteral("TABLE"), kDatabase, 3),
                                              false, {}, -1)
                              .strSql),
              "here");
}

TEST_F(MySqlGeneratedSqlLiveTest, DefinitionsAnswerForTheNamedObject)
{
    struct Case
    {
        QString name;
        const char* type;
        bool bProcedure;
        const char* column;
    };
    const Case cases[] = {
        {kView, "VIEW", false, "Create View"},
        {kProcedure, "Procedure", true, "Create Procedure"},
        {kFunction, "Function", true, "Create Function"},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.type);
        // Procedure and function share kind 8 and the same flag, so besides the name only the type
        // text tells the builder which SHOW CREATE to write.
        const GeneratedSql sql = BuildDefinitionSql(
            m_facts,
            Record(test.name, QString::fromLatin1(test.type), kDatabase, test.bProcedure ? 8 : 6),
            test.bProcedure);
        // The CREATE text is not in the first column of the answer, so the builder has to name its
        // column. FirstColumn does not reach that column, hence the separate check.
        EXPECT_EQ(sql.strDefinitionColumn, QString::fromLatin1(test.column));
        // The first column of SHOW CREATE names the object it describes.
        EXPECT_EQ(FirstColumn(m_connection, sql.strSql), test.name.toStdString());
    }
}

} // namespace
