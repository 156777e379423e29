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
#include "results/LongCellText.h"
#include "results/MSHFlexGrid.h"
#include "results/ResultViewHost.h"
#include "results/ResultViewProgramHost.h"

#include <QFontMetrics>
#include <QScreen>

#include <algorithm>
#include <exception>
#include <new>

namespace
{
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

BOOL CResultView::SizeColumnsToFit(QString& error, int nMode, long nRowLimit)
{
    error.clear();
    if (!IsGridShown())
        return TRUE;
    CWaitCursor wait;
    if (m_pProgramHost)
        m_pProgramHost->SetStatusPaneText(QStringLiteral("Please wait..."));
    CMSHFlexGridCtrl* pControl = m_pGrid->GetControl();
    try
    {
        m_pGrid->repaint();
        if (m_pHost)
            m_pHost->RepaintWindow();
        pControl->SetRedraw(false);
        if (nMode == kRowNumberColumn)
            SizeColumnToFit(pControl, 0, FALSE, nRowLimit);
        else if (nMode == kSelectedColumns)
        {
            const long nFirst = std::min(pControl->GetCol(), pControl->GetColSel());
            const long nLast = std::max(pControl->GetCol(), pControl->GetColSel());
            for (long nCol = nFirst; nCol <= nLast; ++nCol)
                SizeColumnToFit(pControl, nCol, FALSE, nRowLimit);
        }
        else
        {
            const long nCols = pControl->GetCols();
            for (long nCol = 0; nCol < nCols; ++nCol)
                SizeColumnToFit(pControl, nCol, TRUE, nRowLimit);
        }
    }
    catch (const std::bad_alloc&)
    {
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
    pControl->SetRedraw(true);
    m_pGrid->repaint();
    if (m_pProgramHost)
        m_pProgramHost->SetStatusPaneText(QString());
    return error.isEmpty() ? TRUE : FALSE;
}

void CResultView::SizeColumnToFit(CMSHFlexGridCtrl* pGrid, long nCol, BOOL bNoScroll,
                                  long nRowLimit)
{
    const long nRows = pGrid->GetRows();
    const QFontMetrics metrics(pGrid->GetFont());
    const QScreen* screen = pGrid->screen();
    const int nCap = static_cast<int>(0.9 * (screen ? screen->geometry().width() : 0));
    const bool bExtraChar = MeasuresExtraChar(pGrid);
    int nWidest = 0;
    bool bCapped = false;
    for (long nRow = 0; nRow < nRows; ++nRow)
    {
        const QString text =
            nCol == 0 ? QString() : ShownCellText(pGrid->GetTextMatrix(nRow, nCol));
        int nWidth = metrics.horizontalAdvance(ColumnFitText(nRow, nCol, text, nRows, bExtraChar));
        if (nWidth > nCap)
        {
            nWidth = nCap;
            bCapped = true;
        }
        nWidest = std::max(nWidest, nWidth);
        // The row numbers take one measurement, a capped text ends the
        // column, and a limit ends it after the first row past it.
        if (nCol == 0 || bCapped || (nRowLimit >= 0 && nRow > nRowLimit))
            break;
    }
    pGrid->SetColWidth(nCol, static_cast<long>(pGrid->TwipsPerPixelX() * (nWidest * 0.95)));
    if (bCapped && !bNoScroll)
        pGrid->SetLeftCol(nCol);
}
