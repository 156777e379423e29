// Dates, times and timestamps of a query window's run, in the grid and in
// the text results: the driver's exact value (every fraction digit, no
// rounding into the next day, year 1), a timestamp's time of day at
// midnight too. Against the throwaway PostgreSQL server.
#include "querywindow/ChildFrame.h"
#include "results/MSHFlexGrid.h"
#include "results/ResultView.h"
#include "tests/execution/ExecuteWindowFixture.h"
#include "tests/support/ChildFrameStateAccess.h"
#include "tests/support/PgCluster.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>

namespace
{

using DateTimeCellsTest = testsupport::ExecuteWindowTest;

struct Column
{
    const char* type;
    std::vector<const char*> values; // literals, shown as they are written here
};

const Column kColumns[] = {
    {"timestamp",
     {"2024-05-06 07:08:09.222551", "1999-12-31 23:59:59.999999", "2024-03-01 23:59:59.999999",
      "2024-02-29 00:00:00", "0001-01-01 00:00:00.000001", "9999-12-31 23:59:59.999999"}},
    {"date", {"0001-01-01", "2024-02-29", "9999-12-31"}},
    {"time", {"23:59:59.123", "23:59:59.999999", "07:08:09"}},
};

// One column of the type's values and a second column that puts each value
// on a line of its own in the text results.
QString Query(const Column& column)
{
    QStringList rows;
    for (const char* value : column.values)
        rows << QStringLiteral("(CAST('%1' AS %2))")
                    .arg(QString::fromUtf8(value), QString::fromUtf8(column.type));
    return QStringLiteral("SELECT v, 0 AS k FROM (VALUES %1) AS t(v)").arg(rows.join(u','));
}

TEST_F(DateTimeCellsTest, GridCellsShowTheExactValues)
{
    OV_REQUIRE_PG_CLUSTER();
    CChildFrame* window = OpenWindow(testsupport::PgAdoConnectionString());
    ASSERT_NE(window, nullptr);
    for (const Column& column : kColumns)
    {
        SCOPED_TRACE(column.type);
        ASSERT_TRUE(Run(window, Query(column)));
        ASSERT_EQ(WindowStateOf(*window).m_gridList.size(), 1U)
            << testsupport::WindowMessages(window).toStdString();
        CMSHFlexGridCtrl* grid = WindowStateOf(*window).m_gridList[0]->GetControl();
        ASSERT_EQ(grid->GetRows(), static_cast<long>(column.values.size()) + 1);
        for (std::size_t i = 0; i < column.values.size(); ++i)
            EXPECT_EQ(grid->GetTextMatrix(static_cast<long>(i) + 1, 1).toStdString(),
                      column.values[i]);
    }
}

TEST_F(DateTimeCellsTest, TextResultsShowTheExactValues)
{
    OV_REQUIRE_PG_CLUSTER();
    CChildFrame* window = OpenWindow(testsupport::PgAdoConnectionString());
    ASSERT_NE(window, nullptr);
    WindowStateOf(*window).m_bResultsInText = 1;
    for (const Column& column : kColumns)
    {
        SCOPED_TRACE(column.type);
        ASSERT_TRUE(Run(window, Query(column)));
        // The name, then a line of dashes as long as the name.
        QString expected = QStringLiteral("v\n-\n");
        for (const char* value : column.values)
            expected += QString::fromUtf8(value) + u'\n';
        CRichEditCtrl pane = WindowStateOf(*window).m_pResultView->GetRichEditCtrl();
        QElapsedTimer timer;
        timer.start();
        while (pane.IsAppendPending() && timer.elapsed() < 30000)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        EXPECT_EQ(pane.GetWindowText().toStdString(), expected.toStdString());
    }
}

} // namespace
