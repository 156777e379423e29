/*
 * Hides and shows panes by changing their control ids, which encode row and column. Hiding parks
 * the pane under another id, moves the later panes one cell back and lowers the column or row
 * count; showing raises the count and undoes the moves. The two halves share the hidden index, the
 * count that goes into the parked id, and the size slot just past the visible cells, so a change
 * to one half needs its match in the other.
 */
#include "querywindow/HideableSplitterWnd.h"

#include "platform/ui/MDIChildWnd.h"

CHideableSplitterWnd::~CHideableSplitterWnd() = default;

// Without a splitter it reports no pane itself; otherwise the splitter fills the outputs. Either
// output pointer may be null in the first case.
BOOL GetPaneRowCol(const CSplitterWnd* pSplitter, const QWidget* pWnd, int* pRow, int* pCol)
{
    if (pSplitter)
        return pSplitter->IsChildPane(pWnd, pRow, pCol);
    if (pRow)
        *pRow = -1;
    if (pCol)
        *pCol = -1;
    return FALSE;
}

// An exception from the base class becomes "no active pane", so HideColumn and HideRow then skip
// moving the activation and still hide.
QWidget* CHideableSplitterWnd::GetActivePane(int* pRow, int* pCol)
{
    try
    {
        return CSplitterWnd::GetActivePane(pRow, pCol);
    }
    catch (...)
    {
        if (pRow)
            *pRow = -1;
        if (pCol)
            *pCol = -1;
        return nullptr;
    }
}

void CHideableSplitterWnd::HideColumn(int colHide)
{
    try
    {
        if (colHide < 0 || colHide >= m_nCols)
            return;
        m_nHiddenCol = colHide;

        int rowActive = -1;
        int colActive = -1;
        if (GetActivePane(&rowActive, &colActive) && colActive == colHide)
        {
            // Activation goes to the next column and wraps to the first: of two columns, hiding 1
            // gives 2, then 0. This must precede the id changes, while colActive still names the
            // right pane.
            if (++colActive >= m_nCols)
                colActive = 0;
            SetActivePane(rowActive, colActive);
        }

        int cxCur = 0;
        int cxMin = 0;
        GetColumnInfo(colHide, cxCur, cxMin);
        for (int row = 0; row < m_nRows; ++row)
        {
            QWidget* hidden = GetPane(row, colHide);
            if (!hidden)
                continue;
            hidden->hide();
            // With three columns and column 0 hidden, the pane in row 0 gets offset 3, and the
            // others go from 1 and 2 to 0 and 1. Offset 2 would clash with the last pane, which
            // still holds it here.
            SetDlgCtrlID(hidden, AFX_IDW_PANE_FIRST + row * 16 + m_nCols);
            // Ascending order lets each pane take the number its predecessor has just left.
            for (int col = colHide + 1; col < m_nCols; ++col)
                if (QWidget* pane = GetPane(row, col))
                    SetDlgCtrlID(pane, IdFromRowCol(row, col - 1));
        }
        --m_nCols;
        // After the decrement this index is the slot past the visible columns; ShowColumn reads
        // the width there before raising the count.
        m_pColInfo[static_cast<size_t>(m_nCols)].nCurSize = cxCur;
        RecalcLayout();
    }
    catch (...)
    {
        // The splitter keeps what the hide got to; the next layout draws it.
    }
}

