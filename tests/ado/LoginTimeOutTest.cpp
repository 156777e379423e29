// A login the driver ends itself a moment before the login time-out with a
// connection failure of its own is the time-out: libpq counts it in whole
// seconds and may end up to a second early. Read as another failure, the
// login would be tried again and the user would wait twice as long, then
// read a driver's text instead of the time-out.
#include "platform/ado/detail/DriverConnect.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace
{
using ADODB::detail::DiagnosticRecord;
using ADODB::detail::DriverEndedLoginAtTimeOut;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

TEST(LoginTimeOutTest, AConnectionFailureCloseToTheDeadlineIsTheTimeOut)
{
    const std::vector<DiagnosticRecord> refused = {
        {QStringLiteral("08001"), 101, QStringLiteral("could not connect to server: timeout")}};
    const std::vector<DiagnosticRecord> otherFailure = {
        {QStringLiteral("28000"), 1, QStringLiteral("password authentication failed")}};
    const std::vector<DiagnosticRecord> mixed = {
        {QStringLiteral("01000"), 0, QStringLiteral("a note")},
        {QStringLiteral("08S01"), 0, QStringLiteral("communication link failure")}};
    const Clock::time_point deadline = Clock::now() + std::chrono::hours(1);
    const struct
    {
        const char* name;
        SQLRETURN rc;
        const std::vector<DiagnosticRecord>* records;
        long timeoutSeconds;
        milliseconds beforeDeadline; // when the driver answered
        bool timedOut;
    } cases[] = {
        {"libpq's whole seconds: half a second early", SQL_ERROR, &refused, 5, milliseconds(500),
         true},
        {"a second early, the most libpq takes", SQL_ERROR, &refused, 5, milliseconds(1000), true},
        {"at the deadline", SQL_ERROR, &refused, 5, milliseconds(0), true},
        {"a class 08 record after another", SQL_ERROR, &mixed, 5, milliseconds(500), true},
        {"a one-second time-out, half a second early", SQL_ERROR, &refused, 1, milliseconds(500),
         true},
        {"more than a second early: the server refused", SQL_ERROR, &refused, 5, milliseconds(1500),
         false},
        {"a one-second time-out ends no more than half early", SQL_ERROR, &refused, 1,
         milliseconds(600), false},
        {"not a connection failure", SQL_ERROR, &otherFailure, 5, milliseconds(500), false},
        {"a login that succeeded", SQL_SUCCESS, &refused, 5, milliseconds(500), false},
        {"no time-out", SQL_ERROR, &refused, 0, milliseconds(500), false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DriverEndedLoginAtTimeOut(c.rc, *c.records, c.timeoutSeconds, deadline,
                                            deadline - c.beforeDeadline),
                  c.timedOut);
    }
}
} // namespace
