// Grid > Size to Fit and the double click on a caption's border: each
// column takes 95 % of its widest text as the grid's font measures it,
// short texts and captions with room to spare, no text wider than 90 % of
// the screen, and the row numbers as wide as their largest number.
#include "tests/results/GridMouseEvents.h"
#include "results/LongCellText.h"
#include "tests/results/ResultWindowFixture.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QHeaderView>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QStyleOptionViewItem>
#include <QtMath>

#include <functional>
#include <map>
#include <ostream>

namespace
{
using resultstest::ResultSet;
using testsupport::SettleEvents;

const QString kUnicode =
    QStringLiteral("\u03a9\u03bc\u03ad\u03b3\u03b1 \u6771\u4eac\u90fd\u306e\u6f22\u5b57");
// Every column's narrow starting width, so a sized one shows.
constexpr long kNarrowTwips = 300;

class GridSizeToFitTest : public resultstest::ResultWindowTest
{
protected:
    // The width in twips a column takes for its widest measured text, as
    // the grid keeps it (whole pixels), and never less than what column col
    // needs to paint its texts whole (none for col -1).
    long FittedTwips(const QString& widest, long col = -1) const
    {
        const long perPixel = Control()->TwipsPerPixelX();
        const int pixels =
            std::min(QFontMetrics(Control()->GetFont()).horizontalAdvance(widest), CapPixels());
        const long measured = static_cast<long>(perPixel * (pixels * 0.95));
        const long needed = col < 0 ? 0 : perPixel * std::min(NeededPixels(col), CapPixels());
        return std::max(measured, needed) / perPixel * perPixel;
    }

    // What the view needs to paint the text of a data cell whole: its
    // delegate's size for it and the grid line.
    int CellNeed(long row, long col) const
    {
        QTableView* view = Control()->View();
        QStyleOptionViewItem option;
        option.initFrom(view);
        option.widget = view;
        option.font = view->font();
        option.fontMetrics = QFontMetrics(view->font());
        option.textElideMode = view->textElideMode();
        const QModelIndex index = view->model()->index(int(row - 1), int(col - 1));
        return view->itemDelegate()->sizeHint(option, index).width() + (view->showGrid() ? 1 : 0);
    }

    // The header's label of column col at width pixels, as the style lays
    // it out with the sort mark beside it.
    QRect CaptionLabel(long col, int pixels) const
    {
        QHeaderView* header = Control()->View()->horizontalHeader();
        QStyleOptionHeader option;
        option.initFrom(header);
        option.state |= QStyle::State_Horizontal | QStyle::State_Raised;
        option.orientation = Qt::Horizontal;
        option.section = int(col - 1);
        option.rect = QRect(0, 0, pixels, std::max(header->height(), header->sizeHint().height()));
        option.sortIndicator = QStyleOptionHeader::SortDown;
        return header->style()->subElementRect(QStyle::SE_HeaderLabel, &option, header);
    }

    // The least width at which the caption of col shows whole with the
    // sort mark beside it: its label holds the text, and the header's own
    // margins and mark leave it room.
    int CaptionNeed(long col) const
    {
        QHeaderView* header = Control()->View()->horizontalHeader();
        const int text = qCeil(
            QFontMetricsF(header->font()).horizontalAdvance(Control()->GetTextMatrix(0, col)));
        const int margins =
            2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) +
            header->style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, header);
        int pixels = text + margins;
        while (CaptionLabel(col, pixels).width() < text)
            ++pixels;
        return pixels;
    }

    int NeededPixels(long col) const
    {
        if (col == 0)
            return 0;
        int pixels = CaptionNeed(col);
        for (long row = 1; row < Control()->GetRows(); ++row)
            pixels = std::max(pixels, CellNeed(row, col));
        return pixels;
    }
    int CapPixels() const
    {
        return static_cast<int>(0.9 * Control()->screen()->geometry().width());
    }
    void NarrowAllColumns()
    {
        for (long col = 0; col < Control()->GetCols(); ++col)
            Control()->SetColWidth(col, kNarrowTwips);
        SettleEvents();
    }
    std::map<long, long> Widths() const
    {
        std::map<long, long> widths;
        for (long col = 0; col < Control()->GetCols(); ++col)
            widths[col] = Control()->GetColWidth(col);
        return widths;
    }
};

