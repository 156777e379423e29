/*
 * Turns the kernel's memory counters, its release name and the program's window count into
 * Windows-style records. The short overloads pass the /proc paths to the ones that take paths,
 * where ReadSmallFile fills a stack buffer and ParseMemInfo turns it into a MemInfo in kilobytes.
 * The overcommit mode then picks between commit counters and memory in use. The window counter is
 * the only changeable state kept between calls; it has no lock, so it must be installed before
 * GetGuiResources reads it.
 */
#include "platform/shell/SystemInfo.h"

#include "platform/com/LastError.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace shell
{
namespace
{
// Closes a file descriptor when it goes out of scope, keeping errno.
class FileDescriptor
{
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0)
        {
            // Callers of ReadSmallFile turn errno into a Windows error after this destructor has
            // run, so a close that changes errno would hide the real cause.
            const int savedErrno = errno;
            ::close(m_fd);
            errno = savedErrno;
        }
    }
    // A copy would close the same descriptor a second time.
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd;
};

// Reads up to size - 1 bytes of a small system file into buffer, NUL
// terminated, without allocating; false with errno set on failure.
bool ReadSmallFile(const char* path, char* buffer, size_t size)
{
    const FileDescriptor file(::open(path, O_RDONLY | O_CLOEXEC));
    if (file.Get() < 0)
        return false;
    size_t total = 0;
    // One read may return less than the whole file, so reading goes on until end of file or a full
    // buffer. One byte stays free for the NUL: a 32-byte buffer takes at most 31 bytes, and a
    // longer file is cut there and still answers true.
    while (total + 1 < size)
    {
        const ssize_t got = ::read(file.Get(), buffer + total, size - 1 - total);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            break;
        total += static_cast<size_t>(got);
    }
    buffer[total] = '\0';
    return true;
}

// The flags tell a counter that is missing from one that is really zero. The swap counters have
// none, because a missing one simply counts as no swap.
struct MemInfo
{
    unsigned long long memTotal = 0, memFree = 0, memAvailable = 0;
    unsigned long long swapTotal = 0, swapFree = 0;
    unsigned long long commitLimit = 0, committed = 0;
    bool hasMemTotal = false, hasMemFree = false, hasMemAvailable = false;
    bool hasCommitLimit = false, hasCommitted = false;
};

// Looks at one line at a time: in "MemTotal:  16384 kB" the key is the 8 characters before the
// colon, strtoull skips the blanks and stops before " kB", and memTotal becomes 16384. Lines with
// other keys are passed over.
void ParseMemInfo(const char* text, MemInfo& info)
{
    struct Field
    {
        const char* key;
        unsigned long long MemInfo::*value;
        bool MemInfo::*present;
    };
    static const Field fields[] = {
        {"MemTotal", &MemInfo::memTotal, &MemInfo::hasMemTotal},
        {"MemFree", &MemInfo::memFree, &MemInfo::hasMemFree},
        {"MemAvailable", &MemInfo::memAvailable, &MemInfo::hasMemAvailable},
        {"SwapTotal", &MemInfo::swapTotal, nullptr},
        {"SwapFree", &MemInfo::swapFree, nullptr},
        {"CommitLimit", &MemInfo::commitLimit, &MemInfo::hasCommitLimit},
        {"Committed_AS", &MemInfo::committed, &MemInfo::hasCommitted},
    };
    for (const char* line = text; *line;)
    {
        const char* end = std::strchr(line, '\n');
        const char* colon = std::strchr(line, ':');
        // strchr searches all the remaining text, so a colon found past the line end belongs to a
        // later line.
        if (colon && (!end || colon < end))
        {
            const size_t keyLength = static_cast<size_t>(colon - line);
            for (const Field& field : fields)
            {
                // The lengths must agree first, since strncmp alone would let a shorter key match
                // as a prefix.
                if (std::strlen(field.key) != keyLength || std::strncmp(line, field.key, keyLength))
                    continue;
                char* after = nullptr;
                // strtoull reports overflow only through errno, which it never clears itself. A
                // number that overflows or has no digits leaves the value 0 and the flag false.
                errno = 0;
                const unsigned long long value = std::strtoull(colon + 1, &after, 10);
                if (after != colon + 1 && errno == 0)
                {
                    info.*field.value = value;
                    if (field.present)
                        info.*field.present = true;
                }
                break;
            }
        }
        if (!end)
            break;
        line = end + 1;
    }
}

