// What painting a big grid costs the window: a paint reads the cells it
// shows, never every row, also while a whole column is selected.
#include "platform/grid/MSHFlexGridCtrl.h"
#include "platform/grid/detail/GridModel.h"
#include "platform/grid/detail/GridView.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTableView>

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <functional>
#include <thread>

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

// Runs the event loop until the condition holds or the time is up.
bool ProcessEventsUntil(const std::function<bool()>& condition, int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < milliseconds)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    return condition();
}

// A shown grid of rows x 3 cells filled as a fetch fills it, settled.
void FillShown(CMSHFlexGridCtrl& grid, long rows)
{
    grid.resize(600, 400);
    grid.SetCols(4);
    grid.SetRows(rows + 1);
    grid.SetRowTextMatrix(0, 1, {"a", "b", "c"});
    for (long row = 1; row <= rows; ++row)
        grid.SetRowTextMatrix(row, 0, {QString::number(row), "1", "two", "3.5"});
    // The row-number column has a width of its own, as a result grid's has.
    grid.SetColWidth(0, 60 * grid.TwipsPerPixelX());
    grid.Refresh();
    grid.show();
    QApplication::processEvents();
}

// A worker adds rows first..last, as the fetch adds a block, and the
// window takes them in on its own.
void AddRowsFromAWorker(CMSHFlexGridCtrl& grid, long first, long last)
{
    std::thread(
        [&]
        {
            grid.SetRows(last + 1);
            for (long row = first; row <= last; ++row)
                grid.SetRowTextMatrix(row, 0, {QString::number(row), "4", "five", "6.5"});
        })
        .join();
    ASSERT_TRUE(
        ProcessEventsUntil([&] { return grid.View()->model()->rowCount() == last; }, 60000));
    QApplication::processEvents();
}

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

const grid::detail::GridModel& ModelOf(const CMSHFlexGridCtrl& grid)
{
    return *static_cast<const grid::detail::GridModel*>(grid.View()->model());
}

} // namespace

TEST(FlexGridPaintTest, RowsAddedBelowTheWindowRepaintNoCellShown)
{
    CMSHFlexGridCtrl grid;
    FillShown(grid, 1000);
    PaintCounter cellPaints(grid.View()->viewport());
    const long captionsBefore = ModelOf(grid).RowCaptionsAsked();
    AddRowsFromAWorker(grid, 1001, 8000);
    EXPECT_EQ(grid.View()->model()->rowCount(), 8000);
    // None of the cells shown changed, and the row captions shown are read
    // at most once more (the window shows about twenty rows).
    EXPECT_EQ(cellPaints.Count(), 0);
    EXPECT_LT(ModelOf(grid).RowCaptionsAsked() - captionsBefore, 60);
    // The last row is there to scroll to.
    grid.SetTopRow(8000);
    EXPECT_EQ(grid.GetTextMatrix(8000, 2), QStringLiteral("five"));
    EXPECT_TRUE(grid.GetRowIsVisible(8000));
}

TEST(FlexGridPaintTest, RowsAddedInSightArePainted)
{
    CMSHFlexGridCtrl grid;
    FillShown(grid, 3);
    PaintCounter cellPaints(grid.View()->viewport());
    AddRowsFromAWorker(grid, 4, 6);
    EXPECT_GE(cellPaints.Count(), 1);
    EXPECT_TRUE(grid.GetRowIsVisible(6));
}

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

TEST(FlexGridPaintTest, RowsAddedWhileTheWindowIsMinimizedAreTakenInWhenItShows)
{
    CMSHFlexGridCtrl grid;
    FillShown(grid, 1000);
    const auto& view = *static_cast<const grid::detail::GridView*>(grid.View());
    QScrollBar* scrollBar = grid.View()->verticalScrollBar();
    const int maximumBefore = scrollBar->maximum();
    grid.showMinimized();
    QApplication::processEvents();
    const long updatesBefore = view.RowGeometryUpdates();
    // Three blocks come in while no one sees the grid: its scroll bars and
    // row header are left alone.
    AddRowsFromAWorker(grid, 1001, 3000);
    AddRowsFromAWorker(grid, 3001, 6000);
    AddRowsFromAWorker(grid, 6001, 8000);
    EXPECT_EQ(view.RowGeometryUpdates(), updatesBefore);
    EXPECT_EQ(scrollBar->maximum(), maximumBefore);
    // Shown again, it takes them all in at once.
    grid.showNormal();
    EXPECT_TRUE(ProcessEventsUntil([&] { return scrollBar->maximum() > maximumBefore; }, 60000));
    EXPECT_EQ(view.RowGeometryUpdates(), updatesBefore + 1);
    grid.SetTopRow(8000);
    EXPECT_EQ(grid.GetTextMatrix(8000, 2), QStringLiteral("five"));
    EXPECT_TRUE(grid.GetRowIsVisible(8000));
}
