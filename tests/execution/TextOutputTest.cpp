// The text results of a run reach the output pane in slices: once in, the
// pane holds exactly the text the worker wrote (each line end one line, CR
// LF inside a value too), the caption counts its lines, the caret stays at
// the start; closing the window while the text still goes in is clean.
#include "results/ResultView.h"
#include "tests/execution/ExecuteWindowFixture.h"
#include "tests/support/ChildFrameStateAccess.h"

#include <QElapsedTimer>
#include <QKeyEvent>

namespace
{
using TextOutputTest = testsupport::ExecuteWindowTest;

// n rows of two columns: the first, which text mode shows, with NULLs,
// non-ASCII text and values holding CR LF.
QString Rows(int n)
{
    return QStringLiteral(
               "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < %1) "
               "SELECT CASE WHEN n % 50 = 0 THEN NULL "
               "WHEN n % 7 = 0 THEN 'Grüße ' || n || char(13) || char(10) || 'zwei' "
               "ELSE 'value ' || n END AS v, n FROM c")
        .arg(n);
}

// The text the worker writes for Rows(n).
QString RowsText(int n)
{
    QString text = QStringLiteral("v\n-\n");
    for (int i = 1; i <= n; ++i)
    {
        if (i % 50 == 0)
            text += QLatin1Char('\n');
        else if (i % 7 == 0)
            text += QStringLiteral("Grüße %1\r\nzwei\n").arg(i);
        else
            text += QStringLiteral("value %1\n").arg(i);
    }
    return text;
}

bool WaitForPane(CRichEditCtrl& pane)
{
    QElapsedTimer timer;
    timer.start();
    while (pane.IsAppendPending() && timer.elapsed() < 60000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    return !pane.IsAppendPending();
}

TEST_F(TextOutputTest, PaneEndsWithTheWholeTextOfTheRunAndItsLineCount)
{
    CChildFrame* window = OpenWindow(QStringLiteral("DSN=OvExecute"));
    ASSERT_NE(window, nullptr);
    WindowStateOf(*window).m_bResultsInText = 1;
    CRichEditCtrl pane = WindowStateOf(*window).m_pResultView->GetRichEditCtrl();
    // 20,000 rows make about 300,000 characters: many slices.
    const QString expected = RowsText(20000).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (int run = 1; run <= 2; ++run)
    {
        SCOPED_TRACE(run == 1 ? "first run" : "second run, over the first one's text");
        ASSERT_TRUE(Run(window, Rows(20000)));
        ASSERT_TRUE(WaitForPane(pane));
        EXPECT_EQ(pane.GetWindowText(), expected);
        EXPECT_EQ(WindowStateOf(*window).m_strOutputCaption,
                  QStringLiteral("Number of lines of text: %1").arg(expected.count(u'\n') + 1));
        EXPECT_EQ(pane.GetLineCount(), expected.count(u'\n') + 1);
        long start = -1;
        long end = -1;
        pane.GetSel(start, end);
        EXPECT_EQ(std::make_pair(start, end), std::make_pair(0L, 0L));
        EXPECT_EQ(WindowStateOf(*window).m_strStatusText, QStringLiteral("Query batch completed"));
    }
}

TEST_F(TextOutputTest, SelectAllKeyWhileTheTextGoesInSelectsAllOfIt)
{
    CChildFrame* window = OpenWindow(QStringLiteral("DSN=OvExecute"));
    ASSERT_NE(window, nullptr);
    WindowStateOf(*window).m_bResultsInText = 1;
    CRichEditCtrl pane = WindowStateOf(*window).m_pResultView->GetRichEditCtrl();
    StartRun(window, Rows(100000));
    QElapsedTimer timer;
    timer.start();
    while (WindowStateOf(*window).m_bRunning && timer.elapsed() < 60000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_FALSE(WindowStateOf(*window).m_bRunning);
    // About 1.5 million characters cannot have gone in yet.
    ASSERT_TRUE(pane.IsAppendPending());
    QKeyEvent selectAll(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
    QApplication::sendEvent(WindowStateOf(*window).m_pResultView, &selectAll);
    EXPECT_FALSE(pane.IsAppendPending());
    EXPECT_EQ(pane.GetSelText(),
              RowsText(100000).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

TEST_F(TextOutputTest, ClosingTheWindowWhileTheTextGoesInIsClean)
{
    CChildFrame* window = OpenWindow(QStringLiteral("DSN=OvExecute"));
    ASSERT_NE(window, nullptr);
    WindowStateOf(*window).m_bResultsInText = 1;
    CRichEditCtrl pane = WindowStateOf(*window).m_pResultView->GetRichEditCtrl();
    StartRun(window, Rows(100000));
    QElapsedTimer timer;
    timer.start();
    while (WindowStateOf(*window).m_bRunning && timer.elapsed() < 60000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_FALSE(WindowStateOf(*window).m_bRunning);
    // About 1.5 million characters cannot have gone in yet.
    ASSERT_TRUE(pane.IsAppendPending());
    testsupport::ScopedModalScript noPrompt({});
    window->PostMessage(WM_CLOSE);
    testsupport::SettleEvents();
    EXPECT_TRUE(frame->m_queryWindows.empty());
    EXPECT_FALSE(pane.IsWindow());
    for (int i = 0; i < 50; ++i)
        QApplication::processEvents();
}

} // namespace
