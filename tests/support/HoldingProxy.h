// A PostgreSQL server that stops answering at a chosen moment: a Unix
// socket in a folder of its own (named as the server's, .s.PGSQL.<port>)
// that passes every byte between a client and the real server's socket
// until the client sends a simple query whose text is exactly the one given
// (psqlODBC ends a transaction with "ROLLBACK"). From then on nothing more
// passes either way and the connection stays open, so the driver's call
// waits for an answer that never comes. A proxy told to AnswerAfter some
// time is a slow server instead: the client's first bytes reach the server
// only that long after it connected; one told to SlowDown some texts is a
// server slow to answer those queries. Header only; one client at a time (the
// next is taken once one has ended, so a window can reconnect through it).
#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace testsupport
{

class HoldingProxy
{
public:
    // folder: where the proxy's socket goes; server: the real server's
    // socket file; query: the text whose simple query is held.
    // With Holds::AnyMessage the query is held in whatever message carries
    // its text (psqlODBC declares a cursor for a SELECT, or prepares it).
    enum class Holds
    {
        SimpleQuery,
        AnyMessage
    };
    HoldingProxy(const QString& folder, int port, const QString& server, const QByteArray& query,
                 bool armed = true, Holds holds = Holds::SimpleQuery)
        : m_server(QFile::encodeName(server)),
          m_held(holds == Holds::SimpleQuery ? 'Q' + Length(query) + query + '\0' : query),
          m_armed(armed)
    {
        m_listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_un address =
            Address(QFile::encodeName(folder + QStringLiteral("/.s.PGSQL.%1").arg(port)));
        if (m_listener < 0 ||
            ::bind(m_listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_listener, 4) != 0)
            return;
        ::pipe2(m_stop, O_CLOEXEC);
        m_thread = std::thread([this] { Run(); });
    }
    ~HoldingProxy()
    {
        if (m_thread.joinable())
        {
            [[maybe_unused]] const ssize_t written = ::write(m_stop[1], "x", 1);
            m_thread.join();
        }
        for (int fd : {m_listener, m_stop[0], m_stop[1]})
            if (fd >= 0)
                ::close(fd);
    }
    HoldingProxy(const HoldingProxy&) = delete;
    HoldingProxy& operator=(const HoldingProxy&) = delete;

    bool Listening() const { return m_thread.joinable(); }
    // Drops both connections and stops listening, as a server that went
    // away would: the driver's held call then fails, and so does a
    // connection still waiting to be taken. Any thread; the destructor still
    // joins.
    void Hangup()
    {
        if (m_thread.joinable())
        {
            [[maybe_unused]] const ssize_t written = ::write(m_stop[1], "x", 1);
        }
    }
    // Drops both connections but goes on listening without taking anyone:
    // a server whose session died while its listener hangs. The driver's
    // held call fails; a connection waiting to be taken (libpq's cancel
    // request) waits on until Hangup. Any thread.
    void DropConnection()
    {
        if (m_thread.joinable())
        {
            [[maybe_unused]] const ssize_t written = ::write(m_stop[1], "d", 1);
        }
    }
    // The held query has come: nothing passes any more.
    bool Holding() const { return m_holding; }
    // Until Arm, the query passes like any other (a connect that sends the
    // same text goes through); from then on it is held. Armed from the
    // start unless made with armed false.
    void Arm() { m_armed = true; }
    // A client that connects from now on is answered only milliseconds after
    // (unarmed and set before the client connects: a server slow to log in).
    void AnswerAfter(int milliseconds) { m_answerAfter = milliseconds; }
    // From now on each client message that holds one of the texts reaches
    // the server only milliseconds after it came: a server slow to answer
    // those queries, each on its own within any bound longer than that.
    void SlowDown(const QList<QByteArray>& texts, int milliseconds)
    {
        std::lock_guard guard(m_slowLock);
        m_slowTexts = texts;
        m_slowMilliseconds = milliseconds;
    }

private:
    static QByteArray Length(const QByteArray& query)
    {
        const quint32 length = static_cast<quint32>(query.size() + 5);
        QByteArray bytes(4, '\0');
        for (int i = 0; i < 4; ++i)
            bytes[i] = static_cast<char>((length >> (8 * (3 - i))) & 0xff);
        return bytes;
    }
    static sockaddr_un Address(const QByteArray& path)
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(),
                    std::min<std::size_t>(path.size(), sizeof address.sun_path - 1));
        return address;
    }
    static bool Pass(int from, int to)
    {
        char buffer[65536];
        const ssize_t got = ::read(from, buffer, sizeof buffer);
        if (got <= 0)
            return false;
        for (ssize_t done = 0; done < got;)
        {
            const ssize_t written =
                ::write(to, buffer + done, static_cast<std::size_t>(got - done));
            if (written <= 0)
                return false;
            done += written;
        }
        return true;
    }
    void SlowDownFor(const QByteArray& message)
    {
        int milliseconds = 0;
        {
            std::lock_guard guard(m_slowLock);
            for (const QByteArray& text : m_slowTexts)
                if (message.contains(text))
                    milliseconds = m_slowMilliseconds;
        }
        if (milliseconds > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
    // A client whose connection ended (either side closed it) goes with
    // its server connection; the next client is taken.
    static void EndClient(int& client, int& server)
    {
        for (int* fd : {&client, &server})
            if (*fd >= 0)
                ::close(std::exchange(*fd, -1));
    }
    void Run()
    {
        int client = -1;
        int server = -1;
        for (;;)
        {
            pollfd wanted[3] = {{m_stop[0], POLLIN, 0},
                                {client >= 0 ? client : m_listener, POLLIN, 0},
                                {m_holding ? -1 : server, POLLIN, 0}};
            if (m_holding || m_dropped)
                wanted[1].fd = -1;
            if (::poll(wanted, 3, -1) < 0)
                continue;
            if (wanted[0].revents)
            {
                char what = 'x';
                if (::read(m_stop[0], &what, 1) != 1 || what != 'd')
                    break;
                for (int* fd : {&client, &server})
                    if (*fd >= 0)
                        ::close(std::exchange(*fd, -1));
                m_dropped = true;
                continue;
            }
            if (client < 0 && (wanted[1].revents & POLLIN))
            {
                client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
                if (const int late = m_answerAfter.load(); late > 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(late));
                server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
                const sockaddr_un address = Address(m_server);
                if (::connect(server, reinterpret_cast<const sockaddr*>(&address),
                              sizeof address) != 0)
                    break;
                continue;
            }
            if (client >= 0 && wanted[1].revents)
            {
                // Looked at before it passes: the held query never reaches
                // the server.
                char peek[65536];
                const ssize_t seen = ::recv(client, peek, sizeof peek, MSG_PEEK);
                if (seen > 0 && m_armed && QByteArray::fromRawData(peek, seen).contains(m_held))
                {
                    m_holding = true;
                    continue;
                }
                if (seen > 0)
                    SlowDownFor(QByteArray::fromRawData(peek, seen));
                if (!Pass(client, server))
                {
                    EndClient(client, server);
                    continue;
                }
            }
            if (server >= 0 && wanted[2].revents && !Pass(server, client))
                EndClient(client, server);
        }
        for (int fd : {client, server})
            if (fd >= 0)
                ::close(fd);
        // A server that went away listens no more either: a client still
        // waiting to be taken (libpq's cancel request, which waits for the
        // server to hang up on it) is refused now, not when the proxy goes.
        ::close(m_listener);
        m_listener = -1;
    }

    QByteArray m_server;
    QByteArray m_held;
    int m_listener = -1;
    int m_stop[2] = {-1, -1};
    std::atomic<bool> m_armed{true};
    std::atomic<bool> m_holding{false};
    // Dropped its connections and takes no more (the proxy's thread only).
    bool m_dropped = false;
    std::atomic<int> m_answerAfter{0};
    std::mutex m_slowLock; // guards the two below
    QList<QByteArray> m_slowTexts;
    int m_slowMilliseconds = 0;
    std::thread m_thread;
};

} // namespace testsupport
