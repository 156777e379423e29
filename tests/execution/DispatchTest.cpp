// Dispatch of a batch: the asynchronous open whose completion event starts
// the worker, an empty batch, the editor position of each batch, a fetch
// stopped for memory, provider messages outside a run, and the worker
// thread's priority.
#include "common/CommandIds.h"
#include "common/MemoryStatus.h"
#include "execution/BatchSplitter.h"
#include "execution/GridBatchWorker.h"
#include "platform/ado/Ado.h"
#include "results/MSHFlexGrid.h"
#include "tests/execution/ExecuteWindowFixture.h"
#include "tests/support/ChildFrameStateAccess.h"
#include "tests/support/EventWait.h"
#include "tests/support/MenuText.h"
#include "tests/support/PgCluster.h"

#include <QRegularExpression>

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

namespace
{
using testsupport::CountTo;
using testsupport::WindowMessages;

using DispatchTest = testsupport::ExecuteWindowTest;

TEST_F(DispatchTest, AnAsyncOpenStartsTheWorkerOnlyWhenTheStatementHasExecuted)
{
    OV_REQUIRE_PG_CLUSTER();
    CChildFrame* window = OpenWindow(testsupport::PgAdoConnectionString());
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(WindowStateOf(*window).m_bAsyncSupported, 1);
    WindowStateOf(*window).m_strBatchSeparator.clear();

    WindowStateOf(*window).m_pQryView->setPlainText(
        QStringLiteral("SELECT pg_sleep(0.4) AS slept; SELECT 1 AS a; SELECT 'x' AS b, 'y' AS c"));
    window->OnExecuteQuery();
    ASSERT_TRUE(WindowStateOf(*window).m_bRunning);
    // While the statement executes on the provider's thread there is no
    // worker yet: the window's recordset carries the batch.
    EXPECT_EQ(WindowStateOf(*window).m_pQueryThread, nullptr);
    EXPECT_NE(WindowStateOf(*window).m_pRecordset->State() & ADODB::adStateExecuting, 0);

    ASSERT_TRUE(WaitForEnd(window, 10000));
    ASSERT_EQ(WindowStateOf(*window).m_gridList.size(), 3U) << WindowMessages(window).toStdString();
    CMSHFlexGridCtrl* last = WindowStateOf(*window).m_gridList[2]->GetControl();
    EXPECT_EQ(last->GetTextMatrix(0, 2), QStringLiteral("c"));
    EXPECT_EQ(last->GetTextMatrix(1, 1), QStringLiteral("x"));
    EXPECT_EQ(WindowStateOf(*window).m_strStatusText, QStringLiteral("Query batch completed"));
}

TEST_F(DispatchTest, AnAsyncOpenThatFailsReportsTheProviderErrorAndTheWindowRunsAgain)
{
    OV_REQUIRE_PG_CLUSTER();
    CChildFrame* window = OpenWindow(testsupport::PgAdoConnectionString());
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Run(window, QStringLiteral("SELECT * FROM no_such_table_here")));
    const QString messages = WindowMessages(window);
    EXPECT_TRUE(messages.startsWith(QStringLiteral("<eb1>"))) << messages.toStdString();
    EXPECT_TRUE(messages.contains(QStringLiteral("no_such_table_here"))) << messages.toStdString();
    EXPECT_EQ(WindowStateOf(*window).m_strStatusText,
              QStringLiteral("Query batch completed with errors"));

    ASSERT_TRUE(Run(window, QStringLiteral("UPDATE pg_class SET relname = relname WHERE false")));
    EXPECT_EQ(WindowMessages(window), QStringLiteral("[0 row(s) affected]"));
    EXPECT_EQ(WindowStateOf(*window).m_strStatusText, QStringLiteral("Query batch completed"));
}

TEST_F(DispatchTest, ABatchOfOnlyWhiteSpaceCompletesWithoutTheProvider)
{
    CChildFrame* window = OpenWindow(QStringLiteral("DSN=OvExecute"));
    ASSERT_NE(window, nullptr);
    struct Case
    {
        const char* separator;
        const char* text;
    };
    const Case cases[] = {{"", ""},
                          {"", " "},
                          {"", "\n\t \n  "},
                          {"GO", ""},
                          {"GO", "\n\t \n  "},
                          // Every batch between the separator lines is blank.
                          {"GO", "GO\n  \ngo\n"}};
    for (const Case& c : cases)
    {
        const QString separator = QString::fromUtf8(c.separator);
        const QString text = QString::fromUtf8(c.text);
        SCOPED_TRACE(("separator '" + separator + "', text '" + text + "'").toStdString());
        WindowStateOf(*window).m_strBatchSeparator = separator;
        WindowStateOf(*window).m_pQryView->setPlainText(text);
        window->OnExecuteQuery();
        // Without a separator the run ends before any event is handled.
        if (separator.isEmpty())
        {
            EXPECT_FALSE(WindowStateOf(*window).m_bRunning);
            EXPECT_EQ(WindowStateOf(*window).m_pQueryThread, nullptr);
        }
        ASSERT_TRUE(WaitForEnd(window, 5000));
        EXPECT_TRUE(WindowStateOf(*window).m_gridList.empty());
        EXPECT_EQ(WindowMessages(window), QStringLiteral("The command(s) completed successfully."));
        EXPECT_EQ(WindowStateOf(*window).m_strStatusText, QStringLiteral("Query batch completed"));
    }
}

