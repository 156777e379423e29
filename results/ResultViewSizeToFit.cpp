// Grid > Size to Fit of the results pane: columns of the shown grid sized
// to the widest of their texts, measured in the grid's font, each text at
// most 90 % of the screen wide.
#include "results/ResultView.h"

#include "common/ErrorText.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WaitCursor.h"
#include "platform/ui/WinApp.h"
#include "results/ColumnFit.h"
#include "results/GridJob.h"
#include "results/LongCellText.h"
#include "results/MSHFlexGrid.h"
#include "results/ResultViewHost.h"
#include "results/ResultViewProgramHost.h"
#include "results/TextWidthMeter.h"

#include <QFontMetrics>
#include <QPointer>
#include <QScreen>

#include <algorithm>
#include <exception>
#include <new>
#include <stdexcept>
#include <vector>

namespace
{
// Sizes columns of the shown grid to their widest text. Each menu command passes a mode to the
// SizeColumnsToFit that takes an error text; it turns the mode into a list of column indexes,
// switches the grid's redraw off and calls the overload that takes the list. That overload copies
// what the measuring needs into FitSettings, lets MeasureColumns fill one ColumnFit per column
// inside a grid job, and sets the widths only once the job is done. Failures travel up as
// exceptions and become the error text in the outer call, which also restores redraw and the
// status pane.
enum SizeToFitMode
{
    kRowNumberColumn = 0,
    kSelectedColumns = 1,
    kAllColumns = 2,
};

// More than 96 pixels per inch: every text is measured one character wider.
bool MeasuresExtraChar(const QWidget* pWidget)
{
    return pWidget->logicalDpiX() > 96;
}
} // namespace

void CResultView::RegisterSizeToFitCommands()
{
    ON_COMMAND(ID_SIZE_ROW_NUMBER_COLUMN, &CResultView::OnSizeToFitRowNumberColumn);
    ON_COMMAND(ID_SIZE_SELECTED_COLUMNS, &CResultView::OnSizeToFitSelectedColumns);
    ON_COMMAND(ID_SIZE_ALL_COLUMNS, &CResultView::OnSizeToFitAllColumns);
    for (const UINT nID :
         {ID_SIZE_ROW_NUMBER_COLUMN, ID_SIZE_SELECTED_COLUMNS, ID_SIZE_ALL_COLUMNS})
        ON_UPDATE_COMMAND_UI(nID, &CResultView::OnUpdateSizeToFit);
}

void CResultView::OnUpdateSizeToFit(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(IsGridShown());
}

void CResultView::OnSizeToFitRowNumberColumn()
{
    QString error;
    // The limit of -1 means every row is measured, since a limit counts only from 0 up.
    if (!SizeColumnsToFit(error, kRowNumberColumn, -1) && !error.isEmpty())
        AfxMessageBox(error, MB_ICONSTOP);
}

void CResultView::OnSizeToFitSelectedColumns()
{
    QString error;
    if (!SizeColumnsToFit(error, kSelectedColumns, -1) && !error.isEmpty())
        AfxMessageBox(error, MB_ICONSTOP);
}

void CResultView::OnSizeToFitAllColumns()
{
    QString error;
    if (!SizeColumnsToFit(error, kAllColumns, -1) && !error.isEmpty())
        AfxMessageBox(error, MB_ICONSTOP);
}

