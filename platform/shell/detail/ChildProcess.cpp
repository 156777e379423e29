#include "platform/shell/detail/ChildProcess.h"

#include <QDeadlineTimer>
#include <QFile>

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace shell::detail
{
namespace
{
// Without a process descriptor to wait on, how often a wait looks whether
// the child has ended.
constexpr int kExitPollMs = 10;
// How much of each output stream is kept, and how many reads one look at
// the pipes makes at most.
constexpr qsizetype kKeptBytes = 1 << 20;
constexpr int kReadsPerDrain = 64;

QString SystemText(int code)
{
    return QString::fromStdString(std::generic_category().message(code));
}

// A child that is still there when its owner lets go is collected by a
// thread that waits for nothing else, so that it never stays a zombie.
void CollectLater(pid_t pid)
{
    try
    {
        std::thread(
            [pid]
            {
                int status = 0;
                while (::waitpid(pid, &status, 0) < 0 && errno == EINTR)
                {
                }
            })
            .detach();
    }
    catch (...)
    {
        // No thread could be made: the child stays a zombie until this
        // program ends, which is all that is lost.
    }
}

int OpenPidFd(pid_t pid)
{
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

void CloseFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// Spawns the program; answers 0 or the error number.
int Spawn(const ChildStart& start, bool bNewSession, int outputFd, int errorFd, pid_t& pid)
{
    const QByteArray program = QFile::encodeName(start.program);
    std::vector<QByteArray> words{program};
    for (const QString& argument : start.arguments)
        words.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const QByteArray folder = QFile::encodeName(start.workingFolder);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (outputFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, outputFd, STDOUT_FILENO);
    if (errorFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, errorFd, STDERR_FILENO);
    if (!folder.isEmpty())
        posix_spawn_file_actions_addchdir_np(&actions, folder.constData());

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGXFSZ);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    if (start.bOwnGroup)
    {
        flags |= POSIX_SPAWN_SETPGROUP;
        posix_spawnattr_setpgroup(&attributes, 0);
    }
    if (bNewSession)
        flags |= POSIX_SPAWN_SETSID;
    posix_spawnattr_setflags(&attributes, flags);

    const int result =
        ::posix_spawn(&pid, program.constData(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return result;
}
} // namespace

ChildProcess::~ChildProcess()
{
    if (m_pid > 0 && !m_bFinished)
    {
        Kill(0);
        if (!m_bFinished)
            CollectLater(m_pid);
    }
    CloseDescriptors();
}

bool ChildProcess::Start(const ChildStart& start, QString& error)
{
    error.clear();
    int outputPipe[2] = {-1, -1};
    int errorPipe[2] = {-1, -1};
    if (start.bCaptureOutput &&
        (::pipe2(outputPipe, O_CLOEXEC) != 0 || ::pipe2(errorPipe, O_CLOEXEC) != 0))
    {
        error = SystemText(errno);
        for (int fd : {outputPipe[0], outputPipe[1], errorPipe[0], errorPipe[1]})
            if (fd >= 0)
                ::close(fd);
        return false;
    }
    pid_t pid = 0;
    const int result = Spawn(start, false, outputPipe[1], errorPipe[1], pid);
    CloseFd(outputPipe[1]);
    CloseFd(errorPipe[1]);
    if (result != 0)
    {
        CloseFd(outputPipe[0]);
        CloseFd(errorPipe[0]);
        error = SystemText(result);
        return false;
    }
    m_pid = pid;
    m_pidFd = OpenPidFd(pid);
    m_outputFd = outputPipe[0];
    m_errorFd = errorPipe[0];
    for (int fd : {m_outputFd, m_errorFd})
        if (fd >= 0)
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    m_bOwnGroup = start.bOwnGroup;
    m_bFinished = false;
    m_output.clear();
    m_errors.clear();
    return true;
}

bool ChildProcess::WaitForFinished(int milliseconds)
{
    if (m_pid <= 0)
        return false;
    const QDeadlineTimer deadline(std::max(milliseconds, 0));
    while (!m_bFinished)
    {
        int status = 0;
        const pid_t ended = ::waitpid(m_pid, &status, WNOHANG);
        if (ended == m_pid)
        {
            Collect(status);
            break;
        }
        if (ended < 0 && errno != EINTR)
        {
            // Collected elsewhere: nothing is left to wait for.
            m_bFinished = true;
            m_bNormalExit = false;
            m_exitCode = 0;
            break;
        }
        const qint64 remaining = deadline.remainingTime();
        if (remaining <= 0)
        {
            Drain();
            return false;
        }
        std::vector<pollfd> watched;
        if (m_pidFd >= 0)
            watched.push_back({m_pidFd, POLLIN, 0});
        if (m_outputFd >= 0)
            watched.push_back({m_outputFd, POLLIN, 0});
        if (m_errorFd >= 0)
            watched.push_back({m_errorFd, POLLIN, 0});
        const int timeout =
            static_cast<int>(m_pidFd >= 0 ? remaining : std::min<qint64>(remaining, kExitPollMs));
        if (::poll(watched.data(), watched.size(), timeout) > 0)
            Drain();
    }
    Drain();
    return true;
}

void ChildProcess::Kill(int milliseconds)
{
    if (m_pid <= 0 || m_bFinished)
        return;
    if (m_bOwnGroup)
        ::kill(-m_pid, SIGKILL);
    ::kill(m_pid, SIGKILL);
    WaitForFinished(milliseconds);
}

void ChildProcess::Collect(int status)
{
    m_bFinished = true;
    m_bNormalExit = WIFEXITED(status);
    m_exitCode = m_bNormalExit ? WEXITSTATUS(status) : WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

// Reads what the pipes hold now, without waiting for more: a child may
// leave programs of its own behind that still hold them open. A child that
// writes without end neither keeps the reader here nor fills the memory.
void ChildProcess::Drain()
{
    char buffer[16384];
    for (auto [fd, text] : {std::pair{&m_outputFd, &m_output}, std::pair{&m_errorFd, &m_errors}})
    {
        for (int reads = 0; *fd >= 0 && reads < kReadsPerDrain; ++reads)
        {
            const ssize_t count = ::read(*fd, buffer, sizeof buffer);
            if (count > 0)
                text->append(buffer, std::min<qsizetype>(count, kKeptBytes - text->size()));
            else if (count == 0)
                CloseFd(*fd);
            else if (errno != EINTR)
                break;
        }
    }
}

void ChildProcess::CloseDescriptors()
{
    CloseFd(m_pidFd);
    CloseFd(m_outputFd);
    CloseFd(m_errorFd);
}

bool StartDetachedProgram(const ChildStart& start, QString& error)
{
    error.clear();
    pid_t pid = 0;
    const int result = Spawn(start, true, -1, -1, pid);
    if (result != 0)
    {
        error = SystemText(result);
        return false;
    }
    CollectLater(pid);
    return true;
}

} // namespace shell::detail
