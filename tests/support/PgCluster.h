// A throwaway PostgreSQL server for the tests of one process: a new cluster
// made with initdb in a temporary folder, reachable only through a Unix
// socket in that folder, trusting every local connection, with one database.
// A second cluster, SharedWithPassword(), differs in one respect: its role
// PasswordRole() logs in only with Password() (scram-sha-256), so tests can
// see how a missing or wrong password is reported and asked for; every other
// role is trusted there too.
// It starts on the first call of PgCluster::Shared() and is stopped and
// removed when the process ends normally, also after failed tests. A cluster
// left running by a process that crashed is stopped and removed by the next
// process that starts one.
//
// initdb refuses to run as root, so a root process runs the server programs
// as the `postgres` system user (runuser) in folders that user owns, below
// <temp>/ovado61-pg-<uid>. Where the PostgreSQL programs or that user are
// missing the cluster is unavailable: OV_REQUIRE_PG_CLUSTER() then skips the
// test, except under CI (the CI variable set), where it fails it.
//
// Threads: Shared() may be called from any thread; the first call blocks
// until the server is up (well under a second here). The accessors are
// read-only afterwards. Nothing here throws.
#pragma once

#include <QString>

#include <gtest/gtest.h>

#include <string>
#include <sys/types.h>

namespace testsupport
{

class PgCluster
{
public:
    enum class State
    {
        Running,
        Unavailable, // no PostgreSQL programs or no user to run them as
        Failed       // the programs are there but the cluster did not start
    };

    enum class Authentication
    {
        Trust,       // every local connection is trusted
        RolePassword // PasswordRole() must give Password(); the others are trusted
    };

    // The process's cluster, started on the first call.
    static PgCluster& Shared();
    // The process's cluster with a password role, started on the first call.
    static PgCluster& SharedWithPassword();

    ~PgCluster();
    PgCluster(const PgCluster&) = delete;
    PgCluster& operator=(const PgCluster&) = delete;

    State Status() const { return m_state; }
    bool IsRunning() const { return m_state == State::Running; }
    // Why the cluster is not running, with the tail of the failing program's
    // output.
    QString ErrorText() const { return m_error; }

    QString SocketFolder() const;
    int Port() const { return kPort; }
    QString User() const { return QStringLiteral("postgres"); }
    QString Database() const { return QStringLiteral("ovtest"); }
    QString DataFolder() const;
    // The role that must log in with a password (RolePassword clusters only).
    QString PasswordRole() const { return QStringLiteral("ovlogin"); }
    QString Password() const { return QStringLiteral("Ov-login-7"); }
    // For SQLDriverConnect with the "PostgreSQL Unicode" driver.
    QString ConnectionString() const;
    // How long initdb, the server start and the database creation took.
    qint64 StartMilliseconds() const { return m_startMilliseconds; }

    // Stops and removes clusters whose process has ended without removing
    // them; answers how many it removed.
    static int RemoveStaleClusters();
    // True when the CI variable asks for missing PostgreSQL to fail tests.
    static bool RunningInCi();

private:
    static constexpr int kPort = 5432;

    explicit PgCluster(Authentication authentication);
    void Start();
    bool RequirePasswordForRole(const std::string& data);
    bool Fail(State state, const QString& error);

    Authentication m_authentication = Authentication::Trust;
    State m_state = State::Failed;
    QString m_error;
    std::string m_folder; // the cluster folder: data/, the socket and the logs
    pid_t m_owner = 0;    // the process that started the server and must stop it
    qint64 m_startMilliseconds = 0;
};

// True while a process with this id exists and has not ended (a zombie that
// its parent has not collected yet counts as ended).
bool ProcessIsAlive(pid_t pid);

} // namespace testsupport

// In a test body or SetUp(): makes sure the shared cluster runs, or skips the
// test (PostgreSQL unavailable outside CI) or fails it.
#define OV_REQUIRE_PG_CLUSTER() OV_REQUIRE_RUNNING_PG_CLUSTER(::testsupport::PgCluster::Shared())
// The same for the cluster with a password role.
#define OV_REQUIRE_PG_PASSWORD_CLUSTER()                                                           \
    OV_REQUIRE_RUNNING_PG_CLUSTER(::testsupport::PgCluster::SharedWithPassword())

#define OV_REQUIRE_RUNNING_PG_CLUSTER(cluster)                                                     \
    do                                                                                             \
    {                                                                                              \
        const ::testsupport::PgCluster& ovPgCluster = (cluster);                                   \
        if (ovPgCluster.Status() == ::testsupport::PgCluster::State::Unavailable &&                \
            !::testsupport::PgCluster::RunningInCi())                                              \
            GTEST_SKIP() << ovPgCluster.ErrorText().toStdString();                                 \
        ASSERT_TRUE(ovPgCluster.IsRunning()) << ovPgCluster.ErrorText().toStdString();             \
    } while (false)
