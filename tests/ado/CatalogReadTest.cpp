// The drivers' catalog answers as the schema rowsets read them, through
// bound columns in row arrays, cell for cell against the same answer read
// one cell at a time with SQLGetData: NULL kept apart from empty text,
// names and remarks in several scripts, defaults and remarks longer than a
// bound buffer, numbers; on SQLite, PostgreSQL and MariaDB, for tables,
// columns, keys, procedures and their parameters and result columns.
#include "platform/ado/Connection.h"
#include "platform/ado/detail/FetchStatement.h"
#include "platform/ado/detail/SchemaCatalog.h"
#include "tests/support/MariaDbServer.h"
#include "tests/support/PgCluster.h"

// The ODBC headers' ULONG is not the COM types' one; theirs is renamed.
#define ULONG OdbcHeaderULong
#include "tests/support/OdbcFixture.h"
#undef ULONG

#include <sqlucode.h>

#include <gtest/gtest.h>

#include <optional>

namespace
{

using ADODB::detail::CatalogArgument;
using ADODB::detail::CatalogFailure;
using ADODB::detail::CatalogFunction;
using ADODB::detail::CatalogReader;
using ADODB::detail::CatalogRow;
using ADODB::detail::kBoundValueBytes;
using ADODB::detail::ThreadFetchTally;

// Longer than a bound value in UTF-8 and in UTF-16, with characters of one
// to three UTF-8 bytes.
QString LongText(int repeats)
{
    // One repeat is four characters of 1, 1, 3 and 2 UTF-8 bytes, seven in all. LongText(1200) is
    // thus 4800 characters, which take 8400 bytes in UTF-8 and 9600 in UTF-16, so a limit counted
    // either way is put to the test.
    return QString::fromUtf8("ab\u20ac\u00e9").repeated(repeats);
}

// One question put to a driver twice, once through CatalogReader and once by ReadPerCell. An
// absent argument is not the same as an empty one: absent reaches ODBC as a null pointer, which
// leaves that name unrestricted.
struct CatalogCase
{
    // Shown through SCOPED_TRACE, so a failed comparison tells which case it came from.
    const char* label;
    // Has a say only while query is empty; both reads test query first.
    CatalogFunction function;
    std::vector<std::optional<QString>> arguments; // catalog, schema, name, column or types
    // Instead of the function: a query of the DBMS's own description, as
    // the constraints rowsets read it.
    QString query = {};
};

// Hands the names to the reader in the order the case lists them. An absent name stays absent in
// its place, so the names after it do not move up.
std::vector<CatalogArgument> Arguments(const CatalogCase& c)
{
    std::vector<CatalogArgument> arguments;
    for (const std::optional<QString>& value : c.arguments)
        arguments.push_back({value, false});
    return arguments;
}

// The same catalog function called by the test itself, its answer read one
// cell at a time with SQLGetData (a NULL cell stays absent).
std::vector<CatalogRow> ReadPerCell(const testsupport::OdbcConnection& connection,
                                    const CatalogCase& c, QString& error)
{
    // Local to this call, so the reference's statement is gone before the caller starts the reader
    // on the same connection.
    testsupport::OdbcStatement statement(connection);
    std::vector<QString> texts;
    // Six slots are more than any call below takes. A slot without an argument keeps its null
    // pointer and zero length; a case must not list more than six arguments, since the loop writes
    // at their index.
    std::vector<SQLWCHAR*> at(6, nullptr);
    std::vector<SQLSMALLINT> lengths(6, 0);
    // Room for every argument up front: no element of texts moves while at holds pointers into the
    // earlier ones.
    texts.reserve(c.arguments.size());
    for (std::size_t i = 0; i < c.arguments.size(); ++i)
    {
        // The index still advances, so a schema given without a catalog lands in slot 1 and slot 0
        // stays null.
        if (!c.arguments[i])
            continue;
        texts.push_back(*c.arguments[i]);
        // The non-const data() gives the copy in texts a buffer of its own, apart from the case's
        // string, and that buffer must live until the catalog call has returned.
        at[i] = reinterpret_cast<SQLWCHAR*>(texts.back().data());
        // QString ends its data with a null character, so the driver can find the length itself.
        lengths[i] = SQL_NTS;
    }
    const SQLHSTMT h = statement.Get();
    // Stays an error for a function the switch does not list: such a case ends in the failure
    // branch with no rows, and the caller refuses an empty answer.
    SQLRETURN rc = SQL_ERROR;
    if (!c.query.isEmpty())
        rc = statement.ExecDirect(c.query);
    else
        switch (c.function)
        {
        case CatalogFunction::Tables:
            rc = SQLTablesW(h, at[0], lengths[0], at[1], lengths[1], at[2], lengths[2], at[3],
                            lengths[3]);
            break;
        case CatalogFunction::Columns:
            rc = SQLColumnsW(h, at[0], lengths[0], at[1], lengths[1], at[2], lengths[2], at[3],
                             lengths[3]);
            break;
        // Takes three names, as Procedures does; the fourth slot is not passed on, and the cases
        // for both list three arguments.
        case CatalogFunction::PrimaryKeys:
            rc = SQLPrimaryKeysW(h, at[0], lengths[0], at[1], lengths[1], at[2], lengths[2]);
            break;
        case CatalogFunction::Procedures:
            rc = SQLProceduresW(h, at[0], lengths[0], at[1], lengths[1], at[2], lengths[2]);
            break;
        case CatalogFunction::ProcedureColumns:
            rc = SQLProcedureColumnsW(h, at[0], lengths[0], at[1], lengths[1], at[2], lengths[2],
                                      at[3], lengths[3]);
            break;
        default:
            break;
        }
    std::vector<CatalogRow> rows;
    if (!SQL_SUCCEEDED(rc))
    {
        error = statement.DiagnosticText();
        return rows;
    }
    SQLSMALLINT columns = 0;
    SQLNumResultCols(h, &columns);
    while (SQL_SUCCEEDED(statement.Fetch()))
    {
        // The row starts with all its cells absent, and only cells with a value are filled in
        // below. With five columns and a NULL in the third, cell 2 simply stays as it was made.
        CatalogRow& row = rows.emplace_back(static_cast<std::size_t>(columns));
        // ODBC counts columns from 1, the row's cells from 0. The cells are read from left to
        // right, the order SQLGetData can be relied on to accept.
        for (SQLSMALLINT column = 1; column <= columns; ++column)
        {
            QString value;
            // Gives back the rows so far, the last one perhaps partly filled; the caller must look
            // at error before it compares them.
            if (!statement.GetText(static_cast<SQLUSMALLINT>(column), value, error))
                return rows;
            // isNull, not isEmpty: empty text is a value and has to be stored, or it could not be
            // told from NULL in the comparison.
            if (!value.isNull())
                row[static_cast<std::size_t>(column - 1)] = value;
        }
    }
    return rows;
}

// Text is quoted and NULL is not, so a cell holding the word NULL reads differently from an absent
// one. Long text is cut after 60 characters but the count is of the whole: LongText(1200) ends in
// "(4800 characters)".
std::string CellText(const std::optional<QString>& cell)
{
    if (!cell)
        return "NULL";
    return '"' +
           (cell->size() > 60 ? cell->left(60) + QStringLiteral("...") : *cell).toStdString() +
           "\" (" + std::to_string(cell->size()) + " characters)";
}

// How the reads of one driver went, for the assertions on blocks.
struct ReadFacts
{
    // Rows the layer gave, added up over the cases of one ExpectSameAnswers call, as are the
    // blocks, so the two can be set against each other.
    long rows = 0;
    long blocks = 0;
    qsizetype longestBytes = 0; // the longest cell's UTF-8 bytes
};

// Reads every case through the layer and through the per-cell reference and
// expects the same rows, cell for cell.
void ExpectSameAnswers(const QString& connectionString, const std::vector<CatalogCase>& cases,
                       ReadFacts& facts)
{
    // One connection serves both reads of every case, so they ask the same driver in the same
    // session. It is declared outside the loop because each reader works on its handle.
    testsupport::OdbcConnection connection;
    QString error;
    ASSERT_TRUE(connection.Connect(connectionString, error)) << error.toStdString();
    for (const CatalogCase& c : cases)
    {
        SCOPED_TRACE(c.label);
        QString referenceError;
        // The reference comes first and is checked by itself, so a case that is badly set up fails
        // here and is not blamed on the layer.
        const std::vector<CatalogRow> expected = ReadPerCell(connection, c, referenceError);
        ASSERT_TRUE(referenceError.isEmpty()) << referenceError.toStdString();
        // Two empty answers would compare equal and prove nothing.
        ASSERT_FALSE(expected.empty()) << "the case has no rows to compare";

        CatalogReader reader(connection.Get());
        std::vector<CatalogRow> rows;
        CatalogFailure failure;
        // The tally belongs to the thread and goes on counting from read to read. Cleared here,
        // after the reference, it holds just this case's blocks when it is added to facts below.
        ThreadFetchTally() = {};
        // Makes the same choice as ReadPerCell, on whether query is empty, so both sides ask the
        // same thing.
        ASSERT_TRUE(c.query.isEmpty() ? reader.Read(c.function, Arguments(c), rows, failure)
                                      : reader.Query(c.query, {}, rows, failure))
            << failure.sqlState.toStdString() << " " << failure.description.toStdString();
        facts.rows += static_cast<long>(rows.size());
        facts.blocks += ThreadFetchTally().blocks;

        // Row and column counts are asserted before the cells are indexed; with a shorter
        // reference the loops would run past its end. A failed ASSERT leaves this function only,
        // and the test that called it goes on to its own checks of facts.
        ASSERT_EQ(rows.size(), expected.size());
        for (std::size_t r = 0; r < rows.size(); ++r)
        {
            ASSERT_EQ(rows[r].size(), expected[r].size()) << "row " << r;
            for (std::size_t column = 0; column < rows[r].size(); ++column)
            {
                // An expectation rather than an assertion, so one run reports every differing
                // cell. Optionals are compared: an absent cell equals an absent one but not empty
                // text.
                EXPECT_EQ(rows[r][column], expected[r][column])
                    << "row " << r << ", column " << column + 1 << ": " << CellText(rows[r][column])
                    << " read, " << CellText(expected[r][column]) << " expected";
                // Measured in UTF-8 bytes because the tests hold it against kBoundValueBytes;
                // size() would count characters, 4800 instead of 8400 for LongText(1200).
                if (rows[r][column])
                    facts.longestBytes =
                        std::max(facts.longestBytes, rows[r][column]->toUtf8().size());
            }
        }
    }
}

// Runs the statements in order on a connection of its own and stops at the first failure, with the
// reason in error. That connection ends with the function; ExpectSameAnswers opens another and
// finds what was created there.
bool RunAll(const QString& connectionString, const QStringList& statements, QString& error)
{
    testsupport::OdbcConnection connection;
    if (!connection.Connect(connectionString, error))
        return false;
    for (const QString& sql : statements)
    {
        testsupport::OdbcStatement statement(connection);
        const SQLRETURN rc = statement.ExecDirect(sql);
        // SQL_NO_DATA is how ODBC reports a statement that ran but touched no rows, so it does not
        // count as a failure.
        if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA)
        {
            // The statement is cut at 200 characters, since some carry a default or remark of
            // thousands.
            error = sql.left(200) + QStringLiteral(": ") + statement.DiagnosticText();
            return false;
        }
    }
    return true;
}

