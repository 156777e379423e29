// The local socket a later start hands its request over to the running
// instance through: listener and client in process, framing, the peer's
// answer, a leftover socket, and the socket's per-display name.
#include "platform/shell/InstanceSocket.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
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
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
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
            sent = shell::SendRequest(path, command, 3000, error);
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

// The socket's name is per user and display: the display's key keeps
// displays apart and the screens of one X display together.
TEST(InstanceSocket, SocketNameIsPerUserAndDisplayInTheRuntimeFolder)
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
    const QString first = shell::PerDisplaySocketPath(QStringLiteral("prog"));
    EXPECT_EQ(QFileInfo(first).fileName(),
              QStringLiteral("prog-%1-").arg(::getuid()) + QStringLiteral("%3A0"));
    EXPECT_EQ(QFileInfo(first).absolutePath(), qEnvironmentVariable("XDG_RUNTIME_DIR"));
    qputenv("DISPLAY", ":1");
    EXPECT_NE(shell::PerDisplaySocketPath(QStringLiteral("prog")), first);
    qputenv("DISPLAY", ":0.1");
    EXPECT_EQ(shell::PerDisplaySocketPath(QStringLiteral("prog")), first);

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
        EXPECT_EQ(shell::DisplayKey(QString::fromUtf8(c.wayland), QString::fromUtf8(c.x11)),
                  QString::fromUtf8(c.key));
    }
    const QString longPath = QStringLiteral("/run/user/1000/") + QString(80, u'w');
    const QString hashed = shell::DisplayKey(longPath, QString());
    EXPECT_EQ(hashed.size(), 32);
    EXPECT_NE(hashed, shell::DisplayKey(longPath + u'x', QString()));
}

TEST(InstanceSocket, RequestIsAcknowledgedThenHandedToTheHandler)
{
    const QString path = testsupport::MakeTempFolder("sock") + QStringLiteral("/s");
    QStringList received;
    shell::RequestListener server([&](const QString& command) { received << command; });
    QString error;
    ASSERT_TRUE(server.Listen(path, error)) << error.toStdString();

    struct stat info
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    const QString command = QStringLiteral("[open(\"/tmp/ä b.sql\")]");
    ASSERT_TRUE(SendFromThread(command, path, error)) << error.toStdString();
    ASSERT_TRUE(PumpUntil([&] { return !received.isEmpty(); }, 30000));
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
TEST(InstanceSocket, ARequestInPiecesIsHeardWholeAndAnOverlongOneIsDropped)
{
    const QString path = testsupport::MakeTempFolder("pieces") + QStringLiteral("/s");
    QStringList received;
    shell::RequestListener server([&](const QString& command) { received << command; });
    QString error;
    ASSERT_TRUE(server.Listen(path, error)) << error.toStdString();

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
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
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
    ASSERT_TRUE(PumpUntil([&] { return received.size() == 2; }, 30000));
    EXPECT_EQ(received.last(), QStringLiteral("[open(\"/x.sql\")]"));
}

TEST(InstanceSocket, NothingListeningIsAFailureForTheSender)
{
    const QString path = testsupport::MakeTempFolder("nosock") + QStringLiteral("/s");
    QString error;
    EXPECT_FALSE(shell::SendRequest(path, QStringLiteral("[open(\"/x\")]"), 500, error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(shell::SendRequest(path, QStringLiteral("a\nb"), 500, error));
}

TEST(InstanceSocket, ALeftoverSocketIsReplacedAndALiveOneIsNot)
{
    const QString path = testsupport::MakeTempFolder("stale") + QStringLiteral("/s");
    ASSERT_TRUE(MakeDeadSocket(path));
    ASSERT_TRUE(QFileInfo::exists(path));

    QStringList received;
    shell::RequestListener first([&](const QString& command) { received << command; });
    QString error;
    ASSERT_TRUE(first.Listen(path, error)) << error.toStdString();

    shell::RequestListener second([](const QString&) {});
    EXPECT_FALSE(second.Listen(path, error));
    EXPECT_FALSE(error.isEmpty());

    // The first still hears requests.
    ASSERT_TRUE(SendFromThread(QStringLiteral("[open(\"/x.sql\")]"), path, error))
        << error.toStdString();
    EXPECT_TRUE(PumpUntil([&] { return received.size() == 1; }, 30000));
}
