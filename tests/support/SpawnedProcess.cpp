/*
 * Runs a child program over three pipes without a helper thread. Start spawns it and keeps the
 * parent's pipe ends, set non-blocking; from then on bytes move only inside Pump, which the write,
 * wait and read calls run on the caller's thread. Pump carries queued input out and gathers output
 * into buffers that the read calls empty. WaitForFinished alternates Pump with a non-blocking
 * waitpid, and Collect records how the program ended.
 */
#include "tests/support/SpawnedProcess.h"

#include <QDeadlineTimer>
#include <QFile>

#include <algorithm>
#include <vector>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport
{
namespace
{
// How often a wait looks whether the program has ended.
constexpr int kExitPollMs = 10;

// The -1 marks the descriptor as closed, so a second call does nothing and cannot close a number
// the system has since given to something else.
void CloseFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// A program that goes before it read its input must not end the test with
// SIGPIPE; a write to its closed pipe fails instead.
void IgnoreBrokenPipes()
{
    struct sigaction current
    {
    };
    // Only the default action is replaced; a handler or an ignore already in place stays. The
    // change holds for the whole process and is not undone.
    if (::sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
    {
        struct sigaction ignore
        {
        };
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGPIPE, &ignore, nullptr);
    }
}
} // namespace

SpawnedProcess::~SpawnedProcess()
{
    // Without the wait after the kill, the ended child would stay a zombie.
    if (m_pid > 0 && !m_bFinished)
    {
        Kill();
        WaitForFinished(10000);
    }
    CloseAll();
}

bool SpawnedProcess::Start(const QString& program, const QStringList& arguments)
{
    IgnoreBrokenPipes();
    std::vector<QByteArray> words;
    if (m_fileSizeLimit)
        words = {"prlimit", "--fsize=" + QByteArray::number(*m_fileSizeLimit), "--"};
    words.push_back(QFile::encodeName(program));
    for (const QString& argument : arguments)
        words.push_back(argument.toLocal8Bit());
    // These pointers lead into the buffers of words, so words must not change until the spawn call
    // has returned. The same holds for envp and variables.
    std::vector<char*> argv;
    for (QByteArray& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<QByteArray> variables;
    for (const QString& variable : m_environment.toStringList())
        variables.push_back(variable.toLocal8Bit());
    std::vector<char*> envp;
    for (QByteArray& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);

    // Close-on-exec keeps the child from inheriting the original descriptors; the dup2 copies on
    // 0, 1 and 2 do survive. If the child kept the write end of its own input, it would never see
    // end of file there.
    int input[2], output[2], errors[2];
    if (::pipe2(input, O_CLOEXEC) != 0)
        return false;
    if (::pipe2(output, O_CLOEXEC) != 0)
    {
        ::close(input[0]);
        ::close(input[1]);
        return false;
    }
    if (::pipe2(errors, O_CLOEXEC) != 0)
    {
        for (int fd : {input[0], input[1], output[0], output[1]})
            ::close(fd);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, m_bMerged ? output[1] : errors[1], STDERR_FILENO);
    const QByteArray folder = QFile::encodeName(m_workingFolder);
    if (!folder.isEmpty())
        posix_spawn_file_actions_addchdir_np(&actions, folder.constData());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // An ignored signal stays ignored across exec, so SIGPIPE, ignored here in the parent, is put
    // back to its default for the child.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int result =
        ::posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop the child's ends, or its reads would never reach end of file. When
    // merged, nobody then holds errors[1], so m_errorFd reports end of file at once and Pump
    // closes it.
    for (int fd : {input[0], output[1], errors[1]})
        ::close(fd);
    if (result != 0)
    {
        for (int fd : {input[1], output[0], errors[0]})
            ::close(fd);
        return false;
    }
    m_pid = pid;
    m_bFinished = false;
    m_inputFd = input[1];
    m_outputFd = output[0];
    m_errorFd = errors[0];
    for (int fd : {m_inputFd, m_outputFd, m_errorFd})
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    return true;
}

void SpawnedProcess::Write(const QByteArray& bytes)
{
    m_input += bytes;
    Pump(0);
}

void SpawnedProcess::CloseInput()
{
    m_bCloseInput = true;
    Pump(0);
}

bool SpawnedProcess::WaitForInputWritten(int milliseconds)
{
    const QDeadlineTimer deadline(milliseconds);
    for (;;)
    {
        Pump(0);
        // Input that Pump dropped after a failed write also leaves the queue empty, so true does
        // not prove that the program read it.
        if (m_input.isEmpty() || m_inputFd < 0)
            return m_input.isEmpty();
        if (deadline.hasExpired())
            return false;
        Pump(static_cast<int>(std::min<qint64>(deadline.remainingTime(), kExitPollMs)));
    }
}

bool SpawnedProcess::WaitForFinished(int milliseconds)
{
    if (m_pid <= 0)
        return false;
    const QDeadlineTimer deadline(milliseconds);
    while (!m_bFinished)
    {
        int status = 0;
        const pid_t ended = ::waitpid(m_pid, &status, WNOHANG);
        if (ended == m_pid)
            Collect(status);
        else if (deadline.hasExpired())
        {
            Pump(0);
            // Pumping between the checks matters: a program blocked on a full output pipe would
            // never end. With 25 ms left, the waits are at most 10, 10 and 5 ms.
            return false;
        }
        else
            Pump(static_cast<int>(std::min<qint64>(deadline.remainingTime(), kExitPollMs)));
    }
    // Takes what the program wrote just before it ended and is still in the pipes.
    Pump(0);
    return true;
}

bool SpawnedProcess::IsRunning()
{
    if (m_pid <= 0)
        return false;
    WaitForFinished(0);
    return !m_bFinished;
}

void SpawnedProcess::Kill()
{
    // Once the child is collected its process id may be reused, so no signal is sent after that.
    if (m_pid > 0 && !m_bFinished)
        ::kill(m_pid, SIGKILL);
}

QByteArray SpawnedProcess::ReadAllStandardOutput()
{
    Pump(0);
    QByteArray taken;
    taken.swap(m_output);
    return taken;
}

QByteArray SpawnedProcess::ReadAllStandardError()
{
    Pump(0);
    QByteArray taken;
    taken.swap(m_errors);
    return taken;
}

QByteArray SpawnedProcess::ReadAll()
{
    return ReadAllStandardOutput() + ReadAllStandardError();
}

// Writes what input is queued and reads what output is there, waiting at
// most milliseconds for either to be possible.
void SpawnedProcess::Pump(int milliseconds)
{
    std::vector<pollfd> watched;
    // A requested close is watched for even with nothing queued; otherwise poll could time out on
    // a quiet program and the close below would not be reached.
    if (m_inputFd >= 0 && (!m_input.isEmpty() || m_bCloseInput))
        watched.push_back({m_inputFd, POLLOUT, 0});
    for (int fd : {m_outputFd, m_errorFd})
        if (fd >= 0)
            watched.push_back({fd, POLLIN, 0});
    if (watched.empty())
    {
        // With every pipe closed there is nothing to poll, so this sleeps instead, which keeps the
        // wait loops from spinning.
        if (milliseconds > 0)
            ::poll(nullptr, 0, milliseconds);
        return;
    }
    if (::poll(watched.data(), watched.size(), milliseconds) <= 0)
        return;
    if (m_inputFd >= 0)
    {
        while (!m_input.isEmpty())
        {
            const ssize_t written = ::write(m_inputFd, m_input.constData(), m_input.size());
            if (written > 0)
                m_input.remove(0, written);
            else if (written < 0 && errno == EINTR)
                continue;
            else
            {
                // EAGAIN means the pipe is full, and the rest stays queued for the next call.
                // After another error, such as EPIPE, the input can't be delivered and is dropped.
                if (errno != EAGAIN)
                {
                    m_input.clear();
                    CloseFd(m_inputFd);
                }
                break;
            }
        }
        if (m_input.isEmpty() && m_bCloseInput)
            CloseFd(m_inputFd);
    }
    char buffer[16384];
    for (auto [fd, text] : {std::pair{&m_outputFd, &m_output}, std::pair{&m_errorFd, &m_errors}})
    {
        while (*fd >= 0)
        {
            const ssize_t count = ::read(*fd, buffer, sizeof buffer);
            if (count > 0)
                text->append(buffer, count);
            else if (count == 0)
                CloseFd(*fd);
            else if (errno != EINTR)
                break;
        }
    }
}

void SpawnedProcess::Collect(int status)
{
    m_bFinished = true;
    m_bNormalExit = WIFEXITED(status);
    // Exit status 3 gives a normal exit with code 3; an end by SIGKILL gives no normal exit and
    // code 9, the signal's number.
    m_exitCode = m_bNormalExit ? WEXITSTATUS(status) : WIFSIGNALED(status) ? WTERMSIG(status) : -1;
}

void SpawnedProcess::CloseAll()
{
    CloseFd(m_inputFd);
    CloseFd(m_outputFd);
    CloseFd(m_errorFd);
}

} // namespace testsupport
