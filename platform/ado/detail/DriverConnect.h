// One SQLDriverConnect without a prompt, run on a thread of its own so that
// the caller's wait for a server that never answers can end at once when
// the user cancels: the caller stops waiting and the thread, which owns the
// handle until the driver answers, disconnects and frees it when the
// driver's login time-out ends the attempt.
#pragma once

#include "platform/ado/detail/OdbcHandles.h"

#include <QByteArray>
#include <QString>

#include <chrono>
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
// the wait; the handle is then the thread's to free. settle, when given,
// runs on the connect's thread after a successful connect and before the
// wait ends, so that what the connection reads of its driver at once (its
// facts, its session's settings) has the connect's deadline too. The
// driver's own login time-out (loginTimeout seconds, 0 for none; -1 leaves
// the driver's) is set on that thread as well.
std::optional<DriverConnectAnswer> DriverConnectOffThread(OdbcHandle dbc, QByteArray connectString,
                                                          const std::function<bool()>& stopped,
                                                          std::function<void(SQLHDBC)> settle = {},
                                                          long loginTimeout = -1);

// Whether a failed login the driver ended itself, at answeredAt, is the
// login time-out of timeoutSeconds (deadline the moment it passes): the
// driver's client library may end the login a moment before the bound with
// a connection failure of its own (libpq counts the time-out in whole
// seconds, so up to a second early, never more than half the time-out).
// Only a connection failure (SQLSTATE class 08) counts; a succeeded answer
// or an unbounded login never does.
bool DriverEndedLoginAtTimeOut(SQLRETURN rc, const std::vector<DiagnosticRecord>& records,
                               long timeoutSeconds, std::chrono::steady_clock::time_point deadline,
                               std::chrono::steady_clock::time_point answeredAt);

} // namespace ADODB::detail
