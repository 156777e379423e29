// The mouse on a result grid: a double click on a data cell runs View
// Contents through the program's command route (and nowhere else does),
// a button release makes the grid draw again, and the right click's menu
// enables its items by the place clicked, opens nowhere on a column
// border, opens beside the selection for the keyboard and ends with the
// open connections when the user wants them.
#include "tests/results/GridMouseEvents.h"
#include "tests/results/ResultWindowFixture.h"

#include "platform/ui/CmdTarget.h"
#include "platform/ui/CmdUI.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <utility>

namespace
{
using resultstest::ResultSet;
using testsupport::SettleEvents;

// Stands first in the program's command route: takes View Contents itself
// (always enabled, counting its runs) and hands every other command on.
class ViewContentsSpy : public CCmdTarget
{
public:
    explicit ViewContentsSpy(CCommandManager& commands)
        : m_commands(commands), m_pNext(commands.GetRoutingTarget())
    {
        m_commands.SetRoutingTarget([this] { return this; });
    }
    ~ViewContentsSpy() override { m_commands.SetRoutingTarget({}); }

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override
    {
        if (nID != ID_VIEW_CONTENTS)
            return m_pNext ? m_pNext->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo) : FALSE;
        if (nCode == CN_UPDATE_COMMAND_UI)
            static_cast<CCmdUI*>(pExtra)->Enable(TRUE);
        else if (pHandlerInfo)
            pHandlerInfo->pTarget = this;
        else
            ++nRuns;
        return TRUE;
    }
    int nRuns = 0;

private:
    CCommandManager& m_commands;
    CCmdTarget* m_pNext;
};

// Where on the grid the mouse acts.
enum class Place
{
    DataCell,
    RowNumber,
    Caption,
    EmptyGrid, // the placeholder grid of a result without rows
};

class GridMouseTest : public resultstest::ResultWindowTest
{
protected:
    // Shows three rows of names, or the placeholder grid of a result
    // without rows.
    void ShowNames(bool bPlaceholder = false)
    {
        ResultSet set{{"id", "name"}, {}};
        if (!bPlaceholder)
            set.rows = {{"1", "Ada"}, {"2", "Brian"}, {"3", "Chloe"}};
        ASSERT_NO_FATAL_FAILURE(ShowGrid(set, QString(), QString()));
        if (bPlaceholder)
            WindowStateOf(*window).m_gridList.front()->Facts().SetHasRows(0);
    }
    QTableView* GridView() const { return Control()->View(); }
    CCommandManager& Commands() const { return frame->GetCommandManager(); }

    // The widget and point of place on the shown grid.
    std::pair<QWidget*, QPoint> Where(Place place) const
    {
        QTableView* view = GridView();
        switch (place)
        {
        case Place::DataCell:
            return {view->viewport(), resultstest::CellPoint(view, 1, 1)};
        case Place::RowNumber:
            return {view->verticalHeader()->viewport(), resultstest::RowNumberPoint(view, 1)};
        case Place::Caption:
            return {view->horizontalHeader()->viewport(), resultstest::CaptionPoint(view, 1)};
        case Place::EmptyGrid:
            break;
        }
        return {view->viewport(), QPoint(20, 8)};
    }
};

struct DoubleClickCase
{
    const char* name;
    Place place;
    int nRuns; // of View Contents
};

void PrintTo(const DoubleClickCase& c, std::ostream* os)
{
    *os << c.name;
}

class GridDoubleClickTest : public GridMouseTest,
                            public ::testing::WithParamInterface<DoubleClickCase>
{
};

TEST_P(GridDoubleClickTest, OnlyADataCellRunsViewContents)
{
    ASSERT_NO_FATAL_FAILURE(ShowNames(GetParam().place == Place::EmptyGrid));
    const long width = Control()->GetColWidth(2);
    ViewContentsSpy spy(Commands());
    const auto [target, point] = Where(GetParam().place);
    resultstest::DoubleClick(target, point);
    EXPECT_EQ(spy.nRuns, GetParam().nRuns);
    EXPECT_EQ(Control()->GetColWidth(2), width);
}

INSTANTIATE_TEST_SUITE_P(Places, GridDoubleClickTest,
                         ::testing::Values(DoubleClickCase{"DataCell", Place::DataCell, 1},
                                           DoubleClickCase{"RowNumber", Place::RowNumber, 0},
                                           DoubleClickCase{"CaptionText", Place::Caption, 0},
                                           DoubleClickCase{"ResultWithoutRows", Place::EmptyGrid,
                                                           0}),
                         [](const ::testing::TestParamInfo<DoubleClickCase>& info)
                         { return info.param.name; });

// Item states of the grid menu by command.
using MenuStates = std::map<UINT, bool>;

struct RightClickCase
{
    const char* name;
    Place place;
    MenuStates states;
};

void PrintTo(const RightClickCase& c, std::ostream* os)
{
    *os << c.name;
}

class GridRightClickTest : public GridMouseTest,
                           public ::testing::WithParamInterface<RightClickCase>
{
};

TEST_P(GridRightClickTest, MenuEnablesItsItemsByThePlaceClicked)
{
    ASSERT_NO_FATAL_FAILURE(ShowNames(GetParam().place == Place::EmptyGrid));
    MenuStates seen;
    const auto [target, point] = Where(GetParam().place);
    const bool bShown = resultstest::RightClick(
        target, point,
        [&](QMenu* menu)
        {
            for (const auto& entry : GetParam().states)
                if (QAction* item = testsupport::FindCommandItem(menu, entry.first))
                    seen[entry.first] = item->isEnabled();
        });
    ASSERT_TRUE(bShown);
    EXPECT_EQ(seen, GetParam().states);
}

