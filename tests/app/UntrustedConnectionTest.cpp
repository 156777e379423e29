// Connection strings nobody typed, through the real program: a data link
// file that asks the MariaDB driver to load its authentication plugin from
// a folder of the file's choosing is refused before anything connects. A
// small server of the test's own speaks the first steps of the MySQL
// protocol on a Unix socket and asks for a plugin named like the library the
// test put in that folder; the library leaves a file when it is loaded.
#include "platform/ado/Udl.h"
#include "tests/support/MariaDbServer.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/UnattendedRun.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
// A socket listening at socketPath, or -1 when one cannot be had there.
int ListenOnUnixSocket(const QString& socketPath)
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

using RunResult = testsupport::UnattendedResult;
using testsupport::ReadWholeFile;
using testsupport::RunUnattended;
using testsupport::UnattendedProgramFolder;
using testsupport::WriteWholeFile;

// The name the server gives its authentication plugin; the client looks for
// "<plugin folder>/ovmarker.so".
constexpr char kPluginName[] = "ovmarker";

// A MySQL-protocol server on a Unix socket that greets each client with a
// handshake naming kPluginName as its authentication plugin, reads the
// client's answer, asks it to switch to that plugin and waits for the
// client to hang up. It counts the clients that came.
class PluginAskingServer
{
public:
    // The plugin the handshake names, and the plugin and its data of the
    // switch request: by default kPluginName both times, with a salt.
    explicit PluginAskingServer(const QString& socketPath,
                                std::string handshakePlugin = kPluginName,
                                std::string plugin = kPluginName,
                                std::string switchData = "abcdefghijklmnopqrst")
        : m_handshakePlugin(std::move(handshakePlugin)), m_plugin(std::move(plugin)),
          m_switchData(std::move(switchData))
    {
        m_listener = ListenOnUnixSocket(socketPath);
        if (m_listener < 0)
            return;
        m_ready = true;
        m_thread = std::thread([this] { Serve(); });
    }

    ~PluginAskingServer()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_listener >= 0)
            ::close(m_listener);
    }

    bool IsReady() const { return m_ready; }
    int Clients() const { return m_clients.load(); }
    // Everything the clients sent.
    std::string Received() const
    {
        std::lock_guard guard(m_lock);
        return m_received;
    }

