// Who frees a connection's handles, and when, while another thread is still
// inside the driver with them: a statement is freed by the last thread that
// uses it; the connection's own lock is not held while a driver call waits
// (a rollback the server never answers leaves the connection's state
// readable); the program's record of what it waits for names the statement
// a thread is executing; and a cancelled multi-statement batch of MariaDB's
// driver leaves a connection that either answers or is given up, with a
// message, within its time-out.
#include "platform/ado/DriverCall.h"
#include "platform/ado/detail/FetchStatement.h"
#include "platform/ado/detail/OdbcHandles.h"
#include "tests/ado/ConnectionTestSupport.h"
#include "tests/support/DriverEntryWatch.h"
#include "tests/support/EventWait.h"
#include "tests/support/HoldingProxy.h"
#include "tests/support/MariaDbServer.h"
#include "tests/support/PgCluster.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/ThreadState.h"

// The ODBC headers' ULONG is not the COM types' one; theirs is renamed.
#define ULONG OdbcHeaderULong
#include "tests/support/OdbcFixture.h"
#undef ULONG

#include <QElapsedTimer>

#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <thread>

#include <unistd.h>

namespace
{

using namespace std::chrono_literals;

// Runs call on a thread of its own, which nobody joins: a call that never
// ends keeps its thread and what it captured.
template <typename Result, typename Call> std::future<Result> OnItsOwnThread(Call call)
{
    auto task = std::make_shared<std::packaged_task<Result()>>(
        [call]
        {
            ADODB::ThreadScope scope;
            return call();
        });
    std::future<Result> answer = task->get_future();
    std::thread([task] { (*task)(); }).detach();
    return answer;
}

// The call's answer, or nothing when it did not end within timeout.
template <typename Result, typename Call>
std::optional<Result> WithinOrNothing(Call call, std::chrono::milliseconds timeout)
{
    std::future<Result> answer = OnItsOwnThread<Result>(call);
    if (answer.wait_for(timeout) != std::future_status::ready)
        return std::nullopt;
    return answer.get();
}

TEST(HandleLifetimeTest, AStatementFreedByAnotherThreadGoesWhenItsUserIsDone)
{
    ADODB::ThreadScope scope;
    ASSERT_TRUE(adotest::Sqlite().IsReady()) << adotest::Sqlite().ErrorText().toStdString();
    testsupport::OdbcConnection connection;
    QString error;
    ASSERT_TRUE(connection.Connect(adotest::Sqlite().ConnectionString(), error))
        << error.toStdString();
    ADODB::detail::OdbcHandle handle =
        ADODB::detail::AllocateHandle(SQL_HANDLE_STMT, connection.Get());
    ASSERT_TRUE(handle);
    const auto statement = std::make_shared<ADODB::detail::Statement>(
        std::move(handle), ADODB::detail::DriverFetchTraits{});
    {
        const ADODB::detail::Statement::Use use(*statement);
        // A connection that closes frees its statements from its own thread.
        std::thread([&] { statement->Free(); }).join();
        ASSERT_NE(statement->Handle(), nullptr) << "freed while a thread used it";
        QString text = QStringLiteral("SELECT 1");
        EXPECT_TRUE(SQL_SUCCEEDED(
            SQLExecDirectW(statement->Handle(), ADODB::detail::ToSqlWChar(text), SQL_NTS)));
        SQLFreeStmt(statement->Handle(), SQL_CLOSE);
    }
    EXPECT_EQ(statement->Handle(), nullptr) << "left unfreed by its last user";
}

class HeldServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        OV_REQUIRE_PG_CLUSTER();
        folder = testsupport::MakeTempFolder("pglockheld");
    }

    QString ConnectionString() const
    {
        const testsupport::PgCluster& cluster = testsupport::PgCluster::Shared();
        return cluster.AdoConnectionStringAt(folder);
    }

    std::unique_ptr<testsupport::HoldingProxy> Proxy(const QByteArray& held)
    {
        const testsupport::PgCluster& cluster = testsupport::PgCluster::Shared();
        return std::make_unique<testsupport::HoldingProxy>(folder, cluster.Port(),
                                                           cluster.ServerSocket(), held);
    }

    ADODB::ThreadScope scope;
    QString folder;
};

