// Closing a query window: the refusals and questions while work runs, the
// stop of a slow query within the bound with no session left behind, and a
// thread that outlives the bound keeping the window object until it ends.
#include "app/Resource.h"
#include "platform/shell/CalcConversion.h"
#include "platform/ui/Document.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Modal.h"
#include "results/ExportDialogEx.h"
#include "results/ResultView.h"
#include "tests/querywindow/CloseTestSupport.h"
#include "tests/querywindow/CloseTestWindow.h"
#include "tests/support/ChildFrameStateAccess.h"
#include "tests/support/PgCluster.h"
#include "tests/support/ProcessEnd.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScopeGuard>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>
#include <vector>

namespace
{
using closetest::WaitUntil;
using testsupport::SettleEvents;
using testsupport::WindowMessages;

class CloseTest : public closetest::WindowTest
{
};

TEST_F(CloseTest, ClosingAnIdleWindowDestroysItAndEndsItsSession)
{
    OV_REQUIRE_PG_CLUSTER();
    CChildFrame* window = OpenWindowConnectingTo(testsupport::PgWindowConnectionString());
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(testsupport::PgSessionCount(), 1);
    QPointer<CChildFrame> alive(window);
    testsupport::ScopedModalScript noDialog({});
    window->OnClose();
    EXPECT_TRUE(window->IsDestroyed());
    EXPECT_FALSE(Listed(frame, window));
    SettleEvents();
    EXPECT_TRUE(alive.isNull());
    EXPECT_TRUE(WaitUntil([] { return testsupport::PgSessionCount() == 0; }, 30000));
}

TEST_F(CloseTest, ClosingDuringASlowQueryAsksToCancelAndYesCancelsButKeepsTheWindow)
{
    OV_REQUIRE_PG_CLUSTER();
    CChildFrame* window = OpenWindowConnectingTo(testsupport::PgWindowConnectionString());
    ASSERT_NE(window, nullptr);
    QPointer<CChildFrame> alive(window);
    StartRun(window, QStringLiteral("SELECT pg_sleep(30)"));
    ASSERT_TRUE(WindowStateOf(*window).m_bRunning);
    ASSERT_TRUE(WaitForActiveStatement(QStringLiteral("SELECT pg_sleep(30)")));
    // The window's close button.
    auto closeButton = [window] { window->GetMDISubWindow()->close(); };
    {
        testsupport::ScopedModalScript answers({IDNO});
        closeButton();
        ASSERT_EQ(answers.Requests().size(), 1U);
        EXPECT_EQ(answers.Requests()[0].text,
                  QStringLiteral("The requested operation cannot be completed while a query batch "
                                 "is running. Do you want to cancel the query batch?"));
    }
    EXPECT_FALSE(window->IsDestroyed());
    EXPECT_TRUE(WindowStateOf(*window).m_bRunning);
    EXPECT_FALSE(WindowStateOf(*window).m_bCancelRequested);

    // Yes cancels, and a close asked while the cancel goes on only says so.
    {
        testsupport::ScopedModalScript answers({IDYES, IDOK});
        closeButton();
        EXPECT_TRUE(WindowStateOf(*window).m_bCancelRequested);
        EXPECT_FALSE(window->IsDestroyed());
        closeButton();
        ASSERT_EQ(answers.Requests().size(), 2U);
        EXPECT_EQ(answers.Requests()[1].text,
                  QStringLiteral("The requested operation cannot be completed while an attempt to "
                                 "cancel a query batch is in progress."));
        ASSERT_TRUE(WaitUntil([window] { return !WindowStateOf(*window).m_bRunning; }, 30000));
        // The run's end stays to be read: the window is still there once the
        // events the cancel's end posted have run.
        SettleEvents();
        ASSERT_FALSE(alive.isNull()) << "the window closed by itself";
        EXPECT_TRUE(Listed(frame, window));
        EXPECT_EQ(answers.Requests().size(), 2U);
    }

    // The user closes it again, and now it goes.
    testsupport::ScopedModalScript noQuestion({});
    closeButton();
    EXPECT_TRUE(noQuestion.Requests().empty());
    ASSERT_TRUE(WaitUntil([&alive] { return alive.isNull(); }, 30000));
    EXPECT_FALSE(Listed(frame, window));
    EXPECT_TRUE(WaitUntil([] { return testsupport::PgSessionCount() == 0; }, 30000));
}

// Exit closes as Close All does: one question for every running window,
// whose Yes cancels the runs and closes the idle windows; a window whose
// run is being cancelled stays, and so does the program.
TEST_F(CloseTest, ExitDuringASlowQueryAsksOnceForAllWindowsAndKeepsTheCancelledWindow)
{
    OV_REQUIRE_PG_CLUSTER();
    CChildFrame* idle = OpenWindowConnectingTo(QStringLiteral("DSN=OvClose"));
    CChildFrame* running = OpenWindowConnectingTo(testsupport::PgWindowConnectionString());
    ASSERT_NE(idle, nullptr);
    ASSERT_NE(running, nullptr);
    QPointer<CChildFrame> idleAlive(idle);
    StartRun(running, QStringLiteral("SELECT pg_sleep(30)"));
    ASSERT_TRUE(WaitForActiveStatement(QStringLiteral("SELECT pg_sleep(30)")));

    {
        testsupport::ScopedModalScript answers({IDYES});
        frame->Commands().GetAction(res::ID_APP_EXIT)->trigger();
        ASSERT_TRUE(WaitUntil([&answers] { return answers.Requests().size() == 1U; }, 30000));
        EXPECT_EQ(answers.Requests()[0].text,
                  QStringLiteral("The requested operation cannot be completed while a query "
                                 "batch is running and/or a Find in Files operation is in "
                                 "progress. Do you want to cancel all running query batches "
                                 "and/or the Find in Files operation?"));
        ASSERT_TRUE(WaitUntil([&idleAlive] { return idleAlive.isNull(); }, 30000));
        ASSERT_TRUE(WaitUntil([running] { return !WindowStateOf(*running).m_bRunning; }, 30000));
        SettleEvents();
        EXPECT_EQ(answers.Requests().size(), 1U);
    }
    EXPECT_TRUE(frame->isVisible());
    ASSERT_EQ(frame->m_queryWindows.size(), 1U);
    EXPECT_EQ(frame->m_queryWindows.front(), running);
    EXPECT_FALSE(running->IsDestroyed());
}

TEST_F(CloseTest, DestroyingDuringASlowQueryReturnsWithinTheBoundAndLeavesNoSession)
{
    OV_REQUIRE_PG_CLUSTER();
    CChildFrame* window = OpenWindowConnectingTo(testsupport::PgWindowConnectionString());
    ASSERT_NE(window, nullptr);
    StartRun(window, QStringLiteral("SELECT pg_sleep(30)"));
    ASSERT_TRUE(WindowStateOf(*window).m_bRunning);
    ASSERT_TRUE(WaitForActiveStatement(QStringLiteral("SELECT pg_sleep(30)")));
    QElapsedTimer timer;
    timer.start();
    window->DestroyWindow();
    EXPECT_LT(timer.elapsed(), CChildFrame::kThreadStopBoundMs + 500);
    SettleEvents();
    EXPECT_TRUE(WaitUntil([] { return testsupport::PgSessionCount() == 0; }, 30000));
}

TEST_F(CloseTest, AThreadThatOutlivesTheBoundKeepsTheWindowObjectUntilItEnds)
{
    CChildFrame* window = OpenWindowConnectingTo(QStringLiteral("DSN=OvClose"));
    ASSERT_NE(window, nullptr);
    QPointer<CChildFrame> alive(window);
    std::atomic<bool> release = false;
    std::atomic<bool> touched = false;
    // A worker stuck where neither the stop flag nor a cancel reaches it,
    // which then writes to its window as a worker does.
    WindowStateOf(*window).m_pQueryThread = std::make_unique<std::jthread>(
        [window, &release, &touched]
        {
            while (!release)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            CWindowLock lock(*window);
            WindowStateOf(*window).m_strMessages += QStringLiteral("late");
            touched = WindowStateOf(*window).m_bStop == 1;
        });
    QElapsedTimer timer;
    timer.start();
    window->DestroyWindow();
    const qint64 elapsed = timer.elapsed();
    EXPECT_GE(elapsed, CChildFrame::kThreadStopBoundMs - 50);
    EXPECT_LT(elapsed, CChildFrame::kThreadStopBoundMs + 500);
    EXPECT_FALSE(Listed(frame, window));
    SettleEvents();
    ASSERT_FALSE(alive.isNull());
    EXPECT_FALSE(alive->isVisible());
    EXPECT_EQ(WindowStateOf(*alive).m_nConnectionState, 0);

    release = true;
    EXPECT_TRUE(WaitUntil([&alive] { return alive.isNull(); }, 30000));
    EXPECT_TRUE(touched);
}

// The documented bound: each of the window's threads is given 1,000 ms to
// end, and one still running after it keeps the window object until it ends.
TEST_F(CloseTest, EachThreadIsGiven1000MillisecondsToEnd)
{
    CChildFrame* window = OpenWindowConnectingTo(QStringLiteral("DSN=OvClose"));
    ASSERT_NE(window, nullptr);
    QPointer<CChildFrame> alive(window);
    std::atomic<bool> release = false;
    const auto stuck = [&release]
    {
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    WindowStateOf(*window).m_pPublishThread = std::make_unique<std::jthread>(stuck);
    WindowStateOf(*window).m_pCancelThread = std::make_unique<std::jthread>(stuck);
    WindowStateOf(*window).m_pQueryThread = std::make_unique<std::jthread>(stuck);
    std::vector<std::chrono::milliseconds> bounds;
    struct Seam
    {
        explicit Seam(std::vector<std::chrono::milliseconds>& bounds)
        {
            CChildFrame::s_threadStopWaitForTest = [&bounds](std::chrono::milliseconds bound)
            {
                bounds.push_back(bound);
                return false;
            };
        }
        ~Seam() { CChildFrame::s_threadStopWaitForTest = nullptr; }
    };
    {
        Seam seam(bounds);
        window->DestroyWindow();
    }
    EXPECT_EQ(bounds, std::vector<std::chrono::milliseconds>(3, std::chrono::milliseconds(1000)));
    SettleEvents();
    ASSERT_FALSE(alive.isNull());
    EXPECT_FALSE(alive->isVisible());
    release = true;
    EXPECT_TRUE(WaitUntil([&alive] { return alive.isNull(); }, 30000));
}

// A window that goes while a workbook of its results is still being made
// by the spreadsheet program, on the publishing thread of an execute-and-
// save run or on the thread of a grid export: the thread is stopped and
// joined before anything of the window goes, also when the window is
// deleted with the main frame at the program's end, and the spreadsheet
// program (a launcher whose converter is a child of its own, as soffice's
// is) ends with the window.
TEST_F(CloseTest, AWindowEndsItsPublishingThreadBeforeItsMembersGo)
{
    enum class Way
    {
        DestroyWindow,
        ProgramEnd
    };
    enum class Publisher
    {
        ExecuteAndSave,
        GridExport
    };
    const QString folder = testsupport::MakeTempFolder(QStringLiteral("closepublish"));
    const QString gate = folder + QStringLiteral("/gate");
    const QString pidFile = folder + QStringLiteral("/converter.pid");
    const QString fakeCalc = folder + QStringLiteral("/soffice");
    {
        QFile script(fakeCalc);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nsh -c 'echo $$ > \"" + pidFile.toUtf8() + "\"\nwhile [ ! -e \"" +
                     gate.toUtf8() +
                     "\" ]; do sleep 0.05; done\necho Error: no luck >&2\nexit 1'\nexit $?\n");
    }
    QFile::setPermissions(fakeCalc, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    struct Locator
    {
        explicit Locator(const QString& path)
        {
            shell::SetCalcLocator([path] { return path; });
        }
        ~Locator() { shell::SetCalcLocator(nullptr); }
    } locator(fakeCalc);
    // A converter that outlived its window still ends when the test does.
    const auto openGate = qScopeGuard([&gate] { QFile(gate).open(QIODevice::WriteOnly); });
    WriteProfileString(QString::fromLatin1(kExportOptionsSection), std::nullopt, std::nullopt);

    struct Case
    {
        const char* name;
        Publisher publisher;
        Way way;
        bool gateOpensAsItGoes; // the program ends its work right then
    };
    const Case cases[] = {
        {"run's publishing, window destroyed", Publisher::ExecuteAndSave, Way::DestroyWindow,
         false},
        {"grid export's workbook, window destroyed", Publisher::GridExport, Way::DestroyWindow,
         false},
        {"grid export's workbook, program ends", Publisher::GridExport, Way::ProgramEnd, false},
        {"run's publishing, program ends", Publisher::ExecuteAndSave, Way::ProgramEnd, true},
    };
    int nCase = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        QFile::remove(gate);
        QFile::remove(pidFile);
        if (!frame)
        {
            ASSERT_NO_FATAL_FAILURE(QueryWindowHost::SetUp());
        }
        CChildFrame* window = OpenWindowConnectingTo(QStringLiteral("DSN=OvClose"));
        ASSERT_NE(window, nullptr);
        QPointer<CChildFrame> alive(window);
        const QString path = folder + QStringLiteral("/%1.csv").arg(++nCase);
        const ui::ModalAnswerer previous = ui::SetModalAnswerer(
            [&path](const ui::ModalRequest& request)
            {
                auto* dialog = dynamic_cast<CExportDialogEx*>(request.dialog);
                if (!dialog)
                    return IDCANCEL;
                dialog->selectFile(path);
                dialog->QualifierBox()->setCurrentIndex(0);
                dialog->DelimiterBox()->setEditText(QStringLiteral(","));
                dialog->m_bExcelAvailable = 1;
                dialog->ExcelBox()->setEnabled(true);
                dialog->ExcelBox()->setChecked(true);
                return IDOK;
            });
        struct Restore
        {
            ui::ModalAnswerer answerer;
            ~Restore() { ui::SetModalAnswerer(std::move(answerer)); }
        } restore{previous};
        if (c.publisher == Publisher::ExecuteAndSave)
        {
            WindowStateOf(*window).m_pQryView->setPlainText(QStringLiteral("SELECT id FROM t"));
            frame->Commands().UpdateIdleActions();
            QAction* command = frame->Commands().GetAction(ID_EXECUTE_AND_SAVE_CSV);
            ASSERT_NE(command, nullptr);
            ASSERT_TRUE(command->isEnabled());
            command->trigger();
            ASSERT_TRUE(
                WaitUntil([window] { return WindowStateOf(*window).m_bPublishing == 1; }, 30000));
        }
        else
        {
            ASSERT_TRUE(Run(window, QStringLiteral("SELECT id FROM t")));
            WindowStateOf(*window).m_pResultView->OnSaveSelectionAs();
            ASSERT_TRUE(WindowStateOf(*window).m_pResultView->IsPublishingWorkbook());
        }
        ASSERT_TRUE(
            WaitUntil([&pidFile] { return !testsupport::ReadPidFile(pidFile).isEmpty(); }, 30000));
        const QString converter = testsupport::ReadPidFile(pidFile);
        ASSERT_FALSE(testsupport::ProcessEnded(converter));

        if (c.gateOpensAsItGoes)
            QFile(gate).open(QIODevice::WriteOnly);
        if (c.way == Way::DestroyWindow)
            window->DestroyWindow();
        else
        {
            delete frame;
            frame = nullptr;
        }
        SettleEvents();
        EXPECT_TRUE(alive.isNull());
        EXPECT_TRUE(testsupport::WaitForProcessEnd(converter, 5000))
            << "the spreadsheet program outlived its window";
    }
}

TEST_F(CloseTest, WorkInProgressRefusesTheClose)
{
    CChildFrame* window = OpenWindowConnectingTo(QStringLiteral("DSN=OvClose"));
    ASSERT_NE(window, nullptr);
    struct Case
    {
        const char* name;
        int bRunning;
        int bCancelRequested;
        BYTE bPublishing;
        int bFindInFilesMode;
        int answer;
        const char* text;
        int stopAfter;
    };
    const Case cases[] = {
        {"cancel in progress", 1, 1, 0, 0, IDOK,
         "The requested operation cannot be completed while an attempt to cancel a query batch "
         "is in progress.",
         0},
        {"publishing", 1, 0, 1, 0, IDOK,
         "The requested operation cannot be completed while an attempt to publish a result set "
         "is in progress.",
         0},
        {"find in files, keep going", 0, 0, 0, 1, IDNO,
         "The requested operation cannot be completed while a Find in Files operation is in "
         "progress. Do you want to stop the Find in Files operation?",
         0},
        {"find in files, stop", 0, 0, 0, 1, IDYES,
         "The requested operation cannot be completed while a Find in Files operation is in "
         "progress. Do you want to stop the Find in Files operation?",
         1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        WindowStateOf(*window).m_bRunning = c.bRunning;
        WindowStateOf(*window).m_bCancelRequested = c.bCancelRequested;
        WindowStateOf(*window).m_bPublishing = c.bPublishing;
        WindowStateOf(*window).m_bFindInFilesMode = c.bFindInFilesMode;
        WindowStateOf(*window).m_bStop = 0;
        testsupport::ScopedModalScript answers({c.answer});
        window->OnClose();
        ASSERT_EQ(answers.Requests().size(), 1U);
        EXPECT_EQ(answers.Requests()[0].text, QString::fromLatin1(c.text));
        EXPECT_FALSE(window->IsDestroyed());
        EXPECT_TRUE(Listed(frame, window));
        EXPECT_EQ(WindowStateOf(*window).m_bStop, c.stopAfter);
    }
    WindowStateOf(*window).m_bRunning = 0;
    WindowStateOf(*window).m_bCancelRequested = 0;
    WindowStateOf(*window).m_bPublishing = 0;
    WindowStateOf(*window).m_bFindInFilesMode = 0;
    WindowStateOf(*window).m_bStop = 0;
    testsupport::ScopedModalScript noDialog({});
    window->OnClose();
    EXPECT_TRUE(window->IsDestroyed());
}

// A close of the program that the user called off (Cancel at a window's
// save question), whether a signal or File > Exit asked for it, leaves the
// next signal and the next Exit working: a logout or a service stop later
// in the session still ends the program.
TEST_F(CloseTest, ACancelledCloseOfTheProgramLeavesTheNextSignalAndExitArmed)
{
    const struct
    {
        const char* name;
        bool firstBySignal;
        bool thenBySignal;
    } cases[] = {{"signal, then signal", true, true},
                 {"signal, then Exit", true, false},
                 {"Exit, then signal", false, true},
                 {"Exit, then Exit", false, false}};
    auto askToEnd = [this](bool bySignal)
    {
        if (bySignal)
        {
            app.OnTerminationRequest(SIGTERM);
            return;
        }
        frame->Commands().UpdateIdleActions();
        QAction* exit = frame->Commands().GetAction(res::ID_APP_EXIT);
        ASSERT_NE(exit, nullptr);
        exit->trigger();
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CChildFrame* window = OpenWindowConnectingTo(QStringLiteral("DSN=OvClose"));
        ASSERT_NE(window, nullptr);
        WindowStateOf(*window).m_pQryView->setPlainText(QStringLiteral("SELECT 1;"));
        window->GetActiveDocument()->SetModifiedFlag(TRUE);
        for (int round = 0; round < 2; ++round)
        {
            testsupport::ScopedModalScript cancelled({IDCANCEL});
            askToEnd(c.firstBySignal);
            ASSERT_TRUE(WaitUntil([&] { return !cancelled.Requests().empty(); }, 5000))
                << "round " << round << ": the close never came";
            SettleEvents();
            ASSERT_EQ(cancelled.Requests().size(), 1U);
            EXPECT_TRUE(cancelled.Requests()[0].text.startsWith(QStringLiteral("Save changes to")))
                << cancelled.Requests()[0].text.toStdString();
            EXPECT_TRUE(frame->isVisible());
            EXPECT_TRUE(Listed(frame, window));
        }
        testsupport::ScopedModalScript discard({IDNO});
        askToEnd(c.thenBySignal);
        EXPECT_TRUE(WaitUntil([&] { return !frame->isVisible(); }, 5000)) << "the program stayed";
        EXPECT_EQ(discard.Requests().size(), 1U);
        EXPECT_TRUE(frame->m_queryWindows.empty());
        // The next case starts with a program of its own.
        TearDown();
        SetUp();
    }
}

TEST_F(CloseTest, ClosingWithPendingWorkAsksToCommitAndCancelKeepsTheWindow)
{
    OV_REQUIRE_PG_CLUSTER();
    struct Case
    {
        const char* name;
        int answer;
        bool bDestroyed;
        const char* rowsAfter;
    };
    const Case cases[] = {
        {"yes commits", IDYES, true, "1"},
        {"no rolls back", IDNO, true, "0"},
        {"cancel keeps the window", IDCANCEL, false, "0"},
    };
    testsupport::PgRun(QStringLiteral("CREATE TABLE IF NOT EXISTS closepending (id integer)"));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        testsupport::PgRun(QStringLiteral("DELETE FROM closepending"));
        WriteProfileInt(QStringLiteral("Options\\New Connections\\Transactions"),
                        QStringLiteral("Auto Commit"), 0);
        CChildFrame* window = OpenWindowConnectingTo(testsupport::PgWindowConnectionString());
        WriteProfileInt(QStringLiteral("Options\\New Connections\\Transactions"),
                        QStringLiteral("Auto Commit"), 1);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(Run(window, QStringLiteral("INSERT INTO closepending VALUES (1)")));
        ASSERT_EQ(WindowStateOf(*window).m_bTransactionPending, 1)
            << WindowMessages(window).toStdString();
        {
            testsupport::ScopedModalScript answers({c.answer});
            window->OnClose();
            ASSERT_EQ(answers.Requests().size(), 1U);
            EXPECT_EQ(answers.Requests()[0].text,
                      QStringLiteral("Do you want to commit pending transactions (if any) before "
                                     "performing the requested operation?"));
        }
        EXPECT_EQ(window->IsDestroyed(), c.bDestroyed ? TRUE : FALSE);
        SettleEvents();
        EXPECT_EQ(testsupport::PgScalar(QStringLiteral("SELECT count(*) FROM closepending")),
                  QString::fromLatin1(c.rowsAfter));
        if (!c.bDestroyed)
        {
            EXPECT_TRUE(Listed(frame, window));
            EXPECT_EQ(WindowStateOf(*window).m_bTransactionPending, 1);
            testsupport::ScopedModalScript rollBack({IDNO});
            window->OnClose();
            EXPECT_TRUE(window->IsDestroyed());
            SettleEvents();
        }
        EXPECT_TRUE(WaitUntil([] { return testsupport::PgSessionCount() == 0; }, 30000));
    }
}

TEST_F(CloseTest, AnOpenTransactionWithoutPendingWorkLeavesNothingBehind)
{
    OV_REQUIRE_PG_CLUSTER();
    CChildFrame* window = OpenWindowConnectingTo(testsupport::PgWindowConnectionString());
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Run(window, QStringLiteral("CREATE TABLE IF NOT EXISTS closetx (id integer); "
                                           "DELETE FROM closetx")));
    ASSERT_TRUE(window->BeginTransaction(FALSE));
    ASSERT_TRUE(Run(window, QStringLiteral("INSERT INTO closetx VALUES (1)")));
    EXPECT_EQ(testsupport::PgScalar(QStringLiteral("SELECT count(*) FROM closetx")),
              QStringLiteral("0"));
    WindowStateOf(*window).m_bTransactionPending = 0;
    WindowStateOf(*window).m_bAutoCommit = 1;
    testsupport::ScopedModalScript noDialog({});
    window->OnClose();
    ASSERT_TRUE(window->IsDestroyed());
    SettleEvents();
    EXPECT_TRUE(WaitUntil([] { return testsupport::PgSessionCount() == 0; }, 30000));
    EXPECT_EQ(testsupport::PgScalar(QStringLiteral("SELECT count(*) FROM closetx")),
              QStringLiteral("0"));
}
} // namespace