// FALSE comes back only together with a non-empty error. TRUE also covers no grid shown, a job
// that did not finish, and a view or grid destroyed during the call, so it does not prove that
// widths were set.
BOOL CResultView::SizeColumnsToFit(QString& error, int nMode, long nRowLimit)
{
    error.clear();
    if (!IsGridShown())
        return TRUE;
    CWaitCursor wait;
    if (m_pProgramHost)
        m_pProgramHost->SetStatusPaneText(QStringLiteral("Please wait..."));
    // These turn null if the grid or this view is destroyed while the call is still running; the
    // raw pointers would not show it. The checks after the try block depend on them.
    const QPointer<CMSHFlexGrid> grid(m_pGrid);
    const QPointer<CResultView> self(this);
    CMSHFlexGridCtrl* pControl = m_pGrid->GetControl();
    try
    {
        m_pGrid->repaint();
        if (m_pHost)
            m_pHost->RepaintWindow();
        // Stays off until the call below the handlers turns it on again, which is why exceptions
        // are caught here instead of leaving the function.
        pControl->SetRedraw(false);
        std::vector<long> cols;
        if (nMode == kRowNumberColumn)
            cols.push_back(0);
        else if (nMode == kSelectedColumns)
        {
            // A selection can run from right to left: current column 5 with selection end 2 gives
            // columns 2 to 5.
            const long nFirst = std::min(pControl->GetCol(), pControl->GetColSel());
            const long nLast = std::max(pControl->GetCol(), pControl->GetColSel());
            for (long nCol = nFirst; nCol <= nLast; ++nCol)
                cols.push_back(nCol);
        }
        else
        {
            const long nCols = pControl->GetCols();
            for (long nCol = 0; nCol < nCols; ++nCol)
                cols.push_back(nCol);
        }
        // Sizing all columns never scrolls; the other two modes may scroll to a column whose text
        // hit the cap.
        SizeColumnsToFit(pControl, cols, nMode == kAllColumns ? TRUE : FALSE, nRowLimit);
    }
    catch (const std::bad_alloc&)
    {
        // Must come before the std::exception handler, which would catch bad_alloc too and report
        // its what() text.
        error = QStringLiteral("Memory exception occurred.");
    }
    catch (const std::exception& e)
    {
        error = QString::fromUtf8(e.what()).trimmed();
        if (error.isEmpty())
            error = QString::fromLatin1(kUnknownErrorText);
    }
    catch (...)
    {
        error = GetErrorText(0);
        if (error.isEmpty())
            error = QString::fromLatin1(kUnknownErrorText);
    }
    // Comes first because everything after it, even clearing the status pane, reads members of
    // this view.
    if (!self)
        return TRUE;
    // With the grid gone, pControl must not be touched; only the status text is left to restore.
    if (!grid)
    {
        if (m_pProgramHost)
            m_pProgramHost->SetStatusPaneText(QString());
        return TRUE;
    }
    pControl->SetRedraw(true);
    m_pGrid->repaint();
    if (m_pProgramHost)
        m_pProgramHost->SetStatusPaneText(QString());
    return error.isEmpty() ? TRUE : FALSE;
}

// Nothing is caught here: an index outside the grid throws std::out_of_range to the caller.
void CResultView::SizeColumnToFit(CMSHFlexGridCtrl* pGrid, long nCol, BOOL bNoScroll,
                                  long nRowLimit)
{
    SizeColumnsToFit(pGrid, std::vector<long>{nCol}, bNoScroll, nRowLimit);
}

namespace
{
// What decides one column's width.
struct ColumnFit
{
    long nCol = 0;
    // The widest text as measured (with its room for short texts and the
    // sort mark), and the widest a cell needs to paint its text whole.
    int nWidest = 0;
    int nNeeded = 0;
    bool bCapped = false;
};

// What the measuring needs of the grid, taken on the window's thread.
struct FitSettings
{
    long nRows = 0;
    // Below 0 there is no limit. Otherwise measuring stops after the first row past it: 1771
    // measures rows 0 to 1772.
    long nRowLimit = -1;
    int nCap = 0;
    bool bExtraChar = false;
    int nCellRoom = 0;
    int nCaptionRoom = 0;
    int nRowHeaderRoom = 0;
    QFont font;
};

// Rows of a column read at once.
constexpr long kFitSlice = 4096;

// Writes only to fits and leaves the grid's widths to the caller. A stop request is noticed
// between slices and leaves fits partly filled.
void MeasureColumns(const CMSHFlexGridCtrl* pGrid, const FitSettings& settings,
                    std::vector<ColumnFit>& fits, CGridJob::Context& context)
{
    CTextWidthMeter meter(settings.font);
    const QString extra = QStringLiteral("x");
    for (ColumnFit& fit : fits)
    {
        // Widths only grow from text to text. With a cap of 1728, a text of 2000 is stored as 1728
        // and marks the column as capped; the needed width is cut to the cap as well but sets no
        // mark.
        const auto measure = [&](int nWidth, int nNeeded)
        {
            if (nWidth > settings.nCap)
            {
                nWidth = settings.nCap;
                fit.bCapped = true;
            }
            fit.nWidest = std::max(fit.nWidest, nWidth);
            fit.nNeeded = std::max(fit.nNeeded, std::min(nNeeded, settings.nCap));
        };
        if (fit.nCol == 0)
        {
            // One measurement: as many X as the largest row number has
            // digits; the numbers themselves need as many of the widest
            // digit.
            const QString measured =
                ColumnFitText(0, 0, QString(), settings.nRows, settings.bExtraChar);
            // Row 0 holds the captions, so 1001 rows end at number 1000 and need four digits. The
            // lower bound of 0 keeps an empty grid at one digit.
            const qsizetype nDigits = QString::number(std::max(settings.nRows - 1, 0L)).size();
            std::int64_t widestDigit = 0;
            for (char16_t digit = u'0'; digit <= u'9'; ++digit)
                widestDigit = std::max(widestDigit, meter.Advance64(QStringView(&digit, 1)));
            measure(CTextWidthMeter::Rounded(meter.Advance64(measured)),
                    CTextWidthMeter::Covered(widestDigit * nDigits) + settings.nRowHeaderRoom);
            continue;
        }
        bool bDone = false;
        // 10000 rows are read as 0 to 4095, 4096 to 8191 and 8192 to 9999, so only one slice of
        // texts is held at a time and a stop or progress step comes after each.
        for (long nFirst = 0; nFirst < settings.nRows && !bDone; nFirst += kFitSlice)
        {
            if (context.Stopped())
                return;
            const long nLast = std::min(nFirst + kFitSlice, settings.nRows) - 1;
            const std::vector<QString> texts = pGrid->GetColTexts(fit.nCol, nFirst, nLast);
            for (long nRow = nFirst; nRow <= nLast; ++nRow)
            {
                const QString& text = texts[std::size_t(nRow - nFirst)];
                if (nRow == 0)
                    measure(
                        CTextWidthMeter::Rounded(meter.Advance64(
                            ColumnFitText(0, fit.nCol, text, settings.nRows, settings.bExtraChar))),
                        CTextWidthMeter::Covered(meter.Advance64(text)) + settings.nCaptionRoom);
                else
                {
                    // Measures what the cell displays, which for a long text is its marker and not
                    // the stored key.
                    const QString shown = ShownCellText(text);
                    const std::int64_t advance = meter.Advance64(shown);
                    // A short text, or any on a screen of more than 96
                    // pixels per inch, is measured one character wider.
                    const bool bRoom = shown.size() < 7 || settings.bExtraChar;
                    // The extra character goes into the measured width only; the needed width is
                    // the bare text plus the cell's room.
                    measure(
                        CTextWidthMeter::Rounded(bRoom ? meter.Advance64(shown, extra) : advance),
                        CTextWidthMeter::Covered(advance) + settings.nCellRoom);
                }
                // A capped text ends the column, and a limit ends it after
                // the first row past it.
                if (fit.bCapped || (settings.nRowLimit >= 0 && nRow > settings.nRowLimit))
                {
                    // The break leaves only the row loop; this flag also ends the loop over
                    // slices.
                    bDone = true;
                    break;
                }
            }
            context.Advance(nLast - nFirst + 1);
        }
    }
}
} // namespace

