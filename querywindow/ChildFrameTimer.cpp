// The query window's 1-second timer: while a run or a Find in Files run goes
// on it refreshes the exec time and the result-set info pane, guards memory
// during a grid fetch and brings the output pane up to the messages. UI
// thread only; the texts the workers write are read under the window lock.
#include "querywindow/ChildFrame.h"

#include "common/MemoryStatus.h"
#include "common/RichEditHelpers.h"
#include "platform/ui/OVStatusBar.h"
#include "querywindow/ProgramHost.h"
#include "results/MSHFlexGrid.h"
#include "results/ResultView.h"

#include <QTimerEvent>

namespace
{
// The size of text without its trailing white space.
qsizetype TrimmedSize(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    return end;
}
} // namespace

void CChildFrame::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_nTimer || m_nTimer == 0)
    {
        CMDIChildWnd::timerEvent(event);
        return;
    }
    OnTimer(event->timerId());
}

void CChildFrame::OnTimer(int nIDEvent)
{
    if (nIDEvent != m_nTimer || (!m_bRunning && !m_bFindInFilesMode))
        return;
    // Each step on its own: a failing one does not keep the next from
    // running.
    auto step = [](const auto& work)
    {
        try
        {
            work();
        }
        catch (...)
        {
            // One failing step must not keep the next from running.
        }
    };
    step([this] { UpdateExecTime(); });
    if (m_bRunning)
    {
        step([this] { RefreshResultInfoPane(); });
        // Memory guard: a grid fetch that fills the page file stops.
        step(
            [this]
            {
                if (m_bResultsInText || m_batchParams.m_bFetchAbort || m_gridList.empty() ||
                    !m_batchParams.m_pGrid || !m_batchParams.m_strError.isEmpty() ||
                    GetPageFileUsagePercent() <= m_nPageFileLimit)
                    return;
                {
                    CWindowLock lock(*this);
                    m_batchParams.m_bFetchAbort = 1;
                }
                if (m_pProgramHost)
                    m_pProgramHost->SuppressSaving();
            });
    }
    else
        step(
            [this]
            {
                m_strOutputCaption =
                    QStringLiteral("%1 occurrence(s) have been found").arg(m_nFindOccurrences);
                COVStatusBar::SetPaneText(m_wndStatusBar, m_nResultInfoPane, m_strOutputCaption);
                m_wndStatusBar.SetPaneTipText(m_nResultInfoPane, m_strOutputCaption);
            });
    if (!m_bFindInFilesMode &&
        (m_bResultsInText ||
         (m_bRunning && !m_batchParams.m_bExecFlag &&
          m_strOutputCaption.compare(QStringLiteral("Messages"), Qt::CaseInsensitive) == 0)))
        step([this] { ShowMessagesText(); });
}

void CChildFrame::ShowMessagesText()
{
    try
    {
        if (!m_pResultView)
            return;
        QString copy;
        {
            CWindowLock lock(*this);
            copy = m_bResultsInText ? m_strTextResults : m_strMessages;
        }
        if (copy == m_strShownMessages &&
            m_pResultView->GetRichEditCtrl().GetFinalTextLength() == m_nShownLength)
            return;
        PutShownText(copy, m_bTrimTrailingWhitespace != 0);
    }
    catch (...)
    {
        // The pane catches up at the next tick.
    }
}

void CChildFrame::PutShownText(const QString& text, bool bTrim)
{
    if (!m_pResultView)
        return;
    auto shownSize = [bTrim](const QString& value)
    { return bTrim ? TrimmedSize(value) : value.size(); };
    CRichEditCtrl edit = m_pResultView->GetRichEditCtrl();
    // A text that grew at its end gets only its new tail, as long as the
    // view still shows (or is still getting) what was put there last.
    if (text.startsWith(m_strShownMessages) && edit.GetFinalTextLength() == m_nShownLength)
    {
        const qsizetype nWanted = shownSize(text);
        m_strShownMessages = text;
        if (nWanted > m_nShownSize)
        {
            const QString tail = text.mid(m_nShownSize, nWanted - m_nShownSize);
            m_nShownSize = nWanted;
            m_nShownLength += CountRichEditPositions(tail);
            // The same caret rules as a whole new text: a caret at 0 stays.
            edit.AppendTextInSlices(tail, false);
        }
        return;
    }
    m_strShownMessages = text;
    const qsizetype nWanted = shownSize(text);
    if (nWanted == 0)
    {
        // The pane keeps what it shows; the next text replaces it whole.
        m_nShownSize = 0;
        m_nShownLength = -1;
        return;
    }
    m_nShownSize = nWanted;
    m_nShownLength = CountRichEditPositions(QStringView(text).left(nWanted));
    PutRichEditText(false, text.left(nWanted), &edit);
}

void CChildFrame::RefreshResultInfoPane()
{
    if (!m_bOutputVisible)
    {
        COVStatusBar::SetPaneText(m_wndStatusBar, m_nResultInfoPane, QString());
        return;
    }
    if (m_strOutputCaption.contains(QStringLiteral("Number of lines of text:")))
    {
        const int nLines = m_pResultView ? m_pResultView->GetRichEditCtrl().GetLineCount() : 0;
        m_strOutputCaption = QStringLiteral("Number of lines of text: %1").arg(nLines);
    }
    else if (m_strOutputCaption.contains(QStringLiteral("Number of result sets saved:")))
    {
        int nSaved = 0;
        {
            CWindowLock lock(*this);
            nSaved = m_nSavedResultSets;
        }
        m_strOutputCaption = QStringLiteral("Number of result sets saved: %1").arg(nSaved);
    }
    else if (m_strOutputCaption.contains(QStringLiteral("Results grid #")))
    {
        const int nGrid = m_nCurrentGrid == 0 ? 1 : m_nCurrentGrid;
        CMSHFlexGrid* pGrid = nGrid >= 1 && nGrid <= static_cast<int>(m_gridList.size())
                                  ? m_gridList[static_cast<std::size_t>(nGrid - 1)]
                                  : nullptr;
        if (pGrid && pGrid->isVisible())
        {
            const int nRows = GetGridRowCount(pGrid);
            int nGrids = 0;
            {
                CWindowLock lock(*this);
                nGrids = m_nResultGrids;
            }
            if (nRows >= 0)
                m_strOutputCaption = QStringLiteral("Results grid #%1 of %2; %3 row(s); %4 col(s)")
                                         .arg(nGrid)
                                         .arg(nGrids)
                                         .arg(nRows)
                                         .arg(pGrid->GetCols() - 1);
        }
    }
    if (!m_strOutputCaption.isEmpty())
        COVStatusBar::SetPaneText(m_wndStatusBar, m_nResultInfoPane, m_strOutputCaption);
}
