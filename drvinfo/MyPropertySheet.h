// CMyPropertySheet: the modal "ODBC Driver Information" sheet that holds the
// eight driver-information pages. Its OK button reads "Save &As..." and
// saves the whole report as text, leaving the sheet open; Cancel reads
// "Close". A label at the bottom left says whether the connection loaded
// the ODBC cursor library.
//
// The report is built in memory and then written whole to a temporary file
// beside the chosen one, which replaces it only when everything is written:
// a failure shows its message (caption "ODBC Driver Information") and
// leaves no partial file. UI thread only.
#pragma once

#include "drvinfo/ODBCInfoPage.h"

#include <QDialog>

#include <vector>

class QLabel;
class QPushButton;
class QTabWidget;

class CMyPropertySheet final : public QDialog
{
public:
    CMyPropertySheet();

    // The display call's cursor-library flag and database.
    int m_bLoadCursorLib = 0;
    DriverInfoSource* m_pDatabase = nullptr;

    // Adds a page (the sheet does not own it) as the next tab.
    void AddPage(CODBCInfoPage* page);
    // The label, the buttons and the pages' loads; once, before showing.
    void OnInitDialog();
    // "Save As...": asks for a file and writes the report there.
    void OnSaveAs();

    // The whole report: header, cursor-library line and every page's section.
    QString ReportText();
    // "[" + the DBMS name and version and the driver's name (without its
    // extension) and version, each character other than a letter or digit
    // made "_", + "]".
    QString DefaultReportName();

    QTabWidget* Tabs() const { return m_tabs; }
    QLabel* CursorLibLabel() const { return m_wndCursorLibLabel; }
    QPushButton* SaveAsButton() const { return m_saveAs; }
    QPushButton* CloseButton() const { return m_close; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Writes the report to path whole; false with the message to show.
    bool SaveReport(const QString& path, QString& error);

    std::vector<CODBCInfoPage*> m_pages;
    QTabWidget* m_tabs;
    QLabel* m_wndCursorLibLabel;
    QPushButton* m_saveAs;
    QPushButton* m_close;
    bool m_bInitialized = false;
};
