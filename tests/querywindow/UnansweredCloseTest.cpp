// Closing a query window whose server stopped answering: the window goes at
// once, its rollback and disconnect wait on a thread of their own, and the
// window's thread keeps serving events meanwhile.
#include "app/Resource.h"
#include "explorer/SchemaView.h"
#include "platform/ado/DriverCall.h"
#include "platform/ui/Modal.h"
#include "tests/querywindow/CloseTestSupport.h"
#include "tests/querywindow/CloseTestWindow.h"
#include "tests/support/ChildFrameStateAccess.h"
#include "tests/support/HoldingProxy.h"
#include "tests/support/KeyPress.h"
#include "tests/support/PgCluster.h"

#include <QAction>
#include <QElapsedTimer>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
using closetest::WaitUntil;
using testsupport::SettleEvents;

class UnansweredCloseTest : public closetest::WindowTest
{
};

// The window keeps an open transaction without pending work, whose quiet
// rollback on close is the call the server never answers (the proxy holds
// psqlODBC's ROLLBACK). The proxy hangs up after 20 seconds in any case, so
// a close that waits for the server ends too, late.
TEST_F(UnansweredCloseTest, AWindowWhoseServerStoppedAnsweringClosesAtOnce)
{
    OV_REQUIRE_PG_CLUSTER();
    const testsupport::PgCluster& cluster = testsupport::PgCluster::Shared();
    enum class Way
    {
        Menu,
        Key
    };
    const struct
    {
        const char* name;
        Way way;
    } cases[] = {{"File > Close", Way::Menu}, {"Ctrl+F4", Way::Key}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const QString folder = testsupport::MakeTempFolder("pgheld");
        testsupport::HoldingProxy proxy(folder, cluster.Port(), cluster.ServerSocket(), "ROLLBACK");
        ASSERT_TRUE(proxy.Listening());
        std::atomic<bool> done{false};
        std::atomic<bool> hungUp{false};
        std::thread watchdog(
            [&]
            {
                for (int waited = 0; waited < 20000 && !done; waited += 10)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                hungUp = !done;
                proxy.Hangup();
            });
        auto endWatchdog = qScopeGuard(
            [&]
            {
                done = true;
                watchdog.join();
            });

        CChildFrame* window = OpenWindowConnectingTo(
            cluster.AdoConnectionStringAt(folder));
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(window->BeginTransaction(FALSE));
        ASSERT_TRUE(Run(window, QStringLiteral("SELECT 1")));
        WindowStateOf(*window).m_bTransactionPending = 0;
        WindowStateOf(*window).m_bAutoCommit = 1;
        WindowStateOf(*window).m_pQryView->document()->setModified(false);
        QPointer<CChildFrame> alive(window);

        int ticks = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
        ticker.start(10);
        testsupport::ScopedModalScript noDialog({});
        if (c.way == Way::Menu)
        {
            frame->Commands().UpdateIdleActions();
            QAction* close = frame->Commands().GetAction(res::ID_CLOSE_WINDOW_AND_CONNECTION);
            ASSERT_NE(close, nullptr);
            ASSERT_TRUE(close->isEnabled());
            close->trigger();
        }
        else
            testsupport::PressKey(WindowStateOf(*window).m_pQryView, Qt::Key_F4,
                                  Qt::ControlModifier);
        EXPECT_FALSE(hungUp) << "the close waited for the server";
        // The window object goes once the run's finished threads, parked off
        // the window's thread, are joined: soon, but not within one pass of
        // events on a loaded machine.
        EXPECT_TRUE(WaitUntil(
            [&]
            {
                SettleEvents();
                return alive.isNull();
            },
            3000));

        // The rollback reached the server's socket and waits there, off the
        // window's thread, while the window's timer goes on firing.
        EXPECT_TRUE(WaitUntil([&] { return proxy.Holding(); }, 30000));
        const int before = ticks;
        EXPECT_TRUE(WaitUntil([&] { return ticks >= before + 5; }, 30000));
        EXPECT_TRUE(ADODB::AbandonedDriverCallsRunning());
        EXPECT_FALSE(hungUp) << "the window's thread waited for the server";

        // Once the server goes, the held call fails and the connection is
        // closed and freed on its own thread.
        endWatchdog.dismiss();
        done = true;
        watchdog.join();
        EXPECT_TRUE(ADODB::WaitForAbandonedDriverCalls(30000));
        EXPECT_TRUE(WaitUntil([] { return testsupport::PgSessionCount() == 0; }, 30000));
    }
}
// The explorer reads a folder through a server that stopped answering (the
// proxy holds psqlODBC's catalog query for the tables); closing the window
// by File > Close, or the program by File > Exit, goes at once: the reader is
// given up with the connection, not waited for, and the window's thread
// keeps serving events. The proxy hangs up after 20 seconds in any case, so
// a close that waits for the reader ends too, late.
TEST_F(UnansweredCloseTest, AWindowWhoseExplorerWaitsForASilentServerClosesAtOnce)
{
    OV_REQUIRE_PG_CLUSTER();
    const testsupport::PgCluster& cluster = testsupport::PgCluster::Shared();
    const struct
    {
        const char* name;
        UINT command;
    } cases[] = {{"File > Close", res::ID_CLOSE_WINDOW_AND_CONNECTION},
                 {"File > Exit", res::ID_APP_EXIT}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const QString folder = testsupport::MakeTempFolder("pgheldtree");
        testsupport::HoldingProxy proxy(
            folder, cluster.Port(),
            cluster.ServerSocket(),
            "select relname, nspname, relkind from pg_catalog.pg_class c", false,
            testsupport::HoldingProxy::Holds::AnyMessage);
        ASSERT_TRUE(proxy.Listening());
        std::atomic<bool> done{false};
        std::atomic<bool> hungUp{false};
        std::thread watchdog(
            [&]
            {
                for (int waited = 0; waited < 20000 && !done; waited += 10)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                hungUp = !done;
                proxy.Hangup();
            });
        auto endWatchdog = qScopeGuard(
            [&]
            {
                done = true;
                watchdog.join();
            });

        CChildFrame* window = OpenWindowConnectingTo(
            cluster.AdoConnectionStringAt(folder));
        ASSERT_NE(window, nullptr);
        WindowStateOf(*window).m_pQryView->document()->setModified(false);
        CSchemaView* view = WindowStateOf(*window).m_pSchemaView;
        ASSERT_NE(view, nullptr);
        HTREEITEM tables{};
        for (HTREEITEM h = view->GetChildItem(view->GetRootItem()); h && !tables;
             h = view->GetNextSiblingItem(h))
            if (view->GetItemText(h) == QStringLiteral("Tables"))
                tables = h;
        ASSERT_TRUE(tables);
        QPointer<CChildFrame> alive(window);

        proxy.Arm();
        view->SelectItem(tables);
        testsupport::PressKey(view, Qt::Key_Right, Qt::NoModifier);
        ASSERT_TRUE(view->IsLoading());
        ASSERT_TRUE(WaitUntil([&] { return proxy.Holding(); }, 30000));

        testsupport::ScopedModalScript noDialog({});
        frame->Commands().UpdateIdleActions();
        QAction* command = frame->Commands().GetAction(c.command);
        ASSERT_NE(command, nullptr);
        ASSERT_TRUE(command->isEnabled());
        QElapsedTimer clock;
        clock.start();
        command->trigger();
        const qint64 closing = clock.elapsed();
        EXPECT_FALSE(hungUp) << "the close waited for the server";
        // A closing window waits up to its threads' bound; never for the
        // server's 20 seconds.
        EXPECT_LT(closing, CChildFrame::kThreadStopBoundMs + 2000);
        SettleEvents();
        EXPECT_TRUE(alive.isNull());

        // Once the server goes, the reader's call fails and the connection
        // goes with its last user.
        endWatchdog.dismiss();
        done = true;
        watchdog.join();
        EXPECT_TRUE(ADODB::WaitForAbandonedDriverCalls(30000));
        EXPECT_TRUE(WaitUntil([] { return testsupport::PgSessionCount() == 0; }, 30000));
    }
}
} // namespace
