// Thousands of result sets in one batch: `select 1;` N times (5,000 by
// default) run in a shown query window connected to SQLite, in grid mode
// (one results grid a statement) beside its floor in the same run, the same
// batch in text mode (one short block of text a statement). Each runs from
// Execute until the run has ended and every result set is in (N grids, or
// N result blocks in the text), while the 5 ms probe timer on the window's
// thread measures how late its event loop answers (p50, p99, max, stops
// over 0.5 s, and the part of it the thread's own CPU time explains). The
// window is then closed with the File menu's Close and the probe runs on
// until it is gone. Memory: resident before the window opened, the peak
// while it ran (the peak is reset before each mode) and resident after the
// close.
//
// --close key closes the window as a user most often does instead: Ctrl+F4
// pressed in the window (the key goes to the focused pane, through the
// shortcuts of the program's windows as a real key press does).
//
// --peer OTHER/bench_manygrids runs another build's copy of this program
// (the program as it was) in the same run, before this one's modes, and
// prints its lines beside these: before and after under the same load.
//
// Usage: bench_manygrids [--statements N] [--modes text,grid] [--close menu|key]
//                        [--peer PROGRAM]
#include "bench/BenchTable.h"
#include "bench/QueryWindowBench.h"
#include "editor/QryView.h"
#include "platform/ui/Commands.h"
#include "platform/ui/Document.h"
#include "results/ResultView.h"
#include "tests/support/ChildFrameStateAccess.h"
#include "tests/support/KeyPress.h"

#include <QAction>
#include <QFile>
#include <QMenuBar>
#include <QPointer>
#include <QProcess>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>
#include <vector>

namespace
{

double StatusMb(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').front().toDouble() / 1024.0;
    return 0;
}

// Resets the peak resident size the kernel keeps (VmHWM) to the resident
// size now, so each mode's peak is its own.
void ResetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Ticks of the probe that were stops over 500 ms: a stop of L ms is counted
// as ticks late by L, L - 5, ...; the first of each is the stop itself.
struct Figures
{
    double seconds = 0, p50 = 0, p99 = 0, max = 0, ownP99 = 0, ownMax = 0;
    double closeP99 = 0, closeMax = 0, closeOwnMax = 0;
    double beforeMb = 0, peakMb = 0, afterMb = 0;
    int stops = 0;
    long resultSets = 0;
    // Milliseconds from the click on the menu bar until the X server mapped
    // the menu (-1: not within a minute): with nothing else going on (the
    // floor), and at each --menus offset after the close began.
    double idleMenuMs = 0;
    std::vector<double> closeMenuMs;
};

// The user's mouse and the X server's own view of the screen, on a thread
// and a connection of their own: clicks the menu bar's first item by
// XTest, then waits for the server to map a window that no window manager
// manages (a menu), and answers how long that took; Escape closes the menu
// and the watcher waits for the server to unmap it. Nothing here waits for
// the program's window thread.
class MenuWatcher
{
public:
    MenuWatcher()
    {
        m_display = XOpenDisplay(nullptr);
        int nEvent = 0, nError = 0, nMajor = 0, nMinor = 0;
        m_bOk = m_display && XTestQueryExtension(m_display, &nEvent, &nError, &nMajor, &nMinor);
        if (m_bOk)
        {
            XSelectInput(m_display, DefaultRootWindow(m_display), SubstructureNotifyMask);
            XSync(m_display, False);
        }
    }
    ~MenuWatcher()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    MenuWatcher(const MenuWatcher&) = delete;
    MenuWatcher& operator=(const MenuWatcher&) = delete;
    bool IsOk() const { return m_bOk; }

    double OpenAndClose(QPoint global)
    {
        if (!m_bOk)
            return -1;
        Drain();
        XTestFakeMotionEvent(m_display, -1, global.x(), global.y(), CurrentTime);
        XTestFakeButtonEvent(m_display, 1, True, CurrentTime);
        XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
        XFlush(m_display);
        const auto start = std::chrono::steady_clock::now();
        Window menu = 0;
        if (!WaitFor(MapNotify, menu, start))
            return -1;
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        const KeyCode escape = XKeysymToKeycode(m_display, XK_Escape);
        XTestFakeKeyEvent(m_display, escape, True, CurrentTime);
        XTestFakeKeyEvent(m_display, escape, False, CurrentTime);
        XFlush(m_display);
        WaitFor(UnmapNotify, menu, std::chrono::steady_clock::now());
        return ms;
    }

private:
    void Drain()
    {
        while (XPending(m_display) > 0)
        {
            XEvent event;
            XNextEvent(m_display, &event);
        }
    }

