// ODBC set-up of the display lane's windows, kept apart from them: the
// driver manager's headers and the COM types the windows use cannot meet in
// one source file. Test main thread only; nothing here throws.
#pragma once

#include <QString>

namespace displaytest
{

// Runs one statement on the shared PostgreSQL server; false with the
// diagnostics in error when it fails.
bool RunOnPgCluster(const QString& sql, QString& error);

} // namespace displaytest
