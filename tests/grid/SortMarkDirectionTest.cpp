// The sort mark points the way the column runs: up over an ascending
// column, down over a descending one. Read from the header as drawn: the
// mark is the pixels that differ from the unmarked header, and a triangle
// pointing down is wider at its top than at its bottom.
#include "platform/grid/MSHFlexGridCtrl.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QImage>
#include <QPixmap>
#include <QTableView>

#include <algorithm>

namespace
{

// Rows of the mark (pixels of marked that differ from plain, from column
// left on) counted in its upper and its lower half; which half holds more
// tells where the base of the triangle is.
std::pair<int, int> MarkHalves(const QImage& plain, const QImage& marked, int left, int right)
{
    int top = marked.height();
    int bottom = -1;
    for (int y = 0; y < marked.height(); ++y)
        for (int x = left; x < right; ++x)
            if (marked.pixel(x, y) != plain.pixel(x, y))
            {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    int upper = 0;
    int lower = 0;
    const int middle2 = top + bottom; // twice the middle row
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x < right; ++x)
            if (marked.pixel(x, y) != plain.pixel(x, y))
                (2 * y < middle2 ? upper : 2 * y > middle2 ? lower : upper) += 1;
    return {upper, lower};
}

TEST(SortMarkDirectionTest, AscendingPointsUpAndDescendingPointsDown)
{
    CMSHFlexGridCtrl grid;
    grid.SetCols(3);
    grid.SetRows(3);
    grid.SetTextMatrix(0, 1, QStringLiteral("n"));
    grid.SetColWidth(1, grid.TwipsPerPixelX() * 150);
    grid.resize(400, 200);
    grid.show();
    QHeaderView* header = grid.View()->horizontalHeader();
    const auto drawn = [&](int mark)
    {
        grid.SetSortMark(1, mark);
        return header->viewport()->grab().toImage();
    };
    const QImage plain = drawn(flexSortMarkNone);
    // The mark stands at its section's right end, apart from the caption
    // (which makes room for it); the section is the one whose end changed.
    const QImage marked = drawn(flexSortMarkAscending);
    int right = 0;
    for (int section = 0; section < header->count() && right == 0; ++section)
    {
        const int end = header->sectionViewportPosition(section) + header->sectionSize(section);
        for (int x = std::max(end - 20, 0); x < end && right == 0; ++x)
            for (int y = 0; y < plain.height() && right == 0; ++y)
                if (plain.pixel(x, y) != marked.pixel(x, y))
                    right = end;
    }
    ASSERT_GT(right, 0) << "no mark drawn";
    const int left = right - 20;
    const auto [ascUpper, ascLower] = MarkHalves(plain, drawn(flexSortMarkAscending), left, right);
    const auto [descUpper, descLower] =
        MarkHalves(plain, drawn(flexSortMarkDescending), left, right);
    ASSERT_GT(ascUpper + ascLower, 0) << "no mark drawn";
    ASSERT_GT(descUpper + descLower, 0) << "no mark drawn";
    EXPECT_GT(ascLower, ascUpper) << "an ascending mark is wide at its foot: it points up";
    EXPECT_GT(descUpper, descLower) << "a descending mark is wide at its top: it points down";
}

} // namespace
