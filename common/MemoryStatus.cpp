#include "common/MemoryStatus.h"

#include "platform/com/LastError.h"

#include <QByteArray>

#include <cstdlib>

namespace
{
// The counter files the environment names, read at the first use:
// OV_MEMINFO and OV_OVERCOMMIT_MEMORY stand in for /proc/meminfo and
// /proc/sys/vm/overcommit_memory, so that the programs of a test run see
// the memory the run says and not whatever the machine has free.
struct CounterFiles
{
    QByteArray meminfo;
    QByteArray overcommit;
};

const CounterFiles& EnvironmentCounterFiles()
{
    static const CounterFiles files = []
    {
        CounterFiles named;
        if (const char* meminfo = std::getenv("OV_MEMINFO"))
            named.meminfo = meminfo;
        if (const char* overcommit = std::getenv("OV_OVERCOMMIT_MEMORY"))
            named.overcommit = overcommit;
        return named;
    }();
    return files;
}

// Those SetMemoryStatusFiles named, which come before the environment's.
QByteArray g_meminfoPath;
QByteArray g_overcommitPath;

CounterFiles CurrentCounterFiles()
{
    if (!g_meminfoPath.isEmpty())
        return {g_meminfoPath, g_overcommitPath};
    return EnvironmentCounterFiles();
}
} // namespace

void SetMemoryStatusFiles(const QString& meminfoPath, const QString& overcommitPath)
{
    g_meminfoPath = meminfoPath.toLocal8Bit();
    g_overcommitPath = overcommitPath.toLocal8Bit();
}

int GetPageFileUsagePercent()
{
    unsigned error = 0;
    const CounterFiles files = CurrentCounterFiles();
    const int percent = files.meminfo.isEmpty()
                            ? shell::GetPageFileUsagePercent(error)
                            : shell::GetPageFileUsagePercent(files.meminfo.constData(),
                                                             files.overcommit.constData(), error);
    if (percent < 0)
        SetLastError(error);
    return percent;
}

bool GetMemoryStatus(shell::MEMORYSTATUSEX& status)
{
    unsigned error = 0;
    const CounterFiles files = CurrentCounterFiles();
    const bool bRead =
        files.meminfo.isEmpty()
            ? shell::GlobalMemoryStatusEx(status, error)
            : shell::GlobalMemoryStatusEx(files.meminfo.constData(), files.overcommit.constData(),
                                          "/proc/self/status", status, error);
    if (!bRead)
        SetLastError(error);
    return bRead;
}
