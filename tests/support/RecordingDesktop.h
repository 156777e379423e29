// A private desktop for tests of what the program starts: its own XDG data
// folders whose only programs are a browser (web and mail addresses, HTML)
// and a text editor, both do-nothing scripts; a PATH holding only what a
// test puts there; and a launch seam that notes every program the program
// would start, with its arguments and working folder, instead of starting
// it. Header only; test main thread only; everything is restored when the
// object ends.
#pragma once

#include "platform/shell/Launch.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace testsupport
{

struct StartedProgram
{
    QString program;
    QStringList arguments;
    QString folder;
};

class RecordingDesktop
{
public:
    RecordingDesktop() : root(MakeTempFolder(QStringLiteral("desktop root")))
    {
        for (const char* sub : {"data/applications", "sysdata", "sysconfig", "bin"})
            QDir().mkpath(root + "/" + sub);
        // The system's MIME type database, without the system's programs.
        QFile::link(QStringLiteral("/usr/share/mime"), root + "/sysdata/mime");
        browser = WriteProgram(QStringLiteral("browser"));
        editor = WriteProgram(QStringLiteral("editor"));
        WriteEntry(QStringLiteral("ovtest-browser.desktop"), "\"" + browser + "\" %u",
                   QStringLiteral("x-scheme-handler/http;x-scheme-handler/https;"
                                  "x-scheme-handler/mailto;text/html;"));
        WriteEntry(QStringLiteral("ovtest-editor.desktop"), "\"" + editor + "\" %f",
                   QStringLiteral("text/plain;"));
        m_env.push_back(std::make_unique<ScopedEnv>("XDG_DATA_HOME", root + "/data"));
        m_env.push_back(std::make_unique<ScopedEnv>("XDG_DATA_DIRS", root + "/sysdata"));
        m_env.push_back(std::make_unique<ScopedEnv>("XDG_CONFIG_DIRS", root + "/sysconfig"));
        m_env.push_back(std::make_unique<ScopedEnv>("PATH", root + "/bin"));
        m_env.push_back(std::make_unique<ScopedEnv>("TERMINAL", root + "/no-terminal"));
        m_previous = shell::SetProgramStarter(
            [this](const QString& program, const QStringList& arguments, const QString& folder)
            {
                started.push_back({program, arguments, folder});
                return true;
            });
    }

    ~RecordingDesktop()
    {
        shell::SetProgramStarter(std::move(m_previous));
        m_env.clear();
    }

    RecordingDesktop(const RecordingDesktop&) = delete;
    RecordingDesktop& operator=(const RecordingDesktop&) = delete;

    // An executable do-nothing script named name in the PATH folder (or in
    // folder); answers its path.
    QString WriteProgram(const QString& name, const QString& folder = QString())
    {
        const QString path = (folder.isEmpty() ? root + "/bin" : folder) + "/" + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write("#!/bin/sh\nexit 0\n");
        file.close();
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    const QString root;
    QString browser;
    QString editor;
    std::vector<StartedProgram> started;

private:
    void WriteEntry(const QString& id, const QString& exec, const QString& types)
    {
        QFile file(root + "/data/applications/" + id);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(("[Desktop Entry]\nType=Application\nName=Test\nExec=" + exec +
                    "\nMimeType=" + types + "\n")
                       .toUtf8());
    }

    std::vector<std::unique_ptr<ScopedEnv>> m_env;
    shell::ProgramStarter m_previous;
};

} // namespace testsupport
