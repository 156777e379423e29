// Work on every query window at once: the window states over the main
// frame's list, Commit All and Rollback All (a refused commit stops the walk
// at its window), the commit question before Reconnect All and Disconnect
// All, which windows each of them touches and in what order, their update
// handlers, Close All's one question about pending work and its closing
// from the active window, and the messages a connect collected reaching the
// messages pane.
#include "common/CommandIds.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/Document.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Modal.h"
#include "results/ResultView.h"
#include "tests/querywindow/TransactionTestSupport.h"
#include "tests/support/ChildFrameStateAccess.h"
#include "tests/support/MenuText.h"

#include <QMdiSubWindow>
#include <QMenu>

#include <algorithm>
#include <list>
#include <vector>

namespace
{
using testsupport::SettleEvents;
using transtest::Exec;
using transtest::kDeferredKeyTables;
using transtest::kOrphanRow;
using transtest::PgDsnLess;
using transtest::QueryWindowFixture;

// The seven selectors of AnyQueryWindowInState, as bits.
enum StateBit : unsigned
{
    // Each state has a bit of its own, so a case can join several with |. All seven together make
    // 127, the mask the first test uses for its complements.
    Running = 1,
    Pending = 2,
    FindInFiles = 4,
    Disconnected = 8,
    Iconic = 16,
    Canceled = 32,
    Connected = 64
};
// The single states, for trying one selector at a time. A state added to StateBit also has to be
// added here, in AnyIn and in the mask 127.
constexpr StateBit kAllStates[] = {Running, Pending,  FindInFiles, Disconnected,
                                   Iconic,  Canceled, Connected};

// Unpacks a bit mask into the seven positional flags of AnyQueryWindowInState. The flags follow
// the order of StateBit, and swapping two of them would still compile, so keep both orders in
// step.
BOOL AnyIn(CMainFrame* frame, unsigned states)
{
    return AnyQueryWindowInState(frame, (states & Running) != 0, (states & Pending) != 0,
                                 (states & FindInFiles) != 0, (states & Disconnected) != 0,
                                 (states & Iconic) != 0, (states & Canceled) != 0,
                                 (states & Connected) != 0);
}

// The members a window's states are read from, set for a case and put back
// afterwards so the window closes as it was.
struct WindowState
{
    // The defaults describe a connected window that is idle and has no work, so a case written as
    // {} means just that and other cases name only what differs.
    int bRunning = 0;
    BYTE bDisconnected = 0;
    // Stands for four members of the window at once; WindowStateScope spreads it over them.
    bool bPending = false;
    int bFindInFilesMode = 0;
    const char* statusText = "";
    bool bIconic = false;
};

// Puts a WindowState on a window for the length of a scope. The three transaction settings go back
// to their saved values, while the other members go back to zero or empty. It therefore suits a
// window that was idle, connected and without a status text before.
class WindowStateScope
{
public:
    // The initialisers read the three transaction settings before the body overwrites them; saving
    // them any later would keep the case's values instead.
    WindowStateScope(CChildFrame* window, const WindowState& state)
        : m_window(window), m_bAutoCommit(WindowStateOf(*window).m_bAutoCommit),
          m_bInTransaction(WindowStateOf(*window).m_bInTransaction),
          m_bTransactionsSupported(WindowStateOf(*window).m_bTransactionsSupported)
    {
        WindowStateOf(*window).m_bRunning = state.bRunning;
        WindowStateOf(*window).m_bDisconnected = state.bDisconnected;
        WindowStateOf(*window).m_bFindInFilesMode = state.bFindInFilesMode;
        WindowStateOf(*window).m_strStatusText = QString::fromLatin1(state.statusText);
        if (state.bPending)
        {
            // Pending work is made up from the members alone, with no statement run: autocommit
            // off, transactions supported, a transaction open and work in it. The window was
            // opened with autocommit on, so the pending flag by itself would not describe a window
            // that can hold work.
            WindowStateOf(*window).m_bAutoCommit = 0;
            WindowStateOf(*window).m_bTransactionsSupported = 1;
            WindowStateOf(*window).m_bInTransaction = 1;
            WindowStateOf(*window).m_bTransactionPending = 1;
        }
        if (state.bIconic)
            window->GetMDISubWindow()->showMinimized();
    }

