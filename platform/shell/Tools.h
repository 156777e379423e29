// The system tools the Tools menu starts, found the way this desktop offers
// them: the ODBC administrator is a graphical one when installed, else the
// user's own data-source file opened with the program registered for text;
// the command prompt is the desktop's terminal. Programs start through
// StartProgram and ShellExecuteOpen (Launch.h), so their seam sees them too.
// Reentrant; nothing throws; failures answer false with the Windows error
// number the program expects (platform/com/LastError.h).
#pragma once

#include <QString>
#include <QStringList>

namespace shell
{

// The graphical ODBC administrators looked for on PATH, in order.
QStringList OdbcAdministratorPrograms();

// The user's data-source file that unixODBC reads: $ODBCINI, else
// ~/.odbc.ini.
QString UserOdbcIniPath();

// Starts the first installed graphical administrator; without one opens the
// user's data-source file with the program registered for it, creating the
// file first (mode 0600, as it may hold passwords) with its empty
// "[ODBC Data Sources]" section when it does not exist yet.
bool StartOdbcAdministrator(unsigned& error);

} // namespace shell
