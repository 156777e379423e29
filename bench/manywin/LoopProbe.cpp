// Event-loop probe, loaded with LD_PRELOAD into the program (or any Qt
// program), so that a whole run started from its command line is measured
// from inside, as a user sees it. When the application object is made it
// starts a 5 ms precise timer on the window's thread and notes how late each
// tick comes (as bench/QueryWindowBench.h's LoopProbe: a stop of L ms counts
// as every tick due meanwhile, late by L, L - 5, ...), and the part of it the
// thread's own CPU time explains. The run has two phases: until the first
// table view (a results grid) is made, and after. When the application is
// about to quit (or the process ends first) it writes to the file named by
// OV_LOOP_PROBE_OUT one line per phase and one for the whole run:
//     <phase> <ticks> <p50> <p99> <max> <stops over 500 ms> <own p99> <own max> <seconds>
// and a last line
//     memory <resident MB at start> <peak MB> <resident MB at the end>
// Nothing is written without OV_LOOP_PROBE_OUT. Main thread only.
//
// With OV_LOOP_PROBE_STALLS naming a file, a watcher thread looks every
// 2 ms at how long ago the last tick came; 150 ms into a stop, and every
// 150 ms after while it lasts, it interrupts the window's thread with a
// signal whose handler notes that thread's stack, and writes to the file
// the stop's length so far, what the thread was doing in the kernel
// (/proc's syscall line: the call's number, and for a futex the lock's
// address) and each frame as object+offset (addr2line names them). That is
// where a thread that waits, rather than works, waits.
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTableView>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <dlfcn.h>
#include <execinfo.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace
{
constexpr int kIntervalMs = 5;

double ThreadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double StatusMb(const char* field)
{
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return 0;
    char line[256];
    double mb = 0;
    const size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, status))
        if (std::strncmp(line, field, length) == 0)
        {
            mb = std::atof(line + length) / 1024.0;
            break;
        }
    std::fclose(status);
    return mb;
}

struct Series
{
    std::vector<double> late;
    std::vector<double> own;
    double maxLate = 0;
    double maxOwn = 0;
    int stopsOver500 = 0;
    double seconds = 0;

    void Add(double elapsed, double ownElapsed)
    {
        seconds += elapsed / 1e3;
        maxLate = std::max(maxLate, elapsed - kIntervalMs);
        maxOwn = std::max(maxOwn, ownElapsed - kIntervalMs);
        if (elapsed - kIntervalMs > 500)
            ++stopsOver500;
        Weigh(late, elapsed);
        Weigh(own, ownElapsed);
    }
    static void Weigh(std::vector<double>& series, double elapsed)
    {
        for (double l = elapsed - kIntervalMs; l > 0; l -= kIntervalMs)
            series.push_back(l);
        if (elapsed <= kIntervalMs)
            series.push_back(0);
    }
    static double Percentile(std::vector<double> samples, double p)
    {
        if (samples.empty())
            return 0;
        std::sort(samples.begin(), samples.end());
        const auto rank = size_t(p / 100.0 * double(samples.size() - 1));
        return samples[std::min(rank, samples.size() - 1)];
    }
    void Write(FILE* out, const char* name) const
    {
        std::fprintf(out, "%s %zu %.1f %.1f %.1f %d %.1f %.1f %.2f\n", name, late.size(),
                     Percentile(late, 50), Percentile(late, 99), std::max(0.0, maxLate),
                     stopsOver500, Percentile(own, 99), std::max(0.0, maxOwn), seconds);
    }
};

double NowMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The watcher of stops: see the file's head.
std::atomic<double> g_lastTickMs{0};
void* g_frames[64];
std::atomic<int> g_frameCount{-1};

void NoteStack(int)
{
    g_frameCount.store(backtrace(g_frames, 64), std::memory_order_release);
}

