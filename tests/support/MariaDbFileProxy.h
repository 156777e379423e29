// A hostile MariaDB server made of a real one, for the tests of what the
// program sends when a server asks for a local file. Header only; the proxy
// runs on a thread of its own.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace testsupport
{

// A Unix socket listening at socketPath, or -1.
inline int ListenOnUnixSocket(const QString& socketPath)
{
    const QByteArray path = QFile::encodeName(socketPath);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= static_cast<qsizetype>(sizeof address.sun_path))
        return -1;
    std::memcpy(address.sun_path, path.constData(), path.size());
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0)
        return -1;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 4) != 0)
    {
        ::close(listener);
        return -1;
    }
    return listener;
}

// A connection to the Unix socket at socketPath, or -1.
inline int ConnectToUnixSocket(const QString& socketPath)
{
    const QByteArray path = QFile::encodeName(socketPath);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= static_cast<qsizetype>(sizeof address.sun_path))
        return -1;
    std::memcpy(address.sun_path, path.constData(), path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Sends every byte, without SIGPIPE; false when the peer went.
inline bool SendWhole(int fd, const std::string& bytes)
{
    for (std::size_t done = 0; done < bytes.size();)
    {
        const ssize_t sent = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        done += static_cast<std::size_t>(sent);
    }
    return true;
}


// A hostile MariaDB server made of a real one: a Unix socket that passes
// everything between a client and the real server, but rewrites the
// server's request for a local file (a packet starting with 0xFB) to ask
// for `asked` instead. One client at a time.
class FileSwappingProxy
{
public:
    FileSwappingProxy(const QString& socketPath, QString realSocket, std::string asked)
        : m_real(std::move(realSocket)), m_asked(std::move(asked))
    {
        m_listener = ListenOnUnixSocket(socketPath);
        if (m_listener < 0)
            return;
        m_ready = true;
        m_thread = std::thread([this] { Serve(); });
    }

    ~FileSwappingProxy()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_listener >= 0)
            ::close(m_listener);
    }

    bool IsReady() const { return m_ready; }
    int Swaps() const { return m_swaps.load(); }

private:
    // Passes the server's whole packets on, the file request rewritten.
    bool FromServer(std::string& pending, int client)
    {
        while (pending.size() >= 4)
        {
            const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(pending[i]); };
            const std::size_t length = byte(0) | (byte(1) << 8) | (byte(2) << 16);
            if (pending.size() < 4 + length)
                break;
            std::string payload = pending.substr(4, length);
            const char sequence = pending[3];
            pending.erase(0, 4 + length);
            if (length > 1 && payload[0] == '\xfb')
            {
                payload = "\xfb" + m_asked;
                ++m_swaps;
            }
            std::string packet;
            packet += static_cast<char>(payload.size() & 0xff);
            packet += static_cast<char>((payload.size() >> 8) & 0xff);
            packet += static_cast<char>((payload.size() >> 16) & 0xff);
            packet += sequence;
            if (!SendWhole(client, packet + payload))
                return false;
        }
        return true;
    }

    void Talk(int client)
    {
        const int server = ConnectToUnixSocket(m_real);
        if (server < 0)
            return;
        std::string pending;
        char buffer[65536];
        while (!m_stop)
        {
            pollfd polls[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
            if (::poll(polls, 2, 100) < 0)
                break;
            if (polls[0].revents & (POLLIN | POLLHUP))
            {
                const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
                if (got <= 0 || !SendWhole(server, std::string(buffer, std::size_t(got))))
                    break;
            }
            if (polls[1].revents & (POLLIN | POLLHUP))
            {
                const ssize_t got = ::recv(server, buffer, sizeof buffer, 0);
                if (got <= 0)
                    break;
                pending.append(buffer, std::size_t(got));
                if (!FromServer(pending, client))
                    break;
            }
        }
        ::close(server);
    }

    void Serve()
    {
        while (!m_stop)
        {
            pollfd poll{m_listener, POLLIN, 0};
            if (::poll(&poll, 1, 100) <= 0)
                continue;
            const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            Talk(client);
            ::close(client);
        }
    }

    QString m_real;
    std::string m_asked;
    int m_listener = -1;
    bool m_ready = false;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_swaps{0};
    std::thread m_thread;
};

} // namespace testsupport
