/*
 * Checks the test for a supported system, the memory figures and the count of GUI resources,
 * largely through tables of cases. The memory tests write counters in the format of Linux's /proc
 * files to temporary files and pass their paths in, so the results do not depend on the machine; a
 * few tests ask the real system as well. The window counter is state that outlives a test, so its
 * fixture clears it afterwards.
 */
#include "platform/shell/SystemInfo.h"
#include "platform/com/LastError.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>

namespace
{
// A reported system version and the two answers expected for it. The answers are independent: a 9x
// platform claiming 6.0 is not supported, yet counts as Vista or later.
struct SystemCase
{
    const char* label;
    std::uint32_t platform;
    std::uint32_t major;
    std::uint32_t minor;
    const char* servicePack;
    bool supported;
    bool vistaOrLater;
};

// For 5.1 the pack decides: an empty one, "Service Pack 1" and "Service Pack 1a" are refused,
// while the lower-case spelling passes because it does not match. 5.2 passes even without a pack,
// and 5.0 fails even with its fourth.
const SystemCase kSystems[] = {
    {"XP SP1", shell::VER_PLATFORM_WIN32_NT, 5, 1, "Service Pack 1", false, false},
    {"XP SP1a", shell::VER_PLATFORM_WIN32_NT, 5, 1, "Service Pack 1a", false, false},
    {"XP SP2", shell::VER_PLATFORM_WIN32_NT, 5, 1, "Service Pack 2", true, false},
    {"XP SP3", shell::VER_PLATFORM_WIN32_NT, 5, 1, "Service Pack 3", true, false},
    {"XP without service pack", shell::VER_PLATFORM_WIN32_NT, 5, 1, "", false, false},
    {"XP, the test is case-sensitive", shell::VER_PLATFORM_WIN32_NT, 5, 1, "service pack 1", true,
     false},
    {"2003 without service pack", shell::VER_PLATFORM_WIN32_NT, 5, 2, "", true, false},
    {"2003 SP1", shell::VER_PLATFORM_WIN32_NT, 5, 2, "Service Pack 1", true, false},
    {"2000 SP4", shell::VER_PLATFORM_WIN32_NT, 5, 0, "Service Pack 4", false, false},
    {"98 on the 9x platform", shell::VER_PLATFORM_WIN32_WINDOWS, 4, 10, "", false, false},
    {"9x platform claiming 6.0", shell::VER_PLATFORM_WIN32_WINDOWS, 6, 0, "", false, true},
    {"Vista", shell::VER_PLATFORM_WIN32_NT, 6, 0, "", true, true},
    {"7 SP1", shell::VER_PLATFORM_WIN32_NT, 6, 1, "Service Pack 1", true, true},
    {"10.0", shell::VER_PLATFORM_WIN32_NT, 10, 0, "", true, true},
};

TEST(SupportedSystemTest, DecidesByPlatformVersionAndServicePack)
{
    for (const SystemCase& c : kSystems)
    {
        shell::OSVERSIONINFO info;
        info.dwPlatformId = c.platform;
        info.dwMajorVersion = c.major;
        info.dwMinorVersion = c.minor;
        info.szCSDVersion = QString::fromLatin1(c.servicePack);
        // Starts as the opposite of the expected answer, so a call that does not set it fails the
        // check.
        bool vista = !c.vistaOrLater;
        EXPECT_EQ(shell::IsSupportedSystem(info, vista), c.supported) << c.label;
        EXPECT_EQ(vista, c.vistaOrLater) << c.label;
    }
}

TEST(SupportedSystemTest, ThisMachinePassesAsVistaOrLater)
{
    shell::OSVERSIONINFO info;
    ASSERT_TRUE(shell::GetVersionEx(info));
    EXPECT_EQ(info.dwPlatformId, shell::VER_PLATFORM_WIN32_NT);
    QFile release("/proc/sys/kernel/osrelease");
    ASSERT_TRUE(release.open(QIODevice::ReadOnly));
    // The service pack text carries the kernel's release here; the file ends with a line end,
    // which is trimmed before comparing.
    EXPECT_EQ(info.szCSDVersion, QString::fromUtf8(release.readAll()).trimmed());
    bool vista = false;
    EXPECT_TRUE(shell::IsSupportedSystem(info, vista));
    EXPECT_TRUE(vista);
}

// Contents for the two memory files and the percentage expected from them.
struct MemCase
{
    const char* label;
    const char* meminfo;
    const char* overcommit; // nullptr: no such file
    int percent;
};

// With setting 2 the figure is committed memory over the limit, rounded down: 6170537 of 12341076
// is just below half and gives 49. Otherwise it is the used share of memory and swap together:
// 2000 kB in total with 100 and 500 still available leaves 1400 used, which is 70. A missing
// setting is treated the same way, and missing counters or a zero limit give 0.
const MemCase kMemCases[] = {
    {"strict: half committed", "CommitLimit: 1000 kB\nCommitted_AS: 500 kB\n", "2\n", 50},
    {"strict: 99.9 percent truncates to 99", "CommitLimit: 1000 kB\nCommitted_AS: 999 kB\n", "2\n",
     99},
    {"strict: beyond the limit", "CommitLimit: 1000 kB\nCommitted_AS: 1500 kB\n", "2\n", 150},
    {"strict: no swap, the limit is still there",
     "MemTotal: 24682152 kB\nSwapTotal: 0 kB\nCommitLimit: 12341076 kB\nCommitted_AS: 6170537 "
     "kB\n",
     "2\n", 49},
    {"strict: a zero limit refuses nothing", "CommitLimit: 0 kB\nCommitted_AS: 500 kB\n", "2\n", 0},
    {"strict: counters missing", "MemTotal: 1000 kB\nMemAvailable: 10 kB\n", "2\n", 0},
    {"heuristic overcommit: commit beyond the limit is normal",
     "MemTotal: 1000 kB\nMemFree: 700 kB\nMemAvailable: 800 kB\nSwapTotal: 0 kB\nSwapFree: 0 "
     "kB\nCommitLimit: 500 kB\nCommitted_AS: 3000 kB\n",
     "0\n", 20},
    {"heuristic overcommit counts swap",
     "MemTotal: 1000 kB\nMemAvailable: 100 kB\nSwapTotal: 1000 kB\nSwapFree: 500 kB\n", "0\n", 70},
    {"always overcommit", "MemTotal: 1000 kB\nMemAvailable: 5 kB\n", "1\n", 99},
    {"no overcommit setting readable", "MemTotal: 1000 kB\nMemAvailable: 250 kB\n", nullptr, 75},
    {"older kernels without MemAvailable", "MemTotal: 1000 kB\nMemFree: 400 kB\n", "0\n", 60},
    {"heuristic: counters missing", "CommitLimit: 1000 kB\nCommitted_AS: 999 kB\n", "0\n", 0},
    {"empty file", "", "0\n", 0},
};

// Returns void because ASSERT_TRUE requires it; a failure here ends only the helper and not the
// calling test.
void WriteFile(const QString& path, const char* text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

TEST(PageFileUsageTest, PercentFromMemoryCounters)
{
    const QString folder = testsupport::MakeTempFolder("meminfo");
    int index = 0;
    for (const MemCase& c : kMemCases)
    {
        const QString meminfo = folder + QString("/meminfo%1").arg(index);
        // The index moves on only after the second name is built, so both files of a case share a
        // number and no case sees another's files.
        const QString overcommit = folder + QString("/overcommit%1").arg(index++);
        WriteFile(meminfo, c.meminfo);
        // Without a text the file is not created, and the path passed below names nothing.
        if (c.overcommit)
            WriteFile(overcommit, c.overcommit);
        // Starts at a value other than ERROR_SUCCESS, so success must be written by the call
        // itself.
        unsigned error = 1;
        EXPECT_EQ(shell::GetPageFileUsagePercent(meminfo.toUtf8().constData(),
                                                 overcommit.toUtf8().constData(), error),
                  c.percent)
            << c.label;
        EXPECT_EQ(error, ERROR_SUCCESS) << c.label;
    }
}

// Since 0 is a valid percentage, a failure is told apart by -1 and the error code.
TEST(PageFileUsageTest, UnreadableCountersAnswerMinusOneWithTheError)
{
    const QString missing = testsupport::MakeTempFolder("meminfo") + "/missing";
    unsigned error = 0;
    EXPECT_EQ(shell::GetPageFileUsagePercent(missing.toUtf8().constData(), "/dev/null", error), -1);
    EXPECT_EQ(error, ERROR_FILE_NOT_FOUND);
}

TEST(MemoryStatusTest, FiguresFollowTheMemoryCountersAndTheOvercommitRule)
{
    constexpr unsigned long long kKiB = 1024;
    struct Case
    {
        const char* label;
        const char* meminfo;
        const char* overcommit;
        std::uint32_t load;
        // In bytes, while the counters in the files are in kB; hence the factor of 1024 in the
        // table.
        unsigned long long totalPhys, availPhys, totalPageFile, availPageFile;
    };
    // The load is physical memory in use: 8000 kB with 2000 available gives 75. With setting 2 the
    // page file is the commit limit, 5000 kB less 4000 committed leaving 1000; otherwise it is
    // memory plus swap, 8000 + 1000 in total and 2000 + 500 available. Committing 700 of 500 must
    // give 0, as the unsigned difference would wrap to a huge number.
    const Case cases[] = {
        {"strict: the page file is the commit limit",
         "MemTotal: 8000 kB\nMemFree: 100 kB\nMemAvailable: 2000 kB\nSwapTotal: 1000 kB\n"
         "SwapFree: 500 kB\nCommitLimit: 5000 kB\nCommitted_AS: 4000 kB\n",
         "2\n", 75, 8000 * kKiB, 2000 * kKiB, 5000 * kKiB, 1000 * kKiB},
        {"strict: committed beyond the limit leaves nothing",
         "MemTotal: 1000 kB\nMemAvailable: 1000 kB\nCommitLimit: 500 kB\nCommitted_AS: 700 kB\n",
         "2\n", 0, 1000 * kKiB, 1000 * kKiB, 500 * kKiB, 0},
        {"heuristic: memory and swap",
         "MemTotal: 8000 kB\nMemFree: 100 kB\nMemAvailable: 2000 kB\nSwapTotal: 1000 kB\n"
         "SwapFree: 500 kB\nCommitLimit: 5000 kB\nCommitted_AS: 40000 kB\n",
         "0\n", 75, 8000 * kKiB, 2000 * kKiB, 9000 * kKiB, 2500 * kKiB},
        {"older kernels without MemAvailable", "MemTotal: 1000 kB\nMemFree: 400 kB\n", "0\n", 60,
         1000 * kKiB, 400 * kKiB, 1000 * kKiB, 400 * kKiB},
        {"empty file", "", "0\n", 0, 0, 0, 0, 0},
    };
    const QString folder = testsupport::MakeTempFolder("memstatus");
    // VmSize is the figure taken off the address space below; the larger VmPeak is there to show
    // that it is not mistaken for it.
    WriteFile(folder + "/status", "Name:\ttest\nVmPeak:\t  9000 kB\nVmSize:\t  4096 kB\n");
    int index = 0;
    for (const Case& c : cases)
    {
        const QString meminfo = folder + QString("/meminfo%1").arg(index);
        const QString overcommit = folder + QString("/overcommit%1").arg(index++);
        WriteFile(meminfo, c.meminfo);
        WriteFile(overcommit, c.overcommit);
        shell::MEMORYSTATUSEX status;
        unsigned error = 1;
        ASSERT_TRUE(shell::GlobalMemoryStatusEx(
            meminfo.toUtf8().constData(), overcommit.toUtf8().constData(),
            (folder + "/status").toUtf8().constData(), status, error))
            << c.label;
        EXPECT_EQ(error, ERROR_SUCCESS) << c.label;
        EXPECT_EQ(status.dwMemoryLoad, c.load) << c.label;
        EXPECT_EQ(status.ullTotalPhys, c.totalPhys) << c.label;
        EXPECT_EQ(status.ullAvailPhys, c.availPhys) << c.label;
        EXPECT_EQ(status.ullTotalPageFile, c.totalPageFile) << c.label;
        EXPECT_EQ(status.ullAvailPageFile, c.availPageFile) << c.label;
        // The process's own space, less what it has mapped.
        EXPECT_GT(status.ullTotalVirtual, 4096 * kKiB) << c.label;
        EXPECT_EQ(status.ullAvailVirtual, status.ullTotalVirtual - 4096 * kKiB) << c.label;
        EXPECT_EQ(status.ullAvailExtendedVirtual, 0U) << c.label;
    }

    shell::MEMORYSTATUSEX status;
    unsigned error = 0;
    // Only the counters file is missing here, and that alone must make the call fail.
    EXPECT_FALSE(shell::GlobalMemoryStatusEx((folder + "/missing").toUtf8().constData(),
                                             "/dev/null", "/dev/null", status, error));
    EXPECT_EQ(error, ERROR_FILE_NOT_FOUND);
}

TEST(PageFileUsageTest, ThisMachineGivesAPercentage)
{
    unsigned error = 1;
    // This overload takes no paths and reads the running system, so only a plausible range can be
    // checked.
    const int percent = shell::GetPageFileUsagePercent(error);
    EXPECT_EQ(error, ERROR_SUCCESS);
    EXPECT_GE(percent, 0);
    EXPECT_LT(percent, 99) << "the test machine itself is out of memory";
}

class GuiResourcesTest : public ::testing::Test
{
protected:
    // An empty function removes the counter, so one installed by a test is not called by later
    // ones.
    void TearDown() override { shell::SetTopLevelWindowCounter({}); }
};

// The answer is the number of open windows but at least 1, also when no counter is installed.
TEST_F(GuiResourcesTest, CountsTopLevelWindowsAndNeverZero)
{
    struct Case
    {
        const char* label;
        shell::TopLevelWindowCounter counter;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {"no counter installed", {}, 1},
        {"no window open", [] { return 0u; }, 1},
        {"three windows", [] { return 3u; }, 3},
    };
    for (const Case& c : cases)
    {
        shell::SetTopLevelWindowCounter(c.counter);
        // Both kinds of resource give the same count.
        for (std::uint32_t kind : {shell::GR_GDIOBJECTS, shell::GR_USEROBJECTS})
        {
            unsigned error = 1;
            EXPECT_EQ(shell::GetGuiResources(kind, error), c.expected) << c.label;
            EXPECT_EQ(error, ERROR_SUCCESS) << c.label;
        }
    }
}

TEST_F(GuiResourcesTest, UnknownKindIsRefused)
{
    unsigned error = 0;
    // A known kind gives at least 1, so 0 can stand for failure, with the reason in the error
    // code.
    EXPECT_EQ(shell::GetGuiResources(7, error), 0u);
    EXPECT_EQ(error, ERROR_INVALID_PARAMETER);
}

} // namespace
