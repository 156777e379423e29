// Every command of a query window as a user reaches it: its item in the
// query windows' menu bar, its toolbar button and its key, pressed in each
// pane of the window. Each way runs the command once: a spy at the start of
// the command route counts the handled commands, and the command's own
// effect (a toggle that a second run would undo, a question per run, a new
// window, a row written) shows that nothing ran it a second time. Against
// the SQLite data source of the execution tests' fixture.
#include "common/CommandIds.h"
#include "explorer/SchemaView.h"
#include "platform/ado/Ado.h"
#include "platform/ado/ValueText.h"
#include "platform/ui/CmdTarget.h"
#include "results/ResultView.h"
#include "tests/execution/ExecuteWindowFixture.h"
#include "tests/support/ChildFrameStateAccess.h"

#include <QAction>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>

#include <functional>
#include <map>
#include <optional>
#include <set>

// The step of a real key press that offers the key to the shortcuts of the
// focused window before the widget sees it (as Qt's own test tools do).
extern Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k,
                                                      Qt::KeyboardModifiers mods,
                                                      const QString& text, bool autorep,
                                                      ushort count);

namespace
{
using testsupport::SettleEvents;

const char* const kTransactionSection = "Options\\New Connections\\Transactions";

// Sits at the start of the command route and counts the commands some
// target handled.
class CommandSpy : public CCmdTarget
{
public:
    explicit CommandSpy(CMainFrame* pFrame) : m_pFrame(pFrame) {}

    // Only a CN_COMMAND without handler info is a real run. With handler info the caller merely
    // asks, as in MFC, whether someone would handle the command, and other codes such as the
    // update of an item's state pass through; neither is counted.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override
    {
        // Commands that later features handle are taken here, as their
        // handler will take them.
        if (m_stands.count(nID) && nCode == CN_COMMAND)
        {
            if (!pHandlerInfo)
                ++m_runs[nID];
            // Answered here without asking the frame, so the command's own handler does not run. A
            // query with handler info gets TRUE as well but leaves the count alone.
            return TRUE;
        }
        const BOOL bHandled = m_pFrame->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
        // Counted after the frame has returned, and only if it handled the command; a refused
        // command leaves no entry in the map.
        if (nCode == CN_COMMAND && !pHandlerInfo && bHandled)
            ++m_runs[nID];
        return bHandled;
    }

    // Runs per command since the last clear. Reading it with [] adds a zero entry for a command
    // that did not run, which matters wherever a test also checks the size of the map.
    std::map<UINT, int> m_runs;
    // Commands the spy answers in place of the frame; empty unless a test fills it.
    std::set<UINT> m_stands;

private:
    CMainFrame* m_pFrame;
};

// The item of command nID in menu or its submenus, with the menus that lead
// to it; null when there is none.
QAction* FindCommandItem(QMenu* menu, UINT nID, QList<QMenu*>& path)
{
    // Depth-first search. Each call adds its own menu and takes it off again when the branch holds
    // no match, so on success path lists just the menus from the top one to the item's own, and
    // after a failure it is as the caller passed it.
    path.append(menu);
    for (QAction* action : menu->actions())
    {
        if (CCommandManager::GetCommandId(action) == nID)
            return action;
        if (action->menu())
            if (QAction* found = FindCommandItem(action->menu(), nID, path))
                return found;
    }
    path.removeLast();
    return nullptr;
}

// The order counts: the tests take everything from KeyInEditor on as a key press and everything
// before it as the mouse. A new way has to be placed on the right side of that line.
enum class Way
{
    Menu,
    ToolBar,
    KeyInEditor,
    KeyInExplorer,
    KeyInOutput
};

const char* WayName(Way way)
{
    switch (way)
    {
    case Way::Menu:
        return "menu";
    case Way::ToolBar:
        return "toolbar";
    case Way::KeyInEditor:
        return "key in the editor";
    case Way::KeyInExplorer:
        return "key in the explorer";
    case Way::KeyInOutput:
        return "key in the output";
    }
    return "";
}

class WindowCommandsTest : public testsupport::ExecuteWindowTest
{
protected:
    void TearDown() override
    {
        // The routing function refers to this fixture and its spy, so it is removed before the
        // base class takes the window down. The frame is checked because a failed set-up may have
        // left none.
        if (frame)
            frame->Commands().SetRoutingTarget({});
        ExecuteWindowTest::TearDown();
        // The transaction test opens its window with this setting at 0; it is put back so that
        // later tests start with auto commit on.
        WriteProfileInt(kTransactionSection, "Auto Commit", 1);
    }

