// bench_cliffs: variants of the long commands the other benches leave out,
// each one command to rerun (see README.md): Esc during Find in Grid, a
// text column with empty cells sorted again and again, Size to Fit on
// values of many megabytes, Find in Files over what is no plain file, the
// settings import of a malformed file, Esc during a script's load.
//
// Usage: bench_cliffs [--rows N] [--mb N] [--esc-ms MS,...]
// findesc|sortnulls|fitlong|fifodd|settingsbad|loadesc...
#include "bench/GridWindowBench.h"

#include "dialogs/ExportImportSettingsDlg.h"
#include "dialogs/FindInFilesDlg.h"
#include "dialogs/SettingsFile.h"
#include "editor/OVFindReplaceDialog.h"
#include "editor/OrvaneDoc.h"
#include "editor/QryView.h"
#include "editor/SqlFile.h"
#include "results/ResultFindHost.h"
#include "tests/support/KeyPress.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QPlainTextEdit>

#include <cstdio>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
// Row count of the findesc and sortnulls grids. fitlong reads it too, but takes a value of 1000000
// or more as "not asked for" and then queries 5 rows.
long g_rows = 1000000;
// 0 stands for "no --mb given"; each case then takes its own size, such as 10 for fitlong, 100 for
// settingsbad and 50 for loadesc.
int g_megabytes = 0;
// When loadesc presses Esc after the load began, in ms.
std::vector<int> g_escMs{100, 300, 1500};

// The verdict needs both limits kept, and both are strict: a p99 of 20 ms with a max of 600 ms
// prints MISSED. The own figures are printed beside it but do not count towards it.
void PrintLoop(const char* what, const bench::LoopProbe& probe)
{
    std::printf("%-34s event loop p99 %7.1f ms, max %7.1f ms (own p99 %.1f, max %.1f)  goal p99 < "
                "50, max < 500: %s\n",
                what, probe.P99(), probe.Max(), probe.OwnP99(), probe.OwnMax(),
                probe.P99() < 50 && probe.Max() < 500 ? "met" : "MISSED");
}

// Runs the loop for ms milliseconds.
void Spin(int ms)
{
    // The condition never holds, so only the time limit ends the loop.
    bench::RunLoopUntil([] { return false; }, ms);
}

// Answers every dialog with Cancel and counts them, printing their texts.
struct CountDialogs
{
    // Starts at 0 with each object, so a case that makes a new one per pass counts that pass's
    // dialogs alone.
    int count = 0;
    CountDialogs()
    {
        // The answerer holds this object's address, so the object must stay where it is and
        // outlive every dialog it answers.
        ui::SetModalAnswerer(
            [this](const ui::ModalRequest& request)
            {
                ++count;
                std::printf("  dialog: %s\n", qPrintable(request.text.left(200)));
                return IDCANCEL;
            });
    }
    // Sets an empty answerer instead of the one that was there before. Two of these, or one of
    // these and another answerer, must therefore not overlap.
    ~CountDialogs() { ui::SetModalAnswerer({}); }
};

// Makes the same cell for the same row and column each time, so runs can be compared. Odd columns
// get a number below 1000000000, even ones a text: row 1, column 1 gives 2654435761 + 40503 =
// 2654476264, cut to 654476264; row 1, column 0 gives "Value 2135 of row 1".
QString GridCell(long row, long col)
{
    const std::uint64_t mixed = std::uint64_t(row) * 2654435761u + std::uint64_t(col) * 40503u;
    return col % 2 ? QString::number(mixed % 1000000000)
                   : QStringLiteral("Value %1 of row %2").arg(mixed % 9973).arg(row);
}

