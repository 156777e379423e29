// A query window running the editor's SQL: the grid worker fills one grid
// per result set, statements without rows report their counts, errors and
// cancels end the run and leave the window ready for the next one. Against
// the SQLite data source of the ODBC fixture and the throwaway PostgreSQL
// server.
#include "app/MainApp.h"
#include "app/MainFrame.h"
#include "editor/QryView.h"
#include "execution/GridBatchWorker.h"
#include "platform/registry/Profile.h"
#include "platform/ui/DocTemplate.h"
#include "querywindow/ChildFrame.h"
#include "results/AtomicFileWriter.h"
#include "results/DelimitedTextWriter.h"
#include "results/MSHFlexGrid.h"
#include "results/ResultView.h"
#include "tests/execution/ExecuteWindowFixture.h"
#include "tests/support/ChildFrameStateAccess.h"
#include "tests/support/MenuText.h"
#include "tests/support/PgCluster.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMenuBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTemporaryDir>

#include <map>

namespace
{
using testsupport::CountTo;

void Settle()
{
    testsupport::SettleEvents();
}

QString Messages(CChildFrame* window)
{
    return testsupport::WindowMessages(window);
}

using ExecuteQueryTest = testsupport::ExecuteWindowTest;

TEST_F(ExecuteQueryTest, SelectFillsOneGridWithCaptionsRowNumbersNullAndALongText)
{
    CChildFrame* window = OpenWindow(QStringLiteral("DSN=OvExecute"));
    ASSERT_NE(window, nullptr);
    // hex writes two characters per byte, so 25,000 zero bytes become a text of 50,000 zeros, long
    // enough for the grid to keep it outside the cell.
    ASSERT_TRUE(Run(window, QStringLiteral("SELECT id, name, hex(zeroblob(25000)) AS big FROM t "
                                           "ORDER BY id")));

    ASSERT_EQ(WindowStateOf(*window).m_gridList.size(), 1U) << Messages(window).toStdString();
    CMSHFlexGridCtrl* grid = WindowStateOf(*window).m_gridList[0]->GetControl();
    // Three data rows plus the caption row make four rows, and the column of row numbers in front
    // of the three fields makes four columns. Data therefore starts at row 1, column 1.
    EXPECT_EQ(grid->GetRows(), 4);
    EXPECT_EQ(grid->GetCols(), 4);
    const QStringList captions = {QString(), QStringLiteral("id"), QStringLiteral("name"),
                                  QStringLiteral("big")};
    for (int col = 1; col < 4; ++col)
        EXPECT_EQ(grid->GetTextMatrix(0, col), captions[col]);
    for (int row = 1; row <= 3; ++row)
    {
        EXPECT_EQ(grid->GetTextMatrix(row, 0), QString::number(row));
        EXPECT_EQ(grid->GetTextMatrix(row, 1), QString::number(row));
    }
    EXPECT_EQ(grid->GetTextMatrix(1, 2), QStringLiteral("one"));
    EXPECT_EQ(grid->GetTextMatrix(2, 2), QString());

    // The 50,000-character cell points to its whole text.
    const QString cell = grid->GetTextMatrix(1, 3);
    const QString prefix = QStringLiteral("(double-click to view the contents) | ");
    ASSERT_TRUE(cell.startsWith(prefix)) << cell.left(80).toStdString();
    // What follows the prefix is a key of 36 characters, and LongTexts maps it to the full value.
    // The cell itself never holds the 50,000 characters.
    const QString key = cell.mid(prefix.size());
    EXPECT_EQ(key.size(), 36);
    const std::map<QString, QString> longTexts =
        WindowStateOf(*window).m_gridList[0]->Facts().LongTexts();
    ASSERT_EQ(longTexts.count(key), 1U);
    EXPECT_EQ(longTexts.at(key), QString(50000, u'0'));

    EXPECT_TRUE(
        Messages(window).contains(QStringLiteral("[3 row(s) returned (application specific)]")));
    EXPECT_EQ(WindowStateOf(*window).m_strStatusText, QStringLiteral("Query batch completed"));
    // The caption counts data only: 3 rows and 3 columns, although the grid has 4 of each.
    EXPECT_EQ(WindowStateOf(*window).m_strOutputCaption,
              QStringLiteral("Results grid #1 of 1; 3 row(s); 3 col(s)"));
    EXPECT_TRUE(WindowStateOf(*window).m_gridList[0]->isVisible());
}

TEST_F(ExecuteQueryTest, GridGrowsInStepsAndEndsWithOneRowPerDataRowPlusCaptions)
{
    CChildFrame* window = OpenWindow(QStringLiteral("DSN=OvExecute"));
    ASSERT_NE(window, nullptr);
    // The counts sit on the growth steps checked in the next test. 7000 rows and the captions fill
    // a capacity of 7001, one row more needs the next step, and 16001 is where the step gets
    // larger.
    for (const int n : {7000, 7001, 16001})
    {
        SCOPED_TRACE(n);
        ASSERT_TRUE(Run(window, CountTo(n)));
        ASSERT_EQ(WindowStateOf(*window).m_gridList.size(), 1U) << Messages(window).toStdString();
        CMSHFlexGridCtrl* grid = WindowStateOf(*window).m_gridList[0]->GetControl();
        // The spare capacity has to be cut off at the end: for 7001 rows the grid ends with 7002,
        // not with the 14002 it may have grown to.
        EXPECT_EQ(grid->GetRows(), n + 1);
        EXPECT_EQ(grid->GetTextMatrix(n, 0), QString::number(n));
        EXPECT_EQ(grid->GetTextMatrix(n, 1), QString::number(n));
    }
}

TEST_F(ExecuteQueryTest, CapacityGrowsBy7001UntilRow16001ThenBy16001)
{
    struct Case
    {
        long capacity;
        long rowsWritten;
        long next;
    };
    // The step depends on the rows written, not on the capacity. From 21003, with 16000 rows
    // written, the next capacity is 21003 + 7001 = 28004; with 16001 written it is 21003 + 16001 =
    // 37004.
    const Case cases[] = {
        {7001, 7000, 14002},   {14002, 14001, 21003}, {21003, 16000, 28004},
        {21003, 16001, 37004}, {37004, 37003, 53005},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NextGridCapacity(c.capacity, c.rowsWritten), c.next)
            << c.capacity << " " << c.rowsWritten;
}

TEST_F(ExecuteQueryTest, StatementsWithoutRowsReportTheirCountAndMakeNoGrid)
{
    CChildFrame* window = OpenWindow(QStringLiteral("DSN=OvExecute"));
    ASSERT_NE(window, nullptr);
    // Setting name to itself changes no value, but both matched rows still count as affected.
    ASSERT_TRUE(Run(window, QStringLiteral("UPDATE t SET name = name WHERE id <= 2")));
    EXPECT_TRUE(WindowStateOf(*window).m_gridList.empty());
    EXPECT_EQ(Messages(window), QStringLiteral("[2 row(s) affected]"));
    EXPECT_EQ(WindowStateOf(*window).m_strOutputCaption, QStringLiteral("Messages"));
    EXPECT_EQ(WindowStateOf(*window).m_strStatusText, QStringLiteral("Query batch completed"));
}

TEST_F(ExecuteQueryTest, AnEmptyResultShowsACaptionRowAndAZeroRow)
{
    CChildFrame* window = OpenWindow(QStringLiteral("DSN=OvExecute"));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Run(window, QStringLiteral("SELECT id FROM t WHERE id > 100")));
    ASSERT_EQ(WindowStateOf(*window).m_gridList.size(), 1U);
    CMSHFlexGridCtrl* grid = WindowStateOf(*window).m_gridList[0]->GetControl();
    // An empty result still has a row below the captions, numbered 0, so GetRows() - 1 is 1 here
    // although no data came back. The message and the output caption give the true count of 0.
    EXPECT_EQ(grid->GetRows(), 2);
    EXPECT_EQ(grid->GetTextMatrix(1, 0), QStringLiteral("0"));
    EXPECT_EQ(Messages(window), QStringLiteral("[0 row(s) returned (application specific)]"));
    EXPECT_EQ(WindowStateOf(*window).m_strOutputCaption.toStdString(),
              "Results grid #1 of 1; 0 row(s); 1 col(s)");
}

