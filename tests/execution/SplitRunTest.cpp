// A query window running a script cut into batches: the splitter thread
// hands its first batch to the window and reports its end, a cancel while
// splitting runs no batch, the queue gives up its batches one by one and,
// when resources run short, tells why it gives no more. Against the SQLite
// data source of the ODBC fixture.
#include "common/MemoryStatus.h"
#include "execution/BatchSplitter.h"
#include "execution/ExecutionMessages.h"
#include "results/MSHFlexGrid.h"
#include "tests/support/ChildFrameStateAccess.h"
#include "tests/support/ExecuteTestSupport.h"
#include "tests/support/QueryWindowHost.h"

#include <QFile>

#include <functional>
#include <memory>
#include <thread>
#include <tuple>

namespace
{
using testsupport::SettleEvents;
using testsupport::WindowMessages;

// Copies the text while the window's lock is held and returns it by value, so the caller compares
// its own copy with the lock already released.
QString TextResults(CChildFrame* window)
{
    CWindowLock lock(*window);
    return WindowStateOf(*window).m_strTextResults;
}

// Polls done() between slices of event handling on the calling thread, so what other threads post
// to the window can be handled meanwhile. A condition that already holds skips the loop. Given a
// done that stays false, it serves as a plain delay of timeoutMs.
bool WaitFor(const std::function<bool()>& done, int timeoutMs = 30000)
{
    QElapsedTimer timer;
    timer.start();
    // The time is looked at only between slices, so a slow event handler can carry the wait past
    // timeoutMs.
    while (!done() && timer.elapsed() < timeoutMs)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    SettleEvents();
    // Asked again after the last events have settled: the result is the state at the end, not
    // whether the loop ran out of time, and a condition that held only for a moment gives false.
    return done();
}

// Points the page-file measure at counters that say the commit charge is
// at its limit, for the life of the object.
class ScopedFullPageFile
{
public:
    ScopedFullPageFile()
    {
        const QString folder = testsupport::MakeTempFolder("meminfo");
        // 995 kB committed against a limit of 1000 kB is 99.5 %, just above the 99 % named in the
        // message that the short-resources test expects.
        Write(folder + "/meminfo", "MemTotal: 8000000 kB\nMemFree: 100 kB\nMemAvailable: 4000 kB\n"
                                   "SwapTotal: 0 kB\nSwapFree: 0 kB\nCommitLimit: 1000 kB\n"
                                   "Committed_AS: 995 kB\n");
        Write(folder + "/overcommit", "2\n");
        // Comes last, when both files are written and closed, so the measure cannot read a missing
        // or half-written file.
        SetMemoryStatusFiles(folder + "/meminfo", folder + "/overcommit");
    }
    // Also runs when a failed assertion leaves the scope early, so the faked counters do not reach
    // later tests.
    ~ScopedFullPageFile() { SetMemoryStatusFiles(QString(), QString()); }
    // A copy's destructor would take the paths away while the first object still counts on them.
    ScopedFullPageFile(const ScopedFullPageFile&) = delete;
    ScopedFullPageFile& operator=(const ScopedFullPageFile&) = delete;

private:
    // Returns void because ASSERT_TRUE needs a void function. A failed open ends this function
    // only; the constructor carries on. The QFile destructor flushes and closes the file on
    // return.
    static void Write(const QString& path, const QByteArray& data)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
    }
};

