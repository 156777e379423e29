// Facts about the host that the program's start-up test and resource
// guards ask for: the operating-system version record and the supported-
// system decision, the page-file (commit) use, the memory figures, and
// GUI-resource counts. GetVersionEx, IsSupportedSystem,
// GetPageFileUsagePercent and GlobalMemoryStatusEx are reentrant and may be called from any thread.
// The window counter is installed once by the window layer at start-up, before GetGuiResources is
// called, and GetGuiResources runs on the UI thread. Nothing throws.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>

namespace shell
{

constexpr std::uint32_t VER_PLATFORM_WIN32s = 0;
constexpr std::uint32_t VER_PLATFORM_WIN32_WINDOWS = 1;
constexpr std::uint32_t VER_PLATFORM_WIN32_NT = 2;

struct OSVERSIONINFO
{
    std::uint32_t dwOSVersionInfoSize = 148;
    std::uint32_t dwMajorVersion = 0;
    std::uint32_t dwMinorVersion = 0;
    std::uint32_t dwBuildNumber = 0;
    std::uint32_t dwPlatformId = 0;
    QString szCSDVersion; // the service-pack text
};

// Fills the record for this platform: the NT platform, version 10.0, build
// 0 and the kernel release (`uname -r`) as the service-pack text. False
// only when the kernel cannot be asked.
bool GetVersionEx(OSVERSIONINFO& info);

// The supported-system rule, on the record alone: an NT-platform system
// that is XP (5.1) with a service pack other than 1, or 5.2 and later.
// vistaOrLater is set to (major version >= 6) whatever the answer.
bool IsSupportedSystem(const OSVERSIONINFO& info, bool& vistaOrLater);

// The commit charge against its limit, as a whole percent truncated toward
// zero, or -1 with the error number when the memory counters cannot be read.
// Under strict overcommit accounting (vm.overcommit_memory = 2) this is
// Committed_AS over CommitLimit, the kernel's own refusal limit. Otherwise
// the kernel promises more than CommitLimit and Committed_AS routinely
// exceeds it, so the measure is the memory in use, MemTotal + SwapTotal
// less MemAvailable + SwapFree (MemFree where MemAvailable is missing),
// over MemTotal + SwapTotal. A readable file without the counters needed,
// or a zero limit, gives 0: nothing is known to be short, so no operation
// is refused. The result may exceed 100 under strict accounting.
int GetPageFileUsagePercent(unsigned& error);

// The same from the given files, in place of /proc/meminfo and
// /proc/sys/vm/overcommit_memory; an unreadable overcommit file counts as
// heuristic overcommit.
int GetPageFileUsagePercent(const char* meminfoPath, const char* overcommitPath, unsigned& error);

// The memory figures of the whole system and of this process, in bytes
// except the load, as the snapshot in the program's memory reports names
// them.
struct MEMORYSTATUSEX
{
    std::uint32_t dwMemoryLoad = 0; // percent of physical memory in use
    unsigned long long ullTotalPhys = 0;
    unsigned long long ullAvailPhys = 0;
    unsigned long long ullTotalPageFile = 0; // the commit limit
    unsigned long long ullAvailPageFile = 0; // what may still be committed
    unsigned long long ullTotalVirtual = 0;  // this process's address space
    unsigned long long ullAvailVirtual = 0;
    unsigned long long ullAvailExtendedVirtual = 0; // always 0: no such space here
};

// Fills status from /proc/meminfo, /proc/sys/vm/overcommit_memory and
// /proc/self/status. Physical memory is MemTotal, available MemAvailable
// (MemFree where that is missing); the load is the part in use. The page
// file follows the rule of GetPageFileUsagePercent: under strict overcommit
// accounting CommitLimit, of which CommitLimit - Committed_AS is left;
// otherwise MemTotal + SwapTotal, of which the available memory plus
// SwapFree is left. The virtual space is the address-space limit of the
// process (the 47-bit user space when unlimited), less its VmSize. False
// with the error number when the memory counters cannot be read.
bool GlobalMemoryStatusEx(MEMORYSTATUSEX& status, unsigned& error);

// The same from the given files in place of the three system files.
bool GlobalMemoryStatusEx(const char* meminfoPath, const char* overcommitPath,
                          const char* processStatusPath, MEMORYSTATUSEX& status, unsigned& error);

constexpr std::uint32_t GR_GDIOBJECTS = 0;
constexpr std::uint32_t GR_USEROBJECTS = 1;

// The quota of GUI objects a process may own, used when the machine names
// none.
constexpr std::uint32_t kDefaultGuiHandleQuota = 10000;

// Answers how many top-level windows the program has open.
using TopLevelWindowCounter = std::function<std::uint32_t()>;

// Installs the counter GetGuiResources uses; an empty one restores the
// default, which counts one window.
void SetTopLevelWindowCounter(TopLevelWindowCounter counter);

// There is no per-process GUI-object quota here; both kinds report the
// number of the program's top-level windows, never less than 1, so the
// guard's percentage only grows with windows the program itself opened.
// An unknown kind answers 0 with ERROR_INVALID_PARAMETER.
std::uint32_t GetGuiResources(std::uint32_t kind, unsigned& error);

} // namespace shell
