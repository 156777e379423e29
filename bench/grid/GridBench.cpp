// Grid fill benchmark: 1,000,000 rows x 10 columns written into a shown
// flex-grid by a worker thread, the way the fetch fills a result grid (Rows
// grown 7001 and then 16001 rows at a time, one call a row with its row
// number and its cells, the final shrink), while the user-interface thread
// runs its event loop with a 10 ms timer.
//
// Sources: synthetic texts of the sizes the benchmark table gives; SQLite
// through the ADO layer, beside a plain fetch of the same query (every
// value's text read and dropped, as bench_fetch reads it, on a worker
// thread as the fill runs) and the database's own client exporting the
// query as CSV, as bench_fetch times it (sqlite3 -csv, psql --csv; output
// to /dev/null); and PostgreSQL the same way with --start-pg (a throwaway
// cluster, bench/fetch/PgServer.h) or --pg-odbc "<ODBC connect string>"
// --psql "<psql options>". The cluster is started, loaded, vacuumed and
// checkpointed before the first timed round.
//
// Each database table is timed in rounds (--rounds, 5 by default) of the
// plain fetch and the grid fill, which swap places every other round, then
// the client's export; the medians are printed, each ratio with its goal
// beside it: grid fill / plain fetch (wall time, and the worker's CPU time,
// which the machine's other load disturbs less), and the UI timer's delay
// beyond 10 ms (p50, p99, max). The first round also measures the grid's
// storage and the process's resident-memory growth against the text bytes
// (UTF-8) the grid holds (after the fill with malloc's spare memory
// released, and at the peak, which includes the driver's own buffers: the
// plain fetch's peak is printed beside it).
//
// Both benchmark tables by default (bench/BenchTable.h); --table picks one,
// --source one source.
//
// Usage: bench_grid [--rows N] [--rounds N] [--table varchar|realistic|both]
//                   [--source synthetic|sqlite|pg|all]
//                   [--start-pg | --pg-odbc STRING --psql OPTIONS] [--pg-keys K=V;...]
#include "bench/BenchTable.h"
#include "bench/fetch/PgServer.h"
#include "platform/ado/Ado.h"
#include "platform/grid/MSHFlexGridCtrl.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <functional>
#include <malloc.h>
#include <thread>
#include <vector>

