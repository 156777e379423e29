// bench_findinfiles: Find in Files over a generated tree against grep -rn
// for the same word, in one run on the same files (see README.md).
#include "../QueryWindowBench.h"

#include "dialogs/FindInFilesDlg.h"
#include "querywindow/FindInFilesSearch.h"

#include <QCheckBox>
#include <QComboBox>
#include <QProcess>

#include <cstdio>
#include <random>
#include <sys/resource.h>

namespace
{
struct Options
{
    int nFiles = 10000;
    int nMegabytes = 500;
    QString word = QStringLiteral("orders_total");
    int nBigMegabytes = 0; // > 0: the tree with one file this large instead
};

// The peak resident memory of this process so far, in MB.
double PeakResidentMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// One text file of nMegabytes of SQL-like lines, the word on its last line.
void GenerateBig(const QString& path, int nMegabytes, const QString& word)
{
    QByteArray block;
    while (block.size() < (1 << 20))
        block += "SELECT customer_id, amount FROM invoice WHERE status = 'open';\n";
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    for (int i = 0; i < nMegabytes; ++i)
        file.write(block.constData(), 1 << 20);
    file.write("-- " + word.toUtf8() + "\n");
}

// The whole run in a window over root, as the user starts it; with
// stopAfterMs >= 0 Stop is pressed then. Prints the run beside grep and
// answers its time in ms.
double RunInWindow(CChildFrame* window, const QString& root, const QString& word, int stopAfterMs)
{
    ui::SetModalAnswerer(
        [&](const ui::ModalRequest& request)
        {
            if (auto* dialog = dynamic_cast<CFindInFilesDlg*>(request.dialog))
            {
                dialog->FindWhatCombo()->setEditText(word);
                dialog->FilesOfTypeCombo()->setEditText(QStringLiteral("*.*"));
                dialog->LookInCombo()->setEditText(root);
                dialog->MatchCaseCheck()->setChecked(true);
                dialog->WholeWordCheck()->setChecked(false);
            }
            return 1; // IDOK
        });
    bench::LoopProbe probe;
    QElapsedTimer timer;
    timer.start();
    probe.Start();
    window->OnFindInFiles();
    double stopMs = -1;
    if (stopAfterMs >= 0)
    {
        bench::RunLoopUntil([] { return false; }, stopAfterMs);
        QElapsedTimer stop;
        stop.start();
        window->OnStopFindInFiles();
        bench::RunLoopUntil([&] { return !WindowStateOf(*window).m_bFindInFilesMode; }, 600000);
        stopMs = bench::Milliseconds(stop);
    }
    else
        bench::RunLoopUntil([&] { return !WindowStateOf(*window).m_bFindInFilesMode; }, 600000);
    const double ms = bench::Milliseconds(timer);
    probe.Stop();
    std::printf("%-44s %10.0f %10d\n",
                stopAfterMs >= 0 ? "window, Stop pressed" : "whole run in a window", ms,
                WindowStateOf(*window).m_nFindOccurrences);
    if (stopMs >= 0)
        std::printf("Stop to the end of the run: %.0f ms (goal < 500 ms)\n", stopMs);
    std::printf("event loop meanwhile: p50 %.1f ms, p99 %.1f ms, max %.1f ms (goal p99 < 50 ms, "
                "max < 500 ms: %s); the window thread's own p99 %.1f ms, max %.1f ms; peak "
                "resident %.0f MB\n",
                probe.P50(), probe.P99(), probe.Max(),
                probe.P99() < 50 && probe.Max() < 500 ? "met" : "NOT met", probe.OwnP99(),
                probe.OwnMax(), PeakResidentMb());
    ui::SetModalAnswerer({});
    return ms;
}

// nFiles files of about nMegabytes in all, 100 to a folder, of SQL-like
// lines; one file in ten holds the word on one line in 500.
void Generate(const QString& root, const Options& options)
{
    static const char* const words[] = {"SELECT", "FROM", "WHERE",    "customer_id", "amount",
                                        "JOIN",   "ON",   "GROUP",    "BY",          "invoice",
                                        "line",   "sum(", "count(*)", "AND",         "status",
                                        "'open'", "=",    "<>",       "ORDER",       "date_key"};
    std::mt19937 random(42);
    const qint64 nFileBytes = qint64(options.nMegabytes) * 1024 * 1024 / options.nFiles;
    for (int f = 0; f < options.nFiles; ++f)
    {
        const QString folder = root + QStringLiteral("/d%1").arg(f / 100, 3, 10, QLatin1Char('0'));
        if (f % 100 == 0)
            QDir().mkpath(folder);
        QByteArray text;
        text.reserve(nFileBytes + 200);
        int nLine = 0;
        while (text.size() < nFileBytes)
        {
            ++nLine;
            for (int w = 0; w < 9; ++w)
            {
                text += words[random() % std::size(words)];
                text += ' ';
            }
            if (f % 10 == 0 && nLine % 500 == 0)
                text += options.word.toUtf8();
            text += ";\n";
        }
        QFile file(folder + QStringLiteral("/f%1.sql").arg(f, 5, 10, QLatin1Char('0')));
        file.open(QIODevice::WriteOnly);
        file.write(text);
    }
}

// grep's time and the number of lines it printed.
std::pair<double, int> RunGrep(const QStringList& args)
{
    QElapsedTimer timer;
    timer.start();
    QProcess grep;
    grep.setProcessChannelMode(QProcess::SeparateChannels);
    grep.start(QStringLiteral("grep"), args);
    grep.waitForFinished(-1);
    const QByteArray out = grep.readAllStandardOutput();
    return {bench::Milliseconds(timer), static_cast<int>(out.count('\n'))};
}

// The worker alone: its time and its occurrences.
std::pair<double, int> RunWorker(const QString& root, const QString& word, bool bMatchCase)
{
    FindInFilesRequest request;
    request.strFindWhat = word;
    request.patterns = {QStringLiteral("*.*")};
    request.folders = {root};
    request.bMatchCase = bMatchCase;
    QElapsedTimer timer;
    timer.start();
    CFindInFilesSearch search(request);
    search.Run();
    const double ms = bench::Milliseconds(timer);
    return {ms, search.Occurrences()};
}
} // namespace

