// Properties, shape, cell texts, Clip and mouse events of the flex-grid.
#include "platform/grid/MSHFlexGridCtrl.h"

#include <QApplication>
#include <QGesture>
#include <QHeaderView>
#include <QImage>
#include <QMouseEvent>
#include <QTableView>

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

// Qt's object hooks, as tools that list a program's objects use them: every
// object made and every object gone, seen here by address.
extern Q_CORE_EXPORT quintptr qtHookData[];

namespace
{

// A grid of the result shape: caption row, row-number column, cells "r,c".
void Fill(CMSHFlexGridCtrl& grid, long rows, long cols)
{
    // The counts come first, because SetTextMatrix throws std::out_of_range for a cell outside the
    // grid's present shape.
    grid.SetRows(rows);
    grid.SetCols(cols);
    // Fixed cells are filled as well, so with one fixed row the caption of column 2 reads "0,2". A
    // header text can then be traced back to the cell it came from.
    for (long r = 0; r < rows; ++r)
        for (long c = 0; c < cols; ++c)
            grid.SetTextMatrix(r, c, QStringLiteral("%1,%2").arg(r).arg(c));
    grid.Refresh();
}

// One property check, run on a fresh 5 by 4 grid: set is called, get must then return expected,
// and effect, where given, must be true. Getters of different kinds are all turned into long so
// that colours, enums and flags fit one table; a flag compares as 0 or 1.
struct PropertyCase
{
    const char* name;
    std::function<void(CMSHFlexGridCtrl&)> set;
    std::function<long(CMSHFlexGridCtrl&)> get;
    long expected;
    // What the setting must have done to the view, beyond reading back.
    std::function<bool(CMSHFlexGridCtrl&)> effect;
};

TEST(FlexGridTest, PropertiesReadBackAndReachTheView)
{
    // The grid's column numbers count the fixed column and the view's do not: grid column 2 is
    // view section 1, grid column 0 is the vertical header, and SetCols(7) gives a columnCount()
    // of 6. Widths are in twips, so the pixel size is multiplied back before comparing, which
    // needs widths that are whole pixels: at 15 twips a pixel, 1500 is 100 pixels. Colours carry
    // red in the lowest byte, so 0x123456 must arrive as QColor(0x56, 0x34, 0x12).
    const PropertyCase cases[] = {
        {"Rows", [](auto& g) { g.SetRows(12); }, [](auto& g) { return g.GetRows(); }, 12, nullptr},
        {"Cols", [](auto& g) { g.SetCols(7); }, [](auto& g) { return g.GetCols(); }, 7,
         [](auto& g) { return g.View()->model()->columnCount() == 6; }},
        {"ColWidth", [](auto& g) { g.SetColWidth(2, 1500); },
         [](auto& g) { return g.GetColWidth(2); }, 1500,
         [](auto& g)
         { return g.View()->horizontalHeader()->sectionSize(1) * g.TwipsPerPixelX() == 1500; }},
        {"ColWidth of the row-number column", [](auto& g) { g.SetColWidth(0, 900); },
         [](auto& g) { return g.GetColWidth(0); }, 900,
         [](auto& g) { return g.View()->verticalHeader()->width() * g.TwipsPerPixelX() == 900; }},
        {"BackColor", [](auto& g) { g.SetBackColor(0x123456); },
         [](auto& g) { return long(g.GetBackColor()); }, 0x123456,
         [](auto& g)
         { return g.View()->palette().color(QPalette::Base) == QColor(0x56, 0x34, 0x12); }},
        {"ForeColorSel", [](auto& g) { g.SetForeColorSel(0x0000FF); },
         [](auto& g) { return long(g.GetForeColorSel()); }, 0x0000FF,
         [](auto& g)
         { return g.View()->palette().color(QPalette::HighlightedText) == QColor(255, 0, 0); }},
        {"BackColorFixed", [](auto& g) { g.SetBackColorFixed(0xC0C0C0); },
         [](auto& g) { return long(g.GetBackColorFixed()); }, 0xC0C0C0,
         [](auto& g)
         {
             // 0xC0 is 192 in all three bytes, so this case proves that the colour reaches the
             // header but says nothing about byte order; the BackColor case does that.
             return g.View()->model()->headerData(0, Qt::Horizontal, Qt::BackgroundRole) ==
                    QVariant(QColor(192, 192, 192));
         }},
        {"ScrollBars none", [](auto& g) { g.SetScrollBars(flexScrollBarNone); },
         [](auto& g) { return long(g.GetScrollBars()); }, 0,
         [](auto& g)
         {
             // The policy is checked and not whether a bar is visible, because a small grid with
             // nothing to scroll might show no bars under another setting too.
             return g.View()->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff &&
                    g.View()->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff;
         }},
        {"SelectionMode by row", [](auto& g) { g.SetSelectionMode(flexSelectionByRow); },
         [](auto& g) { return long(g.GetSelectionMode()); }, 1,
         [](auto& g) { return g.View()->selectionBehavior() == QAbstractItemView::SelectRows; }},
        {"ColAlignment right", [](auto& g) { g.SetColAlignment(1, flexAlignRightCenter); },
         [](auto& g) { return long(g.GetColAlignment(1)); }, flexAlignRightCenter,
         [](auto& g)
         {
             // Model cell 0,0 is grid cell 1,1, so an alignment set on grid column 1 is found in
             // model column 0.
             return g.View()->model()->index(0, 0).data(Qt::TextAlignmentRole).toInt() ==
                    int(Qt::AlignRight | Qt::AlignVCenter);
         }},
        {"Redraw off", [](auto& g) { g.SetRedraw(false); },
         [](auto& g) { return long(g.GetRedraw()); }, 0,
         [](auto& g) { return !g.View()->updatesEnabled(); }},
        {"FontBold", [](auto& g) { g.SetFontBold(true); },
         [](auto& g) { return long(g.GetFontBold()); }, 1,
         [](auto& g) { return g.View()->font().bold(); }},
        {"FontSize", [](auto& g) { g.SetFontSize(14); },
         [](auto& g) { return long(g.GetFontSize()); }, 14,
         [](auto& g) { return g.View()->font().pointSizeF() == 14.0; }},
        {"Row collapses RowSel", [](auto& g) { g.SetRowSel(4), g.SetRow(2); },
         [](auto& g) { return g.GetRowSel(); }, 2, nullptr},
    };
    for (const PropertyCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new grid for each case keeps one setting from reaching the next, for example Redraw
        // off or a changed font.
        CMSHFlexGridCtrl grid;
        Fill(grid, 5, 4);
        // In the last case RowSel goes to 4 before Row goes to 2, and RowSel must then read 2. The
        // order is the point: set after Row, RowSel would keep its own value and span a selection.
        c.set(grid);
        EXPECT_EQ(c.get(grid), c.expected);
        // An empty std::function tests false, and calling it would throw std::bad_function_call,
        // so cases with nullptr end at the read-back.
        if (c.effect)
        {
            EXPECT_TRUE(c.effect(grid));
        }
    }
}

// The colour of the line right of the first cell column, as drawn.
std::string DrawnGridLineColor(CMSHFlexGridCtrl& grid)
{
    QTableView* view = grid.View();
    // The viewport is grabbed without the headers, so the column and row positions below can be
    // used as image coordinates. This holds while one image pixel is one widget pixel.
    const QImage image = view->viewport()->grab().toImage();
    // The vertical line takes the last pixel of its column: a column at 0 that is 100 wide has it
    // at x = 99. Half the row's height keeps y away from the horizontal line at the row's edge.
    const int x = view->columnViewportPosition(0) + view->columnWidth(0) - 1;
    const int y = view->rowViewportPosition(0) + view->rowHeight(0) / 2;
    return image.pixelColor(x, y).name().toStdString();
}

// Two grids are alive at once, so a line colour kept in one place for all grids would show up as
// the wrong colour in one of them.
TEST(FlexGridTest, GridLinesAreDrawnInEachGridsOwnColor)
{
    CMSHFlexGridCtrl first;
    CMSHFlexGridCtrl second;
    for (CMSHFlexGridCtrl* grid : {&first, &second})
    {
        Fill(*grid, 5, 4);
        grid->resize(400, 300);
        grid->show();
    }
    first.SetGridColor(0x0000FF);
    second.SetGridColor(0x00FF00);
    // Pending show, resize and paint events are handled here, so the column positions are settled
    // before the pixels are read.
    QApplication::processEvents();
    EXPECT_EQ(DrawnGridLineColor(first), "#ff0000");
    EXPECT_EQ(DrawnGridLineColor(second), "#00ff00");

    // Only the first grid changes again, and the second must stay green. 0xFF0000 is blue in the
    // grid's byte order, hence "#0000ff" as drawn, while the getter returns the number as it was
    // set.
    first.SetGridColor(0xFF0000);
    QApplication::processEvents();
    EXPECT_EQ(DrawnGridLineColor(first), "#0000ff");
    EXPECT_EQ(DrawnGridLineColor(second), "#00ff00");
    EXPECT_EQ(first.GetGridColor(), 0xFF0000u);
}

TEST(FlexGridTest, ColumnWidthDraggedByTheUserReadsBack)
{
    CMSHFlexGridCtrl grid;
    Fill(grid, 3, 4);
    // This stands for the user's drag: the header is resized without SetColWidth being called, so
    // GetColWidth has to follow the header. Section 1 is grid column 2.
    grid.View()->horizontalHeader()->resizeSection(1, 123);
    EXPECT_EQ(grid.GetColWidth(2), 123 * grid.TwipsPerPixelX());
    // Column 3 was never sized and must still report the header's default width, converted from
    // pixels to twips.
    EXPECT_EQ(grid.GetColWidth(3),
              grid.View()->horizontalHeader()->defaultSectionSize() * grid.TwipsPerPixelX());
}

TEST(FlexGridTest, GeneralAlignmentPutsNumbersRightAndTextLeft)
{
    // No alignment is set, so the cell's text decides: two cells of one column come out on
    // different sides. SetCols is not called either, so the test relies on a new grid having a
    // column 1.
    CMSHFlexGridCtrl grid;
    grid.SetRows(3);
    grid.SetTextMatrix(1, 1, QStringLiteral("12.5"));
    grid.SetTextMatrix(2, 1, QStringLiteral("abc"));
    grid.Refresh();
    const QAbstractItemModel* model = grid.View()->model();
    // The mask removes the vertical flags, which this test leaves open.
    EXPECT_EQ(model->index(0, 0).data(Qt::TextAlignmentRole).toInt() & Qt::AlignHorizontal_Mask,
              Qt::AlignRight);
    EXPECT_EQ(model->index(1, 0).data(Qt::TextAlignmentRole).toInt() & Qt::AlignHorizontal_Mask,
              Qt::AlignLeft);
}

TEST(FlexGridTest, FixedRowAndColumnAreTheHeaders)
{
    struct Case
    {
        // How many rows and columns of the 4 by 3 grid are fixed; the view gets what remains.
        long fixedRows, fixedCols;
        int viewRows, viewCols;
        bool columnHeader, rowHeader;
    };
    // Each fixed row or column is taken out of the view's model and shown as a header: 1 and 1
    // leave 3 by 2, 0 and 0 leave the full 4 by 3. All four combinations are listed because the
    // two headers come and go independently.
    const Case cases[] = {
        {1, 1, 3, 2, true, true},
        {0, 1, 4, 2, false, true},
        {1, 0, 3, 3, true, false},
        {0, 0, 4, 3, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << c.fixedRows << " fixed rows, " << c.fixedCols << " fixed cols");
        CMSHFlexGridCtrl grid;
        Fill(grid, 4, 3);
        // The fixed counts change after the fill, so texts already stored must move between
        // headers and body without being written again.
        grid.SetFixedRows(c.fixedRows);
        grid.SetFixedCols(c.fixedCols);
        const QAbstractItemModel* model = grid.View()->model();
        EXPECT_EQ(model->rowCount(), c.viewRows);
        EXPECT_EQ(model->columnCount(), c.viewCols);
        EXPECT_EQ(grid.GetFixedRows(), c.fixedRows);
        // The grid is never shown here, so isVisible() would be false for both headers.
        // isVisibleTo() tells whether the header would appear once the grid does.
        EXPECT_EQ(grid.View()->horizontalHeader()->isVisibleTo(&grid), c.columnHeader);
        EXPECT_EQ(grid.View()->verticalHeader()->isVisibleTo(&grid), c.rowHeader);
        // The first scrollable cell is the first cell past the fixed ones.
        EXPECT_EQ(model->index(0, 0).data().toString(),
                  QStringLiteral("%1,%2").arg(c.fixedRows).arg(c.fixedCols));
        // The caption comes from row 0 at the first scrollable column: "0,1" with one fixed
        // column, "0,0" with none. Without a fixed row, row 0 is an ordinary row and there is no
        // caption to compare.
        if (c.columnHeader)
        {
            EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(),
                      QStringLiteral("0,%1").arg(c.fixedCols));
        }
        // The row header shows column 0 of the first scrollable row: "1,0" with one fixed row,
        // "0,0" with none.
        if (c.rowHeader)
        {
            EXPECT_EQ(model->headerData(0, Qt::Vertical).toString(),
                      QStringLiteral("%1,0").arg(c.fixedRows));
        }
    }
}

