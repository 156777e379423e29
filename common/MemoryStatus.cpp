#include "common/MemoryStatus.h"

#include "platform/com/LastError.h"

#include <QByteArray>

namespace
{
QByteArray g_meminfoPath;
QByteArray g_overcommitPath;
} // namespace

void SetMemoryStatusFiles(const QString& meminfoPath, const QString& overcommitPath)
{
    g_meminfoPath = meminfoPath.toLocal8Bit();
    g_overcommitPath = overcommitPath.toLocal8Bit();
}

int GetPageFileUsagePercent()
{
    unsigned error = 0;
    const int percent = g_meminfoPath.isEmpty()
                            ? shell::GetPageFileUsagePercent(error)
                            : shell::GetPageFileUsagePercent(g_meminfoPath.constData(),
                                                             g_overcommitPath.constData(), error);
    if (percent < 0)
        SetLastError(error);
    return percent;
}

bool GetMemoryStatus(shell::MEMORYSTATUSEX& status)
{
    unsigned error = 0;
    const bool bRead =
        g_meminfoPath.isEmpty()
            ? shell::GlobalMemoryStatusEx(status, error)
            : shell::GlobalMemoryStatusEx(g_meminfoPath.constData(), g_overcommitPath.constData(),
                                          "/proc/self/status", status, error);
    if (!bRead)
        SetLastError(error);
    return bRead;
}
