// A query window's disconnect and reconnect, the question before a change
// of attributes, and new windows with the window's connection: against the
// SQLite data source of an ODBC fixture and the throwaway PostgreSQL server.
#include "platform/ui/CmdUI.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Modal.h"
#include "results/MSHFlexGrid.h"
#include "results/ResultView.h"
#include "tests/querywindow/CloseTestSupport.h"
#include "tests/querywindow/CloseTestWindow.h"
#include "tests/support/ChildFrameStateAccess.h"
#include "tests/support/KeyPress.h"
#include "tests/support/MenuText.h"
#include "tests/support/PgCluster.h"
#include "tests/support/WindowThreadDriverCalls.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QMenuBar>
#include <QScopeGuard>

namespace
{
using closetest::WaitUntil;
using testsupport::SettleEvents;
using testsupport::WindowMessages;

// Adds two helpers to the window fixture: one reads back what the last run returned, the other
// starts a command through the real menu and waits for the window to finish.
class ReconnectTest : public closetest::WindowTest
{
protected:
    // The first cell of the last run's grid.
    static QString FirstCell(CChildFrame* window)
    {
        // A run without a grid gives a marker text in place of a failure here, so the caller's
        // comparison reports it together with the window's messages.
        if (WindowStateOf(*window).m_gridList.empty())
            return QStringLiteral("<no grid>");
        // Row 0 holds the headings, so row 1, column 1 is the first value. The newest grid is at
        // the back of the list.
        return WindowStateOf(*window).m_gridList.back()->GetControl()->GetTextMatrix(1, 1);
    }

