// The results pane's grid export: Save and Save As while a grid is shown and
// Grid > Save Selection As write the grid, or its selection, as delimited
// text or an HTML page through the export dialog, then publish it when the
// dialog asks. Everything here runs on the user-interface thread except the
// body of the workbook publishing thread.
#include "results/ExportOptions.h"
#include "results/ResultView.h"

#include "common/ErrorText.h"
#include "common/FileHelpers.h"
#include "common/WindowLock.h"
#include "platform/shell/DesktopOpen.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ThreadHandoff.h"
#include "platform/ui/WaitCursor.h"
#include "platform/ui/WinApp.h"
#include "results/AtomicFileWriter.h"
#include "results/DelimitedTextWriter.h"
#include "results/ExcelPublish.h"
#include "results/ExportDialogEx.h"
#include "results/FileException.h"
#include "results/GridCellJob.h"
#include "results/GridClipboard.h"
#include "results/GridExportCells.h"
#include "results/HtmlTableWriter.h"
#include "results/MSHFlexGrid.h"
#include "results/ResultViewHost.h"
#include "results/ResultViewProgramHost.h"

#include <QMetaObject>

#include <exception>
#include <optional>
#include <set>
#include <system_error>

namespace
{
const QString kGridExportFilter = QStringLiteral(
    "Export Files (*.csv;*.txt)|*.csv;*.txt|HTML Files (*.htm;*.html)|*.htm;*.html|");

// "Please wait..." in the main frame's status pane while an export writes.
class CExportStatus
{
public:
    explicit CExportStatus(CResultViewProgramHost* pProgramHost) : m_pProgramHost(pProgramHost)
    {
        SetStatus(QStringLiteral("Please wait..."));
    }
    ~CExportStatus() { SetStatus(QString()); }
    CExportStatus(const CExportStatus&) = delete;
    CExportStatus& operator=(const CExportStatus&) = delete;

private:
    void SetStatus(const QString& text)
    {
        if (m_pProgramHost)
            m_pProgramHost->SetStatusPaneText(text);
    }

    CResultViewProgramHost* m_pProgramHost;
    CWaitCursor m_wait;
};

// The window lock around a delimited export, which sets the pane's numeric
// columns of the last export as an execute-and-save run of the window does
// from its worker thread; nothing without a window.
class CNumericColumnsLock
{
public:
    explicit CNumericColumnsLock(CResultViewHost* pHost)
    {
        if (pHost)
            m_lock.emplace(pHost->GetWindowLock());
    }

private:
    std::optional<CWindowLock> m_lock;
};

// The rectangle an export writes: the selection, or every data cell.
GridRange ExportRange(const CMSHFlexGrid& grid, BOOL bSelection)
{
    const CMSHFlexGridCtrl& control = *grid.GetControl();
    return bSelection ? GetGridSelection(control)
                      : GridRange{1, control.GetRows() - 1, 1, control.GetCols() - 1};
}

QString ErrorTextOf(const std::exception& e)
{
    const QString text = QString::fromUtf8(e.what()).trimmed();
    return text.isEmpty() ? QString::fromLatin1(kUnknownErrorText) : text;
}

// Opens the export's file; a file that cannot be opened is shown with its
// path and answers false.
bool OpenExportFile(CAtomicFileWriter& file, const QString& path)
{
    try
    {
        file.Open();
    }
    catch (const CFileException& e)
    {
        AfxMessageBox(QStringLiteral("'%1'\n").arg(path) + GetFileExceptionText(e.m_cause),
                      MB_ICONERROR);
        return false;
    }
    return true;
}
} // namespace

// What a grid export did: whether it wrote, the failure to show, and how many
// binary values the file holds a placeholder for.
struct CResultView::GridExportOutcome
{
    BOOL bResult = FALSE;
    QString error;
    // What the file holds in place of binary values the grid lacks.
    int nBinaryNotHeld = 0;
};

// The failure, then the note on binary values the file could not hold.
void CResultView::ReportGridExportOutcome(const GridExportOutcome& outcome, const QString& path)
{
    if (!outcome.error.isEmpty())
        AfxMessageBox(outcome.error, MB_ICONERROR);
    if (outcome.nBinaryNotHeld > 0)
        AfxMessageBox(BinaryNotHeldNote(outcome.nBinaryNotHeld, path), MB_ICONINFORMATION);
}

BOOL CResultView::GridFatalError() const
{
    return m_pHost && m_pHost->HasGridFatalError() ? TRUE : FALSE;
}

void CResultView::OnSaveSelectionAs()
{
    SaveSelection(ExportFormatDelimitedText);
}

