// Connection events: InfoMessage for PostgreSQL notices on the calling
// thread, ExecuteComplete of an asynchronous open fired after Open returned
// on another thread with the recordset and count, and unwanted events
// staying silent.
#include "tests/ado/ConnectionTestSupport.h"

#include "platform/ado/ValueText.h"
#include "platform/ado/detail/OdbcConnection.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace
{

class RecordingSink : public ADODB::ConnectionEvents
{
public:
    std::mutex lock;
    std::condition_variable changed;
    QStringList messages;
    std::thread::id messageThread;
    int executeCompletes = 0;
    int commits = 0;
    bool openHadReturned = false;
    std::atomic<bool> openReturned{false};
    std::thread::id completeThread;
    // Weak: the recordset holds its connection, which holds this sink.
    std::weak_ptr<ADODB::Recordset> completedRecordset;
    LONG completedCount = 0;
    ADODB::EventStatusEnum completedStatus = ADODB::adStatusOK;
    bool refuseCommit = false;

    void InfoMessage(ADODB::ErrorPtr error, ADODB::EventStatusEnum&, ADODB::ConnectionPtr) override
    {
        std::lock_guard guard(lock);
        messages.push_back(error->Description());
        messageThread = std::this_thread::get_id();
    }
    void BeginTransComplete(LONG, ADODB::ErrorPtr, ADODB::EventStatusEnum&,
                            ADODB::ConnectionPtr) override
    {
    }
    void CommitTransComplete(ADODB::ErrorPtr, ADODB::EventStatusEnum& status,
                             ADODB::ConnectionPtr) override
    {
        ++commits;
        if (refuseCommit)
            status = ADODB::adStatusUnwantedEvent;
    }
    void RollbackTransComplete(ADODB::ErrorPtr, ADODB::EventStatusEnum&,
                               ADODB::ConnectionPtr) override
    {
    }
    void WillExecute(QString&, long&, long&, long&, ADODB::EventStatusEnum&, ADODB::Command*,
                     ADODB::RecordsetPtr, ADODB::ConnectionPtr) override
    {
    }
    void ExecuteComplete(LONG count, ADODB::ErrorPtr, ADODB::EventStatusEnum& status,
                         ADODB::Command*, ADODB::RecordsetPtr recordset,
                         ADODB::ConnectionPtr) override
    {
        std::lock_guard guard(lock);
        ++executeCompletes;
        openHadReturned = openReturned.load();
        completeThread = std::this_thread::get_id();
        completedRecordset = recordset;
        completedCount = count;
        completedStatus = status;
        changed.notify_all();
    }
    void WillConnect(QString&, QString&, QString&, long&, ADODB::EventStatusEnum&,
                     ADODB::ConnectionPtr) override
    {
    }
    void ConnectComplete(ADODB::ErrorPtr, ADODB::EventStatusEnum&, ADODB::ConnectionPtr) override {}
    void Disconnect(ADODB::EventStatusEnum&, ADODB::ConnectionPtr) override {}

    bool WaitForComplete(int count)
    {
        std::unique_lock guard(lock);
        return changed.wait_for(guard, std::chrono::seconds(10),
                                [&] { return executeCompletes >= count; });
    }
};

class EventsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        OV_REQUIRE_PG_CLUSTER();
        m_connection = adotest::Open(adotest::PgConnectionString());
        ASSERT_TRUE(m_connection);
        m_cookie = m_connection->Advise(m_sink);
    }

    ADODB::ThreadScope m_scope;
    ADODB::ConnectionPtr m_connection;
    std::shared_ptr<RecordingSink> m_sink = std::make_shared<RecordingSink>();
    DWORD m_cookie = 0;
};

