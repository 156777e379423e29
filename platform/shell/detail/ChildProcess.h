// Private to the shell layer: starting another program with posix_spawn.
// QProcess starts its child inside this process's memory and runs Qt's code
// in it before the program replaces it; the spawned child here runs only
// the C library's own code until then, so nothing of ours or Qt's runs
// between the two, whatever thread starts it. The program gets an argument
// list (never a shell), its input from /dev/null and SIGPIPE and SIGXFSZ
// in their default state (this program ignores both).
//
// A ChildProcess is used by one thread at a time. Its destructor kills a
// child still running and leaves no zombie behind: a child that does not go
// at once is collected by a thread of its own. Nothing throws.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <sys/types.h>

namespace shell::detail
{

struct ChildStart
{
    QString program; // a full path
    QStringList arguments;
    QString workingFolder;       // empty: the current one
    bool bOwnGroup = false;      // in a process group of its own, which it leads
    bool bCaptureOutput = false; // standard output and error kept; else inherited
};

class ChildProcess
{
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts the program; false with the system's reason when it could not
    // be run (missing, not executable, no such working folder).
    bool Start(const ChildStart& start, QString& error);

    // Waits at most milliseconds (0: only looks) for the child to end,
    // meanwhile keeping what it writes; true once it has ended and was
    // collected.
    bool WaitForFinished(int milliseconds);

    // Kills the child, and its whole process group when it leads one, then
    // collects it (waiting at most milliseconds for it to go).
    void Kill(int milliseconds);

    // The process number while it runs or was not yet collected; 0 before a
    // start.
    pid_t ProcessId() const { return m_pid; }
    bool Finished() const { return m_bFinished; }
    // Once finished: true when it ended by itself (exit), false when a
    // signal ended it; the exit code, or the signal's number.
    bool NormalExit() const { return m_bNormalExit; }
    int ExitCode() const { return m_exitCode; }
    // What the child wrote so far (with bCaptureOutput), the first MiB of
    // each.
    QByteArray StandardOutput() const { return m_output; }
    QByteArray StandardError() const { return m_errors; }

private:
    void Collect(int status);
    void Drain();
    void CloseDescriptors();

    pid_t m_pid = 0;
    int m_pidFd = -1;
    int m_outputFd = -1;
    int m_errorFd = -1;
    bool m_bOwnGroup = false;
    bool m_bFinished = false;
    bool m_bNormalExit = false;
    int m_exitCode = 0;
    QByteArray m_output;
    QByteArray m_errors;
};

// Starts the program and does not wait for it: it outlives the caller, and a
// thread of its own collects it when it ends. False with the system's reason
// when it could not be run.
bool StartDetachedProgram(const ChildStart& start, QString& error);

} // namespace shell::detail
