/*
 * Turns the ODBC driver manager's C interface into Qt strings and lists for choosing a data
 * source, a driver or a catalog. Each public function makes its own environment handle, then
 * either walks one of the driver manager's lists on it or opens a connection on it. The handles
 * are scoped objects declared parent first, so they are released in reverse: disconnect, free the
 * connection, free the environment. Failures come back as false with an error text, except in
 * ReadOdbcRegistrations, which has no error to give and returns an empty result without an
 * environment.
 */
#include "platform/ado/detail/DataLinkOdbc.h"

#include "platform/ado/ConnectionString.h"
#include "platform/ado/detail/MariaDbLogin.h"
#include "platform/ado/detail/OdbcHandles.h"
#include "platform/ado/detail/SchemaCatalog.h"

#include <algorithm>

namespace ADODB::detail
{
namespace
{
// FromWide reinterprets driver manager buffers as UTF-16, which holds only while both units have
// the same size.
static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "unixODBC built with 2-byte SQLWCHAR");

// The length counts UTF-16 units, not bytes. Callers limit it to what their buffer holds, because
// the terminator is not looked for here.
QString FromWide(const SQLWCHAR* text, qsizetype length)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(text), length);
}

// The messages of every diagnostic record of a handle, one per line.
QString DiagnosticMessages(SQLSMALLINT type, SQLHANDLE handle)
{
    // Read this before the handle is used again or freed: the next ODBC call on a handle discards
    // its records.
    QStringList lines;
    for (const DiagnosticRecord& record : ReadDiagnostics(type, handle))
        lines << record.message;
    return lines.join(u'\n');
}

// One ODBC handle, freed with its owner's scope.
class Handle
{
public:
    Handle(SQLSMALLINT type, SQLHANDLE parent) : m_type(type)
    {
        // A failed allocation leaves the null handle, which is the single sign of failure that
        // operator bool and the destructor test.
        if (!Succeeded(SQLAllocHandle(type, parent, &m_handle)))
            m_handle = SQL_NULL_HANDLE;
    }
    ~Handle()
    {
        if (m_handle != SQL_NULL_HANDLE)
            SQLFreeHandle(m_type, m_handle);
    }
    // A copy would free the same handle a second time.
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    SQLHANDLE Get() const { return m_handle; }
    explicit operator bool() const { return m_handle != SQL_NULL_HANDLE; }

private:
    SQLSMALLINT m_type;
    SQLHANDLE m_handle = SQL_NULL_HANDLE;
};

class Environment
{
public:
    Environment() : m_handle(SQL_HANDLE_ENV, SQL_NULL_HANDLE)
    {
        // The version must be declared before the environment is used for anything else; without
        // it the driver manager refuses to list or to allocate connections. The number travels in
        // the pointer argument itself, not behind it.
        if (m_handle)
            SQLSetEnvAttr(m_handle.Get(), SQL_ATTR_ODBC_VERSION,
                          reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    }
    SQLHENV Get() const { return m_handle.Get(); }
    explicit operator bool() const { return bool(m_handle); }

private:
    Handle m_handle;
};

const QString kNoEnvironment = QStringLiteral("The ODBC driver manager could not be initialised.");

// A connection that is disconnected when it goes out of scope.
class Connection
{
public:
    explicit Connection(const Environment& environment)
        : m_handle(SQL_HANDLE_DBC, environment.Get())
    {
    }
    // This body runs before m_handle is destroyed, which gives the order ODBC requires: a
    // connection handle cannot be freed while still connected. After a failed Open there is
    // nothing to disconnect, so m_connected stays false.
    ~Connection()
    {
        if (m_connected)
            SQLDisconnect(m_handle.Get());
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool Open(const QString& connectString, int loginTimeoutSeconds, QString& error)
    {
        if (!m_handle)
        {
            error = kNoEnvironment;
            return false;
        }
        // The time-out has to be set before the connect it is meant to limit. As with the version,
        // the seconds are passed as the pointer's value.
        SQLSetConnectAttr(m_handle.Get(), SQL_ATTR_LOGIN_TIMEOUT,
                          reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(loginTimeoutSeconds)),
                          0);
        // Narrow and UTF-8, as the connection itself connects: the SQLite
        // driver's wide connect loses non-ASCII text in the string.
        QByteArray text = connectString.toUtf8();
        // Receives the completed connect string, which is not used here; the outcome is the return
        // code alone.
        SQLCHAR out[2048] = {};
        SQLSMALLINT outLength = 0;
        TakeMariaDbLoginRefusal(); // none from an earlier connect of this thread
        const SQLRETURN rc = SQLDriverConnect(
            m_handle.Get(), nullptr, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS, out,
            SQLSMALLINT(std::size(out) - 1), &outLength, SQL_DRIVER_NOPROMPT);
        if (!Succeeded(rc))
        {
            // The messages are collected first, while the failed connect is still the last call on
            // this handle.
            error = DiagnosticMessages(SQL_HANDLE_DBC, m_handle.Get());
            if (error.isEmpty())
                error = QStringLiteral("The connection failed without a message from the driver.");
            // The program's own words replace the driver's text of a
            // refused method (see DriverConnect.cpp).
            if (const QString refusal = TakeMariaDbLoginRefusal(); !refusal.isEmpty())
                error = refusal;
            return false;
        }
        m_connected = true;
        return true;
    }