int main(int argc, char** argv)
{
    Options options;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const QString key = QString::fromLocal8Bit(argv[i]);
        const QString value = QString::fromLocal8Bit(argv[i + 1]);
        if (key == QLatin1String("--files"))
            options.nFiles = value.toInt();
        else if (key == QLatin1String("--mb"))
            options.nMegabytes = value.toInt();
        else if (key == QLatin1String("--word"))
            options.word = value;
        else if (key == QLatin1String("--big-mb"))
            options.nBigMegabytes = value.toInt();
    }
    if (options.nBigMegabytes > 0)
    {
        // A small tree and one large file in it: memory stays bounded and
        // Stop is seen inside the file.
        QTemporaryDir settings;
        bench::UseSettingsFolder(settings.path());
        QApplication qapp(argc, argv);
        QTemporaryDir data;
        const QString root = data.path();
        options.nFiles = std::min(options.nFiles, 100);
        options.nMegabytes = std::min(options.nMegabytes, 10);
        std::printf("generating %d files, %d MB and one file of %d MB in %s ...\n", options.nFiles,
                    options.nMegabytes, options.nBigMegabytes, qPrintable(root));
        Generate(root, options);
        GenerateBig(root + "/d000/big.sql", options.nBigMegabytes, options.word);
        RunGrep({QStringLiteral("-rn"), options.word, root});
        const auto [grepMs, grepLines] = RunGrep({QStringLiteral("-rn"), options.word, root});
        std::printf("%-44s %10s %10s\n", "search", "ms", "lines");
        std::printf("%-44s %10.0f %10d\n", "grep -rn (peer)", grepMs, grepLines);
        bench::QueryWindowHost host;
        CChildFrame* window =
            host.Frame()->CreateQueryWindow(QString(), QString(), QString(), TRUE);
        QApplication::processEvents();
        // Stop is pressed halfway through a run as long as the first, so
        // that it falls inside the large file however fast the search is.
        const double wholeMs = RunInWindow(window, root, options.word, -1);
        RunInWindow(window, root, options.word, static_cast<int>(wholeMs / 2));
        return 0; // the temporary folder and its files go with data
    }
    QTemporaryDir settings;
    bench::UseSettingsFolder(settings.path());
    QApplication qapp(argc, argv);
    QTemporaryDir data;
    const QString root = data.path();
    std::printf("generating %d files, %d MB in %s ...\n", options.nFiles, options.nMegabytes,
                qPrintable(root));
    Generate(root, options);
    // Both read the files from the page cache: one pass of grep warms it.
    RunGrep({QStringLiteral("-rn"), options.word, root});

    std::printf("%-44s %10s %10s %8s\n", "search", "ms", "lines", "ratio");
    struct Pass
    {
        const char* name;
        bool bMatchCase;
        QStringList grepArgs;
    };
    const Pass passes[] = {
        {"match case (grep -rn)", true, {QStringLiteral("-rn"), options.word, root}},
        {"any case (grep -rni)", false, {QStringLiteral("-rni"), options.word, root}},
    };
    double worstWorker = 0;
    for (const Pass& pass : passes)
    {
        const auto [grepMs, grepLines] = RunGrep(pass.grepArgs);
        const auto [workerMs, workerLines] = RunWorker(root, options.word, pass.bMatchCase);
        std::printf("%-44s %10.0f %10d\n",
                    (QStringLiteral("grep, ") + pass.name).toUtf8().constData(), grepMs, grepLines);
        std::printf("%-44s %10.0f %10d %8.2f\n",
                    (QStringLiteral("worker alone, ") + pass.name).toUtf8().constData(), workerMs,
                    workerLines, workerMs / grepMs);
        worstWorker = std::max(worstWorker, workerMs / grepMs);
    }

    // The whole run in a window, as the user starts it: the command, the
    // dialog answered, the output shown as it comes.
    bench::QueryWindowHost host;
    CChildFrame* window = host.Frame()->CreateQueryWindow(QString(), QString(), QString(), TRUE);
    QApplication::processEvents();
    ui::SetModalAnswerer(
        [&](const ui::ModalRequest& request)
        {
            if (auto* dialog = dynamic_cast<CFindInFilesDlg*>(request.dialog))
            {
                dialog->FindWhatCombo()->setEditText(options.word);
                dialog->FilesOfTypeCombo()->setEditText(QStringLiteral("*.*"));
                dialog->LookInCombo()->setEditText(root);
                dialog->MatchCaseCheck()->setChecked(true);
                dialog->WholeWordCheck()->setChecked(false);
            }
            return 1; // IDOK
        });
    const auto [grepMs, grepLines] = RunGrep(passes[0].grepArgs);
    bench::LoopProbe probe;
    QElapsedTimer timer;
    timer.start();
    probe.Start();
    window->OnFindInFiles();
    bench::RunLoopUntil([&] { return !WindowStateOf(*window).m_bFindInFilesMode; }, 600000);
    const double windowMs = bench::Milliseconds(timer);
    probe.Stop();
    std::printf("%-44s %10.0f %10d\n", "grep, match case (grep -rn)", grepMs, grepLines);
    std::printf("%-44s %10.0f %10d %8.2f\n", "whole run in a window, match case", windowMs,
                WindowStateOf(*window).m_nFindOccurrences, windowMs / grepMs);
    std::printf("event loop while the window searched: p50 %.1f ms, p99 %.1f ms, max %.1f ms "
                "(goal p99 < 50 ms, max < 500 ms: %s); the window thread's own p99 %.1f ms, max "
                "%.1f ms\n",
                probe.P50(), probe.P99(), probe.Max(),
                probe.P99() < 50 && probe.Max() < 500 ? "met" : "NOT met", probe.OwnP99(),
                probe.OwnMax());
    std::printf("goal: the search within 2x of grep -rn; worst ratio of the worker %.2f, of the "
                "window %.2f: %s\n",
                worstWorker, windowMs / grepMs,
                std::max(worstWorker, windowMs / grepMs) <= 2.0 ? "met" : "NOT met");
    ui::SetModalAnswerer({});
    return 0;
}
