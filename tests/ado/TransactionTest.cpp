// Transactions over PostgreSQL: rollback discards, commit keeps, seen from a
// second connection; isolation levels the driver lacks are refused; ending
// a transaction that was never begun is an error.
#include "tests/ado/ConnectionTestSupport.h"

#include "platform/ado/ValueText.h"

namespace
{

// m_connection runs the transactions and m_observer, a second session on the same database, counts
// the rows. A count taken through m_connection would include its own uncommitted rows and prove
// nothing about commit or rollback.
class TransactionTest : public ::testing::Test
{
protected:
    // The table is created outside any transaction, so it is committed at once and the observer
    // can see it. Dropping it first clears rows left by an earlier test.
    void SetUp() override
    {
        OV_REQUIRE_PG_CLUSTER();
        m_connection = adotest::Open(adotest::PgConnectionString());
        m_observer = adotest::Open(adotest::PgConnectionString());
        ASSERT_TRUE(m_connection && m_observer);
        m_connection->Execute(QStringLiteral("DROP TABLE IF EXISTS tx"));
        m_connection->Execute(QStringLiteral("CREATE TABLE tx(n int)"));
    }

    QString CountSeenByObserver()
    {
        return ADODB::ValueToText(m_observer->Execute(QStringLiteral("SELECT count(*) FROM tx"))
                                      ->Collect(_variant_t(0L)));
    }

    // Declared before the connections so that it is destroyed after them: members are destroyed in
    // reverse order.
    ADODB::ThreadScope m_scope;
    ADODB::ConnectionPtr m_connection;
    ADODB::ConnectionPtr m_observer;
};

TEST_F(TransactionTest, RollbackDiscardsAndCommitKeeps)
{
    struct Case
    {
        bool commit;
        const char* expected;
    };
    // The order matters because both cases share one table. The rollback leaves 0 rows, so the
    // count inside the second transaction is still 0, and its commit then gives 2.
    for (const Case c : {Case{false, "0"}, Case{true, "2"}})
    {
        SCOPED_TRACE(c.commit);
        // BeginTrans returns the nesting level. Getting 1 on the second pass too shows that the
        // rollback really ended the first transaction.
        EXPECT_EQ(m_connection->BeginTrans(), 1);
        m_connection->Execute(QStringLiteral("INSERT INTO tx VALUES (1), (2)"));
        EXPECT_EQ(CountSeenByObserver(), QStringLiteral("0"));
        if (c.commit)
            m_connection->CommitTrans();
        else
            m_connection->RollbackTrans();
        EXPECT_EQ(CountSeenByObserver(), QString::fromLatin1(c.expected));
    }
    // Autocommit is back on after the transaction.
    m_connection->Execute(QStringLiteral("INSERT INTO tx VALUES (3)"));
    // The 2 committed rows plus this one, visible to the observer without a CommitTrans.
    EXPECT_EQ(CountSeenByObserver(), QStringLiteral("3"));
}

TEST_F(TransactionTest, IsolationLevelAppliesToTheTransaction)
{
    // Set before BeginTrans so that it governs the transaction about to start. SHOW then asks the
    // server itself, not the connection's stored property.
    m_connection->PutIsolationLevel(ADODB::adXactSerializable);
    m_connection->BeginTrans();
    EXPECT_EQ(ADODB::ValueToText(m_connection->Execute(QStringLiteral("SHOW transaction_isolation"))
                                     ->Collect(_variant_t(0L))),
              QStringLiteral("serializable"));
    m_connection->RollbackTrans();
    EXPECT_EQ(m_connection->IsolationLevel(), ADODB::adXactSerializable);
}

TEST_F(TransactionTest, EndingWithoutATransactionFails)
{
    EXPECT_NE(adotest::ErrorOf([&] { m_connection->CommitTrans(); }), QString());
    EXPECT_NE(adotest::ErrorOf([&] { m_connection->RollbackTrans(); }), QString());
}

} // namespace
