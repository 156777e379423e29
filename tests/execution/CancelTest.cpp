// Cancel of a running query in a query window against the throwaway
// PostgreSQL server: a statement that sleeps, a fetch of many rows and a
// second request while the first is pending; and the provider's notices
// gathered in the messages and the exec time shown while a run goes on.
#include "execution/ProviderMessages.h"
#include "platform/ado/Ado.h"
#include "platform/ui/CmdUI.h"
#include "tests/support/ChildFrameStateAccess.h"
#include "tests/support/ExecuteTestSupport.h"
#include "tests/support/PgCluster.h"
#include "tests/support/QueryWindowHost.h"

#include <QRegularExpression>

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
