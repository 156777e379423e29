// The query window as the Go To Line dialog sees it: the active pane's
// text or grid, whether a grid row has been fetched, and the position pane.
#include "querywindow/ChildFrame.h"

#include "common/WindowLock.h"
#include "editor/QryView.h"
#include "results/GridFacts.h"
#include "results/MSHFlexGrid.h"
#include "results/ResultView.h"

GoToLineTarget CChildFrame::GetGoToLineTarget()
{
    GoToLineTarget target;
    CView* pView = GetActiveView();
    if (auto* pEditor = dynamic_cast<CQryView*>(pView))
        target.edit = pEditor->GetRichEditCtrl();
    else if (auto* pResults = dynamic_cast<CResultView*>(pView))
    {
        CMSHFlexGrid* pGrid = pResults->m_pGrid;
        if (pGrid && pResults->IsGridShown() && pGrid->isVisible())
        {
            target.pGrid = pGrid;
            target.bGridHasRows = GetGridRowCount(pGrid) > 0;
            target.isRowFetched = [this, pGrid](long nRow)
            { return IsGridRowFetched(pGrid, nRow) != FALSE; };
        }
        else
            target.edit = pResults->GetRichEditCtrl();
    }
    else
        return target;
    target.showLineCol = [this](const QString& text) { ShowLineColumn(text); };
    return target;
}

BOOL CChildFrame::IsGridRowFetched(CMSHFlexGrid* pGrid, long nRow)
{
    if (!m_bRunning || pGrid != m_batchParams.m_pGrid)
        return TRUE;
    CWindowLock lock(*this);
    return nRow < m_batchParams.m_nRowsFetched ? TRUE : FALSE;
}