// Fixture for two kinds of test. Those with a connected window run real scripts through the
// splitter and the workers; those with a disconnected window set the run state by hand and mostly
// call one step of the run directly, such as OnSplitDone or PopNextBatch. State is set through
// WindowStateOf, so a test that leaves a flag behind must put it back itself.
class SplitRunTest : public testsupport::QueryWindowHost
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes googletest skip the test body, so no test runs against a
        // data source that could not be made.
        ASSERT_TRUE(odbc.IsReady()) << odbc.ErrorText().toStdString();
        QueryWindowHost::SetUp();
    }

    // A connected window here keeps the mark of a window made disconnected.
    CChildFrame* OpenWindow(bool bConnect)
    {
        return bConnect ? OpenConnectedWindow(QStringLiteral("DSN=OvSplit"), false)
                        : OpenDisconnectedWindow();
    }

    // Puts the window into the state a run with a separator starts the
    // splitter in, and starts it on text.
    static void StartSplitter(CChildFrame* window, const QString& text, BOOL bStopFirst = FALSE)
    {
        window->ResetOutput(TRUE);
        window->ResetErrorBatches();
        {
            // The lock covers the messages alone and is released before the thread starts.
            CWindowLock lock(*window);
            WindowStateOf(*window).m_strMessages.clear();
        }
        WindowStateOf(*window).m_strQueryText = text;
        WindowStateOf(*window).m_strBatchSeparator = QStringLiteral("GO");
        WindowStateOf(*window).m_strSavedStatusText = QStringLiteral("Executing query batch...");
        WindowStateOf(*window).m_strStatusText = QStringLiteral("Cleaning up...");
        // The flags are set before the thread exists, since it may look at them at once. With
        // bStopFirst the stop is therefore in place before the first batch is cut, and the cancel
        // test does not depend on timing.
        WindowStateOf(*window).m_bRunning = 1;
        WindowStateOf(*window).m_bSplitting = 1;
        WindowStateOf(*window).m_bStop = bStopFirst ? 1 : 0;
        WindowStateOf(*window).m_bCancelRequested = bStopFirst ? 1 : 0;
        // Read here and captured by value, so the thread does not have to go through the window's
        // state to find its owner.
        CChildFrame* owner = WindowStateOf(*window).m_pSplitterOwner;
        // Must stay the last step: the splitter can run from here on. Assigning the pointer
        // destroys a thread object still held from before, and a std::jthread joins in its
        // destructor.
        WindowStateOf(*window).m_pQueryThread =
            std::make_unique<std::jthread>([owner] { SplitQueryBatchesThreadProc(owner); });
    }

    // A member, so the data source exists before SetUp asks whether it is ready. Table t holds the
    // ids 1 to 3, which is why a script ending in SELECT id FROM t shows 1 as that grid's first
    // cell.
    testsupport::ExecuteOdbcFixture odbc{QStringLiteral("OvSplit"),
                                         {QStringLiteral("DROP TABLE IF EXISTS t"),
                                          QStringLiteral("CREATE TABLE t (id INTEGER)"),
                                          QStringLiteral("INSERT INTO t VALUES (1), (2), (3)")}};
};

TEST_F(SplitRunTest, TheFirstBatchRunsOnTheWorkerAndTheSplitEnds)
{
    CChildFrame* window = OpenWindow(true);
    ASSERT_NE(window, nullptr);
    StartSplitter(window, QStringLiteral("SELECT 42 AS answer\nGO\nSELECT id FROM t"));
    // Both flags are needed: the first batch can run while the rest is still being split, so
    // either one may drop first.
    ASSERT_TRUE(WaitFor(
        [window]
        { return !WindowStateOf(*window).m_bRunning && !WindowStateOf(*window).m_bSplitting; }))
        << WindowMessages(window).toStdString();
    ASSERT_FALSE(WindowStateOf(*window).m_gridList.empty()) << WindowMessages(window).toStdString();
    // Row 0 holds the captions and the data columns start at 1, so (0, 1) is the first caption and
    // (1, 1) the first value.
    EXPECT_EQ(WindowStateOf(*window).m_gridList[0]->GetControl()->GetTextMatrix(0, 1),
              QStringLiteral("answer"));
    EXPECT_EQ(WindowStateOf(*window).m_gridList[0]->GetControl()->GetTextMatrix(1, 1),
              QStringLiteral("42"));
    // The window has let go of the splitter's thread object by the time the run is over.
    EXPECT_EQ(WindowStateOf(*window).m_pQueryThread, nullptr);
}

