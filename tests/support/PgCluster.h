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

#include "tests/support/ThrowawayServer.h"

#include <QString>

#include <string>

namespace testsupport
{

// Unavailable: no PostgreSQL programs or no user to run them as.
class PgCluster : public ThrowawayServer
{
public:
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

    QString SocketFolder() const;
    // The server's Unix socket file in SocketFolder(), for a relay to pass to.
    QString ServerSocket() const;
    int Port() const { return kPort; }
    QString User() const { return QStringLiteral("postgres"); }
    QString Database() const { return QStringLiteral("ovtest"); }
    QString DataFolder() const;
    // The server's log (pg_ctl -l), where log_statement writes.
    QString ServerLog() const;
    // The role that must log in with a password (RolePassword clusters only).
    QString PasswordRole() const { return QStringLiteral("ovlogin"); }
    QString Password() const { return QStringLiteral("Ov-login-7"); }
    // For SQLDriverConnect with the "PostgreSQL Unicode" driver.
    QString ConnectionString() const;
    // The ADO string (MSDASQL) of the same login made by the socket in
    // socketFolder: a relay's (HoldingProxy) that stands for the server.
    QString AdoConnectionStringAt(const QString& socketFolder) const;
    // Stops and removes clusters whose process has ended without removing
    // them; answers how many it removed.
    static int RemoveStaleClusters();

private:
    static constexpr int kPort = 5432;

    explicit PgCluster(Authentication authentication);
    void Start();
    bool RequirePasswordForRole(const std::string& data);

    Authentication m_authentication = Authentication::Trust;
};

// Waits until the shared PostgreSQL cluster runs, for another session, an
// active statement whose text holds fragment; false after msTimeout. Tests
// that interrupt a statement wait for this rather than for a fixed time,
// which a busy machine can outlast before the statement is even sent.
bool WaitForPgStatement(const QString& fragment, int msTimeout = 60000);

} // namespace testsupport

// In a test body or SetUp(): makes sure the shared cluster runs, or skips the
// test (PostgreSQL unavailable outside CI) or fails it.
#define OV_REQUIRE_PG_CLUSTER() OV_REQUIRE_RUNNING_SERVER(::testsupport::PgCluster::Shared())
// The same for the cluster with a password role.
#define OV_REQUIRE_PG_PASSWORD_CLUSTER()                                                           \
    OV_REQUIRE_RUNNING_SERVER(::testsupport::PgCluster::SharedWithPassword())
