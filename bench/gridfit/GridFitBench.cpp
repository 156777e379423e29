// Size to Fit benchmark: Grid > Size to Fit > All Columns on a results
// grid of 1,000,000 x 10 cells (--rows, --cols) filled as a fetch fills it
// (numbers, words of mixed case with some accented letters, timestamps),
// chosen from the grid menu as the user chooses it, with the event loop's
// p99 and max beside their goals (p99 < 50 ms, max < 500 ms). Beside it,
// the floor: QFontMetrics::horizontalAdvance over the distinct texts of
// the grid in the grid's font, on the window's thread (the least a
// measurement of every text costs), and the process's memory before and
// after.
//
// Usage: bench_gridfit [--rows N] [--cols N]
#include "bench/GridWindowBench.h"

#include <QFontMetrics>
#include <QSet>

#include <cstdio>
#include <random>

namespace
{
QString Cell(long row, long col)
{
    static const char* const kWords[] = {"alpha",   "Bravo", "charlie",    "Delta", "\u00e9cho",
                                         "Foxtrot", "golf",  "H\u00f4tel", "india", "Juliett"};
    const std::uint64_t mixed = std::uint64_t(row) * 2654435761u + std::uint64_t(col) * 40503u;
    switch (col % 3)
    {
    case 0:
        return QString::number(std::int64_t(mixed % 2000000000) - 1000000000);
    case 1:
        return QString::fromUtf8(kWords[mixed % 10]) + QLatin1Char(' ') +
               QString::fromUtf8(kWords[(mixed / 10) % 10]) + QLatin1Char(' ') +
               QString::number(mixed % 100000);
    default:
        return QDateTime::fromSecsSinceEpoch(qint64(mixed % (60LL * 365 * 86400)), Qt::UTC)
            .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
}
} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir settings;
    bench::UseSettingsFolder(settings.path());
    QApplication app(argc, argv);
    long rows = 1000000;
    long cols = 10;
    if (!bench::ReadGridSize(app.arguments(), "bench_gridfit", rows, cols))
        return 2;
    bench::QueryWindowHost host;
    bench::GridWindow grid(host, rows, cols, &Cell);
    std::printf("bench_gridfit: %ld rows x %ld columns\n", rows, cols);

    // The floor: every distinct text measured once, in the grid's font.
    QSet<QString> distinct;
    for (long col = 1; col <= cols; ++col)
        for (const QString& text : grid.Control()->GetColTexts(col, 0, rows))
            distinct.insert(text);
    const QFontMetrics metrics(grid.Control()->GetFont());
    QElapsedTimer timer;
    timer.start();
    int widest = 0;
    for (const QString& text : distinct)
        widest = std::max(widest, metrics.horizontalAdvance(text));
    const double floor = double(timer.nsecsElapsed()) / 1e9;
    std::printf("%-28s %8.3f s  (%lld distinct texts, widest %d px)\n",
                "floor: QFontMetrics, distinct", floor, qlonglong(distinct.size()), widest);
    distinct = QSet<QString>();

    const double before = bench::ResidentMb();
    const double seconds =
        bench::Probed("Size to Fit > All Columns", [&] { grid.Choose(ID_SIZE_ALL_COLUMNS); });
    std::printf("Size to Fit / floor: %.2f\n", floor > 0 ? seconds / floor : 0.0);
    std::printf("memory: %.0f MB before, %.0f MB after, peak %.0f MB\n", before,
                bench::ResidentMb(), bench::PeakMb());
    for (long col = 0; col <= cols; ++col)
        std::printf("  column %ld: %ld twips\n", col, grid.Control()->GetColWidth(col));
    return 0;
}