class CatalogReadTest : public ::testing::Test
{
protected:
    // A member, so the scope is entered before the test body makes its first call and lasts until
    // the body has ended.
    ADODB::ThreadScope m_scope;
};

// Mixes ASCII, Latin letters beyond ASCII and a Chinese character: 7 characters, 11 UTF-8 bytes.
// It is both an argument of the calls and a cell of their answers, so a wrong conversion in either
// direction shows.
const QString kTable = QString::fromUtf8("Gr\u00f6\u00dfe_\u8868");

TEST_F(CatalogReadTest, SqliteAnswersReadInBlocksMatchEachCellReadAlone)
{
    // The columns differ in their defaults on purpose: note has this long one, empty_default has
    // empty text and plain has none. The second table gives the tables answer more than one row.
    const QString longDefault = LongText(1200);
    testsupport::OdbcFixture fixture(
        QStringLiteral("OvCatalogReadLite"),
        {QStringLiteral("CREATE TABLE \"%1\" (\"\u540d\u524d\" VARCHAR(40) NOT NULL PRIMARY KEY, "
                        "amount NUMERIC(12,3), note TEXT DEFAULT '%2', empty_default TEXT "
                        "DEFAULT '', plain INTEGER)")
             .arg(kTable, longDefault),
         QStringLiteral("CREATE TABLE other (x INTEGER)")});
    ASSERT_TRUE(fixture.IsReady()) << fixture.ErrorText().toStdString();
    const std::vector<CatalogCase> cases = {
        {"tables",
         CatalogFunction::Tables,
         {std::nullopt, std::nullopt, std::nullopt, std::nullopt}},
        {"columns", CatalogFunction::Columns, {std::nullopt, std::nullopt, kTable, std::nullopt}},
        {"primary key", CatalogFunction::PrimaryKeys, {std::nullopt, std::nullopt, kTable}},
    };
    ReadFacts facts;
    ExpectSameAnswers(fixture.ConnectionString(), cases, facts);
    // Shows that the long path was really taken: without a cell larger than a bound buffer, the
    // comparison would pass on short cells alone.
    EXPECT_GT(facts.longestBytes, static_cast<qsizetype>(kBoundValueBytes));
}

