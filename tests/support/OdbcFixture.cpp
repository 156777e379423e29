/*
 * Gives tests real ODBC access without touching the machine's configuration. Once per process it
 * works out which known drivers are installed and writes a private driver list; each fixture then
 * points ODBCSYSINI at that folder and ODBCINI at a file of its own. Data sources are kept in
 * memory, and the user ini file is rewritten from them whenever one is added or an attempt is
 * rolled back. Adding one also connects to it and runs its setup statements, so broken sources
 * show up at once. The environment must be set before the first driver manager call, and it is put
 * back when the fixture is destroyed.
 */
#include "tests/support/OdbcFixture.h"

#include "tests/support/PgCluster.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestsOwnDriverCalls.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <fcntl.h>
#include <link.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace testsupport
{
namespace
{
// The casts in WidePtr and FromWide reinterpret UTF-16 code units as SQLWCHAR in place, which
// works only while both are two bytes wide.
static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "unixODBC built with 2-byte SQLWCHAR");

// Counted in characters, including the terminating zero, because SQLGetDiagRecW takes its buffer
// length in characters rather than bytes.
const SQLSMALLINT kMessageChars = 1024;

std::u16string Wide(const QString& text)
{
    return text.toStdU16String();
}

// ODBC declares its input text as non-const, so callers keep a local copy from Wide and pass a
// pointer into it. The pointer is valid only while that string lives and is not resized.
SQLWCHAR* WidePtr(std::u16string& text)
{
    return reinterpret_cast<SQLWCHAR*>(text.data());
}

// The length is in UTF-16 code units; callers holding a byte count must divide it first, as
// GetText does.
QString FromWide(const SQLWCHAR* text, qsizetype length)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(text), length);
}

// Keeps "not set" (nullopt) apart from "set but empty", so that RestoreEnv can bring back exactly
// the state found.
std::optional<QByteArray> GetEnv(const char* name)
{
    if (!qEnvironmentVariableIsSet(name))
        return std::nullopt;
    return qgetenv(name);
}

void RestoreEnv(const char* name, const std::optional<QByteArray>& value)
{
    if (value)
        qputenv(name, *value);
    else
        qunsetenv(name);
}

// ---- the process-wide driver list ----------------------------------------

using IniSections = std::map<QString, std::map<QString, QString>>;

// Sections and keys of an ini file; keys lower-cased, as unixODBC compares
// them without case.
IniSections ReadIni(const QString& path)
{
    // A file that cannot be opened gives the same empty result as one with no sections, so a
    // machine without a system driver list is no error here.
    IniSections sections;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return sections;
    QString section;
    for (const QString& raw : QString::fromUtf8(file.readAll()).split('\n'))
    {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith('#') || line.startsWith(';'))
            continue;
        if (line.startsWith('[') && line.endsWith(']'))
        {
            section = line.mid(1, line.size() - 2).trimmed();
            // Indexing creates the entry, so a section without keys is still present in the
            // result.
            sections[section];
            continue;
        }
        // Only the first equals sign splits the line, so "Option=a=b" gives the value "a=b". Lines
        // with no key and lines before the first section are dropped; a repeated key keeps its
        // last value.
        const qsizetype equals = line.indexOf('=');
        if (equals > 0 && !section.isEmpty())
            sections[section][line.left(equals).trimmed().toLower()] =
                line.mid(equals + 1).trimmed();
    }
    return sections;
}

