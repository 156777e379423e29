// Connection strings nobody typed, through the real program: a data link
// file that asks the MariaDB driver to load its authentication plugin from
// a folder of the file's choosing is refused before anything connects. A
// small server of the test's own speaks the first steps of the MySQL
// protocol on a Unix socket and asks for a plugin named like the library the
// test put in that folder; the library leaves a file when it is loaded.
#include "platform/ado/Udl.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/UnattendedRun.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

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
        const QByteArray path = QFile::encodeName(socketPath);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (path.size() >= static_cast<qsizetype>(sizeof address.sun_path))
            return;
        std::memcpy(address.sun_path, path.constData(), path.size());
        m_listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_listener < 0 ||
            ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_listener, 4) != 0)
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
