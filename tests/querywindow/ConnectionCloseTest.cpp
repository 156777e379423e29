// A closing window's connection ends on a closer thread: the window goes at
// once, the server's session still ends, and the program's exit waits for
// such closes.
#include "app/Resource.h"
#include "platform/ado/Connection.h"
#include "tests/querywindow/CloseTestSupport.h"
#include "tests/querywindow/CloseTestWindow.h"
#include "tests/support/ChildFrameStateAccess.h"
#include "tests/support/PgCluster.h"

#include <QAction>
#include <QPointer>
#include <QScopeGuard>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace
{
using closetest::WaitUntil;
using testsupport::PgSessionCount;
using testsupport::SettleEvents;

// Holds every close handed to a closer thread until released, and tells on
// which thread it ran.
class HeldCloses
{
public:
    // Runs on the thread that does the close. It notes its arrival under the lock, then waits; the
    // wait gives the lock up, so Entered, Thread and Release can be called meanwhile. The limit of
    // 120 seconds keeps a test that never releases from hanging for good.
    void Gate()
    {
        std::unique_lock guard(m_lock);
        m_entered = true;
        m_thread = std::this_thread::get_id();
        m_changed.wait_for(guard, std::chrono::seconds(120), [this] { return m_released; });
    }
    bool Entered()
    {
        std::lock_guard guard(m_lock);
        return m_entered;
    }
    std::thread::id Thread()
    {
        std::lock_guard guard(m_lock);
        return m_thread;
    }
    void Release()
    {
        std::lock_guard guard(m_lock);
        // Stays set, so a close that reaches the gate after this passes straight through.
        m_released = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_entered = false;
    bool m_released = false;
    std::thread::id m_thread;
};

class ConnectionCloseTest : public closetest::WindowTest
{
protected:
    // Also runs after a failed assertion, so it must free a close still held at either kind of
    // gate. The gate is removed first so that later closes are not held, then both ways of waiting
    // are ended, and the closes are waited for before the base class takes the window's
    // surroundings down.
    void TearDown() override
    {
        ADODB::detail::SetCloseOffThreadGate({});
        held->Release();
        givenUp = true;
        // The exit test's gate looks at givenUp only when woken, so the flag is set before this
        // call.
        ADODB::detail::WakeCloseWaiters();
        ADODB::WaitForClosesOffThread(120000);
        closetest::WindowTest::TearDown();
    }

    void HoldCloses()
    {
        // The gate shares ownership of the held closes, so a closer thread can still use them
        // whatever becomes of the fixture.
        ADODB::detail::SetCloseOffThreadGate([held = held] { held->Gate(); });
    }

    // Triggers the command's menu item or toolbar button (one action) as
    // the user does.
    bool Trigger(UINT id)
    {
        // Brings the enabled state up to date, since a disabled action ignores trigger() without a
        // word.
        frame->Commands().UpdateIdleActions();
        QAction* action = frame->Commands().GetAction(id);
        EXPECT_NE(action, nullptr);
        if (!action)
            return false;
        EXPECT_TRUE(action->isEnabled());
        if (!action->isEnabled())
            return false;
        action->trigger();
        return true;
    }

    std::shared_ptr<HeldCloses> held = std::make_shared<HeldCloses>();
    // Atomic because the test thread writes it while a closer thread reads it.
    std::atomic<bool> givenUp{false};
};

TEST_F(ConnectionCloseTest, FileCloseRemovesTheWindowAtOnceWhileItsSessionEndsOnACloserThread)
{
    OV_REQUIRE_PG_CLUSTER();
    CChildFrame* window = OpenWindowConnectingTo(testsupport::PgWindowConnectionString());
    ASSERT_NE(window, nullptr);
    // The count leaves out the asking session, so 1 is the window's own.
    ASSERT_EQ(PgSessionCount(), 1);
    // Turns null when the window is destroyed, so its end can be seen without touching it.
    QPointer<CChildFrame> alive(window);
    testsupport::ScopedModalScript noDialog({});
    HoldCloses();

    ASSERT_TRUE(Trigger(res::ID_CLOSE_WINDOW_AND_CONNECTION));
    ASSERT_TRUE(WaitUntil([this] { return held->Entered(); }, 30000));
    SettleEvents();
    // The window is gone while its connection is still closing elsewhere.
    EXPECT_TRUE(alive.isNull());
    EXPECT_FALSE(Listed(frame, window));
    EXPECT_NE(held->Thread(), std::this_thread::get_id());
    // The close is still held at the gate, so the server must still count the session.
    EXPECT_EQ(PgSessionCount(), 1);

    held->Release();
    // Polled, because the release only lets the closer thread go on; the server drops the session
    // some time later.
    EXPECT_TRUE(WaitUntil([] { return PgSessionCount() == 0; }, 30000));
    EXPECT_TRUE(ADODB::WaitForClosesOffThread(30000));
}

TEST_F(ConnectionCloseTest, DisconnectLeavesTheWindowAtOnceAndTheSessionEndsAndReconnectWorks)
{
    OV_REQUIRE_PG_CLUSTER();
    CChildFrame* window = OpenWindowConnectingTo(testsupport::PgWindowConnectionString());
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(PgSessionCount(), 1);
    frame->m_bDisplayDisconnectPrompt = 0;
    testsupport::ScopedModalScript noDialog({});
    HoldCloses();

    ASSERT_TRUE(Trigger(ID_DISCONNECT));
    ASSERT_TRUE(WaitUntil([this] { return held->Entered(); }, 30000));
    // The window already shows itself disconnected while the close is held, so it did not wait for
    // the server.
    EXPECT_EQ(WindowStateOf(*window).m_nConnectionState, 0);
    EXPECT_FALSE(WindowStateOf(*window).m_pConnection);
    EXPECT_EQ(WindowStateOf(*window).m_strStatusText, QStringLiteral("Disconnected"));
    EXPECT_NE(held->Thread(), std::this_thread::get_id());
    EXPECT_EQ(PgSessionCount(), 1);

    held->Release();
    EXPECT_TRUE(WaitUntil([] { return PgSessionCount() == 0; }, 30000));
    // Starts from 0 sessions, so the 1 counted afterwards is the new connection and not a leftover
    // of the old one.
    ASSERT_TRUE(window->Reconnect(FALSE, FALSE, FALSE));
    EXPECT_EQ(WindowStateOf(*window).m_nConnectionState, 1);
    EXPECT_EQ(PgSessionCount(), 1);
}

TEST_F(ConnectionCloseTest, AnExitRightAfterACloseWaitsForTheSessionToEnd)
{
    OV_REQUIRE_PG_CLUSTER();
    CChildFrame* window = OpenWindowConnectingTo(testsupport::PgWindowConnectionString());
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(PgSessionCount(), 1);
    QPointer<CChildFrame> alive(window);
    testsupport::ScopedModalScript noDialog({});
    // Each close goes on only once the exit waits for it.
    ADODB::detail::SetCloseOffThreadGate(
        [this]
        { ADODB::detail::WaitForWaiterOnCloses(120000, [this] { return givenUp.load(); }); });

    ASSERT_TRUE(Trigger(res::ID_CLOSE_WINDOW_AND_CONNECTION));
    SettleEvents();
    ASSERT_TRUE(alive.isNull());
    // Shows that a close is still pending, without which the exit would have nothing to wait for.
    ASSERT_TRUE(ADODB::ClosesOffThreadRunning());

    app.ExitInstance();
    EXPECT_FALSE(ADODB::ClosesOffThreadRunning());
    // Asked once, without polling: the session must have ended by the time ExitInstance returns.
    EXPECT_EQ(PgSessionCount(), 0);
}
} // namespace
