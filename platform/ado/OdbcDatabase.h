// The class library's ODBC database object in place: CDatabase opens one
// ODBC connection of its own through the driver manager, completing what a
// connect string lacks through the prompts of OdbcPrompt.h, and hands out
// its connection handle (m_hdbc) for direct ODBC calls; CDBException is the
// failure it raises, with the driver's message and its diagnostic lines.
//
// The ODBC headers come with this header (their ULONG renamed, as it
// differs from COM's). One thread uses a CDatabase; the prompts it may show
// make that the user-interface thread. OpenEx and the statement helpers
// raise CDBException; Close never throws.
#pragma once

#include <QString>

#define ULONG OdbcHeaderULong
#include <sql.h>
#include <sqlext.h>
#undef ULONG

#include <memory>
#include <vector>

namespace ADODB
{

namespace detail
{
struct DiagnosticRecord;
}

// A failed ODBC call: the driver's message and, one line per diagnostic
// record, "State:", the SQLSTATE, ",Native:", the native code, ",Origin:"
// and the message's origin (the bracketed parts the driver manager and the
// driver put before it).
class CDBException
{
public:
    CDBException(SQLRETURN nRetCode, QString error, QString stateNativeOrigin)
        : m_nRetCode(nRetCode), m_strError(std::move(error)),
          m_strStateNativeOrigin(std::move(stateNativeOrigin))
    {
    }

    // The diagnostics of a handle after a failed call.
    static CDBException FromHandle(SQLRETURN nRetCode, SQLSMALLINT handleType, SQLHANDLE handle);
    // The same from records already read.
    static CDBException FromRecords(SQLRETURN nRetCode,
                                    const std::vector<detail::DiagnosticRecord>& records);

    SQLRETURN m_nRetCode;
    QString m_strError;
    QString m_strStateNativeOrigin;
};

class CDatabase
{
public:
    enum OpenOptions : unsigned
    {
        openReadOnly = 0x1,
        useCursorLib = 0x4,
        noOdbcDialog = 0x8,
        forceOdbcDialog = 0x10,
    };

    CDatabase();
    ~CDatabase();
    CDatabase(const CDatabase&) = delete;
    CDatabase& operator=(const CDatabase&) = delete;

    // Connects with an ODBC connect string (an "ODBC;" in front is dropped).
    // An empty string asks for a data source first. Without noOdbcDialog a
    // string that names no usable source, or whose login is refused, is
    // completed at a prompt and tried once more. The driver connects on a
    // thread of its own while the calling thread's windows stay live. FALSE
    // when the user cancelled a prompt or the wait for the driver (no
    // connection then); raises CDBException when the driver refuses.
    // useCursorLib is accepted and has no effect: unixODBC has no cursor
    // library.
    bool OpenEx(const QString& connectString, unsigned options = 0);
    void Close();
    bool IsOpen() const { return m_hdbc != SQL_NULL_HDBC; }

    // The connect string the driver completed on connecting.
    QString GetConnect() const { return m_strConnect; }

    SQLHDBC m_hdbc = SQL_NULL_HDBC;

private:
    QString m_strConnect;
};

} // namespace ADODB
