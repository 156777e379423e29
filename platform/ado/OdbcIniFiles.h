// Where the ODBC driver manager looks for the user's own files: unixODBC
// takes the user's odbc.ini from the home folder the user database gives,
// not from $HOME, and the two differ under schedulers, sudo and CI. Those
// who read the driver manager's files as it does (the data sources'
// attributes, an unattended run's check of its output against them) find
// that folder here. Any thread; nothing throws.
#pragma once

#include <QString>

namespace ADODB
{

// The running user's home folder as the user database gives it; empty when
// the user has no entry or the entry no folder.
QString PasswordFileHome();

} // namespace ADODB