void CResultView::SizeColumnsToFit(CMSHFlexGridCtrl* pGrid, const std::vector<long>& cols,
                                   BOOL bNoScroll, long nRowLimit)
{
    FitSettings settings;
    settings.nRows = pGrid->GetRows();
    settings.nRowLimit = nRowLimit;
    const QScreen* screen = pGrid->screen();
    settings.nCap = static_cast<int>(0.9 * (screen ? screen->geometry().width() : 0));
    settings.bExtraChar = MeasuresExtraChar(pGrid);
    settings.nCellRoom = pGrid->TextRoom(1, 1);
    settings.nCaptionRoom = pGrid->TextRoom(0, 1);
    settings.nRowHeaderRoom = pGrid->TextRoom(1, 0);
    settings.font = pGrid->GetFont();
    std::vector<ColumnFit> fits;
    for (const long nCol : cols)
    {
        // All indexes are checked before measuring starts, so a bad one leaves every width
        // unchanged.
        if (nCol < 0 || nCol >= pGrid->GetCols())
            throw std::out_of_range("Subscript out of range");
        fits.push_back(ColumnFit{nCol});
    }
    // The total for the progress display. A limit of 1771 on 10000 rows gives 1773, matching the
    // row at which measuring stops.
    const long nMeasured =
        nRowLimit >= 0 ? std::min(settings.nRows, nRowLimit + 2) : settings.nRows;
    auto* pWindow = dynamic_cast<CMSHFlexGrid*>(pGrid->parentWidget());
    const CGridJob::Outcome outcome = CGridJob::Run(
        pWindow, nMeasured * long(fits.size()),
        [&](CGridJob::Context& context) { MeasureColumns(pGrid, settings, fits, context); },
        [this](int percent)
        {
            if (m_pProgramHost)
                m_pProgramHost->SetStatusPaneText(
                    QStringLiteral("Please wait... %1%").arg(percent));
        });
    // Widths are set for all the columns or for none; the caller sees an ordinary return without
    // an error.
    if (outcome != CGridJob::Outcome::Done)
        return;
    // 95 % of the widest text measured, and never less than a cell needs
    // to show its text whole.
    const long nTwipsPerPixel = pGrid->TwipsPerPixelX();
    for (const ColumnFit& fit : fits)
    {
        // At 15 twips per pixel, a widest text of 200 gives 2850 twips; a needed width of 196
        // pixels raises that to 2940, while one of 180 (2700) leaves it.
        const long nTwips = std::max(static_cast<long>(nTwipsPerPixel * (fit.nWidest * 0.95)),
                                     nTwipsPerPixel * fit.nNeeded);
        pGrid->SetColWidth(fit.nCol, nTwips);
        // Brings a capped column to the left edge; when several are capped, the last one in the
        // list decides the final position.
        if (fit.bCapped && !bNoScroll)
            pGrid->SetLeftCol(fit.nCol);
    }
}
