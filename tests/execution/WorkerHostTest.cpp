// The workers reach their window only through the worker host: run here
// against a fake host on a test thread, with a handle that records the done
// message, they write their results, errors and recordset hand-overs into
// that host alone.
#include "execution/ExecutionMessages.h"
#include "execution/GridBatchWorker.h"
#include "execution/ProviderMessages.h"
#include "execution/TextBatchWorker.h"
#include "execution/WorkerParams.h"
#include "platform/ado/Ado.h"
#include "tests/execution/FakeWorkerHost.h"
#include "tests/support/ExecuteTestSupport.h"

#include <QApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <optional>
#include <thread>

namespace
{
// Each test runs a batch worker procedure on its own thread while the test's thread pumps events,
// then reads what the fake host collected. SetUp opens the connection, makes the handle that fills
// done and points params at both host and connection; Run lends those params to the worker and
// returns its done message. The last two tests also call the provider-message and error-batch
// helpers directly on the test's thread.
class WorkerHostTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(odbc.IsReady()) << odbc.ErrorText().toStdString();
        connection = std::make_shared<ADODB::Connection>();
        try
        {
            connection->Open(QStringLiteral("DSN=OvWorkerHost"));
        }
        catch (const _com_error& e)
        {
            FAIL() << e.Description().toStdString();
        }
        doneHandle = CWndHandle::Create(&doneTarget,
                                        [this](const MSG& msg) -> LRESULT
                                        {
                                            done = msg;
                                            return 0;
                                        });
        params.m_pFrame = &host;
        params.m_pConnectionStream = connection;
        // The failed grid batch below is expected to carry this same -1 in its lParam.
        params.m_vRecordsAffected = _variant_t(static_cast<LONG>(-1));
    }

    void TearDown() override
    {
        doneHandle.Destroy();
        connection->Close();
    }

    // Runs the worker to its done message and answers that message.
    template <typename Proc> MSG Run(Proc proc, const QString& sql)
    {
        params.m_strBatch = sql;
        // Without the reset, a message left by an earlier run would end the wait at once.
        done.reset();
        // The worker gets the address of the fixture's params, so they must stay unchanged until
        // the join.
        std::jthread worker([this, proc] { proc(&params, doneHandle); });
        QElapsedTimer timer;
        timer.start();
        // The done callback needs this thread's event loop, so the wait pumps events in slices of
        // up to 10 ms and gives up after 30 seconds.
        while (!done && timer.elapsed() < 30000)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        // Joining before returning means the tests read the host's plain fields only once the
        // worker has ended.
        worker.join();
        QApplication::processEvents();
        EXPECT_TRUE(done.has_value());
        // After a timeout the caller gets a zeroed message, and the expectation above has already
        // failed the test.
        return done.value_or(MSG{});
    }

    // Members are destroyed in reverse order, so this scope, declared first, outlives the data
    // source and the connection.
    ADODB::ThreadScope adoThread;
    testsupport::ExecuteOdbcFixture odbc{
        QStringLiteral("OvWorkerHost"),
        {QStringLiteral("DROP TABLE IF EXISTS t"),
         QStringLiteral("CREATE TABLE t (a TEXT, b INTEGER)"),
         QStringLiteral("INSERT INTO t VALUES ('x', 1), ('y', 2)")}};
    ADODB::ConnectionPtr connection;
    testsupport::FakeWorkerHost host;
    BatchWorkerParams params;
    QObject doneTarget;
    CWndHandle doneHandle;
    std::optional<MSG> done;
};

TEST_F(WorkerHostTest, TextWorkerWritesItsResultsIntoTheHost)
{
    host.textResults = QStringLiteral("earlier");
    const MSG msg =
        Run(ExecuteBatchToTextThreadProc, QStringLiteral("SELECT a, b FROM t ORDER BY b"));
    EXPECT_EQ(msg.message, UWM_TEXT_BATCH_DONE);
    EXPECT_EQ(msg.wParam, 0U);
    // The new result follows the earlier text after a blank line: heading a, one dash for its
    // one-character width, then x and y in the order of b. The values of b do not appear.
    EXPECT_EQ(host.textResults.Text().toStdString(), "earlier\n\na\n-\nx\ny\n");
    EXPECT_TRUE(host.batchErrors.empty());
    // The recordset is handed to the host for a cancel, and taken back.
    EXPECT_EQ(host.executingHistory, (std::vector<bool>{true, false}));
}

