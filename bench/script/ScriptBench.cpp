// Large script benchmark: a SQL file of 50 MB (CR LF line ends, some
// non-ASCII text, a GO separator line every 1,000 bytes) loaded into a
// shown query window's editor, then Execute up to the start of the batch
// splitter, while a 5 ms timer measures how late the event loop answers
// (p50, p99, max; for each phase). The run itself (its first batch fails on
// a table the database lacks, which ends it) is not timed.
//
// The file is loaded twice: first by a program that has held no large text
// yet, then again into the same editor after the floors below have made
// and dropped documents of the same size, as a program that has been in use
// for a while would have. Each p99 is printed beside its goal, with the
// same figures counting only the window thread's own CPU time ("own"), since
// on a shared machine a tick is also late while the thread waits for a
// processor.
//
// Floors, in the same run on the same file: reading its bytes, reading and
// decoding them as the editor does (ReadSqlFile), and
// QPlainTextEdit::setPlainText of the decoded text into a shown widget
// (one blocking call: its time is its stall).
//
// Usage: bench_script [--mb N]
#include "bench/QueryWindowBench.h"
#include "editor/OrvaneDoc.h"
#include "editor/QryView.h"
#include "editor/SqlFile.h"
#include "tests/support/ChildFrameStateAccess.h"

#include <QFile>
#include <QPlainTextEdit>

#include <cstdio>
#include <functional>

namespace
{

const char* const kLines[] = {
    "SELECT id, name, amount FROM orders WHERE id = 42;\r\n",
    "UPDATE stock SET level = level - 1 WHERE item = 'Grüße aus Köln';\r\n",
    "-- GO is only a separator when it is alone on its line\r\n",
    "INSERT INTO log (at, text) VALUES (CURRENT_TIMESTAMP, 'done');\r\n",
};

QByteArray MakeScript(qsizetype nBytes)
{
    QByteArray script;
    script.reserve(nBytes + 1000);
    std::size_t next = 0;
    while (script.size() < nBytes)
    {
        const qsizetype batchEnd = script.size() + 1000 - 4;
        while (script.size() < batchEnd)
            script += kLines[next++ % std::size(kLines)];
        script += "GO\r\n";
    }
    return script;
}

double TimeRead(const QString& path)
{
    QElapsedTimer timer;
    timer.start();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.readAll().isEmpty())
        return -1;
    return bench::Milliseconds(timer);
}

double TimeReadAndDecode(const QString& path, QString& text)
{
    QElapsedTimer timer;
    timer.start();
    bool bCrLf = false;
    QString error;
    if (!ReadSqlFile(path, text, bCrLf, error))
        return -1;
    return bench::Milliseconds(timer);
}

// How one phase went: its time, its longest single call, and how late the
// event loop answered meanwhile.
struct Phase
{
    double totalMs = 0;
    double callMs = 0;
    double p50 = 0;
    double p99 = 0;
    double max = 0;
    double ownP99 = 0; // counting only the window thread's own CPU time
    double ownMax = 0;
    std::size_t samples = 0;
};

// Runs start (one call), then the event loop until done answers true, with
// the probe on; false when done never came.
bool MeasurePhase(const std::function<bool()>& start, const std::function<bool()>& done,
                  Phase& phase)
{
    bench::LoopProbe probe;
    QElapsedTimer clock;
    probe.Start();
    clock.start();
    if (!start())
        return false;
    phase.callMs = bench::Milliseconds(clock);
    const bool bDone = bench::RunLoopUntil(done, 600000);
    phase.totalMs = bench::Milliseconds(clock);
    // One more tick, so a stall at the very end is seen too.
    const double seenMs = phase.totalMs + 2 * bench::LoopProbe::kIntervalMs;
    bench::RunLoopUntil([&] { return bench::Milliseconds(clock) > seenMs; }, 1000);
    probe.Stop();
    phase.p50 = probe.P50();
    phase.p99 = probe.P99();
    phase.max = probe.Max();
    phase.ownP99 = probe.OwnP99();
    phase.ownMax = probe.OwnMax();
    phase.samples = probe.Samples();
    return bDone;
}