    SQLHDBC Get() const { return m_handle.Get(); }

private:
    Handle m_handle;
    bool m_connected = false;
};

// Adds one of the driver manager's two lists to sources, skipping names already there whatever
// their case. The earlier entry wins: with "Sales" from the user list, a system "SALES" is
// dropped.
void AppendDataSources(SQLHENV environment, SQLUSMALLINT first, bool system,
                       std::vector<DataSourceEntry>& sources)
{
    SQLUSMALLINT direction = first;
    for (;;)
    {
        SQLWCHAR name[SQL_MAX_DSN_LENGTH * 4 + 1] = {};
        SQLWCHAR description[1024] = {};
        SQLSMALLINT nameLength = 0;
        SQLSMALLINT descriptionLength = 0;
        const SQLRETURN rc =
            SQLDataSourcesW(environment, direction, name, SQLSMALLINT(std::size(name)), &nameLength,
                            description, SQLSMALLINT(std::size(description)), &descriptionLength);
        if (!Succeeded(rc))
            return;
        // The starting direction serves for the first call alone; repeating it would return the
        // first entry forever.
        direction = SQL_FETCH_NEXT;
        DataSourceEntry entry;
        // The driver manager reports the full length even when it had to cut the text. A
        // description of 1500 characters leaves 1023 and a null in the 1024-unit buffer below, so
        // the smaller number, 1023, is the one to read.
        entry.name = FromWide(name, std::min<qsizetype>(nameLength, std::size(name) - 1));
        entry.driver = FromWide(description,
                                std::min<qsizetype>(descriptionLength, std::size(description) - 1));
        entry.system = system;
        const bool known =
            std::any_of(sources.begin(), sources.end(),
                        [&](const auto& source)
                        { return source.name.compare(entry.name, Qt::CaseInsensitive) == 0; });
        if (!known)
            sources.push_back(std::move(entry));
    }
}

} // namespace

bool ListDataSources(std::vector<DataSourceEntry>& sources, QString& error)
{
    sources.clear();
    const Environment environment;
    if (!environment)
    {
        error = kNoEnvironment;
        return false;
    }
    // The user pass must come first, since the first entry of a name is the one kept.
    AppendDataSources(environment.Get(), SQL_FETCH_FIRST_USER, false, sources);
    AppendDataSources(environment.Get(), SQL_FETCH_FIRST_SYSTEM, true, sources);
    return true;
}

bool ListDrivers(QStringList& drivers, QString& error)
{
    drivers.clear();
    const Environment environment;
    if (!environment)
    {
        error = kNoEnvironment;
        return false;
    }
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    for (;;)
    {
        SQLWCHAR description[1024] = {};
        SQLWCHAR attributes[4096] = {};
        SQLSMALLINT descriptionLength = 0;
        SQLSMALLINT attributesLength = 0;
        const SQLRETURN rc = SQLDriversW(
            environment.Get(), direction, description, SQLSMALLINT(std::size(description)),
            &descriptionLength, attributes, SQLSMALLINT(std::size(attributes)), &attributesLength);
        if (!Succeeded(rc))
            break;
        direction = SQL_FETCH_NEXT;
        const QString name = FromWide(
            description, std::min<qsizetype>(descriptionLength, std::size(description) - 1));
        // Here names are compared exactly, so two that differ in case both stay, although the sort
        // ignores case.
        if (!name.isEmpty() && !drivers.contains(name))
            drivers << name;
    }
    drivers.sort(Qt::CaseInsensitive);
    return true;
}

