// Whether a process the test saw start has ended: for the tests that check
// a program the code under test started does not outlive what started it.
// Linux only (reads /proc). Any thread.
#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QThread>

namespace testsupport
{
// True when process pid is gone or has ended and only waits to be collected
// by its parent (a zombie), which for an orphan may be the system's first
// process, on its own time.
inline bool ProcessEnded(const QString& pid)
{
    QFile stat(QStringLiteral("/proc/") + pid + QStringLiteral("/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    const QByteArray state = line.mid(line.lastIndexOf(')') + 1).trimmed();
    return state.startsWith('Z') || state.startsWith('X');
}

// Waits at most milliseconds for ProcessEnded(pid): a signal is delivered
// and acted on a moment after kill returns.
inline bool WaitForProcessEnd(const QString& pid, int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (!ProcessEnded(pid))
    {
        if (timer.elapsed() > milliseconds)
            return false;
        QThread::msleep(10);
    }
    return true;
}

// The process number a program wrote to file, trimmed; empty when none.
inline QString ReadPidFile(const QString& file)
{
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? QString::fromLatin1(in.readAll()).trimmed() : QString();
}
} // namespace testsupport