TEST_F(ExecuteQueryTest, AnErrorEndsTheRunAndTheNextRunWorks)
{
    CChildFrame* window = OpenWindow(QStringLiteral("DSN=OvExecute"));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Run(window, QStringLiteral("SELECT * FROM no_such_table")));
    EXPECT_TRUE(WindowStateOf(*window).m_gridList.empty());
    const QString messages = Messages(window);
    // The error text begins with the mark <eb1>. Other tests look for the same mark to tell a
    // failed run from one that worked or was canceled.
    EXPECT_TRUE(messages.startsWith(QStringLiteral("<eb1>"))) << messages.toStdString();
    EXPECT_TRUE(messages.contains(QStringLiteral("no_such_table"))) << messages.toStdString();
    EXPECT_EQ(WindowStateOf(*window).m_strStatusText,
              QStringLiteral("Query batch completed with errors"));
    EXPECT_EQ(WindowStateOf(*window).m_strOutputCaption, QStringLiteral("Messages"));
    // The failure shows in the status text only; the batch flag is down again once the run has
    // ended, and the window accepts the next query.
    EXPECT_FALSE(WindowStateOf(*window).m_bBatchFailed);
    EXPECT_TRUE(window->CanExecuteQuery());

    // Runs in the same window on purpose: the failed statement must not have spoiled the
    // connection or left its messages in the way of a new grid.
    ASSERT_TRUE(Run(window, QStringLiteral("SELECT name FROM t WHERE id = 3")));
    ASSERT_EQ(WindowStateOf(*window).m_gridList.size(), 1U);
    EXPECT_EQ(WindowStateOf(*window).m_gridList[0]->GetControl()->GetTextMatrix(1, 1),
              QStringLiteral("three"));
    EXPECT_EQ(WindowStateOf(*window).m_strStatusText, QStringLiteral("Query batch completed"));
}

