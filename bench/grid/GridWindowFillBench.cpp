// Query-window grid fill benchmark: the benchmark tables' query (1,000,000
// rows x 10 columns by default) run in a shown query window in grid mode,
// from Execute until the results grid holds every row, while a 5 ms probe
// timer on the window's thread measures how late its event loop answers
// (p50, p99, max, and the part of that lateness the window thread's own
// work caused, apart from waiting for a processor on a busy machine).
// This is the whole path a user waits on: the fetch's worker, the grid's
// row blocks handed to the window, the window's status and row-number
// column, the view following the new rows.
//
// Sources: PostgreSQL with --start-pg (a throwaway cluster,
// bench/fetch/PgServer.h) or --pg-odbc "<ODBC connect string>" --psql
// "<psql options>"; SQLite always (a temporary database and data source).
// --source sqlite|pg|all picks one. Each table runs --rounds times (3 by
// default), each round in a new window; the medians are printed beside the
// goal, p99 < 50 ms and max < 500 ms.
//
// --close adds to each round, after the fill, what the user does next with
// a window that holds the grid: Execute once more (the new run replaces the
// grid; the probe runs from Execute until the new grid is full), then the
// File menu's Close (the probe runs from the command until the window is
// gone and half a second after, while its grids are freed). Printed per
// round beside the fill: each phase's p99 and max and the window thread's
// own share, and the process's resident memory before the window opened,
// with the grid filled, and after the close (goal: back where it was).
//
// --peer OTHER/bench_gridwindow runs another build's copy of this program
// (the program as it was, beside its own libraries) on the same data in
// the same rounds, each round the peer's first, and prints its figures
// beside these: before and after under the same load. The peer is started
// with --keep-tables: it reads the PostgreSQL database as it is, and the
// SQLite database through the data sources of --sqlite-ini.
//
// Usage: bench_gridwindow [--rows N] [--rounds N] [--table varchar|realistic|both]
//                         [--source sqlite|pg|all] [--close] [--peer PROGRAM]
//                         [--start-pg | --pg-odbc STRING --psql OPTIONS] [--pg-keys K=V;...]
#include "bench/BenchTable.h"
#include "bench/QueryWindowBench.h"
#include "bench/fetch/PgServer.h"
#include "editor/QryView.h"
#include "platform/ui/Commands.h"
#include "platform/ui/Document.h"
#include "results/MSHFlexGrid.h"
#include "results/ResultView.h"
#include "tests/support/ChildFrameStateAccess.h"

#include <QAction>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>

#include <unistd.h>

#include <cstdio>
#include <vector>