    // A map of an unmanaged window, or the unmap of window, within a minute.
    bool WaitFor(int type, Window& window, std::chrono::steady_clock::time_point start)
    {
        while (std::chrono::steady_clock::now() - start < std::chrono::seconds(60))
        {
            if (XPending(m_display) == 0)
            {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                continue;
            }
            XEvent event;
            XNextEvent(m_display, &event);
            if (type == MapNotify && event.type == MapNotify && event.xmap.override_redirect)
            {
                window = event.xmap.window;
                return true;
            }
            if (type == UnmapNotify && event.type == UnmapNotify && event.xunmap.window == window)
                return true;
        }
        return false;
    }

    Display* m_display = nullptr;
    bool m_bOk = false;
};

// Where a click opens the main window's first menu, in screen pixels.
QPoint FirstMenuPoint(bench::QueryWindowHost& host)
{
    QMenuBar* bar = host.Frame()->menuBar();
    if (!bar || bar->actions().isEmpty())
        return {};
    return bar->mapToGlobal(bar->actionGeometry(bar->actions().front()).center());
}

// Counts the stops over 500 ms while it runs: a second timer beside the
// probe, each of whose 5 ms ticks notes how late it came.
class StopCounter : public QObject
{
public:
    void Start()
    {
        m_stops = 0;
        m_clock.start();
        m_timer = startTimer(5, Qt::PreciseTimer);
    }
    int Stop()
    {
        killTimer(m_timer);
        return m_stops;
    }

protected:
    void timerEvent(QTimerEvent*) override
    {
        if (m_clock.restart() - 5 > 500)
            ++m_stops;
    }

private:
    QElapsedTimer m_clock;
    int m_timer = 0;
    int m_stops = 0;
};

QAction* MenuCommand(bench::QueryWindowHost& host, UINT id)
{
    host.Frame()->Commands().UpdateIdleActions();
    return host.Frame()->Commands().GetAction(id);
}

// How many result sets the window holds: grids, or in text mode the
// underlines of the one column's caption ("1", "-", "1" a result set).
long ResultSets(CChildFrame& window, bool bText)
{
    if (!bText)
        return long(WindowStateOf(window).m_gridList.size());
    CRichEditCtrl pane = WindowStateOf(window).m_pResultView->GetRichEditCtrl();
    return long(pane.GetWindowText().count(QStringLiteral("\n-\n")));
}

bool RunMode(bench::QueryWindowHost& host, bool bText, long statements, bool bCloseByKey,
             const std::vector<int>& menus, Figures& f, QString& error)
{
    bench::RunLoopUntil([] { return false; }, 500);
    f.beforeMb = StatusMb("VmRSS:");
    CChildFrame* window = host.OpenConnectedWindow(QStringLiteral("DSN=BenchManyGrids"));
    if (!window || !WindowStateOf(*window).m_pResultView)
    {
        error = QStringLiteral("the query window did not connect");
        return false;
    }
    WindowStateOf(*window).m_bResultsInText = bText ? 1 : 0;
    QString script;
    script.reserve(int(statements) * 10);
    for (long i = 0; i < statements; ++i)
        script += QStringLiteral("select 1;\n");
    WindowStateOf(*window).m_pQryView->setPlainText(script);
    WindowStateOf(*window).m_pQryView->document()->setModified(false);
    window->GetActiveDocument()->SetModifiedFlag(FALSE);
    QApplication::processEvents();

    ResetPeak();
    bench::LoopProbe probe;
    StopCounter stops;
    QElapsedTimer clock;
    probe.Start();
    stops.Start();
    clock.start();
    window->OnExecuteQuery();
    CRichEditCtrl text = WindowStateOf(*window).m_pResultView->GetRichEditCtrl();
    const bool bDone = bench::RunLoopUntil(
        [&]
        {
            return !WindowStateOf(*window).m_bRunning &&
                   (bText ? !text.IsAppendPending()
                          : long(WindowStateOf(*window).m_gridList.size()) >= statements);
        },
        3600 * 1000);
    f.seconds = bench::Milliseconds(clock) / 1e3;
    probe.Stop();
    f.stops = stops.Stop();
    f.p50 = probe.P50();
    f.p99 = probe.P99();
    f.max = probe.Max();
    f.ownP99 = probe.OwnP99();
    f.ownMax = probe.OwnMax();
    f.peakMb = StatusMb("VmHWM:");
    f.resultSets = ResultSets(*window, bText);
    if (!bDone || f.resultSets != statements)
    {
        error = QStringLiteral("the run did not end with %1 result sets but %2")
                    .arg(statements)
                    .arg(f.resultSets)
                    .arg(statements);
        window->DestroyWindow();
        return false;
    }
    QAction* close = MenuCommand(host, res::ID_CLOSE_WINDOW_AND_CONNECTION);
    if (!close)
    {
        error = QStringLiteral("no Close command in the menus");
        window->DestroyWindow();
        return false;
    }
    // The key goes where the user's focus is: a pane of the window.
    window->MDIActivate();
    WindowStateOf(*window).m_pQryView->setFocus();
    QApplication::processEvents();
    QWidget* focus = QApplication::focusWidget();
    if (bCloseByKey && (!focus || !window->isAncestorOf(focus)))
    {
        error = QStringLiteral("no pane of the window has the focus for Ctrl+F4");
        window->DestroyWindow();
        return false;
    }
    // The floor of a menu's opening: the same click with the window idle.
    const QPoint menuPoint = FirstMenuPoint(host);
    std::unique_ptr<MenuWatcher> watcher;
    if (!menus.empty())
    {
        watcher = std::make_unique<MenuWatcher>();
        if (!watcher->IsOk() || menuPoint.isNull())
        {
            error = QStringLiteral("no X server with XTest, or no menu bar, for --menus");
            window->DestroyWindow();
            return false;
        }
        std::atomic<bool> bDone{false};
        std::thread idle(
            [&]
            {
                f.idleMenuMs = watcher->OpenAndClose(menuPoint);
                bDone = true;
            });
        bench::RunLoopUntil([&] { return bDone.load(); }, 180000);
        idle.join();
        window->MDIActivate();
        WindowStateOf(*window).m_pQryView->setFocus();
        bench::RunLoopUntil([] { return false; }, 300);
        focus = QApplication::focusWidget();
    }
    QPointer<QWidget> pane = WindowStateOf(*window).m_pResultView;
    probe.Start();
    stops.Start();
    if (bCloseByKey)
        testsupport::PressKey(focus, Qt::Key_F4, Qt::ControlModifier);
    else
        close->trigger();
    // The menus opened during the close, each at its time after it began.
    std::atomic<bool> bMenusDone{menus.empty()};
    std::thread menuThread;
    if (!menus.empty())
        menuThread = std::thread(
            [&, begun = std::chrono::steady_clock::now()]
            {
                for (const int at : menus)
                {
                    std::this_thread::sleep_until(begun + std::chrono::milliseconds(at));
                    f.closeMenuMs.push_back(watcher->OpenAndClose(menuPoint));
                }
                bMenusDone = true;
            });
    const bool bClosed = bench::RunLoopUntil(
        [&]
        {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return pane.isNull() && bMenusDone.load();
        },
        600000);
    if (menuThread.joinable())
    {
        bench::RunLoopUntil([&] { return bMenusDone.load(); }, 600000);
        menuThread.join();
    }
    bench::RunLoopUntil([] { return false; }, 500);
    probe.Stop();
    f.stops += stops.Stop();
    f.closeP99 = probe.P99();
    f.closeMax = probe.Max();
    f.closeOwnMax = probe.OwnMax();
    bench::RunLoopUntil([] { return false; }, 1000);
    f.afterMb = StatusMb("VmRSS:");
    if (!bClosed)
        error = QStringLiteral("the window did not close");
    return bClosed;
}

QByteArray LoadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return "unknown";
    return file.readAll().split(' ').mid(0, 3).join(' ');
}