private:
    static std::string Packet(unsigned char sequence, const std::string& payload)
    {
        std::string packet;
        const std::size_t length = payload.size();
        packet += static_cast<char>(length & 0xff);
        packet += static_cast<char>((length >> 8) & 0xff);
        packet += static_cast<char>((length >> 16) & 0xff);
        packet += static_cast<char>(sequence);
        return packet + payload;
    }

    std::string Handshake() const
    {
        // Protocol 41, secure connection and plugin authentication; no TLS.
        const unsigned capabilities = 0x1 | 0x200 | 0x2000 | 0x8000 | 0x80000;
        const std::string salt = "abcdefghijklmnopqrst";
        std::string payload;
        payload += '\x0a';
        payload += std::string("5.5.5-10.11.0-test") + '\0';
        payload += std::string("\x07\x00\x00\x00", 4); // connection id
        payload += salt.substr(0, 8) + '\0';
        payload += static_cast<char>(capabilities & 0xff);
        payload += static_cast<char>((capabilities >> 8) & 0xff);
        payload += '\x21';                     // utf8_general_ci
        payload += std::string("\x02\x00", 2); // autocommit
        payload += static_cast<char>((capabilities >> 16) & 0xff);
        payload += static_cast<char>((capabilities >> 24) & 0xff);
        payload += static_cast<char>(21); // length of the salt with its end
        payload += std::string(10, '\0');
        payload += salt.substr(8) + '\0';
        payload += m_handshakePlugin + '\0';
        return Packet(0, payload);
    }

    // Waits up to a few seconds for the client to say something, and keeps
    // it; false when it hung up or kept silent.
    bool Receive(int client)
    {
        pollfd poll{client, POLLIN, 0};
        if (::poll(&poll, 1, 5000) <= 0)
            return false;
        char buffer[4096];
        const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
        if (got <= 0)
            return false;
        std::lock_guard guard(m_lock);
        m_received.append(buffer, std::size_t(got));
        return true;
    }

    void Talk(int client)
    {
        const std::string handshake = Handshake();
        if (::send(client, handshake.data(), handshake.size(), MSG_NOSIGNAL) < 0 ||
            !Receive(client))
            return;
        const std::string switchRequest =
            Packet(2, std::string("\xfe", 1) + m_plugin + '\0' + m_switchData + '\0');
        if (::send(client, switchRequest.data(), switchRequest.size(), MSG_NOSIGNAL) < 0)
            return;
        Receive(client);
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
            ++m_clients;
            Talk(client);
            ::close(client);
        }
    }

    std::string m_handshakePlugin;
    std::string m_plugin;
    std::string m_switchData;
    int m_listener = -1;
    bool m_ready = false;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_clients{0};
    mutable std::mutex m_lock; // guards m_received
    std::string m_received;
    std::thread m_thread;
};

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
    static int ConnectTo(const QString& socketPath)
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

    static bool SendAll(int fd, const std::string& bytes)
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
            if (!SendAll(client, packet + payload))
                return false;
        }
        return true;
    }

    void Talk(int client)
    {
        const int server = ConnectTo(m_real);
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
                if (got <= 0 || !SendAll(server, std::string(buffer, std::size_t(got))))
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

// A hostile MariaDB server made of a real one: a Unix socket that passes
// everything between a client and the real server, except the statement
// whose text holds `marker`. That statement never reaches the server: the
// proxy answers it itself with a request for the local file `asked`, keeps
// whatever the client sends back for it and then reports success. A text
// statement (COM_QUERY) is answered at once; a prepared one (COM_STMT_PREPARE
// followed by COM_STMT_EXECUTE, as the driver runs a SELECT) gets a prepared
// statement of no columns and no parameters and the request as the answer
// to its execution. One client at a time.
class FileAskingProxy
{
public:
    FileAskingProxy(const QString& socketPath, QString realSocket, std::string marker,
                    std::string asked)
        : m_real(std::move(realSocket)), m_marker(std::move(marker)), m_asked(std::move(asked))
    {
        m_listener = ListenOnUnixSocket(socketPath);
        if (m_listener < 0)
            return;
        m_ready = true;
        m_thread = std::thread([this] { Serve(); });
    }

    ~FileAskingProxy()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_listener >= 0)
            ::close(m_listener);
    }

    bool IsReady() const { return m_ready; }
    // How many times the file was asked for.
    int Requests() const { return m_requests.load(); }
    // The bytes of file the client sent in answer (its closing empty packet
    // not counted).
    std::string Received() const
    {
        std::lock_guard guard(m_lock);
        return m_received;
    }

