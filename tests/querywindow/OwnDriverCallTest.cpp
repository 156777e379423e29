// The program's own calls to a window's driver through a server that stops
// answering: the connect's follow-up (the asynchronous probe, the literals,
// the current database and the database list), the catalog selector, the
// user's commit. None of them runs on the window's thread (the driver
// manager's entry points are watched there), the window's events go on
// meanwhile, each ends at its deadline (or at the user's Esc), the
// connection is given up whole and the window says so and closes.
#include "app/Resource.h"
#include "explorer/SchemaView.h"
#include "platform/ado/DriverCall.h"
#include "tests/querywindow/CloseTestSupport.h"
#include "tests/querywindow/CloseTestWindow.h"
#include "tests/support/ChildFrameStateAccess.h"
#include "tests/support/DriverEntryWatch.h"
#include "tests/support/EventLoopWatch.h"
#include "tests/support/HoldingProxy.h"
#include "tests/support/KeyPress.h"
#include "tests/support/PgCluster.h"
#include "tests/support/SilentServer.h"

#include <QAction>
#include <QPointer>
#include <QTimer>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
using closetest::WaitUntil;
using testsupport::SettleEvents;

using testsupport::EventLoopWatch;

// Hangs the proxy up after 20 seconds unless dropped first, so that a wait
// that does not end by itself fails the test late rather than holding it.
class HangUpLate
{
public:
    explicit HangUpLate(testsupport::HoldingProxy& proxy)
        : m_thread(
              [this, &proxy]
              {
                  std::unique_lock guard(m_lock);
                  if (!m_ended.wait_for(guard, std::chrono::seconds(20), [this] { return m_done; }))
                      proxy.Hangup();
              })
    {
    }
    ~HangUpLate()
    {
        {
            std::lock_guard guard(m_lock);
            m_done = true;
        }
        m_ended.notify_all();
        m_thread.join();
    }
    HangUpLate(const HangUpLate&) = delete;
    HangUpLate& operator=(const HangUpLate&) = delete;

private:
    std::mutex m_lock;
    std::condition_variable m_ended;
    bool m_done = false;
    std::thread m_thread;
};

std::string Joined(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += name + " ";
    return text;
}

class OwnDriverCallTest : public closetest::WindowTest
{
protected:
    void SetUp() override
    {
        // Freed memory is filled, so that a read of a connection the driver
        // ended behind a call given up (the server gone, the driver's client
        // library connection freed) follows no pointer that is still good.
        mallopt(M_PERTURB, 0xA5);
        closetest::WindowTest::SetUp();
        ASSERT_TRUE(testsupport::DriverEntryWatchInstalled());
        ADODB::RegisterWindowThread();
        ADODB::TakeDriverEntriesOnWindowThread();
    }

    void TearDown() override
    {
        closetest::WindowTest::TearDown();
        mallopt(M_PERTURB, 0);
    }

    // The ADO string of the test server reached through the proxy's folder,
    // with a login time-out of 2 seconds.
    static QString ThroughProxy(const QString& folder)
    {
        const testsupport::PgCluster& cluster = testsupport::PgCluster::Shared();
        return QStringLiteral("Connect Timeout=2;") + cluster.AdoConnectionStringAt(folder);
    }

    static std::unique_ptr<testsupport::HoldingProxy> Proxy(const QString& folder,
                                                            const QByteArray& held, bool armed)
    {
        const testsupport::PgCluster& cluster = testsupport::PgCluster::Shared();
        return std::make_unique<testsupport::HoldingProxy>(
            folder, cluster.Port(), cluster.ServerSocket(), held, armed,
            testsupport::HoldingProxy::Holds::AnyMessage);
    }

    // Closes the window by File > Close, as the user would; true when it
    // went.
    bool CloseByMenu(CChildFrame* window)
    {
        QPointer<CChildFrame> alive(window);
        testsupport::ScopedModalScript noDialog({});
        window->MDIActivate();
        SettleEvents();
        frame->Commands().UpdateIdleActions();
        QAction* close = frame->Commands().GetAction(res::ID_CLOSE_WINDOW_AND_CONNECTION);
        if (!close || !close->isEnabled())
            return false;
        close->trigger();
        SettleEvents();
        return WaitUntil([&] { return alive.isNull(); }, 5000);
    }
};