// A batch is placed where it begins in the text the run was cut from
// (its white space skipped), counted from where that text begins in the
// editor; its text is never searched for.
TEST_F(DispatchTest, EachBatchIsPlacedWhereItBeginsInTheRunsText)
{
    CChildFrame* window = OpenWindow(QStringLiteral("DSN=OvExecute"));
    ASSERT_NE(window, nullptr);
    struct Case
    {
        const char* text;
        const char* separator;
        int runStart; // where the run's text begins in the editor
        std::vector<int> positions;
    };
    const Case cases[] = {
        // Identical batches: each at its own place.
        {"select 1\nGO\nselect 1\nGO\nselect 1", "GO", 0, {0, 12, 24}},
        // A batch of several lines.
        {"select 1,\n 2\ngo\nselect 1,\n 2", "go", 0, {0, 16}},
        // Leading blank lines of a batch are not its place.
        {"\n\nselect 2\n;;\n\nselect 2", ";;", 0, {2, 15}},
        // A selection run: counted from the selection's start.
        {"select 5\nGO\n  select 6", "GO", 40, {40, 54}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromUtf8(c.text);
        const QueryBatchCuts cuts = CutQueryBatches(text, QString::fromUtf8(c.separator));
        ASSERT_EQ(cuts.spans.size(), c.positions.size());
        WindowStateOf(*window).m_nEditorSearchPos = c.runStart;
        for (std::size_t i = 0; i < c.positions.size(); ++i)
        {
            qsizetype nLead = 0;
            WindowStateOf(*window).m_strBatchText = TrimmedBatch(cuts.BatchText(text, i), &nLead);
            window->LocateBatchInEditor(cuts.spans[i].start + nLead);
            EXPECT_EQ(WindowStateOf(*window).m_batchParams.m_nEditorPos, c.positions[i])
                << "batch " << i;
        }
    }
    // A batch that is no part of the run's text (-1) stays at the run's start.
    WindowStateOf(*window).m_nEditorSearchPos = 7;
    window->LocateBatchInEditor(-1);
    EXPECT_EQ(WindowStateOf(*window).m_batchParams.m_nEditorPos, 7);
    WindowStateOf(*window).m_strBatchText.clear();
}

TEST_F(DispatchTest, AFetchStoppedForMemoryKeepsTheRowsWrittenAndFailsTheRun)
{
    // The driver steps the query as the worker fetches, so rows come at once
    // however slowly the build computes them.
    CChildFrame* window = OpenWindow(QStringLiteral("DSN=OvExecute;StepAPI=1"));
    ASSERT_NE(window, nullptr);
    constexpr int kRows = 400000;
    app.m_bSuppressSaving = false;
    WindowStateOf(*window).m_pQryView->setPlainText(CountTo(kRows));
    window->OnExecuteQuery();
    QElapsedTimer timer;
    timer.start();
    int nFetched = 0;
    while (WindowStateOf(*window).m_bRunning && nFetched < 2000 &&
           timer.elapsed() < testsupport::SlowBuildBound(20000))
    {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        CWindowLock lock(*window);
        nFetched = WindowStateOf(*window).m_batchParams.m_nRowsFetched;
    }
    ASSERT_TRUE(WindowStateOf(*window).m_bRunning) << "the result came too fast to stop";
    // The system now reports the commit charge at 95 % of its limit under
    // strict accounting: above the window's limit of 92, below the 99 at
    // which new grids are refused. The window's own timer sees it.
    const QString folder = testsupport::MakeTempFolder(QStringLiteral("fullpagefile"));
    QFile meminfo(folder + QStringLiteral("/meminfo"));
    ASSERT_TRUE(meminfo.open(QIODevice::WriteOnly));
    meminfo.write("MemTotal: 8000000 kB\nMemFree: 100 kB\nMemAvailable: 4000000 kB\n"
                  "SwapTotal: 0 kB\nSwapFree: 0 kB\nCommitLimit: 1000 kB\nCommitted_AS: 950 kB\n");
    meminfo.close();
    QFile overcommit(folder + QStringLiteral("/overcommit"));
    ASSERT_TRUE(overcommit.open(QIODevice::WriteOnly));
    overcommit.write("2\n");
    overcommit.close();
    SetMemoryStatusFiles(folder + QStringLiteral("/meminfo"),
                         folder + QStringLiteral("/overcommit"));
    const bool bEnded = WaitForEnd(window, 30000);
    SetMemoryStatusFiles(QString(), QString());
    ASSERT_TRUE(bEnded);

    const QString messages = WindowMessages(window);
    EXPECT_TRUE(messages.contains(QStringLiteral("Page file usage exceeds")))
        << messages.toStdString();
    EXPECT_EQ(WindowStateOf(*window).m_strStatusText,
              QStringLiteral("Query batch completed with errors"));
    EXPECT_EQ(WindowStateOf(*window).m_batchParams.m_bFetchAbort, 0);
    // A full page file also ends saving: the settings commands are greyed
    // and do nothing, and the state file is not written.
    EXPECT_FALSE(app.IsSavingAllowed());
    QMenu* settings = testsupport::SubMenu(frame->GetFrameMenu(QStringLiteral("&Tools")),
                                           QStringLiteral("&Settings"));
    ASSERT_TRUE(settings);
    frame->Commands().UpdateMenu(settings);
    EXPECT_FALSE(testsupport::FindCommandItem(settings, res::ID_SETTINGS_EXPORT)->isEnabled());
    const QString savedPath = app.m_strStateFilePath;
    app.m_strStateFilePath = folder + QStringLiteral("/state.ini");
    QString error;
    EXPECT_TRUE(app.WriteStateFile(error));
    EXPECT_FALSE(QFile::exists(app.m_strStateFilePath));
    app.m_strStateFilePath = savedPath;
    app.m_bSuppressSaving = false;
    ASSERT_EQ(WindowStateOf(*window).m_gridList.size(), 1U);
    CMSHFlexGridCtrl* grid = WindowStateOf(*window).m_gridList[0]->GetControl();
    const long nRows = grid->GetRows();
    // Every row written before the stop stays (the caption row counts in
    // both), and the stop came before the end.
    EXPECT_GE(nRows, nFetched);
    EXPECT_LT(nRows, kRows + 1);
    // The grid ends at the last row written: no reserved empty rows.
    const long nLast = nRows - 1;
    EXPECT_EQ(grid->GetTextMatrix(nLast, 0), QString::number(nLast));
}

TEST_F(DispatchTest, ACellTheGridRefusesEndsTheRunWithAFatalErrorAndHidesTheGrids)
{
    // The driver steps the query as the worker fetches, so rows come at once
    // however slowly the build computes them.
    CChildFrame* window = OpenWindow(QStringLiteral("DSN=OvExecute;StepAPI=1"));
    ASSERT_NE(window, nullptr);
    WindowStateOf(*window).m_pQryView->setPlainText(CountTo(400000));
    window->OnExecuteQuery();
    QElapsedTimer timer;
    timer.start();
    int nFetched = 0;
    while (WindowStateOf(*window).m_bRunning && nFetched < 2000 &&
           timer.elapsed() < testsupport::SlowBuildBound(20000))
    {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        CWindowLock lock(*window);
        nFetched = WindowStateOf(*window).m_batchParams.m_nRowsFetched;
    }
    ASSERT_TRUE(WindowStateOf(*window).m_bRunning) << "the result came too fast to interrupt";
    ASSERT_NE(WindowStateOf(*window).m_batchParams.m_pGrid, nullptr);
    // The grid loses its rows under the worker: a cell it writes next is
    // refused. A growth the worker asked for just before would give the rows
    // back, so the grid is cut again until a write lands on a missing row.
    CMSHFlexGridCtrl* control = WindowStateOf(*window).m_batchParams.m_pGrid->GetControl();
    timer.restart();
    while (WindowStateOf(*window).m_bRunning && timer.elapsed() < 30000)
    {
        if (control->GetRows() > 2)
            control->SetRows(2);
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    ASSERT_TRUE(WaitForEnd(window, 30000));

    const QString messages = WindowMessages(window);
    EXPECT_TRUE(messages.contains(QStringLiteral("Subscript out of range")))
        << messages.toStdString();
    // The fatal line is followed by the memory figures of the moment.
    EXPECT_TRUE(messages.contains(
        QRegularExpression(QStringLiteral("\\[Application specific\\] Fatal error\\.\\s+"
                                          "Snapshot of system's physical and virtual memory usage:"
                                          "\\s+Memory load: +\\d+%\\s+Page file usage: +\\d+%"))))
        << messages.toStdString();
    EXPECT_EQ(WindowStateOf(*window).m_batchParams.m_bGridFatalError, 1);
    // A fatal fetch error gives up whatever else the run had pending.
    EXPECT_EQ(WindowStateOf(*window).m_strStatusText,
              QStringLiteral("Memory exception occurred. Pending results and/or unexecuted "
                             "batches, if any, have been ignored."));
    for (CMSHFlexGrid* grid : WindowStateOf(*window).m_gridList)
        EXPECT_FALSE(grid->isVisible());

    // The next run starts clean.
    ASSERT_TRUE(Run(window, QStringLiteral("SELECT 1")));
    EXPECT_EQ(WindowStateOf(*window).m_batchParams.m_bGridFatalError, 0);
    ASSERT_EQ(WindowStateOf(*window).m_gridList.size(), 1U);
    EXPECT_TRUE(WindowStateOf(*window).m_gridList[0]->isVisible());
}

TEST_F(DispatchTest, ProviderMessagesCountOnlyWhileARunGoes)
{
    OV_REQUIRE_PG_CLUSTER();
    CChildFrame* window = OpenWindow(testsupport::PgAdoConnectionString());
    ASSERT_NE(window, nullptr);
    const QString notice =
        QStringLiteral("DO $$ BEGIN RAISE NOTICE 'heard from the server'; END $$");

    ASSERT_TRUE(Run(window, notice));
    EXPECT_TRUE(WindowMessages(window).contains(QStringLiteral("heard from the server")))
        << WindowMessages(window).toStdString();

    {
        CWindowLock lock(*window);
        WindowStateOf(*window).m_strMessages.clear();
    }
    WindowStateOf(*window).m_pConnection->Execute(notice);
    testsupport::SettleEvents();
    EXPECT_EQ(WindowMessages(window), QString());
}

// Where a window waits for the processor a worker runs ten steps below its
// thread and in the batch class; in an unattended run only the connection's
// thread priority lowers it, and its class stays the program's.
TEST(WorkerPriorityTest, WorkersRunBelowTheWindowsThreadOnlyWhereAWindowWaitsAndAreNeverRaised)
{
    struct Case
    {
        int priority;
        int belowWindow; // nice steps below the window's thread, before the cap at 19
    };
    const Case cases[] = {
        {kThreadPriorityIdle, 29}, {-2, 20}, {-1, 15}, {0, 10}, {1, 10}, {2, 10}, {15, 10}};
    const int nWindow = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
    for (const bool bWindowWaits : {true, false})
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << c.priority << (bWindowWaits ? " window" : " none"));
            const int below = c.belowWindow - (bWindowWaits ? 0 : kWorkerNiceBelowWindow);
            EXPECT_EQ(WorkerNice(0, c.priority, bWindowWaits), std::min(below, 19));
            EXPECT_EQ(WorkerNice(5, c.priority, bWindowWaits), std::min(5 + below, 19));
            int nNiceAfter = -100;
            int nClassAfter = -1;
            const int nNiceBefore = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
            std::thread(
                [&]
                {
                    SetWorkerThreadPriority(c.priority, bWindowWaits);
                    nNiceAfter = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
                    nClassAfter = sched_getscheduler(0);
                })
                .join();
            // A new thread starts at its creator's nice value; only lowering
            // takes effect.
            EXPECT_EQ(nNiceAfter, std::max(nNiceBefore, std::min(nWindow + below, 19)));
            EXPECT_EQ(nClassAfter, bWindowWaits ? SCHED_BATCH : SCHED_OTHER);
        }
    // The window's own thread is left as it was.
    EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(getpid())), nWindow);
    EXPECT_EQ(sched_getscheduler(0), SCHED_OTHER);
}

} // namespace

TEST_F(DispatchTest, ManyNoticesOfOneStatementReachTheMessagesWhole)
{
    OV_REQUIRE_PG_CLUSTER();
    CChildFrame* window = OpenWindow(testsupport::PgAdoConnectionString());
    ASSERT_NE(window, nullptr);
    // psqlODBC hands a statement's notices over as one text, joined by
    // ";": 1,000 of them are 25,915 characters, far more than one
    // diagnostic record of the first size asked for.
    ASSERT_TRUE(Run(window, QStringLiteral("DO $$ BEGIN FOR i IN 1..1000 LOOP "
                                           "RAISE NOTICE 'notice number %', i; END LOOP; END $$")));
    QStringList notices;
    for (int i = 1; i <= 1000; ++i)
        notices << QStringLiteral("NOTICE: notice number %1").arg(i);
    const QString messages = WindowMessages(window);
    EXPECT_EQ(messages.trimmed(), notices.join(QLatin1Char(';')))
        << messages.left(2000).toStdString();
}
