// What the benchmarks that drive a real query window share: a process whose
// settings live in a temporary folder (never the user's), the main frame
// with the query document template, a window connected to a data source,
// a probe of the event loop's responsiveness, and percentiles. Header only;
// main thread only.
//
// The probe is a 5 ms timer that notes how late each of its ticks comes:
// a loop that does its work in slices keeps every tick within a few
// milliseconds; a call that blocks for L milliseconds counts as every tick
// due meanwhile, late by L, L - 5, L - 10, ... (the delay an event arriving
// at any moment of the stall would have seen), so percentiles weigh stalls
// by their length.
#pragma once

#include "app/MainApp.h"
#include "app/MainFrame.h"
#include "app/Resource.h"
#include "platform/registry/Profile.h"
#include "platform/ui/Application.h"
#include "platform/ui/DocTemplate.h"
#include "platform/ui/Modal.h"
#include "querywindow/ChildFrame.h"
#include "tests/support/ChildFrameStateAccess.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <vector>

namespace bench
{

// Points HOME and the XDG folders at folder, so nothing of the user's is
// read or written; call before the application object exists.
inline void UseSettingsFolder(const QString& folder)
{
    const auto set = [&folder](const char* name, const char* sub)
    {
        const QString path = folder + QLatin1Char('/') + QLatin1String(sub);
        QDir().mkpath(path);
        ::setenv(name, path.toUtf8().constData(), 1);
    };
    set("HOME", "");
    set("XDG_CONFIG_HOME", "config");
    set("XDG_DATA_HOME", "data");
    set("XDG_CACHE_HOME", "cache");
    set("XDG_STATE_HOME", "state");
    set("XDG_RUNTIME_DIR", "runtime");
    QFile::setPermissions(folder + QStringLiteral("/runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
}

// Percentile p (0..100) of samples, by rank; 0 for none.
inline double Percentile(std::vector<double> samples, double p)
{
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    const auto rank = static_cast<std::size_t>(p / 100.0 * static_cast<double>(samples.size() - 1));
    return samples[std::min(rank, samples.size() - 1)];
}

// Lateness of a 5 ms timer's ticks, in milliseconds, while it runs. On a
// shared machine a tick can also be late because the window thread was not
// given a processor: the thread's own CPU time over the wait bounds the part
// of the delay its own work caused, kept as a second series (Own...).
class LoopProbe
{
public:
    static constexpr int kIntervalMs = 5;

    LoopProbe()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(kIntervalMs);
        QObject::connect(&m_timer, &QTimer::timeout,
                         [this]
                         {
                             const double elapsed =
                                 static_cast<double>(m_clock.nsecsElapsed()) / 1e6;
                             m_clock.start();
                             const double cpu = ThreadCpuMs();
                             const double own = std::min(elapsed, cpu - m_cpuAtTick);
                             m_cpuAtTick = cpu;
                             AddLateness(m_lateness, elapsed);
                             AddLateness(m_ownLateness, own);
                         });
    }

    void Start()
    {
        m_lateness.clear();
        m_ownLateness.clear();
        m_clock.start();
        m_cpuAtTick = ThreadCpuMs();
        m_timer.start();
    }
    void Stop() { m_timer.stop(); }

    double P50() const { return Percentile(m_lateness, 50); }
    double P99() const { return Percentile(m_lateness, 99); }
    double Max() const
    {
        return m_lateness.empty() ? 0 : *std::max_element(m_lateness.begin(), m_lateness.end());
    }
    std::size_t Samples() const { return m_lateness.size(); }
    double OwnP99() const { return Percentile(m_ownLateness, 99); }
    double OwnMax() const
    {
        return m_ownLateness.empty()
                   ? 0
                   : *std::max_element(m_ownLateness.begin(), m_ownLateness.end());
    }

private:
    // A tick late by L stands for the ticks that were due meanwhile too
    // (late by L - 5, L - 10, ...), so a long stall weighs by its length,
    // not as one sample.
    static void AddLateness(std::vector<double>& series, double elapsed)
    {
        for (double late = elapsed - kIntervalMs; late > 0; late -= kIntervalMs)
            series.push_back(late);
        if (elapsed <= kIntervalMs)
            series.push_back(0);
    }
    static double ThreadCpuMs()
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    double m_cpuAtTick = 0;
    std::vector<double> m_lateness;
    std::vector<double> m_ownLateness;
};

// Runs the event loop, asleep between events, until done answers true
// (asked every 10 ms) or timeoutMs passes; false on the time-out. A wait
// that polls without sleeping would count its own spinning as the
// program's CPU; the poll is a plain object's timer, not a QTimer, which
// the program would take for work arriving and answer with its idle
// updates.
class IdleWait : public QObject
{
public:
    bool Until(const std::function<bool()>& done, int timeoutMs)
    {
        m_done = done;
        m_timeoutMs = timeoutMs;
        m_clock.start();
        m_bDone = done();
        if (!m_bDone)
        {
            const int timer = startTimer(10, Qt::PreciseTimer);
            m_loop.exec();
            killTimer(timer);
        }
        return m_bDone;
    }

protected:
    void timerEvent(QTimerEvent*) override
    {
        m_bDone = m_done();
        if (m_bDone || m_clock.elapsed() > m_timeoutMs)
            m_loop.quit();
    }

private:
    QEventLoop m_loop;
    QElapsedTimer m_clock;
    std::function<bool()> m_done;
    int m_timeoutMs = 0;
    bool m_bDone = false;
};

inline bool RunLoopUntil(const std::function<bool()>& done, int timeoutMs)
{
    return IdleWait().Until(done, timeoutMs);
}

inline double Milliseconds(const QElapsedTimer& timer)
{
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// Milliseconds one blocking setPlainText of text takes in a shown widget.
template <typename Edit> inline double TimeSetPlainText(const QString& text)
{
    Edit edit;
    edit.resize(900, 500);
    edit.show();
    QApplication::processEvents();
    QElapsedTimer timer;
    timer.start();
    edit.setPlainText(text);
    QApplication::processEvents();
    return Milliseconds(timer);
}

// A shown main frame that opens query windows, as the program makes them.
// Any dialog a window would show is answered with Cancel and printed.
class QueryWindowHost
{
public:
    QueryWindowHost()
    {
        SetRegistryKey("Velkora");
        SetProfileName(QString::fromLatin1(kProductTitle));
        ui::SetModalAnswerer(
            [](const ui::ModalRequest& request)
            {
                std::fprintf(stderr, "dialog answered with Cancel: %s\n", qPrintable(request.text));
                return 2; // IDCANCEL
            });
        m_app.m_pDocTemplate = CreateQueryDocTemplate();
        m_frame = new CMainFrame();
        m_frame->LoadFrame(res::IDR_MAINFRAME);
        m_app.m_pMainWnd = m_frame;
        m_frame->resize(1200, 800);
        m_frame->show();
        QApplication::processEvents();
    }
    ~QueryWindowHost()
    {
        delete m_frame;
        QApplication::processEvents();
    }
    QueryWindowHost(const QueryWindowHost&) = delete;
    QueryWindowHost& operator=(const QueryWindowHost&) = delete;

    // A window connected to connectionString; null when it did not connect.
    CChildFrame* OpenConnectedWindow(const QString& connectionString)
    {
        CChildFrame* window = m_frame->CreateQueryWindow(QString(), QString(), QString(), TRUE);
        QApplication::processEvents();
        if (!window || !window->Connect(connectionString, std::nullopt, FALSE, FALSE, FALSE))
            return nullptr;
        WindowStateOf(*window).m_bDisconnected = 0;
        QApplication::processEvents();
        return window;
    }

    CMainFrame* Frame() const { return m_frame; }

private:
    CMainApp m_app;
    CMainFrame* m_frame = nullptr;
};

} // namespace bench
