#include "tests/support/PgCluster.h"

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
#include <pwd.h>
#include <spawn.h>
#include <sstream>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace testsupport
{
namespace
{
namespace fs = std::filesystem;

const char kClusterPrefix[] = "cluster-";

// How the server programs are found and whom they run as. Worked out once;
// the stop at process exit reads it without touching Qt.
struct Launcher
{
    std::string unavailable; // why no cluster can be made here, or empty
    std::string bin;         // the folder of initdb, pg_ctl, createdb
    std::string runuser;     // set when running as root
    uid_t uid = 0;           // owner of the cluster folder
    gid_t gid = 0;
};

bool IsExecutable(const fs::path& path)
{
    return ::access(path.c_str(), X_OK) == 0;
}

std::string FindInPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "");
    std::string folder;
    while (std::getline(folders, folder, ':'))
    {
        if (!folder.empty() && IsExecutable(fs::path(folder) / program))
            return (fs::path(folder) / program).string();
    }
    return {};
}

// PostgreSQL 15 where Debian puts it, else the newest installed version,
// else initdb on the PATH.
std::string FindServerPrograms()
{
    const fs::path preferred = "/usr/lib/postgresql/15/bin";
    if (IsExecutable(preferred / "initdb"))
        return preferred.string();
    int newest = 0;
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator("/usr/lib/postgresql", ec))
    {
        const int version = std::atoi(entry.path().filename().c_str());
        if (version > newest && IsExecutable(entry.path() / "bin" / "initdb"))
            newest = version;
    }
    if (newest > 0)
        return (fs::path("/usr/lib/postgresql") / std::to_string(newest) / "bin").string();
    const std::string initdb = FindInPath("initdb");
    return initdb.empty() ? std::string() : fs::path(initdb).parent_path().string();
}

Launcher MakeLauncher()
{
    Launcher launcher;
    launcher.bin = FindServerPrograms();
    if (launcher.bin.empty())
    {
        launcher.unavailable = "the PostgreSQL server programs (initdb, pg_ctl) are not installed; "
                               "install PostgreSQL 15 (Debian: postgresql) to run this test";
        return launcher;
    }
    launcher.uid = ::geteuid();
    launcher.gid = ::getegid();
    if (launcher.uid != 0)
        return launcher;
    // initdb refuses to run as root.
    const passwd* user = ::getpwnam("postgres");
    if (!user)
    {
        launcher.unavailable = "running as root, and there is no postgres system user to run "
                               "the PostgreSQL server as";
        return launcher;
    }
    launcher.uid = user->pw_uid;
    launcher.gid = user->pw_gid;
    for (const char* candidate : {"/usr/sbin/runuser", "/sbin/runuser"})
    {
        if (IsExecutable(candidate))
            launcher.runuser = candidate;
    }
    if (launcher.runuser.empty())
        launcher.runuser = FindInPath("runuser");
    if (launcher.runuser.empty())
        launcher.unavailable = "running as root, and runuser is missing to run the PostgreSQL "
                               "server as the postgres user";
    return launcher;
}

const Launcher& GetLauncher()
{
    static const Launcher launcher = MakeLauncher();
    return launcher;
}

