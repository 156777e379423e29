#pragma once

#include <QString>

// Kinds of export file, numbered as the export dialog's file types.
enum ExportFormat : int
{
    ExportFormatDelimitedText = 1,
    ExportFormatHtml = 2,
    ExportFormatXml = 3,
    ExportFormatAdtg = 4
};

// What the export dialog or the command line chose.
struct ExportOptions
{
    int m_nFormat = ExportFormatDelimitedText;
    QString m_strPath;
    QString m_strQualifier = QStringLiteral("\"");
    QString m_strDelimiter = QStringLiteral(",");
    int m_bFieldNames = 1;
    int m_bPublishToExcel = 0;
    int m_bOpenHtml = 0;
    int m_bXmlAsHtmlTable = 0;
};
