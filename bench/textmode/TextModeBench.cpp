// Results-in-text benchmark: a query of 1,000,000 rows run in a shown query
// window in text mode on SQLite, from Execute until the output pane holds
// the whole text, while a 5 ms timer measures how late the event loop
// answers (p50, p99, max). The table is shaped like real data: a text
// column with non-ASCII characters (the one text mode shows), an integer, a
// decimal, a timestamp, a blob and a text with NULLs; every 50th shown
// value is NULL, so it shows as an empty line.
//
// Floors, in the same run on the same text: QPlainTextEdit::setPlainText and
// QTextEdit::setPlainText of the whole text into shown widgets, each one
// blocking call (its time is its stall).
//
// Usage: bench_textmode [--rows N]
#include "bench/QueryWindowBench.h"
#include "editor/QryView.h"
#include "results/ResultView.h"
#include "tests/support/ChildFrameStateAccess.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTextEdit>

#include <cstdio>

namespace
{

// The event loop's p99 delay while the pane fills, at any size of text.
constexpr double kGoalP99Ms = 50;

const QString kQuery =
    QStringLiteral("SELECT customer, id, amount, placed, payload, note FROM orders");

bool MakeDatabase(const QString& path, long rows, QString& error)
{
    const QString sql =
        QStringLiteral(
            "CREATE TABLE orders(customer TEXT, id INTEGER, amount NUMERIC(12,2), "
            "placed TIMESTAMP, payload BLOB, note TEXT);"
            "WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < %1) "
            "INSERT INTO orders SELECT "
            "CASE WHEN n % 50 = 0 THEN NULL ELSE 'customer ' || n || ' Grüße' END, n, "
            "round(n * 0.37, 2), datetime(1700000000 + n * 37, 'unixepoch'), "
            "CAST(printf('%08d', n) AS BLOB), "
            "CASE WHEN n % 7 = 0 THEN NULL ELSE 'note ' || (n % 1000) END FROM s;")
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

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir folder;
    if (!folder.isValid())
        return 1;
    bench::UseSettingsFolder(folder.filePath(QStringLiteral("home")));
    CApplication qapp(argc, argv);
    long rows = 1000000;
    const QStringList args = qapp.arguments();
    for (int i = 1; i < args.size(); ++i)
    {
        if (args[i] == u"--rows" && i + 1 < args.size() && args[i + 1].toLong() > 0)
            rows = args[++i].toLong();
        else
        {
            std::fprintf(stderr, "usage: bench_textmode [--rows N]\n");
            return 2;
        }
    }

    const QString database = folder.filePath(QStringLiteral("orders.db"));
    const QString odbcIni = folder.filePath(QStringLiteral("odbc.ini"));
    QString error;
    QFile ini(odbcIni);
    if (!MakeDatabase(database, rows, error) || !ini.open(QIODevice::WriteOnly) ||
        ini.write(
            QStringLiteral("[BenchText]\nDriver=SQLite3\nDatabase=%1\n").arg(database).toUtf8()) <
            0)
    {
        std::fprintf(stderr, "set-up failed: %s\n", qPrintable(error));
        return 1;
    }
    ini.close();
    qputenv("ODBCINI", odbcIni.toUtf8());

    bench::QueryWindowHost host;
    CChildFrame* window = host.OpenConnectedWindow(QStringLiteral("DSN=BenchText"));
    if (!window || !WindowStateOf(*window).m_pResultView)
    {
        std::fprintf(stderr, "the query window did not connect\n");
        return 1;
    }
    WindowStateOf(*window).m_bResultsInText = 1;
    WindowStateOf(*window).m_pQryView->setPlainText(kQuery);
    CRichEditCtrl pane = WindowStateOf(*window).m_pResultView->GetRichEditCtrl();
    // The column's name, its underline, then one line a row, each ended
    // by a line end (the last one leaves an empty last line).
    const long wantedLines = rows + 3;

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
            return runEndMs >= 0 && pane.GetLineCount() >= wantedLines;
        },
        600000);
    const double totalMs = bench::Milliseconds(clock);
    probe.Stop();
    if (!bDone)
    {
        std::fprintf(stderr, "the run did not end with %ld lines in the pane (%d)\n", wantedLines,
                     pane.GetLineCount());
        return 1;
    }
    QApplication::processEvents();
    const QString text = pane.GetWindowText();

    const double plainMs = bench::TimeSetPlainText<QPlainTextEdit>(text);
    const double richMs = bench::TimeSetPlainText<QTextEdit>(text);

    std::printf("rows %ld, text %lld characters, %d lines, caption \"%s\"\n", rows,
                static_cast<long long>(text.size()), pane.GetLineCount(),
                qPrintable(WindowStateOf(*window).m_strOutputCaption));
    std::printf("%-34s %10s %10s %9s %9s %9s %9s %9s   %s\n", "", "run ms", "total ms", "p50 ms",
                "p99 ms", "max ms", "own p99", "own max", "goal");
    std::printf("%-34s %10.0f %10.0f %9.1f %9.1f %9.1f %9.1f %9.1f   p99 < %.0f ms, the same at "
                "any --rows\n",
                "query window, text mode", runEndMs, totalMs, probe.P50(), probe.P99(), probe.Max(),
                probe.OwnP99(), probe.OwnMax(), kGoalP99Ms);
    std::printf("%-34s %10s %10.0f %9s %9s %9.1f\n", "floor: QPlainTextEdit::setPlainText", "",
                plainMs, "", "", plainMs);
    std::printf("%-34s %10s %10.0f %9s %9s %9.1f\n", "floor: QTextEdit::setPlainText", "", richMs,
                "", "", richMs);
    std::printf("probe samples: %zu\n", probe.Samples());
    return 0;
}