// F3 for an absent text, Esc after 300 ms: how soon the search ends and
// whether the current cell stays.
void FindEsc()
{
    bench::QueryWindowHost host;
    bench::GridWindow grid(host, g_rows, 10, &GridCell);
    // GridCell makes only digits and texts of the form "Value ... of row ...", so this is never
    // found and the search has the whole grid to go through unless Esc ends it.
    host.Frame()->SetGridFindSettings(GridFindSettings{QStringLiteral("no such value")});
    // A start cell away from the first one, so that the cell printed at the end shows whether the
    // stopped search moved it.
    grid.Control()->SetRow(5);
    grid.Control()->SetCol(3);
    QTableView* view = grid.Control()->View();
    view->setFocus();
    QApplication::processEvents();
    CountDialogs dialogs;
    const double before = bench::ResidentMb();
    bench::LoopProbe probe;
    probe.Start();
    bool bEnded = false;
    double escToEnd = -1;
    QElapsedTimer sinceEsc;
    // Armed before F3 is sent, because the key press below may not return until the search is
    // over; the Esc then has to come from a timer that fires while the search lets events through.
    QTimer::singleShot(300,
                       [&]
                       {
                           sinceEsc.start();
                           testsupport::PressKey(
                               QApplication::focusWidget() ? QApplication::focusWidget() : view,
                               Qt::Key_Escape, {});
                       });
    // Sent from a timer so that F3 is handled inside the loop being probed, not before it starts.
    QTimer::singleShot(0,
                       [&]
                       {
                           testsupport::PressKey(view, Qt::Key_F3, {});
                           // Taken when the F3 press returns. A search that was over before the
                           // 300 ms were up leaves sinceEsc unstarted, and the figure is -1.
                           escToEnd = sinceEsc.isValid() ? bench::Milliseconds(sinceEsc) : -1;
                           bEnded = true;
                       });
    // Ten minutes at most; the other long waits here use the same limit.
    bench::RunLoopUntil([&] { return bEnded; }, 600000);
    probe.Stop();
    std::printf("findesc: %ld x 10, Esc at 300 ms; Esc to the end %.0f ms (goal < 500); current "
                "cell %ld,%ld (was 5,3); %d dialog(s)\n",
                g_rows, escToEnd, grid.Control()->GetRow(), grid.Control()->GetCol(),
                dialogs.count);
    PrintLoop("Find Next stopped with Esc", probe);
    std::printf("memory: %.0f MB before, %.0f MB after\n", before, bench::ResidentMb());
}

// A text column, every fifth cell empty, sorted by five caption clicks.
void SortNulls()
{
    bench::QueryWindowHost host;
    bench::GridWindow grid(
        host, g_rows, 3,
        [](long row, long col)
        {
            // 1000003 is prime and 7919 no multiple of it, so rows below 1000003 get different
            // names in a scattered order: row 1 gives 7919, row 2 gives 15838, row 127 wraps round
            // to 5710. Rows 0, 5, 10 and so on stay empty.
            if (col == 1)
                return row % 5 == 0 ? QString()
                                    : QStringLiteral("name %1 \u00e9").arg((row * 7919) % 1000003);
            return GridCell(row, col);
        });
    std::printf("sortnulls: %ld rows, column 1 text with every fifth cell empty\n", g_rows);
    const double start = bench::ResidentMb();
    std::printf("memory filled: %.0f MB\n", start);
    // The same caption each time, so every click after the first sorts what the one before left,
    // and memory that keeps growing shows from line to line.
    for (int click = 1; click <= 5; ++click)
    {
        bench::LoopProbe probe;
        probe.Start();
        QElapsedTimer timer;
        timer.start();
        grid.ClickCaption(1);
        // The sort has ended when the grid takes input again: its first
        // row holds what a sort puts first.
        const QString first = grid.Control()->GetTextMatrix(1, 1);
        // Grid rows count from 1 here, so g_rows is the last one. Both reads are inside the time
        // printed for the click.
        const QString last = grid.Control()->GetTextMatrix(g_rows, 1);
        probe.Stop();
        char name[64];
        std::snprintf(name, sizeof name, "click %d (%.2f s)", click,
                      bench::Milliseconds(timer) / 1000);
        PrintLoop(name, probe);
        std::printf("  first '%s', last '%s'; memory after %.0f MB, peak %.0f MB\n",
                    qPrintable(first), qPrintable(last), bench::ResidentMb(), bench::PeakMb());
    }
}

