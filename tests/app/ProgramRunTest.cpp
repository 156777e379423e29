// Starts the real program offscreen in a home of its own and ends it as a
// session end would, checking that start-up reached the main window and
// that exit wrote the settings.
#include "app/SingleInstance.h"
#include "platform/shell/InstanceSocket.h"
#include "tests/support/SpawnedProcess.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/UnattendedRun.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QThread>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{
QString ProgramFolder()
{
    return QString::fromLocal8Bit(qgetenv("OV_PROGRAM_DIR"));
}

QProcessEnvironment EnvironmentIn(const QString& home)
{
    QProcessEnvironment env = testsupport::HomeEnvironment(home);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    return env;
}

bool WaitFor(const std::function<bool()>& condition, int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition())
    {
        if (timer.elapsed() > milliseconds)
            return false;
        QThread::msleep(20);
    }
    return true;
}

// A home for one run of the program: its settings, data and runtime
// folders, the runtime one private as the desktop makes it.
QString MakeProgramHome()
{
    const QString home = testsupport::MakeTempFolder("programhome");
    for (const char* sub : {"config", "data", "runtime"})
        QDir().mkpath(home + '/' + sub);
    QFile::setPermissions(home + "/runtime",
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return home;
}

// Whether the program started in home has made its main window: it listens
// for a later start's requests (its socket in the runtime folder) only once
// the window is there.
bool MainWindowMade(const QString& home)
{
    return !QDir(home + "/runtime")
                .entryList({QStringLiteral("ovado61-*")}, QDir::System | QDir::NoDotAndDotDot)
                .isEmpty();
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

TEST(ProgramRun, StartsToItsMainWindowAndExitsCleanlyWritingItsSettings)
{
    ASSERT_FALSE(ProgramFolder().isEmpty()) << "OV_PROGRAM_DIR is not set";
    const QString home = MakeProgramHome();

    testsupport::SpawnedProcess program;
    program.SetEnvironment(EnvironmentIn(home));
    program.SetMergedChannels(true);
    ASSERT_TRUE(program.Start(ProgramFolder() + "/OVADO61", {}));

    // The state file is made while starting, the registry key before it.
    const QString stateFile = home + "/data/Velkora/OVADO61/aoefs.dat";
    const QString registry = home + "/config/Velkora/registry.reg";
    ASSERT_TRUE(WaitFor([&] { return QFile::exists(stateFile); }, 15000))
        << program.ReadAll().toStdString();
    // The window's placement is saved only once there is a window.
    ASSERT_TRUE(WaitFor([&] { return MainWindowMade(home); }, 60000))
        << program.ReadAll().toStdString();
    ASSERT_TRUE(program.IsRunning());

    ::kill(static_cast<pid_t>(program.ProcessId()), SIGTERM);
    ASSERT_TRUE(program.WaitForFinished(15000));
    EXPECT_TRUE(program.ExitedNormally()) << program.ReadAll().toStdString();
    EXPECT_EQ(program.ExitCode(), 0);

    const QByteArray settings = ReadAll(registry);
    EXPECT_TRUE(settings.contains(
        "[HKEY_CURRENT_USER\\Software\\Velkora\\Orvane (using ADO) 6.1\\Settings]"))
        << settings.toStdString();
    EXPECT_TRUE(settings.contains("\"WindowPos\"=\"")) << settings.toStdString();
    // A first start makes both companion components creatable: nothing else
    // registers them.
    for (const char* progId : {"DRVINFO61.ODBCDriverInfo61", "PRVTYPES61.ProviderTypes61"})
        EXPECT_TRUE(settings.contains(QByteArray("\\Classes\\") + progId + "\\CLSID]"))
            << progId << "\n"
            << settings.toStdString();
}

// A write to a peer that has hung up (libpq sends a cancel request without
// asking the system not to signal, and a server or pooler may have closed
// that connection already) raises SIGPIPE in the writing thread. The
// program ignores it from its first moment: it goes on with its windows and
// still ends cleanly when asked.
TEST(ProgramRun, ABrokenPipeDoesNotEndTheProgram)
{
    ASSERT_FALSE(ProgramFolder().isEmpty()) << "OV_PROGRAM_DIR is not set";
    const QString home = MakeProgramHome();
    testsupport::SpawnedProcess program;
    program.SetEnvironment(EnvironmentIn(home));
    program.SetMergedChannels(true);
    ASSERT_TRUE(program.Start(ProgramFolder() + "/OVADO61", {}));
    ASSERT_TRUE(WaitFor([&] { return MainWindowMade(home); }, 60000))
        << program.ReadAll().toStdString();
    const pid_t pid = static_cast<pid_t>(program.ProcessId());
    // Every thread's own, the ones a driver makes included: the kernel
    // raises it in the thread that wrote.
    const QStringList threads =
        QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_FALSE(threads.isEmpty());
    for (const QString& thread : threads)
        ::syscall(SYS_tgkill, pid, thread.toInt(), SIGPIPE);
    // Asked to end after those: ended by SIGPIPE, it would not have ended
    // normally.
    ::kill(pid, SIGTERM);
    ASSERT_TRUE(program.WaitForFinished(15000));
    EXPECT_TRUE(program.ExitedNormally()) << program.ReadAll().toStdString();
    EXPECT_EQ(program.ExitCode(), 0);
}

// A termination signal that comes while a start-up message about a damaged
// file is shown closes the message and ends the program cleanly, the damaged
// file kept aside and the state file written.
TEST(ProgramRun, ASignalDuringAStartUpMessageEndsTheProgramCleanly)
{
    ASSERT_FALSE(ProgramFolder().isEmpty()) << "OV_PROGRAM_DIR is not set";
    struct Case
    {
        const char* damaged; // under the home folder
        QByteArray bytes;
    };
    const Case cases[] = {
        {"config/Velkora/registry.reg", "this is no registry file\n[unclosed\n"},
        {"data/Velkora/OVADO61/aoefs.dat", QByteArray("k|v\n\0\xff\n", 8)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.damaged);
        const QString home = MakeProgramHome();
        for (const char* sub : {"config/Velkora", "data/Velkora/OVADO61"})
            QDir().mkpath(home + '/' + sub);
        const QString damaged = home + '/' + c.damaged;
        {
            QFile file(damaged);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_EQ(file.write(c.bytes), c.bytes.size());
        }
        const QString folder = QFileInfo(damaged).path();
        const auto keptAside = [&] {
            return QDir(folder).entryList({QFileInfo(damaged).fileName() + ".damaged-*"},
                                          QDir::Files);
        };

        testsupport::SpawnedProcess program;
        program.SetEnvironment(EnvironmentIn(home));
        program.SetMergedChannels(true);
        ASSERT_TRUE(program.Start(ProgramFolder() + "/OVADO61", {}));
        // The file is kept aside just before the message tells of it.
        // A signal that comes before the message is shown is kept until an
        // event loop (the message's own) takes it up; either way start-up
        // must end cleanly.
        ASSERT_TRUE(WaitFor([&] { return !keptAside().isEmpty(); }, 15000))
            << program.ReadAll().toStdString();
        ASSERT_TRUE(program.IsRunning()) << program.ReadAll().toStdString();

        ::kill(static_cast<pid_t>(program.ProcessId()), SIGTERM);
        // A start that does not end on its own would hang here for good.
        const bool finished = program.WaitForFinished(15000);
        if (!finished)
            program.Kill();
        ASSERT_TRUE(finished) << program.ReadAll().toStdString();
        EXPECT_TRUE(program.ExitedNormally()) << program.ReadAll().toStdString();
        EXPECT_EQ(program.ExitCode(), 0);

        const QStringList kept = keptAside();
        ASSERT_EQ(kept.size(), 1);
        EXPECT_EQ(ReadAll(folder + '/' + kept[0]), c.bytes);
        EXPECT_TRUE(QFile::exists(home + "/data/Velkora/OVADO61/aoefs.dat"));
        EXPECT_NE(ReadAll(damaged), c.bytes);
    }
}

// The program's data folder holds the state file and is private to the user.
TEST(ProgramRun, TheDataFolderIsCreatedPrivateToTheUser)
{
    ASSERT_FALSE(ProgramFolder().isEmpty()) << "OV_PROGRAM_DIR is not set";
    const QString home = MakeProgramHome();

    testsupport::SpawnedProcess program;
    program.SetEnvironment(EnvironmentIn(home));
    program.SetMergedChannels(true);
    ASSERT_TRUE(program.Start(ProgramFolder() + "/OVADO61", {}));
    const QString stateFile = home + "/data/Velkora/OVADO61/aoefs.dat";
    ASSERT_TRUE(WaitFor([&] { return QFile::exists(stateFile); }, 15000))
        << program.ReadAll().toStdString();
    ::kill(static_cast<pid_t>(program.ProcessId()), SIGTERM);
    ASSERT_TRUE(program.WaitForFinished(15000));

    const auto privateFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                               QFile::ReadUser | QFile::WriteUser | QFile::ExeUser;
    EXPECT_EQ(QFile::permissions(home + "/data/Velkora"), privateFolder);
    EXPECT_EQ(QFile::permissions(home + "/data/Velkora/OVADO61"), privateFolder);
}

// Under a file-size limit the state file cannot be rewritten at exit: the
// write fails like a full disk, the old file stays as it was, and the program
// still ends normally instead of being killed by SIGXFSZ.
TEST(ProgramRun, AFileSizeLimitLeavesTheOldStateFileAndEndsNormally)
{
    ASSERT_FALSE(ProgramFolder().isEmpty()) << "OV_PROGRAM_DIR is not set";
    const QString home = MakeProgramHome();
    QDir().mkpath(home + "/data/Velkora/OVADO61");
    // 64 KiB of entries against a limit of 16 KiB per file.
    constexpr rlim_t kLimit = 16 * 1024;
    const QString stateFile = home + "/data/Velkora/OVADO61/aoefs.dat";
    QByteArray entries;
    for (int i = 0; entries.size() < 64 * 1024; ++i)
        entries += "key" + QByteArray::number(i) + "|" + QByteArray(60, 'v') + "\n";
    {
        QFile file(stateFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(entries), entries.size());
    }

    testsupport::SpawnedProcess program;
    program.SetEnvironment(EnvironmentIn(home));
    program.SetMergedChannels(true);
    program.SetFileSizeLimit(kLimit);
    ASSERT_TRUE(program.Start(ProgramFolder() + "/OVADO61", {}));
    ASSERT_TRUE(
        WaitFor([&] { return QFile::exists(home + "/config/Velkora/registry.reg"); }, 15000))
        << program.ReadAll().toStdString();
    // Ended from its running window, as a session that logs out ends it.
    ASSERT_TRUE(WaitFor([&] { return MainWindowMade(home); }, 60000))
        << program.ReadAll().toStdString();

    ::kill(static_cast<pid_t>(program.ProcessId()), SIGTERM);
    const bool finished = program.WaitForFinished(15000);
    if (!finished)
        program.Kill();
    ASSERT_TRUE(finished) << program.ReadAll().toStdString();
    EXPECT_TRUE(program.ExitedNormally()) << program.ReadAll().toStdString();
    EXPECT_EQ(ReadAll(stateFile), entries);
    EXPECT_EQ(QDir(home + "/data/Velkora/OVADO61").entryList(QDir::Files | QDir::Hidden),
              QStringList{"aoefs.dat"});
}

// A start that waits outside any event loop (here: handing a file to a
// "running instance" that never answers) keeps a termination signal and
// honours it once it can, ending normally; a second signal while the first
// still waits ends the program at once by that signal, so a hung start never
// needs SIGKILL.
TEST(ProgramRun, ASignalDuringAHungStartIsKeptAndASecondOneEndsAtOnce)
{
    ASSERT_FALSE(ProgramFolder().isEmpty()) << "OV_PROGRAM_DIR is not set";
    for (const int count : {1, 2})
    {
        SCOPED_TRACE(count);
        const QString home = MakeProgramHome();
        // Listens, so the program connects and sends, but never answers.
        QLocalServer silent;
        const QProcessEnvironment environment = EnvironmentIn(home);
        ASSERT_TRUE(silent.listen(
            home + "/runtime/ovado61-" + QString::number(::getuid()) + u'-' +
            shell::DisplayKey(environment.value("WAYLAND_DISPLAY"), environment.value("DISPLAY"))));
        const QString sqlFile = home + "/q.sql";
        {
            QFile file(sqlFile);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }

        testsupport::SpawnedProcess program;
        program.SetEnvironment(environment);
        program.SetMergedChannels(true);
        ASSERT_TRUE(program.Start(ProgramFolder() + "/OVADO61", {sqlFile}));
        // The hand-over is under way once the program has connected.
        ASSERT_TRUE(silent.waitForNewConnection(10000));
        for (int i = 0; i < count; ++i)
        {
            ::kill(static_cast<pid_t>(program.ProcessId()), SIGTERM);
            QThread::msleep(100);
        }
        const bool finished = program.WaitForFinished(30000);
        if (!finished)
            program.Kill();
        ASSERT_TRUE(finished) << program.ReadAll().toStdString();
        if (count == 1)
        {
            EXPECT_TRUE(program.ExitedNormally()) << program.ReadAll().toStdString();
            EXPECT_EQ(program.ExitCode(), 0);
            EXPECT_TRUE(QFile::exists(home + "/data/Velkora/OVADO61/aoefs.dat"));
        }
        else
        {
            EXPECT_FALSE(program.ExitedNormally());
        }
    }
}

// A start in a home that an earlier run left behind reads its settings and
// changes none of them, so the settings file is neither rewritten nor
// replaced: same bytes, same inode, same modification time.
TEST(ProgramRun, AStartThatChangesNoSettingLeavesTheSettingsFileUntouched)
{
    ASSERT_FALSE(ProgramFolder().isEmpty()) << "OV_PROGRAM_DIR is not set";
    const QString home = MakeProgramHome();
    const QString registry = home + "/config/Velkora/registry.reg";
    {
        testsupport::SpawnedProcess first;
        first.SetEnvironment(EnvironmentIn(home));
        first.SetMergedChannels(true);
        ASSERT_TRUE(first.Start(ProgramFolder() + "/OVADO61", {}));
        ASSERT_TRUE(WaitFor([&] { return MainWindowMade(home); }, 60000))
            << first.ReadAll().toStdString();
        ::kill(static_cast<pid_t>(first.ProcessId()), SIGTERM);
        ASSERT_TRUE(first.WaitForFinished(15000));
        ASSERT_TRUE(first.ExitedNormally()) << first.ReadAll().toStdString();
    }
    const QByteArray before = ReadAll(registry);
    ASSERT_FALSE(before.isEmpty());
    struct stat beforeInfo
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(registry).constData(), &beforeInfo), 0);

    testsupport::SpawnedProcess program;
    program.SetEnvironment(EnvironmentIn(home));
    program.SetMergedChannels(true);
    ASSERT_TRUE(program.Start(ProgramFolder() + "/OVADO61", {}));
    ASSERT_TRUE(WaitFor([&] { return MainWindowMade(home); }, 60000))
        << program.ReadAll().toStdString();
    // The answer comes from the program's event loop, so the start is over
    // and anything it meant to save at the end of its turns has been saved.
    const QStringList sockets =
        QDir(home + "/runtime")
            .entryList({QStringLiteral("ovado61-*")}, QDir::System | QDir::NoDotAndDotDot);
    ASSERT_EQ(sockets.size(), 1);
    QString error;
    ASSERT_TRUE(CSingleInstance::SendToRunningInstance(QStringLiteral("[ping]"), 30000, error,
                                                       home + "/runtime/" + sockets.first()))
        << error.toStdString();
    // Not SIGTERM: ending as a user does writes the window's placement.
    program.Kill();
    ASSERT_TRUE(program.WaitForFinished(15000));

    EXPECT_EQ(ReadAll(registry), before);
    struct stat afterInfo
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(registry).constData(), &afterInfo), 0);
    EXPECT_EQ(afterInfo.st_ino, beforeInfo.st_ino);
    EXPECT_EQ(afterInfo.st_mtim.tv_sec, beforeInfo.st_mtim.tv_sec);
    EXPECT_EQ(afterInfo.st_mtim.tv_nsec, beforeInfo.st_mtim.tv_nsec);
}
