// Schema rowsets read from real drivers: the OLE DB columns the program reads
// by name and position, restrictions that match names exactly, foreign-key
// rules as text, procedures, privileges, provider types and literals, and
// the rowsets the provider refuses.
#include "platform/ado/SchemaRowsets.h"

#include "platform/ado/ValueText.h"
#include "tests/support/MariaDbServer.h"
#include "tests/support/PgCluster.h"

// The ODBC headers' ULONG is not the COM types' one; theirs is renamed.
#define ULONG OdbcHeaderULong
#include "tests/support/OdbcFixture.h"
#undef ULONG

#include <QStringList>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>

namespace
{

using namespace ADODB;
using detail::RowsetData;

// Takes UTF-8, so names such as Straße_表 can be written as plain literals in the restriction
// lists.
_variant_t Text(const char* utf8)
{
    return _variant_t(QString::fromUtf8(utf8));
}

// An empty variant in a restriction list leaves its column unrestricted. Restrictions are matched
// by position, so it also fills the places ahead of the one that is wanted: {kAny, kAny,
// Text("orders")} restricts the third column alone, which for tables is the table name.
const _variant_t kAny;

// One call's whole outcome: the result code, the rows, and the error text with its SQLSTATE. The
// code starts as E_FAIL, so a Rowset that was never filled cannot pass for a success.
struct Rowset
{
    HRESULT hr = E_FAIL;
    RowsetData data;
    QString error;
    QString sqlState;

    // Compares names exactly, case included, and gives the position that also indexes the cells of
    // each row, or -1 when there is no such column.
    int ColumnIndex(const QString& name) const
    {
        for (std::size_t i = 0; i < data.columns.size(); ++i)
        {
            if (data.columns[i].name == name)
                return static_cast<int>(i);
        }
        return -1;
    }

    // The reference points into data and is good only as long as this Rowset and its rows stay
    // unchanged. A row out of range throws from at(), which includes a -1 from Find once it has
    // been converted to std::size_t; callers check Find's result first for a clearer failure.
    const VARIANT& Value(std::size_t row, const char* column) const
    {
        const int index = ColumnIndex(QString::fromLatin1(column));
        EXPECT_GE(index, 0) << "no column " << column;
        // A missing column has already been recorded as a failure, which does not stop the test,
        // so column 0 is read in its place rather than indexing with -1.
        return data.rows.at(row).at(static_cast<std::size_t>(std::max(index, 0)));
    }

    // A null reads as an empty text here, as the unnamed constraints of the SQLite test show.
    // Where null and empty must be told apart, tests look at the vt of Value instead.
    QString TextAt(std::size_t row, const char* column) const
    {
        return ValueToText(Value(row, column));
    }

    // The texts of one column over all rows, in order.
    QStringList Texts(const char* column) const
    {
        // The list has one entry per row, nulls included, so index i in the texts of two columns
        // belongs to the same row.
        QStringList texts;
        for (std::size_t row = 0; row < data.rows.size(); ++row)
            texts << TextAt(row, column);
        return texts;
    }

