// The end of a run: the final status text by how the run went, the output
// line of a run that wrote nothing, one end per run, and the settings that
// hold for one run only.
#include "common/MemoryStatus.h"
#include "platform/ado/Ado.h"
#include "tests/execution/ExecuteWindowFixture.h"
#include "tests/support/ChildFrameStateAccess.h"

#include <QFile>

namespace
{
using testsupport::WindowMessages;

using CompletionTest = testsupport::ExecuteWindowTest;

// Puts the window into the state of a run whose last batch just ended.
void MakeRunning(CChildFrame* window, const QString& messages)
{
    // These fields are set by hand and no query is executed, so the tests can call OnGridBatchDone
    // directly and choose how the run ended. The stop, abort and message flags are not touched
    // here; a caller that depends on them sets them after this call.
    WindowStateOf(*window).m_bRunning = 1;
    WindowStateOf(*window).m_bBatchCompleted = 0;
    WindowStateOf(*window).m_strQueryText = QStringLiteral("select 1");
    // The message text is written under the window's lock, which is held until the function
    // returns.
    CWindowLock lock(*window);
    WindowStateOf(*window).m_strMessages = messages;
}

// All cases share one window, so each pass also relies on the end of the run before it having
// cleared the running, stop, failed and abort flags.
TEST_F(CompletionTest, TheFinalStatusSaysHowTheRunWent)
{
    CChildFrame* window = OpenWindow(QStringLiteral("DSN=OvExecute"));
    ASSERT_NE(window, nullptr);
    struct Case
    {
        // The name only labels a failing case. The next five fields are the state the run ends in,
        // and the last two are the texts expected afterwards.
        const char* name;
        WPARAM bError;
        int bStop;
        BYTE bAbortPending;
        BYTE bHasMessages;
        const char* messages;
        const char* status;
        const char* finalMessages;
    };
    // The rows fix an order of precedence: a stop beats an error, and an abort request changes the
    // status only together with an error. The cancel line is appended after a blank line if there
    // is output, so "[1 row(s) affected]" becomes "[1 row(s) affected]\n\nQuery canceled by
    // user."; with no output it stands alone. The success line appears only when a run without
    // stop or error left no messages.
    const Case cases[] = {
        {"canceled", 0, 1, 0, 0, "[1 row(s) affected]", "Query batch canceled",
         "[1 row(s) affected]\n\nQuery canceled by user."},
        {"canceled before output", 0, 1, 0, 0, "", "Query batch canceled",
         "Query canceled by user."},
        {"canceled wins over an error", 1, 1, 0, 0, "", "Query batch canceled",
         "Query canceled by user."},
        {"failed", 1, 0, 0, 0, "<eb1>bad</eb1>", "Query batch completed with errors",
         "<eb1>bad</eb1>"},
        {"failed for memory", 1, 0, 1, 0, "<eb1>full</eb1>",
         "Memory exception occurred. Pending results and/or unexecuted batches, if any, have "
         "been ignored.",
         "<eb1>full</eb1>"},
        {"an abort request alone is no failure", 0, 0, 1, 0, "[2 row(s) affected]",
         "Query batch completed", "[2 row(s) affected]"},
        {"with messages", 0, 0, 0, 1, "notice", "Query batch completed with messages", "notice"},
        {"completed", 0, 0, 0, 0, "[3 row(s) affected]", "Query batch completed",
         "[3 row(s) affected]"},
        {"completed without output", 0, 0, 0, 0, "", "Query batch completed",
         "The command(s) completed successfully."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MakeRunning(window, QString::fromUtf8(c.messages));
        WindowStateOf(*window).m_bStop = c.bStop;
        WindowStateOf(*window).m_bAbortPending = c.bAbortPending;
        WindowStateOf(*window).m_bBatchHasMessages = c.bHasMessages;
        window->OnGridBatchDone(c.bError, static_cast<LPARAM>(-1));
        EXPECT_EQ(WindowStateOf(*window).m_strStatusText, QString::fromUtf8(c.status));
        // The status bar's first pane must carry the same text in its tip as the window keeps in
        // its state.
        EXPECT_EQ(WindowStateOf(*window).m_wndStatusBar.GetPaneTipText(0),
                  QString::fromUtf8(c.status));
        EXPECT_EQ(WindowMessages(window), QString::fromUtf8(c.finalMessages));
        EXPECT_FALSE(WindowStateOf(*window).m_bRunning);
        EXPECT_EQ(WindowStateOf(*window).m_bStop, 0);
        EXPECT_EQ(WindowStateOf(*window).m_bBatchFailed, 0);
        EXPECT_EQ(WindowStateOf(*window).m_bAbortPending, 0);
    }
}

// The status alone could not expose a second end, because a stop wins over an error and would give
// the same text again. The messages can: a second pass would append another cancel line after a
// blank line.
TEST_F(CompletionTest, ARunEndsOnceWhateverCallsTheRoutineAgain)
{
    CChildFrame* window = OpenWindow(QStringLiteral("DSN=OvExecute"));
    ASSERT_NE(window, nullptr);
    MakeRunning(window, QString());
    WindowStateOf(*window).m_bStop = 1;
    window->OnGridBatchDone(0, static_cast<LPARAM>(-1));
    // A late done message of the same run, with the stop flag up again.
    WindowStateOf(*window).m_bStop = 1;
    window->OnGridBatchDone(1, static_cast<LPARAM>(-1));
    EXPECT_EQ(WindowMessages(window), QStringLiteral("Query canceled by user."));
    EXPECT_EQ(WindowStateOf(*window).m_strStatusText, QStringLiteral("Query batch canceled"));
}

// The two runs share a window and build on each other: the first must clear the temporary mark, or
// the separator set for the second would be dropped as well.
TEST_F(CompletionTest, SettingsOfOneRunGoBackAtItsEnd)
{
    CChildFrame* window = OpenWindow(QStringLiteral("DSN=OvExecute"));
    ASSERT_NE(window, nullptr);
    WindowStateOf(*window).m_bTemporarySeparator = 1;
    WindowStateOf(*window).m_strBatchSeparator = QStringLiteral(";;");
    WindowStateOf(*window).m_batchParams.m_nBatchKind = BatchKindProviderKeywords;
    WindowStateOf(*window).m_bMaxRecords = 1;
    WindowStateOf(*window).m_nMaxRecords = 5;
    ASSERT_TRUE(Run(window, QStringLiteral("SELECT 1")));
    EXPECT_TRUE(WindowStateOf(*window).m_strBatchSeparator.isEmpty());
    EXPECT_EQ(WindowStateOf(*window).m_bTemporarySeparator, 0);
    EXPECT_EQ(WindowStateOf(*window).m_batchParams.m_nBatchKind, BatchKindSql);
    EXPECT_EQ(WindowStateOf(*window).m_bMaxRecords, 0);
    // In ADO a MaxRecords of 0 means no limit, so the next run on this recordset is not cut at 5
    // rows.
    EXPECT_EQ(WindowStateOf(*window).m_pRecordset->MaxRecords(), 0);

    // A separator the user set stays.
    WindowStateOf(*window).m_strBatchSeparator = QStringLiteral("GO");
    ASSERT_TRUE(Run(window, QStringLiteral("SELECT 2")));
    EXPECT_EQ(WindowStateOf(*window).m_strBatchSeparator, QStringLiteral("GO"));
}

TEST_F(CompletionTest, ARunRefusedForMemoryShowsOnlyTheReasonAndFails)
{
    CChildFrame* window = OpenWindow(QStringLiteral("DSN=OvExecute"));
    ASSERT_NE(window, nullptr);
    WindowStateOf(*window).m_strBatchSeparator.clear();
    // The commit charge at 99.5 % of its limit under strict accounting.
    const QString folder = testsupport::MakeTempFolder("meminfo");
    QFile meminfo(folder + QStringLiteral("/meminfo"));
    ASSERT_TRUE(meminfo.open(QIODevice::WriteOnly));
    // Half of the physical memory is still available, so only the commit figures, 995 of 1000 kB,
    // can cause the refusal.
    meminfo.write("MemTotal: 8000000 kB\nMemFree: 100 kB\nMemAvailable: 4000000 kB\n"
                  "SwapTotal: 0 kB\nSwapFree: 0 kB\nCommitLimit: 1000 kB\nCommitted_AS: 995 kB\n");
    // Closing flushes the buffered text, so the figures are complete on disk before the run reads
    // them.
    meminfo.close();
    QFile overcommit(folder + QStringLiteral("/overcommit"));
    ASSERT_TRUE(overcommit.open(QIODevice::WriteOnly));
    // Mode 2 is Linux's strict overcommit accounting, the mode in which the kernel enforces
    // CommitLimit.
    overcommit.write("2\n");
    overcommit.close();
    SetMemoryStatusFiles(folder + QStringLiteral("/meminfo"),
                         folder + QStringLiteral("/overcommit"));
    const bool bEnded = Run(window, QStringLiteral("SELECT 1"));
    // The substitute files are dropped before the assertion, since a failing ASSERT leaves the
    // test at once and later tests would still read a nearly full system.
    SetMemoryStatusFiles(QString(), QString());
    ASSERT_TRUE(bEnded);

    EXPECT_TRUE(WindowMessages(window).startsWith(QStringLiteral("Page file usage exceeds 99%.")))
        << WindowMessages(window).toStdString();
    EXPECT_TRUE(WindowStateOf(*window).m_gridList.empty());
    EXPECT_EQ(WindowStateOf(*window).m_strStatusText,
              QStringLiteral("Query batch completed with errors"));

    // The refusal must not stick to the window: with the substitute figures gone, the same query
    // gets its grid.
    ASSERT_TRUE(Run(window, QStringLiteral("SELECT 1")));
    EXPECT_EQ(WindowStateOf(*window).m_gridList.size(), 1U);
}

} // namespace