    CChildFrame* OpenCommandWindow(bool bAutoCommit)
    {
        // Written before the window is created, so that it opens in the wanted mode: with false
        // the window is already in a transaction when this function returns.
        WriteProfileInt(kTransactionSection, "Auto Commit", bAutoCommit ? 1 : 0);
        frame->m_bDisplayDisconnectPrompt = 0;
        testsupport::ScopedModalScript noDialog({});
        CChildFrame* window = frame->CreateQueryWindow(kDsn);
        SettleEvents();
        // Callers assert on the returned pointer, so a window without an editor counts as no
        // window at all.
        if (!window || !WindowStateOf(*window).m_pQryView)
            return nullptr;
        WindowStateOf(*window).m_bResultsInTextWarning = 0;
        frame->activateWindow();
        WindowStateOf(*window).m_pQryView->setFocus();
        SettleEvents();
        // The spy goes in last, so nothing that happens while the window opens is counted. The
        // routing function fetches the pointer at each call and therefore follows the member if
        // the spy is replaced.
        spy = std::make_unique<CommandSpy>(frame);
        frame->Commands().SetRoutingTarget([this]() -> CCmdTarget* { return spy.get(); });
        return window;
    }

    // Presses a key on the widget with the focus as the user would: the
    // window's shortcuts see it first, then the widget.
    static void Press(QKeyCombination key)
    {
        // Qt reports no focus widget while none of the application's windows is active, which is
        // why OpenCommandWindow activates the frame first.
        QWidget* widget = QApplication::focusWidget();
        ASSERT_NE(widget, nullptr);
        // True means that a shortcut took the key. The widget must not get it as well then, or a
        // key bound in both places would act twice here though not under a real keyboard.
        if (qt_sendShortcutOverrideEvent(widget, 0, key.key(), key.keyboardModifiers(), QString(),
                                         false, 1))
            return;
        QKeyEvent press(QEvent::KeyPress, key.key(), key.keyboardModifiers());
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, key.key(), key.keyboardModifiers());
        QApplication::sendEvent(widget, &release);
    }

    // Runs command nID one way; false (with a failure) when that way is not
    // there or not enabled.
    bool Reach(CChildFrame* window, UINT nID, Way way, std::optional<QKeyCombination> key)
    {
        // A missing item or button ends the call with false. A greyed one records a failure and
        // the call goes on, but Qt ignores trigger and click on something disabled, so the command
        // does not run.
        switch (way)
        {
        case Way::Menu:
        {
            EXPECT_TRUE(frame->IsQueryMenuShown());
            QList<QMenu*> path;
            QAction* item = nullptr;
            // The same path list serves all top menus; this works because FindCommandItem leaves
            // it empty after each menu without a match.
            for (QAction* top : frame->menuBar()->actions())
                if (top->menu() && (item = FindCommandItem(top->menu(), nID, path)))
                    break;
            EXPECT_NE(item, nullptr) << "no menu item";
            if (!item)
                return false;
            // Opens the menus as a user would, from the outermost inwards, so that code which
            // refreshes the items on aboutToShow has run before the item's state is checked.
            for (QMenu* menu : path)
                emit menu->aboutToShow();
            EXPECT_TRUE(item->isEnabled()) << "menu item greyed";
            item->trigger();
            return true;
        }
        case Way::ToolBar:
        {
            // The test does not wait for an idle moment, so the enabled states are brought up to
            // date by hand before the button is looked at.
            frame->Commands().UpdateIdleActions();
            QToolButton* button = WindowStateOf(*window).m_wndToolBar.GetButton(
                WindowStateOf(*window).m_wndToolBar.CommandToIndex(nID));
            EXPECT_NE(button, nullptr) << "no toolbar button";
            if (!button)
                return false;
            EXPECT_TRUE(button->isEnabled()) << "button greyed";
            button->click();
            return true;
        }
        case Way::KeyInEditor:
        case Way::KeyInExplorer:
        case Way::KeyInOutput:
        {
            // The casts give the branches of the conditional a common type, since the panes are of
            // different classes.
            QWidget* pane = way == Way::KeyInEditor
                                ? static_cast<QWidget*>(WindowStateOf(*window).m_pQryView)
                            : way == Way::KeyInExplorer
                                ? static_cast<QWidget*>(WindowStateOf(*window).m_pSchemaView)
                                : WindowStateOf(*window).m_pResultView;
            EXPECT_TRUE(pane->isVisible()) << "pane hidden";
            pane->setFocus();
            SettleEvents();
            // A pane may hand the focus on to a widget inside it, so a focused descendant counts
            // as well.
            EXPECT_TRUE(QApplication::focusWidget() == pane ||
                        pane->isAncestorOf(QApplication::focusWidget()));
            frame->Commands().UpdateIdleActions();
            // key must hold a value here; the callers skip the key ways for commands that have
            // none.
            Press(*key);
            return true;
        }
        }
        return false;
    }

