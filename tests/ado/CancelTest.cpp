// Cancel from another thread: a running PostgreSQL statement and a running
// fetch stop at once (long before the statement would end by itself), the
// caller gets the cancel error, and the recordset closes cleanly afterwards.
#include "platform/ado/detail/FetchStatement.h"
#include "tests/ado/ConnectionTestSupport.h"
#include "tests/support/ThreadState.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace
{

using Clock = std::chrono::steady_clock;

class CancelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        OV_REQUIRE_PG_CLUSTER();
        // UseDeclareFetch makes the driver fetch through a cursor, so a long
        // result is still being produced while the rows are read.
        m_connection = adotest::Open(adotest::PgConnectionString() +
                                     QStringLiteral(";UseDeclareFetch=1;Fetch=100"));
        ASSERT_TRUE(m_connection);
    }

    // Runs cancel on a second thread once running() says the call is under
    // way; answers how long the interrupted call went on after the cancel.
    template <typename Call, typename CancelCall, typename Running>
    double InterruptedAfter(Call call, CancelCall cancel, Running running, QString& error)
    {
        std::atomic<long long> cancelledAt{0};
        std::thread canceller(
            [&]
            {
                ADODB::ThreadScope scope;
                EXPECT_TRUE(running());
                cancelledAt = Clock::now().time_since_epoch().count();
                cancel();
            });
        error = adotest::ErrorOf(call);
        const long long endedAt = Clock::now().time_since_epoch().count();
        canceller.join();
        return std::chrono::duration<double>(Clock::duration(endedAt - cancelledAt.load())).count();
    }

    // A cancelled statement ends within milliseconds; one whose cancel was
    // lost runs its 30 seconds. The bound tells the two apart on a busy
    // machine without timing the cancel itself.
    static constexpr double kCancelledWithin = 10.0;

    static bool SleepRuns() { return testsupport::WaitForPgStatement(QStringLiteral("pg_sleep")); }

    ADODB::ThreadScope m_scope;
    ADODB::ConnectionPtr m_connection;
};

TEST_F(CancelTest, RecordsetCancelStopsARunningExecute)
{
    auto recordset = std::make_shared<ADODB::Recordset>();
    QString error;
    const double seconds = InterruptedAfter(
        [&] { recordset->Open(QStringLiteral("SELECT pg_sleep(30)"), m_connection); },
        [&] { recordset->Cancel(); }, SleepRuns, error);
    EXPECT_LT(seconds, kCancelledWithin);
    EXPECT_TRUE(error.contains(QStringLiteral("canceled"), Qt::CaseInsensitive))
        << error.toStdString();
    EXPECT_EQ(recordset->State(), ADODB::adStateClosed);
    EXPECT_EQ(adotest::ErrorOf([&] { recordset->Close(); }), QString());
    // The connection stays usable.
    EXPECT_EQ(adotest::ErrorOf([&] { m_connection->Execute(QStringLiteral("SELECT 1")); }),
              QString());
}

TEST_F(CancelTest, ConnectionCancelStopsARunningExecute)
{
    QString error;
    const double seconds =
        InterruptedAfter([&] { m_connection->Execute(QStringLiteral("SELECT pg_sleep(30)")); },
                         [&] { m_connection->Cancel(); }, SleepRuns, error);
    EXPECT_LT(seconds, kCancelledWithin);
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(CancelTest, CancelStopsARunningFetch)
{
    auto recordset = std::make_shared<ADODB::Recordset>();
    recordset->PutCacheSize(50);
    recordset->Open(QStringLiteral("SELECT g, pg_sleep(0.002) FROM generate_series(1, 100000) g"),
                    m_connection);
    std::atomic<long> rows{0};
    QString error;
    const double seconds = InterruptedAfter(
        [&]
        {
            const ADODB::FieldsPtr fields = recordset->Fields();
            while (!recordset->EndOfFile())
            {
                fields->Item(0L)->Value();
                ++rows;
                recordset->MoveNext();
            }
        },
        [&] { recordset->Cancel(); },
        [&]
        {
            // Some rows read: the fetch is under way.
            for (int waited = 0; rows == 0 && waited < 60000; waited += 5)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return rows > 0;
        },
        error);
    EXPECT_LT(seconds, kCancelledWithin);
    EXPECT_GT(rows, 0);
    EXPECT_LT(rows, 100000);
    EXPECT_TRUE(error.contains(QStringLiteral("canceled"), Qt::CaseInsensitive))
        << error.toStdString();
    EXPECT_EQ(adotest::ErrorOf([&] { recordset->Close(); }), QString());
    EXPECT_EQ(recordset->State(), ADODB::adStateClosed);
}

} // namespace

