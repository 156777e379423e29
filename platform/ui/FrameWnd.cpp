/*
 * Passes a command from target to target until one returns TRUE, using the stored view pointer
 * only while the window handle saved beside it still names a window.
 */
#include "platform/ui/FrameWnd.h"

#include "platform/ui/View.h"
#include "platform/ui/WinApp.h"

CView* CFrameWnd::GetActiveView() const
{
    return m_hViewActive.IsWindow() ? m_pViewActive : nullptr;
}

void CFrameWnd::SetActiveView(CView* pViewNew)
{
    m_pViewActive = pViewNew;
    m_hViewActive = pViewNew ? pViewNew->GetSafeHandle() : CWndHandle();
}

BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    CFrameWnd* pActiveFrame = GetActiveFrame();
    // The base GetActiveFrame answers this frame, so without the comparison the call would recurse
    // without end.
    if (pActiveFrame && pActiveFrame != this &&
        pActiveFrame->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    if (CView* pView = GetActiveView(); pView && pView->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    // A child frame leaves the application to the frame that contains it.
    if (GetParentFrame())
        return FALSE;
    CWinApp* app = AfxGetApp();
    return app && app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}