    // The first row whose column holds the text, or -1.
    int Find(const char* column, const QString& text) const
    {
        // The scan stops at the first match, so for a rowset with several rows per name, such as
        // an index over two columns, it gives the earliest of them.
        for (std::size_t row = 0; row < data.rows.size(); ++row)
        {
            if (TextAt(row, column) == text)
                return static_cast<int>(row);
        }
        return -1;
    }
};

// The result code is kept, not checked, because several tests expect a refusal. Tests that need
// rows assert on hr before they look at the data.
Rowset Open(SQLHDBC hdbc, SchemaEnum schema, std::vector<_variant_t> restrictions = {})
{
    Rowset rowset;
    rowset.hr =
        BuildSchemaRowset(hdbc, schema, restrictions, rowset.data, rowset.error, rowset.sqlState);
    return rowset;
}

// The unsigned cast prints a failure code as eight hex digits without a sign, E_FAIL as 80004005.
// State and message go in through one arg() call, so a %1 or %2 inside a driver's message is not
// taken for a place to fill.
std::string Describe(const Rowset& rowset)
{
    return QStringLiteral("hr 0x%1 [%2] %3")
        .arg(static_cast<quint32>(rowset.hr), 8, 16, QLatin1Char('0'))
        .arg(rowset.sqlState, rowset.error)
        .toStdString();
}

// The columns each rowset must have where the program reads them by name or
// by position. A driver may lack a catalog function; the rowset is then
// refused as not capable, where allowed.
void ExpectOleDbColumns(SQLHDBC hdbc, bool refusalAllowed)
{
    // Leading columns are checked index by index, for callers that read by position. The names
    // under elsewhere may stand at any index, so a column added behind the leading ones breaks
    // nothing here, while one inserted among them does.
    const struct
    {
        SchemaEnum schema;
        QStringList leading;   // the first columns, in this order
        QStringList elsewhere; // further columns anywhere
    } cases[] = {
        {adSchemaCatalogs, {"CATALOG_NAME", "DESCRIPTION"}, {}},
        {adSchemaTables,
         {"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "TABLE_TYPE"},
         {"DESCRIPTION"}},
        {adSchemaColumns,
         {"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "COLUMN_NAME"},
         {"ORDINAL_POSITION", "IS_NULLABLE", "DATA_TYPE", "CHARACTER_OCTET_LENGTH",
          "NUMERIC_PRECISION", "NUMERIC_SCALE", "DATETIME_PRECISION", "DESCRIPTION"}},
        {adSchemaPrimaryKeys,
         {"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "COLUMN_NAME"},
         {"ORDINAL", "PK_NAME"}},
        {adSchemaForeignKeys,
         {"PK_TABLE_CATALOG", "PK_TABLE_SCHEMA", "PK_TABLE_NAME", "PK_COLUMN_NAME"},
         {"FK_TABLE_SCHEMA", "FK_TABLE_NAME", "FK_COLUMN_NAME", "UPDATE_RULE", "DELETE_RULE",
          "PK_NAME", "FK_NAME", "DEFERRABILITY"}},
        {adSchemaIndexes,
         {"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "INDEX_CATALOG", "INDEX_SCHEMA",
          "INDEX_NAME"},
         {"PRIMARY_KEY", "UNIQUE", "CLUSTERED", "TYPE", "FILL_FACTOR", "COLUMN_NAME", "COLLATION",
          "CARDINALITY"}},
        {adSchemaProcedures,
         {"PROCEDURE_CATALOG", "PROCEDURE_SCHEMA", "PROCEDURE_NAME", "PROCEDURE_TYPE"},
         {"PROCEDURE_DEFINITION", "DESCRIPTION"}},
        {adSchemaProcedureParameters,
         {"PROCEDURE_CATALOG", "PROCEDURE_SCHEMA", "PROCEDURE_NAME", "PARAMETER_NAME"},
         {"PARAMETER_TYPE", "DATA_TYPE", "CHARACTER_OCTET_LENGTH", "NUMERIC_PRECISION",
          "NUMERIC_SCALE", "DESCRIPTION", "IS_NULLABLE"}},
        {adSchemaProcedureColumns,
         {"PROCEDURE_CATALOG", "PROCEDURE_SCHEMA", "PROCEDURE_NAME", "COLUMN_NAME"},
         {"DATA_TYPE", "IS_NULLABLE", "DESCRIPTION"}},
        {adSchemaProviderTypes,
         {"TYPE_NAME", "DATA_TYPE", "COLUMN_SIZE", "LITERAL_PREFIX", "LITERAL_SUFFIX"},
         {"CREATE_PARAMS", "IS_NULLABLE", "CASE_SENSITIVE", "SEARCHABLE", "UNSIGNED_ATTRIBUTE",
          "FIXED_PREC_SCALE", "AUTO_UNIQUE_VALUE", "LOCAL_TYPE_NAME", "MINIMUM_SCALE",
          "MAXIMUM_SCALE", "GUID", "TYPELIB", "VERSION", "IS_LONG", "BEST_MATCH",
          "IS_FIXEDLENGTH"}},
        {adSchemaTablePrivileges,
         {"GRANTOR", "GRANTEE", "TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "PRIVILEGE_TYPE",
          "IS_GRANTABLE"},
         {}},
        {adSchemaColumnPrivileges,
         {"GRANTOR", "GRANTEE", "TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "COLUMN_NAME"},
         {"PRIVILEGE_TYPE", "IS_GRANTABLE"}},
        {adSchemaDBInfoKeywords, {"Keyword"}, {}},
        {adSchemaDBInfoLiterals, {"LiteralName", "LiteralValue"}, {}},
        {adSchemaTableConstraints,
         {"CONSTRAINT_CATALOG", "CONSTRAINT_SCHEMA", "CONSTRAINT_NAME", "TABLE_CATALOG",
          "TABLE_SCHEMA", "TABLE_NAME", "CONSTRAINT_TYPE", "IS_DEFERRABLE", "INITIALLY_DEFERRED"},
         {"DESCRIPTION"}},
        {adSchemaCheckConstraints,
         {"CONSTRAINT_CATALOG", "CONSTRAINT_SCHEMA", "CONSTRAINT_NAME", "CHECK_CLAUSE"},
         {"DESCRIPTION"}},
    };

    for (const auto& c : cases)
    {
        // Opened without restrictions, so the rowset covers whatever the connection can list. The
        // columns have to be there even if no row is.
        const Rowset rowset = Open(hdbc, c.schema, {});
        // Only the "not capable" code excuses a rowset, and only where the caller allows it; any
        // other failure is caught by the assertion below.
        if (refusalAllowed && rowset.hr == SchemaNotSupportedHResult)
            continue;
        // A failed ASSERT returns from this helper, so the rowsets further down the table are then
        // not looked at.
        ASSERT_EQ(rowset.hr, S_OK)
            << SchemaRowsetName(c.schema).toStdString() << " " << Describe(rowset);
        for (int i = 0; i < c.leading.size(); ++i)
        {
            // Checked ahead of the access, since operator[] on the columns does no range check of
            // its own.
            ASSERT_LT(static_cast<std::size_t>(i), rowset.data.columns.size());
            EXPECT_EQ(rowset.data.columns[static_cast<std::size_t>(i)].name, c.leading[i])
                << SchemaRowsetName(c.schema).toStdString();
        }
        for (const QString& name : c.elsewhere)
        {
            EXPECT_GE(rowset.ColumnIndex(name), 0)
                << SchemaRowsetName(c.schema).toStdString() << " lacks " << name.toStdString();
        }
        // Rowset::Value uses a column's index as the index into the row, so a row shorter or
        // longer than the column list would give cells under the wrong names.
        for (const auto& row : rowset.data.rows)
            EXPECT_EQ(row.size(), rowset.data.columns.size());
    }
}

TEST(SchemaRowsetsTest, RowsetsTheProviderDoesNotOfferAreRefusedNamingTheRowset)
{
    const struct
    {
        // Each schema is paired with the text that the refusal must contain.
        // adSchemaProviderSpecific is named by its number, -1.
        SchemaEnum schema;
        const char* name;
    } cases[] = {
        {adSchemaAsserts, "ASSERTIONS"},  {adSchemaKeyColumnUsage, "KEY_COLUMN_USAGE"},
        {adSchemaSchemata, "SCHEMATA"},   {adSchemaViews, "VIEWS"},
        {adSchemaProviderSpecific, "-1"},
    };
    // A refusal needs no driver: the provider refuses before asking.
    for (const auto& c : cases)
    {
        Rowset rowset;
        // One column is put in beforehand so that the check for an empty list further down shows
        // that a refusal clears what the caller's data held.
        rowset.data.columns.resize(1);
        // The null connection handle proves the order of steps: a call that went to the driver
        // with it would come back with a different code than the refusal expected here.
        rowset.hr =
            BuildSchemaRowset(nullptr, c.schema, {}, rowset.data, rowset.error, rowset.sqlState);
        EXPECT_EQ(rowset.hr, SchemaNotSupportedHResult) << c.name;
        EXPECT_TRUE(rowset.error.contains(QLatin1String(c.name))) << rowset.error.toStdString();
        EXPECT_TRUE(rowset.error.startsWith(
            QLatin1String("Object or provider is not capable of performing requested operation.")))
            << rowset.error.toStdString();
        EXPECT_TRUE(rowset.data.columns.empty()) << c.name;
        // The question whether a rowset is supported must agree with what opening it does, so both
        // are checked for the same schemas.
        EXPECT_FALSE(IsSchemaRowsetSupported(c.schema)) << c.name;
    }
}

TEST(SchemaRowsetsTest, DriverFailureGivesItsDiagnostics)
{
    testsupport::OdbcFixture fixture(QStringLiteral("OvSchemaFail"));
    ASSERT_TRUE(fixture.IsReady()) << fixture.ErrorText().toStdString();
    // The handle is allocated but never connected, so the catalog call reaches ODBC and fails
    // there.
    testsupport::OdbcConnection unconnected;
    ASSERT_NE(unconnected.Get(), nullptr);

    const Rowset rowset = Open(unconnected.Get(), adSchemaTables);
    // A failing driver call is E_FAIL, distinct from the code for a rowset that is not offered.
    // SQLSTATE 08003 is ODBC's "connection not open" and has to come through unchanged.
    EXPECT_EQ(rowset.hr, E_FAIL);
    EXPECT_EQ(rowset.sqlState, QStringLiteral("08003")) << Describe(rowset);
    EXPECT_FALSE(rowset.error.isEmpty());
}

TEST(SchemaRowsetsTest, RestrictionOfAKindWithoutTextIsRefused)
{
    testsupport::OdbcFixture fixture(QStringLiteral("OvSchemaKinds"));
    ASSERT_TRUE(fixture.IsReady()) << fixture.ErrorText().toStdString();
    testsupport::OdbcConnection connection;
    QString error;
    ASSERT_TRUE(connection.Connect(fixture.ConnectionString(), error)) << error.toStdString();
    // An object reference has no text that could be compared with a name. It stands third in the
    // list, the place of TABLE_NAME, and the error must name that column so the caller can tell
    // which restriction was at fault.
    _variant_t dispatch;
    dispatch.vt = VT_DISPATCH;

    const Rowset rowset = Open(connection.Get(), adSchemaTables, {kAny, kAny, dispatch});
    EXPECT_EQ(rowset.hr, E_INVALIDARG);
    EXPECT_TRUE(rowset.error.contains(QLatin1String("TABLE_NAME"))) << Describe(rowset);
}

// --- SQLite --------------------------------------------------------------

class SqliteSchemaTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // One database serves all tests of the suite, which only read it. The tables a_b and axb
        // are a pair: the underscore matches any one character in a catalog pattern, so a_b taken
        // as a pattern finds both. Their columns x and y tell which table was read. Expected lists
        // and counts below depend on this set of tables, so an addition here has to be carried
        // into them.
        s_fixture = std::make_unique<testsupport::OdbcFixture>(
            QStringLiteral("OvSchemaLite"),
            QStringList{
                QStringLiteral("CREATE TABLE customers (id INTEGER PRIMARY KEY, name VARCHAR(40) "
                               "NOT NULL, note TEXT)"),
                QStringLiteral("CREATE TABLE orders (id INTEGER PRIMARY KEY, customer_id INTEGER "
                               "REFERENCES customers(id) ON DELETE CASCADE, amount NUMERIC(10,2), "
                               "placed TIMESTAMP)"),
                QStringLiteral("CREATE INDEX ix_orders_customer ON orders (customer_id DESC)"),
                QStringLiteral("CREATE TABLE codes (region CHAR(2), code VARCHAR(8), label TEXT, "
                               "PRIMARY KEY (region, code))"),
                QStringLiteral("CREATE VIEW big_orders AS SELECT * FROM orders WHERE amount > 100"),
                QStringLiteral("CREATE TABLE a_b (x INTEGER)"),
                QStringLiteral("CREATE TABLE axb (y INTEGER)"),
                QString::fromUtf8("CREATE TABLE \"Straße_表\" (\"Größe\" TEXT, \"名前\" TEXT)"),
            });
    }
    // A static member would otherwise live until the program ends; the reset gives the database up
    // with the suite.
    static void TearDownTestSuite() { s_fixture.reset(); }

    // Each test connects anew to the shared database, so no connection state passes from one test
    // to the next.
    void SetUp() override
    {
        ASSERT_TRUE(s_fixture->IsReady()) << s_fixture->ErrorText().toStdString();
        QString error;
        ASSERT_TRUE(m_connection.Connect(s_fixture->ConnectionString(), error))
            << error.toStdString();
    }

    SQLHDBC Hdbc() const { return m_connection.Get(); }

    // Static because SetUpTestSuite runs once, before there is any test object that could hold it.
    static std::unique_ptr<testsupport::OdbcFixture> s_fixture;
    testsupport::OdbcConnection m_connection;
};

std::unique_ptr<testsupport::OdbcFixture> SqliteSchemaTest::s_fixture;

TEST_F(SqliteSchemaTest, RowsetsCarryTheOleDbColumnsCallersRead)
{
    // Refusals are allowed, since this driver has no function for column privileges and the
    // provider offers no check constraints for SQLite.
    ExpectOleDbColumns(Hdbc(), true);
}

TEST_F(SqliteSchemaTest, RowsetOfAFunctionTheDriverLacksIsRefused)
{
    // The SQLite driver has no SQLColumnPrivileges.
    const Rowset rowset = Open(Hdbc(), adSchemaColumnPrivileges, {kAny, kAny, Text("orders")});
    // Refused as a rowset that is not offered, rather than returned empty, so a caller can tell
    // "no privileges" from "cannot say".
    EXPECT_EQ(rowset.hr, SchemaNotSupportedHResult) << Describe(rowset);
    EXPECT_TRUE(rowset.error.contains(QLatin1String("COLUMN_PRIVILEGES"))) << Describe(rowset);
}

// SQLite describes its keys, unique constraints and foreign keys in its
// pragmas, naming only those that have an index; it describes no check
// constraints.
TEST(SqliteConstraintsTest, KeysUniqueConstraintsAndForeignKeysOfEachTable)
{
    // A database of its own, because these tables would upset the shared suite, which expects
    // exact table lists and a single foreign key. The apostrophe in Kid's checks that a table name
    // survives being quoted on its way to SQLite.
    testsupport::OdbcFixture fixture(
        QStringLiteral("OvSchemaLiteCons"),
        QStringList{
            QStringLiteral("CREATE TABLE parent (id INTEGER PRIMARY KEY, code TEXT UNIQUE)"),
            QStringLiteral("CREATE TABLE \"Kid's\" (a TEXT, b TEXT, p INTEGER REFERENCES "
                           "parent(id), q INTEGER REFERENCES parent(id), PRIMARY KEY (a, b), "
                           "UNIQUE (b, p), CHECK (p > 0))"),
            QStringLiteral("CREATE UNIQUE INDEX ux_kid_q ON \"Kid's\" (q)"),
            QStringLiteral("CREATE TABLE plain (x INTEGER)"),
        });
    ASSERT_TRUE(fixture.IsReady()) << fixture.ErrorText().toStdString();
    testsupport::OdbcConnection connection;
    QString error;
    ASSERT_TRUE(connection.Connect(fixture.ConnectionString(), error)) << error.toStdString();

    // For constraints the table name is the sixth restriction: three places for the constraint's
    // catalog, schema and name come first, then the table's catalog and schema.
    const Rowset kid = Open(connection.Get(), adSchemaTableConstraints,
                            {kAny, kAny, kAny, kAny, kAny, Text("Kid's")});
    ASSERT_EQ(kid.hr, S_OK) << Describe(kid);
    // The key and the unique constraint by their indexes' names; an index
    // made on its own is no constraint.
    EXPECT_EQ(kid.Texts("CONSTRAINT_TYPE"),
              (QStringList{"PRIMARY KEY", "UNIQUE", "FOREIGN KEY", "FOREIGN KEY"}));
    // SQLite numbers its automatic indexes per table, here _1 for the key over (a, b) and _2 for
    // the unique constraint. The foreign keys read as empty texts.
    EXPECT_EQ(kid.Texts("CONSTRAINT_NAME"),
              (QStringList{"sqlite_autoindex_Kid's_1", "sqlite_autoindex_Kid's_2", "", ""}));
    // The texts cannot tell a null from an empty name, so the type is looked at: a constraint
    // without a name has a null here.
    EXPECT_EQ(kid.Value(2, "CONSTRAINT_NAME").vt, VT_NULL);
    for (std::size_t row = 0; row < kid.data.rows.size(); ++row)
        EXPECT_EQ(kid.TextAt(row, "TABLE_NAME"), QStringLiteral("Kid's")) << row;
    // Keys and unique constraints are never deferred; the pragmas do not
    // tell it of a foreign key.
    EXPECT_EQ(kid.Value(0, "IS_DEFERRABLE").vt, VT_BOOL);
    EXPECT_EQ(kid.Value(0, "IS_DEFERRABLE").boolVal, VARIANT_FALSE);
    EXPECT_EQ(kid.Value(2, "IS_DEFERRABLE").vt, VT_NULL);

    // A key over the rowid has no index and so no name.
    const Rowset all = Open(connection.Get(), adSchemaTableConstraints);
    ASSERT_EQ(all.hr, S_OK) << Describe(all);
    // Joined into table|type|name so that one comparison covers content and order. An entry that
    // ends in a bar has no name, and the table plain, which has no constraint, gives no entry.
    QStringList rows;
    for (std::size_t row = 0; row < all.data.rows.size(); ++row)
        rows << all.TextAt(row, "TABLE_NAME") + QLatin1Char('|') +
                    all.TextAt(row, "CONSTRAINT_TYPE") + QLatin1Char('|') +
                    all.TextAt(row, "CONSTRAINT_NAME");
    EXPECT_EQ(rows, (QStringList{"Kid's|PRIMARY KEY|sqlite_autoindex_Kid's_1",
                                 "Kid's|UNIQUE|sqlite_autoindex_Kid's_2", "Kid's|FOREIGN KEY|",
                                 "Kid's|FOREIGN KEY|", "parent|PRIMARY KEY|",
                                 "parent|UNIQUE|sqlite_autoindex_parent_1"}))
        << rows.join(QLatin1Char('\n')).toStdString();

    // Kid's does have a CHECK, so an empty rowset would be a wrong answer; the rowset is refused
    // instead, with its name in the error.
    const Rowset checks = Open(connection.Get(), adSchemaCheckConstraints);
    EXPECT_EQ(checks.hr, SchemaNotSupportedHResult) << Describe(checks);
    EXPECT_TRUE(checks.error.contains(QLatin1String("CHECK_CONSTRAINTS"))) << Describe(checks);
}

TEST_F(SqliteSchemaTest, TableTypeListSelectsTheKinds)
{
    // The fourth restriction is a list of kinds. It works with quotes or without and in either
    // case, as the bare view shows. Kinds the database does not have give a rowset without rows,
    // not an error.
    const struct
    {
        const char* types;
        std::set<QString> expected;
    } cases[] = {
        {"'TABLE'", {"customers", "orders", "codes", "a_b", "axb", QString::fromUtf8("Straße_表")}},
        {"'TABLE','VIEW'",
         {"customers", "orders", "codes", "a_b", "axb", QString::fromUtf8("Straße_表"),
          "big_orders"}},
        {"'VIEW'", {"big_orders"}},
        {"view", {"big_orders"}},
        {"'SYNONYM','ALIAS'", {}},
    };
    for (const auto& c : cases)
    {
        const Rowset rowset = Open(Hdbc(), adSchemaTables, {kAny, kAny, kAny, Text(c.types)});
        ASSERT_EQ(rowset.hr, S_OK) << c.types << " " << Describe(rowset);
        const QStringList names = rowset.Texts("TABLE_NAME");
        // Compared as sets, so the order in which the driver lists the tables does not matter.
        EXPECT_EQ(std::set<QString>(names.begin(), names.end()), c.expected) << c.types;
    }
}

TEST_F(SqliteSchemaTest, NameRestrictionsMatchNamesNotPatterns)
{
    // Read as a pattern, a_b would also bring axb and its column y, and a% would match both
    // tables. The expected lists hold the exact name alone, and nothing for a%, since no table is
    // called that. The names outside ASCII check that the comparison holds for them too.
    const struct
    {
        SchemaEnum schema;
        std::vector<_variant_t> restrictions;
        const char* column;
        QStringList expected;
    } cases[] = {
        {adSchemaTables, {kAny, kAny, Text("a_b")}, "TABLE_NAME", {"a_b"}},
        {adSchemaTables, {kAny, kAny, Text("a%")}, "TABLE_NAME", {}},
        {adSchemaColumns, {kAny, kAny, Text("a_b")}, "COLUMN_NAME", {"x"}},
        {adSchemaColumns, {kAny, kAny, Text("customers"), Text("name")}, "COLUMN_NAME", {"name"}},
        {adSchemaTables,
         {kAny, kAny, Text("Straße_表")},
         "TABLE_NAME",
         {QString::fromUtf8("Straße_表")}},
        {adSchemaColumns,
         {kAny, kAny, Text("Straße_表")},
         "COLUMN_NAME",
         {QString::fromUtf8("Größe"), QString::fromUtf8("名前")}},
    };
    // The message below prints the third restriction, so each case must give at least three.
    for (const auto& c : cases)
    {
        const Rowset rowset = Open(Hdbc(), c.schema, c.restrictions);
        ASSERT_EQ(rowset.hr, S_OK) << Describe(rowset);
        EXPECT_EQ(rowset.Texts(c.column), c.expected)
            << SchemaRowsetName(c.schema).toStdString() << " "
            << ValueToText(c.restrictions[2]).toStdString();
    }
}

TEST_F(SqliteSchemaTest, ColumnsDescribeTypesInOrder)
{
    const Rowset rowset = Open(Hdbc(), adSchemaColumns, {kAny, kAny, Text("customers")});
    ASSERT_EQ(rowset.hr, S_OK) << Describe(rowset);
    ASSERT_EQ(rowset.Texts("COLUMN_NAME"), (QStringList{"id", "name", "note"}));
    EXPECT_EQ(rowset.Texts("ORDINAL_POSITION"), (QStringList{"1", "2", "3"}));
    // Expected values as texts, where an empty one stands for a column that does not apply, such
    // as the precision of a text. The key id counts as nullable because it is declared without NOT
    // NULL, and the TEXT column, which has no declared limit, reports a maximum length of 0.
    const struct
    {
        const char* column;
        DataTypeEnum type;
        bool nullable;
        const char* maximumLength;
        const char* precision;
    } cases[] = {
        {"id", adInteger, true, "", "10"},
        {"name", adVarChar, false, "40", ""},
        {"note", adLongVarChar, true, "0", ""},
    };
    for (const auto& c : cases)
    {
        const int row = rowset.Find("COLUMN_NAME", QString::fromLatin1(c.column));
        // A row of -1 must stop the test here, because the calls below would turn it into a huge
        // index.
        ASSERT_GE(row, 0) << c.column;
        EXPECT_EQ(rowset.Value(row, "DATA_TYPE").vt, VT_UI2) << c.column;
        EXPECT_EQ(rowset.Value(row, "DATA_TYPE").uiVal, c.type) << c.column;
        EXPECT_EQ(rowset.Value(row, "IS_NULLABLE").vt, VT_BOOL) << c.column;
        // VARIANT_TRUE is -1, not 1, so the value is compared with VARIANT_FALSE to get a bool.
        EXPECT_EQ(rowset.Value(row, "IS_NULLABLE").boolVal != VARIANT_FALSE, c.nullable)
            << c.column;
        EXPECT_EQ(rowset.TextAt(row, "CHARACTER_MAXIMUM_LENGTH").toStdString(),
                  std::string(c.maximumLength))
            << c.column;
        EXPECT_EQ(rowset.TextAt(row, "NUMERIC_PRECISION").toStdString(), std::string(c.precision))
            << c.column;
    }
}

TEST_F(SqliteSchemaTest, KeysListTheirColumnsAndRules)
{
    const Rowset keys = Open(Hdbc(), adSchemaPrimaryKeys, {kAny, kAny, Text("codes")});
    ASSERT_EQ(keys.hr, S_OK) << Describe(keys);
    // The key is declared as (region, code), and the rows must keep that order, with ordinals
    // counted from 1.
    EXPECT_EQ(keys.Texts("COLUMN_NAME"), (QStringList{"region", "code"}));
    EXPECT_EQ(keys.Texts("ORDINAL"), (QStringList{"1", "2"}));

    // The foreign key seen from either side, and from no named table at all.
    const std::vector<std::vector<_variant_t>> restrictionSets = {
        {kAny, kAny, Text("customers")},
        {kAny, kAny, kAny, kAny, kAny, Text("orders")},
        {},
    };
    for (const auto& restrictions : restrictionSets)
    {
        const Rowset foreign = Open(Hdbc(), adSchemaForeignKeys, restrictions);
        ASSERT_EQ(foreign.hr, S_OK) << Describe(foreign);
        // The suite declares one REFERENCES in all, so each way of asking must find that key, and
        // find it once; the unrestricted way must not list it once for each table it touches.
        ASSERT_EQ(foreign.data.rows.size(), 1u) << restrictions.size();
        EXPECT_EQ(foreign.TextAt(0, "PK_TABLE_NAME"), QStringLiteral("customers"));
        EXPECT_EQ(foreign.TextAt(0, "PK_COLUMN_NAME"), QStringLiteral("id"));
        EXPECT_EQ(foreign.TextAt(0, "FK_TABLE_NAME"), QStringLiteral("orders"));
        EXPECT_EQ(foreign.TextAt(0, "FK_COLUMN_NAME"), QStringLiteral("customer_id"));
        EXPECT_EQ(foreign.TextAt(0, "DELETE_RULE"), QStringLiteral("CASCADE"));
        // The table declares no ON UPDATE, and SQL's default for that is NO ACTION.
        EXPECT_EQ(foreign.TextAt(0, "UPDATE_RULE"), QStringLiteral("NO ACTION"));
    }
}

TEST_F(SqliteSchemaTest, IndexesShowOrderUniquenessAndTheKey)
{
    // For indexes the third restriction is the index name and the table comes fifth, unlike the
    // tables rowset, where the table is third.
    const Rowset orders = Open(Hdbc(), adSchemaIndexes, {kAny, kAny, kAny, kAny, Text("orders")});
    ASSERT_EQ(orders.hr, S_OK) << Describe(orders);
    const int index = orders.Find("INDEX_NAME", QStringLiteral("ix_orders_customer"));
    ASSERT_GE(index, 0) << orders.Texts("INDEX_NAME").join(',').toStdString();
    EXPECT_EQ(orders.TextAt(index, "COLUMN_NAME"), QStringLiteral("customer_id"));
    EXPECT_EQ(orders.Value(index, "UNIQUE").boolVal, VARIANT_FALSE);
    EXPECT_EQ(orders.Value(index, "PRIMARY_KEY").boolVal, VARIANT_FALSE);
    EXPECT_EQ(orders.TextAt(index, "TABLE_NAME"), QStringLiteral("orders"));

    const Rowset codes = Open(Hdbc(), adSchemaIndexes, {kAny, kAny, kAny, kAny, Text("codes")});
    ASSERT_EQ(codes.hr, S_OK) << Describe(codes);
    // An index gives one row per column, so the key over (region, code) accounts for both rows,
    // and each of them carries the flags of the whole index.
    ASSERT_EQ(codes.data.rows.size(), 2u) << codes.Texts("INDEX_NAME").join(',').toStdString();
    for (std::size_t row = 0; row < codes.data.rows.size(); ++row)
    {
        EXPECT_EQ(codes.Value(row, "PRIMARY_KEY").boolVal, VARIANT_TRUE);
        EXPECT_EQ(codes.Value(row, "UNIQUE").boolVal, VARIANT_TRUE);
    }

    // Restricting the index name leaves only that index.
    const Rowset named =
        Open(Hdbc(), adSchemaIndexes, {kAny, kAny, Text("ix_orders_customer"), kAny, kAny});
    ASSERT_EQ(named.hr, S_OK) << Describe(named);
    EXPECT_EQ(named.Texts("INDEX_NAME"), QStringList{"ix_orders_customer"});
}

TEST_F(SqliteSchemaTest, ProviderTypesHaveOneBestMatchPerType)
{
    const Rowset types = Open(Hdbc(), adSchemaProviderTypes);
    ASSERT_EQ(types.hr, S_OK) << Describe(types);
    ASSERT_FALSE(types.data.rows.empty());
    // Counts the rows marked as best match under each ADO type. Several driver types may map to
    // one ADO type, and a caller that looks for a type's name needs a single choice among them.
    std::map<int, int> bestMatches;
    for (std::size_t row = 0; row < types.data.rows.size(); ++row)
    {
        const VARIANT& best = types.Value(row, "BEST_MATCH");
        ASSERT_EQ(best.vt, VT_BOOL);
        if (best.boolVal == VARIANT_TRUE)
            ++bestMatches[types.Value(row, "DATA_TYPE").uiVal];
        // OLE DB counts this column from 1 to 4, while ODBC's own values start at 0. A value
        // passed on without conversion could show up as 0, and so would a null, whose text does
        // not convert to a number.
        const int searchable = types.TextAt(row, "SEARCHABLE").toInt();
        EXPECT_TRUE(searchable >= 1 && searchable <= 4) << searchable;
    }
    for (const auto& [type, count] : bestMatches)
        EXPECT_EQ(count, 1) << "ADO type " << type;
    // Find compares case as well, so this is the type name as the driver spells it.
    const int integer = types.Find("TYPE_NAME", QStringLiteral("integer"));
    ASSERT_GE(integer, 0) << types.Texts("TYPE_NAME").join(',').toStdString();
    EXPECT_EQ(types.Value(integer, "DATA_TYPE").uiVal, adInteger);
    EXPECT_EQ(types.Value(integer, "IS_FIXEDLENGTH").boolVal, VARIANT_TRUE);

    // The restriction on provider types is a number, the ADO type itself, not a name, and it
    // stands first in the list.
    const Rowset integers = Open(Hdbc(), adSchemaProviderTypes, {_variant_t(USHORT{adInteger})});
    ASSERT_EQ(integers.hr, S_OK) << Describe(integers);
    ASSERT_FALSE(integers.data.rows.empty());
    // All rows left must be of the type asked for; the assertion above keeps this loop from
    // passing on an empty rowset.
    for (std::size_t row = 0; row < integers.data.rows.size(); ++row)
        EXPECT_EQ(integers.Value(row, "DATA_TYPE").uiVal, adInteger);
}

TEST_F(SqliteSchemaTest, LiteralsAndKeywordsComeFromTheDriver)
{
    const Rowset literals = Open(Hdbc(), adSchemaDBInfoLiterals);
    ASSERT_EQ(literals.hr, S_OK) << Describe(literals);
    ASSERT_EQ(literals.data.columns[0].name, QStringLiteral("LiteralName"));
    const int quote = literals.Find("LiteralName", QStringLiteral("QUOTE"));
    const int suffix = literals.Find("LiteralName", QStringLiteral("QUOTE_SUFFIX"));
    ASSERT_GE(quote, 0);
    ASSERT_GE(suffix, 0);
    // Opening and closing quote are two literals in OLE DB, but ODBC reports a single quote
    // character, so both must have the same value.
    EXPECT_EQ(literals.TextAt(quote, "LiteralValue"), literals.TextAt(suffix, "LiteralValue"));
    // ODBC reports a blank when a driver has no quoted identifiers, so the value is trimmed before
    // it is tested; a blank would not do as a quote.
    EXPECT_FALSE(literals.TextAt(quote, "LiteralValue").trimmed().isEmpty());

    const Rowset keywords = Open(Hdbc(), adSchemaDBInfoKeywords);
    ASSERT_EQ(keywords.hr, S_OK) << Describe(keywords);
    // ODBC gives the keywords as one text separated by commas. Blanks or empty entries left over
    // from splitting it would show up here.
    for (const QString& keyword : keywords.Texts("Keyword"))
    {
        EXPECT_FALSE(keyword.isEmpty());
        EXPECT_EQ(keyword, keyword.trimmed());
    }
}

// --- PostgreSQL -------------------------------------------------------------

class PgSchemaTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        const testsupport::PgCluster& cluster = testsupport::PgCluster::Shared();
        // Without a server there is nothing to set up; SetUp asks for the cluster again, ahead of
        // everything else it does.
        if (!cluster.IsRunning())
            return;
        testsupport::OdbcFixture fixture(QStringLiteral("OvSchemaPgSetup"));
        testsupport::OdbcConnection connection;
        QString error;
        if (!connection.Connect(cluster.ConnectionString(), error))
        {
            // The failure is kept as text and reported by SetUp, so that each test of the suite
            // fails with the cause instead of with missing tables.
            s_setupError = error;
            return;
        }
        // The order matters: customers before the orders that refer to it, and the role before its
        // grants. Both schemas are dropped first, so a server that has seen an earlier run gives
        // the same result. The role belongs to the server and outlives the schemas, and CREATE
        // ROLE has no IF NOT EXISTS, hence the DO block. The schema sr_other repeats the table
        // name orders to show that rows are not mixed between schemas.
        const QStringList statements = {
            QStringLiteral("DROP SCHEMA IF EXISTS sr_shop CASCADE"),
            QStringLiteral("CREATE SCHEMA sr_shop"),
            QStringLiteral("CREATE TABLE sr_shop.customers (id integer PRIMARY KEY, name "
                           "varchar(40) NOT NULL)"),
            QStringLiteral("CREATE TABLE sr_shop.orders (id integer CONSTRAINT pk_orders PRIMARY "
                           "KEY, customer_id integer CONSTRAINT fk_orders_customers REFERENCES "
                           "sr_shop.customers (id) ON UPDATE CASCADE ON DELETE SET NULL, amount "
                           "numeric(10,2))"),
            QStringLiteral("CREATE UNIQUE INDEX ix_amount ON sr_shop.orders (amount DESC)"),
            QStringLiteral("ALTER TABLE sr_shop.orders ADD CONSTRAINT ck_orders_amount CHECK "
                           "(amount > 0), ADD CONSTRAINT uq_orders_customer UNIQUE (customer_id) "
                           "DEFERRABLE"),
            QStringLiteral("DROP SCHEMA IF EXISTS sr_other CASCADE"),
            QStringLiteral("CREATE SCHEMA sr_other"),
            QStringLiteral("CREATE TABLE sr_other.orders (id integer CONSTRAINT ck_other_orders "
                           "CHECK (id > 1))"),
            QStringLiteral("CREATE TABLE sr_shop.a_b (x integer)"),
            QStringLiteral("CREATE TABLE sr_shop.axb (y integer)"),
            QString::fromUtf8("CREATE TABLE sr_shop.\"Ärger_表\" (\"Größe\" text)"),
            QStringLiteral("CREATE FUNCTION sr_shop.add_tax(amount numeric, rate numeric) RETURNS "
                           "numeric LANGUAGE sql AS 'SELECT amount * (1 + rate)'"),
            QStringLiteral("CREATE FUNCTION sr_shop.order_list() RETURNS TABLE (order_id "
                           "integer, total numeric) LANGUAGE sql AS 'SELECT id, amount FROM "
                           "sr_shop.orders'"),
            QStringLiteral("DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = "
                           "'sr_reader') THEN CREATE ROLE sr_reader LOGIN; END IF; END $$"),
            QStringLiteral("GRANT SELECT ON sr_shop.orders TO sr_reader"),
            QStringLiteral("GRANT UPDATE (amount) ON sr_shop.orders TO sr_reader"),
        };
        for (const QString& sql : statements)
        {
            testsupport::OdbcStatement statement(connection);
            const SQLRETURN rc = statement.ExecDirect(sql);
            // SQL_NO_DATA is not counted among the successes by SQL_SUCCEEDED, but it only says
            // that a statement touched no rows, so it is let through.
            if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA)
            {
                // The first failure ends the setup, since later statements build on earlier ones
                // and would only hide the cause.
                s_setupError = sql + QStringLiteral(": ") + statement.DiagnosticText();
                return;
            }
        }
    }

