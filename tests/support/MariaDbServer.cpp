#include "tests/support/MariaDbServer.h"

#include "tests/support/OdbcFixture.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>
#include <vector>

namespace testsupport
{
namespace
{
namespace fs = std::filesystem;
using throwaway::IsExecutable;
using throwaway::LogTail;
using throwaway::Spawn;
using throwaway::WaitFor;

const char kServerPrefix[] = "server-";
constexpr auto kStartTimeout = std::chrono::seconds(60);
constexpr auto kStopTimeout = std::chrono::seconds(30);

struct Programs
{
    std::string unavailable; // why no server can be made here, or empty
    std::string server;      // mariadbd
    std::string installDb;   // mariadb-install-db
};

// The first of the names found on the PATH or in the usual folders (the
// server lives in /usr/sbin, which a user's PATH may lack).
std::string FindProgram(std::initializer_list<const char*> names)
{
    return throwaway::FindProgram(names,
                                  {"/usr/sbin", "/usr/bin", "/usr/local/sbin", "/usr/local/bin"});
}

Programs FindPrograms()
{
    Programs programs;
    programs.server = FindProgram({"mariadbd", "mysqld"});
    programs.installDb = FindProgram({"mariadb-install-db", "mysql_install_db"});
    if (programs.server.empty() || programs.installDb.empty())
        programs.unavailable = "the MariaDB server programs (mariadbd, mariadb-install-db) are not "
                               "installed; install them (Debian: mariadb-server-core and "
                               "mariadb-client-core) to run this test";
    // mariadb-install-db reads its settings through the client's
    // my_print_defaults, found next to itself.
    else if (!IsExecutable(fs::path(programs.installDb).parent_path() / "my_print_defaults"))
        programs.unavailable = "my_print_defaults, which mariadb-install-db needs, is not "
                               "installed (Debian: mariadb-client-core)";
    return programs;
}

const Programs& GetPrograms()
{
    static const Programs programs = FindPrograms();
    return programs;
}

fs::path BaseFolder()
{
    return throwaway::BaseFolder("mariadb");
}

// True once the server accepts connections on its socket.
bool SocketAccepts(const std::string& socketPath)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    socketPath.copy(address.sun_path, sizeof(address.sun_path) - 1);
    const bool connected =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return connected;
}

// The server's process id from its pid file, or 0.
pid_t ReadPidFile(const fs::path& folder)
{
    std::ifstream file(folder / "server.pid");
    long pid = 0;
    return (file >> pid) && pid > 0 ? pid_t(pid) : 0;
}

// True when the process runs a MariaDB server program: a process id read
// from a stale pid file may since belong to something else.
bool IsServerProcess(pid_t pid)
{
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
    const std::string name = exe.filename().string();
    return !ec && (name == "mariadbd" || name == "mysqld");
}

// Ends a server: a polite stop first, a kill when it takes too long. A
// server that is this process's child is collected; another one is waited
// for until it is gone.
void EndServer(pid_t pid, bool child)
{
    if (pid <= 0 || ::kill(pid, SIGTERM) != 0)
    {
        if (child && pid > 0)
            WaitFor(pid);
        return;
    }
    const auto deadline = std::chrono::steady_clock::now() + kStopTimeout;
    for (;;)
    {
        const bool ended = child ? ::waitpid(pid, nullptr, WNOHANG) == pid : !ProcessIsAlive(pid);
        if (ended)
            return;
        if (std::chrono::steady_clock::now() > deadline)
        {
            ::kill(pid, SIGKILL);
            if (child)
                WaitFor(pid);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

} // namespace

MariaDbServer& MariaDbServer::Shared()
{
    static MariaDbServer server;
    return server;
}

MariaDbServer::MariaDbServer()
{
    Start();
}

MariaDbServer::~MariaDbServer()
{
    if (IsOwner())
        Stop();
}

void MariaDbServer::Stop()
{
    EndServer(m_server, true);
    m_server = 0;
    std::error_code ec;
    if (!m_folder.empty())
        fs::remove_all(m_folder, ec);
}

QString MariaDbServer::SocketPath() const
{
    return QString::fromStdString(m_folder + "/mysqld.sock");
}

QString MariaDbServer::ConnectionString(const QString& database) const
{
    return QStringLiteral("Driver={%1};Socket=%2;Database=%3;Uid=%4")
        .arg(DriverName(), SocketPath(), database.isEmpty() ? Database() : database, User());
}

QString MariaDbServer::AdoConnectionString(const QString& database) const
{
    return QStringLiteral("Provider=MSDASQL;Extended Properties=\"") + ConnectionString(database) +
           u'"';
}

int MariaDbServer::RemoveStaleServers()
{
    return throwaway::RemoveStaleFolders(BaseFolder(), kServerPrefix,
                                         [](const fs::path& folder)
                                         {
                                             const pid_t server = ReadPidFile(folder);
                                             if (server > 0 && IsServerProcess(server))
                                                 EndServer(server, false);
                                         });
}

void MariaDbServer::Start()
{
    const auto started = std::chrono::steady_clock::now();
    const Programs& programs = GetPrograms();
    if (!programs.unavailable.empty())
    {
        Fail(State::Unavailable, QString::fromStdString(programs.unavailable));
        return;
    }
    if (OdbcFixture::DriverLibrary(DriverName()).isEmpty())
    {
        Fail(State::Unavailable, QStringLiteral("the %1 ODBC driver is not installed (Debian: "
                                                "odbc-mariadb)")
                                     .arg(DriverName()));
        return;
    }
    const fs::path base = BaseFolder();
    std::string error;
    if (!throwaway::EnsureBaseFolder(base, 0700, error))
    {
        Fail(State::Failed, QString::fromStdString(error));
        return;
    }
    RemoveStaleServers();

    const fs::path folder = throwaway::ProcessFolder(base, kServerPrefix);
    std::error_code ec;
    fs::remove_all(folder, ec); // left by an earlier process that had this process id
    if (!MakeFolder(folder, "mysqld.sock", "the MariaDB server"))
        return;
    const std::string socket = m_folder + "/mysqld.sock";
    const std::string data = m_folder + "/data";
    // The server refuses to run as root unless it is told to.
    const bool root = ::geteuid() == 0;

    // Temporary tables in a folder of this server's own: in the shared
    // temporary folder another process's clean-up can take them away from
    // under a starting server.
    const std::string temporary = m_folder + "/tmp";
    if (!fs::create_directory(temporary, ec))
    {
        Fail(State::Failed,
             QStringLiteral("cannot make %1").arg(QString::fromStdString(temporary)));
        return;
    }
    const std::string installLog = m_folder + "/install.log";
    std::vector<std::string> install = {
        programs.installDb,  "--no-defaults",
        "--datadir=" + data, "--auth-root-authentication-method=normal",
        "--skip-test-db",    "--skip-name-resolve",
        "--tmpdir=" + temporary};
    if (root)
        install.push_back("--user=root");
    const pid_t installer = Spawn(install, m_folder, installLog);
    if (installer == 0 || WaitFor(installer) != 0)
    {
        Fail(State::Failed, QStringLiteral("mariadb-install-db failed:\n%1")
                                .arg(QString::fromStdString(LogTail(installLog))));
        return;
    }

    const std::string initFile = m_folder + "/init.sql";
    {
        std::ofstream init(initFile);
        init << "CREATE DATABASE " << Database().toStdString()
             << " CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci;\n";
        if (!init.flush())
        {
            Fail(State::Failed,
                 QStringLiteral("cannot write %1").arg(QString::fromStdString(initFile)));
            return;
        }
    }
    const std::string serverLog = m_folder + "/server.log";
    std::vector<std::string> server = {programs.server,
                                       "--no-defaults",
                                       "--datadir=" + data,
                                       "--tmpdir=" + temporary,
                                       "--socket=" + socket,
                                       "--skip-networking",
                                       "--pid-file=" + m_folder + "/server.pid",
                                       "--log-error=" + serverLog,
                                       "--init-file=" + initFile,
                                       "--character-set-server=utf8mb4",
                                       "--collation-server=utf8mb4_unicode_ci",
                                       "--innodb-buffer-pool-size=16M",
                                       "--innodb-flush-log-at-trx-commit=0",
                                       "--innodb-doublewrite=0"};
    if (root)
        server.push_back("--user=root");
    m_server = Spawn(server, m_folder, serverLog);
    if (m_server == 0)
    {
        Fail(State::Failed,
             QStringLiteral("cannot start %1").arg(QString::fromStdString(programs.server)));
        return;
    }
    const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
    while (!SocketAccepts(socket))
    {
        int status = 0;
        if (::waitpid(m_server, &status, WNOHANG) == m_server)
        {
            m_server = 0;
            Fail(State::Failed, QStringLiteral("the MariaDB server ended at its start:\n%1")
                                    .arg(QString::fromStdString(LogTail(serverLog))));
            return;
        }
        if (std::chrono::steady_clock::now() > deadline)
        {
            Fail(State::Failed, QStringLiteral("the MariaDB server did not open its socket "
                                               "within 60 seconds:\n%1")
                                    .arg(QString::fromStdString(LogTail(serverLog))));
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    Started(started);
}

} // namespace testsupport