TEST_F(ExecuteQueryTest, AFetchErrorAfterSomeRowsKeepsThemAndSaysHowManyBeforeTheError)
{
    // SQLite computes each row as it is fetched: the value of row 5000
    // overflows, after 4999 rows have been delivered.
    constexpr int kRowsBeforeError = 4999;
    // StepAPI=1 makes the SQLite driver step through the rows as they are fetched. If it read the
    // whole result first, the error would come before any row and there would be nothing to keep.
    CChildFrame* window = OpenWindow(QStringLiteral("DSN=OvExecute;StepAPI=1"));
    ASSERT_NE(window, nullptr);
    // abs of the smallest 64-bit integer has no 64-bit result, which SQLite reports as an integer
    // overflow. The value is written as -9223372036854775807 - 1 because its digits alone exceed
    // the largest integer literal. CASE evaluates the failing branch only from row 5000 on.
    ASSERT_TRUE(Run(window, QStringLiteral("WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT "
                                           "n + 1 FROM c WHERE n < 10000) SELECT CASE WHEN n < "
                                           "%1 THEN n ELSE abs(-9223372036854775807 - 1) END AS v "
                                           "FROM c")
                                .arg(kRowsBeforeError + 1)));
    const QString messages = Messages(window);
    ASSERT_EQ(WindowStateOf(*window).m_gridList.size(), 1U) << messages.toStdString();
    CMSHFlexGridCtrl* grid = WindowStateOf(*window).m_gridList[0]->GetControl();
    const long nShown = grid->GetRows() - 1;
    // The driver hands rows over in blocks, and a block holding the failing
    // row is lost with it; the rows before that block stay.
    EXPECT_GT(nShown, 0);
    EXPECT_LE(nShown, kRowsBeforeError);
    // Each value equals its row number, so this shows that the last row kept is complete and in
    // its place.
    EXPECT_EQ(grid->GetTextMatrix(nShown, 1), QString::number(nShown));
    const QString count = QStringLiteral("[%1 row(s) returned (application specific)]").arg(nShown);
    // The order matters to the reader: first the count of the rows that stay, then a blank line,
    // then the error.
    EXPECT_TRUE(messages.startsWith(count + QStringLiteral("\n\n<eb1>"))) << messages.toStdString();
    EXPECT_TRUE(messages.contains(QStringLiteral("integer overflow"))) << messages.toStdString();
    EXPECT_EQ(WindowStateOf(*window).m_strStatusText,
              QStringLiteral("Query batch completed with errors"));
}

TEST_F(ExecuteQueryTest, ASelectionRunsAlone)
{
    CChildFrame* window = OpenWindow(QStringLiteral("DSN=OvExecute"));
    ASSERT_NE(window, nullptr);
    // The first line would fail if it were run, so a grid holding 42 proves that only the selected
    // text was sent.
    const QString text = QStringLiteral("SELECT * FROM no_such_table\nSELECT 42 AS answer");
    WindowStateOf(*window).m_pQryView->setPlainText(text);
    QTextCursor cursor = WindowStateOf(*window).m_pQryView->textCursor();
    cursor.setPosition(static_cast<int>(text.indexOf(QStringLiteral("SELECT 42"))));
    // KeepAnchor leaves the anchor at the start of the second statement and moves only the cursor,
    // which makes the selection.
    cursor.setPosition(static_cast<int>(text.size()), QTextCursor::KeepAnchor);
    WindowStateOf(*window).m_pQryView->setTextCursor(cursor);
    window->OnExecuteQuery();
    ASSERT_TRUE(WaitForEnd(window, 30000));
    ASSERT_EQ(WindowStateOf(*window).m_gridList.size(), 1U) << Messages(window).toStdString();
    EXPECT_EQ(WindowStateOf(*window).m_gridList[0]->GetControl()->GetTextMatrix(1, 1),
              QStringLiteral("42"));
}

