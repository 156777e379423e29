// A SQLite batch of several statements without a separator line in a query
// window: each statement runs on its own, cut where the sqlite3 shell cuts
// it, and its grid and message come in order, as sqlite3 prints them; a
// failing statement ends the batch after the results before it, and the
// statements after it do not run.
#include "platform/ado/Ado.h"
#include "results/MSHFlexGrid.h"
#include "results/ResultView.h"
#include "tests/execution/ExecuteWindowFixture.h"
#include "tests/support/ChildFrameStateAccess.h"
#include "tests/support/ClientCsv.h"

namespace
{
using testsupport::WindowMessages;

const QString kReturned = QStringLiteral("[1 row(s) returned (application specific)]");

class SqliteBatchWindowTest : public testsupport::ExecuteWindowTest
{
protected:
    CChildFrame* OpenSqliteWindow()
    {
        // Reached through the driver: the driver manager keeps what it read
        // of a data source name for a while.
        CChildFrame* window = OpenWindow(
            QStringLiteral("Provider=MSDASQL;Extended Properties=\"DRIVER={SQLite3};Database=%1\"")
                .arg(odbc.DatabasePath()));
        if (window)
            WindowStateOf(*window).m_strBatchSeparator.clear();
        return window;
    }
};

TEST_F(SqliteBatchWindowTest, ThreeStatementsShowThreeResultsInOrder)
{
    CChildFrame* window = OpenSqliteWindow();
    ASSERT_NE(window, nullptr);
    const QString batch = QStringLiteral("SELECT 1 AS a; SELECT 'two;' AS \"b;\" -- second\n;\n"
                                         "/* third; */ SELECT 9223372036854775807 AS c");
    ASSERT_TRUE(Run(window, batch));

    // sqlite3 prints each result's header and rows one after the other.
    const std::vector<testsupport::CsvRow> client =
        testsupport::Sqlite3Csv(odbc.DatabasePath(), batch);
    ASSERT_EQ(client.size(), 6u);
    ASSERT_EQ(WindowStateOf(*window).m_gridList.size(), 3U) << WindowMessages(window).toStdString();
    for (std::size_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        CMSHFlexGridCtrl* grid = WindowStateOf(*window).m_gridList[i]->GetControl();
        ASSERT_EQ(grid->GetRows(), 2);
        EXPECT_EQ(grid->GetTextMatrix(0, 1), client[2 * i][0].value_or(QString()));
        EXPECT_EQ(grid->GetTextMatrix(1, 1), client[2 * i + 1][0].value_or(QString()));
    }
    EXPECT_EQ(WindowMessages(window).toStdString(),
              (QStringList(3, kReturned).join(QStringLiteral("\n\n"))).toStdString());
    EXPECT_EQ(WindowStateOf(*window).m_strStatusText, QStringLiteral("Query batch completed"));
}

TEST_F(SqliteBatchWindowTest, AFailingSecondStatementEndsTheBatchBeforeTheThird)
{
    testsupport::RunSqlite3Script(
        odbc.DatabasePath(),
        QStringLiteral("DROP TABLE IF EXISTS ran; CREATE TABLE ran(n INTEGER);"));
    CChildFrame* window = OpenSqliteWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Run(window, QStringLiteral("INSERT INTO ran VALUES(1); INSERT INTO no_such_table "
                                           "VALUES(2); INSERT INTO ran VALUES(3)")));

    const QString messages = WindowMessages(window);
    EXPECT_TRUE(messages.startsWith(QStringLiteral("[1 row(s) affected]\n\n<eb1>")))
        << messages.toStdString();
    EXPECT_TRUE(messages.contains(QStringLiteral("no such table: no_such_table")))
        << messages.toStdString();
    EXPECT_EQ(messages.count(QStringLiteral("row(s) affected")), 1) << messages.toStdString();
    EXPECT_EQ(WindowStateOf(*window).m_strStatusText,
              QStringLiteral("Query batch completed with errors"));
    // The third statement did not run.
    const std::vector<testsupport::CsvRow> rows =
        testsupport::Sqlite3Csv(odbc.DatabasePath(), QStringLiteral("SELECT n FROM ran"));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1][0], QStringLiteral("1"));
}

// A trigger's message reaches the messages pane as sqlite3 prints it:
// Latin-1 characters that read as the UTF-8 of a face ("ð" and three C1
// controls) as written, and a real face beyond the BMP whole.
TEST_F(SqliteBatchWindowTest, ATriggersMessageIsShownAsSqlite3ShowsIt)
{
    const QString lookalike =
        QString::fromUtf8("\xC3\xB0") + QChar(0x9F) + QChar(0x98) + QChar(0x80);
    const QString face = QString::fromUtf8("\xF0\x9F\x98\x80 \xE6\xBC\xA2");
    testsupport::RunSqlite3Script(
        odbc.DatabasePath(),
        QStringLiteral("DROP TABLE IF EXISTS look; CREATE TABLE look(n INTEGER);"
                       "CREATE TRIGGER look_said BEFORE INSERT ON look BEGIN "
                       "SELECT RAISE(ABORT, '%1'); END;"
                       "DROP TABLE IF EXISTS face; CREATE TABLE face(n INTEGER);"
                       "CREATE TRIGGER face_said BEFORE INSERT ON face BEGIN "
                       "SELECT RAISE(ABORT, '%2'); END;")
            .arg(lookalike, face));
    CChildFrame* window = OpenSqliteWindow();
    ASSERT_NE(window, nullptr);
    for (const QString& said : {lookalike, face})
    {
        const QString table = said == face ? QStringLiteral("face") : QStringLiteral("look");
        const QString insert = QStringLiteral("INSERT INTO %1 VALUES(1)").arg(table);
        const QString printed = testsupport::Sqlite3Messages(odbc.DatabasePath(), insert);
        ASSERT_TRUE(printed.contains(said)) << printed.toStdString();
        ASSERT_TRUE(Run(window, insert));
        const QString messages = WindowMessages(window);
        EXPECT_TRUE(messages.contains(QStringLiteral("[SQLite]") + said + QStringLiteral(" (19)")))
            << messages.toStdString();
    }
}

} // namespace