// A server that completes the login and then says nothing more: whichever
// of the program's own queries after the login it stops at, the connect
// fails at the login time-out (2 seconds) with the program's message, the
// window's events go on meanwhile, and the window, left disconnected,
// closes.
TEST_F(OwnDriverCallTest, AServerSilentAfterTheLoginFailsTheConnectAtTheLoginTimeOut)
{
    OV_REQUIRE_PG_CLUSTER();
    const struct
    {
        const char* name;
        QByteArray held;
    } cases[] = {
        {"the identifier length of the literals", "max_identifier_length"},
        {"the current database", "CURRENT_DATABASE()"},
        {"the list of databases", "FROM pg_catalog.pg_database"},
    };
    const QString told = QStringLiteral("The login time-out of 2 seconds expired before the server "
                                        "answered the program's own queries after the login.");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const QString folder = testsupport::MakeTempFolder("pgown");
        const auto proxy = Proxy(folder, c.held, true);
        ASSERT_TRUE(proxy->Listening());
        const HangUpLate late(*proxy);
        CChildFrame* window = OpenDisconnectedWindow();
        ASSERT_NE(window, nullptr);
        ADODB::TakeDriverEntriesOnWindowThread();

        const EventLoopWatch watch;
        QElapsedTimer clock;
        clock.start();
        BOOL connected = TRUE;
        {
            testsupport::ScopedModalScript answered({IDOK});
            connected = window->Connect(ThroughProxy(folder), std::nullopt, FALSE, FALSE, FALSE);
            ASSERT_EQ(answered.Requests().size(), 1U);
            EXPECT_TRUE(answered.Requests()[0].text.contains(told))
                << answered.Requests()[0].text.toStdString();
        }
        EXPECT_FALSE(connected);
        EXPECT_TRUE(proxy->Holding()) << "the query never came";
        // The connection whose call was given up went with it: the window
        // keeps only a closed one to connect again with.
        const ADODB::ConnectionPtr& kept = WindowStateOf(*window).m_pConnection;
        EXPECT_TRUE(!kept || kept->State() == ADODB::adStateClosed)
            << "the given-up connection stayed the window's";
        // The time-out and a few seconds more.
        EXPECT_LE(clock.elapsed(), 2000 + 5000);
        EXPECT_LT(watch.Longest(), 500) << "the window's thread stopped serving events";
        EXPECT_EQ(ADODB::TakeDriverEntriesOnWindowThread(), std::vector<std::string>())
            << "driver calls on the window's thread";

        EXPECT_TRUE(CloseByMenu(window));
        EXPECT_LT(watch.Longest(), 500);
        EXPECT_EQ(Joined(ADODB::TakeDriverEntriesOnWindowThread()), "");
        proxy->Hangup();
        EXPECT_TRUE(ADODB::WaitForAbandonedDriverCalls(30000));
    }
}

// A server that answers each of the program's own queries after the login
// well within the login time-out, but all of them only after it: the
// queries share the time-out, so the connect fails at it rather than
// lasting as long as the server likes.
TEST_F(OwnDriverCallTest, TheQueriesAfterTheLoginShareTheLoginTimeOut)
{
    OV_REQUIRE_PG_CLUSTER();
    const QString folder = testsupport::MakeTempFolder("pgslow");
    const auto proxy = Proxy(folder, "never sent", false);
    ASSERT_TRUE(proxy->Listening());
    // Three queries of 1.9 seconds each (the asynchronous probe's statement
    // is never sent): 5.7 seconds against a time-out of 2.
    proxy->SlowDown({"max_identifier_length", "CURRENT_DATABASE()", "FROM pg_catalog.pg_database"},
                    1900);
    const HangUpLate late(*proxy);
    CChildFrame* window = OpenDisconnectedWindow();
    ASSERT_NE(window, nullptr);
    ADODB::TakeDriverEntriesOnWindowThread();

    const EventLoopWatch watch;
    QElapsedTimer clock;
    clock.start();
    BOOL connected = TRUE;
    {
        testsupport::ScopedModalScript answered({IDOK});
        connected = window->Connect(ThroughProxy(folder), std::nullopt, FALSE, FALSE, FALSE);
        ASSERT_EQ(answered.Requests().size(), 1U);
        EXPECT_TRUE(answered.Requests()[0].text.contains(
            QStringLiteral("The login time-out of 2 seconds expired before the server answered "
                           "the program's own queries after the login.")))
            << answered.Requests()[0].text.toStdString();
    }
    const qint64 elapsed = clock.elapsed();
    EXPECT_FALSE(connected) << "the queries after the login took " << elapsed << " ms";
    EXPECT_GE(elapsed, 2000);
    // The time-out and the login's own moment: no second query was waited
    // for past it.
    EXPECT_LT(elapsed, 2000 + 1500) << "the connect outlasted the time-out";
    EXPECT_LT(watch.Longest(), 500) << "the window's thread stopped serving events";
    EXPECT_EQ(Joined(ADODB::TakeDriverEntriesOnWindowThread()), "");
    EXPECT_TRUE(CloseByMenu(window));
    proxy->Hangup();
    EXPECT_TRUE(ADODB::WaitForAbandonedDriverCalls(30000));
}

