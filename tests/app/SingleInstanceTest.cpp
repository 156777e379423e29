// The hand-over of a later start's open request to the running program: the
// program's command line and open command, its socket's name, and the real
// program started a second time with a file name handing it to a running
// instance.
#include "app/SingleInstance.h"
#include "app/MainApp.h"
#include "app/MainFrame.h"
#include "platform/registry/Profile.h"
#include "platform/ui/DocTemplate.h"
#include "platform/ui/Document.h"
#include "querywindow/ChildFrame.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include "tests/support/SpawnedProcess.h"
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Runs the event loop until the condition holds or the time is up.
bool PumpUntil(const std::function<bool()>& condition, int milliseconds)
{
    // The condition is tested before the clock, so one that already holds answers true without a
    // turn of the loop, even with a limit of 0. The time is looked at between turns only, so a
    // slow event handler can overrun the limit.
    QElapsedTimer timer;
    timer.start();
    while (!condition())
    {
        if (timer.elapsed() > milliseconds)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}
} // namespace

// The first argument is the program itself and does not count. A relative name is completed with
// the current folder, so "q.sql" becomes cwd + "/q.sql". An option or a second name gives an empty
// string, which is why "-c" with "DSN=x" does not pass for a file.
TEST(SingleInstance, LoneFileArgumentIsTheOnlyPlainArgument)
{
    const QString cwd = QDir::currentPath();
    const struct
    {
        QStringList arguments;
        QString expected;
    } cases[] = {
        {{"OVADO61", "/data/q.sql"}, "/data/q.sql"},
        {{"OVADO61", "q.sql"}, cwd + "/q.sql"},
        {{"OVADO61"}, ""},
        {{"OVADO61", "-f"}, ""},
        {{"OVADO61", "a.sql", "b.sql"}, ""},
        {{"OVADO61", "-c", "DSN=x"}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CSingleInstance::LoneFileArgument(c.arguments), c.expected)
            << c.arguments.join(' ').toStdString();
}

// The two checks are separate: a command whose closing quote is missing is still an open command
// but does not parse. The path ends at the first quote after the opening one, so /a"b gives /a,
// and an empty path between the quotes parses.
TEST(SingleInstance, OpenCommandGivesTheTextBetweenItsQuotes)
{
    const struct
    {
        QString command;
        bool isOpen;
        bool parsed;
        QString path;
    } cases[] = {
        {"[open(\"/data/q.sql\")]", true, true, "/data/q.sql"},
        {"[open(\"/data/ä b;c.sql\")]", true, true, "/data/ä b;c.sql"},
        {"[open(\"\")]", true, true, ""},
        {"[open(\"/a\"b\")]", true, true, "/a"},
        {"[open(\"/data/q.sql", true, false, ""},
        {"[open(/data/q.sql)]", false, false, ""},
        {"[print(\"/data/q.sql\")]", false, false, ""},
        {"", false, false, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.command.toStdString());
        // The path starts with a text so that the failing cases show that parsing empties it
        // instead of leaving it as it was.
        QString path = QStringLiteral("left over");
        EXPECT_EQ(CSingleInstance::IsOpenCommand(c.command), c.isOpen);
        EXPECT_EQ(CSingleInstance::ParseOpenCommand(c.command, path), c.parsed);
        EXPECT_EQ(path, c.path);
    }
    QString path;
    ASSERT_TRUE(CSingleInstance::ParseOpenCommand(
        CSingleInstance::MakeOpenCommand(QStringLiteral("/tmp/x y.sql")), path));
    EXPECT_EQ(path, QStringLiteral("/tmp/x y.sql"));
}

TEST(SingleInstance, DefaultSocketIsPerUserAndDisplayInTheRuntimeFolder)
{
    const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
    const QByteArray x11 = qgetenv("DISPLAY");
    // qgetenv gives an empty value both for an unset and for an empty variable, so whether each
    // was set is kept apart for the restore.
    const bool hadWayland = qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
    const bool hadX11 = qEnvironmentVariableIsSet("DISPLAY");
    // The environment belongs to the whole process. The guard puts it back however the test ends,
    // so later tests and the programs they start see the real display.
    const auto restore = qScopeGuard(
        [&]
        {
            hadWayland ? qputenv("WAYLAND_DISPLAY", wayland) : qunsetenv("WAYLAND_DISPLAY");
            hadX11 ? qputenv("DISPLAY", x11) : qunsetenv("DISPLAY");
        });
    // With this variable gone, DISPLAY alone is left to tell the sessions apart in the checks
    // below.
    qunsetenv("WAYLAND_DISPLAY");
    qputenv("DISPLAY", ":0");
    const QString first = CSingleInstance::DefaultSocketPath();
    // The colon of ":0" is percent-encoded in the file name, so user 1000 gets
    // "ovado61-1000-%3A0". That part is appended after arg() has run, which keeps its "%3" out of
    // the pattern that arg() scans for place markers.
    EXPECT_EQ(QFileInfo(first).fileName(),
              QStringLiteral("ovado61-%1-").arg(::getuid()) + QStringLiteral("%3A0"));
    EXPECT_EQ(QFileInfo(first).absolutePath(), qEnvironmentVariable("XDG_RUNTIME_DIR"));
    qputenv("DISPLAY", ":1");
    EXPECT_NE(CSingleInstance::DefaultSocketPath(), first);
    // The part after the dot is the X11 screen number. It is left out of the name, so both screens
    // of one display reach the same instance.
    qputenv("DISPLAY", ":0.1");
    EXPECT_EQ(CSingleInstance::DefaultSocketPath(), first);
}

TEST(SingleInstance, SecondStartOfTheProgramHandsItsFileToTheRunningOne)
{
    const QString programFolder = qEnvironmentVariable("OV_PROGRAM_DIR");
    ASSERT_FALSE(programFolder.isEmpty()) << "OV_PROGRAM_DIR is not set";

    CMainApp app;
    SetRegistryKey("Velkora");
    SetProfileName(QString::fromLatin1(kProductTitle));
    app.m_pDocTemplate = CreateQueryDocTemplate();
    auto* frame = new CMainFrame();
    ASSERT_TRUE(frame->LoadFrame(res::IDR_MAINFRAME));
    app.m_pMainWnd = frame;
    frame->show();
    // One window is open before the hand-over, so a count of two later means that the file got a
    // window of its own.
    ASSERT_NE(frame->CreateQueryWindow(QString(), QString(), QString(), TRUE), nullptr);

    // The handler keeps a bare pointer to the frame, so no command may be delivered once the frame
    // is deleted.
    CSingleInstance server([frame](const QString& command) { frame->OnDDEExecute(command); });
    QString error;
    ASSERT_TRUE(server.Listen(error)) << error.toStdString();

    const QString file = testsupport::MakeTempFolder("second") + QStringLiteral("/handed.sql");
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("SELECT 42;");
    }
    testsupport::SpawnedProcess second;
    second.SetMergedChannels(true);
    // The file is passed by its bare name, while the window is expected to hold the full path. The
    // second process therefore has to complete the name with its own working folder, which differs
    // from that of this process.
    second.SetWorkingFolder(QFileInfo(file).absolutePath());
    ASSERT_TRUE(
        second.Start(programFolder + QStringLiteral("/OVADO61"), {QStringLiteral("handed.sql")}));
    ASSERT_TRUE(PumpUntil([&] { return !second.IsRunning(); }, 15000))
        << second.ReadAll().toStdString();
    EXPECT_TRUE(second.ExitedNormally());
    EXPECT_EQ(second.ExitCode(), 0) << second.ReadAll().toStdString();

    // The second program may end before its command has been carried out here, so the window is
    // waited for separately. The assertion also protects the access to the last window below.
    ASSERT_TRUE(PumpUntil([&] { return frame->m_queryWindows.size() == 2; }, 30000));
    CChildFrame* window = frame->m_queryWindows.back();
    ASSERT_NE(window->GetActiveDocument(), nullptr);
    EXPECT_EQ(window->GetActiveDocument()->GetPathName(), file);
    delete frame;
    // Deleting the frame can leave objects queued with deleteLater(). No event loop runs after
    // this, so the queue is emptied by hand while app still exists.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A named pipe handed to the running program is not opened (that would wait
// for its writer) and is not called missing: the message says what it is,
// and no window opens for it.
TEST(SingleInstance, ANamedPipeHandedOverIsToldForWhatItIs)
{
    const QString programFolder = qEnvironmentVariable("OV_PROGRAM_DIR");
    ASSERT_FALSE(programFolder.isEmpty()) << "OV_PROGRAM_DIR is not set";

    CMainApp app;
    SetRegistryKey("Velkora");
    SetProfileName(QString::fromLatin1(kProductTitle));
    app.m_pDocTemplate = CreateQueryDocTemplate();
    auto* frame = new CMainFrame();
    ASSERT_TRUE(frame->LoadFrame(res::IDR_MAINFRAME));
    app.m_pMainWnd = frame;
    frame->show();
    ASSERT_NE(frame->CreateQueryWindow(QString(), QString(), QString(), TRUE), nullptr);
    // Locals are destroyed in reverse order: the server declared below goes first, then this guard
    // deletes the frame its handler uses, and app goes last. Keep the guard above the server.
    const auto cleanup = qScopeGuard(
        [frame]
        {
            delete frame;
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        });

    CSingleInstance server([frame](const QString& command) { frame->OnDDEExecute(command); });
    QString error;
    ASSERT_TRUE(server.Listen(error)) << error.toStdString();

    const QString folder = testsupport::MakeTempFolder("handedpipe");
    const QString pipe = folder + QStringLiteral("/pipe.sql");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // The answer has to be in place before the second program starts: the message appears while
    // this process turns its event loop, where nobody could close it.
    testsupport::ScopedModalScript script({IDOK});
    testsupport::SpawnedProcess second;
    second.SetMergedChannels(true);
    second.SetWorkingFolder(folder);
    ASSERT_TRUE(
        second.Start(programFolder + QStringLiteral("/OVADO61"), {QStringLiteral("pipe.sql")}));
    ASSERT_TRUE(PumpUntil([&] { return !second.IsRunning(); }, 15000))
        << second.ReadAll().toStdString();
    // The message is waited for even after the second program has ended, since it is shown by this
    // process.
    ASSERT_TRUE(PumpUntil([&] { return !script.Requests().empty(); }, 30000));
    EXPECT_EQ(script.Requests()[0].text,
              "'" + pipe + "'\nCannot open file. The file is a named pipe, not a regular file.");
    EXPECT_EQ(frame->m_queryWindows.size(), 1u);
}
