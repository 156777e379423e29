// Batch splitting in the query window: the splitter thread that cuts a run
// into batches, the hand-over of its first batch, the end of splitting, and
// the next batch that the completion routine takes from the queue.
#include "execution/BatchSplitter.h"

#include "common/ErrorText.h"
#include "execution/BatchWindow.h"
#include "execution/ExecutionMessages.h"
#include "platform/ui/OVStatusBar.h"
#include "querywindow/ChildFrame.h"

#include "querywindow/ProgramHost.h"

#include <QMetaObject>

#include <exception>
#include <new>

namespace
{
// The text of a failure while splitting.
QString SplitFailureText(const std::exception_ptr& failure)
{
    try
    {
        std::rethrow_exception(failure);
    }
    catch (const std::bad_alloc&)
    {
        return QStringLiteral("Memory exception occurred.");
    }
    catch (const std::exception& e)
    {
        const QString text = QString::fromUtf8(e.what()).trimmed();
        return text.isEmpty() ? QString::fromLatin1(kUnknownErrorText) : text;
    }
    catch (...)
    {
        const QString text = GetLastErrorText();
        return text.isEmpty() ? QString::fromLatin1(kUnknownErrorText) : text;
    }
}
} // namespace

void ClearPendingBatches(CChildFrame* pFrame)
{
    if (pFrame)
        pFrame->m_pendingBatches.clear();
}

void SplitQueryBatchesThreadProc(CChildFrame* pFrame)
{
    if (!pFrame)
        return;
    CChildFrame& frame = *pFrame;
    const CWndHandle hWnd = frame.GetSafeHandle();
    BOOL bError = FALSE;
    bool bHandedOver = false;
    try
    {
        ClearPendingBatches(pFrame);
        frame.m_pendingBatches.Cut(frame.m_strQueryText, frame.m_strBatchSeparator,
                                   [&frame] { return frame.m_bStop != 0; });
        if (!frame.m_bStop && !frame.m_pendingBatches.empty())
        {
            qsizetype nStart = -1;
            QString first = frame.m_pendingBatches.TakeFront(&nStart);
            // Trimmed here, not by the window: a batch of millions of
            // characters with a line end after it would be copied there.
            const qsizetype nLead = TrimBatchInPlace(first);
            if (nStart >= 0)
                nStart += nLead;
            if (!frame.m_bStop)
            {
                // From here on the queue belongs to the window's thread.
                bHandedOver = true;
                frame.m_nFirstBatchStart = nStart;
                CBatchWindowCalls(hWnd, &frame).RunFirstBatch(first);
            }
        }
    }
    catch (...)
    {
        const QString text = SplitFailureText(std::current_exception());
        if (!frame.m_bStop)
            frame.AppendFatalError(text);
        bError = TRUE;
    }
    if (bError && !bHandedOver)
        ClearPendingBatches(pFrame);
    CChildFrame::WaitForCancelToFinish(pFrame);
    PostMessage(hWnd, UWM_SPLIT_DONE, static_cast<WPARAM>(bError),
                bHandedOver ? 0 : static_cast<LPARAM>(-1));
}

void CChildFrame::RegisterSplitHandlers()
{
    ON_MESSAGE(UWM_SPLIT_DONE, &CChildFrame::OnSplitDone);
}

void CChildFrame::OnRunFirstBatch(const QString& firstBatch)
{
    if (m_bDestroying)
        return;
    try
    {
        DestroyResultGrids();
    }
    catch (...)
    {
        // A grid that cannot go now goes with the view.
    }
    m_strStatusText = m_strSavedStatusText;
    COVStatusBar::SetPaneText(m_wndStatusBar, 0, m_strStatusText);
    m_wndStatusBar.SetPaneTipText(0, m_strStatusText);
    m_strSavedStatusText.clear();
    ResetExecTime(TRUE);
    // The splitter still sits in the worker's thread slot until this
    // call is answered, and starting the batch waits for that slot, so
    // the batch starts right after the answer, before the end of splitting
    // is reported.
    QMetaObject::invokeMethod(
        this,
        [this, batch = firstBatch, nStart = m_nFirstBatchStart]
        {
            ParkThreadObject(m_pQueryThread);
            if (m_bDestroying)
                return;
            // The splitter has ended, though its end may still wait in the
            // queue: a cancel from here on must reach the batch's statement,
            // not only stop a splitting that is over.
            m_bSplitting = 0;
            if (m_bStop)
                OnGridBatchDone(0, static_cast<LPARAM>(-1));
            else
                ExecuteBatch(batch, nStart);
        },
        Qt::QueuedConnection);
}

LRESULT CChildFrame::OnSplitDone(WPARAM wParam, LPARAM lParam)
{
    // Once the first batch went to the window, its batch ends the run,
    // also a stopped one.
    const bool bNoBatchStarted = lParam == static_cast<LPARAM>(-1);
    if (bNoBatchStarted && (wParam || m_bStop))
    {
        try
        {
            DestroyResultGrids();
        }
        catch (...)
        {
            // The completion routine shows the messages anyway.
        }
        OnGridBatchDone(wParam, static_cast<LPARAM>(-1));
    }
    m_bSplitting = 0;
    return 0;
}

BOOL CChildFrame::PopNextBatch(QString& batch, qsizetype* pStart)
{
    if (pStart)
        *pStart = -1;
    batch.clear();
    if (m_bStop || m_strBatchSeparator.isEmpty() || m_pendingBatches.empty())
        return FALSE;
    QString resourceText;
    if (m_pProgramHost && !m_pProgramHost->CheckResources(resourceText))
    {
        // The batches left are not run; the user learns why.
        AppendFatalError(resourceText);
        m_bBatchFailed = 1;
        ClearPendingBatches(this);
        return FALSE;
    }
    batch = m_pendingBatches.TakeFront(pStart);
    return TRUE;
}

BOOL CChildFrame::RunNextBatch(const QString& batch, BOOL bPreviousError, qsizetype nStart)
{
    ShowCurrentResultGrid();
    const QString& previous = m_bSaveMode ? m_saveParams.m_strBatch : m_batchParams.m_strBatch;
    // The worker of the previous batch has already asked for a database it
    // switched to, and the connection followed.
    if (!bPreviousError && m_bTSqlFamily)
    {
        TrackSessionSettings(previous);
        m_strBatchText.clear();
    }
    return ExecuteBatch(batch, nStart);
}
