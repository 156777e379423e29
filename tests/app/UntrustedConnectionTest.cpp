// Connection strings nobody typed, through the real program: a data link
// file that asks the MariaDB driver to load its authentication plugin from
// a folder of the file's choosing is refused before anything connects. A
// small server of the test's own speaks the first steps of the MySQL
// protocol on a Unix socket and asks for a plugin named like the library the
// test put in that folder; the library leaves a file when it is loaded.
#include "platform/ado/Udl.h"
#include "tests/app/ImpostorTls.h"
#include "tests/support/MariaDbFileProxy.h"
#include "tests/support/MariaDbServer.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/UnattendedRun.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
// A socket listening at socketPath, or -1 when one cannot be had there.

using RunResult = testsupport::UnattendedResult;
using testsupport::ReadWholeFile;
using testsupport::RunUnattended;
using testsupport::UnattendedProgramFolder;
using testsupport::WriteWholeFile;

// The name the server gives its authentication plugin; the client looks for
// "<plugin folder>/ovmarker.so".
constexpr char kPluginName[] = "ovmarker";

// A socket listening on 127.0.0.1 at a port of the kernel's choosing, or -1.
int ListenOnLoopback(int& port)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 4) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    {
        ::close(listener);
        return -1;
    }
    port = ntohs(address.sin_port);
    return listener;
}

// One client's connection as a fake server sees it: plain, or inside TLS
// once the server has started it with the impostor's certificate.
class FakeChannel
{
public:
    explicit FakeChannel(int fd) : m_fd(fd) {}

    bool StartTls()
    {
        const int fd = ::dup(m_fd);
        m_tls = std::make_unique<QSslSocket>();
        if (fd < 0 || !m_tls->setSocketDescriptor(fd))
            return false;
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(
            QSslCertificate(QByteArray(testsupport::kImpostorCertificate)));
        configuration.setPrivateKey(
            QSslKey(QByteArray(testsupport::kImpostorPrivateKey), QSsl::Rsa));
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
        m_tls->setSslConfiguration(configuration);
        m_tls->startServerEncryption();
        return m_tls->waitForEncrypted(10000);
    }

    bool Send(const std::string& bytes)
    {
        if (m_tls)
        {
            if (m_tls->write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()))
                return false;
            while (m_tls->bytesToWrite() > 0)
                if (!m_tls->waitForBytesWritten(5000))
                    return false;
            return true;
        }
        for (std::size_t done = 0; done < bytes.size();)
        {
            const ssize_t sent =
                ::send(m_fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (sent <= 0)
                return false;
            done += std::size_t(sent);
        }
        return true;
    }

    // Exactly n bytes, waiting up to a few seconds for each part; false
    // when the client hung up or kept silent.
    bool Read(std::size_t n, std::string& bytes)
    {
        bytes.clear();
        if (m_tls)
        {
            while (m_tls->bytesAvailable() < qint64(n))
                if (!m_tls->waitForReadyRead(5000))
                    return false;
            bytes = m_tls->read(qint64(n)).toStdString();
            return bytes.size() == n;
        }
        while (bytes.size() < n)
        {
            pollfd poll{m_fd, POLLIN, 0};
            if (::poll(&poll, 1, 5000) <= 0)
                return false;
            char buffer[4096];
            const ssize_t got = ::recv(m_fd, buffer, std::min(sizeof buffer, n - bytes.size()), 0);
            if (got <= 0)
                return false;
            bytes.append(buffer, std::size_t(got));
        }
        return true;
    }

private:
    int m_fd;
    std::unique_ptr<QSslSocket> m_tls;
};

// What a fake MariaDB server does at login.
struct FakeLogin
{
    // The method the greeting names, and the method the server switches to
    // after the client's first answer, with the switch's data (by default
    // kPluginName both times, with a salt). An empty method: no switch.
    std::string greeting = kPluginName;
    std::string method = kPluginName;
    std::string switchData = "abcdefghijklmnopqrst";
    // The switch is the old servers' request for the short scramble of
    // "mysql_old_password" (a lone 0xFE), not a named method.
    bool shortScramble = false;
    // The greeting offers TLS, which the server then speaks with the
    // impostor's certificate.
    bool offersTls = false;
    // The server answers the client's login with "Access denied".
    bool deniesLogin = false;
};