// What `odbcinst -j` prints, without ODBCSYSINI and ODBCINSTINI in its
// environment; empty when it cannot run or fails. Started with posix_spawn,
// whose child runs only the C library's own code until it runs the program:
// QProcess starts its child in this process's memory (vfork) and runs Qt's
// code there, on the calling thread's ThreadSanitizer state, which then no
// longer sees that thread's locks.
QByteArray OdbcinstPaths()
{
    int fds[2];
    // Close-on-exec keeps both pipe ends out of the started program. The copy that adddup2 makes
    // on standard output does not inherit the flag, so that one stays open.
    if (pipe2(fds, O_CLOEXEC) != 0)
        return {};
    std::vector<QByteArray> variables;
    for (char** entry = environ; *entry; ++entry)
    {
        const QByteArray variable(*entry);
        if (!variable.startsWith("ODBCSYSINI=") && !variable.startsWith("ODBCINSTINI="))
            variables.push_back(variable);
    }
    // These pointers refer to the buffers held in variables, which must therefore stay alive and
    // unchanged until the spawn call returns.
    std::vector<char*> envp;
    for (QByteArray& variable : variables)
        envp.push_back(variable.data());
    // The environment array has no length; a null pointer marks its end.
    envp.push_back(nullptr);
    char program[] = "odbcinst";
    char option[] = "-j";
    char* argv[] = {program, option, nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, program, &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end must be closed before reading. While it is open the pipe has a
    // writer, and the read loop would wait for an end of file that cannot come.
    close(fds[1]);
    QByteArray output;
    // posix_spawnp returns an error number instead of setting errno. When it is not zero there is
    // no child to read from or wait for.
    if (spawned == 0)
    {
        char buffer[4096];
        for (;;)
        {
            const ssize_t count = read(fds[0], buffer, sizeof buffer);
            // Zero means the child closed its output. A read interrupted by a signal is tried
            // again; other errors end the loop with what has arrived so far.
            if (count > 0)
                output.append(buffer, count);
            else if (count == 0 || errno != EINTR)
                break;
        }
        int status = 0;
        // Reading to the end first and waiting afterwards means the child cannot block on a full
        // pipe while the parent waits for it. The wait also reaps the child, so no zombie is left.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
        {
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            output.clear();
    }
    close(fds[0]);
    return output;
}

// Where the installed driver manager keeps its driver list when nothing
// overrides it. Asked of `odbcinst -j` in a child process, so that this
// process's driver manager has not yet read (and fixed) any folder.
QString SystemOdbcinstIni()
{
    // Multiline mode lets the anchors match at each line of the output. From "DRIVERS............:
    // /etc/odbcinst.ini" the group captures "/etc/odbcinst.ini".
    static const QRegularExpression drivers(QStringLiteral("^DRIVERS\\.*:\\s*(\\S.*)$"),
                                            QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = drivers.match(QString::fromLocal8Bit(OdbcinstPaths()));
    if (match.hasMatch())
        return match.captured(1).trimmed();
    // Used when the tool is absent, fails or prints no such line.
    return QStringLiteral("/etc/odbcinst.ini");
}

// Callback for dl_iterate_phdr, called for each loaded object; a nonzero return stops the walk.
// The ".so" in the pattern matters: "/libodbc.so.2" matches, while "/libodbcinst.so.2" does not.
int FindLibodbc(dl_phdr_info* info, size_t, void* data)
{
    const QString name = QString::fromLocal8Bit(info->dlpi_name);
    if (!name.contains(QStringLiteral("/libodbc.so")))
        return 0;
    *static_cast<QString*>(data) = QFileInfo(name).canonicalPath();
    return 1;
}

// The folder of the loaded driver manager library; drivers live in its
// "odbc" subfolder on Debian-style multiarch systems and next to it elsewhere.
QString LibodbcFolder()
{
    // Stays empty when no loaded object matches, and ResolveDriverLibrary then has no folder in
    // which to look up a bare file name.
    QString folder;
    dl_iterate_phdr(FindLibodbc, &folder);
    return folder;
}

// The absolute path of a driver library named in odbcinst.ini, which may
// give a bare file name that the driver manager looks up itself.
QString ResolveDriverLibrary(const QString& library)
{
    if (library.isEmpty())
        return {};
    QStringList candidates;
    if (QFileInfo(library).isAbsolute())
        candidates << library;
    else
    {
        const QString folder = LibodbcFolder();
        if (!folder.isEmpty())
            candidates << folder + "/odbc/" + library << folder + "/" + library;
    }
    for (const QString& candidate : candidates)
    {
        // The first existing file wins, so the "odbc" subfolder goes before the library's own
        // folder. An absolute path that does not exist gives an empty result, which sends
        // MakeDriverList on to the usual file name.
        if (QFileInfo(candidate).isFile())
            return QFileInfo(candidate).absoluteFilePath();
    }
    return {};
}

// A missing required driver makes the whole list fail; a missing optional one is left out, and
// DriverLibrary then answers empty for it.
struct KnownDriver
{
    const char* name;
    const char* library; // the usual file name, when the system list lacks the driver
    const char* description;
    bool required;
};

// The names are looked up in the system list with exact case, become the section names of the
// private list, and are what a data source's Driver entry must say.
const KnownDriver kKnownDrivers[] = {
    {"SQLite3", "libsqlite3odbc.so", "SQLite3 ODBC Driver", true},
    {"PostgreSQL Unicode", "psqlodbcw.so", "PostgreSQL ODBC driver (Unicode version)", false},
    {"MariaDB Unicode", "libmaodbc.so", "MariaDB Connector/ODBC (Unicode)", false},
};

// A non-empty error means the list cannot be used, even though the folder or some libraries may
// already be filled in.
struct DriverList
{
    QString folder;
    QString error;
    std::map<QString, QString> libraries;
};

// QSaveFile writes to a temporary file and renames it on commit, so a reader sees either the old
// content or the new, and a failed write leaves the old file as it was.
bool WriteWhole(const QString& path, const QByteArray& content, QString& error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit())
    {
        error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

DriverList MakeDriverList()
{
    DriverList list;
    if (TestHome().isEmpty())
    {
        list.error = QStringLiteral("no test home folder; the test runner's main() sets it up");
        return list;
    }
    list.folder = TestHome() + QStringLiteral("/odbc-drivers");
    if (!QDir().mkpath(list.folder))
    {
        list.error = QStringLiteral("cannot create %1").arg(list.folder);
        return list;
    }
    const QString systemIni = SystemOdbcinstIni();
    const IniSections system = ReadIni(systemIni);
    QByteArray odbcinst;
    for (const KnownDriver& driver : kKnownDrivers)
    {
        const QString name = QString::fromUtf8(driver.name);
        QString library;
        const auto section = system.find(name);
        if (section != system.end() && section->second.count(QStringLiteral("driver")))
            library = ResolveDriverLibrary(section->second.at(QStringLiteral("driver")));
        // Reached both when the system list does not declare the driver and when it declares a
        // library file that is not there.
        if (library.isEmpty())
            library = ResolveDriverLibrary(QString::fromUtf8(driver.library));
        if (library.isEmpty())
        {
            if (driver.required)
            {
                list.error = QStringLiteral("the %1 ODBC driver is not installed (not declared in "
                                            "%2, no %3 next to the driver manager)")
                                 .arg(name, systemIni, QString::fromUtf8(driver.library));
                return list;
            }
            continue;
        }
        list.libraries[name] = library;
        // The resolved absolute path is written, so the driver manager does not have to search for
        // the library under the private configuration.
        odbcinst += "[" + name.toUtf8() + "]\nDescription=" + driver.description +
                    "\nDriver=" + library.toUtf8() + "\n\n";
    }
    // An empty system odbc.ini keeps the machine's system data sources out of
    // the tests.
    if (!WriteWhole(list.folder + QStringLiteral("/odbcinst.ini"), odbcinst, list.error) ||
        !WriteWhole(list.folder + QStringLiteral("/odbc.ini"), {}, list.error))
        return list;
    return list;
}

// The static is built on the first call, by one thread, and kept for the process. A failure is
// kept too: later fixtures report the same error without trying again.
const DriverList& ProcessDriverList()
{
    static const DriverList list = MakeDriverList();
    return list;
}

QStringList ListDrivers()
{
    QStringList names;
    SQLHANDLE handle = SQL_NULL_HANDLE;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &handle)))
        return names;
    // Takes ownership at once, so the handle is freed on return.
    const OdbcHandle environment(SQL_HANDLE_ENV, handle);
    // The driver manager needs to know the ODBC version before it accepts other calls on the
    // environment.
    SQLSetEnvAttr(handle, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLWCHAR name[256];
    SQLWCHAR attributes[2048];
    SQLSMALLINT nameLength = 0;
    SQLSMALLINT attributesLength = 0;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    // The first call starts the list and the following ones continue it. SQL_NO_DATA at the end
    // does not count as success and stops the loop.
    while (SQL_SUCCEEDED(SQLDriversW(handle, direction, name, 256, &nameLength, attributes, 2048,
                                     &attributesLength)))
    {
        names << FromWide(name, nameLength);
        direction = SQL_FETCH_NEXT;
    }
    return names;
}

// The name is used as an ini section header and inside "DSN=name", so characters with a meaning in
// either are refused. With "a;b" the connection string would name the source "a" and start a new
// attribute at "b".
bool ValidIniName(const QString& name)
{
    static const QRegularExpression invalid(QStringLiteral("[\\[\\]=;{}\\r\\n]"));
    return !name.trimmed().isEmpty() && name == name.trimmed() && !name.contains(invalid);
}

} // namespace

// ---- diagnostics and handles ----------------------------------------------

std::vector<OdbcDiagnostic> Diagnostics(SQLSMALLINT handleType, SQLHANDLE handle)
{
    const TestsOwnDriverCalls own;
    std::vector<OdbcDiagnostic> records;
    if (handle == SQL_NULL_HANDLE)
        return records;
    // Diagnostic records are numbered from 1; the first number without a record ends the loop.
    for (SQLSMALLINT record = 1;; ++record)
    {
        SQLWCHAR state[6] = {};
        SQLWCHAR message[kMessageChars];
        SQLINTEGER nativeError = 0;
        SQLSMALLINT length = 0;
        const SQLRETURN rc = SQLGetDiagRecW(handleType, handle, record, state, &nativeError,
                                            message, kMessageChars, &length);
        if (!SQL_SUCCEEDED(rc))
            break;
        // The reported length is that of the full message even when it was cut to fit. For a
        // message of 1500 characters only the 1023 in the buffer are taken.
        records.push_back({FromWide(state, 5), nativeError,
                           FromWide(message, std::min<qsizetype>(length, kMessageChars - 1))});
    }
    return records;
}

QString DiagnosticText(SQLSMALLINT handleType, SQLHANDLE handle)
{
    QStringList lines;
    for (const OdbcDiagnostic& record : Diagnostics(handleType, handle))
        lines << QStringLiteral("[%1] %2").arg(record.state, record.message);
    return lines.isEmpty() ? QStringLiteral("(no diagnostics)") : lines.join('\n');
}

OdbcHandle::~OdbcHandle()
{
    Free();
}

// The source is left with a null handle, so its destructor frees nothing and the handle has one
// owner.
OdbcHandle::OdbcHandle(OdbcHandle&& other) noexcept
    : m_type(other.m_type), m_handle(std::exchange(other.m_handle, nullptr))
{
}

OdbcHandle& OdbcHandle::operator=(OdbcHandle&& other) noexcept
{
    // Without this check, assigning an object to itself would free the very handle it is meant to
    // keep.
    if (this != &other)
    {
        Free();
        m_type = other.m_type;
        m_handle = std::exchange(other.m_handle, nullptr);
    }
    return *this;
}

void OdbcHandle::Free()
{
    const TestsOwnDriverCalls own;
    if (m_handle != SQL_NULL_HANDLE)
        SQLFreeHandle(m_type, m_handle);
    m_handle = SQL_NULL_HANDLE;
}

// A failed allocation leaves the handles null instead of reporting; Connect notices that and
// returns the error.
OdbcConnection::OdbcConnection()
{
    SQLHANDLE environment = SQL_NULL_HANDLE;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment)))
        return;
    m_environment = OdbcHandle(SQL_HANDLE_ENV, environment);
    // Must come before the connection handle is allocated, which ODBC refuses on an environment
    // without a version.
    SQLSetEnvAttr(environment, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3),
                  0);
    SQLHANDLE connection = SQL_NULL_HANDLE;
    if (SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, environment, &connection)))
        m_connection = OdbcHandle(SQL_HANDLE_DBC, connection);
}

