#include "platform/ado/detail/OdbcHandles.h"

#include "platform/ado/DriverCall.h"

#include <QCoreApplication>
#include <QStringDecoder>
#include <QThread>

#include <algorithm>
#include <mutex>
#include <utility>

namespace ADODB::detail
{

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
    if (m_handle != SQL_NULL_HANDLE)
        SQLFreeHandle(m_type, std::exchange(m_handle, SQLHANDLE{}));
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
} // namespace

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
        // "Ã©"). Some it keeps widened (SQLite's that hold a character
        // beyond the BMP), and its narrow call then writes those units out
        // in the locale's UTF-8: undone by FromWidenedUtf8.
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
        diagnostic.message = FromWidenedUtf8(FromCutUtf8Buffer(message.data(), message.size()));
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

const QLatin1StringView kSqliteMark("[SQLite]");
} // namespace

QString FromWidenedUtf8(const QString& text)
{
    if (!text.startsWith(kSqliteMark))
        return text;
    bool wide = false;
    for (const QChar c : text)
    {
        if (c.unicode() > 0xFF)
            return text;
        wide = wide || c.unicode() > 0x7F;
    }
    if (!wide)
        return text;
    QByteArray bytes = text.toLatin1();
    bytes.chop(IncompleteUtf8Tail(bytes));
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString decoded = decoder.decode(bytes);
    if (decoder.hasError())
        return text;
    const bool beyondBmp =
        std::any_of(decoded.begin(), decoded.end(), [](QChar c) { return c.isHighSurrogate(); });
    return beyondBmp ? decoded : text;
}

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
    return Succeeded(rc) ? FromSqlWCharBuffer(buffer) : QString();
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