TEST(FlexGridTest, TextMatrixKeepsEveryTextWhole)
{
    // Every third character is a euro sign, which lies outside Latin-1, and the rest are plain
    // letters, so the text starts with a euro sign, "bc", a euro sign, "ef". No long stretch of it
    // is of one kind.
    QString mixedLong;
    for (int i = 0; i < 50000; ++i)
        mixedLong += QChar(i % 3 == 0 ? u'\u20ac' : u'a' + i % 26);
    // The texts cover null, ASCII, Latin-1, characters beyond it, a surrogate pair, two long texts
    // and control characters. A null QString compares equal to an empty one, so the first case
    // does not tell the two apart.
    const QString texts[] = {
        QString(),
        QStringLiteral("plain"),
        QStringLiteral("Gr\u00fc\u00dfe \u00ff"),
        QStringLiteral("\u65e5\u672c\u8a9e"),
        QStringLiteral("smile \U0001F600"),
        QString(50000, QLatin1Char('x')),
        mixedLong,
        QStringLiteral("tab\there\r\nline"),
    };
    CMSHFlexGridCtrl grid;
    grid.SetRows(3);
    grid.SetCols(3);
    // All texts go into the same cell, so each round also overwrites the one before: from a few
    // characters to 50000 and, at the end, back to a short line.
    for (const QString& text : texts)
    {
        SCOPED_TRACE(text.left(20).toStdString());
        grid.SetTextMatrix(1, 1, text);
        EXPECT_EQ(grid.GetTextMatrix(1, 1), text);
    }
    // Neighbours survive rewrites of a cell to longer and shorter texts.
    grid.SetTextMatrix(1, 2, QStringLiteral("neighbour"));
    // The cell goes to 5 characters, then 50000, then 1, so a rewrite that ran over its old space
    // or cut the wrong end would damage the neighbour.
    grid.SetTextMatrix(1, 1, QStringLiteral("short"));
    grid.SetTextMatrix(1, 1, mixedLong);
    grid.SetTextMatrix(1, 1, QStringLiteral("s"));
    EXPECT_EQ(grid.GetTextMatrix(1, 1), QStringLiteral("s"));
    EXPECT_EQ(grid.GetTextMatrix(1, 2), QStringLiteral("neighbour"));
}

