// The results pane's mouse on its grids: the double click (View Contents on
// a data cell, size to fit on a header border), the button release that
// fits and repaints the grid, and the grid's context menu with its own item
// rules and where it opens.
#include "results/ResultView.h"

#include "common/ErrorText.h"
#include "platform/ui/Commands.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WaitCursor.h"
#include "platform/ui/WinApp.h"
#include "results/MSHFlexGrid.h"
#include "results/ResultViewHost.h"
#include "results/ResultViewProgramHost.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QTableView>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <memory>
#include <new>

namespace
{
// Counts on both sides of an edge: with the edge at pixel 201, x from 198 to 204 is on the border.
constexpr int kBorderTolerancePixels = 3;
constexpr int kTwipsPerInch = 1440;

// The message box text of a failure caught by a grid mouse handler.
QString CaughtFailureText(std::exception_ptr failure)
{
    // Rethrowing lets the handlers tell the failure's type. std::bad_alloc derives from
    // std::exception, so its handler has to come first.
    try
    {
        std::rethrow_exception(failure);
    }
    catch (const std::bad_alloc&)
    {
        return QStringLiteral("Memory exception occurred.");
    }
    catch (const std::exception& e)
    {
        // A blank what() would give an empty message box, so the general text takes its place.
        const QString text = QString::fromUtf8(e.what()).trimmed();
        return text.isEmpty() ? QString::fromLatin1(kUnknownErrorText) : text;
    }
    catch (...)
    {
        const QString text = GetErrorText(0);
        return text.isEmpty() ? QString::fromLatin1(kUnknownErrorText) : text;
    }
}

// Pixels of twips on a device of nLogPixels pixels per inch.
int TwipsToPixels(long nTwips, int nLogPixels)
{
    // The product is made in 64 bits, as a 32-bit long could overflow, and the fraction is cut
    // off: 1000 twips at 96 pixels per inch give 66.
    return static_cast<int>(static_cast<long long>(nTwips) * nLogPixels / kTwipsPerInch);
}

int LogPixelsX(const CMSHFlexGridCtrl* pControl)
{
    return std::max(pControl->logicalDpiX(), 1);
}

int LogPixelsY(const CMSHFlexGridCtrl* pControl)
{
    return std::max(pControl->logicalDpiY(), 1);
}
} // namespace

// Qt runs the event filter installed last first, so the grid's own header filters must be in place
// before this call. Both connections end with the control or the pane, whichever goes first.
void CResultView::ConnectGridEvents(CMSHFlexGrid* pGrid)
{
    CMSHFlexGridCtrl* pControl = pGrid->GetControl();
    // The headers' clicks pass the pane's filter too, before the grid's.
    for (QHeaderView* header :
         {pControl->View()->horizontalHeader(), pControl->View()->verticalHeader()})
        header->viewport()->installEventFilter(this);
    connect(pControl, &CMSHFlexGridCtrl::DblClick, this,
            [this, pGrid]
            {
                // Each connection keeps its own grid, so a signal from one that is no longer the
                // pane's current grid does nothing.
                if (pGrid == m_pGrid)
                    OnGridDblClick();
            });
    connect(pControl, &CMSHFlexGridCtrl::MouseUp, this,
            [this, pGrid](short nButton, short nShift, float x, float y)
            {
                if (pGrid == m_pGrid)
                    OnGridMouseUp(nButton, nShift, x, y);
            });
}

// The event must be a mouse event, as the cast is unchecked. What is noted here is read later by
// OnGridDblClick, which gets no position or button of its own.
void CResultView::FilterGridMouse(QEvent* event)
{
    const auto* mouse = static_cast<QMouseEvent*>(event);
    // Kept in screen coordinates, because headers and cells are different widgets with their own
    // origins; IsOnColumnBorder maps it back to the control.
    m_ptGridCursor = mouse->globalPosition().toPoint();
    if (mouse->button() == Qt::MiddleButton || mouse->button() == Qt::RightButton)
    {
        // Another button drops a left double click still pending, so OnGridDblClick doesn't act on
        // it.
        m_bLButtonUp = 0;
        m_bDblClkPending = 0;
        return;
    }
    if (mouse->button() != Qt::LeftButton)
        return;
    if (event->type() == QEvent::MouseButtonDblClick)
    {
        m_bDblClkPending = 1;
        m_bLButtonUp = 0;
    }
    else if (event->type() == QEvent::MouseButtonRelease)
        m_bLButtonUp = 1;
}

