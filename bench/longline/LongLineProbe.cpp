// Event-loop probe and driver for bench_longline, loaded with LD_PRELOAD
// into the program started with -f <script>. A 5 ms precise timer on the
// window's thread notes how late each tick comes (as
// bench/manywin/LoopProbe.cpp: a stop of L ms counts as every tick due
// meanwhile, late by L, L - 5, ..., and the part of it the thread's own CPU
// time explains). The driver takes the run through phases:
//   open  until the editor (the QPlainTextEdit holding the most text) holds
//         OV_LONGLINE_CHARS characters and takes input again;
//   show  two seconds more, the window painting what it holds;
//   edit  End (the caret to the end of the first line), the letter x typed,
//         Backspace, Home, each key posted to the editor 300 ms after the
//         one before, and one second after the last;
// and then marks the text unmodified and closes the windows. The file
// named by OV_LOOP_PROBE_OUT gets one line per phase reached and one for
// the whole run:
//     <phase> <ticks> <p50> <p99> <max> <stops over 500 ms> <own p99> <own max> <seconds>
// and a last line
//     memory <resident MB at start> <peak MB> <resident MB at the end>
// A run still going after OV_LONGLINE_LIMIT seconds (300 by default) is
// reported as far as it got, the stop it is in counted as a tick late by
// its length so far ("limit" line), and ended.
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr int kIntervalMs = 5;

double ThreadCpuMs(clockid_t clock = CLOCK_THREAD_CPUTIME_ID)
{
    timespec now{};
    clock_gettime(clock, &now);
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
    bool used = false;

    void Add(double elapsed, double ownElapsed)
    {
        used = true;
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

enum Phase
{
    kOpen,
    kShow,
    kEdit,
    kDone,
    kPhases = kDone
};
const char* const kPhaseNames[] = {"open", "show", "edit"};

class Probe : public QObject
{
public:
    Probe(std::string out, long nChars, int limitSeconds)
        : m_out(std::move(out)), m_nChars(nChars), m_limitSeconds(limitSeconds)
    {
        m_startMb = StatusMb("VmRSS:");
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(kIntervalMs);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { Tick(); });
        m_driver.setInterval(50);
        QObject::connect(&m_driver, &QTimer::timeout, this, [this] { Drive(); });
        m_clock.start();
        m_sincePhase.start();
        m_cpu = ThreadCpuMs();
        m_timer.start();
        m_driver.start();
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { Report(nullptr); });
        std::thread(
            [this]
            {
                std::this_thread::sleep_for(std::chrono::seconds(m_limitSeconds));
                Report("limit");
                ::_exit(3);
            })
            .detach();
    }

    void Report(const char* why)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_bReported)
            return;
        m_bReported = true;
        if (why)
        {
            // The stop in progress, as far as it has gone.
            const double elapsed = double(m_clock.nsecsElapsed()) / 1e6;
            if (m_phase < kDone)
                m_series[m_phase].Add(elapsed, elapsed);
            m_all.Add(elapsed, elapsed);
        }
        FILE* out = std::fopen(m_out.c_str(), "w");
        if (!out)
            return;
        for (int p = 0; p < kPhases; ++p)
            if (m_series[p].used)
                m_series[p].Write(out, kPhaseNames[p]);
        m_all.Write(out, "all");
        if (why)
            std::fprintf(out, "%s %s\n", why, m_phase < kDone ? kPhaseNames[m_phase] : "done");
        std::fprintf(out, "memory %.0f %.0f %.0f\n", m_startMb, StatusMb("VmHWM:"),
                     StatusMb("VmRSS:"));
        std::fclose(out);
    }

private:
    void Tick()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const double elapsed = double(m_clock.nsecsElapsed()) / 1e6;
        m_clock.start();
        const double cpu = ThreadCpuMs();
        const double own = std::min(elapsed, cpu - m_cpu);
        m_cpu = cpu;
        if (m_phase < kDone)
            m_series[m_phase].Add(elapsed, own);
        m_all.Add(elapsed, own);
    }

    QPlainTextEdit* Editor() const
    {
        QPlainTextEdit* best = nullptr;
        for (QWidget* widget : QApplication::allWidgets())
            if (auto* edit = qobject_cast<QPlainTextEdit*>(widget))
                if (!best ||
                    edit->document()->characterCount() > best->document()->characterCount())
                    best = edit;
        return best;
    }

    void Post(QWidget* to, int key, const QString& text = QString())
    {
        QApplication::postEvent(to, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
        QApplication::postEvent(to,
                                new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
    }

    void Next(Phase phase)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_phase = phase;
        m_sincePhase.restart();
        m_nStep = 0;
    }

    void Drive()
    {
        switch (m_phase)
        {
        case kOpen:
        {
            QPlainTextEdit* editor = Editor();
            if (editor && editor->document()->characterCount() - 1 >= m_nChars &&
                !editor->isReadOnly())
            {
                m_editor = editor;
                Next(kShow);
            }
            return;
        }
        case kShow:
            if (m_sincePhase.elapsed() >= 2000)
                Next(kEdit);
            return;
        case kEdit:
        {
            if (!m_editor)
                break;
            const int keys[] = {Qt::Key_End, Qt::Key_X, Qt::Key_Backspace, Qt::Key_Home};
            if (m_nStep < 4 && m_sincePhase.elapsed() >= 300 * (m_nStep + 1))
            {
                m_editor->setFocus();
                const int key = keys[m_nStep++];
                Post(m_editor, key, key == Qt::Key_X ? QStringLiteral("x") : QString());
                return;
            }
            if (m_nStep < 4 || m_sincePhase.elapsed() < 300 * 4 + 1000)
                return;
            break;
        }
        case kDone:
            return;
        }
        Next(kDone);
        m_driver.stop();
        if (m_editor)
            m_editor->document()->setModified(false);
        QApplication::closeAllWindows();
        QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); });
    }

    std::mutex m_mutex;
    std::string m_out;
    long m_nChars;
    int m_limitSeconds;
    QTimer m_timer;
    QTimer m_driver;
    QElapsedTimer m_clock;
    QElapsedTimer m_sincePhase;
    double m_cpu = 0;
    double m_startMb = 0;
    bool m_bReported = false;
    Phase m_phase = kOpen;
    int m_nStep = 0;
    QPointer<QPlainTextEdit> m_editor;
    Series m_series[kPhases];
    Series m_all;
};

Probe* g_probe = nullptr;

void Install()
{
    const char* out = std::getenv("OV_LOOP_PROBE_OUT");
    const char* chars = std::getenv("OV_LONGLINE_CHARS");
    if (!out || !*out || !chars || g_probe)
        return;
    const char* limit = std::getenv("OV_LONGLINE_LIMIT");
    g_probe = new Probe(out, std::atol(chars), limit ? std::atoi(limit) : 300);
    std::atexit(
        []
        {
            if (g_probe)
                g_probe->Report(nullptr);
        });
}
} // namespace

Q_COREAPP_STARTUP_FUNCTION(Install)
