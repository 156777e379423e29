// Exports and copies of a grid that a worker thread is still filling. The
// worker does what a grid fetch does for each row: it keeps the whole text
// of a long value first, then writes the row (the long cell showing only its
// key) through the control's any-thread members; before the rows it records
// the grid's column facts. Meanwhile this thread writes the grid as an HTML
// table and as delimited text and builds the text copy, as the results pane
// does. Every export must carry each long value whole (never the key), and
// once the worker has ended, the export must be the rows it wrote.
//
// scripts/sanitize -m fill-export runs this test under ThreadSanitizer, which
// fails it on any access to the grid's facts that is not ordered by a lock.
#include "results/AtomicFileWriter.h"
#include "results/DelimitedTextWriter.h"
#include "results/GridClipboard.h"
#include "results/GridExportCells.h"
#include "results/HtmlTableWriter.h"
#include "results/LongCellText.h"
#include "results/MSHFlexGrid.h"
#include "results/ResultView.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

namespace
{
constexpr long kRows = 300;
constexpr long kCols = 3; // the row numbers, a text column and a binary column
constexpr long kChunk = 30;

// Row r's cells as the grid shows them (a long cell shows its key) and as an
// export writes them.
struct FilledRow
{
    QStringList shown;
    QStringList written;
    QString longKey;
    QString longText;
};

FilledRow RowOf(long row)
{
    FilledRow filled;
    const QString number = QString::number(row);
    QString text = QStringLiteral("text %1").arg(row);
    QString written = text;
    // Every seventh row holds a long value, different in each row.
    if (row % 7 == 0)
    {
        filled.longKey = QStringLiteral("key-%1").arg(row);
        filled.longText = QString(2000 + row, QLatin1Char('a' + static_cast<char>(row % 26)));
        text = kLongTextPrefix + filled.longKey;
        written = filled.longText;
    }
    const QString bytes = QStringLiteral("b%1").arg(row);
    filled.shown = {number, text, bytes};
    filled.written = {written,
                      QStringLiteral("0x") + QString::fromLatin1(bytes.toUtf8().toHex().toUpper())};
    return filled;
}

class GridFillExportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        grid = new CMSHFlexGrid(&view);
        view.AddGrid(grid);
        view.m_pGrid = grid;
        CMSHFlexGridCtrl* control = grid->GetControl();
        control->SetCols(kCols);
        control->SetFixedCols(1);
        control->SetRows(kRows + 1);
        control->SetFixedRows(1);
        control->SetRowTextMatrix(0, 1, {QStringLiteral("t"), QStringLiteral("b")});
    }

    // The worker's part: the column facts, then each row's long text and
    // row. It goes on by chunks, each once this thread has begun another
    // export, so the two overlap. The pacing counter is a relaxed atomic: it
    // orders nothing, so the worker's later writes are ordered after this
    // thread's reads only by the locks under test.
    void Fill()
    {
        GridColumnKinds kinds;
        kinds.binaries = {2};
        grid->Facts().SetColumnKinds(std::move(kinds));
        CMSHFlexGridCtrl* control = grid->GetControl();
        for (long row = 1; row <= kRows; ++row)
        {
            if (row % kChunk == 1)
            {
                const long wanted = exportsBegun.load(std::memory_order_relaxed) + 1;
                while (exportsBegun.load(std::memory_order_relaxed) < wanted)
                    std::this_thread::yield();
            }
            const FilledRow filled = RowOf(row);
            if (!filled.longKey.isEmpty())
                grid->Facts().KeepLongText(filled.longKey, filled.longText);
            control->SetRowTextMatrix(row, 0, filled.shown);
            rowsWritten.store(row, std::memory_order_release);
        }
    }

    // The grid's rows 1..nRows as the exports write them, one line a row.
    static QStringList ExpectedLines(long nRows, const QString& separator)
    {
        QStringList lines;
        for (long row = 1; row <= nRows; ++row)
            lines << RowOf(row).written.join(separator);
        return lines;
    }

    QString ExportDelimited()
    {
        const QString path = folder.filePath(QStringLiteral("fill.csv"));
        CAtomicFileWriter file(path);
        file.Open();
        ExportGridToCsv(view, file, QString(), QStringLiteral(","), FALSE, FALSE, FALSE);
        QFile written(path);
        return written.open(QIODevice::ReadOnly) ? QString::fromUtf8(written.readAll()) : QString();
    }

    QString CopyText()
    {
        CGridExportCells cells(view);
        const GridRange range{1, kRows, 1, kCols - 1};
        return BuildGridCopyText(
            GridCopyMode::Data, range,
            [&cells](long row, long col) { return cells.Cell(row, col); }, QString(), QString());
    }

    QTemporaryDir folder;
    CResultView view{nullptr, nullptr, nullptr};
    CMSHFlexGrid* grid = nullptr;
    std::atomic<long> rowsWritten = 0;
    std::atomic<long> exportsBegun = 0;
};

TEST_F(GridFillExportTest, ExportsAndCopiesDuringTheFillCarryEveryLongValueWhole)
{
    std::vector<QString> exports;
    std::vector<long> rowsBefore;
    std::thread worker([this] { Fill(); });
    long seenBefore = 0;
    // Export until the worker has written its last row, then once more.
    while (seenBefore < kRows)
    {
        seenBefore = rowsWritten.load(std::memory_order_acquire);
        rowsBefore.push_back(seenBefore);
        exportsBegun.fetch_add(1, std::memory_order_relaxed);
        int nNotHeld = 0;
        exports.push_back(ExportGridToHtmlTable(view, false, nullptr, &nNotHeld));
        exports.push_back(ExportDelimited());
        exports.push_back(CopyText());
    }
    worker.join();
    ASSERT_GE(exports.size(), 3U);
    for (const QString& text : exports)
        ASSERT_FALSE(text.contains(kLongTextPrefix)) << "a long value went out as its key";

    // The rows the worker had written before an export began are in it whole.
    const QStringList expected = ExpectedLines(kRows, QStringLiteral(","));
    for (std::size_t i = 0; i < rowsBefore.size(); ++i)
    {
        const QStringList lines = exports[3 * i + 1].split(QStringLiteral("\r\n"));
        ASSERT_EQ(lines.size(), kRows);
        for (long row = 0; row < rowsBefore[i]; ++row)
            ASSERT_EQ(lines[row], expected[row]) << "export " << i << ", row " << row + 1;
    }
    const QString lastDelimited = exports[exports.size() - 2];
    EXPECT_EQ(lastDelimited, expected.join(QStringLiteral("\r\n")));
    EXPECT_EQ(exports.back(),
              ExpectedLines(kRows, QStringLiteral("\t")).join(QStringLiteral("\r\n")));
    const QString& lastHtml = exports[exports.size() - 3];
    for (long row = 7; row <= kRows; row += 7)
        EXPECT_TRUE(lastHtml.contains(RowOf(row).longText)) << "row " << row;
}
} // namespace
