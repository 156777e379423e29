// Statements benchmark: a script of 100,000 one-line INSERTs (text with
// quotes and non-ASCII letters, numeric, timestamp, NULLs) run as ONE batch
// on a throwaway PostgreSQL cluster, under autocommit, by three programs in
// interleaved rounds:
// - the program: a shown query window connected through psqlODBC, timed
//   from Execute until the run has ended (grid mode, the window's default);
// - psql -f of the same file (the peer; autocommit as psql has it);
// - the floor (bench_statements_floor): a plain C ODBC program sending each
//   line with SQLExecDirectW through the same driver and reading its row
//   count and further results, as the program needs them.
// What is compared is CPU time (user + system) of the client process: the
// program's own (getrusage of this process over the run: its window thread
// and its workers), the children's from wait4. The server's CPU over each
// run is printed apart (the postgres processes' times and the times of the
// backends they have reaped, from /proc), since it is the same work for all
// three. Before each run the table is emptied; after it, it must hold every
// row, or the benchmark fails.
//
// The program is measured twice over each run: to the end of the run, and
// on until its Messages pane holds one "[1 row(s) affected]" line a
// statement (checked after the first run), scrolled to its end and laid
// out, which is when the user has it all. Its memory is that of the first
// run (later runs reuse the heap the first one grew): the resident set
// after against before, and the peak over the run. (A child's peak from
// wait4 is not comparable: a child spawned from this process counts this
// process's resident set up to its exec.)
//
// --only runs one of the three (for a profiler) and prints its figures.
// --floor-keys adds connection keys to the floor's (e.g.
// "UseServerSidePrepare=0"), to see what a driver option does to its cost.
//
// --unattended runs the same file with -e instead (the program started as a
// child, like psql): this build's program, and, given a folder, the program
// built there (an older head), side by side with psql -f in interleaved
// rounds; compared are the wall time and the client CPU of each.
//
// Usage: bench_statements [--statements N] [--rounds N] [--only program|psql|floor]
//                         [--floor-keys KEY=VALUE;...] [--unattended [OLD_PROGRAM_FOLDER]]
#include "bench/QueryWindowBench.h"
#include "bench/fetch/PgServer.h"
#include "editor/QryView.h"
#include "results/ResultView.h"
#include "tests/support/ChildFrameStateAccess.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Under callgrind --instr-atstart=no only the program's runs are
// collected; elsewhere the requests cost nothing.
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#endif

extern char** environ;

namespace
{

double Seconds(const timeval& time)
{
    return double(time.tv_sec) + double(time.tv_usec) / 1e6;
}

double CpuOf(const rusage& usage)
{
    return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

double OwnCpu()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return CpuOf(usage);
}

double OwnUserCpu()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return Seconds(usage.ru_utime);
}

double MainThreadCpu()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return CpuOf(usage);
}

long SwitchesOf(const rusage& usage)
{
    return usage.ru_nvcsw + usage.ru_nivcsw;
}

long OwnSwitches()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return SwitchesOf(usage);
}

// CPU seconds of the server whose postmaster is postmasterPid: its own
// times and those of the children it has reaped (the backends of
// connections already gone), and the times of its live children. Other
// clusters on the machine are not counted.
double ServerCpu(qint64 postmasterPid)
{
    const double tick = double(sysconf(_SC_CLK_TCK));
    double total = 0;
    const QStringList pids =
        QDir(QStringLiteral("/proc")).entryList({QStringLiteral("[0-9]*")}, QDir::Dirs);
    for (const QString& pid : pids)
    {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const qsizetype close = line.lastIndexOf(')');
        if (close < 0)
            continue;
        // Fields after the name, counted from 0 (state): ppid is 1; utime,
        // stime, cutime and cstime are 11 to 14.
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (fields.size() < 15)
            continue;
        const bool bPostmaster = pid.toLongLong() == postmasterPid;
        if (!bPostmaster && fields[1].toLongLong() != postmasterPid)
            continue;
        for (int i = 11; i <= (bPostmaster ? 14 : 12); ++i)
            total += double(fields[i].toLongLong()) / tick;
    }
    return total;
}

