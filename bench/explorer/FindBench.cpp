// Find in the object explorer with "Look at columns and parameters" on, over
// a PostgreSQL database of 10,000 tables and 3,000 functions of its own (on
// top of the server's own functions and views), in a shown query window. The
// search runs as a user starts it (Find of the main window with the explorer
// active, the dialog answered by the benchmark) from the root for a text no
// node holds, so it walks the whole tree; then for a parameter of the last
// function. A 5 ms timer measures how late the event loop answers
// meanwhile (p50, p99, max).
//
// In the same run:
// - floor: the catalog part of the search alone on the window's connection,
//   the TABLES and PROCEDURES rowsets and the names of all columns and all
//   parameters (CSchemaChildNames), read to the end;
// - peer: psql reading the same names from the server's catalog (every
//   column of every table and view, every argument of every function) as
//   CSV into nothing;
// - with --each, the search that loads every object it passes one by one,
//   as it did before the names were read in bulk (minutes at full size).
//
// Usage: bench_explorer_find [--tables N] [--functions N] [--each]
#include "bench/explorer/ExplorerServer.h"
#include "explorer/EditDatabaseObjFindDlg.h"
#include "explorer/SchemaChildNames.h"
#include "explorer/SchemaView.h"
#include "platform/ado/Ado.h"
#include "platform/ui/CommandIds.h"
#include "platform/ui/Commands.h"
#include "tests/support/ChildFrameStateAccess.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>

#include <cstdio>
#include <ctime>

