/*
 * Offers a command to the view's own handlers first, then to its document, if any.
 */
#include "platform/ui/View.h"

BOOL CView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    CCmdTarget* pDocument = GetCommandDocument();
    return pDocument && pDocument->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}
