// Transactions of a query window without autocommit, on SQLite and on the
// throwaway PostgreSQL server: rolled-back work is gone and committed work
// stays, as a second connection sees it; the next transaction begins at
// once; a commit the server refuses keeps the transaction and the window's
// explicit mode, and so does the commit question; a begin that fails leaves
// the window truthfully in autocommit mode; Commit All ends every window's
// work.
#include "app/Resource.h"
#include "dialogs/NewConnectionOptionsDlg.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/Document.h"
#include "platform/ui/MessageBox.h"
#include "tests/querywindow/TransactionTestSupport.h"
#include "tests/results/MenuCommand.h"
#include "tests/support/ChildFrameStateAccess.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>

#include <algorithm>

namespace
{
using transtest::Exec;
using transtest::kDeferredKeyTables;
using transtest::kOrphanRow;
using transtest::PgDsnLess;
using transtest::QueryWindowFixture;

// Drives real query windows through commit, rollback, the commit question, File > Exit and a
// failing begin, and checks each outcome from two sides: the window's own flags and status bar,
// and a row count read over a separate connection. TransactionTest runs its cases once per Dbms
// value, which selects the connection string, while PgTransactionTest adds a parent and a child
// table for cases that run on PostgreSQL alone. Exec prepares tables before a window opens on
// them, the window then holds uncommitted inserts, and scripted modal answers play the user. The
// in-transaction flag and the pending flag are separate facts: a fresh transaction sets the first
// and leaves the second clear.
enum class Dbms
{
    Sqlite,
    Postgres
};

class TransactionTest : public QueryWindowFixture, public ::testing::WithParamInterface<Dbms>
{
protected:
    // The server is asked for only by the Postgres parameter, so the Sqlite instance of each test
    // does not depend on it.
    void SetUp() override
    {
        QueryWindowFixture::SetUp();
        if (GetParam() == Dbms::Postgres)
            OV_REQUIRE_PG_CLUSTER();
    }

    QString ConnectionString() const
    {
        return GetParam() == Dbms::Postgres ? PgDsnLess() : QStringLiteral("DSN=OvTrans");
    }

    // The count comes back as text. If the query fails, Observe returns "error: " with the
    // description instead of throwing, so a comparison against a number fails and shows the cause.
    QString Count() const
    {
        return Observe(ConnectionString(), QStringLiteral("SELECT count(*) FROM tx"));
    }
};

TEST_P(TransactionTest, RolledBackWorkIsGoneCommittedWorkStaysAndTheNextTransactionBegins)
{
    Exec(ConnectionString(),
         {QStringLiteral("DROP TABLE IF EXISTS tx"), QStringLiteral("CREATE TABLE tx(n int)")});
    CChildFrame* window = OpenWindow(ConnectionString(), false);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(WindowStateOf(*window).m_bAutoCommit, 0);
    ASSERT_EQ(WindowStateOf(*window).m_bInTransaction, 1);

    // One round: the command that ends the transaction, and the count a second connection must see
    // afterwards.
    struct Step
    {
        void (CChildFrame::*command)();
        const char* countAfter;
    };
    // Each round inserts two rows, so the counts add up across rounds: the rollback leaves 0, the
    // commit makes 2, the next rollback drops only its own two rows and stays at 2, and the last
    // commit makes 4. A rollback that follows a commit shows that the committed rows were not part
    // of the new transaction.
    const Step steps[] = {{&CChildFrame::OnRollbackTransaction, "0"},
                          {&CChildFrame::OnCommitTransaction, "2"},
                          {&CChildFrame::OnRollbackTransaction, "2"},
                          {&CChildFrame::OnCommitTransaction, "4"}};
    QString countBefore = QStringLiteral("0");
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.countAfter);
        // A transaction is already open here, yet Commit is disabled: the command follows pending
        // work, not the open transaction.
        EXPECT_FALSE(IsCommandEnabled(window, ID_COMMIT_TRANSACTION));
        RunWork(window, QStringLiteral("INSERT INTO tx VALUES (1)"));
        RunWork(window, QStringLiteral("INSERT INTO tx VALUES (2)"));
        // The window's transaction is still open at this point, so the observer must see the count
        // of the previous round.
        EXPECT_EQ(Count(), countBefore);
        EXPECT_TRUE(IsCommandEnabled(window, ID_COMMIT_TRANSACTION));
        EXPECT_TRUE(IsCommandEnabled(window, ID_ROLLBACK_TRANSACTION));