TEST_F(ExecuteQueryTest, BinaryCellsShowTheirTextUnlessAZeroByteOrNullMakesThemRaw)
{
    CChildFrame* window = OpenWindow(QStringLiteral("DSN=OvExecute"));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Run(window, QStringLiteral("SELECT data FROM b ORDER BY rowid")));
    ASSERT_EQ(WindowStateOf(*window).m_gridList.size(), 1U) << Messages(window).toStdString();
    CMSHFlexGridCtrl* grid = WindowStateOf(*window).m_gridList[0]->GetControl();
    // The first value comes back as its text. The other two, a value with a zero byte and a NULL,
    // both show the placeholder, so the grid alone cannot tell them apart.
    const char* expected[] = {"ABC", "<Binary/Raw>", "<Binary/Raw>"};
    for (int row = 1; row <= 3; ++row)
        EXPECT_EQ(grid->GetTextMatrix(row, 1).toStdString(), expected[row - 1]) << row;
}

// The grid lists its binary columns, so its export writes the bytes it
// holds as hex and the values it does not hold (a zero byte, NULL) as the
// placeholder, which it counts.
TEST_F(ExecuteQueryTest, TheGridsExportWritesTheBinaryValuesItHoldsAsHex)
{
    CChildFrame* window = OpenWindow(QStringLiteral("DSN=OvExecute"));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Run(window, QStringLiteral("SELECT data, 'ABC' AS t FROM b ORDER BY rowid")));
    ASSERT_EQ(WindowStateOf(*window).m_gridList.size(), 1U) << Messages(window).toStdString();
    CResultView& view = *WindowStateOf(*window).m_pResultView;
    const CMSHFlexGrid* grid = WindowStateOf(*window).m_gridList[0];
    // Columns are numbered from 1 here, as in the grid, where column 0 holds the row numbers. The
    // column t has the same letters as data but is text, so it is not in the set.
    EXPECT_EQ(grid->Facts().ColumnKinds().binaries, std::set<int>{1});
    // The export takes the result view, not a grid, so the view has to point to this grid before
    // it starts.
    ASSERT_EQ(view.m_pGrid, grid);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("grid.csv"));
    CAtomicFileWriter file(path);
    file.Open();
    const GridExportResult result =
        ExportGridToCsv(view, file, QStringLiteral("\""), QStringLiteral(","), TRUE, FALSE, FALSE);
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The bytes A, B and C are 41, 42 and 43 in hex, hence 0x414243, while the same letters in the
    // text column stay as they are. There is no line end after the last row.
    EXPECT_EQ(written.readAll(),
              QByteArray("\"data\",\"t\"\r\n\"0x414243\",\"ABC\"\r\n"
                         "\"<Binary/Raw>\",\"ABC\"\r\n\"<Binary/Raw>\",\"ABC\""));
    // Counts the two values written as the placeholder, which tells the caller how many binary
    // values the file does not contain.
    EXPECT_EQ(result.nBinaryNotHeld, 2);
}

TEST_F(ExecuteQueryTest, ColumnsAreSizedByCaptionAndFirstRowsUpToTheMostCharacters)
{
    CChildFrame* window = OpenWindow(QStringLiteral("DSN=OvExecute"));
    ASSERT_NE(window, nullptr);
    // One column for each case: a short text, a longer value, a long caption over a short value,
    // and two texts of 1000 and 2000 characters that both go beyond what a column shows.
    ASSERT_TRUE(Run(window, QStringLiteral("SELECT 'x' AS a, 'a much longer text value' AS b, "
                                           "'y' AS a_very_long_caption_name_here, "
                                           "hex(zeroblob(500)) AS c, hex(zeroblob(1000)) AS d")));
    ASSERT_EQ(WindowStateOf(*window).m_gridList.size(), 1U) << Messages(window).toStdString();
    CMSHFlexGridCtrl* grid = WindowStateOf(*window).m_gridList[0]->GetControl();
    const long a = grid->GetColWidth(1);
    const long b = grid->GetColWidth(2);
    const long caption = grid->GetColWidth(3);
    EXPECT_GT(a, 0);
    EXPECT_GT(b, a);
    EXPECT_GT(caption, a);
    // Texts beyond the most characters a column shows measure alike.
    EXPECT_EQ(grid->GetColWidth(4), grid->GetColWidth(5));
    const QFontMetrics metrics(grid->GetFont());
    // Column widths are in twips and font metrics in pixels, so the pixel width is multiplied
    // before the two are compared. The width must stay below that of the full 1000 characters.
    EXPECT_LT(grid->GetColWidth(4),
              metrics.horizontalAdvance(QString(1000, u'0')) * grid->TwipsPerPixelX());
}

