// CIdentifiers: the "Identifiers" page: the ODBC keyword list, the driver's
// own keywords, identifier case and quoting, the terms the data source uses
// for schemas, procedures, catalogs and tables, the catalog's place in a
// qualified name, the search-pattern escape and the special characters.
#pragma once

#include "drvinfo/ODBCInfoPage.h"

#include <vector>

class QListWidget;
class QPlainTextEdit;

class CIdentifiers final : public CODBCInfoPage
{
public:
    explicit CIdentifiers(DriverInfoSource* pDatabase);

    void Load() override;
    void WriteToFile(CReportFile& file) override;

    // The ODBC keywords as the ODBC headers list them, verbatim.
    static QString OdbcKeywordText();

    QString m_strIdentifierCase, m_strIdentifierQuoteChar, m_strSchemaTerm, m_strProcedureTerm,
        m_strCatalogLocation, m_strCatalogNameSeparator, m_strCatalogTerm,
        m_strQuotedIdentifierCase, m_strSearchPatternEscape, m_strTableTerm, m_strSpecialCharacters;
    QListWidget* m_listDriverKeywords = nullptr;
    QListWidget* m_listOdbcKeywords = nullptr;

protected:
    void OnInitDialog() override;

private:
    QString DriverKeywordText();
    void FillDriverKeywords();
    void UpdateData();

    std::vector<std::pair<QLabel*, const QString*>> m_texts;
    QPlainTextEdit* m_editSpecialCharacters = nullptr;
};
