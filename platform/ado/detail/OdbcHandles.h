// The ODBC plumbing under the ADO objects: an owning handle, the one ODBC 3
// environment of the process, the diagnostic records of a handle, and the
// conversion between QString and the driver manager's 16-bit SQLWCHAR text.
//
// The environment is made on first use and lives until the process ends;
// unixODBC serialises its own use of it, so any thread may allocate
// connections from it. An OdbcHandle belongs to one owner at a time; the
// objects above it decide which thread frees it. Nothing here throws.
#pragma once

#include "platform/ado/DriverCall.h"

#include <QString>

#include <atomic>
#include <memory>
#include <utility>

// The driver manager's headers declare a ULONG of their own that differs from
// COM's; it is renamed while they are read.
#define ULONG OdbcHeaderULong
#include <sql.h>
#include <sqlext.h>
#undef ULONG

#include <vector>

namespace ADODB::detail
{

class OdbcHandle
{
public:
    OdbcHandle() = default;
    OdbcHandle(SQLSMALLINT type, SQLHANDLE handle) : m_type(type), m_handle(handle) {}
    ~OdbcHandle() { Free(); }
    OdbcHandle(OdbcHandle&& other) noexcept;
    OdbcHandle& operator=(OdbcHandle&& other) noexcept;
    OdbcHandle(const OdbcHandle&) = delete;
    OdbcHandle& operator=(const OdbcHandle&) = delete;

    SQLHANDLE Get() const { return m_handle; }
    SQLSMALLINT Type() const { return m_type; }
    explicit operator bool() const { return m_handle != SQL_NULL_HANDLE; }
    void Free();
    // Gives the handle up without freeing it: the caller frees it.
    SQLHANDLE Release() { return std::exchange(m_handle, SQLHANDLE{}); }

private:
    SQLSMALLINT m_type = 0;
    SQLHANDLE m_handle = SQL_NULL_HANDLE;
};

// A connected ODBC connection handle, shared by its connection and every
// statement made on it: the last of them to let go disconnects and frees it,
// so no thread still inside a statement of the connection has the connection
// freed under it. A connection given up (its driver missed a deadline, see
// ConnectionCore) is never disconnected nor freed: a thread may still be
// inside the driver with it.
class DbcHandle
{
public:
    explicit DbcHandle(OdbcHandle handle) : m_handle(std::move(handle)) {}
    ~DbcHandle();
    DbcHandle(const DbcHandle&) = delete;
    DbcHandle& operator=(const DbcHandle&) = delete;

    SQLHDBC Get() const { return m_handle.Get(); }