void Print(const char* who, bool bText, const Figures& f)
{
    QString menus;
    if (!f.closeMenuMs.empty())
    {
        menus = QStringLiteral(" | %1 / ").arg(f.idleMenuMs, 0, 'f', 1);
        for (std::size_t i = 0; i < f.closeMenuMs.size(); ++i)
            menus +=
                (i ? QStringLiteral(", ") : QString()) + QString::number(f.closeMenuMs[i], 'f', 1);
    }
    std::printf("| %s | %s | %ld | %.1f | %.1f / %.1f / %.1f (own %.1f / %.1f) | %d | %.1f / %.1f "
                "(own %.1f) | %.0f / %.0f / %.0f%s |\n",
                who, bText ? "text" : "grid", f.resultSets, f.seconds, f.p50, f.p99, f.max,
                f.ownP99, f.ownMax, f.stops, f.closeP99, f.closeMax, f.closeOwnMax, f.beforeMb,
                f.peakMb, f.afterMb, qPrintable(menus));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir folder;
    if (!folder.isValid())
        return 1;
    bench::UseSettingsFolder(folder.filePath(QStringLiteral("home")));
    CApplication qapp(argc, argv);
    long statements = 5000;
    QStringList modes{QStringLiteral("text"), QStringLiteral("grid")};
    QString peer;
    bool bCloseByKey = false;
    bool bChild = false;
    bool bExit = false;
    std::vector<int> menus;
    const QStringList args = qapp.arguments();
    for (int i = 1; i < args.size(); ++i)
    {
        const bool bValue = i + 1 < args.size();
        if (args[i] == u"--statements" && bValue && args[i + 1].toLong() > 0)
            statements = args[++i].toLong();
        else if (args[i] == u"--modes" && bValue)
            modes = args[++i].split(QLatin1Char(','));
        else if (args[i] == u"--peer" && bValue)
            peer = args[++i];
        else if (args[i] == u"--close" && bValue &&
                 (args[i + 1] == u"key" || args[i + 1] == u"menu"))
            bCloseByKey = args[++i] == u"key";
        else if (args[i] == u"--menus" && bValue)
        {
            for (const QString& at : args[++i].split(QLatin1Char(',')))
                menus.push_back(at.toInt());
        }
        else if (args[i] == u"--child")
            bChild = true;
        else if (args[i] == u"--exit")
            bExit = true;
        else
        {
            std::fprintf(stderr, "usage: bench_manygrids [--statements N] [--modes text,grid] "
                                 "[--close menu|key] [--menus MS,MS] [--peer PROGRAM] [--exit]\n");
            return 2;
        }
    }

    const QString database = folder.filePath(QStringLiteral("empty.db"));
    const QString odbcIni = folder.filePath(QStringLiteral("odbc.ini"));
    QString error;
    if (!bench::WriteDataSource(odbcIni, QStringLiteral("BenchManyGrids"),
                                QStringLiteral("Driver=SQLite3\nDatabase=%1\n").arg(database),
                                error))
    {
        std::fprintf(stderr, "set-up failed: %s\n", qPrintable(error));
        return 1;
    }
    qputenv("ODBCINI", odbcIni.toUtf8());

    if (!bChild)
    {
        std::printf("`select 1;` x %ld in one batch, SQLite; closed by %s; probe: 5 ms timer on "
                    "the window's thread; goal p99 < 50 ms, max < 500 ms; load average %s\n\n",
                    statements, bCloseByKey ? "Ctrl+F4" : "File > Close",
                    LoadAverage().constData());
        std::printf("| program | mode | result sets | wall s | run: p50 / p99 / max ms | stops > "
                    "0.5 s | close: p99 / max ms (own max) | memory before / peak / after MB |%s\n"
                    "|---|---|---|---|---|---|---|---|%s\n",
                    menus.empty() ? "" : " menu mapped after ms: idle / during the close |",
                    menus.empty() ? "" : "---|");
        std::fflush(stdout);
    }
    int result = 0;
    // Runs a copy of a program as a child and prints its lines as who's;
    // with --exit, also how long it took from its last line to its end
    // (the program's teardown after the closes).
    const auto runChild = [&](const QString& program, const char* who)
    {
        QStringList childArgs{QStringLiteral("--statements"),
                              QString::number(statements),
                              QStringLiteral("--modes"),
                              modes.join(QLatin1Char(',')),
                              QStringLiteral("--close"),
                              bCloseByKey ? QStringLiteral("key") : QStringLiteral("menu"),
                              QStringLiteral("--child")};
        if (!menus.empty())
        {
            QStringList at;
            for (const int ms : menus)
                at << QString::number(ms);
            childArgs << QStringLiteral("--menus") << at.join(QLatin1Char(','));
        }
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QByteArray output;
        QElapsedTimer sinceLastLine;
        sinceLastLine.start();
        QObject::connect(&process, &QProcess::readyReadStandardOutput,
                         [&]
                         {
                             output += process.readAllStandardOutput();
                             sinceLastLine.restart();
                         });
        process.start(program, childArgs);
        if (!process.waitForStarted(-1))
            return false;
        while (process.state() != QProcess::NotRunning)
            process.waitForFinished(20);
        const double exitMs = bench::Milliseconds(sinceLastLine);
        output += process.readAllStandardOutput();
        const bool bOk = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
        for (const QByteArray& line : output.split('\n'))
            if (line.startsWith("| this |"))
                std::printf("| %s |%s\n", who, line.mid(8).constData());
        if (bExit)
            std::printf("exit %s: %.0f ms from its last line to its end\n", who, exitMs);
        std::fflush(stdout);
        return bOk;
    };
    if (!peer.isEmpty() && !runChild(peer, "before"))
        result = 1;
    if (bExit && !bChild)
    {
        if (!runChild(QCoreApplication::applicationFilePath(), "this"))
            result = 1;
        std::printf("\nload average at the end %s\n", LoadAverage().constData());
        return result;
    }
    bench::QueryWindowHost host;
    for (const QString& mode : modes)
    {
        const bool bText = mode == u"text";
        Figures figures;
        if (!RunMode(host, bText, statements, bCloseByKey, menus, figures, error))
        {
            std::fprintf(stderr, "%s mode: %s\n", qPrintable(mode), qPrintable(error));
            result = 1;
            continue;
        }
        Print("this", bText, figures);
    }
    if (!bChild)
        std::printf("\nload average at the end %s\n", LoadAverage().constData());
    return result;
}
