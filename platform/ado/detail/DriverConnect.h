// One SQLDriverConnect without a prompt, run on a thread of its own so that
// the caller's wait for a server that never answers can end at once when
// the user cancels: the caller stops waiting and the thread, which owns the
// handle until the driver answers, disconnects and frees it when the
// driver's login time-out ends the attempt.
#pragma once

#include "platform/ado/detail/OdbcHandles.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace ADODB::detail
{

struct DriverConnectAnswer
{
    OdbcHandle dbc; // connected when rc succeeded
    SQLRETURN rc = SQL_ERROR;
    std::vector<DiagnosticRecord> records;
    QString completedString;
};

// Connects dbc (an allocated, unconnected handle) with the UTF-8 connect
// string, waiting through WaitForConnect until the driver answers or
// stopped() answers true. Nothing when stopped first or the user cancelled
// the wait; the handle is then the thread's to free.
std::optional<DriverConnectAnswer> DriverConnectOffThread(OdbcHandle dbc, QByteArray connectString,
                                                          const std::function<bool()>& stopped);

} // namespace ADODB::detail
