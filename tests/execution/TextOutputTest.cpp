// The text results of a run reach the output pane in slices: once in, the
// pane holds exactly the text the worker wrote (each line end one line, CR
// LF inside a value too), the caption counts its lines, the caret stays at
// the start; closing the window while the text still goes in is clean.
#include "results/ResultView.h"
#include "tests/execution/ExecuteWindowFixture.h"
#include "tests/support/ChildFrameStateAccess.h"
#include "tests/support/EventWait.h"

#include "app/MainFrame.h"
#include "platform/ui/Modal.h"
#include "results/ResultFindHost.h"
#include "tests/support/KeyPress.h"
#include "tests/support/TestEnvironment.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QTextBlock>
#include <QTimer>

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

// n rows of one column: the values run together into one line. Every
// 11th holds a character outside the BMP (a surrogate pair), every 50th is
// NULL.
QString OneColumn(int n)
{
    return QStringLiteral(
               "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < %1) "
               "SELECT CASE WHEN n % 50 = 0 THEN NULL "
               "WHEN n % 11 = 0 THEN 'Grüße ' || char(128512) || n "
               "ELSE 'value ' || n || ' ' END AS v FROM c")
        .arg(n);
}

// The text the worker writes for OneColumn(n).
QString OneColumnText(int n)
{
    QString text = QStringLiteral("v\n-\n");
    for (int i = 1; i <= n; ++i)
    {
        if (i % 50 == 0)
            continue;
        if (i % 11 == 0)
            text += QStringLiteral("Grüße \U0001F600%1").arg(i);
        else
            text += QStringLiteral("value %1 ").arg(i);
    }
    return text;
}

// The longest line the document shows (its paragraphs hold several,
// each ended by a U+2028).
int LongestShownLine(const QTextDocument* document)
{
    qsizetype longest = 0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        for (const QString& line : block.text().split(QChar(QChar::LineSeparator)))
            longest = std::max(longest, line.size());
    return static_cast<int>(longest);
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
    // Until the run ends no timer runs, so the pane takes none of the text
    // while it comes, however slowly the worker writes it: at the end the
    // whole text, about 1.5 million characters, goes in, far more than one
    // turn of the event loop puts in.
    QElapsedTimer timer;
    timer.start();
    while (WindowStateOf(*window).m_bRunning && timer.elapsed() < 600000)
        QApplication::processEvents(QEventLoop::X11ExcludeTimers, 5);
    ASSERT_FALSE(WindowStateOf(*window).m_bRunning);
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
    // Until the run ends no timer runs, so the pane takes none of the text
    // while it comes, however slowly the worker writes it: at the end the
    // whole text, about 1.5 million characters, goes in, far more than one
    // turn of the event loop puts in.
    QElapsedTimer timer;
    timer.start();
    while (WindowStateOf(*window).m_bRunning && timer.elapsed() < 600000)
        QApplication::processEvents(QEventLoop::X11ExcludeTimers, 5);
    ASSERT_FALSE(WindowStateOf(*window).m_bRunning);
    ASSERT_TRUE(pane.IsAppendPending());
    testsupport::ScopedModalScript noPrompt({});
    window->PostMessage(WM_CLOSE);
    testsupport::SettleEvents();
    EXPECT_TRUE(frame->m_queryWindows.empty());
    EXPECT_FALSE(pane.IsWindow());
    // What was still to go in has nowhere to go: nothing of it may run.
    ASSERT_TRUE(testsupport::LetQueuedWorkRun());
}

} // namespace

