// Object explorer benchmark: a PostgreSQL database with 10,000 tables and
// one table of 1,000 columns, in a shown query window. Measures the time
// from the key that opens the Tables folder until the folder is open and
// loaded, and from the key that opens the wide table until its columns are
// there, while a 5 ms timer measures how late the event loop answers (p50,
// p99, max).
//
// In the same run, after one round that is not counted (the server's caches
// and the process's first use of each path warm for every side), in
// interleaved rounds (the order turns each round, so no side always comes
// first), against
// - floor: the TABLES rowset alone (Connection.OpenSchema of TABLES on the
//   window's connection, restricted to the folder's table type as the
//   folder restricts it), read to the end with the values of the columns
//   the folder's nodes are made of;
// - peer: psql --csv reading the same names (catalog, schema, name, type,
//   description of every table) from the server's catalog into nothing.
// Medians of the rounds with their least and greatest, in time and in the
// CPU time of this process (which leaves the server out); the folder is
// emptied and unloaded between rounds. The ratio with the goal is the
// median of each round's own ratio: the two sides of one round run seconds
// apart, so a shared machine's load, which changes from second to second,
// weighs on both alike.
// The opening ends when the folder opens (the tree's expansion signal), not
// at the next look of the wait's 10 ms poll.
//
// Usage: bench_explorer [--tables N] [--columns N] [--rounds N]
#include "bench/explorer/ExplorerServer.h"
#include "explorer/SchemaView.h"
#include "platform/ado/Ado.h"
#include "tests/support/ChildFrameStateAccess.h"

#include <QKeyEvent>
#include <QProcess>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{
HTREEITEM FindChild(const CSchemaView* view, HTREEITEM hParent, const QString& text)
{
    for (HTREEITEM h = view->GetChildItem(hParent); h; h = view->GetNextSiblingItem(h))
    {
        if (view->GetItemText(h) == text)
            return h;
    }
    return HTREEITEM();
}

