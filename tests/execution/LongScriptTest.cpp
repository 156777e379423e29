// An editor text of millions of characters is read for a run in slices:
// the run gets the whole text, as toPlainText gives it, and a cancel while
// it is read ends the run as a cancelled one.
#include "tests/execution/ExecuteWindowFixture.h"
#include "tests/support/ChildFrameStateAccess.h"

#include <QElapsedTimer>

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
    ASSERT_TRUE(Run(window, script, 60000));
    EXPECT_EQ(WindowStateOf(*window).m_strQueryText,
              QString(script).replace(QChar::Nbsp, QLatin1Char(' ')));
    EXPECT_EQ(WindowStateOf(*window).m_strStatusText, QStringLiteral("Query batch completed"));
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

} // namespace
