// Start-up probe, loaded with LD_PRELOAD into the program and into the bare
// main window alike, so that both are measured the same way from inside.
// When the application object is made it watches the paints of the
// top-level windows; at the first moment the event loop is about to wait
// for input (nothing left to do) while a QMainWindow is shown and every shown
// top-level window (a dialog the program opens at start too) has been
// painted, it writes one line to the descriptor named by
// OV_STARTUP_PROBE_FD:
//     <CLOCK_MONOTONIC seconds> <own CPU seconds, user + system> <peak RSS KB>
// and then, unless OV_STARTUP_PROBE_STAY is set, ends the process at once
// (_exit), so that no exit path writes to the home folder being measured.
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QWidget>

#include <QSet>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sys/resource.h>
#include <unistd.h>

namespace
{
int g_fd = -1;
bool g_stay = false;
bool g_reported = false;
QSet<const QWidget*> g_painted; // top-level windows painted at least once

void Report()
{
    if (g_reported)
        return;
    g_reported = true;
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const double cpu = double(usage.ru_utime.tv_sec) + double(usage.ru_utime.tv_usec) / 1e6 +
                       double(usage.ru_stime.tv_sec) + double(usage.ru_stime.tv_usec) / 1e6;
    ::dprintf(g_fd, "%ld.%09ld %.6f %ld\n", static_cast<long>(now.tv_sec),
              static_cast<long>(now.tv_nsec), cpu, static_cast<long>(usage.ru_maxrss));
    ::close(g_fd);
    if (!g_stay)
        ::_exit(0);
}

class PaintWatch : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType())
        {
            const QWidget* window = static_cast<QWidget*>(watched)->window();
            if (!g_painted.contains(window))
            {
                g_painted.insert(window);
                QObject::connect(window, &QObject::destroyed,
                                 [window] { g_painted.remove(window); });
            }
        }
        return false;
    }
};

// A main window is shown and every shown top-level window has been painted.
bool AllShownPainted()
{
    bool mainWindow = false;
    for (const QWidget* window : QApplication::topLevelWidgets())
    {
        if (!window->isVisible())
            continue;
        if (!g_painted.contains(window))
            return false;
        mainWindow = mainWindow || qobject_cast<const QMainWindow*>(window);
    }
    return mainWindow;
}

void WatchDispatcher()
{
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher)
        return;
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, dispatcher,
                     []
                     {
                         if (AllShownPainted())
                             Report();
                     });
}

void Install()
{
    const char* fd = std::getenv("OV_STARTUP_PROBE_FD");
    if (!fd || !*fd)
        return;
    g_fd = std::atoi(fd);
    g_stay = std::getenv("OV_STARTUP_PROBE_STAY") != nullptr;
    qApp->installEventFilter(new PaintWatch);
    WatchDispatcher();
}
} // namespace

Q_COREAPP_STARTUP_FUNCTION(Install)