TEST_F(GridSizeToFitTest, AllColumnsTakeTheirWidestTextInTheGridFont)
{
    const QString key = QStringLiteral("KEY0123456789abcdef");
    ASSERT_NO_FATAL_FAILURE(ShowGrid(
        ResultSet{{"id", "q", "u", "nullable", "a_long_column_caption", "doc"},
                  {{"1", "123456", kUnicode, "", "1", kLongTextPrefix + key},
                   {"1000000000000", "12", "x", "", "2", "x"}}},
        key, QString(5000, QLatin1Char('w'))));
    NarrowAllColumns();
    ASSERT_TRUE(ChooseFromMenu(ID_SIZE_ALL_COLUMNS));
    // The text that decides each column, with the room a short text (one
    // character) or a caption (two) keeps.
    const std::map<long, QString> widest = {
        {0, "XXX"},                     // two rows: at least three digits' room
        {1, "1000000000000"},           // a long number beats its caption
        {2, "123456x"},                 // six characters are short
        {3, kUnicode},                  // measured as the font draws it
        {4, "nullablexx"},              // empty values: the caption decides
        {5, "a_long_column_captionxx"}, // a caption wider than its data
        {6, "(double-click to view the contents)"}, // a long cell as shown, not its key
    };
    for (const auto& [col, text] : widest)
    {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(Control()->GetColWidth(col), FittedTwips(text, col));
    }
    EXPECT_EQ(Control()->GetLeftCol(), 1);
}

TEST_F(GridSizeToFitTest, FittedColumnsShowTheirValuesAndCaptionsWhole)
{
    ASSERT_NO_FATAL_FAILURE(
        ShowGrid(ResultSet{{"i", "created", "place", "a caption wider than its data"},
                           {{"-2147483648", "2024-01-31 23:59:59", "\u00c5lesund Marina", "1"},
                            {"2147483647", "1999-12-31 00:00:00", "Oslo", "22"},
                            {"0", "", "T\u00f8nsberg", ""}}},
                 QString(), QString()));
    for (const UINT nID : {ID_SIZE_ALL_COLUMNS, ID_SIZE_SELECTED_COLUMNS})
    {
        SCOPED_TRACE(nID == ID_SIZE_ALL_COLUMNS ? "All Columns" : "Selected Column(s)");
        NarrowAllColumns();
        Select(1, 1, 1, 4);
        ASSERT_TRUE(ChooseFromMenu(nID));
        const QTableView* view = Control()->View();
        for (long col = 1; col <= 4; ++col)
        {
            SCOPED_TRACE(Control()->GetTextMatrix(0, col).toStdString());
            const int pixels = view->columnWidth(int(col - 1));
            for (long row = 1; row < Control()->GetRows(); ++row)
                EXPECT_GE(pixels, CellNeed(row, col))
                    << Control()->GetTextMatrix(row, col).toStdString() << " is cut";
            // The caption keeps room for the sort mark a sort draws beside it.
            EXPECT_GE(CaptionLabel(col, pixels).width(),
                      qCeil(QFontMetricsF(view->horizontalHeader()->font())
                                .horizontalAdvance(Control()->GetTextMatrix(0, col))));
            EXPECT_GE(pixels, CaptionNeed(col));
        }
    }
}

TEST_F(GridSizeToFitTest, SelectedColumnsSizeTheirRangeDraggedEitherWay)
{
    ASSERT_NO_FATAL_FAILURE(ShowGrid(
        ResultSet{{"a", "b", "c", "d"}, {{"first text", "second text", "third text", "fourth"}}},
        QString(), QString()));
    struct Case
    {
        const char* name;
        long col, colSel;
    };
    for (const Case& c : {Case{"left to right", 2, 3}, Case{"right to left", 3, 2}})
    {
        SCOPED_TRACE(c.name);
        NarrowAllColumns();
        Select(1, c.col, 1, c.colSel);
        ASSERT_TRUE(ChooseFromMenu(ID_SIZE_SELECTED_COLUMNS));
        EXPECT_EQ(Control()->GetColWidth(1), kNarrowTwips);
        EXPECT_EQ(Control()->GetColWidth(2), FittedTwips("second text", 2));
        EXPECT_EQ(Control()->GetColWidth(3), FittedTwips("third text", 3));
        EXPECT_EQ(Control()->GetColWidth(4), kNarrowTwips);
    }
}