// The fetch of a result's first block may wait for the server as long as
// any later one: psqlODBC reads through a cursor and closes it, and
// commits, inside the fetch that reaches the result's end, here that of its
// first and only block. While the server does not answer that, the
// program's record of what it waits for (which a signal's record tells)
// names the fetch.
TEST_F(HeldServerTest, TheFirstBlocksFetchIsNamedAsTheWait)
{
    const testsupport::PgCluster& cluster = testsupport::PgCluster::Shared();
    testsupport::HoldingProxy proxy(folder, cluster.Port(), cluster.ServerSocket(), "close \"",
                                    true, testsupport::HoldingProxy::Holds::AnyMessage);
    ASSERT_TRUE(proxy.Listening());
    const ADODB::ConnectionPtr connection = adotest::Open(ConnectionString());
    ASSERT_TRUE(connection);
    ASSERT_EQ(ADODB::CurrentDriverWait(), nullptr);
    std::thread reader(
        [connection]
        {
            ADODB::ThreadScope threadScope;
            adotest::ErrorOf([&] { connection->Execute(QStringLiteral("SELECT 1 AS one")); });
        });
    const bool held = testsupport::PumpUntil([&] { return proxy.Holding(); }, 30000);
    const char* waiting = ADODB::CurrentDriverWait();
    proxy.Hangup();
    reader.join();
    ASSERT_TRUE(held) << "the cursor was never closed";
    ASSERT_NE(waiting, nullptr);
    EXPECT_STREQ(waiting, "the database driver fetching rows of a result");
}

// A rollback the server never answers waits in the driver; the connection's
// texts, isolation level and properties are still read at once meanwhile,
// as a window reads them for its caption and menus.
TEST_F(HeldServerTest, ARollbackTheServerNeverAnswersLeavesTheConnectionReadable)
{
    const auto proxy = Proxy("ROLLBACK");
    ASSERT_TRUE(proxy->Listening());
    const ADODB::ConnectionPtr connection = adotest::Open(ConnectionString());
    ASSERT_TRUE(connection);
    connection->BeginTrans();
    connection->Execute(QStringLiteral("SELECT 1"));
    std::thread rollback(
        [connection]
        {
            ADODB::ThreadScope threadScope;
            adotest::ErrorOf([&] { connection->RollbackTrans(); });
        });
    ASSERT_TRUE(testsupport::PumpUntil([&] { return proxy->Holding(); }, 30000));
    const auto read = WithinOrNothing<bool>(
        [connection]
        {
            return !connection->ConnectionString().isEmpty() &&
                   connection->IsolationLevel() != ADODB::adXactUnspecified &&
                   connection->Properties()->Count() > 0;
        },
        5000ms);
    EXPECT_TRUE(read.has_value()) << "the connection's state waited for the driver";
    EXPECT_TRUE(read.value_or(false));
    // The server goes: the rollback fails and its thread ends.
    proxy->Hangup();
    rollback.join();
}

// A cancel asked on the window's thread (the window's Cancel, Esc) leaves
// the driver's cancel to another thread: psqlODBC's cancel opens a
// connection of its own to the server and waits for the server to hang up
// on it, which a server that stopped answering never does.
TEST_F(HeldServerTest, ACancelOnTheWindowsThreadDoesNotWaitForTheDriver)
{
    ASSERT_TRUE(ADODB::WaitForAbandonedDriverCalls(30000)) << "a call of an earlier test runs";
    const testsupport::PgCluster& cluster = testsupport::PgCluster::Shared();
    const auto proxy = std::make_unique<testsupport::HoldingProxy>(
        folder, cluster.Port(), cluster.ServerSocket(), "SELECT 'held'", true,
        testsupport::HoldingProxy::Holds::AnyMessage);
    ASSERT_TRUE(proxy->Listening());
    const ADODB::ConnectionPtr connection = adotest::Open(ConnectionString());
    ASSERT_TRUE(connection);
    std::future<QString> run = OnItsOwnThread<QString>(
        [connection] {
            return adotest::ErrorOf([&] { connection->Execute(QStringLiteral("SELECT 'held'")); });
        });
    ASSERT_TRUE(testsupport::PumpUntil([&] { return proxy->Holding(); }, 30000));

    QElapsedTimer clock;
    clock.start();
    connection->Cancel();
    EXPECT_LT(clock.elapsed(), 1000) << "the window's thread waited for the driver's cancel";

    // The server goes: the execution and the cancel both end.
    proxy->Hangup();
    ASSERT_EQ(run.wait_for(30s), std::future_status::ready) << "the execution never ended";
    EXPECT_FALSE(run.get().isEmpty());
    EXPECT_TRUE(ADODB::WaitForAbandonedDriverCalls(30000)) << "the cancel never ended";
}

