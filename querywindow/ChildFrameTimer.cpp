// The query window's 1-second timer: while a run or a Find in Files run goes
// on it refreshes the exec time and the result-set info pane, guards memory
// during a grid fetch and brings the output pane up to the messages. UI
// thread only; the texts the workers write are read under the window lock.
#include "querywindow/ChildFrame.h"

#include "app/MainApp.h"
#include "app/OVStatusBar.h"
#include "common/RichEditHelpers.h"
#include "results/MSHFlexGrid.h"
#include "results/ResultView.h"

#include <QTimerEvent>

namespace
{
void TrimRight(QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    text.truncate(end);
}

// Positions of the text in the results view: each line end is one.
long ShownLength(const QString& text)
{
    return static_cast<long>(text.size() - text.count(QStringLiteral("\r\n")));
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
                    CSafeLock lock(m_lock);
                    m_batchParams.m_bFetchAbort = 1;
                }
                if (CMainApp* app = GetMainApp())
                    app->m_bSuppressSaving = true;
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
            CSafeLock lock(m_lock);
            copy = m_bResultsInText ? m_strTextResults : m_strMessages;
        }
        if (copy == m_strShownMessages)
            return;
        auto shownForm = [this](QString text)
        {
            if (m_bTrimTrailingWhitespace)
                TrimRight(text);
            return text;
        };
        const QString shown = shownForm(m_strShownMessages);
        const QString wanted = shownForm(copy);
        CRichEditCtrl edit = m_pResultView->GetRichEditCtrl();
        // A text that grew at its end gets only its new tail, as long as the
        // view still shows what was put there last.
        if (copy.startsWith(m_strShownMessages) && edit.GetTextLength() == ShownLength(shown))
        {
            m_strShownMessages = copy;
            if (wanted.size() > shown.size())
                PutRichEditText(true, wanted.mid(shown.size()), &edit);
            return;
        }
        m_strShownMessages = copy;
        if (!wanted.isEmpty())
            PutRichEditText(false, wanted, &edit);
    }
    catch (...)
    {
        // The pane catches up at the next tick.
    }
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
            CSafeLock lock(m_lock);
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
                CSafeLock lock(m_lock);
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