// A MySQL-protocol server, on a Unix socket or on 127.0.0.1, that greets
// each client with a handshake naming a login method, reads the client's
// answer, and then either denies the login or asks it to switch to another
// method and goes on with that method's conversation as long as the client
// answers: the SHA-2 methods are told that a full login is needed and, when
// the client asks for the server's key, handed the impostor's public key.
// It counts the clients, keeps everything they sent (inside TLS, as the
// server reads it) and counts their answers after the method was asked for.
class PluginAskingServer
{
public:
    explicit PluginAskingServer(const QString& socketPath,
                                std::string handshakePlugin = kPluginName,
                                std::string plugin = kPluginName,
                                std::string switchData = "abcdefghijklmnopqrst")
        : m_login{std::move(handshakePlugin), std::move(plugin), std::move(switchData)}
    {
        Start(testsupport::ListenOnUnixSocket(socketPath));
    }

    // On 127.0.0.1 when tcp, else on the socket path.
    PluginAskingServer(FakeLogin login, bool tcp, const QString& socketPath)
        : m_login(std::move(login))
    {
        Start(tcp ? ListenOnLoopback(m_port) : testsupport::ListenOnUnixSocket(socketPath));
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
    // The TCP port, or 0 on a Unix socket.
    int Port() const { return m_port; }
    int Clients() const { return m_clients.load(); }
    // The client's packets after the server asked for the switched-to
    // method, and of those the answers to the server's public key.
    int MethodAnswers() const { return m_methodAnswers.load(); }
    int EncryptedAnswers() const { return m_encryptedAnswers.load(); }
    // Everything the clients sent.
    std::string Received() const
    {
        std::lock_guard guard(m_lock);
        return m_received;
    }

private:
    void Start(int listener)
    {
        m_listener = listener;
        if (m_listener < 0)
            return;
        m_ready = true;
        m_thread = std::thread([this] { Serve(); });
    }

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
        // Protocol 41, secure connection and plugin authentication; TLS
        // when offered.
        const unsigned capabilities =
            0x1 | 0x200 | 0x2000 | 0x8000 | 0x80000 | (m_login.offersTls ? 0x800 : 0);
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
        payload += m_login.greeting + '\0';
        return Packet(0, payload);
    }

    // One whole packet of the client, kept; false when it hung up or kept
    // silent.
    bool ReadPacket(FakeChannel& channel, std::string& payload, unsigned char& sequence)
    {
        std::string header;
        if (!channel.Read(4, header))
            return false;
        const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(header[i]); };
        const std::size_t length = byte(0) | (byte(1) << 8) | (byte(2) << 16);
        sequence = byte(3);
        if (!channel.Read(length, payload))
            return false;
        std::lock_guard guard(m_lock);
        m_received += header + payload;
        return true;
    }

    void Talk(int client)
    {
        FakeChannel channel(client);
        std::string payload;
        unsigned char sequence = 0;
        if (!channel.Send(Handshake()) || !ReadPacket(channel, payload, sequence))
            return;
        // A client that takes the offered TLS asks for it in a short
        // packet (its capabilities with CLIENT_SSL), then logs in inside it.
        if (m_login.offersTls && payload.size() == 32 && (payload[1] & 0x08) != 0)
        {
            if (!channel.StartTls() || !ReadPacket(channel, payload, sequence))
                return;
        }
        if (m_login.deniesLogin)
        {
            channel.Send(Packet(static_cast<unsigned char>(sequence + 1),
                                std::string("\xff\x15\x04#28000", 9) +
                                    "Access denied for user 'amy'@'localhost' (using password: "
                                    "YES)"));
            return;
        }
        if (m_login.method.empty() && !m_login.shortScramble)
            return;
        const std::string request =
            m_login.shortScramble
                ? std::string("\xfe", 1)
                : std::string("\xfe", 1) + m_login.method + '\0' + m_login.switchData + '\0';
        if (!channel.Send(Packet(static_cast<unsigned char>(sequence + 1), request)))
            return;
        bool keyHandedOver = false;
        while (ReadPacket(channel, payload, sequence))
        {
            ++m_methodAnswers;
            if (keyHandedOver)
            {
                ++m_encryptedAnswers;
                return;
            }
            const bool caching = m_login.method == "caching_sha2_password";
            const bool keyRequest = (caching && payload == "\x02") ||
                                    (m_login.method == "sha256_password" && payload == "\x01");
            std::string answer;
            if (keyRequest)
            {
                answer = "\x01" + std::string(testsupport::kImpostorPublicKey);
                keyHandedOver = true;
            }
            else if (caching && payload.size() == 32)
                answer = "\x01\x04"; // the scramble is not enough: a full login
            else
                return;
            if (!channel.Send(Packet(static_cast<unsigned char>(sequence + 1), answer)))
                return;
        }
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

    FakeLogin m_login;
    int m_listener = -1;
    int m_port = 0;
    bool m_ready = false;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_clients{0};
    std::atomic<int> m_methodAnswers{0};
    std::atomic<int> m_encryptedAnswers{0};
    mutable std::mutex m_lock; // guards m_received
    std::string m_received;
    std::thread m_thread;
};

