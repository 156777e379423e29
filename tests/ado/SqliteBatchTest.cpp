// A SQLite text of several statements, which the SQLite driver refuses
// whole, run one statement at a time as the sqlite3 shell runs it: each
// statement's result or count through NextRecordset, in order; the same end
// state as sqlite3 gives for the same script (a trigger body, comments and
// quoted names holding ';'); and a failing statement that ends the batch.
#include "tests/ado/ConnectionTestSupport.h"

#include "platform/ado/ValueText.h"
#include "tests/support/ClientCsv.h"

#include <QTemporaryDir>

namespace
{

using adotest::ErrorOf;

// Each test gets its own connection to the database that adotest::Sqlite() names. Tests that write
// tables drop them by name first, so tables left in that database by an earlier run cannot change
// the results.
class SqliteBatchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal assertion here keeps the test body from running, so the tests can use the
        // connection without checking it again.
        ASSERT_TRUE(adotest::Sqlite().IsReady()) << adotest::Sqlite().ErrorText().toStdString();
        connection = adotest::Open(adotest::Sqlite().ConnectionString());
        ASSERT_TRUE(connection);
    }

    // Declared before the connection on purpose: members are destroyed in reverse order, so the
    // connection is released while the scope still exists.
    ADODB::ThreadScope m_scope;
    ADODB::ConnectionPtr connection;
};

TEST_F(SqliteBatchTest, EachStatementGivesItsOwnResultInOrder)
{
    _variant_t affected;
    // Six statements come out of this text. The ';' inside 'a;b' cuts nothing, and the one ending
    // the first SELECT stands on the next line because the line comment would otherwise swallow
    // it.
    ADODB::RecordsetPtr recordset = connection->Execute(
        QStringLiteral("DROP TABLE IF EXISTS sb; CREATE TABLE sb(n INTEGER);\n"
                       "INSERT INTO sb VALUES(1), (2); SELECT 'a;b' AS \"x\" -- one\n;"
                       "UPDATE sb SET n = n + 1; SELECT sum(n) AS total FROM sb"),
        &affected);
    ASSERT_TRUE(recordset);
    // DROP, CREATE and INSERT have no rows.
    for (int statement = 0; statement < 2; ++statement)
    {
        EXPECT_EQ(recordset->State(), ADODB::adStateClosed) << statement;
        recordset = recordset->NextRecordset(&affected);
        ASSERT_TRUE(recordset) << statement;
    }
    // Each pass of the loop checks one result and then moves on, so after two passes this is the
    // INSERT's result.
    EXPECT_EQ(recordset->State(), ADODB::adStateClosed);
    recordset = recordset->NextRecordset(&affected);
    ASSERT_TRUE(recordset);
    ASSERT_EQ(recordset->State(), ADODB::adStateOpen);
    EXPECT_EQ(recordset->Fields()->Item(0L)->Name(), QStringLiteral("x"));
    // The whole value shows that the quoted ';' did not split the SELECT.
    EXPECT_EQ(recordset->Fields()->Item(0L)->ValueText(), QStringLiteral("a;b"));

    recordset = recordset->NextRecordset(&affected);
    ASSERT_TRUE(recordset);
    EXPECT_EQ(recordset->State(), ADODB::adStateClosed);
    // The UPDATE changes both inserted rows. Its count arrives in the variant handed to the
    // NextRecordset call that reached it.
    EXPECT_EQ(affected.lVal, 2);

    recordset = recordset->NextRecordset(&affected);
    ASSERT_TRUE(recordset);
    ASSERT_EQ(recordset->State(), ADODB::adStateOpen);
    // The rows 1 and 2 became 2 and 3, so a sum of 5 shows the UPDATE ran before this SELECT;
    // without it the sum would be 3.
    EXPECT_EQ(recordset->Fields()->Item(0L)->ValueText(), QStringLiteral("5"));
    EXPECT_FALSE(recordset->NextRecordset(&affected));
}

TEST_F(SqliteBatchTest, ABatchLeavesWhatSqlite3LeavesForTheSameScript)
{
    const QString script = QStringLiteral(
        "DROP TABLE IF EXISTS src; DROP TABLE IF EXISTS log; DROP TABLE IF EXISTS [x;y];\n"
        "CREATE TABLE src(x INTEGER); CREATE TABLE log(y TEXT); CREATE TABLE [x;y](z);\n"
        "CREATE TRIGGER tr AFTER INSERT ON src BEGIN\n"
        "  INSERT INTO log VALUES('a;' || new.x); -- inside; the body\n"
        "  INSERT INTO log VALUES(new.x * 10);\n"
        "END;\n"
        "-- a comment; with a semicolon\n"
        "INSERT INTO src VALUES(1); /* and ; here */ INSERT INTO src VALUES(2);\n"
        "INSERT INTO log SELECT name FROM sqlite_master WHERE name = 'x;y';\n"
        "INSERT INTO log SELECT 'z' AS \"a;b\";\n"
        "SELECT count(*) AS n FROM log");
    // Three DROPs, three CREATE TABLEs, one CREATE TRIGGER, four INSERTs and one SELECT make 12.
    // The trigger counts once although its body holds several ';'.
    int results = 0;
    // Stepping until the recordset is null takes the batch through its last statement, whether or
    // not a statement has rows.
    for (ADODB::RecordsetPtr recordset = connection->Execute(script); recordset;
         recordset = recordset->NextRecordset())
        ++results;
    EXPECT_EQ(results, 12);

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The sqlite3 run gets a fresh file of its own, so the two end states are built apart and
    // compared only at the end.
    const QString own = folder.filePath(QStringLiteral("sqlite3.db"));
    testsupport::RunSqlite3Script(own, script);
    // Selecting rowid as well makes the comparison cover the order of the inserts, not just their
    // values.
    const QString query = QStringLiteral("SELECT rowid, y FROM log ORDER BY rowid");
    const auto expected = testsupport::Sqlite3Csv(own, query);
    // The log holds six rows: a;1, 10, a;2, 20, x;y and z. The expected size is one more, as a CSV
    // header line takes. Checking it also keeps two empty outputs from passing as equal.
    EXPECT_EQ(expected.size(), 7u);
    EXPECT_EQ(testsupport::Sqlite3Csv(adotest::Sqlite().DatabasePath(), query), expected);
}