TEST(FlexGridTest, LargeTextsAcrossManyChunksStayIntact)
{
    // Mid-size texts fill several megabytes of one row block, and one text is
    // larger than any ordinary chunk.
    const auto text = [](long row, long col)
    {
        // Column 2 holds a letter beyond Latin-1 and the other columns a letter picked by row, so
        // both kinds of text alternate within each row. The number in front and the varying length
        // tell rows apart: row 7 is "7" and 2000 times "h", row 8 is "8" and 2001 times "i".
        const QChar fill = col == 2 ? QChar(u'\u0416') : QChar(char16_t(u'a' + row % 26));
        return QString::number(row) + QString(2000 + row % 7, fill);
    };
    CMSHFlexGridCtrl grid;
    // One caption row and the 1000 rows that are filled.
    grid.SetRows(1001);
    grid.SetCols(3);
    for (long row = 1; row <= 1000; ++row)
        for (long col = 0; col < 3; ++col)
            grid.SetTextMatrix(row, col, text(row, col));
    const QString huge(2'500'000, QLatin1Char('h'));
    // The huge text replaces a cell in the middle after all cells are written, so the reading
    // below covers rows on both sides of it.
    grid.SetTextMatrix(500, 1, huge);
    for (long row = 1; row <= 1000; ++row)
        for (long col = 0; col < 3; ++col)
        {
            SCOPED_TRACE(testing::Message() << row << "," << col);
            // An assertion that stops at the first wrong cell, since going on could print
            // thousands of long texts.
            ASSERT_EQ(grid.GetTextMatrix(row, col), row == 500 && col == 1 ? huge : text(row, col));
        }
}

