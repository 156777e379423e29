// The row-number column of a result grid as rows arrive: it grows so the
// largest row number shows whole, against a SQLite data source of an ODBC
// fixture.
#include "results/MSHFlexGrid.h"
#include "tests/support/ChildFrameStateAccess.h"
#include "tests/support/ExecuteTestSupport.h"
#include "tests/support/QueryWindowHost.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>
#include <QTableView>

namespace
{
class RowNumberColumnTest : public testsupport::QueryWindowHost
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(odbc.IsReady()) << odbc.ErrorText().toStdString();
        QueryWindowHost::SetUp();
    }

    testsupport::ExecuteOdbcFixture odbc{QStringLiteral("OvRowNumbers"), {}};
};
} // namespace

TEST_F(RowNumberColumnTest, AMillionRowsWidenTheRowNumberColumnToTheirLargestNumber)
{
    CChildFrame* window = OpenConnectedWindow(QStringLiteral("DSN=OvRowNumbers"));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Run(window,
                    QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                   "WHERE i < 1000000) SELECT i FROM n"),
                    300000));
    ASSERT_EQ(WindowStateOf(*window).m_gridList.size(), 1U)
        << testsupport::WindowMessages(window).toStdString();
    CMSHFlexGrid* grid = WindowStateOf(*window).m_gridList.front();
    CMSHFlexGridCtrl* control = grid->GetControl();
    ASSERT_EQ(control->GetRows(), 1000001);
    ASSERT_EQ(control->GetTextMatrix(1000000, 0), QStringLiteral("1000000"));

    const int columnPixels = static_cast<int>(control->GetColWidth(0) / control->TwipsPerPixelX());
    const int textPixels =
        QFontMetrics(grid->GetFont()).horizontalAdvance(QStringLiteral("1000000"));
    QHeaderView* numbers = control->View()->verticalHeader();
    const int margin = numbers->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, numbers);
    EXPECT_GE(columnPixels, textPixels);
    // The number shows whole: the column holds the text and the header's
    // margins on both sides.
    EXPECT_GE(numbers->width(), textPixels + 2 * margin);
}

TEST(RowNumberMeasureText, OneXForEachDigitOfTheLargestRowNumberAtLeastThreeAndOneMore)
{
    struct Case
    {
        long nRows; // the caption row included
        const char* text;
    };
    const Case cases[] = {
        {0, "XXXX"},     {2, "XXXX"},         {1000, "XXXX"},        {1001, "XXXXX"},
        {7001, "XXXXX"}, {100001, "XXXXXXX"}, {1000001, "XXXXXXXX"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RowNumberMeasureText(c.nRows), QString::fromLatin1(c.text)) << c.nRows;
}