TEST_F(WorkerHostTest, StoppedHostGetsNothingFromTheTextWorker)
{
    // Set before the worker starts. The done message must still arrive, with wParam 0, because a
    // stop does not count as a failed batch.
    host.stop = 1;
    const MSG msg = Run(ExecuteBatchToTextThreadProc, QStringLiteral("SELECT a FROM t"));
    EXPECT_EQ(msg.message, UWM_TEXT_BATCH_DONE);
    EXPECT_EQ(msg.wParam, 0U);
    EXPECT_TRUE(host.textResults.isEmpty());
    EXPECT_TRUE(host.batchErrors.empty());
}

TEST_F(WorkerHostTest, GridWorkerReportsAFailedBatchToTheHostAfterTheCancelWait)
{
    const MSG msg =
        Run(ExecuteBatchToGridThreadProc, QStringLiteral("SELECT * FROM no_such_table"));
    EXPECT_EQ(msg.message, UWM_GRID_BATCH_DONE);
    EXPECT_EQ(msg.wParam, 1U);
    EXPECT_EQ(static_cast<long>(msg.lParam), -1L);
    // An assertion, because the next check indexes the first element.
    ASSERT_EQ(host.batchErrors.size(), 1U);
    EXPECT_TRUE(host.batchErrors[0].contains(QStringLiteral("no_such_table")))
        << host.batchErrors[0].toStdString();
    // Once for the failed statement, once before the done message.
    EXPECT_EQ(host.cancelWaits, 2);
    EXPECT_TRUE(host.messages.isEmpty());
}

TEST_F(WorkerHostTest, AWindowLockThatCannotBeTakenStopsTheWorkInsteadOfRunningWithoutIt)
{
    // The refusal stays on for the whole test. The worker turns the lock error into one batch
    // error and still sends its done message, while AppendProviderMessages, called directly below,
    // lets the exception reach its caller.
    host.refuseLock = true;
    const MSG msg = Run(ExecuteBatchToTextThreadProc, QStringLiteral("SELECT a FROM t"));
    EXPECT_EQ(msg.message, UWM_TEXT_BATCH_DONE);
    EXPECT_TRUE(host.textResults.isEmpty()) << host.textResults.Text().toStdString();
    ASSERT_EQ(host.batchErrors.size(), 1U);
    EXPECT_EQ(host.batchErrors[0], QString::fromUtf8(CWindowLockError().what()));
    // A lock that was refused must not be released either.
    EXPECT_EQ(host.unlocksNotHeld, 0);

    host.messages = QStringLiteral("kept");
    auto withMessage = std::make_shared<ADODB::Connection>();
    ADODB::Error::Fields fields;
    fields.Description = QStringLiteral("not appended");
    // The connection is never opened; the one error gives the helper something to append, so the
    // unchanged text shows that the lock comes first.
    withMessage->Errors()->Append(std::make_shared<ADODB::Error>(fields));
    EXPECT_THROW(AppendProviderMessages(withMessage, &host), CWindowLockError);
    EXPECT_EQ(host.messages, QStringLiteral("kept"));
    EXPECT_EQ(host.unlocksNotHeld, 0);
}

TEST_F(WorkerHostTest, ErrorBatchesAreNumberedAndListedByTheHost)
{
    QString output;
    EXPECT_EQ(TagErrorBatch(QStringLiteral("first"), &host, output, 7),
              QStringLiteral("<eb1>first</eb1>"));
    // The second call gets number 2, and the line feed inside the batch becomes a carriage return.
    // The host lists the tagged text with the number passed in, here 9.
    EXPECT_EQ(TagErrorBatch(QStringLiteral("a\nb"), &host, output, 9),
              QStringLiteral("<eb2>a\rb</eb2>"));
    EXPECT_EQ(host.errorBatches,
              (std::vector<std::pair<QString, int>>{{QStringLiteral("<eb1>first</eb1>"), 7},
                                                    {QStringLiteral("<eb2>a\rb</eb2>"), 9}}));
}
} // namespace