TEST(FlexGridTest, ShapeChangesKeepTheCellsInside)
{
    CMSHFlexGridCtrl grid;
    Fill(grid, 1500, 4);
    // Added columns must start empty while the old ones keep their texts, checked far down at row
    // 1400.
    grid.SetCols(6);
    EXPECT_EQ(grid.GetTextMatrix(1400, 3), QStringLiteral("1400,3"));
    EXPECT_EQ(grid.GetTextMatrix(1400, 5), QString());
    // Both sides shrink before the check, and 1099,1 is then the very last cell of the 1100 by 2
    // grid.
    grid.SetCols(2);
    grid.SetRows(1100);
    EXPECT_EQ(grid.GetTextMatrix(1099, 1), QStringLiteral("1099,1"));
    // Row 1200 was cut off by the shrink to 1100 rows. After growing back it must be empty, and
    // not show "1200,1" again.
    grid.SetRows(1500);
    EXPECT_EQ(grid.GetTextMatrix(1200, 1), QString());
}

TEST(FlexGridTest, CellsOutsideTheGridAreRefused)
{
    CMSHFlexGridCtrl grid;
    grid.SetRows(3);
    grid.SetCols(2);
    // Each pair breaks one bound of the 3 by 2 grid by a single step and keeps the other index
    // valid, so the four bounds are tested one at a time.
    const std::pair<long, long> outside[] = {{3, 0}, {0, 2}, {-1, 0}, {0, -1}};
    for (auto [row, col] : outside)
    {
        EXPECT_THROW(grid.SetTextMatrix(row, col, QStringLiteral("x")), std::out_of_range);
        EXPECT_THROW(grid.GetTextMatrix(row, col), std::out_of_range);
    }
}