using testsupport::FileSwappingProxy;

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
        m_listener = testsupport::ListenOnUnixSocket(socketPath);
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
            return testsupport::SendWhole(client,
                                          Packet(static_cast<unsigned char>(sequence + 1),
                                                 std::string("\x00\x00\x00\x02\x00\x00\x00", 7)));
        }
        const bool command = sequence == 0 && !payload.empty();
        const char kind = command ? payload[0] : 0;
        const bool marked = command && payload.find(m_marker) != std::string::npos;
        if (marked && kind == '\x03') // COM_QUERY
            return testsupport::SendWhole(client, FileRequest());
        if (marked && kind == '\x16') // COM_STMT_PREPARE
        {
            m_prepared = true;
            std::string ok("\x00", 1);
            for (int i = 0; i < 4; ++i)
                ok += static_cast<char>((kStatementId >> (8 * i)) & 0xff);
            ok += std::string(7, '\0'); // no columns, no parameters, no warnings
            return testsupport::SendWhole(client, Packet(1, ok));
        }
        const bool ours = payload.size() >= 5 &&
                          static_cast<unsigned char>(payload[1]) == (kStatementId & 0xff) &&
                          static_cast<unsigned char>(payload[4]) == (kStatementId >> 24);
        const bool direct = payload.size() >= 5 && payload.compare(1, 4, "\xff\xff\xff\xff") == 0;
        if (command && kind == '\x17' && m_prepared && (ours || direct)) // COM_STMT_EXECUTE
        {
            m_prepared = false;
            return testsupport::SendWhole(client, FileRequest());
        }
        if (command && (kind == '\x19' || kind == '\x1a') && ours) // COM_STMT_CLOSE/RESET
            return kind == '\x19' ||
                   testsupport::SendWhole(
                       client, Packet(1, std::string("\x00\x00\x00\x02\x00\x00\x00", 7)));
        return testsupport::SendWhole(server, Packet(sequence, payload));
    }

    void Talk(int client)
    {
        const int server = testsupport::ConnectToUnixSocket(m_real);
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
                if (got <= 0 ||
                    !testsupport::SendWhole(client, std::string(buffer, std::size_t(got))))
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

// The end of the program's refusal of a login method that would give the
// server the password, whichever method it was.
const QString kClearTextRefusal =
    QStringLiteral("the program did not send the password and the login failed.");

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

namespace
{
// How a test's client reaches a fake server.
enum class Transport
{
    UnixSocket,
    Tcp,
    TcpTlsOnlyAskedFor, // FORCETLS=1; the server offers no TLS
    TcpImpostorTls,     // FORCETLS=1; the server's certificate is nobody's
    TcpVerifiedTls,     // SSLVERIFY=1 with the server's certificate trusted
};

const char* TransportName(Transport transport)
{
    switch (transport)
    {
    case Transport::UnixSocket:
        return "a Unix socket";
    case Transport::Tcp:
        return "TCP without TLS";
    case Transport::TcpTlsOnlyAskedFor:
        return "TCP, TLS asked for and not offered";
    case Transport::TcpImpostorTls:
        return "TCP, TLS with an impostor's certificate";
    case Transport::TcpVerifiedTls:
        return "TCP, TLS with the server's certificate verified";
    }
    return "";
}

FakeLogin WithTransport(FakeLogin login, Transport transport)
{
    login.offersTls =
        transport == Transport::TcpImpostorTls || transport == Transport::TcpVerifiedTls;
    return login;
}

// The MariaDB driver's keys that reach the fake over the transport, the
// certificate to trust written to trusted.
QString FakeServerKeys(const PluginAskingServer& server, Transport transport,
                       const QString& socketPath, const QString& trusted)
{
    if (transport == Transport::UnixSocket)
        return "Server=localhost;Socket=" + socketPath;
    QString keys = QStringLiteral("Server=127.0.0.1;Port=%1").arg(server.Port());
    if (transport == Transport::TcpTlsOnlyAskedFor || transport == Transport::TcpImpostorTls)
        keys += ";FORCETLS=1";
    if (transport == Transport::TcpVerifiedTls)
    {
        WriteWholeFile(trusted, QByteArray(testsupport::kImpostorCertificate).trimmed() + "\n");
        keys += ";SSLVERIFY=1;SSLCA=" + trusted;
    }
    return keys;
}

// The login methods asked for by a switch during the login, the way a
// hostile server (or one in between) gets the client to use them.
FakeLogin SwitchTo(const std::string& method, std::string data = "abcdefghijklmnopqrst")
{
    FakeLogin login;
    login.greeting = "mysql_native_password";
    login.method = method;
    login.switchData = std::move(data);
    return login;
}

FakeLogin OldScramble()
{
    FakeLogin login;
    login.greeting = "mysql_native_password";
    login.method.clear();
    login.shortScramble = true;
    return login;
}

FakeLogin Greeting(const std::string& method)
{
    FakeLogin login;
    login.greeting = method;
    login.method.clear();
    return login;
}
} // namespace

// A server, or anyone between it and the program, that asks for a login
// method that gives away the password gets nothing of it: not the password
// in clear and not the password encrypted to a key the server handed over.
// Those methods are the clear-text ones (named in the greeting or switched
// to; a "dialog" question of the password kind, which the client library
// would answer with the password by itself), the SHA-2 ones (which send the
// password in clear over TLS nobody verified, over a Unix socket or where
// TLS was only asked for, and otherwise encrypt it to the server's key),
// and the old 3.23 scramble. Each is refused over every transport but a
// TLS connection whose server certificate was verified, the old scramble
// even there: the run fails with status 1 and says in the program's own
// words why (not the client library's text, which would carry bytes of the
// password's scramble). Over verified TLS the SHA-2 method goes on.
TEST_F(UntrustedConnectionTest, NoPasswordIsSentInClearTextWithoutEncryption)
{
    // The program's text for a method the greeting named, and for one
    // switched to (which the client library does not name reliably).
    const QString named = QStringLiteral("The server asked for the login method \"%1\"");
    const QString switched =
        QStringLiteral("The server asked for a login method that can give it the password");
    const struct
    {
        const char* name;
        Transport transport;
        FakeLogin login;
        QString message; // empty: the login method goes on
    } cases[] = {
        {"the greeting names the clear-text method", Transport::UnixSocket,
         Greeting("mysql_clear_password"), named.arg("mysql_clear_password")},
        {"a switch to the clear-text method", Transport::UnixSocket,
         SwitchTo("mysql_clear_password", ""), switched},
        // The dialog's data: the type byte of a password question, the last
        // one, and the question.
        {"a dialog question of the password kind", Transport::UnixSocket,
         SwitchTo("dialog", "\x05Password: "), switched},
        {"the greeting names caching_sha2_password", Transport::UnixSocket,
         Greeting("caching_sha2_password"), named.arg("caching_sha2_password")},
        {"caching_sha2_password", Transport::UnixSocket, SwitchTo("caching_sha2_password"),
         switched},
        {"caching_sha2_password", Transport::Tcp, SwitchTo("caching_sha2_password"), switched},
        {"caching_sha2_password", Transport::TcpTlsOnlyAskedFor, SwitchTo("caching_sha2_password"),
         switched},
        {"caching_sha2_password", Transport::TcpImpostorTls, SwitchTo("caching_sha2_password"),
         switched},
        {"caching_sha2_password", Transport::TcpVerifiedTls, SwitchTo("caching_sha2_password"),
         QString()},
        {"sha256_password", Transport::UnixSocket, SwitchTo("sha256_password"), switched},
        {"sha256_password", Transport::Tcp, SwitchTo("sha256_password"), switched},
        {"sha256_password", Transport::TcpTlsOnlyAskedFor, SwitchTo("sha256_password"), switched},
        {"sha256_password", Transport::TcpImpostorTls, SwitchTo("sha256_password"), switched},
        {"the clear-text method", Transport::TcpTlsOnlyAskedFor,
         SwitchTo("mysql_clear_password", ""), switched},
        {"the clear-text method", Transport::TcpImpostorTls, SwitchTo("mysql_clear_password", ""),
         switched},
        {"the old short scramble", Transport::UnixSocket, OldScramble(), switched},
        {"the old short scramble", Transport::Tcp, OldScramble(), switched},
        {"the old short scramble", Transport::TcpVerifiedTls, OldScramble(), switched},
        {"the greeting names mysql_old_password", Transport::TcpVerifiedTls,
         Greeting("mysql_old_password"), named.arg("mysql_old_password")},
    };
    const QString secret = QStringLiteral("TopSecretPw1");
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + " over " + TransportName(c.transport));
        const QString socket = home + QStringLiteral("/clear%1.sock").arg(++n);
        PluginAskingServer server(WithTransport(c.login, c.transport),
                                  c.transport != Transport::UnixSocket, socket);
        ASSERT_TRUE(server.IsReady());
        const QString connection =
            "Provider=MSDASQL;Extended Properties=\"Driver={MariaDB Unicode};" +
            FakeServerKeys(server, c.transport, socket,
                           home + QStringLiteral("/work/trusted%1.pem").arg(n)) +
            ";UID=amy;PWD=" + secret + "\"";
        const QString log = home + QStringLiteral("/work/clear%1.log").arg(n);
        const RunResult run = RunUnattended(home, {"-c", connection, "-e", "a.sql", "-g", log});
        ASSERT_TRUE(run.finished) << "the run did not end by itself";
        EXPECT_EQ(run.exitCode, 1) << run.standardError.toStdString();
        EXPECT_EQ(server.Clients(), 1) << LogText(log).toStdString();
        const bool refused = !c.message.isEmpty();
        EXPECT_EQ(QByteArray::fromStdString(server.Received()).contains(secret.toUtf8()), !refused)
            << (refused ? "the server got the password" : "the verified server got nothing");
        if (!refused)
            continue;
        EXPECT_EQ(server.MethodAnswers(), 0) << "the client answered the refused method";
        EXPECT_EQ(server.EncryptedAnswers(), 0) << "the server got the password in its key";
        EXPECT_TRUE(LogText(log).contains(c.message)) << LogText(log).toStdString();
        EXPECT_TRUE(LogText(log).contains(kClearTextRefusal)) << LogText(log).toStdString();
        EXPECT_FALSE(LogText(log).contains("restricted_auth")) << LogText(log).toStdString();
        EXPECT_FALSE(LogText(log).contains(secret));
    }
}