namespace
{
// The drivers with the library file each entry of odbcinst.ini names.
void AppendDriverLibraries(SQLHENV environment, std::vector<OdbcRegistrations::Driver>& drivers)
{
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    for (;;)
    {
        SQLWCHAR description[1024] = {};
        SQLWCHAR attributes[8192] = {};
        SQLSMALLINT descriptionLength = 0;
        SQLSMALLINT attributesLength = 0;
        const SQLRETURN rc = SQLDriversW(
            environment, direction, description, SQLSMALLINT(std::size(description)),
            &descriptionLength, attributes, SQLSMALLINT(std::size(attributes)), &attributesLength);
        if (!Succeeded(rc))
            return;
        direction = SQL_FETCH_NEXT;
        OdbcRegistrations::Driver driver;
        driver.name = FromWide(description,
                               std::min<qsizetype>(descriptionLength, std::size(description) - 1));
        // "key=value" pairs, each ended by a null, the list by a second one.
        for (const SQLWCHAR* pair = attributes; pair < std::end(attributes) && *pair;)
        {
            // The scan also stops at the buffer's end, so a list cut short before its closing
            // nulls is not read past the array.
            qsizetype length = 0;
            while (pair + length < std::end(attributes) && pair[length])
                ++length;
            const QString text = FromWide(pair, length);
            // In "Driver=/usr/lib/libx.so" the sign is at 6, so the key is the first 6 characters
            // and the path starts at 7. An index of -1 (no sign) or 0 (no key) is passed over.
            // Should the key appear twice, the last one stands; without it the library stays
            // empty.
            const qsizetype equals = text.indexOf(u'=');
            if (equals > 0 &&
                text.left(equals).trimmed().compare(u"Driver", Qt::CaseInsensitive) == 0)
                driver.library = text.mid(equals + 1).trimmed();
            // Steps over the pair and its null: from "A=1" the pointer moves 4 units. If it then
            // meets another null, the list is finished.
            pair += length + 1;
        }
        if (!driver.name.isEmpty())
            drivers.push_back(std::move(driver));
    }
}
} // namespace

bool TryOdbcConnect(const QString& odbcConnectString, int loginTimeoutSeconds, QString& error)
{
    const Environment environment;
    if (!environment)
    {
        error = kNoEnvironment;
        return false;
    }
    Connection connection(environment);
    // The result and error are settled before the connection's destructor disconnects.
    return connection.Open(odbcConnectString, loginTimeoutSeconds, error);
}

bool ListCatalogs(const QString& odbcConnectString, int loginTimeoutSeconds, QStringList& catalogs,
                  QString& error)
{
    catalogs.clear();
    const Environment environment;
    if (!environment)
    {
        error = kNoEnvironment;
        return false;
    }
    Connection connection(environment);
    // On failure Open has already filled error, and catalogs stays empty.
    if (!connection.Open(odbcConnectString, loginTimeoutSeconds, error))
        return false;
    // The same list the connection's catalogs rowset gives, so the dialog
    // offers every database the query window's selector lists.
    CatalogReader reader(connection.Get());
    std::vector<CatalogEntry> entries;
    CatalogFailure failure;
    if (!reader.ReadCatalogs(entries, failure))
    {
        error = failure.description;
        return false;
    }
    // Names are copied after the whole read has succeeded, so a failed read never hands back a
    // partial list.
    for (const CatalogEntry& entry : entries)
        catalogs << entry.name;
    return true;
}

} // namespace ADODB::detail

namespace ADODB
{

OdbcRegistrations ReadOdbcRegistrations()
{
    OdbcRegistrations registered;
    const detail::Environment environment;
    if (!environment)
        return registered;
    detail::AppendDriverLibraries(environment.Get(), registered.drivers);
    // Gathered in a temporary list because AppendDataSources finds duplicates among
    // DataSourceEntry values; the user or system mark is not carried into the result.
    std::vector<detail::DataSourceEntry> sources;
    detail::AppendDataSources(environment.Get(), SQL_FETCH_FIRST_USER, false, sources);
    detail::AppendDataSources(environment.Get(), SQL_FETCH_FIRST_SYSTEM, true, sources);
    // The strings are moved out, so sources must not be read after this loop.
    for (detail::DataSourceEntry& source : sources)
        registered.dataSources.push_back({std::move(source.name), std::move(source.driver)});
    return registered;
}

} // namespace ADODB