// Dividing as doubles avoids the overflow that multiplying by 100 first could cause. 2 of 3 gives
// 66, 3 of 2 gives 150.
int TruncatedPercent(unsigned long long part, unsigned long long whole)
{
    if (whole == 0)
        return 0;
    return static_cast<int>(static_cast<double>(part) / static_cast<double>(whole) * 100.0);
}

TopLevelWindowCounter& Counter()
{
    static TopLevelWindowCounter counter;
    return counter;
}
} // namespace

bool GetVersionEx(OSVERSIONINFO& info)
{
    struct utsname names
    {
    };
    if (::uname(&names) != 0)
        return false;
    // Any major version from 6 up passes IsSupportedSystem on the NT platform, so the kernel
    // release stored below does not affect that answer.
    info.dwMajorVersion = 10;
    info.dwMinorVersion = 0;
    info.dwBuildNumber = 0;
    info.dwPlatformId = VER_PLATFORM_WIN32_NT;
    info.szCSDVersion = QString::fromUtf8(names.release);
    return true;
}

bool IsSupportedSystem(const OSVERSIONINFO& info, bool& vistaOrLater)
{
    // 5.1 with "Service Pack 2" passes; 5.1 with an empty text or "Service Pack 1" does not.
    const bool xpWithLaterServicePack =
        info.dwMajorVersion >= 5 && info.dwMinorVersion >= 1 && !info.szCSDVersion.isEmpty() &&
        !info.szCSDVersion.contains(QLatin1String("Service Pack 1"));
    const bool server2003OrLater = info.dwMajorVersion >= 5 && info.dwMinorVersion >= 2;
    vistaOrLater = info.dwMajorVersion >= 6;
    // The major version is tested alone because 6.0 and 10.0 have minor version 0, which fails
    // both tests above.
    return info.dwPlatformId == VER_PLATFORM_WIN32_NT &&
           (xpWithLaterServicePack || server2003OrLater || info.dwMajorVersion >= 6);
}

int GetPageFileUsagePercent(unsigned& error)
{
    return GetPageFileUsagePercent("/proc/meminfo", "/proc/sys/vm/overcommit_memory", error);
}

int GetPageFileUsagePercent(const char* meminfoPath, const char* overcommitPath, unsigned& error)
{
    error = ERROR_SUCCESS;
    char text[16384];
    if (!ReadSmallFile(meminfoPath, text, sizeof text))
    {
        error = Win32ErrorFromErrno(errno);
        // A failure must never carry the success code, so an errno that maps to it becomes the
        // general failure.
        if (error == ERROR_SUCCESS)
            error = ERROR_GEN_FAILURE;
        return -1;
    }
    MemInfo info;
    ParseMemInfo(text, info);

    char mode[32];
    const bool strict = ReadSmallFile(overcommitPath, mode, sizeof mode) && mode[0] == '2';
    if (strict)
    {
        if (!info.hasCommitLimit || !info.hasCommitted)
            return 0;
        return TruncatedPercent(info.committed, info.commitLimit);
    }
    if (!info.hasMemTotal || (!info.hasMemAvailable && !info.hasMemFree))
        return 0;
    const unsigned long long total = info.memTotal + info.swapTotal;
    const unsigned long long available =
        (info.hasMemAvailable ? info.memAvailable : info.memFree) + info.swapFree;
    // With total memory 8000, swap 2000, available 4000 and free swap 1000, 5000 of 10000 are in
    // use: 50. The comparison keeps the unsigned subtraction from wrapping.
    return TruncatedPercent(total > available ? total - available : 0, total);
}

