// Cancel of a running query in a query window against the throwaway
// PostgreSQL server: a statement that sleeps, a fetch of many rows and a
// second request while the first is pending; and the provider's notices
// gathered in the messages and the exec time shown while a run goes on.
#include "execution/ProviderMessages.h"
#include "platform/ado/Ado.h"
#include "platform/ui/CmdUI.h"
#include "tests/support/ChildFrameStateAccess.h"
#include "tests/support/ExecuteTestSupport.h"
#include "tests/support/MariaDbServer.h"
#include "tests/support/PgCluster.h"
#include "tests/support/QueryWindowHost.h"

#include <QPointer>
#include <QRegularExpression>
#include <QTimer>

namespace
{
using testsupport::SettleEvents;
using testsupport::WindowMessages;

void Pump(int ms)
{
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
}

class CancelTest : public testsupport::QueryWindowHost
{
protected:
    CChildFrame* OpenPgWindow()
    {
        return OpenConnectedWindow(testsupport::PgAdoConnectionString(), false);
    }

    // Watches the run closely, without settling afterwards.
    static bool WaitForEnd(CChildFrame* window, int timeoutMs)
    {
        QElapsedTimer timer;
        timer.start();
        while (WindowStateOf(*window).m_bRunning && timer.elapsed() < timeoutMs)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        return !WindowStateOf(*window).m_bRunning;
    }
};

TEST_F(CancelTest, CancelEndsARunningStatementOrAFetchWithinHalfASecond)
{
    OV_REQUIRE_PG_CLUSTER();
    CChildFrame* window = OpenPgWindow();
    ASSERT_NE(window, nullptr);
    struct Case
    {
        const char* name;
        const char* sql;
        int runBeforeCancelMs;
    } cases[] = {
        {"statement executing", "SELECT pg_sleep(30)", 500},
        {"rows being fetched", "SELECT g, repeat('x', 40) FROM generate_series(1, 20000000) AS g",
         1500},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        WindowStateOf(*window).m_pQryView->setPlainText(QString::fromLatin1(c.sql));
        window->OnExecuteQuery();
        Pump(c.runBeforeCancelMs);
        ASSERT_TRUE(WindowStateOf(*window).m_bRunning) << WindowMessages(window).toStdString();
        ASSERT_TRUE(IsCommandEnabled(window, ID_CANCEL_QUERY));

        QElapsedTimer timer;
        timer.start();
        EXPECT_TRUE(window->CancelQuery());
        EXPECT_EQ(WindowStateOf(*window).m_strStatusText,
                  QStringLiteral("Attempting to cancel query batch..."));
        // A second request is refused while the first is pending.
        EXPECT_FALSE(IsCommandEnabled(window, ID_CANCEL_QUERY));
        EXPECT_FALSE(window->CancelQuery());
        ASSERT_TRUE(WaitForEnd(window, 5000));
        EXPECT_LT(timer.elapsed(), 500);
        SettleEvents();
        EXPECT_EQ(WindowStateOf(*window).m_strStatusText, QStringLiteral("Query batch canceled"));
        EXPECT_FALSE(WindowMessages(window).contains(QStringLiteral("<eb")))
            << WindowMessages(window).toStdString();
        EXPECT_FALSE(WindowStateOf(*window).m_bCancelRequested);
        EXPECT_FALSE(WindowStateOf(*window).m_bStop);
        EXPECT_FALSE(IsCommandEnabled(window, ID_CANCEL_QUERY));
    }
}

TEST_F(CancelTest, CancelOfAnIdleWindowRequestsNothing)
{
    OV_REQUIRE_PG_CLUSTER();
    CChildFrame* window = OpenPgWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->CancelQuery());
    EXPECT_FALSE(WindowStateOf(*window).m_bCancelRequested);
    EXPECT_FALSE(WindowStateOf(*window).m_bStop);
    EXPECT_FALSE(IsCommandEnabled(window, ID_CANCEL_QUERY));
}