    // Lets the window finish what the command started.
    bool Settle(CChildFrame* window)
    {
        // Events are settled even when the wait fails, and the result is passed on for the caller
        // to judge.
        const bool ended = WaitForEnd(window, 60000);
        SettleEvents();
        return ended;
    }

    // The first value of sql as a connection of its own sees it.
    static QString Observe(const QString& sql)
    {
        try
        {
            // A connection of its own sees only what has been committed, which is how the tests
            // tell a commit from a rollback or from a row still pending in the window.
            auto observer = std::make_shared<ADODB::Connection>();
            observer->Open(kDsn);
            const QString text =
                ADODB::ValueToText(observer->Execute(sql)->Collect(_variant_t(0L)));
            observer->Close();
            return text;
        }
        catch (const _com_error& e)
        {
            // An error comes back as text, and toInt would turn that into 0; callers that need to
            // tell the two apart check for the "error" prefix.
            return QStringLiteral("error: ") + e.Description();
        }
    }

    inline static const QString kDsn = QStringLiteral("DSN=OvExecute");
    ADODB::ThreadScope scope;
    std::unique_ptr<CommandSpy> spy;
};

// A command and the ways to it, with what one run of it changes.
struct CommandCase
{
    const char* name;
    UINT nID;
    bool bOnToolBar;
    std::optional<QKeyCombination> key;
    // Brings the window into a state where the command runs.
    std::function<void(CChildFrame*)> prepare;
    // A number that one run changes by expectedChange; without it, one run
    // asks one question.
    std::function<int(CChildFrame*)> observe;
    // Negative for a toggle that starts switched on: 1 before and 0 after gives -1, while a second
    // run would bring it back to 0. Not used when observe is empty.
    int expectedChange;
    // The key is bound next to its command and runs it without the route
    // (Ctrl+R, the grid keys, F4); its effect still shows a single run.
    bool bKeyBesideRoute = false;
};
} // namespace

