// Object explorer benchmark: a PostgreSQL database with 10,000 tables and
// one table of 1,000 columns, in a shown query window. Measures the time
// from the key that opens the Tables folder until the folder is open and
// loaded, and from the key that opens the wide table until its columns are
// there, while a 5 ms timer measures how late the event loop answers (p50,
// p99, max).
//
// Floor, in the same run: the catalog read alone (Connection.OpenSchema of
// TABLES, read to the end) on the window's connection.
//
// Usage: bench_explorer [--tables N] [--columns N]
#include "bench/explorer/ExplorerServer.h"
#include "explorer/SchemaView.h"
#include "platform/ado/Ado.h"
#include "tests/support/ChildFrameStateAccess.h"

#include <QKeyEvent>

#include <cstdio>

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
    const QStringList args = qapp.arguments();
    for (int i = 1; i < args.size(); ++i)
    {
        if (args[i] == u"--tables" && i + 1 < args.size() && args[i + 1].toInt() > 0)
            nTables = args[++i].toInt();
        else if (args[i] == u"--columns" && i + 1 < args.size() && args[i + 1].toInt() > 0)
            nColumns = args[++i].toInt();
        else
        {
            std::fprintf(stderr, "usage: bench_explorer [--tables N] [--columns N]\n");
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

    const Measure folderOpen = OpenNode(view, tables);
    int nShown = 0;
    for (HTREEITEM h = view->GetChildItem(tables); h; h = view->GetNextSiblingItem(h))
        ++nShown;
    const HTREEITEM wide = FindChild(view, tables, QStringLiteral("wide (public)"));
    const Measure wideOpen = wide ? OpenNode(view, wide) : Measure{};
    int nColumnsShown = 0;
    for (HTREEITEM h = wide ? view->GetChildItem(wide) : HTREEITEM(); h;
         h = view->GetNextSiblingItem(h))
        ++nColumnsShown;

    QElapsedTimer clock;
    clock.start();
    long nRows = 0;
    {
        const ADODB::RecordsetPtr rowset = WindowStateOf(*window).m_pConnection->OpenSchema(
            ADODB::adSchemaTables, std::vector<_variant_t>(4));
        for (; !rowset->EndOfFile(); rowset->MoveNext())
            ++nRows;
    }
    const double catalogMs = bench::Milliseconds(clock);

    if (!folderOpen.done || !wideOpen.done)
    {
        std::fprintf(stderr, "a node did not open (folder %d, wide table %d)\n",
                     folderOpen.done ? 1 : 0, wideOpen.done ? 1 : 0);
        return 1;
    }
    std::printf("tables %d (+1 wide), shown %d; wide table columns %d, shown %d\n", nTables - 1,
                nShown, nColumns, nColumnsShown);
    std::printf("%-36s %10s %9s %9s %9s\n", "", "time ms", "p50 ms", "p99 ms", "max ms");
    std::printf("%-36s %10.0f %9.1f %9.1f %9.1f\n", "open the Tables folder", folderOpen.ms,
                folderOpen.p50, folderOpen.p99, folderOpen.max);
    std::printf("%-36s %10.0f %9.1f %9.1f %9.1f\n", "open the wide table", wideOpen.ms,
                wideOpen.p50, wideOpen.p99, wideOpen.max);
    std::printf("%-36s %10.0f %9s %9s %9s   (%ld rows)\n", "floor: TABLES rowset read alone",
                catalogMs, "", "", "", nRows);
    return 0;
}