// Disconnects first, since ODBC does not free a connection handle that is still connected. The
// members are then destroyed in reverse order of declaration, the connection before its
// environment.
OdbcConnection::~OdbcConnection()
{
    const TestsOwnDriverCalls own;
    if (m_connected)
        SQLDisconnect(m_connection.Get());
}

bool OdbcConnection::Connect(const QString& connectionString, QString& error)
{
    const TestsOwnDriverCalls own;
    if (!m_connection)
    {
        error = QStringLiteral("cannot allocate ODBC environment and connection handles");
        return false;
    }
    std::u16string text = Wide(connectionString);
    SQLWCHAR completed[2048];
    SQLSMALLINT completedLength = 0;
    const SQLRETURN rc = SQLDriverConnectW(m_connection.Get(), nullptr, WidePtr(text), SQL_NTS,
                                           completed, 2048, &completedLength, SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(rc))
    {
        // Read straight away, because the next ODBC call on the handle replaces its diagnostics.
        error = QStringLiteral("cannot connect with \"%1\": %2")
                    .arg(connectionString, DiagnosticText(SQL_HANDLE_DBC, m_connection.Get()));
        return false;
    }
    m_connected = true;
    return true;
}

// Without an open connection the handle stays null, and ExecDirect, Fetch and MoreResults answer
// SQL_INVALID_HANDLE.
OdbcStatement::OdbcStatement(const OdbcConnection& connection)
{
    const TestsOwnDriverCalls own;
    SQLHANDLE statement = SQL_NULL_HANDLE;
    if (connection.IsConnected() &&
        SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, connection.Get(), &statement)))
        m_statement = OdbcHandle(SQL_HANDLE_STMT, statement);
}

