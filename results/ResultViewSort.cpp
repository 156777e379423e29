// The results pane's sorting of the grid shown: the four sort commands of
// the grid menu with their labels, the header click, and the sort itself,
// which reads the sorted column's texts from the grid at once, orders them
// (GridSort.h) and has the grid move its rows.
#include "results/ResultView.h"

#include "common/ErrorText.h"
#include "platform/registry/Profile.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/WaitCursor.h"
#include "platform/ui/WinApp.h"
#include "results/GridJob.h"
#include "results/GridSort.h"
#include "results/LongCellText.h"
#include "results/MSHFlexGrid.h"
#include "results/ResultViewHost.h"
#include "results/ResultViewProgramHost.h"

#include <QPointer>

#include <algorithm>
#include <new>

namespace
{
// A caption in the sort items: its first 30 characters and "..." when
// longer.
QString MenuCaption(const QString& caption)
{
    constexpr qsizetype kMaxCaption = 30;
    return caption.size() > kMaxCaption ? caption.left(kMaxCaption) + QStringLiteral("...")
                                        : caption;
}
} // namespace

void CResultView::RegisterSortCommands()
{
    ON_COMMAND(ID_SORT_ASCENDING, &CResultView::OnSortAscending);
    ON_COMMAND(ID_SORT_DESCENDING, &CResultView::OnSortDescending);
    ON_COMMAND(ID_SORT_SELECTION_ASCENDING, &CResultView::OnSortSelectionAscending);
    ON_COMMAND(ID_SORT_SELECTION_DESCENDING, &CResultView::OnSortSelectionDescending);
    ON_UPDATE_COMMAND_UI(ID_SORT_ASCENDING, &CResultView::OnUpdateSortColumn);
    ON_UPDATE_COMMAND_UI(ID_SORT_DESCENDING, &CResultView::OnUpdateSortColumn);
    ON_UPDATE_COMMAND_UI(ID_SORT_SELECTION_ASCENDING, &CResultView::OnUpdateSortSelection);
    ON_UPDATE_COMMAND_UI(ID_SORT_SELECTION_DESCENDING, &CResultView::OnUpdateSortSelection);
}

void CResultView::ConnectGridSort(CMSHFlexGrid* pGrid)
{
    CMSHFlexGridCtrl* pControl = pGrid->GetControl();
    connect(pControl, &CMSHFlexGridCtrl::MouseUp, this,
            [this](short, short shift, float, float) { m_nGridReleaseShift = shift; });
    connect(pControl, &CMSHFlexGridCtrl::Click, this,
            [this, pGrid]
            {
                if (pGrid == m_pGrid)
                    OnGridClick();
            });
}

CMSHFlexGrid* CResultView::SortableGrid() const
{
    CMSHFlexGrid* pGrid = VisibleGrid();
    if (!pGrid || !GridHasRows(pGrid))
        return nullptr;
    if (m_pHost && (m_pHost->HasGridFatalError() || m_pHost->IsFillingGrid(pGrid)))
        return nullptr;
    return pGrid;
}

void CResultView::OnUpdateSortColumn(CCmdUI* pCmdUI)
{
    const bool bAscendingItem = pCmdUI->m_nID == ID_SORT_ASCENDING;
    const QString direction =
        bAscendingItem ? QStringLiteral(" &Ascending") : QStringLiteral(" &Descending");
    QString text = QStringLiteral("Sort") + direction;
    BOOL bEnable = FALSE;
    // Offered for a right click on a column's caption of a grid with two
    // data rows or more.
    CMSHFlexGrid* pGrid = SortableGrid();
    if (pGrid && m_nGridMenuRow == 0 && m_nGridMenuCol > 0 && pGrid->GetRows() >= 3 &&
        m_nGridMenuCol < pGrid->GetCols())
    {
        const QString caption = MenuCaption(pGrid->GetTextMatrix(0, m_nGridMenuCol));
        if (!caption.isEmpty())
            text = QStringLiteral("Sort '") + caption + QLatin1Char('\'') + direction;
        // A column sorted last offers only the other direction.
        const CMSHFlexGridCtrl* pControl = pGrid->GetControl();
        const int mark = pControl->GetSortMarkCol() == m_nGridMenuCol ? pControl->GetSortMark()
                                                                      : flexSortMarkNone;
        bEnable = mark != (bAscendingItem ? flexSortMarkAscending : flexSortMarkDescending);
    }
    pCmdUI->SetText(text);
    pCmdUI->Enable(bEnable);
}

