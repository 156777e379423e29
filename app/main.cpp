// The program's entry point: the Qt application, the one application
// object, and the message loop. A command line with switches and no display
// runs on the offscreen platform, unattended: its dialogs are answered
// without being shown. A start with a lone file name while the
// program already runs for this user hands the file to the running program
// and ends. SIGTERM, SIGINT and SIGHUP ask the main window to close as a user would,
// so a session ending or a job stopping the program still writes its
// settings (a command-line run nobody watches is cancelled and ends with a
// failure); one that comes before the main window stops start-up, also from
// inside a start-up message. They are caught from the first moment and kept
// until an event loop runs; a second one while the first still waits (a
// start that hangs outside any loop) ends the program at once.
#include "app/BatchCommandLineInfo.h"
#include "app/MainApp.h"
#include "app/MainFrame.h"
#include "app/RunEndGuard.h"
#include "app/SingleInstance.h"
#include "app/TerminationSignals.h"
#include "common/BackgroundJobs.h"
#include "editor/QryView.h"
#include "platform/ado/Connection.h"
#include "platform/ado/DriverCall.h"
#include "platform/shell/FileVersion.h"
#include "platform/ui/Application.h"

#include <QGuiApplication>
#include <QSocketNotifier>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

OV_DECLARE_FILE_VERSION("6.1.0.0");

namespace
{
bool g_catching = false;

// How long the program's end waits for the disconnects of closed windows.
constexpr int kDisconnectWaitMilliseconds = 5000;

QtMessageHandler g_qtMessages = nullptr;

// Offscreen there is no window manager to raise a window for: Qt says so on
// every raise, which would stand beside a run's own failure records on
// standard error as if it were one.
void FilterOffscreenMessages(QtMsgType type, const QMessageLogContext& context,
                             const QString& message)
{
    if (message == QLatin1String("This plugin does not support raise()"))
        return;
    if (g_qtMessages)
        g_qtMessages(type, context, message);
}

void CatchTerminationSignalsEarly()
{
    // A write to a peer that has gone (a cancel request libpq sends to a
    // server that closed the connection, without asking the system not to
    // signal) fails with EPIPE instead of ending the program with every
    // window and unsaved script. Past a file-size limit a write fails with
    // EFBIG and takes the disk-full path (old file kept, the failure told).
    // Started programs get both back at their default.
    ::signal(SIGPIPE, SIG_IGN);
    ::signal(SIGXFSZ, SIG_IGN);
    g_catching = termination::CatchSignals();
}

// Run by the loader before any library's initialiser (Qt's among them): the
// earliest moment the program has, so that a signal in the start-up does
// not end it unrecorded, nor a write to a closed peer end it at all.
[[gnu::used,
  gnu::section(".preinit_array")]] void (*const g_catchEarly)() = &CatchTerminationSignalsEarly;

int RunProgram(int argc, char** argv)
{
    const bool catching = g_catching;
    // A command-line run needs no display: without one it runs offscreen,
    // unattended.
    const bool switches =
        std::any_of(argv + 1, argv + argc, [](const char* argument) { return argument[0] == '-'; });
    if (switches && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    CApplication qapp(argc, argv);
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        g_qtMessages = qInstallMessageHandler(FilterOffscreenMessages);
    // A name the open command cannot carry (a double quote ends it) is
    // opened by this start itself.
    const QString file = CSingleInstance::LoneFileArgument(QCoreApplication::arguments());
    QString handOverError;
    if (!file.isEmpty() && !file.contains('"') &&
        CSingleInstance::SendToRunningInstance(CSingleInstance::MakeOpenCommand(file), 5000,
                                               handOverError))
        return 0;

    CMainApp app;
    app.m_commandLine = ReadCommandLine(QCoreApplication::arguments(), argc, argv).mid(1);
    app.m_bUnattended = switches && QGuiApplication::platformName() == QLatin1String("offscreen");
    CQryView::SetNobodySees(app.m_bUnattended);

    const std::unique_ptr<QSocketNotifier> notifier =
        catching ? termination::DeliverSignalsTo(app) : nullptr;
    // The helpers the windows hand their thread joins to, made before any
    // window is.
    StartBackgroundJobs();
    const int code = AfxWinMain(app);
    // Closed windows handed their connections to threads of their own to
    // disconnect; sessions end cleanly on the server when those threads
    // finish, which the exit waits for, but never for longer than a server
    // that stopped answering would keep it, and not at all once a driver
    // call has missed its deadline (that server has had its chance).
    if (!runend::SignalCame() && !ADODB::GivenUpDriverCallsRunning())
        ADODB::WaitForAbandonedDriverCalls(kDisconnectWaitMilliseconds);
    // A run a signal stopped has written its log and status and waits for
    // nothing more: not for the settings' save, nor for a driver call given
    // up, whose state the libraries' clean-up would pull from under it.
    if (runend::SignalCame() || ADODB::AbandonedDriverCallsRunning())
    {
        std::fflush(nullptr);
        ::_exit(code);
    }
    return code;
}
} // namespace

int main(int argc, char** argv)
{
    const int code = RunProgram(argc, argv);
    // The program's own work is done and written. A connect given up while
    // its driver waited for the server may still be inside the driver, whose
    // clean-up at exit would destroy the locks that thread holds; the
    // program ends here without the libraries' clean-up instead.
    if (ADODB::AbandonedConnectsRunning())
    {
        std::fflush(nullptr);
        ::_exit(code);
    }
    return code;
}
