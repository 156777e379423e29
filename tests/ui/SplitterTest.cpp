/*
 * Builds a splitter of one row and three columns, fills its cells out of order, and checks pane
 * order, control ids and final widths.
 */
#include "platform/ui/MDIChildWnd.h"
#include "platform/ui/SplitterWnd.h"

#include <gtest/gtest.h>

#include <QApplication>

TEST(SplitterWnd, PanesStandInTheirCellsAndTheLastTakesTheRest)
{
    QWidget host;
    host.resize(600, 400);
    CSplitterWnd splitter;
    // The refused call must leave the splitter unbuilt, because the same object is given its real
    // grid right after.
    EXPECT_FALSE(splitter.CreateStatic(&host, 2, 2, AFX_IDW_PANE_FIRST))
        << "a grid needs two dimensions";
    ASSERT_TRUE(splitter.CreateStatic(&host, 1, 3, AFX_IDW_PANE_FIRST));
    splitter.setHandleWidth(4);
    splitter.resize(600, 400);
    auto make = [](QWidget* parent, CCreateContext*) -> QWidget* { return new QWidget(parent); };
    // Made out of order, the panes still stand in column order.
    ASSERT_TRUE(splitter.CreateView(0, 2, make, QSize(0, 0), nullptr));
    ASSERT_TRUE(splitter.CreateView(0, 0, make, QSize(0, 0), nullptr));
    ASSERT_TRUE(splitter.CreateView(0, 1, make, QSize(0, 0), nullptr));
    EXPECT_FALSE(splitter.CreateView(0, 1, make, QSize(0, 0), nullptr)) << "cell taken";
    for (int col = 0; col < 3; ++col)
    {
        EXPECT_EQ(splitter.widget(col), splitter.GetPane(0, col));
        EXPECT_EQ(GetDlgCtrlID(splitter.GetPane(0, col)), AFX_IDW_PANE_FIRST + col);
    }
    host.show();
    splitter.SetColumnInfo(0, 100, 10);
    splitter.SetColumnInfo(1, 200, 10);
    splitter.SetColumnInfo(2, 50, 10);
    splitter.RecalcLayout();
    QApplication::processEvents();
    // Two handles of 4 pixels use 8 of the 600, and the first two columns get 100 and 200. The
    // last column therefore ends at 292, not the 50 set for it.
    EXPECT_EQ(splitter.sizes(), (QList<int>{100, 200, 600 - 8 - 300}));
}