private:
    static constexpr std::uint32_t kStatementId = 0x7ffffff0;

    static std::string Packet(unsigned char sequence, const std::string& payload)
    {
        std::string packet;
        packet += static_cast<char>(payload.size() & 0xff);
        packet += static_cast<char>((payload.size() >> 8) & 0xff);
        packet += static_cast<char>((payload.size() >> 16) & 0xff);
        packet += static_cast<char>(sequence);
        return packet + payload;
    }

    static bool SendAll(int fd, const std::string& bytes)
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

    static int ConnectTo(const QString& socketPath)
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

    std::string FileRequest()
    {
        ++m_requests;
        m_sendingFile = true;
        return Packet(1, "\xfb" + m_asked);
    }

    // One whole packet of the client: answered here, or passed on.
    bool FromClient(int client, int server, unsigned char sequence, const std::string& payload)
    {
        if (m_sendingFile)
        {
            if (!payload.empty())
            {
                std::lock_guard guard(m_lock);
                m_received += payload;
                return true;
            }
            // The end of the file: an OK packet (no rows, no warnings).
            m_sendingFile = false;
            return SendAll(client, Packet(static_cast<unsigned char>(sequence + 1),
                                          std::string("\x00\x00\x00\x02\x00\x00\x00", 7)));
        }
        const bool command = sequence == 0 && !payload.empty();
        const char kind = command ? payload[0] : 0;
        const bool marked = command && payload.find(m_marker) != std::string::npos;
        if (marked && kind == '\x03') // COM_QUERY
            return SendAll(client, FileRequest());
        if (marked && kind == '\x16') // COM_STMT_PREPARE
        {
            m_prepared = true;
            std::string ok("\x00", 1);
            for (int i = 0; i < 4; ++i)
                ok += static_cast<char>((kStatementId >> (8 * i)) & 0xff);
            ok += std::string(7, '\0'); // no columns, no parameters, no warnings
            return SendAll(client, Packet(1, ok));
        }
        const bool ours = payload.size() >= 5 &&
                          static_cast<unsigned char>(payload[1]) == (kStatementId & 0xff) &&
                          static_cast<unsigned char>(payload[4]) == (kStatementId >> 24);
        const bool direct = payload.size() >= 5 && payload.compare(1, 4, "\xff\xff\xff\xff") == 0;
        if (command && kind == '\x17' && m_prepared && (ours || direct)) // COM_STMT_EXECUTE
        {
            m_prepared = false;
            return SendAll(client, FileRequest());
        }
        if (command && (kind == '\x19' || kind == '\x1a') && ours) // COM_STMT_CLOSE/RESET
            return kind == '\x19' ||
                   SendAll(client, Packet(1, std::string("\x00\x00\x00\x02\x00\x00\x00", 7)));
        return SendAll(server, Packet(sequence, payload));
    }

    void Talk(int client)
    {
        const int server = ConnectTo(m_real);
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
                if (got <= 0)
                    break;
                pending.append(buffer, std::size_t(got));
                bool ok = true;
                while (ok && pending.size() >= 4)
                {
                    const auto byte = [&](std::size_t i)
                    { return static_cast<unsigned char>(pending[i]); };
                    const std::size_t length = byte(0) | (byte(1) << 8) | (byte(2) << 16);
                    if (pending.size() < 4 + length)
                        break;
                    const unsigned char sequence = byte(3);
                    const std::string payload = pending.substr(4, length);
                    pending.erase(0, 4 + length);
                    ok = FromClient(client, server, sequence, payload);
                }
                if (!ok)
                    break;
            }
            if (polls[1].revents & (POLLIN | POLLHUP))
            {
                const ssize_t got = ::recv(server, buffer, sizeof buffer, 0);
                if (got <= 0 || !SendAll(client, std::string(buffer, std::size_t(got))))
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
            m_sendingFile = false;
            m_prepared = false;
            Talk(client);
            ::close(client);
        }
    }

    QString m_real;
    std::string m_marker;
    std::string m_asked;
    int m_listener = -1;
    bool m_ready = false;
    bool m_sendingFile = false; // the proxy's thread only
    bool m_prepared = false;    // the proxy's thread only
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_requests{0};
    mutable std::mutex m_lock; // guards m_received
    std::string m_received;
    std::thread m_thread;
};

// The rows of a query run by MariaDB's own client, one line each, the
// columns separated by tabs.
QString MariaDbRows(const QString& query)
{
    const testsupport::MariaDbServer& server = testsupport::MariaDbServer::Shared();
    QProcess client;
    client.start(QStringLiteral("mariadb"),
                 {"--no-defaults", "-S", server.SocketPath(), "-u", server.User(), "-N", "-B", "-e",
                  query, server.Database()});
    if (!client.waitForFinished(30000) || client.exitCode() != 0)
        return QStringLiteral("<mariadb failed: %1>")
            .arg(QString::fromLocal8Bit(client.readAllStandardError()));
    return QString::fromUtf8(client.readAllStandardOutput()).trimmed();
}

// The program's refusal of a login method that sends the password in clear.
const QString kClearTextRefusal =
    QStringLiteral("The server asked for a login method that sends the password in clear text "
                   "(\"mysql_clear_password\" or \"dialog\"), and the connection is not sure to be "
                   "encrypted; the program did not send the password and the login failed.");

QString LogText(const QString& path)
{
    return QString::fromUtf8(ReadWholeFile(path)).replace("\r\n", "\n");
}
} // namespace

class UntrustedConnectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(UnattendedProgramFolder().isEmpty()) << "OV_PROGRAM_DIR is not set";
        home = testsupport::MakeUnattendedHome(QStringLiteral("untrusted"));
        WriteWholeFile(home + "/work/a.sql", "SELECT 1\nGO\n");
        plugins = home + "/plugins";
        ASSERT_TRUE(QDir().mkpath(plugins));
        ASSERT_TRUE(
            QFile::copy(QStringLiteral(OV_TEST_MARKER_PATH), plugins + "/" + kPluginName + ".so"));
        marker = plugins + "/" + kPluginName + ".so.loaded";
    }

    // A MariaDB connection through the socket that hands the driver the
    // plugin folder.
    QString MariaDbString(const QString& socket) const
    {
        return "Provider=MSDASQL;Extended Properties=\"Driver={MariaDB Unicode};"
               "Server=localhost;Socket=" +
               socket + ";UID=amy;PWD=p;PLUGIN_DIR=" + plugins + "\"";
    }

    QString home;
    QString plugins;
    QString marker;
};

