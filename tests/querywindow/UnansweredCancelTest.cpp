// A cancel the driver never answers: the user's statement reaches a server
// that then says nothing (the proxy holds it, as a dropped network would),
// and Esc cancels it. The cancel has a bound (10 seconds, or the login
// time-out when that is shorter): past it the connection is given up, the
// run ends as cancelled and the window says so at once, is disconnected
// and closes. A user's close asked while the cancel is under way (the
// window's own, Close All, File > Exit) is refused and not kept; a
// termination signal shows nothing and is carried out when the cancel ends
// or its bound passes. The window's events go on throughout.
#include "app/Resource.h"
#include "explorer/EditDatabaseObjFindDlg.h"
#include "explorer/SchemaView.h"
#include "explorer/SearchProgressDlg.h"
#include "platform/ado/DriverCall.h"
#include "platform/ui/CommandIds.h"
#include "platform/ui/Document.h"
#include "platform/ui/Modal.h"
#include "tests/querywindow/CloseTestSupport.h"
#include "tests/querywindow/CloseTestWindow.h"
#include "tests/support/ChildFrameStateAccess.h"
#include "tests/support/DriverEntryWatch.h"
#include "tests/support/EventLoopWatch.h"
#include "tests/support/HoldingProxy.h"
#include "tests/support/KeyPress.h"
#include "tests/support/PgCluster.h"
#include "tests/support/TestEnvironment.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <functional>
#include <memory>
#include <vector>

namespace
{
using closetest::WaitUntil;
using testsupport::SettleEvents;

const QString kRefusal = QStringLiteral("The requested operation cannot be completed while an "
                                        "attempt to cancel a query batch is in progress.");

using testsupport::EventLoopWatch;

QString GivenUpText(int seconds)
{
    return QStringLiteral("The data source did not answer within %1 seconds. The connection "
                          "was given up; reconnect to go on.")
        .arg(seconds);
}

class UnansweredCancelTest : public closetest::WindowTest
{
protected:
    void SetUp() override
    {
        closetest::WindowTest::SetUp();
        ASSERT_TRUE(testsupport::DriverEntryWatchInstalled());
        testsupport::TakeOverlappingCalls();
    }

    // While a call of a connection is held inside the driver, nothing else
    // of that connection reached the driver (its cancel aside): a close or
    // a run that did would wait on the driver's lock, or free what the held
    // call uses. A connection given up is left to the driver whole.
    static void ExpectNoCallBesideTheHeldOne()
    {
        for (const std::string& call : testsupport::TakeOverlappingCalls())
            ADD_FAILURE() << call;
    }

    void TearDown() override
    {
        if (m_proxy)
            EndServer();
        closetest::WindowTest::TearDown();
    }

    // The proxy goes, with every connection to it: the given-up run's
    // threads (the statement's, the cancel's) leave the driver then.
    void EndServer()
    {
        m_proxy->Hangup();
        m_proxy.reset();
        EXPECT_TRUE(ADODB::WaitForAbandonedDriverCalls(30000));
    }

    // A window connected to the test server through a proxy that holds the
    // message with held in it (from the start when armed), with the given
    // login time-out.
    CChildFrame* OpenThroughProxy(const QByteArray& held, bool armed, int loginSeconds)
    {
        const testsupport::PgCluster& cluster = testsupport::PgCluster::Shared();
        const QString folder = testsupport::MakeTempFolder("pgcancel");
        m_proxy = std::make_unique<testsupport::HoldingProxy>(
            folder, cluster.Port(), cluster.ServerSocket(), held, armed,
            testsupport::HoldingProxy::Holds::AnyMessage);
        if (!m_proxy->Listening())
            return nullptr;
        CChildFrame* window = OpenConnectedWindow(
            QStringLiteral("Provider=MSDASQL;Connect Timeout=%1;Extended "
                           "Properties=\"Driver={PostgreSQL Unicode};Servername=%2;Port=%3;"
                           "Database=%4;Username=%5\"")
                .arg(loginSeconds)
                .arg(folder)
                .arg(cluster.Port())
                .arg(cluster.Database(), cluster.User()));
        if (window)
            WindowStateOf(*window).m_pQryView->document()->setModified(false);
        return window;
    }

