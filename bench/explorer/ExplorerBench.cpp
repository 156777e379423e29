// Object explorer benchmark: a PostgreSQL database with 10,000 tables and
// one table of 1,000 columns, in a shown query window. Measures the time
// from the key that opens the Tables folder until the folder is open and
// loaded, and from the key that opens the wide table until its columns are
// there, while a 5 ms timer measures how late the event loop answers (p50,
// p99, max).
//
// In the same run, in interleaved rounds (the order turns each round, so
// neither side always meets the server's caches warm), against
// - floor: the TABLES rowset alone (Connection.OpenSchema of TABLES on the
//   window's connection, restricted to the folder's table type as the
//   folder restricts it), read to the end with the values of the columns
//   the folder's nodes are made of;
// - peer: psql --csv reading the same names (catalog, schema, name, type,
//   description of every table) from the server's catalog into nothing.
// Medians of the rounds; the folder is emptied and unloaded between rounds.
//
// Usage: bench_explorer [--tables N] [--columns N] [--rounds N]
#include "bench/explorer/ExplorerServer.h"
#include "explorer/SchemaView.h"
#include "platform/ado/Ado.h"
#include "tests/support/ChildFrameStateAccess.h"

#include <QKeyEvent>
#include <QProcess>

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

struct Measure
{
    double ms = 0;
    double p50 = 0;
    double p99 = 0;
    double max = 0;
    bool done = false;
};

// Selects the node, presses Right and runs the loop until it is open and
// loaded.
Measure OpenNode(CSchemaView* view, HTREEITEM hItem)
{
    Measure result;
    view->SelectItem(hItem);
    bench::LoopProbe probe;
    QElapsedTimer clock;
    probe.Start();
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
    result.ms = bench::Milliseconds(clock);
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

// The TABLES rowset read to the end on the connection, with the values of
// the columns the folder's nodes are made of; its rows counted in nRows.
double ReadTablesRowset(const ADODB::ConnectionPtr& connection, long& nRows)
{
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
    return bench::Milliseconds(clock);
}

// psql --csv reading the names of every table the folder shows into
// nothing; a negative time when psql failed.
double ReadNamesWithPsql(const PgServer& server)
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
    QElapsedTimer clock;
    clock.start();
    psql.start(QStringLiteral("psql"), args);
    if (!psql.waitForFinished(-1) || psql.exitCode() != 0)
        return -1;
    return bench::Milliseconds(clock);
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
    int nRounds = 5;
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

    // Rounds of the three, the order turning each round.
    std::vector<double> folderMs;
    std::vector<double> floorMs;
    std::vector<double> peerMs;
    Measure folderOpen;
    long nRows = 0;
    int nShown = 0;
    for (int round = 0; round < nRounds; ++round)
    {
        for (int step = 0; step < 3; ++step)
        {
            switch ((round + step) % 3)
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
                folderMs.push_back(measure.ms);
                // The worst stall of every round counts.
                if (measure.p99 >= folderOpen.p99)
                    folderOpen = measure;
                nShown = 0;
                for (HTREEITEM h = view->GetChildItem(tables); h; h = view->GetNextSiblingItem(h))
                    ++nShown;
                break;
            }
            case 1:
                floorMs.push_back(ReadTablesRowset(connection, nRows));
                break;
            default:
            {
                const double ms = ReadNamesWithPsql(server);
                if (ms < 0)
                {
                    std::fprintf(stderr, "psql failed\n");
                    return 1;
                }
                peerMs.push_back(ms);
                break;
            }
            }
        }
    }

    const HTREEITEM wide = FindChild(view, tables, QStringLiteral("wide (public)"));
    const Measure wideOpen = wide ? OpenNode(view, wide) : Measure{};
    int nColumnsShown = 0;
    for (HTREEITEM h = wide ? view->GetChildItem(wide) : HTREEITEM(); h;
         h = view->GetNextSiblingItem(h))
        ++nColumnsShown;
    if (!wideOpen.done)
    {
        std::fprintf(stderr, "the wide table did not open\n");
        return 1;
    }

    const double folderMedian = Median(folderMs);
    const double floor = Median(floorMs);
    const double peer = Median(peerMs);
    std::printf("tables %d (+1 wide), shown %d, rowset rows %ld; wide table columns %d, shown "
                "%d; medians of %d interleaved rounds\n",
                nTables - 1, nShown, nRows, nColumns, nColumnsShown, nRounds);
    std::printf("%-36s %10s %9s %9s %9s\n", "", "time ms", "p50 ms", "p99 ms", "max ms");
    std::printf("%-36s %10.0f %9.1f %9.1f %9.1f   (p99 goal < 50, worst round)\n",
                "open the Tables folder", folderMedian, folderOpen.p50, folderOpen.p99,
                folderOpen.max);
    std::printf("%-36s %10.0f %9.1f %9.1f %9.1f   (p99 goal < 50)\n", "open the wide table",
                wideOpen.ms, wideOpen.p50, wideOpen.p99, wideOpen.max);
    std::printf("%-36s %10.0f\n", "floor: TABLES rowset read alone", floor);
    std::printf("%-36s %10.0f\n", "peer: psql --csv, the same names", peer);
    std::printf("folder / floor  %5.2f  (goal <= 1.50)\n", floor > 0 ? folderMedian / floor : 0);
    std::printf("folder / peer   %5.2f\n", peer > 0 ? folderMedian / peer : 0);
    std::printf("floor / peer    %5.2f\n", peer > 0 ? floor / peer : 0);
    return 0;
}