void CResultView::OnGridDblClick()
{
    CWaitCursor wait;
    try
    {
        // The flag is set by a left double click alone, so DblClick signals from other buttons
        // pass without effect.
        if (m_bDblClkPending && IsGridShown())
        {
            CMSHFlexGridCtrl* pControl = m_pGrid->GetControl();
            long nRow = pControl->GetMouseRow();
            long nCol = pControl->GetMouseCol();
            // Row 0 and column 0 are headers, so a data cell has both numbers above 0. The pane is
            // made active before the command runs, since commands route through the window's
            // active view.
            if (GridHasRows(m_pGrid) && nRow > 0 && nCol > 0)
            {
                // Through the program's route, as the menu item runs it.
                if (m_pHost)
                    m_pHost->SetActivePane(this);
                if (m_pProgramHost)
                    m_pProgramHost->GetCommandManager().Execute(ID_VIEW_CONTENTS);
            }
            else if (nRow == 0 && nCol >= 0 && IsOnColumnBorder(m_ptGridCursor, m_pGrid, nCol))
            {
                if (m_pProgramHost)
                    m_pProgramHost->SetStatusPaneText(QStringLiteral("Please wait..."));
                // The inner handler empties the status text before the outer one opens its message
                // box, so "Please wait..." doesn't stay up behind it.
                try
                {
                    // nCol may differ from the column under the mouse here: IsOnColumnBorder turns
                    // 1 into 0 at the row header's edge.
                    SizeColumnToFit(pControl, nCol, FALSE, -1);
                }
                catch (...)
                {
                    if (m_pProgramHost)
                        m_pProgramHost->SetStatusPaneText(QString());
                    throw;
                }
                if (m_pProgramHost)
                    m_pProgramHost->SetStatusPaneText(QString());
            }
        }
    }
    catch (...)
    {
        AfxMessageBox(CaughtFailureText(std::current_exception()), MB_ICONSTOP);
    }
    // Reached after a failure too, so one double click is used once at most.
    m_bLButtonUp = 0;
    m_bDblClkPending = 0;
}

