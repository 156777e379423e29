// The query window's 1-second timer: while a run or a Find in Files run goes
// on it refreshes the exec time and the result-set info pane, guards memory
// during a grid fetch and brings the output pane up to the messages. UI
// thread only; the texts the workers write are read under the window lock.
#include "querywindow/ChildFrame.h"

#include "common/MemoryStatus.h"
#include "common/RichEditHelpers.h"
#include "platform/ui/OVStatusBar.h"
#include "platform/ui/RichEditCuts.h"
#include "querywindow/ProgramHost.h"
#include "results/MSHFlexGrid.h"
#include "results/ResultView.h"

#include <QTimer>
#include <QTimerEvent>

#include <algorithm>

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

// The most characters a tick, or a turn of the event loop after it, takes
// of the gathered text into the output pane: the copy under the window
// lock and the pane's count of its positions stay well under a
// millisecond, and the pane puts them in within a few turns.
constexpr qsizetype kShownPartChars = 64 * 1024;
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
        // Memory guard: a grid fetch that fills the page file stops, and
        // nothing more is saved: with memory this short a settings file or
        // the remembered lists could be written half.
        step(
            [this]
            {
                if (m_bResultsInText || m_batchParams.m_bFetchAbort || m_gridList.empty())
                    return;
                // The worker sets the grid it fills and the batch's error
                // under the window lock: both are read under it too.
                bool bFilling = false;
                {
                    CWindowLock lock(*this);
                    bFilling =
                        m_batchParams.m_pGrid != nullptr && m_batchParams.m_strError.isEmpty();
                }
                if (!bFilling || GetPageFileUsagePercent() <= m_nPageFileLimit)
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

void CChildFrame::ShowMessagesText(bool bFinal)
{
    try
    {
        if (!m_pResultView)
            return;
        QString taken;
        bool bAppended = false;
        bool bMore = false;
        {
            CWindowLock lock(*this);
            const COutputText& text = m_bResultsInText ? m_strTextResults : m_strMessages;
            bAppended = TakeShownText(text, taken, bFinal ? -1 : kShownPartChars);
            bMore = m_shownMark.nSize < text.size();
        }
        PutShownText(std::move(taken), bAppended, m_bTrimTrailingWhitespace != 0, bFinal);
        if (bMore)
            QueueShownPart();
    }
    catch (...)
    {
        // The pane catches up at the next tick.
    }
}

void CChildFrame::QueueShownPart()
{
    if (m_bShownPartQueued)
        return;
    m_bShownPartQueued = true;
    QTimer::singleShot(0, this,
                       [this]
                       {
                           m_bShownPartQueued = false;
                           ShowMoreOfText();
                       });
}

void CChildFrame::ShowMoreOfText()
{
    try
    {
        if (!m_pResultView)
            return;
        if (m_pResultView->GetRichEditCtrl().IsAppendPending())
        {
            // The pane is still putting in the last part.
            QueueShownPart();
            return;
        }
        QString taken;
        bool bAppended = false;
        bool bMore = false;
        {
            CWindowLock lock(*this);
            const COutputText& text = m_bResultsInText ? m_strTextResults : m_strMessages;
            bAppended = TakeShownText(text, taken, kShownPartChars);
            bMore = m_shownMark.nSize < text.size();
        }
        if (!bAppended)
        {
            // Another text, or a pane changed meanwhile: whoever changed
            // it shows what it wants; the next tick starts again.
            m_shownMark = COutputText::Mark{};
            return;
        }
        PutShownText(std::move(taken), true, m_bTrimTrailingWhitespace != 0, false);
        if (bMore)
            QueueShownPart();
    }
    catch (...)
    {
        // The pane catches up at the next tick.
    }
}

void CChildFrame::ResumeShownMark(const COutputText& text)
{
    // A pane changed by anyone else since gets the whole text again.
    if (!m_pResultView || GetFinalTextSize(m_pResultView->GetRichEditCtrl()) != m_nShownLength)
    {
        m_shownMark = COutputText::Mark{};
        m_nShownHeld = 0;
    }
    else
        // The characters held back are taken again, with what follows them.
        text.MoveBack(m_shownMark, m_nShownHeld);
}

bool CChildFrame::TakeShownText(const COutputText& text, QString& taken, qsizetype nMost)
{
    ResumeShownMark(text);
    return text.TakeSince(m_shownMark, taken, nMost < 0 ? -1 : nMost + m_nShownHeld);
}

bool CChildFrame::ShareShownText(const COutputText& text, QString& whole, qsizetype& nFrom,
                                 long& nPositions, long& nLineEnds)
{
    ResumeShownMark(text);
    return text.ShareSince(m_shownMark, whole, nFrom, nPositions, nLineEnds);
}

void CChildFrame::PutShownText(QString taken, bool bAppended, bool bTrim, bool bFinal,
                               qsizetype nFrom, long nPositions, long nLineEnds)
{
    if (!m_pResultView)
        return;
    CRichEditCtrl edit = m_pResultView->GetRichEditCtrl();
    nFrom = bAppended ? std::clamp<qsizetype>(nFrom, 0, taken.size()) : 0;
    qsizetype nPut = bTrim ? std::max(nFrom, TrimmedSize(taken)) : taken.size();
    if (!bFinal && nPut > nFrom && taken.at(nPut - 1) == QLatin1Char('\r'))
        --nPut;
    m_nShownHeld = taken.size() - nPut;
    if (nPut < taken.size())
    {
        // Cutting a text of the caller's own copies nothing; cutting a
        // shared one would copy all of it, so only the part put in is
        // copied. The count given was of the whole.
        if (bAppended && !taken.isDetached())
        {
            taken = taken.sliced(nFrom, nPut - nFrom);
            nPut -= nFrom;
            nFrom = 0;
        }
        else
            taken.truncate(nPut);
        nPositions = -1;
    }
    if (bAppended)
    {
        if (nPut == nFrom)
            return;
        // The same caret rules as a whole new text: a caret at 0 stays.
        edit.AppendTextInSlices(taken, false, nFrom, nPositions, nLineEnds);
        m_nShownLength = GetFinalTextSize(edit);
        return;
    }
    if (taken.isEmpty())
    {
        // The pane keeps what it shows; the next text replaces it whole.
        m_nShownLength = -1;
        return;
    }
    PutRichEditText(false, taken, &edit);
    m_nShownLength = GetFinalTextSize(edit);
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