// The probe for asynchronous runs cancels its statement before the
// statement exists, and that cancel is kept: the statement never reaches
// the server, so a server that would never answer it holds nothing and the
// connect completes.
TEST_F(OwnDriverCallTest, TheAsynchronousProbesStatementNeverReachesTheServer)
{
    OV_REQUIRE_PG_CLUSTER();
    const QString folder = testsupport::MakeTempFolder("pgown");
    const auto proxy = Proxy(folder, "SELECT 2*3", true);
    ASSERT_TRUE(proxy->Listening());
    const HangUpLate late(*proxy);
    CChildFrame* window = OpenDisconnectedWindow();
    ASSERT_NE(window, nullptr);
    QElapsedTimer clock;
    clock.start();
    BOOL connected = FALSE;
    {
        testsupport::ScopedModalScript answered({});
        connected = window->Connect(ThroughProxy(folder), std::nullopt, FALSE, FALSE, FALSE);
        EXPECT_TRUE(answered.Requests().empty());
    }
    EXPECT_TRUE(connected);
    EXPECT_FALSE(proxy->Holding()) << "the probe's statement was sent";
    // Well within the login time-out of 2 seconds.
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_TRUE(CloseByMenu(window));
    proxy->Hangup();
    EXPECT_TRUE(ADODB::WaitForAbandonedDriverCalls(30000));
}

// The catalog selector's Refresh through a server that stops answering the
// list of databases: the window waits off its thread, for 2 seconds (the
// login time-out), then gives the connection up, says so and closes.
TEST_F(OwnDriverCallTest, TheSelectorsRefreshGivesTheConnectionUpAtItsDeadline)
{
    OV_REQUIRE_PG_CLUSTER();
    const QString folder = testsupport::MakeTempFolder("pgown");
    const auto proxy = Proxy(folder, "FROM pg_catalog.pg_database", false);
    ASSERT_TRUE(proxy->Listening());
    const HangUpLate late(*proxy);
    CChildFrame* window = OpenConnectedWindow(ThroughProxy(folder));
    ASSERT_NE(window, nullptr);
    CCatalogComboBox& combo = WindowStateOf(*window).m_wndCatalogCombo;
    const int refresh = combo.findText(QStringLiteral("<Refresh>"), Qt::MatchExactly);
    ASSERT_GE(refresh, 0);
    proxy->Arm();
    ADODB::TakeDriverEntriesOnWindowThread();

    const EventLoopWatch watch;
    QElapsedTimer clock;
    clock.start();
    {
        testsupport::ScopedModalScript answered({IDOK});
        combo.setCurrentIndex(refresh);
        emit combo.activated(refresh);
        ASSERT_EQ(answered.Requests().size(), 1U);
        EXPECT_EQ(answered.Requests()[0].text,
                  QStringLiteral("The data source did not answer within 2 seconds. The "
                                 "connection was given up; reconnect to go on."));
    }
    EXPECT_TRUE(proxy->Holding()) << "the list was never asked for";
    EXPECT_LE(clock.elapsed(), 2000 + 5000);
    EXPECT_LT(watch.Longest(), 500) << "the window's thread stopped serving events";
    EXPECT_EQ(WindowStateOf(*window).m_bDisconnected, 1);
    EXPECT_EQ(Joined(ADODB::TakeDriverEntriesOnWindowThread()), "");
    EXPECT_TRUE(CloseByMenu(window));
    EXPECT_EQ(Joined(ADODB::TakeDriverEntriesOnWindowThread()), "");
    proxy->Hangup();
    EXPECT_TRUE(ADODB::WaitForAbandonedDriverCalls(30000));
}