// A MariaDB client library that cannot be restricted to the login methods
// that keep the password (a version without that option, here one that
// refuses it) does not connect at all: were it to connect unrestricted, a
// server asking for the clear-text method would get the password. The run
// fails with status 1, in the program's own words (not the driver's, which
// would take the connect for made), and the server sees no client.
TEST_F(UntrustedConnectionTest, AClientLibraryThatCannotBeRestrictedDoesNotConnect)
{
    const QString socket = home + "/unrestricted.sock";
    PluginAskingServer server(
        WithTransport(Greeting("mysql_clear_password"), Transport::UnixSocket), false, socket);
    ASSERT_TRUE(server.IsReady());
    const QString secret = QStringLiteral("TopSecretPw1");
    const QString connection = "Provider=MSDASQL;Extended Properties=\"Driver={MariaDB Unicode};" +
                               FakeServerKeys(server, Transport::UnixSocket, socket, QString()) +
                               ";UID=amy;PWD=" + secret + "\"";
    const QString log = home + "/work/unrestricted.log";
    const QString libraryPath = qEnvironmentVariable("LD_LIBRARY_PATH");
    const testsupport::ScopedEnv oldClient(
        "LD_LIBRARY_PATH", QStringLiteral(OV_TEST_OLD_MARIADB_DIR) +
                               (libraryPath.isEmpty() ? QString() : ":" + libraryPath));
    const RunResult run = RunUnattended(home, {"-c", connection, "-e", "a.sql", "-g", log});
    ASSERT_TRUE(run.finished) << "the run did not end by itself";
    EXPECT_EQ(run.exitCode, 1) << run.standardError.toStdString();
    EXPECT_EQ(server.Clients(), 0) << LogText(log).toStdString();
    EXPECT_FALSE(QByteArray::fromStdString(server.Received()).contains(secret.toUtf8()))
        << "the server got the password";
    EXPECT_TRUE(LogText(log).contains("The MariaDB client library cannot be told to use only "
                                      "the login methods that do not give the server the "
                                      "password"))
        << LogText(log).toStdString();
}

