// A PostgreSQL batch of several statements in a query window: every result
// set before a failing statement keeps its grid (or text) and the error
// follows it in the messages; a notice shows once, where its statement
// stands among the results.
#include "platform/ado/Ado.h"
#include "results/MSHFlexGrid.h"
#include "results/ResultView.h"
#include "tests/execution/ExecuteWindowFixture.h"
#include "tests/support/ChildFrameStateAccess.h"
#include "tests/support/PgCluster.h"

namespace
{
using testsupport::WindowMessages;

// The messages line for a result set of one row. Every statement that succeeds in these tests
// returns one row, so the expected messages are built from this line alone.
const QString kReturned = QStringLiteral("[1 row(s) returned (application specific)]");

class MultiStatementTest : public testsupport::ExecuteWindowTest
{
protected:
    // Returns null when the window does not open, so each test asserts on the result before using
    // it. The notice function is created on the window's own connection because pg_temp belongs to
    // one PostgreSQL session: a function made over another connection would not be found by the
    // run.
    CChildFrame* OpenPgWindow()
    {
        CChildFrame* window = OpenWindow(testsupport::PgAdoConnectionString());
        if (!window)
            return nullptr;
        // With no separator set, the statements of a test stay together in one batch.
        WindowStateOf(*window).m_strBatchSeparator.clear();
        ADODB::ThreadScope adoThread;
        // Raises a notice and also returns a row, so a test can check where the notice stands
        // relative to its own statement's result.
        WindowStateOf(*window).m_pConnection->Execute(
            QStringLiteral("CREATE FUNCTION pg_temp.ov_notice() RETURNS int LANGUAGE plpgsql AS "
                           "$$ BEGIN RAISE NOTICE 'raised by ov_notice'; RETURN 7; END $$"));
        return window;
    }
};

TEST_F(MultiStatementTest, AFailingStatementLeavesTheGridsBeforeItAndItsErrorFollowsThem)
{
    OV_REQUIRE_PG_CLUSTER();
    CChildFrame* window = OpenPgWindow();
    ASSERT_NE(window, nullptr);
    // Run gives true here although a statement fails: it tells that the run ended, and the status
    // text below tells how.
    ASSERT_TRUE(Run(window, QStringLiteral("SELECT 1 AS a; SELECT 1/0 AS b; SELECT 3 AS c")));

    ASSERT_EQ(WindowStateOf(*window).m_gridList.size(), 1U) << WindowMessages(window).toStdString();
    CMSHFlexGridCtrl* grid = WindowStateOf(*window).m_gridList[0]->GetControl();
    // Row 0 holds the column names and the values start in column 1, so one returned row makes two
    // grid rows.
    EXPECT_EQ(grid->GetRows(), 2);
    EXPECT_EQ(grid->GetTextMatrix(0, 1), QStringLiteral("a"));
    EXPECT_EQ(grid->GetTextMatrix(1, 1), QStringLiteral("1"));

    // The error batch follows the first result's line; the statement after
    // the failing one did not run, as PostgreSQL does not run the rest of a
    // text after an error either.
    const QString messages = WindowMessages(window);
    EXPECT_TRUE(messages.startsWith(kReturned + QStringLiteral("\n\n<eb1>")))
        << messages.toStdString();
    EXPECT_TRUE(messages.contains(QStringLiteral("division by zero"))) << messages.toStdString();
    EXPECT_TRUE(messages.endsWith(QStringLiteral("</eb1>"))) << messages.toStdString();
    // A result of SELECT 3 would add a second such line.
    EXPECT_EQ(messages.count(QStringLiteral("row(s) returned")), 1) << messages.toStdString();
    EXPECT_EQ(WindowStateOf(*window).m_strStatusText,
              QStringLiteral("Query batch completed with errors"));
}

TEST_F(MultiStatementTest, ANoticeShowsOnceAfterTheResultsOfTheStatementsBeforeIt)
{
    OV_REQUIRE_PG_CLUSTER();
    CChildFrame* window = OpenPgWindow();
    ASSERT_NE(window, nullptr);
    // The notice is raised while the third statement runs, before its row is returned, so it
    // belongs between the second and third result lines.
    ASSERT_TRUE(Run(window, QStringLiteral("SELECT 1; SELECT 2; SELECT pg_temp.ov_notice();")));

    ASSERT_EQ(WindowStateOf(*window).m_gridList.size(), 3U) << WindowMessages(window).toStdString();
    EXPECT_EQ(WindowStateOf(*window).m_gridList[2]->GetControl()->GetTextMatrix(1, 1),
              QStringLiteral("7"));
    const QString messages = WindowMessages(window);
    // Compares the whole text, so a repeated or misplaced notice fails too.
    EXPECT_EQ(messages.toStdString(),
              (kReturned + QStringLiteral("\n\n") + kReturned +
               QStringLiteral("\n\nNOTICE: raised by ov_notice\n\n") + kReturned)
                  .toStdString());
    EXPECT_EQ(WindowStateOf(*window).m_strStatusText,
              QStringLiteral("Query batch completed with messages"));
}

TEST_F(MultiStatementTest, TextResultsKeepTheResultBeforeAFailingStatementAndItsNoticesInOrder)
{
    OV_REQUIRE_PG_CLUSTER();
    CChildFrame* window = OpenPgWindow();
    ASSERT_NE(window, nullptr);
    WindowStateOf(*window).m_bResultsInText = 1;
    ASSERT_TRUE(Run(window, QStringLiteral("SELECT 1 AS a; SELECT pg_temp.ov_notice() AS f; "
                                           "SELECT 1/0 AS b; SELECT 3 AS c")));
    const QString text = WindowStateOf(*window).m_pResultView->toPlainText();
    // Each text result is its column name, a dash line and its value; the notice stands before the
    // heading of f, whose statement raised it.
    EXPECT_TRUE(
        text.startsWith(QStringLiteral("a\n-\n1\n\nNOTICE: raised by ov_notice\n\nf\n-\n7")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("division by zero"))) << text.toStdString();
    // The line ends around c match only a heading line, not the letter inside the error's words.
    EXPECT_FALSE(text.contains(QStringLiteral("\nc\n"))) << text.toStdString();
    // The start of the text already holds the notice once; the count catches a repeat further
    // down, such as beside the error.
    EXPECT_EQ(text.count(QStringLiteral("raised by ov_notice")), 1) << text.toStdString();
    EXPECT_EQ(WindowStateOf(*window).m_strStatusText,
              QStringLiteral("Query batch completed with errors"));
    EXPECT_TRUE(WindowStateOf(*window).m_gridList.empty());
}

} // namespace