TEST_F(WindowCommandsTest, EachCommandRunsOnceFromItsMenuItemButtonAndKeyInEveryPane)
{
    CChildFrame* window = OpenCommandWindow(true);
    ASSERT_NE(window, nullptr);
    // A first run with a result, so that the output pane is there to take the focus for the key
    // presses in it.
    ASSERT_TRUE(Run(window, QStringLiteral("SELECT id FROM t")));
    ASSERT_TRUE(WindowStateOf(*window).m_bOutputVisible);
    ASSERT_TRUE(WindowStateOf(*window).m_bObjectExplorerVisible);

    const QString kCount9 = QStringLiteral("SELECT count(*) FROM t WHERE id = 9");
    auto showGrid = [this](CChildFrame* w)
    {
        ASSERT_TRUE(Run(w, QStringLiteral("SELECT id FROM t")));
        WindowStateOf(*w).m_pQryView->setFocus();
    };
    // Sets only the flags of a pending transaction and turns the prompt on, which makes connection
    // commands ask first. No such transaction was begun, so the flags are taken back after each
    // way.
    auto fakePending = [this](CChildFrame* w)
    {
        frame->m_bDisplayDisconnectPrompt = 1;
        WindowStateOf(*w).m_bAutoCommit = 0;
        WindowStateOf(*w).m_bTransactionsSupported = 1;
        WindowStateOf(*w).m_bInTransaction = 1;
        WindowStateOf(*w).m_bTransactionPending = 1;
    };
    // Three batches give three grids, and going to a fixed one gives every way the same starting
    // point for the step that is measured.
    auto showGrids = [this](CChildFrame* w)
    {
        WindowStateOf(*w).m_strBatchSeparator = QStringLiteral("GO");
        ASSERT_TRUE(Run(w, QStringLiteral("SELECT id FROM t\nGO\nSELECT name FROM t\nGO\n"
                                          "SELECT id, name FROM t")));
        ASSERT_EQ(WindowStateOf(*w).m_gridList.size(), 3u);
        w->GoToGrid(1);
        WindowStateOf(*w).m_pQryView->setFocus();
    };
    auto showErrors = [this](CChildFrame* w)
    {
        WindowStateOf(*w).m_strBatchSeparator = QStringLiteral("GO");
        // With this off, the run goes on after the first failed batch, so all three errors are
        // recorded and there is something to step through.
        WindowStateOf(*w).m_bStopOnFailedBatch = 0;
        ASSERT_TRUE(Run(w, QStringLiteral("SELECT * FROM nosuch1\nGO\nSELECT * FROM nosuch2\nGO\n"
                                          "SELECT * FROM nosuch3")));
        ASSERT_EQ(WindowStateOf(*w).m_errorBatches.size(), 3u);
        WindowStateOf(*w).m_pQryView->setFocus();
    };
    auto errorIndex = [](CChildFrame* w)
    {
        // The position is an iterator, so it is turned into a distance from the start; a position
        // at the end of the three errors gives 3.
        return static_cast<int>(std::distance(WindowStateOf(*w).m_errorBatches.begin(),
                                              WindowStateOf(*w).m_errorBatchPos));
    };
    // Where one step from a fresh run lands, as the frame itself steps.
    showErrors(window);
    const int before = errorIndex(window);
    window->OnNextErrorOrTag();
    const int nextErrorStep = errorIndex(window) - before;
    // The errors are produced again so that the backward step also starts from a fresh run; before
    // is reused because a fresh run is taken to start at the same position. The measured steps
    // then become the expected changes in the table.
    showErrors(window);
    window->OnPreviousErrorOrTag();
    const int previousErrorStep = errorIndex(window) - before;

    // Rows without observe, such as Disconnect, are judged by their single question; the others by
    // the number they change. Results in Text, for instance, goes from 0 to 1, and a second run
    // would show as no change.
    const std::vector<CommandCase> cases = {
        {"Execute", ID_EXECUTE_QUERY, true, QKeyCombination(Qt::Key_F5),
         [](CChildFrame* w)
         { WindowStateOf(*w).m_pQryView->setPlainText("INSERT INTO t VALUES (9, 'nine')"); },
         [&](CChildFrame*) { return Observe(kCount9).toInt(); }, 1},
        {"Object Explorer", ID_TOGGLE_OBJECT_EXPLORER, true, Qt::CTRL | Qt::ALT | Qt::Key_L,
         nullptr, [](CChildFrame* w) { return WindowStateOf(*w).m_bObjectExplorerVisible ? 1 : 0; },
         -1},
        {"Output", ID_TOGGLE_OUTPUT, true, Qt::CTRL | Qt::ALT | Qt::Key_O, nullptr,
         [](CChildFrame* w) { return WindowStateOf(*w).m_bOutputVisible ? 1 : 0; }, -1},
        {"Messages or Results Grid", ID_TOGGLE_MESSAGES_OR_GRID, true,
         Qt::CTRL | Qt::ALT | Qt::Key_M, showGrid,
         [](CChildFrame* w)
         { return WindowStateOf(*w).m_strOutputCaption == QStringLiteral("Messages"); },
         1},
        {"Results in Text", ID_TOGGLE_RESULTS_IN_TEXT, false, Qt::CTRL | Qt::Key_R, nullptr,
         [](CChildFrame* w) { return WindowStateOf(*w).m_bResultsInText; }, 1, true},
        {"New Query with Current Connection", res::ID_NEW_QUERY_CURRENT_CONNECTION, true,
         Qt::CTRL | Qt::Key_N, nullptr,
         [this](CChildFrame*) { return static_cast<int>(frame->m_queryWindows.size()); }, 1},
        {"Reconnect", ID_RECONNECT, true, QKeyCombination(Qt::Key_F9), fakePending, nullptr, 0},
        {"Disconnect", ID_DISCONNECT, false, QKeyCombination(Qt::Key_F11), fakePending, nullptr, 0},
        {"Change Connection", ID_CHANGE_ATTRIBUTES, false, Qt::CTRL | Qt::SHIFT | Qt::Key_G,
         fakePending, nullptr, 0},
        {"Change Connection String", ID_CHANGE_ATTRIBUTES_CONNECTION_STRING, false,
         Qt::CTRL | Qt::SHIFT | Qt::Key_H, fakePending, nullptr, 0},
        {"Reconnect All", ID_RECONNECT_ALL, false, Qt::CTRL | Qt::SHIFT | Qt::Key_F9, fakePending,
         nullptr, 0},
        {"Disconnect All", ID_DISCONNECT_ALL, false, Qt::CTRL | Qt::SHIFT | Qt::Key_F11,
         fakePending, nullptr, 0},
        {"New Query with Changed Connection", res::ID_NEW_QUERY_CHANGED_CONNECTION, false,
         Qt::CTRL | Qt::SHIFT | Qt::Key_N, nullptr, nullptr, 0},
        {"Next Result Grid", ID_NEXT_RESULT_GRID, true, Qt::CTRL | Qt::Key_2, showGrids,
         [](CChildFrame* w) { return WindowStateOf(*w).m_nCurrentGrid; }, 1, true},
        {"Go to Grid", ID_GO_TO_GRID, true, Qt::CTRL | Qt::Key_D, showGrids, nullptr, 0, true},
        {"Next Error Batch", ID_NEXT_ERROR_OR_TAG, false, QKeyCombination(Qt::Key_F4), showErrors,
         errorIndex, nextErrorStep, true},
        {"Previous Error Batch", ID_PREVIOUS_ERROR_OR_TAG, false, Qt::SHIFT | Qt::Key_F4,
         showErrors, errorIndex, previousErrorStep, true},
    };
    const QWidget* const editor = WindowStateOf(*window).m_pQryView;
    for (const CommandCase& c : cases)
    {
        for (const Way way :
             {Way::Menu, Way::ToolBar, Way::KeyInEditor, Way::KeyInExplorer, Way::KeyInOutput})
        {
            // Execute goes through all five ways; Disconnect has a key but no button and so goes
            // through four.
            if ((way == Way::ToolBar && !c.bOnToolBar) || (way >= Way::KeyInEditor && !c.key))
                continue;
            SCOPED_TRACE(std::string(c.name) + " by " + WayName(way));
            // Each way starts from the same window: explorer and output shown,
            // idle, nothing pending, the editor focused.
            if (!WindowStateOf(*window).m_bObjectExplorerVisible)
                window->OnToggleObjectExplorer();
            if (!WindowStateOf(*window).m_bOutputVisible)
                window->OnToggleOutput();
            // Undoes what an earlier case may have left behind: the text mode and the GO
            // separator. It comes before prepare, which may set the separator again.
            WindowStateOf(*window).m_bResultsInText = 0;
            WindowStateOf(*window).m_strBatchSeparator.clear();
            if (c.prepare)
                c.prepare(window);
            SettleEvents();
            // Taken after prepare, so that only the effect of the command itself enters the
            // difference.
            const int before = c.observe ? c.observe(window) : 0;
            const size_t windowsBefore = frame->m_queryWindows.size();
            spy->m_runs.clear();
            {
                // Commands that ask ask once per run; every question is
                // cancelled, so the window stays as it is.
                testsupport::ScopedModalScript answers(std::vector<int>(4, IDCANCEL));
                // Four answers lie ready although one question is expected, so a command that
                // wrongly ran twice would have its second question recorded and fail the count
                // below.
                ASSERT_TRUE(Reach(window, c.nID, way, c.key));
                EXPECT_TRUE(Settle(window));
                if (!c.observe)
                {
                    ASSERT_EQ(answers.Requests().size(), 1u);
                }
            }
            // Menu items and buttons must pass the route in every case; only a key bound beside it
            // is excused from the count.
            if (way < Way::KeyInEditor || !c.bKeyBesideRoute)
            {
                EXPECT_EQ(spy->m_runs[c.nID], 1);
            }
            // At most one entry also means that the way did not set off some other command along
            // with the wanted one.
            EXPECT_LE(spy->m_runs.size(), 1u);
            if (c.observe)
            {
                EXPECT_EQ(c.observe(window) - before, c.expectedChange);
            }

            // Back to the starting state.
            frame->m_bDisplayDisconnectPrompt = 0;
            WindowStateOf(*window).m_bAutoCommit = 1;
            WindowStateOf(*window).m_bInTransaction = 0;
            WindowStateOf(*window).m_bTransactionPending = 0;
            // New windows stand at the back of the list, so closing from there removes what the
            // command opened and spares the window under test.
            while (frame->m_queryWindows.size() > windowsBefore)
            {
                frame->m_queryWindows.back()->DestroyWindow();
                SettleEvents();
            }
            window->MDIActivate();
            WindowStateOf(*window).m_pQryView->setFocus();
            SettleEvents();
            ASSERT_EQ(WindowStateOf(*window).m_nConnectionState, 1);
            // The next way relies on a connected window with the focus in its editor, so the test
            // stops here if this one left something else.
            ASSERT_EQ(QApplication::focusWidget(), editor);
        }
    }
}

