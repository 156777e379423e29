// CSingleInstance: the running program's ear for open requests of a later
// start, in place of the shell's DDE conversation. The first instance
// listens on its user's and display's socket
// ("ovado61-<uid>-<display>" in the user's runtime folder; the socket
// itself, its framing and who may speak on it are platform/shell's
// InstanceSocket); a second start with a file name on the same display
// sends the shell's command text ([open("path")]) and ends once the first
// has acknowledged it.
//
// UI thread only (the listener lives in the thread's event loop); the
// client function blocks the calling thread for at most its time-out.
// Nothing here throws.
#pragma once

#include "platform/shell/InstanceSocket.h"

#include <QString>
#include <QStringList>

#include <functional>

class CSingleInstance
{
public:
    static constexpr int kMaxCommandBytes = shell::kMaxRequestBytes;

    // onCommand receives each request's text.
    explicit CSingleInstance(std::function<void(const QString&)> onCommand);

    // Starts listening at socketPath (empty: DefaultSocketPath()). A socket
    // left by an instance that ended is replaced; a live one is not: then
    // false, with the reason in error.
    bool Listen(QString& error, const QString& socketPath = QString());
    QString SocketPath() const { return m_listener.SocketPath(); }

    // "<runtime folder>/ovado61-<uid>-<display>" (shell::PerDisplaySocketPath).
    static QString DefaultSocketPath();
    // The file of a command line that holds a lone file name (arguments as
    // QCoreApplication::arguments gives them, the program first), as an
    // absolute path; empty for any other command line.
    static QString LoneFileArgument(const QStringList& arguments);
    // The shell's open command for a file: [open("path")].
    static QString MakeOpenCommand(const QString& path);
    // True for a command that begins as an open command ([open(").
    static bool IsOpenCommand(const QString& command);
    // The file of an open command: the text from its opening quote to the
    // next '"' (a name holding '"' cannot be sent). False, path emptied,
    // for any other command and for one whose quote is never closed.
    static bool ParseOpenCommand(const QString& command, QString& path);
    // Hands command to the instance listening at socketPath (empty: the
    // default); true once it acknowledged within timeoutMs.
    static bool SendToRunningInstance(const QString& command, int timeoutMs, QString& error,
                                      const QString& socketPath = QString());

private:
    shell::RequestListener m_listener;
};
