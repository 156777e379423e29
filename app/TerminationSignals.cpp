#include "app/TerminationSignals.h"

#include "app/MainApp.h"
#include "app/RunEndGuard.h"

#include <QSocketNotifier>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace termination
{

namespace
{
int g_signalPipe[2] = {-1, -1};
std::atomic<bool> g_signalPending{false};
std::atomic<bool> g_signalReceived{false};

void OnTerminationSignal(int signalNumber)
{
    // A command-line run's guard ends the run in time even when the event
    // loop never takes the signal up (a driver call that does not return).
    const bool guarded = runend::NoteSignal(signalNumber);
    g_signalReceived = true;
    if (g_signalPending.exchange(true))
    {
        // The first one was never taken up: nothing is listening, or the
        // guard is about to end the run with its records.
        if (guarded)
            return;
        ::signal(signalNumber, SIG_DFL);
        ::raise(signalNumber);
        return;
    }
    // The byte names the signal; nothing but the write happens here.
    const char byte = static_cast<char>(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[1], &byte, 1);
}
} // namespace

bool CatchSignals()
{
    if (g_signalPipe[0] < 0 &&
        ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0)
        return false;
    // The handler must never block on a full pipe.
    ::fcntl(g_signalPipe[1], F_SETFL, ::fcntl(g_signalPipe[1], F_GETFL) | O_NONBLOCK);
    struct sigaction action
    {
    };
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    // A closed terminal or a logout ends the program as SIGTERM does.
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGHUP, &action, nullptr);
    return true;
}

bool SignalReceived()
{
    return g_signalReceived;
}

std::unique_ptr<QSocketNotifier> DeliverSignalsTo(CMainApp& app)
{
    if (g_signalPipe[0] < 0)
        return nullptr;
    auto notifier = std::make_unique<QSocketNotifier>(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated,
                     [&app]
                     {
                         char byte = 0;
                         [[maybe_unused]] const ssize_t got = ::read(g_signalPipe[0], &byte, 1);
                         g_signalPending = false;
                         app.OnTerminationRequest(static_cast<unsigned char>(byte));
                     });
    runend::StartGuard();
    return notifier;
}

} // namespace termination