TEST_F(WindowCommandsTest, CancelRunsOnceFromItsMenuItemButtonAndKey)
{
    CChildFrame* window = OpenCommandWindow(true);
    ASSERT_NE(window, nullptr);
    for (const Way way : {Way::Menu, Way::ToolBar, Way::KeyInEditor})
    {
        SCOPED_TRACE(WayName(way));
        // Counts up to a hundred million, long enough for the query to be still running when the
        // cancel arrives by any of the ways.
        WindowStateOf(*window).m_pQryView->setPlainText(
            QStringLiteral("WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c "
                           "WHERE n < 100000000) SELECT count(*) FROM c"));
        window->OnExecuteQuery();
        ASSERT_EQ(WindowStateOf(*window).m_bRunning, 1);
        spy->m_runs.clear();
        QElapsedTimer sinceCancel;
        sinceCancel.start();
        ASSERT_TRUE(Reach(window, ID_CANCEL_QUERY, way, Qt::ALT | Qt::Key_Pause));
        EXPECT_EQ(spy->m_runs[ID_CANCEL_QUERY], 1);
        EXPECT_EQ(int(WindowStateOf(*window).m_bCancelRequested), 1);
        // Checked before waiting for the end, because the text is replaced as soon as the
        // cancelled run has finished.
        EXPECT_EQ(WindowStateOf(*window).m_strStatusText,
                  QStringLiteral("Attempting to cancel query batch..."));
        ASSERT_TRUE(WaitForEnd(window, 60000));
        // The end came from the cancel, soon: the count itself takes tens of
        // seconds.
        EXPECT_LT(sinceCancel.elapsed(), 5000);
        EXPECT_EQ(WindowStateOf(*window).m_strStatusText, QStringLiteral("Query batch canceled"));
        WindowStateOf(*window).m_pQryView->setFocus();
        SettleEvents();
    }
}