void WatchStalls(const std::string& path, pthread_t window, pid_t windowTid)
{
    FILE* out = std::fopen(path.c_str(), "w");
    if (!out)
        return;
    double lastSampleMs = 0;
    for (;;)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const double tick = g_lastTickMs.load();
        const double now = NowMs();
        if (tick == 0 || now - tick < 150 || now - lastSampleMs < 150)
            continue;
        char syscallLine[256] = "?";
        char procPath[128];
        std::snprintf(procPath, sizeof procPath, "/proc/self/task/%d/syscall", int(windowTid));
        if (FILE* sys = std::fopen(procPath, "r"))
        {
            if (!std::fgets(syscallLine, sizeof syscallLine, sys))
                std::strcpy(syscallLine, "?");
            std::fclose(sys);
        }
        g_frameCount.store(-1);
        pthread_kill(window, SIGRTMIN + 7);
        for (int i = 0; i < 200 && g_frameCount.load(std::memory_order_acquire) < 0; ++i)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        lastSampleMs = NowMs();
        const int count = g_frameCount.load(std::memory_order_acquire);
        std::fprintf(out, "stall %.0f ms, syscall %s", now - tick, syscallLine);
        if (!std::strchr(syscallLine, '\n'))
            std::fputc('\n', out);
        for (int i = 0; i < count; ++i)
        {
            Dl_info info{};
            if (dladdr(g_frames[i], &info) && info.dli_fname)
                std::fprintf(out, "  %s+0x%lx %s\n", info.dli_fname,
                             (unsigned long)((char*)g_frames[i] - (char*)info.dli_fbase),
                             info.dli_sname ? info.dli_sname : "");
            else
                std::fprintf(out, "  %p\n", g_frames[i]);
        }
        std::fflush(out);
    }
}

void StartStallWatch()
{
    const char* path = std::getenv("OV_LOOP_PROBE_STALLS");
    if (!path || !*path)
        return;
    void* warm[4];
    backtrace(warm, 4); // loads the unwinder now, not in the handler
    struct sigaction action
    {
    };
    action.sa_handler = NoteStack;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGRTMIN + 7, &action, nullptr);
    std::thread(WatchStalls, std::string(path), pthread_self(), pid_t(syscall(SYS_gettid)))
        .detach();
}

class Probe : public QObject
{
public:
    explicit Probe(std::string out) : m_out(std::move(out))
    {
        m_startMb = StatusMb("VmRSS:");
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(kIntervalMs);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { Tick(); });
        m_clock.start();
        m_cpu = ThreadCpuMs();
        m_timer.start();
        qApp->installEventFilter(this);
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { Report(); });
    }
    ~Probe() override { Report(); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!m_bGrids && event->type() == QEvent::Polish && qobject_cast<QTableView*>(watched))
            m_bGrids = true;
        return false;
    }

    void Report()
    {
        if (m_bReported)
            return;
        m_bReported = true;
        FILE* out = std::fopen(m_out.c_str(), "w");
        if (!out)
            return;
        m_open.Write(out, "open");
        m_fill.Write(out, "fill");
        m_all.Write(out, "all");
        std::fprintf(out, "memory %.0f %.0f %.0f\n", m_startMb, StatusMb("VmHWM:"),
                     StatusMb("VmRSS:"));
        std::fclose(out);
    }

private:
    void Tick()
    {
        const double elapsed = double(m_clock.nsecsElapsed()) / 1e6;
        m_clock.start();
        g_lastTickMs.store(NowMs());
        const double cpu = ThreadCpuMs();
        const double own = std::min(elapsed, cpu - m_cpu);
        m_cpu = cpu;
        (m_bGrids ? m_fill : m_open).Add(elapsed, own);
        m_all.Add(elapsed, own);
    }

    std::string m_out;
    QTimer m_timer;
    QElapsedTimer m_clock;
    double m_cpu = 0;
    double m_startMb = 0;
    bool m_bGrids = false;
    bool m_bReported = false;
    Series m_open;
    Series m_fill;
    Series m_all;
};

Probe* g_probe = nullptr;

void Install()
{
    const char* out = std::getenv("OV_LOOP_PROBE_OUT");
    if (!out || !*out || g_probe)
        return;
    g_probe = new Probe(out);
    StartStallWatch();
    // A program that ends without quitting its loop still reports.
    std::atexit(
        []
        {
            if (g_probe)
                g_probe->Report();
        });
}
} // namespace

Q_COREAPP_STARTUP_FUNCTION(Install)
