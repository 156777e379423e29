// The window's commands from the SQL editor: its keys reach the window's
// command once, the window gives the editor the state its context menu
// greys items by, Commit and Rollback end the transaction and begin the
// next one, and Esc cancels a run once but never a Find in Files run.
// Against the SQLite data source of the execution tests' fixture.
#include "platform/ado/Ado.h"
#include "platform/ado/ValueText.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/Modal.h"
#include "results/ExportDialogEx.h"
#include "tests/execution/ExecuteWindowFixture.h"
#include "tests/support/ChildFrameStateAccess.h"
#include "tests/support/KeyPress.h"
#include "tests/support/MenuText.h"

#include <QAction>
#include <QCheckBox>
#include <QKeyEvent>
#include <QMenu>

#include <memory>
#include <vector>

namespace
{
using testsupport::SettleEvents;

constexpr Qt::KeyboardModifiers kCtrlShift = Qt::ControlModifier | Qt::ShiftModifier;
// OpenEditorWindow writes the "Auto Commit" value of this section and TearDown puts it back to 1,
// so both must name the same section. The doubled backslashes are single ones in the string.
const char* const kTransactionSection = "Options\\New Connections\\Transactions";

// Counts the Esc presses that reach a widget, so a test sees which ones the
// editor left to the widgets around it.
class EscCounter : public QObject
{
public:
    // A running total that nothing here sets back to 0, so a test that presses Esc several times
    // compares it with the sum so far.
    int m_nCount = 0;

protected:
    // Works when installed on a widget around the editor: Qt passes a key press on to the parent
    // widget when the receiver ignores it, so a press the editor accepts does not get here.
    // Returning false lets the event go on to the watched widget, so counting does not change what
    // Esc does.
    bool eventFilter(QObject*, QEvent* event) override
    {
        // The event type is tested first because the cast to QKeyEvent is valid for key events
        // alone. A ShortcutOverride event for the same key has a type of its own and is not
        // counted, so one press does not count twice.
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            ++m_nCount;
        return false;
    }
};

using testsupport::FindItem;

// Opens a window with a chosen transaction mode, presses keys on its editor and reads the outcome
// from two sides: the window's own state fields and, through Observe, what a second connection
// finds in the database.
class EditorCommandsTest : public testsupport::ExecuteWindowTest
{
protected:
    // The profile value outlives the window, so a test that opened one with autocommit off would
    // leave 0 behind for whatever reads it next. gtest calls TearDown after a failed ASSERT too,
    // so the value is put back either way.
    void TearDown() override
    {
        ExecuteWindowTest::TearDown();
        WriteProfileInt(kTransactionSection, "Auto Commit", 1);
    }

    // A window connected to the fixture's database with the given
    // autocommit mode, its editor focused, or null.
    CChildFrame* OpenEditorWindow(bool bAutoCommit)
    {
        // Must come before CreateQueryWindow: the new window takes its mode from the profile, as
        // the commit test checks right after opening with false.
        WriteProfileInt(kTransactionSection, "Auto Commit", bAutoCommit ? 1 : 0);
        // The test that counts questions turns this prompt on for its own cases and off again
        // afterwards.
        frame->m_bDisplayDisconnectPrompt = 0;
        // Ends when this function returns, so a test that wants to prove that no dialog came up
        // later needs a script of its own.
        testsupport::ScopedModalScript noDialog({});
        CChildFrame* window = frame->CreateQueryWindow(kDsn);
        SettleEvents();
        // A fatal gtest assertion needs a function returning void, so a failure is handed back as
        // null and the callers check it with ASSERT_NE.
        if (!window || !WindowStateOf(*window).m_pQryView)
            return nullptr;
        // Activation comes before setFocus because QApplication::focusWidget() reports a widget of
        // the active window. The events are then settled so that callers can rely on the editor
        // having the focus.
        frame->activateWindow();
        WindowStateOf(*window).m_pQryView->setFocus();
        SettleEvents();
        return window;
    }

    // Presses a key on the editor as the user would: the window's
    // shortcuts see it first, then the editor.
    static void Press(CQryView* view, int nKey, Qt::KeyboardModifiers modifiers)
    {
        testsupport::PressKey(view, nKey, modifiers);
    }

