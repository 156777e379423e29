// Recordset behaviour: counts of statements without rows, several results of
// one PostgreSQL batch through NextRecordset (a failing statement after the
// results before it, notices with their statement, a transaction written in
// the batch), fields by name and position with missing names detectable,
// Collect, and Close on every state.
#include "tests/ado/ConnectionTestSupport.h"

#include "platform/ado/ValueText.h"

namespace
{

using adotest::ErrorOf;

class RecordsetTest : public ::testing::Test
{
protected:
    // Built before each test body and destroyed after the body's locals, so every connection and
    // recordset a test creates is released while this scope still exists.
    ADODB::ThreadScope m_scope;
};

// A rowset (here the provider's keywords and literals) is one result and
// the last: NextRecordset closes it and gives none, as it does at the end of
// a statement's results, rather than failing.
TEST_F(RecordsetTest, NextRecordsetAfterASchemaRowsetClosesItAndGivesNone)
{
    const ADODB::ConnectionPtr connection = adotest::Open(adotest::Sqlite().ConnectionString());
    ASSERT_TRUE(connection);
    for (const auto schema : {ADODB::adSchemaDBInfoKeywords, ADODB::adSchemaDBInfoLiterals})
    {
        SCOPED_TRACE(schema);
        const ADODB::RecordsetPtr rowset = connection->OpenSchema(schema);
        ASSERT_TRUE(rowset);
        ASSERT_EQ(rowset->State(), ADODB::adStateOpen);
        EXPECT_FALSE(rowset->EndOfFile());
        // Starts at 7, a value the call is not expected to leave, so the -1 checked below proves
        // that NextRecordset wrote the count even though it gave no recordset.
        _variant_t affected(7L);
        ADODB::RecordsetPtr next;
        // The result is assigned inside the lambda so that one call yields both the error text and
        // the returned pointer. An empty text means that nothing was thrown.
        EXPECT_EQ(ErrorOf([&] { next = rowset->NextRecordset(&affected); }), QString());
        EXPECT_FALSE(next);
        EXPECT_EQ(rowset->State(), ADODB::adStateClosed);
        EXPECT_EQ(affected.lVal, -1);
    }
}

// A statement without rows still gives a recordset, but a closed one, and its count comes back
// through the second argument of Execute. Zero matching rows is reported as 0, which stays
// distinct from the -1 that results with rows give.
TEST_F(RecordsetTest, ExecuteReportsRecordsAffected)
{
    const ADODB::ConnectionPtr connection = adotest::Open(adotest::Sqlite().ConnectionString());
    ASSERT_TRUE(connection);
    connection->Execute(QStringLiteral("CREATE TABLE counts(n INTEGER)"));
    struct Case
    {
        const char* sql;
        long affected;
    };
    // The cases share one table and depend on their order. The first two inserts leave 1 + 3 = 4
    // rows, two of them above 1, so the UPDATE counts 2. Nothing exceeds 100, so the first DELETE
    // counts 0 and the last one removes all 4. Adding or moving a case changes the counts after
    // it.
    const Case cases[] = {
        {"INSERT INTO counts VALUES(1)", 1},
        {"INSERT INTO counts SELECT id FROM t", 3},
        {"UPDATE counts SET n = n + 1 WHERE n > 1", 2},
        {"DELETE FROM counts WHERE n > 100", 0},
        {"DELETE FROM counts", 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.sql);
        // Declared inside the loop so that each case starts with an empty variant; the VT_I4 check
        // then shows that this very Execute set the type.
        _variant_t affected;
        const ADODB::RecordsetPtr recordset =
            connection->Execute(QString::fromLatin1(c.sql), &affected);
        ASSERT_TRUE(recordset);
        EXPECT_EQ(recordset->State(), ADODB::adStateClosed);
        EXPECT_EQ(affected.vt, VT_I4);
        EXPECT_EQ(affected.lVal, c.affected);
    }
}

// Names match without regard to case, while Name() keeps the column's own spelling: asking for
// NAME gives name. Positions count from 0, so with two columns 1 is the last valid index and 2
// must fail.
TEST_F(RecordsetTest, FieldsByNameAndPosition)
{
    const ADODB::ConnectionPtr connection = adotest::Open(adotest::Sqlite().ConnectionString());
    ASSERT_TRUE(connection);
    const ADODB::RecordsetPtr recordset =
        connection->Execute(QStringLiteral("SELECT id, name FROM t ORDER BY id"));
    const ADODB::FieldsPtr fields = recordset->Fields();
    ASSERT_EQ(fields->Count(), 2);
    EXPECT_EQ(fields->Item(QStringLiteral("NAME"))->Name(), QStringLiteral("name"));
    EXPECT_EQ(fields->Item(_variant_t(1L))->Value().bstrVal, QStringLiteral("one"));
    EXPECT_EQ(ADODB::ValueToText(recordset->Collect(_variant_t("id"))), QStringLiteral("1"));
    EXPECT_NE(ErrorOf([&] { fields->Item(QStringLiteral("missing")); }), QString());
    EXPECT_NE(ErrorOf([&] { fields->Item(2L); }), QString());
    // Checks only which error code is raised. That the lookup throws at all is already checked
    // above, as this block would pass silently if nothing were thrown.
    try
    {
        fields->Item(QStringLiteral("missing"));
    }
    catch (const _com_error& error)
    {
        EXPECT_EQ(error.Error(), ADODB::AdoErrorHResult(ADODB::adErrItemNotFound));
    }
}

TEST_F(RecordsetTest, CloseIsSafeInEveryState)
{
    const ADODB::ConnectionPtr connection = adotest::Open(adotest::Sqlite().ConnectionString());
    ASSERT_TRUE(connection);
    auto never = std::make_shared<ADODB::Recordset>();
    // Close on a recordset that was never opened is a no-op, whereas moving in it is an error.
    // Cleanup code may therefore call Close without asking for the state first.
    EXPECT_EQ(ErrorOf([&] { never->Close(); }), QString());
    EXPECT_NE(ErrorOf([&] { never->MoveNext(); }), QString());

    auto recordset = std::make_shared<ADODB::Recordset>();
    recordset->Open(QStringLiteral("SELECT id FROM t"), connection);
    EXPECT_EQ(recordset->State(), ADODB::adStateOpen);
    recordset->Close();
    EXPECT_EQ(recordset->State(), ADODB::adStateClosed);
    // A second Close is accepted as well, but the fields are gone once the recordset is closed.
    EXPECT_EQ(ErrorOf([&] { recordset->Close(); }), QString());
    EXPECT_NE(ErrorOf([&] { recordset->Fields(); }), QString());
    // Reopening a closed recordset works.
    recordset->Open(QStringLiteral("SELECT id FROM t"), connection);
    EXPECT_EQ(adotest::ReadAll(recordset).size(), 3u);
}

TEST_F(RecordsetTest, ClosingTheConnectionEndsItsRecordsets)
{
    const ADODB::ConnectionPtr connection = adotest::Open(adotest::Sqlite().ConnectionString());
    ASSERT_TRUE(connection);
    const ADODB::RecordsetPtr recordset = connection->Execute(QStringLiteral("SELECT id FROM t"));
    // Closed while the recordset is still open and held, so the recordset outlives the statement
    // it was reading from.
    connection->Close();
    // The statement went with the connection; the recordset fails cleanly
    // instead of touching a freed handle, and still closes.
    EXPECT_NE(ErrorOf([&] { recordset->MoveNext(); }), QString());
    EXPECT_EQ(ErrorOf([&] { recordset->Close(); }), QString());
}

// Each NextRecordset call gives the recordset for the following statement. A statement without
// rows shows up as a closed recordset, not as a null one; null is kept for the end of the batch,
// so a caller must test the pointer and the state separately.
TEST_F(RecordsetTest, NextRecordsetWalksEveryResultOfABatch)
{
    OV_REQUIRE_PG_CLUSTER();
    const ADODB::ConnectionPtr connection = adotest::Open(adotest::PgConnectionString());
    ASSERT_TRUE(connection);
    connection->Execute(QStringLiteral("CREATE TEMP TABLE nr(n int)"));
    connection->Execute(QStringLiteral("INSERT INTO nr VALUES (1), (2), (3)"));

    _variant_t affected;
    ADODB::RecordsetPtr recordset = connection->Execute(
        QStringLiteral("SELECT 1 AS one; SELECT 'a' AS x, 'b' AS y; UPDATE nr SET n = n + 1"),
        &affected);
    // A SELECT has no affected count, so -1 is reported here; the UPDATE at the end of the batch
    // gives a real one, 3 for the three rows inserted above.
    EXPECT_EQ(affected.lVal, -1);
    ASSERT_EQ(recordset->State(), ADODB::adStateOpen);
    EXPECT_EQ(ADODB::ValueToText(recordset->Fields()->Item(0L)->Value()), QStringLiteral("1"));

    recordset = recordset->NextRecordset(&affected);
    ASSERT_TRUE(recordset);
    ASSERT_EQ(recordset->State(), ADODB::adStateOpen);
    ASSERT_EQ(recordset->Fields()->Count(), 2);
    EXPECT_EQ(recordset->Fields()->Item(0L)->Value().bstrVal, QStringLiteral("a"));
    EXPECT_EQ(recordset->Fields()->Item(1L)->Value().bstrVal, QStringLiteral("b"));

    recordset = recordset->NextRecordset(&affected);
    ASSERT_TRUE(recordset);
    EXPECT_EQ(recordset->State(), ADODB::adStateClosed);
    EXPECT_EQ(affected.lVal, 3);

    EXPECT_FALSE(recordset->NextRecordset(&affected));
}

TEST_F(RecordsetTest, AFailingStatementComesAfterTheResultsBeforeItAndEndsTheBatch)
{
    OV_REQUIRE_PG_CLUSTER();
    const ADODB::ConnectionPtr connection = adotest::Open(adotest::PgConnectionString());
    ASSERT_TRUE(connection);
    connection->Execute(QStringLiteral("CREATE TEMP TABLE fb(n int)"));

    // PostgreSQL's driver answers such a text with the error alone; run a
    // statement at a time, the first result is there before the error.
    _variant_t affected;
    ADODB::RecordsetPtr recordset = connection->Execute(
        QStringLiteral("SELECT 1 AS a; INSERT INTO fb VALUES (1); SELECT 1/0 AS b; "
                       "INSERT INTO fb VALUES (2); SELECT 3 AS c"),
        &affected);
    ASSERT_EQ(recordset->State(), ADODB::adStateOpen);
    EXPECT_EQ(recordset->Fields()->Item(0L)->Name(), QStringLiteral("a"));
    EXPECT_EQ(ADODB::ValueToText(recordset->Collect(_variant_t("a"))), QStringLiteral("1"));

    recordset = recordset->NextRecordset(&affected);
    ASSERT_TRUE(recordset);
    EXPECT_EQ(recordset->State(), ADODB::adStateClosed);
    EXPECT_EQ(affected.lVal, 1);

    // The returned pointer is dropped on purpose: recordset stays on the INSERT's result, so the
    // same object can be asked again below, after the failure.
    const QString error = ErrorOf([&] { recordset->NextRecordset(&affected); });
    EXPECT_NE(error, QString());
    // Stops the test when the collection is empty, since the lines below read its first item.
    ASSERT_GT(connection->Errors()->Count(), 0);
    EXPECT_TRUE(
        connection->Errors()->Item(0L)->Description().contains(QStringLiteral("division by zero")))
        << connection->Errors()->Item(0L)->Description().toStdString();
    EXPECT_EQ(connection->Errors()->Item(0L)->SQLState(), QStringLiteral("22012"));

    // The statements after the failing one did not run.
    EXPECT_FALSE(recordset->NextRecordset(&affected));
    // Just the row 1 is there. The INSERT before the failure was kept, so the batch did not run as
    // one transaction that the error rolled back, and the INSERT of 2 never ran. The query also
    // shows that the connection can still be used after the error.
    const ADODB::RecordsetPtr rows = connection->Execute(QStringLiteral("SELECT n FROM fb"));
    const auto values = adotest::ReadAll(rows);
    ASSERT_EQ(values.size(), 1U);
    EXPECT_EQ(ADODB::ValueToText(values[0][0]), QStringLiteral("1"));
}

// Execute returns with the first result while the INSERT has yet to run. Cancel at that point
// makes the next NextRecordset fail, and the empty table shows that the INSERT was not sent on.
// The connection itself still takes new statements.
TEST_F(RecordsetTest, ACancelBetweenStatementsRunsNoMoreOfTheBatch)
{
    OV_REQUIRE_PG_CLUSTER();
    const ADODB::ConnectionPtr connection = adotest::Open(adotest::PgConnectionString());
    ASSERT_TRUE(connection);
    connection->Execute(QStringLiteral("CREATE TEMP TABLE cb(n int)"));
    const ADODB::RecordsetPtr recordset =
        connection->Execute(QStringLiteral("SELECT 1; INSERT INTO cb VALUES (1)"));
    ASSERT_EQ(recordset->State(), ADODB::adStateOpen);
    recordset->Cancel();
    EXPECT_EQ(ErrorOf([&] { recordset->NextRecordset(); }).toStdString(),
              "Operation was canceled.");
    EXPECT_TRUE(adotest::ReadAll(connection->Execute(QStringLiteral("SELECT n FROM cb"))).empty());
}

TEST_F(RecordsetTest, ATransactionWrittenInTheBatchSpansItsStatements)
{
    OV_REQUIRE_PG_CLUSTER();
    const ADODB::ConnectionPtr connection = adotest::Open(adotest::PgConnectionString());
    ASSERT_TRUE(connection);
    // Created outside the batches, so the ROLLBACK in the first case does not take the table away
    // with it.
    connection->Execute(QStringLiteral("CREATE TEMP TABLE tb(n int)"));
    struct Case
    {
        const char* batch;
        const char* rows;
    };
    // The second case builds on the rows of the first. There, 1 is rolled back and 2, inserted
    // after the transaction ended, stays, giving "2". Then 3 is committed, giving "2 3".
    const Case cases[] = {
        {"BEGIN; INSERT INTO tb VALUES (1); ROLLBACK; INSERT INTO tb VALUES (2)", "2"},
        {"BEGIN; INSERT INTO tb VALUES (3); SELECT count(*) FROM tb; COMMIT", "2 3"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.batch);
        ADODB::RecordsetPtr recordset = connection->Execute(QString::fromUtf8(c.batch));
        // Starts at 1 for the result Execute itself returned. BEGIN, COMMIT and ROLLBACK count as
        // results too, so both batches of four statements give 4.
        int results = 1;
        // Walking to the null pointer is also what runs the rest of the batch; stopping early
        // would leave later statements, such as the COMMIT, unexecuted.
        while ((recordset = recordset->NextRecordset()))
            ++results;
        EXPECT_EQ(results, 4);
        QStringList rows;
        for (const auto& row :
             adotest::ReadAll(connection->Execute(QStringLiteral("SELECT n FROM tb ORDER BY n"))))
            rows.push_back(ADODB::ValueToText(row[0]));
        EXPECT_EQ(rows.join(u' '), QString::fromUtf8(c.rows));
    }
}

// Records when a notice arrives relative to the caller's own calls. The test sets step before each
// call, and InfoMessage stamps its entry with the value current at that moment. The other handlers
// are empty, so heard holds notices alone.
class NoticeOrderSink : public ADODB::ConnectionEvents
{
public:
    // What the caller has done so far, as the events are to be placed.
    QString step;
    QStringList heard; // step: description (and Errors count) per event

