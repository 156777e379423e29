// The grid a query fills, sorted as a new user sorts it: a right click on a
// column's caption offers both column sorts named after the caption (a
// right click on a cell offers neither), the chosen sort reorders the rows
// and marks the caption, and a click on another caption sorts by it. Real
// mouse events on the grid's parts, after a real run through the driver.
#include "platform/grid/MSHFlexGridCtrl.h"
#include "results/MSHFlexGrid.h"
#include "results/ResultView.h"
#include "tests/execution/ExecuteWindowFixture.h"
#include "tests/results/GridMouseEvents.h"
#include "tests/support/ChildFrameStateAccess.h"
#include "tests/support/MenuText.h"

#include <QHeaderView>
#include <QTableView>

namespace
{
using GridMenuAfterRunTest = testsupport::ExecuteWindowTest;

struct SortItems
{
    QString ascending;
    bool bAscending = false;
    QString descending;
    bool bDescending = false;
};

// The column sort items of the menu a right click at point of target opens;
// chosen, when not 0, is triggered from the open menu.
SortItems RightClickSortItems(QWidget* target, QPoint point, UINT chosen = 0)
{
    SortItems items;
    const bool bShown = resultstest::RightClick(
        target, point,
        [&](QMenu* menu)
        {
            QAction* ascending = testsupport::FindCommandItem(menu, ID_SORT_ASCENDING);
            QAction* descending = testsupport::FindCommandItem(menu, ID_SORT_DESCENDING);
            if (!ascending || !descending)
                return;
            items = {ascending->text(), ascending->isEnabled(), descending->text(),
                     descending->isEnabled()};
            if (QAction* item = testsupport::FindCommandItem(menu, chosen))
                item->trigger();
        });
    EXPECT_TRUE(bShown);
    return items;
}

TEST_F(GridMenuAfterRunTest, ACaptionsMenuSortsByItsColumnAndACaptionClickSortsAgain)
{
    CChildFrame* window = OpenWindow(QStringLiteral("DSN=OvExecute"));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Run(window, QStringLiteral("SELECT id, name FROM t WHERE name IS NOT NULL "
                                           "UNION ALL SELECT 4, 'four' ORDER BY id")));
    ASSERT_EQ(WindowStateOf(*window).m_gridList.size(), 1U);
    CResultView* pane = WindowStateOf(*window).m_pResultView;
    ASSERT_TRUE(pane->IsGridShown());
    CMSHFlexGridCtrl* control = pane->m_pGrid->GetControl();
    QTableView* view = control->View();
    QHeaderView* captions = view->horizontalHeader();
    const auto names = [control]
    {
        QStringList texts;
        for (long row = 1; row < control->GetRows(); ++row)
            texts << control->GetTextMatrix(row, 2);
        return texts;
    };
    ASSERT_EQ(names(), (QStringList{"one", "three", "four"}));

    // Over a cell: neither column sort.
    const SortItems onCell =
        RightClickSortItems(view->viewport(), resultstest::CellPoint(view, 1, 1));
    EXPECT_EQ(onCell.ascending.toStdString(), "Sort &Ascending");
    EXPECT_FALSE(onCell.bAscending);
    EXPECT_FALSE(onCell.bDescending);

    // Over the caption of "name", no mark yet: both, named after it.
    const QPoint nameCaption = resultstest::CaptionPoint(view, 1);
    const SortItems onCaption = RightClickSortItems(captions->viewport(), nameCaption);
    EXPECT_EQ(onCaption.ascending.toStdString(), "Sort 'name' &Ascending");
    EXPECT_TRUE(onCaption.bAscending);
    EXPECT_EQ(onCaption.descending.toStdString(), "Sort 'name' &Descending");
    EXPECT_TRUE(onCaption.bDescending);

    // Chosen: the rows are reordered and the caption carries the mark.
    RightClickSortItems(captions->viewport(), nameCaption, ID_SORT_DESCENDING);
    testsupport::SettleEvents();
    EXPECT_EQ(names(), (QStringList{"three", "one", "four"}));
    EXPECT_EQ(control->GetSortMarkCol(), 2);
    EXPECT_EQ(control->GetSortMark(), flexSortMarkDescending);
    // Marked descending, the caption offers only the other direction.
    const SortItems marked = RightClickSortItems(captions->viewport(), nameCaption);
    EXPECT_TRUE(marked.bAscending);
    EXPECT_FALSE(marked.bDescending);

    // A click on the caption of "id" sorts by it and moves the mark there.
    resultstest::LeftClick(captions->viewport(), resultstest::CaptionPoint(view, 0));
    testsupport::SettleEvents();
    EXPECT_EQ(control->GetSortMarkCol(), 1);
    EXPECT_NE(control->GetSortMark(), flexSortMarkNone);
    EXPECT_EQ(names().size(), 3);
    EXPECT_TRUE(names() == (QStringList{"one", "three", "four"}) ||
                names() == (QStringList{"four", "three", "one"}))
        << names().join(',').toStdString();
}
} // namespace
