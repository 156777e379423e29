// Sorting: the built-in orders, the Compare event, which rows move, a
// column's texts read at once, rows moved in a given order, and the sort
// mark the header draws.
#include "platform/grid/MSHFlexGridCtrl.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QImage>
#include <QPixmap>
#include <QTableView>

#include <algorithm>
#include <vector>

namespace
{

// A caption row, a row-number column and one key column; the row numbers
// show where each row came from.
void Load(CMSHFlexGridCtrl& grid, const std::vector<QString>& keys)
{
    grid.SetRows(long(keys.size()) + 1);
    grid.SetCols(2);
    grid.SetTextMatrix(0, 1, QStringLiteral("caption"));
    for (std::size_t i = 0; i < keys.size(); ++i)
    {
        grid.SetTextMatrix(long(i) + 1, 0, QString::number(i + 1));
        grid.SetTextMatrix(long(i) + 1, 1, keys[i]);
    }
}

std::vector<QString> Column(const CMSHFlexGridCtrl& grid, long col)
{
    std::vector<QString> texts;
    for (long row = 1; row < grid.GetRows(); ++row)
        texts.push_back(grid.GetTextMatrix(row, col));
    return texts;
}

struct SortCase
{
    int sort;
    std::vector<QString> keys;
    std::vector<QString> sorted;
};

class FlexGridSortTest : public testing::TestWithParam<SortCase>
{
};

TEST_P(FlexGridSortTest, SortsTheKeyColumnAndMovesWholeRows)
{
    const SortCase& c = GetParam();
    CMSHFlexGridCtrl grid;
    Load(grid, c.keys);
    grid.SetRow(1);
    grid.SetCol(1);
    grid.SetSort(c.sort);
    EXPECT_EQ(Column(grid, 1), c.sorted);
    EXPECT_EQ(grid.GetTextMatrix(0, 1), QStringLiteral("caption"));
    // Each row number still sits beside its own key.
    for (long row = 1; row < grid.GetRows(); ++row)
    {
        const long from = grid.GetTextMatrix(row, 0).toLong();
        EXPECT_EQ(grid.GetTextMatrix(row, 1), c.keys[std::size_t(from - 1)]);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Orders, FlexGridSortTest,
    testing::Values(
        SortCase{flexSortNumericAscending, {"10", "9", "100", "x"}, {"x", "9", "10", "100"}},
        SortCase{flexSortNumericDescending, {"10", "9", "100"}, {"100", "10", "9"}},
        SortCase{flexSortGenericAscending, {"10", "9", "100"}, {"9", "10", "100"}},
        SortCase{flexSortStringNoCaseAscending, {"b", "A", "c", "a"}, {"A", "a", "b", "c"}},
        SortCase{flexSortStringNoCaseDescending, {"b", "A", "c"}, {"c", "b", "A"}},
        SortCase{flexSortStringAscending, {"b", "a", "B"}, {"B", "a", "b"}},
        SortCase{flexSortStringDescending, {"b", "a", "B"}, {"b", "a", "B"}},
        SortCase{flexSortNone, {"b", "a"}, {"b", "a"}}));

TEST(FlexGridCompareTest, CustomSortAsksTheCompareHandler)
{
    CMSHFlexGridCtrl grid;
    Load(grid, {"ccc", "a", "bb", "dddd"});
    int calls = 0;
    grid.SetCompareHandler(
        [&](long row1, long row2, short& cmp)
        {
            ++calls;
            EXPECT_EQ(cmp, 0);
            // Longest text first, read through the grid as the program does.
            cmp = short(grid.GetTextMatrix(row2, 1).size() - grid.GetTextMatrix(row1, 1).size());
        });
    grid.SetRow(1);
    grid.SetCol(1);
    grid.SetSort(flexSortCustom);
    EXPECT_GT(calls, 0);
    EXPECT_EQ(Column(grid, 1), (std::vector<QString>{"dddd", "ccc", "bb", "a"}));
}

TEST(FlexGridCompareTest, CustomSortWithoutHandlerKeepsTheOrder)
{
    CMSHFlexGridCtrl grid;
    Load(grid, {"b", "c", "a"});
    grid.SetRow(1);
    grid.SetCol(1);
    grid.SetSort(flexSortCustom);
    EXPECT_EQ(Column(grid, 1), (std::vector<QString>{"b", "c", "a"}));
}

TEST(FlexGridCompareTest, SelectionSortMovesOnlyTheSelectedRows)
{
    CMSHFlexGridCtrl grid;
    Load(grid, {"e", "d", "c", "b", "a"});
    grid.SetRow(4);
    grid.SetCol(1);
    grid.SetRowSel(2);
    grid.SetSort(flexSortStringNoCaseAscending);
    EXPECT_EQ(Column(grid, 1), (std::vector<QString>{"e", "b", "c", "d", "a"}));
}

TEST(FlexGridCompareTest, LaterKeyColumnsBreakTies)
{
    CMSHFlexGridCtrl grid;
    grid.SetRows(4);
    grid.SetCols(3);
    const char* rows[][2] = {{"x", "2"}, {"x", "1"}, {"a", "9"}};
    for (long r = 0; r < 3; ++r)
        for (long c = 0; c < 2; ++c)
            grid.SetTextMatrix(r + 1, c + 1, QString::fromLatin1(rows[r][c]));
    grid.SetRow(1);
    grid.SetCol(1);
    grid.SetColSel(2);
    grid.SetSort(flexSortGenericAscending);
    EXPECT_EQ(Column(grid, 2), (std::vector<QString>{"9", "1", "2"}));
}

TEST(FlexGridReorderTest, ColumnTextsAndReorderedRows)
{
    CMSHFlexGridCtrl grid;
    Load(grid, {"a", "b", "c", "d"});
    EXPECT_EQ(grid.GetColTexts(1, 2, 3), (std::vector<QString>{"b", "c"}));
    EXPECT_EQ(grid.GetColTexts(1, 0, 4), (std::vector<QString>{"caption", "a", "b", "c", "d"}));
    EXPECT_EQ(grid.GetColTexts(1, 4, 5), (std::vector<QString>{"d", QString()}))
        << "a row beyond the grid reads as empty";
    EXPECT_TRUE(grid.GetColTexts(1, 3, 2).empty());

    // Row 2 receives row 4, row 3 row 2, row 4 row 3; row 1 stays.
    grid.ReorderRows(2, {4, 2, 3});
    EXPECT_EQ(Column(grid, 1), (std::vector<QString>{"a", "d", "b", "c"}));
    EXPECT_EQ(Column(grid, 0), (std::vector<QString>{"1", "4", "2", "3"}));
    EXPECT_EQ(grid.GetTextMatrix(0, 1), QStringLiteral("caption"));
}

// The first read after a sort shows the record the sort brought to the row,
// not the one read there before: the store reads on from the cell it read
// last, and a sort moves rows under it. A custom sort (the Compare event)
// reads no cell itself, so the cell read before it is still the last one;
// a built-in sort reads its keys, the last row's last.
TEST(FlexGridReorderTest, TheFirstReadAfterASortShowsTheRowsNewRecord)
{
    struct Case
    {
        const char* name;
        int sort; // flexSort values: 5 text ascending, 6 text descending, 9 custom
        bool bDescending;
        long row;
        long readCol; // read before the sort
        long col;     // read first after it
    };
    const Case cases[] = {
        {"custom, same cell", 9, true, 2, 2, 2},
        {"custom, a cell further on", 9, false, 1, 1, 3},
        {"built-in, after the last key", 6, true, 4, 1, 3},
        {"built-in, the key cell itself", 5, false, 4, 0, 1},
    };
    CMSHFlexGridCtrl grid;
    grid.SetRows(5);
    grid.SetCols(4);
    const QString keys[] = {"b", "d", "a", "c"};
    for (long r = 1; r <= 4; ++r)
    {
        grid.SetTextMatrix(r, 0, QString::number(r));
        grid.SetTextMatrix(r, 1, keys[r - 1]);
        grid.SetTextMatrix(r, 2, keys[r - 1] + QStringLiteral("-two"));
        grid.SetTextMatrix(r, 3, keys[r - 1] + QStringLiteral("-three"));
    }
    // The same rows in a plain list, sorted alike: what each cell must read.
    std::vector<std::vector<QString>> rows;
    for (long r = 1; r <= 4; ++r)
        rows.push_back({grid.GetTextMatrix(r, 0), grid.GetTextMatrix(r, 1),
                        grid.GetTextMatrix(r, 2), grid.GetTextMatrix(r, 3)});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The custom order compares keys taken beforehand: it reads no cell.
        std::vector<QString> keyOf(5);
        for (long r = 1; r <= 4; ++r)
            keyOf[std::size_t(r)] = rows[std::size_t(r - 1)][1];
        grid.SetCompareHandler(
            [&](long row1, long row2, short& cmp)
            {
                const int order =
                    QString::compare(keyOf[std::size_t(row1)], keyOf[std::size_t(row2)]);
                cmp = short(c.bDescending ? -order : order);
            });
        const QString before = grid.GetTextMatrix(c.row, c.readCol);
        grid.SetRow(1);
        grid.SetRowSel(4);
        grid.SetCol(1);
        grid.SetColSel(1);
        grid.SetSort(c.sort);
        std::stable_sort(rows.begin(), rows.end(),
                         [&](const auto& a, const auto& b)
                         { return c.bDescending ? b[1] < a[1] : a[1] < b[1]; });
        ASSERT_NE(rows[std::size_t(c.row - 1)][std::size_t(c.readCol)], before)
            << "the sort must bring another record to the row";
        EXPECT_EQ(grid.GetTextMatrix(c.row, c.col),
                  rows[std::size_t(c.row - 1)][std::size_t(c.col)]);
    }
}

TEST(FlexGridReorderTest, ReorderedRowsStayTheirOwnThroughWritesAndShapeChanges)
{
    // Rows over several storage blocks, ordered again and again as sorts
    // order them, written, given a column more, cut and grown: every cell
    // reads what a plain list of rows moved the same way holds.
    constexpr long kRows = 5000;
    CMSHFlexGridCtrl grid;
    grid.SetCols(3);
    grid.SetRows(kRows + 1);
    std::vector<QStringList> expected(kRows + 1);
    for (long row = 0; row <= kRows; ++row)
    {
        expected[std::size_t(row)] = {
            QString::number(row), QStringLiteral("k%1").arg(row * 7919 % kRows),
            row % 3 ? QStringLiteral("\u00e9t\u00e9 %1").arg(row) : QString()};
        grid.SetRowTextMatrix(row, 0, expected[std::size_t(row)]);
    }
    const auto check = [&](const char* step)
    {
        SCOPED_TRACE(step);
        ASSERT_EQ(grid.GetRows(), long(expected.size()));
        for (long row = 0; row < grid.GetRows(); ++row)
            for (long col = 0; col < grid.GetCols(); ++col)
                ASSERT_EQ(grid.GetTextMatrix(row, col), expected[std::size_t(row)].value(col))
                    << "row " << row << ", col " << col;
    };
    const auto reorder = [&](long first, const std::vector<long>& order)
    {
        std::vector<QStringList> moved;
        for (const long row : order)
            moved.push_back(expected[std::size_t(row)]);
        std::copy(moved.begin(), moved.end(), expected.begin() + first);
        grid.ReorderRows(first, order);
    };
    const auto reversed = [](long first, long last)
    {
        std::vector<long> order;
        for (long row = last; row >= first; --row)
            order.push_back(row);
        return order;
    };
    std::vector<long> scattered;
    for (long i = 0; i < kRows; ++i)
        scattered.push_back(1 + (i * 2477) % kRows);
    reorder(1, scattered);
    check("a whole-grid sort");
    reorder(1, scattered);
    reorder(1200, reversed(1200, 3100));
    check("a sort of a sort, and of part of the rows");

    // Writes go to the rows as they are now ordered.
    expected[2][1] = QStringLiteral("written");
    grid.SetTextMatrix(2, 1, expected[2][1]);
    expected[4000] = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    grid.SetRowTextMatrix(4000, 0, expected[4000]);
    check("cells written after the sort");

    // An order that names a row twice copies it.
    reorder(10, {11, 11, 10});
    check("a row copied");

    reorder(1, reversed(1, kRows));
    grid.SetCols(4);
    for (QStringList& row : expected)
        row << QString();
    check("a column added");

    reorder(1, scattered);
    grid.SetRows(3001);
    expected.resize(3001);
    grid.SetRows(3101);
    expected.resize(3101);
    check("rows cut and grown");
}

TEST(FlexGridReorderTest, RepeatedSortsKeepTheMemoryOfOne)
{
    constexpr long kRows = 100000;
    CMSHFlexGridCtrl grid;
    grid.SetCols(2);
    grid.SetRows(kRows + 1);
    for (long row = 1; row <= kRows; ++row)
        grid.SetRowTextMatrix(
            row, 0, {QString::number(row), QStringLiteral("value %1").arg(row * 31 % kRows)});
    const std::size_t filled = grid.MemoryBytes();
    std::vector<long> order;
    for (long i = 0; i < kRows; ++i)
        order.push_back(1 + (i * 7919) % kRows);
    for (int sort = 0; sort < 3; ++sort)
    {
        grid.ReorderRows(1, order);
        // The order of the rows costs four bytes a row, never a copy of
        // their texts.
        EXPECT_LE(grid.MemoryBytes(), filled + std::size_t(kRows + 1) * 4 + 4096)
            << "sort " << sort;
    }
}

TEST(FlexGridSortMarkTest, OneColumnCarriesTheMarkThatTheHeaderDraws)
{
    CMSHFlexGridCtrl grid;
    grid.SetCols(4);
    grid.SetRows(3);
    grid.resize(400, 200);
    grid.show();
    struct Case
    {
        const char* name;
        long col;
        int mark;
        long markedCol;
        int markAfter;
    };
    const Case cases[] = {
        {"ascending on 2", 2, flexSortMarkAscending, 2, flexSortMarkAscending},
        {"descending on 3 moves it", 3, flexSortMarkDescending, 3, flexSortMarkDescending},
        {"none removes it", 3, flexSortMarkNone, -1, flexSortMarkNone},
        {"an unknown mark is none", 1, 7, -1, flexSortMarkNone},
    };
    for (const Case& c : cases)
    {
        grid.SetSortMark(c.col, c.mark);
        EXPECT_EQ(grid.GetSortMarkCol(), c.markedCol) << c.name;
        EXPECT_EQ(grid.GetSortMark(), c.markAfter) << c.name;
    }

    // The header draws the mark, and each direction differently.
    QHeaderView* header = grid.View()->horizontalHeader();
    const auto drawn = [&](int mark)
    {
        grid.SetSortMark(2, mark);
        return header->viewport()->grab().toImage();
    };
    const QImage none = drawn(flexSortMarkNone);
    const QImage ascending = drawn(flexSortMarkAscending);
    const QImage descending = drawn(flexSortMarkDescending);
    EXPECT_NE(none, ascending);
    EXPECT_NE(none, descending);
    EXPECT_NE(ascending, descending);
    EXPECT_EQ(drawn(flexSortMarkNone), none);
}

} // namespace