    void InfoMessage(ADODB::ErrorPtr error, ADODB::EventStatusEnum&,
                     ADODB::ConnectionPtr connection) override
    {
        // The Errors count is read inside the event, so it tells what the collection held when the
        // notice was delivered, not what later calls left there.
        heard.push_back(QStringLiteral("%1: %2 (%3)")
                            .arg(step, error->Description())
                            .arg(connection->Errors()->Count()));
    }
    void BeginTransComplete(LONG, ADODB::ErrorPtr, ADODB::EventStatusEnum&,
                            ADODB::ConnectionPtr) override
    {
    }
    void CommitTransComplete(ADODB::ErrorPtr, ADODB::EventStatusEnum&,
                             ADODB::ConnectionPtr) override
    {
    }
    void RollbackTransComplete(ADODB::ErrorPtr, ADODB::EventStatusEnum&,
                               ADODB::ConnectionPtr) override
    {
    }
    void WillExecute(QString&, long&, long&, long&, ADODB::EventStatusEnum&, ADODB::Command*,
                     ADODB::RecordsetPtr, ADODB::ConnectionPtr) override
    {
    }
    void ExecuteComplete(LONG, ADODB::ErrorPtr, ADODB::EventStatusEnum&, ADODB::Command*,
                         ADODB::RecordsetPtr, ADODB::ConnectionPtr) override
    {
    }
    void WillConnect(QString&, QString&, QString&, long&, ADODB::EventStatusEnum&,
                     ADODB::ConnectionPtr) override
    {
    }
    void ConnectComplete(ADODB::ErrorPtr, ADODB::EventStatusEnum&, ADODB::ConnectionPtr) override {}
    void Disconnect(ADODB::EventStatusEnum&, ADODB::ConnectionPtr) override {}
};

TEST_F(RecordsetTest, ANoticeArrivesOnceWithTheStatementThatRaisedIt)
{
    OV_REQUIRE_PG_CLUSTER();
    const ADODB::ConnectionPtr connection = adotest::Open(adotest::PgConnectionString());
    ASSERT_TRUE(connection);
    // The function lives in the session's temporary schema and goes away with the connection.
    // PostgreSQL does not search that schema for functions, so the call in the batch must spell
    // out pg_temp.
    connection->Execute(
        QStringLiteral("CREATE FUNCTION pg_temp.ov_notice() RETURNS int LANGUAGE plpgsql AS "
                       "$$ BEGIN RAISE NOTICE 'raised by ov_notice'; RETURN 7; END $$"));
    const auto sink = std::make_shared<NoticeOrderSink>();
    connection->Advise(sink);

    // Set before the call, because events raised during Execute would otherwise carry the wrong
    // step. The notice comes from the last of three statements, so a batch run all at once would
    // deliver it under "execute" instead of "third".
    sink->step = QStringLiteral("execute");
    ADODB::RecordsetPtr recordset =
        connection->Execute(QStringLiteral("SELECT 1; SELECT 2; SELECT pg_temp.ov_notice() AS f;"));
    ASSERT_EQ(recordset->State(), ADODB::adStateOpen);
    sink->step = QStringLiteral("second");
    recordset = recordset->NextRecordset();
    ASSERT_TRUE(recordset);
    sink->step = QStringLiteral("third");
    recordset = recordset->NextRecordset();
    ASSERT_TRUE(recordset);
    EXPECT_EQ(ADODB::ValueToText(recordset->Collect(_variant_t("f"))), QStringLiteral("7"));
    sink->step = QStringLiteral("end");
    // The semicolon after the last statement adds no fourth result. The step "end" would also
    // expose a notice delivered again, or late, while the batch is being finished.
    EXPECT_FALSE(recordset->NextRecordset());

    // Exactly one entry is required, which rules out a repeat on a later call; the heard entries
    // are printed on failure to show which step they came with.
    ASSERT_EQ(sink->heard.size(), 1) << sink->heard.join(u'\n').toStdString();
    EXPECT_TRUE(sink->heard[0].startsWith(QStringLiteral("third: ")))
        << sink->heard[0].toStdString();
    EXPECT_TRUE(sink->heard[0].contains(QStringLiteral("raised by ov_notice")))
        << sink->heard[0].toStdString();
    // The count in brackets is 1: during the event the connection's Errors collection held a
    // single item.
    EXPECT_TRUE(sink->heard[0].endsWith(QStringLiteral("(1)"))) << sink->heard[0].toStdString();
}

} // namespace
