// The ODBC drivers installed with the driver manager, as the driver menus
// list them. Kept apart from the program's COM types, whose integer names
// clash with the ODBC headers'. Any thread; nothing here throws.
#pragma once

#include <QStringList>

// The descriptions of the installed drivers each followed by "...", each
// once, in the byte order of their UTF-8 text; only the first maxCount the
// driver manager lists are read. Empty when the driver manager cannot be
// reached.
QStringList ReadOdbcDriverItems(int maxCount);
