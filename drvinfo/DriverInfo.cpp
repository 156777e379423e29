/*
 * Reads general facts about the driver and its connection into text fields, then shows them in two
 * columns or writes them to the report. Load does all the reading and runs from the constructor,
 * so the fields are filled before there is a window. OnInitDialog ties each field to a label, and
 * UpdateData copies the texts across. WriteToFile prints the same fields without asking the driver
 * again, so it shows the state of the last Load.
 */
#include "drvinfo/DriverInfo.h"

#include "drvinfo/InfoRenderers.h"
#include "platform/ado/ConnectionString.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>

#include <map>

namespace
{

// A coded 16-bit value's text; a value outside the list keeps the field.
void SetCoded(QString& field, int value, const std::map<int, const char*>& texts)
{
    if (const auto found = texts.find(value); found != texts.end())
        field = QString::fromLatin1(found->second);
}

// ODBC answers 0 both for no limit and for a limit it does not know, so "No Limit" covers the two.
QString ActiveCount(DriverInfoSource* database, SQLUSMALLINT infoType)
{
    const auto value = static_cast<std::int16_t>(database->InfoWord(infoType));
    return value == 0 ? QStringLiteral("No Limit") : QString::number(value);
}

} // namespace

// Loading here, not in OnInitDialog, gives WriteToFile its values even if the page is never
// opened.
CDriverInfo::CDriverInfo(DriverInfoSource* pDatabase)
    : CODBCInfoPage(pDatabase, QStringLiteral("Driver Information"))
{
    Load();
}

// Looks for the keys in the order given, so the caller's first key wins wherever it stands in the
// string: for UID before User ID, "User ID=a;UID=b" gives b. Key names are compared without regard
// to case or outer blanks. The first match ends the search even if its value is empty; a string
// that cannot be parsed gives an empty result, and the parser's message is dropped.
QString CDriverInfo::ConnectStringValue(const QString& connect, const QStringList& keys)
{
    std::vector<ADODB::ConnectionStringItem> items;
    QString error;
    if (!ADODB::ParseOdbcConnectString(connect, items, error))
        return {};
    for (const QString& key : keys)
        for (const ADODB::ConnectionStringItem& item : items)
            if (item.key.trimmed().compare(key, Qt::CaseInsensitive) == 0)
                return item.value;
    return {};
}

// With a closed connection the fields keep what they held. What the driver says comes first; the
// connection string only fills in a user or server name that the driver left empty.
void CDriverInfo::Load()
{
    if (!m_pDatabase->IsOpen())
        return;
    m_strDataSourceName = GetInfoString(m_pDatabase, SQL_DATA_SOURCE_NAME);
    m_strUserName = GetInfoString(m_pDatabase, SQL_USER_NAME);
    const QString connect = m_pDatabase->ConnectString();
    if (m_strUserName.isEmpty())
        m_strUserName =
            ConnectStringValue(connect, {QStringLiteral("UID"), QStringLiteral("User ID")});
    m_strServerName = GetInfoString(m_pDatabase, SQL_SERVER_NAME);
    if (m_strServerName.isEmpty())
        m_strServerName =
            ConnectStringValue(connect, {QStringLiteral("Server"), QStringLiteral("SRVR")});
    // The port is added only to a known server name, whichever source that came from, so it never
    // stands alone: "db1" with Port=5432 becomes "db1:5432", and a missing or blank port adds
    // nothing.
    if (!m_strServerName.isEmpty())
    {
        const QString port = ConnectStringValue(connect, {QStringLiteral("Port")}).trimmed();
        if (!port.isEmpty())
            m_strServerName += u':' + port;
    }
    m_strDatabaseName = GetInfoString(m_pDatabase, SQL_DATABASE_NAME);
    m_strDbmsName = GetInfoString(m_pDatabase, SQL_DBMS_NAME);
    m_strDbmsVersion = GetInfoString(m_pDatabase, SQL_DBMS_VER);
    m_strDriverName = GetInfoString(m_pDatabase, SQL_DRIVER_NAME);
    m_strDriverVersion = GetInfoString(m_pDatabase, SQL_DRIVER_VER);
    m_strDriverOdbcVersion = GetInfoString(m_pDatabase, SQL_DRIVER_ODBC_VER);
    m_strOdbcVersion = GetInfoString(m_pDatabase, SQL_ODBC_VER);

    // The code lists here and below differ although the numbers are alike: 1 is "Level 1" for the
    // API but "Core" for the SQL grammar. They must not be merged.
    SetCoded(m_strApiConformance, m_pDatabase->InfoWord(SQL_ODBC_API_CONFORMANCE),
             {{0, "Core"}, {1, "Level 1"}, {2, "Level 2"}});
    SetCoded(m_strSqlConformance, m_pDatabase->InfoWord(SQL_ODBC_SQL_CONFORMANCE),
             {{0, "Minimum"}, {1, "Core"}, {2, "Extended"}});
    SetCoded(m_strSagCompliant, m_pDatabase->InfoWord(SQL_ODBC_SAG_CLI_CONFORMANCE),
             {{0, "No"}, {1, "Yes"}});
    m_strIntegrity = GetInfoSupported(m_pDatabase, SQL_INTEGRITY);
    m_strActiveConnections = ActiveCount(m_pDatabase, SQL_MAX_DRIVER_CONNECTIONS);
    m_strActiveStatements = ActiveCount(m_pDatabase, SQL_MAX_CONCURRENT_ACTIVITIES);
    m_strMultipleResultSets = GetInfoSupported(m_pDatabase, SQL_MULT_RESULT_SETS);
    SetCoded(m_strFileUsage, m_pDatabase->InfoWord(SQL_FILE_USAGE),
             {{0, "<n/a>, Driver not single-tier"},
              {1, "Files are Tables"},
              {2, "Files are Qualifiers"}});
    // An answer other than Y or N, an empty one included, leaves the status text as it was.
    const QString readOnly = GetInfoString(m_pDatabase, SQL_DATA_SOURCE_READ_ONLY);
    if (readOnly == QLatin1String("Y"))
        m_strReadWriteStatus = QStringLiteral("Data source is read-only");
    else if (readOnly == QLatin1String("N"))
        m_strReadWriteStatus = QStringLiteral("Data source is read-write");
    m_strAccessibleProcedures = GetInfoYesNo(m_pDatabase, SQL_ACCESSIBLE_PROCEDURES);
    m_strAccessibleTables = GetInfoYesNo(m_pDatabase, SQL_ACCESSIBLE_TABLES);
    // During the constructor's call there are no labels yet; OnInitDialog does the first update
    // instead. This one serves a later Load, once the page is on screen.
    if (HasWindow())
        UpdateData();
}