void CResultView::OnSaveSelectionAsHtml()
{
    SaveSelection(ExportFormatHtml);
}

void CResultView::SaveSelection(int nFirstType)
{
    try
    {
        QString refusal;
        if (!CheckResources(refusal))
        {
            AfxMessageBox(refusal, MB_ICONSTOP);
            return;
        }
        if (GridFatalError() || !VisibleGrid())
            return;
        // A grid a run still fills shows its latest rows before and after.
        const bool bRunning = m_pHost && m_pHost->IsBatchRunning();
        if (bRunning)
            m_pGrid->repaint();
        BOOL bRefocus = FALSE;
        ExportGrid(bRefocus, TRUE, nFirstType);
        if (bRunning && !GridFatalError() && VisibleGrid())
            m_pGrid->repaint();
        if (bRefocus && m_pHost)
            m_pHost->FocusWindow();
    }
    catch (const std::exception& e)
    {
        AfxMessageBox(ErrorTextOf(e), MB_ICONSTOP);
    }
    catch (...)
    {
        AfxMessageBox(QString::fromLatin1(kUnknownErrorText), MB_ICONSTOP);
    }
}

BOOL CResultView::ExportGrid(BOOL& bRefocus, BOOL bSelection, int nFirstType)
{
    bRefocus = FALSE;
    const QString defaultName = RepaintBeforeExport();
    if (!m_pGrid || !FindGrid(m_pGrid) || GridFatalError())
        return FALSE;

    CExportDialogEx dialog(kGridExportFilter, defaultName, this, nFirstType, FALSE);
    dialog.setWindowTitle(bSelection ? QStringLiteral("Save Selection")
                                     : QStringLiteral("Save Grid Results As"));
    dialog.setDirectory(GetInitialExportFolder());
    // The run may have failed fatally while the dialog was up.
    if (dialog.DoModal() != IDOK || GridFatalError() || !m_pGrid || !FindGrid(m_pGrid))
        return FALSE;
    if (m_pProgramHost)
        m_pProgramHost->RepaintMainWindow();

    const QString path = dialog.m_strPath;
    const int nFormat = dialog.GetFilterIndex();
    const bool bHtml = nFormat == ExportFormatHtml;
    bRefocus = bHtml ? !dialog.m_bOpenHtml : !dialog.m_bExportToExcel;

    CAtomicFileWriter file(path);
    if (!OpenExportFile(file, path))
        return FALSE;

    GridExportOutcome outcome;
    WriteGridExport(dialog, bSelection, bHtml, path, file, outcome);
    ReportGridExportOutcome(outcome, path);
    return outcome.bResult;
}

// Repaints the pane and its window before the dialog, and answers the file
// name the dialog proposes, made from the query's text.
QString CResultView::RepaintBeforeExport()
{
    QString defaultName;
    {
        CWaitCursor wait;
        repaint();
        if (m_pHost)
        {
            m_pHost->RepaintWindow();
            defaultName = MakeShortFileName(m_pHost->GetQueryText(), m_pHost->GetQuotePrefix(),
                                            m_pHost->GetQuoteSuffix());
        }
    }
    return defaultName;
}

// Writes the file in the format the dialog chose, under the status pane's
// note; a failure of any kind becomes the outcome's error text.
void CResultView::WriteGridExport(const CExportDialogEx& dialog, BOOL bSelection, bool bHtml,
                                  const QString& path, CAtomicFileWriter& file,
                                  GridExportOutcome& outcome)
{
    CExportStatus status(m_pProgramHost);
    try
    {
        if (bHtml)
            WriteGridAsHtml(dialog, bSelection, path, file, outcome);
        else
            WriteGridAsDelimitedText(dialog, bSelection, path, file, outcome);
    }
    catch (const CFileException& e)
    {
        outcome.error =
            QStringLiteral("'%1'.\n\n").arg(e.m_strFileName) + GetFileExceptionText(e.m_cause);
    }
    catch (const std::exception& e)
    {
        outcome.error = ErrorTextOf(e);
    }
    catch (...)
    {
        outcome.error = GetLastErrorText();
        if (outcome.error.isEmpty())
            outcome.error = QString::fromLatin1(kUnknownErrorText);
    }
}