    // The first value of sql as a connection of its own sees it.
    static QString Observe(const QString& sql)
    {
        // An ADO error comes back as text instead of leaving the function, so the caller's
        // EXPECT_EQ fails and prints the reason next to the value it wanted.
        try
        {
            // A connection apart from the window's does not see the window's uncommitted rows,
            // which is what lets a test tell a commit from work still pending.
            auto observer = std::make_shared<ADODB::Connection>();
            observer->Open(kDsn);
            // Reads column 0 of the row the new recordset stands on. The queries passed here are
            // count(*) queries, which give one row even when nothing matches. The value is turned
            // into text before the connection is closed.
            const QString text =
                ADODB::ValueToText(observer->Execute(sql)->Collect(_variant_t(0L)));
            observer->Close();
            return text;
        }
        catch (const _com_error& e)
        {
            return QStringLiteral("error: ") + e.Description();
        }
    }

    // Starts a statement that keeps the window running for a while.
    static void StartLongRun(CChildFrame* window)
    {
        // The recursion yields the numbers 1 to 100,000,000 and count(*) folds them into a single
        // row, so no row comes out before the whole count is done. The run has to last longer than
        // the key presses a test makes while it is going.
        WindowStateOf(*window).m_pQryView->setPlainText(
            QStringLiteral("WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c "
                           "WHERE n < 100000000) SELECT count(*) FROM c"));
        // Returns while the statement is still running: the callers check m_bRunning straight
        // afterwards and must wait with WaitForEnd before they finish.
        window->OnExecuteQuery();
    }

    inline static const QString kDsn = QStringLiteral("DSN=OvExecute");
    // As a fixture member it is constructed before SetUp and destroyed after TearDown, so it spans
    // the connections Observe opens.
    ADODB::ThreadScope scope;
};

TEST_F(EditorCommandsTest, EachConnectionKeyOfTheEditorReachesItsWindowCommandOnce)
{
    CChildFrame* window = OpenEditorWindow(true);
    ASSERT_NE(window, nullptr);
    CQryView* view = WindowStateOf(*window).m_pQryView;
    ASSERT_EQ(QApplication::focusWidget(), view);

    // Each connection command of the window opens with one question here:
    // with work pending, Disconnect and Reconnect ask about it first, and a
    // change of attributes asks whether to drop the connection. Every
    // question is cancelled, so the window stays as it is and the questions
    // count the command's runs.
    const QString kPending = QStringLiteral("Do you want to commit pending transactions");
    // The opening words are enough, since the check below uses startsWith.
    const QString kDrop = QStringLiteral("The requested operation will disconnect");
    struct Case
    {
        const char* name;
        int nKey;
        Qt::KeyboardModifiers modifiers;
        bool bRunning;
        int nQuestions;
        QString question;
    };
    // F9 and F11 bring up the same question, so their rows show that a command ran once but not
    // which one; the F11 and F9 test below tells the two apart by their effect.
    const Case cases[] = {
        {"F9", Qt::Key_F9, Qt::NoModifier, false, 1, kPending},
        {"F11", Qt::Key_F11, Qt::NoModifier, false, 1, kPending},
        {"Ctrl+Shift+G", Qt::Key_G, kCtrlShift, false, 1, kDrop},
        {"Ctrl+Shift+H", Qt::Key_H, kCtrlShift, false, 1, kDrop},
        // Refused by the window while it runs.
        {"F9 running", Qt::Key_F9, Qt::NoModifier, true, 0, {}},
        {"F11 running", Qt::Key_F11, Qt::NoModifier, true, 0, {}},
        {"Ctrl+Shift+G running", Qt::Key_G, kCtrlShift, true, 0, {}},
        // Near misses reach no command.
        {"Ctrl+G", Qt::Key_G, Qt::ControlModifier, false, 0, {}},
        {"Shift+F9", Qt::Key_F9, Qt::ShiftModifier, false, 0, {}},
        {"Ctrl+Alt+Shift+H", Qt::Key_H, kCtrlShift | Qt::AltModifier, false, 0, {}},
    };
    // The prompt is turned on and the four transaction fields are set by hand to look like
    // uncommitted work, although no statement has run. Without this, F9 and F11 would have nothing
    // to ask about.
    frame->m_bDisplayDisconnectPrompt = 1;
    WindowStateOf(*window).m_bAutoCommit = 0;
    WindowStateOf(*window).m_bTransactionsSupported = 1;
    WindowStateOf(*window).m_bInTransaction = 1;
    WindowStateOf(*window).m_bTransactionPending = 1;
    // Kept for comparison after each key: an equal pointer shows that the window still has the
    // same connection and did not open a new one.
    ADODB::ConnectionPtr connection = WindowStateOf(*window).m_pConnection;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Four answers are ready where at most one question is expected, so a key that ran its
        // command twice shows up as a count of 2. The script is made anew for each case, so the
        // count starts at 0.
        testsupport::ScopedModalScript answers(std::vector<int>(4, IDCANCEL));
        WindowStateOf(*window).m_bRunning = c.bRunning ? 1 : 0;
        Press(view, c.nKey, c.modifiers);
        // Cleared before the checks, so that a failed ASSERT does not leave the window marked as
        // running when no run exists to end.
        WindowStateOf(*window).m_bRunning = 0;
        // Has to be fatal: the check of the question's text reads front(), which needs at least
        // one request.
        ASSERT_EQ(static_cast<int>(answers.Requests().size()), c.nQuestions);
        if (c.nQuestions > 0)
        {
            EXPECT_TRUE(answers.Requests().front().text.startsWith(c.question))
                << answers.Requests().front().text.toStdString();
        }
        EXPECT_EQ(WindowStateOf(*window).m_bDisconnected, 0);
        EXPECT_EQ(WindowStateOf(*window).m_pConnection, connection);
    }
    // Takes back the made-up pending work, so that closing the window does not meet a transaction
    // that exists only in these fields.
    frame->m_bDisplayDisconnectPrompt = 0;
    WindowStateOf(*window).m_bAutoCommit = 1;
    WindowStateOf(*window).m_bInTransaction = 0;
    WindowStateOf(*window).m_bTransactionPending = 0;
}

