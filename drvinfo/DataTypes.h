// CDataTypes: the "Data Types" page: the data types the driver reports
// through SQLGetTypeInfo, the details of the type selected in the list, and
// the SQL types the driver can CONVERT it to (the SQLGetInfo conversion
// masks). The report writes four fixed-width tables, reading the types
// afresh for each. The first row of a type name wins everywhere.
#pragma once

#include "drvinfo/ODBCInfoPage.h"

#include <memory>
#include <vector>

class QListWidget;

// One type as the page keeps it; -1 stands for NULL where a column may be.
struct DataTypeRecord
{
    QString strTypeName;
    int nSqlType = 0;
    int nPrecision = -1;
    QString strLiteralPrefix;
    QString strLiteralSuffix;
    QString strCreateParams;
    int nNullable = 0;
    int nCaseSensitive = 0;
    int nSearchable = 0;
    int nUnsigned = -1;
    int nMoney = 0;
    int nAutoIncrement = -1;
    int nMinScale = -1;
    int nMaxScale = -1;
};

class CDataTypes final : public CODBCInfoPage
{
public:
    explicit CDataTypes(DriverInfoSource* pDatabase);

    void Load() override;
    void WriteToFile(CReportFile& file) override;
    // Shows the details of the type selected in the type list.
    void OnSelChangeDataTypes();

    // The name of an SQL type number ("%d" of one the table does not name),
    // and the SQLGetInfo type whose mask lists its CONVERT targets (0 for
    // none).
    static QString SqlTypeName(int sqlType);
    static SQLUSMALLINT ConversionInfoType(int sqlType);
    // The labels of the CONVERT targets in a mask, in the report's order.
    static QStringList ConversionLabels(std::uint32_t mask);

    std::vector<DataTypeRecord> m_types;
    QListWidget* m_listTypes = nullptr;
    QListWidget* m_listConversions = nullptr;
    QString m_strSqlType, m_strPrecision, m_strLiteralPrefixSuffix, m_strCreateParams,
        m_strNullable, m_strCaseSensitive, m_strSearchable, m_strMoney, m_strUnsigned,
        m_strAutoIncrement, m_strMaxScale, m_strMinScale;

protected:
    void OnInitDialog() override;

private:
    void FillConversionList(std::uint32_t mask);
    void UpdateData();

    std::vector<std::pair<QLabel*, const QString*>> m_texts;
};