namespace
{
// How an unattended run is given a connection that fails at login.
enum class LoginRoute
{
    Typed,           // -c with the string, no log
    DataLinkWithLog, // -c naming a data link file that holds it, and -g
};

struct FailedLogin
{
    RunResult run;
    QString told; // the log, or standard error without one
};

FailedLogin RunFailingLogin(const QString& home, LoginRoute route, const QString& connection,
                            const QString& name)
{
    FailedLogin result;
    if (route == LoginRoute::Typed)
    {
        result.run = RunUnattended(home, {"-c", connection, "-e", "a.sql"});
        result.told = QString::fromLocal8Bit(result.run.standardError);
        return result;
    }
    const QString udl = home + "/work/" + name + ".udl";
    QString error;
    EXPECT_TRUE(ADODB::WriteUdlFile(udl, connection, error)) << error.toStdString();
    const QString log = home + "/work/" + name + ".log";
    result.run = RunUnattended(home, {"-c", "FILE NAME=" + udl, "-e", "a.sql", "-g", log});
    result.told = LogText(log);
    return result;
}

// What a failed login must tell, once, and must not.
void ExpectTheServersReasonOnce(const FailedLogin& failed, const QString& reason)
{
    ASSERT_TRUE(failed.run.finished) << "the run did not end by itself";
    EXPECT_EQ(failed.run.exitCode, 1) << failed.run.standardError.toStdString();
    EXPECT_EQ(failed.told.count(reason), 1) << failed.told.toStdString();
    const QString standardError = QString::fromLocal8Bit(failed.run.standardError);
    EXPECT_EQ(standardError.count(reason), 1) << standardError.toStdString();
    for (const QString& text : {failed.told, standardError})
    {
        EXPECT_FALSE(text.contains("Enter the login ID")) << text.toStdString();
        EXPECT_FALSE(text.contains("Operation was canceled")) << text.toStdString();
        // A wrong password is no refused login method.
        EXPECT_FALSE(text.contains("login method")) << text.toStdString();
    }
}
} // namespace

