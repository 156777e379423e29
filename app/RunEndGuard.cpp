/*
 * Ends a command-line run that a signal stopped, by way of a pipe and a detached thread.
 * NoteSignal writes the signal's number into the pipe as one byte; Guard polls the other end,
 * starts the clock at the first byte and ends the process at the second or at the deadline. Guard
 * and EndRunNow both finish in EndWith, which writes the records and exits. StartGuard and
 * WatchRun must both have run before NoteSignal takes a signal. The flags shared across threads
 * are atomic, while the log's state belongs to LogLock().
 */
#include "app/RunEndGuard.h"

#include "platform/ado/DriverCall.h"

#include <QStringList>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace runend
{

namespace
{
// -1 means not started; StartGuard and NoteSignal both test for it.
int g_pipe[2] = {-1, -1};
std::atomic<bool> g_watching{false};
std::atomic<bool> g_signalCame{false};
std::atomic<bool> g_stopRecorded{false};
int g_logFd = -1;      // under LogLock()
bool g_logEnded = false; // under LogLock()

// Goes on after a partial write and retries an interrupted one. Other errors are dropped silently,
// as the process is about to end; a negative fd writes nothing.
void WriteAll(int fd, const QByteArray& bytes)
{
    for (qsizetype done = 0; fd >= 0 && done < bytes.size();)
    {
        const ssize_t written =
            ::write(fd, bytes.constData() + done, static_cast<std::size_t>(bytes.size() - done));
        if (written > 0)
            done += written;
        else if (written < 0 && errno == EINTR)
            continue;
        else
            return;
    }
}

QByteArray LogBytes(QString text)
{
    // Existing CRLF pairs are reduced first, or the next step would turn them into CR CR LF.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text.toUtf8();
}

// Writes the records (each to standard error and as a log block), the end
// record, and ends the process.
[[noreturn]] void EndWith(const QStringList& records)
{
    // Held until _exit, so no writer that keeps to the lock can add to the log after the end
    // record. A caller must not hold it already: the mutex is not recursive.
    std::lock_guard guard(LogLock());
    for (const QString& record : records)
        WriteAll(STDERR_FILENO, (record + QLatin1Char('\n')).toLocal8Bit());
    if (!g_logEnded && g_logFd >= 0)
    {
        QString text;
        for (const QString& record : records)
            text += QStringLiteral("[Exception(s)]\n") + record + QStringLiteral("\n\n");
        WriteAll(g_logFd, LogBytes(text + QStringLiteral("// _EOF")));
        g_logEnded = true;
    }
    ::_exit(1);
}

void Guard()
{
    using Clock = std::chrono::steady_clock;
    int firstSignal = 0;
    Clock::time_point deadline{};
    for (;;)
    {
        int timeout = -1;
        // Waits without limit until the first signal, then only for what is left: 1500 ms after
        // it, 2500. The floor of 0 matters because poll takes a negative time-out as endless.
        if (firstSignal != 0)
            timeout = static_cast<int>(std::max<long long>(
                0, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now())
                       .count()));
        pollfd wanted{g_pipe[0], POLLIN, 0};
        const int ready = ::poll(&wanted, 1, timeout);
        if (ready < 0 && errno == EINTR)
            continue;
        QStringList records;
        if (ready > 0)
        {
            char byte = 0;
            if (::read(g_pipe[0], &byte, 1) != 1)
                continue;
            const int signalNumber = static_cast<unsigned char>(byte);
            if (firstSignal == 0)
            {
                firstSignal = signalNumber;
                deadline = Clock::now() + std::chrono::milliseconds(kSignalEndMilliseconds);
                continue;
            }
            // Skipped when the event loop has already recorded the stop, so the log gives the
            // reason once.
            if (!g_stopRecorded)
                records << QStringLiteral("The run was stopped by the signal %1; running query "
                                          "batches were canceled.")
                               .arg(SignalName(firstSignal));
            records << QStringLiteral("The run was ended at once by a second signal %1.")
                           .arg(SignalName(signalNumber));
            EndWith(records);
        }
        // The time-out is cut to whole milliseconds, so poll may wake a little early; the loop
        // then goes round again.
        if (firstSignal != 0 && Clock::now() >= deadline)
        {
            if (!g_stopRecorded)
                records << QStringLiteral("The run was stopped by the signal %1; running query "
                                          "batches were canceled.")
                               .arg(SignalName(firstSignal));
            // Says what held the run, or that no driver call did.
            const char* waiting = ADODB::CurrentDriverWait();
            if (waiting)
                records << QStringLiteral("The run did not end within %1 seconds of the signal; "
                                          "it was ended while it waited for %2.")
                               .arg(QString::number(kSignalEndMilliseconds / 1000),
                                    QString::fromUtf8(waiting));
            else
                records << QStringLiteral("The run did not end within %1 seconds of the signal; "
                                          "it was ended while no database driver call was under "
                                          "way.")
                               .arg(kSignalEndMilliseconds / 1000);
            EndWith(records);
        }
    }
}
} // namespace

bool StartGuard()
{
    // A repeated call keeps the thread and pipe already there.
    if (g_pipe[0] >= 0)
        return true;
    if (::pipe2(g_pipe, O_CLOEXEC) != 0)
        return false;
    // The handler must never block on a full pipe.
    ::fcntl(g_pipe[1], F_SETFL, ::fcntl(g_pipe[1], F_GETFL) | O_NONBLOCK);
    try
    {
        std::thread(Guard).detach();
    }
    catch (...)
    {
        ::close(g_pipe[0]);
        ::close(g_pipe[1]);
        // Back to -1, so that NoteSignal declines signals and a later StartGuard can try again.
        g_pipe[0] = g_pipe[1] = -1;
        return false;
    }
    return true;
}

void WatchRun()
{
    g_watching = true;
}

bool NoteSignal(int signalNumber)
{
    if (!g_watching || g_pipe[1] < 0)
        return false;
    g_signalCame = true;
    const char byte = static_cast<char>(signalNumber);
    // Should the pipe be full, the byte is lost, but those already in it wake the guard.
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
    return true;
}

bool SignalCame()
{
    return g_signalCame;
}

std::mutex& LogLock()
{
    static std::mutex lock;
    return lock;
}

void SetLog(int fd)
{
    // Call with LogLock() held; a new log starts without its end record.
    g_logFd = fd;
    g_logEnded = false;
}

bool LogEnded()
{
    return g_logEnded;
}

void MarkLogEnded()
{
    g_logEnded = true;
}

void NoteStopRecorded()
{
    g_stopRecorded = true;
}

void EndRunNow(const QString& text)
{
    // _exit does not flush stdio buffers, so output still in them would be lost.
    std::fflush(nullptr);
    EndWith({text});
}

QString SignalName(int signalNumber)
{
    switch (signalNumber)
    {
    case SIGINT:
        return QStringLiteral("SIGINT");
    case SIGTERM:
        return QStringLiteral("SIGTERM");
    case SIGHUP:
        return QStringLiteral("SIGHUP");
    default:
        return QString::number(signalNumber);
    }
}

} // namespace runend
