// What the data link dialogs ask of the ODBC driver manager: the data sources
// and drivers it lists, a trial connection with a short login time-out, the
// catalogs of a data source. Every call uses an environment handle of its
// own, so any thread may call these; nothing here throws.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace ADODB::detail
{

struct DataSourceEntry
{
    QString name;
    QString driver;
    bool system = false; // listed from the system data sources rather than the user's
};

// The user data sources, then the system ones (SQLDataSources). A name found
// in both is listed once, as the user's: that is the one a connection reaches.
bool ListDataSources(std::vector<DataSourceEntry>& sources, QString& error);

// The installed drivers' descriptions (SQLDrivers), sorted, each once.
bool ListDrivers(QStringList& drivers, QString& error);

// Connects without prompting, waiting at most loginTimeoutSeconds for the
// login, and disconnects again. On failure error holds the driver manager's
// and driver's messages, one per line.
bool TryOdbcConnect(const QString& odbcConnectString, int loginTimeoutSeconds, QString& error);

// The catalog names of a data source, as its catalogs schema rowset lists
// them (CatalogReader::ReadCatalogs).
bool ListCatalogs(const QString& odbcConnectString, int loginTimeoutSeconds, QStringList& catalogs,
                  QString& error);

} // namespace ADODB::detail