void CResultView::OnGridMouseUp(short, short, float, float)
{
    // The grab is released whichever widget of the program holds it.
    if (QWidget* grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    RefreshShownGrid();
}

void CResultView::RefreshShownGrid()
{
    try
    {
        if (!IsGridShown())
            return;
        PlaceGrid(m_pGrid);
        m_pGrid->setGeometry(rect());
        CMSHFlexGridCtrl* pControl = m_pGrid->GetControl();
        // During a batch redraw is turned on even if the control says it is on already.
        if ((m_pHost && m_pHost->IsBatchRunning()) || !pControl->GetRedraw())
            pControl->SetRedraw(true);
        m_pGrid->show();
        m_pGrid->update();
        // Paints before returning, while update() alone would wait for the event loop.
        m_pGrid->repaint();
    }
    catch (...)
    {
        // A repaint that failed leaves the grid as it was.
    }
}

// Tests the right edge of nCol, and for column 1 the left edge too, which sets nCol to 0; on FALSE
// nCol is unchanged. Only x is looked at, so callers check for row 0 themselves.
BOOL CResultView::IsOnColumnBorder(QPoint cursor, CMSHFlexGrid* pGrid, long& nCol) const
{
    if (nCol < 0 || !pGrid)
        return FALSE;
    const CMSHFlexGridCtrl* pControl = pGrid->GetControl();
    const int nLogPixelsX = LogPixelsX(pControl);
    // The grid covers the pane, so its positions are the pane's.
    const int x = pControl->mapFromGlobal(cursor).x();
    const auto near = [x](int nEdge) { return std::abs(x - nEdge) <= kBorderTolerancePixels; };
    // For example, a column at 1500 twips and 1500 wide ends at 3000, which at 96 pixels per inch
    // is pixel 200, tested as 201.
    const long nRight = pControl->GetColPos(nCol) + pControl->GetColWidth(nCol);
    if (near(TwipsToPixels(nRight, nLogPixelsX) + 1))
        return TRUE;
    if (nCol == 1 && near(TwipsToPixels(pControl->GetColWidth(0), nLogPixelsX) + 1))
    {
        nCol = 0;
        return TRUE;
    }
    return FALSE;
}

void CResultView::ApplyGridMenuRules(QMenu* pMenu)
{
    const BOOL bHasRows = m_pGrid ? GridHasRows(m_pGrid) : FALSE;
    bool bSingleCell = false;
    if (m_pGrid)
    {
        const CMSHFlexGridCtrl* pControl = m_pGrid->GetControl();
        // One cell is selected when both ends of the selection are the same cell.
        bSingleCell = pControl->GetRow() == pControl->GetRowSel() &&
                      pControl->GetCol() == pControl->GetColSel();
    }
    for (QAction* action : pMenu->actions())
    {
        switch (CCommandManager::GetCommandId(action))
        {
        // Copy and Find need data rows; otherwise each stays as its own
        // command allows it.
        case ID_EDIT_COPY:
        case ID_COPY_COLUMN_NAMES_AND_DATA:
        case ID_EDIT_FIND:
            // This can only turn an item off; View Contents below is set either way, whatever its
            // state was.
            action->setEnabled(bHasRows && action->isEnabled());
            break;
        case ID_VIEW_CONTENTS:
            action->setEnabled(bHasRows && bSingleCell);
            break;
        default:
            break;
        }
    }
    // Added after the loop, so the rules above don't touch these items.
    if (m_pHost)
        m_pHost->AppendOpenConnectionsMenu(pMenu);
}

void CResultView::ShowGridContextMenu(bool bKeyboard, QPoint globalPos)
{
    m_bKeyboardContextMenu = bKeyboard ? 1 : 0;
    try
    {
        if (IsGridShown())
        {
            CMSHFlexGridCtrl* pControl = m_pGrid->GetControl();
            // A copy of its own, as IsOnColumnBorder may change it.
            long nMouseCol = pControl->GetMouseCol();
            // A right click on a column border opens no menu.
            const bool bOnBorder = !bKeyboard && pControl->GetMouseRow() == 0 &&
                                   IsOnColumnBorder(globalPos, m_pGrid, nMouseCol);
            if (!bOnBorder)
            {
                // Redraw stays off while the menu is built and the grid may scroll, and must be on
                // again before exec, which returns only when the menu closes.
                pControl->SetRedraw(false);
                std::unique_ptr<QMenu> menu(GetContextMenu(bKeyboard, QPoint()));
                QPoint where = globalPos;
                if (bKeyboard && menu)
                {
                    // The selection may run upwards or leftwards, so the smaller numbers give its
                    // top left cell.
                    const long nRow = std::min(pControl->GetRow(), pControl->GetRowSel());
                    const long nCol = std::min(pControl->GetCol(), pControl->GetColSel());
                    double dRows = 0.5;
                    if (!pControl->GetRowIsVisible(nRow))
                    {
                        // A row brought up from below the rows shown opens the menu
                        // a row lower.
                        if (nRow > pControl->GetTopRow())
                            dRows = 1.5;
                        // Scrolling moves the row, so it must come before GetRowPos is read.
                        pControl->SetTopRow(nRow);
                    }
                    // The middle of the column; in height, a row at 480 twips and 240 high gives
                    // 600 with dRows 0.5 and 840 with 1.5.
                    const long xTwips = pControl->GetColPos(nCol) + pControl->GetColWidth(nCol) / 2;
                    const long yTwips = pControl->GetRowPos(nRow) +
                                        static_cast<long>(pControl->GetRowHeight(nRow) * dRows);
                    where = mapToGlobal(QPoint(TwipsToPixels(xTwips, LogPixelsX(pControl)) + 1,
                                               TwipsToPixels(yTwips, LogPixelsY(pControl)) + 1));
                }
                pControl->SetRedraw(true);
                m_pGrid->repaint();
                if (menu)
                    menu->exec(where);
            }
        }
    }
    catch (...)
    {
        // The menu could not open; the grid draws again.
        if (m_pGrid && FindGrid(m_pGrid))
            m_pGrid->GetControl()->SetRedraw(true);
    }
    // Cleared on every path, so the flag holds only while this menu is built and open.
    m_bKeyboardContextMenu = 0;
}
