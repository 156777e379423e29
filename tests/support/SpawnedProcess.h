// A program a test starts and talks to: the real program, a database's own
// client, a system tool. Started with posix_spawn, whose child runs only the
// C library's own code until it runs the program. QProcess starts its child
// in this process's memory (vfork) and runs Qt's code there, on the calling
// thread's ThreadSanitizer state, which then no longer sees that thread's
// locks: every later hand-over of that thread reads as a race.
//
// The program gets an argument list (a bare name is looked up on PATH), a
// pipe on each standard stream, and the environment, working folder and
// file size limit given. What it writes is read whenever the test waits on
// it or asks for its state. One thread uses an object; its destructor kills
// a program still running and collects it.
#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <optional>

#include <sys/types.h>

namespace testsupport
{

class SpawnedProcess
{
public:
    SpawnedProcess() = default;
    ~SpawnedProcess();
    SpawnedProcess(const SpawnedProcess&) = delete;
    SpawnedProcess& operator=(const SpawnedProcess&) = delete;

    void SetEnvironment(const QProcessEnvironment& environment) { m_environment = environment; }
    void SetWorkingFolder(const QString& folder) { m_workingFolder = folder; }
    // Standard error goes where standard output goes (ReadAll).
    void SetMergedChannels(bool bMerged) { m_bMerged = bMerged; }
    // The largest file the program may write (RLIMIT_FSIZE), set by
    // prlimit(1) before it runs the program in the same process.
    void SetFileSizeLimit(qint64 bytes) { m_fileSizeLimit = bytes; }

    // True once the program runs; false when it could not be started.
    bool Start(const QString& program, const QStringList& arguments);

    // Queues bytes for the program's standard input; they are written while
    // the test waits on the program. CloseInput closes it once all is written.
    void Write(const QByteArray& bytes);
    void CloseInput();
    // Waits at most milliseconds until all queued input is written.
    bool WaitForInputWritten(int milliseconds);

    // Waits at most milliseconds for the program's end; true once it ended.
    bool WaitForFinished(int milliseconds);
    bool IsRunning();
    pid_t ProcessId() const { return m_pid; }
    void Kill();

    // Once ended: true when it returned, false when a signal ended it.
    bool ExitedNormally() const { return m_bNormalExit; }
    int ExitCode() const { return m_exitCode; }

    // What it wrote so far, and not yet taken.
    QByteArray ReadAllStandardOutput();
    QByteArray ReadAllStandardError();
    // Both, for a program started with merged channels.
    QByteArray ReadAll();

private:
    void Pump(int milliseconds);
    void Collect(int status);
    void CloseAll();

    QProcessEnvironment m_environment = QProcessEnvironment::systemEnvironment();
    QString m_workingFolder;
    bool m_bMerged = false;
    std::optional<qint64> m_fileSizeLimit;

    pid_t m_pid = 0;
    bool m_bFinished = false;
    bool m_bNormalExit = false;
    int m_exitCode = -1;
    int m_inputFd = -1;
    int m_outputFd = -1;
    int m_errorFd = -1;
    bool m_bCloseInput = false;
    QByteArray m_input;
    QByteArray m_output;
    QByteArray m_errors;
};

} // namespace testsupport
