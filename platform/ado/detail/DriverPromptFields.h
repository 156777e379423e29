// What a driver needs to hear in a DSN-less connect, as its odbcinst.ini
// entry tells it: the fields the connect prompt asks for a driver named
// there. A file driver (FileUsage 2, or a SQLite library) is asked for its
// database file ("Database"); psqlODBC for server, port, database, login and
// password; any other driver for login and password. The driver's setup
// library is not asked: loading it into the process (unixODBC's
// ODBCINSTConstructProperties) made the driver manager's next connect
// through the same library crash. The prompt adds a free field for
// other attributes to every kind. Reads the driver manager's configuration
// on the calling thread; nothing here throws.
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
};

std::vector<DriverPromptField> DriverPromptFields(const QString& driver);

} // namespace ADODB::detail