TEST(FlexGridTest, ClipIsTheSelectionAsTabAndCrText)
{
    CMSHFlexGridCtrl grid;
    Fill(grid, 5, 4);
    // Row and Col are set before RowSel and ColSel, because setting Row pulls RowSel along. The
    // selection runs upwards, from row 3 to row 1, and Clip must still give the rows from top to
    // bottom.
    grid.SetRow(3);
    grid.SetCol(2);
    grid.SetRowSel(1);
    grid.SetColSel(3);
    EXPECT_EQ(grid.GetClip(), QStringLiteral("1,2\t1,3\r2,2\t2,3\r3,2\t3,3"));

    // Pasting fills the selection from its top-left cell and stops at its edge.
    grid.SetClip(QStringLiteral("a\tb\tc\r\nd\te\rf"));
    // Traced over rows 1 to 3 and columns 2 to 3: "c" would be a third column and is dropped,
    // "\r\n" ends a row just as "\r" does, and the last line has only "f", so cell 3,3 keeps its
    // old text.
    EXPECT_EQ(grid.GetClip(), QStringLiteral("a\tb\rd\te\rf\t3,3"));
    // These two cells touch the selection on its left and below, and the paste must not reach
    // them.
    EXPECT_EQ(grid.GetTextMatrix(1, 1), QStringLiteral("1,1"));
    EXPECT_EQ(grid.GetTextMatrix(4, 2), QStringLiteral("4,2"));
}