void CResultView::OnUpdateSortSelection(CCmdUI* pCmdUI)
{
    const bool bAscendingItem = pCmdUI->m_nID == ID_SORT_SELECTION_ASCENDING;
    const QString prefix =
        bAscendingItem ? QStringLiteral("Sort Se&lection") : QStringLiteral("Sort Selec&tion");
    const QString direction =
        bAscendingItem ? QStringLiteral(" Ascending") : QStringLiteral(" Descending");
    QString text = prefix + direction;
    BOOL bEnable = FALSE;
    if (CMSHFlexGrid* pGrid = SortableGrid())
    {
        const CMSHFlexGridCtrl* pControl = pGrid->GetControl();
        // Several selected rows (the menu not opened on a caption), or the
        // corner cell, which selects every data row.
        const bool bRows = pControl->GetRow() != pControl->GetRowSel() && m_nGridMenuRow != 0;
        const bool bCorner = m_nGridMenuRow == 0 && m_nGridMenuCol == 0 && pGrid->GetRows() >= 3;
        if (bRows || bCorner)
        {
            const long c1 = std::min(pControl->GetCol(), pControl->GetColSel());
            const QString caption = MenuCaption(pGrid->GetTextMatrix(0, c1));
            if (!caption.isEmpty())
                text = prefix + QStringLiteral(" by '") + caption + QLatin1Char('\'') + direction;
            bEnable = TRUE;
        }
    }
    pCmdUI->SetText(text);
    pCmdUI->Enable(bEnable);
}

void CResultView::OnSortAscending()
{
    SortColumnCommand(true);
}

void CResultView::OnSortDescending()
{
    SortColumnCommand(false);
}

void CResultView::OnSortSelectionAscending()
{
    SortSelectionCommand(true);
}

void CResultView::OnSortSelectionDescending()
{
    SortSelectionCommand(false);
}

void CResultView::SortColumnCommand(bool bAscending)
{
    QString refusal;
    if (!CheckResources(refusal))
    {
        AfxMessageBox(refusal, MB_ICONSTOP);
        return;
    }
    m_bSortSelection = 0;
    m_bSortAscending = bAscending ? 1 : 0;
    RunSort();
}

void CResultView::SortSelectionCommand(bool bAscending)
{
    QString refusal;
    if (!CheckResources(refusal))
    {
        AfxMessageBox(refusal, MB_ICONSTOP);
        return;
    }
    m_bSortSelection = 1;
    m_bSortAscending = bAscending ? 1 : 0;
    RunSort();
}

void CResultView::OnGridClick()
{
    if (!IsGridShown())
        return;
    ResetFindState();
    // A click with Shift or Ctrl only extends the selection.
    if (m_nGridReleaseShift & 3)
        return;
    CMSHFlexGrid* pGrid = SortableGrid();
    if (!pGrid || GetProfileInt("Options\\Results\\Grid", "Sort Column", 1) == 0)
        return;
    // Only the caption of the column the click has just made current.
    const CMSHFlexGridCtrl* pControl = pGrid->GetControl();
    if (pControl->GetMouseRow() != 0 || pControl->GetRows() < 3 || pControl->GetCol() <= 0 ||
        pControl->GetCol() != pControl->GetMouseCol())
        return;
    m_bSortSelection = 0;
    RunSort();
}

void CResultView::RunSort()
{
    CMSHFlexGrid* pGrid = SortableGrid();
    if (!pGrid)
    {
        m_bSortSelection = 0;
        return;
    }
    bool bFailed = true;
    QString error;
    const QPointer<CResultView> self(this);
    try
    {
        SortGrid();
        bFailed = false;
    }
    catch (const _com_error& e)
    {
        error = e.ErrorMessage();
    }
    catch (const std::bad_alloc&)
    {
        error = QStringLiteral("Memory exception occurred.");
    }
    catch (const std::exception& e)
    {
        error = QString::fromUtf8(e.what()).trimmed();
    }
    catch (...)
    {
        error = GetErrorText(0);
    }
    // The pane went while the sort ran beside the event loop.
    if (!self)
        return;
    m_bSortSelection = 0;
    if (m_pProgramHost)
        m_pProgramHost->SetStatusMessage(QString());
    // The grid paints its new order on the event loop's next turn, once:
    // a million rows' order shows without a second paint in this one.
    if (pGrid == VisibleGrid())
    {
        pGrid->SetRedraw(TRUE);
        pGrid->update();
    }
    if (bFailed)
        AfxMessageBox(error.isEmpty() ? QString::fromLatin1(kUnknownErrorText) : error,
                      MB_ICONSTOP);
}

