// The MDI client area's own layouts: tiling one above another or side by
// side, and the rows of minimised windows; places by table, and the tiles
// covering the area exactly, with nothing left over and nothing twice.
#include "platform/ui/MDITile.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <vector>

namespace
{
// Joins the rectangles into one string, so that a failed comparison shows the whole layout and a
// difference in count or order counts as a difference too. QRect(0, 0, 600, 400) becomes "(0,0
// 600x400)"; an empty list gives an empty string.
std::string Describe(const QList<QRect>& rects)
{
    std::string text;
    for (const QRect& r : rects)
        text += "(" + std::to_string(r.x()) + "," + std::to_string(r.y()) + " " +
                std::to_string(r.width()) + "x" + std::to_string(r.height()) + ")";
    return text;
}

// Every point of the area lies in exactly one tile.
bool CoversExactlyOnce(const QList<QRect>& rects, QSize client)
{
    // Three facts prove the cover together: no tile leaves the area, no two overlap, and their
    // sizes add up to the area's. Without the last one, a gap would pass.
    long long sum = 0;
    for (const QRect& r : rects)
    {
        if (!QRect(QPoint(0, 0), client).contains(r))
            return false;
        sum += static_cast<long long>(r.width()) * r.height();
    }
    // Starting j behind i compares each pair once and no tile with itself. Neighbours that touch
    // do not intersect: a tile at x 0 with width 600 ends at pixel 599, and the next begins at
    // 600.
    for (qsizetype i = 0; i < rects.size(); ++i)
        for (qsizetype j = i + 1; j < rects.size(); ++j)
            if (rects[i].intersects(rects[j]))
                return false;
    return sum == static_cast<long long>(client.width()) * client.height();
}
} // namespace

// Here horizontal means one above another: two windows in 1200x800 get the full width and 400 of
// height each. Where the size does not divide, the places fit edges rounded down: 800 * 1 / 3 is
// 266 and 800 * 2 / 3 is 533, so the heights are 266, 267 and 267.
TEST(MdiTile, WindowsTakeTheirPlacesByCountAndDirection)
{
    const QSize client(1200, 800);
    const struct
    {
        int n;
        bool horizontal;
        QList<QRect> places;
    } cases[] = {
        {1, true, {QRect(0, 0, 1200, 800)}},
        {1, false, {QRect(0, 0, 1200, 800)}},
        {2, true, {QRect(0, 0, 1200, 400), QRect(0, 400, 1200, 400)}},
        {2, false, {QRect(0, 0, 600, 800), QRect(600, 0, 600, 800)}},
        {3, true, {QRect(0, 0, 1200, 266), QRect(0, 266, 1200, 267), QRect(0, 533, 1200, 267)}},
        {3, false, {QRect(0, 0, 400, 800), QRect(400, 0, 400, 800), QRect(800, 0, 400, 800)}},
        // Four and more form a grid: two columns of two rows.
        {4,
         true,
         {QRect(0, 0, 600, 400), QRect(0, 400, 600, 400), QRect(600, 0, 600, 400),
          QRect(600, 400, 600, 400)}},
        // Five: two stacks, the last one holding the window more.
        {5,
         true,
         {QRect(0, 0, 600, 400), QRect(0, 400, 600, 400), QRect(600, 0, 600, 266),
          QRect(600, 266, 600, 267), QRect(600, 533, 600, 267)}},
        {5,
         false,
         {QRect(0, 0, 600, 400), QRect(600, 0, 600, 400), QRect(0, 400, 400, 400),
          QRect(400, 400, 400, 400), QRect(800, 400, 400, 400)}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.n) + (c.horizontal ? " horizontally" : " vertically"));
        const QList<QRect> places = MDITileRects(client, c.n, c.horizontal);
        EXPECT_EQ(Describe(places), Describe(c.places));
    }
    // With no windows, or with no area to share out, the answer is an empty list and not a list of
    // empty rectangles.
    EXPECT_TRUE(MDITileRects(client, 0, true).isEmpty());
    EXPECT_TRUE(MDITileRects(QSize(0, 0), 3, false).isEmpty());
}

