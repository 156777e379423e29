// Runs the real program as a scheduler would: a home of its own with a
// working folder, no display and no platform chosen. A run that does not end
// by itself within a minute is killed and reported as not finished; a test
// that acts on a running program starts it and waits for its end itself.
#pragma once

#include "tests/support/SpawnedProcess.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace testsupport
{

struct UnattendedResult
{
    bool finished = false;
    // The program ended by returning, not by a signal.
    bool exitedNormally = false;
    int exitCode = -1;
    QByteArray standardError;
};

inline QString UnattendedProgramFolder()
{
    return QString::fromLocal8Bit(qgetenv("OV_PROGRAM_DIR"));
}

inline QString MakeUnattendedHome(const QString& prefix)
{
    const QString home = MakeTempFolder(prefix);
    for (const char* sub : {"config", "data", "runtime", "work"})
        QDir().mkpath(home + '/' + sub);
    QFile::setPermissions(home + "/runtime",
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return home;
}

// This process's environment with home as the user's home and the places
// under it where the program keeps its settings, data and runtime files.
inline QProcessEnvironment HomeEnvironment(const QString& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home);
    env.insert("XDG_CONFIG_HOME", home + "/config");
    env.insert("XDG_DATA_HOME", home + "/data");
    env.insert("XDG_RUNTIME_DIR", home + "/runtime");
    return env;
}

// Starts the program without waiting for its end; false when it did not start.
// A launcher, when given, is started in its place with the program's path
// and arguments after its own name.
inline bool StartUnattended(SpawnedProcess& program, const QString& home,
                            const QStringList& arguments, const QString& launcher = QString())
{
    QProcessEnvironment env = HomeEnvironment(home);
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    program.SetEnvironment(env);
    program.SetWorkingFolder(home + "/work");
    const QString path = UnattendedProgramFolder() + "/OVADO61";
    if (!launcher.isEmpty())
        return program.Start(launcher, QStringList{path} + arguments);
    return program.Start(path, arguments);
}

// Waits for a started program's end; one still running after milliseconds
// is killed and reported as not finished.
inline UnattendedResult FinishUnattended(SpawnedProcess& program, int milliseconds)
{
    UnattendedResult result;
    result.finished = program.WaitForFinished(milliseconds);
    if (!result.finished)
    {
        program.Kill();
        program.WaitForFinished(5000);
    }
    result.exitedNormally = program.ExitedNormally();
    result.exitCode = program.ExitCode();
    result.standardError = program.ReadAllStandardError();
    return result;
}

inline UnattendedResult RunUnattended(const QString& home, const QStringList& arguments,
                                      const QString& launcher = QString())
{
    SpawnedProcess program;
    if (!StartUnattended(program, home, arguments, launcher))
        return UnattendedResult{};
    return FinishUnattended(program, 60000);
}

inline QByteArray ReadWholeFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void WriteWholeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// Settings that turn autocommit off for new connections, as Tools > Options
// > New Connections does; in a home made by MakeUnattendedHome.
inline void WriteAutocommitOffSettings(const QString& home)
{
    ASSERT_TRUE(QDir().mkpath(home + "/config/Velkora"));
    WriteWholeFile(home + "/config/Velkora/registry.reg",
                   "Windows Registry Editor Version 5.00\r\n\r\n"
                   "[HKEY_CURRENT_USER\\Software\\Velkora\\Orvane (using ADO) 6.1\\Options\\New "
                   "Connections\\Transactions]\r\n\"Auto Commit\"=dword:00000000\r\n");
}

} // namespace testsupport