void CResultView::SortGrid()
{
    CWaitCursor wait;
    if (m_pProgramHost)
        m_pProgramHost->SetStatusMessage(QStringLiteral("Please wait..."));
    CMSHFlexGrid* pGrid = m_pGrid;
    CMSHFlexGridCtrl* pControl = pGrid->GetControl();
    pGrid->repaint();
    pGrid->SetRedraw(FALSE);

    const long nCol =
        m_bSortSelection ? std::min(pControl->GetCol(), pControl->GetColSel()) : pControl->GetCol();
    // Sorting the column sorted last again reverses its direction; any
    // other sort takes the mark off the column that had it. Nothing
    // changes until the order is known: a stopped sort leaves the grid,
    // its mark and the direction as they were.
    const long nMarked = pControl->GetSortMarkCol();
    int bAscending = m_bSortAscending;
    if (nMarked >= 0 && nMarked == nCol)
        bAscending = pControl->GetSortMark() == flexSortMarkDescending ? 1 : 0;

    // The selected rows, or every data row for a single one; never the
    // captions.
    const long nFixed = std::max(pControl->GetFixedRows(), 1L);
    long nFirst = std::min(pControl->GetRow(), pControl->GetRowSel());
    long nLast = std::max(pControl->GetRow(), pControl->GetRowSel());
    if (nFirst == nLast)
    {
        nFirst = nFixed;
        nLast = pControl->GetRows() - 1;
    }
    nFirst = std::max(nFirst, nFixed);
    nLast = std::min(nLast, pControl->GetRows() - 1);
    const bool bSorts = nCol > 0 && nCol < pControl->GetCols() && nLast > nFirst;
    bool bMoved = false;
    if (bSorts)
    {
        const long nRows = nLast - nFirst + 1;
        const GridColumnKinds kinds = pGrid->Facts().ColumnKinds();
        const bool bNumberField =
            kinds.integers.count(int(nCol)) != 0 || kinds.decimals.count(int(nCol)) != 0;
        const bool bDateField = kinds.dates.count(int(nCol)) != 0;
        const CGridFacts& facts = pGrid->Facts();
        // The column is read in slices, so the view's own reads of the
        // grid never wait long behind the sort's.
        const auto work = [&](CGridJob::Context& context)
        {
            constexpr long kSlice = 4096;
            std::vector<QString> texts;
            texts.reserve(std::size_t(nRows));
            for (long nRow = nFirst; nRow <= nLast && !context.Stopped(); nRow += kSlice)
            {
                std::vector<QString> slice =
                    pControl->GetColTexts(nCol, nRow, std::min(nRow + kSlice - 1, nLast));
                // Long cells sort by their whole texts, not by the key they show.
                for (QString& text : slice)
                {
                    if (text.startsWith(kLongTextPrefix))
                        text = FullCellText(facts, text);
                    texts.push_back(std::move(text));
                }
                context.Advance(long(slice.size()));
            }
            if (context.Stopped())
                return;
            const GridSortKind kind =
                ColumnSortKind(texts, bNumberField, bDateField, context.StopFlag());
            context.Advance(nRows);
            std::vector<long> order =
                GridSortOrder(texts, kind, bAscending != 0, context.StopFlag());
            if (context.Stopped() || order.size() != std::size_t(nRows))
                return;
            // The texts go before the rows move, so what the move keeps
            // takes their room and the rest can be given back.
            std::vector<QString>().swap(texts);
            // The rows move here, off the window's thread; from then on the
            // sort counts as done whatever is pressed.
            for (long& row : order)
                row += nFirst;
            pControl->ReorderRows(nFirst, order);
            bMoved = true;
            context.Advance(nRows);
        };
        const QPointer<CResultView> self(this);
        const CGridJob::Outcome outcome =
            CGridJob::Run(pGrid, 3 * nRows, work,
                          [this](int percent)
                          {
                              if (m_pProgramHost)
                                  m_pProgramHost->SetStatusMessage(
                                      QStringLiteral("Please wait... %1%").arg(percent));
                          });
        if (outcome == CGridJob::Outcome::GridGone || !self)
            return;
        if (outcome == CGridJob::Outcome::Stopped && !bMoved)
        {
            pGrid->SetRedraw(TRUE);
            return;
        }
    }
    m_bSortAscending = bAscending;
    if (nMarked >= 0)
        pControl->SetSortMark(-1, flexSortMarkNone);
    if (bMoved)
    {
        // The view takes in the order the worker gave the rows.
        pControl->Refresh();
        if (!m_bSortSelection)
            pControl->SetSortMark(nCol, m_bSortAscending ? flexSortMarkAscending
                                                         : flexSortMarkDescending);
    }
    pGrid->SetRedraw(TRUE);
    pGrid->update();
    if (!m_bSortSelection && m_pHost && m_pHost->AutoAdjustsColumnWidth())
    {
        std::set<long>& sized = m_autoSizedColumns[pGrid];
        const QPointer<CMSHFlexGrid> grid(pGrid);
        const QPointer<CResultView> self(this);
        for (const long nSized : {0L, nCol})
            if (grid && self && sized.insert(nSized).second)
                SizeColumnToFit(pControl, nSized, FALSE, -1);
    }
}