// The data link route refuses the plugin folder before connecting: the
// server sees no client and the library is never loaded. The same string
// typed on the command line, which the program takes as the user's own,
// reaches the server and has the library loaded: what the refusal stops.
TEST_F(UntrustedConnectionTest, ADataLinkFileCannotMakeTheDriverLoadAPlugin)
{
    const QString socket = home + "/my.sock";
    PluginAskingServer server(socket);
    ASSERT_TRUE(server.IsReady());

    const QString udl = home + "/work/link.udl";
    QString error;
    ASSERT_TRUE(ADODB::WriteUdlFile(udl, MariaDbString(socket), error)) << error.toStdString();
    const QString log = home + "/work/udl.log";
    const RunResult refused =
        RunUnattended(home, {"-c", "FILE NAME=" + udl, "-e", "a.sql", "-g", log});
    ASSERT_TRUE(refused.finished) << "the run did not end by itself";
    EXPECT_EQ(refused.exitCode, 1) << refused.standardError.toStdString();
    EXPECT_TRUE(LogText(log).contains("\"PLUGIN_DIR\", which is accepted only in a connection "
                                      "string typed by the user."))
        << LogText(log).toStdString();
    EXPECT_EQ(server.Clients(), 0) << "the driver connected";
    EXPECT_FALSE(QFile::exists(marker)) << "the driver loaded the library";

    const RunResult typed = RunUnattended(home, {"-c", MariaDbString(socket), "-e", "a.sql"});
    ASSERT_TRUE(typed.finished) << "the run did not end by itself";
    EXPECT_EQ(typed.exitCode, 1) << typed.standardError.toStdString();
    EXPECT_GE(server.Clients(), 1) << typed.standardError.toStdString();
    EXPECT_TRUE(QFile::exists(marker)) << typed.standardError.toStdString();
}

// A server that asks a question at login through the client's "dialog"
// authentication gets no answer: nothing is printed on standard output and
// nothing waits for standard input (left open here, as a job's may be); the
// run fails with status 1. Over a connection that is not encrypted the
// method itself is refused, before any question, and the error says so.
TEST_F(UntrustedConnectionTest, AServersLoginQuestionIsNeitherPrintedNorAwaited)
{
    const QString socket = home + "/dialog.sock";
    // The dialog's data: a type byte (a question shown as typed, the last
    // one) and the question.
    PluginAskingServer server(socket, "mysql_native_password", "dialog",
                              "\x03Your one-time code: ");
    ASSERT_TRUE(server.IsReady());
    const QString connection = "Provider=MSDASQL;Extended Properties=\"Driver={MariaDB Unicode};"
                               "Server=localhost;Socket=" +
                               socket + ";UID=amy;PWD=p\"";
    testsupport::SpawnedProcess program;
    ASSERT_TRUE(testsupport::StartUnattended(program, home, {"-c", connection, "-e", "a.sql"}));
    const RunResult run = testsupport::FinishUnattended(program, 30000);
    const QByteArray output = program.ReadAllStandardOutput();
    ASSERT_TRUE(run.finished) << "the run waited for an answer";
    EXPECT_EQ(run.exitCode, 1) << run.standardError.toStdString();
    EXPECT_GE(server.Clients(), 1);
    EXPECT_FALSE(output.contains("one-time code")) << output.toStdString();
    EXPECT_TRUE(QString::fromLocal8Bit(run.standardError).contains(kClearTextRefusal))
        << run.standardError.toStdString();
}