TEST_F(CatalogReadTest, PostgresqlAnswersReadInBlocksMatchEachCellReadAlone)
{
    OV_REQUIRE_PG_CLUSTER();
    const QString connectionString = testsupport::PgCluster::Shared().ConnectionString();
    const QString longDefault = LongText(1200);
    const QString longRemark = LongText(1500);
    QString error;
    // The schema is dropped first because the cluster is shared and the test leaves its objects
    // behind; a second run would otherwise fail at CREATE SCHEMA. The long text appears as a
    // default, as a remark of 6000 characters and inside a check clause, and the function
    // returning a table adds result columns to its parameters.
    ASSERT_TRUE(RunAll(
        connectionString,
        {QStringLiteral("DROP SCHEMA IF EXISTS cr_cat CASCADE"),
         QStringLiteral("CREATE SCHEMA cr_cat"),
         QStringLiteral("CREATE TABLE cr_cat.\"%1\" (\"\u540d\u524d\" varchar(40) NOT NULL PRIMARY "
                        "KEY, amount numeric(12,3), note text DEFAULT '%2', empty_default text "
                        "DEFAULT '', plain integer, stamp timestamp(3))")
             .arg(kTable, longDefault),
         QStringLiteral("COMMENT ON TABLE cr_cat.\"%1\" IS 'Tabelle \u2713'").arg(kTable),
         QStringLiteral("COMMENT ON COLUMN cr_cat.\"%1\".note IS '%2'").arg(kTable, longRemark),
         QStringLiteral("COMMENT ON COLUMN cr_cat.\"%1\".plain IS ''").arg(kTable),
         QStringLiteral("CREATE TABLE cr_cat.other (x integer CONSTRAINT \"pr\u00fcfe\" CHECK "
                        "(x::text <> '%1'), y integer CHECK (y > 0))")
             .arg(longDefault),
         QStringLiteral(
             "CREATE FUNCTION cr_cat.\"rechne_\u00fc\"(amount numeric, \"gr\u00f6\u00dfe\" "
             "text DEFAULT 'x') RETURNS TABLE (total numeric, label text) LANGUAGE sql "
             "AS 'SELECT amount, $2'"),
         QStringLiteral("CREATE FUNCTION cr_cat.plain(a integer) RETURNS integer LANGUAGE sql AS "
                        "'SELECT a'")},
        error))
        << error.toStdString();
    const QString schema = QStringLiteral("cr_cat");
    // The schema name keeps the server's own objects out of the answers. The last case puts NULL,
    // empty text and a number side by side in every row, and its ORDER BY matters because rows are
    // compared by position.
    const std::vector<CatalogCase> cases = {
        {"tables", CatalogFunction::Tables, {std::nullopt, schema, std::nullopt, std::nullopt}},
        {"columns", CatalogFunction::Columns, {std::nullopt, schema, kTable, std::nullopt}},
        {"primary key", CatalogFunction::PrimaryKeys, {std::nullopt, schema, kTable}},
        {"procedures", CatalogFunction::Procedures, {std::nullopt, schema, std::nullopt}},
        {"procedure columns",
         CatalogFunction::ProcedureColumns,
         {std::nullopt, schema, std::nullopt, std::nullopt}},
        {"check clauses",
         CatalogFunction::TypeInfo, // not called: the query is run
         {},
         QStringLiteral("SELECT constraint_name, check_clause, NULL AS nothing, '' AS empty, 12.5 "
                        "AS number FROM information_schema.check_constraints WHERE "
                        "constraint_schema = 'cr_cat' ORDER BY constraint_name")},
    };
    ReadFacts facts;
    ExpectSameAnswers(connectionString, cases, facts);
    EXPECT_GT(facts.longestBytes, static_cast<qsizetype>(kBoundValueBytes));
    // The driver reads rows of a block again: the answers come in blocks of
    // many rows, not one row a fetch.
    EXPECT_GT(facts.blocks, 0);
    // Asks for more than two rows a block on average over all the cases, so a one-row answer such
    // as the primary key is outweighed by longer ones. 30 rows in 10 blocks pass (20 < 30); one
    // row a fetch gives 60 < 30 and fails. The check above is needed because zero blocks would
    // pass here.
    EXPECT_LT(facts.blocks * 2, facts.rows)
        << facts.blocks << " blocks for " << facts.rows << " rows";
}

