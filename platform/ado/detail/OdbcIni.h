// The attributes a data source is stored with, read from the driver
// manager's odbc.ini files as unixODBC finds them: the user's file (ODBCINI,
// else .odbc.ini in the home folder the user database gives, not $HOME)
// first, then the system's (ODBCSYSINI/odbc.ini, else /etc/odbc.ini). Used
// to show a data source's attributes in the connect prompt, to see which
// keys it sets, and to find the files it names; the driver manager itself
// still reads them when connecting. Any thread; nothing here throws.
#pragma once

#include <QString>

#include <map>

namespace ADODB::detail
{

// The data source's entries by keyword in lower case (values trimmed), or
// nothing when no file defines it. The file that defines the data source
// gives all its entries.
std::map<QString, QString> ReadDataSourceAttributes(const QString& dsn);

} // namespace ADODB::detail