namespace
{

long ResidentKb(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toLong();
    return 0;
}

// Starts a memory measurement: frees what malloc holds spare and resets the
// kernel's peak resident size (clear_refs 5); answers the resident size.
long StartMemoryMeasure()
{
    malloc_trim(0);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
    return ResidentKb("VmRSS:");
}

// Grows Rows ahead of the row about to be written, in the fetch's steps.
void Grow(CMSHFlexGridCtrl& grid, long rowIndex, long& capacity)
{
    if (rowIndex >= capacity - 1)
    {
        capacity += rowIndex < 16001 ? 7001 : 16001;
        grid.SetRows(capacity);
    }
}

// The calling thread's CPU time in seconds: the work a thread did, whatever
// else the shared machine runs beside it.
double ThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

struct FillResult
{
    double seconds = 0;
    double cpuSeconds = 0;
    long rows = 0;
    QString error;
};

using Filler = std::function<void(CMSHFlexGridCtrl&, FillResult&)>;

void FillSynthetic(CMSHFlexGridCtrl& grid, long rows, FillResult& result)
{
    grid.SetCols(11);
    long capacity = 7001;
    grid.SetRows(capacity);
    for (long n = 1; n <= rows; ++n)
    {
        Grow(grid, n, capacity);
        const QStringList texts = {
            QString::number(n),
            QString::number(n),
            QString::number(n * 7),
            QString::number(n * 0.25),
            QStringLiteral("name %1").arg(n),
            QStringLiteral("Grüße %1").arg(n % 1000),
            QString::number(n % 97),
            QString::number(n * 1.5),
            QStringLiteral("x%1").arg(n % 13),
            QString::number(n - 500000),
            QStringLiteral("2024-01-01"),
        };
        grid.SetRowTextMatrix(n, 0, texts);
    }
    grid.SetRows(rows + 1);
    result.rows = rows;
}

void FillFromQuery(CMSHFlexGridCtrl& grid, const QString& connectString, const QString& query,
                   FillResult& result)
{
    ADODB::ThreadScope scope;
    try
    {
        auto connection = std::make_shared<ADODB::Connection>();
        connection->Open(connectString);
        auto recordset = std::make_shared<ADODB::Recordset>();
        recordset->PutCacheSize(1000);
        recordset->Open(query, connection);
        const ADODB::FieldsPtr fields = recordset->Fields();
        std::vector<ADODB::FieldPtr> columns;
        for (long i = 0; i < fields->Count(); ++i)
            columns.push_back(fields->Item(i));
        grid.SetCols(long(columns.size()) + 1);
        long capacity = 7001;
        grid.SetRows(capacity);
        long row = 0;
        // The row number and the row's texts, reused from row to row.
        QStringList texts(qsizetype(columns.size()) + 1);
        while (!recordset->EndOfFile())
        {
            ++row;
            Grow(grid, row, capacity);
            texts[0] = QString::number(row);
            for (std::size_t i = 0; i < columns.size(); ++i)
                columns[i]->ValueText(texts[qsizetype(i) + 1]);
            grid.SetRowTextMatrix(row, 0, texts);
            recordset->MoveNext();
        }
        grid.SetRows(row + 1);
        result.rows = row;
        recordset->Close();
        connection->Close();
    }
    catch (const _com_error& failure)
    {
        result.error = failure.Description();
    }
}

// The plain fetch of the same query: every value's text read and dropped.
double PlainFetchHere(const QString& connectString, const QString& query, long& peakGrowthKb,
                      QString& error)
{
    ADODB::ThreadScope scope;
    const long rssBefore = StartMemoryMeasure();
    QElapsedTimer timer;
    timer.start();
    try
    {
        auto connection = std::make_shared<ADODB::Connection>();
        connection->Open(connectString);
        auto recordset = std::make_shared<ADODB::Recordset>();
        recordset->PutCacheSize(1000);
        recordset->Open(query, connection);
        const ADODB::FieldsPtr fields = recordset->Fields();
        std::vector<ADODB::FieldPtr> columns;
        for (long i = 0; i < fields->Count(); ++i)
            columns.push_back(fields->Item(i));
        QString text;
        long long characters = 0;
        while (!recordset->EndOfFile())
        {
            for (const ADODB::FieldPtr& field : columns)
            {
                field->ValueText(text);
                characters += text.size();
            }
            recordset->MoveNext();
        }
        recordset->Close();
        connection->Close();
        if (characters == 0)
            error = QStringLiteral("no text was read");
    }
    catch (const _com_error& failure)
    {
        error = failure.Description();
    }
    peakGrowthKb = ResidentKb("VmHWM:") - rssBefore;
    return timer.nsecsElapsed() / 1e9;
}

// The plain fetch runs on a thread of its own, as the grid's fill does: a
// worker thread allocates from its own malloc arena, which grows and trims
// differently from the main thread's, so the two are timed alike.
double PlainFetch(const QString& connectString, const QString& query, long& peakGrowthKb,
                  double& cpuSeconds, QString& error)
{
    double seconds = 0;
    std::thread worker(
        [&]
        {
            const double cpuStart = ThreadCpuSeconds();
            seconds = PlainFetchHere(connectString, query, peakGrowthKb, error);
            cpuSeconds = ThreadCpuSeconds() - cpuStart;
        });
    worker.join();
    return seconds;
}

double Percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(fraction * double(values.size())))];
}

double Median(std::vector<double> values)
{
    return Percentile(std::move(values), 0.5);
}

// What one fill measured.
struct FillFigures
{
    double seconds = 0;
    double cpuSeconds = 0;
    long rows = 0;
    double delayP50 = 0;
    double delayP99 = 0;
    double delayMax = 0;
    // The same delays counting only the user-interface thread's own CPU
    // time between ticks: the part its own work caused, apart from waiting
    // for a processor on a busy machine.
    double ownP99 = 0;
    double ownMax = 0;
    std::size_t ticks = 0;
    // Memory, read only when asked (reading every cell takes a while).
    bool bMemory = false;
    double textBytes = 0;
    double storage = 0;
    double rssGrowth = 0;
    double peakGrowth = 0;
};