SQLRETURN OdbcStatement::ExecDirect(const QString& sql)
{
    const TestsOwnDriverCalls own;
    if (!m_statement)
        return SQL_INVALID_HANDLE;
    std::u16string text = Wide(sql);
    return SQLExecDirectW(m_statement.Get(), WidePtr(text), SQL_NTS);
}

SQLRETURN OdbcStatement::Fetch()
{
    const TestsOwnDriverCalls own;
    return m_statement ? SQLFetch(m_statement.Get()) : SQL_INVALID_HANDLE;
}

SQLRETURN OdbcStatement::MoreResults()
{
    const TestsOwnDriverCalls own;
    return m_statement ? SQLMoreResults(m_statement.Get()) : SQL_INVALID_HANDLE;
}

// Reads a value of any length in parts: repeated SQLGetData calls on the same column each continue
// where the last one stopped.
bool OdbcStatement::GetText(SQLUSMALLINT column, QString& value, QString& error)
{
    const TestsOwnDriverCalls own;
    value = QString();
    std::vector<SQLWCHAR> buffer(4096);
    const SQLLEN bufferBytes = SQLLEN(buffer.size() * sizeof(SQLWCHAR));
    for (;;)
    {
        SQLLEN indicator = 0;
        const SQLRETURN rc = SQLGetData(m_statement.Get(), column, SQL_C_WCHAR, buffer.data(),
                                        bufferBytes, &indicator);
        if (rc == SQL_NO_DATA) // every part has been read
            return true;
        if (!SQL_SUCCEEDED(rc))
        {
            error = QStringLiteral("cannot read column %1: %2").arg(column).arg(DiagnosticText());
            return false;
        }
        // The value is still the null QString set at the start, which is how callers recognise SQL
        // NULL.
        if (indicator == SQL_NULL_DATA)
            return true;
        // A truncated part fills the buffer but for the terminating zero.
        const bool truncated =
            rc == SQL_SUCCESS_WITH_INFO && (indicator == SQL_NO_TOTAL || indicator >= bufferBytes);
        // The buffer is 4096 characters or 8192 bytes, one character being the terminator. A text
        // of 10000 characters, when the driver reports the bytes remaining, gives indicators
        // 20000, 11810 and 3620, and so parts of 4095, 4095 and 1810 characters.
        const qsizetype chars = truncated ? qsizetype(buffer.size() - 1)
                                          : qsizetype(indicator / SQLLEN(sizeof(SQLWCHAR)));
        // Makes the result non-null before appending, so an empty text stays distinct from SQL
        // NULL.
        if (value.isNull())
            value = QStringLiteral("");
        value += FromWide(buffer.data(), chars);
        if (!truncated)
            return true;
    }
}