TEST_F(ExecuteQueryTest, ANewGridShowsItsFirstValuesAndCaptionsWhole)
{
    CChildFrame* window = OpenWindow(QStringLiteral("DSN=OvExecute"));
    ASSERT_NE(window, nullptr);
    // The first three values are wider than their captions and the last caption is wider than its
    // value, so each of the two checks in the loop is the deciding one at least once.
    ASSERT_TRUE(Run(window, QStringLiteral("SELECT -2147483648 AS i, '2024-01-31 23:59:59' AS "
                                           "created, '\u00c5lesund Marina' AS place, 7 AS "
                                           "a_caption_wider_than_its_value")));
    ASSERT_EQ(WindowStateOf(*window).m_gridList.size(), 1U) << Messages(window).toStdString();
    CMSHFlexGridCtrl* grid = WindowStateOf(*window).m_gridList[0]->GetControl();
    QTableView* view = grid->View();
    // Filled from the view itself, so the delegate measures with the same font and elide mode that
    // it paints with.
    QStyleOptionViewItem option;
    option.initFrom(view);
    option.widget = view;
    option.font = view->font();
    option.fontMetrics = QFontMetrics(view->font());
    option.textElideMode = view->textElideMode();
    const QHeaderView* header = view->horizontalHeader();
    // The style gives the margin of one side, so it counts twice.
    const int headerMargins =
        2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    for (int col = 0; col < 4; ++col)
    {
        SCOPED_TRACE(grid->GetTextMatrix(0, col + 1).toStdString());
        // The delegate's size for the value, and the grid line.
        const int cell =
            view->itemDelegate()->sizeHint(option, view->model()->index(0, col)).width() +
            (view->showGrid() ? 1 : 0);
        EXPECT_GE(view->columnWidth(col), cell) << grid->GetTextMatrix(1, col + 1).toStdString();
        EXPECT_GE(view->columnWidth(col),
                  QFontMetrics(header->font()).horizontalAdvance(grid->GetTextMatrix(0, col + 1)) +
                      headerMargins);
    }
}

TEST_F(ExecuteQueryTest, TheExecuteCommandRunsTheEditorText)
{
    CChildFrame* window = OpenWindow(QStringLiteral("DSN=OvExecute"));
    ASSERT_NE(window, nullptr);
    WindowStateOf(*window).m_pQryView->setPlainText(QStringLiteral("SELECT 5 AS five"));
    // The command is only queued here. Settle has to deliver it before the wait, because until
    // then no run has started that could end.
    ASSERT_TRUE(window->PostMessage(WM_COMMAND, ID_EXECUTE_QUERY));
    Settle();
    ASSERT_TRUE(WaitForEnd(window, 30000));
    ASSERT_EQ(WindowStateOf(*window).m_gridList.size(), 1U) << Messages(window).toStdString();
    EXPECT_EQ(WindowStateOf(*window).m_gridList[0]->GetControl()->GetTextMatrix(1, 1),
              QStringLiteral("5"));
}

TEST_F(ExecuteQueryTest, ARowLimitCutsEveryResultSetAndHoldsForOneRun)
{
    CChildFrame* window = OpenWindow(QStringLiteral("DSN=OvExecute"));
    ASSERT_NE(window, nullptr);
    struct Case
    {
        int limit;
        long rows;
        const char* report;
    };
    // A limit of 0 means no rows, not no limit. The grid then has 2 rows, the captions and the row
    // numbered 0, just as for an empty result; a limit of 100 gives 100 + 1.
    const Case cases[] = {
        {100, 101, "[100 row(s) returned (application specific)]"},
        {0, 2, "[0 row(s) returned (application specific)]"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.limit);
        // Set again on each pass because the run clears the flag, as the last check of the loop
        // shows.
        WindowStateOf(*window).m_bMaxRecords = 1;
        WindowStateOf(*window).m_nMaxRecords = c.limit;
        ASSERT_TRUE(Run(window, CountTo(500)));
        ASSERT_EQ(WindowStateOf(*window).m_gridList.size(), 1U);
        EXPECT_EQ(WindowStateOf(*window).m_gridList[0]->GetControl()->GetRows(), c.rows);
        EXPECT_EQ(Messages(window).toStdString(), c.report);
        EXPECT_EQ(WindowStateOf(*window).m_bMaxRecords, 0);
    }
    // No limit is set this time, so all 500 rows arrive; a limit left over from the loop would cut
    // them.
    ASSERT_TRUE(Run(window, CountTo(500)));
    EXPECT_EQ(WindowStateOf(*window).m_gridList[0]->GetControl()->GetRows(), 501);
}