TEST_F(EditorCommandsTest, AltBreakCancelsTheRunOnce)
{
    CChildFrame* window = OpenEditorWindow(true);
    ASSERT_NE(window, nullptr);
    CQryView* view = WindowStateOf(*window).m_pQryView;
    // Pressed first with no run going, to show that the key leaves no cancel request behind for
    // the run that starts next.
    Press(view, Qt::Key_Pause, Qt::AltModifier);
    EXPECT_EQ(int(WindowStateOf(*window).m_bCancelRequested), 0) << "nothing runs";

    StartLongRun(window);
    // Guards the press that follows: had the statement already ended, there would be nothing to
    // cancel.
    ASSERT_EQ(WindowStateOf(*window).m_bRunning, 1);
    Press(view, Qt::Key_Pause, Qt::AltModifier);
    EXPECT_EQ(int(WindowStateOf(*window).m_bCancelRequested), 1);
    EXPECT_EQ(WindowStateOf(*window).m_strStatusText,
              QStringLiteral("Attempting to cancel query batch..."));
    EXPECT_TRUE(WaitForEnd(window, 60000));
}

TEST_F(EditorCommandsTest, EachExecuteKeyRunsTheEditorsTextOnce)
{
    CChildFrame* window = OpenEditorWindow(true);
    ASSERT_NE(window, nullptr);
    CQryView* view = WindowStateOf(*window).m_pQryView;
    ASSERT_EQ(QApplication::focusWidget(), view);
    const QString count = QStringLiteral("SELECT count(*) FROM t WHERE id = 9");
    // The expected counts below start from nRows = 0, so the table must hold no row with this id
    // beforehand.
    ASSERT_EQ(Observe(count), QStringLiteral("0"));

    struct Case
    {
        const char* name;
        int nKey;
        Qt::KeyboardModifiers modifiers;
    };
    const Case cases[] = {{"F5", Qt::Key_F5, Qt::NoModifier},
                          {"Ctrl+E", Qt::Key_E, Qt::ControlModifier},
                          {"Alt+X", Qt::Key_X, Qt::AltModifier}};
    int nRows = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        view->setPlainText(QStringLiteral("INSERT INTO t VALUES (9, 'nine')"));
        Press(view, c.nKey, c.modifiers);
        ASSERT_TRUE(WaitForEnd(window, 30000));
        // One more row per key: 1 after F5, 2 after Ctrl+E, 3 after Alt+X. A key that ran the text
        // twice would already give 2 after F5.
        EXPECT_EQ(Observe(count), QString::number(++nRows));
        // The key must not be taken as editor input as well, which could change the text, such as
        // an x typed by Alt+X.
        EXPECT_EQ(view->toPlainText(), QStringLiteral("INSERT INTO t VALUES (9, 'nine')"));
    }
}