    ~WindowStateScope()
    {
        // These members are reset, not restored, because the constructor saved no earlier value
        // for them.
        WindowStateOf(*m_window).m_bRunning = 0;
        WindowStateOf(*m_window).m_bDisconnected = 0;
        WindowStateOf(*m_window).m_bFindInFilesMode = 0;
        WindowStateOf(*m_window).m_strStatusText.clear();
        WindowStateOf(*m_window).m_bAutoCommit = m_bAutoCommit;
        WindowStateOf(*m_window).m_bInTransaction = m_bInTransaction;
        WindowStateOf(*m_window).m_bTransactionsSupported = m_bTransactionsSupported;
        // Cleared so that the window does not carry made-up work into the next case or into its
        // closing.
        WindowStateOf(*m_window).m_bTransactionPending = 0;
        // Asks the window itself whether it is minimised, so a window that was never minimised is
        // left as it is.
        if (m_window->IsIconic())
            m_window->MDIRestore();
    }

private:
    CChildFrame* m_window;
    int m_bAutoCommit;
    int m_bInTransaction;
    int m_bTransactionsSupported;
};

// Answers every modal request with answer and notes, at each request, what
// probe says about the windows then.
class ProbingAnswerer
{
public:
    // Installs the answerer and keeps the one it replaces, which the destructor puts back. The
    // probe runs while the request is still waiting for its answer, so it reports the windows in
    // the middle of the command under test, a moment that checks made afterwards cannot see.
    ProbingAnswerer(int answer, std::function<QString()> probe)
    {
        m_previous = ui::SetModalAnswerer(
            [this, answer, probe](const ui::ModalRequest& request)
            {
                m_kinds.push_back(request.kind);
                m_probes.push_back(probe());
                return answer;
            });
    }
    ~ProbingAnswerer() { ui::SetModalAnswerer(m_previous); }
    // The installed lambda holds this object's address, and a copy would put the previous answerer
    // back a second time, so copying is ruled out.
    ProbingAnswerer(const ProbingAnswerer&) = delete;
    ProbingAnswerer& operator=(const ProbingAnswerer&) = delete;

    // The two vectors grow together: entry i of m_probes was taken at the request whose kind is
    // entry i of m_kinds.
    std::vector<QString> m_kinds;
    std::vector<QString> m_probes;

private:
    ui::ModalAnswerer m_previous;
};

// Reads the text from the pane's control and not from m_strMessages, so a test sees what is shown
// even where the two differ.
QString MessagesText(CChildFrame* window)
{
    return WindowStateOf(*window).m_pResultView->GetRichEditCtrl().GetWindowText();
}

class AllWindowsTest : public QueryWindowFixture
{
protected:
    // Counts a table's rows through a connection string of its own, outside the windows' sessions.
    // PostgreSQL does not show uncommitted rows to another session, so work still pending in a
    // window counts as 0. The count comes back as text.
    static QString Rows(const QString& table)
    {
        return Observe(PgDsnLess(), QStringLiteral("SELECT count(*) FROM ") + table);
    }

    // The window's flag, its pointer and the connection's own state all have to agree. The pointer
    // is tested before State() is called through it.
    static bool IsOpen(CChildFrame* window)
    {
        return !WindowStateOf(*window).m_bDisconnected && WindowStateOf(*window).m_pConnection &&
               WindowStateOf(*window).m_pConnection->State() == ADODB::adStateOpen;
    }

    // Null when the active frame is not a query window, so a comparison with an expected window
    // then fails plainly.
    CChildFrame* Active() const { return dynamic_cast<CChildFrame*>(frame->GetActiveFrame()); }