TEST_F(GridSizeToFitTest, ATextWiderThanNineTenthsOfTheScreenCapsItsColumn)
{
    const QString wide(3000, u'W');
    // Columns enough after the wide one that the grid can scroll it to the left.
    ResultSet set{{"a", "b", "c", "wide"}, {{"1", "2", "3", "short"}, {"1", "2", "3", wide}}};
    for (int i = 0; i < 60; ++i)
    {
        set.captions << QStringLiteral("e%1").arg(i);
        for (QStringList& row : set.rows)
            row << QString();
    }
    ASSERT_NO_FATAL_FAILURE(ShowGrid(set, QString(), QString()));
    ASSERT_GT(QFontMetrics(Control()->GetFont()).horizontalAdvance(wide), CapPixels());
    struct Case
    {
        const char* name;
        UINT nID;
        long leftCol; // Selected Column(s) brings the capped column to the left; All never scrolls
    };
    const Case cases[] = {{"Selected Column(s)", ID_SIZE_SELECTED_COLUMNS, 4},
                          {"All Columns", ID_SIZE_ALL_COLUMNS, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NarrowAllColumns();
        Control()->SetLeftCol(1);
        Select(1, 4, 1, 4);
        ASSERT_TRUE(ChooseFromMenu(c.nID));
        EXPECT_EQ(Control()->GetColWidth(4), FittedTwips(wide, 4));
        EXPECT_EQ(Control()->GetLeftCol(), c.leftCol);
    }
}

struct RowNumberCase
{
    int nDataRows;
    const char* measured; // an X for each digit of the largest row number, at least three
};

void PrintTo(const RowNumberCase& c, std::ostream* os)
{
    *os << c.nDataRows << " data rows";
}

class GridRowNumberFitTest : public GridSizeToFitTest,
                             public ::testing::WithParamInterface<RowNumberCase>
{
};

TEST_P(GridRowNumberFitTest, RowNumberColumnFitsItsLargestRowNumber)
{
    ResultSet set{{"n"}, {}};
    for (int i = 0; i < GetParam().nDataRows; ++i)
        set.rows.push_back({QString::number(i)});
    ASSERT_NO_FATAL_FAILURE(ShowGrid(set, QString(), QString()));
    ASSERT_EQ(Control()->GetRows(), GetParam().nDataRows + 1);
    NarrowAllColumns();
    Control()->SetColWidth(0, 3000);
    ASSERT_TRUE(ChooseFromMenu(ID_SIZE_ROW_NUMBER_COLUMN));
    // Never narrower than the row numbers need: as many of the widest
    // digit as the largest has, and the row header's margins.
    const QFont font = Control()->GetFont();
    qreal widestDigit = 0;
    for (const QChar digit : QStringLiteral("0123456789"))
        widestDigit = std::max(widestDigit, QFontMetricsF(font).horizontalAdvance(QString(digit)));
    const QHeaderView* rowHeader = Control()->View()->verticalHeader();
    QStyleOptionHeader option;
    option.initFrom(rowHeader);
    option.orientation = Qt::Vertical;
    option.rect = QRect(0, 0, 1000, rowHeader->defaultSectionSize());
    const int room = std::max(
        1000 -
            rowHeader->style()->subElementRect(QStyle::SE_HeaderLabel, &option, rowHeader).width(),
        2 * rowHeader->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, rowHeader));
    const int digits = int(QString::number(GetParam().nDataRows).size());
    const long needed = Control()->TwipsPerPixelX() * (qCeil(widestDigit * digits) + room);
    EXPECT_EQ(Control()->GetColWidth(0),
              std::max(FittedTwips(QString::fromLatin1(GetParam().measured)), needed));
    EXPECT_EQ(Control()->GetColWidth(1), kNarrowTwips);
}

INSTANTIATE_TEST_SUITE_P(DataRows, GridRowNumberFitTest,
                         ::testing::Values(RowNumberCase{9, "XXX"}, RowNumberCase{12345, "XXXXX"}));

TEST_F(GridSizeToFitTest, DoubleClickOnACaptionBorderSizesThatColumn)
{
    ASSERT_NO_FATAL_FAILURE(ShowGrid(
        ResultSet{{"a", "b", "c", "d"}, {{"first text", "second text", "third text", "fourth"}}},
        QString(), QString()));
    QTableView* view = Control()->View();
    QWidget* captions = view->horizontalHeader()->viewport();
    struct Case
    {
        const char* name;
        std::function<QPoint()> point;
        long sized; // -1: none
        QString widest;
    };
    const Case cases[] = {
        {"border between columns 3 and 4", [&] { return resultstest::CaptionBorderPoint(view, 2); },
         3, "third text"},
        {"the caption's text, away from its borders",
         [&] { return resultstest::CaptionPoint(view, 2); }, -1, QString()},
        {"left border of column 1", [&] { return QPoint(1, captions->height() / 2); }, 0, "XXX"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NarrowAllColumns();
        Control()->SetColWidth(0, 3000);
        SettleEvents();
        std::map<long, long> expected = Widths();
        if (c.sized >= 0)
            expected[c.sized] = FittedTwips(c.widest, c.sized);
        resultstest::DoubleClick(captions, c.point());
        EXPECT_EQ(Widths(), expected);
    }
}

} // namespace