    // Chooses the command's item in the main menu, as the user does, and
    // lets the window finish what it started; false when the item is
    // missing or greyed.
    bool ChooseFromMenu(CChildFrame* window, UINT nID)
    {
        QAction* item = nullptr;
        for (QAction* top : frame->menuBar()->actions())
            if (top->menu())
            {
                // Qt sends this signal before a menu opens, and the menu's items are refreshed on
                // it. Without it the enabled state read below could be an old one.
                emit top->menu()->aboutToShow();
                // The search ends at the first menu that holds the command, so item is null after
                // the loop when none of them has it.
                if ((item = testsupport::FindCommandItem(top->menu(), nID)))
                    break;
            }
        if (!item || !item->isEnabled())
            return false;
        item->trigger();
        SettleEvents();
        // Commands may go on working after the trigger returns, so the helper waits for the end
        // before the caller looks at the window.
        return WaitForEnd(window, 60000);
    }
};

TEST_F(ReconnectTest, CommandsAreEnabledByTheWindowState)
{
    CChildFrame* window = OpenWindowConnectingTo(QStringLiteral("DSN=OvClose"));
    ASSERT_NE(window, nullptr);
    struct Case
    {
        int nConnectionState;
        BYTE bDisconnected;
        int bRunning;
        BOOL bDisconnectEnabled;
        BOOL bReconnectEnabled;
    };
    // Disconnect needs a connected window that is neither marked as disconnected nor running, so
    // just the first row allows it. Reconnect and the two attribute commands need no more than an
    // idle window: the second row, which is running, is the one that refuses them.
    const Case cases[] = {
        {1, 0, 0, TRUE, TRUE},  {1, 0, 1, FALSE, FALSE}, {0, 1, 0, FALSE, TRUE},
        {1, 1, 0, FALSE, TRUE}, {0, 0, 0, FALSE, TRUE},
    };
    for (const Case& c : cases)
    {
        // The states are written directly and some rows contradict each other on purpose, such as
        // connected and disconnected at once, to show which flag decides.
        WindowStateOf(*window).m_nConnectionState = c.nConnectionState;
        WindowStateOf(*window).m_bDisconnected = c.bDisconnected;
        WindowStateOf(*window).m_bRunning = c.bRunning;
        SCOPED_TRACE(testing::Message() << "state " << c.nConnectionState << ", disconnected "
                                        << int(c.bDisconnected) << ", running " << c.bRunning);
        EXPECT_EQ(IsCommandEnabled(window, ID_DISCONNECT), c.bDisconnectEnabled);
        for (UINT id : {ID_RECONNECT, ID_CHANGE_ATTRIBUTES, ID_CHANGE_ATTRIBUTES_CONNECTION_STRING})
            EXPECT_EQ(IsCommandEnabled(window, id), c.bReconnectEnabled) << id;
    }
    // The real connection stayed open all the while, so the flags are made to agree with it again
    // before the window is closed.
    WindowStateOf(*window).m_nConnectionState = 1;
    WindowStateOf(*window).m_bDisconnected = 0;
    WindowStateOf(*window).m_bRunning = 0;
}

TEST_F(ReconnectTest, DisconnectEndsTheSessionAndReconnectReturnsToTheDatabaseShown)
{
    OV_REQUIRE_PG_CLUSTER();
    const QString database = QStringLiteral("ovclose2");
    // A database of its own lets the test count this window's sessions by database name,
    // undisturbed by the other sessions on the server.
    testsupport::PgRun(QStringLiteral("CREATE DATABASE ovclose2"));
    ASSERT_EQ(testsupport::PgScalar(
                  QStringLiteral("SELECT count(*) FROM pg_database WHERE datname = 'ovclose2'")),
              QStringLiteral("1"));
    CChildFrame* window = OpenWindowConnectingTo(testsupport::PgWindowConnectionString());
    ASSERT_NE(window, nullptr);
    frame->m_bDisplayDisconnectPrompt = 0;
    testsupport::ScopedModalScript noDialog({});
    // The window moves away from the database it first connected to. A reconnect that merely
    // repeated the first connect would end in the wrong one, and the later query would show it.
    ASSERT_TRUE(window->SwitchCatalogByReconnect(database));
    ASSERT_TRUE(Run(window, QStringLiteral("SELECT current_database()")));
    ASSERT_EQ(FirstCell(window), database) << WindowMessages(window).toStdString();
    ASSERT_EQ(WindowStateOf(*window).m_bCatalogSelectorEnabled, 1);
    ASSERT_EQ(WindowStateOf(*window).m_wndCatalogCombo.currentText(), database);
    const QString text = WindowStateOf(*window).m_pQryView->toPlainText();
    // Asks the server and not the window, so the count shows whether the session really exists or
    // has ended.
    auto sessions = []
    {
        return testsupport::PgScalar(
            QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = 'ovclose2'"));
    };
    ASSERT_EQ(sessions(), QStringLiteral("1"));

    ASSERT_TRUE(window->Disconnect(FALSE));
    EXPECT_EQ(WindowStateOf(*window).m_bDisconnected, 1);
    EXPECT_EQ(WindowStateOf(*window).m_nConnectionState, 0);
    EXPECT_FALSE(WindowStateOf(*window).m_pConnection);
    // The database is noted at the disconnect because the selector is emptied with it; the note is
    // what is left to tell a reconnect where to return.
    EXPECT_EQ(WindowStateOf(*window).m_strCatalogAtDisconnect, database);
    EXPECT_EQ(WindowStateOf(*window).m_bCatalogSelectorEnabled, 0);
    EXPECT_EQ(WindowStateOf(*window).m_wndCatalogCombo.GetCount(), 0);
    EXPECT_EQ(WindowStateOf(*window).m_strStatusText, QStringLiteral("Disconnected"));
    EXPECT_FALSE(IsCommandEnabled(window, ID_DISCONNECT));
    // The server may need a moment to remove an ended session from its list, so the count is
    // polled and not read once.
    EXPECT_TRUE(WaitUntil([&sessions] { return sessions() == QStringLiteral("0"); }, 30000));
    // A second disconnect finds nothing to do.
    EXPECT_TRUE(window->Disconnect(FALSE));

    ASSERT_TRUE(window->Reconnect(FALSE, FALSE, FALSE));
    EXPECT_EQ(WindowStateOf(*window).m_bDisconnected, 0);
    EXPECT_EQ(WindowStateOf(*window).m_nConnectionState, 1);
    EXPECT_TRUE(WindowStateOf(*window).m_strStatusText.isEmpty());
    // Neither the disconnect nor the reconnect may touch what the user has written in the editor.
    EXPECT_EQ(WindowStateOf(*window).m_pQryView->toPlainText(), text);
    EXPECT_TRUE(IsCommandEnabled(window, ID_DISCONNECT));
    EXPECT_EQ(sessions(), QStringLiteral("1"));
    // The window's own fields are not enough here: the server is asked which database the new
    // session is in.
    ASSERT_TRUE(Run(window, QStringLiteral("SELECT current_database()")));
    EXPECT_EQ(FirstCell(window), database) << WindowMessages(window).toStdString();
    EXPECT_EQ(WindowStateOf(*window).m_wndCatalogCombo.currentText(), database);

    // The window that went through it all still closes.
    window->OnClose();
    EXPECT_TRUE(window->IsDestroyed());
}

TEST_F(ReconnectTest, DisconnectAsksAboutPendingWorkAndCancelKeepsTheConnection)
{
    OV_REQUIRE_PG_CLUSTER();
    testsupport::PgRun(QStringLiteral("CREATE TABLE IF NOT EXISTS reconnecttx (id integer)"));
    // The table is kept between tests, so rows left in it are removed first. Otherwise the final
    // count of 1 would not prove that this insert was committed.
    testsupport::PgRun(QStringLiteral("DELETE FROM reconnecttx"));
    // The window picks the option up while it opens, so 0 has to be stored before. It goes back to
    // 1 right after the opening and before the first assertion, so a failure cannot leave the
    // setting behind for other tests.
    WriteProfileInt(QStringLiteral("Options\\New Connections\\Transactions"),
                    QStringLiteral("Auto Commit"), 0);
    CChildFrame* window = OpenWindowConnectingTo(testsupport::PgWindowConnectionString());
    WriteProfileInt(QStringLiteral("Options\\New Connections\\Transactions"),
                    QStringLiteral("Auto Commit"), 1);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(WindowStateOf(*window).m_bAutoCommit, 0);
    // With autocommit off, the insert opens a transaction and leaves it pending, which is what
    // makes the disconnect ask.
    ASSERT_TRUE(Run(window, QStringLiteral("INSERT INTO reconnecttx VALUES (1)")));
    ASSERT_EQ(WindowStateOf(*window).m_bTransactionPending, 1)
        << WindowMessages(window).toStdString();
    {
        testsupport::ScopedModalScript answers({IDCANCEL});
        // Cancel makes Disconnect return false, and the checks below show that the connection and
        // the pending transaction are as before.
        EXPECT_FALSE(window->Disconnect(FALSE));
        ASSERT_EQ(answers.Requests().size(), 1U);
    }
    EXPECT_EQ(WindowStateOf(*window).m_bDisconnected, 0);
    EXPECT_EQ(WindowStateOf(*window).m_nConnectionState, 1);
    EXPECT_EQ(WindowStateOf(*window).m_bTransactionPending, 1);
    {
        // Yes commits and then disconnects, so the call succeeds this time.
        testsupport::ScopedModalScript answers({IDYES});
        EXPECT_TRUE(window->Disconnect(FALSE));
    }
    EXPECT_EQ(WindowStateOf(*window).m_bDisconnected, 1);
    // The count is read in another session, which cannot see uncommitted rows. A 1 therefore
    // proves the commit, where a rollback would give 0.
    EXPECT_EQ(testsupport::PgScalar(QStringLiteral("SELECT count(*) FROM reconnecttx")),
              QStringLiteral("1"));
}

TEST_F(ReconnectTest, ReconnectAfterTheServerDroppedTheSession)
{
    OV_REQUIRE_PG_CLUSTER();
    CChildFrame* window = OpenWindowConnectingTo(testsupport::PgWindowConnectionString());
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Run(window, QStringLiteral("SELECT 1")));
    ASSERT_GE(testsupport::PgTerminateOtherSessions(), 1);
    // The termination is only a request to the server, so the test waits until the session is
    // gone. Otherwise the next run might still reach it.
    ASSERT_TRUE(WaitUntil([] { return testsupport::PgSessionCount() == 0; }, 30000));

    // The dropped session fails the next run; a reconnect mends it.
    ASSERT_TRUE(Run(window, QStringLiteral("SELECT 2")));
    EXPECT_FALSE(WindowMessages(window).isEmpty());
    testsupport::ScopedModalScript noDialog({});
    ASSERT_TRUE(window->Reconnect(FALSE, FALSE, FALSE));
    EXPECT_EQ(WindowStateOf(*window).m_nConnectionState, 1);
    // Exactly one session means that the reconnect made a new one and left no second one beside
    // it.
    EXPECT_EQ(testsupport::PgSessionCount(), 1);
    // The sum is used because its result, 42, does not occur in the query text, so finding it
    // proves that the server answered.
    ASSERT_TRUE(Run(window, QStringLiteral("SELECT 40 + 2")));
    EXPECT_EQ(FirstCell(window), QStringLiteral("42")) << FirstCell(window).toStdString() << "\n"
                                                       << WindowMessages(window).toStdString();
}

TEST_F(ReconnectTest, ExecuteOnASessionTheServerEndedDisconnectsAndTheNextExecuteReconnects)
{
    OV_REQUIRE_PG_CLUSTER();
    CChildFrame* window = OpenWindowConnectingTo(testsupport::PgWindowConnectionString());
    ASSERT_NE(window, nullptr);
    testsupport::ScopedModalScript noDialog({});
    // Posts the execute command to the window in place of calling the run directly, so the
    // handling around a run is tested too: the disconnect after a lost session and the reconnect
    // before the next execution. The events are settled so that the posted command starts before
    // the wait for its end.
    auto execute = [window](const QString& sql)
    {
        WindowStateOf(*window).m_pQryView->setPlainText(sql);
        if (!window->PostMessage(WM_COMMAND, ID_EXECUTE_QUERY))
            return false;
        SettleEvents();
        return WaitForEnd(window, 30000);
    };
    // Searches the whole result text, from position 0 to the end; FindText gives a position when
    // it finds the text and a negative value otherwise.
    auto shown = [window](const QString& text)
    {
        return WindowStateOf(*window).m_pResultView->GetRichEditCtrl().FindText(FR_DOWN, 0, -1,
                                                                                text) >= 0;
    };
    // Both result modes go through the same sequence in one window. The second pass starts on the
    // connection that the last execution of the first pass made, so each pass has to end
    // connected.
    for (const bool bResultsInText : {false, true})
    {
        SCOPED_TRACE(bResultsInText ? "results in text" : "results in grids");
        WindowStateOf(*window).m_bResultsInText = bResultsInText ? 1 : 0;
        ASSERT_TRUE(execute(QStringLiteral("SELECT 1")));
        ASSERT_EQ(WindowStateOf(*window).m_bDisconnected, 0);
        // The program counts its open connections across windows. The count has to fall to 0 with
        // the lost session and return to 1 with the reconnect, or it would drift away from the
        // truth.
        ASSERT_EQ(app.m_nOpenConnections, 1);
        ASSERT_GE(testsupport::PgTerminateOtherSessions(), 1);
        ASSERT_TRUE(WaitUntil([] { return testsupport::PgSessionCount() == 0; }, 30000));

        // The run fails with the server's word, and the window no longer
        // pretends to be connected.
        ASSERT_TRUE(execute(QStringLiteral("SELECT 2")));
        EXPECT_TRUE(shown(QStringLiteral("terminating connection")))
            << WindowMessages(window).toStdString();
        EXPECT_EQ(WindowStateOf(*window).m_bDisconnected, 1);
        EXPECT_EQ(WindowStateOf(*window).m_nConnectionState, 0);
        EXPECT_FALSE(WindowStateOf(*window).m_pConnection);
        EXPECT_EQ(WindowStateOf(*window).m_strStatusText, QStringLiteral("Disconnected"));
        // The pane is checked as well as the stored text, because the user sees the pane.
        EXPECT_EQ(WindowStateOf(*window).m_wndStatusBar.GetPaneText(0),
                  QStringLiteral("Disconnected"));
        EXPECT_EQ(app.m_nOpenConnections, 0);
        EXPECT_FALSE(IsCommandEnabled(window, ID_DISCONNECT));
        EXPECT_TRUE(noDialog.Requests().empty());

        // The next execution reconnects first, as in any disconnected window.
        ASSERT_TRUE(execute(QStringLiteral("SELECT 40 + 2")));
        // Text mode makes no grid to read a cell from, so the value is looked for in the result
        // text.
        if (bResultsInText)
            EXPECT_TRUE(shown(QStringLiteral("42"))) << WindowMessages(window).toStdString();
        else
            EXPECT_EQ(FirstCell(window), QStringLiteral("42"))
                << WindowMessages(window).toStdString();
        EXPECT_EQ(WindowStateOf(*window).m_bDisconnected, 0);
        EXPECT_EQ(WindowStateOf(*window).m_nConnectionState, 1);
        EXPECT_EQ(app.m_nOpenConnections, 1);
        EXPECT_EQ(testsupport::PgSessionCount(), 1);
        EXPECT_TRUE(IsCommandEnabled(window, ID_DISCONNECT));
    }
}

// F5 in a window the user disconnected reconnects it first; the old
// connection object it drops then (whose last reference frees its driver
// handles) goes off the window's thread, like every other driver call.
TEST_F(ReconnectTest, AnExecuteThatReconnectsMakesNoDriverCallOnTheWindowsThread)
{
    CChildFrame* window = OpenWindowConnectingTo(QStringLiteral("DSN=OvClose"));
    ASSERT_NE(window, nullptr);
    {
        // The disconnect may ask something first, so answers are at hand. How many of them are
        // used does not matter to this test.
        testsupport::ScopedModalScript answers({IDYES, IDYES, IDYES});
        ASSERT_TRUE(ChooseFromMenu(window, ID_DISCONNECT));
    }
    ASSERT_EQ(WindowStateOf(*window).m_bDisconnected, 1);
    // The watch starts after the disconnect, so it covers the execution and the reconnect inside
    // it, but not the driver calls made before.
    const testsupport::WindowThreadDriverCalls calls;
    ASSERT_TRUE(calls.Watched());
    testsupport::ScopedModalScript noDialog({});
    WindowStateOf(*window).m_pQryView->setPlainText(QStringLiteral("SELECT 40 + 2"));
    // The command is posted and the events settled so that it runs from the window's own message
    // handling, the place where a driver call would hold the window up.
    ASSERT_TRUE(window->PostMessage(WM_COMMAND, ID_EXECUTE_QUERY));
    SettleEvents();
    ASSERT_TRUE(WaitForEnd(window, 30000));
    EXPECT_EQ(WindowStateOf(*window).m_bDisconnected, 0);
    EXPECT_EQ(FirstCell(window), QStringLiteral("42")) << WindowMessages(window).toStdString();
    EXPECT_EQ(calls.Take(), "");
    EXPECT_TRUE(noDialog.Requests().empty());
}

TEST_F(ReconnectTest, ALostSessionEndsTheRunBeforeItsOtherBatches)
{
    OV_REQUIRE_PG_CLUSTER();
    CChildFrame* window = OpenWindowConnectingTo(testsupport::PgWindowConnectionString());
    ASSERT_NE(window, nullptr);
    testsupport::ScopedModalScript noDialog({});
    // The separator is set explicitly, so that the text below surely splits into three batches.
    WindowStateOf(*window).m_strBatchSeparator = QStringLiteral("GO");
    WindowStateOf(*window).m_bStopOnFailedBatch = 0;
    // The session ends while the window is idle, so the first batch of the next run is the one
    // that discovers the loss.
    ASSERT_GE(testsupport::PgTerminateOtherSessions(), 1);
    ASSERT_TRUE(WaitUntil([] { return testsupport::PgSessionCount() == 0; }, 30000));

    // Even where a failed batch does not stop the run, the batches after
    // the lost session are not sent to the dead connection one by one.
    ASSERT_TRUE(Run(window, QStringLiteral("SELECT 1\nGO\nSELECT 2\nGO\nSELECT 3")));
    // Stopping on a failed batch is off, so three batches sent to a dead connection would leave
    // three entries. One entry shows that the run ended with the first.
    EXPECT_EQ(WindowStateOf(*window).m_errorBatches.size(), 1U)
        << WindowMessages(window).toStdString();
    EXPECT_FALSE(WindowMessages(window).contains(QStringLiteral("connection lost")))
        << WindowMessages(window).toStdString();
    EXPECT_EQ(WindowStateOf(*window).m_bDisconnected, 1);
}

TEST_F(ReconnectTest, ALostSessionWithPendingWorkDisconnectsWithoutAskingToCommit)
{
    OV_REQUIRE_PG_CLUSTER();
    testsupport::PgRun(QStringLiteral("CREATE TABLE IF NOT EXISTS reconnecttx (id integer)"));
    // As the window reads the option while opening, 0 is stored just for that moment and replaced
    // by 1 before anything can fail.
    WriteProfileInt(QStringLiteral("Options\\New Connections\\Transactions"),
                    QStringLiteral("Auto Commit"), 0);
    CChildFrame* window = OpenWindowConnectingTo(testsupport::PgWindowConnectionString());
    WriteProfileInt(QStringLiteral("Options\\New Connections\\Transactions"),
                    QStringLiteral("Auto Commit"), 1);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(WindowStateOf(*window).m_bAutoCommit, 0);
    testsupport::ScopedModalScript noDialog({});
    ASSERT_TRUE(Run(window, QStringLiteral("INSERT INTO reconnecttx VALUES (7)")));
    // The work must really be pending here; without it, a missing question later on would prove
    // nothing.
    ASSERT_EQ(WindowStateOf(*window).m_bTransactionPending, 1)
        << WindowMessages(window).toStdString();
    ASSERT_GE(testsupport::PgTerminateOtherSessions(), 1);
    ASSERT_TRUE(WaitUntil([] { return testsupport::PgSessionCount() == 0; }, 30000));

    // The transaction ended with the session: there is nothing to commit,
    // so no question comes up.
    ASSERT_TRUE(Run(window, QStringLiteral("SELECT 2")));
    EXPECT_TRUE(noDialog.Requests().empty());
    EXPECT_EQ(WindowStateOf(*window).m_bDisconnected, 1);
    EXPECT_FALSE(WindowStateOf(*window).m_pConnection);
    EXPECT_EQ(app.m_nOpenConnections, 0);
    // The filter on 7 keeps out rows that other tests may have left in this shared table. A count
    // of 0 shows that the server rolled the insert back when the session ended.
    EXPECT_EQ(
        testsupport::PgScalar(QStringLiteral("SELECT count(*) FROM reconnecttx WHERE id = 7")),
        QStringLiteral("0"));
}

TEST_F(ReconnectTest, ChangeAttributesAsksBeforeDisconnectingAndNoOrCancelKeepTheConnection)
{
    CChildFrame* window = OpenWindowConnectingTo(QStringLiteral("DSN=OvClose"));
    ASSERT_NE(window, nullptr);
    // Each case names the kind of box expected, the answer given, whether its check box is ticked,
    // and the prompt setting that must result.
    struct Case
    {
        const char* name;
        int nTaskDialogSupport;
        int answer;
        bool tick;
        const char* kind;
        int promptAfter;
    };
    // The tick counts together with No but not with Cancel: No ticked turns the prompt setting to
    // 0, while Cancel ticked leaves it at 1. A task dialog support of 0 leads to a plain message
    // box.
    const Case cases[] = {
        {"task dialog, No", 1, IDNO, false, "TaskDialog", 1},
        {"task dialog, Cancel", 1, IDCANCEL, false, "TaskDialog", 1},
        {"task dialog, Cancel ticked keeps asking", 1, IDCANCEL, true, "TaskDialog", 1},
        {"task dialog, No ticked", 1, IDNO, true, "TaskDialog", 0},
        {"message box, No", 0, IDNO, false, "MessageBox", 1},
    };
    const QString question =
        QStringLiteral("The requested operation will disconnect the current connection. Do you "
                       "want to continue?");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The setting is kept twice, in the profile and in the frame, and a case may turn both
        // off. Both are therefore set to 1 before each case, or the question might not come up in
        // the next one.
        WriteProfileInt(QStringLiteral("Options\\Environment\\Connections"),
                        QStringLiteral("Display Disconnect Prompt"), 1);
        frame->m_bDisplayDisconnectPrompt = 1;
        app.m_nTaskDialogSupport = c.nTaskDialogSupport;
        app.m_bVistaOrLater = false;
        std::vector<ui::ModalRequest> requests;
        // The former answerer is put back straight after the call and before the assertions,
        // because this lambda refers to locals of the loop and must not be called after they are
        // gone.
        const ui::ModalAnswerer previous = ui::SetModalAnswerer(
            [&](const ui::ModalRequest& request)
            {
                requests.push_back(request);
                // The request may come without a dialog widget, so that is checked before the
                // check box is looked for. The tick has to be set before the answer is returned,
                // while the dialog still exists.
                if (c.tick && request.dialog)
                    if (auto* box = request.dialog->findChild<QCheckBox*>())
                        box->setChecked(true);
                return c.answer;
            });
        // The first argument asks for a change of attributes, which brings up the question; the
        // plain reconnects in this file pass FALSE there.
        const BOOL result = window->Reconnect(TRUE, FALSE, FALSE);
        ui::SetModalAnswerer(previous);

        EXPECT_FALSE(result);
        ASSERT_EQ(requests.size(), 1U);
        EXPECT_EQ(requests[0].kind, QString::fromLatin1(c.kind));
        EXPECT_EQ(requests[0].text, question);
        EXPECT_EQ(WindowStateOf(*window).m_bDisconnected, 0);
        EXPECT_EQ(WindowStateOf(*window).m_nConnectionState, 1);
        // The frame's copy and the stored one must agree, or the choice would be different after
        // the next start.
        EXPECT_EQ(frame->m_bDisplayDisconnectPrompt, c.promptAfter);
        EXPECT_EQ(GetProfileInt(QStringLiteral("Options\\Environment\\Connections"),
                                QStringLiteral("Display Disconnect Prompt"), 1),
                  c.promptAfter);
    }
}

