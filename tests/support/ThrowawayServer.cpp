/*
 * Gives a process its own server folder below a per-user base folder, and runs programs there with
 * their output in a log. The base must exist before MakeFolder, because mkdir makes one level
 * only. MakeFolder records the folder and its maker, which IsOwner compares later; Fail or Started
 * then settles the state. Spawn's process id goes to WaitFor, and LogTail reads back what the
 * program wrote. RemoveStaleFolders relies on ProcessIsAlive to leave the folders of running
 * processes alone.
 */
#include "tests/support/ThrowawayServer.h"

#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <unistd.h>

extern char** environ;

namespace testsupport
{
namespace fs = std::filesystem;

bool ProcessIsAlive(pid_t pid)
{
    // Signal 0 only probes. EPERM means the process exists but belongs to another user. Ids of 0
    // and below would address process groups, so they are turned away first.
    if (pid <= 0 || (::kill(pid, 0) != 0 && errno != EPERM))
        return false;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    // Without a readable state the probe's answer stands, so in doubt the process counts as alive
    // and its folder is kept.
    if (!std::getline(stat, line))
        return true;
    // The state follows the command name, which is in parentheses and may
    // itself hold spaces and parentheses.
    const size_t close = line.rfind(')');
    if (close == std::string::npos || close + 2 >= line.size())
        return true;
    // For "12 (a) b) Z 1" the last parenthesis is the one after b, and two characters on stands Z,
    // a zombie.
    const char state = line[close + 2];
    return state != 'Z' && state != 'X';
}

bool RunningInCi()
{
    const char* ci = std::getenv("CI");
    // Unset, empty, "0" and "false" mean no; the comparison is case-sensitive, so "False" means
    // yes.
    return ci && *ci && std::string(ci) != "false" && std::string(ci) != "0";
}

bool ThrowawayServer::Fail(State state, const QString& error)
{
    m_state = state;
    m_error = error;
    return false;
}

bool ThrowawayServer::MakeFolder(const fs::path& folder, const std::string& socketName,
                                 const char* what, uid_t uid, gid_t gid)
{
    const std::string socket = (folder / socketName).string();
    // The address needs room for a closing null: with the 108 bytes of Linux, a path of 107 passes
    // and one of 108 fails.
    if (socket.size() >= sizeof(sockaddr_un::sun_path))
        return Fail(State::Failed, QStringLiteral("the socket path %1 is too long for a Unix "
                                                  "socket; set TMPDIR to a shorter folder")
                                       .arg(QString::fromStdString(socket)));
    // mkdir fails on a folder that already exists, so an old one is never taken over. An id of -1
    // leaves that owner or group as it is.
    if (::mkdir(folder.c_str(), 0700) != 0 || ::chown(folder.c_str(), uid, gid) != 0)
        return Fail(State::Failed,
                    QStringLiteral("cannot create %1 for %2")
                        .arg(QString::fromStdString(folder.string()), QString::fromLatin1(what)));
    // Set only after both calls succeed, so IsOwner() stays false when no folder was made.
    m_folder = folder.string();
    m_owner = ::getpid();
    return true;
}

void ThrowawayServer::Started(std::chrono::steady_clock::time_point started)
{
    m_state = State::Running;
    m_error.clear();
    m_startMilliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now() - started)
                              .count();
}

bool ThrowawayServer::IsOwner() const
{
    return m_owner == ::getpid() && !m_folder.empty();
}

namespace throwaway
{
bool IsExecutable(const fs::path& path)
{
    return ::access(path.c_str(), X_OK) == 0;
}

std::string FindProgram(std::initializer_list<const char*> names,
                        const std::vector<std::string>& extraFolders)
{
    std::vector<std::string> folders;
    const char* path = std::getenv("PATH");
    std::stringstream list(path ? path : "");
    std::string folder;
    while (std::getline(list, folder, ':'))
    {
        // An empty PATH entry would stand for the current folder; it is skipped.
        if (!folder.empty())
            folders.push_back(folder);
    }
    folders.insert(folders.end(), extraFolders.begin(), extraFolders.end());
    // The order of names outranks the order of folders: an earlier name in the last folder wins
    // over a later name in the first.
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

fs::path BaseFolder(const std::string& kind)
{
    std::error_code ec;
    fs::path temp = fs::temp_directory_path(ec);
    if (ec)
        temp = "/tmp";
    return temp / ("ovado61-" + kind + "-" + std::to_string(::geteuid()));
}

bool EnsureBaseFolder(const fs::path& base, mode_t mode, std::string& error)
{
    if (::mkdir(base.c_str(), mode) != 0 && errno != EEXIST)
    {
        error = "cannot create " + base.string();
        return false;
    }
    struct stat info = {};
    // lstat does not follow links, so a symbolic link under this name is refused even when it
    // leads to a folder of this user.
    if (::lstat(base.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
    {
        error = base.string() + " is not a folder owned by this user";
        return false;
    }
    // The umask may have narrowed the mode.
    ::chmod(base.c_str(), mode);
    return true;
}

fs::path ProcessFolder(const fs::path& base, const char* prefix, const std::string& suffix)
{
    return base / (prefix + std::to_string(::getpid()) + suffix);
}

int RemoveStaleFolders(const fs::path& base, const char* prefix,
                       const std::function<void(const fs::path&)>& end)
{
    const std::string start = prefix;
    int removed = 0;
    std::error_code ec;
    // When base cannot be opened the error code leaves an empty range, and the answer is 0.
    for (const fs::directory_entry& entry : fs::directory_iterator(base, ec))
    {
        const std::string name = entry.path().filename().string();
        if (name.rfind(start, 0) != 0)
            continue;
        // atol stops at the first character that is not a digit, so a suffix does not matter:
        // after the prefix, "123-x" gives 123.
        const pid_t owner = pid_t(std::atol(name.c_str() + start.size()));
        if (owner == ::getpid() || ProcessIsAlive(owner))
            continue;
        // Runs before the removal, while the folder's files can still be read.
        end(entry.path());
        std::error_code removeError;
        fs::remove_all(entry.path(), removeError);
        ++removed;
    }
    return removed;
}

pid_t Spawn(std::vector<std::string> args, const std::string& folder, const std::string& log)
{
    std::vector<char*> argv;
    // The pointers lead into args, this function's own copy, which must stay unchanged until the
    // program is started.
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    // Must follow the opening of the log as 1, or errors would go to the parent's output instead.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t child = 0;
    const int spawned = ::posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? child : 0;
}

int WaitFor(pid_t child)
{
    int status = 0;
    while (::waitpid(child, &status, 0) < 0)
    {
        // A signal may interrupt the wait, which is then repeated; another error, such as no such
        // child, ends it.
        if (errno != EINTR)
            return -1;
    }
    // A child killed by a signal has no exit status and gives -1 too.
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
} // namespace throwaway

} // namespace testsupport