// A cancel uses the statement for as long as it is inside the driver: a
// close meanwhile (the execution it cancelled has ended) leaves the handle
// to the cancel, which frees it as it returns. psqlODBC's cancel waits for
// the server to hang up on its own connection to it, which a server whose
// session died while its listener hangs does only when it goes.
TEST_F(HeldServerTest, AStatementClosedWhileItsCancelIsInTheDriverGoesWhenTheCancelReturns)
{
    const testsupport::PgCluster& cluster = testsupport::PgCluster::Shared();
    const auto proxy = std::make_unique<testsupport::HoldingProxy>(
        folder, cluster.Port(), cluster.ServerSocket(), "SELECT 'held'", true,
        testsupport::HoldingProxy::Holds::AnyMessage);
    ASSERT_TRUE(proxy->Listening());
    testsupport::OdbcConnection connection;
    QString error;
    ASSERT_TRUE(connection.Connect(QStringLiteral("Driver={PostgreSQL Unicode};Servername=%1;"
                                                  "Port=%2;Database=%3;Username=%4")
                                       .arg(folder)
                                       .arg(cluster.Port())
                                       .arg(cluster.Database(), cluster.User()),
                                   error))
        << error.toStdString();
    ADODB::detail::OdbcHandle handle =
        ADODB::detail::AllocateHandle(SQL_HANDLE_STMT, connection.Get());
    ASSERT_TRUE(handle);
    const auto statement = std::make_shared<ADODB::detail::Statement>(
        std::move(handle), ADODB::detail::DriverFetchTraits{});
    std::thread execution(
        [statement]
        {
            ADODB::ThreadScope threadScope;
            const ADODB::detail::Statement::Use use(*statement);
            QString text = QStringLiteral("SELECT 'held'");
            SQLExecDirectW(statement->Handle(), ADODB::detail::ToSqlWChar(text), SQL_NTS);
            SQLFreeStmt(statement->Handle(), SQL_CLOSE);
        });
    ASSERT_TRUE(testsupport::PumpUntil([&] { return proxy->Holding(); }, 30000));
    // The handle is read before any other thread may free it: the test
    // asks the driver manager's entry watch about it from then on, never
    // the statement, whose handle the cancel's thread may free meanwhile.
    const SQLHSTMT raw = statement->Handle();
    testsupport::ForgetFreedStatements();
    std::atomic<pid_t> cancelThread{0};
    std::thread cancel(
        [statement, &cancelThread]
        {
            cancelThread = static_cast<pid_t>(::gettid());
            ADODB::ThreadScope threadScope;
            statement->Cancel();
        });
    ASSERT_TRUE(testsupport::PumpUntil([&] { return statement->Cancelled(); }, 30000));
    // The cancel's thread waits inside the driver for the server's answer
    // on a connection of its own, which the proxy never takes.
    ASSERT_TRUE(testsupport::WaitUntilSleeping(cancelThread.load()));
    proxy->DropConnection();
    execution.join();

    // The window closes the statement while the cancel is still inside.
    statement->Free();
    EXPECT_FALSE(testsupport::StatementFreed(raw)) << "freed under the cancel";

    proxy->Hangup();
    cancel.join();
    EXPECT_TRUE(testsupport::StatementFreed(raw)) << "left unfreed by the cancel";
    EXPECT_EQ(statement->Handle(), nullptr);
}

// A connection given up (a call of its own missed its deadline and may
// still be inside the driver) is neither disconnected nor freed when its
// last object goes: the handle is left to the driver. One not given up is
// both.
TEST(HandleLifetimeTest, AGivenUpConnectionIsLeftToTheDriverWhenItsObjectGoes)
{
    ADODB::ThreadScope scope;
    ASSERT_TRUE(adotest::Sqlite().IsReady()) << adotest::Sqlite().ErrorText().toStdString();
    for (const bool givenUp : {true, false})
    {
        SCOPED_TRACE(givenUp ? "given up" : "not given up");
        SQLHDBC raw = SQL_NULL_HANDLE;
        ASSERT_TRUE(SQL_SUCCEEDED(
            SQLAllocHandle(SQL_HANDLE_DBC, ADODB::detail::SharedEnvironment(), &raw)));
        QByteArray text = adotest::Sqlite().ConnectionString().toUtf8();
        ASSERT_TRUE(
            SQL_SUCCEEDED(SQLDriverConnect(raw, nullptr, reinterpret_cast<SQLCHAR*>(text.data()),
                                           SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT)));
        testsupport::ForgetFreedConnections();
        {
            ADODB::detail::DbcHandle dbc(ADODB::detail::OdbcHandle(SQL_HANDLE_DBC, raw));
            if (givenUp)
                dbc.GiveUp();
        }
        if (givenUp)
        {
            EXPECT_FALSE(testsupport::ConnectionFreed(raw)) << "the given-up connection was freed";
            // Still connected, the driver's.
            SQLCHAR name[64] = {};
            SQLSMALLINT length = 0;
            EXPECT_TRUE(SQL_SUCCEEDED(SQLGetInfo(raw, SQL_DBMS_NAME, name, sizeof name, &length)));
            SQLDisconnect(raw);
            SQLFreeHandle(SQL_HANDLE_DBC, raw);
        }
        else
            EXPECT_TRUE(testsupport::ConnectionFreed(raw)) << "the connection was left unfreed";
    }
}

