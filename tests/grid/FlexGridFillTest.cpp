// A worker thread filling a grid while the user-interface thread reads and
// paints it, and the memory the cells take.
#include "platform/grid/MSHFlexGridCtrl.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTableView>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{

// The text names its own cell, so a check can tell a cell shown in the wrong place from the right
// one: row 7, column 2 gives "7:2".
QString CellText(long row, long col)
{
    return QStringLiteral("%1:%2").arg(row).arg(col);
}

// Runs the event loop until the condition holds or the time is up.
bool ProcessEventsUntil(const std::function<bool()>& condition, int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < milliseconds)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    // Asked once more because the last pass of events may have made it true just as the time ran
    // out.
    return condition();
}

// Grows Rows in steps ahead of the rows written, as a fetch does, so the
// grid holds reserved rows most of the time.
void Grow(CMSHFlexGridCtrl& grid, long rowIndex, long& capacity)
{
    // Row 0 counts towards capacity, so the highest row is capacity - 1 and the grid grows on
    // reaching it. From 7001, row 7000 makes it 14002, row 14001 makes it 21003, and row 21002
    // adds the larger step for 37004.
    if (rowIndex >= capacity - 1)
    {
        capacity += rowIndex < 16001 ? 7001 : 16001;
        grid.SetRows(capacity);
    }
}

// How the worker writes a row, which decides how much of the last row shown the test may demand.
enum class WriteMode
{
    WholeRows,
    CellByCell
};

class FlexGridFillTest : public testing::TestWithParam<WriteMode>
{
};