// Ctrl+Shift+H: once the user agreed to disconnect, the window is
// disconnected before the Connection String box shows; cancelling the box
// leaves it so, as any failed reconnect does, until the user reconnects.
TEST_F(ReconnectTest, CancelledConnectionStringBoxLeavesTheWindowDisconnected)
{
    CChildFrame* window = OpenWindowConnectingTo(QStringLiteral("DSN=OvClose"));
    ASSERT_NE(window, nullptr);
    frame->m_bDisplayDisconnectPrompt = 1;
    // Without task dialog support the question comes as a plain message box, which the answerer
    // below recognises by its kind.
    app.m_nTaskDialogSupport = 0;
    QWidget* editor = WindowStateOf(*window).m_pQryView;
    // The key press is sent to the editor, so the editor gets the focus first, as when the user is
    // typing.
    editor->setFocus();
    SettleEvents();
    std::vector<ui::ModalRequest> requests;
    // Starts as true, so the check below also fails if the connection string box never appears.
    bool bConnectedAtBox = true;
    {
        testsupport::ModalAnswererScope answers(
            [&](const ui::ModalRequest& request)
            {
                requests.push_back(request);
                if (request.kind == QStringLiteral("MessageBox"))
                    return IDYES;
                // The state is read while the box is open; afterwards it could no longer be told
                // whether the disconnect came before or after the box.
                bConnectedAtBox = WindowStateOf(*window).m_nConnectionState == 1;
                return IDCANCEL;
            });
        testsupport::PressKey(editor, Qt::Key_H, Qt::ControlModifier | Qt::ShiftModifier);
        SettleEvents();
    }
    // Two requests in this order: first the question, answered with Yes, then the box, answered
    // with Cancel. The count is asserted before the entries are read.
    ASSERT_EQ(requests.size(), 2U);
    EXPECT_EQ(requests[0].kind, QStringLiteral("MessageBox"));
    EXPECT_EQ(requests[0].text,
              QStringLiteral("The requested operation will disconnect the current connection. "
                             "Do you want to continue?"));
    EXPECT_EQ(requests[1].kind, QStringLiteral("CConnectConnectionStringDlg"));
    EXPECT_FALSE(bConnectedAtBox) << "the box comes after the disconnect";
    EXPECT_EQ(WindowStateOf(*window).m_bDisconnected, 1);
    EXPECT_EQ(WindowStateOf(*window).m_nConnectionState, 0);
    EXPECT_EQ(WindowStateOf(*window).m_strStatusText, QStringLiteral("Disconnected"));
    EXPECT_EQ(app.m_nOpenConnections, 0);

    // F9 connects it again with its own string.
    testsupport::ScopedModalScript noDialog({});
    ASSERT_TRUE(ChooseFromMenu(window, ID_RECONNECT));
    EXPECT_EQ(WindowStateOf(*window).m_bDisconnected, 0);
    EXPECT_EQ(WindowStateOf(*window).m_nConnectionState, 1);
}

