#include "app/SingleInstance.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr char kAcknowledgement = 'A';
const QString kOpenPrefix = QStringLiteral("[open(\"");

// The user id of the process at the other end of a connected local socket,
// or -1 when it cannot be told.
long long PeerUserId(const QLocalSocket* socket)
{
    struct ucred credentials
    {
    };
    socklen_t length = sizeof(credentials);
    const int fd = static_cast<int>(socket->socketDescriptor());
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
} // namespace

CSingleInstance::CSingleInstance(std::function<void(const QString&)> onCommand, QObject* parent)
    : QObject(parent), m_onCommand(std::move(onCommand))
{
}

CSingleInstance::~CSingleInstance()
{
    if (m_server)
        m_server->close(); // removes the socket file
}

QString CSingleInstance::DisplayKey(const QString& waylandDisplay, const QString& x11Display)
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

QString CSingleInstance::DefaultSocketPath()
{
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    const QString display =
        DisplayKey(qEnvironmentVariable("WAYLAND_DISPLAY"), qEnvironmentVariable("DISPLAY"));
    return QDir(folder).filePath(QStringLiteral("ovado61-%1-").arg(::getuid()) + display);
}

QString CSingleInstance::LoneFileArgument(const QStringList& arguments)
{
    if (arguments.size() != 2 || arguments[1].isEmpty() || arguments[1].startsWith('-'))
        return QString();
    return QFileInfo(arguments[1]).absoluteFilePath();
}

QString CSingleInstance::MakeOpenCommand(const QString& path)
{
    return kOpenPrefix + path + QStringLiteral("\")]");
}

bool CSingleInstance::IsOpenCommand(const QString& command)
{
    return command.startsWith(kOpenPrefix);
}

bool CSingleInstance::ParseOpenCommand(const QString& command, QString& path)
{
    path.clear();
    if (!IsOpenCommand(command))
        return false;
    const qsizetype end = command.indexOf(u'"', kOpenPrefix.size());
    if (end < 0)
        return false;
    path = command.mid(kOpenPrefix.size(), end - kOpenPrefix.size());
    return true;
}

bool CSingleInstance::Listen(QString& error, const QString& socketPath)
{
    m_strSocketPath = socketPath.isEmpty() ? DefaultSocketPath() : socketPath;
    // Listening puts a new socket in place of whatever is at the path, so a
    // running instance must be found first: someone answering there is one,
    // a socket nobody answers was left by an instance that ended.
    if (QFileInfo::exists(m_strSocketPath) || QFileInfo(m_strSocketPath).isSymLink())
    {
        QLocalSocket probe;
        probe.connectToServer(m_strSocketPath);
        if (probe.waitForConnected(1000))
        {
            error = QStringLiteral("Another instance is listening at %1.").arg(m_strSocketPath);
            return false;
        }
        if (!IsSocketFile(m_strSocketPath) || !QLocalServer::removeServer(m_strSocketPath))
        {
            error = QStringLiteral("%1 is in the way and is not a socket that can be replaced.")
                        .arg(m_strSocketPath);
            return false;
        }
    }
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_strSocketPath))
    {
        error = m_server->errorString();
        m_server.reset();
        return false;
    }
    ::chmod(QFile::encodeName(m_strSocketPath).constData(), S_IRUSR | S_IWUSR);
    connect(m_server.get(), &QLocalServer::newConnection, this, &CSingleInstance::OnNewConnection);
    return true;
}

void CSingleInstance::OnNewConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection())
    {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (PeerUserId(socket) != static_cast<long long>(::getuid()))
        {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { OnReadyRead(socket); });
        if (socket->bytesAvailable() > 0)
            OnReadyRead(socket);
    }
}

void CSingleInstance::OnReadyRead(QLocalSocket* socket)
{
    if (!socket->canReadLine())
    {
        if (socket->bytesAvailable() > kMaxCommandBytes)
            socket->abort();
        return;
    }
    QByteArray line = socket->readLine(kMaxCommandBytes + 1);
    if (line.endsWith('\n'))
        line.chop(1);
    const QString command = QString::fromUtf8(line);
    socket->write(&kAcknowledgement, 1);
    socket->flush();
    socket->disconnectFromServer();
    // Runs from the event loop, after the sender has its answer.
    QTimer::singleShot(0, this,
                       [this, command]
                       {
                           if (m_onCommand)
                               m_onCommand(command);
                       });
}

bool CSingleInstance::SendToRunningInstance(const QString& command, int timeoutMs, QString& error,
                                            const QString& socketPath)
{
    const QByteArray bytes = command.toUtf8();
    if (bytes.size() > kMaxCommandBytes || bytes.contains('\n'))
    {
        error = QStringLiteral("The request cannot be sent: it is too long or spans lines.");
        return false;
    }
    QLocalSocket socket;
    socket.connectToServer(socketPath.isEmpty() ? DefaultSocketPath() : socketPath);
    if (!socket.waitForConnected(timeoutMs))
    {
        error = socket.errorString();
        return false;
    }
    socket.write(bytes + '\n');
    if (!socket.waitForBytesWritten(timeoutMs))
    {
        error = socket.errorString();
        return false;
    }
    while (socket.bytesAvailable() < 1)
    {
        if (!socket.waitForReadyRead(timeoutMs))
        {
            error = socket.errorString();
            return false;
        }
    }
    char answer = 0;
    if (socket.read(&answer, 1) != 1 || answer != kAcknowledgement)
    {
        error = QStringLiteral("The running instance did not acknowledge the request.");
        return false;
    }
    return true;
}
