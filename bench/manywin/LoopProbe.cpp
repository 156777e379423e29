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
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTableView>
#include <QTimer>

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