std::vector<OdbcDiagnostic> OdbcStatement::Diagnostics() const
{
    return testsupport::Diagnostics(SQL_HANDLE_STMT, m_statement.Get());
}

QString OdbcStatement::DiagnosticText() const
{
    return testsupport::DiagnosticText(SQL_HANDLE_STMT, m_statement.Get());
}

bool TryQueryScalar(const QString& connectionString, const QString& sql, QString& value,
                    QString& error)
{
    value = QString();
    OdbcConnection connection;
    if (!connection.Connect(connectionString, error))
        return false;
    // Declared after the connection and so destroyed before it, which frees the statement while
    // the connection is still open.
    OdbcStatement statement(connection);
    if (!SQL_SUCCEEDED(statement.ExecDirect(sql)))
    {
        error = QStringLiteral("\"%1\" failed: %2").arg(sql, statement.DiagnosticText());
        return false;
    }
    const SQLRETURN rc = statement.Fetch();
    // A query without rows is an error here, whereas a row holding NULL succeeds with a null
    // value.
    if (rc == SQL_NO_DATA)
    {
        error = QStringLiteral("\"%1\" returned no row").arg(sql);
        return false;
    }
    if (!SQL_SUCCEEDED(rc))
    {
        error = QStringLiteral("fetching \"%1\" failed: %2").arg(sql, statement.DiagnosticText());
        return false;
    }
    return statement.GetText(1, value, error);
}

