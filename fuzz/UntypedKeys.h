// Shared by the connection-string fuzz targets: the keys a string the user
// did not type must never hand to a driver, looked for in the two ways
// drivers read an ODBC string. Written apart from the data layer's own
// check, so that a fault there shows here.
#pragma once

#include "platform/ado/ConnectionString.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace fuzz
{

// What the fuzz targets tell the data layer is installed: the drivers of
// this machine and one data source of each.
inline const ADODB::OdbcRegistrations& Registered()
{
    static const ADODB::OdbcRegistrations registered{
        {{QStringLiteral("SQLite3"), QStringLiteral("libsqlite3odbc.so")},
         {QStringLiteral("PostgreSQL Unicode"), QStringLiteral("psqlodbcw.so")},
         {QStringLiteral("MariaDB Unicode"), QStringLiteral("libmaodbc.so")}},
        {{QStringLiteral("x"), QStringLiteral("SQLite3")},
         {QStringLiteral("pg"), QStringLiteral("PostgreSQL Unicode")},
         {QStringLiteral("maria"), QStringLiteral("MariaDB Unicode")}}};
    return registered;
}

// True when an entry makes a driver or the driver manager load code, read
// or write a file of the string's choosing, or run a statement at connect.
inline bool IsRefusedEntry(const QString& key, const QString& value)
{
    static const QStringList kFileKeys{
        QStringLiteral("FILEDSN"),   QStringLiteral("SAVEFILE"),   QStringLiteral("LoadExt"),
        QStringLiteral("Tracefile"), QStringLiteral("PLUGIN_DIR"), QStringLiteral("USE_MYCNF"),
        QStringLiteral("INITSTMT"),  QStringLiteral("TRACE"),      QStringLiteral("SSLKEY"),
        QStringLiteral("SSLCERT"),   QStringLiteral("SSLCA"),      QStringLiteral("SSLCAPATH"),
        QStringLiteral("OPTIONS"),   QStringLiteral("OPTION"),     QStringLiteral("ConnSettings"),
        QStringLiteral("A6"),        QStringLiteral("pqopt"),      QStringLiteral("Logdir"),
        QStringLiteral("CX"),        QStringLiteral("AB")};
    const QString name = key.trimmed();
    if (kFileKeys.contains(name, Qt::CaseInsensitive) && !value.trimmed().isEmpty())
        return true;
    return name.compare(QStringLiteral("DRIVER"), Qt::CaseInsensitive) == 0 &&
           (value.contains(u'/') || value.endsWith(QStringLiteral(".so"), Qt::CaseInsensitive) ||
            value.contains(QStringLiteral(".so."), Qt::CaseInsensitive));
}

// The entries of an ODBC string as a driver that knows no braces reads it:
// pieces between ';', each up to its first '=' a key.
inline std::vector<ADODB::ConnectionStringItem> SplitAtEverySemicolon(const QString& odbc)
{
    std::vector<ADODB::ConnectionStringItem> items;
    for (const QString& piece : odbc.split(u';'))
    {
        const qsizetype equals = piece.indexOf(u'=');
        if (equals >= 0)
            items.push_back({piece.left(equals), piece.mid(equals + 1)});
    }
    return items;
}

// False when a refused entry survives in the ODBC string read with braces
// (or when it does not read at all) or split at every ';'.
inline bool IsSafeForEveryDriver(const QString& odbc)
{
    std::vector<ADODB::ConnectionStringItem> composed;
    QString error;
    if (!ADODB::ParseOdbcConnectString(odbc, composed, error))
        return false;
    for (const auto& item : composed)
    {
        if (IsRefusedEntry(item.key, item.value))
            return false;
    }
    for (const auto& item : SplitAtEverySemicolon(odbc))
    {
        if (IsRefusedEntry(item.key, item.value))
            return false;
    }
    return true;
}

} // namespace fuzz