TEST_F(SplitRunTest, ACancelWhileSplittingRunsNoBatchAndEndsTheRunAsCanceled)
{
    CChildFrame* window = OpenWindow(true);
    ASSERT_NE(window, nullptr);
    StartSplitter(window, QStringLiteral("SELECT 1\nGO\nSELECT 2"), TRUE);
    ASSERT_TRUE(WaitFor([window] { return !WindowStateOf(*window).m_bRunning; }));
    // No grid means that not even the first batch reached a worker, although the text holds two.
    EXPECT_TRUE(WindowStateOf(*window).m_gridList.empty());
    EXPECT_EQ(WindowStateOf(*window).m_bSplitting, 0);
    EXPECT_TRUE(WindowStateOf(*window).m_pendingBatches.empty());
    EXPECT_EQ(WindowStateOf(*window).m_strStatusText, QStringLiteral("Query batch canceled"));
    EXPECT_TRUE(WindowMessages(window).endsWith(QStringLiteral("Query canceled by user.")))
        << WindowMessages(window).toStdString();
}

// Calls OnSplitDone directly, without a splitter thread, to pin down who ends the run. If no batch
// was handed over, nothing else would end it, so OnSplitDone must. Once a batch has gone out, the
// run goes on until that batch is done, even when a stop is set.
TEST_F(SplitRunTest, TheEndOfSplittingEndsOnlyARunThatGotNoBatch)
{
    struct DoneCase
    {
        const char* name;
        WPARAM bFailed;
        // -1 when no batch went to the window, 0 once the first one did. So 0 with a stop set
        // leaves the run going, while -1 with the same stop ends it as canceled.
        LPARAM handedOver;
        int bStop;
        bool bRunEnds;
        const char* status;
    };
    const DoneCase cases[] = {
        {"failed before any batch", 1, -1, 0, true, "Query batch completed with errors"},
        {"stopped before any batch", 0, -1, 1, true, "Query batch canceled"},
        {"stopped after the first batch went", 0, 0, 1, false, "Executing query batch..."},
        {"a normal end", 0, 0, 0, false, "Executing query batch..."},
    };
    CChildFrame* window = OpenWindow(false);
    ASSERT_NE(window, nullptr);
    for (const DoneCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The first two cases end the run and change the status, so each case sets up the whole
        // state anew.
        window->ResetOutput(TRUE);
        WindowStateOf(*window).m_strStatusText = QStringLiteral("Executing query batch...");
        WindowStateOf(*window).m_bRunning = 1;
        WindowStateOf(*window).m_bSplitting = 1;
        WindowStateOf(*window).m_bStop = c.bStop;
        window->OnSplitDone(c.bFailed, c.handedOver);
        EXPECT_EQ(WindowStateOf(*window).m_bSplitting, 0);
        EXPECT_EQ(WindowStateOf(*window).m_bRunning == 0, c.bRunEnds);
        EXPECT_EQ(WindowStateOf(*window).m_strStatusText, QString::fromLatin1(c.status));
    }
    // The last two cases leave the run marked as going with no batch behind it to end it, so the
    // flags are cleared by hand.
    WindowStateOf(*window).m_bRunning = 0;
    WindowStateOf(*window).m_bStop = 0;
}

TEST_F(SplitRunTest, TheQueueGivesItsBatchesInOrderWhileARunMayGoOn)
{
    struct PopCase
    {
        const char* name;
        const char* separator;
        int bStop;
        BOOL bTaken;
        const char* batch;
    };
    const PopCase cases[] = {
        {"separator set, running", "GO", 0, TRUE, "second"},
        {"stopped", "GO", 1, FALSE, ""},
        {"no separator", "", 0, FALSE, ""},
    };
    CChildFrame* window = OpenWindow(false);
    ASSERT_NE(window, nullptr);
    for (const PopCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Refilled for each case, because a pop that succeeds takes its batch off the front.
        WindowStateOf(*window).m_pendingBatches = {QStringLiteral("second"),
                                                   QStringLiteral("third")};
        WindowStateOf(*window).m_strBatchSeparator = QString::fromLatin1(c.separator);
        WindowStateOf(*window).m_bStop = c.bStop;
        // Filled beforehand to show that a refused pop empties the caller's string instead of
        // leaving the old batch in it.
        QString batch = QStringLiteral("left over");
        EXPECT_EQ(window->PopNextBatch(batch), c.bTaken);
        EXPECT_EQ(batch, QString::fromLatin1(c.batch));
    }
    WindowStateOf(*window).m_bStop = 0;
    WindowStateOf(*window).m_strBatchSeparator = QStringLiteral("GO");
    WindowStateOf(*window).m_pendingBatches = {QStringLiteral("second"), QStringLiteral("third")};
    QString batch;
    // Two pops use up the queue, second and then third; the pop after them is refused.
    ASSERT_TRUE(window->PopNextBatch(batch));
    ASSERT_TRUE(window->PopNextBatch(batch));
    EXPECT_EQ(batch, QStringLiteral("third"));
    EXPECT_FALSE(window->PopNextBatch(batch));
    EXPECT_TRUE(batch.isEmpty());
    // Running out of batches is the normal end of a script and must not mark the run as failed,
    // unlike the refusal for short resources.
    EXPECT_FALSE(WindowStateOf(*window).m_bBatchFailed);
}

