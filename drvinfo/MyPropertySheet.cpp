/*
 * Gathers information pages as tabs, prepares them on first show and saves their combined text to
 * a file. The caller sets the public fields and adds the pages before showing the sheet, because
 * the preparation runs only once. Saving goes from OnSaveAs through SaveReport to ReportText,
 * which asks each page in turn for its section.
 */
#include "drvinfo/MyPropertySheet.h"

#include "common/FileHelpers.h"
#include "drvinfo/DbErrorText.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Modal.h"
#include "platform/ui/WaitCursor.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>


namespace
{

const QString kCaption = QStringLiteral("ODBC Driver Information");
// The joined name is cut to this length when it is longer than the longest
// a name may be.
constexpr int kMaxNameLength = 260;
constexpr int kCutNameLength = 244;

} // namespace

CMyPropertySheet::CMyPropertySheet()
{
    setWindowTitle(kCaption);
    m_tabs = new QTabWidget(this);
    m_wndCursorLibLabel = new QLabel(this);
    m_wndCursorLibLabel->setObjectName(QStringLiteral("cursorLibLabel"));
    m_saveAs = new QPushButton(QStringLiteral("OK"), this);
    m_close = new QPushButton(QStringLiteral("Cancel"), this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_wndCursorLibLabel);
    buttons->addStretch();
    buttons->addWidget(m_saveAs);
    buttons->addWidget(m_close);
    layout->addLayout(buttons);
    // The handler does not accept the dialog, so the sheet stays open after a save.
    connect(m_saveAs, &QPushButton::clicked, this, [this] { OnSaveAs(); });
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
}

void CMyPropertySheet::AddPage(CODBCInfoPage* page)
{
    // Tabs and report sections both follow the order of these calls, so a page that continues
    // another's section must be added after it.
    m_pages.push_back(page);
    m_tabs->addTab(page, page->Caption());
}

void CMyPropertySheet::showEvent(QShowEvent* event)
{
    // Runs before the base class handles the event, so captions, contents and size are settled
    // first.
    OnInitDialog();
    QDialog::showEvent(event);
}

void CMyPropertySheet::OnInitDialog()
{
    // Show events recur when a hidden dialog is shown again; the flag keeps the pages from being
    // loaded and sized twice.
    if (m_bInitialized)
        return;
    m_bInitialized = true;
    CWaitCursor wait;
    m_wndCursorLibLabel->setText(m_bLoadCursorLib != 0
                                     ? QStringLiteral("Cursor library is loaded")
                                     : QStringLiteral("Cursor library is not loaded"));
    m_saveAs->setText(QStringLiteral("Save &As..."));
    m_close->setText(QStringLiteral("Close"));
    if (m_pDatabase && m_pDatabase->IsOpen())
        for (CODBCInfoPage* page : m_pages)
            page->Load();
    // Every page is made before the sheet first shows, so the sheet opens
    // at the size its largest page needs and keeps it while the user pages;
    // every tab stays in sight.
    for (CODBCInfoPage* page : m_pages)
        page->CreateWindowNow();
    m_tabs->setUsesScrollButtons(false);
    // Grows each dimension only where needed: 640x480 with a hint of 800x400 becomes 800x480.
    resize(size().expandedTo(sizeHint()));
}

QString CMyPropertySheet::DefaultReportName()
{
    const auto info = [&](SQLUSMALLINT type) { return m_pDatabase->InfoText(type, 259).trimmed(); };
    const QString dbmsName = info(SQL_DBMS_NAME);
    const QString dbmsVersion = info(SQL_DBMS_VER);
    QString driverName = info(SQL_DRIVER_NAME);
    const QString driverVersion = info(SQL_DRIVER_VER);
    // Only the last extension goes: "driver.1.so" becomes "driver.1". A name without a dot is kept
    // whole.
    if (const qsizetype dot = driverName.lastIndexOf(u'.'); dot >= 0)
        driverName.truncate(dot);
    QString joined = dbmsName + u'_' + dbmsVersion + u'_' + driverName + u'_' + driverVersion;
    // A joined name of 260 characters stays whole, while one of 261 is cut to 244. The brackets
    // are added after the cut.
    if (joined.size() > kMaxNameLength)
        joined.truncate(kCutNameLength);
    return u'[' + MakeSafeFileName(joined) + u']';
}

QString CMyPropertySheet::ReportText()
{
    CReportFile file;
    file.WriteString(QStringLiteral("ODBC Driver Information\n-----------------------\n\n"));
    // unixODBC has no cursor library, so no connection ever loads one.
    file.WriteString(m_bLoadCursorLib != 0 ? QStringLiteral("Cursor Library is Loaded\n\n")
                                           : QStringLiteral("Cursor Library is Not Loaded\n\n"));
    for (CODBCInfoPage* page : m_pages)
        page->WriteToFile(file);
    return file.Text();
}

bool CMyPropertySheet::SaveReport(const QString& path, QString& error)
{
    // The text is complete before the file is touched, so a database error while building it
    // leaves the chosen file as it was.
    QString text;
    try
    {
        text = ReportText();
    }
    catch (const ADODB::CDBException& e)
    {
        error = DbExceptionText(e);
        return false;
    }
    return WriteFileWhole(path, text.toUtf8(), error);
}

void CMyPropertySheet::OnSaveAs()
{
    QString proposed;
    {
        // The inner scope ends the wait cursor before the file dialog opens.
        CWaitCursor wait;
        proposed = DefaultReportName();
    }
    const QString title = QStringLiteral("Save As");
    QFileDialog dialog(this, title, proposed,
                       QStringLiteral("ODBC Driver Information Files (*.txt);;All Files (*)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Typing "report" without an extension saves "report.txt".
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    dialog.setOption(QFileDialog::ReadOnly, false);
    dialog.setSizeGripEnabled(true);
    dialog.selectFile(proposed);
    if (ui::RunDialogModal(dialog, QStringLiteral("FileDialog"), title) != IDOK)
        return;
    // value(0) gives an empty string for an empty list, which the next check turns into a quiet
    // return.
    const QString path = dialog.selectedFiles().value(0);
    if (path.isEmpty())
        return;
    QString error;
    bool saved = false;
    {
        // The wait cursor is gone again before an error message can appear.
        CWaitCursor wait;
        saved = SaveReport(path, error);
    }
    if (!saved)
        MessageBox(this, error, kCaption, MB_OK | MB_ICONERROR);
}