    // The same with the statement "SELECT 1 AS one" held; the window's run
    // of it is under way and held when this returns.
    CChildFrame* OpenHeldRun(int loginSeconds)
    {
        CChildFrame* window = OpenThroughProxy("SELECT 1 AS one", true, loginSeconds);
        if (!window)
            return nullptr;
        WindowStateOf(*window).m_pQryView->setPlainText(QStringLiteral("SELECT 1 AS one;"));
        WindowStateOf(*window).m_pQryView->document()->setModified(false);
        window->OnExecuteQuery();
        if (!WaitUntil([&] { return m_proxy->Holding(); }, 30000))
            return nullptr;
        // The script counts as saved: no save question comes at the close.
        SettleEvents();
        window->GetActiveDocument()->SetModifiedFlag(FALSE);
        return WindowStateOf(*window).m_bRunning ? window : nullptr;
    }

    // The window has gone for the user: deleted, or (while a given-up
    // run's thread is still inside the driver) out of the window list and
    // hidden, to be deleted once that thread ends.
    bool Gone(const QPointer<CChildFrame>& alive, CChildFrame* window) const
    {
        return alive.isNull() || (!Listed(frame, window) && !alive->isVisible());
    }

    // Makes window the active one and waits until it is: a command of the
    // window (Ctrl+F4, File > Close) acts on the active one, which a loaded
    // machine makes so only some turns later.
    void ActivateAndWait(CChildFrame* window)
    {
        window->MDIActivate();
        ASSERT_TRUE(WaitUntil([&] { return frame->GetActiveFrame() == window; }, 30000))
            << "the window never became the active one";
        SettleEvents();
    }

    static void PressEsc(CChildFrame* window)
    {
        testsupport::PressKey(WindowStateOf(*window).m_pQryView, Qt::Key_Escape, Qt::NoModifier);
    }

    // Esc on a held run with the given login time-out (the cancel's bound
    // when under 10 seconds); answers the window, whose cancel is under way.
    CChildFrame* CancelHeldRun(int loginSeconds)
    {
        CChildFrame* window = OpenHeldRun(loginSeconds);
        if (!window)
            return nullptr;
        ActivateAndWait(window);
        PressEsc(window);
        return WindowStateOf(*window).m_bCancelRequested ? window : nullptr;
    }

    // The user's keys go to the active main window, where the window's
    // editor has the focus (a box that came and went may have left no
    // window active).
    void FocusEditor(CChildFrame* window)
    {
        frame->activateWindow();
        WindowStateOf(*window).m_pQryView->setFocus();
        WaitUntil([this] { return QApplication::activeWindow() == frame; }, 5000);
        SettleEvents();
    }

    void TriggerCommand(UINT id)
    {
        frame->Commands().UpdateIdleActions();
        QAction* action = frame->Commands().GetAction(id);
        ASSERT_NE(action, nullptr);
        action->trigger();
    }

    // A second window, with an unsaved script, is opened beside a window
    // whose cancel is under way (bound 2 seconds); the program is asked to
    // end, and the save question is answered No only once the cancel's
    // bound has given the first window up.
    void ExitWhileACancelIsGivenUpDuringASaveQuestion(bool bySignal)
    {
        CChildFrame* cancelling = CancelHeldRun(2);
        ASSERT_NE(cancelling, nullptr);
        CChildFrame* modified = OpenWindowConnectingTo(QStringLiteral("DSN=OvClose"));
        ASSERT_NE(modified, nullptr);
        WindowStateOf(*modified).m_pQryView->setPlainText(QStringLiteral("SELECT 3;"));
        modified->GetActiveDocument()->SetModifiedFlag(TRUE);
        SettleEvents();
        std::vector<QString> shown;
        testsupport::ModalAnswererScope answerer(
            [&shown, cancelling](const ui::ModalRequest& request)
            {
                shown.push_back(request.text);
                if (!request.text.startsWith(QStringLiteral("Save changes to")))
                    return IDOK;
                WaitUntil([&] { return WindowStateOf(*cancelling).m_bDisconnected != 0; },
                          2000 + 20000);
                return IDNO;
            });
        if (bySignal)
            app.OnTerminationRequest(SIGTERM);
        else
            TriggerCommand(res::ID_APP_EXIT);
        EXPECT_TRUE(WaitUntil([&] { return !frame->isVisible(); }, 2000 + 20000))
            << "the program stayed";
        EXPECT_TRUE(frame->m_queryWindows.empty());
        ASSERT_FALSE(shown.empty());
        EXPECT_TRUE(shown.front().startsWith(QStringLiteral("Save changes to")))
            << shown.front().toStdString();
        EXPECT_EQ(std::count(shown.begin(), shown.end(), kRefusal), 0);
        answerer.Restore();
        EndServer();
        ExpectNoCallBesideTheHeldOne();
    }