// A pop refused for short resources does three things: it drops the batches still queued, marks
// the run as failed and writes the reason where the results go. The loop covers both places, the
// messages pane for grids and the text results for text.
TEST_F(SplitRunTest, ShortResourcesBetweenBatchesEndTheRunAsFailedAndSayWhy)
{
    const QString fullPageFile = QStringLiteral("Page file usage exceeds 99%.");
    CChildFrame* window = OpenWindow(false);
    ASSERT_NE(window, nullptr);
    for (const int bResultsInText : {0, 1})
    {
        SCOPED_TRACE(bResultsInText);
        {
            CWindowLock lock(*window);
            // Seeded so the check can see that the reason is added after earlier messages, with a
            // blank line between, and does not replace them.
            WindowStateOf(*window).m_strMessages = QStringLiteral("(1 row(s) affected)");
            WindowStateOf(*window).m_strTextResults.clear();
        }
        WindowStateOf(*window).m_bResultsInText = bResultsInText;
        WindowStateOf(*window).m_bBatchFailed = 0;
        WindowStateOf(*window).m_strBatchSeparator = QStringLiteral("GO");
        WindowStateOf(*window).m_pendingBatches = {QStringLiteral("second"),
                                                   QStringLiteral("third")};
        QString batch;
        {
            // The faked counters last for this one call; the checks below run with them taken away
            // again.
            ScopedFullPageFile full;
            EXPECT_FALSE(window->PopNextBatch(batch));
        }
        EXPECT_TRUE(batch.isEmpty());
        EXPECT_TRUE(WindowStateOf(*window).m_pendingBatches.empty());
        EXPECT_TRUE(WindowStateOf(*window).m_bBatchFailed);
        if (bResultsInText)
        {
            // In text mode the reason opens the emptied text results, and the messages keep just
            // the seeded line.
            EXPECT_TRUE(TextResults(window).startsWith(fullPageFile))
                << TextResults(window).toStdString();
            EXPECT_EQ(WindowMessages(window), QStringLiteral("(1 row(s) affected)"));
        }
        else
            EXPECT_TRUE(WindowMessages(window).startsWith(
                QStringLiteral("(1 row(s) affected)\n\n") + fullPageFile))
                << WindowMessages(window).toStdString();
    }
    WindowStateOf(*window).m_bResultsInText = 0;
    WindowStateOf(*window).m_bBatchFailed = 0;
}
// RunNextBatch looks back at the batch that ran before it and sets the quote characters before
// starting the new one. After SET QUOTED_IDENTIFIER ON the prefix turns from a bracket into a
// double quote, but only in the T-SQL family and only if that batch did not fail.
TEST_F(SplitRunTest, ANextBatchFollowsTheQuotingSetByThePreviousOneUnlessItFailed)
{
    struct NextCase
    {
        const char* name;
        int bTSqlFamily;
        int bSaveMode;
        BOOL bPreviousError;
        const char* gridBatch;
        const char* saveBatch;
        const char* quotePrefix;
    };
    const NextCase cases[] = {
        {"T-SQL, previous batch fine", 1, 0, FALSE, "SET QUOTED_IDENTIFIER ON", "", "\""},
        {"T-SQL, previous batch failed", 1, 0, TRUE, "SET QUOTED_IDENTIFIER ON", "", "["},
        {"another DBMS", 0, 0, FALSE, "SET QUOTED_IDENTIFIER ON", "", "["},
        {"save mode reads the save worker's batch", 1, 1, FALSE, "SELECT 1",
         "SET QUOTED_IDENTIFIER ON", "\""},
        {"save mode ignores the grid worker's batch", 1, 1, FALSE, "SET QUOTED_IDENTIFIER ON",
         "SELECT 1", "["},
    };
    CChildFrame* window = OpenWindow(false);
    ASSERT_NE(window, nullptr);
    for (const NextCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        WindowStateOf(*window).m_bTSqlFamily = c.bTSqlFamily;
        WindowStateOf(*window).m_bSaveMode = c.bSaveMode;
        // Put back to brackets for each case; otherwise the double quote from the case before
        // would hide a missing change.
        WindowStateOf(*window).m_strQuotePrefix = QStringLiteral("[");
        WindowStateOf(*window).m_strQuoteSuffix = QStringLiteral("]");
        // Both workers' parameters still hold their last batch, and m_bSaveMode decides which one
        // is read. The last two cases swap the texts to show that the other one has no say.
        WindowStateOf(*window).m_batchParams.m_strBatch = QString::fromLatin1(c.gridBatch);
        WindowStateOf(*window).m_saveParams.m_strBatch = QString::fromLatin1(c.saveBatch);
        WindowStateOf(*window).m_bRunning = 1;
        WindowStateOf(*window).m_bBatchCompleted = 0;
        window->RunNextBatch(QStringLiteral("SELECT 2"), c.bPreviousError);
        // Checked before the wait, as the quoting must already be right when the new batch starts.
        EXPECT_EQ(WindowStateOf(*window).m_strQuotePrefix, QString::fromLatin1(c.quotePrefix));
        // The started batch has to end before the next case overwrites the state it uses.
        ASSERT_TRUE(WaitFor([window] { return !WindowStateOf(*window).m_bRunning; }));
    }
    WindowStateOf(*window).m_bTSqlFamily = 0;
    WindowStateOf(*window).m_bSaveMode = 0;
}
// Runs the event loop until done() holds, as long as the run moves on:
// false once what progress() gives has stayed the same for a minute. A run
// of many batches takes many times longer on a slow, busy machine, but it
// never stands still.
template <class Progress>
bool WaitWhileItMoves(const std::function<bool()>& done, Progress progress)
{
    QElapsedTimer still;
    still.start();
    // The value is kept and compared with !=, so progress() must return something copyable and
    // comparable. There is no limit on the total time: as long as the value keeps changing, the
    // wait goes on.
    auto last = progress();
    while (!done())
    {
        if (still.elapsed() > 60000)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        const auto now = progress();
        if (now != last)
        {
            last = now;
            still.restart();
        }
    }
    SettleEvents();
    return done();
}

