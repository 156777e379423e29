// Find in Grid benchmark: F3 on a results grid of 1,000,000 x 10 cells
// (--rows, --cols) searching for a text no cell holds, so the search goes
// round every cell and ends with its message, with the event loop's p99
// and max beside their goals (p99 < 50 ms, max < 500 ms). Beside it, the
// floor: every cell read from the grid a column at a time and compared
// with the text without regard to case, on one thread.
//
// Usage: bench_gridfind [--rows N] [--cols N]
#include "bench/GridWindowBench.h"
#include "tests/support/KeyPress.h"

#include <cstdio>

namespace
{
QString Cell(long row, long col)
{
    const std::uint64_t mixed = std::uint64_t(row) * 2654435761u + std::uint64_t(col) * 40503u;
    return col % 2 ? QString::number(mixed % 1000000000)
                   : QStringLiteral("Value %1 of row %2").arg(mixed % 9973).arg(row);
}
} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir settings;
    bench::UseSettingsFolder(settings.path());
    QApplication app(argc, argv);
    long rows = 1000000;
    long cols = 10;
    if (!bench::ReadGridSize(app.arguments(), "bench_gridfind", rows, cols))
        return 2;
    bench::QueryWindowHost host;
    bench::GridWindow grid(host, rows, cols, &Cell);
    std::printf("bench_gridfind: %ld rows x %ld columns\n", rows, cols);
    const QString absent = QStringLiteral("no such value");

    QElapsedTimer timer;
    timer.start();
    long matches = 0;
    for (long col = 1; col <= cols; ++col)
        for (long first = 1; first <= rows; first += 65536)
            for (const QString& text :
                 grid.Control()->GetColTexts(col, first, std::min(first + 65535, rows)))
                matches += text.contains(absent, Qt::CaseInsensitive) ? 1 : 0;
    const double floor = double(timer.nsecsElapsed()) / 1e9;
    std::printf("%-28s %8.3f s  (%ld matches)\n", "floor: read and compare", floor, matches);

    host.Frame()->SetGridFindSettings(GridFindSettings{absent});
    grid.Control()->SetRow(1);
    grid.Control()->SetCol(1);
    QTableView* view = grid.Control()->View();
    view->setFocus();
    QApplication::processEvents();
    const double before = bench::ResidentMb();
    const double seconds = bench::Probed("Find Next (F3), text absent",
                                         [&] { testsupport::PressKey(view, Qt::Key_F3, {}); });
    std::printf("Find / floor: %.2f\n", floor > 0 ? seconds / floor : 0.0);
    std::printf("memory: %.0f MB before, %.0f MB after, peak %.0f MB\n", before,
                bench::ResidentMb(), bench::PeakMb());
    return 0;
}
