// The local socket over which a later start of a program hands a request
// to the instance already running, in place of the shell's DDE
// conversation. The running instance listens on a Unix stream socket of
// its user (mode 0600); a later start connects, sends one line of UTF-8
// text and ends once the listener has acknowledged it.
//
// Only a peer running as the same user is heard: the listener checks the
// connecting process's user id (SO_PEERCRED) and drops any other. A request
// is one line of at most kMaxRequestBytes; it is acknowledged with one byte
// before the handler runs, from the event loop, so a dialog the handler
// shows never keeps the sender waiting.
//
// The socket is the kernel's own (watched by the event loop), so a start
// needs no networking library.
//
// RequestListener lives on the UI thread (in its event loop); SendRequest
// blocks the calling thread for at most its time-out and may be called from
// any thread. Nothing here throws.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>

class QSocketNotifier;

namespace shell
{

constexpr int kMaxRequestBytes = 64 * 1024;

class RequestListener : public QObject
{
public:
    // onRequest receives each request's text.
    explicit RequestListener(std::function<void(const QString&)> onRequest,
                             QObject* parent = nullptr);
    ~RequestListener() override;

    // Starts listening at socketPath. A socket left by an instance that
    // ended is replaced; a live one is not: then false, with the reason in
    // error.
    bool Listen(const QString& socketPath, QString& error);
    QString SocketPath() const { return m_strSocketPath; }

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

    std::function<void(const QString&)> m_onRequest;
    int m_serverFd = -1;
    std::unique_ptr<QSocketNotifier> m_serverNotifier;
    std::map<int, Peer> m_peers;
    QString m_strSocketPath;
};

// Hands request to the listener at socketPath; true once it acknowledged
// within timeoutMs. A request longer than kMaxRequestBytes or spanning
// lines is not sent.
bool SendRequest(const QString& socketPath, const QString& request, int timeoutMs, QString& error);

// "<runtime folder>/<name>-<uid>-<display key>": XDG_RUNTIME_DIR, else Qt's
// runtime folder for the user; one socket per user and display, so a
// request made on another desktop never lands in this one's windows.
QString PerDisplaySocketPath(const QString& name);
// The display part of that name: WAYLAND_DISPLAY when set, else DISPLAY
// without its screen number, percent-encoded ("none" without either).
QString DisplayKey(const QString& waylandDisplay, const QString& x11Display);

} // namespace shell