// A text of one column is one line of hundreds of thousands of characters.
// The pane shows it cut into display lines of at most 1000 characters (one
// more where a surrogate pair would be cut), also while it goes in, and the
// event loop turns meanwhile; yet the line stays one line: the caption
// counts three, and Select All + Copy, Save and Find give the values one
// after the other with nothing between them.
TEST_F(TextOutputTest, OneColumnIsShownInShortDisplayLinesAndReadBackWhole)
{
    CChildFrame* window = OpenWindow(QStringLiteral("DSN=OvExecute"));
    ASSERT_NE(window, nullptr);
    WindowStateOf(*window).m_bResultsInText = 1;
    CResultView* view = WindowStateOf(*window).m_pResultView;
    CRichEditCtrl pane = view->GetRichEditCtrl();
    const QString expected = OneColumnText(30000);
    ASSERT_GT(expected.size(), 300000);

    // Each turn of the event loop: how long the last line the pane shows is.
    int nTurns = 0;
    qsizetype nLongestWhileFilling = 0;
    QTimer turns;
    turns.setInterval(0);
    QObject::connect(&turns, &QTimer::timeout,
                     [&]
                     {
                         ++nTurns;
                         const QString last = view->document()->lastBlock().text();
                         nLongestWhileFilling = std::max(
                             nLongestWhileFilling,
                             last.size() - (last.lastIndexOf(QChar(QChar::LineSeparator)) + 1));
                     });
    turns.start();
    StartRun(window, OneColumn(30000));
    ASSERT_TRUE(WaitForEnd(window, 60000));
    ASSERT_TRUE(WaitForPane(pane));
    turns.stop();
    // The text goes in in slices of at most 8192 characters, one or more a turn.
    EXPECT_GE(nTurns, 10);
    EXPECT_LE(nLongestWhileFilling, 1001);
    EXPECT_LE(LongestShownLine(view->document()), 1001);
    EXPECT_GT(view->document()->blockCount(), 300);
    // Once all is in, the pane scrolls as it did before.
    EXPECT_FALSE(view->centerOnScroll());

    EXPECT_EQ(pane.GetWindowText(), expected);
    EXPECT_EQ(pane.GetLineCount(), 3);
    EXPECT_EQ(WindowStateOf(*window).m_strOutputCaption,
              QStringLiteral("Number of lines of text: 3"));

    // Select All and Copy, by their keys.
    QApplication::clipboard()->clear();
    testsupport::PressKey(view, Qt::Key_A, Qt::ControlModifier);
    testsupport::PressKey(view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(QApplication::clipboard()->text() == expected)
        << "copied " << QApplication::clipboard()->text().size() << " of " << expected.size();

    // Save, by its key.
    const QString path =
        testsupport::MakeTempFolder(QStringLiteral("onecolumn")) + QStringLiteral("/text.txt");
    {
        testsupport::ModalAnswererScope answerer(
            [&](const ui::ModalRequest& request)
            {
                auto* dialog = qobject_cast<QFileDialog*>(request.dialog);
                if (!dialog)
                {
                    ADD_FAILURE() << "unexpected " << request.kind.toStdString() << ": "
                                  << request.text.toStdString();
                    return IDCANCEL;
                }
                dialog->selectFile(path);
                return IDOK;
            });
        testsupport::PressKey(view, Qt::Key_S, Qt::ControlModifier);
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll() == expected.toUtf8());

    // F3 finds a text that runs over the place where the line is cut, and
    // selects just that text.
    // The first cut: a paragraph end that reads back as nothing.
    QTextBlock cut = view->document()->firstBlock().next();
    while (cut.isValid() && !pane.GetTextRange(cut.position() - 1, cut.position()).isEmpty())
        cut = cut.next();
    ASSERT_TRUE(cut.isValid());
    const QString needle = cut.previous().text().right(6) + cut.text().left(6);
    ASSERT_EQ(expected.indexOf(needle), expected.lastIndexOf(needle));
    pane.SetSel(0, 0);
    frame->SetTextFindState(TextFindRequest{needle, true, true, false});
    testsupport::PressKey(view, Qt::Key_F3, Qt::NoModifier);
    EXPECT_EQ(pane.GetSelText(), needle);
}

// Esc while the line of one column goes in (200,000 characters of it in
// the pane) stops the run, and the pane shows no line longer than 1001
// characters.
TEST_F(TextOutputTest, EscStopsARunOfOneColumnWhileItsLineGoesIn)
{
    CChildFrame* window = OpenWindow(QStringLiteral("DSN=OvExecute"));
    ASSERT_NE(window, nullptr);
    WindowStateOf(*window).m_bResultsInText = 1;
    CResultView* view = WindowStateOf(*window).m_pResultView;
    CRichEditCtrl pane = view->GetRichEditCtrl();
    StartRun(window, OneColumn(3000000));
    // The first rows may take long to come on a slow, busy machine; the
    // wait lasts while the run goes on.
    QElapsedTimer timer;
    timer.start();
    while (pane.GetTextLength() < 200000 && WindowStateOf(*window).m_bRunning &&
           timer.elapsed() < 600000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_TRUE(WindowStateOf(*window).m_bRunning) << "the run ended before Esc";
    ASSERT_GE(pane.GetTextLength(), 200000);
    EXPECT_LE(LongestShownLine(view->document()), 1001);
    testsupport::PressKey(view, Qt::Key_Escape, Qt::NoModifier);
    ASSERT_TRUE(WaitForEnd(window, 60000));
    ASSERT_TRUE(WaitForPane(pane));
    EXPECT_EQ(WindowStateOf(*window).m_strStatusText, QStringLiteral("Query batch canceled"));
    EXPECT_LE(LongestShownLine(view->document()), 1001);
}