TEST_F(ReconnectTest, PlainReconnectNeverAsksTheDisconnectQuestion)
{
    CChildFrame* window = OpenWindowConnectingTo(QStringLiteral("DSN=OvClose"));
    ASSERT_NE(window, nullptr);
    // The prompt is switched on deliberately. The empty answer script then shows that a plain
    // reconnect does not ask in spite of it.
    frame->m_bDisplayDisconnectPrompt = 1;
    app.m_nTaskDialogSupport = 1;
    testsupport::ScopedModalScript noDialog({});
    ASSERT_TRUE(window->Reconnect(FALSE, FALSE, FALSE));
    EXPECT_EQ(WindowStateOf(*window).m_nConnectionState, 1);
    ASSERT_TRUE(Run(window, QStringLiteral("SELECT count(*) FROM t")));
    EXPECT_EQ(FirstCell(window), QStringLiteral("2")) << FirstCell(window).toStdString() << "\n"
                                                      << WindowMessages(window).toStdString();
}

TEST_F(ReconnectTest, NewWindowWithTheSameConnectionOpensConnected)
{
    CChildFrame* window = OpenWindowConnectingTo(QStringLiteral("DSN=OvClose"));
    ASSERT_NE(window, nullptr);
    testsupport::ScopedModalScript noDialog({});
    // The first window stays connected; the new one gets a connection of its own made from the
    // same string.
    CChildFrame* second = window->NewWindowWithCurrentConnection();
    SettleEvents();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, window);
    EXPECT_TRUE(Listed(frame, second));
    EXPECT_EQ(WindowStateOf(*second).m_nConnectionState, 1);
    EXPECT_EQ(WindowStateOf(*second).m_bDisconnected, 0);
    // Both windows must hold the same string, and the query below shows that the second connection
    // works and reaches the same table with its two rows.
    EXPECT_EQ(WindowStateOf(*second).m_strConnectionString,
              WindowStateOf(*window).m_strConnectionString);
    ASSERT_TRUE(Run(second, QStringLiteral("SELECT count(*) FROM t")));
    EXPECT_EQ(FirstCell(second), QStringLiteral("2")) << WindowMessages(second).toStdString();
}