// The user's Commit through a server that never answers it: the window
// waits with its events going and a progress window whose Esc ends the
// wait at once; the connection is given up, the window says so and closes.
TEST_F(OwnDriverCallTest, EscEndsTheWaitForACommitTheServerNeverAnswers)
{
    OV_REQUIRE_PG_CLUSTER();
    const QString folder = testsupport::MakeTempFolder("pgown");
    const auto proxy = Proxy(folder, "COMMIT", false);
    ASSERT_TRUE(proxy->Listening());
    const HangUpLate late(*proxy);
    WriteProfileInt("Options\\New Connections\\Transactions", "Auto Commit", 0);
    CChildFrame* window = OpenConnectedWindow(ThroughProxy(folder));
    WriteProfileInt("Options\\New Connections\\Transactions", "Auto Commit", 1);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(WindowStateOf(*window).m_bAutoCommit, 0);
    ASSERT_TRUE(Run(window, QStringLiteral("SELECT 1")));
    WindowStateOf(*window).m_bTransactionPending = 1;
    // The object explorer shown, as the user has it.
    if (!WindowStateOf(*window).m_bObjectExplorerVisible)
        window->OnToggleObjectExplorer();
    ASSERT_EQ(WindowStateOf(*window).m_bObjectExplorerVisible, 1);
    proxy->Arm();
    ADODB::TakeDriverEntriesOnWindowThread();

    // Esc to the progress window as soon as it shows.
    int escapes = 0;
    QTimer escape;
    QObject::connect(&escape, &QTimer::timeout,
                     [&escapes]
                     {
                         for (QWidget* widget : QApplication::topLevelWidgets())
                             if (widget->objectName() == QStringLiteral("ConnectProgress") &&
                                 widget->isVisible())
                             {
                                 ++escapes;
                                 testsupport::PressKey(widget, Qt::Key_Escape, Qt::NoModifier);
                             }
                     });
    escape.start(20);
    const EventLoopWatch watch;
    QElapsedTimer clock;
    clock.start();
    {
        testsupport::ScopedModalScript answered({IDOK});
        frame->Commands().UpdateIdleActions();
        QAction* commit = frame->Commands().GetAction(ID_COMMIT_TRANSACTION);
        ASSERT_NE(commit, nullptr);
        ASSERT_TRUE(commit->isEnabled());
        commit->trigger();
        ASSERT_EQ(answered.Requests().size(), 1U);
        // The server may still carry the commit out: the user is told how
        // to find out.
        EXPECT_EQ(answered.Requests()[0].text,
                  QStringLiteral("The wait for the data source was canceled. The connection was "
                                 "given up; reconnect to go on. Whether the commit was carried "
                                 "out is not known: reconnect and check whether the changes are "
                                 "there."));
    }
    escape.stop();
    EXPECT_EQ(escapes, 1);
    EXPECT_TRUE(proxy->Holding()) << "the commit never came";
    EXPECT_LE(clock.elapsed(), 5000);
    EXPECT_LT(watch.Longest(), 500) << "the window's thread stopped serving events";
    EXPECT_EQ(WindowStateOf(*window).m_bDisconnected, 1);
    // Its object explorer went with the connection, as at Disconnect: no
    // folder of it reads the closed connection.
    EXPECT_EQ(WindowStateOf(*window).m_bObjectExplorerVisible, 0);
    EXPECT_FALSE(WindowStateOf(*window).m_pSchemaView->isVisible());
    EXPECT_EQ(Joined(ADODB::TakeDriverEntriesOnWindowThread()), "");
    EXPECT_TRUE(CloseByMenu(window));
    proxy->Hangup();
    EXPECT_TRUE(ADODB::WaitForAbandonedDriverCalls(30000));
}
} // namespace