// Where a run of many batches stands: the batches still to run and those
// that failed. While the script is split the queue is the splitter
// thread's, so only the splitting itself counts then.
std::tuple<int, size_t, size_t> BatchProgress(CChildFrame* window)
{
    // Read first, because it decides whether the queue may be touched at all.
    const int bSplitting = WindowStateOf(*window).m_bSplitting;
    // While splitting, a constant 0 stands in for the size. The tuple then moves only if a batch
    // fails, so the one-minute limit in effect also bounds the splitting itself.
    const size_t nPending = bSplitting ? 0 : WindowStateOf(*window).m_pendingBatches.size();
    CWindowLock lock(*window);
    // Once splitting is over, each batch taken lowers the second number and each failure raises
    // the third, so empty and failing batches alike count as movement.
    return {bSplitting, nPending, WindowStateOf(*window).m_errorBatches.size()};
}

// Runs sql as the editor's text with the separator GO; false when the run
// did not end within the time.
bool RunScript(CChildFrame* window, const QString& sql, int timeoutMs = 30000)
{
    // Separator and editor text must be in place before OnExecuteQuery, which starts the run from
    // them.
    WindowStateOf(*window).m_strBatchSeparator = QStringLiteral("GO");
    WindowStateOf(*window).m_pQryView->setPlainText(sql);
    window->OnExecuteQuery();
    // Relies on the run being marked as going when OnExecuteQuery returns; if it were not, the
    // condition would hold at once and the wait would end before the run.
    return WaitFor(
        [window]
        { return !WindowStateOf(*window).m_bRunning && !WindowStateOf(*window).m_bSplitting; },
        timeoutMs);
}

