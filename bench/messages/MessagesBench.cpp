// Messages of a long script: 100,000 one-line INSERTs in one batch, run in
// a shown query window connected to a throwaway PostgreSQL server, until
// the Messages pane holds one "[1 row(s) affected]" line a statement. It
// measures how much the program's memory grows over the run (resident set
// after against before, and the peak), and its CPU time against the same
// script run by `psql -f` on the same server (user + system of the client
// process only; the server's work is the same for both).
//
// Rounds are interleaved (psql, then the window, each on a fresh table);
// the memory figures are those of the first window round, since later
// rounds reuse the heap the first one grew.
//
// Usage: bench_messages [--statements N] [--rounds N]
#include "bench/QueryWindowBench.h"
#include "bench/fetch/PgServer.h"
#include "editor/QryView.h"
#include "results/ResultView.h"
#include "tests/support/ChildFrameStateAccess.h"

#include <QFile>
#include <QProcess>

#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

namespace
{

// Resident and peak resident memory of this process, in KB.
long StatusKb(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray wanted = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n'))
    {
        if (line.startsWith(wanted))
            return line.mid(wanted.size()).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

double CpuMs(const rusage& usage)
{
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

double SelfCpuMs()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return CpuMs(usage);
}

// Runs psql with arguments; answers its CPU time and peak resident KB.
bool RunPsql(const QStringList& arguments, double& cpuMs, long& peakKb)
{
    std::vector<QByteArray> bytes{QByteArrayLiteral("psql")};
    for (const QString& argument : arguments)
        bytes.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int failed = ::posix_spawnp(&pid, "psql", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed)
        return false;
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status))
        return false;
    cpuMs = CpuMs(usage);
    peakKb = usage.ru_maxrss;
    return true;
}

QString MakeScript(long statements)
{
    QString script;
    for (long i = 1; i <= statements; ++i)
        script += QStringLiteral("INSERT INTO t VALUES (%1, 'note %1 Grüße');\n").arg(i);
    return script;
}

double Median(std::vector<double> values)
{
    return bench::Percentile(std::move(values), 50);
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir folder;
    if (!folder.isValid())
        return 1;
    bench::UseSettingsFolder(folder.filePath(QStringLiteral("home")));
    CApplication qapp(argc, argv);
    long statements = 100000;
    int rounds = 3;
    const QStringList args = qapp.arguments();
    for (int i = 1; i < args.size(); ++i)
    {
        if (args[i] == u"--statements" && i + 1 < args.size() && args[i + 1].toLong() > 0)
            statements = args[++i].toLong();
        else if (args[i] == u"--rounds" && i + 1 < args.size() && args[i + 1].toInt() > 0)
            rounds = args[++i].toInt();
        else
        {
            std::fprintf(stderr, "usage: bench_messages [--statements N] [--rounds N]\n");
            return 2;
        }
    }

    PgServer server;
    QString error;
    if (!server.Start(folder.filePath(QStringLiteral("pg")), error))
    {
        std::fprintf(stderr, "server: %s\n", qPrintable(error));
        return 1;
    }
    const QString script = MakeScript(statements);
    const QString scriptPath = folder.filePath(QStringLiteral("script.sql"));
    QFile file(scriptPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(script.toUtf8()) < 0)
        return 1;
    file.close();
    const QString reset =
        QStringLiteral("DROP TABLE IF EXISTS t; CREATE TABLE t(id int, note text)");
    const auto ResetTable = [&]
    {
        double ignoredMs = 0;
        long ignoredKb = 0;
        return RunPsql(server.PsqlOptions() +
                           QStringList{QStringLiteral("-q"), QStringLiteral("-c"), reset},
                       ignoredMs, ignoredKb);
    };

    bench::QueryWindowHost host;
    CChildFrame* window = host.OpenConnectedWindow(server.OdbcConnectString());
    if (!window || !WindowStateOf(*window).m_pResultView)
    {
        std::fprintf(stderr, "the query window did not connect\n");
        return 1;
    }
    WindowStateOf(*window).m_pQryView->setPlainText(script);
    CRichEditCtrl pane = WindowStateOf(*window).m_pResultView->GetRichEditCtrl();
    QApplication::processEvents();

    std::vector<double> psqlCpu;
    std::vector<double> windowCpu;
    long psqlPeakKb = 0;
    long growthKb = -1;
    long peakGrowthKb = -1;
    long affected = 0;
    for (int round = 0; round < rounds; ++round)
    {
        double cpuMs = 0;
        if (!ResetTable() ||
            !RunPsql(server.PsqlOptions() +
                         QStringList{QStringLiteral("-q"), QStringLiteral("-f"), scriptPath},
                     cpuMs, psqlPeakKb))
        {
            std::fprintf(stderr, "psql failed\n");
            return 1;
        }
        psqlCpu.push_back(cpuMs);

        if (!ResetTable())
            return 1;
        QApplication::processEvents();
        const long rssBefore = StatusKb("VmRSS");
        const long hwmBefore = StatusKb("VmHWM");
        const double cpuBefore = SelfCpuMs();
        window->OnExecuteQuery();
        const bool bDone = bench::RunLoopUntil(
            [&] { return !WindowStateOf(*window).m_bRunning && !pane.IsAppendPending(); }, 1200000);
        // The user reads the end: the pane lays out everything above it.
        pane.SetSel(pane.GetFinalTextLength(), pane.GetFinalTextLength());
        pane.ScrollCaret();
        bench::RunLoopUntil([] { return false; }, 500);
        windowCpu.push_back(SelfCpuMs() - cpuBefore);
        if (!bDone)
        {
            std::fprintf(stderr, "the run did not end\n");
            return 1;
        }
        if (round == 0)
        {
            growthKb = StatusKb("VmRSS") - rssBefore;
            peakGrowthKb = StatusKb("VmHWM") - std::max(hwmBefore, rssBefore);
            affected = pane.GetWindowText().count(QStringLiteral("[1 row(s) affected]"));
        }
    }
    if (affected != statements)
    {
        std::fprintf(stderr, "the Messages pane tells %ld statements, not %ld\n", affected,
                     statements);
        return 1;
    }

    std::printf("statements %ld, rounds %d (ratios of one run on a shared machine)\n", statements,
                rounds);
    std::printf("%-40s %9.1f MB  (goal < 64)\n", "window: resident growth over the run",
                growthKb / 1024.0);
    std::printf("%-40s %9.1f MB\n", "window: peak growth over the run", peakGrowthKb / 1024.0);
    std::printf("%-40s %9.1f MB\n", "psql -f: peak resident", psqlPeakKb / 1024.0);
    const double windowMs = Median(windowCpu);
    const double psqlMs = Median(psqlCpu);
    std::printf("%-40s %9.0f ms\n", "window: CPU (median)", windowMs);
    std::printf("%-40s %9.0f ms\n", "psql -f: CPU (median)", psqlMs);
    std::printf("%-40s %9.2f     (goal <= 1.2)\n", "window CPU / psql -f CPU", windowMs / psqlMs);
    return 0;
}
