// Start-up benchmark: how long the program takes from its start until its
// main window is shown and its event loop idle, beside a bare Qt program
// that shows one empty QMainWindow (bench_startup_bare), measured the same
// way in interleaved rounds:
// - with an empty home folder (a first start), and
// - with a prepared one: the home a start that ended as a user ends it
//   (SIGTERM: the main window closes and the settings are written) left
//   behind, copied afresh for each round.
// Each start gets its own copy of the home folder and its own runtime
// folder; XDG_* folders follow HOME. A probe library (LD_PRELOAD, the same
// for both programs) writes the moment of the first wait for input after the
// main window's first paint and the process's own CPU time, then ends the
// process. Wall time counts from just before posix_spawn; the CPU time is
// the child's, from wait4 (the loader and every thread included).
//
// The display is the one in the environment (DISPLAY / QT_QPA_PLATFORM);
// without one the programs run offscreen. For a real X server with a window
// manager run it through tests/scripts/display-lane.
//
// --before PATH adds another build of the program (e.g. one made from the
// old sources) as a further series in the same rounds, prepared the same way.
// --floor adds bench_startup_floor, a program of Qt widgets alone that shows
// the windows the program shows at start and nothing else, as a series of
// its own: what any program showing those windows pays.
//
// Usage: bench_startup [--rounds N] [--only program|bare|before|floor] [--home empty|prepared]
//                      [--before PATH] [--floor]
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace
{
struct Sample
{
    double wall = 0; // start to idle, seconds
    double cpu = 0;  // the child's user + system, seconds
    double ownCpuAtIdle = 0;
    long peakKb = 0;
};

double Now()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return std::nan("");
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

[[noreturn]] void Fail(const std::string& what)
{
    std::fprintf(stderr, "bench_startup: %s\n", what.c_str());
    std::exit(1);
}

int Run(const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0)
        return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string MakeTemp(const std::string& root, const char* name)
{
    std::string pattern = root + "/" + name + "-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        Fail("cannot make a folder under " + root);
    return pattern;
}

// The environment of one start: this one's, with the home, the XDG folders
// and the probe set, and any preload of ours replaced.
std::vector<std::string> StartEnvironment(const std::string& home, const std::string& probe,
                                          int probeFd, bool stay)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
    {
        const std::string entry = *e;
        if (entry.rfind("HOME=", 0) == 0 || entry.rfind("XDG_", 0) == 0 ||
            entry.rfind("LD_PRELOAD=", 0) == 0 || entry.rfind("OV_STARTUP_PROBE", 0) == 0 ||
            entry.rfind("ODBCINI=", 0) == 0)
            continue;
        env.push_back(entry);
    }
    env.push_back("HOME=" + home);
    env.push_back("XDG_RUNTIME_DIR=" + home + "/.run");
    env.push_back("LD_PRELOAD=" + probe);
    env.push_back("OV_STARTUP_PROBE_FD=" + std::to_string(probeFd));
    if (stay)
        env.push_back("OV_STARTUP_PROBE_STAY=1");
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") &&
        !std::getenv("QT_QPA_PLATFORM"))
        env.push_back("QT_QPA_PLATFORM=offscreen");
    return env;
}

