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
#include <cstring>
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

    // Waits up to a few seconds for the client to say something; false when
    // it hung up or kept silent.
    static bool Receive(int client)
    {
        pollfd poll{client, POLLIN, 0};
        if (::poll(&poll, 1, 5000) <= 0)
            return false;
        char buffer[4096];
        return ::recv(client, buffer, sizeof buffer, 0) > 0;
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
            const ssize_t sent =
                ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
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
// run fails with status 1 and its error gives the question in the program's
// words.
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
    EXPECT_TRUE(QString::fromLocal8Bit(run.standardError)
                    .contains("The server asked a question at login (\"Your one-time code:\")"))
        << run.standardError.toStdString();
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
                                   testsupport::MariaDbServer::DriverName() + "};Socket=" +
                                   c.socket + ";Database=" + server.Database() +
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
