// CExportDialogEx: the Save As dialog of an export. A file dialog whose
// file types are the export formats (numbered from 1 as ExportFormat), with
// the export choices below them: the text qualifier and the delimiter of
// delimited text, its column-name row and spreadsheet publishing, opening
// saved HTML, and (with the XML option, for execute-and-save) publishing
// saved XML. Only the choices of the chosen format are enabled.
//
// OK completes the file name's extension for the format, asks before an
// existing file (and, when publishing a spreadsheet, its workbook) is
// replaced, refuses a delimiter that mixes characters or holds '<', '>'
// or '/', and keeps every choice in the profile section
// "Grid\Export Options", so the next export starts with them. An existing
// file is not deleted here: the export replaces it once the new file is
// complete, so a failed export leaves it as it was.
//
// DoModal runs through the modal seam (kind "CExportDialogEx", the dialog
// in the request): an answerer may set the file, the file type and the
// choices and answer IDOK, which acts as the OK button; a refused OK asks
// again. User-interface thread only; nothing throws.
#pragma once

#include "platform/ui/WinTypes.h"

#include <QFileDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QLabel;

// The profile section of the export choices.
inline constexpr char kExportOptionsSection[] = "Grid\\Export Options";

// The folder an export dialog starts in: that of the last export, else the
// documents folder, the desktop or the temporary folder.
QString GetInitialExportFolder();

class CExportDialogEx : public QFileDialog
{
public:
    // filter: "description|patterns|" pairs, the patterns separated by ';'.
    CExportDialogEx(const QString& filter, const QString& defaultName, QWidget* parent,
                    int nFilterIndex, BOOL bWithXmlOption);

    int DoModal();

    // The chosen file type, from 1.
    int GetFilterIndex() const;
    // The chosen path with the extension of its format completed.
    QString GetExportPathName() const;

    QComboBox* QualifierBox() const { return m_pQualifier; }
    QComboBox* DelimiterBox() const { return m_pDelimiter; }
    QCheckBox* ColumnNamesBox() const { return m_pColumnNames; }
    QCheckBox* ExcelBox() const { return m_pExcel; }
    QCheckBox* OpenHtmlBox() const { return m_pOpenHtml; }
    QCheckBox* XmlBox() const { return m_pXml; }

    // Whether a spreadsheet program can publish delimited text (LibreOffice
    // Calc here); read once by the constructor.
    static BOOL IsSpreadsheetAvailable();

    QString m_strQualifier = QStringLiteral("\"");
    QString m_strDelimiter = QStringLiteral("|");
    int m_bColumnNames = 0;
    int m_bExportToExcel = 0;
    int m_bOpenHtml = 0;
    QString m_strPath;
    int m_bXmlAsHtmlTable = 0;
    unsigned char m_bWithXmlOption = 0;
    int m_bExcelAvailable = 0;

protected:
    void accept() override;

private:
    void OnInitDialog();
    void OnTypeChange();
    void OnQualifierChange();
    // The checks of OK; FALSE keeps the dialog open.
    BOOL OnFileNameOK();

    int m_nInitialFilter = 1;
    QLabel* m_pQualifierLabel = nullptr;
    QLabel* m_pDelimiterLabel = nullptr;
    QComboBox* m_pQualifier = nullptr;
    QComboBox* m_pDelimiter = nullptr;
    QCheckBox* m_pColumnNames = nullptr;
    QCheckBox* m_pExcel = nullptr;
    QCheckBox* m_pOpenHtml = nullptr;
    QCheckBox* m_pXml = nullptr;
    BOOL m_bDone = FALSE;
};
