// The program's entry point: the Qt application, the one application
// object, and the message loop. A start with a lone file name while the
// program already runs for this user hands the file to the running program
// and ends. SIGTERM and SIGINT ask the main window to
// close as a user would, so a session ending or a job stopping the program
// still writes its settings.
#include "app/MainApp.h"
#include "app/MainFrame.h"
#include "app/SingleInstance.h"
#include "platform/shell/FileVersion.h"
#include "platform/ui/Application.h"

#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

OV_DECLARE_FILE_VERSION("6.1.0.0");

namespace
{
int g_signalPipe[2] = {-1, -1};

void OnTerminationSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[1], &byte, 1);
}
} // namespace

int main(int argc, char** argv)
{
    CApplication qapp(argc, argv);
    // A name the open command cannot carry (a double quote ends it) is
    // opened by this start itself.
    const QString file = CSingleInstance::LoneFileArgument(QCoreApplication::arguments());
    QString handOverError;
    if (!file.isEmpty() && !file.contains('"') &&
        CSingleInstance::SendToRunningInstance(CSingleInstance::MakeOpenCommand(file), 5000,
                                               handOverError))
        return 0;

    CMainApp app;

    std::unique_ptr<QSocketNotifier> notifier;
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) == 0)
    {
        notifier = std::make_unique<QSocketNotifier>(g_signalPipe[0], QSocketNotifier::Read);
        QObject::connect(notifier.get(), &QSocketNotifier::activated,
                         [&app]
                         {
                             char byte = 0;
                             [[maybe_unused]] const ssize_t got = ::read(g_signalPipe[0], &byte, 1);
                             PostCloseOnce(app.GetMainFrame());
                         });
        struct sigaction action
        {
        };
        action.sa_handler = OnTerminationSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(SIGTERM, &action, nullptr);
        ::sigaction(SIGINT, &action, nullptr);
    }
    return AfxWinMain(app);
}