    // Cleanup between the cases of a loop, not the Close All command. It walks a copy of the list,
    // so the loop stays valid when a destroyed window leaves m_queryWindows, and it drops the
    // pending flag first so that no window goes down marked as having work.
    void CloseAll()
    {
        for (CChildFrame* window : std::list<CChildFrame*>(frame->m_queryWindows))
        {
            WindowStateOf(*window).m_bTransactionPending = 0;
            window->DestroyWindow();
        }
        SettleEvents();
    }
};

// Each case puts a state on both windows, then asks for the seven states singly and in two
// combinations. The combinations show that the selectors are joined by "or": one match is enough,
// and states that are absent add nothing.
TEST_F(AllWindowsTest, AnyQueryWindowInStateFindsAWindowInAnySelectedState)
{
    CChildFrame* first = OpenWindow(QStringLiteral("DSN=OvTrans"), true);
    CChildFrame* second = OpenWindow(QStringLiteral("DSN=OvTrans"), true);
    ASSERT_TRUE(first && second);
    struct Case
    {
        const char* name;
        WindowState first;
        WindowState second;
        unsigned found; // the single states in which some window is
    };
    // The texts are matched regardless of case but not loosely: "Find in file" lacks the final s
    // and must not count as Find in Files. Two rows also show one state hiding another: running
    // hides pending work, and so does being disconnected.
    const Case cases[] = {
        {"both connected and idle", {}, {}, Connected},
        {"second runs", {}, {.bRunning = 1}, Running | Connected},
        {"running with pending work counts as running only",
         {},
         {.bRunning = 1, .bPending = true},
         Running | Connected},
        {"first has pending work", {.bPending = true}, {}, Pending | Connected},
        {"pending work of a disconnected window is no pending transaction",
         {.bDisconnected = 1, .bPending = true},
         {.bDisconnected = 1},
         Disconnected},
        {"one disconnected", {.bDisconnected = 1}, {}, Disconnected | Connected},
        {"find in files mode", {}, {.bFindInFilesMode = 1}, FindInFiles | Connected},
        {"find in files by its status text, any case",
         {.statusText = "FIND IN FILES completed"},
         {},
         FindInFiles | Connected},
        {"canceled by the status text, any case",
         {},
         {.statusText = "query batch CANCELED."},
         Canceled | Connected},
        {"a status text that only resembles",
         {.statusText = "Query batch completed"},
         {.statusText = "Find in file"},
         Connected},
        {"minimised", {}, {.bIconic = true}, Iconic | Connected},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Both scopes end with the loop's body, so the next case starts again from two idle,
        // connected windows.
        WindowStateScope firstScope(first, c.first);
        WindowStateScope secondScope(second, c.second);
        for (StateBit state : kAllStates)
            EXPECT_EQ(AnyIn(frame, state), (c.found & state) != 0) << "state bit " << state;
        // The complement within the seven bits. For Running | Connected, found is 65, so absent is
        // 62, and asking for those five states together must find nothing.
        const unsigned absent = ~c.found & 127U;
        EXPECT_FALSE(AnyIn(frame, absent)) << "all absent states at once";
        // c.found & (0U - c.found) keeps the lowest set bit. With found 65 that is 1, Running, so
        // the mask is 62 | 1 = 63, and the one present state must be enough among five absent
        // ones.
        EXPECT_TRUE(AnyIn(frame, absent | (c.found & (0U - c.found))))
            << "an absent selection with one present state";
    }

    // Null entries are passed over; a null frame has no windows.
    frame->m_queryWindows.push_front(nullptr);
    // The null entry stands at the front, so the walk has to get past it to reach the connected
    // windows.
    EXPECT_TRUE(AnyIn(frame, Connected));
    EXPECT_FALSE(AnyIn(frame, Running));
    // Taken out again so that nothing else that walks the list meets the null.
    frame->m_queryWindows.pop_front();
    EXPECT_FALSE(AnyIn(nullptr, 127U));
}

// Sets the running flags and the application's connection counter by hand and reads the state of
// both commands. Reconnect All needs no window to be running; Disconnect All also needs the
// counter to be above zero.
TEST_F(AllWindowsTest, ReconnectAllAndDisconnectAllAreOfferedWhileNoWindowRuns)
{
    CChildFrame* first = OpenWindow(QStringLiteral("DSN=OvTrans"), true);
    CChildFrame* second = OpenWindow(QStringLiteral("DSN=OvTrans"), true);
    ASSERT_TRUE(first && second);
    struct Case
    {
        int firstRunning;
        int secondRunning;
        int openConnections;
        BOOL reconnectAll;
        BOOL disconnectAll;
    };
    // In the second case the counter is 0 although both windows were opened with a connection:
    // Disconnect All follows the counter, not the windows.
    const Case cases[] = {
        {0, 0, 2, TRUE, TRUE},   {0, 0, 0, TRUE, FALSE},  {1, 0, 2, FALSE, FALSE},
        {0, 1, 2, FALSE, FALSE}, {0, 1, 0, FALSE, FALSE},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "running " << c.firstRunning << c.secondRunning
                                        << ", open " << c.openConnections);
        WindowStateOf(*first).m_bRunning = c.firstRunning;
        WindowStateOf(*second).m_bRunning = c.secondRunning;
        app.m_nOpenConnections = c.openConnections;
        // Both windows are asked, since a run in one of them has to disable the commands in the
        // other too.
        for (CChildFrame* window : {first, second})
        {
            EXPECT_EQ(IsCommandEnabled(window, ID_RECONNECT_ALL), c.reconnectAll);
            EXPECT_EQ(IsCommandEnabled(window, ID_DISCONNECT_ALL), c.disconnectAll);
        }
    }
    WindowStateOf(*first).m_bRunning = 0;
    WindowStateOf(*second).m_bRunning = 0;
}