// Runs a program with its output appended to a log file and answers its exit
// status (-1 when it could not run). No shell is involved.
int Run(std::vector<std::string> args, bool asServerUser, const std::string& folder,
        const std::string& log)
{
    const Launcher& launcher = GetLauncher();
    if (asServerUser && !launcher.runuser.empty())
        args.insert(args.begin(), {launcher.runuser, "-u", "postgres", "--"});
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
    if (spawned != 0)
        return -1;
    int status = 0;
    while (::waitpid(child, &status, 0) < 0)
    {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Program(const std::string& name)
{
    return GetLauncher().bin + "/" + name;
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
    return temp / ("ovado61-pg-" + std::to_string(::geteuid()));
}

// The base folder is shared by this user's test processes; the server user
// needs to pass through it, nobody else needs more.
bool EnsureBaseFolder(const fs::path& base, std::string& error)
{
    if (::mkdir(base.c_str(), 0711) != 0 && errno != EEXIST)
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
    ::chmod(base.c_str(), 0711);
    return true;
}

void StopAndRemove(const fs::path& folder, const char* mode)
{
    std::error_code ec;
    const fs::path data = folder / "data";
    if (fs::exists(data / "postmaster.pid", ec))
        Run({Program("pg_ctl"), "stop", "-m", mode, "-w", "-t", "60", "-D", data.string()}, true,
            folder.string(), "/dev/null");
    fs::remove_all(folder, ec);
}

// A value for postgresql.conf in single quotes.
std::string ConfQuoted(const std::string& value)
{
    std::string quoted = "'";
    for (char c : value)
    {
        if (c == '\'' || c == '\\')
            quoted += c;
        quoted += c;
    }
    return quoted + "'";
}

} // namespace

bool ProcessIsAlive(pid_t pid)
{
    if (pid <= 0 || (::kill(pid, 0) != 0 && errno != EPERM))
        return false;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return true;
    // The state follows the command name, which is in parentheses and may
    // itself hold spaces and parentheses.
    const size_t close = line.rfind(')');
    if (close == std::string::npos || close + 2 >= line.size())
        return true;
    const char state = line[close + 2];
    return state != 'Z' && state != 'X';
}

PgCluster& PgCluster::Shared()
{
    static PgCluster cluster(Authentication::Trust);
    return cluster;
}

PgCluster& PgCluster::SharedWithPassword()
{
    static PgCluster cluster(Authentication::RolePassword);
    return cluster;
}

PgCluster::PgCluster(Authentication authentication) : m_authentication(authentication)
{
    Start();
}

PgCluster::~PgCluster()
{
    // A child forked by a death test inherits this object; only the process
    // that started the server stops it.
    if (m_owner == ::getpid() && !m_folder.empty())
        StopAndRemove(m_folder, "fast");
}

QString PgCluster::SocketFolder() const
{
    return QString::fromStdString(m_folder);
}

QString PgCluster::DataFolder() const
{
    return QString::fromStdString(m_folder + "/data");
}

QString PgCluster::ConnectionString() const
{
    // psqlODBC hands Servername to libpq as the host, and a host that starts
    // with '/' is the folder of the server's Unix socket.
    return QStringLiteral("Driver={PostgreSQL Unicode};Servername=%1;Port=%2;Database=%3;"
                          "Username=%4")
        .arg(SocketFolder())
        .arg(Port())
        .arg(Database(), User());
}

bool PgCluster::RunningInCi()
{
    const char* ci = std::getenv("CI");
    return ci && *ci && std::string(ci) != "false" && std::string(ci) != "0";
}

int PgCluster::RemoveStaleClusters()
{
    if (!GetLauncher().unavailable.empty())
        return 0;
    int removed = 0;
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(BaseFolder(), ec))
    {
        const std::string name = entry.path().filename().string();
        if (name.rfind(kClusterPrefix, 0) != 0)
            continue;
        const pid_t pid = pid_t(std::atol(name.c_str() + sizeof(kClusterPrefix) - 1));
        if (pid == ::getpid() || ProcessIsAlive(pid))
            continue;
        StopAndRemove(entry.path(), "immediate");
        ++removed;
    }
    return removed;
}

bool PgCluster::Fail(State state, const QString& error)
{
    m_state = state;
    m_error = error;
    return false;
}

// The first line of pg_hba.conf that matches a connection decides, so the
// role's line goes before initdb's trust lines.
bool PgCluster::RequirePasswordForRole(const std::string& data)
{
    const std::string path = data + "/pg_hba.conf";
    std::stringstream existing;
    {
        std::ifstream in(path);
        existing << in.rdbuf();
    }
    std::ofstream out(path, std::ios::trunc);
    out << "local all " << PasswordRole().toStdString() << " scram-sha-256\n" << existing.str();
    if (out.flush())
        return true;
    return Fail(State::Failed, QStringLiteral("cannot write %1").arg(QString::fromStdString(path)));
}

