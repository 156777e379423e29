#include "platform/ado/detail/DriverPromptFields.h"

#include "platform/ado/detail/OdbcHandles.h"

#include <QFileInfo>

#include <sql.h>
#include <sqlext.h>

#include <map>

namespace ADODB::detail
{
namespace
{
// The keywords of the driver's odbcinst.ini entry as the driver manager
// lists them (SQLDrivers), by keyword; empty when it is not installed.
std::map<QString, QString> DriverEntry(const QString& driver)
{
    std::map<QString, QString> entry;
    const SQLHENV environment = SharedEnvironment();
    if (!environment)
        return entry;
    SQLCHAR description[1024];
    SQLCHAR attributes[4096];
    SQLSMALLINT descriptionLength = 0;
    SQLSMALLINT attributesLength = 0;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    for (;; direction = SQL_FETCH_NEXT)
    {
        const SQLRETURN rc = SQLDrivers(
            environment, direction, description, SQLSMALLINT(sizeof description),
            &descriptionLength, attributes, SQLSMALLINT(sizeof attributes), &attributesLength);
        if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO)
            break;
        if (QString::fromUtf8(reinterpret_cast<const char*>(description))
                .compare(driver, Qt::CaseInsensitive) != 0)
            continue;
        // "key=value" pairs, each ended by a null, the list by a second one.
        for (const char* pair = reinterpret_cast<const char*>(attributes); *pair;
             pair += qstrlen(pair) + 1)
        {
            const QString text = QString::fromUtf8(pair);
            const qsizetype equals = text.indexOf(u'=');
            if (equals > 0)
                entry[text.left(equals).trimmed().toLower()] = text.mid(equals + 1).trimmed();
        }
        // Further drivers are not read: the listing restarts from the first
        // at the next call.
        break;
    }
    return entry;
}

QString EntryValue(const std::map<QString, QString>& entry, const QString& key)
{
    const auto found = entry.find(key.toLower());
    return found != entry.end() ? found->second : QString();
}

DriverPromptField Login()
{
    return {QStringLiteral("UID"),
            {QStringLiteral("User ID"), QStringLiteral("Username")},
            QStringLiteral("&Login ID:"),
            DriverPromptField::Text};
}

DriverPromptField Password()
{
    return {QStringLiteral("PWD"),
            {QStringLiteral("Password")},
            QStringLiteral("&Password:"),
            DriverPromptField::Password};
}

std::vector<DriverPromptField> ServerFields()
{
    return {{QStringLiteral("Servername"),
             {QStringLiteral("Server"), QStringLiteral("Host")},
             QStringLiteral("&Server:"),
             DriverPromptField::Text},
            {QStringLiteral("Port"), {}, QStringLiteral("Por&t:"), DriverPromptField::Text},
            {QStringLiteral("Database"), {}, QStringLiteral("D&atabase:"), DriverPromptField::Text},
            Login(),
            Password()};
}

DriverPromptField DatabaseFile(const QString& key, bool readsBraces)
{
    return {key, {}, QStringLiteral("&Database file:"), DriverPromptField::File, readsBraces};
}
} // namespace

QString DriverLibraryFile(const QString& driver)
{
    return EntryValue(DriverEntry(driver), QStringLiteral("Driver"));
}

QString DriverLibraryName(const QString& driver)
{
    return QFileInfo(DriverLibraryFile(driver)).fileName().toLower();
}

std::vector<DriverPromptField> DriverPromptFields(const QString& driver)
{
    // A driver whose entry says a file is a database (FileUsage 2) is asked
    // for its file; otherwise the driver's library tells the family.
    const std::map<QString, QString> entry = DriverEntry(driver);
    const QString library =
        QFileInfo(EntryValue(entry, QStringLiteral("Driver"))).fileName().toLower();
    const bool sqlite = library.contains(QStringLiteral("sqlite"));
    if (EntryValue(entry, QStringLiteral("FileUsage")) == QStringLiteral("2") || sqlite)
        return {DatabaseFile(QStringLiteral("Database"), !sqlite)};
    if (library.contains(QStringLiteral("psqlodbc")))
        return ServerFields();
    return {Login(), Password()};
}

} // namespace ADODB::detail