TEST_F(ExecuteQueryTest, ARunWithoutAConnectionEndsAsFailedAndLeavesTheWindowIdle)
{
    CChildFrame* window = frame->CreateQueryWindow(QString(), QString(), QString(), TRUE);
    Settle();
    ASSERT_NE(window, nullptr);
    // Drops the connection behind the window's back, so the run starts with nothing to run on.
    WindowStateOf(*window).m_pConnection.reset();
    WindowStateOf(*window).m_pQryView->setPlainText(QStringLiteral("SELECT 1"));
    window->ExecuteQuery(FALSE);
    // Checked without waiting: the failure is found before any worker is at work, so ExecuteQuery
    // must already return with the window idle.
    EXPECT_FALSE(WindowStateOf(*window).m_bRunning);
    EXPECT_EQ(WindowStateOf(*window).m_strStatusText,
              QStringLiteral("Query batch completed with errors"));
    EXPECT_TRUE(Messages(window).startsWith(QStringLiteral("<eb1>")))
        << Messages(window).toStdString();
}

TEST_F(ExecuteQueryTest, PostgreSqlBooleansShowAsOneOrZero)
{
    OV_REQUIRE_PG_CLUSTER();
    CChildFrame* window = OpenWindow(testsupport::PgAdoConnectionString());
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Run(window, QStringLiteral("SELECT true, false")));
    ASSERT_EQ(WindowStateOf(*window).m_gridList.size(), 1U) << Messages(window).toStdString();
    CMSHFlexGridCtrl* grid = WindowStateOf(*window).m_gridList[0]->GetControl();
    EXPECT_EQ(grid->GetTextMatrix(1, 1).toStdString(), "1");
    EXPECT_EQ(grid->GetTextMatrix(1, 2).toStdString(), "0");
}

TEST_F(ExecuteQueryTest, PostgreSqlBatchGivesOneGridPerResultSet)
{
    OV_REQUIRE_PG_CLUSTER();
    CChildFrame* window = OpenWindow(testsupport::PgAdoConnectionString());
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Run(window, QStringLiteral("SELECT 1; SELECT 'a', 'b'")));
    ASSERT_EQ(WindowStateOf(*window).m_gridList.size(), 2U) << Messages(window).toStdString();
    CMSHFlexGridCtrl* first = WindowStateOf(*window).m_gridList[0]->GetControl();
    CMSHFlexGridCtrl* second = WindowStateOf(*window).m_gridList[1]->GetControl();
    // One field plus the column of row numbers; the second grid has two fields and therefore three
    // columns.
    EXPECT_EQ(first->GetCols(), 2);
    EXPECT_EQ(first->GetTextMatrix(1, 1), QStringLiteral("1"));
    EXPECT_EQ(second->GetCols(), 3);
    EXPECT_EQ(second->GetTextMatrix(1, 1), QStringLiteral("a"));
    EXPECT_EQ(second->GetTextMatrix(1, 2), QStringLiteral("b"));
    // With several grids the caption describes the first one, with its own row and column counts.
    EXPECT_EQ(WindowStateOf(*window).m_strOutputCaption,
              QStringLiteral("Results grid #1 of 2; 1 row(s); 1 col(s)"));
}