INSTANTIATE_TEST_SUITE_P(
    Places, GridRightClickTest,
    ::testing::Values(RightClickCase{"DataCell",
                                     Place::DataCell,
                                     {{ID_VIEW_CONTENTS, true},
                                      {ID_EDIT_COPY, true},
                                      {ID_COPY_COLUMN_NAMES_AND_DATA, true},
                                      {ID_COPY_COLUMN_NAMES, true},
                                      {ID_SIZE_SELECTED_COLUMNS, true},
                                      {ID_SIZE_ALL_COLUMNS, true},
                                      {ID_SIZE_ROW_NUMBER_COLUMN, true}}},
                      // The whole column is selected: no single cell to view.
                      RightClickCase{"Caption",
                                     Place::Caption,
                                     {{ID_VIEW_CONTENTS, false},
                                      {ID_EDIT_COPY, true},
                                      {ID_COPY_COLUMN_NAMES_AND_DATA, true},
                                      {ID_COPY_COLUMN_NAMES, true},
                                      {ID_SIZE_SELECTED_COLUMNS, true}}},
                      // Names can still be copied and columns sized; there is no data.
                      RightClickCase{"ResultWithoutRows",
                                     Place::EmptyGrid,
                                     {{ID_VIEW_CONTENTS, false},
                                      {ID_EDIT_COPY, false},
                                      {ID_COPY_COLUMN_NAMES_AND_DATA, false},
                                      {ID_COPY_COLUMN_NAMES, true},
                                      {ID_SIZE_SELECTED_COLUMNS, true},
                                      {ID_SIZE_ALL_COLUMNS, true}}}),
    [](const ::testing::TestParamInfo<RightClickCase>& info) { return info.param.name; });

TEST_F(GridMouseTest, ButtonReleaseOnTheGridMakesItDrawAgain)
{
    ASSERT_NO_FATAL_FAILURE(ShowNames());
    Control()->SetRedraw(false);
    resultstest::LeftClick(GridView()->viewport(), resultstest::CellPoint(GridView(), 2, 1));
    EXPECT_TRUE(Control()->GetRedraw());
}

TEST_F(GridMouseTest, RightClickOnAColumnBorderOpensNoMenu)
{
    ASSERT_NO_FATAL_FAILURE(ShowNames());
    QWidget* captions = GridView()->horizontalHeader()->viewport();
    EXPECT_FALSE(
        resultstest::RightClick(captions, resultstest::CaptionBorderPoint(GridView(), 0), nullptr));
    EXPECT_TRUE(
        resultstest::RightClick(captions, resultstest::CaptionPoint(GridView(), 0), nullptr));
}

TEST_F(GridMouseTest, OpenConnectionsEndTheMenuWhenTheUserWantsThem)
{
    ASSERT_NO_FATAL_FAILURE(ShowNames());
    for (const int bDisplay : {0, 1})
    {
        SCOPED_TRACE(bDisplay);
        frame->m_bDisplayOpenConnections = bDisplay;
        QString last;
        QString items;
        ASSERT_TRUE(resultstest::RightClick(GridView()->viewport(),
                                            resultstest::CellPoint(GridView(), 1, 1),
                                            [&](QMenu* menu)
                                            {
                                                const QAction* item = menu->actions().back();
                                                last = item->text();
                                                if (item->menu())
                                                    items = testsupport::MenuText(item->menu());
                                            }));
        if (bDisplay)
        {
            EXPECT_EQ(last.toStdString(), "&Open Connections");
            // The only window has no connection, so the list is empty.
            EXPECT_EQ(items.toStdString(), "\"(Empty)\"");
        }
        else
            EXPECT_EQ(last.toStdString(), "Si&ze to Fit");
    }
}

TEST_F(GridMouseTest, KeyboardMenuOpensInTheSelectionsFirstCellScrolledIntoView)
{
    ResultSet set{{"id", "name"}, {}};
    for (int i = 1; i <= 200; ++i)
        set.rows.push_back({QString::number(i), QStringLiteral("name %1").arg(i)});
    ASSERT_NO_FATAL_FAILURE(ShowGrid(set, QString(), QString()));
    // The output pane sits low in the frame: moved up, the menu has room
    // below the cell on the test's screen and opens where it is asked to.
    frame->move(frame->x(), frame->y() - 450);
    SettleEvents();
    struct Case
    {
        const char* name;
        long topRow;  // where the grid is scrolled to before the request
        long row;     // the selection's first row
        long menuRow; // half a row below the first row's top, one and a half once scrolled up
    };
    const Case cases[] = {{"above the rows shown", 150, 3, 3},
                          {"below the rows shown", 1, 120, 121}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Select(c.row + 2, 2, c.row, 2);
        Control()->SetTopRow(c.topRow);
        SettleEvents();
        ASSERT_FALSE(Control()->GetRowIsVisible(c.row));
        GridView()->setFocus();
        resultstest::PopupCatcher catcher(nullptr);
        QContextMenuEvent request(QContextMenuEvent::Keyboard, QPoint(0, 0),
                                  GridView()->mapToGlobal(QPoint(0, 0)));
        QApplication::sendEvent(GridView(), &request);
        SettleEvents();
        ASSERT_TRUE(catcher.bShown);
        EXPECT_TRUE(Control()->GetRowIsVisible(c.row));
        const QRect cell = GridView()->visualRect(GridView()->model()->index(c.menuRow - 1, 1));
        const QRect global(GridView()->viewport()->mapToGlobal(cell.topLeft()), cell.size());
        EXPECT_TRUE(global.contains(catcher.pos))
            << catcher.pos.x() << "," << catcher.pos.y() << " outside " << global.x() << ","
            << global.y() << " " << global.width() << "x" << global.height();
    }
}

} // namespace
