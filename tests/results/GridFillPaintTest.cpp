// What a shown result grid paints while the fetch goes on adding rows below
// the rows it shows.
#include "tests/results/ResultWindowFixture.h"

#include <gtest/gtest.h>

namespace
{

using resultstest::ResultSet;
using resultstest::ResultWindowTest;

// Counts the paints a widget gets.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int Count() const { return m_count; }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++m_count;
        return false;
    }

private:
    int m_count = 0;
};

class GridFillPaintTest : public ResultWindowTest
{
};

TEST_F(GridFillPaintTest, BlocksOfRowsAddedBelowTheShownRowsRepaintNoCell)
{
    ResultSet set;
    set.captions = {"id", "name"};
    // Row numbers of four digits from the first block to the last: the
    // row-number column keeps its width.
    for (int row = 1; row <= 1200; ++row)
        set.rows.push_back({QString::number(row), QStringLiteral("name %1").arg(row)});
    Deliver({set});
    window->GoToGrid(1);
    testsupport::SettleEvents();
    ASSERT_TRUE(View()->IsGridShown());
    CMSHFlexGrid* grid = WindowStateOf(*window).m_gridList.front();
    CMSHFlexGridCtrl* control = grid->GetControl();
    ASSERT_TRUE(control->GetRowIsVisible(1));
    ASSERT_FALSE(control->GetRowIsVisible(1200));

    // The fetch goes on: five more blocks of 1,000 rows, the grid's rows
    // grown ahead of each as the fetch grows them.
    PaintCounter cellPaints(control->View()->viewport());
    RunWorker(
        [&]
        {
            const CBatchWindowCalls calls = Calls();
            for (long first = 1201; first <= 5201; first += 1000)
            {
                EXPECT_TRUE(calls.SetGridRows(first + 1000));
                for (long row = first; row < first + 1000; ++row)
                    control->SetRowTextMatrix(row, 0,
                                              {QString::number(row), QString::number(row), "name"});
            }
            EXPECT_TRUE(calls.SetGridRows(6201));
        });
    EXPECT_EQ(control->GetRows(), 6201);
    EXPECT_EQ(control->View()->model()->rowCount(), 6200);
    EXPECT_EQ(cellPaints.Count(), 0);
    // The rows added are there to scroll to.
    control->SetTopRow(6200);
    testsupport::SettleEvents();
    EXPECT_TRUE(control->GetRowIsVisible(6200));
    EXPECT_EQ(control->GetTextMatrix(6200, 1), QStringLiteral("6200"));
}

} // namespace