void PgCluster::Start()
{
    const auto started = std::chrono::steady_clock::now();
    const Launcher& launcher = GetLauncher();
    if (!launcher.unavailable.empty())
    {
        Fail(State::Unavailable, QString::fromStdString(launcher.unavailable));
        return;
    }
    const fs::path base = BaseFolder();
    std::string error;
    if (!EnsureBaseFolder(base, error))
    {
        Fail(State::Failed, QString::fromStdString(error));
        return;
    }
    RemoveStaleClusters();

    // The process id leads the name: stale clusters are found by it.
    const fs::path folder =
        base / (kClusterPrefix + std::to_string(::getpid()) +
                (m_authentication == Authentication::RolePassword ? "-password" : ""));
    // Left by an earlier process that had this process id.
    StopAndRemove(folder, "immediate");
    const std::string socket = (folder / ".s.PGSQL.").string() + std::to_string(kPort);
    if (socket.size() >= sizeof(sockaddr_un::sun_path))
    {
        Fail(State::Failed, QStringLiteral("the socket path %1 is too long for a Unix socket; "
                                           "set TMPDIR to a shorter folder")
                                .arg(QString::fromStdString(socket)));
        return;
    }
    if (::mkdir(folder.c_str(), 0700) != 0 ||
        ::chown(folder.c_str(), launcher.uid, launcher.gid) != 0)
    {
        Fail(State::Failed, QStringLiteral("cannot create %1 for the PostgreSQL cluster")
                                .arg(QString::fromStdString(folder.string())));
        return;
    }
    m_folder = folder.string();
    m_owner = ::getpid();

    const std::string data = m_folder + "/data";
    auto step = [&](std::vector<std::string> args, bool asServerUser, const char* logName)
    {
        const std::string log = m_folder + "/" + logName;
        if (Run(std::move(args), asServerUser, m_folder, log) == 0)
            return true;
        return Fail(State::Failed,
                    QStringLiteral("%1 failed:\n%2")
                        .arg(QString::fromUtf8(logName), QString::fromStdString(LogTail(log))));
    };
    if (!step({Program("initdb"), "-D", data, "-U", "postgres", "-A", "trust", "-E", "UTF8",
               "--locale=C", "--no-sync", "--no-instructions"},
              true, "initdb.log"))
        return;
    {
        // Settings go into the file rather than on pg_ctl's command line,
        // which pg_ctl hands to a shell.
        std::ofstream conf(data + "/postgresql.conf", std::ios::app);
        conf << "\nlisten_addresses = ''\n"
             << "unix_socket_directories = " << ConfQuoted(m_folder) << "\n"
             << "port = " << kPort << "\n"
             << "fsync = off\nsynchronous_commit = off\nfull_page_writes = off\n";
        if (!conf.flush())
        {
            Fail(State::Failed, QStringLiteral("cannot write %1/postgresql.conf")
                                    .arg(QString::fromStdString(data)));
            return;
        }
    }
    if (m_authentication == Authentication::RolePassword && !RequirePasswordForRole(data))
        return;
    if (!step({Program("pg_ctl"), "start", "-w", "-t", "60", "-D", data, "-l",
               m_folder + "/server.log"},
              true, "pg_ctl.log"))
    {
        m_error += QStringLiteral("\nserver log:\n") +
                   QString::fromStdString(LogTail(m_folder + "/server.log"));
        return;
    }
    if (!step({Program("createdb"), "-h", m_folder, "-p", std::to_string(kPort), "-U", "postgres",
               Database().toStdString()},
              false, "createdb.log"))
        return;
    // The superuser still connects by trust and gives the role its password.
    if (m_authentication == Authentication::RolePassword &&
        !step({Program("psql"), "-h", m_folder, "-p", std::to_string(kPort), "-U", "postgres", "-d",
               Database().toStdString(), "-v", "ON_ERROR_STOP=1", "-c",
               "CREATE ROLE " + PasswordRole().toStdString() + " LOGIN PASSWORD '" +
                   Password().toStdString() + "'"},
              false, "psql.log"))
        return;
    m_state = State::Running;
    m_error.clear();
    m_startMilliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now() - started)
                              .count();
}

} // namespace testsupport