TEST(FlexGridTest, MouseEventsReportTheCellAndButton)
{
    CMSHFlexGridCtrl grid;
    grid.resize(400, 300);
    Fill(grid, 6, 4);
    grid.show();
    // The grid has to be laid out before the test asks for cell and section positions, because the
    // clicks are aimed with them.
    QApplication::processEvents();

    int clicks = 0, doubleClicks = 0;
    short lastButton = 0;
    float lastX = -1;
    QObject::connect(&grid, &CMSHFlexGridCtrl::Click, [&] { ++clicks; });
    QObject::connect(&grid, &CMSHFlexGridCtrl::DblClick, [&] { ++doubleClicks; });
    QObject::connect(&grid, &CMSHFlexGridCtrl::MouseUp,
                     [&](short button, short, float x, float)
                     {
                         lastButton = button;
                         lastX = x;
                     });
    const auto send = [](QWidget* target, QEvent::Type type, QPoint pos, Qt::MouseButton button)
    {
        // In Qt, buttons() lists what is still held after the event, so a release carries NoButton
        // there while button() names the button let go.
        QMouseEvent event(type, pos, target->mapToGlobal(pos), button,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : button,
                          Qt::NoModifier);
        // sendEvent runs the handlers before it returns, so the counters can be checked on the
        // next line and the event can live on the stack.
        QApplication::sendEvent(target, &event);
    };
    QTableView* view = grid.View();
    // View index 2,1 is grid cell 3,2, as the first row and column are fixed. The checks below use
    // the grid's numbers.
    const QPoint cell = view->visualRect(view->model()->index(2, 1)).center();
    send(view->viewport(), QEvent::MouseButtonPress, cell, Qt::LeftButton);
    send(view->viewport(), QEvent::MouseButtonRelease, cell, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(lastButton, 1);
    EXPECT_EQ(grid.GetMouseRow(), 3);
    EXPECT_EQ(grid.GetMouseCol(), 2);
    EXPECT_EQ(grid.GetRow(), 3);
    EXPECT_EQ(grid.GetCol(), 2);
    // MouseUp gives x from the left edge of the whole grid, row-number column included, and in
    // twips. A point 150 pixels in, at 15 twips a pixel, is reported as 2250.
    const QPoint inGrid = view->viewport()->mapTo(&grid, cell);
    EXPECT_FLOAT_EQ(lastX, float(inGrid.x() * grid.TwipsPerPixelX()));

    // Qt delivers a double-click as press, release, double-click, release. The first release is a
    // click of its own and the last must not be, so clicks goes from 1 to 2 and not to 3.
    send(view->viewport(), QEvent::MouseButtonPress, cell, Qt::LeftButton);
    send(view->viewport(), QEvent::MouseButtonRelease, cell, Qt::LeftButton);
    send(view->viewport(), QEvent::MouseButtonDblClick, cell, Qt::LeftButton);
    send(view->viewport(), QEvent::MouseButtonRelease, cell, Qt::LeftButton);
    EXPECT_EQ(doubleClicks, 1);
    EXPECT_EQ(clicks, 2);

    // The right button raises MouseUp, reported as button 2, but no Click.
    send(view->viewport(), QEvent::MouseButtonPress, cell, Qt::RightButton);
    send(view->viewport(), QEvent::MouseButtonRelease, cell, Qt::RightButton);
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(lastButton, 2);

    // A header click lands on row 0 and, with big selection, selects the column.
    QHeaderView* header = view->horizontalHeader();
    // Section 2 of the header is grid column 3; the point lies 5 pixels inside it, off its left
    // border.
    const QPoint caption(header->sectionViewportPosition(2) + 5, header->height() / 2);
    send(header->viewport(), QEvent::MouseButtonPress, caption, Qt::LeftButton);
    send(header->viewport(), QEvent::MouseButtonRelease, caption, Qt::LeftButton);
    EXPECT_EQ(grid.GetMouseRow(), 0);
    EXPECT_EQ(grid.GetMouseCol(), 3);
    EXPECT_EQ(grid.GetCol(), 3);
    // The mouse is over row 0, yet the selection starts at the first scrollable row and runs to
    // the last: 1 to 5 in a grid of 6 rows.
    EXPECT_EQ(grid.GetRow(), 1);
    EXPECT_EQ(grid.GetRowSel(), 5);
}

// Guards both sets, since the hooks run on whichever thread makes or destroys an object.
std::mutex g_objectsLock;
std::set<QObject*> g_objectsMade;
// An address stays in this set even when a later object is made at the same place, so being in it
// outweighs being in g_objectsMade.
std::set<QObject*> g_objectsGone;

// Qt calls this from QObject's own constructor, when the derived parts do not exist yet. So it
// only stores the address, and the type is asked for later.
void NoteMade(QObject* object)
{
    std::lock_guard lock(g_objectsLock);
    g_objectsMade.insert(object);
}

// Called during QObject's destructor: the pointer is good only as an address to compare and must
// not be read.
void NoteGone(QObject* object)
{
    std::lock_guard lock(g_objectsLock);
    g_objectsGone.insert(object);
}

// A grid leaves no touch-pan gesture objects behind: Qt keeps those of a
// scroll area it was told to forget until the next event it looks at for
// gestures, then deletes all it kept at once (a window of thousands of
// grids left them to one long stop at the exit), and walks all it holds to
// forget one. The gestures its viewports were made with go at the next turn
// of the event loop, while the grid lives on without.
TEST(FlexGridTest, GridsGestureObjectsGoAtTheNextTurn)
{
    constexpr int kAddQObject = 3; // Qt's hook indexes, fixed since Qt 5.4
    constexpr int kRemoveQObject = 4;
    g_objectsMade.clear();
    g_objectsGone.clear();
    // The hooks serve the whole process. The old values are kept and put back at the end, so that
    // tools using them go on working and later tests do not fill the sets.
    const quintptr oldAdd = qtHookData[kAddQObject];
    const quintptr oldRemove = qtHookData[kRemoveQObject];
    qtHookData[kAddQObject] = reinterpret_cast<quintptr>(&NoteMade);
    qtHookData[kRemoveQObject] = reinterpret_cast<quintptr>(&NoteGone);
    std::vector<QObject*> gestures;
    {
        // The inner scope ends the grid while the hooks are still installed, so its destruction is
        // seen as well.
        CMSHFlexGridCtrl grid;
        grid.resize(400, 300);
        Fill(grid, 6, 4);
        {
            std::lock_guard lock(g_objectsLock);
            // The test for gone objects comes before qobject_cast, because the cast reads the
            // object and a destroyed one cannot be read.
            for (QObject* object : g_objectsMade)
                if (!g_objectsGone.count(object) && qobject_cast<QPanGesture*>(object))
                    gestures.push_back(object);
        }
        grid.show();
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        // Taken only after the events have run: NoteGone locks the same mutex, which is not
        // recursive, so holding it during processEvents would hang. Declared after the grid, the
        // lock is also released before the grid's destructor sets off more NoteGone calls.
        std::lock_guard lock(g_objectsLock);
        for (QObject* gesture : gestures)
            EXPECT_EQ(g_objectsGone.count(gesture), 1u) << "a gesture outlived the next turn";
    }
    qtHookData[kAddQObject] = oldAdd;
    qtHookData[kRemoveQObject] = oldRemove;
    // At least the three scroll areas of a grid (cells, column and row
    // headers; the view's own first column header was one more).
    EXPECT_GE(gestures.size(), 3u);
}

TEST(FlexGridTest, ScrollingMovesTopRowAndVisibility)
{
    CMSHFlexGridCtrl grid;
    grid.resize(300, 200);
    // 200 rows and 30 columns are far more than 300 by 200 pixels can show, so there is room to
    // scroll both ways.
    Fill(grid, 200, 30);
    grid.show();
    QApplication::processEvents();
    EXPECT_TRUE(grid.GetRowIsVisible(1));
    EXPECT_FALSE(grid.GetRowIsVisible(150));
    grid.SetTopRow(150);
    EXPECT_EQ(grid.GetTopRow(), 150);
    EXPECT_TRUE(grid.GetRowIsVisible(150));
    EXPECT_FALSE(grid.GetRowIsVisible(1));
    // Row 0 is the fixed caption row, which does not scroll, so it counts as visible wherever the
    // top row is.
    EXPECT_TRUE(grid.GetRowIsVisible(0));
    grid.SetLeftCol(20);
    EXPECT_EQ(grid.GetLeftCol(), 20);
    EXPECT_TRUE(grid.GetColIsVisible(20));
    EXPECT_FALSE(grid.GetColIsVisible(2));
}

} // namespace