    std::unique_ptr<testsupport::HoldingProxy> m_proxy;
};

// Esc on a statement the server never answers: "Attempting to cancel" until
// the bound, then the run ends as cancelled with the connection given up,
// said in the status and the messages; the window is disconnected, its
// events never stopped, and it closes at once.
TEST_F(UnansweredCancelTest, EscOnAStatementTheServerNeverAnswersGivesTheConnectionUpAtTheBound)
{
    OV_REQUIRE_PG_CLUSTER();
    const struct
    {
        const char* name;
        int loginSeconds;
        int boundSeconds;
    } cases[] = {
        {"login time-out shorter than the bound", 2, 2},
        {"login time-out longer than the bound", 30, 10},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CChildFrame* window = OpenHeldRun(c.loginSeconds);
        ASSERT_NE(window, nullptr);
        QPointer<CChildFrame> alive(window);
        // The object explorer shown, as the user has it.
        if (!WindowStateOf(*window).m_bObjectExplorerVisible)
            window->OnToggleObjectExplorer();
        ASSERT_EQ(WindowStateOf(*window).m_bObjectExplorerVisible, 1);
        const EventLoopWatch watch;
        QElapsedTimer clock;
        clock.start();
        PressEsc(window);
        EXPECT_EQ(int(WindowStateOf(*window).m_bCancelRequested), 1);
        EXPECT_EQ(WindowStateOf(*window).m_strStatusText,
                  QStringLiteral("Attempting to cancel query batch..."));
        ASSERT_TRUE(WaitUntil([&] { return !WindowStateOf(*window).m_bRunning; },
                              c.boundSeconds * 1000 + 20000))
            << "the cancel was never given up";
        const qint64 ended = clock.elapsed();
        EXPECT_GE(ended, c.boundSeconds * 1000 - 100);
        EXPECT_LE(ended, c.boundSeconds * 1000 + 3000);
        EXPECT_EQ(WindowStateOf(*window).m_strStatusText,
                  QStringLiteral("Query batch canceled. ") + GivenUpText(c.boundSeconds));
        QString messages;
        {
            CWindowLock lock(*window);
            messages = WindowStateOf(*window).m_strMessages;
        }
        EXPECT_TRUE(messages.contains(QStringLiteral("Query canceled by user.")))
            << messages.toStdString();
        EXPECT_TRUE(messages.contains(GivenUpText(c.boundSeconds))) << messages.toStdString();
        EXPECT_EQ(WindowStateOf(*window).m_bDisconnected, 1);
        // Its object explorer went with the connection, as at Disconnect:
        // no folder of it reads the closed connection.
        EXPECT_EQ(WindowStateOf(*window).m_bObjectExplorerVisible, 0);
        EXPECT_FALSE(WindowStateOf(*window).m_pSchemaView->isVisible());
        EXPECT_EQ(int(WindowStateOf(*window).m_bCancelRequested), 0);
        EXPECT_TRUE(m_proxy->Holding()) << "the server answered after all";
        EXPECT_LT(watch.Longest(), 500) << "the window's thread stopped serving events";

        testsupport::ScopedModalScript noDialog({});
        ActivateAndWait(window);
        QElapsedTimer closing;
        closing.start();
        frame->Commands().UpdateIdleActions();
        QAction* close = frame->Commands().GetAction(res::ID_CLOSE_WINDOW_AND_CONNECTION);
        ASSERT_NE(close, nullptr);
        ASSERT_TRUE(close->isEnabled());
        close->trigger();
        EXPECT_TRUE(WaitUntil([&] { return Gone(alive, window); }, 3000)) << "the window stayed";
        EXPECT_LT(closing.elapsed(), 1000);
        EXPECT_TRUE(noDialog.Requests().empty());
        EXPECT_LT(watch.Longest(), 500) << "the close stopped the window's events";
        // The held call returns when the server goes; every call made
        // meanwhile has been made by then.
        EndServer();
        ExpectNoCallBesideTheHeldOne();
    }
}

// A user's close asked while the cancel waits is refused with the box and
// nothing of it is kept: at the bound (2 seconds here) the window is given
// up and stays, with the program; asked again, it closes at once.
TEST_F(UnansweredCancelTest, AUsersCloseDuringTheCancelIsRefusedAndNothingOfItIsKept)
{
    OV_REQUIRE_PG_CLUSTER();
    enum class Close
    {
        CtrlF4,
        FileClose,
        CloseAll,
        FileExit
    };
    const struct
    {
        const char* name;
        Close close;
    } cases[] = {{"Ctrl+F4", Close::CtrlF4},
                 {"File > Close", Close::FileClose},
                 {"Window > Close All", Close::CloseAll},
                 {"File > Exit", Close::FileExit}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CChildFrame* window = CancelHeldRun(2);
        ASSERT_NE(window, nullptr);
        QPointer<CChildFrame> alive(window);
        const EventLoopWatch watch;
        {
            testsupport::ScopedModalScript refused({IDOK});
            switch (c.close)
            {
            case Close::CtrlF4:
                FocusEditor(window);
                testsupport::PressKey(WindowStateOf(*window).m_pQryView, Qt::Key_F4,
                                      Qt::ControlModifier);
                break;
            case Close::FileClose:
                TriggerCommand(res::ID_CLOSE_WINDOW_AND_CONNECTION);
                break;
            case Close::CloseAll:
                TriggerCommand(res::ID_CLOSE_ALL);
                break;
            case Close::FileExit:
                TriggerCommand(res::ID_APP_EXIT);
                break;
            }
            // A loaded machine may deliver the key's close a little later.
            WaitUntil([&] { return !refused.Requests().empty(); }, 10000);
            ASSERT_EQ(refused.Requests().size(), 1U);
            EXPECT_EQ(refused.Requests()[0].text, kRefusal);
        }
        testsupport::ScopedModalScript noDialog({});
        ASSERT_TRUE(
            WaitUntil([&] { return WindowStateOf(*window).m_bDisconnected != 0; }, 2000 + 20000))
            << "the connection was never given up";
        // What kept a refused close came within a tenth of a second of the
        // give-up; nothing comes now.
        WaitUntil([] { return false; }, 1000);
        EXPECT_FALSE(Gone(alive, window)) << "the refused close was carried out later";
        EXPECT_TRUE(frame->isVisible()) << "the refused Exit was carried out later";
        EXPECT_TRUE(noDialog.Requests().empty());
        // Past the bound the window closes at once.
        window->MDIActivate();
        FocusEditor(window);
        testsupport::PressKey(WindowStateOf(*window).m_pQryView, Qt::Key_F4, Qt::ControlModifier);
        EXPECT_TRUE(WaitUntil([&] { return Gone(alive, window); }, 3000)) << "the window stayed";
        EXPECT_TRUE(noDialog.Requests().empty());
        EXPECT_LT(watch.Longest(), 500) << "the window's thread stopped serving events";
        EndServer();
    }
}

// A termination signal during the cancel shows nothing (nobody answers a
// signal's box) and ends the program when the cancel's bound (2 seconds
// here) gives the run up, never later.
TEST_F(UnansweredCancelTest,
       ATerminationSignalDuringTheCancelShowsNothingAndEndsTheProgramAtTheBound)
{
    OV_REQUIRE_PG_CLUSTER();
    CChildFrame* window = CancelHeldRun(2);
    ASSERT_NE(window, nullptr);
    QElapsedTimer clock;
    clock.start();
    const EventLoopWatch watch;
    testsupport::ScopedModalScript noDialog({});
    app.OnTerminationRequest(SIGTERM);
    EXPECT_TRUE(WaitUntil([&] { return !frame->isVisible(); }, 2000 + 10000))
        << "the program stayed";
    const qint64 ended = clock.elapsed();
    EXPECT_GE(ended, 2000 - 100);
    EXPECT_LE(ended, 2000 + 3000);
    EXPECT_TRUE(noDialog.Requests().empty());
    EXPECT_LT(watch.Longest(), 500) << "the window's thread stopped serving events";
    EndServer();
}

// A cancel that ends before its bound (here the server goes, so the held
// statement fails) carries out a termination signal that came during it,
// at once and without the refusal.
TEST_F(UnansweredCancelTest, ATerminationSignalDuringACancelThatEndsInTimeEndsTheProgramThen)
{
    OV_REQUIRE_PG_CLUSTER();
    // A login time-out of 20 seconds: the cancel's bound is 10.
    CChildFrame* window = CancelHeldRun(20);
    ASSERT_NE(window, nullptr);
    std::vector<QString> shown;
    testsupport::ModalAnswererScope answerer(
        [&shown](const ui::ModalRequest& request)
        {
            shown.push_back(request.text);
            return IDOK;
        });
    app.OnTerminationRequest(SIGTERM);
    SettleEvents();
    EXPECT_TRUE(frame->isVisible()) << "the program ended before its cancel did";
    QElapsedTimer clock;
    clock.start();
    m_proxy->Hangup();
    EXPECT_TRUE(WaitUntil([&] { return !frame->isVisible(); }, 30000)) << "the program stayed";
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), kRefusal), 0);
    answerer.Restore();
    m_proxy.reset();
    EXPECT_TRUE(ADODB::WaitForAbandonedDriverCalls(30000));
}

