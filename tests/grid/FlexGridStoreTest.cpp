// The flex-grid's cell storage as a fill uses it: whole rows written in
// order across the storage's 1024-row blocks, texts of every width and
// length, the grid cleared and filled again, and what the view is told when
// cells change, and what can be read while a worker holds the storage.
#include "platform/grid/MSHFlexGridCtrl.h"
#include "platform/grid/detail/CellStore.h"

#include <QApplication>
#include <QTableView>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <thread>
#include <vector>

namespace
{

// Texts of the shapes a result holds. The wide character at the end of a
// long Latin-1 run must turn the whole text wide; 4096 characters is where
// the storage stops encoding in one pass.
std::vector<QString> TextShapes()
{
    return {
        QString(),
        QStringLiteral("7"),
        QStringLiteral("customer 123456"),
        QStringLiteral("Gr\u00fc\u00dfe \u00ff"),
        QStringLiteral("\u65e5\u672c\u8a9e"),
        QStringLiteral("smile \U0001F600"),
        QString(300, QLatin1Char('l')) + QChar(u'\u20ac'),
        QChar(u'\u20ac') + QString(300, QLatin1Char('l')),
        QString(4095, QChar(u'\u00e9')) + QChar(u'\u0416'),
        QString(4096, QLatin1Char('b')),
        QString(4097, QChar(u'\u00e9')),
        QString(4096, QLatin1Char('w')) + QChar(u'\u0416'),
        QStringLiteral("tab\there\r\nline"),
    };
}

QString ShapedText(const std::vector<QString>& shapes, long row, long col)
{
    const QString& shape = shapes[std::size_t(row * 3 + col) % shapes.size()];
    // The row and column in front keep every cell's text its own.
    return shape.isEmpty() ? shape : QStringLiteral("%1.%2 ").arg(row).arg(col) + shape;
}

// Writes rows first..last whole, growing Rows ahead in the fetch's steps.
void FillRows(CMSHFlexGridCtrl& grid, long first, long last, const std::vector<QString>& shapes)
{
    long capacity = grid.GetRows();
    QStringList texts(grid.GetCols());
    for (long row = first; row <= last; ++row)
    {
        if (row >= capacity - 1)
        {
            capacity += 701;
            grid.SetRows(capacity);
        }
        for (long col = 0; col < grid.GetCols(); ++col)
            texts[col] = ShapedText(shapes, row, col);
        grid.SetRowTextMatrix(row, 0, texts);
    }
    grid.SetRows(last + 1);
}

void ExpectRows(const CMSHFlexGridCtrl& grid, long first, long last,
                const std::vector<QString>& shapes)
{
    for (long row = first; row <= last; ++row)
        for (long col = 0; col < grid.GetCols(); ++col)
        {
            SCOPED_TRACE(testing::Message() << "row " << row << ", col " << col);
            ASSERT_EQ(grid.GetTextMatrix(row, col), ShapedText(shapes, row, col));
        }
}

TEST(FlexGridStoreTest, RowsWrittenInOrderReadBackAcrossBlockEdges)
{
    const std::vector<QString> shapes = TextShapes();
    CMSHFlexGridCtrl grid;
    grid.SetCols(5);
    grid.SetRows(2);
    FillRows(grid, 1, 3100, shapes);
    EXPECT_EQ(grid.GetRows(), 3101);
    // Every row, so the rows on both sides of each block edge are read.
    ExpectRows(grid, 1, 3100, shapes);
}

TEST(FlexGridStoreTest, ClearedGridFillsAgainWithOnlyItsNewTexts)
{
    const std::vector<QString> shapes = TextShapes();
    const std::vector<QString> others = {QStringLiteral("other"), QString(),
                                         QStringLiteral("\u0416\u0416")};
    struct Case
    {
        const char* name;
        long keptRows; // Rows after the clear: the block edge, inside a block, only the caption
    };
    const Case cases[] = {{"at a block edge", 1024}, {"inside a block", 1500}, {"caption only", 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CMSHFlexGridCtrl grid;
        grid.SetCols(4);
        grid.SetRows(2);
        FillRows(grid, 1, 2500, shapes);
        grid.SetRows(c.keptRows);
        ExpectRows(grid, 1, c.keptRows - 1, shapes);
        // Regrown rows are empty until written, then hold only the new texts.
        grid.SetRows(3000);
        for (long row = c.keptRows; row < 3000; ++row)
            for (long col = 0; col < 4; ++col)
                ASSERT_EQ(grid.GetTextMatrix(row, col), QString()) << row << "," << col;
        FillRows(grid, c.keptRows, 2999, others);
        ExpectRows(grid, 1, c.keptRows - 1, shapes);
        ExpectRows(grid, c.keptRows, 2999, others);
    }
}

TEST(FlexGridStoreTest, TextsAfterAHugeTextKeepTheirOwnPlaces)
{
    // A text past the storage's 1 MB chunk size, in Latin-1 and in UTF-16,
    // followed by short texts in the same rows block.
    const QString hugeTexts[] = {QString(1'200'000, QChar(u'\u00e9')),
                                 QString(1'200'000, QChar(u'\u0416'))};
    for (const QString& huge : hugeTexts)
    {
        CMSHFlexGridCtrl grid;
        grid.SetCols(3);
        grid.SetRows(400);
        grid.SetTextMatrix(1, 1, huge);
        for (long row = 2; row < 400; ++row)
            grid.SetRowTextMatrix(row, 0,
                                  {QString::number(row), QStringLiteral("short %1").arg(row),
                                   QStringLiteral("\u00fc%1").arg(row)});
        EXPECT_EQ(grid.GetTextMatrix(1, 1), huge);
        for (long row = 2; row < 400; ++row)
        {
            ASSERT_EQ(grid.GetTextMatrix(row, 1), QStringLiteral("short %1").arg(row));
            ASSERT_EQ(grid.GetTextMatrix(row, 2), QStringLiteral("\u00fc%1").arg(row));
        }
    }
}

TEST(FlexGridStoreTest, CellsReadInAnyOrderAfterAnyWriteAreTheirOwn)
{
    // A row's cells lie one after another, and a read may walk on from the
    // cell read before it: every order of reads, with writes between them,
    // must still find each cell's current text.
    CMSHFlexGridCtrl grid;
    grid.SetCols(6);
    grid.SetRows(2100);
    const auto text = [](long row, long col, int version)
    {
        return version == 0 ? QStringLiteral("r%1c%2").arg(row).arg(col)
                            : QString(col * version, u'\u00e9') + QString::number(row);
    };
    for (long row = 1; row < 2100; ++row)
    {
        QStringList texts;
        for (long col = 0; col < 6; ++col)
            texts << text(row, col, 0);
        grid.SetRowTextMatrix(row, 0, texts);
    }
    struct Step
    {
        const char* name;
        std::function<void()> write; // before the reads; empty for none
        std::vector<std::pair<long, long>> reads;
        int version; // of the texts the row read holds by then
    };
    const long row = 1500;
    const Step steps[] = {
        {"left to right", {}, {{row, 0}, {row, 1}, {row, 2}, {row, 5}}, 0},
        {"right to left", {}, {{row, 5}, {row, 3}, {row, 0}}, 0},
        {"other rows between", {}, {{row, 2}, {1024, 4}, {row, 3}, {1023, 1}, {row, 4}}, 0},
        {"same row rewritten longer",
         [&]
         {
             QStringList texts;
             for (long col = 0; col < 6; ++col)
                 texts << text(row, col, 3);
             grid.SetRowTextMatrix(row, 0, texts);
         },
         {{row, 1}, {row, 2}, {row, 5}},
         3},
        {"same row rewritten shorter, read from where the last read stopped",
         [&]
         {
             QStringList texts;
             for (long col = 0; col < 6; ++col)
                 texts << text(row, col, 1);
             grid.SetRowTextMatrix(row, 0, texts);
         },
         {{row, 5}, {row, 0}, {row, 4}},
         1},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.name);
        // Reads the step's first cell, so the writes come after a read.
        (void)grid.GetTextMatrix(step.reads.front().first, step.reads.front().second);
        if (step.write)
            step.write();
        for (const auto& [r, c] : step.reads)
            EXPECT_EQ(grid.GetTextMatrix(r, c), text(r, c, r == row ? step.version : 0))
                << r << "," << c;
    }

    // Some cells of a row: the ones named change, the others stay.
    (void)grid.GetTextMatrix(row, 4);
    grid.SetRowTextMatrix(row, 2, {QStringLiteral("two"), QString()});
    grid.SetTextMatrix(row, 5, QStringLiteral("\u0416 five"));
    const QString expected[] = {text(row, 0, 1), text(row, 1, 1), QStringLiteral("two"),
                                QString(),       text(row, 4, 1), QStringLiteral("\u0416 five")};
    for (long col = 5; col >= 0; --col)
        EXPECT_EQ(grid.GetTextMatrix(row, col), expected[col]) << col;
}

TEST(FlexGridStoreTest, RowsAfterARowOfManyMidLengthTextsKeepTheirOwnPlaces)
{
    // Each text is short enough to be stored in one pass, so the room taken
    // for the row is twice what it uses: 300 Latin-1 texts of 4000
    // characters need 1.2 MB in room for 2.4 MB, past the 1 MB a row's
    // position can point into.
    constexpr long kCols = 300;
    CMSHFlexGridCtrl grid;
    grid.SetCols(kCols);
    grid.SetRows(40);
    const auto text = [](long row, long col)
    {
        return row == 1 ? QString::number(col) + QString(4000, QChar(u'\u00e9'))
                        : QStringLiteral("%1:%2").arg(row).arg(col);
    };
    for (long row = 1; row < 40; ++row)
    {
        QStringList texts;
        for (long col = 0; col < kCols; ++col)
            texts << text(row, col);
        grid.SetRowTextMatrix(row, 0, texts);
    }
    for (long row = 1; row < 40; ++row)
        for (long col = 0; col < kCols; col += 7)
            ASSERT_EQ(grid.GetTextMatrix(row, col), text(row, col)) << row << "," << col;
}

// What a model tells its views: changed cell ranges, changed header
// sections by orientation and inserted rows.
struct ModelSignals
{
    struct Range
    {
        int first;
        int last;
        int lastColumn = -1;
        bool operator==(const Range&) const = default;
    };
    std::vector<Range> data;
    std::vector<Range> horizontal;
    std::vector<Range> vertical;
    int inserted = 0;

