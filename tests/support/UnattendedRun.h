// Runs the real program as a scheduler would: a home of its own with a
// working folder, no display and no platform chosen. A run that does not end
// by itself within a minute is killed and reported as not finished.
#pragma once

#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace testsupport
{

struct UnattendedResult
{
    bool finished = false;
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

inline UnattendedResult RunUnattended(const QString& home, const QStringList& arguments)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home);
    env.insert("XDG_CONFIG_HOME", home + "/config");
    env.insert("XDG_DATA_HOME", home + "/data");
    env.insert("XDG_RUNTIME_DIR", home + "/runtime");
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    QProcess program;
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(home + "/work");
    program.start(UnattendedProgramFolder() + "/OVADO61", arguments);
    UnattendedResult result;
    if (!program.waitForStarted(10000))
        return result;
    result.finished = program.waitForFinished(60000);
    if (!result.finished)
    {
        program.kill();
        program.waitForFinished(5000);
    }
    result.exitCode = program.exitCode();
    result.standardError = program.readAllStandardError();
    return result;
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

} // namespace testsupport
