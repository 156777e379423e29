// Grid sort benchmark: a flex-grid of 1,000,000 rows (--rows) holding a
// numeric, a text and a date column in a shuffled order is sorted by each
// column the way the results pane sorts it (the column's texts read from
// the grid at once, its kind found, the order computed, the grid's rows
// moved), beside GNU sort ordering the same column exported as text, one
// value a line: `sort -n` for the numbers, `sort -f` for the texts (the
// grid's text sort ignores case), `sort` for the ISO dates, under LC_ALL=C
// (the grid orders texts by code, not by locale), output to /dev/null.
// GNU sort is timed twice: as it runs by default (several threads) and with
// --parallel=1, as the grid sort runs on one thread.
//
// Each column is timed in rounds (--rounds, 5 by default), the grid
// shuffled again before each; the medians are printed with each ratio and
// its goal: grid sort under 2 s, and within 3x of GNU sort.
//
// First, the same grid is sorted through a query window's results pane
// as the user sorts it, three clicks on the numeric column's caption, with
// the event loop's p99 and max beside their goals (p99 < 50 ms, max <
// 500 ms) and the process's resident and peak memory after each sort.
//
// --peer OTHER/bench_gridsort runs another build's copy of this program
// (the program as it was, beside its own libraries) through the same three
// clicks first, its lines marked "peer", so before and after are measured
// under the same load; --pane-only stops after the clicks.
//
// Usage: bench_gridsort [--rows N] [--rounds N] [--pane-only] [--peer PROGRAM]
#include "bench/GridWindowBench.h"
#include "platform/grid/MSHFlexGridCtrl.h"
#include "results/GridSort.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <random>
#include <vector>

namespace
{

struct Column
{
    const char* name;
    long col;
    bool bNumberField;
    bool bDateField;
    QStringList sortArguments;
};

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Fills rows 1..rows: the row number, a number with up to 9 digits (a
// tenth of them negative, a tenth with decimals, a twentieth NULL), a text
// of mixed case with some non-ASCII letters, and a timestamp over 60 years.
void Fill(CMSHFlexGridCtrl& grid, long rows)
{
    grid.SetCols(4);
    grid.SetRows(rows + 1);
    grid.SetRowTextMatrix(0, 1, {"amount", "name", "created"});
    std::mt19937_64 random(20261215);
    static const char* const kWords[] = {"alpha",   "Bravo", "charlie", "Delta", "écho",
                                         "Foxtrot", "golf",  "Hôtel",   "india", "Juliett"};
    QStringList texts(4);
    for (long row = 1; row <= rows; ++row)
    {
        const auto value = std::int64_t(random() % 1000000000);
        const unsigned kind = unsigned(random() % 20);
        texts[0] = QString::number(row);
        texts[1] = kind == 0   ? QString()
                   : kind <= 2 ? QString::number(-value)
                   : kind <= 4 ? QString::number(double(value) / 1000.0, 'f', 3)
                               : QString::number(value);
        texts[2] = QString::fromUtf8(kWords[random() % 10]) + QLatin1Char(' ') +
                   QString::fromUtf8(kWords[random() % 10]) + QLatin1Char(' ') +
                   QString::number(random() % 100000);
        const long seconds = long(random() % (60LL * 365 * 86400));
        texts[3] = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC)
                       .addYears(-10)
                       .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        grid.SetRowTextMatrix(row, 0, texts);
    }
}

void Shuffle(CMSHFlexGridCtrl& grid, long rows, std::mt19937_64& random)
{
    std::vector<long> order(static_cast<std::size_t>(rows));
    std::iota(order.begin(), order.end(), 1L);
    std::shuffle(order.begin(), order.end(), random);
    grid.ReorderRows(1, order);
}

// The results pane's sort of one column, ascending.
void SortColumn(CMSHFlexGridCtrl& grid, const Column& column, long rows)
{
    const std::vector<QString> texts = grid.GetColTexts(column.col, 1, rows);
    const GridSortKind kind = ColumnSortKind(texts, column.bNumberField, column.bDateField);
    std::vector<long> order = GridSortOrder(texts, kind, true);
    for (long& row : order)
        row += 1;
    grid.ReorderRows(1, order);
}

double RunSort(const QString& path, const QStringList& arguments)
{
    QProcess sort;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    sort.setProcessEnvironment(environment);
    sort.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    sort.start(QStringLiteral("sort"), arguments + QStringList{path});
    if (!sort.waitForFinished(-1) || sort.exitCode() != 0)
    {
        std::fprintf(stderr, "sort failed: %s\n", qPrintable(sort.errorString()));
        return -1;
    }
    return double(timer.nsecsElapsed()) / 1e9;
}

} // namespace