bool GlobalMemoryStatusEx(MEMORYSTATUSEX& status, unsigned& error)
{
    return GlobalMemoryStatusEx("/proc/meminfo", "/proc/sys/vm/overcommit_memory",
                                "/proc/self/status", status, error);
}

bool GlobalMemoryStatusEx(const char* meminfoPath, const char* overcommitPath,
                          const char* processStatusPath, MEMORYSTATUSEX& status, unsigned& error)
{
    constexpr unsigned long long kKilobyte = 1024;
    error = ERROR_SUCCESS;
    // Clears old figures first, so a failed call leaves the defaults. Counters missing from a
    // readable file count as zero here.
    status = MEMORYSTATUSEX();
    char text[16384];
    if (!ReadSmallFile(meminfoPath, text, sizeof text))
    {
        error = Win32ErrorFromErrno(errno);
        if (error == ERROR_SUCCESS)
            error = ERROR_GEN_FAILURE;
        return false;
    }
    MemInfo info;
    ParseMemInfo(text, info);
    const unsigned long long available = info.hasMemAvailable ? info.memAvailable : info.memFree;
    status.ullTotalPhys = info.memTotal * kKilobyte;
    // Capping at the total also keeps the subtraction for the load below from wrapping.
    status.ullAvailPhys = std::min(available, info.memTotal) * kKilobyte;
    status.dwMemoryLoad = static_cast<std::uint32_t>(
        TruncatedPercent(info.memTotal - std::min(available, info.memTotal), info.memTotal));

    char mode[32];
    const bool strict = ReadSmallFile(overcommitPath, mode, sizeof mode) && mode[0] == '2';
    if (strict)
    {
        status.ullTotalPageFile = info.commitLimit * kKilobyte;
        // Committed memory may exceed the limit; then nothing is left, instead of a wrapped huge
        // number.
        status.ullAvailPageFile =
            (info.commitLimit > info.committed ? info.commitLimit - info.committed : 0) * kKilobyte;
    }
    else
    {
        status.ullTotalPageFile = (info.memTotal + info.swapTotal) * kKilobyte;
        status.ullAvailPageFile =
            std::min(available + info.swapFree, info.memTotal + info.swapTotal) * kKilobyte;
    }

    struct rlimit limit
    {
    };
    status.ullTotalVirtual = ::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                                 ? static_cast<unsigned long long>(limit.rlim_cur)
                                 : 1ULL << 47;
    unsigned long long used = 0;
    // The buffer can be reused because the counters are already in info. If this file cannot be
    // read, used stays 0 and the call still succeeds.
    if (ReadSmallFile(processStatusPath, text, sizeof text))
    {
        if (const char* line = std::strstr(text, "VmSize:"))
            used = std::strtoull(line + 7, nullptr, 10) * kKilobyte;
    }
    status.ullAvailVirtual = status.ullTotalVirtual > used ? status.ullTotalVirtual - used : 0;
    return true;
}

void SetTopLevelWindowCounter(TopLevelWindowCounter counter)
{
    Counter() = std::move(counter);
}

std::uint32_t GetGuiResources(std::uint32_t kind, unsigned& error)
{
    error = ERROR_SUCCESS;
    if (kind != GR_GDIOBJECTS && kind != GR_USEROBJECTS)
    {
        error = ERROR_INVALID_PARAMETER;
        return 0;
    }
    const TopLevelWindowCounter& counter = Counter();
    // Calling an empty std::function would throw, so an empty counter is answered with one window
    // here.
    const std::uint32_t windows = counter ? counter() : 1;
    return std::max<std::uint32_t>(windows, 1);
}

} // namespace shell