TEST_F(WindowCommandsTest, TransactionCommandsRunOnceFromTheirMenuItemsButtonsAndKeys)
{
    CChildFrame* window = OpenCommandWindow(false);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(WindowStateOf(*window).m_bInTransaction, 1);
    const QString count = QStringLiteral("SELECT count(*) FROM t WHERE id = 7");
    struct Case
    {
        const char* name;
        UINT nID;
        bool bOnToolBar;
        std::optional<QKeyCombination> key;
        int committed; // rows one run makes visible to others
    };
    const Case cases[] = {
        {"Commit", ID_COMMIT_TRANSACTION, true, Qt::CTRL | Qt::Key_J, 1},
        {"Rollback", ID_ROLLBACK_TRANSACTION, true, Qt::CTRL | Qt::SHIFT | Qt::Key_J, 0},
        {"Commit All", ID_COMMIT_ALL, false, std::nullopt, 1},
        {"Rollback All", ID_ROLLBACK_ALL, false, std::nullopt, 0},
    };
    // Committed rows stay in the table from one way to the next, so each way compares the count
    // before and after. A commit that finds 2 such rows must leave 3, a rollback must leave 2.
    for (const Case& c : cases)
    {
        for (const Way way : {Way::Menu, Way::ToolBar, Way::KeyInEditor, Way::KeyInOutput})
        {
            if ((way == Way::ToolBar && !c.bOnToolBar) || (way >= Way::KeyInEditor && !c.key))
                continue;
            SCOPED_TRACE(std::string(c.name) + " by " + WayName(way));
            ASSERT_TRUE(Run(window, QStringLiteral("INSERT INTO t VALUES (7, 'seven')")));
            ASSERT_EQ(WindowStateOf(*window).m_bTransactionPending, 1);
            // The output has to be visible for the key press in it; Reach fails on a hidden pane.
            if (!WindowStateOf(*window).m_bOutputVisible)
                window->OnToggleOutput();
            WindowStateOf(*window).m_pQryView->setFocus();
            SettleEvents();
            // Taken while the inserted row is still pending, so that row is not yet in the count
            // the observer sees.
            const QString before = Observe(count);
            ASSERT_FALSE(before.startsWith(QStringLiteral("error"))) << before.toStdString();
            spy->m_runs.clear();
            testsupport::ScopedModalScript noDialog({});
            ASSERT_TRUE(Reach(window, c.nID, way, c.key));
            SettleEvents();
            EXPECT_TRUE(noDialog.Requests().empty());
            EXPECT_EQ(spy->m_runs[c.nID], 1);
            const QString after = Observe(count);
            EXPECT_EQ(after.toInt() - before.toInt(), c.committed) << after.toStdString();
            EXPECT_EQ(WindowStateOf(*window).m_bTransactionPending, 0);
            EXPECT_EQ(WindowStateOf(*window).m_bInTransaction, 1) << "the next transaction begins";
        }
    }
}

