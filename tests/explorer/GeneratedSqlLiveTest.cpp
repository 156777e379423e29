// The explorer's generated statements run on real servers: on SQLite and
// PostgreSQL, a SELECT of an object whose name holds quotes, ";" and "--"
// (even "x\"; DROP TABLE y; --") reads that object's rows and leaves every
// other object as it was; PostgreSQL's view and function definitions answer
// for the named schema's object only.
#include "explorer/GeneratedSql.h"
#include "tests/explorer/ExplorerOdbcSupport.h"
#include "tests/support/OdbcFixture.h"
#include "tests/support/PgCluster.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace
{

QStringList Rows(const QString& connectionString, const QString& sql)
{
    QStringList rows;
    QString error;
    EXPECT_TRUE(explorertest::RunRows(connectionString, sql, rows, error)) << error.toStdString();
    return rows;
}

// The rows as one text, one row a line, so a failure shows them readably.
std::string RowText(const QString& connectionString, const QString& sql)
{
    return Rows(connectionString, sql).join(QLatin1Char('\n')).toStdString();
}

// The driver's identifier quote character, as the window reads it.
QString IdentifierQuote(const QString& connectionString)
{
    OdbcConnection connection;
    QString error;
    if (!connection.Connect(connectionString, error))
        return {};
    SQLWCHAR quote[8] = {};
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetInfoW(connection.Get(), SQL_IDENTIFIER_QUOTE_CHAR, quote,
                                   sizeof(quote), &length)))
        return {};
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(quote)).trimmed();
}

CSchemaObjectInfo Table(const QString& name, const QString& schema)
{
    return CSchemaObjectInfo(name, QStringLiteral("TABLE"), QString(), schema, QString(), 3, false);
}

// Hostile names, each with its table's one row, in the SQL that makes them.
struct HostileTable
{
    QString name;
    QString column;
};

const HostileTable kTables[] = {
    {QStringLiteral("x\"; DROP TABLE y; --"), QStringLiteral("a'b\"c")},
    {QStringLiteral("o'b]j`;--"), QStringLiteral("--c;")},
    {QStringLiteral("Ünï 表 \\'"), QStringLiteral("列\"")},
};