TEST_F(CancelTest, EscInTheEditorCancelsTheRunningQuery)
{
    OV_REQUIRE_PG_CLUSTER();
    CChildFrame* window = OpenPgWindow();
    ASSERT_NE(window, nullptr);
    WindowStateOf(*window).m_pQryView->setPlainText(QStringLiteral("SELECT pg_sleep(30)"));
    window->OnExecuteQuery();
    Pump(300);
    ASSERT_TRUE(WindowStateOf(*window).m_bRunning);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(WindowStateOf(*window).m_pQryView, &press);
    EXPECT_TRUE(WindowStateOf(*window).m_bCancelRequested);
    ASSERT_TRUE(WaitForEnd(window, 5000));
    SettleEvents();
    EXPECT_EQ(WindowStateOf(*window).m_strStatusText, QStringLiteral("Query batch canceled"));
}

// MariaDB's driver keeps its connection's lock after a cancel that comes
// while a later statement of a multi-statement batch runs. Esc cancels the
// batch (once); the next run in the window does not wait for that lock on
// the window's thread: it ends within the login time-out (3 seconds here),
// saying the connection was given up, or with its answer; the window's event
// loop turns throughout, and the window still closes.
TEST_F(CancelTest, AMariaDbBatchCancelledInALaterStatementLeavesTheWindowLive)
{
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
        CChildFrame* window = OpenDisconnectedWindow();
        ASSERT_NE(window, nullptr);
        {
            // The driver's option for multi-statement batches, as a user
            // types it.
            frame->SetConnectionStringAsTyped(true);
            testsupport::ScopedModalScript noDialog({});
            ASSERT_TRUE(window->Connect(
                QStringLiteral("Provider=MSDASQL;Connect Timeout=3;Extended Properties=\"%1;"
                               "OPTION=67108864\"")
                    .arg(server.ConnectionString()),
                std::nullopt, FALSE, FALSE, FALSE));
            WindowStateOf(*window).m_bDisconnected = 0;
            SettleEvents();
        }
        QPointer<CChildFrame> alive(window);
        QElapsedTimer sinceTick;
        sinceTick.start();
        qint64 longestGap = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout,
                         [&]
                         {
                             longestGap = std::max(longestGap, sinceTick.elapsed());
                             sinceTick.restart();
                         });
        ticker.start(10);

        WindowStateOf(*window).m_pQryView->setPlainText(c.batch);
        window->OnExecuteQuery();
        Pump(2000);
        ASSERT_TRUE(WindowStateOf(*window).m_bRunning) << WindowMessages(window).toStdString();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(WindowStateOf(*window).m_pQryView, &press);
        ASSERT_TRUE(WaitForEnd(window, 20000)) << "the cancelled batch never ended";
        SettleEvents();
        // Ended by the cancel, or given up at its bound (the login time-out
        // of 3 seconds) when the driver kept its lock.
        EXPECT_TRUE(WindowStateOf(*window).m_strStatusText.startsWith(
            QStringLiteral("Query batch canceled")))
            << WindowStateOf(*window).m_strStatusText.toStdString();

        WindowStateOf(*window).m_pQryView->setPlainText(QStringLiteral("select database() as d"));
        window->OnExecuteQuery();
        ASSERT_TRUE(WaitForEnd(window, 20000)) << "the next run never ended";
        SettleEvents();
        const QString told = WindowMessages(window);
        EXPECT_TRUE(told.contains(QStringLiteral("The connection was given up")) ||
                    !WindowStateOf(*window).m_bBatchFailed)
            << told.toStdString();

        window->DestroyWindow();
        SettleEvents();
        // Gone, or hidden until a thread still inside the driver ends.
        EXPECT_TRUE(alive.isNull() || !alive->isVisible());
        ticker.stop();
        // The window's thread never waited for the driver: a freeze would
        // last for ever, so the bound leaves room for a busy machine.
        EXPECT_LT(longestGap, 2000);
    }
}