// CPU time of the whole process (every thread, user and system) so far, in
// milliseconds.
double ProcessCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& time)
    { return static_cast<double>(time.tv_sec) * 1e3 + static_cast<double>(time.tv_usec) / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

struct Measure
{
    double ms = 0;
    double cpuMs = 0;
    double p50 = 0;
    double p99 = 0;
    double max = 0;
    bool done = false;
};

// Selects the node, presses Right and runs the loop until it is open and
// loaded; the time and CPU time end as the node opens loaded.
Measure OpenNode(CSchemaView* view, HTREEITEM hItem)
{
    Measure result;
    view->SelectItem(hItem);
    bench::LoopProbe probe;
    QElapsedTimer clock;
    double cpuStart = 0;
    QTreeWidgetItem* const item = view->ItemFromHandle(hItem);
    const QMetaObject::Connection opened = QObject::connect(
        view, &QTreeWidget::itemExpanded,
        [&](QTreeWidgetItem* expanded)
        {
            // The first expansion only starts the load; the
            // node opens loaded when it counts as expanded
            // once.
            if (expanded != item || result.ms > 0 || !view->GetItemState(hItem, TVIS_EXPANDEDONCE))
                return;
            result.ms = bench::Milliseconds(clock);
            result.cpuMs = ProcessCpuMs() - cpuStart;
        });
    probe.Start();
    cpuStart = ProcessCpuMs();
    clock.start();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QApplication::sendEvent(view, &press);
    result.done = bench::RunLoopUntil(
        [&]
        {
            return view->GetItemState(hItem, TVIS_EXPANDED | TVIS_EXPANDEDONCE) ==
                   (TVIS_EXPANDED | TVIS_EXPANDEDONCE);
        },
        600000);
    QObject::disconnect(opened);
    result.done = result.done && result.ms > 0;
    // One more round so a stall at the very end is seen too.
    QApplication::processEvents();
    probe.Stop();
    result.p50 = probe.P50();
    result.p99 = probe.P99();
    result.max = probe.Max();
    return result;
}
double Median(std::vector<double> values)
{
    return bench::Percentile(std::move(values), 50);
}

// "median (least-greatest)" of the rounds' values.
QByteArray Spread(const std::vector<double>& values)
{
    if (values.empty())
        return "-";
    const auto [least, greatest] = std::minmax_element(values.begin(), values.end());
    return QString::asprintf("%.0f (%.0f-%.0f)", Median(values), *least, *greatest).toLatin1();
}

// Time and CPU time of one reading that runs to its end on this thread.
struct Reading
{
    double ms = 0;
    double cpuMs = 0;
};

// The TABLES rowset read to the end on the connection, with the values of
// the columns the folder's nodes are made of; its rows counted in nRows.
Reading ReadTablesRowset(const ADODB::ConnectionPtr& connection, long& nRows)
{
    const double cpuStart = ProcessCpuMs();
    QElapsedTimer clock;
    clock.start();
    nRows = 0;
    // The restrictions the folder passes: its table types, through the ODBC
    // provider's list.
    std::vector<_variant_t> restrictions(4);
    restrictions[3] = _variant_t(QStringLiteral("'TABLE'"));
    const ADODB::RecordsetPtr rowset = connection->OpenSchema(ADODB::adSchemaTables, restrictions);
    std::vector<ADODB::FieldPtr> fields;
    for (const char* name :
         {"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "TABLE_TYPE", "DESCRIPTION"})
        fields.push_back(rowset->Fields()->Item(QString::fromLatin1(name)));
    for (; !rowset->EndOfFile(); rowset->MoveNext())
    {
        for (const ADODB::FieldPtr& field : fields)
            field->Value();
        ++nRows;
    }
    return {bench::Milliseconds(clock), ProcessCpuMs() - cpuStart};
}

// psql --csv reading the names of every table the folder shows into
// nothing; a negative time when psql failed. Its CPU time is psql's own.
Reading ReadNamesWithPsql(const PgServer& server)
{
    QProcess psql;
    QStringList args = server.PsqlOptions();
    args << QStringLiteral("--csv") << QStringLiteral("-c")
         << QStringLiteral("SELECT current_database(), n.nspname, c.relname, 'TABLE', "
                           "d.description FROM pg_class c JOIN pg_namespace n ON n.oid = "
                           "c.relnamespace LEFT JOIN pg_description d ON d.objoid = c.oid AND "
                           "d.objsubid = 0 WHERE c.relkind IN ('r', 'p') AND n.nspname NOT IN "
                           "('pg_catalog', 'information_schema') AND n.nspname NOT LIKE "
                           "'pg_toast%' ORDER BY 2, 3");
    psql.setStandardOutputFile(QProcess::nullDevice());
    rusage before{};
    getrusage(RUSAGE_CHILDREN, &before);
    QElapsedTimer clock;
    clock.start();
    psql.start(QStringLiteral("psql"), args);
    if (!psql.waitForFinished(-1) || psql.exitCode() != 0)
        return {-1, -1};
    const double ms = bench::Milliseconds(clock);
    rusage after{};
    getrusage(RUSAGE_CHILDREN, &after);
    const auto cpu = [](const rusage& usage)
    {
        return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
               static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    };
    return {ms, cpu(after) - cpu(before)};
}

// Empties the folder and marks it unloaded, as before its first opening.
void UnloadFolder(CSchemaView* view, HTREEITEM hFolder)
{
    view->Expand(hFolder, TVE_COLLAPSE | TVE_COLLAPSERESET);
    view->SetItemState(hFolder, 0, TVIS_EXPANDEDONCE);
    view->ClearNodeData();
    QApplication::processEvents();
}
} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir folder;
    if (!folder.isValid())
        return 1;
    bench::UseSettingsFolder(folder.filePath(QStringLiteral("home")));
    CApplication qapp(argc, argv);
    int nTables = 10000;
    int nColumns = 1000;
    int nRounds = 15;
    const QStringList args = qapp.arguments();
    for (int i = 1; i < args.size(); ++i)
    {
        if (args[i] == u"--tables" && i + 1 < args.size() && args[i + 1].toInt() > 0)
            nTables = args[++i].toInt();
        else if (args[i] == u"--columns" && i + 1 < args.size() && args[i + 1].toInt() > 0)
            nColumns = args[++i].toInt();
        else if (args[i] == u"--rounds" && i + 1 < args.size() && args[i + 1].toInt() > 0)
            nRounds = args[++i].toInt();
        else
        {
            std::fprintf(stderr, "usage: bench_explorer [--tables N] [--columns N] [--rounds N]\n");
            return 2;
        }
    }

    PgServer server;
    QString error;
    if (!server.Start(folder.filePath(QStringLiteral("pg")), error) ||
        !bench::RunPsql(
            server,
            QStringLiteral(
                "DO $$ BEGIN FOR i IN 1..%1 LOOP EXECUTE format('CREATE TABLE "
                "t%s (id integer PRIMARY KEY, name text)', i); IF i % 500 = 0 THEN COMMIT; END IF; "
                "END LOOP; END $$")
                .arg(nTables - 1),
            error) ||
        !bench::RunPsql(server,
                        QStringLiteral("DO $$ BEGIN EXECUTE 'CREATE TABLE wide (' || (SELECT "
                                       "string_agg(format('c%s integer', i), ', ') FROM "
                                       "generate_series(1, %1) i) || ')'; END $$")
                            .arg(nColumns),
                        error))
    {
        std::fprintf(stderr, "set-up failed: %s\n", qPrintable(error));
        return 1;
    }

    bench::QueryWindowHost host;
    CChildFrame* window = bench::OpenServerWindow(host, server);
    if (!window || !WindowStateOf(*window).m_pSchemaView)
    {
        std::fprintf(stderr, "the query window did not connect\n");
        return 1;
    }
    CSchemaView* view = WindowStateOf(*window).m_pSchemaView;
    const HTREEITEM tables = FindChild(view, view->GetRootItem(), QStringLiteral("Tables"));

    const ADODB::ConnectionPtr connection = WindowStateOf(*window).m_pConnection;

    // One round not counted, then rounds of the three, the order turning
    // each round.
    std::vector<double> folderMs;
    std::vector<double> folderCpu;
    std::vector<double> floorMs;
    std::vector<double> floorCpu;
    std::vector<double> peerMs;
    std::vector<double> peerCpu;
    Measure folderOpen;
    long nRows = 0;
    int nShown = 0;
    for (int round = -1; round < nRounds; ++round)
    {
        const bool bCounted = round >= 0;
        for (int step = 0; step < 3; ++step)
        {
            switch ((round + 1 + step) % 3)
            {
            case 0:
            {
                UnloadFolder(view, tables);
                const Measure measure = OpenNode(view, tables);
                if (!measure.done)
                {
                    std::fprintf(stderr, "the Tables folder did not open\n");
                    return 1;
                }
                nShown = view->ItemFromHandle(tables)->childCount();
                if (!bCounted)
                    break;
                folderMs.push_back(measure.ms);
                folderCpu.push_back(measure.cpuMs);
                // The worst stall of every round counts.
                if (measure.p99 >= folderOpen.p99)
                    folderOpen = measure;
                break;
            }
            case 1:
            {
                const Reading reading = ReadTablesRowset(connection, nRows);
                if (!bCounted)
                    break;
                floorMs.push_back(reading.ms);
                floorCpu.push_back(reading.cpuMs);
                break;
            }
            default:
            {
                const Reading reading = ReadNamesWithPsql(server);
                if (reading.ms < 0)
                {
                    std::fprintf(stderr, "psql failed\n");
                    return 1;
                }
                if (!bCounted)
                    break;
                peerMs.push_back(reading.ms);
                peerCpu.push_back(reading.cpuMs);
                break;
            }
            }
        }
    }

    const HTREEITEM wide = FindChild(view, tables, QStringLiteral("wide (public)"));
    const Measure wideOpen = wide ? OpenNode(view, wide) : Measure{};
    const int nColumnsShown = wide ? view->ItemFromHandle(wide)->childCount() : 0;
    if (!wideOpen.done)
    {
        std::fprintf(stderr, "the wide table did not open\n");
        return 1;
    }

    const double folderMedian = Median(folderMs);
    const double floor = Median(floorMs);
    const double peer = Median(peerMs);
    // Each round's ratio of two of the sides.
    const auto ratios = [](const std::vector<double>& a, const std::vector<double>& b)
    {
        std::vector<double> result;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i)
            result.push_back(b[i] > 0 ? a[i] / b[i] : 0);
        return result;
    };
    const auto ratioSpread = [](const std::vector<double>& values)
    {
        const auto [least, greatest] = std::minmax_element(values.begin(), values.end());
        return QString::asprintf("%5.2f  (rounds %.2f-%.2f)", Median(values), *least, *greatest)
            .toLatin1();
    };
    const std::vector<double> folderToFloor = ratios(folderMs, floorMs);
    std::printf("tables %d (+1 wide), shown %d, rowset rows %ld; wide table columns %d, shown "
                "%d; medians (least-greatest) of %d interleaved rounds after one not counted\n",
                nTables - 1, nShown, nRows, nColumns, nColumnsShown, nRounds);
    std::printf("%-34s %-18s %-18s %7s %7s %7s\n", "", "time ms", "CPU ms", "p50 ms", "p99 ms",
                "max ms");
    std::printf("%-34s %-18s %-18s %7.1f %7.1f %7.1f   (p99 goal < 50, worst round)\n",
                "open the Tables folder", Spread(folderMs).constData(),
                Spread(folderCpu).constData(), folderOpen.p50, folderOpen.p99, folderOpen.max);
    std::printf("%-34s %-18.0f %-18.0f %7.1f %7.1f %7.1f   (p99 goal < 50)\n",
                "open the wide table", wideOpen.ms, wideOpen.cpuMs, wideOpen.p50, wideOpen.p99,
                wideOpen.max);
    std::printf("%-34s %-18s %-18s\n", "floor: TABLES rowset read alone",
                Spread(floorMs).constData(), Spread(floorCpu).constData());
    std::printf("%-34s %-18s %-18s\n", "peer: psql --csv, the same names",
                Spread(peerMs).constData(), Spread(peerCpu).constData());
    std::printf("folder / floor  %s  (goal <= 1.50)\n", ratioSpread(folderToFloor).constData());
    std::printf("  same in CPU   %s  (this process only; for reference)\n",
                ratioSpread(ratios(folderCpu, floorCpu)).constData());
    std::printf("  of medians    %5.2f\n", floor > 0 ? folderMedian / floor : 0);
    std::printf("folder / peer   %5.2f\n", peer > 0 ? folderMedian / peer : 0);
    std::printf("floor / peer    %5.2f\n", peer > 0 ? floor / peer : 0);
    return 0;
}