TEST_P(FlexGridFillTest, WorkerFillsWhileTheViewShowsOnlyWrittenRows)
{
    constexpr long kRows = 100000;
    // Column 0 and row 0 are headers to the model, so its cell (0, 0) is the grid's cell (1, 1);
    // hence the + 1 in the checks below.
    constexpr long kCols = 4;
    CMSHFlexGridCtrl grid;
    grid.resize(500, 400);
    grid.SetCols(kCols);
    grid.show();
    const WriteMode mode = GetParam();

    std::atomic<bool> done{false};
    std::thread worker(
        [&]
        {
            long capacity = 7001;
            grid.SetRows(capacity);
            for (long row = 1; row <= kRows; ++row)
            {
                // Must come before the write, so that the row exists when its cells are set.
                Grow(grid, row, capacity);
                // A fetch delivers rows slower than the grid takes them.
                if (row % 500 == 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                if (mode == WriteMode::WholeRows)
                {
                    QStringList texts;
                    for (long col = 0; col < kCols; ++col)
                        texts << CellText(row, col);
                    grid.SetRowTextMatrix(row, 0, texts);
                }
                else
                {
                    for (long col = 0; col < kCols; ++col)
                        grid.SetTextMatrix(row, col, CellText(row, col));
                }
            }
            // Cuts off the rows still reserved: capacity has reached 101008 by now. done is set
            // only after this, so the loop below ends with no grid call of the worker outstanding.
            grid.SetRows(kRows + 1);
            done = true;
        });

    QAbstractItemModel* model = grid.View()->model();
    long checks = 0;
    long reservedSeen = 0;
    while (!done)
    {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        // Paints at once instead of waiting for a paint event, so that painting overlaps the
        // worker's writes.
        grid.View()->viewport()->repaint();
        const int shown = model->rowCount();
        if (grid.GetRows() - 1 > shown)
            ++reservedSeen;
        if (shown == 0)
            continue;
        // The last row shown was written: it is no empty reserved row, and
        // its cells are whole texts (a whole row when written as one).
        const int last = shown - 1;
        for (int col = 0; col < kCols - 1; ++col)
        {
            const QString text = model->index(last, col).data().toString();
            // Written cell by cell, the last row may be on show while the worker is still filling
            // it: its first model column must be there, the later ones may be empty but not half
            // written.
            if (mode == WriteMode::WholeRows || col == 0)
                EXPECT_EQ(text, CellText(last + 1, col + 1));
            else
                EXPECT_TRUE(text.isEmpty() || text == CellText(last + 1, col + 1))
                    << text.toStdString();
        }
        ++checks;
    }
    // The loop uses only EXPECTs, which don't return from the test; leaving before this join would
    // destroy a running thread and terminate the program.
    worker.join();
    // Without a single check the loop would have passed while proving nothing.
    EXPECT_GT(checks, 0);
    EXPECT_GT(reservedSeen, 0) << "the fill never ran ahead of the rows written";
    // The view may take in the last rows only after done is set, so it gets two seconds of events.
    EXPECT_TRUE(ProcessEventsUntil([&] { return model->rowCount() == kRows; }, 2000));
    EXPECT_EQ(grid.GetRows(), kRows + 1);
    EXPECT_EQ(grid.GetTextMatrix(kRows, kCols - 1), CellText(kRows, kCols - 1));
    EXPECT_EQ(model->headerData(kRows - 1, Qt::Vertical).toString(), CellText(kRows, 0));
}

INSTANTIATE_TEST_SUITE_P(Modes, FlexGridFillTest,
                         testing::Values(WriteMode::WholeRows, WriteMode::CellByCell));

TEST(FlexGridRowsTest, RowsShowAsWrittenAndNotWhileRedrawIsOff)
{
    CMSHFlexGridCtrl grid;
    grid.SetCols(3);
    QAbstractItemModel* model = grid.View()->model();
    const auto writeRows = [&](long first, long last)
    {
        std::thread worker(
            [&]
            {
                for (long row = first; row <= last; ++row)
                    grid.SetRowTextMatrix(row, 0,
                                          {CellText(row, 0), CellText(row, 1), CellText(row, 2)});
            });
        // Joined here, so the writes are over on return and only the view's taking them in is left
        // to wait for.
        worker.join();
    };
    std::thread([&] { grid.SetRows(7001); }).join();
    writeRows(1, 10);
    EXPECT_TRUE(ProcessEventsUntil([&] { return model->rowCount() == 10; }, 1000));
    EXPECT_EQ(grid.GetRows(), 7001);

    grid.SetRedraw(false);
    writeRows(11, 20);
    // The condition is never true, so this runs events for the full 250 ms, time enough for a
    // wrong update to appear.
    ProcessEventsUntil([] { return false; }, 250);
    EXPECT_EQ(model->rowCount(), 10);
    grid.SetRedraw(true);
    // No events run in between: turning redraw on must itself take in the waiting rows.
    EXPECT_EQ(model->rowCount(), 20);

    // The final shrink below the rows written hides the rows cut off.
    std::thread([&] { grid.SetRows(16); }).join();
    // 16 rows include row 0, so 15 stay and the written rows 16 to 20 go.
    EXPECT_TRUE(ProcessEventsUntil([&] { return model->rowCount() == 15; }, 1000));
}

TEST(FlexGridMemoryTest, MillionRowsOfShortCellsStayWithinTwiceTheirText)
{
    constexpr long kRows = 1000000;
    constexpr long kCols = 10;
    CMSHFlexGridCtrl grid;
    grid.SetCols(kCols);
    grid.SetRows(kRows + 1);
    // Reserved rows take no storage until written.
    EXPECT_LT(grid.MemoryBytes(), std::size_t(64 * 1024));

    std::size_t textBytes = 0;
    QStringList texts;
    for (long row = 1; row <= kRows; ++row)
    {
        texts.clear();
        texts << QString::number(row);
        for (long col = 1; col < kCols; ++col)
            texts << QString::number(row * 7 + col * 13);
        // Counted as UTF-8 without any overhead, so the limit below leaves as much again for the
        // grid's bookkeeping.
        for (const QString& text : texts)
            textBytes += std::size_t(text.toUtf8().size());
        grid.SetRowTextMatrix(row, 0, texts);
    }
    const std::size_t memory = grid.MemoryBytes();
    std::printf("[ memory   ] %zu bytes for %zu bytes of text (%.2fx)\n", memory, textBytes,
                double(memory) / double(textBytes));
    EXPECT_LE(memory, 2 * textBytes);
    // The last cell still reads back, as 7000117, so the memory was not saved by dropping text.
    EXPECT_EQ(grid.GetTextMatrix(kRows, 9), QString::number(kRows * 7 + 9 * 13));
}

} // namespace
