// The window's side of its results pane's Clear All and font changes, and
// the Results options the main frame pushes into every window.
#include "querywindow/ChildFrame.h"

#include "dialogs/ResultsOptionsDlg.h"
#include "editor/QryView.h"
#include "platform/ui/OVStatusBar.h"
#include "results/ResultView.h"

namespace
{
const QString kMessagesCaption = QStringLiteral("Messages");
const QString kNoGridCaption = QStringLiteral("Results grid #0 of 0; 0 row(s); 0 col(s)");
} // namespace

void CChildFrame::MarkGridMeasureStale()
{
    // No real ratio is negative, so -1 can stand for a measure that is not there.
    m_nTwipsPerPixel = -1;
}

void CChildFrame::ClearGridOutput()
{
    if (m_pQryView)
        m_pQryView->setFocus();
    ResetOutput(TRUE);
    if (m_pResultView)
        m_pResultView->setFocus();
}

void CChildFrame::ClearTextOutput()
{
    {
        CWindowLock lock(*this);
        // The caption tells which of the two texts is on show. Only that one is emptied; the other
        // stays, and FinishClearAll looks for it.
        if (m_strOutputCaption == kMessagesCaption)
            m_strMessages.clear();
        else
            m_strTextResults.clear();
    }
    ResetErrorBatches();
    ResetFileTags();
    m_nMessagesSelStart = m_nMessagesSelEnd = 0;
}

void CChildFrame::FinishClearAll()
{
    OnToggleMessagesOrGrid();
    bool bTextLeft = false;
    {
        // The lock covers just the reading of both strings; the calls below work from the local
        // copy of the answer.
        CWindowLock lock(*this);
        bTextLeft = !m_strMessages.isEmpty() || !m_strTextResults.isEmpty();
    }
    // With messages cleared but text results or a grid left, the status, time and caption stay as
    // they are.
    if (!bTextLeft && m_gridList.empty())
    {
        SetRunStatusText(QString());
        ResetExecTime(FALSE);
        m_strOutputCaption = kNoGridCaption;
        COVStatusBar::SetPaneText(m_wndStatusBar, m_nResultInfoPane, m_strOutputCaption);
    }
    // This asks what the control holds, not the stored strings, so it can be true even while
    // bTextLeft is.
    if (m_gridList.empty() && m_pResultView &&
        m_pResultView->GetRichEditCtrl().GetTextLength() == 0)
        OnToggleOutput();
}

void CChildFrame::ApplyResultsOptions(const CResultsOptionsDlg& options)
{
    if (m_pResultView && m_pResultView->m_nTabSize != options.m_nTabSize)
        m_pResultView->SetTabSize(options.m_nTabSize);
    m_bTrimTrailingWhitespace = options.m_bTrimTrailingWhitespace;
    m_bBeep = options.m_bBeep;
    // Both sides are reduced to yes or no first, so 1 against 2 is no change and SetMsAccuracy is
    // not called.
    if ((m_bMsAccuracy != 0) != (options.m_bMsAccuracy != 0))
        SetMsAccuracy(options.m_bMsAccuracy ? TRUE : FALSE);
    m_bAutoAdjustColWidth = options.m_bAutoAdjustColWidth;
    m_nPageFileLimit = options.m_bCheckMemoryUsage ? 92 : 93;
    // The settings above belong to the window and are kept even without a results pane.
    if (!m_pResultView)
        return;
    m_pResultView->m_bSizeColsToFit = options.m_bSizeColsToFit;
    m_pResultView->SetWordWrap(options.m_bWordWrap ? TRUE : FALSE);
}