        testsupport::ScopedModalScript noDialog({});
        (window->*step.command)();
        EXPECT_TRUE(noDialog.Requests().empty());
        EXPECT_EQ(Count(), QString::fromLatin1(step.countAfter));
        // Both commands must leave the same state: a new transaction open, nothing pending in it,
        // and the window still in explicit mode.
        EXPECT_EQ(WindowStateOf(*window).m_bInTransaction, 1);
        EXPECT_EQ(WindowStateOf(*window).m_bTransactionPending, 0);
        EXPECT_EQ(WindowStateOf(*window).m_bAutoCommit, 0);
        countBefore = QString::fromLatin1(step.countAfter);
    }
}

// Tools > Options > New Connections with autocommit off and each level the
// list offers: every new window starts its transaction without a message,
// at the chosen level where the driver has it (PostgreSQL has all four, as
// the server's own answer shows) or at the next stricter one it has
// (SQLite's driver has only SERIALIZABLE).
TEST_P(TransactionTest, NewWindowsWithoutAutocommitStartAtTheChosenLevelOrAStricterOne)
{
    // The index follows the order of the dialog's list, which is not the order of strictness: read
    // committed is 0 and read uncommitted is 1.
    const struct
    {
        int index; // in the dialog's list
        ADODB::IsolationLevelEnum pg;
        const char* pgShown;
    } cases[] = {
        {0, ADODB::adXactReadCommitted, "read committed"},
        {1, ADODB::adXactReadUncommitted, "read uncommitted"},
        {2, ADODB::adXactRepeatableRead, "repeatable read"},
        {3, ADODB::adXactSerializable, "serializable"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pgShown);
        {
            // The answerer receives whatever modal request comes up while the menu command runs. A
            // request that is not the options dialog is recorded as a failure with its text and
            // cancelled, so an unexpected message box shows up in the test output.
            testsupport::ModalAnswererScope answer(
                [&c](const ui::ModalRequest& request)
                {
                    auto* dialog = dynamic_cast<CNewConnectionOptionsDlg*>(request.dialog);
                    if (!dialog)
                    {
                        ADD_FAILURE()
                            << request.kind.toStdString() << ": " << request.text.toStdString();
                        return IDCANCEL;
                    }
                    auto* autoCommit = qobject_cast<QAbstractButton*>(dialog->Control(1106));
                    auto* levels = qobject_cast<QComboBox*>(dialog->Control(1153));
                    if (!autoCommit || !levels)
                        return IDCANCEL;
                    // A click toggles the box, so it is made only while the box is checked. From
                    // the second round on the saved setting may already have it off, and a blind
                    // click would turn autocommit back on.
                    if (autoCommit->isChecked())
                        autoCommit->click();
                    levels->setCurrentIndex(c.index);
                    return IDOK;
                });
            ASSERT_TRUE(
                resultstest::ChooseMenuItem(frame, {"Tools", "Options", "New Connections..."}));
        }
        // The defaults passed here, 1 and -1, differ from the expected values, so an entry the
        // dialog did not write fails the check instead of passing by default.
        ASSERT_EQ(GetProfileInt("Options\\New Connections\\Transactions", "Auto Commit", 1), 0);
        ASSERT_EQ(GetProfileInt("Options\\New Connections\\Transactions", "Isolation Level", -1),
                  c.index);

        // OpenWindow would write the Auto Commit entry itself and hide what the dialog saved, so
        // the window is opened by the call that leaves the profile as it is.
        CChildFrame* window = OpenWindowConnectingTo(ConnectionString());
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(WindowStateOf(*window).m_bAutoCommit, 0);
        EXPECT_EQ(WindowStateOf(*window).m_bInTransaction, 1);
        EXPECT_EQ(WindowStateOf(*window).m_wndStatusBar.m_strTransactionInfo.toStdString(),
                  "Connection was established with autocommit mode off.");
        EXPECT_EQ(testsupport::WindowMessages(window).toStdString(), "");
        const ADODB::ConnectionPtr connection = WindowStateOf(*window).m_pConnection;
        ASSERT_NE(connection, nullptr);
        // On SQLite the expected level is the same in all four rounds: index 1 asks for read
        // uncommitted and the connection still reports serializable. The checks after this block
        // are for PostgreSQL.
        if (GetParam() == Dbms::Sqlite)
        {
            EXPECT_EQ(connection->IsolationLevel(), ADODB::adXactSerializable);
            continue;
        }
        // The level is checked twice: as the connection object reports it, and as the server names
        // it. The SHOW statement runs on the window's own connection because the answer of any
        // other session would say nothing about this transaction.
        EXPECT_EQ(connection->IsolationLevel(), c.pg);
        EXPECT_EQ(
            ADODB::ValueToText(connection->Execute(QStringLiteral("SHOW transaction_isolation"))
                                   ->Collect(_variant_t(0L)))
                .toStdString(),
            c.pgShown);
    }
    // TearDown puts back only the Auto Commit entry. Without this line the last round's level, 3,
    // would stay in the profile for later tests of the same process.
    WriteProfileInt("Options\\New Connections\\Transactions", "Isolation Level", 0);
}

