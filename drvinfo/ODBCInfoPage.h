// CODBCInfoPage: the base of the eight pages of the "ODBC Driver
// Information" sheet. A page reads its values from the database of the
// display call (a DriverInfoSource) and writes its section of the text
// report. Its controls are made when the sheet first shows it
// (OnInitDialog); until then it "has no window", and Load only reads into
// the page's fields.
//
// Also here: the report being written (CReportFile) and the check-mark
// images the Functions and Limits pages show, made by the first page and
// dropped with the last. UI thread only.
#pragma once

#include "drvinfo/DriverInfoSource.h"

#include <QIcon>
#include <QString>
#include <QWidget>

class QFormLayout;
class QLabel;
class QCheckBox;

// The report as it is written, kept in memory until the sheet saves it
// whole.
class CReportFile
{
public:
    void WriteString(const QString& text) { m_text += text; }
    const QString& Text() const { return m_text; }

private:
    QString m_text;
};

class CODBCInfoPage : public QWidget
{
public:
    CODBCInfoPage(DriverInfoSource* pDatabase, const QString& caption);
    ~CODBCInfoPage() override;

    // The tab text.
    QString Caption() const { return m_strCaption; }
    // Reads the page's values; fills the controls too once they exist.
    virtual void Load() = 0;
    // Appends the page's section of the report.
    virtual void WriteToFile(CReportFile& file) = 0;

    bool HasWindow() const { return m_bWindowCreated; }
    // Makes the controls now, as showing the page does.
    void CreateWindowNow();

    // Image 0 (blank) and image 1 (check mark) of the shared list.
    static QIcon PageImage(int index);
    // How many pages are alive; the image list lives while there are any.
    static int LivePageCount();

protected:
    // Makes the page's controls and shows the values read so far.
    virtual void OnInitDialog() = 0;
    void showEvent(QShowEvent* event) override;
    // Tells the user of a failure of the page's reading: at once while the
    // page is shown, else when the page first shows (the sheet makes every
    // page before it shows, and a page's failure belongs to that page).
    void ReportFailure(const QString& message);

    // A read-only value beside its label in a form.
    static QLabel* AddValue(QFormLayout* form, const QString& label);
    // A check box that shows a value and cannot be toggled.
    static QCheckBox* AddFlag(QWidget* parent, const QString& text);
    static void SetFlag(QCheckBox* box, bool set);

    DriverInfoSource* m_pDatabase;

private:
    QString m_strCaption;
    bool m_bWindowCreated = false;
    QString m_strPendingFailure;
};