// While a thread executes a statement, the program's record of what it
// waits for names that statement's execution, whatever the thread that
// started it has done since; it goes when the execution returns.
TEST(DriverWaitRecordTest, AStatementInTheDriverIsNamedAsTheWait)
{
    ADODB::ThreadScope scope;
    OV_REQUIRE_PG_CLUSTER();
    const ADODB::ConnectionPtr connection = adotest::Open(adotest::PgConnectionString());
    ASSERT_TRUE(connection);
    ASSERT_EQ(ADODB::CurrentDriverWait(), nullptr);
    std::thread sleeper(
        [connection]
        {
            ADODB::ThreadScope threadScope;
            adotest::ErrorOf([&] { connection->Execute(QStringLiteral("SELECT pg_sleep(30)")); });
        });
    ASSERT_TRUE(testsupport::WaitForPgStatement(QStringLiteral("pg_sleep")));
    const char* waiting = ADODB::CurrentDriverWait();
    ASSERT_NE(waiting, nullptr);
    EXPECT_STREQ(waiting, "the database driver executing a statement");
    connection->Cancel();
    sleeper.join();
    EXPECT_EQ(ADODB::CurrentDriverWait(), nullptr);
}

// MariaDB's driver keeps its connection's lock after a cancel that comes
// while a later statement of a multi-statement batch runs, so the driver's
// next call on the connection may wait for ever. The batch is cancelled
// once, its run ends, and the next statement on the connection answers, or
// the connection is given up and says so, within the login time-out (3
// seconds here) and a margin.
TEST(MariaDbBatchCancelTest, ACancelledBatchLeavesAConnectionThatAnswersOrIsGivenUp)
{
    ADODB::ThreadScope scope;
    OV_REQUIRE_MARIADB_SERVER();
    const testsupport::MariaDbServer& server = testsupport::MariaDbServer::Shared();
    const struct
    {
        const char* name;
        QString batch;
    } cases[] = {
        {"after a database switch",
         QStringLiteral("use %1; select sleep(20) as s;").arg(server.Database())},
        {"after a result", QStringLiteral("select 1 as a; select sleep(20) as s;")},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The driver's option for multi-statement batches, as a user types it.
        const auto connection = std::make_shared<ADODB::Connection>();
        connection->PutStringTypedByUser(true);
        ASSERT_EQ(adotest::ErrorOf(
                      [&]
                      {
                          connection->Open(QStringLiteral("Provider=MSDASQL;Connect Timeout=3;"
                                                          "Extended Properties=\"%1;OPTION="
                                                          "67108864\"")
                                               .arg(server.ConnectionString()));
                      }),
                  QString());
        // The batch runs on a worker, as a window's does, reading every result.
        const QString batch = c.batch;
        std::future<QString> run = OnItsOwnThread<QString>(
            [connection, batch]
            {
                return adotest::ErrorOf(
                    [&]
                    {
                        for (ADODB::RecordsetPtr results = connection->Execute(batch); results;
                             results = results->NextRecordset())
                            while (results->State() != ADODB::adStateClosed &&
                                   !results->EndOfFile())
                                results->MoveNext();
                    });
            });
        std::this_thread::sleep_for(2s);
        QElapsedTimer clock;
        clock.start();
        connection->Cancel();
        ASSERT_EQ(run.wait_for(20s), std::future_status::ready) << "the cancelled run never ended";
        EXPECT_FALSE(run.get().isEmpty()) << "the cancel went unnoticed";

        const auto next = WithinOrNothing<QString>(
            [connection]
            {
                QString answer;
                const QString error = adotest::ErrorOf(
                    [&]
                    {
                        const ADODB::RecordsetPtr rows =
                            connection->Execute(QStringLiteral("select database() as d"));
                        answer = rows->Fields()->Item(0L)->ValueText();
                    });
                return error.isEmpty() ? answer : error;
            },
            15s);
        ASSERT_TRUE(next.has_value()) << "the next statement waited for the driver";
        EXPECT_TRUE(*next == server.Database() || next->contains(QStringLiteral("given up")))
            << next->toStdString();
        EXPECT_LT(clock.elapsed(), 20000);
    }
}

} // namespace