// A string the user typed keeps that standing in its window: F9 (Reconnect)
// and Ctrl+N (a new window with the same connection) use it as typed, so a
// key only typing allows (SQLite's Tracefile here; MariaDB's OPTION in the
// same way) still passes. The standing belongs to that window's string and
// to that command alone: the program's typed mark is off again after it,
// and a window whose string the user did not type keeps the allow-list.
TEST_F(ReconnectTest, AStringTheUserTypedStaysTypedForReconnectAndNewWindow)
{
    // The trace file is placed in a temporary folder, since the driver may create it as soon as
    // the string is accepted.
    const QString typed = QStringLiteral("DSN=OvClose;Tracefile=") +
                          testsupport::MakeTempFolder("typed") + QStringLiteral("/trace.txt");
    const QString refused = QStringLiteral("The connection string uses the keyword "
                                           "\"Tracefile\", which is accepted only in a "
                                           "connection string typed by the user.");
    const struct
    {
        const char* name;
        UINT command;
    } cases[] = {
        {"F9", ID_RECONNECT},
        {"Ctrl+N", static_cast<UINT>(res::ID_NEW_QUERY_CURRENT_CONNECTION)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The program's mark is set just around the opening. From then on the window itself has to
        // remember that its string was typed, which is what the two commands rely on.
        app.m_bConnectionStringAsTyped = true;
        CChildFrame* window = OpenWindowConnectingTo(typed);
        app.m_bConnectionStringAsTyped = false;
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(WindowStateOf(*window).m_nConnectionState, 1);
        ASSERT_TRUE(WindowStateOf(*window).m_strConnectionString.contains(
            QStringLiteral("Tracefile"), Qt::CaseInsensitive));
        // F9 is tried from a disconnected window, so it has to connect from the stored string
        // alone. Ctrl+N starts from a window that is still connected.
        if (c.command == ID_RECONNECT)
        {
            testsupport::ScopedModalScript noDialog({});
            ASSERT_TRUE(window->Disconnect(FALSE));
        }
        // The count is taken for each case, because the windows of the earlier case are still
        // open.
        const std::size_t windows = frame->m_queryWindows.size();
        {
            testsupport::ScopedModalScript noDialog({});
            ASSERT_TRUE(ChooseFromMenu(window, c.command));
        }
        EXPECT_FALSE(app.m_bConnectionStringAsTyped);
        // Reconnect works in the same window, while the other command adds one at the back of the
        // frame's list; the checks below apply to whichever was connected.
        CChildFrame* connected = window;
        if (c.command != ID_RECONNECT)
        {
            ASSERT_EQ(frame->m_queryWindows.size(), windows + 1);
            connected = frame->m_queryWindows.back();
        }
        EXPECT_EQ(WindowStateOf(*connected).m_nConnectionState, 1);
        EXPECT_EQ(WindowStateOf(*connected).m_bDisconnected, 0);
        ASSERT_TRUE(Run(connected, QStringLiteral("SELECT count(*) FROM t")));
        EXPECT_EQ(FirstCell(connected), QStringLiteral("2"))
            << WindowMessages(connected).toStdString();
    }

    // The same string in a window that did not get it from the user's
    // typing (as a remembered connection) is refused.
    CChildFrame* untyped = OpenWindowConnectingTo(QStringLiteral("DSN=OvClose"));
    ASSERT_NE(untyped, nullptr);
    {
        testsupport::ScopedModalScript noDialog({});
        ASSERT_TRUE(untyped->Disconnect(FALSE));
    }
    // The string is planted in the state directly, so the window holds the same text as the typed
    // ones but not their standing.
    WindowStateOf(*untyped).m_strConnectionString = typed;
    testsupport::ScopedModalScript answered({IDCANCEL});
    // The result is not checked, as the reconnect is expected to fail; the box and the state
    // afterwards tell what happened.
    ChooseFromMenu(untyped, ID_RECONNECT);
    ASSERT_EQ(answered.Requests().size(), 1U);
    EXPECT_TRUE(answered.Requests()[0].text.contains(refused))
        << answered.Requests()[0].text.toStdString();
    // A refused string leaves the window disconnected, just as any other failed reconnect does.
    EXPECT_EQ(WindowStateOf(*untyped).m_bDisconnected, 1);
    EXPECT_FALSE(app.m_bConnectionStringAsTyped);
}

TEST_F(ReconnectTest, DroppedFilesOpenOneConnectedWindowEachWithTheirText)
{
    CChildFrame* window = OpenWindowConnectingTo(QStringLiteral("DSN=OvClose"));
    ASSERT_NE(window, nullptr);
    const QString folder = testsupport::MakeTempFolder(QStringLiteral("drops"));
    QStringList files;
    // Each file holds a query that ends in its own number, drop2.sql holding "SELECT 2", so that a
    // window's text tells which file it came from.
    for (int i = 1; i <= 3; ++i)
    {
        const QString path = QDir(folder).filePath(QStringLiteral("drop%1.sql").arg(i));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("SELECT %1").arg(i).toUtf8());
        files << path;
    }
    testsupport::ScopedModalScript noDialog({});
    window->OpenDroppedFiles(files);
    SettleEvents();
    // The window that received the drop stays as it is and each of the three files gets a new one,
    // which makes four.
    ASSERT_EQ(frame->m_queryWindows.size(), 4U);
    int opened = 0;
    for (CChildFrame* other : frame->m_queryWindows)
    {
        if (other == window)
            continue;
        ++opened;
        EXPECT_EQ(WindowStateOf(*other).m_nConnectionState, 1);
        const QString text = WindowStateOf(*other).m_pQryView->toPlainText();
        // Leads from the text back to the file: the last character of "SELECT 2" is "2", which
        // gives drop2.sql, and that path must be among the dropped ones.
        EXPECT_TRUE(
            files.contains(QDir(folder).filePath(QStringLiteral("drop%1.sql").arg(text.right(1)))))
            << text.toStdString();
    }
    EXPECT_EQ(opened, 3);
}