TEST_F(CatalogReadTest, MariaDbAnswersReadInBlocksMatchEachCellReadAlone)
{
    OV_REQUIRE_MARIADB_SERVER();
    const testsupport::MariaDbServer& server = testsupport::MariaDbServer::Shared();
    const QString longDefault = LongText(1200);
    QString error;
    // The remark has 800 characters, not thousands, because MariaDB limits a column comment to
    // 1024; the default is the long text here. Dropping the database first lets the test run again
    // on the shared server.
    ASSERT_TRUE(
        RunAll(server.ConnectionString(),
               {QStringLiteral("DROP DATABASE IF EXISTS ovcatread"),
                QStringLiteral("CREATE DATABASE ovcatread CHARACTER SET utf8mb4"),
                QStringLiteral("CREATE TABLE ovcatread.`%1` (`\u540d\u524d` varchar(40) NOT NULL "
                               "PRIMARY KEY, amount decimal(12,3), note text DEFAULT '%2' COMMENT "
                               "'%3', empty_default varchar(10) DEFAULT '', plain int) COMMENT "
                               "'Tabelle \u2713'")
                    .arg(kTable, longDefault, LongText(200)),
                QStringLiteral("CREATE TABLE ovcatread.other (x int)"),
                QStringLiteral("CREATE PROCEDURE ovcatread.`rechne_\u00fc`(IN amount "
                               "DECIMAL(10,2), OUT `gr\u00f6\u00dfe` VARCHAR(20)) SET "
                               "`gr\u00f6\u00dfe` = 'x'")},
               error))
        << error.toStdString();
    // MariaDB's databases are catalogs to ODBC, so the name goes into the first argument and the
    // schema stays absent, the reverse of the PostgreSQL cases.
    const QString catalog = QStringLiteral("ovcatread");
    const std::vector<CatalogCase> cases = {
        {"tables", CatalogFunction::Tables, {catalog, std::nullopt, std::nullopt, std::nullopt}},
        {"columns", CatalogFunction::Columns, {catalog, std::nullopt, kTable, std::nullopt}},
        {"primary key", CatalogFunction::PrimaryKeys, {catalog, std::nullopt, kTable}},
        {"procedures", CatalogFunction::Procedures, {catalog, std::nullopt, std::nullopt}},
        {"procedure columns",
         CatalogFunction::ProcedureColumns,
         {catalog, std::nullopt, std::nullopt, std::nullopt}},
    };
    ReadFacts facts;
    ExpectSameAnswers(server.ConnectionString(), cases, facts);
    EXPECT_GT(facts.longestBytes, static_cast<qsizetype>(kBoundValueBytes));
}

} // namespace
