#include "tests/support/MariaDbServer.h"

#include "tests/support/OdbcFixture.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace testsupport
{
namespace
{
namespace fs = std::filesystem;

const char kServerPrefix[] = "server-";
constexpr auto kStartTimeout = std::chrono::seconds(60);
constexpr auto kStopTimeout = std::chrono::seconds(30);

struct Programs
{
    std::string unavailable; // why no server can be made here, or empty
    std::string server;      // mariadbd
    std::string installDb;   // mariadb-install-db
};

bool IsExecutable(const fs::path& path)
{
    return ::access(path.c_str(), X_OK) == 0;
}

// The first of the names found on the PATH or in the usual folders (the
// server lives in /usr/sbin, which a user's PATH may lack).
std::string FindProgram(std::initializer_list<const char*> names)
{
    std::vector<std::string> folders;
    const char* path = std::getenv("PATH");
    std::stringstream list(path ? path : "");
    std::string folder;
    while (std::getline(list, folder, ':'))
    {
        if (!folder.empty())
            folders.push_back(folder);
    }
    folders.insert(folders.end(), {"/usr/sbin", "/usr/bin", "/usr/local/sbin", "/usr/local/bin"});
    for (const char* name : names)
    {
        for (const std::string& candidate : folders)
        {
            if (IsExecutable(fs::path(candidate) / name))
                return (fs::path(candidate) / name).string();
        }
    }
    return {};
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

// Starts a program with its output appended to a log file; answers its
// process id, or 0 when it could not start. No shell is involved.
pid_t Spawn(std::vector<std::string> args, const std::string& folder, const std::string& log)
{
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t child = 0;
    const int spawned = ::posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? child : 0;
}

// Waits for a child; its exit status, or -1.
int WaitFor(pid_t child)
{
    int status = 0;
    while (::waitpid(child, &status, 0) < 0)
    {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string LogTail(const std::string& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    const std::string all = text.str();
    return all.size() > 2000 ? all.substr(all.size() - 2000) : all;
}

fs::path BaseFolder()
{
    std::error_code ec;
    fs::path temp = fs::temp_directory_path(ec);
    if (ec)
        temp = "/tmp";
    return temp / ("ovado61-mariadb-" + std::to_string(::geteuid()));
}

bool EnsureBaseFolder(const fs::path& base, std::string& error)
{
    if (::mkdir(base.c_str(), 0700) != 0 && errno != EEXIST)
    {
        error = "cannot create " + base.string();
        return false;
    }
    struct stat info = {};
    if (::lstat(base.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
    {
        error = base.string() + " is not a folder owned by this user";
        return false;
    }
    return true;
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
    // A child forked by a death test inherits this object; only the process
    // that started the server stops it.
    if (m_owner == ::getpid())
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
    int removed = 0;
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(BaseFolder(), ec))
    {
        const std::string name = entry.path().filename().string();
        if (name.rfind(kServerPrefix, 0) != 0)
            continue;
        const pid_t owner = pid_t(std::atol(name.c_str() + sizeof(kServerPrefix) - 1));
        if (owner == ::getpid() || ProcessIsAlive(owner))
            continue;
        const pid_t server = ReadPidFile(entry.path());
        if (server > 0 && IsServerProcess(server))
            EndServer(server, false);
        std::error_code removeError;
        fs::remove_all(entry.path(), removeError);
        ++removed;
    }
    return removed;
}

bool MariaDbServer::Fail(State state, const QString& error)
{
    m_state = state;
    m_error = error;
    return false;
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
    if (!EnsureBaseFolder(base, error))
    {
        Fail(State::Failed, QString::fromStdString(error));
        return;
    }
    RemoveStaleServers();

    // The process id leads the name: stale servers are found by it.
    const fs::path folder = base / (kServerPrefix + std::to_string(::getpid()));
    std::error_code ec;
    fs::remove_all(folder, ec); // left by an earlier process that had this process id
    const std::string socket = (folder / "mysqld.sock").string();
    if (socket.size() >= sizeof(sockaddr_un::sun_path))
    {
        Fail(State::Failed, QStringLiteral("the socket path %1 is too long for a Unix socket; "
                                           "set TMPDIR to a shorter folder")
                                .arg(QString::fromStdString(socket)));
        return;
    }
    if (::mkdir(folder.c_str(), 0700) != 0)
    {
        Fail(State::Failed, QStringLiteral("cannot create %1 for the MariaDB server")
                                .arg(QString::fromStdString(folder.string())));
        return;
    }
    m_folder = folder.string();
    m_owner = ::getpid();
    const std::string data = m_folder + "/data";
    // The server refuses to run as root unless it is told to.
    const bool root = ::geteuid() == 0;

    const std::string installLog = m_folder + "/install.log";
    std::vector<std::string> install = {
        programs.installDb,  "--no-defaults",
        "--datadir=" + data, "--auth-root-authentication-method=normal",
        "--skip-test-db",    "--skip-name-resolve"};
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
    m_state = State::Running;
    m_error.clear();
    m_startMilliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now() - started)
                              .count();
}

} // namespace testsupport
