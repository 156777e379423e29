#include "platform/ado/detail/OdbcHandles.h"

#include "platform/ado/ConnectionString.h"
#include "platform/ado/DriverCall.h"
#include "platform/ado/detail/DriverPromptFields.h"
#include "platform/ado/detail/FetchTypes.h"
#include "platform/ado/detail/OdbcIni.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <clocale>
#include <dlfcn.h>
#include <locale.h>
#include <mutex>
#include <set>
#include <utility>

namespace ADODB::detail
{

namespace
{
// The connection handles made in the C character set
// (AllocateConnectionHandle), until they are freed.
std::mutex g_bytewiseLock;
std::set<SQLHANDLE>& BytewiseConnections()
{
    static std::set<SQLHANDLE> handles;
    return handles;
}

void ForgetConnection(SQLHANDLE handle)
{
    std::lock_guard guard(g_bytewiseLock);
    BytewiseConnections().erase(handle);
}

bool IsBytewiseConnection(SQLHANDLE handle)
{
    std::lock_guard guard(g_bytewiseLock);
    return BytewiseConnections().count(handle) != 0;
}
} // namespace

OdbcHandle::OdbcHandle(OdbcHandle&& other) noexcept
    : m_type(other.m_type), m_handle(std::exchange(other.m_handle, SQLHANDLE{}))
{
}

OdbcHandle& OdbcHandle::operator=(OdbcHandle&& other) noexcept
{
    if (this != &other)
    {
        Free();
        m_type = other.m_type;
        m_handle = std::exchange(other.m_handle, SQLHANDLE{});
    }
    return *this;
}

void OdbcHandle::Free()
{
    if (m_handle == SQL_NULL_HANDLE)
        return;
    const SQLHANDLE handle = std::exchange(m_handle, SQLHANDLE{});
    SQLFreeHandle(m_type, handle);
    if (m_type == SQL_HANDLE_DBC)
        ForgetConnection(handle);
}

DbcHandle::~DbcHandle()
{
    if (!m_handle)
        return;
    if (m_givenUp.load())
    {
        // Left to the driver: a call that was given up may still be in it.
        m_handle.Release();
        return;
    }
    const SQLHDBC dbc = m_handle.Release();
    auto disconnect = [dbc]
    {
        SQLDisconnect(dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        ForgetConnection(dbc);
    };
    // After a cancel the driver may keep its own lock: the window's thread
    // does not wait for that.
    if (m_afterCancel.load() && OnWindowThread())
    {
        try
        {
            CallDriverAway(disconnect);
            return;
        }
        catch (...)
        {
            // Without a thread to be had, the disconnect is made here.
        }
    }
    disconnect();
}

bool OnWindowThread()
{
    const QCoreApplication* application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread();
}

SQLHENV SharedEnvironment()
{
    // Never freed: connections may still be closing while static objects
    // are destroyed at exit, and the driver manager releases it with the
    // process.
    static SQLHENV environment = []
    {
        SQLHENV handle = SQL_NULL_HANDLE;
        if (!Succeeded(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &handle)))
            return SQLHENV(SQL_NULL_HANDLE);
        SQLSetEnvAttr(handle, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        return handle;
    }();
    return environment;
}

OdbcHandle AllocateHandle(SQLSMALLINT type, SQLHANDLE parent)
{
    SQLHANDLE handle = SQL_NULL_HANDLE;
    if (parent == SQL_NULL_HANDLE || !Succeeded(SQLAllocHandle(type, parent, &handle)))
        return {};
    return OdbcHandle(type, handle);
}

namespace
{
// A diagnostic text's length is an SQLSMALLINT.
constexpr std::size_t kLongestDiagnostic = 32767;

// The library of the driver an ODBC connection string reaches, as the
// driver manager finds it: the string's DRIVER, else its data source's
// Driver entry; a driver's name stands for its odbcinst.ini entry's
// library. Empty when the string names neither (a file data source).
QString DriverLibraryOf(const QString& driverString)
{
    std::vector<ConnectionStringItem> items;
    QString error;
    if (!ParseOdbcConnectString(driverString, items, error))
        return QString();
    auto value = [&items](const char* key)
    {
        for (const ConnectionStringItem& item : items)
            if (item.key.compare(QLatin1String(key), Qt::CaseInsensitive) == 0)
                return item.value.trimmed();
        return QString();
    };
    QString driver = value("DRIVER");
    if (driver.isEmpty())
    {
        if (const QString dsn = value("DSN"); !dsn.isEmpty())
        {
            const std::map<QString, QString> source = ReadDataSourceAttributes(dsn);
            if (const auto found = source.find(QStringLiteral("driver")); found != source.end())
                driver = found->second;
        }
    }
    if (driver.startsWith(u'{') && driver.endsWith(u'}'))
        driver = driver.mid(1, driver.size() - 2);
    if (driver.isEmpty() || driver.contains(u'/'))
        return driver;
    return DriverLibraryFile(driver);
}

// Whether the SQLite driver's library hands the driver manager its
// messages narrow only: unixODBC asks a driver for them through its wide
// calls when it has them (SQLGetDiagRecW with SQLGetDiagFieldW, or
// SQLErrorW), else through the narrow ones, whose text it then widens
// itself. libsqliteodbc's unixODBC build has no wide diagnostic calls
// (Debian's has no wide calls at all). A library the loader cannot find
// here is taken as that build, which it is wherever the driver manager is
// unixODBC.
bool SqliteHandsMessagesNarrow(const QString& library)
{
    if (library.isEmpty() || !IsSqlite3Driver(QFileInfo(library).fileName().toLower()))
        return false;
    QByteArray path = QFile::encodeName(library);
    if (!library.contains(u'/'))
    {
        // The driver manager looks for a bare file name in its own folder
        // of drivers, beside its library.
        Dl_info manager{};
        if (::dladdr(reinterpret_cast<void*>(&SQLAllocHandle), &manager) && manager.dli_fname)
            path = QFile::encodeName(QFileInfo(QFile::decodeName(manager.dli_fname)).path() +
                                     QStringLiteral("/odbc/") + library);
    }
    void* handle = ::dlopen(path.constData(), RTLD_LAZY | RTLD_LOCAL);
    if (!handle)
        return true;
    const bool wide = ::dlsym(handle, "SQLErrorW") ||
                      (::dlsym(handle, "SQLGetDiagRecW") && ::dlsym(handle, "SQLGetDiagFieldW"));
    ::dlclose(handle);
    return !wide;
}

// The driver's bytes from a wide text the driver manager widened one byte
// per unit; the text as it is when a unit is no byte.
QString FromBytewise(const QString& units)
{
    QByteArray bytes;
    bytes.reserve(units.size());
    for (const QChar unit : units)
    {
        if (unit.unicode() > 0xFF)
            return units;
        bytes.append(static_cast<char>(unit.unicode()));
    }
    return QString::fromUtf8(bytes);
}
} // namespace

OdbcHandle AllocateConnectionHandle(const QString& driverString)
{
    if (!SqliteHandsMessagesNarrow(DriverLibraryOf(driverString)))
        return AllocateHandle(SQL_HANDLE_DBC, SharedEnvironment());
    // The manager reads the character set when the handle is made: the C
    // one for this thread, for that moment only.
    const locale_t c = ::newlocale(LC_CTYPE_MASK, "C", locale_t(nullptr));
    const locale_t previous = c ? ::uselocale(c) : locale_t(nullptr);
    OdbcHandle handle = AllocateHandle(SQL_HANDLE_DBC, SharedEnvironment());
    if (c)
    {
        ::uselocale(previous);
        ::freelocale(c);
    }
    if (handle && c)
    {
        std::lock_guard guard(g_bytewiseLock);
        BytewiseConnections().insert(handle.Get());
    }
    return handle;
}

std::vector<DiagnosticRecord> ReadDiagnostics(SQLSMALLINT handleType, SQLHANDLE handle)
{
    std::vector<DiagnosticRecord> records;
    if (handle == SQL_NULL_HANDLE)
        return records;
    for (SQLSMALLINT record = 1;; ++record)
    {
        SQLCHAR state[6] = {};
        SQLINTEGER nativeError = 0;
        SQLSMALLINT length = 0;
        // The most a record can hold, asked for from the first record on:
        // psqlODBC cuts one long text (a statement's notices, joined) into
        // records of the size the first request gave, which would break
        // it into lines wherever a small buffer ended.
        std::vector<SQLCHAR> message(kLongestDiagnostic);
        // Read narrow, as every connection of the layer is opened
        // (SQLDriverConnect): unixODBC then hands a driver's diagnostics
        // back as the driver's own bytes (UTF-8 from every listed driver),
        // while its wide call widens them byte by byte ("é" arrives as
        // "Ã©"). For the SQLite driver, whose messages it widens itself,
        // that holds for every message only on a handle made by
        // AllocateConnectionHandle.
        SQLRETURN rc =
            SQLGetDiagRec(handleType, handle, record, state, &nativeError, message.data(),
                          static_cast<SQLSMALLINT>(message.size()), &length);
        if (rc == SQL_SUCCESS_WITH_INFO && length >= static_cast<SQLSMALLINT>(message.size()))
        {
            message.assign(static_cast<std::size_t>(length) + 1, 0);
            rc = SQLGetDiagRec(handleType, handle, record, state, &nativeError, message.data(),
                               static_cast<SQLSMALLINT>(message.size()), &length);
        }
        if (!Succeeded(rc))
            break;
        DiagnosticRecord diagnostic;
        diagnostic.sqlState = FromUtf8Buffer(state, 5);
        diagnostic.nativeError = nativeError;
        diagnostic.message = FromCutUtf8Buffer(message.data(), message.size());
        records.push_back(std::move(diagnostic));
    }
    return records;
}

namespace
{
// How many bytes at the end of bytes begin a UTF-8 sequence that is not
// complete; 0 when the last sequence is whole (or not UTF-8 at all).
qsizetype IncompleteUtf8Tail(QByteArrayView bytes)
{
    for (qsizetype back = 1; back <= 3 && back <= bytes.size(); ++back)
    {
        const auto c = static_cast<unsigned char>(bytes[bytes.size() - back]);
        if ((c & 0xC0) == 0x80)
            continue;
        const qsizetype length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        return length > back ? back : 0;
    }
    return 0;
}

} // namespace

QString FromUtf8Buffer(const SQLCHAR* buffer, std::size_t size)
{
    const auto* text = reinterpret_cast<const char*>(buffer);
    const auto end = std::find(text, text + size, '\0');
    return QString::fromUtf8(text, end - text);
}

QString FromCutUtf8Buffer(const SQLCHAR* buffer, std::size_t size)
{
    const auto* text = reinterpret_cast<const char*>(buffer);
    const auto end = std::find(text, text + size, '\0');
    const QByteArrayView bytes(text, end - text);
    return QString::fromUtf8(bytes.chopped(IncompleteUtf8Tail(bytes)));
}

QString FromSqlWCharBuffer(const std::vector<SQLWCHAR>& buffer)
{
    qsizetype length = 0;
    while (length < static_cast<qsizetype>(buffer.size()) && buffer[length] != 0)
        ++length;
    return FromSqlWChar(buffer.data(), length);
}

QString InfoText(SQLHDBC connection, SQLUSMALLINT infoType)
{
    std::vector<SQLWCHAR> buffer(512);
    SQLSMALLINT length = 0;
    SQLRETURN rc = SQLGetInfoW(connection, infoType, buffer.data(),
                               static_cast<SQLSMALLINT>(buffer.size() * sizeof(SQLWCHAR)), &length);
    if (rc == SQL_SUCCESS_WITH_INFO &&
        length >= static_cast<SQLSMALLINT>(buffer.size() * sizeof(SQLWCHAR)))
    {
        buffer.assign(static_cast<std::size_t>(length) / sizeof(SQLWCHAR) + 1, 0);
        rc = SQLGetInfoW(connection, infoType, buffer.data(),
                         static_cast<SQLSMALLINT>(buffer.size() * sizeof(SQLWCHAR)), &length);
    }
    if (!Succeeded(rc))
        return QString();
    const QString text = FromSqlWCharBuffer(buffer);
    return IsBytewiseConnection(connection) ? FromBytewise(text) : text;
}

SQLUINTEGER InfoNumber(SQLHDBC connection, SQLUSMALLINT infoType, SQLUINTEGER fallback)
{
    SQLUINTEGER value = 0;
    return Succeeded(SQLGetInfoW(connection, infoType, &value, sizeof(value), nullptr)) ? value
                                                                                        : fallback;
}

SQLUSMALLINT InfoShort(SQLHDBC connection, SQLUSMALLINT infoType, SQLUSMALLINT fallback)
{
    SQLUSMALLINT value = 0;
    return Succeeded(SQLGetInfoW(connection, infoType, &value, sizeof(value), nullptr)) ? value
                                                                                        : fallback;
}

} // namespace ADODB::detail