// The order matters: F11 leaves the window without a connection, and that is the state F9 then has
// to recover from.
TEST_F(EditorCommandsTest, F11DisconnectsAndF9ReconnectsTheWindow)
{
    CChildFrame* window = OpenEditorWindow(true);
    ASSERT_NE(window, nullptr);
    CQryView* view = WindowStateOf(*window).m_pQryView;
    ASSERT_EQ(WindowStateOf(*window).m_nConnectionState, 1);
    testsupport::ScopedModalScript noDialog({});

    Press(view, Qt::Key_F11, Qt::NoModifier);
    SettleEvents();
    EXPECT_EQ(WindowStateOf(*window).m_bDisconnected, 1);
    EXPECT_EQ(WindowStateOf(*window).m_nConnectionState, 0);
    EXPECT_FALSE(WindowStateOf(*window).m_pConnection);

    view->setFocus();
    Press(view, Qt::Key_F9, Qt::NoModifier);
    SettleEvents();
    EXPECT_EQ(WindowStateOf(*window).m_bDisconnected, 0);
    EXPECT_EQ(WindowStateOf(*window).m_nConnectionState, 1);
    // A statement that runs proves the new connection usable, which the state fields alone would
    // not.
    ASSERT_TRUE(Run(window, QStringLiteral("SELECT 1")));
    EXPECT_TRUE(noDialog.Requests().empty());
}

TEST_F(EditorCommandsTest, CommitAndRollbackKeysEndThePendingWorkAndBeginTheNextTransaction)
{
    CChildFrame* window = OpenEditorWindow(false);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(WindowStateOf(*window).m_bAutoCommit, 0);
    // With autocommit off a transaction is open as soon as the window is, before any statement has
    // run.
    ASSERT_EQ(WindowStateOf(*window).m_bInTransaction, 1);
    CQryView* view = WindowStateOf(*window).m_pQryView;
    const QString count = QStringLiteral("SELECT count(*) FROM t WHERE id = 7");

    struct Step
    {
        const char* name;
        Qt::KeyboardModifiers modifiers;
        const char* countAfter;
    };
    // One row is inserted before each key, and countAfter is the total of committed rows. The
    // first rollback drops its row (0), the two commits keep theirs (1, then 2), and the last
    // rollback drops the fourth row, so the total stays at 2.
    const Step steps[] = {{"Ctrl+Shift+J", kCtrlShift, "0"},
                          {"Ctrl+J", Qt::ControlModifier, "1"},
                          {"Ctrl+J again", Qt::ControlModifier, "2"},
                          {"Ctrl+Shift+J again", kCtrlShift, "2"}};
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.name);
        ASSERT_TRUE(Run(window, QStringLiteral("INSERT INTO t VALUES (7, 'seven')")));
        // Without pending work the keys do nothing, so a step that started without it would prove
        // nothing about commit or rollback.
        ASSERT_EQ(WindowStateOf(*window).m_bTransactionPending, 1)
            << testsupport::WindowMessages(window).toStdString();
        view->setFocus();
        testsupport::ScopedModalScript noDialog({});
        Press(view, Qt::Key_J, step.modifiers);
        SettleEvents();
        EXPECT_TRUE(noDialog.Requests().empty());
        EXPECT_EQ(Observe(count), QString::fromLatin1(step.countAfter));
        EXPECT_EQ(WindowStateOf(*window).m_bTransactionPending, 0);
        EXPECT_EQ(WindowStateOf(*window).m_bInTransaction, 1) << "the next transaction begins";
        EXPECT_EQ(WindowStateOf(*window).m_bAutoCommit, 0);
    }
    // With nothing pending the keys do nothing.
    view->setFocus();
    testsupport::ScopedModalScript noDialog({});
    // The transaction begun by the last rollback is still open but holds no work. The key must
    // neither ask anything nor close it.
    Press(view, Qt::Key_J, Qt::ControlModifier);
    EXPECT_TRUE(noDialog.Requests().empty());
    EXPECT_EQ(WindowStateOf(*window).m_bInTransaction, 1);
}

