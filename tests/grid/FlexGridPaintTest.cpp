// What painting a big grid costs the window: a paint reads the cells it
// shows, never every row, also while a whole column is selected.
#include "platform/grid/MSHFlexGridCtrl.h"
#include "platform/grid/detail/GridModel.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QTableView>

#include <gtest/gtest.h>

namespace
{

void Click(QWidget* target, QPoint pos)
{
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
    {
        QMouseEvent event(type, pos, target->mapToGlobal(pos), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }
}

} // namespace

TEST(FlexGridPaintTest, ACaptionClickOnABigGridPaintsOnlyTheCellsShown)
{
    constexpr long kRows = 200000;
    CMSHFlexGridCtrl grid;
    grid.resize(600, 400);
    grid.SetCols(4);
    grid.SetRows(kRows + 1);
    grid.SetRowTextMatrix(0, 1, {"a", "b", "c"});
    QStringList texts{QString(), "1", "two", "3.5"};
    for (long row = 1; row <= kRows; ++row)
    {
        texts[0] = QString::number(row);
        grid.SetRowTextMatrix(row, 0, texts);
    }
    grid.Refresh();
    grid.show();
    QApplication::processEvents();

    // The user clicks the second column's caption: the whole column is
    // selected, and the grid paints what changed.
    const auto* model = static_cast<const grid::detail::GridModel*>(grid.View()->model());
    const long askedBefore = model->FlagsAsked();
    QHeaderView* header = grid.View()->horizontalHeader();
    Click(header->viewport(),
          QPoint(header->sectionViewportPosition(1) + header->sectionSize(1) / 2,
                 header->height() / 2));
    QApplication::processEvents();
    ASSERT_EQ(grid.GetCol(), 2);
    ASSERT_EQ(grid.GetRow(), 1);
    ASSERT_EQ(grid.GetRowSel(), kRows);
    // The window shows a few dozen rows of three cells.
    EXPECT_LT(model->FlagsAsked() - askedBefore, 1000);
}