    void SetUp() override
    {
        // Must come ahead of the connection, which needs the server to be there. The setup error
        // is tested next, so a broken setup is reported before anything else.
        OV_REQUIRE_PG_CLUSTER();
        ASSERT_TRUE(s_setupError.isEmpty()) << s_setupError.toStdString();
        QString error;
        ASSERT_TRUE(
            m_connection.Connect(testsupport::PgCluster::Shared().ConnectionString(), error))
            << error.toStdString();
    }

    SQLHDBC Hdbc() const { return m_connection.Get(); }

    // Empty means that the setup went through or that no cluster was running; shared by the suite
    // because the setup runs once.
    static QString s_setupError;
    // Declared ahead of the connection, so it is constructed before and destroyed after it.
    testsupport::OdbcFixture m_fixture{QStringLiteral("OvSchemaPg")};
    testsupport::OdbcConnection m_connection;
};

QString PgSchemaTest::s_setupError;

// Goes in the schema place of the restriction lists, which is the second for most rowsets here but
// the fifth where a constraint's table is meant.
const _variant_t kShop = _variant_t(QStringLiteral("sr_shop"));

TEST_F(PgSchemaTest, TablesOfASchemaByExactName)
{
    // The last case takes the schema name literally as well: as a pattern, sr% would match both
    // sr_shop and sr_other, each of which has a table orders, but no schema has that name and so
    // nothing is listed.
    const struct
    {
        std::vector<_variant_t> restrictions;
        QStringList expected;
    } cases[] = {
        {{kAny, kShop, kAny, Text("'TABLE'")},
         {"a_b", "axb", "customers", "orders", QString::fromUtf8("Ärger_表")}},
        {{kAny, kShop, Text("a_b")}, {"a_b"}},
        {{kAny, kShop, Text("Ärger_表")}, {QString::fromUtf8("Ärger_表")}},
        {{kAny, Text("sr%"), Text("orders")}, {}},
    };
    for (const auto& c : cases)
    {
        const Rowset rowset = Open(Hdbc(), adSchemaTables, c.restrictions);
        ASSERT_EQ(rowset.hr, S_OK) << Describe(rowset);
        QStringList names = rowset.Texts("TABLE_NAME");
        // Both lists are sorted by the same rule, so neither the server's collation nor the place
        // of Ä in it affects the comparison.
        names.sort();
        QStringList expected = c.expected;
        expected.sort();
        EXPECT_EQ(names, expected);
        for (const QString& schema : rowset.Texts("TABLE_SCHEMA"))
            EXPECT_EQ(schema, QStringLiteral("sr_shop"));
    }
}