// A query giving rows of one value of g_megabytes MB each, Size to Fit.
void FitLong(QTemporaryDir& folder)
{
    const int mb = g_megabytes > 0 ? g_megabytes : 10;
    const QString odbcIni = folder.filePath(QStringLiteral("odbc.ini"));
    QFile ini(odbcIni);
    if (!ini.open(QIODevice::WriteOnly) ||
        ini.write(QStringLiteral("[BenchCliffs]\nDriver=SQLite3\nDatabase=%1\n")
                      .arg(folder.filePath(QStringLiteral("empty.db")))
                      .toUtf8()) < 0)
        return;
    ini.close();
    // unixODBC looks up data sources in the file this variable names, so it has to be set before
    // the window connects. The section name in the file must equal the DSN in the connection
    // string.
    qputenv("ODBCINI", odbcIni.toUtf8());
    bench::QueryWindowHost host;
    CChildFrame* window = host.OpenConnectedWindow(QStringLiteral("DSN=BenchCliffs"));
    if (!window)
    {
        std::printf("fitlong: no connection\n");
        return;
    }
    // --rows 20 gives 20 rows; the default of 1000000 gives 5, as each row holds a value of many
    // megabytes.
    const long rows = g_rows < 1000000 ? g_rows : 5;
    // zeroblob of n bytes becomes 2n hex digits, and replace turns each "00" into the ten
    // characters "word12345 ". For 10 MB, n is 10 * 100000 = 1000000 and the value has 10000000
    // characters. No table is read, so the database can be empty.
    WindowStateOf(*window).m_pQryView->setPlainText(
        QStringLiteral("WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r WHERE i < "
                       "%1) SELECT i, replace(hex(zeroblob(%2)), '00', 'word12345 ') AS doc, "
                       "'short' AS s FROM r")
            .arg(rows)
            .arg(long(mb) * 100000L));
    const double before = bench::ResidentMb();
    window->OnExecuteQuery();
    bench::RunLoopUntil([&] { return !WindowStateOf(*window).m_bRunning; }, 600000);
    // Handles what the end of the query left queued before the pane and its grid are looked at.
    QApplication::processEvents();
    CResultView* pane = WindowStateOf(*window).m_pResultView;
    if (!pane || !pane->m_pGrid)
    {
        std::printf("fitlong: no grid\n");
        return;
    }
    const double filled = bench::ResidentMb();
    CountDialogs dialogs;
    for (const UINT nID : {UINT(ID_SIZE_ALL_COLUMNS), UINT(ID_SIZE_SELECTED_COLUMNS)})
    {
        // Set anew for each command, so both start from the same cell whatever the first one did.
        pane->m_pGrid->GetControl()->SetRow(1);
        pane->m_pGrid->GetControl()->SetCol(2);
        // The item found below belongs to this menu, so the menu has to live until the item has
        // been triggered. It is built again in each pass.
        std::unique_ptr<QMenu> menu(pane->GetContextMenu(true, QPoint()));
        QAction* item = menu ? testsupport::FindCommandItem(menu.get(), nID) : nullptr;
        if (!item || !item->isEnabled())
        {
            std::printf("fitlong: command %u not there\n", nID);
            continue;
        }
        bench::LoopProbe probe;
        probe.Start();
        QElapsedTimer timer;
        timer.start();
        item->trigger();
        // Brings repaints and other work the command only queued into the measured time.
        QApplication::processEvents();
        probe.Stop();
        char name[64];
        std::snprintf(name, sizeof name, "%s (%.2f s)",
                      nID == ID_SIZE_ALL_COLUMNS ? "Size to Fit > All" : "Size to Fit > Selected",
                      bench::Milliseconds(timer) / 1000);
        PrintLoop(name, probe);
    }
    std::printf("fitlong: %ld rows of %d MB; column 2 %ld twips; memory %.0f MB before the query, "
                "%.0f filled, %.0f after; %d dialog(s)\n",
                rows, mb, pane->m_pGrid->GetControl()->GetColWidth(2), before, filled,
                bench::ResidentMb(), dialogs.count);
}