void CHideableSplitterWnd::ShowColumn()
{
    try
    {
        const int colShow = m_nHiddenCol;
        if (colShow < 0)
            return;
        m_nHiddenCol = -1;
        RefreshCurrentSizes();
        const int cxNew = m_pColInfo[static_cast<size_t>(m_nCols)].nCurSize;
        ++m_nCols;

        for (int row = 0; row < m_nRows; ++row)
        {
            QWidget* shown = nullptr;
            // The count is already raised, so this equals the id HideColumn assigned before
            // lowering it.
            const int hiddenId = AFX_IDW_PANE_FIRST + row * 16 + m_nCols;
            for (int i = 0; i < count(); ++i)
                if (GetDlgCtrlID(widget(i)) == hiddenId)
                    shown = widget(i);
            // Descending, so the target number is free: with three columns and column 0 shown, 1
            // becomes 2 and 0 becomes 1, leaving 0 for the returning pane.
            for (int col = m_nCols - 2; col >= colShow; --col)
                if (QWidget* pane = GetPane(row, col))
                    SetDlgCtrlID(pane, IdFromRowCol(row, col + 1));
            if (shown)
            {
                SetDlgCtrlID(shown, IdFromRowCol(row, colShow));
                shown->show();
            }
        }
        // The columns after the shown one keep the sizes they had, each one
        // cell further on.
        for (int col = m_nCols - 1; col > colShow; --col)
            m_pColInfo[static_cast<size_t>(col)].nIdealSize =
                m_pColInfo[static_cast<size_t>(col - 1)].nCurSize;
        // For example, visible widths 500 and 300 with a remembered 200 for column 0 give ideal
        // widths 200, 500 and 300.
        m_pColInfo[static_cast<size_t>(colShow)].nIdealSize = cxNew;
        RecalcLayout();
    }
    catch (...)
    {
        // The splitter keeps what the show got to; the next layout draws it.
    }
}

void CHideableSplitterWnd::HideRow(int rowHide)
{
    try
    {
        if (rowHide < 0 || rowHide >= m_nRows)
            return;
        m_nHiddenRow = rowHide;

        int rowActive = -1;
        int colActive = -1;
        if (GetActivePane(&rowActive, &colActive) && rowActive == rowHide)
        {
            if (++rowActive >= m_nRows)
                rowActive = 0;
            SetActivePane(rowActive, colActive);
        }

        int cyCur = 0;
        int cyMin = 0;
        GetRowInfo(rowHide, cyCur, cyMin);
        for (int col = 0; col < m_nCols; ++col)
        {
            QWidget* hidden = GetPane(rowHide, col);
            if (!hidden)
                continue;
            hidden->hide();
            // Here the column is multiplied by 16 and the row count added; ShowRow must build the
            // same id to find the pane.
            SetDlgCtrlID(hidden, AFX_IDW_PANE_FIRST + col * 16 + m_nRows);
            for (int row = rowHide + 1; row < m_nRows; ++row)
                if (QWidget* pane = GetPane(row, col))
                    SetDlgCtrlID(pane, IdFromRowCol(row - 1, col));
        }
        --m_nRows;
        m_pRowInfo[static_cast<size_t>(m_nRows)].nCurSize = cyCur;
        RecalcLayout();
    }
    catch (...)
    {
        // The splitter keeps what the hide got to; the next layout draws it.
    }
}

void CHideableSplitterWnd::ShowRow()
{
    try
    {
        const int rowShow = m_nHiddenRow;
        if (rowShow < 0)
            return;
        m_nHiddenRow = -1;
        RefreshCurrentSizes();
        // Read before the count goes up, since m_nRows still indexes the slot where HideRow left
        // the height.
        const int cyNew = m_pRowInfo[static_cast<size_t>(m_nRows)].nCurSize;
        ++m_nRows;

        for (int col = 0; col < m_nCols; ++col)
        {
            QWidget* shown = nullptr;
            const int hiddenId = AFX_IDW_PANE_FIRST + col * 16 + m_nRows;
            for (int i = 0; i < count(); ++i)
                if (GetDlgCtrlID(widget(i)) == hiddenId)
                    shown = widget(i);
            for (int row = m_nRows - 2; row >= rowShow; --row)
                if (QWidget* pane = GetPane(row, col))
                    SetDlgCtrlID(pane, IdFromRowCol(row + 1, col));
            if (shown)
            {
                SetDlgCtrlID(shown, IdFromRowCol(rowShow, col));
                shown->show();
            }
        }
        // Copies from nCurSize to nIdealSize, so no height is overwritten before it has been read.
        for (int row = m_nRows - 1; row > rowShow; --row)
            m_pRowInfo[static_cast<size_t>(row)].nIdealSize =
                m_pRowInfo[static_cast<size_t>(row - 1)].nCurSize;
        m_pRowInfo[static_cast<size_t>(rowShow)].nIdealSize = cyNew;
        RecalcLayout();
    }
    catch (...)
    {
        // The splitter keeps what the show got to; the next layout draws it.
    }
}