// A login that the server denies, in a run nobody watches, is tried once
// and fails with the server's own reason, told once (in the log, and on
// standard error): no prompt for another login that nobody can answer, and
// no second login with the same password. The server counts the logins.
TEST_F(UntrustedConnectionTest, ADeniedLoginIsTriedOnceAndToldInTheServersWords)
{
    const struct
    {
        const char* name;
        LoginRoute route;
    } cases[] = {
        {"typed, without a log", LoginRoute::Typed},
        {"a data link file, with a log", LoginRoute::DataLinkWithLog},
    };
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const QString socket = home + QStringLiteral("/denied%1.sock").arg(++n);
        FakeLogin login;
        login.greeting = "mysql_native_password";
        login.deniesLogin = true;
        PluginAskingServer server(login, false, socket);
        ASSERT_TRUE(server.IsReady());
        // A data link file keeps the password only with Persist Security Info.
        const QString connection =
            "Provider=MSDASQL;Persist Security Info=True;Extended "
            "Properties=\"Driver={MariaDB Unicode};Server=localhost;Socket=" +
            socket + ";UID=amy;PWD=WrongPw\"";
        const FailedLogin failed =
            RunFailingLogin(home, c.route, connection, QStringLiteral("denied%1").arg(n));
        ExpectTheServersReasonOnce(failed, "Access denied for user 'amy'@'localhost' (using "
                                           "password: YES)");
        EXPECT_EQ(server.Clients(), 1);
    }
}

