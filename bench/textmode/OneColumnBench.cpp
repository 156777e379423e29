// Results in text of one column: SELECT customer FROM orders over N rows
// (1,000,000 by default) on SQLite, run in a shown query window in text
// mode, from Execute until the output pane holds the whole text. With one
// column the values follow each other with nothing between them: the text
// is one line of about twenty million characters.
//
// Beside it, in the same run: the same rows with a second column (the
// pane's text is then one line a value, the multi-column text of the
// same rows), and sqlite3 printing the one-column query to /dev/null.
// For each run a 5 ms timer on the window's thread measures how late the
// event loop answers (p50, p99, max) and the resident memory is read
// before, at its peak (the kernel's high-water mark, reset before each
// run) and after (the text shown, then the window closed).
//
// Usage: bench_onecolumn [--rows N] [--only one|two]
#include "bench/GridWindowBench.h"
#include "editor/QryView.h"
#include "platform/ui/Document.h"
#include "results/ResultView.h"
#include "tests/support/ChildFrameStateAccess.h"

#include <QFile>
#include <QProcess>

#include <cstdio>

namespace
{
bool MakeDatabase(const QString& path, long rows, QString& error)
{
    const QString sql =
        QStringLiteral(
            "CREATE TABLE orders(customer TEXT, id INTEGER);"
            "WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < %1) "
            "INSERT INTO orders SELECT "
            "CASE WHEN n % 50 = 0 THEN NULL ELSE 'customer ' || n || ' Grüße' END, n FROM s;")
            .arg(rows);
    QProcess sqlite;
    sqlite.start(QStringLiteral("sqlite3"), {path, sql});
    if (!sqlite.waitForFinished(-1) || sqlite.exitStatus() != QProcess::NormalExit ||
        sqlite.exitCode() != 0)
    {
        error = QStringLiteral("sqlite3: ") + QString::fromUtf8(sqlite.readAllStandardError());
        return false;
    }
    return true;
}

// Resets the kernel's high-water mark of resident memory to what is
// resident now.
void ResetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

void PrintHeader()
{
    std::printf("%-36s %8s %9s %7s %7s %8s %7s %7s  %7s %7s %7s %7s\n", "", "run ms", "total ms",
                "p50", "p99", "max", "own p99", "own max", "MB bef", "peak", "shown", "closed");
}

// Runs query in a new text-mode window until the pane holds all of it.
bool RunInWindow(bench::QueryWindowHost& host, const char* what, const QString& query)
{
    const double before = bench::ResidentMb();
    CChildFrame* window = host.OpenConnectedWindow(QStringLiteral("DSN=BenchOneColumn"));
    if (!window || !WindowStateOf(*window).m_pResultView)
    {
        std::fprintf(stderr, "the query window did not connect\n");
        return false;
    }
    WindowStateOf(*window).m_bResultsInText = 1;
    WindowStateOf(*window).m_pQryView->setPlainText(query);
    CRichEditCtrl pane = WindowStateOf(*window).m_pResultView->GetRichEditCtrl();
    QApplication::processEvents();
    ResetPeak();
    bench::LoopProbe probe;
    QElapsedTimer clock;
    double runEndMs = -1;
    probe.Start();
    clock.start();
    window->OnExecuteQuery();
    const bool bDone = bench::RunLoopUntil(
        [&]
        {
            if (runEndMs < 0 && !WindowStateOf(*window).m_bRunning)
                runEndMs = bench::Milliseconds(clock);
            return runEndMs >= 0 && !pane.IsAppendPending() && pane.GetTextLength() > 0;
        },
        900000);
    const double totalMs = bench::Milliseconds(clock);
    probe.Stop();
    const double peak = bench::PeakMb();
    const double shown = bench::ResidentMb();
    const long nChars = static_cast<long>(pane.GetWindowText().size());
    const int nLines = pane.GetLineCount();
    const QString caption = WindowStateOf(*window).m_strOutputCaption;
    // Closed without asking about the editor's text.
    WindowStateOf(*window).m_pQryView->document()->setModified(false);
    window->GetActiveDocument()->SetModifiedFlag(FALSE);
    window->PostMessage(WM_CLOSE);
    bench::RunLoopUntil([] { return false; }, 500);
    if (!bDone)
    {
        std::printf("%-36s gave up after %.0f ms with %ld characters in the pane\n", what, totalMs,
                    nChars);
        return false;
    }
    std::printf("%-36s %8.0f %9.0f %7.1f %7.1f %8.1f %7.1f %7.1f  %7.0f %7.0f %7.0f %7.0f\n", what,
                runEndMs, totalMs, probe.P50(), probe.P99(), probe.Max(), probe.OwnP99(),
                probe.OwnMax(), before, peak, shown, bench::ResidentMb());
    std::printf("%-36s   text %ld characters, %d lines, caption \"%s\", %zu probe samples\n", "",
                nChars, nLines, qPrintable(caption), probe.Samples());
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir folder;
    if (!folder.isValid())
        return 1;
    bench::UseSettingsFolder(folder.filePath(QStringLiteral("home")));
    CApplication qapp(argc, argv);
    long rows = 1000000;
    QString only;
    const QStringList args = qapp.arguments();
    for (int i = 1; i < args.size(); ++i)
    {
        if (args[i] == u"--rows" && i + 1 < args.size() && args[i + 1].toLong() > 0)
            rows = args[++i].toLong();
        else if (args[i] == u"--only" && i + 1 < args.size())
            only = args[++i];
        else
        {
            std::fprintf(stderr, "usage: bench_onecolumn [--rows N] [--only one|two]\n");
            return 2;
        }
    }

    const QString database = folder.filePath(QStringLiteral("orders.db"));
    const QString odbcIni = folder.filePath(QStringLiteral("odbc.ini"));
    QString error;
    QFile ini(odbcIni);
    if (!MakeDatabase(database, rows, error) || !ini.open(QIODevice::WriteOnly) ||
        ini.write(QStringLiteral("[BenchOneColumn]\nDriver=SQLite3\nDatabase=%1\n")
                      .arg(database)
                      .toUtf8()) < 0)
    {
        std::fprintf(stderr, "set-up failed: %s\n", qPrintable(error));
        return 1;
    }
    ini.close();
    qputenv("ODBCINI", odbcIni.toUtf8());

    const QString oneColumn = QStringLiteral("SELECT customer FROM orders");
    const QString twoColumns = QStringLiteral("SELECT customer, id FROM orders");

    // The database's own client printing the same rows.
    QProcess sqlite;
    sqlite.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    sqlite.start(QStringLiteral("sqlite3"), {database, oneColumn});
    sqlite.waitForFinished(-1);
    const double sqliteMs = bench::Milliseconds(clock);

    std::printf("rows %ld, platform %s\n", rows, qPrintable(QGuiApplication::platformName()));
    PrintHeader();
    bench::QueryWindowHost host;
    bool bOk = true;
    if (only.isEmpty() || only == u"one")
        bOk = RunInWindow(host, "text mode, one column", oneColumn) && bOk;
    if (only.isEmpty() || only == u"two")
        bOk = RunInWindow(host, "floor: text mode, two columns", twoColumns) && bOk;
    std::printf("%-36s %8s %9.0f\n", "floor: sqlite3 printing one column", "", sqliteMs);
    std::printf("goal: max < 500 ms and p99 < 50 ms; one column near two columns in time\n");
    return bOk ? 0 : 1;
}