// A connect whose transaction cannot be begun leaves the driver's word as the
// connect's messages. Here the server session starts inside a transaction
// whose commit fails (a deferred foreign key), so the driver refuses to
// change the isolation level when the window begins its first transaction.
// A reconnect the user asks for shows those messages behind "[Reconnect] "
// with its own status, a change of the connection behind "[Connection
// attributes change] ", and the reconnect an execution in a disconnected
// window makes by itself marks nothing.
TEST_F(ReconnectTest, MessagesOfAReconnectAreShownBehindWhatTheUserAsked)
{
    OV_REQUIRE_PG_CLUSTER();
    testsupport::PgRun(QStringLiteral("CREATE TABLE IF NOT EXISTS reconnectparent (id integer "
                                      "PRIMARY KEY)"));
    testsupport::PgRun(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS reconnectchild (parent integer REFERENCES reconnectparent "
        "DEFERRABLE INITIALLY DEFERRED)"));
    // The window begins a transaction of its own at connect, asking for a
    // level other than the session's.
    const QString transactions = QStringLiteral("Options\\New Connections\\Transactions");
    WriteProfileInt(transactions, QStringLiteral("Auto Commit"), 0);
    WriteProfileInt(transactions, QStringLiteral("Isolation Level"), 3);
    // The guard restores both options on every way out, including a failed assertion, which
    // returns from the test at once. They must stay set until the end because the test connects
    // again and again.
    const auto optionsBack = qScopeGuard(
        [&transactions]
        {
            WriteProfileInt(transactions, QStringLiteral("Auto Commit"), 1);
            WriteProfileInt(transactions, QStringLiteral("Isolation Level"), 0);
        });
    // The data source's own settings, which the driver runs at every connect.
    QString error;
    // The parent table has no rows, so the inserted child row breaks the foreign key. Being
    // deferred, the key is not checked until the commit, so the settings themselves succeed and
    // leave a transaction open that cannot be committed.
    ASSERT_TRUE(
        odbc.AddPostgresDsn(QStringLiteral("OvReconnectMessages"), error,
                            {{QStringLiteral("ConnSettings"),
                              QStringLiteral("BEGIN;INSERT INTO reconnectchild VALUES (1)")}}))
        << error.toStdString();
    CChildFrame* window = OpenWindowConnectingTo(QStringLiteral("DSN=OvReconnectMessages"));
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(WindowStateOf(*window).m_nConnectionState, 1);
    // With the prompt off, the two attribute commands go straight to their own dialog, so each of
    // them makes exactly one request below.
    frame->m_bDisplayDisconnectPrompt = 0;
    // The window shows the messages of its first connect as they are.
    const QString messages = WindowMessages(window);
    ASSERT_TRUE(messages.startsWith(
        QStringLiteral("Cannot switch isolation level while a transaction is in progress")))
        << messages.toStdString();
    ASSERT_TRUE(messages.endsWith(QStringLiteral("Autocommit mode is on.")))
        << messages.toStdString();
    // The option asked for autocommit off, but the window could not begin its transaction and
    // works in autocommit mode. Being connected is not affected by this.
    EXPECT_EQ(WindowStateOf(*window).m_bAutoCommit, 1);

    struct Case
    {
        const char* name;
        UINT nID;
        const char* dialog; // what the command asks, confirmed as it comes
        const char* prefix;
        const char* status;
    };
    // Reconnect comes again after the two attribute changes, to show that the prefix and the
    // status follow the command just chosen and do not stick from the one before.
    const Case cases[] = {
        {"Reconnect", ID_RECONNECT, nullptr, "[Reconnect] ", "Reconnect completed with messages"},
        {"Change Connection", ID_CHANGE_ATTRIBUTES, "OdbcDriverConnect",
         "[Connection attributes change] ", "Connection attributes change completed with messages"},
        {"Change Connection String", ID_CHANGE_ATTRIBUTES_CONNECTION_STRING,
         "CConnectConnectionStringDlg", "[Connection attributes change] ",
         "Connection attributes change completed with messages"},
        {"Reconnect again", ID_RECONNECT, nullptr, "[Reconnect] ",
         "Reconnect completed with messages"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        {
            // The messages are changed under the window's lock. The block ends before the command
            // is chosen, so the lock is not held while the command needs it.
            CWindowLock lock(*window);
            WindowStateOf(*window).m_strMessages.clear();
        }
        // The single answer confirms the dialog of an attribute change. For a plain reconnect it
        // stays unused, which the count of 0 requests verifies.
        testsupport::ScopedModalScript answers({IDOK});
        ASSERT_TRUE(ChooseFromMenu(window, c.nID));
        ASSERT_EQ(answers.Requests().size(), c.dialog ? 1U : 0U);
        if (c.dialog)
        {
            EXPECT_EQ(answers.Requests()[0].kind, QString::fromLatin1(c.dialog));
        }
        ASSERT_EQ(WindowStateOf(*window).m_nConnectionState, 1);
        // The whole text is compared, so the prefix must stand once, at the very front, with
        // nothing left over from the earlier commands.
        EXPECT_EQ(WindowMessages(window), QString::fromLatin1(c.prefix) + messages);
        EXPECT_EQ(WindowStateOf(*window).m_strStatusText, QString::fromLatin1(c.status));
        EXPECT_EQ(WindowStateOf(*window).m_wndStatusBar.GetPaneText(0),
                  QString::fromLatin1(c.status));
        // Once a command has shown the connect's messages they are cleared, so that they cannot
        // turn up a second time.
        EXPECT_TRUE(WindowStateOf(*window).m_strConnectMessages.isEmpty());
    }

    // Disconnected, the next execution reconnects by itself: the run's own
    // messages follow, unmarked.
    {
        // The empty script covers both steps: with the prompt off and no work pending, neither the
        // disconnect nor the reconnect before the run may ask anything.
        testsupport::ScopedModalScript noDialog({});
        ASSERT_TRUE(ChooseFromMenu(window, ID_DISCONNECT));
        ASSERT_EQ(WindowStateOf(*window).m_bDisconnected, 1);
        WindowStateOf(*window).m_pQryView->setPlainText(QStringLiteral("SELECT 40 + 2"));
        ASSERT_TRUE(ChooseFromMenu(window, ID_EXECUTE_QUERY));
        EXPECT_TRUE(noDialog.Requests().empty());
    }
    ASSERT_EQ(WindowStateOf(*window).m_bDisconnected, 0);
    EXPECT_EQ(FirstCell(window), QStringLiteral("42")) << WindowMessages(window).toStdString();
    EXPECT_FALSE(WindowMessages(window).contains(QStringLiteral("[Reconnect]")))
        << WindowMessages(window).toStdString();
    EXPECT_FALSE(WindowMessages(window).contains(QStringLiteral("[Connection attributes change]")))
        << WindowMessages(window).toStdString();
    // The status must belong to the run; the wording for a reconnect with messages is kept for the
    // commands that ask for one.
    EXPECT_FALSE(WindowStateOf(*window).m_strStatusText.contains(QStringLiteral("with messages")))
        << WindowStateOf(*window).m_strStatusText.toStdString();
    // Its connect's messages wait, as they came, for whatever shows them.
    EXPECT_EQ(WindowStateOf(*window).m_strConnectMessages, messages);
}
} // namespace