TEST_F(PgSchemaTest, RowsetsCarryTheOleDbColumnsCallersRead)
{
    // No refusals here: with this driver each rowset in the list has to open.
    ExpectOleDbColumns(Hdbc(), false);
}

TEST_F(PgSchemaTest, ExactNumericColumnsKeepPrecisionAndScale)
{
    const Rowset rowset = Open(Hdbc(), adSchemaColumns, {kAny, kShop, Text("orders")});
    ASSERT_EQ(rowset.hr, S_OK) << Describe(rowset);
    ASSERT_EQ(rowset.Texts("COLUMN_NAME"), (QStringList{"id", "customer_id", "amount"}));
    // Needs no check for -1, because the assertion on the column names has already shown that
    // amount is there.
    const int amount = rowset.Find("COLUMN_NAME", QStringLiteral("amount"));
    // The column is declared numeric(10,2) and has to come back as adNumeric with 10 and 2; a
    // floating-point type would lose the scale.
    EXPECT_EQ(rowset.Value(amount, "DATA_TYPE").uiVal, adNumeric);
    EXPECT_EQ(rowset.TextAt(amount, "NUMERIC_PRECISION"), QStringLiteral("10"));
    EXPECT_EQ(rowset.TextAt(amount, "NUMERIC_SCALE"), QStringLiteral("2"));
    // Checked by type, since the text of a null is empty: a number has no character length, which
    // is not the same as a length of 0.
    EXPECT_EQ(rowset.Value(amount, "CHARACTER_MAXIMUM_LENGTH").vt, VT_NULL);

    const Rowset named = Open(Hdbc(), adSchemaColumns, {kAny, kShop, Text("Ärger_表")});
    ASSERT_EQ(named.hr, S_OK) << Describe(named);
    EXPECT_EQ(named.Texts("COLUMN_NAME"), QStringList{QString::fromUtf8("Größe")});
}