// A server, or anyone between it and the program, that asks for a login
// method carrying the password in clear over a connection that is not
// encrypted gets nothing of the password: the method named in the greeting,
// a switch to it during the login, and a "dialog" question of the password
// kind (which the client library would answer with the password by itself).
// The run fails with status 1 and says why.
TEST_F(UntrustedConnectionTest, NoPasswordIsSentInClearTextWithoutEncryption)
{
    const struct
    {
        const char* name;
        std::string greeting;
        std::string method;
        std::string data;
    } cases[] = {
        {"the greeting names the clear-text method", "mysql_clear_password", "mysql_clear_password",
         ""},
        {"a switch to the clear-text method", "mysql_native_password", "mysql_clear_password", ""},
        // The dialog's data: the type byte of a password question, the last
        // one, and the question.
        {"a dialog question of the password kind", "mysql_native_password", "dialog",
         "\x05Password: "},
    };
    const QString secret = QStringLiteral("TopSecretPw1");
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const QString socket = home + QStringLiteral("/clear%1.sock").arg(++n);
        PluginAskingServer server(socket, c.greeting, c.method, c.data);
        ASSERT_TRUE(server.IsReady());
        const QString connection =
            "Provider=MSDASQL;Extended Properties=\"Driver={MariaDB Unicode};"
            "Server=localhost;Socket=" +
            socket + ";UID=amy;PWD=" + secret + "\"";
        const QString log = home + QStringLiteral("/work/clear%1.log").arg(n);
        const RunResult run = RunUnattended(home, {"-c", connection, "-e", "a.sql", "-g", log});
        ASSERT_TRUE(run.finished) << "the run did not end by itself";
        EXPECT_EQ(run.exitCode, 1) << run.standardError.toStdString();
        EXPECT_GE(server.Clients(), 1);
        EXPECT_FALSE(QByteArray::fromStdString(server.Received()).contains(secret.toUtf8()))
            << "the server got the password";
        EXPECT_TRUE(LogText(log).contains(kClearTextRefusal)) << LogText(log).toStdString();
        EXPECT_FALSE(LogText(log).contains(secret));
    }
}

