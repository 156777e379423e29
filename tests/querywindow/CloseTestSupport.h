// The throwaway PostgreSQL server as the close and reconnect tests reach it
// from outside a query window, kept apart from them: the driver manager's
// headers and the COM types the windows use cannot meet in one source file.
// Test main thread only; nothing here throws.
#pragma once

#include <QString>

namespace testsupport
{

// The ADO string of a DSN-less login to the test server's database.
QString PgWindowConnectionString();

// Runs sql on a connection of its own and answers the first column of the
// first row; a failure fails the running test and answers a null QString.
QString PgScalar(const QString& sql);

// Runs sql on a connection of its own, whatever it answers (statements
// without rows); the caller checks the effect.
void PgRun(const QString& sql);

// Ends every other session of the test database, as an administrator
// dropping them would; answers how many were ended, -1 on failure.
int PgTerminateOtherSessions();

} // namespace testsupport