TEST_F(PgSchemaTest, ForeignKeyRulesReadAsText)
{
    // The third place is the table referred to, so the key is found from the customers side
    // although orders declares it.
    const Rowset foreign = Open(Hdbc(), adSchemaForeignKeys, {kAny, kShop, Text("customers")});
    ASSERT_EQ(foreign.hr, S_OK) << Describe(foreign);
    ASSERT_EQ(foreign.data.rows.size(), 1u);
    EXPECT_EQ(foreign.TextAt(0, "FK_NAME"), QStringLiteral("fk_orders_customers"));
    EXPECT_EQ(foreign.TextAt(0, "FK_TABLE_SCHEMA"), QStringLiteral("sr_shop"));
    EXPECT_EQ(foreign.TextAt(0, "UPDATE_RULE"), QStringLiteral("CASCADE"));
    // ODBC reports these rules as small numbers; the rowset has to give the words, here matching
    // the ON UPDATE CASCADE ON DELETE SET NULL of the table.
    EXPECT_EQ(foreign.TextAt(0, "DELETE_RULE"), QStringLiteral("SET NULL"));

    const Rowset keys = Open(Hdbc(), adSchemaPrimaryKeys, {kAny, kShop, Text("orders")});
    ASSERT_EQ(keys.hr, S_OK) << Describe(keys);
    EXPECT_EQ(keys.Texts("COLUMN_NAME"), QStringList{"id"});
    EXPECT_EQ(keys.Texts("PK_NAME"), QStringList{"pk_orders"});
}