namespace
{

// A count that SQLite needs tens of seconds for: only a cancel ends it soon.
const QString kLongCount = QStringLiteral(
    "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 100000000) "
    "SELECT count(*) FROM c");

// A cancel can come while a worker is between its last look at its stop flag
// and the driver's start of the statement, when there is nothing yet for the
// driver to cancel. The thread's stop check keeps such a statement from
// being sent, and a cancel asked while the execution starts is asked again
// until the driver has taken it.
TEST(EarlyCancelTest, AStatementIsNotSentOnceItsThreadIsStopped)
{
    ADODB::ThreadScope scope;
    ASSERT_TRUE(adotest::Sqlite().IsReady()) << adotest::Sqlite().ErrorText().toStdString();
    const ADODB::ConnectionPtr connection = adotest::Open(adotest::Sqlite().ConnectionString());
    ASSERT_TRUE(connection);
    connection->Execute(QStringLiteral("CREATE TABLE early(id INTEGER)"));
    std::atomic<bool> stopped{false};
    {
        const ADODB::ThreadStopCheck check([&stopped] { return stopped.load(); });
        connection->Execute(QStringLiteral("INSERT INTO early VALUES (1)"));
        stopped = true;
        const QString error = adotest::ErrorOf(
            [&] { connection->Execute(QStringLiteral("INSERT INTO early VALUES (2)")); });
        EXPECT_TRUE(error.contains(QStringLiteral("cancel"), Qt::CaseInsensitive))
            << error.toStdString();
    }
    // Outside the check's scope statements run again.
    const auto rows =
        adotest::ReadAll(connection->Execute(QStringLiteral("SELECT group_concat(id) FROM early")));
    ASSERT_EQ(rows.size(), 1U);
    EXPECT_EQ(ADODB::ValueToText(rows[0][0]), QStringLiteral("1"));
    connection->Execute(QStringLiteral("DROP TABLE early"));
}

// A statement of a batch is registered with its connection before it is
// sent; a Cancel that comes then, while nothing runs, keeps it from being
// sent at all.
TEST(EarlyCancelTest, AStatementCancelledBeforeItIsSentNeverRuns)
{
    ADODB::ThreadScope scope;
    ASSERT_TRUE(adotest::Sqlite().IsReady()) << adotest::Sqlite().ErrorText().toStdString();
    const ADODB::ConnectionPtr connection = adotest::Open(adotest::Sqlite().ConnectionString());
    ASSERT_TRUE(connection);
    connection->Execute(QStringLiteral("CREATE TABLE unsent(id INTEGER)"));
    QString error;
    {
        // The first statement runs at Execute; the second waits for
        // NextRecordset.
        const ADODB::RecordsetPtr recordset =
            connection->Execute(QStringLiteral("SELECT 1; INSERT INTO unsent VALUES (2)"));
        ASSERT_TRUE(recordset);
        adotest::ReadAll(recordset);
        connection->Cancel();
        error = adotest::ErrorOf([&] { recordset->NextRecordset(); });
    }
    EXPECT_TRUE(error.contains(QStringLiteral("cancel"), Qt::CaseInsensitive))
        << error.toStdString();
    const auto rows =
        adotest::ReadAll(connection->Execute(QStringLiteral("SELECT count(*) FROM unsent")));
    ASSERT_EQ(rows.size(), 1U);
    EXPECT_EQ(ADODB::ValueToText(rows[0][0]), QStringLiteral("0")) << "the cancelled INSERT ran";
    connection->Execute(QStringLiteral("DROP TABLE unsent"));
}

TEST(EarlyCancelTest, ACancelAskedAsTheExecutionStartsEndsTheStatement)
{
    ADODB::ThreadScope scope;
    ASSERT_TRUE(adotest::Sqlite().IsReady()) << adotest::Sqlite().ErrorText().toStdString();
    const ADODB::ConnectionPtr connection = adotest::Open(adotest::Sqlite().ConnectionString());
    ASSERT_TRUE(connection);
    std::thread canceller;
    std::atomic<pid_t> cancellerTid{0};
    std::atomic<bool> cancelled{false};
    QString error;
    {
        // The check runs once the statement is registered and about to be
        // sent: the cancel comes before the driver runs anything.
        const ADODB::ThreadStopCheck check(
            [&]
            {
                if (!canceller.joinable())
                {
                    canceller = std::thread(
                        [&]
                        {
                            ADODB::ThreadScope cancelScope;
                            cancellerTid = ::gettid();
                            connection->Cancel();
                            cancelled = true;
                        });
                    // The first cancel reaches the idle driver before the
                    // statement is sent: the canceller sleeps between its
                    // cancels only once it has asked the driver.
                    while (!cancellerTid)
                        std::this_thread::yield();
                    testsupport::WaitUntilSleeping(cancellerTid);
                }
                return false;
            });
        error = adotest::ErrorOf([&] { adotest::ReadAll(connection->Execute(kLongCount)); });
    }
    canceller.join();
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(error.contains(QStringLiteral("cancel"), Qt::CaseInsensitive))
        << error.toStdString();
    // The driver itself was interrupted, rather than the count run to its end
    // and only its fetch refused.
    QStringList driverSaid;
    for (long i = 0; i < connection->Errors()->Count(); ++i)
        driverSaid << connection->Errors()->Item(_variant_t(i))->Description();
    EXPECT_TRUE(driverSaid.join(u'\n').contains(QStringLiteral("interrupt"), Qt::CaseInsensitive))
        << driverSaid.join(u'\n').toStdString();
}

// A cancel of a SQLite fetch from another thread, again and again: each
// fetch ends with the cancel error long before its last row, and the
// cancel never closes the driver's result under the fetch (SQLite's cancel
// does, so it is asked only while an execution runs); meant to run under
// ThreadSanitizer too, which sees such a close.
TEST(EarlyCancelTest, ASqliteFetchCancelledAgainAndAgainEndsEachTime)
{
    ADODB::ThreadScope scope;
    ASSERT_TRUE(adotest::Sqlite().IsReady()) << adotest::Sqlite().ErrorText().toStdString();
    const ADODB::ConnectionPtr connection = adotest::Open(adotest::Sqlite().ConnectionString());
    ASSERT_TRUE(connection);
    constexpr long kRows = 300000;
    for (int attempt = 0; attempt < 10; ++attempt)
    {
        SCOPED_TRACE(attempt);
        auto recordset = std::make_shared<ADODB::Recordset>();
        recordset->PutCacheSize(50);
        recordset->Open(QStringLiteral("WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 "
                                       "FROM c WHERE n < %1) SELECT n, 'some text' FROM c")
                            .arg(kRows),
                        connection);
        std::atomic<long> rows{0};
        std::atomic<bool> ended{false};
        std::thread canceller(
            [&]
            {
                ADODB::ThreadScope cancelScope;
                while (rows == 0 && !ended)
                    std::this_thread::yield();
                recordset->Cancel();
            });
        const QString error = adotest::ErrorOf(
            [&]
            {
                const ADODB::FieldsPtr fields = recordset->Fields();
                while (!recordset->EndOfFile())
                {
                    fields->Item(0L)->Value();
                    ++rows;
                    recordset->MoveNext();
                }
            });
        ended = true;
        canceller.join();
        EXPECT_LT(rows, kRows);
        EXPECT_TRUE(error.contains(QStringLiteral("canceled"), Qt::CaseInsensitive))
            << error.toStdString();
        EXPECT_EQ(adotest::ErrorOf([&] { recordset->Close(); }), QString());
    }
    // The connection goes on serving statements.
    const auto rows = adotest::ReadAll(connection->Execute(QStringLiteral("SELECT 5")));
    ASSERT_EQ(rows.size(), 1U);
    EXPECT_EQ(ADODB::ValueToText(rows[0][0]), QStringLiteral("5"));
}

// SQLite's cancel closes the statement's result as well: it is asked only
// while the execution runs, and the execution's end waits for a cancel
// being asked, so that no fetch begins under it. The cancelling thread is
// held just before the driver is asked, until the executing thread has
// come to the end of its execution and waits there (the lock they share)
// or has gone past it (the rule broken).
TEST(EarlyCancelTest, ASqliteCancelIsAskedOnlyWhileTheExecutionRuns)
{
    ADODB::ThreadScope scope;
    ASSERT_TRUE(adotest::Sqlite().IsReady()) << adotest::Sqlite().ErrorText().toStdString();
    const ADODB::ConnectionPtr connection = adotest::Open(adotest::Sqlite().ConnectionString());
    ASSERT_TRUE(connection);
    std::atomic<pid_t> executingTid{0};
    std::atomic<int> nHeld{0};
    std::atomic<int> nAfterTheEnd{0};
    std::atomic<bool> bTimedOut{false};
    ADODB::detail::SetBeforeSqliteCancelForTesting(
        [&](const ADODB::detail::Statement& statement)
        {
            ++nHeld;
            const auto giveUp = Clock::now() + std::chrono::seconds(60);
            while (statement.Executing() && !testsupport::IsSleeping(executingTid.load()))
            {
                if (Clock::now() > giveUp)
                {
                    bTimedOut = true;
                    break;
                }
                std::this_thread::yield();
            }
            if (!statement.Executing())
                ++nAfterTheEnd;
        });
    std::thread canceller;
    QString error;
    {
        // The check runs on the executing thread once the execution has
        // begun and before the driver runs the statement: the cancel comes
        // then, and the statement runs once the cancel is held.
        const ADODB::ThreadStopCheck check(
            [&]
            {
                if (!canceller.joinable())
                {
                    executingTid = ::gettid();
                    canceller = std::thread(
                        [&]
                        {
                            ADODB::ThreadScope cancelScope;
                            connection->Cancel();
                        });
                    // Busy, not asleep: the held cancel waits for this
                    // thread to sleep at the end of its execution.
                    const auto giveUp = Clock::now() + std::chrono::seconds(60);
                    while (nHeld.load() == 0 && Clock::now() < giveUp)
                        std::this_thread::yield();
                }
                return false;
            });
        error = adotest::ErrorOf(
            [&]
            {
                adotest::ReadAll(connection->Execute(QStringLiteral(
                    "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < "
                    "200000) SELECT n FROM c")));
            });
    }
    canceller.join();
    ADODB::detail::SetBeforeSqliteCancelForTesting({});
    EXPECT_GE(nHeld.load(), 1) << "the driver was never asked to cancel";
    EXPECT_FALSE(bTimedOut.load()) << "the execution neither ended nor waited";
    EXPECT_EQ(nAfterTheEnd.load(), 0) << "the execution ended while its cancel was being asked";
    EXPECT_TRUE(error.contains(QStringLiteral("cancel"), Qt::CaseInsensitive))
        << error.toStdString();
}

// An asynchronous Open runs on a thread of its own, which makes its
// statement some time after Open returned: a Cancel that comes before the
// statement exists is kept for it, and the statement never runs. The
// thread is held at its start until the Cancel has been asked.
TEST(EarlyCancelTest, ACancelBeforeAnAsynchronousStatementExistsIsKept)
{
    ADODB::ThreadScope scope;
    ASSERT_TRUE(adotest::Sqlite().IsReady()) << adotest::Sqlite().ErrorText().toStdString();
    const ADODB::ConnectionPtr connection = adotest::Open(adotest::Sqlite().ConnectionString());
    ASSERT_TRUE(connection);
    std::mutex lock;
    std::condition_variable changed;
    bool started = false;
    bool released = false;
    auto recordset = std::make_shared<ADODB::Recordset>();
    recordset->SetAsyncThreadStart(
        [&]
        {
            std::unique_lock guard(lock);
            started = true;
            changed.notify_all();
            changed.wait(guard, [&] { return released; });
        });
    recordset->Open(kLongCount, connection, ADODB::adOpenForwardOnly, ADODB::adLockReadOnly,
                    ADODB::adCmdText | ADODB::adAsyncExecute);
    {
        std::unique_lock guard(lock);
        ASSERT_TRUE(changed.wait_for(guard, std::chrono::seconds(30), [&] { return started; }));
    }
    recordset->Cancel();
    const Clock::time_point cancelled = Clock::now();
    {
        std::lock_guard guard(lock);
        released = true;
    }
    changed.notify_all();
    EXPECT_EQ(adotest::ErrorOf([&] { recordset->Close(); }), QString());
    const double seconds = std::chrono::duration<double>(Clock::now() - cancelled).count();
    // The count runs for tens of seconds when the cancel is lost.
    EXPECT_LT(seconds, 5.0);
    QStringList said;
    for (long i = 0; i < connection->Errors()->Count(); ++i)
        said << connection->Errors()->Item(_variant_t(i))->Description();
    EXPECT_TRUE(said.join(u'\n').contains(QStringLiteral("cancel"), Qt::CaseInsensitive))
        << said.join(u'\n').toStdString();
    // A later Open of the same recordset is not cancelled by it.
    recordset->Open(QStringLiteral("SELECT 7"), connection);
    const auto rows = adotest::ReadAll(recordset);
    ASSERT_EQ(rows.size(), 1U);
    EXPECT_EQ(ADODB::ValueToText(rows[0][0]), QStringLiteral("7"));
}

} // namespace