// The context menu greys its items by these facts (EditorHostTest); here
// the window gives them from its own state.
TEST_F(EditorCommandsTest, TheWindowGivesItsEditorItsRunConnectionAndTransactionState)
{
    CChildFrame* window = OpenEditorWindow(true);
    ASSERT_NE(window, nullptr);
    // The cast gives the address of the window's CEditorHost part, the type GetEditorHost is
    // compared as. Together with the next check it shows that editor and window point at each
    // other.
    ASSERT_EQ(WindowStateOf(*window).m_pQryView->GetEditorHost(),
              static_cast<CEditorHost*>(window));
    ASSERT_EQ(window->GetEditorView(), WindowStateOf(*window).m_pQryView);

    struct State
    {
        const char* name;
        int nConnectionState;
        BYTE bDisconnected;
        int bRunning;
        int bCancelRequested;
        int bPending;
        int bFindInFiles;
        EditorWindowFacts expected;
    };
    // Mind the order of the arguments: find in files comes before pending here, while the fields
    // of State have pending before find in files.
    const auto facts =
        [](bool bConnected, bool bRunning, bool bCancelRequested, bool bFindInFiles, bool bPending)
    {
        EditorWindowFacts f;
        f.bConnected = bConnected;
        f.bRunning = bRunning;
        f.bCancelRequested = bCancelRequested;
        f.bFindInFilesMode = bFindInFiles;
        f.bPendingTransaction = bPending;
        return f;
    };
    // Two rows fix how fields combine. "Set aside while open" has connection state 1 but counts as
    // not connected, because m_bDisconnected is set. "Pending, but running" reports no pending
    // transaction, because a run is going on.
    const State states[] = {
        {"connected idle", 1, 0, 0, 0, 0, 0, facts(true, false, false, false, false)},
        {"running", 1, 0, 1, 0, 0, 0, facts(true, true, false, false, false)},
        {"running, cancel requested", 1, 0, 1, 1, 0, 0, facts(true, true, true, false, false)},
        {"disconnected", 0, 1, 0, 0, 0, 0, facts(false, false, false, false, false)},
        {"set aside while open", 1, 1, 0, 0, 0, 0, facts(false, false, false, false, false)},
        {"pending transaction", 1, 0, 0, 0, 1, 0, facts(true, false, false, false, true)},
        {"pending, but running", 1, 0, 1, 0, 1, 0, facts(true, true, false, false, false)},
        {"find in files running", 1, 0, 1, 0, 0, 1, facts(true, true, false, true, false)},
    };
    for (const State& s : states)
    {
        SCOPED_TRACE(s.name);
        // All the fields the table covers are written for each row, so nothing carries over from
        // the row before. Autocommit is derived as the opposite of pending, since work stays
        // pending only with autocommit off.
        WindowStateOf(*window).m_nConnectionState = s.nConnectionState;
        WindowStateOf(*window).m_bDisconnected = s.bDisconnected;
        WindowStateOf(*window).m_bRunning = s.bRunning;
        WindowStateOf(*window).m_bCancelRequested = s.bCancelRequested;
        WindowStateOf(*window).m_bFindInFilesMode = s.bFindInFiles;
        WindowStateOf(*window).m_bAutoCommit = s.bPending ? 0 : 1;
        WindowStateOf(*window).m_bTransactionsSupported = 1;
        WindowStateOf(*window).m_bInTransaction = s.bPending;
        WindowStateOf(*window).m_bTransactionPending = s.bPending;
        const EditorWindowFacts got = window->GetEditorWindowFacts();
        EXPECT_EQ(got.bConnected, s.expected.bConnected);
        EXPECT_EQ(got.bRunning, s.expected.bRunning);
        EXPECT_EQ(got.bCancelRequested, s.expected.bCancelRequested);
        EXPECT_EQ(got.bFindInFilesMode, s.expected.bFindInFilesMode);
        EXPECT_EQ(got.bPendingTransaction, s.expected.bPendingTransaction);
    }
    // Back to a connected, idle window, because the rows above marked it as running or
    // disconnected without either being so.
    WindowStateOf(*window).m_nConnectionState = 1;
    WindowStateOf(*window).m_bDisconnected = 0;
    WindowStateOf(*window).m_bRunning = 0;
    WindowStateOf(*window).m_bCancelRequested = 0;
    WindowStateOf(*window).m_bFindInFilesMode = 0;
    WindowStateOf(*window).m_bAutoCommit = 1;
    WindowStateOf(*window).m_bInTransaction = 0;
    WindowStateOf(*window).m_bTransactionPending = 0;
}