TEST_F(PgSchemaTest, IndexesMarkThePrimaryKeyAndDescendingColumns)
{
    const Rowset indexes = Open(Hdbc(), adSchemaIndexes, {kAny, kShop, kAny, kAny, Text("orders")});
    ASSERT_EQ(indexes.hr, S_OK) << Describe(indexes);
    // Rows are looked up by index name, so the order in which the driver lists the indexes does
    // not matter.
    const int key = indexes.Find("INDEX_NAME", QStringLiteral("pk_orders"));
    const int amount = indexes.Find("INDEX_NAME", QStringLiteral("ix_amount"));
    ASSERT_GE(key, 0) << indexes.Texts("INDEX_NAME").join(',').toStdString();
    ASSERT_GE(amount, 0) << indexes.Texts("INDEX_NAME").join(',').toStdString();
    EXPECT_EQ(indexes.Value(key, "PRIMARY_KEY").boolVal, VARIANT_TRUE);
    EXPECT_EQ(indexes.Value(amount, "PRIMARY_KEY").boolVal, VARIANT_FALSE);
    // The index ix_amount is unique without being the key, which shows that the two flags are set
    // independently.
    EXPECT_EQ(indexes.Value(amount, "UNIQUE").boolVal, VARIANT_TRUE);
    EXPECT_EQ(indexes.TextAt(amount, "INDEX_SCHEMA"), QStringLiteral("sr_shop"));
    // COLLATION is a number in this rowset: 2 for descending, as in amount DESC, and 1 for
    // ascending, as in the key.
    EXPECT_EQ(indexes.TextAt(amount, "COLLATION"), QStringLiteral("2"));
    EXPECT_EQ(indexes.TextAt(key, "COLLATION"), QStringLiteral("1"));
}

