/*
 * Carries a file name from a second start to the instance already running. The sender takes it
 * with LoneFileArgument, wraps it with MakeOpenCommand and passes it to SendToRunningInstance;
 * ParseOpenCommand unwraps it again. Both ends meet at DefaultSocketPath unless given another
 * path.
 */
#include "app/SingleInstance.h"

#include <QFileInfo>

namespace
{
const QString kOpenPrefix = QStringLiteral("[open(\"");
} // namespace

CSingleInstance::CSingleInstance(std::function<void(const QString&)> onCommand)
    : m_listener(std::move(onCommand))
{
}

bool CSingleInstance::Listen(QString& error, const QString& socketPath)
{
    return m_listener.Listen(socketPath.isEmpty() ? DefaultSocketPath() : socketPath, error);
}

QString CSingleInstance::DefaultSocketPath()
{
    return shell::PerDisplaySocketPath(QStringLiteral("ovado61"));
}

QString CSingleInstance::LoneFileArgument(const QStringList& arguments)
{
    if (arguments.size() != 2 || arguments[1].isEmpty() || arguments[1].startsWith('-'))
        return QString();
    // Made absolute here, as the receiving instance may have another working folder.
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
    // For [open("/a/b.sql")] the prefix is 7 characters long and the closing quote is found at 15,
    // which leaves the 8 characters of /a/b.sql.
    const qsizetype end = command.indexOf(u'"', kOpenPrefix.size());
    if (end < 0)
        return false;
    path = command.mid(kOpenPrefix.size(), end - kOpenPrefix.size());
    return true;
}

bool CSingleInstance::SendToRunningInstance(const QString& command, int timeoutMs, QString& error,
                                            const QString& socketPath)
{
    return shell::SendRequest(socketPath.isEmpty() ? DefaultSocketPath() : socketPath, command,
                              timeoutMs, error);
}