// Two windows without autocommit each hold work when EndAllTransactions runs. The orphan row is
// accepted when it is inserted and refused at the commit, where the foreign key is checked, so the
// refusal comes in the middle of the walk.
TEST_F(AllWindowsTest, CommitAllStopsAtTheWindowWhoseCommitIsRefused)
{
    OV_REQUIRE_PG_CLUSTER();
    struct Case
    {
        const char* name;
        QString firstWork;
        QString secondWork;
        BOOL commit;
        // How many message boxes the walk may raise: one for a refused commit, otherwise none.
        size_t boxes;
        const char* parentRows;
        int failing; // index of the window left active, -1: none failed
        // Looks at the second window alone. It stays 1 both when the walk stopped before reaching
        // that window and when its own commit was refused.
        int secondPendingAfter;
    };
    const QString parent1 = QStringLiteral("INSERT INTO parent VALUES (1)");
    const QString parent2 = QStringLiteral("INSERT INTO parent VALUES (2)");
    // When the first commit is refused, the second window's good row stays uncommitted and the
    // count is 0. When the second is refused, the first window's row is already committed and
    // stays, so the count is 1: Commit All does not undo what it has done.
    const Case cases[] = {
        {"both commit", parent1, parent2, TRUE, 0, "2", -1, 0},
        {"both roll back", parent1, parent2, FALSE, 0, "0", -1, 0},
        {"first refused: second untouched", kOrphanRow, parent2, TRUE, 1, "0", 0, 1},
        {"second refused: first committed", parent1, kOrphanRow, TRUE, 1, "1", 1, 1},
        {"a rollback is never refused", kOrphanRow, parent2, FALSE, 0, "0", -1, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The expected counts start from an empty parent table and the cases insert the same keys
        // again, so the tables are set up anew each time.
        Exec(PgDsnLess(), kDeferredKeyTables);
        CChildFrame* windows[] = {OpenWindow(PgDsnLess(), false), OpenWindow(PgDsnLess(), false)};
        ASSERT_TRUE(windows[0] && windows[1]);
        RunWork(windows[0], c.firstWork);
        RunWork(windows[1], c.secondWork);
        // The refusing window is brought forward from behind the other.
        windows[c.failing == 0 ? 1 : 0]->MDIActivate();

        std::vector<int> answers(c.boxes, IDOK);
        testsupport::ScopedModalScript script(answers);
        frame->EndAllTransactions(c.commit);
        ASSERT_EQ(script.Requests().size(), c.boxes);
        for (const ui::ModalRequest& request : script.Requests())
            EXPECT_TRUE(request.text.contains(QStringLiteral("foreign key")))
                << request.text.toStdString();
        EXPECT_EQ(Rows(QStringLiteral("parent")), QString::fromLatin1(c.parentRows));
        EXPECT_EQ(WindowStateOf(*windows[1]).m_bTransactionPending, c.secondPendingAfter);
        if (c.failing >= 0)
        {
            // Checked only after a refusal; without one, the test makes no claim about which
            // window is active.
            EXPECT_EQ(Active(), windows[c.failing]);
        }
        // Both windows are inside a transaction whatever the outcome, so m_bInTransaction does not
        // tell whether there is work to commit; m_bTransactionPending does.
        for (CChildFrame* window : windows)
            EXPECT_EQ(WindowStateOf(*window).m_bInTransaction, 1);
        CloseAll();
    }
}

// The handlers are called on a window with autocommit on, while the work belongs to the other
// window. The rollback comes first: its count of 0 and the disabled Commit All show that nothing
// is left before the second insert enables the command again.
TEST_F(AllWindowsTest, CommitAllAndRollbackAllCommandsEndTheWorkOfOtherWindows)
{
    OV_REQUIRE_PG_CLUSTER();
    Exec(PgDsnLess(), kDeferredKeyTables);
    CChildFrame* idle = OpenWindow(PgDsnLess(), true);
    CChildFrame* busy = OpenWindow(PgDsnLess(), false);
    ASSERT_TRUE(idle && busy);
    testsupport::ScopedModalScript noDialog({});
    RunWork(busy, QStringLiteral("INSERT INTO parent VALUES (1)"));
    idle->OnRollbackAll();
    EXPECT_EQ(Rows(QStringLiteral("parent")), QStringLiteral("0"));
    EXPECT_FALSE(IsCommandEnabled(idle, ID_COMMIT_ALL));
    RunWork(busy, QStringLiteral("INSERT INTO parent VALUES (2)"));
    EXPECT_TRUE(IsCommandEnabled(idle, ID_COMMIT_ALL));
    idle->OnCommitAll();
    EXPECT_EQ(Rows(QStringLiteral("parent")), QStringLiteral("1"));
    EXPECT_EQ(WindowStateOf(*busy).m_bTransactionPending, 0);
    EXPECT_TRUE(noDialog.Requests().empty());
}

// Rolling back and cancelling both leave 0 rows for another session to see. What tells them apart
// is that after Cancel the window still has its pending transaction and both connections are open.
TEST_F(AllWindowsTest, DisconnectAllAsksOnceAboutPendingWorkAndCancelKeepsEverything)
{
    OV_REQUIRE_PG_CLUSTER();
    struct Case
    {
        const char* name;
        int answer;
        const char* parentRows;
        bool disconnected;
    };
    const Case cases[] = {
        {"yes commits, then disconnects", IDYES, "1", true},
        {"no rolls back, then disconnects", IDNO, "0", true},
        {"cancel leaves work and connections", IDCANCEL, "0", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Exec(PgDsnLess(), kDeferredKeyTables);
        CChildFrame* plain = OpenWindow(PgDsnLess(), true);
        CChildFrame* working = OpenWindow(PgDsnLess(), false);
        ASSERT_TRUE(plain && working);
        RunWork(working, QStringLiteral("INSERT INTO parent VALUES (1)"));
        // The window without work is in front, so the question can only be due to the work in the
        // window behind it.
        plain->MDIActivate();

        testsupport::ScopedModalScript script({c.answer});
        frame->ReconnectOrDisconnectAll(FALSE);
        // Has to hold before the checks below index the first request.
        ASSERT_EQ(script.Requests().size(), 1U);
        EXPECT_EQ(script.Requests()[0].text, frame->m_strCommitPrompt);
        EXPECT_EQ(script.Requests()[0].type,
                  static_cast<unsigned>(MB_YESNOCANCEL | MB_ICONQUESTION));
        EXPECT_EQ(Rows(QStringLiteral("parent")), QString::fromLatin1(c.parentRows));
        EXPECT_EQ(working->HasPendingTransaction(), !c.disconnected);
        for (CChildFrame* window : {plain, working})
            EXPECT_EQ(IsOpen(window), !c.disconnected);
        CloseAll();
    }
}

// One window for each outcome: an idle one that is disconnected, a running one that is passed
// over, and one disconnected beforehand that stays so. The run is only a flag here, set around the
// command and cleared again before the windows close.
TEST_F(AllWindowsTest, DisconnectAllDisconnectsOnlyConnectedIdleWindows)
{
    CChildFrame* idle = OpenWindow(QStringLiteral("DSN=OvTrans"), true);
    CChildFrame* running = OpenWindow(QStringLiteral("DSN=OvTrans"), true);
    CChildFrame* earlier = OpenWindow(QStringLiteral("DSN=OvTrans"), true);
    ASSERT_TRUE(idle && running && earlier);
    ASSERT_TRUE(earlier->Disconnect(TRUE));
    WindowStateOf(*running).m_bRunning = 1;
    {
        testsupport::ScopedModalScript noDialog({});
        frame->ReconnectOrDisconnectAll(FALSE);
        EXPECT_TRUE(noDialog.Requests().empty());
    }
    WindowStateOf(*running).m_bRunning = 0;
    EXPECT_FALSE(IsOpen(idle));
    EXPECT_EQ(WindowStateOf(*idle).m_strStatusText, QStringLiteral("Disconnected"));
    EXPECT_TRUE(IsOpen(running));
    EXPECT_FALSE(IsOpen(earlier));
    // Three windows were opened; the earlier Disconnect leaves two connections and the idle
    // window's leaves one. A window already disconnected must not lower the count again.
    EXPECT_EQ(app.m_nOpenConnections, 1);
}

TEST_F(AllWindowsTest, ReconnectAllReconnectsWindowsWithAStringBeforeAskingForTheOthers)
{
    OV_REQUIRE_PG_CLUSTER();
    CChildFrame* connected = OpenWindow(PgDsnLess(), true);
    CChildFrame* dropped = OpenWindow(PgDsnLess(), true);
    CChildFrame* unknown = nullptr;
    {
        testsupport::ScopedModalScript noDialog({});
        // Created with empty strings, so there is nothing to reconnect it with; the script around
        // it shows up any dialog raised by the creation itself.
        unknown = frame->CreateQueryWindow(QString(), QString(), QString(), TRUE);
        SettleEvents();
    }
    ASSERT_TRUE(connected && dropped && unknown);
    ASSERT_TRUE(dropped->Disconnect(TRUE));
    ASSERT_TRUE(WindowStateOf(*unknown).m_strConnectionString.isEmpty());
    // pg_backend_pid() names the server process behind a session. Comparing it before and after
    // tells a new session from a connection that was merely left open, which IsOpen cannot do.
    const QString pidBefore =
        ADODB::ValueToText(WindowStateOf(*connected)
                               .m_pConnection->Execute(QStringLiteral("SELECT pg_backend_pid()"))
                               ->Collect(_variant_t(0L)));

    // The window without a string is asked for last: its provider's dialog
    // comes only once the others are connected. Cancel leaves it
    // disconnected and brings it forward.
    ProbingAnswerer answerer(
        IDCANCEL,
        [&] { return QStringLiteral("%1%2").arg(IsOpen(connected)).arg(IsOpen(dropped)); });
    // Another window is put in front first, so finding the unknown window active at the end is the
    // command's doing.
    connected->MDIActivate();
    frame->ReconnectOrDisconnectAll(TRUE);
    ASSERT_EQ(answerer.m_kinds.size(), 1U);
    EXPECT_EQ(answerer.m_kinds[0], QStringLiteral("DataLinkProperties"));
    // One digit for each window, connected and then dropped: "11" means both were already open
    // when the dialog appeared, while "10" would mean the dropped one was still waiting.
    EXPECT_EQ(answerer.m_probes[0], QStringLiteral("11"));
    EXPECT_TRUE(IsOpen(connected));
    EXPECT_TRUE(IsOpen(dropped));
    EXPECT_FALSE(IsOpen(unknown));
    EXPECT_EQ(Active(), unknown);
    EXPECT_EQ(app.m_nOpenConnections, 2);
    const QString pidAfter =
        ADODB::ValueToText(WindowStateOf(*connected)
                               .m_pConnection->Execute(QStringLiteral("SELECT pg_backend_pid()"))
                               ->Collect(_variant_t(0L)));
    EXPECT_NE(pidAfter, pidBefore) << "a connected window gets a new session";
}

// Puts an earlier text in the pane, sets the pending connect messages and calls
// ShowPendingConnectMessages. Pending text replaces the earlier one; an empty one leaves it alone.
TEST_F(AllWindowsTest, PendingConnectMessagesBecomeTheMessagesPaneOnce)
{
    CChildFrame* window = OpenWindow(QStringLiteral("DSN=OvTrans"), true);
    ASSERT_NE(window, nullptr);
    struct Case
    {
        const char* name;
        const char* pending;
        const char* earlierMessages;
        const char* shown; // the pane's text afterwards
    };
    const Case cases[] = {
        {"messages replace what the pane showed", "server says hello", "old run output",
         "server says hello"},
        {"nothing pending leaves the pane alone", "", "old run output", "old run output"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        {
            // The messages are written under the window's lock, and the block ends it before the
            // pane is shown.
            CWindowLock lock(*window);
            WindowStateOf(*window).m_strMessages = QString::fromLatin1(c.earlierMessages);
        }
        WindowStateOf(*window).m_nMessagesSelStart = WindowStateOf(*window).m_nMessagesSelEnd = -1;
        window->ShowMessagesPane();
        WindowStateOf(*window).m_strConnectMessages = QString::fromLatin1(c.pending);
        window->ShowPendingConnectMessages();
        EXPECT_EQ(MessagesText(window), QString::fromLatin1(c.shown));
        // Emptied once shown, so a second call would find nothing pending and leave the pane as it
        // is.
        EXPECT_TRUE(WindowStateOf(*window).m_strConnectMessages.isEmpty());
        EXPECT_TRUE(WindowStateOf(*window).m_bOutputVisible);
        if (*c.pending)
        {
            // Starts from -1 so that the zeros checked below must have come from GetSel: the caret
            // is at the top of the new text with nothing selected.
            long start = -1;
            long end = -1;
            WindowStateOf(*window).m_pResultView->GetRichEditCtrl().GetSel(start, end);
            EXPECT_EQ(start, 0);
            EXPECT_EQ(end, 0);
        }
    }
}

// A window without autocommit on SQLite, whose driver has only the
// SERIALIZABLE level, asks for that one: its connects, at creation and at
// Reconnect All, bring no message, and the pane keeps what a run wrote.
// (How pending connect messages reach the pane is the test above.)
TEST_F(AllWindowsTest, ConnectsWithoutAutocommitOnSqliteBringNoMessageAtCreationOrReconnectAll)
{
    CChildFrame* window = OpenWindow(QStringLiteral("DSN=OvTrans"), false);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(WindowStateOf(*window).m_bAutoCommit, 0);
    EXPECT_TRUE(WindowStateOf(*window).m_strConnectMessages.isEmpty());
    EXPECT_EQ(MessagesText(window).toStdString(), "");

    {
        // Gives the pane a text that a connect message would replace, as the test above shows, so
        // finding it unchanged after Reconnect All means that no message came.
        CWindowLock lock(*window);
        WindowStateOf(*window).m_strMessages = QStringLiteral("output of a run");
    }
    window->ShowMessagesPane();
    testsupport::ScopedModalScript noDialog({});
    frame->ReconnectOrDisconnectAll(TRUE);
    EXPECT_TRUE(noDialog.Requests().empty());
    ASSERT_TRUE(IsOpen(window));
    EXPECT_EQ(WindowStateOf(*window).m_bAutoCommit, 0);
    // The reconnected window is inside a transaction again, as a window without autocommit has to
    // be.
    EXPECT_EQ(WindowStateOf(*window).m_bInTransaction, 1);
    EXPECT_EQ(MessagesText(window).toStdString(), "output of a run");
    EXPECT_TRUE(WindowStateOf(*window).m_strConnectMessages.isEmpty());
    EXPECT_FALSE(WindowStateOf(*window).m_strStatusText.contains(QStringLiteral("messages")))
        << WindowStateOf(*window).m_strStatusText.toStdString();
}

} // namespace

// Window > Close All with work pending in two windows: one question for
// all of them, whose answer commits or rolls back at once, as a second
// connection sees; then the windows close from the active one, each with
// its own questions, until one refuses: Cancel in the changed window's
// save question keeps it and the window not reached yet.
TEST_F(AllWindowsTest, CloseAllEndsThePendingWorkAtOnceThenClosesFromTheActiveWindowUntilOneRefuses)
{
    OV_REQUIRE_PG_CLUSTER();
    struct Case
    {
        const char* name;
        // Answers in the order of the questions: the commit question first, then the changed
        // window's save question. Cancelling the first means the second is not asked, so that case
        // has one answer.
        std::vector<int> answers;
        const char* parentRows;
        size_t nWindowsLeft;
        bool bWorkPendingLeft;
    };
    // In the third case the second window closes, the changed one is kept by Cancel and the first
    // is not reached, so 2 are left. Both rows are committed all the same, because the work was
    // ended before any window closed.
    const Case cases[] = {
        {"yes commits every window's work", {IDYES, IDNO}, "2", 0, false},
        {"no rolls it back", {IDNO, IDNO}, "0", 0, false},
        {"cancel to the save question keeps that window and the one not reached",
         {IDYES, IDCANCEL},
         "2",
         2,
         false},
        {"cancel to the commit question keeps everything", {IDCANCEL}, "0", 3, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Exec(PgDsnLess(), kDeferredKeyTables);
        CChildFrame* first = OpenWindow(PgDsnLess(), false);
        // Has autocommit on and no work, only a changed document, so it adds a save question
        // without adding pending work.
        CChildFrame* changed = OpenWindow(PgDsnLess(), true);
        CChildFrame* second = OpenWindow(PgDsnLess(), false);
        ASSERT_TRUE(first && changed && second);
        RunWork(first, QStringLiteral("INSERT INTO parent VALUES (1)"));
        RunWork(second, QStringLiteral("INSERT INTO parent VALUES (2)"));
        changed->GetActiveDocument()->SetModifiedFlag(TRUE);
        // The windows are reached from the active one back to the first.
        for (CChildFrame* window : {first, changed, second})
            window->MDIActivate();
        SettleEvents();

        {
            testsupport::ScopedModalScript script(c.answers);
            QMenu* window = frame->GetFrameMenu(QStringLiteral("&Window"));
            ASSERT_NE(window, nullptr);
            // Brings the items' enabled state up to date, since a disabled QAction ignores
            // trigger().
            frame->Commands().UpdateMenu(window);
            QAction* closeAll = testsupport::FindCommandItem(window, res::ID_CLOSE_ALL);
            ASSERT_NE(closeAll, nullptr);
            closeAll->trigger();
            SettleEvents();
            ASSERT_EQ(script.Requests().size(), c.answers.size());
            EXPECT_EQ(script.Requests()[0].text, frame->m_strCommitPrompt);
            if (c.answers.size() > 1)
            {
                EXPECT_TRUE(script.Requests()[1].text.startsWith(QStringLiteral("Save changes")));
            }
        }
        EXPECT_EQ(Rows(QStringLiteral("parent")), QString::fromLatin1(c.parentRows));
        ASSERT_EQ(frame->m_queryWindows.size(), c.nWindowsLeft);
        if (c.nWindowsLeft > 0)
        {
            const std::list<CChildFrame*>& left = frame->m_queryWindows;
            EXPECT_NE(std::find(left.begin(), left.end(), first), left.end());
            EXPECT_NE(std::find(left.begin(), left.end(), changed), left.end());
            // The first window is still open in both cases that leave windows. Its work is gone
            // after the yes and still pending after the cancelled commit question.
            EXPECT_EQ(first->HasPendingTransaction(), c.bWorkPendingLeft);
            // Cleared for the cleanup, when the script that answered save questions has ended.
            changed->GetActiveDocument()->SetModifiedFlag(FALSE);
            CloseAll();
        }
    }
}

// Query > Transactions > Commit All from a window without work of its own
// commits the work of every other window, as a second connection sees.
TEST_F(AllWindowsTest, CommitAllFromTheMenuCommitsEveryWindowsWork)
{
    OV_REQUIRE_PG_CLUSTER();
    Exec(PgDsnLess(), kDeferredKeyTables);
    std::vector<CChildFrame*> windows;
    for (int i = 0; i < 4; ++i)
    {
        // The first window alone gets autocommit; it later gives the command and has no work of
        // its own.
        windows.push_back(OpenWindow(PgDsnLess(), i == 0));
        ASSERT_NE(windows.back(), nullptr);
    }
    for (int i = 1; i < 4; ++i)
        RunWork(windows[static_cast<size_t>(i)],
                QStringLiteral("INSERT INTO parent VALUES (%1)").arg(i));
    windows[0]->MDIActivate();
    SettleEvents();
    // Shows that the three inserts are still uncommitted, so the 3 counted later can only come
    // from the command.
    EXPECT_EQ(Rows(QStringLiteral("parent")), QStringLiteral("0"));
    testsupport::ScopedModalScript noDialog({});
    QMenu* query = frame->GetFrameMenu(QStringLiteral("&Query"));
    ASSERT_NE(query, nullptr);
    QAction* commitAll = testsupport::FindCommandItem(query, ID_COMMIT_ALL);
    ASSERT_NE(commitAll, nullptr);
    // The command's item may sit in a submenu, so the submenus are updated before its enabled
    // state is read; findChildren also finds nested ones.
    for (QMenu* sub : query->findChildren<QMenu*>())
        frame->Commands().UpdateMenu(sub);
    ASSERT_TRUE(commitAll->isEnabled());
    commitAll->trigger();
    SettleEvents();
    EXPECT_EQ(Rows(QStringLiteral("parent")), QStringLiteral("3"));
    for (CChildFrame* window : windows)
        EXPECT_FALSE(window->HasPendingTransaction());
    EXPECT_TRUE(noDialog.Requests().empty());
    CloseAll();
}