TEST_F(PgSchemaTest, ProceduresParametersAndResultColumns)
{
    const Rowset procedures = Open(Hdbc(), adSchemaProcedures, {kAny, kShop});
    ASSERT_EQ(procedures.hr, S_OK) << Describe(procedures);
    QStringList names = procedures.Texts("PROCEDURE_NAME");
    names.sort();
    // Sorted first, because only the set of names matters. The table and constraint names of the
    // schema must not appear among them.
    EXPECT_EQ(names, (QStringList{"add_tax", "order_list"}));
    for (std::size_t row = 0; row < procedures.data.rows.size(); ++row)
    {
        // ODBC's SQL_PT_* plus one: never DB_PT_UNKNOWN's 0 or beyond function.
        const int type = procedures.TextAt(row, "PROCEDURE_TYPE").toInt();
        EXPECT_TRUE(type >= 1 && type <= 3) << type;
    }

    const Rowset parameters =
        Open(Hdbc(), adSchemaProcedureParameters, {kAny, kShop, Text("add_tax")});
    ASSERT_EQ(parameters.hr, S_OK) << Describe(parameters);
    const int amount = parameters.Find("PARAMETER_NAME", QStringLiteral("amount"));
    const int rate = parameters.Find("PARAMETER_NAME", QStringLiteral("rate"));
    ASSERT_GE(amount, 0) << parameters.Texts("PARAMETER_NAME").join(',').toStdString();
    ASSERT_GE(rate, 0);
    // 1 is OLE DB's value for an input parameter, which is what a PostgreSQL argument is when no
    // mode is written.
    EXPECT_EQ(parameters.TextAt(amount, "PARAMETER_TYPE"), QStringLiteral("1"));
    EXPECT_EQ(parameters.Value(amount, "DATA_TYPE").uiVal, adNumeric);
    // The rows keep the order of the declaration, add_tax(amount, rate), so a caller can bind
    // arguments by going through them.
    EXPECT_LT(amount, rate);

    const Rowset columns =
        Open(Hdbc(), adSchemaProcedureColumns, {kAny, kShop, Text("order_list")});
    ASSERT_EQ(columns.hr, S_OK) << Describe(columns);
    // The columns of RETURNS TABLE are listed here as result columns, in the order in which they
    // are declared.
    EXPECT_EQ(columns.Texts("COLUMN_NAME"), (QStringList{"order_id", "total"}));
}

TEST_F(PgSchemaTest, PrivilegesOfTablesAndColumnsByGrantee)
{
    // For table privileges the fourth restriction is the grantor and the fifth the grantee.
    const Rowset tables = Open(Hdbc(), adSchemaTablePrivileges,
                               {kAny, kShop, Text("orders"), kAny, Text("sr_reader")});
    ASSERT_EQ(tables.hr, S_OK) << Describe(tables);
    // The role was also granted UPDATE, but on the column amount alone, so that must not appear as
    // a privilege on the table.
    EXPECT_EQ(tables.Texts("PRIVILEGE_TYPE"), QStringList{"SELECT"});
    EXPECT_EQ(tables.Texts("GRANTEE"), QStringList{"sr_reader"});
    EXPECT_EQ(tables.Value(0, "IS_GRANTABLE").vt, VT_BOOL);

    const Rowset all = Open(Hdbc(), adSchemaTablePrivileges, {kAny, kShop, Text("orders")});
    ASSERT_EQ(all.hr, S_OK) << Describe(all);
    // Without the grantee, rows of other roles come in as well, which proves that the restriction
    // above took something away.
    EXPECT_GT(all.data.rows.size(), tables.data.rows.size());

    // The column name takes the fourth place here, which moves the grantor to the fifth and the
    // grantee to the sixth.
    const Rowset columns =
        Open(Hdbc(), adSchemaColumnPrivileges,
             {kAny, kShop, Text("orders"), Text("amount"), kAny, Text("sr_reader")});
    ASSERT_EQ(columns.hr, S_OK) << Describe(columns);
    QStringList privileges = columns.Texts("PRIVILEGE_TYPE");
    privileges.sort();
    // Looked for among the rows rather than compared with the whole list, because the role also
    // holds SELECT on the entire table, which covers this column too.
    EXPECT_TRUE(privileges.contains(QStringLiteral("UPDATE")))
        << privileges.join(',').toStdString();
    for (const QString& column : columns.Texts("COLUMN_NAME"))
        EXPECT_EQ(column, QStringLiteral("amount"));
}

TEST_F(PgSchemaTest, ColumnPrivilegesKeepTheirRowsUnderTheCatalogTheyAreIn)
{
    const QString database = testsupport::PgCluster::Shared().Database();
    const Rowset unrestricted =
        Open(Hdbc(), adSchemaColumnPrivileges, {kAny, kShop, Text("orders"), Text("amount")});
    ASSERT_EQ(unrestricted.hr, S_OK) << Describe(unrestricted);
    // Needed for what follows: with no rows, the loop over the catalogs and the comparison of the
    // two counts would both pass without showing anything.
    ASSERT_FALSE(unrestricted.data.rows.empty());

    // The rows name the database, as the table privileges of the same table
    // do, and a restriction to it keeps every one of them.
    const Rowset tables = Open(Hdbc(), adSchemaTablePrivileges, {kAny, kShop, Text("orders")});
    ASSERT_EQ(tables.hr, S_OK) << Describe(tables);
    ASSERT_FALSE(tables.data.rows.empty());
    EXPECT_EQ(tables.TextAt(0, "TABLE_CATALOG"), database);
    for (std::size_t row = 0; row < unrestricted.data.rows.size(); ++row)
        EXPECT_EQ(unrestricted.TextAt(row, "TABLE_CATALOG"), database) << row;
    const Rowset restricted = Open(Hdbc(), adSchemaColumnPrivileges,
                                   {_variant_t(database), kShop, Text("orders"), Text("amount")});
    ASSERT_EQ(restricted.hr, S_OK) << Describe(restricted);
    // Equal counts mean that naming the catalog dropped no row. If the rows carried no catalog or
    // a different one, the restriction would remove them all.
    EXPECT_EQ(restricted.data.rows.size(), unrestricted.data.rows.size());
    const QStringList grantees = restricted.Texts("GRANTEE");
    EXPECT_TRUE(grantees.contains(QStringLiteral("sr_reader"))) << grantees.join(',').toStdString();

    // Another database's name still keeps none.
    const Rowset elsewhere = Open(Hdbc(), adSchemaColumnPrivileges,
                                  {Text("postgres"), kShop, Text("orders"), Text("amount")});
    ASSERT_EQ(elsewhere.hr, S_OK) << Describe(elsewhere);
    EXPECT_TRUE(elsewhere.data.rows.empty());
}