namespace
{
// A reconnect with the window's own string is bounded by the login time-out
// that string was opened with: its own "Connect Timeout=2" here, which the
// string the window keeps no longer holds, where the window's option says
// 70 seconds. Whether F9 (Reconnect) asks for it or the catalog selector's
// switch of database (a PostgreSQL window reconnects for it), a server
// silent after the login fails it at 2 seconds with the program's message;
// the window's events go on meanwhile and it closes.
TEST_F(OwnDriverCallTest, AReconnectEndsAtTheLoginTimeOutTheWindowConnectedWith)
{
    OV_REQUIRE_PG_CLUSTER();
    ASSERT_NE(testsupport::PgScalar(QStringLiteral("SELECT count(*) FROM pg_database WHERE "
                                                   "datname = 'postgres'")),
              QStringLiteral("0"));
    const QString told = QStringLiteral("The login time-out of 2 seconds expired before the server "
                                        "answered the program's own queries after the login.");
    enum class Way
    {
        Reconnect,
        CatalogSwitch
    };
    const struct
    {
        const char* name;
        Way way;
    } cases[] = {
        {"F9", Way::Reconnect},
        {"the catalog selector's switch", Way::CatalogSwitch},
    };
    frame->m_bDisplayDisconnectPrompt = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const QString folder = testsupport::MakeTempFolder("pgown");
        const auto proxy = Proxy(folder, "FROM pg_catalog.pg_database", false);
        ASSERT_TRUE(proxy->Listening());
        const HangUpLate late(*proxy);
        CChildFrame* window = OpenConnectedWindow(ThroughProxy(folder));
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(WindowStateOf(*window).m_nLoginTimeout, 70);
        if (c.way == Way::Reconnect)
        {
            window->MDIActivate();
            SettleEvents();
            frame->Commands().UpdateIdleActions();
            QAction* disconnect = frame->Commands().GetAction(ID_DISCONNECT);
            ASSERT_NE(disconnect, nullptr);
            ASSERT_TRUE(disconnect->isEnabled());
            disconnect->trigger();
            SettleEvents();
            ASSERT_EQ(WindowStateOf(*window).m_bDisconnected, 1);
        }
        proxy->Arm();
        ADODB::TakeDriverEntriesOnWindowThread();

        const EventLoopWatch watch;
        QElapsedTimer clock;
        clock.start();
        {
            testsupport::ScopedModalScript answered({IDOK, IDOK});
            if (c.way == Way::Reconnect)
            {
                frame->Commands().UpdateIdleActions();
                QAction* reconnect = frame->Commands().GetAction(ID_RECONNECT);
                ASSERT_NE(reconnect, nullptr);
                ASSERT_TRUE(reconnect->isEnabled());
                reconnect->trigger();
            }
            else
            {
                CCatalogComboBox& combo = WindowStateOf(*window).m_wndCatalogCombo;
                const int other = combo.findText(QStringLiteral("postgres"), Qt::MatchExactly);
                ASSERT_GE(other, 0);
                combo.setCurrentIndex(other);
                emit combo.activated(other);
            }
            SettleEvents();
            ASSERT_GE(answered.Requests().size(), 1U);
            EXPECT_TRUE(answered.Requests()[0].text.contains(told))
                << answered.Requests()[0].text.toStdString();
        }
        EXPECT_TRUE(proxy->Holding()) << "the list of databases was never asked for";
        // The time-out and a few seconds more, well below the option's 70
        // seconds and the proxy's 20.
        EXPECT_LE(clock.elapsed(), 2000 + 5000);
        EXPECT_LT(watch.Longest(), 500) << "the window's thread stopped serving events";
        EXPECT_EQ(WindowStateOf(*window).m_nConnectionState == 1 &&
                      !WindowStateOf(*window).m_bDisconnected,
                  false);
        EXPECT_EQ(Joined(ADODB::TakeDriverEntriesOnWindowThread()), "");
        EXPECT_TRUE(CloseByMenu(window));
        proxy->Hangup();
        EXPECT_TRUE(ADODB::WaitForAbandonedDriverCalls(30000));
    }
}
} // namespace