// A script run through the Execute command: each statement's count is a
// line of its own, the first without a blank line before it, the rest after
// one, in the order the statements ran.
TEST_F(ExecuteQueryTest, EachStatementOfAScriptReportsItsCountOnALineOfItsOwn)
{
    OV_REQUIRE_PG_CLUSTER();
    CChildFrame* window = OpenWindow(testsupport::PgAdoConnectionString());
    ASSERT_NE(window, nullptr);
    // A run of its own, so its message is not part of the script's. The temporary table lives as
    // long as the database session, which both runs therefore have to share.
    ASSERT_TRUE(Run(window, QStringLiteral("CREATE TEMP TABLE counted (a int)")));
    // The expected counts follow from the data: one row, then two more, all three updated to 11,
    // 12 and 13, none above 100 to delete, and twelve added from the series.
    WindowStateOf(*window).m_pQryView->setPlainText(
        QStringLiteral("INSERT INTO counted VALUES (1);\n"
                       "INSERT INTO counted VALUES (2), (3);\n"
                       "UPDATE counted SET a = a + 10;\n"
                       "DELETE FROM counted WHERE a > 100;\n"
                       "INSERT INTO counted SELECT g FROM generate_series(1, 12) g;"));
    // Lets pending events run first, so that the menu is looked at in its settled state; a greyed
    // item would ignore the trigger.
    Settle();
    QAction* item = nullptr;
    for (QAction* top : frame->menuBar()->actions())
        if (top->menu() && (item = testsupport::FindCommandItem(top->menu(), ID_EXECUTE_QUERY)))
            break;
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->isEnabled()) << "menu item greyed";
    item->trigger();
    Settle();
    ASSERT_TRUE(WaitForEnd(window, 30000));
    // Compares the whole pane, so it also shows that the messages of the earlier run are gone and
    // that no blank line follows the last count.
    EXPECT_EQ(Messages(window).toStdString(), "[1 row(s) affected]\n\n"
                                              "[2 row(s) affected]\n\n"
                                              "[3 row(s) affected]\n\n"
                                              "[0 row(s) affected]\n\n"
                                              "[12 row(s) affected]");
    EXPECT_EQ(WindowStateOf(*window).m_strStatusText, QStringLiteral("Query batch completed"));
}

TEST_F(ExecuteQueryTest, CancelEndsASleepingQueryWithinASecondAndTheWindowRunsAgain)
{
    OV_REQUIRE_PG_CLUSTER();
    CChildFrame* window = OpenWindow(testsupport::PgAdoConnectionString());
    ASSERT_NE(window, nullptr);
    WindowStateOf(*window).m_pQryView->setPlainText(QStringLiteral("SELECT pg_sleep(30)"));
    window->OnExecuteQuery();
    ASSERT_TRUE(WindowStateOf(*window).m_bRunning);
    QElapsedTimer wait;
    wait.start();
    // Gives the statement time to reach the server, so that the cancel meets a query that is
    // really sleeping there, not one still being sent.
    while (wait.elapsed() < 500)
        QApplication::processEvents(QEventLoop::AllEvents, 10);

    QElapsedTimer timer;
    timer.start();
    window->OnCancelQuery();
    // The wait allows five seconds although the limit is one, so a slow cancel fails on the time
    // measured below and not as a run that never ended.
    ASSERT_TRUE(WaitForEnd(window, 5000));
    EXPECT_LT(timer.elapsed(), 1000);
    EXPECT_EQ(WindowStateOf(*window).m_strStatusText, QStringLiteral("Query batch canceled"));
    const QString messages = Messages(window);
    // A cancel is not an error: the pane carries no error mark and ends with the line about the
    // user.
    EXPECT_FALSE(messages.contains(QStringLiteral("<eb"))) << messages.toStdString();
    EXPECT_TRUE(messages.endsWith(QStringLiteral("Query canceled by user.")));

    // The connection must still be usable after the cancel; a new query in the same window shows
    // it.
    ASSERT_TRUE(Run(window, QStringLiteral("SELECT 7")));
    ASSERT_EQ(WindowStateOf(*window).m_gridList.size(), 1U) << Messages(window).toStdString();
    EXPECT_EQ(WindowStateOf(*window).m_gridList[0]->GetControl()->GetTextMatrix(1, 1),
              QStringLiteral("7"));
}

TEST_F(ExecuteQueryTest, ClosingTheWindowDuringARunStopsAndJoinsTheWorker)
{
    OV_REQUIRE_PG_CLUSTER();
    CChildFrame* window = OpenWindow(testsupport::PgAdoConnectionString());
    ASSERT_NE(window, nullptr);
    WindowStateOf(*window).m_pQryView->setPlainText(QStringLiteral("SELECT pg_sleep(30)"));
    window->OnExecuteQuery();
    ASSERT_TRUE(WindowStateOf(*window).m_bRunning);
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < 300)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    QElapsedTimer timer;
    timer.start();
    window->DestroyWindow();
    // The query would sleep for 30 seconds, so returning within two shows that closing the window
    // ended the statement and did not wait for it.
    EXPECT_LT(timer.elapsed(), 2000);
    Settle();
}
} // namespace