// Starts one program with HOME=home until it is idle; with closeAfter the
// program is then asked to close as a user's session end does (SIGTERM) and
// waited for, so it writes what it keeps.
Sample StartOnce(const std::string& program, const std::string& home, const std::string& probe,
                 bool closeAfter)
{
    ::mkdir((home + "/.run").c_str(), 0700);
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        Fail("pipe");
    ::fcntl(pipeFds[0], F_SETFD, FD_CLOEXEC);
    const std::vector<std::string> env = StartEnvironment(home, probe, pipeFds[1], closeAfter);
    std::vector<char*> envp;
    for (const std::string& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};

    Sample sample;
    pid_t pid = 0;
    const double start = Now();
    if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp.data()) != 0)
        Fail("cannot start " + program);
    ::close(pipeFds[1]);

    std::string line;
    pollfd wait{pipeFds[0], POLLIN, 0};
    const double deadline = start + 60;
    while (line.find('\n') == std::string::npos)
    {
        const int ms = int((deadline - Now()) * 1000);
        if (ms <= 0)
        {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            Fail(program + " was not idle with a shown main window within 60 s");
        }
        if (::poll(&wait, 1, ms) < 0 && errno != EINTR)
            Fail("poll");
        char buffer[256];
        const ssize_t got = ::read(pipeFds[0], buffer, sizeof buffer);
        if (got == 0)
            break;
        if (got > 0)
            line.append(buffer, size_t(got));
    }
    ::close(pipeFds[0]);
    double idleAt = 0;
    if (std::sscanf(line.c_str(), "%lf %lf %ld", &idleAt, &sample.ownCpuAtIdle, &sample.peakKb) !=
        3)
    {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        Fail(program + " ended before its main window was shown and idle");
    }
    sample.wall = idleAt - start;
    if (closeAfter)
        ::kill(pid, SIGTERM);
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    sample.cpu = double(usage.ru_utime.tv_sec) + double(usage.ru_utime.tv_usec) / 1e6 +
                 double(usage.ru_stime.tv_sec) + double(usage.ru_stime.tv_usec) / 1e6;
    if (closeAfter && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
        Fail(program + " did not end cleanly on SIGTERM");
    return sample;
}

struct Series
{
    const char* name;
    std::string program;
    bool prepared;
    std::vector<Sample> samples;
    std::string preparedHome;
};

void PrintLoad(const char* when)
{
    double load[3] = {0, 0, 0};
    ::getloadavg(load, 3);
    std::printf("load average %s: %.2f %.2f %.2f (%ld processors)\n", when, load[0], load[1],
                load[2], ::sysconf(_SC_NPROCESSORS_ONLN));
}
} // namespace