TEST_F(PgSchemaTest, ConstraintsOfATableWithTheirDeferrabilityAndCheckClauses)
{
    const QString database = testsupport::PgCluster::Shared().Database();
    // The constraint's own three places stay open; schema and table are given in the fifth and
    // sixth. Both are needed, since sr_other has a table orders as well.
    const Rowset rowset =
        Open(Hdbc(), adSchemaTableConstraints, {kAny, kAny, kAny, kAny, kShop, Text("orders")});
    ASSERT_EQ(rowset.hr, S_OK) << Describe(rowset);
    // The same table name in another schema is not listed.
    std::map<QString, std::pair<QString, bool>> named; // name: type, deferrable
    for (std::size_t row = 0; row < rowset.data.rows.size(); ++row)
    {
        EXPECT_EQ(rowset.TextAt(row, "TABLE_SCHEMA"), QStringLiteral("sr_shop")) << row;
        EXPECT_EQ(rowset.TextAt(row, "CONSTRAINT_SCHEMA"), QStringLiteral("sr_shop")) << row;
        EXPECT_EQ(rowset.TextAt(row, "TABLE_CATALOG"), database) << row;
        EXPECT_EQ(rowset.TextAt(row, "CONSTRAINT_CATALOG"), database) << row;
        EXPECT_EQ(rowset.Value(row, "IS_DEFERRABLE").vt, VT_BOOL) << row;
        // Keyed by name so that the checks below do not depend on the order of the rows.
        named[rowset.TextAt(row, "CONSTRAINT_NAME")] = {
            rowset.TextAt(row, "CONSTRAINT_TYPE"),
            rowset.Value(row, "IS_DEFERRABLE").boolVal == VARIANT_TRUE};
    }
    // For a missing name, operator[] gives an empty type, so a constraint that is not listed fails
    // the comparison instead of passing unnoticed.
    EXPECT_EQ(named[QStringLiteral("pk_orders")],
              std::make_pair(QStringLiteral("PRIMARY KEY"), false));
    EXPECT_EQ(named[QStringLiteral("fk_orders_customers")],
              std::make_pair(QStringLiteral("FOREIGN KEY"), false));
    EXPECT_EQ(named[QStringLiteral("ck_orders_amount")],
              std::make_pair(QStringLiteral("CHECK"), false));
    // The one constraint declared DEFERRABLE, and so the one expected to be true; the three above
    // keep PostgreSQL's default, which is not deferrable.
    EXPECT_EQ(named[QStringLiteral("uq_orders_customer")],
              std::make_pair(QStringLiteral("UNIQUE"), true));
    // Uses count because operator[] would add the name it is asked about.
    EXPECT_EQ(named.count(QStringLiteral("ck_other_orders")), 0u);

    // A name restriction takes the name as it is, quote and all.
    const Rowset quoted =
        Open(Hdbc(), adSchemaTableConstraints,
             {kAny, kShop, Text("ck_orders_amount' OR 'x'='x"), kAny, kShop, Text("orders")});
    ASSERT_EQ(quoted.hr, S_OK) << Describe(quoted);
    EXPECT_TRUE(quoted.data.rows.empty());

    const Rowset checks = Open(Hdbc(), adSchemaCheckConstraints, {kAny, kShop});
    ASSERT_EQ(checks.hr, S_OK) << Describe(checks);
    const int check = checks.Find("CONSTRAINT_NAME", QStringLiteral("ck_orders_amount"));
    ASSERT_GE(check, 0);
    // The server's own rendering, not the text that was typed: amount > 0 comes back with the
    // integer 0 cast to numeric, the type of the column, and with parentheses added.
    EXPECT_EQ(checks.TextAt(static_cast<std::size_t>(check), "CHECK_CLAUSE"),
              QStringLiteral("((amount > (0)::numeric))"));
    EXPECT_EQ(checks.TextAt(static_cast<std::size_t>(check), "CONSTRAINT_CATALOG"), database);
    for (const QString& schema : checks.Texts("CONSTRAINT_SCHEMA"))
        EXPECT_EQ(schema, QStringLiteral("sr_shop"));
}

TEST_F(PgSchemaTest, CatalogsAndLiteralsOfTheServer)
{
    const Rowset catalogs = Open(Hdbc(), adSchemaCatalogs);
    ASSERT_EQ(catalogs.hr, S_OK) << Describe(catalogs);
    // Every database of the server, not only the one connected to.
    for (const char* name : {"ovtest", "postgres"})
        EXPECT_TRUE(catalogs.Texts("CATALOG_NAME").contains(QString::fromLatin1(name)))
            << name << ": " << catalogs.Texts("CATALOG_NAME").join(',').toStdString();

    const Rowset literals = Open(Hdbc(), adSchemaDBInfoLiterals);
    ASSERT_EQ(literals.hr, S_OK) << Describe(literals);
    // QUOTE and QUOTE_SUFFIX are the opening and closing quote, the same character in PostgreSQL,
    // and SCHEMA_SEPARATOR stands between schema and table, as in sr_shop.orders.
    const int quote = literals.Find("LiteralName", QStringLiteral("QUOTE"));
    const int suffix = literals.Find("LiteralName", QStringLiteral("QUOTE_SUFFIX"));
    const int schema = literals.Find("LiteralName", QStringLiteral("SCHEMA_SEPARATOR"));
    ASSERT_GE(quote, 0);
    ASSERT_GE(suffix, 0);
    ASSERT_GE(schema, 0);
    EXPECT_EQ(literals.TextAt(quote, "LiteralValue"), QStringLiteral("\""));
    EXPECT_EQ(literals.TextAt(suffix, "LiteralValue"), QStringLiteral("\""));
    EXPECT_EQ(literals.TextAt(schema, "LiteralValue"), QStringLiteral("."));
}

// --- MariaDB ----------------------------------------------------------------

// MariaDB's databases are the provider's catalogs: a table's constraints
// and check clauses come under its database, never another database's
// same-named table's.
TEST(MariaDbSchemaTest, ConstraintsOfATableUnderItsDatabase)
{
    OV_REQUIRE_MARIADB_SERVER();
    const testsupport::MariaDbServer& server = testsupport::MariaDbServer::Shared();
    testsupport::OdbcConnection setup;
    QString error;
    ASSERT_TRUE(setup.Connect(server.ConnectionString(), error)) << error.toStdString();
    // Dropping both databases first makes the test repeatable on a server that keeps its data. The
    // table kid exists in both with a different check in each, so a lookup that ignored the
    // database would bring ck_other into the results.
    for (const char* sql :
         {"DROP DATABASE IF EXISTS ovcons", "DROP DATABASE IF EXISTS ovcons_other",
          "CREATE DATABASE ovcons", "CREATE DATABASE ovcons_other",
          "CREATE TABLE ovcons.parent (id INT PRIMARY KEY)",
          "CREATE TABLE ovcons.kid (id INT, p INT, code VARCHAR(8), CONSTRAINT pk_kid PRIMARY KEY "
          "(id), CONSTRAINT uq_code UNIQUE (code), CONSTRAINT fk_parent FOREIGN KEY (p) "
          "REFERENCES ovcons.parent (id), CONSTRAINT ck_p CHECK (p > 0))",
          "CREATE TABLE ovcons_other.kid (id INT, CONSTRAINT ck_other CHECK (id < 0))"})
    {
        testsupport::OdbcStatement statement(setup);
        const SQLRETURN rc = statement.ExecDirect(QString::fromLatin1(sql));
        ASSERT_TRUE(SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA)
            << sql << ": " << statement.DiagnosticText().toStdString();
    }
    const SQLHDBC hdbc = setup.Get();

    // The database goes in the fourth place, the table's catalog; on PostgreSQL the same question
    // puts the schema in the fifth.
    const Rowset rowset = Open(hdbc, adSchemaTableConstraints,
                               {kAny, kAny, kAny, Text("ovcons"), kAny, Text("kid")});
    ASSERT_EQ(rowset.hr, S_OK) << Describe(rowset);
    std::map<QString, QString> types;
    for (std::size_t row = 0; row < rowset.data.rows.size(); ++row)
    {
        EXPECT_EQ(rowset.TextAt(row, "CONSTRAINT_CATALOG"), QStringLiteral("ovcons")) << row;
        EXPECT_EQ(rowset.TextAt(row, "TABLE_CATALOG"), QStringLiteral("ovcons")) << row;
        // A database is a catalog here and there is no schema level beneath it, so the schema is
        // null rather than a repeated database name.
        EXPECT_EQ(rowset.Value(row, "CONSTRAINT_SCHEMA").vt, VT_NULL) << row;
        EXPECT_EQ(rowset.Value(row, "IS_DEFERRABLE").boolVal, VARIANT_FALSE) << row;
        types[rowset.TextAt(row, "CONSTRAINT_NAME")] = rowset.TextAt(row, "CONSTRAINT_TYPE");
    }
    // The whole map is compared, so an extra constraint fails as well as a missing one. MariaDB
    // calls each primary key PRIMARY and ignores the name pk_kid given in the statement.
    EXPECT_EQ(types, (std::map<QString, QString>{{"PRIMARY", "PRIMARY KEY"},
                                                 {"uq_code", "UNIQUE"},
                                                 {"fk_parent", "FOREIGN KEY"},
                                                 {"ck_p", "CHECK"}}));

    // For check constraints the catalog is the first restriction; that one alone must keep out
    // ck_other of the second database.
    const Rowset checks = Open(hdbc, adSchemaCheckConstraints, {Text("ovcons")});
    ASSERT_EQ(checks.hr, S_OK) << Describe(checks);
    EXPECT_EQ(checks.Texts("CONSTRAINT_NAME"), QStringList{"ck_p"});
    // MariaDB stores the expression in its own form, with the column in backquotes and without the
    // parentheses around the condition.
    EXPECT_EQ(checks.Texts("CHECK_CLAUSE"), QStringList{"`p` > 0"});
}

} // namespace
