// The hand-over of a later start's open request to the running program: the
// socket server and client in process, and the real program started a
// second time with a file name handing it to a running instance.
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
#include <QLocalServer>
#include <QScopeGuard>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
// Runs the event loop until the condition holds or the time is up.
bool PumpUntil(const std::function<bool()>& condition, int milliseconds)
{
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

// A client on a thread of its own, so the server's loop can answer it here.
bool SendFromThread(const QString& command, const QString& path, QString& error)
{
    std::atomic<bool> done{false};
    bool sent = false;
    std::thread client(
        [&]
        {
            sent = CSingleInstance::SendToRunningInstance(command, 3000, error, path);
            done = true;
        });
    PumpUntil([&] { return done.load(); }, 5000);
    client.join();
    return sent;
}

// A socket file nobody listens on, as an instance that crashed leaves it.
bool MakeDeadSocket(const QString& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    std::strncpy(address.sun_path, name.constData(), sizeof(address.sun_path) - 1);
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return bound;
}
} // namespace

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
    const bool hadWayland = qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
    const bool hadX11 = qEnvironmentVariableIsSet("DISPLAY");
    const auto restore = qScopeGuard(
        [&]
        {
            hadWayland ? qputenv("WAYLAND_DISPLAY", wayland) : qunsetenv("WAYLAND_DISPLAY");
            hadX11 ? qputenv("DISPLAY", x11) : qunsetenv("DISPLAY");
        });
    qunsetenv("WAYLAND_DISPLAY");
    qputenv("DISPLAY", ":0");
    const QString first = CSingleInstance::DefaultSocketPath();
    EXPECT_EQ(QFileInfo(first).fileName(),
              QStringLiteral("ovado61-%1-").arg(::getuid()) + QStringLiteral("%3A0"));
    EXPECT_EQ(QFileInfo(first).absolutePath(), qEnvironmentVariable("XDG_RUNTIME_DIR"));
    qputenv("DISPLAY", ":1");
    EXPECT_NE(CSingleInstance::DefaultSocketPath(), first);
    qputenv("DISPLAY", ":0.1");
    EXPECT_EQ(CSingleInstance::DefaultSocketPath(), first);

    struct Case
    {
        const char* wayland;
        const char* x11;
        const char* key;
    };
    const Case cases[] = {
        {"", ":0", "%3A0"},
        {"", ":0.0", "%3A0"},
        {"", "localhost:10.0", "localhost%3A10"},
        {"", "host.example:2", "host.example%3A2"},
        {"wayland-0", ":0", "wayland-0"},
        {"wayland-1", "", "wayland-1"},
        {"", "", "none"},
        {"", "a_b:0", "a_b%3A0"},
        {"", "a%3Ab:0", "a%253Ab%3A0"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.wayland) + " / " + c.x11);
        EXPECT_EQ(
            CSingleInstance::DisplayKey(QString::fromUtf8(c.wayland), QString::fromUtf8(c.x11)),
            QString::fromUtf8(c.key));
    }
    const QString longPath = QStringLiteral("/run/user/1000/") + QString(80, u'w');
    const QString hashed = CSingleInstance::DisplayKey(longPath, QString());
    EXPECT_EQ(hashed.size(), 32);
    EXPECT_NE(hashed, CSingleInstance::DisplayKey(longPath + u'x', QString()));
}

TEST(SingleInstance, RequestIsAcknowledgedThenHandedToTheHandler)
{
    const QString path = testsupport::MakeTempFolder("sock") + QStringLiteral("/s");
    QStringList received;
    CSingleInstance server([&](const QString& command) { received << command; });
    QString error;
    ASSERT_TRUE(server.Listen(error, path)) << error.toStdString();

    struct stat info
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    const QString command = CSingleInstance::MakeOpenCommand(QStringLiteral("/tmp/ä b.sql"));
    EXPECT_EQ(command, QStringLiteral("[open(\"/tmp/ä b.sql\")]"));
    ASSERT_TRUE(SendFromThread(command, path, error)) << error.toStdString();
    ASSERT_TRUE(PumpUntil([&] { return !received.isEmpty(); }, 2000));
    EXPECT_EQ(received, QStringList{command});
}

// What a raw client at path gets back after sending `pieces` (and nothing
// more): the answer byte, 0 when the server closed the connection without
// one, 'T' when no answer came within a generous bound.
char AnswerTo(const QString& path, const QList<QByteArray>& pieces,
              const std::function<void()>& betweenPieces)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    const auto closeFd = qScopeGuard([fd] { ::close(fd); });
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    std::strncpy(address.sun_path, name.constData(), sizeof(address.sun_path) - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
        return 0;
    for (qsizetype i = 0; i < pieces.size(); ++i)
    {
        if (i > 0)
            betweenPieces();
        if (::send(fd, pieces[i].constData(), size_t(pieces[i].size()), MSG_NOSIGNAL) !=
            ssize_t(pieces[i].size()))
            return 0;
    }
    timeval wait{30, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait));
    char answer = 0;
    const ssize_t count = ::recv(fd, &answer, 1, 0);
    if (count == 1)
        return answer;
    return count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) ? 'T' : 0;
}