void PrintPhase(const char* name, const Phase& phase, const char* goal)
{
    std::printf("%-36s %9.0f %8.0f %7.1f %7.1f %7.1f %8.1f %8.1f  %s\n", name, phase.totalMs,
                phase.callMs, phase.p50, phase.p99, phase.max, phase.ownP99, phase.ownMax, goal);
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir folder;
    if (!folder.isValid())
        return 1;
    bench::UseSettingsFolder(folder.filePath(QStringLiteral("home")));
    CApplication qapp(argc, argv);
    int megabytes = 50;
    const QStringList args = qapp.arguments();
    for (int i = 1; i < args.size(); ++i)
    {
        if (args[i] == u"--mb" && i + 1 < args.size() && args[i + 1].toInt() > 0)
            megabytes = args[++i].toInt();
        else
        {
            std::fprintf(stderr, "usage: bench_script [--mb N]\n");
            return 2;
        }
    }

    const QString path = folder.filePath(QStringLiteral("script.sql"));
    const QByteArray script = MakeScript(qsizetype(megabytes) * 1000 * 1000);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(script) != script.size())
        return 1;
    file.close();
    const QString odbcIni = folder.filePath(QStringLiteral("odbc.ini"));
    QFile ini(odbcIni);
    if (!ini.open(QIODevice::WriteOnly) ||
        ini.write(QStringLiteral("[BenchScript]\nDriver=SQLite3\nDatabase=%1\n")
                      .arg(folder.filePath(QStringLiteral("empty.db")))
                      .toUtf8()) < 0)
        return 1;
    ini.close();
    qputenv("ODBCINI", odbcIni.toUtf8());

    bench::QueryWindowHost host;
    CChildFrame* window = host.OpenConnectedWindow(QStringLiteral("DSN=BenchScript"));
    auto* document = window ? dynamic_cast<COrvaneDoc*>(window->GetActiveDocument()) : nullptr;
    if (!document)
    {
        std::fprintf(stderr, "the query window did not connect\n");
        return 1;
    }
    WindowStateOf(*window).m_strBatchSeparator = QStringLiteral("GO");
    QPlainTextEdit* editor = WindowStateOf(*window).m_pQryView;

    // What the editor must hold once loaded, decoded before any phase.
    QString decoded;
    {
        bool bCrLf = false;
        QString error;
        if (!ReadSqlFile(path, decoded, bCrLf, error))
            return 1;
    }
    // Loaded: the whole text is in the editor and the editor takes input.
    const auto load = [&] { return COrvaneDoc::LoadFile(path, document, TRUE) != FALSE; };
    const auto loaded = [&]
    {
        return !document->IsLoading() &&
               editor->document()->characterCount() - 1 == decoded.size() && !editor->isReadOnly();
    };
    const auto holdsTheFile = [&]
    { return editor->toPlainText() == decoded && !document->IsModified(); };

    Phase firstLoad;
    if (!MeasurePhase(load, loaded, firstLoad) || !holdsTheFile())
    {
        std::fprintf(stderr, "the editor does not hold the file's text unmodified\n");
        return 1;
    }

    QApplication::processEvents();
    Phase execute;
    // The splitter has started once its thread runs (it may be done already).
    const bool bSplitting = MeasurePhase(
        [&]
        {
            window->OnExecuteQuery();
            return true;
        },
        [&] {
            return WindowStateOf(*window).m_pQueryThread != nullptr ||
                   !WindowStateOf(*window).m_bRunning;
        },
        execute);
    if (!bSplitting || !WindowStateOf(*window).m_pQueryThread)
    {
        std::fprintf(stderr, "Execute did not start the splitter\n");
        return 1;
    }
    bench::RunLoopUntil([&] { return !WindowStateOf(*window).m_bRunning; }, 600000);

    QString floorText;
    const double readMs = TimeRead(path);
    const double decodeMs = TimeReadAndDecode(path, floorText);
    const double plainMs = bench::TimeSetPlainText<QPlainTextEdit>(floorText);
    floorText.clear();

    Phase secondLoad;
    if (!MeasurePhase(load, loaded, secondLoad) || !holdsTheFile())
    {
        std::fprintf(stderr, "the second load does not hold the file's text unmodified\n");
        return 1;
    }

    std::printf("script %.1f MB, %lld characters\n", static_cast<double>(script.size()) / 1e6,
                static_cast<long long>(decoded.size()));
    std::printf("%-36s %9s %8s %7s %7s %7s %8s %8s\n", "", "total ms", "call ms", "p50 ms",
                "p99 ms", "max ms", "own p99", "own max");
    PrintPhase("load into the editor", firstLoad, "p99 goal < 50 ms");
    PrintPhase("Execute to splitter start", execute, "");
    PrintPhase("load again, after the floors", secondLoad, "p99 goal < 50 ms");
    std::printf("%-36s %9.0f\n", "floor: read the file", readMs);
    std::printf("%-36s %9.0f\n", "floor: read and decode", decodeMs);
    std::printf("%-36s %9.0f %8.0f\n", "floor: QPlainTextEdit::setPlainText", plainMs, plainMs);
    std::printf("probe samples: load %zu, Execute %zu, load again %zu\n", firstLoad.samples,
                execute.samples, secondLoad.samples);
    return 0;
}