TEST_F(CancelTest, NoticesOfTheConnectionAreGatheredInTheMessages)
{
    OV_REQUIRE_PG_CLUSTER();
    CChildFrame* window = OpenPgWindow();
    ASSERT_NE(window, nullptr);
    ADODB::ThreadScope adoThread;
    WindowStateOf(*window).m_pConnection->Execute(QStringLiteral(
        "DO $$ BEGIN RAISE NOTICE 'first notice'; RAISE NOTICE 'second notice'; END $$"));
    {
        CWindowLock lock(*window);
        WindowStateOf(*window).m_strMessages.clear();
    }
    WindowStateOf(*window).m_bBatchHasMessages = 0;
    AppendProviderMessages(WindowStateOf(*window).m_pConnection, window);
    const QString messages = WindowMessages(window);
    EXPECT_TRUE(messages.contains(QStringLiteral("first notice"))) << messages.toStdString();
    EXPECT_TRUE(messages.contains(QStringLiteral("second notice"))) << messages.toStdString();
    EXPECT_FALSE(messages.startsWith(QLatin1Char('['))) << messages.toStdString();
    EXPECT_EQ(WindowStateOf(*window).m_bBatchHasMessages, 1);
}
} // namespace

namespace
{
TEST_F(CancelTest, ARunShowsItsNoticesAndItsExecTimeWhileItRuns)
{
    OV_REQUIRE_PG_CLUSTER();
    // The run waits for a lock another session holds, so it is still
    // running when its first second is shown however slow the machine is,
    // and ends when the test lets it.
    auto holder = std::make_shared<ADODB::Connection>();
    holder->Open(testsupport::PgAdoConnectionString());
    holder->Execute(QStringLiteral("SELECT pg_advisory_lock(4711)"));
    CChildFrame* window = OpenPgWindow();
    ASSERT_NE(window, nullptr);
    WindowStateOf(*window).m_bMsAccuracy = 0;
    WindowStateOf(*window).m_pQryView->setPlainText(QStringLiteral(
        "DO $$ BEGIN RAISE NOTICE 'run notice'; PERFORM pg_advisory_lock(4711); END $$"));
    window->OnExecuteQuery();
    ASSERT_TRUE(WindowStateOf(*window).m_bRunning);
    // Whole seconds of the run so far, one or more.
    const QRegularExpression someSeconds(QStringLiteral("^Exec time: 00:00:(0[1-9]|[1-5]\\d)$"));
    QElapsedTimer waited;
    waited.start();
    while (WindowStateOf(*window).m_bRunning &&
           !someSeconds.match(WindowStateOf(*window).m_strExecTime).hasMatch() &&
           waited.elapsed() < 30000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_TRUE(WindowStateOf(*window).m_bRunning);
    EXPECT_TRUE(someSeconds.match(WindowStateOf(*window).m_strExecTime).hasMatch())
        << WindowStateOf(*window).m_strExecTime.toStdString();
    holder->Execute(QStringLiteral("SELECT pg_advisory_unlock(4711)"));
    ASSERT_TRUE(WaitForEnd(window, 30000));
    SettleEvents();
    const QString messages = WindowMessages(window);
    EXPECT_TRUE(messages.contains(QStringLiteral("run notice"))) << messages.toStdString();
    EXPECT_FALSE(messages.contains(QStringLiteral("[unixODBC]"))) << messages.toStdString();
    EXPECT_EQ(WindowStateOf(*window).m_strStatusText,
              QStringLiteral("Query batch completed with messages"));
    // The whole run's time, one second or more.
    EXPECT_TRUE(someSeconds.match(WindowStateOf(*window).m_strExecTime).hasMatch())
        << WindowStateOf(*window).m_strExecTime.toStdString();
    EXPECT_EQ(WindowStateOf(*window).m_nTimer, 0);
}
} // namespace
