// CDriverInfo: the "Driver Information" page: the data source, database,
// user and server, the DBMS and driver with their versions, the ODBC
// versions and conformance levels, and a few capabilities. User and server
// fall back to the completed connect string when the driver gives none.
#pragma once

#include "drvinfo/ODBCInfoPage.h"

class QLabel;

class CDriverInfo final : public CODBCInfoPage
{
public:
    explicit CDriverInfo(DriverInfoSource* pDatabase);

    void Load() override;
    void WriteToFile(CReportFile& file) override;

    // The page's fields, as shown.
    QString m_strUserName, m_strServerName, m_strDbmsName, m_strDbmsVersion, m_strDriverName,
        m_strDriverOdbcVersion, m_strDriverVersion, m_strOdbcVersion, m_strApiConformance,
        m_strSagCompliant, m_strSqlConformance, m_strIntegrity, m_strActiveConnections,
        m_strActiveStatements, m_strMultipleResultSets, m_strFileUsage, m_strReadWriteStatus,
        m_strDataSourceName, m_strAccessibleProcedures, m_strAccessibleTables, m_strDatabaseName;

    // The value of the first of the keys found in an ODBC connect string
    // (whole keys, any case); empty when none is there or the text does not
    // read.
    static QString ConnectStringValue(const QString& connect, const QStringList& keys);

protected:
    void OnInitDialog() override;

private:
    void UpdateData();

    struct Control
    {
        QLabel* label;
        const QString* field;
    };
    std::vector<Control> m_controls;
};