namespace
{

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

struct Round
{
    bool bPeer = false;
    double seconds = 0;
    double p50 = 0;
    double p99 = 0;
    double max = 0;
    double ownP99 = 0;
    double ownMax = 0;
    // With --close: the second run and the close (p99, max, own p99, own
    // max), and resident megabytes before, filled and after the close.
    bool bClose = false;
    double rerun[4] = {};
    double close[4] = {};
    double residentMb[3] = {};
};

// Whether the rounds measure the second run and the close too.
bool g_bClose = false;

double ResidentMb()
{
    long pages = 0;
    long resident = 0;
    if (FILE* file = std::fopen("/proc/self/statm", "r"))
    {
        if (std::fscanf(file, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(file);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

void TakeProbe(const bench::LoopProbe& probe, double (&figures)[4])
{
    figures[0] = probe.P99();
    figures[1] = probe.Max();
    figures[2] = probe.OwnP99();
    figures[3] = probe.OwnMax();
}

// The main frame's action of command id (its menu item's); null when none.
QAction* MenuCommand(bench::QueryWindowHost& host, UINT id)
{
    host.Frame()->Commands().UpdateIdleActions();
    return host.Frame()->Commands().GetAction(id);
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// One run of query in a new window connected by connectString; false with
// error set when it failed or the grid did not get every row.
bool RunRound(bench::QueryWindowHost& host, const QString& connectString, const QString& query,
              long rows, Round& round, QString& error)
{
    if (g_bClose)
    {
        // Whatever an earlier round left to give back goes first.
        bench::RunLoopUntil([] { return false; }, 1000);
        round.residentMb[0] = ResidentMb();
    }
    CChildFrame* window = host.OpenConnectedWindow(connectString);
    if (!window || !WindowStateOf(*window).m_pResultView)
    {
        error = QStringLiteral("the query window did not connect");
        return false;
    }
    WindowStateOf(*window).m_bResultsInText = 0;
    WindowStateOf(*window).m_pQryView->setPlainText(query);
    QApplication::processEvents();

    bench::LoopProbe probe;
    QElapsedTimer clock;
    probe.Start();
    clock.start();
    window->OnExecuteQuery();
    const auto gridRows = [&]
    {
        const CResultView* pane = WindowStateOf(*window).m_pResultView;
        return pane && pane->m_pGrid ? pane->m_pGrid->GetRows() : 0L;
    };
    const bool bDone = bench::RunLoopUntil(
        [&] { return !WindowStateOf(*window).m_bRunning && gridRows() == rows + 1; }, 1800000);
    round.seconds = bench::Milliseconds(clock) / 1e3;
    QApplication::processEvents();
    probe.Stop();
    round.p50 = probe.P50();
    round.p99 = probe.P99();
    round.max = probe.Max();
    round.ownP99 = probe.OwnP99();
    round.ownMax = probe.OwnMax();
    if (!bDone)
        error = QStringLiteral("the run did not end with %1 grid rows (%2)")
                    .arg(rows + 1)
                    .arg(gridRows());
    if (bDone && g_bClose)
    {
        round.bClose = true;
        round.residentMb[1] = ResidentMb();
        probe.Start();
        window->OnExecuteQuery();
        const bool bRerun = bench::RunLoopUntil(
            [&]
            {
                const CResultView* pane = WindowStateOf(*window).m_pResultView;
                // The window runs deferred deletes (the old grids') as
                // its own event loop does at the top level.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                return !WindowStateOf(*window).m_bRunning && pane && pane->m_pGrid &&
                       gridRows() == rows + 1;
            },
            1800000);
        QApplication::processEvents();
        probe.Stop();
        TakeProbe(probe, round.rerun);
        QAction* close = MenuCommand(host, res::ID_CLOSE_WINDOW_AND_CONNECTION);
        if (!bRerun || !close)
        {
            error = bRerun ? QStringLiteral("no Close command in the menus")
                           : QStringLiteral("the second run did not end with every row");
            window->DestroyWindow();
            return false;
        }
        // The query text is not to be saved: the close asks nothing.
        WindowStateOf(*window).m_pQryView->document()->setModified(false);
        window->GetActiveDocument()->SetModifiedFlag(FALSE);
        QPointer<QWidget> pane = WindowStateOf(*window).m_pResultView;
        probe.Start();
        close->trigger();
        const bool bClosed = bench::RunLoopUntil(
            [&]
            {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                return pane.isNull();
            },
            60000);
        bench::RunLoopUntil([] { return false; }, 500);
        probe.Stop();
        TakeProbe(probe, round.close);
        bench::RunLoopUntil([] { return false; }, 1000);
        round.residentMb[2] = ResidentMb();
        if (!bClosed)
        {
            error = QStringLiteral("the window did not close");
            window->DestroyWindow();
            return false;
        }
        return true;
    }
    window->DestroyWindow();
    // The window and its grid go now, before the next round's probe starts.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    return bDone;
}

// One round of the peer program on the same data; false with error set
// when it failed.
bool RunPeerRound(const QString& peer, const QStringList& peerArguments, Round& round,
                  QString& error)
{
    QProcess process;
    process.start(peer, peerArguments);
    if (!process.waitForStarted(-1) || !process.waitForFinished(-1) ||
        process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
    {
        error = QStringLiteral("the peer failed: %1")
                    .arg(QString::fromLocal8Bit(process.readAllStandardError()).right(400));
        return false;
    }
    for (const QByteArray& line : process.readAllStandardOutput().split('\n'))
    {
        char source[32] = {};
        char table[32] = {};
        long n = 0;
        if (std::sscanf(line.constData(),
                        "%31s %31s round %ld: %lf s, event loop p50 %lf, p99 %lf, max %lf ms (own "
                        "p99 %lf, max %lf ms)",
                        source, table, &n, &round.seconds, &round.p50, &round.p99, &round.max,
                        &round.ownP99, &round.ownMax) == 9)
        {
            round.bPeer = true;
            if (!g_bClose)
                return true;
        }
        double* r = round.rerun;
        double* c = round.close;
        double* m = round.residentMb;
        if (std::sscanf(line.constData(),
                        "%31s %31s round %ld close: rerun p99 %lf, max %lf ms (own p99 %lf, max "
                        "%lf ms); close p99 %lf, max %lf ms (own p99 %lf, max %lf ms); resident "
                        "%lf, %lf filled, %lf MB closed",
                        source, table, &n, &r[0], &r[1], &r[2], &r[3], &c[0], &c[1], &c[2], &c[3],
                        &m[0], &m[1], &m[2]) == 14)
        {
            round.bClose = true;
            return round.bPeer;
        }
    }
    error = QStringLiteral("the peer printed no round");
    return false;
}

void PrintRound(const char* name, const char* table, long n, const Round& round)
{
    std::printf("%-10s %-9s round %ld: %.2f s, event loop p50 %.1f, p99 %.1f, max %.1f ms "
                "(own p99 %.1f, max %.1f ms)%s\n",
                name, table, n, round.seconds, round.p50, round.p99, round.max, round.ownP99,
                round.ownMax, round.bPeer ? "  [peer]" : "");
    if (round.bClose)
        std::printf("%-10s %-9s round %ld close: rerun p99 %.1f, max %.1f ms (own p99 %.1f, max "
                    "%.1f ms); close p99 %.1f, max %.1f ms (own p99 %.1f, max %.1f ms); resident "
                    "%.0f, %.0f filled, %.0f MB closed%s\n",
                    name, table, n, round.rerun[0], round.rerun[1], round.rerun[2], round.rerun[3],
                    round.close[0], round.close[1], round.close[2], round.close[3],
                    round.residentMb[0], round.residentMb[1], round.residentMb[2],
                    round.bPeer ? "  [peer]" : "");
    std::fflush(stdout);
}

void PrintMedians(const char* name, const char* table, const std::vector<Round>& rounds,
                  const char* who)
{
    std::vector<double> seconds, p50, p99, max, ownP99, ownMax;
    for (const Round& round : rounds)
    {
        seconds.push_back(round.seconds);
        p50.push_back(round.p50);
        p99.push_back(round.p99);
        max.push_back(round.max);
        ownP99.push_back(round.ownP99);
        ownMax.push_back(round.ownMax);
    }
    const double medianP99 = Median(p99);
    const double medianMax = Median(max);
    std::printf("%-10s %-9s %smedian of %zu: %.2f s; event loop p50 %.1f, p99 %.1f, max %.1f ms "
                "(goal p99 < 50, max < 500: %s); own work p99 %.1f, max %.1f ms\n",
                name, table, who, rounds.size(), Median(seconds), Median(p50), medianP99, medianMax,
                medianP99 < 50 && medianMax < 500 ? "met" : "MISSED", Median(ownP99),
                Median(ownMax));
    if (!rounds.empty() && rounds.front().bClose)
    {
        // Figure i of each round's phase, median over the rounds.
        const auto median = [&rounds](int phase, std::size_t i)
        {
            std::vector<double> values;
            for (const Round& round : rounds)
                values.push_back(phase == 0   ? round.rerun[i]
                                 : phase == 1 ? round.close[i]
                                              : round.residentMb[i]);
            return Median(values);
        };
        const auto print = [&](const char* what, int phase)
        {
            const double phaseP99 = median(phase, 0);
            const double phaseMax = median(phase, 1);
            std::printf("%-10s %-9s %s%s p99 %.1f, max %.1f ms (goal p99 < 50, max < 500: %s); "
                        "own work p99 %.1f, max %.1f ms\n",
                        name, table, who, what, phaseP99, phaseMax,
                        phaseP99 < 50 && phaseMax < 500 ? "met" : "MISSED", median(phase, 2),
                        median(phase, 3));
        };
        print("second run", 0);
        print("close", 1);
        std::printf("%-10s %-9s %sresident %.0f MB before the window, %.0f MB filled, %.0f MB "
                    "after the close (goal: back to before)\n",
                    name, table, who, median(2, 0), median(2, 1), median(2, 2));
    }
    std::fflush(stdout);
}

int RunTable(bench::QueryWindowHost& host, const char* name, const QString& connectString,
             const bench::Table& table, long rows, long rounds, const QString& peer,
             const QStringList& peerArguments)
{
    std::vector<Round> own;
    std::vector<Round> peers;
    for (long n = 1; n <= rounds; ++n)
    {
        QString error;
        if (!peer.isEmpty())
        {
            Round round;
            if (!RunPeerRound(peer, peerArguments, round, error))
            {
                std::fprintf(stderr, "%s, %s table: %s\n", name, table.name, qPrintable(error));
                return 1;
            }
            PrintRound(name, table.name, n, round);
            peers.push_back(round);
        }
        Round round;
        if (!RunRound(host, connectString, table.query, rows, round, error))
        {
            std::fprintf(stderr, "%s, %s table: %s\n", name, table.name, qPrintable(error));
            return 1;
        }
        PrintRound(name, table.name, n, round);
        own.push_back(round);
    }
    if (!peers.empty())
        PrintMedians(name, table.name, peers, "peer: ");
    PrintMedians(name, table.name, own, peers.empty() ? "" : "this: ");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir folder;
    if (!folder.isValid())
        return 1;
    bench::UseSettingsFolder(folder.filePath(QStringLiteral("home")));
    CApplication qapp(argc, argv);
    QStringList arguments = qapp.arguments();
    QString source = QStringLiteral("all");
    // The options of this program's own; the rest is shared with bench_fetch.
    const auto take = [&](const char* option)
    {
        const qsizetype at = arguments.indexOf(QLatin1String(option));
        if (at <= 0 || at + 1 >= arguments.size())
            return QString();
        const QString value = arguments[at + 1];
        arguments.remove(at, 2);
        return value;
    };
    if (const QString value = take("--source"); !value.isEmpty())
        source = value;
    const QString peer = take("--peer");
    const QString sqliteIni = take("--sqlite-ini");
    const bool bKeepTables = arguments.removeAll(QStringLiteral("--keep-tables")) > 0;
    g_bClose = arguments.removeAll(QStringLiteral("--close")) > 0;
    const char* usage =
        "usage: bench_gridwindow [--rows N] [--rounds N] [--table "
        "varchar|realistic|both] [--source sqlite|pg|all] [--close] [--peer PROGRAM] "
        "[--start-pg | "
        "--pg-odbc STRING --psql OPTIONS] [--pg-keys KEY=VALUE;...]";
    bench::Arguments args;
    args.rounds = 3;
    if (arguments.contains(QStringLiteral("--cache")) ||
        !bench::ParseArguments(arguments, true, usage, args) ||
        !QStringList{u"sqlite"_qs, u"pg"_qs, u"all"_qs}.contains(source))
    {
        std::fprintf(stderr, "%s\n", usage);
        return 2;
    }
    const auto wanted = [&](const char* name) { return source == u"all" || source == name; };
    const std::vector<const bench::Table*> tables = bench::SelectedTables(args.table);
    QString error;
    int result = 0;

    PgServer server;
    QString pgOdbc = args.pgOdbc;
    QStringList psql = args.psql;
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
    if (bPg && !bKeepTables)
    {
        // Loaded and settled before any timed round.
        QStringList setup =
            psql + QStringList{QStringLiteral("-q"), QStringLiteral("-v"),
                               QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-c"),
                               QStringLiteral("DROP TABLE IF EXISTS bench, bench_real")};
        for (const bench::Table* table : tables)
            setup << QStringLiteral("-c") << table->PgScript(args.rows);
        setup << QStringLiteral("-c") << QStringLiteral("VACUUM ANALYZE") << QStringLiteral("-c")
              << QStringLiteral("CHECKPOINT");
        if (!RunProgram(QStringLiteral("psql"), setup, error))
        {
            std::fprintf(stderr, "PostgreSQL set-up failed: %s\n", qPrintable(error));
            bPg = false;
            result = 1;
        }
    }

    const QString odbcIni = bKeepTables ? sqliteIni : folder.filePath(QStringLiteral("odbc.ini"));
    qputenv("ODBCINI", odbcIni.toUtf8());
    const QString database = folder.filePath(QStringLiteral("bench.db"));
    bool bSqlite = wanted("sqlite") && bKeepTables && !sqliteIni.isEmpty();
    if (wanted("sqlite") && !bKeepTables)
    {
        QString script;
        for (const bench::Table* table : tables)
            script += table->SqliteScript(args.rows);
        bSqlite = RunProgram(QStringLiteral("sqlite3"), {database, script}, error) &&
                  bench::WriteDataSource(
                      odbcIni, QStringLiteral("BenchSqlite"),
                      QStringLiteral("Driver=SQLite3\nDatabase=%1\n").arg(database), error);
        if (!bSqlite)
        {
            std::fprintf(stderr, "SQLite set-up failed: %s\n", qPrintable(error));
            result = 1;
        }
    }

    bench::QueryWindowHost host;
    std::printf("bench_gridwindow: %ld rows, %ld rounds\n", args.rows, args.rounds);
    const auto peerArguments = [&](const char* peerSource, const bench::Table& table)
    {
        QStringList list{QStringLiteral("--rows"),       QString::number(args.rows),
                         QStringLiteral("--rounds"),     QStringLiteral("1"),
                         QStringLiteral("--table"),      QString::fromLatin1(table.name),
                         QStringLiteral("--source"),     QString::fromLatin1(peerSource),
                         QStringLiteral("--keep-tables")};
        if (g_bClose)
            list << QStringLiteral("--close");
        if (QLatin1String(peerSource) == QLatin1String("pg"))
            list << QStringLiteral("--pg-odbc") << pgOdbc << QStringLiteral("--psql")
                 << psql.join(QLatin1Char(' '));
        else
            list << QStringLiteral("--sqlite-ini") << odbcIni;
        return list;
    };
    for (const bench::Table* table : tables)
    {
        if (bSqlite)
            result |= RunTable(host, "SQLite", QStringLiteral("DSN=BenchSqlite"), *table, args.rows,
                               args.rounds, peer, peerArguments("sqlite", *table));
        if (bPg)
            result |= RunTable(host, "PostgreSQL", pgOdbc, *table, args.rows, args.rounds, peer,
                               peerArguments("pg", *table));
    }
    return result;
}
