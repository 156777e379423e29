// Whether another thread of this process is asleep (blocked on a lock, a
// condition or a queued call), read from its state in /proc. Tests use it
// to know that a thread has reached the wait they mean to prove, rather than
// guessing with a fixed sleep. Header only; any thread.
#pragma once

#include <QThread>

#include <fstream>
#include <string>
#include <sys/types.h>

namespace testsupport
{

// Whether thread tid sleeps now.
inline bool IsSleeping(pid_t tid)
{
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The state follows the command name's closing parenthesis.
    const std::size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'S';
}

// Waits up to a minute for thread tid to sleep; true once it does.
inline bool WaitUntilSleeping(pid_t tid)
{
    for (int attempt = 0; attempt < 60000; ++attempt)
    {
        if (IsSleeping(tid))
            return true;
        QThread::msleep(1);
    }
    return false;
}

} // namespace testsupport
