#include "tests/support/PgCluster.h"

#include "tests/support/ClientCsv.h"
#include "tests/support/OdbcFixture.h"

#include <QElapsedTimer>
#include <QThread>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace testsupport
{
namespace
{
namespace fs = std::filesystem;
using throwaway::IsExecutable;
using throwaway::LogTail;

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
    const std::string initdb = throwaway::FindProgram({"initdb"});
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
        launcher.runuser = throwaway::FindProgram({"runuser"});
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
    const pid_t child = throwaway::Spawn(std::move(args), folder, log);
    return child == 0 ? -1 : throwaway::WaitFor(child);
}

std::string Program(const std::string& name)
{
    return GetLauncher().bin + "/" + name;
}

fs::path BaseFolder()
{
    return throwaway::BaseFolder("pg");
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
    if (IsOwner())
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

QString PgCluster::ServerLog() const
{
    return QString::fromStdString(m_folder + "/server.log");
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

QString PgCluster::ServerSocket() const
{
    return SocketFolder() + QStringLiteral("/.s.PGSQL.%1").arg(Port());
}

QString PgCluster::AdoConnectionStringAt(const QString& socketFolder) const
{
    return QStringLiteral("Provider=MSDASQL;Extended Properties=\"Driver={PostgreSQL Unicode};"
                          "Servername=%1;Port=%2;Database=%3;Username=%4\"")
        .arg(socketFolder)
        .arg(Port())
        .arg(Database(), User());
}

int PgCluster::RemoveStaleClusters()
{
    if (!GetLauncher().unavailable.empty())
        return 0;
    return throwaway::RemoveStaleFolders(BaseFolder(), kClusterPrefix,
                                         [](const fs::path& folder)
                                         { StopAndRemove(folder, "immediate"); });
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
    // The base folder is shared by this user's test processes; the server
    // user needs to pass through it, nobody else needs more.
    if (!throwaway::EnsureBaseFolder(base, 0711, error))
    {
        Fail(State::Failed, QString::fromStdString(error));
        return;
    }
    RemoveStaleClusters();

    const fs::path folder = throwaway::ProcessFolder(
        base, kClusterPrefix, m_authentication == Authentication::RolePassword ? "-password" : "");
    // Left by an earlier process that had this process id.
    StopAndRemove(folder, "immediate");
    if (!MakeFolder(folder, ".s.PGSQL." + std::to_string(kPort), "the PostgreSQL cluster",
                    launcher.uid, launcher.gid))
        return;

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
        Fail(State::Failed, ErrorText() + QStringLiteral("\nserver log:\n") +
                                QString::fromStdString(LogTail(m_folder + "/server.log")));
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
    Started(started);
}

bool WaitForPgStatement(const QString& fragment, int msTimeout)
{
    const QString sql =
        QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid <> pg_backend_pid() "
                       "AND state = 'active' AND strpos(query, ") +
        SqlTextLiteral(fragment) + QStringLiteral(") > 0");
    QElapsedTimer timer;
    timer.start();
    do
    {
        QString value;
        QString error;
        if (TryQueryScalar(PgCluster::Shared().ConnectionString(), sql, value, error) &&
            value.toInt() > 0)
            return true;
        QThread::msleep(20);
    } while (timer.elapsed() < msTimeout);
    return false;
}

} // namespace testsupport