// The postmaster's process id, from the first line of its pid file.
qint64 PostmasterPid(const QString& dataFolder)
{
    QFile file(dataFolder + QStringLiteral("/postmaster.pid"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    return file.readLine().trimmed().toLongLong();
}

struct Figures
{
    double clientCpu = 0;
    // Its user-space part: the socket calls and the switches the three make
    // alike, and the scheduler's noise, are in the system part.
    double clientUser = 0;
    double serverCpu = 0;
    double wall = 0;
    long switches = 0;     // the client's context switches, all its threads
    double windowCpu = -1; // the program's window thread alone
    double shownCpu = -1;  // the program's, until its Messages pane holds it all
};

// A size field of this process's /proc status (VmRSS, VmHWM), in KB.
long StatusKb(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray wanted = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(wanted))
            return line.mid(wanted.size()).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Runs a program to its end, output to /dev/null; its CPU from wait4.
bool RunChild(const QString& program, const QStringList& arguments, qint64 postmasterPid,
              Figures& figures, QString& error)
{
    std::vector<QByteArray> storage{QFile::encodeName(program)};
    for (const QString& argument : arguments)
        storage.push_back(argument.toUtf8());
    std::vector<char*> argv;
    for (QByteArray& text : storage)
        argv.push_back(text.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const double server = ServerCpu(postmasterPid);
    QElapsedTimer clock;
    clock.start();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
    {
        error = QStringLiteral("%1 did not start").arg(program);
        return false;
    }
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR)
    {
    }
    figures.wall = bench::Milliseconds(clock) / 1000;
    figures.clientCpu = CpuOf(usage);
    figures.clientUser = Seconds(usage.ru_utime);
    figures.switches = SwitchesOf(usage);
    figures.serverCpu = ServerCpu(postmasterPid) - server;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    {
        error = QStringLiteral("%1 failed (status %2)").arg(program).arg(status);
        return false;
    }
    return true;
}

QString Psql(const PgServer& server, const QString& command, QString& error)
{
    QProcess process;
    process.start(QStringLiteral("psql"),
                  server.PsqlOptions() + QStringList{QStringLiteral("-X"), QStringLiteral("-At"),
                                                     QStringLiteral("-v"),
                                                     QStringLiteral("ON_ERROR_STOP=1"),
                                                     QStringLiteral("-c"), command});
    if (!process.waitForFinished(120000) || process.exitCode() != 0)
        error = QStringLiteral("psql: %1").arg(QString::fromUtf8(process.readAllStandardError()));
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// One INSERT a line, with the shapes of a real table's rows.
QByteArray MakeScript(int statements)
{
    static const char* const kCustomers[] = {"Grüße aus Köln", "O''Brien & Söhne", "Åsa Nyström",
                                             "plain customer", "Ünal Çelik"};
    QByteArray script;
    script.reserve(qsizetype(statements) * 140);
    for (int i = 1; i <= statements; ++i)
    {
        const QByteArray note = i % 7 == 0 ? QByteArray("NULL")
                                           : "'order note " + QByteArray::number(i * 31 % 1000) +
                                                 ": deliver before noon'";
        const QByteArray amount = i % 11 == 0 ? QByteArray("NULL")
                                              : QByteArray::number(i * 7919 % 1000000) + '.' +
                                                    QByteArray::number(10 + i % 90);
        script += "INSERT INTO orders (id, customer, amount, placed, note) VALUES (" +
                  QByteArray::number(i) + ", '" + kCustomers[i % 5] + ' ' +
                  QByteArray::number(i % 1000) + "', " + amount + ", '2024-" +
                  QByteArray::number(1 + i % 12).rightJustified(2, '0') + '-' +
                  QByteArray::number(1 + i % 28).rightJustified(2, '0') + ' ' +
                  QByteArray::number(i % 24).rightJustified(2, '0') + ":" +
                  QByteArray::number(i % 60).rightJustified(2, '0') + ":07.125', " + note + ");\n";
    }
    return script;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// -e of the script by this build's program and, when oldFolder is given,
// by the program there, with psql -f, in interleaved rounds.
int CompareUnattended(const PgServer& server, qint64 postmaster, const QString& path,
                      int statements, int rounds, const QString& oldFolder)
{
    // The children run without a display, with the bench's settings folder.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString connection = QStringLiteral("Provider=MSDASQL;Extended Properties=\"") +
                               server.OdbcConnectString() + u'"';
    struct Runner
    {
        QString name;
        QString program;
        QStringList arguments;
        std::vector<Figures> runs;
    };
    std::vector<Runner> runners;
    const QStringList unattended{QStringLiteral("-c"), connection, QStringLiteral("-e"), path};
    runners.push_back({QStringLiteral("-e (this build)"),
                       QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin"))
                           .absoluteFilePath(QStringLiteral("OVADO61")),
                       unattended,
                       {}});
    if (!oldFolder.isEmpty())
        runners.push_back({QStringLiteral("-e (older)"),
                           QDir(oldFolder).absoluteFilePath(QStringLiteral("OVADO61")),
                           unattended,
                           {}});
    runners.push_back(
        {QStringLiteral("psql -f"),
         QStringLiteral("psql"),
         server.PsqlOptions() + QStringList{QStringLiteral("-X"), QStringLiteral("-q"),
                                            QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
                                            QStringLiteral("-f"), path},
         {}});
    const std::size_t psql = runners.size() - 1;
    QString error;
    for (int round = 0; round < rounds; ++round)
        for (std::size_t k = 0; k < runners.size(); ++k)
        {
            Runner& runner = runners[(round + k) % runners.size()];
            Psql(server, QStringLiteral("TRUNCATE orders"), error);
            Figures run;
            if (!error.isEmpty() ||
                !RunChild(runner.program, runner.arguments, postmaster, run, error))
            {
                std::fprintf(stderr, "%s: %s\n", qPrintable(runner.name), qPrintable(error));
                return 1;
            }
            const QString count =
                Psql(server, QStringLiteral("SELECT count(*) FROM orders"), error);
            if (count.toInt() != statements)
            {
                std::fprintf(stderr, "%s left %s rows, not %d\n", qPrintable(runner.name),
                             qPrintable(count), statements);
                return 1;
            }
            runner.runs.push_back(run);
            std::printf("round %d %-16s client CPU %7.3f s  server CPU %7.3f s  wall %7.3f s\n",
                        round + 1, qPrintable(runner.name), run.clientCpu, run.serverCpu, run.wall);
            std::fflush(stdout);
        }
    std::printf("\n%d one-line statements, -e and psql -f, medians of %d rounds\n", statements,
                rounds);
    std::printf("%-18s %14s %14s %10s %14s %14s\n", "", "client CPU s", "server CPU s", "wall s",
                "CPU / psql", "wall / psql");
    for (const Runner& runner : runners)
    {
        std::vector<double> cpu, server, wall, cpuRatio, wallRatio;
        for (std::size_t i = 0; i < runner.runs.size(); ++i)
        {
            cpu.push_back(runner.runs[i].clientCpu);
            server.push_back(runner.runs[i].serverCpu);
            wall.push_back(runner.runs[i].wall);
            // Ratios inside each round: the machine's load drifts between rounds.
            cpuRatio.push_back(runner.runs[i].clientCpu / runners[psql].runs[i].clientCpu);
            wallRatio.push_back(runner.runs[i].wall / runners[psql].runs[i].wall);
        }
        std::printf("%-18s %14.3f %14.3f %10.3f %14.2f %14.2f\n", qPrintable(runner.name),
                    Median(cpu), Median(server), Median(wall), Median(cpuRatio), Median(wallRatio));
    }
    std::printf("goal: -e (this build) / psql -f wall <= 1.10\n");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir folder;
    if (!folder.isValid())
        return 1;
    bench::UseSettingsFolder(folder.filePath(QStringLiteral("home")));
    CApplication qapp(argc, argv);
    int statements = 100000;
    int rounds = 5;
    int only = -1; // all three programs
    QString floorKeys;
    bool unattended = false;
    QString oldFolder;
    const QStringList args = qapp.arguments();
    for (int i = 1; i < args.size(); ++i)
    {
        if (args[i] == u"--statements" && i + 1 < args.size() && args[i + 1].toInt() > 0)
            statements = args[++i].toInt();
        else if (args[i] == u"--rounds" && i + 1 < args.size() && args[i + 1].toInt() > 0)
            rounds = args[++i].toInt();
        else if (args[i] == u"--only" && i + 1 < args.size() &&
                 QStringList{QStringLiteral("program"), QStringLiteral("psql"),
                             QStringLiteral("floor")}
                     .contains(args[i + 1]))
        {
            const QString who = args[++i];
            only = who == u"program" ? 0 : who == u"psql" ? 1 : 2;
        }
        else if (args[i] == u"--floor-keys" && i + 1 < args.size())
            floorKeys = args[++i];
        else if (args[i] == u"--unattended")
        {
            unattended = true;
            if (i + 1 < args.size() && !args[i + 1].startsWith(u'-'))
                oldFolder = args[++i];
        }
        else
        {
            std::fprintf(stderr, "usage: bench_statements [--statements N] [--rounds N] "
                                 "[--only program|psql|floor] [--floor-keys KEY=VALUE;...] "
                                 "[--unattended [OLD_PROGRAM_FOLDER]]\n");
            return 2;
        }
    }

    PgServer server;
    QString error;
    if (!server.Start(folder.filePath(QStringLiteral("pg")), error))
    {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    Psql(server,
         QStringLiteral("CREATE TABLE orders (id integer, customer text, amount numeric(12,2), "
                        "placed timestamp, note text)"),
         error);
    const qint64 postmaster = PostmasterPid(folder.filePath(QStringLiteral("pg/data")));
    const QByteArray script = MakeScript(statements);
    const QString path = folder.filePath(QStringLiteral("script.sql"));
    QFile file(path);
    if (!error.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(script) != script.size())
    {
        std::fprintf(stderr, "setup failed: %s\n", qPrintable(error));
        return 1;
    }
    file.close();
    if (unattended)
        return CompareUnattended(server, postmaster, path, statements, rounds, oldFolder);
    const QString text = QString::fromUtf8(script);

    bench::QueryWindowHost host;
    CChildFrame* window = host.OpenConnectedWindow(server.OdbcConnectString());
    if (!window)
    {
        std::fprintf(stderr, "the query window did not connect\n");
        return 1;
    }
    CChildFrameState& state = WindowStateOf(*window);
    if (!state.m_pResultView)
    {
        std::fprintf(stderr, "the query window has no output pane\n");
        return 1;
    }
    CRichEditCtrl pane = state.m_pResultView->GetRichEditCtrl();
    state.m_pQryView->setPlainText(text);
    QApplication::processEvents();

    const QString floorProgram =
        QCoreApplication::applicationDirPath() + QStringLiteral("/bench_statements_floor");
    // The keys the program's connection adds for psqlODBC: statements sent
    // alone, no rollback of the driver's own; a query's rows read through a
    // cursor a block at a time.
    QString floorConnect =
        server.OdbcConnectString() + QStringLiteral(";Protocol=7.4-0;UseDeclareFetch=1;Fetch=1000");
    if (!floorKeys.isEmpty())
    {
        floorConnect += u';' + floorKeys;
        std::printf("floor keys added: %s\n", qPrintable(floorKeys));
    }
    const QStringList psqlArguments =
        server.PsqlOptions() + QStringList{QStringLiteral("-X"), QStringLiteral("-q"),
                                           QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
                                           QStringLiteral("-f"), path};

    enum Who
    {
        kProgram,
        kPsql,
        kFloor,
        kWho
    };
    const char* const names[kWho] = {"program", "psql -f", "floor"};
    std::vector<Figures> figures[kWho];
    long growthKb = -1;
    long peakGrowthKb = -1;
    auto runOne = [&](int who) -> bool
    {
        Psql(server, QStringLiteral("TRUNCATE orders"), error);
        if (!error.isEmpty())
            return false;
        Figures run;
        if (who == kProgram)
        {
            QApplication::processEvents();
            const bool bFirst = figures[kProgram].empty();
            const long rssBefore = StatusKb("VmRSS");
            const long hwmBefore = StatusKb("VmHWM");
            const double server0 = ServerCpu(postmaster);
            const double cpu0 = OwnCpu();
            const double user0 = OwnUserCpu();
            const long switches0 = OwnSwitches();
            const double window0 = MainThreadCpu();
            QElapsedTimer clock;
            clock.start();
            CALLGRIND_START_INSTRUMENTATION;
            window->OnExecuteQuery();
            const bool bEnded = bench::RunLoopUntil([&] { return !state.m_bRunning; }, 3600000);
            if (!bEnded)
            {
                CALLGRIND_STOP_INSTRUMENTATION;
                error = QStringLiteral("the program's run did not end");
                return false;
            }
            run.clientCpu = OwnCpu() - cpu0;
            run.clientUser = OwnUserCpu() - user0;
            run.switches = OwnSwitches() - switches0;
            run.windowCpu = MainThreadCpu() - window0;
            run.wall = bench::Milliseconds(clock) / 1000;
            run.serverCpu = ServerCpu(postmaster) - server0;
            if (state.m_bBatchFailed)
            {
                error = QStringLiteral("the program's run failed");
                return false;
            }
            // The user reads the end: the pane puts in all it was given and
            // lays out everything above its end.
            if (!bench::RunLoopUntil([&] { return !pane.IsAppendPending(); }, 3600000))
            {
                CALLGRIND_STOP_INSTRUMENTATION;
                error = QStringLiteral("the Messages pane did not take the whole text");
                return false;
            }
            pane.SetSel(pane.GetFinalTextLength(), pane.GetFinalTextLength());
            pane.ScrollCaret();
            bench::RunLoopUntil([] { return false; }, 500);
            // A profile covers what the user waits for: until the pane
            // holds it all.
            CALLGRIND_STOP_INSTRUMENTATION;
            run.shownCpu = OwnCpu() - cpu0;
            if (bFirst)
            {
                growthKb = StatusKb("VmRSS") - rssBefore;
                peakGrowthKb = StatusKb("VmHWM") - std::max(hwmBefore, rssBefore);
                const qsizetype shown =
                    pane.GetWindowText().count(QStringLiteral("[1 row(s) affected]"));
                if (shown != statements)
                {
                    error = QStringLiteral("the Messages pane tells %1 statements, not %2")
                                .arg(shown)
                                .arg(statements);
                    return false;
                }
            }
        }
        else if (who == kPsql)
        {
            if (!RunChild(QStringLiteral("psql"), psqlArguments, postmaster, run, error))
                return false;
        }
        else if (!RunChild(floorProgram, {floorConnect, path}, postmaster, run, error))
            return false;
        const QString count = Psql(server, QStringLiteral("SELECT count(*) FROM orders"), error);
        if (count.toInt() != statements)
        {
            error =
                QStringLiteral("%1 left %2 rows, not %3").arg(names[who], count).arg(statements);
            return false;
        }
        figures[who].push_back(run);
        std::printf("round %zu %-8s client CPU %7.3f s (user %6.3f s)  server CPU %7.3f s  "
                    "wall %7.3f s  switches %ld",
                    figures[who].size(), names[who], run.clientCpu, run.clientUser, run.serverCpu,
                    run.wall, run.switches);
        if (run.windowCpu >= 0)
            std::printf("  (window thread %.3f s; until the pane holds it all %.3f s)",
                        run.windowCpu, run.shownCpu);
        std::printf("\n");
        std::fflush(stdout);
        return true;
    };
    for (int round = 0; round < rounds; ++round)
        for (int k = 0; k < kWho; ++k)
            if ((only < 0 || only == (round + k) % kWho) && !runOne((round + k) % kWho))
            {
                std::fprintf(stderr, "%s\n", qPrintable(error));
                return 1;
            }

    if (only >= 0)
        return 0;
    double client[kWho], serverCpu[kWho], wall[kWho];
    for (int who = 0; who < kWho; ++who)
    {
        std::vector<double> c, s, w;
        for (const Figures& run : figures[who])
        {
            c.push_back(run.clientCpu);
            s.push_back(run.serverCpu);
            w.push_back(run.wall);
        }
        client[who] = Median(c);
        serverCpu[who] = Median(s);
        wall[who] = Median(w);
    }
    std::printf("\n%d one-line statements in one batch, medians of %d rounds\n", statements,
                rounds);
    std::printf("%-10s %14s %14s %10s\n", "", "client CPU s", "server CPU s", "wall s");
    for (int who = 0; who < kWho; ++who)
        std::printf("%-10s %14.3f %14.3f %10.3f\n", names[who], client[who], serverCpu[who],
                    wall[who]);
    // Ratios inside each round too: on a shared machine the load drifts
    // from round to round more than between the three runs of one round.
    std::vector<double> toPsql, toFloor, shownToPsql, shown, windowThread, userToPsql, userToFloor,
        floorUserToPsql;
    for (std::size_t i = 0; i < figures[kProgram].size(); ++i)
    {
        toPsql.push_back(figures[kProgram][i].clientCpu / figures[kPsql][i].clientCpu);
        toFloor.push_back(figures[kProgram][i].clientCpu / figures[kFloor][i].clientCpu);
        shownToPsql.push_back(figures[kProgram][i].shownCpu / figures[kPsql][i].clientCpu);
        shown.push_back(figures[kProgram][i].shownCpu);
        windowThread.push_back(figures[kProgram][i].windowCpu);
        userToPsql.push_back(figures[kProgram][i].clientUser / figures[kPsql][i].clientUser);
        userToFloor.push_back(figures[kProgram][i].clientUser / figures[kFloor][i].clientUser);
        floorUserToPsql.push_back(figures[kFloor][i].clientUser / figures[kPsql][i].clientUser);
    }
    std::printf("program: window thread %.3f s; until the Messages pane holds it all %.3f s\n",
                Median(windowThread), Median(shown));
    std::printf("median of the rounds' ratios: program / psql -f %.2f (until the pane holds it "
                "all %.2f), program / floor %.2f\n",
                Median(toPsql), Median(shownToPsql), Median(toFloor));
    std::printf("median of the rounds' ratios, user CPU alone: program / psql -f %.2f, "
                "program / floor %.2f, floor / psql -f %.2f\n",
                Median(userToPsql), Median(userToFloor), Median(floorUserToPsql));
    std::printf("program: resident growth over its first run  %7.1f MB  (goal < 64)\n",
                growthKb / 1024.0);
    std::printf("program: peak growth over its first run      %7.1f MB\n", peakGrowthKb / 1024.0);
    std::printf("program / psql -f  client CPU  %5.2f  (goal <= 1.20; to the end of the run)\n",
                client[kProgram] / client[kPsql]);
    std::printf("program / psql -f  client CPU  %5.2f  (goal <= 1.20; until the pane holds it "
                "all)\n",
                Median(shown) / client[kPsql]);
    std::printf("program / floor    client CPU  %5.2f  (what the driver allows; no goal)\n",
                client[kProgram] / client[kFloor]);
    std::printf("psql -f / floor    client CPU  %5.2f\n", client[kPsql] / client[kFloor]);
    return 0;
}