double PeakResidentMb()
{
    // On Linux ru_maxrss is in kilobytes, hence the division. It is the highest value since the
    // process began, so cases run earlier in the same command count too. If the call fails, the
    // zeroed struct gives 0.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Find in Files over a folder holding a FIFO, links to devices, a link to
// itself and a folder link round to its parent, beside plain files.
void FindInFilesOdd(QTemporaryDir& folder)
{
    const QString root = folder.filePath(QStringLiteral("odd"));
    QDir().mkpath(root + QStringLiteral("/sub"));
    // One hit per file, so 20 is the count when each file is searched once and nothing else
    // matches.
    for (int i = 0; i < 20; ++i)
    {
        QFile file(root + QStringLiteral("/sub/f%1.sql").arg(i));
        file.open(QIODevice::WriteOnly);
        file.write("SELECT 1;\n-- needle_word here\n");
    }
    ::mkfifo(QFile::encodeName(root + "/pipe.sql").constData(), 0600);
    // Neither device ever reaches an end of file, so a search that reads them like plain files
    // would not come back.
    QFile::link(QStringLiteral("/dev/zero"), root + "/zero.sql");
    QFile::link(QStringLiteral("/dev/urandom"), root + "/random.sql");
    // A link that names itself cannot be resolved; opening it fails.
    QFile::link(root + "/self.sql", root + "/self.sql");
    // Leads back to the root, so a walk that follows folder links would go odd/sub/up/sub/up and
    // on, finding the same 20 files each time round.
    QFile::link(root, root + "/sub/up");
    // Opening a FIFO for reading blocks until something opens it for writing, which nothing here
    // does. Through the link this is met a second time, under a name that is not itself a FIFO.
    QFile::link(root + "/pipe.sql", root + "/sub/pipelink.sql");
    bench::QueryWindowHost host;
    CChildFrame* window = host.Frame()->CreateQueryWindow(QString(), QString(), QString(), TRUE);
    QApplication::processEvents();
    // Fills in the Find in Files dialog and accepts it, as a user would. Any other dialog is
    // accepted unfilled.
    ui::SetModalAnswerer(
        [&](const ui::ModalRequest& request)
        {
            if (auto* dialog = dynamic_cast<CFindInFilesDlg*>(request.dialog))
            {
                dialog->FindWhatCombo()->setEditText(QStringLiteral("needle_word"));
                dialog->FilesOfTypeCombo()->setEditText(QStringLiteral("*.*"));
                dialog->LookInCombo()->setEditText(root);
            }
            return IDOK;
        });
    bench::LoopProbe probe;
    probe.Start();
    QElapsedTimer timer;
    timer.start();
    // A disabled action ignores trigger(), so the actions are brought up to date first.
    host.Frame()->Commands().UpdateIdleActions();
    host.Frame()->Commands().GetAction(ID_FIND_IN_FILES)->trigger();
    // Relies on the mode being on by the time trigger() returns; otherwise the wait would end at
    // once. The limit is one minute, and false means it ran out.
    const bool bEnded =
        bench::RunLoopUntil([&] { return !WindowStateOf(*window).m_bFindInFilesMode; }, 60000);
    probe.Stop();
    // The answerer refers to the local root, so it must be gone before this function returns.
    ui::SetModalAnswerer({});
    std::printf("fifodd: %s after %.0f ms; %d occurrences; peak resident %.0f MB\n",
                bEnded ? "ended" : "NOT ENDED", bench::Milliseconds(timer),
                WindowStateOf(*window).m_nFindOccurrences, PeakResidentMb());
    PrintLoop("Find in Files, odd entries", probe);
    // The temporary folder has a different name in each run; replacing it keeps the printed lines
    // comparable.
    const QString output =
        WindowStateOf(*window).m_pResultView->GetRichEditCtrl().GetWindowText().replace(
            root, QStringLiteral("<odd>"));
    for (const QString& line : output.split(QLatin1Char('\n')))
        if (line.contains(QLatin1String("Error")) || line.startsWith(QLatin1String("Total")))
            std::printf("  %s\n", qPrintable(line));
    // A search still going after the limit is told to stop before the window's host is destroyed.
    if (!bEnded)
        window->OnStopFindInFiles();
}

// Tools > Settings > Import of a malformed file of g_megabytes MB (100 by
// default) through the dialog: with no trailer, and with a trailer but
// records that lack their fields.
void SettingsBad(QTemporaryDir& folder)
{
    const int mb = g_megabytes > 0 ? g_megabytes : 100;
    SettingsFileHost host;
    host.stateFilePath = folder.filePath(QStringLiteral("aoefs.dat"));
    // Accepts any state text unchanged, so this check does not decide how the import ends.
    host.checkStateText = [](const QByteArray& text, QByteArray& checked, QString&)
    {
        checked = text;
        return true;
    };
    {
        QFile state(host.stateFilePath);
        state.open(QIODevice::WriteOnly);
        state.write("state\r\n");
    }
    // The key and profile name come before the first write, as they say where the profile strings
    // go. Kept is a marker: it is written once and read after each import.
    SetRegistryKey(QStringLiteral("Velkora"));
    SetProfileName(QStringLiteral("Orvane (using ADO) 6.1"));
    WriteProfileString(QStringLiteral("Bench"), QStringLiteral("Kept"), QStringLiteral("yes"));
    const QByteArray end = QByteArray(kSettingsRecordEnd) + "\r\n";
    const QByteArray header = "F2D2734E2AB848daB287A92EEBF1DB45" + end;
    const QByteArray trailer = "22C9EF148B6D40eb85A4DD6FD5E1230A" + end;
    // Ends like a real record but has nothing of one inside, so the file still splits into records
    // and it is their contents that are wrong.
    const QByteArray junkLine = "garbage without fields " + QByteArray(40, 'x') + end;
    for (const bool bTrailer : {false, true})
    {
        const QString path = folder.filePath(bTrailer ? "bad-records.txt" : "no-trailer.txt");
        {
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write(header);
            QByteArray block;
            // The block stops at the first line that takes it to 1048576 bytes or more, and is
            // written mb times, so the file is slightly larger than mb times that.
            while (block.size() < (1 << 20))
                block += junkLine;
            for (int i = 0; i < mb; ++i)
                file.write(block);
            if (bTrailer)
                file.write(trailer);
        }
        std::vector<QString> texts;
        int nFileDialogs = 0;
        ui::SetModalAnswerer(
            [&](const ui::ModalRequest& request)
            {
                if (auto* dialog = qobject_cast<QFileDialog*>(request.dialog))
                {
                    // The file is offered once; the dialog asking again
                    // after a refusal is cancelled.
                    if (nFileDialogs++ > 0)
                        return IDCANCEL;
                    dialog->selectFile(path);
                    if (auto* check =
                            dialog->findChild<QCheckBox*>(QStringLiteral("saveCurrentSettings")))
                        check->setChecked(false);
                    return IDOK;
                }
                // Messages are kept for printing after the clock has stopped, and each is answered
                // No.
                texts.push_back(request.text);
                return IDNO;
            });
        CExportImportSettingsDlg dialog(nullptr, true, QString(), false,
                                        {host, QFileInfo(path).path(), {}, {}});
        const double before = bench::ResidentMb();
        bench::LoopProbe probe;
        probe.Start();
        QElapsedTimer timer;
        timer.start();
        bool done = false;
        // DoModal does not return until the dialog is closed, so it is started from a timer and
        // runs inside the probed loop; done then ends that loop.
        QTimer::singleShot(0,
                           [&]
                           {
                               dialog.DoModal();
                               done = true;
                           });
        bench::RunLoopUntil([&] { return done; }, 600000);
        probe.Stop();
        ui::SetModalAnswerer({});
        char name[96];
        std::snprintf(name, sizeof name, "import %d MB, %s (%.1f s)", mb,
                      bTrailer ? "records without fields" : "no trailer",
                      bench::Milliseconds(timer) / 1000);
        PrintLoop(name, probe);
        // "yes" means the marker survived. It is not written again between the passes, so the
        // second line shows the effect of both imports.
        std::printf("  memory %.0f MB before, %.0f after, peak %.0f; value kept: %s\n", before,
                    bench::ResidentMb(), bench::PeakMb(),
                    qPrintable(GetProfileString(QStringLiteral("Bench"), QStringLiteral("Kept"))));
        for (const QString& text : texts)
            std::printf("  message (%lld chars): %s\n", qlonglong(text.size()),
                        qPrintable(text.left(160).replace(QLatin1Char('\n'), QLatin1Char('|'))));
        // Keeps only one of the two large files on disk at a time.
        QFile::remove(path);
    }
}

// A script of g_megabytes MB (50 by default) loaded into a window's
// editor that holds a short text; Esc after each of g_escMs.
void LoadEsc(QTemporaryDir& folder)
{
    const int mb = g_megabytes > 0 ? g_megabytes : 50;
    const QString path = folder.filePath(QStringLiteral("script.sql"));
    {
        QByteArray line = "SELECT customer_id, amount FROM invoice WHERE note = 'caf\xc3\xa9';\r\n";
        QByteArray block;
        while (block.size() < (1 << 20))
            block += line;
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        for (int i = 0; i < mb; ++i)
            file.write(block);
    }
    bench::QueryWindowHost host;
    CChildFrame* window = host.Frame()->CreateQueryWindow(QString(), QString(), QString(), TRUE);
    QApplication::processEvents();
    auto* document = dynamic_cast<COrvaneDoc*>(window->GetActiveDocument());
    QPlainTextEdit* editor = WindowStateOf(*window).m_pQryView;
    // Esc while the file is read, and while its text goes in.
    for (const int escMs : g_escMs)
    {
        // A known text to compare with after the Esc. The modified flag is cleared after it is
        // set, so the document counts as unchanged when the load begins.
        editor->setPlainText(QStringLiteral("-- what was there"));
        document->SetModifiedFlag(FALSE);
        editor->setFocus();
        QApplication::processEvents();
        const double before = bench::ResidentMb();
        CountDialogs dialogs;
        bench::LoopProbe probe;
        probe.Start();
        COrvaneDoc::LoadFile(path, document, TRUE);
        Spin(escMs);
        // characterCount() includes the closing paragraph mark, hence the - 1. The text set above
        // has 17 characters, so 17 here can mean that none of the script is in yet.
        const long nIn = long(editor->document()->characterCount() - 1);
        QElapsedTimer sinceEsc;
        // Started before the key is sent, so the handling of Esc itself is part of the time.
        sinceEsc.start();
        testsupport::PressKey(QApplication::focusWidget() ? QApplication::focusWidget() : editor,
                              Qt::Key_Escape, {});
        // Both are needed: the load has to be over and the editor has to take typing again.
        bench::RunLoopUntil([&] { return !document->IsLoading() && !editor->isReadOnly(); },
                            600000);
        const double escToEnd = bench::Milliseconds(sinceEsc);
        probe.Stop();
        std::printf("loadesc: %d MB, Esc at %d ms (%ld characters in); Esc to input again %.0f ms "
                    "(goal < 500); the editor holds %lld characters (%s); %d dialog(s)\n",
                    mb, escMs, nIn, escToEnd, qlonglong(editor->document()->characterCount() - 1),
                    editor->toPlainText() == QLatin1String("-- what was there") ? "what was there"
                                                                                : "other text",
                    dialogs.count);
        PrintLoop("load with Esc", probe);
        // The text dropped is taken apart on a thread of its own.
        Spin(1000);
        std::printf("memory: %.0f MB before, %.0f MB after\n", before, bench::ResidentMb());
    }
}

// F3 in the editor holding a script of g_megabytes MB (50 by default) for a
// text it does not hold, from its start, then from its middle (whole
// word, any case), each up to its message.
void EditFind(QTemporaryDir& folder)
{
    const int mb = g_megabytes > 0 ? g_megabytes : 50;
    const QString path = folder.filePath(QStringLiteral("find.sql"));
    {
        QByteArray block;
        while (block.size() < (1 << 20))
            block += "SELECT customer_id, amount FROM invoice WHERE note = 'caf\xc3\xa9';\r\n";
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        for (int i = 0; i < mb; ++i)
            file.write(block);
    }
    bench::QueryWindowHost host;
    CChildFrame* window = host.Frame()->CreateQueryWindow(QString(), QString(), QString(), TRUE);
    QApplication::processEvents();
    auto* document = dynamic_cast<COrvaneDoc*>(window->GetActiveDocument());
    QPlainTextEdit* editor = WindowStateOf(*window).m_pQryView;
    COrvaneDoc::LoadFile(path, document, TRUE);
    bench::RunLoopUntil([&] { return !document->IsLoading() && !editor->isReadOnly(); }, 600000);
    // A reference, so what is set here is the state the F3 below searches with; it must be filled
    // before the key is sent.
    RichEditFindState& state = GetRichEditFindState();
    state.strFind = QStringLiteral("no_such_column");
    state.bCase = FALSE;
    state.bWord = TRUE;
    for (const bool bMiddle : {false, true})
    {
        QTextCursor cursor(editor->document());
        cursor.setPosition(bMiddle ? editor->document()->characterCount() / 2 : 0);
        editor->setTextCursor(cursor);
        editor->setFocus();
        QApplication::processEvents();
        CountDialogs dialogs;
        bench::LoopProbe probe;
        probe.Start();
        QElapsedTimer timer;
        timer.start();
        bool bEnded = false;
        QTimer::singleShot(0,
                           [&]
                           {
                               testsupport::PressKey(editor, Qt::Key_F3, {});
                               bEnded = true;
                           });
        // The press can return before the message appears, so both are awaited. The absent text
        // makes the message the sign that the search has ended.
        bench::RunLoopUntil([&] { return bEnded && dialogs.count > 0; }, 600000);
        probe.Stop();
        char name[80];
        std::snprintf(name, sizeof name, "F3, absent, from the %s (%.2f s)",
                      bMiddle ? "middle" : "start", bench::Milliseconds(timer) / 1000);
        PrintLoop(name, probe);
    }
}

// F3 in the results pane's text holding about 21 million characters (the
// text of a million rows in text mode) for a word it does not hold, from
// its start and from its middle.
void MessagesFind()
{
    bench::QueryWindowHost host;
    CChildFrame* window = host.Frame()->CreateQueryWindow(QString(), QString(), QString(), TRUE);
    QApplication::processEvents();
    CResultView* pane = WindowStateOf(*window).m_pResultView;
    QString text;
    // Row 1 makes a line of 42 characters and later rows slightly longer ones. The loop overshoots
    // 21000000 by less than a line, so the text stays within this reserve and is not moved while
    // it grows.
    text.reserve(22000000);
    for (long row = 1; text.size() < 21000000; ++row)
        text +=
            QStringLiteral("customer %1  %2  12.50  2024-01-01 10:00:00\n").arg(row).arg(row * 7);
    pane->GetRichEditCtrl().SetWindowText(text);
    // Lets go of this function's hold on the text, so that it does not weigh on the searches.
    text.clear();
    QApplication::processEvents();
    TextFindRequest request;
    request.strFind = QStringLiteral("no_such_column");
    request.bWord = true;
    host.Frame()->SetTextFindState(request);
    for (const bool bMiddle : {false, true})
    {
        CRichEditCtrl edit = pane->GetRichEditCtrl();
        // An empty selection at this offset is the caret the search starts from.
        const long nAt = bMiddle ? edit.GetTextLength() / 2 : 0;
        edit.SetSel(nAt, nAt);
        CountDialogs dialogs;
        bench::LoopProbe probe;
        probe.Start();
        QElapsedTimer timer;
        timer.start();
        // Calls the search directly, without a key, and the message alone tells that it is over.
        QTimer::singleShot(0, [&] { pane->FindNextInText(FALSE); });
        bench::RunLoopUntil([&] { return dialogs.count > 0; }, 600000);
        probe.Stop();
        char name[80];
        std::snprintf(name, sizeof name, "pane F3, absent, from the %s (%.2f s)",
                      bMiddle ? "middle" : "start", bench::Milliseconds(timer) / 1000);
        PrintLoop(name, probe);
    }
    // Esc 5 ms into a search from the start: how long the search goes on
    // after it, and the caret and messages it leaves.
    CRichEditCtrl edit = pane->GetRichEditCtrl();
    edit.SetSel(0, 0);
    pane->setFocus();
    QApplication::processEvents();
    CountDialogs dialogs;
    QElapsedTimer sinceEsc;
    bool bEscSent = false;
    QTimer::singleShot(0,
                       [&]
                       {
                           testsupport::PressKey(pane, Qt::Key_F3, {});
                           // Armed once the F3 press has returned, so this part counts on the
                           // search going on in the event loop after that.
                           QTimer::singleShot(5,
                                              [&]
                                              {
                                                  testsupport::PressKey(pane, Qt::Key_Escape, {});
                                                  // Started after the press returns, unlike in
                                                  // loadesc, so the handling of Esc is not in the
                                                  // figure.
                                                  sinceEsc.start();
                                                  bEscSent = true;
                                              });
                       });
    // The search is taken to be going as long as the frame's status text offers Esc to stop it; a
    // changed wording there has to be followed here.
    const auto searching = [&]
    { return host.Frame()->m_strFindStatusText.contains(QStringLiteral("Esc stops")); };
    // The dialog count covers a search that ends by itself with a message, perhaps before the Esc
    // was sent; the time is then printed as -1.
    bench::RunLoopUntil([&] { return (bEscSent && !searching()) || dialogs.count > 0; }, 600000);
    long nStart = -1;
    long nEnd = -1;
    edit.GetSel(nStart, nEnd);
    std::printf("pane F3, Esc 5 ms in: Esc to the end %.0f ms; selection (%ld, %ld); "
                "dialogs %d\n",
                bEscSent ? bench::Milliseconds(sinceEsc) : -1.0, nStart, nEnd, dialogs.count);
}
} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir folder;
    if (!folder.isValid())
        return 1;
    // Comes before the application object, so that settings are already directed into the
    // temporary folder when it is built. The folder is declared first and so removed last.
    bench::UseSettingsFolder(folder.filePath(QStringLiteral("home")));
    CApplication app(argc, argv);
    QStringList cases;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i < args.size(); ++i)
    {
        // An option without a value, as in a closing "--rows", is taken as a case name and ends in
        // the usage text. A value that is no number becomes 0, which for --mb means the default.
        if (args[i] == u"--rows" && i + 1 < args.size())
            g_rows = args[++i].toLong();
        else if (args[i] == u"--mb" && i + 1 < args.size())
            g_megabytes = args[++i].toInt();
        else if (args[i] == u"--esc-ms" && i + 1 < args.size())
        {
            // The list replaces the built-in times: "--esc-ms 50,200" gives two loads, stopped at
            // 50 and at 200 ms.
            g_escMs.clear();
            for (const QString& ms : args[++i].split(QLatin1Char(',')))
                g_escMs.push_back(ms.toInt());
        }
        else
            cases << args[i];
    }
    // editfind and msgfind are left out here and run only when named.
    if (cases.isEmpty())
        cases = {"findesc", "sortnulls", "fitlong", "fifodd", "settingsbad", "loadesc"};
    // Cases run in the order given, in one process. An unknown name is met only at its turn, after
    // the cases before it have run.
    for (const QString& name : cases)
    {
        if (name == u"findesc")
            FindEsc();
        else if (name == u"sortnulls")
            SortNulls();
        else if (name == u"fitlong")
            FitLong(folder);
        else if (name == u"fifodd")
            FindInFilesOdd(folder);
        else if (name == u"settingsbad")
            SettingsBad(folder);
        else if (name == u"loadesc")
            LoadEsc(folder);
        else if (name == u"editfind")
            EditFind(folder);
        else if (name == u"msgfind")
            MessagesFind();
        else
        {
            std::fprintf(
                stderr,
                "usage: bench_cliffs [--rows N] [--mb N] [--esc-ms MS,...] "
                "[findesc|sortnulls|fitlong|fifodd|settingsbad|loadesc|editfind|msgfind]...\n");
            return 2;
        }
        // Shows each case's lines as soon as it ends, even when the output goes to a pipe or file.
        std::fflush(stdout);
    }
    return 0;
}
