// What the window's results pane reaches of it, as CResultViewHost declares
// it: the run state, the output caption and quoting, the messages and the
// window operations the pane's commands need.
#include "querywindow/ChildFrame.h"

#include "results/ResultView.h"

QString CChildFrame::GetOutputCaption() const
{
    return m_strOutputCaption;
}

QString CChildFrame::GetQueryText() const
{
    return m_strQueryText;
}

QString CChildFrame::GetQuotePrefix() const
{
    return m_strQuotePrefix;
}

QString CChildFrame::GetQuoteSuffix() const
{
    return m_strQuoteSuffix;
}

bool CChildFrame::IsConnectionOpen() const
{
    return m_nConnectionState == 1;
}

bool CChildFrame::IsBatchRunning() const
{
    return m_bRunning != 0;
}

bool CChildFrame::HasGridFatalError() const
{
    return m_batchParams.m_bGridFatalError != 0;
}

bool CChildFrame::IsFillingGrid(const CMSHFlexGrid* pGrid) const
{
    if (m_bRunning == 0 || pGrid == nullptr)
        return false;
    // The batch worker sets the grid it fills under the window lock.
    CWindowLock lock(const_cast<CChildFrame&>(*this));
    return pGrid == m_batchParams.m_pGrid;
}

bool CChildFrame::AutoAdjustsColumnWidth() const
{
    return m_bAutoAdjustColWidth != 0;
}

CLockableWindow& CChildFrame::GetWindowLock()
{
    return *this;
}

bool CChildFrame::HasMessages()
{
    CWindowLock lock(*this);
    return !m_strMessages.isEmpty();
}

void CChildFrame::CancelBatch()
{
    OnCancelQuery();
}

void CChildFrame::ShowMessages(int nSelStart, int nSelEnd)
{
    m_nMessagesSelStart = nSelStart;
    m_nMessagesSelEnd = nSelEnd;
    ShowMessagesPane();
}

CCmdTarget* CChildFrame::GetCommandTarget()
{
    return this;
}

void CChildFrame::SetActivePane(CView* pView)
{
    SetActiveView(pView);
}

void CChildFrame::RestoreIfMinimized()
{
    if (IsIconic())
        MDIRestore();
}

void CChildFrame::FocusWindow()
{
    // The window's frame passes no key on: the focus goes to its active pane.
    RestoreFocus();
}

void CChildFrame::RepaintWindow()
{
    repaint();
}

void CChildFrame::SetPreviewMode(bool bPreview)
{
    m_bPreviewMode = bPreview ? 1 : 0;
    // An output row squeezed to nothing while the preview was shown gets its
    // first share of the window back.
    if (!bPreview && m_bOutputVisible && m_pResultView && m_pResultView->height() == 0)
        SetInitialPaneSizes(width(), height());
}