// The generator gives the instances readable suffixes, Sqlite and Postgres, where GoogleTest would
// otherwise number them 0 and 1.
INSTANTIATE_TEST_SUITE_P(Dbms, TransactionTest, ::testing::Values(Dbms::Sqlite, Dbms::Postgres),
                         [](const ::testing::TestParamInfo<Dbms>& info)
                         { return info.param == Dbms::Sqlite ? "Sqlite" : "Postgres"; });

class PgTransactionTest : public QueryWindowFixture
{
protected:
    // The tables are dropped and created again for each test, so each begins with both empty. The
    // statements drop child before parent, since the foreign key would make PostgreSQL refuse to
    // drop parent first.
    void SetUp() override
    {
        QueryWindowFixture::SetUp();
        OV_REQUIRE_PG_CLUSTER();
        Exec(PgDsnLess(), kDeferredKeyTables);
    }

    // The table name is joined into the statement as it is, so callers pass a plain name. The
    // count is taken on a connection of its own and therefore leaves out rows a window has not
    // committed.
    static QString Rows(const QString& table)
    {
        return Observe(PgDsnLess(), QStringLiteral("SELECT count(*) FROM ") + table);
    }
};

TEST_F(PgTransactionTest, RefusedCommitKeepsTheTransactionAndExplicitModeUntilRolledBack)
{
    CChildFrame* window = OpenWindow(PgDsnLess(), false);
    ASSERT_NE(window, nullptr);
    // The insert itself succeeds although no parent 42 exists: the key is INITIALLY DEFERRED, so
    // PostgreSQL checks it only when the commit comes.
    RunWork(window, kOrphanRow);
    {
        testsupport::ScopedModalScript errorBox({IDOK});
        window->OnCommitTransaction();
        ASSERT_EQ(errorBox.Requests().size(), 1U);
        // The type also carries the button bits, so it is masked before the comparison with the
        // stop icon.
        EXPECT_EQ(errorBox.Requests()[0].type & MB_ICONSTOP, static_cast<unsigned>(MB_ICONSTOP));
        EXPECT_TRUE(errorBox.Requests()[0].text.contains(QStringLiteral("foreign key")))
            << errorBox.Requests()[0].text.toStdString();
    }
    EXPECT_EQ(WindowStateOf(*window).m_bInTransaction, 1);
    EXPECT_EQ(WindowStateOf(*window).m_bTransactionPending, 1);
    EXPECT_EQ(WindowStateOf(*window).m_bAutoCommit, 0);
    EXPECT_TRUE(window->HasPendingTransaction());
    // Dark red is the indicator's colour for explicit mode; the failed-begin test expects dark
    // green for autocommit.
    EXPECT_EQ(WindowStateOf(*window).m_wndStatusBar.GetAutoCommitColor(), QColor(128, 0, 0));
    EXPECT_EQ(Rows(QStringLiteral("child")), QStringLiteral("0"));

    // The indicator still says explicit mode, and so does the connection:
    // new work waits for the user's commit or rollback.
    RunWork(window, QStringLiteral("INSERT INTO parent VALUES (1)"));
    EXPECT_EQ(Rows(QStringLiteral("parent")), QStringLiteral("0"));
    {
        testsupport::ScopedModalScript noDialog({});
        window->OnRollbackTransaction();
        EXPECT_TRUE(noDialog.Requests().empty());
    }
    EXPECT_EQ(Rows(QStringLiteral("parent")), QStringLiteral("0"));
    EXPECT_EQ(WindowStateOf(*window).m_bInTransaction, 1);
    EXPECT_EQ(WindowStateOf(*window).m_bTransactionPending, 0);
    // The value 2 tells this row from the one rolled back above. The final count must be 1; if the
    // first insert had survived, it would be 2.
    RunWork(window, QStringLiteral("INSERT INTO parent VALUES (2)"));
    window->OnCommitTransaction();
    EXPECT_EQ(Rows(QStringLiteral("parent")), QStringLiteral("1"));
}

