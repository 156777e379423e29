// ODBC for tests: a temporary driver manager configuration with data sources
// of the test's own (OdbcFixture), small owning wrappers over ODBC handles, and
// QueryScalar for assertions.
//
// unixODBC reads ODBCSYSINI (the folder of odbcinst.ini and of the system
// odbc.ini) the first time anything in the process needs it and keeps that
// folder for the rest of the process, whatever the variable says later. The
// user file named by ODBCINI is read again at every look-up: a data source
// added, changed or removed there is seen by the next SQLDataSources or
// connection, even through an environment handle allocated before. So all
// fixtures of a process share one driver folder, written once, and each
// fixture keeps its data sources in an odbc.ini of its own. Once a fixture has
// been created, the driver manager keeps using that driver list after the
// fixture is gone.
//
// Threads: a fixture changes process environment variables, so create and
// destroy fixtures on the test's main thread while no other thread is inside
// ODBC. Fixtures nest; destroy them in reverse order of creation (members and
// locals do). The handle wrappers belong to one thread at a time. Nothing
// here throws.
#pragma once

#include <QString>
#include <QStringList>

#include <sql.h>
#include <sqlext.h>

#include <optional>
#include <vector>

namespace testsupport
{

class PgCluster;

struct OdbcDiagnostic
{
    QString state;
    SQLINTEGER nativeError = 0;
    QString message;
};

// Every diagnostic record of a handle, in order.
std::vector<OdbcDiagnostic> Diagnostics(SQLSMALLINT handleType, SQLHANDLE handle);
// The records as "[STATE] message" lines, for failure messages.
QString DiagnosticText(SQLSMALLINT handleType, SQLHANDLE handle);

// Owns one ODBC handle and frees it; move-only.
class OdbcHandle
{
public:
    OdbcHandle() = default;
    OdbcHandle(SQLSMALLINT type, SQLHANDLE handle) : m_type(type), m_handle(handle) {}
    ~OdbcHandle();
    OdbcHandle(OdbcHandle&& other) noexcept;
    OdbcHandle& operator=(OdbcHandle&& other) noexcept;
    OdbcHandle(const OdbcHandle&) = delete;
    OdbcHandle& operator=(const OdbcHandle&) = delete;

    SQLHANDLE Get() const { return m_handle; }
    SQLSMALLINT Type() const { return m_type; }
    explicit operator bool() const { return m_handle != SQL_NULL_HANDLE; }

private:
    void Free();

    SQLSMALLINT m_type = 0;
    SQLHANDLE m_handle = SQL_NULL_HANDLE;
};

// A connection with an ODBC 3 environment of its own; disconnects and frees
// both when destroyed.
class OdbcConnection
{
public:
    OdbcConnection();
    ~OdbcConnection();
    OdbcConnection(const OdbcConnection&) = delete;
    OdbcConnection& operator=(const OdbcConnection&) = delete;

    // SQLDriverConnect without prompting.
    bool Connect(const QString& connectionString, QString& error);
    bool IsConnected() const { return m_connected; }
    SQLHENV Environment() const { return m_environment.Get(); }
    SQLHDBC Get() const { return m_connection.Get(); }

private:
    OdbcHandle m_environment;
    OdbcHandle m_connection;
    bool m_connected = false;
};

// A statement on a connection that must outlive it. Text goes through the
// wide calls, so non-ASCII text arrives intact from both drivers.
class OdbcStatement
{
public:
    explicit OdbcStatement(const OdbcConnection& connection);

    SQLRETURN ExecDirect(const QString& sql);
    SQLRETURN Fetch();
    SQLRETURN MoreResults();
    // The column of the current row as text; SQL NULL gives a null QString.
    bool GetText(SQLUSMALLINT column, QString& value, QString& error);

    std::vector<OdbcDiagnostic> Diagnostics() const;
    QString DiagnosticText() const;
    SQLHSTMT Get() const { return m_statement.Get(); }

private:
    OdbcHandle m_statement;
};

// Runs sql on a fresh connection and answers the first column of the first
// row; SQL NULL answers a null QString.
bool TryQueryScalar(const QString& connectionString, const QString& sql, QString& value,
                    QString& error);
// The same for assertions: a failure (no connection, an error, no row) fails
// the running test with the diagnostics and answers a null QString.
QString QueryScalar(const QString& connectionString, const QString& sql);

struct OdbcDataSource
{
    QString name;
    QString driver;
};

// The data sources the driver manager lists now (SQLDataSources).
std::vector<OdbcDataSource> ListDataSources();

class OdbcFixture
{
public:
    // Sets up the driver list and one SQLite data source named dsn on a new
    // database file, created by running setupSql through the driver one
    // statement at a time. Check IsReady() before use.
    explicit OdbcFixture(const QString& dsn = QStringLiteral("OvTest"),
                         const QStringList& setupSql = {});
    ~OdbcFixture();
    OdbcFixture(const OdbcFixture&) = delete;
    OdbcFixture& operator=(const OdbcFixture&) = delete;

    bool IsReady() const { return m_error.isEmpty(); }
    QString ErrorText() const { return m_error; }

    QString Dsn() const { return m_dsn; }
    // "DSN=<Dsn()>"
    QString ConnectionString() const;
    // The SQLite file behind a data source this fixture made, or empty.
    QString DatabasePath(const QString& dsn) const;
    QString DatabasePath() const { return DatabasePath(m_dsn); }
    QString OdbcIniPath() const { return m_folder + QStringLiteral("/odbc.ini"); }

    // One more SQLite data source on a new database file; see the constructor.
    bool AddSqliteDsn(const QString& dsn, const QStringList& setupSql, QString& error);
    // A data source for the "PostgreSQL Unicode" driver on a running cluster,
    // with the driver's further attributes given.
    bool AddPostgresDsn(const QString& dsn, const PgCluster& cluster, QString& error,
                        const std::vector<std::pair<QString, QString>>& attributes = {});

    // The process-wide folder that ODBCSYSINI points at while a fixture lives.
    static QString DriverFolder();
    // The library declared for a driver in that folder ("SQLite3",
    // "PostgreSQL Unicode", "MariaDB Unicode"), or empty when the driver is
    // not installed.
    static QString DriverLibrary(const QString& driver);

private:
    struct DataSource
    {
        QString name;
        QString driver;
        std::vector<std::pair<QString, QString>> attributes;
    };

    bool AddDataSource(DataSource source, const QStringList& setupSql, QString& error);
    bool WriteOdbcIni(QString& error) const;

    QString m_dsn;
    QString m_folder;
    QString m_error;
    std::vector<DataSource> m_sources;
    bool m_environmentSet = false;
    std::optional<QByteArray> m_previousSysIni;
    std::optional<QByteArray> m_previousIni;
};

} // namespace testsupport