// Stands outside the unnamed namespace but can still use its names, as they are visible in the
// rest of this file.
TEST_F(ExecuteQueryTest, ADisconnectedWindowReconnectsOnExecuteAndCountsAsConnected)
{
    CChildFrame* window = OpenWindow(QStringLiteral("DSN=OvExecute"));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->Disconnect(TRUE));
    ASSERT_EQ(WindowStateOf(*window).m_bDisconnected, 1);

    // A result of 200,000 rows makes it likely that the run is still going when the state is
    // checked below.
    WindowStateOf(*window).m_pQryView->setPlainText(testsupport::CountTo(200000));
    {
        // The script is empty, as the reconnect should not need to ask anything.
        testsupport::ScopedModalScript noDialog({});
        window->OnExecuteQuery();
    }
    // Connected again by the run: the window's commands see a live
    // connection, so the running query can be cancelled.
    EXPECT_EQ(WindowStateOf(*window).m_bDisconnected, 0);
    EXPECT_EQ(WindowStateOf(*window).m_nConnectionState, 1);
    // The run may already be over on a fast machine, so being able to cancel is required only
    // while it still goes on.
    EXPECT_TRUE(!WindowStateOf(*window).m_bRunning || window->CanCancel());
    ASSERT_TRUE(WaitForEnd(window, 30000));
    EXPECT_EQ(WindowStateOf(*window).m_strStatusText, QStringLiteral("Query batch completed"))
        << testsupport::WindowMessages(window).toStdString();
    ASSERT_EQ(WindowStateOf(*window).m_gridList.size(), 1U);
}

// A notice and an error with characters outside ASCII, run through the
// Execute command, read in the messages pane as the server wrote them (the
// driver without wide calls, PostgreSQL ANSI, is not registered for these
// windows; the unattended runs read it back from the log).
TEST_F(ExecuteQueryTest, ServerMessagesOutsideAsciiReachThePaneUnchanged)
{
    // The bytes are UTF-8 sequences of two and four bytes. A character of the four-byte kind takes
    // two UTF-16 units in a QString, so code that handles one unit at a time would damage it. The
    // hex escape ends before the final x only because x is not a hex digit; a letter from a to f
    // there would be read as part of it.
    const QString table = QString::fromUtf8("t\xC3\xA9\xF0\x9F\x98\x80x");
    const QString notice = QString::fromUtf8("n\xF0\x9F\x98\x80\xC3\xA9");
    const struct
    {
        const char* name;
        bool bPostgres;
    } targets[] = {{"SQLite", false}, {"PostgreSQL Unicode", true}};
    for (const auto& target : targets)
    {
        SCOPED_TRACE(target.name);
        // The server is needed only for the second target, so the SQLite pass runs before it is
        // asked for.
        if (target.bPostgres)
        {
            OV_REQUIRE_PG_CLUSTER();
        }
        const QString connection = target.bPostgres ? testsupport::PgAdoConnectionString()
                                                    : QStringLiteral("DSN=OvExecute");
        CChildFrame* window = OpenWindow(connection);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(Run(window, QStringLiteral("SELECT 1")));
        // The names are in double quotes so that both databases take them literally. On PostgreSQL
        // the notice comes from a block that succeeds, and the error from the statement after it,
        // so one run brings both kinds of message.
        WindowStateOf(*window).m_pQryView->setPlainText(
            target.bPostgres ? "DO $$ BEGIN RAISE NOTICE '" + notice +
                                   "'; END $$;\nSELECT * FROM \"" + table + "\";"
                             : "SELECT * FROM \"" + table + "\"");
        Settle();
        QAction* item = nullptr;
        for (QAction* top : frame->menuBar()->actions())
            if (top->menu() && (item = testsupport::FindCommandItem(top->menu(), ID_EXECUTE_QUERY)))
                break;
        ASSERT_NE(item, nullptr);
        item->trigger();
        Settle();
        ASSERT_TRUE(WaitForEnd(window, 30000));
        const QString messages = Messages(window);
        // Each database words the error in its own way, but both repeat the table name, which has
        // made the trip to the server and back.
        EXPECT_TRUE(messages.contains(target.bPostgres ? "relation \"" + table + "\" does not exist"
                                                       : "no such table: " + table))
            << messages.toStdString();
        if (target.bPostgres)
        {
            EXPECT_TRUE(messages.contains("NOTICE: " + notice)) << messages.toStdString();
        }
        // Closed before the next pass opens its own, so the command found in the frame's menu has
        // one query window to act on.
        window->DestroyWindow();
        Settle();
    }
}