TEST_F(EditorCommandsTest, ContextMenuItemsRunTheirWindowCommand)
{
    CChildFrame* window = OpenEditorWindow(true);
    ASSERT_NE(window, nullptr);
    CQryView* view = WindowStateOf(*window).m_pQryView;
    testsupport::ScopedModalScript noDialog({});
    const QString count = QStringLiteral("SELECT count(*) FROM t WHERE id = 8");

    view->setPlainText(QStringLiteral("INSERT INTO t VALUES (8, 'eight')"));
    // The unique_ptr takes ownership of the menu that GetContextMenu returns, so it is deleted
    // when replaced or at the end of the test.
    std::unique_ptr<QMenu> menu(view->GetContextMenu());
    FindItem(menu.get(), {QStringLiteral("Execute")})->trigger();
    ASSERT_TRUE(WaitForEnd(window, 30000));
    EXPECT_EQ(Observe(count), QStringLiteral("1"));

    // Fetched again after each command, since the items are greyed by the window's state and a
    // menu from before would show the old one.
    menu.reset(view->GetContextMenu());
    FindItem(menu.get(), {QStringLiteral("Connection"), QStringLiteral("Disconnect")})->trigger();
    SettleEvents();
    EXPECT_EQ(WindowStateOf(*window).m_bDisconnected, 1);

    menu.reset(view->GetContextMenu());
    FindItem(menu.get(), {QStringLiteral("Connection"), QStringLiteral("Reconnect")})->trigger();
    SettleEvents();
    EXPECT_EQ(WindowStateOf(*window).m_bDisconnected, 0);
    EXPECT_EQ(WindowStateOf(*window).m_nConnectionState, 1);
    EXPECT_TRUE(noDialog.Requests().empty());
}