// Takes the first data cell of each grid in list order. A batch without a result adds no entry,
// and a result of several rows adds only its first value.
QStringList FirstCells(CChildFrame* window)
{
    QStringList cells;
    for (CMSHFlexGrid* grid : WindowStateOf(*window).m_gridList)
        cells << grid->GetControl()->GetTextMatrix(1, 1);
    return cells;
}

TEST_F(SplitRunTest, EachBatchOfAScriptRunsInTurnWithItsOwnGrid)
{
    struct ScriptCase
    {
        const char* name;
        const char* script;
        QStringList cells;
    };
    // An empty batch leaves no grid, so the leading GO yields just 7 and the trailing one adds
    // nothing after 1 and 2. The separator is matched without regard to case or to the blanks
    // around it.
    const ScriptCase cases[] = {
        {"two batches", "SELECT 1 AS a\nGO\nSELECT 2 AS b", {"1", "2"}},
        {"a lower-case separator with blanks", "SELECT 1 AS a\n  go\t\nSELECT 2 AS b", {"1", "2"}},
        {"a leading separator line", "GO\nSELECT 7 AS a", {"7"}},
        {"a trailing separator line", "SELECT 1 AS a\nGO\nSELECT 2 AS b\nGO\n", {"1", "2"}},
        {"three batches",
         "SELECT 1 AS a\nGO\nSELECT 2 AS b\nGO\nSELECT id FROM t",
         {"1", "2", "1"}},
    };
    CChildFrame* window = OpenWindow(true);
    ASSERT_NE(window, nullptr);
    for (const ScriptCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(RunScript(window, QString::fromLatin1(c.script)));
        // The same window serves the whole table, so an exact match also shows that each run
        // starts without the grids of the run before.
        EXPECT_EQ(FirstCells(window), c.cells) << WindowMessages(window).toStdString();
        EXPECT_EQ(WindowStateOf(*window).m_strStatusText, QStringLiteral("Query batch completed"));
        EXPECT_TRUE(WindowStateOf(*window).m_pendingBatches.empty());
        EXPECT_EQ(WindowStateOf(*window).m_pQueryThread, nullptr);
    }
}

// The window keeps the query text of its last run (export and print name
// files after it) but not a second copy of its batches: a long script is
// not held twice until the next run.
TEST_F(SplitRunTest, AfterARunTheWindowKeepsItsQueryTextButNoCopyOfItsBatches)
{
    const struct
    {
        const char* script;
        QStringList cells;
    } cases[] = {
        {"SELECT 1 AS a\nGO\nSELECT 2 AS b\n", {"1", "2"}},
        {"SELECT 3 AS c\n", {"3"}},
    };
    CChildFrame* window = OpenWindow(true);
    ASSERT_NE(window, nullptr);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.script);
        const QString script = QString::fromLatin1(c.script);
        ASSERT_TRUE(RunScript(window, script));
        EXPECT_EQ(FirstCells(window), c.cells) << WindowMessages(window).toStdString();
        // The text is kept whole, with its separator line and final line break, and not just the
        // last batch.
        EXPECT_EQ(WindowStateOf(*window).m_strQueryText, script);
        EXPECT_TRUE(WindowStateOf(*window).m_batchParams.m_strBatch.isEmpty())
            << WindowStateOf(*window).m_batchParams.m_strBatch.toStdString();
    }
}

