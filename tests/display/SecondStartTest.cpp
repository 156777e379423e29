// A second start of the program naming a file opens the file in the
// program already running, also when that one was started with switches (a
// connection and a file to open, as scripts/run starts it): the second
// start hands the file over and ends at once, and the running program shows
// the file. Both are the real program on the lane's X server, in a home of
// their own.
#include "tests/display/XSession.h"
#include "tests/support/ExecuteTestSupport.h"
#include "tests/support/SpawnedProcess.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/UnattendedRun.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>

namespace displaytest
{
namespace
{
bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

TEST(SecondStartTest, AFileNamedBySecondStartOpensInAFirstStartedWithSwitches)
{
    const QString folder = QString::fromLocal8Bit(qgetenv("OV_PROGRAM_DIR"));
    ASSERT_FALSE(folder.isEmpty()) << "OV_PROGRAM_DIR is not set";
    XSession x;
    ASSERT_TRUE(x.IsOpen()) << "no X server here: the lane runs under tests/scripts/display-lane";
    testsupport::ExecuteOdbcFixture source(QStringLiteral("OvSecondStart"),
                                           {QStringLiteral("create table t(n integer)")});
    ASSERT_TRUE(source.IsReady()) << source.ErrorText().toStdString();

    const QString home = testsupport::MakeTempFolder("secondstart");
    for (const char* sub : {"config", "data", "runtime"})
        ASSERT_TRUE(QDir().mkpath(home + '/' + sub));
    QFile::setPermissions(home + "/runtime",
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString first = home + "/first.sql";
    const QString second = home + "/handed-over.sql";
    ASSERT_TRUE(WriteFile(first, "select 1"));
    ASSERT_TRUE(WriteFile(second, "select 2"));

    testsupport::SpawnedProcess running;
    running.SetEnvironment(testsupport::HomeEnvironment(home));
    running.SetMergedChannels(true);
    ASSERT_TRUE(running.Start(folder + "/OVADO61", {"-c", "DSN=OvSecondStart", "-f", first}));
    // The first start's window names its file once the file is open.
    ASSERT_TRUE(WaitUntil(
        [&] { return x.WindowName(x.ActiveWindow()).contains(QStringLiteral("first.sql")); }))
        << "the first start did not show its file; active: "
        << x.WindowName(x.ActiveWindow()).toStdString() << "\n"
        << running.ReadAll().toStdString();

    testsupport::SpawnedProcess later;
    later.SetEnvironment(testsupport::HomeEnvironment(home));
    later.SetMergedChannels(true);
    ASSERT_TRUE(later.Start(folder + "/OVADO61", {second}));
    // This process keeps answering X while it waits: it may own the primary
    // selection from an earlier test, which the running program asks for.
    const bool bHandedOver = WaitUntil([&] { return later.WaitForFinished(20); }, 60000);
    if (!bHandedOver)
        later.Kill();
    EXPECT_TRUE(bHandedOver) << "the second start runs a program of its own";
    if (bHandedOver)
    {
        EXPECT_TRUE(later.ExitedNormally());
        EXPECT_EQ(later.ExitCode(), 0);
        EXPECT_TRUE(WaitUntil(
            [&]
            { return x.WindowName(x.ActiveWindow()).contains(QStringLiteral("handed-over.sql")); }))
            << "the running program does not show the file; active: "
            << x.WindowName(x.ActiveWindow()).toStdString();
    }
    running.Kill();
    EXPECT_TRUE(running.WaitForFinished(15000));
}

} // namespace
} // namespace displaytest