// The texts Fill writes, cell by cell, for a grid filled by a worker.
QString FillCell(long row, long col)
{
    std::mt19937_64 random(std::uint64_t(row) * 0x9E3779B97F4A7C15ull);
    static const char* const kWords[] = {"alpha",   "Bravo", "charlie",    "Delta", "\u00e9cho",
                                         "Foxtrot", "golf",  "H\u00f4tel", "india", "Juliett"};
    const auto value = std::int64_t(random() % 1000000000);
    const unsigned kind = unsigned(random() % 20);
    switch (col)
    {
    case 1:
        return kind == 0   ? QString()
               : kind <= 2 ? QString::number(-value)
               : kind <= 4 ? QString::number(double(value) / 1000.0, 'f', 3)
                           : QString::number(value);
    case 2:
        return QString::fromUtf8(kWords[random() % 10]) + QLatin1Char(' ') +
               QString::fromUtf8(kWords[random() % 10]) + QLatin1Char(' ') +
               QString::number(random() % 100000);
    default:
        return QDateTime::fromSecsSinceEpoch(long(random() % (60LL * 365 * 86400)), Qt::UTC)
            .addYears(-10)
            .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
}

// Three sorts of the numeric column through the results pane.
void SortThroughThePane(long rows)
{
    bench::QueryWindowHost host;
    bench::GridWindow grid(host, rows, 3, &FillCell);
    std::printf("through the results pane, %ld rows; memory filled: %.0f MB, peak %.0f MB\n", rows,
                bench::ResidentMb(), bench::PeakMb());
    for (int sort = 1; sort <= 3; ++sort)
    {
        const QString name = QStringLiteral("caption click %1").arg(sort);
        bench::Probed(qPrintable(name), [&] { grid.ClickCaption(1); });
        std::printf("  memory after sort %d: %.0f MB, peak %.0f MB\n", sort, bench::ResidentMb(),
                    bench::PeakMb());
    }
}

int main(int argc, char** argv)
{
    QTemporaryDir settings;
    bench::UseSettingsFolder(settings.path());
    QApplication app(argc, argv);
    long rows = 1000000;
    int rounds = 5;
    bool bPaneOnly = false;
    QString peer;
    const QStringList arguments = app.arguments();
    const char* const usage =
        "usage: bench_gridsort [--rows N] [--rounds N] [--pane-only] [--peer PROGRAM]\n";
    for (qsizetype i = 1; i < arguments.size(); ++i)
    {
        if (arguments[i] == QStringLiteral("--rows") && i + 1 < arguments.size())
            rows = arguments[++i].toLong();
        else if (arguments[i] == QStringLiteral("--rounds") && i + 1 < arguments.size())
            rounds = arguments[++i].toInt();
        else if (arguments[i] == QStringLiteral("--peer") && i + 1 < arguments.size())
            peer = arguments[++i];
        else if (arguments[i] == QStringLiteral("--pane-only"))
            bPaneOnly = true;
        else
        {
            std::fprintf(stderr, "%s", usage);
            return 2;
        }
    }
    if (rows < 2 || rounds < 1)
    {
        std::fprintf(stderr, "%s", usage);
        return 2;
    }
    if (!peer.isEmpty())
    {
        QProcess process;
        process.start(
            peer, {QStringLiteral("--rows"), QString::number(rows), QStringLiteral("--pane-only")});
        if (!process.waitForStarted(-1) || !process.waitForFinished(-1) ||
            process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        {
            std::fprintf(stderr, "the peer failed: %s\n",
                         qPrintable(QString::fromLocal8Bit(process.readAllStandardError())));
            return 1;
        }
        for (const QByteArray& line : process.readAllStandardOutput().split('\n'))
            if (!line.isEmpty())
                std::printf("peer  %s\n", line.constData());
        std::fflush(stdout);
    }
    SortThroughThePane(rows);
    if (bPaneOnly)
        return 0;

    QTemporaryDir folder;
    if (!folder.isValid())
    {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }

    CMSHFlexGridCtrl grid;
    grid.resize(800, 600);
    grid.show();
    Fill(grid, rows);
    std::printf("bench_gridsort: %ld rows, %d rounds\n", rows, rounds);

    const Column columns[] = {
        {"numeric", 1, true, false, {QStringLiteral("-n")}},
        {"text", 2, false, false, {QStringLiteral("-f")}},
        {"date", 3, false, true, {}},
    };
    std::mt19937_64 random(7);
    for (const Column& column : columns)
    {
        // The column as text, in the grid's shuffled order.
        Shuffle(grid, rows, random);
        const QString path = folder.filePath(QString::fromLatin1(column.name) + ".txt");
        {
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly))
                return 1;
            QByteArray bytes;
            for (const QString& text : grid.GetColTexts(column.col, 1, rows))
                bytes += text.toUtf8() + '\n';
            file.write(bytes);
        }
        std::vector<double> gridTimes;
        std::vector<double> sortTimes;
        std::vector<double> sortOneTimes;
        for (int round = 0; round < rounds; ++round)
        {
            Shuffle(grid, rows, random);
            QElapsedTimer timer;
            timer.start();
            SortColumn(grid, column, rows);
            gridTimes.push_back(double(timer.nsecsElapsed()) / 1e9);
            sortTimes.push_back(RunSort(path, column.sortArguments));
            sortOneTimes.push_back(
                RunSort(path, column.sortArguments + QStringList{QStringLiteral("--parallel=1")}));
            std::printf("  %-8s round %d: grid %.3f s, sort %.3f s, sort --parallel=1 %.3f s\n",
                        column.name, round + 1, gridTimes.back(), sortTimes.back(),
                        sortOneTimes.back());
        }
        const double gridTime = Median(gridTimes);
        const double sortTime = Median(sortTimes);
        const double sortOneTime = Median(sortOneTimes);
        const QString command =
            (QStringList{QStringLiteral("sort")} + column.sortArguments).join(QLatin1Char(' '));
        std::printf("%-8s grid sort %.3f s (goal < 2 s: %s)\n", column.name, gridTime,
                    gridTime < 2 ? "met" : "MISSED");
        std::printf("%-8s grid / %s: %.2f (goal <= 3)\n", column.name, qPrintable(command),
                    gridTime / sortTime);
        std::printf("%-8s grid / %s --parallel=1: %.2f (goal <= 3)\n", column.name,
                    qPrintable(command), gridTime / sortOneTime);
    }
    return 0;
}