    explicit ModelSignals(QAbstractItemModel* model)
    {
        QObject::connect(
            model, &QAbstractItemModel::dataChanged, &m_context,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                data.push_back({topLeft.row(), bottomRight.row(), bottomRight.column()});
            });
        QObject::connect(
            model, &QAbstractItemModel::headerDataChanged, &m_context,
            [this](Qt::Orientation orientation, int first, int last) {
                (orientation == Qt::Vertical ? vertical : horizontal).push_back({first, last});
            });
        QObject::connect(model, &QAbstractItemModel::rowsInserted, &m_context,
                         [this] { ++inserted; });
    }
    void Clear()
    {
        data.clear();
        horizontal.clear();
        vertical.clear();
        inserted = 0;
    }

private:
    // Ends the connections with the recorder.
    QObject m_context;
};

TEST(FlexGridStoreTest, ViewIsToldOfChangedRowsItShowsAndOnlyOfThem)
{
    CMSHFlexGridCtrl grid;
    grid.resize(400, 300);
    grid.show();
    grid.SetCols(4);
    grid.SetRows(101);
    for (long row = 1; row <= 100; ++row)
        grid.SetRowTextMatrix(
            row, 0,
            {QString::number(row), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    grid.Refresh();
    QAbstractItemModel* model = grid.View()->model();
    ASSERT_EQ(model->rowCount(), 100);
    ModelSignals told(model);

    // A shown cell: its row is repainted, its row number too.
    grid.SetTextMatrix(50, 0, QStringLiteral("fifty"));
    grid.SetTextMatrix(50, 2, QStringLiteral("changed"));
    grid.Refresh();
    using Range = ModelSignals::Range;
    EXPECT_EQ(told.data, (std::vector<Range>{{49, 49, model->columnCount() - 1}}));
    EXPECT_EQ(told.vertical, (std::vector<Range>{{49, 49}}));
    EXPECT_TRUE(told.horizontal.empty());
    EXPECT_EQ(model->headerData(49, Qt::Vertical, Qt::DisplayRole).toString(), u"fifty"_qs);
    EXPECT_EQ(model->data(model->index(49, 1), Qt::DisplayRole).toString(), u"changed"_qs);

    // Rows added by a fill are inserted, not announced as changed: a header
    // told of every row walks all of them at each update.
    told.Clear();
    grid.SetRows(5001);
    for (long row = 101; row <= 5000; ++row)
        grid.SetRowTextMatrix(
            row, 0,
            {QString::number(row), QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")});
    grid.Refresh();
    EXPECT_EQ(model->rowCount(), 5000);
    EXPECT_GT(told.inserted, 0);
    EXPECT_TRUE(told.data.empty());
    EXPECT_TRUE(told.vertical.empty());
    EXPECT_EQ(model->data(model->index(4999, 2), Qt::DisplayRole).toString(), u"z"_qs);

    // The caption row is the column header.
    told.Clear();
    grid.SetTextMatrix(0, 2, QStringLiteral("caption"));
    grid.Refresh();
    EXPECT_EQ(told.horizontal, (std::vector<Range>{{0, model->columnCount() - 1}}));
    EXPECT_TRUE(told.vertical.empty());
    EXPECT_EQ(model->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), u"caption"_qs);
}

} // namespace

TEST(FlexGridStoreTest, ViewReadsAChangeMadeOnItsThreadAtOnceAndAWorkersAfterTheSync)
{
    CMSHFlexGridCtrl grid;
    grid.resize(400, 300);
    grid.show();
    grid.SetCols(4);
    grid.SetRows(31);
    for (long row = 1; row <= 30; ++row)
        grid.SetRowTextMatrix(row, 0,
                              {QString::number(row), QStringLiteral("a%1").arg(row),
                               QStringLiteral("b%1").arg(row), QStringLiteral("c%1").arg(row)});
    grid.Refresh();
    QAbstractItemModel* model = grid.View()->model();
    const auto shown = [&](long row, long col, int role = Qt::DisplayRole)
    { return model->data(model->index(int(row - 1), int(col - 1)), role); };
    const auto rightAligned = [&](long row, long col) {
        return (shown(row, col, Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight) !=
               0;
    };

    // Each change is made right after the view read the row it changes, and
    // read back before the event loop turns again.
    struct Case
    {
        const char* name;
        std::function<void()> change;
        long row;
        long col;
        QString expected;
    };
    const Case cases[] = {
        {"one cell", [&] { grid.SetTextMatrix(5, 2, QStringLiteral("new")); }, 5, 2, u"new"_qs},
        {"a row from a column on",
         [&] {
             grid.SetRowTextMatrix(6, 2, {QStringLiteral("x"), QStringLiteral("y")});
         },
         6, 3, u"y"_qs},
        {"a number, aligned right at once", [&] { grid.SetTextMatrix(7, 1, u"12.5"_qs); }, 7, 1,
         u"12.5"_qs},
        {"the rows reordered",
         [&]
         {
             std::vector<long> order;
             for (long row = 30; row >= 1; --row)
                 order.push_back(row);
             grid.ReorderRows(1, order);
         },
         1, 3, u"c30"_qs},
        {"the grid cut and grown again",
         [&]
         {
             grid.SetRows(3);
             grid.SetRows(31);
         },
         8, 1, QString()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (long col = 1; col < 4; ++col)
            (void)shown(c.row, col);
        (void)shown(c.row, c.col, Qt::TextAlignmentRole);
        c.change();
        EXPECT_EQ(shown(c.row, c.col).toString(), c.expected);
        EXPECT_EQ(rightAligned(c.row, c.col), c.expected == u"12.5");
    }

    // A worker's change shows once the grid has synced with the store.
    QApplication::processEvents();
    (void)shown(2, 1);
    std::thread([&] { grid.SetTextMatrix(2, 1, QStringLiteral("from the worker")); }).join();
    grid.Refresh();
    EXPECT_EQ(shown(2, 1).toString(), u"from the worker"_qs);
}

TEST(FlexGridStoreTest, RewrittenAndClearedRowsKeepTheirTextsAndGiveMemoryBack)
{
    // Rows written in order, then rewritten again and again with texts of
    // other lengths (the old records become dead room, blocks are packed
    // anew), then cleared: every text stays its own, the storage stays
    // within three times its text, and a cleared grid holds almost nothing.
    constexpr long kRows = 20000;
    constexpr long kCols = 4;
    CMSHFlexGridCtrl grid;
    grid.SetCols(kCols);
    grid.SetRows(kRows + 1);
    const auto text = [](long row, long col, int pass)
    {
        const QString body = QStringLiteral("%1.%2.%3 ").arg(row).arg(col).arg(pass);
        return pass % 2 ? body + QString(int((row + col) % 40), QChar(u'\u0416'))
                        : body + QString(int((row * col) % 25), QLatin1Char('z'));
    };
    std::vector<int> lastPass(kRows + 1, 0);
    for (int pass = 0; pass < 6; ++pass)
    {
        // The later passes rewrite every third row, from the end backwards.
        const long step = pass == 0 ? 1 : -3;
        for (long row = pass == 0 ? 1 : kRows - pass % 3; row >= 1 && row <= kRows; row += step)
        {
            QStringList texts;
            for (long col = 0; col < kCols; ++col)
                texts << text(row, col, pass);
            grid.SetRowTextMatrix(row, 0, texts);
            lastPass[std::size_t(row)] = pass;
        }
        std::size_t textBytes = 0;
        for (long row = 1; row <= kRows; ++row)
            for (long col = 0; col < kCols; ++col)
            {
                const int last = lastPass[std::size_t(row)];
                const QString expected = text(row, col, last);
                textBytes += std::size_t(expected.size()) * (last % 2 ? 2 : 1);
                ASSERT_EQ(grid.GetTextMatrix(row, col), expected)
                    << "pass " << pass << ", row " << row << ", col " << col;
            }
        EXPECT_LE(grid.MemoryBytes(), 3 * textBytes) << "pass " << pass;
    }
    grid.SetRows(1);
    EXPECT_LT(grid.MemoryBytes(), std::size_t(64 * 1024));
    grid.SetRows(3);
    grid.SetRowTextMatrix(2, 0, {u"a"_qs, u"b"_qs, u"c"_qs, u"d"_qs});
    EXPECT_EQ(grid.GetTextMatrix(2, 3), u"d"_qs);
    EXPECT_EQ(grid.GetTextMatrix(1, 3), QString());
}

TEST(FlexGridStoreTest, TheRowCountReadsWhileAWriterHoldsTheStore)
{
    grid::detail::CellStore store;
    store.SetCols(2);
    store.SetRows(10);
    // The change callback runs with the store held: this one keeps it held
    // until the test lets it go, as a worker moving a million rows does.
    std::promise<void> inside;
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    store.SetChangeCallback(
        [&]
        {
            inside.set_value();
            released.wait();
        });
    std::thread writer([&] { store.SetText(1, 1, QStringLiteral("x")); });
    ASSERT_EQ(inside.get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);

    std::future<long> rows = std::async(std::launch::async, [&] { return store.Rows(); });
    const bool bAnswered = rows.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    release.set_value();
    writer.join();
    store.SetChangeCallback({});
    EXPECT_TRUE(bAnswered);
    EXPECT_EQ(rows.get(), 10);
}