// Each line is a label, the field and a line end. The labels are padded on the left so that the
// dashes stand in one column; a new label has to be padded to the same length.
void CDriverInfo::WriteToFile(CReportFile& file)
{
    if (!m_pDatabase->IsOpen())
        return;
    const auto line = [&](const char* label, const QString& value)
    { file.WriteString(QString::fromLatin1(label) + value + u'\n'); };
    file.WriteString(QStringLiteral("Driver Information\n------------------\n"));
    line("     Data Source Name - ", m_strDataSourceName);
    line("        Database Name - ", m_strDatabaseName);
    line("            User Name - ", m_strUserName);
    line("          Server Name - ", m_strServerName);
    // Name and version share a line, so "Db" and "9.1" print as "Db version 9.1"; the page shows
    // them as two values.
    line("                 DBMS - ",
         m_strDbmsName + QStringLiteral(" version ") + m_strDbmsVersion);
    line("               Driver - ",
         m_strDriverName + QStringLiteral(" version ") + m_strDriverVersion);
    line("     Driver ODBC Ver. - ", m_strDriverOdbcVersion);
    line("         ODBC Version - ", m_strOdbcVersion);
    line("      API Conformance - ", m_strApiConformance);
    line("      SQL Conformance - ", m_strSqlConformance);
    line("  SAG CLI Conformance - ", m_strSagCompliant);
    line("            Integrity - ", m_strIntegrity);
    line("   Active Connections - ", m_strActiveConnections);
    line("    Active Statements - ", m_strActiveStatements);
    line(" Multiple Result Sets - ", m_strMultipleResultSets);
    line("           File Usage - ", m_strFileUsage);
    line("    Read/Write Status - ", m_strReadWriteStatus);
    line("Accessible Procedures - ", m_strAccessibleProcedures);
    // The extra line end leaves a blank line after this section.
    line("    Accessible Tables - ", m_strAccessibleTables + u'\n');
}

// Builds the labels and shows what the constructor's Load has read, without another question to
// the driver.
void CDriverInfo::OnInitDialog()
{
    auto* columns = new QHBoxLayout(this);
    auto* left = new QFormLayout;
    auto* right = new QFormLayout;
    columns->addLayout(left);
    columns->addLayout(right);
    // The control keeps a pointer to the field, so a later Load needs only UpdateData to show new
    // values, and the labels need not be built again.
    const auto add = [&](QFormLayout* form, const char* label, const QString& field) {
        m_controls.push_back({AddValue(form, QString::fromLatin1(label)), &field});
    };
    add(left, "Data Source Name:", m_strDataSourceName);
    add(left, "User Name:", m_strUserName);
    add(left, "Server Name:", m_strServerName);
    add(left, "DBMS Name:", m_strDbmsName);
    add(left, "DBMS Version:", m_strDbmsVersion);
    add(left, "Database Name:", m_strDatabaseName);
    add(left, "Driver Name:", m_strDriverName);
    add(left, "Driver Version:", m_strDriverVersion);
    add(left, "Driver ODBC Version:", m_strDriverOdbcVersion);
    add(left, "ODBC Version:", m_strOdbcVersion);
    add(right, "ODBC API Conformance:", m_strApiConformance);
    add(right, "ODBC SQL Conformance:", m_strSqlConformance);
    add(right, "SAG Compliant:", m_strSagCompliant);
    add(right, "Integrity:", m_strIntegrity);
    add(right, "Active Connections:", m_strActiveConnections);
    add(right, "Active Statements:", m_strActiveStatements);
    add(right, "Multiple Result Sets:", m_strMultipleResultSets);
    add(right, "File Usage:", m_strFileUsage);
    add(right, "Read-Write Status:", m_strReadWriteStatus);
    add(right, "Accessible Procedures:", m_strAccessibleProcedures);
    add(right, "Accessible Tables:", m_strAccessibleTables);
    UpdateData();
}

// Reads each field through its stored pointer. It relies on OnInitDialog having filled m_controls;
// with none there is nothing to set.
void CDriverInfo::UpdateData()
{
    for (const Control& control : m_controls)
        control.label->setText(*control.field);
}
