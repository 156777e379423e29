// psqlODBC's ANSI build ("PostgreSQL ANSI") offers no wide text: every
// column it returns is read in the narrow text it does offer, and shows
// what psql prints for the same rows (and what the Unicode build gives).
#include "tests/ado/ConnectionTestSupport.h"

#include "platform/ado/ValueText.h"
#include "tests/support/ClientCsv.h"
#include "tests/support/PgCluster.h"

#include <QStringList>

namespace
{
using testsupport::CsvRow;

QString AdoString(const QString& driver)
{
    QString odbc = testsupport::PgCluster::Shared().ConnectionString();
    odbc.replace(QStringLiteral("{PostgreSQL Unicode}"), QStringLiteral("{%1}").arg(driver));
    return QStringLiteral("Provider=MSDASQL;Extended Properties=\"%1\"").arg(odbc);
}

// Every value of the result as the program shows it; a NULL as a null text.
std::vector<std::vector<QString>> Shown(const ADODB::ConnectionPtr& connection,
                                        const QString& query, QString& error)
{
    std::vector<std::vector<QString>> rows;
    error = adotest::ErrorOf(
        [&]
        {
            for (const auto& row : adotest::ReadAll(connection->Execute(query)))
            {
                std::vector<QString> shown;
                for (const _variant_t& value : row)
                    shown.push_back(value.vt == VT_NULL ? QString() : ADODB::ValueToText(value));
                rows.push_back(shown);
            }
        });
    return rows;
}

TEST(AnsiDriverTest, EveryColumnTypeReadsAsPsqlPrintsIt)
{
    OV_REQUIRE_PG_CLUSTER();
    const ADODB::ThreadScope scope;
    testsupport::RunPsqlScript(QStringLiteral(
        "DROP TABLE IF EXISTS ansi_values;"
        "CREATE TABLE ansi_values(k integer, t text, v varchar(20), n numeric(12,3), d date,"
        " b boolean);"
        "INSERT INTO ansi_values VALUES"
        " (1, 'plain', 'short', 1234.5, '2024-02-29', true),"
        " (2, 'Gr\u00fc\u00dfe \u20ac \U0001F600', 'caf\u00e9', -0.001, '1999-12-31', false),"
        " (3, NULL, NULL, NULL, NULL, NULL),"
        " (4, '', '', 0, '0001-01-01', true),"
        " (5, repeat('long \u00e9', 2000), 'x', 999999999.999, '9999-12-31', false);"));
    const QString columns = QStringLiteral("t, v, n, d");
    const QString order = QStringLiteral(" FROM ansi_values ORDER BY k");
    const std::vector<CsvRow> psql =
        testsupport::PsqlCsv(QStringLiteral("SELECT ") + columns + order);
    ASSERT_EQ(psql.size(), 6u) << "a header and five rows";

    const ADODB::ConnectionPtr ansi = adotest::Open(AdoString(QStringLiteral("PostgreSQL ANSI")));
    ASSERT_TRUE(ansi);
    const ADODB::ConnectionPtr wide =
        adotest::Open(AdoString(QStringLiteral("PostgreSQL Unicode")));
    ASSERT_TRUE(wide);
    QString error;
    const auto shown =
        Shown(ansi, QStringLiteral("SELECT ") + columns + QStringLiteral(", b") + order, error);
    ASSERT_EQ(error, QString()) << error.toStdString();
    ASSERT_EQ(shown.size(), 5u);
    for (std::size_t r = 0; r < shown.size(); ++r)
    {
        SCOPED_TRACE(r + 1);
        ASSERT_EQ(shown[r].size(), 5u);
        for (std::size_t c = 0; c < 4; ++c)
        {
            const std::optional<QString>& expected = psql[r + 1][c];
            EXPECT_EQ(shown[r][c].isNull(), !expected) << "column " << c;
            if (expected)
            {
                EXPECT_EQ(shown[r][c], *expected) << "column " << c;
            }
        }
    }
    // The same query through the Unicode build shows the same, the
    // boolean column too.
    const auto widely =
        Shown(wide, QStringLiteral("SELECT ") + columns + QStringLiteral(", b") + order, error);
    ASSERT_EQ(error, QString()) << error.toStdString();
    EXPECT_EQ(widely, shown);
    testsupport::RunPsqlScript(QStringLiteral("DROP TABLE ansi_values"));
}
// A result's column names come through the ANSI build as it sends them
// (narrow text, here UTF-8), whole beyond the basic plane: the names the
// Unicode build gives, which are the aliases the query wrote.
TEST(AnsiDriverTest, ColumnAliasesBeyondTheBasicPlaneMatchTheUnicodeDriver)
{
    OV_REQUIRE_PG_CLUSTER();
    const ADODB::ThreadScope scope;
    const QStringList aliases = {QStringLiteral("a\U0001F600"), QStringLiteral("\U0001D11E"),
                                 QStringLiteral("caf\u00e9 \U0001F600\U0001F600 end")};
    QString query = QStringLiteral("SELECT ");
    for (qsizetype i = 0; i < aliases.size(); ++i)
        query += QStringLiteral("%1%2 AS \"%3\"").arg(i ? ", " : "").arg(i).arg(aliases[i]);
    for (const QString& driver :
         {QStringLiteral("PostgreSQL Unicode"), QStringLiteral("PostgreSQL ANSI")})
    {
        SCOPED_TRACE(driver.toStdString());
        const ADODB::ConnectionPtr connection = adotest::Open(AdoString(driver));
        ASSERT_TRUE(connection);
        QStringList names;
        const QString error = adotest::ErrorOf(
            [&]
            {
                const ADODB::RecordsetPtr rows = connection->Execute(query);
                for (long i = 0; i < rows->Fields()->Count(); ++i)
                    names << rows->Fields()->Item(i)->Name();
            });
        ASSERT_EQ(error, QString()) << error.toStdString();
        EXPECT_EQ(names, aliases);
    }
}

// Every row of a schema rowset, its fields' texts joined by '|'; a failure
// to open or read it as its description.
QStringList SchemaRows(const ADODB::ConnectionPtr& connection, int schema,
                       const std::vector<_variant_t>& restrictions, QString& error)
{
    QStringList lines;
    error = adotest::ErrorOf(
        [&]
        {
            const ADODB::RecordsetPtr rowset = connection->OpenSchema(schema, restrictions);
            for (; !rowset->EndOfFile(); rowset->MoveNext())
            {
                QStringList values;
                for (long i = 0; i < rowset->Fields()->Count(); ++i)
                    values << rowset->Fields()->Item(i)->ValueText();
                lines << values.join(u'|');
            }
        });
    return lines;
}

// The constraint pages ask the server with the restrictions as parameters
// of their query; through the ANSI build those parameters go as narrow
// text, and the rows are the Unicode build's (a name beyond ASCII too).
TEST(AnsiDriverTest, ConstraintRowsetsWithRestrictionsMatchTheUnicodeDriver)
{
    OV_REQUIRE_PG_CLUSTER();
    const ADODB::ThreadScope scope;
    const QString schema = QStringLiteral("ansi_sch\u00e9ma");
    const QString table = QStringLiteral("t\u00e9st");
    testsupport::RunPsqlScript(QStringLiteral(
        "DROP SCHEMA IF EXISTS \"ansi_sch\u00e9ma\" CASCADE;"
        "CREATE SCHEMA \"ansi_sch\u00e9ma\";"
        "CREATE TABLE \"ansi_sch\u00e9ma\".parent(id integer CONSTRAINT ansi_pk_parent PRIMARY "
        "KEY);"
        "CREATE TABLE \"ansi_sch\u00e9ma\".\"t\u00e9st\"(id integer CONSTRAINT ansi_pk PRIMARY KEY,"
        " code text CONSTRAINT ansi_uq UNIQUE,"
        " amount integer CONSTRAINT \"ansi_ck_\u00e9\" CHECK (amount > 0),"
        " parent integer CONSTRAINT ansi_fk REFERENCES \"ansi_sch\u00e9ma\".parent(id));"));

    const ADODB::ConnectionPtr ansi = adotest::Open(AdoString(QStringLiteral("PostgreSQL ANSI")));
    ASSERT_TRUE(ansi);
    const ADODB::ConnectionPtr wide =
        adotest::Open(AdoString(QStringLiteral("PostgreSQL Unicode")));
    ASSERT_TRUE(wide);

    struct Case
    {
        const char* name;
        int schema;
        std::vector<_variant_t> restrictions;
        QStringList expectedNames; // CONSTRAINT_NAME values that must be among the rows
    };
    auto at = [](std::size_t count, std::vector<std::pair<std::size_t, QString>> values)
    {
        std::vector<_variant_t> restrictions(count);
        for (const auto& [index, value] : values)
            restrictions[index] = _variant_t(value);
        return restrictions;
    };
    const std::vector<Case> cases = {
        {"table constraints of the schema",
         ADODB::adSchemaTableConstraints,
         at(7, {{4, schema}}),
         {"ansi_pk", "ansi_pk_parent", "ansi_uq", QStringLiteral("ansi_ck_\u00e9"), "ansi_fk"}},
        {"table constraints of one table of one type",
         ADODB::adSchemaTableConstraints,
         at(7, {{4, schema}, {5, table}, {6, QStringLiteral("PRIMARY KEY")}}),
         {"ansi_pk"}},
        {"check constraints of the schema",
         ADODB::adSchemaCheckConstraints,
         at(3, {{1, schema}}),
         {QStringLiteral("ansi_ck_\u00e9")}},
        {"one check constraint by its name",
         ADODB::adSchemaCheckConstraints,
         at(3, {{1, schema}, {2, QStringLiteral("ansi_ck_\u00e9")}}),
         {QStringLiteral("ansi_ck_\u00e9")}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        QString error;
        const QStringList widely = SchemaRows(wide, c.schema, c.restrictions, error);
        ASSERT_EQ(error, QString()) << error.toStdString();
        for (const QString& name : c.expectedNames)
        {
            EXPECT_TRUE(std::any_of(widely.begin(), widely.end(),
                                    [&](const QString& row)
                                    { return row.section(u'|', 2, 2) == name; }))
                << name.toStdString() << " in " << widely.join(u'\n').toStdString();
        }
        const QStringList shown = SchemaRows(ansi, c.schema, c.restrictions, error);
        ASSERT_EQ(error, QString()) << error.toStdString();
        EXPECT_EQ(shown, widely);
    }
    // The one-table case holds its primary key alone.
    QString error;
    EXPECT_EQ(
        SchemaRows(ansi, ADODB::adSchemaTableConstraints, cases[1].restrictions, error).size(), 1);
    testsupport::RunPsqlScript(QStringLiteral("DROP SCHEMA \"ansi_sch\u00e9ma\" CASCADE"));
}

// Names beyond the BMP given as restrictions reach the ANSI build whole,
// as the catalog functions' names and as the constraint queries'
// parameters: each rowset finds the objects, and its rows are the Unicode
// build's.
TEST(AnsiDriverTest, RowsetsRestrictedToNamesBeyondTheBasicPlaneMatchTheUnicodeDriver)
{
    OV_REQUIRE_PG_CLUSTER();
    const ADODB::ThreadScope scope;
    const QString schema = QStringLiteral("ansi_\U0001F600");
    const QString table = QStringLiteral("t\U0001F600");
    const QString child = QStringLiteral("k\U0001F600");
    testsupport::RunPsqlScript(QStringLiteral(
        "DROP SCHEMA IF EXISTS \"ansi_\U0001F600\" CASCADE;"
        "CREATE SCHEMA \"ansi_\U0001F600\";"
        "CREATE TABLE \"ansi_\U0001F600\".\"t\U0001F600\"(id integer CONSTRAINT \"pk_\U0001F600\""
        " PRIMARY KEY, \"c\U0001D11E\" text);"
        "CREATE INDEX \"ix_\U0001F600\" ON \"ansi_\U0001F600\".\"t\U0001F600\"(\"c\U0001D11E\");"
        "CREATE TABLE \"ansi_\U0001F600\".\"k\U0001F600\"(p integer CONSTRAINT \"fk_\U0001F600\""
        " REFERENCES \"ansi_\U0001F600\".\"t\U0001F600\"(id));"));

    const ADODB::ConnectionPtr ansi = adotest::Open(AdoString(QStringLiteral("PostgreSQL ANSI")));
    ASSERT_TRUE(ansi);
    const ADODB::ConnectionPtr wide =
        adotest::Open(AdoString(QStringLiteral("PostgreSQL Unicode")));
    ASSERT_TRUE(wide);

    auto at = [](std::size_t count, std::vector<std::pair<std::size_t, QString>> values)
    {
        std::vector<_variant_t> restrictions(count);
        for (const auto& [index, value] : values)
            restrictions[index] = _variant_t(value);
        return restrictions;
    };
    const struct
    {
        const char* name;
        int schema;
        std::vector<_variant_t> restrictions;
        QString found; // a name among the rows' fields
        int compared;  // the leading fields compared, -1 all (the ANSI build
                       // types text columns as narrow text)
    } cases[] = {
        {"tables", ADODB::adSchemaTables, at(4, {{1, schema}, {2, table}}), table, -1},
        {"columns", ADODB::adSchemaColumns, at(4, {{1, schema}, {2, table}}),
         QStringLiteral("c\U0001D11E"), 4},
        {"primary keys", ADODB::adSchemaPrimaryKeys, at(3, {{1, schema}, {2, table}}),
         QStringLiteral("pk_\U0001F600"), -1},
        {"indexes", ADODB::adSchemaIndexes, at(5, {{1, schema}, {4, table}}),
         QStringLiteral("ix_\U0001F600"), -1},
        {"foreign keys", ADODB::adSchemaForeignKeys, at(6, {{1, schema}, {2, table}}), child, -1},
        {"table constraints", ADODB::adSchemaTableConstraints, at(7, {{4, schema}, {5, child}}),
         QStringLiteral("fk_\U0001F600"), -1},
    };
    auto leading = [](QStringList rows, int fields)
    {
        if (fields >= 0)
            for (QString& row : rows)
                row = row.section(u'|', 0, fields - 1);
        return rows;
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        QString error;
        const QStringList widely = SchemaRows(wide, c.schema, c.restrictions, error);
        ASSERT_EQ(error, QString()) << error.toStdString();
        const QStringList shown = SchemaRows(ansi, c.schema, c.restrictions, error);
        ASSERT_EQ(error, QString()) << error.toStdString();
        EXPECT_TRUE(std::any_of(shown.begin(), shown.end(),
                                [&](const QString& row)
                                { return row.split(u'|').contains(c.found); }))
            << c.found.toStdString() << " in " << shown.join(u'\n').toStdString();
        EXPECT_EQ(leading(shown, c.compared), leading(widely, c.compared));
    }
    testsupport::RunPsqlScript(QStringLiteral("DROP SCHEMA \"ansi_\U0001F600\" CASCADE"));
}
} // namespace
