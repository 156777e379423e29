// CSingleInstance: the running program's ear for open requests of a later
// start, in place of the shell's DDE conversation. The first instance
// listens on a local socket of its user and display
// ("ovado61-<uid>-<display>" in the user's runtime folder, mode 0600); a
// second start with a file name on the same display connects, sends the
// shell's command text ([open("path")]) and ends once the first has
// acknowledged it.
//
// Only a peer running as the same user is heard: the server checks the
// connecting process's user id (SO_PEERCRED) and drops any other. A request
// is one line of UTF-8 text of at most kMaxCommandBytes; it is acknowledged
// with one byte before the handler runs, from the event loop, so a dialog
// the handler shows never keeps the sender waiting.
//
// The socket is the kernel's own (a Unix stream socket watched by the
// event loop), so a start needs no networking library.
//
// UI thread only (the server lives in the thread's event loop); the client
// function blocks the calling thread for at most its time-out. Nothing here
// throws.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>

class QSocketNotifier;

class CSingleInstance : public QObject
{
public:
    static constexpr int kMaxCommandBytes = 64 * 1024;

    // onCommand receives each request's text.
    explicit CSingleInstance(std::function<void(const QString&)> onCommand,
                             QObject* parent = nullptr);
    ~CSingleInstance() override;

    // Starts listening at socketPath (empty: DefaultSocketPath()). A socket
    // left by an instance that ended is replaced; a live one is not: then
    // false, with the reason in error.
    bool Listen(QString& error, const QString& socketPath = QString());
    QString SocketPath() const { return m_strSocketPath; }

    // "<runtime folder>/ovado61-<uid>-<display>": XDG_RUNTIME_DIR, else Qt's
    // runtime folder for the user; one instance per user and display, so a
    // file opened on another desktop never lands in this one's windows.
    static QString DefaultSocketPath();
    // The display part of that name: WAYLAND_DISPLAY when set, else DISPLAY
    // without its screen number, percent-encoded ("none" without either).
    static QString DisplayKey(const QString& waylandDisplay, const QString& x11Display);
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
    // One accepted request: its socket, what has come so far, and the
    // notifier that says more has.
    struct Peer
    {
        int fd = -1;
        QByteArray received;
        std::unique_ptr<QSocketNotifier> notifier;
    };

    void OnNewConnection();
    void OnReadyRead(int fd);
    void ClosePeer(int fd);
    void CloseServer();

    std::function<void(const QString&)> m_onCommand;
    int m_serverFd = -1;
    std::unique_ptr<QSocketNotifier> m_serverNotifier;
    std::map<int, Peer> m_peers;
    QString m_strSocketPath;
};
