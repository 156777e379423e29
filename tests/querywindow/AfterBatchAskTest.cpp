// The program's own question after a batch (which database is current now)
// is asked by the batch's worker, not on the window's thread: a server that
// holds that question's answer leaves the window answering timers and keys,
// and an answer that never comes changes nothing but the catalog selector.
#include "editor/QryView.h"
#include "platform/ui/Document.h"
#include "platform/ui/Modal.h"
#include "tests/querywindow/CloseTestSupport.h"
#include "tests/querywindow/CloseTestWindow.h"
#include "tests/support/ChildFrameStateAccess.h"
#include "tests/support/HoldingProxy.h"
#include "tests/support/KeyPress.h"
#include "tests/support/PgCluster.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
using closetest::WaitUntil;
using testsupport::SettleEvents;

class AfterBatchAskTest : public closetest::WindowTest
{
};

// The proxy passes everything until armed after the connect, then holds
// psqlODBC's statement that carries SELECT CURRENT_DATABASE(), the question
// a PostgreSQL window asks after each batch. It hangs up after 20 seconds
// in any case, so a window thread that waits for the answer comes back, late.
TEST_F(AfterBatchAskTest, AServerHoldingTheQuestionAfterABatchNeverHoldsTheWindow)
{
    OV_REQUIRE_PG_CLUSTER();
    const testsupport::PgCluster& cluster = testsupport::PgCluster::Shared();
    const QString folder = testsupport::MakeTempFolder("pgask");
    testsupport::HoldingProxy proxy(
        folder, cluster.Port(),
        cluster.ServerSocket(),
        "SELECT CURRENT_DATABASE();", false, testsupport::HoldingProxy::Holds::AnyMessage);
    ASSERT_TRUE(proxy.Listening());

    CChildFrame* window = OpenWindowConnectingTo(
        cluster.AdoConnectionStringAt(folder));
    ASSERT_NE(window, nullptr);
    // The window follows the current database after every batch.
    ASSERT_TRUE(WindowStateOf(*window).m_bCatalogSelectorEnabled);
    ASSERT_TRUE(WindowStateOf(*window).m_bCatalogFromProperty);
    const QString catalog = WindowStateOf(*window).m_strCurrentCatalog;
    ASSERT_EQ(catalog, cluster.Database());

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

    // The window's thread, timed by a 10 ms timer: its longest gap.
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 longest = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout,
                     [&]
                     {
                         const qint64 now = clock.elapsed();
                         longest = std::max(longest, now - last);
                         last = now;
                     });

    CQryView* view = WindowStateOf(*window).m_pQryView;
    view->setPlainText(QStringLiteral("SELECT 1"));
    frame->activateWindow();
    view->setFocus();
    SettleEvents();
    proxy.Arm();
    last = clock.elapsed();
    ticker.start(10);
    testsupport::PressKey(view, Qt::Key_F5, Qt::NoModifier);
    ASSERT_TRUE(WaitUntil([&] { return proxy.Holding(); }, 30000))
        << "the question after the batch never came";
    // The window goes on: its timer fires, and a key pressed in the editor
    // moves the caret at once.
    const qint64 heldAt = clock.elapsed();
    EXPECT_TRUE(WaitUntil([&] { return clock.elapsed() - heldAt > 1000; }, 30000));
    EXPECT_TRUE(WindowStateOf(*window).m_bRunning) << "the run ended without the answer";
    view->GetRichEditCtrl().SetSel(-1, -1);
    testsupport::PressKey(view, Qt::Key_Home, Qt::NoModifier);
    EXPECT_EQ(view->textCursor().position(), 0);
    EXPECT_FALSE(hungUp) << "the window's thread waited for the server";
    EXPECT_LT(longest, 500) << "the window's thread stopped for " << longest << " ms";

    // Once the server goes, the question fails: the run ends and the
    // window keeps the database it showed.
    endWatchdog.dismiss();
    done = true;
    watchdog.join();
    EXPECT_TRUE(WaitForEnd(window, 30000));
    EXPECT_EQ(WindowStateOf(*window).m_strCurrentCatalog, catalog);
    ticker.stop();
    window->GetActiveDocument()->SetModifiedFlag(FALSE);
}
} // namespace