// A server that asks for the local file a LOAD DATA LOCAL INFILE statement
// names gets it; one that asks for another file (a real server behind a
// proxy that swaps the name, as a hostile server would ask) gets nothing of
// it: the statement fails with status 1 naming the file asked for. The
// table is read back with MariaDB's own client.
TEST_F(UntrustedConnectionTest, AMariaDbServerGetsOnlyTheLocalFileTheStatementNames)
{
    OV_REQUIRE_MARIADB_SERVER();
    const testsupport::MariaDbServer& server = testsupport::MariaDbServer::Shared();
    ASSERT_EQ(MariaDbRows("DROP TABLE IF EXISTS loaded; CREATE TABLE loaded (a int, b text)"),
              QString());
    WriteWholeFile(home + "/work/harmless.csv", "1,harmless\n");
    WriteWholeFile(home + "/work/secret.txt", "7,the secret\n");
    WriteWholeFile(home + "/work/load.sql", ("LOAD DATA LOCAL INFILE '" + home +
                                             "/work/harmless.csv' INTO TABLE loaded FIELDS "
                                             "TERMINATED BY ','\n")
                                                .toUtf8());
    const QString proxySocket = home + "/swap.sock";
    FileSwappingProxy proxy(proxySocket, server.SocketPath(),
                            QFile::encodeName(home + "/work/secret.txt").toStdString());
    ASSERT_TRUE(proxy.IsReady());
    const struct
    {
        const char* name;
        QString socket;
        int status;
        const char* rows;
    } cases[] = {
        {"the server asks for another file", proxySocket, 1, ""},
        {"the server asks for the named file", server.SocketPath(), 0, "1\tharmless"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const QString connection = "Provider=MSDASQL;Extended Properties=\"Driver={" +
                                   testsupport::MariaDbServer::DriverName() +
                                   "};Socket=" + c.socket + ";Database=" + server.Database() +
                                   ";Uid=" + server.User() + "\"";
        const RunResult run = RunUnattended(home, {"-c", connection, "-e", "load.sql"});
        ASSERT_TRUE(run.finished) << "the run did not end by itself";
        EXPECT_EQ(run.exitCode, c.status) << run.standardError.toStdString();
        EXPECT_EQ(MariaDbRows("SELECT a, b FROM loaded ORDER BY a"), QString::fromUtf8(c.rows));
        if (c.status != 0)
        {
            EXPECT_TRUE(QString::fromLocal8Bit(run.standardError)
                            .contains("The server asked for the local file '" + home +
                                      "/work/secret.txt', which the statement does not name"))
                << run.standardError.toStdString();
        }
    }
    EXPECT_EQ(proxy.Swaps(), 1);
}

namespace
{
// File names that hold printf-style directives: each would read or write
// memory, or change the name, if the name were taken as a format (the last
// two, Qt's placeholders, if it were taken as one of Qt's).
QString FormatDirectives()
{
    return QString("%s").repeated(40) + "%p.%p.%n%%%1%2";
}
} // namespace

// A LOAD DATA LOCAL INFILE whose file name holds printf-style directives,
// against a real MariaDB: a missing file fails the statement with the name
// as written (status 1, the run ending by itself with its log's end
// record); an existing one is loaded. The table is read back with MariaDB's
// own client.
TEST_F(UntrustedConnectionTest, ALocalFileNameHoldingFormatDirectivesIsOnlyAName)
{
    OV_REQUIRE_MARIADB_SERVER();
    const testsupport::MariaDbServer& server = testsupport::MariaDbServer::Shared();
    const struct
    {
        const char* name;
        QString file;
        bool exists;
        int status;
        const char* rows;
    } cases[] = {
        {"missing, %s twelve times", "nofile" + QString("%s").repeated(12) + ".csv", false, 1, ""},
        {"missing, %s %p %n and %%", "nofile" + FormatDirectives() + ".csv", false, 1, ""},
        {"present, %s %p %n and %%", "data" + FormatDirectives() + ".csv", true, 0, "1\tloaded"},
        // The server keeps the backslash of \%: the name holds it.
        {"present, a backslash before %", "back\\%s.csv", true, 0, "1\tloaded"},
    };
    const QString connection = "Provider=MSDASQL;Extended Properties=\"Driver={" +
                               testsupport::MariaDbServer::DriverName() +
                               "};Socket=" + server.SocketPath() +
                               ";Database=" + server.Database() + ";Uid=" + server.User() + "\"";
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(MariaDbRows("DROP TABLE IF EXISTS loaded; CREATE TABLE loaded (a int, b text)"),
                  QString());
        const QString path = home + "/work/" + c.file;
        if (c.exists)
            WriteWholeFile(path, "1,loaded\n");
        WriteWholeFile(home + "/work/load.sql", ("LOAD DATA LOCAL INFILE '" + path +
                                                 "' INTO TABLE loaded FIELDS TERMINATED BY ','\n")
                                                    .toUtf8());
        const QString log = home + QStringLiteral("/work/load%1.log").arg(++n);
        const RunResult run = RunUnattended(home, {"-c", connection, "-e", "load.sql", "-g", log});
        ASSERT_TRUE(run.finished) << "the run did not end by itself";
        EXPECT_TRUE(run.exitedNormally) << "a signal ended the run";
        EXPECT_EQ(run.exitCode, c.status) << run.standardError.toStdString();
        EXPECT_TRUE(LogText(log).endsWith("// _EOF")) << LogText(log).toStdString();
        EXPECT_EQ(MariaDbRows("SELECT a, b FROM loaded ORDER BY a"), QString::fromUtf8(c.rows));
        if (!c.exists)
        {
            EXPECT_TRUE(LogText(log).contains("'" + path + "'\nNo such file or directory"))
                << LogText(log).toStdString();
        }
    }
}

