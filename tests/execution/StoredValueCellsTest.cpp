// A SQLite result in a query window whose columns have names outside ASCII
// and hold values of other types than they declare (integers beyond 32
// bits, text in number columns, booleans other than 0 and 1): the grid's
// captions and cells, and the text results, show what sqlite3 -csv prints
// (reals by value).
#include "querywindow/ChildFrame.h"
#include "results/MSHFlexGrid.h"
#include "results/ResultView.h"
#include "tests/execution/ExecuteWindowFixture.h"
#include "tests/support/ChildFrameStateAccess.h"
#include "tests/support/ClientCsv.h"

#include <gtest/gtest.h>

namespace
{

using testsupport::CsvRow;

const QString kColumns = QStringLiteral("\"Zahl Ü\", \"真偽\", \"Größe\", n, \"列 x\", u");

class StoredValueCellsTest : public testsupport::ExecuteWindowTest
{
protected:
    void SetUp() override
    {
        ExecuteWindowTest::SetUp();
        testsupport::RunSqlite3Script(
            odbc.DatabasePath(),
            QStringLiteral(
                "DROP TABLE IF EXISTS mixed; CREATE TABLE mixed(k INTEGER, \"Zahl Ü\" INTEGER, "
                "\"真偽\" BOOLEAN, \"Größe\" DOUBLE, n NUMERIC, \"列 x\" SMALLINT, u);\n"
                "INSERT INTO mixed VALUES(1, 9223372036854775807, -1, 0.1, "
                "9223372036854775807, 100000, 123456789012345678);\n"
                "INSERT INTO mixed VALUES(2, 123456789012345678, 1, 1e20, 1.5, -32769, 'n/a');\n"
                "INSERT INTO mixed VALUES(3, 'abc', 0, 'n/a', 'x', 'text', 2.5);\n"
                "INSERT INTO mixed VALUES(4, 1.5, 2, 5, 7, 12, '1.50');\n"
                "INSERT INTO mixed VALUES(5, NULL, 'yes', -2.5e-7, NULL, NULL, NULL);\n"));
    }

    CChildFrame* OpenSqliteWindow()
    {
        // Reached through the driver: the driver manager keeps what it read
        // of a data source name for a while.
        return OpenWindow(
            QStringLiteral("Provider=MSDASQL;Extended Properties=\"DRIVER={SQLite3};Database=%1\"")
                .arg(odbc.DatabasePath()));
    }

    std::vector<CsvRow> Client(const QString& columns) const
    {
        return testsupport::Sqlite3Csv(
            odbc.DatabasePath(), QStringLiteral("SELECT %1 FROM mixed ORDER BY k").arg(columns));
    }
};

// The cell against sqlite3's field: NULL blank, a real by value, anything
// else by its text.
void ExpectShown(const QString& cell, const std::optional<QString>& field,
                 const std::optional<QString>& type)
{
    if (type == QStringLiteral("real"))
    {
        bool ok = false;
        EXPECT_EQ(cell.toDouble(&ok), field.value_or(QString()).toDouble()) << cell.toStdString();
        EXPECT_TRUE(ok) << cell.toStdString();
    }
    else
        EXPECT_EQ(cell, field.value_or(QString()));
}

TEST_F(StoredValueCellsTest, GridCaptionsAndCellsShowWhatSqlite3Shows)
{
    CChildFrame* window = OpenSqliteWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Run(window, QStringLiteral("SELECT %1 FROM mixed ORDER BY k").arg(kColumns)));
    const std::vector<CsvRow> client = Client(kColumns);
    QStringList typeofs;
    for (const QString& column : kColumns.split(QStringLiteral(", ")))
        typeofs << QStringLiteral("typeof(%1)").arg(column);
    const std::vector<CsvRow> types = Client(typeofs.join(QStringLiteral(", ")));
    ASSERT_EQ(client.size(), 6u);
    ASSERT_EQ(types.size(), 6u);

    ASSERT_EQ(WindowStateOf(*window).m_gridList.size(), 1U)
        << testsupport::WindowMessages(window).toStdString();
    CMSHFlexGridCtrl* grid = WindowStateOf(*window).m_gridList[0]->GetControl();
    ASSERT_EQ(grid->GetRows(), 6);
    ASSERT_EQ(grid->GetCols(), 7);
    for (long c = 0; c < 6; ++c)
        EXPECT_EQ(grid->GetTextMatrix(0, c + 1), client[0][c].value_or(QString())) << c;
    for (long r = 1; r < 6; ++r)
        for (long c = 0; c < 6; ++c)
        {
            SCOPED_TRACE(testing::Message() << "row " << r << " column " << c);
            ExpectShown(grid->GetTextMatrix(r, c + 1), client[r][c], types[r][c]);
        }
}

TEST_F(StoredValueCellsTest, TextResultsShowWhatSqlite3Shows)
{
    CChildFrame* window = OpenSqliteWindow();
    ASSERT_NE(window, nullptr);
    WindowStateOf(*window).m_bResultsInText = 1;
    // One column of integers and text beyond 32 bits; a lone field's rows
    // are joined.
    ASSERT_TRUE(Run(window, QStringLiteral("SELECT \"Zahl Ü\" FROM mixed WHERE k < 4 ORDER BY k")));
    const std::vector<CsvRow> client = testsupport::Sqlite3Csv(
        odbc.DatabasePath(), QStringLiteral("SELECT \"Zahl Ü\" FROM "
                                            "mixed WHERE k < 4 ORDER BY k"));
    ASSERT_EQ(client.size(), 4u);
    const QString name = client[0][0].value_or(QString());
    QString expected = name + u'\n' + QString(name.size(), u'-') + u'\n';
    for (std::size_t r = 1; r < client.size(); ++r)
        expected += client[r][0].value_or(QString());
    EXPECT_EQ(WindowStateOf(*window).m_pResultView->toPlainText().left(expected.size()), expected);
}

} // namespace