TEST(FlexGridTest, ADoubleClickOnAHeaderBorderIsReportedAndSizesNothing)
{
    CMSHFlexGridCtrl grid;
    grid.resize(400, 300);
    Fill(grid, 4, 4);
    // The long text makes an unwanted fit to contents noticeable: if the double-click sized column
    // 2, its width could not stay as it was.
    grid.SetTextMatrix(1, 2, QStringLiteral("a text far wider than the column it sits in"));
    grid.show();
    QApplication::processEvents();
    int doubleClicks = 0;
    QObject::connect(&grid, &CMSHFlexGridCtrl::DblClick, [&] { ++doubleClicks; });

    QHeaderView* columns = grid.View()->horizontalHeader();
    QHeaderView* rows = grid.View()->verticalHeader();
    struct Border
    {
        const char* name;
        QHeaderView* header;
        QPoint pos;
        // The grid column and row whose sizes must not change. Header sections leave out the fixed
        // ones, so column section 1 is grid column 2 and row section 0 is grid row 1.
        long col;
        long row;
    };
    // Each point is the last pixel inside its section, where a header takes the mouse for a
    // resize: a section at 100 that is 100 wide gives 199. In the other direction it lies in the
    // middle of the header.
    const Border borders[] = {
        {"right border of column 2", columns,
         QPoint(columns->sectionViewportPosition(1) + columns->sectionSize(1) - 1,
                columns->height() / 2),
         2, 1},
        {"lower border of row 1", rows,
         QPoint(rows->width() / 2, rows->sectionViewportPosition(0) + rows->sectionSize(0) - 1), 2,
         1},
    };
    for (const Border& border : borders)
    {
        SCOPED_TRACE(border.name);
        const long width = grid.GetColWidth(border.col);
        const long height = grid.GetRowHeight(border.row);
        // The counter runs on over both borders, so each round compares with its own starting
        // value.
        const int before = doubleClicks;
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                        QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease})
        {
            QMouseEvent event(type, border.pos, border.header->viewport()->mapToGlobal(border.pos),
                              Qt::LeftButton,
                              type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                              Qt::NoModifier);
            QApplication::sendEvent(border.header->viewport(), &event);
        }
        EXPECT_EQ(doubleClicks, before + 1);
        EXPECT_EQ(grid.GetColWidth(border.col), width);
        EXPECT_EQ(grid.GetRowHeight(border.row), height);
    }
}