TEST_F(EditorCommandsTest, ExecuteAndSaveAsFromTheEditorAsksForTheFileOfItsFormat)
{
    CChildFrame* window = OpenEditorWindow(true);
    ASSERT_NE(window, nullptr);
    CQryView* view = WindowStateOf(*window).m_pQryView;
    view->setPlainText(QStringLiteral("SELECT id FROM t"));

    struct Case
    {
        const char* name;
        const char* item; // empty: Ctrl+F5 pressed in the editor
        int nFormat;
    };
    const Case cases[] = {{"Ctrl+F5", "", 1},
                          {"Export Files", "Export Files...", 1},
                          {"HTML Files", "HTML Files...", 2},
                          {"XML Files", "XML Files...", 3},
                          {"ADTG Files", "ADTG Files...", 4}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<ui::ModalRequest> requests;
        int nShownFormat = 0;
        // The "Publish after saving" boxes the dialog shows, and how many
        // of them can be checked.
        int nPublishShown = -1;
        // Both start at -1 so that a dialog of another type, or none, differs from an export
        // dialog with no such box, which gives 0.
        int nPublishEnabled = -1;
        // The lambda writes to the locals above by reference, so they are declared before it and
        // outlive it. The dialog is examined in here because it exists only while its request is
        // being answered.
        testsupport::ModalAnswererScope answering(
            [&](const ui::ModalRequest& request)
            {
                // Recorded before the type is looked at, so an unexpected dialog of any kind also
                // raises the count checked below.
                requests.push_back(request);
                if (auto* dialog = dynamic_cast<CExportDialogEx*>(request.dialog))
                {
                    nShownFormat = dialog->GetFilterIndex();
                    nPublishShown = nPublishEnabled = 0;
                    for (const QCheckBox* box : dialog->findChildren<QCheckBox*>())
                    {
                        // The ampersand marks the shortcut letter and is part of what text()
                        // returns. isVisibleTo(dialog) tells whether the box would show along with
                        // the dialog, even if the dialog itself is not on screen yet.
                        if (box->text() != QStringLiteral("Pu&blish after saving") ||
                            !box->isVisibleTo(dialog))
                            continue;
                        ++nPublishShown;
                        nPublishEnabled += box->isEnabled() ? 1 : 0;
                    }
                }
                // Cancelling ends the command before anything is run or saved, so the checks
                // concern the dialog alone.
                return IDCANCEL;
            });
        view->setFocus();
        SettleEvents();
        if (*c.item == '\0')
        {
            Press(view, Qt::Key_F5, Qt::ControlModifier);
        }
        else
        {
            std::unique_ptr<QMenu> menu(view->GetContextMenu());
            QAction* action = FindItem(
                menu.get(), {QStringLiteral("Execute and Save As"), QString::fromLatin1(c.item)});
            ASSERT_NE(action, nullptr);
            // Triggering a greyed action does nothing, so this check separates a disabled item
            // from one whose command failed to open the dialog.
            ASSERT_TRUE(action->isEnabled());
            action->trigger();
        }
        SettleEvents();
        answering.Restore();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests.front().kind, QStringLiteral("CExportDialogEx"));
        EXPECT_EQ(requests.front().caption, QStringLiteral("Execute and Save As"));
        EXPECT_EQ(nShownFormat, c.nFormat);
        EXPECT_EQ(nPublishShown, 1);
        // Formats 2 and 3 must have the box enabled; for 1 and 4 it is shown but greyed.
        EXPECT_EQ(nPublishEnabled, c.nFormat == 2 || c.nFormat == 3 ? 1 : 0)
            << "HTML and XML files are published after saving";
        EXPECT_FALSE(WindowStateOf(*window).m_bRunning) << "cancelled: nothing runs";
        EXPECT_FALSE(WindowStateOf(*window).m_bSaveMode);
    }
}

TEST_F(EditorCommandsTest, EscCancelsARunOnceAndNeverAFindInFilesRun)
{
    CChildFrame* window = OpenEditorWindow(true);
    ASSERT_NE(window, nullptr);
    CQryView* view = WindowStateOf(*window).m_pQryView;
    EscCounter aroundEditor;
    // Installed on the window rather than the editor, so it counts the presses the editor passes
    // on and not those it uses itself.
    window->installEventFilter(&aroundEditor);

    StartLongRun(window);
    ASSERT_EQ(WindowStateOf(*window).m_bRunning, 1);

    struct Step
    {
        const char* name;
        int bFindInFiles;
        int cancelRequestedAfter;
        int escReachingTheWindow; // in total, after the step
    };
    // In find in files mode Esc neither cancels nor reaches the window. On an ordinary run the
    // editor uses it to request the cancel, so the count stays 0. With that request already made,
    // the next Esc is left to the window and the count becomes 1.
    const Step steps[] = {
        {"find in files mode", 1, 0, 0},
        {"running", 0, 1, 0},
        {"cancel pending", 0, 1, 1},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.name);
        ASSERT_EQ(WindowStateOf(*window).m_bRunning, 1) << "the run ended before the step";
        // The same long run serves all three steps; only this field makes it look like a find in
        // files run, and it is cleared right after the key so that the run ends as an ordinary
        // one.
        WindowStateOf(*window).m_bFindInFilesMode = step.bFindInFiles;
        Press(view, Qt::Key_Escape, Qt::NoModifier);
        WindowStateOf(*window).m_bFindInFilesMode = 0;
        EXPECT_EQ(int(WindowStateOf(*window).m_bCancelRequested), step.cancelRequestedAfter);
        EXPECT_EQ(aroundEditor.m_nCount, step.escReachingTheWindow);
    }
    EXPECT_EQ(WindowStateOf(*window).m_strStatusText,
              QStringLiteral("Attempting to cancel query batch..."));
    // The cancelled run must be over before the test returns, or it would still be going while the
    // fixture is taken down.
    EXPECT_TRUE(WaitForEnd(window, 60000));
    window->removeEventFilter(&aroundEditor);
}
} // namespace