QString QueryScalar(const QString& connectionString, const QString& sql)
{
    QString value;
    QString error;
    if (!TryQueryScalar(connectionString, sql, value, error))
    {
        // ADD_FAILURE marks the test as failed but does not leave it, so the code after the call
        // still runs, with a null string.
        ADD_FAILURE() << error.toStdString();
        return {};
    }
    return value;
}

std::vector<OdbcDataSource> ListDataSources()
{
    std::vector<OdbcDataSource> sources;
    SQLHANDLE handle = SQL_NULL_HANDLE;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &handle)))
        return sources;
    const OdbcHandle environment(SQL_HANDLE_ENV, handle);
    SQLSetEnvAttr(handle, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    // Both buffer sizes are passed in characters, as the wide call expects, hence std::size rather
    // than sizeof.
    SQLWCHAR name[SQL_MAX_DSN_LENGTH * 4 + 1];
    SQLWCHAR driver[1024];
    SQLSMALLINT nameLength = 0;
    SQLSMALLINT driverLength = 0;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    while (SQL_SUCCEEDED(SQLDataSourcesW(handle, direction, name, SQLSMALLINT(std::size(name)),
                                         &nameLength, driver, SQLSMALLINT(std::size(driver)),
                                         &driverLength)))
    {
        sources.push_back({FromWide(name, nameLength), FromWide(driver, driverLength)});
        direction = SQL_FETCH_NEXT;
    }
    return sources;
}