// Window > Close All during a slow query: Yes to its one question cancels
// the run and closes the idle window; the window whose run was cancelled
// stays open once the cancel has ended the run.
TEST_F(CloseTest, CloseAllDuringASlowQueryCancelsTheRunOnYesAndClosesTheIdleWindow)
{
    OV_REQUIRE_PG_CLUSTER();
    CChildFrame* idle = OpenWindowConnectingTo(QStringLiteral("DSN=OvClose"));
    CChildFrame* running = OpenWindowConnectingTo(testsupport::PgWindowConnectionString());
    ASSERT_NE(idle, nullptr);
    ASSERT_NE(running, nullptr);
    StartRun(running, QStringLiteral("SELECT pg_sleep(30)"));
    ASSERT_TRUE(WaitForActiveStatement(QStringLiteral("SELECT pg_sleep(30)")));

    testsupport::ScopedModalScript answers({IDYES});
    frame->Commands().GetAction(res::ID_CLOSE_ALL)->trigger();
    ASSERT_EQ(answers.Requests().size(), 1U);
    EXPECT_EQ(answers.Requests()[0].text,
              QStringLiteral("The requested operation cannot be completed while a query batch "
                             "is running and/or a Find in Files operation is in progress. Do you "
                             "want to cancel all running query batches and/or the Find in Files "
                             "operation?"));
    EXPECT_FALSE(Listed(frame, idle));
    ASSERT_TRUE(Listed(frame, running));
    ASSERT_TRUE(WaitUntil([running] { return !WindowStateOf(*running).m_bRunning; }, 30000));
    SettleEvents();
    EXPECT_TRUE(running->IsQueryCanceled());
    EXPECT_TRUE(Listed(frame, running));
    EXPECT_EQ(answers.Requests().size(), 1U);
}
