// A throwaway MariaDB server for the tests of one process: a data folder
// made with mariadb-install-db in a temporary folder, a server reachable
// only through a Unix socket in that folder (no network), a root user
// without password, and one utf8mb4 database.
// It starts on the first call of MariaDbServer::Shared() and is stopped and
// removed when the process ends normally, also after failed tests. A server
// left running by a process that crashed is stopped and removed by the next
// process that starts one.
//
// The server refuses to run as root unless told to, so a root process (CI)
// gives it --user=root; it needs no system user of its own. Where the server
// programs (mariadbd, mariadb-install-db with its my_print_defaults) or the
// MariaDB ODBC driver are missing the server is unavailable: OV_REQUIRE_MARIADB_SERVER() then skips
// the test, except under CI (the CI variable set), where it fails it.
//
// Threads: Shared() may be called from any thread; the first call blocks
// until the server is up (about a second here). The accessors are read-only
// afterwards. Nothing here throws.
#pragma once

#include "tests/support/ThrowawayServer.h"

#include <QString>

#include <string>
#include <sys/types.h>

namespace testsupport
{

// Unavailable: the server programs or the ODBC driver are not installed.
class MariaDbServer : public ThrowawayServer
{
public:
    // The process's server, started on the first call.
    static MariaDbServer& Shared();

    ~MariaDbServer();

    // The server's folder: data/, the socket, the pid file and the logs.
    QString Folder() const { return QString::fromStdString(m_folder); }
    // The running server's process id (a child of this process), or 0.
    pid_t ServerProcessId() const { return m_server; }
    QString SocketPath() const;
    QString User() const { return QStringLiteral("root"); }
    QString Database() const { return QStringLiteral("ovtest"); }
    // The name the MariaDB ODBC driver is declared under.
    static QString DriverName() { return QStringLiteral("MariaDB Unicode"); }
    // For SQLDriverConnect with the MariaDB driver, to Database() or to a
    // database that a test made for itself.
    QString ConnectionString(const QString& database = QString()) const;
    // The same through ADO's OLE DB provider for ODBC, as a window connects.
    QString AdoConnectionString(const QString& database = QString()) const;
    // Stops and removes servers whose process has ended without removing
    // them; answers how many it removed.
    static int RemoveStaleServers();

private:
    MariaDbServer();
    void Start();
    void Stop();

    pid_t m_server = 0; // the server, a child of the process that started it
};

} // namespace testsupport

// In a test body or SetUp(): makes sure the shared server runs, or skips the
// test (MariaDB unavailable outside CI) or fails it.
#define OV_REQUIRE_MARIADB_SERVER()                                                                \
    OV_REQUIRE_RUNNING_SERVER(::testsupport::MariaDbServer::Shared())