namespace
{
// A server that accepts and then says nothing, reached by two addresses
// (libpq gives each of them the whole login time-out), named in a string
// the user typed (as with -c): the new window's connect ends at the login
// time-out, 3 seconds, with the program's message, and is not tried again
// (which would wait as long once more); the windows' events go on
// meanwhile and no window is left.
TEST_F(OwnDriverCallTest, ASilentServerEndsAWindowsConnectAtTheLoginTimeOut)
{
    const testsupport::SilentServer server;
    ASSERT_NE(server.Port(), 0);
    const QString told = QStringLiteral("The login time-out of 3 seconds expired before the server "
                                        "completed the login.");
    const QString connection =
        QStringLiteral(
            "Provider=MSDASQL;Connect Timeout=3;Extended Properties=\"Driver={PostgreSQL "
            "Unicode};Servername=127.0.0.1,127.0.0.1;Port=%1;Database=db;Username=u\"")
            .arg(server.Port());
    const std::size_t windows = frame->m_queryWindows.size();
    const EventLoopWatch watch;
    QElapsedTimer clock;
    clock.start();
    {
        testsupport::ScopedModalScript answered({IDCANCEL});
        app.m_bConnectionStringAsTyped = true;
        frame->CreateQueryWindow(connection);
        app.m_bConnectionStringAsTyped = false;
        SettleEvents();
        ASSERT_EQ(answered.Requests().size(), 1U);
        EXPECT_TRUE(answered.Requests()[0].text.contains(told))
            << answered.Requests()[0].text.toStdString();
    }
    // The time-out and a little more; two tries would take 6 seconds.
    EXPECT_LT(clock.elapsed(), 3000 + 2000);
    EXPECT_LT(watch.Longest(), 500) << "the window's thread stopped serving events";
    EXPECT_EQ(frame->m_queryWindows.size(), windows);
}
} // namespace

namespace
{
// F9 (Reconnect) through a server that takes the connection and never
// answers the login: the reconnect ends at the login time-out (4 seconds)
// and is not tried again, which would wait as long once more; the window
// stays disconnected and its events go on meanwhile.
TEST_F(OwnDriverCallTest, AReconnectWhoseLoginIsNeverAnsweredEndsAtTheLoginTimeOut)
{
    OV_REQUIRE_PG_CLUSTER();
    const testsupport::PgCluster& cluster = testsupport::PgCluster::Shared();
    const QString folder = testsupport::MakeTempFolder("pglogin");
    const auto proxy =
        Proxy(folder, QByteArray("database", 9) + cluster.Database().toUtf8(), false);
    ASSERT_TRUE(proxy->Listening());
    const HangUpLate late(*proxy);
    QString connection = ThroughProxy(folder);
    connection.replace(QStringLiteral("Connect Timeout=2"), QStringLiteral("Connect Timeout=4"));
    CChildFrame* window = OpenConnectedWindow(connection);
    ASSERT_NE(window, nullptr);
    window->MDIActivate();
    SettleEvents();
    frame->Commands().UpdateIdleActions();
    QAction* disconnect = frame->Commands().GetAction(ID_DISCONNECT);
    ASSERT_NE(disconnect, nullptr);
    disconnect->trigger();
    SettleEvents();
    ASSERT_EQ(WindowStateOf(*window).m_bDisconnected, 1);
    proxy->Arm();

    const EventLoopWatch watch;
    QElapsedTimer clock;
    clock.start();
    {
        testsupport::ScopedModalScript answered({IDCANCEL});
        frame->Commands().UpdateIdleActions();
        QAction* reconnect = frame->Commands().GetAction(ID_RECONNECT);
        ASSERT_NE(reconnect, nullptr);
        ASSERT_TRUE(reconnect->isEnabled());
        reconnect->trigger();
        SettleEvents();
        EXPECT_EQ(answered.Requests().size(), 1U);
    }
    EXPECT_TRUE(proxy->Holding()) << "the login never came";
    // The time-out and a little more; a second try would take 8 seconds.
    EXPECT_LT(clock.elapsed(), 4000 + 2500);
    EXPECT_LT(watch.Longest(), 500) << "the window's thread stopped serving events";
    EXPECT_EQ(WindowStateOf(*window).m_bDisconnected, 1);
    EXPECT_TRUE(CloseByMenu(window));
    proxy->Hangup();
    EXPECT_TRUE(ADODB::WaitForAbandonedDriverCalls(30000));
}
} // namespace
