// An editor text of millions of characters is read for a run in slices:
// the run gets the whole text, as toPlainText gives it, and keeps only its
// start once it has ended; a cancel while it is read ends the run as a
// cancelled one.
#include "tests/execution/ExecuteWindowFixture.h"
#include "tests/support/ChildFrameStateAccess.h"

#include "tests/support/KeyPress.h"

#include <QElapsedTimer>
#include <QRegularExpression>

namespace
{
using LongScriptTest = testsupport::ExecuteWindowTest;

// A statement behind comment lines of about 4.5 million characters, with
// no-break spaces (a run reads them as blanks) and non-ASCII text.
QString LongScript()
{
    QString text;
    const QString line = QStringLiteral("-- Grüße\u00A0aus Köln, line %1\n");
    for (int n = 1; text.size() < 4500000; ++n)
        text += line.arg(n);
    return text + QStringLiteral("SELECT 42");
}

TEST_F(LongScriptTest, RunTakesTheWholeLongTextOfTheEditor)
{
    CChildFrame* window = OpenWindow(QStringLiteral("DSN=OvExecute"));
    ASSERT_NE(window, nullptr);
    const QString script = LongScript();
    const QString expected = QString(script).replace(QChar::Nbsp, QLatin1Char(' '));
    CChildFrameState& state = WindowStateOf(*window);
    StartRun(window, script);
    QString taken;
    while (state.m_bRunning && taken.isEmpty())
    {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        for (const QString* batch : {&state.m_strBatchText, &state.m_batchParams.m_strBatch})
            if (!batch->isEmpty())
                taken = state.m_strQueryText;
    }
    ASSERT_TRUE(WaitForEnd(window, 60000));
    // Compared whole, not printed: millions of characters.
    EXPECT_TRUE(taken == expected) << taken.size() << " characters taken";
    // Once the run has ended the window keeps only the start of its text
    // (for the printed title and the export's name), not a second copy of
    // the editor's millions of characters.
    EXPECT_EQ(state.m_strQueryText, expected.left(4096));
    EXPECT_EQ(state.m_strStatusText, QStringLiteral("Query batch completed"));
    EXPECT_FALSE(WindowStateOf(*window).m_pQryView->isReadOnly());
}

TEST_F(LongScriptTest, CancelWhileTheTextIsReadEndsTheRunCancelled)
{
    CChildFrame* window = OpenWindow(QStringLiteral("DSN=OvExecute"));
    ASSERT_NE(window, nullptr);
    StartRun(window, LongScript());
    ASSERT_TRUE(WindowStateOf(*window).m_bRunning);
    ASSERT_TRUE(WindowStateOf(*window).m_pQryView->isReadOnly()) << "the text is still being read";
    window->OnCancelQuery();
    ASSERT_TRUE(WaitForEnd(window, 60000));
    EXPECT_EQ(WindowStateOf(*window).m_strStatusText, QStringLiteral("Query batch canceled"));
    EXPECT_EQ(testsupport::WindowMessages(window), QStringLiteral("Query canceled by user."));
    EXPECT_FALSE(WindowStateOf(*window).m_pQryView->isReadOnly());
}

// Esc in the editor while a script with a separator is still read and cut
// ends the run before any batch: the exec time is the time the run took, not
// the machine's time since it started.
TEST_F(LongScriptTest, EscBeforeTheFirstBatchShowsTheTimeTheRunTook)
{
    CChildFrame* window = OpenWindow(QStringLiteral("DSN=OvExecute"));
    ASSERT_NE(window, nullptr);
    WindowStateOf(*window).m_strBatchSeparator = QStringLiteral("GO");
    WindowStateOf(*window).m_bMsAccuracy = 1;
    QElapsedTimer took;
    took.start();
    StartRun(window, LongScript());
    ASSERT_TRUE(WindowStateOf(*window).m_bRunning);
    testsupport::PressKey(WindowStateOf(*window).m_pQryView, Qt::Key_Escape, Qt::NoModifier);
    ASSERT_TRUE(WaitForEnd(window, 60000));
    const qint64 tookMs = took.elapsed();
    EXPECT_EQ(WindowStateOf(*window).m_strStatusText, QStringLiteral("Query batch canceled"));
    const QString shown = WindowStateOf(*window).m_strExecTime;
    const QRegularExpressionMatch time =
        QRegularExpression(
            QStringLiteral(
                "^Exec time: (?:(\\d+) day\\(s\\) )?(\\d\\d):(\\d\\d):(\\d\\d)\\.(\\d{3})$"))
            .match(shown);
    ASSERT_TRUE(time.hasMatch()) << shown.toStdString();
    const qint64 shownMs =
        (((time.captured(1).toLongLong() * 24 + time.captured(2).toLongLong()) * 60 +
          time.captured(3).toLongLong()) *
             60 +
         time.captured(4).toLongLong()) *
            1000 +
        time.captured(5).toLongLong();
    EXPECT_LE(shownMs, tookMs) << shown.toStdString();
}

// A long text is run without the white space at its ends, as a held
// document's: the batch is the run's text itself, not a copy the window's
// thread made of millions of characters, and its place in the editor counts
// from where the text begins there.
TEST_F(LongScriptTest, ALongTextIsRunAsItIsWithoutACopyOfItsBatch)
{
    CChildFrame* window = OpenWindow(QStringLiteral("DSN=OvExecute"));
    ASSERT_NE(window, nullptr);
    const QString lead = QStringLiteral("\n\n  \t");
    const QString script = lead + LongScript() + QStringLiteral(";\n\n");
    CChildFrameState& state = WindowStateOf(*window);
    StartRun(window, script);
    ASSERT_TRUE(state.m_bRunning);
    const QChar* pBatch = nullptr;
    const QChar* pQuery = nullptr;
    while (state.m_bRunning && !pBatch)
    {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        for (const QString* batch : {&state.m_strBatchText, &state.m_batchParams.m_strBatch})
            if (!batch->isEmpty())
            {
                pBatch = batch->constData();
                pQuery = state.m_strQueryText.constData();
            }
    }
    ASSERT_NE(pBatch, nullptr) << "the run ended before its batch was seen";
    EXPECT_EQ(pBatch, pQuery);
    EXPECT_EQ(state.m_batchParams.m_nEditorPos, lead.size());
    ASSERT_TRUE(WaitForEnd(window, 60000));
    EXPECT_EQ(state.m_strStatusText, QStringLiteral("Query batch completed"));
    // The start of the text the run took, as it was trimmed for the run.
    EXPECT_EQ(state.m_strQueryText,
              QString(script).replace(QChar::Nbsp, QLatin1Char(' ')).trimmed().left(4096));
}

} // namespace
