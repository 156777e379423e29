#include "platform/shell/InstanceSocket.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace shell
{

namespace
{
constexpr char kAcknowledgement = 'A';

QString ErrnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The user id of the process at the other end of a connected local socket,
// or -1 when it cannot be told.
long long PeerUserId(int fd)
{
    struct ucred credentials
    {
    };
    socklen_t length = sizeof(credentials);
    if (fd < 0 || ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
        length != sizeof(credentials))
        return -1;
    return static_cast<long long>(credentials.uid);
}

bool IsSocketFile(const QString& path)
{
    struct stat info
    {
    };
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISSOCK(info.st_mode);
}

// The socket address of path; false when the path is too long for one.
bool MakeAddress(const QByteArray& path, sockaddr_un& address)
{
    address = sockaddr_un{};
    address.sun_family = AF_UNIX;
    if (path.isEmpty() || path.size() >= qsizetype(sizeof(address.sun_path)))
        return false;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    return true;
}

// Waits until fd is ready for `events` or the deadline passes; false with
// errno set (ETIMEDOUT when the time ran out).
bool WaitFor(int fd, short events, const QDeadlineTimer& deadline)
{
    for (;;)
    {
        pollfd entry{fd, events, 0};
        const int ready = ::poll(&entry, 1, int(deadline.remainingTime()));
        if (ready > 0)
            return true;
        if (ready == 0)
        {
            errno = ETIMEDOUT;
            return false;
        }
        if (errno != EINTR)
            return false;
    }
}

// A socket connected to the listener at path within timeoutMs, or -1 with
// the reason in error.
int ConnectWithin(const QString& path, int timeoutMs, QString& error)
{
    sockaddr_un address;
    if (!MakeAddress(QFile::encodeName(path), address))
    {
        error = QStringLiteral("%1: the socket name is too long.").arg(path);
        return -1;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
    {
        error = ErrnoText(errno);
        return -1;
    }
    const QDeadlineTimer deadline(timeoutMs);
    for (;;)
    {
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0)
            return fd;
        const int failure = errno;
        if (failure == EINTR)
            continue;
        // A listener whose queue of connections is full refuses for now;
        // it is asked again until the time runs out.
        if (failure == EAGAIN && !deadline.hasExpired())
        {
            ::poll(nullptr, 0, int(std::min<qint64>(10, deadline.remainingTime())));
            continue;
        }
        error = QStringLiteral("Cannot connect to %1: %2").arg(path, ErrnoText(failure));
        ::close(fd);
        return -1;
    }
}
} // namespace

RequestListener::RequestListener(std::function<void(const QString&)> onRequest, QObject* parent)
    : QObject(parent), m_onRequest(std::move(onRequest))
{
}

RequestListener::~RequestListener()
{
    CloseServer();
}

void RequestListener::CloseServer()
{
    // Not called from a notifier's own signal, so they go at once.
    for (auto& [fd, peer] : m_peers)
    {
        peer.notifier.reset();
        ::close(fd);
    }
    m_peers.clear();
    if (m_serverFd < 0)
        return;
    m_serverNotifier.reset();
    ::close(m_serverFd);
    m_serverFd = -1;
    // The socket file goes with the listener, so a later start listens.
    ::unlink(QFile::encodeName(m_strSocketPath).constData());
}

QString DisplayKey(const QString& waylandDisplay, const QString& x11Display)
{
    QString display = waylandDisplay;
    if (display.isEmpty())
    {
        // "host:number.screen": every screen of one X display is one desktop.
        display = x11Display;
        const qsizetype colon = display.lastIndexOf(u':');
        const qsizetype dot = display.indexOf(u'.', colon + 1);
        if (colon >= 0 && dot > colon)
            display.truncate(dot);
    }
    if (display.isEmpty())
        return QStringLiteral("none");
    // Percent-encoded, so that two displays never share a name; a long one
    // (a Wayland socket given by path) is hashed to keep the socket path
    // within the kernel's limit.
    const QByteArray encoded = display.toUtf8().toPercentEncoding();
    if (encoded.size() <= 40)
        return QString::fromLatin1(encoded);
    return QString::fromLatin1(
        QCryptographicHash::hash(display.toUtf8(), QCryptographicHash::Sha256).toHex().left(32));
}

QString PerDisplaySocketPath(const QString& name)
{
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    const QString display =
        DisplayKey(qEnvironmentVariable("WAYLAND_DISPLAY"), qEnvironmentVariable("DISPLAY"));
    return QDir(folder).filePath(name + QStringLiteral("-%1-").arg(::getuid()) + display);
}

bool RequestListener::Listen(const QString& socketPath, QString& error)
{
    CloseServer();
    m_strSocketPath = socketPath;
    const QByteArray path = QFile::encodeName(m_strSocketPath);
    // Listening puts a new socket in place of whatever is at the path, so a
    // running instance must be found first: someone answering there is one,
    // a socket nobody answers was left by an instance that ended.
    if (QFileInfo::exists(m_strSocketPath) || QFileInfo(m_strSocketPath).isSymLink())
    {
        QString probeError;
        const int probe = ConnectWithin(m_strSocketPath, 1000, probeError);
        if (probe >= 0)
        {
            ::close(probe);
            error = QStringLiteral("Another instance is listening at %1.").arg(m_strSocketPath);
            return false;
        }
        if (!IsSocketFile(m_strSocketPath) || ::unlink(path.constData()) != 0)
        {
            error = QStringLiteral("%1 is in the way and is not a socket that can be replaced.")
                        .arg(m_strSocketPath);
            return false;
        }
    }

    sockaddr_un address;
    if (!MakeAddress(path, address))
    {
        error = QStringLiteral("%1: the socket name is too long.").arg(m_strSocketPath);
        return false;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
    {
        error = ErrnoText(errno);
        return false;
    }
    // The socket is made in a private folder of its own beside the path and
    // renamed into place once only its user may use it, so no one else can
    // connect in between.
    QByteArray folderTemplate = QFile::encodeName(QFileInfo(m_strSocketPath).path()) + "/.ovXXXXXX";
    const bool bPrivateFolder = ::mkdtemp(folderTemplate.data()) != nullptr;
    const QByteArray madePath = bPrivateFolder ? folderTemplate + "/s" : path;
    sockaddr_un madeAddress;
    const bool bUsable = MakeAddress(madePath, madeAddress);
    bool bListening = false;
    int failure = 0;
    if (bUsable)
    {
        bListening =
            ::bind(fd, reinterpret_cast<const sockaddr*>(&madeAddress), sizeof(madeAddress)) == 0 &&
            ::chmod(madePath.constData(), S_IRUSR | S_IWUSR) == 0 && ::listen(fd, SOMAXCONN) == 0 &&
            (!bPrivateFolder || ::rename(madePath.constData(), path.constData()) == 0);
        failure = errno;
    }
    if (bPrivateFolder)
    {
        ::unlink(madePath.constData());
        ::rmdir(folderTemplate.constData());
    }
    if (!bListening)
    {
        error =
            bUsable
                ? QStringLiteral("Cannot listen at %1: %2").arg(m_strSocketPath, ErrnoText(failure))
                : QStringLiteral("%1: the socket name is too long.").arg(m_strSocketPath);
        ::close(fd);
        return false;
    }
    ::chmod(path.constData(), S_IRUSR | S_IWUSR);
    m_serverFd = fd;
    m_serverNotifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(m_serverNotifier.get(), &QSocketNotifier::activated, this,
            &RequestListener::OnNewConnection);
    return true;
}

void RequestListener::OnNewConnection()
{
    for (;;)
    {
        const int fd = ::accept4(m_serverFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
        {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return; // none waiting (EAGAIN), or out of descriptors until one closes
        }
        if (PeerUserId(fd) != static_cast<long long>(::getuid()))
        {
            ::close(fd);
            continue;
        }
        Peer& peer = m_peers[fd];
        peer.fd = fd;
        peer.notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        connect(peer.notifier.get(), &QSocketNotifier::activated, this,
                [this, fd] { OnReadyRead(fd); });
    }
}

void RequestListener::ClosePeer(int fd)
{
    const auto found = m_peers.find(fd);
    if (found == m_peers.end())
        return;
    // Called from the notifier's own signal: it goes once that returns.
    if (QSocketNotifier* notifier = found->second.notifier.release())
    {
        notifier->setEnabled(false);
        notifier->deleteLater();
    }
    m_peers.erase(found);
    ::close(fd);
}

void RequestListener::OnReadyRead(int fd)
{
    const auto found = m_peers.find(fd);
    if (found == m_peers.end())
        return;
    QByteArray& received = found->second.received;
    bool bEnded = false;
    char buffer[4096];
    while (received.size() <= kMaxRequestBytes && !received.contains('\n'))
    {
        const ssize_t count = ::recv(fd, buffer, sizeof(buffer), 0);
        if (count > 0)
            received.append(buffer, count);
        else if (count < 0 && errno == EINTR)
            continue;
        else
        {
            bEnded = count == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
            break;
        }
    }
    const qsizetype end = received.indexOf('\n');
    if (end < 0)
    {
        // A request is one line; a longer one, or a sender that went away
        // before ending it, is dropped.
        if (bEnded || received.size() > kMaxRequestBytes)
            ClosePeer(fd);
        return;
    }
    QByteArray line = received.left(std::min<qsizetype>(end + 1, kMaxRequestBytes));
    if (line.endsWith('\n'))
        line.chop(1);
    const QString request = QString::fromUtf8(line);
    ::send(fd, &kAcknowledgement, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    ClosePeer(fd);
    // Runs from the event loop, after the sender has its answer.
    QTimer::singleShot(0, this,
                       [this, request]
                       {
                           if (m_onRequest)
                               m_onRequest(request);
                       });
}

bool SendRequest(const QString& socketPath, const QString& request, int timeoutMs, QString& error)
{
    const QByteArray bytes = request.toUtf8();
    if (bytes.size() > kMaxRequestBytes || bytes.contains('\n'))
    {
        error = QStringLiteral("The request cannot be sent: it is too long or spans lines.");
        return false;
    }
    const int fd = ConnectWithin(socketPath, timeoutMs, error);
    if (fd < 0)
        return false;
    const auto fail = [&](const QString& text)
    {
        error = text;
        ::close(fd);
        return false;
    };
    const QByteArray line = bytes + '\n';
    qsizetype sent = 0;
    const QDeadlineTimer writeDeadline(timeoutMs);
    while (sent < line.size())
    {
        const ssize_t count =
            ::send(fd, line.constData() + sent, size_t(line.size() - sent), MSG_NOSIGNAL);
        if (count > 0)
            sent += count;
        else if (count < 0 && errno == EINTR)
            continue;
        else if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        {
            if (!WaitFor(fd, POLLOUT, writeDeadline))
                return fail(ErrnoText(errno));
        }
        else
            return fail(ErrnoText(errno));
    }
    const QDeadlineTimer readDeadline(timeoutMs);
    char answer = 0;
    for (;;)
    {
        const ssize_t count = ::recv(fd, &answer, 1, 0);
        if (count == 1)
            break;
        if (count == 0)
            return fail(QStringLiteral("The running instance did not acknowledge the request."));
        if (errno == EINTR)
            continue;
        if ((errno != EAGAIN && errno != EWOULDBLOCK) || !WaitFor(fd, POLLIN, readDeadline))
            return fail(ErrnoText(errno));
    }
    ::close(fd);
    if (answer != kAcknowledgement)
    {
        error = QStringLiteral("The running instance did not acknowledge the request.");
        return false;
    }
    return true;
}

} // namespace shell