// The HTML page, opened on the desktop when the dialog asks.
void CResultView::WriteGridAsHtml(const CExportDialogEx& dialog, BOOL bSelection,
                                  const QString& path, CAtomicFileWriter& file,
                                  GridExportOutcome& outcome)
{
    // A big grid is written on a worker, which also puts the file in place
    // (its data synced to the disk first); a stopped export leaves no file
    // in place of the target, and says nothing.
    const GridRange range = ExportRange(*m_pGrid, bSelection);
    CGridExportCells cells(*this);
    int nBinaryNotHeld = 0;
    if (!RunCellJob(this, m_pProgramHost, CellsOf(range),
                    [&](CCellCounter& counter)
                    {
                        nBinaryNotHeld =
                            WriteGridHtmlPage(cells, range, file, [&counter] { counter.Count(); });
                        file.Commit();
                    }))
    {
        file.Discard();
        return;
    }
    outcome.nBinaryNotHeld = nBinaryNotHeld;
    outcome.bResult = TRUE;
    unsigned code = 0;
    if (dialog.m_bOpenHtml && !shell::OpenFileWithDesktop(path, code))
    {
        outcome.bResult = FALSE;
        outcome.error = GetErrorText(static_cast<std::int32_t>(code));
    }
}

// The delimited text, published as a workbook when the dialog asks.
void CResultView::WriteGridAsDelimitedText(const CExportDialogEx& dialog, BOOL bSelection,
                                           const QString& path, CAtomicFileWriter& file,
                                           GridExportOutcome& outcome)
{
    const GridRange range = ExportRange(*m_pGrid, bSelection);
    std::set<int> numericColumns;
    if (dialog.m_bExportToExcel)
    {
        CNumericColumnsLock lock(m_pHost);
        m_excelNumericColumns = GridNumericColumns(*m_pGrid, range);
        numericColumns = m_excelNumericColumns;
    }
    // A big grid is written on a worker, which also puts the file in place
    // (its data synced to the disk first); a stopped export leaves no file
    // in place of the target, and says nothing.
    CGridExportCells cells(*this);
    GridExportResult exported;
    if (!RunCellJob(this, m_pProgramHost, CellsOf(range),
                    [&](CCellCounter& counter)
                    {
                        exported =
                            WriteGridCsv(cells, range, file, dialog.m_strQualifier,
                                         dialog.m_strDelimiter, dialog.m_bColumnNames,
                                         dialog.m_bExportToExcel, [&counter] { counter.Count(); });
                        file.Commit();
                    }))
    {
        file.Discard();
        return;
    }
    outcome.bResult = TRUE;
    outcome.nBinaryNotHeld = exported.nBinaryNotHeld;
    if (dialog.m_bExportToExcel)
        StartWorkbookPublishing(path, dialog.m_bColumnNames, dialog.m_strQualifier,
                                dialog.m_strDelimiter, numericColumns, exported.nColumns,
                                exported.nLines + 1, exported.nLongTexts);
}

void CResultView::StartWorkbookPublishing(const QString& path, BOOL bFreeze,
                                          const QString& qualifier, const QString& delimiter,
                                          const std::set<int>& numericColumns, long nColumns,
                                          int nLines, int nLongTexts)
{
    try
    {
        m_publishThreads.emplace_back(
            [this, path, bFreeze, qualifier, delimiter, numericColumns, nColumns, nLines,
             nLongTexts](std::stop_token stop)
            {
                QString error;
                const bool bPublished = PublishCsvInExcel(
                    path, bFreeze, qualifier, delimiter, numericColumns, static_cast<int>(nColumns),
                    error, [&stop] { return stop.stop_requested(); });
                // Only the pane's end stops the thread: then nobody is told.
                if (stop.stop_requested())
                    return;
                const std::thread::id id = std::this_thread::get_id();
                QString note;
                if (bPublished)
                {
                    error.clear();
                    note = WorkbookLimitNote(path, nLines, static_cast<int>(nColumns), nLongTexts);
                }
                else if (error.isEmpty())
                {
                    error = QString::fromLatin1(kUnknownErrorText);
                }
                ui::PostCall(this,
                             [this, id, error, note] { OnWorkbookPublished(id, error, note); });
            });
    }
    catch (const std::system_error& e)
    {
        AfxMessageBox(QStringLiteral("The workbook of '%1' was not made: %2")
                          .arg(path, QString::fromLocal8Bit(e.what())),
                      MB_ICONERROR);
    }
}

void CResultView::OnWorkbookPublished(std::thread::id id, const QString& error, const QString& note)
{
    for (auto it = m_publishThreads.begin(); it != m_publishThreads.end(); ++it)
        if (it->get_id() == id)
        {
            // The thread's last act was to post this call.
            it->join();
            m_publishThreads.erase(it);
            break;
        }
    if (!error.isEmpty())
        AfxMessageBox(error, MB_ICONERROR);
    else if (!note.isEmpty())
        AfxMessageBox(note, MB_ICONINFORMATION);
}