// File > Exit or a signal during a cancel whose bound passes while another
// window's save question is open: once answered, the given-up window closes
// too and the program ends.
TEST_F(UnansweredCancelTest, AnExitWhoseCancelIsGivenUpDuringASaveQuestionEndsTheProgram)
{
    OV_REQUIRE_PG_CLUSTER();
    ExitWhileACancelIsGivenUpDuringASaveQuestion(false);
}

TEST_F(UnansweredCancelTest, ASignalWhoseCancelIsGivenUpDuringASaveQuestionEndsTheProgram)
{
    OV_REQUIRE_PG_CLUSTER();
    ExitWhileACancelIsGivenUpDuringASaveQuestion(true);
}

// Esc on the explorer's read of a folder the server never answers: the
// read is stopped but stays inside the driver, holding the connection. At
// the cancel's bound (2 seconds here) the connection is given up and the
// window says so, whether it waits idle or a run the user started meanwhile
// waits behind the read; its events go on throughout.
TEST_F(UnansweredCancelTest, AnExplorerReadLeftInTheDriverGivesTheConnectionUpAtTheBound)
{
    OV_REQUIRE_PG_CLUSTER();
    const struct
    {
        const char* name;
        bool runAfterEsc;
    } cases[] = {{"idle after Esc", false}, {"F5 after Esc", true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CChildFrame* window = OpenThroughProxy(
            "select relname, nspname, relkind from pg_catalog.pg_class c", false, 2);
        ASSERT_NE(window, nullptr);
        CSchemaView* view = WindowStateOf(*window).m_pSchemaView;
        ASSERT_NE(view, nullptr);
        HTREEITEM tables{};
        for (HTREEITEM h = view->GetChildItem(view->GetRootItem()); h && !tables;
             h = view->GetNextSiblingItem(h))
            if (view->GetItemText(h) == QStringLiteral("Tables"))
                tables = h;
        ASSERT_TRUE(tables);
        m_proxy->Arm();
        view->SelectItem(tables);
        testsupport::PressKey(view, Qt::Key_Right, Qt::NoModifier);
        ASSERT_TRUE(view->IsLoading());
        ASSERT_TRUE(WaitUntil([&] { return m_proxy->Holding(); }, 30000));

        const EventLoopWatch watch;
        QElapsedTimer clock;
        clock.start();
        testsupport::ScopedModalScript told({IDOK});
        testsupport::PressKey(view, Qt::Key_Escape, Qt::NoModifier);
        EXPECT_FALSE(view->IsLoading());
        if (c.runAfterEsc)
        {
            WindowStateOf(*window).m_pQryView->setPlainText(QStringLiteral("SELECT 2 AS two;"));
            WindowStateOf(*window).m_pQryView->document()->setModified(false);
            window->OnExecuteQuery();
            EXPECT_EQ(WindowStateOf(*window).m_bRunning, 1);
            SettleEvents();
            window->GetActiveDocument()->SetModifiedFlag(FALSE);
        }
        ASSERT_TRUE(
            WaitUntil([&] { return WindowStateOf(*window).m_bDisconnected != 0; }, 2000 + 20000))
            << "the connection was never given up";
        const qint64 givenUp = clock.elapsed();
        EXPECT_GE(givenUp, 2000 - 100);
        EXPECT_LE(givenUp, 2000 + 3000);
        SettleEvents();
        EXPECT_EQ(WindowStateOf(*window).m_bRunning, 0);
        if (c.runAfterEsc)
        {
            EXPECT_TRUE(told.Requests().empty());
            EXPECT_EQ(WindowStateOf(*window).m_strStatusText,
                      QStringLiteral("Query batch canceled. ") + GivenUpText(2));
        }
        else
        {
            ASSERT_EQ(told.Requests().size(), 1U);
            EXPECT_EQ(told.Requests()[0].text, GivenUpText(2));
        }
        EXPECT_LT(watch.Longest(), 500) << "the window's thread stopped serving events";
        QPointer<CChildFrame> alive(window);
        testsupport::ScopedModalScript noDialog({});
        ActivateAndWait(window);
        frame->Commands().UpdateIdleActions();
        QAction* close = frame->Commands().GetAction(res::ID_CLOSE_WINDOW_AND_CONNECTION);
        ASSERT_NE(close, nullptr);
        close->trigger();
        EXPECT_TRUE(WaitUntil([&] { return Gone(alive, window); }, 3000)) << "the window stayed";
        // The held call returns when the server goes; every call made
        // meanwhile has been made by then.
        EndServer();
        // A run started behind the read goes into the driver itself and
        // waits there for the read's lock, on a thread of its own that the
        // close does not end: only the idle window's connection is the
        // read's alone.
        if (c.runAfterEsc)
            testsupport::TakeOverlappingCalls();
        else
            ExpectNoCallBesideTheHeldOne();
    }
}

// Stop on the explorer's search while the read of the names it searches
// (the columns of every table) is held inside the driver: the search ends
// at once, the read stays in the driver holding the connection, and at the
// cancel's bound (2 seconds here) the connection is given up and the idle
// window says so, as for a folder's read; nothing else of the connection
// reaches the driver meanwhile.
TEST_F(UnansweredCancelTest, AnExplorerSearchReadLeftInTheDriverGivesTheConnectionUpAtTheBound)
{
    OV_REQUIRE_PG_CLUSTER();
    // psqlODBC's read of the columns of every table.
    CChildFrame* window = OpenThroughProxy("a.attname, a.atttypid", false, 2);
    ASSERT_NE(window, nullptr);
    CSchemaView* view = WindowStateOf(*window).m_pSchemaView;
    ASSERT_NE(view, nullptr);
    view->SelectItem(view->GetRootItem());
    std::vector<QString> told;
    testsupport::ModalAnswererScope answers(
        [&](const ui::ModalRequest& request)
        {
            if (auto* find = dynamic_cast<CEditDatabaseObjFindDlg*>(request.dialog))
            {
                find->m_comboFind->setEditText(QStringLiteral("ov_nowhere"));
                find->m_checkColumns->setChecked(true);
                return IDOK;
            }
            told.push_back(request.text);
            return IDOK;
        });
    // Stop is pressed once the read is held in the driver.
    QTimer stopper;
    QObject::connect(&stopper, &QTimer::timeout,
                     [&]
                     {
                         if (!m_proxy->Holding())
                             return;
                         if (CSearchProgressDlg* progress = view->SearchProgress())
                         {
                             stopper.stop();
                             progress->m_buttonStop->click();
                         }
                     });
    bool bRead = false;
    view->m_onFindNamesReading = [&]
    {
        bRead = true;
        stopper.start(10);
    };
    m_proxy->Arm();
    window->ActivateExplorerPane();
    frame->Commands().UpdateIdleActions();
    QAction* find = frame->Commands().GetAction(ID_EDIT_FIND);
    ASSERT_NE(find, nullptr);
    ASSERT_TRUE(find->isEnabled());
    const EventLoopWatch watch;
    find->trigger();
    view->m_onFindNamesReading = nullptr;
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(bRead) << "the search read no names";
    ASSERT_TRUE(m_proxy->Holding()) << "the search's read was not held";
    EXPECT_EQ(view->SearchProgress(), nullptr);
    EXPECT_EQ(WindowStateOf(*window).m_bRunning, 0);
    ASSERT_TRUE(
        WaitUntil([&] { return WindowStateOf(*window).m_bDisconnected != 0; }, 2000 + 20000))
        << "the connection was never given up";
    EXPECT_LE(clock.elapsed(), 2000 + 3000);
    SettleEvents();
    ASSERT_EQ(told.size(), 1U);
    EXPECT_EQ(told[0], GivenUpText(2));
    EXPECT_LT(watch.Longest(), 500) << "the window's thread stopped serving events";
    answers.Restore();

    QPointer<CChildFrame> alive(window);
    testsupport::ScopedModalScript noDialog({});
    ActivateAndWait(window);
    frame->Commands().UpdateIdleActions();
    QAction* close = frame->Commands().GetAction(res::ID_CLOSE_WINDOW_AND_CONNECTION);
    ASSERT_NE(close, nullptr);
    close->trigger();
    EXPECT_TRUE(WaitUntil([&] { return Gone(alive, window); }, 30000)) << "the window stayed";
    EndServer();
    ExpectNoCallBesideTheHeldOne();
}

} // namespace
