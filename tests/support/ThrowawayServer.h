// What the tests' throwaway database servers (PgCluster, MariaDbServer)
// share: the state a server reports, the folder of one process's server
// below a base folder per user (<temp>/ovado61-<kind>-<uid>/<prefix><pid>),
// the sweep that removes folders of processes that ended without removing
// them, and running the server's programs without a shell, their output in
// a log. Each server keeps its own programs, commands and options.
//
// The process id leads a folder's name so that the sweep can tell whether
// its owner still runs. A child forked by a death test inherits the server
// object; only the process that made the folder (IsOwner()) stops the server.
//
// Threads: the servers are made once per process under a function-local
// static; nothing here locks. Nothing here throws.
#pragma once

#include <QString>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace testsupport
{

// True while a process with this id exists and has not ended (a zombie that
// its parent has not collected yet counts as ended).
bool ProcessIsAlive(pid_t pid);

// True when the CI variable asks for a missing server to fail tests rather
// than skip them.
bool RunningInCi();

class ThrowawayServer
{
public:
    enum class State
    {
        Running,
        Unavailable, // the server programs (or what runs them) are not installed
        Failed       // the programs are there but the server did not start
    };

    State Status() const { return m_state; }
    bool IsRunning() const { return m_state == State::Running; }
    // Why the server is not running, with the tail of the failing program's
    // output.
    QString ErrorText() const { return m_error; }
    // How long making and starting the server took.
    qint64 StartMilliseconds() const { return m_startMilliseconds; }

protected:
    ThrowawayServer() = default;
    ~ThrowawayServer() = default;
    ThrowawayServer(const ThrowawayServer&) = delete;
    ThrowawayServer& operator=(const ThrowawayServer&) = delete;

    // Sets the state and the error text; answers false for the caller's
    // return.
    bool Fail(State state, const QString& error);
    // Makes the empty folder of this process's server (mode 0700, given to
    // uid:gid unless they are -1) once the socket named socketName inside it
    // fits a Unix socket address; what names the server in the error text.
    bool MakeFolder(const std::filesystem::path& folder, const std::string& socketName,
                    const char* what, uid_t uid = uid_t(-1), gid_t gid = gid_t(-1));
    // Marks the server running since started.
    void Started(std::chrono::steady_clock::time_point started);
    bool IsOwner() const;

    std::string m_folder; // the server folder: data/, the socket and the logs

private:
    State m_state = State::Failed;
    QString m_error;
    pid_t m_owner = 0; // the process that made the folder and must stop the server
    qint64 m_startMilliseconds = 0;
};

namespace throwaway
{
bool IsExecutable(const std::filesystem::path& path);
// The first of names found in a folder of the PATH or then of extraFolders,
// or empty.
std::string FindProgram(std::initializer_list<const char*> names,
                        const std::vector<std::string>& extraFolders = {});

// <temp>/ovado61-<kind>-<uid>: the folder of this user's servers of a kind.
std::filesystem::path BaseFolder(const std::string& kind);
// Makes the base folder with mode (or keeps it, when this user owns it) and
// gives it that mode.
bool EnsureBaseFolder(const std::filesystem::path& base, mode_t mode, std::string& error);
// <base>/<prefix><pid of this process><suffix>.
std::filesystem::path ProcessFolder(const std::filesystem::path& base, const char* prefix,
                                    const std::string& suffix = std::string());
// Calls end for each folder <prefix><pid> of base whose process has ended,
// then removes the folder; answers how many it removed.
int RemoveStaleFolders(const std::filesystem::path& base, const char* prefix,
                       const std::function<void(const std::filesystem::path&)>& end);

// Starts a program with its standard input from /dev/null and its output
// appended to log, in folder; answers its process id, or 0 when it could not
// start. No shell is involved.
pid_t Spawn(std::vector<std::string> args, const std::string& folder, const std::string& log);
// Waits for a child; its exit status, or -1.
int WaitFor(pid_t child);
// The last 2000 characters of a log.
std::string LogTail(const std::string& path);
} // namespace throwaway

} // namespace testsupport

// In a test body or SetUp(): makes sure the server runs, or skips the test
// (its programs unavailable outside CI) or fails it.
#define OV_REQUIRE_RUNNING_SERVER(server)                                                          \
    do                                                                                             \
    {                                                                                              \
        const ::testsupport::ThrowawayServer& ovServer = (server);                                 \
        if (ovServer.Status() == ::testsupport::ThrowawayServer::State::Unavailable &&             \
            !::testsupport::RunningInCi())                                                         \
            GTEST_SKIP() << ovServer.ErrorText().toStdString();                                    \
        ASSERT_TRUE(ovServer.IsRunning()) << ovServer.ErrorText().toStdString();                   \
    } while (false)