// The same against a real MariaDB server with a wrong password: one denied
// login in the server's own count, its message once.
TEST_F(UntrustedConnectionTest, AWrongPasswordToARealServerIsTriedOnceAndToldOnce)
{
    OV_REQUIRE_MARIADB_SERVER();
    const testsupport::MariaDbServer& server = testsupport::MariaDbServer::Shared();
    ASSERT_EQ(MariaDbRows("CREATE USER IF NOT EXISTS 'ovwrong'@'localhost' IDENTIFIED BY 'right'"),
              QString());
    const auto denied = [] {
        return MariaDbRows("SHOW GLOBAL STATUS LIKE 'Access_denied_errors'")
            .section('\t', 1)
            .toInt();
    };
    const QString connection = "Provider=MSDASQL;Persist Security Info=True;Extended "
                               "Properties=\"Driver={" +
                               testsupport::MariaDbServer::DriverName() +
                               "};Socket=" + server.SocketPath() +
                               ";Database=" + server.Database() + ";Uid=ovwrong;Pwd=wrong\"";
    const struct
    {
        const char* name;
        LoginRoute route;
    } cases[] = {
        {"typed, without a log", LoginRoute::Typed},
        {"a data link file, with a log", LoginRoute::DataLinkWithLog},
    };
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const int before = denied();
        const FailedLogin failed =
            RunFailingLogin(home, c.route, connection, QStringLiteral("wrong%1").arg(++n));
        ExpectTheServersReasonOnce(failed, "Access denied for user 'ovwrong'@'localhost' (using "
                                           "password: YES)");
        EXPECT_EQ(denied() - before, 1);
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

// A file request that comes while a statement runs as a prepared statement
// gets nothing: a server cannot prepare LOAD DATA LOCAL INFILE, so no such
// request is one the statement made, whatever its text or the text of the
// statement before it names. The driver runs each statement of a batch of
// several (when the connection allows them) as a prepared statement of its
// own. A proxy before the real server answers the marked statement itself
// (as a server able to prepare it would) with a request for a file: a
// prepared LOAD DATA LOCAL INFILE that names the file, and a LOAD of a file
// on the server right after a batch that loaded the file, get nothing of
// it; each fails naming the file (status 1), and the table holds the first
// load only (read back with MariaDB's own client). The client library
// itself takes a file request only for a statement whose text starts with
// LOAD, hence no blank after the semicolons.
TEST_F(UntrustedConnectionTest, AFileRequestDuringAPreparedStatementGetsNothing)
{
    OV_REQUIRE_MARIADB_SERVER();
    const testsupport::MariaDbServer& server = testsupport::MariaDbServer::Shared();
    const QString file = home + "/work/first.csv";
    WriteWholeFile(file, "1,first\n");
    const QString loadFirst =
        "LOAD DATA LOCAL INFILE '" + file + "' INTO TABLE loaded FIELDS TERMINATED BY ','";
    const struct
    {
        const char* name;
        QString script;
        const char* rows;
    } cases[] = {
        {"the prepared statement names the file",
         "SELECT 1;LOAD DATA LOCAL INFILE '" + file + "' INTO TABLE ov_asked\nGO\n", ""},
        {"the prepared statement names none, the batch before did",
         loadFirst + "\nGO\nSELECT 1;LOAD DATA INFILE '/var/lib/ov_asked.csv' INTO TABLE loaded\n"
                     "GO\n",
         "1\tfirst"},
    };
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(MariaDbRows("DROP TABLE IF EXISTS loaded; CREATE TABLE loaded (a int, b text)"),
                  QString());
        WriteWholeFile(home + "/work/prepared.sql", c.script.toUtf8());
        const QString proxySocket = home + QStringLiteral("/prepared%1.sock").arg(++n);
        FileAskingProxy proxy(proxySocket, server.SocketPath(), "ov_asked",
                              QFile::encodeName(file).toStdString());
        ASSERT_TRUE(proxy.IsReady());
        // OPTION 67108864: the driver's "allow multiple statements".
        const QString connection = "Provider=MSDASQL;Extended Properties=\"Driver={" +
                                   testsupport::MariaDbServer::DriverName() +
                                   "};Socket=" + proxySocket + ";Database=" + server.Database() +
                                   ";Uid=" + server.User() + ";OPTION=67108864\"";
        const QString log = home + QStringLiteral("/work/prepared%1.log").arg(n);
        const RunResult run =
            RunUnattended(home, {"-c", connection, "-e", "prepared.sql", "-g", log});
        ASSERT_TRUE(run.finished) << "the run did not end by itself";
        EXPECT_TRUE(run.exitedNormally) << "a signal ended the run";
        EXPECT_EQ(run.exitCode, 1) << LogText(log).toStdString();
        EXPECT_EQ(proxy.Requests(), 1) << LogText(log).toStdString();
        EXPECT_EQ(proxy.Received(), std::string()) << "the file was sent";
        EXPECT_TRUE(LogText(log).contains("The server asked for the local file '" + file +
                                          "', which the statement does not name"))
            << LogText(log).toStdString();
        EXPECT_EQ(MariaDbRows("SELECT a, b FROM loaded ORDER BY a"), QString::fromUtf8(c.rows));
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