int main(int argc, char** argv)
{
    int rounds = 11;
    std::string only;
    std::string homeKind;
    std::string before;
    bool floor = false;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg == "--rounds" && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--only" && i + 1 < argc)
            only = argv[++i];
        else if (arg == "--home" && i + 1 < argc)
            homeKind = argv[++i];
        else if (arg == "--before" && i + 1 < argc)
            before = argv[++i];
        else if (arg == "--floor")
            floor = true;
        else
        {
            std::fprintf(stderr, "usage: bench_startup [--rounds N] "
                                 "[--only program|bare|before|floor] "
                                 "[--home empty|prepared] [--before PATH] [--floor]\n");
            return 2;
        }
    }
    const std::string program = OV_BENCH_PROGRAM;
    const std::string bare = OV_BENCH_BARE;
    const std::string floorProgram = OV_BENCH_FLOOR;
    const std::string probe = OV_BENCH_PROBE;

    const char* tmp = std::getenv("TMPDIR");
    const std::string root = MakeTemp(tmp && *tmp ? tmp : "/tmp", "ov-bench-startup");
    // Each build of the program prepares a home of its own.
    const std::string prepared = MakeTemp(root, "prepared");
    StartOnce(program, prepared, probe, true);
    std::string preparedBefore;
    if (!before.empty())
    {
        preparedBefore = MakeTemp(root, "prepared-before");
        StartOnce(before, preparedBefore, probe, true);
    }
    StartOnce(bare, MakeTemp(root, "warm"), probe, false);

    struct Who
    {
        const char* name;
        std::string path;
        std::string preparedHome;
    };
    std::vector<Who> programs = {{"bare", bare, prepared}, {"program", program, prepared}};
    if (!before.empty())
        programs.push_back({"before", before, preparedBefore});
    // The floor keeps no settings: both of its homes are empty.
    if (floor)
        programs.push_back({"floor", floorProgram, MakeTemp(root, "floor")});
    std::vector<Series> series; // by home kind, then program
    for (int home = 0; home < 2; ++home)
        for (const Who& who : programs)
            series.push_back({who.name, who.path, home == 1, {}, who.preparedHome});

    const char* platform = std::getenv("QT_QPA_PLATFORM");
    std::printf("start to idle shown main window, %d rounds, platform %s%s\n", rounds,
                platform ? platform : (std::getenv("DISPLAY") ? "xcb" : "offscreen"),
                std::getenv("DISPLAY")
                    ? (std::string(" on DISPLAY=") + std::getenv("DISPLAY")).c_str()
                    : "");
    PrintLoad("before");
    for (int round = 0; round < rounds; ++round)
    {
        for (Series& s : series)
        {
            if (!only.empty() && only != s.name)
                continue;
            if (!homeKind.empty() && s.prepared != (homeKind == "prepared"))
                continue;
            std::string home = MakeTemp(root, "home");
            if (s.prepared && Run({"cp", "-a", s.preparedHome + "/.", home}) != 0)
                Fail("cannot copy the prepared home");
            s.samples.push_back(StartOnce(s.program, home, probe, false));
            Run({"rm", "-rf", home});
        }
    }
    PrintLoad("after");
    Run({"rm", "-rf", root});

    std::printf("\n%-24s %12s %12s %14s %10s\n", "median of the rounds", "wall ms", "CPU ms",
                "CPU at idle ms", "peak MB");
    for (const Series& s : series)
    {
        if (s.samples.empty())
            continue;
        std::vector<double> wall, cpu, own, peak;
        for (const Sample& x : s.samples)
        {
            wall.push_back(x.wall * 1000);
            cpu.push_back(x.cpu * 1000);
            own.push_back(x.ownCpuAtIdle * 1000);
            peak.push_back(double(x.peakKb) / 1024);
        }
        const std::string name =
            std::string(s.name) + (s.prepared ? ", prepared home" : ", empty home");
        std::printf("%-24s %12.1f %12.1f %14.1f %10.1f\n", name.c_str(), Median(wall), Median(cpu),
                    Median(own), Median(peak));
    }
    const size_t perHome = programs.size();
    for (size_t home = 0; home < 2; ++home)
    {
        const Series& b = series[home * perHome];
        for (size_t who = 1; who < perHome; ++who)
        {
            const Series& p = series[home * perHome + who];
            if (b.samples.empty() || p.samples.empty())
                continue;
            std::vector<double> wallRatio, cpuRatio;
            for (size_t i = 0; i < std::min(b.samples.size(), p.samples.size()); ++i)
            {
                wallRatio.push_back(p.samples[i].wall / b.samples[i].wall);
                cpuRatio.push_back(p.samples[i].cpu / b.samples[i].cpu);
            }
            std::printf("%s / bare, %s home: wall %.2f, CPU %.2f (medians of the rounds' "
                        "ratios%s)\n",
                        p.name, home ? "prepared" : "empty", Median(wallRatio), Median(cpuRatio),
                        std::strcmp(p.name, "floor") == 0 ? "" : "; goal <= 2");
        }
        // What the program costs beyond the windows it shows.
        if (floor)
        {
            const Series& f = series[home * perHome + perHome - 1];
            for (size_t who = 1; who + 1 < perHome; ++who)
            {
                const Series& p = series[home * perHome + who];
                if (f.samples.empty() || p.samples.empty())
                    continue;
                std::vector<double> wallRatio, cpuRatio;
                for (size_t i = 0; i < std::min(f.samples.size(), p.samples.size()); ++i)
                {
                    wallRatio.push_back(p.samples[i].wall / f.samples[i].wall);
                    cpuRatio.push_back(p.samples[i].cpu / f.samples[i].cpu);
                }
                std::printf("%s / floor, %s home: wall %.2f, CPU %.2f\n", p.name,
                            home ? "prepared" : "empty", Median(wallRatio), Median(cpuRatio));
            }
        }
    }
    return 0;
}