TEST_F(WindowCommandsTest, KeysOfCommandsBuiltLaterReachTheirCommandOnceFromEveryPane)
{
    CChildFrame* window = OpenCommandWindow(true);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Run(window, QStringLiteral("SELECT id FROM t")));
    const struct
    {
        const char* name;
        UINT nID;
        QKeyCombination key;
    } cases[] = {
        {"Open File", res::ID_FILE_OPEN, Qt::CTRL | Qt::Key_O},
        {"Go to Line", res::ID_GO_TO_LINE, Qt::CTRL | Qt::Key_G},
        {"Quick Windows", ID_QUICK_WINDOWS, Qt::CTRL | Qt::Key_Q},
        {"Window List", res::ID_WINDOW_LIST, Qt::CTRL | Qt::Key_W},
        {"Close All", res::ID_CLOSE_ALL, Qt::CTRL | Qt::SHIFT | Qt::Key_F4},
    };
    for (const auto& c : cases)
    {
        // The spy answers this command itself, so Close All, for one, is counted without closing
        // the window the next presses need.
        spy->m_stands = {c.nID};
        for (const Way way : {Way::KeyInEditor, Way::KeyInExplorer, Way::KeyInOutput})
        {
            SCOPED_TRACE(std::string(c.name) + " by " + WayName(way));
            spy->m_runs.clear();
            ASSERT_TRUE(Reach(window, c.nID, way, c.key));
            SettleEvents();
            EXPECT_EQ(spy->m_runs[c.nID], 1);
            // The line above has made sure of an entry for the command, so a size of 1 means that
            // no other command ran.
            EXPECT_EQ(spy->m_runs.size(), 1u);
        }
    }
}

TEST_F(WindowCommandsTest, ExecuteIsOfferedOnlyWithTextAndNoRunGoingOn)
{
    CChildFrame* window = OpenCommandWindow(true);
    ASSERT_NE(window, nullptr);
    QAction* execute = frame->Commands().GetAction(ID_EXECUTE_QUERY);
    ASSERT_NE(execute, nullptr);
    auto offered = [&]
    {
        // The enabled state follows the window only when it is refreshed, so each question about
        // it refreshes first.
        frame->Commands().UpdateIdleActions();
        return execute->isEnabled();
    };

    WindowStateOf(*window).m_pQryView->clear();
    EXPECT_FALSE(offered());
    spy->m_runs.clear();
    // Triggering a disabled action does nothing in Qt, so the command must not reach the route at
    // all.
    execute->trigger();
    EXPECT_EQ(spy->m_runs[ID_EXECUTE_QUERY], 0);

    WindowStateOf(*window).m_pQryView->setPlainText(
        QStringLiteral("WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c "
                       "WHERE n < 100000000) SELECT count(*) FROM c"));
    EXPECT_TRUE(offered());
    execute->trigger();
    ASSERT_EQ(WindowStateOf(*window).m_bRunning, 1);
    // Checked while the long count is running: the text is still there, so it is the run alone
    // that withholds the command.
    EXPECT_FALSE(offered());
    window->CancelQuery();
    ASSERT_TRUE(WaitForEnd(window, 60000));
    EXPECT_TRUE(offered());

    // A disconnected window executes too: the run reconnects it first.
    window->Disconnect(FALSE);
    SettleEvents();
    ASSERT_TRUE(WindowStateOf(*window).m_bDisconnected);
    EXPECT_TRUE(offered());
}