// A request may come in pieces; one longer than a request can be, with no
// line end, is dropped unanswered and the server goes on hearing others.
TEST(SingleInstance, ARequestInPiecesIsHeardWholeAndAnOverlongOneIsDropped)
{
    const QString path = testsupport::MakeTempFolder("pieces") + QStringLiteral("/s");
    QStringList received;
    CSingleInstance server([&](const QString& command) { received << command; });
    QString error;
    ASSERT_TRUE(server.Listen(error, path)) << error.toStdString();

    std::atomic<int> stage{0};
    std::atomic<char> answer{0};
    std::thread client(
        [&]
        {
            answer = AnswerTo(path, {"[open(\"/first ", "half.sql\")]\n"},
                              [&]
                              {
                                  // The server sees the first piece alone.
                                  stage = 1;
                                  while (stage.load() != 2)
                                      std::this_thread::yield();
                              });
            stage = 3;
        });
    ASSERT_TRUE(PumpUntil([&] { return stage.load() == 1; }, 10000));
    QApplication::processEvents(QEventLoop::AllEvents, 50);
    stage = 2;
    ASSERT_TRUE(PumpUntil([&] { return stage.load() == 3 && !received.isEmpty(); }, 10000));
    client.join();
    EXPECT_EQ(answer.load(), 'A');
    EXPECT_EQ(received, QStringList{QStringLiteral("[open(\"/first half.sql\")]")});

    std::atomic<bool> done{false};
    std::thread overlong(
        [&]
        {
            // 64 KiB and more without a line end.
            answer = AnswerTo(path, {QByteArray(64 * 1024 + 100, 'x')}, [] {});
            done = true;
        });
    ASSERT_TRUE(PumpUntil([&] { return done.load(); }, 40000));
    overlong.join();
    EXPECT_EQ(answer.load(), 0) << "the connection was not closed";

    ASSERT_TRUE(SendFromThread(QStringLiteral("[open(\"/x.sql\")]"), path, error))
        << error.toStdString();
    ASSERT_TRUE(PumpUntil([&] { return received.size() == 2; }, 2000));
    EXPECT_EQ(received.last(), QStringLiteral("[open(\"/x.sql\")]"));
}

TEST(SingleInstance, NothingListeningIsAFailureForTheSender)
{
    const QString path = testsupport::MakeTempFolder("nosock") + QStringLiteral("/s");
    QString error;
    EXPECT_FALSE(
        CSingleInstance::SendToRunningInstance(QStringLiteral("[open(\"/x\")]"), 500, error, path));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(CSingleInstance::SendToRunningInstance(QStringLiteral("a\nb"), 500, error, path));
}

TEST(SingleInstance, ALeftoverSocketIsReplacedAndALiveOneIsNot)
{
    const QString path = testsupport::MakeTempFolder("stale") + QStringLiteral("/s");
    ASSERT_TRUE(MakeDeadSocket(path));
    ASSERT_TRUE(QFileInfo::exists(path));

    QStringList received;
    CSingleInstance first([&](const QString& command) { received << command; });
    QString error;
    ASSERT_TRUE(first.Listen(error, path)) << error.toStdString();

    CSingleInstance second([](const QString&) {});
    EXPECT_FALSE(second.Listen(error, path));
    EXPECT_FALSE(error.isEmpty());

    // The first still hears requests.
    ASSERT_TRUE(SendFromThread(QStringLiteral("[open(\"/x.sql\")]"), path, error))
        << error.toStdString();
    EXPECT_TRUE(PumpUntil([&] { return received.size() == 1; }, 2000));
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
    ASSERT_NE(frame->CreateQueryWindow(QString(), QString(), QString(), TRUE), nullptr);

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
    second.SetWorkingFolder(QFileInfo(file).absolutePath());
    ASSERT_TRUE(
        second.Start(programFolder + QStringLiteral("/OVADO61"), {QStringLiteral("handed.sql")}));
    ASSERT_TRUE(PumpUntil([&] { return !second.IsRunning(); }, 15000))
        << second.ReadAll().toStdString();
    EXPECT_TRUE(second.ExitedNormally());
    EXPECT_EQ(second.ExitCode(), 0) << second.ReadAll().toStdString();

    ASSERT_TRUE(PumpUntil([&] { return frame->m_queryWindows.size() == 2; }, 5000));
    CChildFrame* window = frame->m_queryWindows.back();
    ASSERT_NE(window->GetActiveDocument(), nullptr);
    EXPECT_EQ(window->GetActiveDocument()->GetPathName(), file);
    delete frame;
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