TEST_F(PgTransactionTest, CommitQuestionEndsOrKeepsThePendingWorkByTheAnswer)
{
    const QString question =
        QStringLiteral("Do you want to commit pending transactions (if any) before performing "
                       "the requested operation?");
    // One answer path through AskCommitPending: the work left pending, the replies to the boxes in
    // order, and the result, box count, visible rows and flags they must lead to.
    struct Case
    {
        const char* name;
        QString work; // empty: nothing pending
        std::vector<int> answers;
        BOOL expected;
        size_t boxes;
        const char* parentRows;
        int pendingAfter;
        int inTransactionAfter; // an ended transaction is not begun again
    };
    // In the last case IDYES answers the question and IDOK dismisses the error box of the refused
    // commit, which makes two boxes; the call returns FALSE and the work stays pending. Its parent
    // count is 0 because the orphan row goes into child. With nothing pending no box appears, and
    // the open transaction is left alone, so its in-transaction flag stays 1 while a yes or a no
    // brings it to 0.
    const Case cases[] = {
        {"nothing pending", QString(), {}, TRUE, 0, "0", 0, 1},
        {"cancel",
         QStringLiteral("INSERT INTO parent VALUES (1)"),
         {IDCANCEL},
         FALSE,
         1,
         "0",
         1,
         1},
        {"yes commits",
         QStringLiteral("INSERT INTO parent VALUES (1)"),
         {IDYES},
         TRUE,
         1,
         "1",
         0,
         0},
        {"no rolls back",
         QStringLiteral("INSERT INTO parent VALUES (1)"),
         {IDNO},
         TRUE,
         1,
         "0",
         0,
         0},
        {"yes with a refused commit", kOrphanRow, {IDYES, IDOK}, FALSE, 2, "0", 1, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Three cases insert parent key 1, and "yes commits" really stores it. Without this
        // cleanup the insert of the next case would fail on the primary key. Child goes first
        // because its rows may refer to parent.
        Exec(PgDsnLess(),
             {QStringLiteral("DELETE FROM child"), QStringLiteral("DELETE FROM parent")});
        CChildFrame* window = OpenWindow(PgDsnLess(), false);
        ASSERT_NE(window, nullptr);
        if (!c.work.isEmpty())
            RunWork(window, c.work);

        testsupport::ScopedModalScript script(c.answers);
        // TRUE means the caller may go on with its operation; FALSE comes from a cancel or from a
        // commit that failed.
        EXPECT_EQ(window->AskCommitPending(), c.expected);
        ASSERT_EQ(script.Requests().size(), c.boxes);
        // In the case without a question the request list is empty, so its first element must not
        // be read.
        if (c.boxes > 0)
        {
            EXPECT_EQ(script.Requests()[0].text, question);
            EXPECT_EQ(script.Requests()[0].type,
                      static_cast<unsigned>(MB_YESNOCANCEL | MB_ICONQUESTION));
        }
        EXPECT_EQ(Rows(QStringLiteral("parent")), QString::fromLatin1(c.parentRows));
        EXPECT_EQ(WindowStateOf(*window).m_bTransactionPending, c.pendingAfter);
        EXPECT_EQ(WindowStateOf(*window).m_bInTransaction, c.inTransactionAfter);
        // The "cancel" case still holds an uncommitted parent row 1. Closing the connection ends
        // that transaction; left open, it would make the next case's insert of the same key wait
        // in PostgreSQL.
        WindowStateOf(*window).m_pConnection->Close();
        window->DestroyWindow();
        testsupport::SettleEvents();
    }
}

// File > Exit closes the windows as Close All does: the one question about
// all pending work is carried out as soon as it is answered (a second
// connection sees the commit or the rollback at once), and Cancel there
// leaves the work pending; then the windows close one by one until one
// refuses, and a window that refuses keeps what it holds.
TEST_F(PgTransactionTest, ExitEndsThePendingWorkAsAnsweredThenClosesUntilAWindowRefuses)
{
    // Exit asks once for all windows, as Close All does.
    const QString commitQuestion =
        QStringLiteral("Do you want to commit all pending transactions (if there are any) "
                       "before performing the requested operation?");
    // One run of File > Exit. The answers are used in order, the commit question first and then a
    // save question where one is asked, and their number is also the number of boxes expected.
    struct Case
    {
        const char* name;
        bool editedSecondWindow; // a second window whose text was typed into
        bool editedFirstWindow;
        std::vector<int> answers;
        bool exits;
        const char* rowsSeenByOthers;
        bool pendingAfter; // the first window's work is still its own
    };
    // The commit answer takes effect even when a later save question stops the exit. In the first
    // case IDNO rolls back, so others see 0 rows although the program stays. In the third, IDYES
    // commits the first window's row, so others see 1, and the cancel then comes from the second
    // window. Only a cancel of the commit question leaves work pending, and then no second box
    // follows.
    const Case cases[] = {
        {"no to commit, cancel to save", false, true, {IDNO, IDCANCEL}, false, "0", false},
        {"cancel to commit", false, true, {IDCANCEL}, false, "0", true},
        {"yes to commit, cancel to the next window's save",
         true,
         false,
         {IDYES, IDCANCEL},
         false,
         "1",
         false},
        {"yes to commit, no to save", false, true, {IDYES, IDNO}, true, "1", false},
        {"no to commit, no to save", false, true, {IDNO, IDNO}, true, "0", false},
    };
    // Sends a key press to the editor, so the document becomes modified by way of typing rather
    // than by setting its flag. The save questions depend on this.
    const auto type = [](CChildFrame* window)
    {
        WindowStateOf(*window).m_pQryView->setFocus();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QApplication::sendEvent(WindowStateOf(*window).m_pQryView, &press);
    };
    // Looks the pointer up in the frame's list without dereferencing it, so it can be asked about
    // a window that has already been deleted. A null pointer counts as not open.
    const auto isOpen = [&](CChildFrame* window)
    {
        return window && std::find(frame->m_queryWindows.begin(), frame->m_queryWindows.end(),
                                   window) != frame->m_queryWindows.end();
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Exec(PgDsnLess(),
             {QStringLiteral("DELETE FROM child"), QStringLiteral("DELETE FROM parent")});
        // A round that exits leaves the frame hidden, so each round shows it again before it opens
        // its windows.
        frame->show();
        testsupport::SettleEvents();
        CChildFrame* window = OpenWindow(PgDsnLess(), false);
        ASSERT_NE(window, nullptr);
        {
            // RunWork would set the pending flag by hand. The insert goes through Run here, and
            // the assertion that follows checks that the window counts the work as pending without
            // that help.
            testsupport::ScopedModalScript noDialog({});
            ASSERT_TRUE(Run(window, QStringLiteral("INSERT INTO parent VALUES (1)")));
        }
        ASSERT_TRUE(window->HasPendingTransaction());
        if (c.editedFirstWindow)
            type(window);
        CChildFrame* second = nullptr;
        if (c.editedSecondWindow)
        {
            // The second window is in autocommit mode and holds no work of its own, so its typed
            // text is the only thing that can stop the exit.
            second = OpenWindow(PgDsnLess(), true);
            ASSERT_NE(second, nullptr);
            type(second);
        }
        {
            testsupport::ScopedModalScript script(c.answers);
            frame->Commands().GetAction(res::ID_APP_EXIT)->trigger();
            QElapsedTimer timer;
            timer.start();
            // The questions may come after the trigger has returned, so events are served until
            // every scripted answer is used or five seconds pass. The settling afterwards gives an
            // unexpected extra box time to appear before the count is checked.
            while (script.Requests().size() < c.answers.size() && timer.elapsed() < 5000)
                QApplication::processEvents(QEventLoop::AllEvents, 10);
            testsupport::SettleEvents();
            ASSERT_EQ(script.Requests().size(), c.answers.size());
            EXPECT_EQ(script.Requests()[0].text, commitQuestion);
            if (c.answers.size() > 1)
            {
                EXPECT_TRUE(script.Requests()[1].text.startsWith(QStringLiteral("Save changes")))
                    << script.Requests()[1].text.toStdString();
            }
        }
        EXPECT_EQ(frame->isVisible(), !c.exits);
        EXPECT_EQ(Rows(QStringLiteral("parent")), QString::fromLatin1(c.rowsSeenByOthers));
        if (c.exits)
        {
            EXPECT_TRUE(frame->m_queryWindows.empty());
            continue;
        }
        // The window that refused is still open with its text.
        CChildFrame* refused = c.editedSecondWindow ? second : window;
        // This check comes before the pointer is used, because a window that closed in spite of
        // the cancel would be gone.
        ASSERT_TRUE(isOpen(refused));
        EXPECT_TRUE(refused->GetActiveDocument()->IsModified());
        if (c.pendingAfter)
        {
            EXPECT_TRUE(window->HasPendingTransaction());
            // Committing now proves that the cancel left the transaction whole: others saw 0 rows
            // until here and see 1 afterwards.
            window->OnCommitTransaction();
            EXPECT_EQ(Rows(QStringLiteral("parent")), QStringLiteral("1"));
        }
        else if (isOpen(window))
        {
            // With a second window, the first may already have closed by now, so it is examined
            // only while the frame still lists it.
            EXPECT_FALSE(window->HasPendingTransaction());
        }
        // In rounds without a second window that pointer is null, and isOpen skips it.
        for (CChildFrame* open : {window, second})
        {
            if (!isOpen(open))
                continue;
            open->GetActiveDocument()->SetModifiedFlag(FALSE);
            open->DestroyWindow();
        }
        testsupport::SettleEvents();
    }
}

TEST_F(PgTransactionTest, CommitAllEndsTheWorkOfEveryWindowAndIsOfferedWhereverWorkIsPending)
{
    CChildFrame* first = OpenWindow(PgDsnLess(), false);
    CChildFrame* second = OpenWindow(PgDsnLess(), false);
    CChildFrame* idle = OpenWindow(PgDsnLess(), true);
    // A null window would otherwise be dereferenced in the loops below.
    ASSERT_TRUE(first && second && idle);
    for (CChildFrame* window : {first, second, idle})
        EXPECT_FALSE(IsCommandEnabled(window, ID_COMMIT_ALL));

    RunWork(first, QStringLiteral("INSERT INTO parent VALUES (1)"));
    RunWork(second, QStringLiteral("INSERT INTO parent VALUES (2)"));
    for (CChildFrame* window : {first, second, idle})
    {
        // The commands for all windows are enabled in the idle autocommit window too, since they
        // look at pending work anywhere. Its own Commit stays disabled because it has none itself.
        EXPECT_TRUE(IsCommandEnabled(window, ID_COMMIT_ALL));
        EXPECT_TRUE(IsCommandEnabled(window, ID_ROLLBACK_ALL));
    }
    EXPECT_FALSE(IsCommandEnabled(idle, ID_COMMIT_TRANSACTION));
    EXPECT_EQ(Rows(QStringLiteral("parent")), QStringLiteral("0"));

    testsupport::ScopedModalScript noDialog({});
    // Called on the window without work, so the two rows seen afterwards can only come from the
    // transactions of the other windows.
    idle->OnCommitAll();
    EXPECT_TRUE(noDialog.Requests().empty());
    EXPECT_EQ(Rows(QStringLiteral("parent")), QStringLiteral("2"));
    for (CChildFrame* window : {first, second})
    {
        EXPECT_EQ(WindowStateOf(*window).m_bInTransaction, 1);
        EXPECT_EQ(WindowStateOf(*window).m_bTransactionPending, 0);
    }
    EXPECT_FALSE(IsCommandEnabled(idle, ID_COMMIT_ALL));

    // The same in reverse: the rollback is called on the first window, which has nothing pending,
    // and must drop row 3 of the second. The count therefore stays at 2.
    RunWork(second, QStringLiteral("INSERT INTO parent VALUES (3)"));
    first->OnRollbackAll();
    EXPECT_EQ(Rows(QStringLiteral("parent")), QStringLiteral("2"));
    EXPECT_EQ(WindowStateOf(*second).m_bTransactionPending, 0);
}

// A connection whose begin fails once armed, as a provider's may.
class RefusingBeginConnection : public ADODB::Connection
{
public:
    // When armed, it throws before the base class is called, so no transaction is begun on the
    // connection.
    long BeginTrans() override
    {
        if (m_bRefuse)
            throw _com_error(E_FAIL);
        return ADODB::Connection::BeginTrans();
    }

    // Starts off so that the first begin succeeds; the test turns it on only after that.
    bool m_bRefuse = false;
};

TEST_F(QueryWindowFixture, FailedBeginAfterCommitLeavesTheWindowTruthfullyInAutocommitMode)
{
    Exec(QStringLiteral("DSN=OvTrans"),
         {QStringLiteral("DROP TABLE IF EXISTS tx"), QStringLiteral("CREATE TABLE tx(n int)")});
    CChildFrame* window = OpenWindow(QStringLiteral("DSN=OvTrans"), false);
    ASSERT_NE(window, nullptr);
    // The window's own connection ends its transaction; one that refuses to
    // begin the next takes its place.
    {
        testsupport::ScopedModalScript noDialog({});
        window->EndTransaction(FALSE, FALSE);
    }
    auto connection = std::make_shared<RefusingBeginConnection>();
    connection->Open(QStringLiteral("DSN=OvTrans"));
    WindowStateOf(*window).m_pConnection = connection;
    // The replacement needs a transaction of its own, begun through the window so that the
    // window's flags describe this connection and not the one it replaced.
    ASSERT_TRUE(window->BeginTransaction(FALSE));
    // Armed between the begin and the commit, so the commit itself works and the failure hits the
    // begin that follows it.
    connection->m_bRefuse = true;

    RunWork(window, QStringLiteral("INSERT INTO tx VALUES (1)"));
    testsupport::ScopedModalScript errorBox({IDOK});
    window->OnCommitTransaction();
    ASSERT_EQ(errorBox.Requests().size(), 1U);
    const QString error = errorBox.Requests()[0].text;
    EXPECT_FALSE(error.isEmpty());
    // Row 1 is visible to others, which shows that the error box was about the next begin and not
    // about the commit.
    EXPECT_EQ(Observe(QStringLiteral("DSN=OvTrans"), QStringLiteral("SELECT count(*) FROM tx")),
              QStringLiteral("1"));

    EXPECT_EQ(WindowStateOf(*window).m_bAutoCommit, 1);
    EXPECT_EQ(WindowStateOf(*window).m_bInTransaction, 0);
    EXPECT_FALSE(window->HasPendingTransaction());
    EXPECT_EQ(WindowStateOf(*window).m_wndStatusBar.GetAutoCommitColor(), QColor(0, 128, 0));
    // The status text keeps the error of the box word for word and adds the mode the window is now
    // in.
    EXPECT_EQ(WindowStateOf(*window).m_wndStatusBar.m_strTransactionInfo,
              error + QStringLiteral("\n\nAutocommit mode is on."));
    // Work now commits by itself, as the indicator says.
    RunWork(window, QStringLiteral("INSERT INTO tx VALUES (2)"));
    // RunWork marks work as pending only while the window's autocommit flag is off, so a 0 here
    // confirms the flag, and the count of 2 confirms that the connection really commits by itself.
    EXPECT_EQ(WindowStateOf(*window).m_bTransactionPending, 0);
    EXPECT_EQ(Observe(QStringLiteral("DSN=OvTrans"), QStringLiteral("SELECT count(*) FROM tx")),
              QStringLiteral("2"));
    // The window lets go of the test's connection here, so TearDown meets a window without one.
    WindowStateOf(*window).m_pConnection.reset();
}

} // namespace