QString Ident(const QString& name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

QStringList MakeTables(const QString& schemaPrefix)
{
    QStringList sql;
    for (const HostileTable& t : kTables)
    {
        const QString table = schemaPrefix + Ident(t.name);
        sql << QStringLiteral("CREATE TABLE %1 (%2 text)").arg(table, Ident(t.column))
            << QStringLiteral("INSERT INTO %1 VALUES (%2)")
                   .arg(table, QuoteSqlLiteral(QStringLiteral("row of ") + t.name));
    }
    return sql;
}

// Every hostile table read through the generated SELECT in each form: all
// rows with and without the column list, Return Top 1 and Return Top 0.
void ExpectSelectsReadOnlyTheirTable(const QString& connectionString,
                                     const GeneratedSqlFacts& facts, const QString& schema)
{
    for (const HostileTable& t : kTables)
    {
        const CSchemaObjectInfo record = Table(t.name, schema);
        const std::string expected = (QStringLiteral("row of ") + t.name).toStdString();
        EXPECT_EQ(RowText(connectionString,
                          BuildTableSelectSql(facts, record, true, {t.column}, -1).strSql),
                  expected);
        EXPECT_EQ(
            RowText(connectionString, BuildTableSelectSql(facts, record, true, {}, -1).strSql),
            expected);
        EXPECT_EQ(
            RowText(connectionString, BuildColumnSelectSql(facts, record, {t.column}, 1).strSql),
            expected);
        EXPECT_EQ(
            RowText(connectionString, BuildTableSelectSql(facts, record, false, {}, 0).strSql),
            std::string());
        EXPECT_EQ(
            RowText(connectionString, BuildColumnSelectSql(facts, record, {t.column}, 0).strSql),
            std::string());
    }
}

TEST(GeneratedSqlLiveTest, SqliteSelectsOfHostileNamesReadOnlyTheNamedTable)
{
    QStringList setup = {QStringLiteral("CREATE TABLE y (v text)"),
                         QStringLiteral("INSERT INTO y VALUES ('kept')")};
    setup << MakeTables(QString());
    OdbcFixture fixture(QStringLiteral("OvGeneratedSql"), setup);
    ASSERT_TRUE(fixture.IsReady()) << fixture.ErrorText().toStdString();
    const QString connection = fixture.ConnectionString();

    GeneratedSqlFacts facts;
    facts.strQuotePrefix = facts.strQuoteSuffix = IdentifierQuote(connection);
    ASSERT_FALSE(facts.strQuotePrefix.isEmpty());
    ExpectSelectsReadOnlyTheirTable(connection, facts, QString());
    EXPECT_EQ(QueryScalar(connection, QStringLiteral("SELECT v FROM y")), QStringLiteral("kept"));
}

TEST(GeneratedSqlLiveTest, PostgreSqlStatementsTouchOnlyTheNamedSchemasObject)
{
    OV_REQUIRE_PG_CLUSTER();
    OdbcFixture fixture(QStringLiteral("OvGeneratedSqlPg"));
    ASSERT_TRUE(fixture.IsReady()) << fixture.ErrorText().toStdString();
    const QString connection = PgCluster::Shared().ConnectionString();
    const QString schema = QStringLiteral("s'\"]; DROP TABLE gen_y; --\\");
    const QString other = QStringLiteral("gen_other");
    const QString view = QStringLiteral("v'\"\\; DROP TABLE gen_y; --");
    const QString function = QStringLiteral("f'\"\\;--");
    QStringList setup = {
        QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(Ident(schema)),
        QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(other),
        QStringLiteral("DROP TABLE IF EXISTS gen_y"),
        QStringLiteral("CREATE TABLE gen_y (v text)"),
        QStringLiteral("INSERT INTO gen_y VALUES ('kept')"),
        QStringLiteral("CREATE SCHEMA %1").arg(Ident(schema)),
        QStringLiteral("CREATE SCHEMA %1").arg(other),
        QStringLiteral("CREATE VIEW %1.%2 AS SELECT 'mine'::text AS w")
            .arg(Ident(schema), Ident(view)),
        QStringLiteral("CREATE VIEW %1.%2 AS SELECT 'other'::text AS w").arg(other, Ident(view)),
        QStringLiteral("CREATE FUNCTION %1.%2() RETURNS text LANGUAGE sql AS $$ SELECT 'mine' $$")
            .arg(Ident(schema), Ident(function)),
        QStringLiteral("CREATE FUNCTION %1.%2() RETURNS text LANGUAGE sql AS $$ SELECT 'other' $$")
            .arg(other, Ident(function)),
    };
    setup << MakeTables(Ident(schema) + QLatin1Char('.'));
    for (const QString& sql : setup)
    {
        QString error;
        QStringList rows;
        ASSERT_TRUE(explorertest::RunRows(connection, sql, rows, error)) << error.toStdString();
    }

    GeneratedSqlFacts facts;
    facts.bDbmsPostgreSql = true;
    facts.strQuotePrefix = facts.strQuoteSuffix = IdentifierQuote(connection);
    ASSERT_EQ(facts.strQuotePrefix, QStringLiteral("\""));
    ExpectSelectsReadOnlyTheirTable(connection, facts, schema);

    const CSchemaObjectInfo viewRecord(view, QStringLiteral("VIEW"), QString(), schema, QString(),
                                       6, false);
    const QStringList viewDefinition =
        Rows(connection, BuildDefinitionSql(facts, viewRecord, false).strSql);
    ASSERT_EQ(viewDefinition.size(), 1);
    EXPECT_TRUE(viewDefinition.front().contains(QStringLiteral("'mine'")))
        << viewDefinition.front().toStdString();

    const CSchemaObjectInfo functionRecord(function, QStringLiteral("FUNCTION"), QString(), schema,
                                           QString(), 8, false);
    const QStringList functionDefinition =
        Rows(connection, BuildDefinitionSql(facts, functionRecord, true).strSql);
    ASSERT_EQ(functionDefinition.size(), 1);
    EXPECT_EQ(functionDefinition.front().trimmed(), QStringLiteral("SELECT 'mine'"));

    EXPECT_EQ(QueryScalar(connection, QStringLiteral("SELECT v FROM gen_y")),
              QStringLiteral("kept"));
}

} // namespace
