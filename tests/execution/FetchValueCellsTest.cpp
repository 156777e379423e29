// The grid worker's cells for the value shapes a block fetch must deliver
// exactly (FetchValueCases.h): text around the bound buffer with non-ASCII
// characters, NULLs and empty values in one block, bytes with zeros,
// numeric(38,10) extremes and timestamps with microseconds. A query
// window fills its grid offscreen and every cell is compared with what
// psql --csv or sqlite3 -csv prints for the same query, after the grid's
// own display rules (CellText below).
#include "execution/GridBatchWorker.h"
#include "platform/ado/detail/FetchTypes.h"
#include "querywindow/ChildFrame.h"
#include "results/MSHFlexGrid.h"
#include "results/ResultView.h"
#include "tests/execution/ExecuteWindowFixture.h"
#include "tests/support/ChildFrameStateAccess.h"
#include "tests/support/ClientCsv.h"
#include "tests/support/FetchValueCases.h"
#include "tests/support/PgCluster.h"

#include <gtest/gtest.h>

#include <map>

namespace
{

using testsupport::CsvRow;
using testsupport::SqlDialect;

using FetchValueCellsTest = testsupport::ExecuteWindowTest;

const QString kLongTextPrefix = QStringLiteral("(double-click to view the contents) | ");

// The client's query gives the bytes as hex and keeps NULL NULL.
QString ClientQuery(SqlDialect dialect)
{
    return dialect == SqlDialect::PostgreSql
               ? QStringLiteral("SELECT k, t, encode(b, 'hex'), n, ts FROM fetch_values ORDER BY k")
               : QStringLiteral("SELECT k, t, CASE WHEN b IS NULL THEN NULL ELSE hex(b) END, n, "
                                "ts FROM fetch_values ORDER BY k");
}

// sqlite3 writes a double with ".0" after whole digits ("1.0e+28", "42.0"),
// which the grid leaves out.
QString WithoutSqlite3Point(QString text)
{
    const qsizetype e = text.indexOf(u'e');
    const qsizetype end = e < 0 ? text.size() : e;
    if (end >= 2 && text.mid(end - 2, 2) == u".0")
        text.remove(end - 2, 2);
    return text;
}

// The grid's text of the client's field in a column: NULL blank, bytes as
// their UTF-8 text unless a zero byte (or NULL) makes them "<Binary/Raw>",
// SQLite's reals without sqlite3's ".0" (a NUMERIC column keeps a number
// that is a whole one as an integer, shown as it is), everything else as
// the client shows it.
QString CellText(SqlDialect dialect, int column, const std::optional<QString>& field)
{
    switch (column)
    {
    case 2:
    {
        const QByteArray bytes = field ? QByteArray::fromHex(field->toLatin1()) : QByteArray();
        if (!field || bytes.contains('\0'))
            return QStringLiteral("<Binary/Raw>");
        return QString::fromUtf8(bytes);
    }
    case 3:
        if (field && dialect == SqlDialect::Sqlite)
            return WithoutSqlite3Point(*field);
        return field.value_or(QString());
    default:
        return field.value_or(QString());
    }
}

void CompareCells(CChildFrame* window, SqlDialect dialect, const std::vector<CsvRow>& client,
                  std::size_t rows)
{
    ASSERT_EQ(client.size(), rows + 1) << "header and one line per row";
    ASSERT_EQ(WindowStateOf(*window).m_gridList.size(), 1U)
        << testsupport::WindowMessages(window).toStdString();
    CMSHFlexGridCtrl* grid = WindowStateOf(*window).m_gridList[0]->GetControl();
    ASSERT_EQ(grid->GetRows(), static_cast<long>(rows) + 1);
    const std::map<QString, QString> longTexts =
        WindowStateOf(*window).m_gridList[0]->Facts().LongTexts();
    for (std::size_t r = 1; r < client.size(); ++r)
    {
        SCOPED_TRACE(r);
        const CsvRow& line = client[r];
        ASSERT_EQ(line.size(), 5u);
        EXPECT_EQ(grid->GetTextMatrix(static_cast<long>(r), 0), QString::number(r));
        for (int column = 0; column < 5; ++column)
        {
            SCOPED_TRACE(column);
            const QString expected = CellText(dialect, column, line[column]);
            QString cell = grid->GetTextMatrix(static_cast<long>(r), column + 1);
            if (expected.size() > kLongCellTextLimit)
            {
                ASSERT_TRUE(cell.startsWith(kLongTextPrefix)) << cell.left(80).toStdString();
                const auto it = longTexts.find(cell.mid(kLongTextPrefix.size()));
                ASSERT_NE(it, longTexts.end());
                cell = it->second;
            }
            // A whole number SQLite keeps as an integer in the numeric
            // column comes through the driver as the column's double: the
            // same number.
            if (dialect == SqlDialect::Sqlite && column == 3 && line[column] &&
                !line[column]->contains(u'.') && !line[column]->contains(u'e'))
            {
                EXPECT_EQ(cell.toDouble(), line[column]->toDouble()) << cell.toStdString();
                continue;
            }
            EXPECT_EQ(cell.size(), expected.size());
            EXPECT_TRUE(cell == expected)
                << cell.left(80).toStdString() << " | " << expected.left(80).toStdString();
        }
    }
}

const QString kGridQuery = QStringLiteral("SELECT k, t, b, n, ts FROM fetch_values ORDER BY k");

TEST_F(FetchValueCellsTest, PostgreSqlCellsMatchPsql)
{
    OV_REQUIRE_PG_CLUSTER();
    const auto rows =
        testsupport::FetchValueRows(static_cast<int>(ADODB::detail::kBoundValueBytes));
    testsupport::RunPsqlScript(testsupport::FetchValuesScript(SqlDialect::PostgreSql, rows));
    CChildFrame* window = OpenWindow(testsupport::PgAdoConnectionString());
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Run(window, kGridQuery));
    CompareCells(window, SqlDialect::PostgreSql,
                 testsupport::PsqlCsv(ClientQuery(SqlDialect::PostgreSql)), rows.size());
}

TEST_F(FetchValueCellsTest, SqliteCellsMatchSqlite3)
{
    const auto rows =
        testsupport::FetchValueRows(static_cast<int>(ADODB::detail::kBoundValueBytes));
    const QString database = odbc.DatabasePath();
    testsupport::RunSqlite3Script(database,
                                  testsupport::FetchValuesScript(SqlDialect::Sqlite, rows));
    // Reached through the driver: the driver manager keeps what it read of a
    // data source name for a while, so the fixture's name could still lead
    // to an earlier test's database.
    CChildFrame* window = OpenWindow(
        QStringLiteral("Provider=MSDASQL;Extended Properties=\"DRIVER={SQLite3};Database=%1\"")
            .arg(database));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Run(window, kGridQuery));
    CompareCells(window, SqlDialect::Sqlite,
                 testsupport::Sqlite3Csv(database, ClientQuery(SqlDialect::Sqlite)), rows.size());
}

} // namespace