    // Once given up, a connection stays given up. Any thread.
    void GiveUp() { m_givenUp.store(true); }
    bool GivenUp() const { return m_givenUp.load(); }
    // A cancel was sent on one of its statements: the driver's next calls
    // of our own on it (a statement's free or allocation) get a deadline,
    // since a driver may keep its own lock after a cancel. Any thread.
    void NoteCancel() { m_afterCancel.store(true); }
    bool AfterCancel() const { return m_afterCancel.load(); }
    void CancelAnswered() { m_afterCancel.store(false); }
    // The deadline of those calls, in milliseconds.
    void SetFollowUpBound(int milliseconds) { m_followUpBoundMs.store(milliseconds); }
    int FollowUpBound() const { return m_followUpBoundMs.load(); }

private:
    OdbcHandle m_handle;
    std::atomic<bool> m_givenUp{false};
    std::atomic<bool> m_afterCancel{false};
    std::atomic<int> m_followUpBoundMs{kUnboundedLoginSeconds * 1000};
};

// The connection's share of a DbcHandle, as an OdbcHandle reads: Free lets
// go of the share only.
class SharedDbc
{
public:
    SharedDbc() = default;
    explicit SharedDbc(OdbcHandle handle) : m_dbc(std::make_shared<DbcHandle>(std::move(handle))) {}
    SQLHDBC Get() const { return m_dbc ? m_dbc->Get() : SQL_NULL_HANDLE; }
    explicit operator bool() const { return m_dbc && m_dbc->Get() != SQL_NULL_HANDLE; }
    void Free() { m_dbc.reset(); }
    const std::shared_ptr<DbcHandle>& Share() const { return m_dbc; }

private:
    std::shared_ptr<DbcHandle> m_dbc;
};

// Whether the calling thread is the one the program's windows live on (the
// thread of the application object), which must not wait for a driver.
bool OnWindowThread();

// The process's ODBC 3 environment, or SQL_NULL_HANDLE when the driver
// manager could not make one.
SQLHENV SharedEnvironment();

// Allocates a handle of the given type below parent; an empty handle on
// failure.
OdbcHandle AllocateHandle(SQLSMALLINT type, SQLHANDLE parent);

// A connection handle of the shared environment for the ODBC connection
// string driverString; an empty handle on failure. unixODBC converts a
// driver's narrow text to the wide text it keeps (and back) in the
// character set of the thread that made the handle, and a message it
// cannot convert (SQLite's holding a character beyond the BMP) it widens
// byte by byte instead, after which nothing tells it from one that says
// those Latin-1 characters. The SQLite driver hands the manager its messages
// narrow only: its handle is made in the C character set, where the manager
// widens and narrows every such text byte for byte, so that the narrow
// SQLGetDiagRec hands out the driver's own bytes (ReadDiagnostics) and the
// wide SQLGetInfoW the driver's bytes one per unit (InfoText reads them
// so). Every other driver's handle is made as before.
OdbcHandle AllocateConnectionHandle(const QString& driverString);

struct DiagnosticRecord
{
    QString sqlState;
    SQLINTEGER nativeError = 0;
    QString message;
};

// Every diagnostic record the handle holds now, in order, with the driver's
// UTF-8 text. The handle must belong to a connection opened through the
// narrow SQLDriverConnect, as every connection of the layer is, and made by
// AllocateConnectionHandle for the SQLite driver's messages to come whole.
std::vector<DiagnosticRecord> ReadDiagnostics(SQLSMALLINT handleType, SQLHANDLE handle);

inline bool Succeeded(SQLRETURN rc)
{
    return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
}

// Text to and from SQLWCHAR, which is 16-bit UTF-16 under unixODBC.
static_assert(sizeof(SQLWCHAR) == sizeof(char16_t));
inline SQLWCHAR* ToSqlWChar(const QString& text)
{
    return reinterpret_cast<SQLWCHAR*>(const_cast<ushort*>(text.utf16()));
}
// Every text goes to a driver NUL-terminated with SQL_NTS: drivers differ on
// whether an explicit length of a wide text counts bytes or characters, and
// one that reads bytes as characters reads past the text. A terminated text
// ends at its first U+0000, so a text holding one would reach the driver cut
// short; its callers refuse it instead (see HoldsNul). The one exception is
// a psqlODBC statement read in place from its script (DriverText), which
// has no NUL after it: that driver counts a wide length in characters.
inline bool HoldsNul(const QString& text)
{
    return text.contains(QChar(0));
}
inline QString FromSqlWChar(const SQLWCHAR* text, qsizetype length)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(text), length);
}
// A NUL-terminated buffer's text, cut at the first NUL.
QString FromSqlWCharBuffer(const std::vector<SQLWCHAR>& buffer);
// A NUL-terminated narrow buffer's UTF-8 text, cut at the first NUL and
// never read past size bytes.
QString FromUtf8Buffer(const SQLCHAR* buffer, std::size_t size);
// The same for a diagnostic's text, which a driver or the driver manager
// may have cut inside a character at its length limit: an incomplete
// character at the end is dropped.
QString FromCutUtf8Buffer(const SQLCHAR* buffer, std::size_t size);

// Text information of a connection (SQLGetInfoW); empty when the driver does
// not answer.
QString InfoText(SQLHDBC connection, SQLUSMALLINT infoType);
// Numeric information; fallback when the driver does not answer.
SQLUINTEGER InfoNumber(SQLHDBC connection, SQLUSMALLINT infoType, SQLUINTEGER fallback);
SQLUSMALLINT InfoShort(SQLHDBC connection, SQLUSMALLINT infoType, SQLUSMALLINT fallback);

} // namespace ADODB::detail