// ---- the fixture -------------------------------------------------------

OdbcFixture::OdbcFixture(const QString& dsn, const QStringList& setupSql) : m_dsn(dsn)
{
    // On this early return m_environmentSet stays false, so the destructor restores nothing and
    // AddDataSource refuses with the stored error.
    const DriverList& drivers = ProcessDriverList();
    if (!drivers.error.isEmpty())
    {
        m_error = drivers.error;
        return;
    }
    m_folder = MakeTempFolder(QStringLiteral("odbc-fixture"));
    // Saved before they are overwritten. In a nested fixture these are the outer fixture's values,
    // which is why fixtures must be destroyed in reverse order.
    m_previousSysIni = GetEnv("ODBCSYSINI");
    m_previousIni = GetEnv("ODBCINI");
    // Must be set before AddSqliteDsn runs, because AddDataSource refuses to work without it.
    m_environmentSet = true;
    qputenv("ODBCSYSINI", QFile::encodeName(drivers.folder));
    // The file need not exist yet; AddDataSource writes it before connecting.
    qputenv("ODBCINI", QFile::encodeName(OdbcIniPath()));
    QString error;
    if (!AddSqliteDsn(dsn, setupSql, error))
        m_error = error;
}

OdbcFixture::~OdbcFixture()
{
    if (!m_environmentSet)
        return;
    // Runs after a failed setup as well, provided the variables had been changed. It removes no
    // data source and no database file.
    RestoreEnv("ODBCINI", m_previousIni);
    RestoreEnv("ODBCSYSINI", m_previousSysIni);
}

QString OdbcFixture::ConnectionString() const
{
    return QStringLiteral("DSN=") + m_dsn;
}

QString OdbcFixture::DatabasePath(const QString& dsn) const
{
    for (const DataSource& source : m_sources)
    {
        // Relies on AddSqliteDsn putting the Database attribute first. The name must match in
        // case, although the duplicate check in AddDataSource ignores case.
        if (source.name == dsn && source.driver == QLatin1String("SQLite3"))
            return source.attributes.front().second;
    }
    return {};
}

bool OdbcFixture::AddSqliteDsn(const QString& dsn, const QStringList& setupSql, QString& error)
{
    // The driver manager may answer a data source's attributes from what it
    // read of an earlier fixture's odbc.ini under the same name, for one
    // connection and not the next. A file named after the data source, made
    // afresh here, is then the same file whichever odbc.ini was read.
    const QString folder = TestHome() + QStringLiteral("/odbc-databases");
    QDir().mkpath(folder);
    // Hex makes a valid file name out of any data source name, and the number is its position in
    // this fixture: "OvTest" as the first source becomes "4f7654657374-1.sqlite3". A later fixture
    // with the same name and position gets the same path.
    const QString database = folder + QStringLiteral("/%1-%2.sqlite3")
                                          .arg(QString::fromLatin1(dsn.toUtf8().toHex()))
                                          .arg(m_sources.size() + 1);
    // The side files must go along with the database, as SQLite could otherwise apply a leftover
    // journal or log to the new file.
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(database + QLatin1String(suffix));
    return AddDataSource({dsn, QStringLiteral("SQLite3"), {{QStringLiteral("Database"), database}}},
                         setupSql, error);
}

