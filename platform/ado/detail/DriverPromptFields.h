// What a driver needs to hear when it connects, as its odbcinst.ini entry
// tells it: the fields the connect prompt asks for a driver named there. A
// file driver (FileUsage 2, or a SQLite library) is asked for its database
// file ("Database"), a SQLite library's without braces; psqlODBC for server, port, database, login
// and password; any other driver for login and password. The prompt adds a free field for other
// attributes to every kind.
//
// The entry is read through the driver manager (SQLDrivers). Neither
// libodbcinst nor the driver's setup library is loaded here: libodbcinst
// beside the driver manager gives drivers a second configuration reader
// (data sources then resolved to stale files), and unixODBC's
// ODBCINSTConstructProperties, which loads the setup library, made the next
// connect through that library crash. Any thread; nothing here throws.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace ADODB::detail
{

struct DriverPromptField
{
    enum Kind
    {
        Text,
        File,
        Password
    };

    QString key;         // the ODBC keyword the value is written under
    QStringList aliases; // other spellings of the keyword, read when filling the field
    QString label;       // the field's label, with its mnemonic
    Kind kind = Text;
    // False where the driver splits its connect string at every ';' and reads
    // no braces (SQLite's): a value holding ';' cannot reach it whole.
    bool readsBraces = true;
};

std::vector<DriverPromptField> DriverPromptFields(const QString& driver);

// The file name of the driver's library as its odbcinst.ini entry names it
// ("psqlodbcw.so"), in lower case; empty when the driver is not installed.
QString DriverLibraryName(const QString& driver);
// The driver's library as its odbcinst.ini entry gives it: a path, or a
// file name the driver manager looks for in its own folder; empty when the
// driver is not installed.
QString DriverLibraryFile(const QString& driver);

} // namespace ADODB::detail
