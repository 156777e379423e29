#include "execution/BatchWindow.h"

#include "execution/ExecutionMessages.h"

CMSHFlexGrid* CBatchWindowCalls::CreateResultGrid(int nColumns) const
{
    CMSHFlexGrid* pGrid = nullptr;
    if (m_pWindow)
        SendCall(m_hWnd, UWM_CREATE_RESULT_GRID,
                 [&] { pGrid = m_pWindow->OnCreateResultGrid(nColumns); });
    return pGrid;
}

bool CBatchWindowCalls::SetGridRows(long nRows, bool bShrinkAfterAbort) const
{
    bool bSet = true;
    if (m_pWindow)
        SendCall(m_hWnd, UWM_SET_GRID_ROWS,
                 [&] { bSet = m_pWindow->OnSetGridRows(nRows, bShrinkAfterAbort); });
    return bSet;
}

bool CBatchWindowCalls::GridRedraw(CMSHFlexGrid* pGrid, bool bOn) const
{
    bool bKnown = true;
    if (m_pWindow)
        SendCall(m_hWnd, UWM_GRID_REDRAW, [&] { bKnown = m_pWindow->OnGridRedraw(pGrid, bOn); });
    return bKnown;
}

void CBatchWindowCalls::RunFirstBatch(const QString& batch) const
{
    if (m_pWindow)
        SendCall(m_hWnd, UWM_RUN_FIRST_BATCH, [&] { m_pWindow->OnRunFirstBatch(batch); });
}

void CBatchWindowCalls::AbortBatch() const
{
    if (m_pWindow)
        SendCall(m_hWnd, UWM_ABORT_BATCH, [&] { m_pWindow->OnAbortBatch(); });
}