namespace
{
struct Measure
{
    double ms = 0;
    double cpuMs = 0; // the window thread's own CPU time
    double p50 = 0;
    double p99 = 0;
    double max = 0;
    QString selected; // the node selected at the end
    QString message;  // the message the search ended with, if any
    int nLoaded = 0;  // objects whose columns or parameters were loaded
    int nObjects = 0; // object nodes in the tree at the end
};

// CPU time of the calling thread, in milliseconds.
double ThreadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

// Runs Find from the root as the user does and measures it.
Measure RunFind(CMainFrame* frame, CChildFrame* window, const QString& text)
{
    CSchemaView* view = WindowStateOf(*window).m_pSchemaView;
    Measure result;
    ui::SetModalAnswerer(
        [&](const ui::ModalRequest& request)
        {
            if (auto* dialog = dynamic_cast<CEditDatabaseObjFindDlg*>(request.dialog))
            {
                dialog->m_comboFind->setEditText(text);
                dialog->m_checkColumns->setChecked(true);
                dialog->m_checkWholeWord->setChecked(false);
                return 1; // IDOK
            }
            result.message = request.text;
            return 1;
        });
    view->ClearSelection();
    view->SelectItem(view->GetRootItem());
    window->ActivateExplorerPane();
    QAction* find = frame->Commands().GetAction(ID_EDIT_FIND);
    frame->Commands().UpdateIdleActions();
    bench::LoopProbe probe;
    QElapsedTimer clock;
    probe.Start();
    const double cpuBefore = ThreadCpuMs();
    clock.start();
    find->trigger();
    result.ms = bench::Milliseconds(clock);
    result.cpuMs = ThreadCpuMs() - cpuBefore;
    QApplication::processEvents();
    probe.Stop();
    result.p50 = probe.P50();
    result.p99 = probe.P99();
    result.max = probe.Max();
    result.selected = view->GetItemText(view->GetSelectedItem());
    for (HTREEITEM hFolder = view->GetChildItem(view->GetRootItem()); hFolder;
         hFolder = view->GetNextSiblingItem(hFolder))
    {
        for (HTREEITEM h = view->GetChildItem(hFolder); h; h = view->GetNextSiblingItem(h))
        {
            if (!IsObjectKind(view->GetItemKind(h)))
                continue;
            ++result.nObjects;
            if (view->GetItemState(h, TVIS_EXPANDEDONCE))
                ++result.nLoaded;
        }
    }
    return result;
}

void Print(const char* label, const Measure& m)
{
    std::printf("%-44s %10.0f %9.0f %9.1f %9.1f %9.1f   (%d of %d objects loaded; %s)\n", label,
                m.ms, m.cpuMs, m.p50, m.p99, m.max, m.nLoaded, m.nObjects,
                m.message.isEmpty() ? qPrintable(QStringLiteral("found ") + m.selected)
                                    : qPrintable(QString(m.message).replace(u'\n', u' ')));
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
    int nFunctions = 3000;
    bool bEach = false;
    const QStringList args = qapp.arguments();
    for (int i = 1; i < args.size(); ++i)
    {
        if (args[i] == u"--tables" && i + 1 < args.size() && args[i + 1].toInt() > 0)
            nTables = args[++i].toInt();
        else if (args[i] == u"--functions" && i + 1 < args.size() && args[i + 1].toInt() > 0)
            nFunctions = args[++i].toInt();
        else if (args[i] == u"--each")
            bEach = true;
        else
        {
            std::fprintf(stderr,
                         "usage: bench_explorer_find [--tables N] [--functions N] [--each]\n");
            return 2;
        }
    }

    PgServer server;
    QString error;
    if (!server.Start(folder.filePath(QStringLiteral("pg")), error) ||
        !bench::RunPsql(
            server,
            QStringLiteral(
                "DO $$ BEGIN FOR i IN 1..%1 LOOP EXECUTE format('CREATE TABLE t%s (id integer "
                "PRIMARY KEY, name text, amount numeric)', i); IF i % 500 = 0 THEN COMMIT; END "
                "IF; END LOOP; END $$")
                .arg(nTables),
            error) ||
        !bench::RunPsql(
            server,
            QStringLiteral("DO $$ BEGIN FOR i IN 1..%1 LOOP EXECUTE format('CREATE FUNCTION "
                           "f%s(a integer, b text, p%s integer) RETURNS integer LANGUAGE sql AS "
                           "''SELECT 1''', i, i); IF i % 500 = 0 THEN COMMIT; END IF; END LOOP; "
                           "END $$")
                .arg(nFunctions),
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

    const Measure whole = RunFind(host.Frame(), window, QStringLiteral("no_such_name"));
    // The parameter of the last function: a hit deep in the tree.
    view->ResetTree();
    const QString lastParameter = QStringLiteral("p%1").arg(nFunctions);
    const Measure deep = RunFind(host.Frame(), window, lastParameter);

    // Floor: the catalog reads of the search alone, each timed.
    QElapsedTimer clock;
    std::vector<std::pair<const char*, double>> reads;
    size_t nRows = 0;
    const std::pair<const char*, int> rowsets[] = {{"TABLES", ADODB::adSchemaTables},
                                                   {"PROCEDURES", ADODB::adSchemaProcedures}};
    for (const auto& [name, schema] : rowsets)
    {
        clock.start();
        const ADODB::RecordsetPtr rowset =
            WindowStateOf(*window).m_pConnection->OpenSchema(schema, std::vector<_variant_t>(4));
        for (; !rowset->EndOfFile(); rowset->MoveNext())
            ++nRows;
        reads.emplace_back(name, bench::Milliseconds(clock));
    }
    const std::pair<const char*, int> names[] = {{"names of columns", kindTable},
                                                 {"names of parameters", kindProcedure}};
    for (const auto& [name, nKind] : names)
    {
        clock.start();
        SchemaLoadRequest request;
        request.nFolderKind = nKind;
        for (const QString& schema : {QStringLiteral("public"), QStringLiteral("pg_catalog"),
                                      QStringLiteral("information_schema")})
            nRows += CSchemaChildNames::Read(WindowStateOf(*window).m_pConnection, request, schema)
                         .RowCount();
        reads.emplace_back(name, bench::Milliseconds(clock));
    }
    double floorMs = 0;
    for (const auto& read : reads)
        floorMs += read.second;

    // Peer: the server's own client reading the same names.
    clock.start();
    const bool bPeer = bench::RunPsql(
        server,
        QStringLiteral("SELECT table_schema, table_name, column_name FROM "
                       "information_schema.columns; SELECT n.nspname, p.proname, a.name FROM "
                       "pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace LEFT JOIN "
                       "unnest(p.proargnames) a(name) ON true"),
        error, {QStringLiteral("--csv")});
    const double peerMs = bench::Milliseconds(clock);

    Measure each;
    if (bEach)
    {
        view->ResetTree();
        view->m_bFindNamesInBulk = false;
        each = RunFind(host.Frame(), window, QStringLiteral("no_such_name"));
    }

    std::printf("tables %d, functions %d of our own (and the server's)\n", nTables, nFunctions);
    std::printf("%-44s %10s %9s %9s %9s %9s\n", "", "time ms", "own ms", "p50 ms", "p99 ms",
                "max ms");
    Print("Find, columns on, text nowhere", whole);
    Print(qPrintable(QStringLiteral("Find, columns on, \"%1\"").arg(lastParameter)), deep);
    if (bEach)
        Print("before: every object loaded one by one", each);
    std::printf("%-44s %10.0f   (%zu rows)\n", "floor: the catalog reads alone", floorMs, nRows);
    for (const auto& [name, ms] : reads)
        std::printf("  %-42s %10.0f\n", name, ms);
    if (bPeer)
        std::printf("%-44s %10.0f\n", "peer: psql --csv of the same names", peerMs);
    else
        std::printf("peer failed: %s\n", qPrintable(error));
    return 0;
}