// Fills a shown grid on a worker while the event loop runs a 10 ms timer.
// False with error set when the fill failed.
bool RunFill(const Filler& fill, bool bMemory, FillFigures& figures, QString& error)
{
    const long rssBefore = StartMemoryMeasure();
    CMSHFlexGridCtrl grid;
    grid.resize(900, 600);
    grid.show();
    QApplication::processEvents();

    FillResult result;
    std::atomic<bool> done{false};
    std::vector<double> delays;
    std::vector<double> ownDelays;
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    qint64 last = clock.nsecsElapsed();
    double lastCpu = ThreadCpuSeconds();
    QObject::connect(&ticker, &QTimer::timeout,
                     [&]
                     {
                         const qint64 now = clock.nsecsElapsed();
                         const double cpu = ThreadCpuSeconds();
                         const double elapsedMs = (now - last) / 1e6;
                         delays.push_back(std::max(0.0, elapsedMs - 10.0));
                         ownDelays.push_back(
                             std::max(0.0, std::min(elapsedMs, (cpu - lastCpu) * 1e3) - 10.0));
                         last = now;
                         lastCpu = cpu;
                         if (done)
                             loop.quit();
                     });
    ticker.start(10);
    std::thread worker(
        [&]
        {
            const double cpuStart = ThreadCpuSeconds();
            fill(grid, result);
            result.seconds = clock.nsecsElapsed() / 1e9;
            result.cpuSeconds = ThreadCpuSeconds() - cpuStart;
            done = true;
        });
    loop.exec();
    worker.join();
    ticker.stop();
    grid.Refresh();
    QApplication::processEvents();
    if (!result.error.isEmpty())
    {
        error = result.error;
        return false;
    }
    figures.seconds = result.seconds;
    figures.cpuSeconds = result.cpuSeconds;
    figures.rows = result.rows;
    figures.delayP50 = Percentile(delays, 0.5);
    figures.delayP99 = Percentile(delays, 0.99);
    figures.delayMax = delays.empty() ? 0.0 : *std::max_element(delays.begin(), delays.end());
    figures.ownP99 = Percentile(ownDelays, 0.99);
    figures.ownMax =
        ownDelays.empty() ? 0.0 : *std::max_element(ownDelays.begin(), ownDelays.end());
    figures.ticks = delays.size();
    figures.bMemory = bMemory;
    if (!bMemory)
        return true;
    const long peakKb = ResidentKb("VmHWM:");
    malloc_trim(0);
    const long rssAfter = ResidentKb("VmRSS:");
    long long textBytes = 0;
    for (long row = 0; row < grid.GetRows(); ++row)
        for (long col = 0; col < grid.GetCols(); ++col)
            textBytes += grid.GetTextMatrix(row, col).toUtf8().size();
    figures.textBytes = double(textBytes);
    figures.storage = double(grid.MemoryBytes());
    figures.rssGrowth = double(rssAfter - rssBefore) * 1024.0;
    figures.peakGrowth = double(peakKb - rssBefore) * 1024.0;
    return true;
}

void PrintMemory(const char* name, const FillFigures& figures, double plainPeakBytes)
{
    std::printf("%-10s text %.1f MB; grid storage %.1f MB (%.2fx); resident growth after the "
                "fill %.1f MB (%.2fx); peak growth %.1f MB",
                name, figures.textBytes / 1e6, figures.storage / 1e6,
                figures.storage / figures.textBytes, figures.rssGrowth / 1e6,
                figures.rssGrowth / figures.textBytes, figures.peakGrowth / 1e6);
    if (plainPeakBytes > 0)
        std::printf(" (plain fetch's peak growth %.1f MB)", plainPeakBytes / 1e6);
    std::printf("\n");
}

// The medians of the rounds' UI delays, with the goal beside the p99.
void PrintDelays(const char* name, const std::vector<FillFigures>& rounds)
{
    std::vector<double> p50, p99, max, ownP99, ownMax;
    for (const FillFigures& figures : rounds)
    {
        p50.push_back(figures.delayP50);
        p99.push_back(figures.delayP99);
        max.push_back(figures.delayMax);
        ownP99.push_back(figures.ownP99);
        ownMax.push_back(figures.ownMax);
    }
    std::printf("%-10s UI timer delay over 10 ms: p50 %.1f ms, max %.1f ms\n", name, Median(p50),
                Median(max));
    std::printf("%-10s UI delay p99 while the grid fills   %5.1f ms  (goal < 50 ms)\n", name,
                Median(p99));
    std::printf("%-10s   of it the UI thread's own work:   p99 %.1f ms, max %.1f ms\n", name,
                Median(ownP99), Median(ownMax));
}

bool RunProgram(const QString& program, const QStringList& arguments, QString& error)
{
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, arguments);
    if (!process.waitForStarted(-1) || !process.waitForFinished(-1) ||
        process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
    {
        error = QStringLiteral("%1: %2").arg(
            program, QString::fromUtf8(process.readAllStandardError()).left(400));
        return false;
    }
    return true;
}

// Seconds the database client takes to export the query as CSV; -1 when
// it failed (error says why).
double TimeCsvExport(const QString& program, const QStringList& arguments, QString& error)
{
    QElapsedTimer timer;
    timer.start();
    if (!RunProgram(program, arguments, error))
        return -1;
    return timer.nsecsElapsed() / 1e9;
}

