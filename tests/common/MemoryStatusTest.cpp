// The memory figures the program's guards read come from the counter files
// the environment names when it names any: every test program names files
// that say the memory is mostly free (tests/support/TestMain.cpp), so that
// no test meets the low-memory warning because other jobs hold the
// machine's memory, and a test that plays a full machine points the
// figures at files of its own and back.
#include "common/MemoryStatus.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cstdlib>

namespace
{
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

TEST(MemoryStatusTest, TheFiguresComeFromTheCounterFilesTheEnvironmentNames)
{
    const char* meminfo = std::getenv("OV_MEMINFO");
    const char* overcommit = std::getenv("OV_OVERCOMMIT_MEMORY");
    ASSERT_NE(meminfo, nullptr);
    ASSERT_NE(overcommit, nullptr);
    ASSERT_NE(std::string(meminfo), "/proc/meminfo");
    unsigned error = 0;
    const int named = shell::GetPageFileUsagePercent(meminfo, overcommit, error);
    ASSERT_GE(named, 0);
    EXPECT_LT(named, 50) << "the test programs' memory is to be mostly free";
    EXPECT_EQ(GetPageFileUsagePercent(), named);

    shell::MEMORYSTATUSEX fromFiles;
    ASSERT_TRUE(
        shell::GlobalMemoryStatusEx(meminfo, overcommit, "/proc/self/status", fromFiles, error));
    shell::MEMORYSTATUSEX status;
    ASSERT_TRUE(GetMemoryStatus(status));
    EXPECT_EQ(status.ullTotalPhys, fromFiles.ullTotalPhys);
    EXPECT_EQ(status.ullAvailPhys, fromFiles.ullAvailPhys);
    EXPECT_EQ(status.ullTotalPageFile, fromFiles.ullTotalPageFile);
    EXPECT_EQ(status.ullAvailPageFile, fromFiles.ullAvailPageFile);
}

TEST(MemoryStatusTest, FilesATestNamesComeFirstAndEmptyNamesGiveTheEnvironmentsBack)
{
    const char* meminfo = std::getenv("OV_MEMINFO");
    ASSERT_NE(meminfo, nullptr);
    unsigned error = 0;
    const int named =
        shell::GetPageFileUsagePercent(meminfo, std::getenv("OV_OVERCOMMIT_MEMORY"), error);

    const QString folder = testsupport::MakeTempFolder("fullmemory");
    WriteFile(folder + "/meminfo", "MemTotal: 8000000 kB\nMemFree: 100 kB\nMemAvailable: 4000 kB\n"
                                   "SwapTotal: 0 kB\nSwapFree: 0 kB\nCommitLimit: 1000 kB\n"
                                   "Committed_AS: 995 kB\n");
    WriteFile(folder + "/overcommit", "2\n");
    SetMemoryStatusFiles(folder + "/meminfo", folder + "/overcommit");
    EXPECT_EQ(GetPageFileUsagePercent(), 99);
    shell::MEMORYSTATUSEX status;
    ASSERT_TRUE(GetMemoryStatus(status));
    EXPECT_EQ(status.ullTotalPageFile, 1000ULL * 1024);

    SetMemoryStatusFiles(QString(), QString());
    EXPECT_EQ(GetPageFileUsagePercent(), named);
    ASSERT_TRUE(GetMemoryStatus(status));
    EXPECT_NE(status.ullTotalPageFile, 1000ULL * 1024);
}
} // namespace