TEST_F(EventsTest, NoticesArriveAsInfoMessagesOnTheCallingThread)
{
    m_connection->Execute(QStringLiteral(
        "DO $$ BEGIN RAISE NOTICE 'first notice'; RAISE NOTICE 'zweite Meldung ä'; END $$"));
    // PostgreSQL's driver may join the notices of one call into one record.
    ASSERT_FALSE(m_sink->messages.empty());
    const QString all = m_sink->messages.join(u'\n');
    EXPECT_TRUE(all.contains(QStringLiteral("first notice"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("zweite Meldung ä"))) << all.toStdString();
    EXPECT_EQ(m_sink->messageThread, std::this_thread::get_id());

    const std::size_t heard = m_sink->messages.size();
    m_connection->Unadvise(m_cookie);
    m_connection->Execute(QStringLiteral("DO $$ BEGIN RAISE NOTICE 'unheard'; END $$"));
    EXPECT_EQ(m_sink->messages.size(), heard);
}

TEST_F(EventsTest, AsyncOpenCompletesAfterOpenReturned)
{
    auto recordset = std::make_shared<ADODB::Recordset>();
    recordset->Open(QStringLiteral("SELECT pg_sleep(0.2), 42 AS answer"), m_connection,
                    ADODB::adOpenForwardOnly, ADODB::adLockReadOnly,
                    ADODB::adCmdText | ADODB::adAsyncExecute);
    m_sink->openReturned = true;
    EXPECT_EQ(recordset->State(), ADODB::adStateOpen | ADODB::adStateExecuting);
    ASSERT_TRUE(m_sink->WaitForComplete(1));
    std::lock_guard guard(m_sink->lock);
    EXPECT_TRUE(m_sink->openHadReturned);
    EXPECT_NE(m_sink->completeThread, std::this_thread::get_id());
    EXPECT_EQ(m_sink->completedStatus, ADODB::adStatusOK);
    EXPECT_EQ(m_sink->completedRecordset.lock(), recordset);
    EXPECT_EQ(m_sink->completedCount, -1);
    EXPECT_EQ(ADODB::ValueToText(recordset->Collect(_variant_t("answer"))), QStringLiteral("42"));
}

TEST_F(EventsTest, AsyncOpenOfAStatementWithoutRowsCarriesItsCount)
{
    m_connection->Execute(QStringLiteral("CREATE TEMP TABLE ev(n int)"));
    m_connection->Execute(QStringLiteral("INSERT INTO ev SELECT generate_series(1, 5)"));
    auto recordset = std::make_shared<ADODB::Recordset>();
    recordset->Open(QStringLiteral("UPDATE ev SET n = n + 1"), m_connection,
                    ADODB::adOpenForwardOnly, ADODB::adLockReadOnly,
                    ADODB::adCmdText | ADODB::adAsyncExecute);
    ASSERT_TRUE(m_sink->WaitForComplete(1));
    std::lock_guard guard(m_sink->lock);
    EXPECT_EQ(m_sink->completedCount, 5);
    EXPECT_EQ(recordset->State(), ADODB::adStateClosed);
}

TEST_F(EventsTest, AsyncOpenFailureReachesTheSink)
{
    auto recordset = std::make_shared<ADODB::Recordset>();
    recordset->Open(QStringLiteral("SELECT * FROM no_such_table"), m_connection,
                    ADODB::adOpenForwardOnly, ADODB::adLockReadOnly,
                    ADODB::adCmdText | ADODB::adAsyncExecute);
    ASSERT_TRUE(m_sink->WaitForComplete(1));
    {
        std::lock_guard guard(m_sink->lock);
        EXPECT_EQ(m_sink->completedStatus, ADODB::adStatusErrorsOccurred);
    }
    EXPECT_EQ(recordset->State(), ADODB::adStateClosed);
    EXPECT_GE(m_connection->Errors()->Count(), 1);
}

TEST_F(EventsTest, UnwantedEventStopsFiring)
{
    m_sink->refuseCommit = true;
    for (int i = 0; i < 3; ++i)
    {
        m_connection->BeginTrans();
        m_connection->CommitTrans();
    }
    EXPECT_EQ(m_sink->commits, 1);
}

TEST(InfoMessageTest, OneCallsRecordsComeAsOneEventWithAllOfThemInErrors)
{
    // A sink reads every record of the call from Errors; an event per record
    // would have it add each of them once for every record.
    ADODB::detail::ConnectionCore core;
    const auto sink = std::make_shared<RecordingSink>();
    core.events.Advise(sink);
    core.ReportInfo({{QStringLiteral("01000"), 0, QStringLiteral("first notice")},
                     {QStringLiteral("01000"), 0, QStringLiteral("second notice")}});
    ASSERT_EQ(sink->messages.size(), 1);
    EXPECT_EQ(sink->messages[0], QStringLiteral("first notice"));
    ASSERT_EQ(core.errors->Count(), 2);
    EXPECT_EQ(core.errors->Item(1L)->Description(), QStringLiteral("second notice"));

    core.ReportInfo({});
    EXPECT_EQ(sink->messages.size(), 1);
}

} // namespace