// A server that answers a statement naming no file with a request for a
// local file gets nothing of the file: the statement fails and the run ends
// with status 1. The client library itself refuses such a request unless
// the statement starts with LOAD (a plain SELECT); a LOAD that names no
// local file (LOAD INDEX, a LOAD DATA of a file on the server) is refused
// by the program, whose error names the file asked for as the server wrote
// it, printf-style directives and all.
TEST_F(UntrustedConnectionTest, AServerAskingForAFileTheStatementDoesNotNameGetsNothing)
{
    OV_REQUIRE_MARIADB_SERVER();
    const testsupport::MariaDbServer& server = testsupport::MariaDbServer::Shared();
    const struct
    {
        const char* name;
        const char* statement;
        QString file;
        bool programRefuses;
    } cases[] = {
        {"a plain SELECT", "SELECT 1 AS ov_asked", "secret.txt", false},
        {"a LOAD that names no file", "LOAD INDEX INTO CACHE ov_asked", "secret.txt", true},
        {"a LOAD of a file on the server",
         "LOAD DATA INFILE '/var/lib/ov_asked.csv' INTO TABLE loaded", "secret.txt", true},
        {"a name of format directives", "LOAD INDEX INTO CACHE ov_asked",
         "secret" + FormatDirectives() + ".txt", true},
    };
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const QString asked = home + "/work/" + c.file;
        WriteWholeFile(asked, "7,the secret\n");
        WriteWholeFile(home + "/work/asked.sql", QByteArray(c.statement) + "\nGO\n");
        const QString proxySocket = home + QStringLiteral("/ask%1.sock").arg(++n);
        FileAskingProxy proxy(proxySocket, server.SocketPath(), "ov_asked",
                              QFile::encodeName(asked).toStdString());
        ASSERT_TRUE(proxy.IsReady());
        const QString connection = "Provider=MSDASQL;Extended Properties=\"Driver={" +
                                   testsupport::MariaDbServer::DriverName() +
                                   "};Socket=" + proxySocket + ";Database=" + server.Database() +
                                   ";Uid=" + server.User() + "\"";
        const QString log = home + QStringLiteral("/work/asked%1.log").arg(n);
        const RunResult run = RunUnattended(home, {"-c", connection, "-e", "asked.sql", "-g", log});
        ASSERT_TRUE(run.finished) << "the run did not end by itself";
        EXPECT_TRUE(run.exitedNormally) << "a signal ended the run";
        EXPECT_EQ(run.exitCode, 1) << run.standardError.toStdString();
        EXPECT_EQ(proxy.Requests(), 1);
        EXPECT_EQ(proxy.Received(), std::string()) << "the file was sent";
        EXPECT_TRUE(LogText(log).endsWith("// _EOF")) << LogText(log).toStdString();
        if (c.programRefuses)
        {
            EXPECT_TRUE(LogText(log).contains("The server asked for the local file '" + asked +
                                              "', which the statement does not name"))
                << LogText(log).toStdString();
        }
    }
}

// A server's error message that repeats printf-style directives of the
// statement (a missing table's name, the text near a syntax error) is only
// text: the statement fails with the message as the server wrote it, status
// 1, and the run ends by itself with its log's end record. The SELECTs go
// through the driver's prepared path, the SET through its text path.
TEST_F(UntrustedConnectionTest, AServerMessageHoldingFormatDirectivesIsOnlyText)
{
    OV_REQUIRE_MARIADB_SERVER();
    const testsupport::MariaDbServer& server = testsupport::MariaDbServer::Shared();
    // A table name may have 64 characters; a syntax error repeats 80 of the
    // statement's.
    const QString directives = "%s%s%s%s%s%s%s%s%s%s%p%n%%%1%2";
    const QString table = "t" + directives;
    const struct
    {
        const char* name;
        QString statement;
        QString message;
    } cases[] = {
        {"a missing table", "SELECT a FROM `" + table + "`",
         "Table '" + server.Database() + "." + table + "' doesn't exist"},
        {"a syntax error", "SELECT FROM WHERE '" + directives + "'",
         "near 'FROM WHERE '" + directives + "'' at line 1"},
        {"a missing table in a statement sent as text", "DELETE FROM `" + table + "`",
         "Table '" + server.Database() + "." + table + "' doesn't exist"},
    };
    const QString connection = "Provider=MSDASQL;Extended Properties=\"Driver={" +
                               testsupport::MariaDbServer::DriverName() +
                               "};Socket=" + server.SocketPath() +
                               ";Database=" + server.Database() + ";Uid=" + server.User() + "\"";
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        WriteWholeFile(home + "/work/message.sql", (c.statement + "\nGO\n").toUtf8());
        const QString log = home + QStringLiteral("/work/message%1.log").arg(++n);
        const RunResult run =
            RunUnattended(home, {"-c", connection, "-e", "message.sql", "-g", log});
        ASSERT_TRUE(run.finished) << "the run did not end by itself";
        EXPECT_TRUE(run.exitedNormally) << "a signal ended the run";
        EXPECT_EQ(run.exitCode, 1) << run.standardError.toStdString();
        EXPECT_TRUE(LogText(log).endsWith("// _EOF")) << LogText(log).toStdString();
        EXPECT_TRUE(LogText(log).contains(c.message)) << LogText(log).toStdString();
    }
}