int RunSynthetic(long rows, long rounds)
{
    const Filler fill = [rows](CMSHFlexGridCtrl& grid, FillResult& result)
    { FillSynthetic(grid, rows, result); };
    std::vector<FillFigures> figures;
    std::vector<double> seconds;
    for (long round = 1; round <= rounds; ++round)
    {
        FillFigures one;
        QString error;
        if (!RunFill(fill, round == 1, one, error))
        {
            std::fprintf(stderr, "synthetic: %s\n", qPrintable(error));
            return 1;
        }
        figures.push_back(one);
        seconds.push_back(one.seconds);
    }
    std::printf("synthetic  %ld rows: fill %.2f s (median of %ld rounds)\n", figures.back().rows,
                Median(seconds), rounds);
    PrintMemory("synthetic", figures.front(), 0);
    PrintDelays("synthetic", figures);
    return 0;
}

// Rounds of the plain fetch, the grid fill and the client's CSV export,
// interleaved (the first two swap places every other round); medians.
int RunDatabase(const char* name, const QString& connectString, const QString& query,
                const QString& csvProgram, const QStringList& csvArguments, const char* csvClient,
                long rounds)
{
    const Filler fill = [&](CMSHFlexGridCtrl& grid, FillResult& result)
    { FillFromQuery(grid, connectString, query, result); };
    std::vector<FillFigures> fills;
    std::vector<double> plain, grid, csv, gridFetch, gridCsv, cpuGridFetch;
    long plainPeakKb = 0;
    for (long round = 1; round <= rounds; ++round)
    {
        QString error;
        double plainSeconds = 0;
        double plainCpuSeconds = 0;
        FillFigures figures;
        const auto runPlain = [&]
        {
            long peakKb = 0;
            plainSeconds = PlainFetch(connectString, query, peakKb, plainCpuSeconds, error);
            if (round == 1)
                plainPeakKb = peakKb;
            return error.isEmpty();
        };
        const auto runGrid = [&] { return RunFill(fill, round == 1, figures, error); };
        const bool bOk = round % 2 == 1 ? runPlain() && runGrid() : runGrid() && runPlain();
        if (!bOk)
        {
            std::fprintf(stderr, "%s: %s\n", name, qPrintable(error));
            return 1;
        }
        const double csvSeconds = TimeCsvExport(csvProgram, csvArguments, error);
        if (csvSeconds < 0)
        {
            std::fprintf(stderr, "%s CSV export failed: %s\n", name, qPrintable(error));
            return 1;
        }
        std::printf("%-10s round %ld: fill %.2f s, plain fetch %.2f s, %s %.2f s, UI delay p99 "
                    "%.1f ms (own %.1f ms), max %.1f ms (own %.1f ms)\n",
                    name, round, figures.seconds, plainSeconds, csvClient, csvSeconds,
                    figures.delayP99, figures.ownP99, figures.delayMax, figures.ownMax);
        std::fflush(stdout);
        fills.push_back(figures);
        plain.push_back(plainSeconds);
        grid.push_back(figures.seconds);
        csv.push_back(csvSeconds);
        gridFetch.push_back(figures.seconds / plainSeconds);
        gridCsv.push_back(figures.seconds / csvSeconds);
        cpuGridFetch.push_back(figures.cpuSeconds / plainCpuSeconds);
    }
    std::printf("%-10s %ld rows, median of %ld rounds: fill %.2f s, plain fetch %.2f s, %s %.2f "
                "s\n",
                name, fills.back().rows, rounds, Median(grid), Median(plain), csvClient,
                Median(csv));
    std::printf("%-10s grid fill / plain fetch             %5.2f  (goal <= 1.25)\n", name,
                Median(gridFetch));
    std::printf("%-10s the same in the worker's CPU time    %5.2f\n", name, Median(cpuGridFetch));
    std::printf("%-10s grid fill / %-23s %5.2f\n", name, csvClient, Median(gridCsv));
    PrintMemory(name, fills.front(), double(plainPeakKb) * 1024.0);
    PrintDelays(name, fills);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ADODB::ThreadScope scope;
    // --source is the grid benchmark's own; the rest is shared with bench_fetch.
    QStringList arguments = app.arguments();
    QString source = QStringLiteral("all");
    const qsizetype sourceAt = arguments.indexOf(QStringLiteral("--source"));
    if (sourceAt > 0 && sourceAt + 1 < arguments.size())
    {
        source = arguments[sourceAt + 1];
        arguments.remove(sourceAt, 2);
    }
    const char* usage = "usage: bench_grid [--rows N] [--rounds N] [--table "
                        "varchar|realistic|both] [--source synthetic|sqlite|pg|all] [--start-pg "
                        "| --pg-odbc STRING --psql OPTIONS] [--pg-keys KEY=VALUE;...]";
    // The shared parser takes --rounds only along with --cache, which this
    // benchmark refuses: the fill and the plain fetch both read with a
    // recordset cache of 1000 rows.
    bench::Arguments args;
    if (arguments.contains(QStringLiteral("--cache")))
    {
        std::fprintf(stderr, "%s\n", usage);
        return 2;
    }
    if (!bench::ParseArguments(arguments, true, usage, args))
        return 2;
    if (!QStringList{u"synthetic"_qs, u"sqlite"_qs, u"pg"_qs, u"all"_qs}.contains(source))
    {
        std::fprintf(stderr, "%s\n", usage);
        return 2;
    }
    const auto wanted = [&](const char* name) { return source == u"all" || source == name; };
    const long rows = args.rows;
    QString pgOdbc = args.pgOdbc;
    QStringList psql = args.psql;

    QTemporaryDir folder;
    if (!folder.isValid())
        return 1;
    QString error;
    const std::vector<const bench::Table*> tables = bench::SelectedTables(args.table);

    // The cluster starts and its tables are written and settled before any
    // timed round, so neither the start nor the server's after-load work
    // (checkpoint, autovacuum) falls into a round.
    PgServer server;
    bool bPg = wanted("pg") && (args.startPg || (!pgOdbc.isEmpty() && !psql.isEmpty()));
    if (bPg && args.startPg)
    {
        if (!server.Start(folder.filePath(QStringLiteral("pg")), error))
        {
            std::fprintf(stderr, "the PostgreSQL cluster did not start: %s\n", qPrintable(error));
            return 1;
        }
        pgOdbc = server.OdbcConnectString();
        psql = server.PsqlOptions();
    }
    if (!args.pgKeys.isEmpty())
        pgOdbc += u';' + args.pgKeys;
    int result = 0;
    if (bPg)
    {
        QStringList setup =
            psql + QStringList{QStringLiteral("-q"), QStringLiteral("-v"),
                               QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-c"),
                               QStringLiteral("DROP TABLE IF EXISTS bench, "
                                              "bench_real")};
        for (const bench::Table* table : tables)
            setup << QStringLiteral("-c") << table->PgScript(rows);
        setup << QStringLiteral("-c") << QStringLiteral("VACUUM ANALYZE") << QStringLiteral("-c")
              << QStringLiteral("CHECKPOINT");
        if (!RunProgram(QStringLiteral("psql"), setup, error))
        {
            std::fprintf(stderr, "PostgreSQL set-up failed: %s\n", qPrintable(error));
            bPg = false;
            result = 1;
        }
    }

    if (wanted("synthetic"))
        result |= RunSynthetic(rows, args.rounds);

    const QString odbcIni = folder.filePath(QStringLiteral("odbc.ini"));
    qputenv("ODBCINI", odbcIni.toUtf8());
    const QString database = folder.filePath(QStringLiteral("bench.db"));
    if (wanted("sqlite"))
    {
        QString script;
        for (const bench::Table* table : tables)
            script += table->SqliteScript(rows);
        if (RunProgram(QStringLiteral("sqlite3"), {database, script}, error) &&
            bench::WriteDataSource(odbcIni, QStringLiteral("BenchSqlite"),
                                   QStringLiteral("Driver=SQLite3\nDatabase=%1\n").arg(database),
                                   error))
            for (const bench::Table* table : tables)
            {
                std::printf("SQLite, %s table:\n", table->name);
                result |= RunDatabase("SQLite", QStringLiteral("DSN=BenchSqlite"), table->query,
                                      QStringLiteral("sqlite3"),
                                      {QStringLiteral("-csv"), database, table->query},
                                      "sqlite3 -csv", args.rounds);
            }
        else
        {
            std::fprintf(stderr, "SQLite set-up failed: %s\n", qPrintable(error));
            result = 1;
        }
    }

    if (bPg)
        for (const bench::Table* table : tables)
        {
            std::printf("PostgreSQL, %s table:\n", table->name);
            result |= RunDatabase(
                "PostgreSQL", pgOdbc, table->query, QStringLiteral("psql"),
                psql + QStringList{QStringLiteral("--csv"), QStringLiteral("-c"), table->query},
                "psql --csv", args.rounds);
        }
    return result;
}