TEST(MdiTile, TwelveAndOtherCountsCoverTheAreaExactlyOnce)
{
    // 997 and 613 are primes, so no count from 2 to 16 divides them and the remainders have to be
    // spread; 50x31 leaves tiles of a few pixels.
    for (const QSize client : {QSize(1200, 800), QSize(997, 613), QSize(50, 31)})
        for (int n = 1; n <= 16; ++n)
            for (const bool horizontal : {true, false})
            {
                SCOPED_TRACE(std::to_string(n) + " in " + std::to_string(client.width()) + "x" +
                             std::to_string(client.height()));
                const QList<QRect> places = MDITileRects(client, n, horizontal);
                // The count is checked apart from the cover, since fewer tiles could fill the area
                // just as exactly.
                ASSERT_EQ(places.size(), n);
                EXPECT_TRUE(CoversExactlyOnce(places, client)) << Describe(places);
            }
    // Twelve windows: three stacks of four, one above another or side by side.
    const QList<QRect> rows = MDITileRects(QSize(1200, 800), 12, true);
    // Horizontal fills column by column: the columns are 1200 / 3 = 400 wide and the tiles 800 / 4
    // = 200 high, so index 3 ends the first column and index 4 starts the second.
    EXPECT_EQ(rows[3], QRect(0, 600, 400, 200));
    EXPECT_EQ(rows[4], QRect(400, 0, 400, 200));
    const QList<QRect> columns = MDITileRects(QSize(1200, 800), 12, false);
    // The other direction fills row by row: four tiles of 1200 / 4 = 300 make a row, so index 3
    // ends the first row and index 4 starts the second at y 266.
    EXPECT_EQ(columns[3], QRect(900, 0, 300, 266));
    EXPECT_EQ(columns[4], QRect(0, 266, 300, 267));
}

// 500 / 160 gives three icons to a row, and rows grow upwards. Index 7 is in row 7 / 3 = 2 at
// column 7 % 3 = 1, so x is 160 and y is 400 - 3 * 30 = 310.
TEST(MdiTile, IconsFillRowsFromTheBottomLeft)
{
    const QSize client(500, 400);
    const QSize icon(160, 30);
    const struct
    {
        int index;
        QRect place;
    } cases[] = {
        {0, QRect(0, 370, 160, 30)}, {1, QRect(160, 370, 160, 30)}, {2, QRect(320, 370, 160, 30)},
        {3, QRect(0, 340, 160, 30)}, {7, QRect(160, 310, 160, 30)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(MDIIconRect(client, icon, c.index), c.place);
    }
    // An area narrower than one icon still takes one icon per row.
    EXPECT_EQ(MDIIconRect(QSize(100, 400), icon, 1), QRect(0, 340, 160, 30));
}

TEST(MdiTile, TilingLeavesMinimisedWindowsAndRoomForThem)
{
    QMdiArea area;
    area.resize(900, 600);
    area.show();
    std::vector<QMdiSubWindow*> subs;
    for (int i = 0; i < 4; ++i)
    {
        subs.push_back(area.addSubWindow(new QWidget));
        subs.back()->show();
    }
    // One window of each special state: the minimised one must stay out of the tiling, the
    // maximised one must join it.
    subs[3]->showMinimized();
    subs[0]->showMaximized();
    QApplication::processEvents();
    // The height of the minimised window is that of the icon row which the tiles have to leave
    // free.
    const int iconHeight = subs[3]->height();
    ASSERT_GT(iconHeight, 0);

    MDITile(&area, false);
    QApplication::processEvents();
    EXPECT_TRUE(subs[3]->isMinimized());
    EXPECT_FALSE(subs[0]->isMaximized()) << "a maximised window is tiled too";
    QList<QRect> tiles;
    for (int i = 0; i < 3; ++i)
        tiles << subs[i]->geometry();
    // The tiles must fill the viewport less one icon row at the bottom, and nothing of that row.
    const QSize free(area.viewport()->width(), area.viewport()->height() - iconHeight);
    EXPECT_TRUE(CoversExactlyOnce(tiles, free)) << Describe(tiles);

    subs[1]->showMinimized();
    QApplication::processEvents();
    MDIIconArrange(&area);
    QApplication::processEvents();
    // Creation order: the second window's icon first, then the fourth's.
    EXPECT_EQ(subs[1]->geometry().bottomLeft(), QPoint(0, area.viewport()->height() - 1));
    EXPECT_EQ(subs[3]->geometry().left(), subs[1]->geometry().width());
    EXPECT_EQ(subs[3]->geometry().top(), subs[1]->geometry().top());
}