TEST_F(SqliteBatchTest, AFailingStatementEndsTheBatchAfterTheResultsBeforeIt)
{
    connection->Execute(QStringLiteral("DROP TABLE IF EXISTS fails"));
    connection->Execute(QStringLiteral("CREATE TABLE fails(n INTEGER)"));
    _variant_t affected;
    ADODB::RecordsetPtr recordset = connection->Execute(
        QStringLiteral("SELECT 1 AS a; INSERT INTO fails VALUES(1); INSERT INTO no_such_table "
                       "VALUES(2); INSERT INTO fails VALUES(3)"),
        &affected);
    ASSERT_EQ(recordset->State(), ADODB::adStateOpen);
    EXPECT_EQ(recordset->Fields()->Item(0L)->ValueText(), QStringLiteral("1"));
    recordset = recordset->NextRecordset(&affected);
    ASSERT_TRUE(recordset);
    // The first INSERT reports its one row before the bad statement is reached.
    EXPECT_EQ(affected.lVal, 1);

    // The error surfaces on the step to the third statement. The lambda assigns nothing, so
    // recordset still stands on the INSERT's result and can be asked again below.
    EXPECT_NE(ErrorOf([&] { recordset->NextRecordset(&affected); }), QString());
    ASSERT_GT(connection->Errors()->Count(), 0);
    EXPECT_TRUE(connection->Errors()->Item(0L)->Description().contains(
        QStringLiteral("no such table: no_such_table")))
        << connection->Errors()->Item(0L)->Description().toStdString();
    // Asking again after the failure gives null instead of going on to the fourth statement.
    EXPECT_FALSE(recordset->NextRecordset(&affected));
    const auto rows =
        adotest::ReadAll(connection->Execute(QStringLiteral("SELECT n FROM fails ORDER BY n")));
    // Only the 1 is there: the insert before the failure is kept, and the 3 after it was never
    // inserted.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(ADODB::ValueToText(rows[0][0]), QStringLiteral("1"));
}

// A driver runs text only up to a zero character (U+0000): a statement
// holding one is refused whole, so the part before it (here a DELETE
// without its WHERE) never runs on its own, alone or within a batch.
TEST_F(SqliteBatchTest, AStatementHoldingAZeroCharacterIsRefusedAndNothingOfItRuns)
{
    // QString stores its length, so the zero character can sit in the middle. Text cut there would
    // read "DELETE FROM nul_rows" and empty the table.
    const QString cut =
        QStringLiteral("DELETE FROM nul_rows") + QChar(0) + QStringLiteral(" WHERE n = 1");
    const QString texts[] = {cut, QStringLiteral("SELECT 1; ") + cut};
    for (const QString& text : texts)
    {
        // The size tells the two passes apart in a failure message: 33 characters for the lone
        // statement, 43 with the SELECT before it.
        SCOPED_TRACE(text.size());
        connection->Execute(QStringLiteral("DROP TABLE IF EXISTS nul_rows"));
        connection->Execute(QStringLiteral("CREATE TABLE nul_rows(n INTEGER)"));
        connection->Execute(QStringLiteral("INSERT INTO nul_rows VALUES(1), (2)"));
        const QString error = ErrorOf(
            [&]
            {
                // In the second text a good SELECT comes first, so the loop steps through all
                // results to meet the refusal wherever it is raised.
                for (ADODB::RecordsetPtr recordset = connection->Execute(text); recordset;
                     recordset = recordset->NextRecordset())
                {
                }
            });
        EXPECT_TRUE(error.contains(QStringLiteral("NUL character (U+0000)")))
            << error.toStdString();
        const auto rows = adotest::ReadAll(
            connection->Execute(QStringLiteral("SELECT n FROM nul_rows ORDER BY n")));
        // Two rows mean nothing ran. The cut DELETE would leave none, and the whole one would
        // leave one.
        EXPECT_EQ(rows.size(), 2u);
    }
}

// Both comments hold a ';' of their own, so neither may be taken for the end of a statement.
TEST_F(SqliteBatchTest, ALoneStatementRunsWithoutTheCommentsAroundIt)
{
    // The driver refuses any text after a statement's ';', a comment too.
    const ADODB::RecordsetPtr recordset =
        connection->Execute(QStringLiteral("-- the answer;\nSELECT 6 * 7 AS n; -- done; all"));
    ASSERT_EQ(recordset->State(), ADODB::adStateOpen);
    EXPECT_EQ(recordset->Fields()->Item(0L)->ValueText(), QStringLiteral("42"));
    // The trailing comment does not count as a second statement with a result of its own.
    EXPECT_FALSE(recordset->NextRecordset());
}

} // namespace