bool OdbcFixture::AddPostgresDsn(const QString& dsn, const PgCluster& cluster, QString& error,
                                 const std::vector<std::pair<QString, QString>>& attributes)
{
    if (!cluster.IsRunning())
    {
        error =
            QStringLiteral("the PostgreSQL cluster is not running: %1").arg(cluster.ErrorText());
        return false;
    }
    // This driver is optional in the driver list, so its absence is reported here by name rather
    // than as a connection error.
    if (DriverLibrary(QStringLiteral("PostgreSQL Unicode")).isEmpty())
    {
        error = QStringLiteral("the PostgreSQL Unicode ODBC driver is not installed");
        return false;
    }
    DataSource source{dsn,
                      QStringLiteral("PostgreSQL Unicode"),
                      {{QStringLiteral("Servername"), cluster.SocketFolder()},
                       {QStringLiteral("Port"), QString::number(cluster.Port())},
                       {QStringLiteral("Database"), cluster.Database()},
                       {QStringLiteral("Username"), cluster.User()}}};
    // The caller's attributes follow the fixed ones; a key that repeats one of them is written a
    // second time, not replaced.
    source.attributes.insert(source.attributes.end(), attributes.begin(), attributes.end());
    return AddDataSource(std::move(source), {}, error);
}

bool OdbcFixture::AddDataSource(DataSource source, const QStringList& setupSql, QString& error)
{
    if (!m_environmentSet)
    {
        error = m_error;
        return false;
    }
    if (!ValidIniName(source.name))
    {
        error = QStringLiteral("\"%1\" cannot name a data source in odbc.ini").arg(source.name);
        return false;
    }
    for (const DataSource& existing : m_sources)
    {
        // Names differing only in case count as the same source, so "ovtest" is refused once
        // "OvTest" exists.
        if (existing.name.compare(source.name, Qt::CaseInsensitive) == 0)
        {
            error = QStringLiteral("data source \"%1\" exists already").arg(source.name);
            return false;
        }
    }
    // Added before it is known to work, because WriteOdbcIni writes what is in m_sources and the
    // connection test needs the entry in the file.
    m_sources.push_back(std::move(source));
    // Taken from the stored entry, since the parameter has been moved from.
    const QString name = m_sources.back().name;
    // Connecting proves the data source works; for SQLite it also creates the
    // database file.
    OdbcConnection connection;
    bool ok = WriteOdbcIni(error);
    if (ok && !connection.Connect(QStringLiteral("DSN=") + name, error))
    {
        ok = false;
        error += QStringLiteral("\n(drivers the driver manager knows: %1; it reads its driver "
                                "list once per process, from the first ODBCSYSINI it sees)")
                     .arg(ListDrivers().join(QStringLiteral(", ")));
    }
    for (const QString& sql : setupSql)
    {
        // The first failure, whether in writing, connecting or an earlier statement, skips all
        // remaining setup statements.
        if (!ok)
            break;
        OdbcStatement statement(connection);
        if (!SQL_SUCCEEDED(statement.ExecDirect(sql)))
        {
            error = QStringLiteral("setting up \"%1\": \"%2\" failed: %3")
                        .arg(name, sql, statement.DiagnosticText());
            ok = false;
        }
    }
    if (!ok)
    {
        // Takes the entry out and rewrites the file, so a failed addition leaves the earlier
        // sources as they were. An error from this second write is dropped to keep the message of
        // the original failure.
        m_sources.pop_back();
        QString ignored;
        WriteOdbcIni(ignored);
    }
    return ok;
}

// Writes the whole file from m_sources each time, one section per source with its Driver line
// first, so the file has no entry that the list lacks.
bool OdbcFixture::WriteOdbcIni(QString& error) const
{
    QByteArray text;
    for (const DataSource& source : m_sources)
    {
        text += "[" + source.name.toUtf8() + "]\nDriver=" + source.driver.toUtf8() + "\n";
        for (const auto& [key, value] : source.attributes)
            text += key.toUtf8() + "=" + value.toUtf8() + "\n";
        text += "\n";
    }
    return WriteWhole(OdbcIniPath(), text, error);
}

QString OdbcFixture::DriverFolder()
{
    // The first use builds the driver list if no fixture has done so yet; the folder is empty when
    // there is no test home.
    return ProcessDriverList().folder;
}

QString OdbcFixture::DriverLibrary(const QString& driver)
{
    const DriverList& list = ProcessDriverList();
    const auto found = list.libraries.find(driver);
    return found == list.libraries.end() ? QString() : found->second;
}

} // namespace testsupport