// Two of the four batches fail. With the option on, the run stops at the first failure: cells 1
// and one tag. With it off, the second failure and the last batch still follow: cells 1 and 3 and
// two tags. Either way the status reports errors.
TEST_F(SplitRunTest, AFailingBatchEndsTheRunOnlyWhenTheOptionSaysSo)
{
    struct FailCase
    {
        const char* name;
        int bStopOnFailedBatch;
        QStringList cells;
        QStringList failingBatches; // first lines of the batches tagged as errors
    };
    const QString script = QStringLiteral("SELECT 1 AS a\nGO\nSELECT * FROM no_such_table\nGO\n"
                                          "SELECT * FROM other_missing\nGO\nSELECT 3 AS c");
    const FailCase cases[] = {
        {"Do Not Exec Continuosly on", 1, {"1"}, {"SELECT * FROM no_such_table"}},
        {"Do Not Exec Continuosly off",
         0,
         {"1", "3"},
         {"SELECT * FROM no_such_table", "SELECT * FROM other_missing"}},
    };
    CChildFrame* window = OpenWindow(true);
    ASSERT_NE(window, nullptr);
    for (const FailCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        WindowStateOf(*window).m_bStopOnFailedBatch = c.bStopOnFailedBatch;
        ASSERT_TRUE(RunScript(window, script));
        EXPECT_EQ(FirstCells(window), c.cells);
        EXPECT_EQ(WindowStateOf(*window).m_strStatusText,
                  QStringLiteral("Query batch completed with errors"));
        EXPECT_FALSE(WindowStateOf(*window).m_bBatchFailed);

        // One tag per failing batch, numbered from 1 in the run, each
        // remembering where its batch begins in the editor.
        const QString messages = WindowMessages(window);
        // Fatal, because the loop below uses the count of tags to index failingBatches.
        ASSERT_EQ(WindowStateOf(*window).m_errorBatches.size(),
                  static_cast<size_t>(c.failingBatches.size()))
            << messages.toStdString();
        int number = 0;
        for (const auto& [tag, position] : WindowStateOf(*window).m_errorBatches)
        {
            // The increment comes after the lookup: entry 0 is read, number becomes 1, and the
            // tags expected next are eb1.
            const QString firstLine = c.failingBatches[number++];
            const QString open = QStringLiteral("<eb%1>").arg(number);
            const QString close = QStringLiteral("</eb%1>").arg(number);
            EXPECT_TRUE(tag.startsWith(open) && tag.endsWith(close)) << tag.toStdString();
            EXPECT_TRUE(messages.contains(open) && messages.contains(close))
                << messages.toStdString();
            // The position counts characters from the start of the whole script. The first batch
            // and its GO line take 14 + 3 characters, so the first failing batch begins at 17; the
            // second begins 28 + 3 later, at 48. The table names differ, so indexOf finds the
            // right place.
            EXPECT_EQ(position, script.indexOf(firstLine)) << firstLine.toStdString();
        }
        // After the loop number equals the count of failures, so this looks for one tag too many:
        // eb2 with the option on, eb3 with it off.
        EXPECT_FALSE(messages.contains(QStringLiteral("<eb%1>").arg(number + 1)));
    }
}
TEST_F(SplitRunTest, ACancelDuringABatchEndsTheScriptAsCanceledWithoutTheRest)
{
    CChildFrame* window = OpenWindow(true);
    ASSERT_NE(window, nullptr);
    WindowStateOf(*window).m_strBatchSeparator = QStringLiteral("GO");
    WindowStateOf(*window).m_pQryView->setPlainText(
        QStringLiteral("SELECT 1 AS a\nGO\nWITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 "
                       "FROM c WHERE n < 500000000) SELECT count(*) FROM c\nGO\nSELECT 3 AS c"));
    window->OnExecuteQuery();
    // The first grid proves that batch one has delivered before the cancel, which the check for
    // cell 1 further down depends on.
    ASSERT_TRUE(WaitFor([window] { return !WindowStateOf(*window).m_gridList.empty(); }, 10000));
    // The first batch is done within milliseconds; the second counts for
    // many seconds.
    WaitFor([] { return false; }, 300);
    // If the long query had already ended, the cancel would hit nothing and the test would prove
    // nothing.
    ASSERT_TRUE(WindowStateOf(*window).m_bRunning);
    window->OnCancelQuery();
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(WaitFor(
        [window]
        { return !WindowStateOf(*window).m_bRunning && !WindowStateOf(*window).m_bSplitting; },
        10000));
    // Tighter than the wait above: a cancel that works but takes between 5 and 10 seconds fails
    // here with its time shown.
    EXPECT_LT(timer.elapsed(), 5000);
    // The interrupted batch may or may not leave a grid, so only the first cell and the absence of
    // 3 are checked, not the whole list.
    const QStringList cells = FirstCells(window);
    ASSERT_FALSE(cells.isEmpty());
    EXPECT_EQ(cells.first(), QStringLiteral("1"));
    EXPECT_FALSE(cells.contains(QStringLiteral("3")));
    EXPECT_EQ(WindowStateOf(*window).m_strStatusText, QStringLiteral("Query batch canceled"));
    EXPECT_TRUE(WindowMessages(window).endsWith(QStringLiteral("Query canceled by user.")))
        << WindowMessages(window).toStdString();
    EXPECT_TRUE(WindowStateOf(*window).m_pendingBatches.empty());
}
TEST_F(SplitRunTest, AScriptOfManyEmptyOrFailingBatchesRunsToItsEnd)
{
    // Each of these batches ends before the call that started it returns;
    // when the next one started from inside that call, either count below
    // nested deep enough to overflow the stack.
    constexpr int kEmptyBatches = 100000;
    constexpr int kFailingBatches = 25000;
    CChildFrame* window = OpenWindow(true);
    ASSERT_NE(window, nullptr);
    // 100000 separator lines with nothing between them give as many empty batches ahead of the
    // single SELECT, whose 42 shows that the run got through them.
    QString script = QStringLiteral("GO\n").repeated(kEmptyBatches);
    script += QStringLiteral("SELECT 42 AS answer");
    WindowStateOf(*window).m_strBatchSeparator = QStringLiteral("GO");
    WindowStateOf(*window).m_pQryView->setPlainText(script);
    window->OnExecuteQuery();
    // A loaded machine takes many times longer over so many batches: the
    // wait lasts as long as batches keep running.
    ASSERT_TRUE(WaitWhileItMoves(
        [window]
        { return !WindowStateOf(*window).m_bRunning && !WindowStateOf(*window).m_bSplitting; },
        [window] { return BatchProgress(window); }));
    // The message text is cut to 400 characters to keep a failure readable.
    EXPECT_EQ(FirstCells(window), QStringList{QStringLiteral("42")})
        << WindowMessages(window).left(400).toStdString();
    EXPECT_EQ(WindowStateOf(*window).m_strStatusText, QStringLiteral("Query batch completed"));
    EXPECT_TRUE(WindowStateOf(*window).m_pendingBatches.empty());

    // A window without a connection fails every batch as it starts; with
    // "Do Not Exec Continuosly" off each one is tried and reported.
    CChildFrame* unconnected = OpenWindow(false);
    ASSERT_NE(unconnected, nullptr);
    // The rest of the test rests on this: without a connection, each batch fails before its start
    // returns.
    ASSERT_EQ(WindowStateOf(*unconnected).m_pConnection, nullptr);
    WindowStateOf(*unconnected).m_bStopOnFailedBatch = 0;
    StartSplitter(unconnected, QStringLiteral("SELECT 1\nGO\n").repeated(kFailingBatches));
    ASSERT_TRUE(WaitWhileItMoves([unconnected] { return !WindowStateOf(*unconnected).m_bRunning; },
                                 [unconnected] { return BatchProgress(unconnected); }));
    EXPECT_EQ(WindowStateOf(*unconnected).m_strStatusText,
              QStringLiteral("Query batch completed with errors"));
    // 25000 repeats must give exactly 25000 failures, so no batch is skipped and the GO that ends
    // the script does not count as one more.
    EXPECT_EQ(WindowStateOf(*unconnected).m_errorBatches.size(),
              static_cast<size_t>(kFailingBatches));
    EXPECT_EQ(WindowMessages(unconnected).count(QStringLiteral("The window has no connection.")),
              kFailingBatches);
    EXPECT_TRUE(WindowStateOf(*unconnected).m_pendingBatches.empty());
}
} // namespace
