// Closing a query window: the close request with its refusals and
// questions, the stop of the window's threads, and the cleanup that ends its
// work and releases its connection, for good or before a reconnect.
//
// A closing window never kills a thread. It raises the stop flag, cancels
// the running statement, answers any message a worker is waiting in and
// then gives each thread a bounded time to end. A thread still running
// after that keeps the window object alive: the object leaves its
// sub-window (so the window is gone for the user) and is deleted on the
// user-interface thread once the last such thread has ended. Its connection
// is then released, not closed, so the session ends when the thread drops
// its own reference. A window of many grids leaves its sub-window the same
// way and deletes its grids a slice at a time before the object goes.
// Everything here runs on the user-interface thread
// except the joiners below, which only join and post.
#include "querywindow/ChildFrame.h"

#include "common/BackgroundJobs.h"
#include "common/ComHelpers.h"
#include "execution/FreedMemory.h"
#include "explorer/SchemaView.h"
#include "platform/ado/Ado.h"
#include "platform/grid/MSHFlexGridCtrl.h"
#include "platform/ui/Document.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/OVStatusBar.h"
#include "platform/ui/ThreadHandoff.h"
#include "platform/ui/WaitCursor.h"
#include "platform/ui/WinApp.h"
#include "querywindow/ProgramHost.h"
#include "results/MSHFlexGrid.h"
#include "results/ResultView.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QMdiSubWindow>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace
{
// The end of one thread of a closing window, told by a joiner thread that
// owns the thread object from then on.
struct ThreadEnding
{
    std::mutex mutex;
    std::condition_variable ended;
    bool bEnded = false;
    std::function<void()> onLateEnd; // runs on the joiner when armed late
};

// Threads of destroyed windows that outlived the bound, by window; user-
// interface thread only.
std::map<const CChildFrame*, std::vector<std::shared_ptr<ThreadEnding>>>& LateThreads()
{
    static std::map<const CChildFrame*, std::vector<std::shared_ptr<ThreadEnding>>> late;
    return late;
}

// Hands thread to a joiner and waits until deadline for it to end. Null
// when it ended (or there was none); else the ending to watch.
std::shared_ptr<ThreadEnding> JoinWithin(std::unique_ptr<std::jthread>& thread,
                                         std::chrono::milliseconds bound)
{
    if (!thread)
        return nullptr;
    if (!thread->joinable())
    {
        thread.reset();
        return nullptr;
    }
    auto ending = std::make_shared<ThreadEnding>();
    // Joined by a helper made once, off this thread (BackgroundJobs.h).
    PostBackgroundJob(
        [ending, owned = std::shared_ptr<std::jthread>(std::move(thread))]() mutable
        {
            owned->join();
            owned.reset();
            std::function<void()> onLateEnd;
            {
                std::lock_guard lock(ending->mutex);
                ending->bEnded = true;
                onLateEnd = std::move(ending->onLateEnd);
            }
            ending->ended.notify_all();
            if (onLateEnd)
                onLateEnd();
        });
    if (CChildFrame::s_threadStopWaitForTest)
        return CChildFrame::s_threadStopWaitForTest(bound) ? nullptr : ending;
    std::unique_lock lock(ending->mutex);
    if (ending->ended.wait_for(lock, bound, [&] { return ending->bEnded; }))
        return nullptr;
    return ending;
}

// Keeps the object it filters from being deleted through deleteLater.
class CDeferredDeleteBlocker : public QObject
{
public:
    explicit CDeferredDeleteBlocker(QObject* parent) : QObject(parent) {}

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override
    {
        return event->type() == QEvent::DeferredDelete;
    }
};

// The hidden child of a top-level window that closing query windows of it
// wait in until their grids are gone.
QWidget* ClosingWindowsHolder(QWidget& top)
{
    static const QString kName = QStringLiteral("closingQueryWindows");
    if (auto* holder = top.findChild<QWidget*>(kName, Qt::FindDirectChildrenOnly))
        return holder;
    auto* holder = new QWidget(&top);
    holder->setObjectName(kName);
    holder->hide();
    return holder;
}

void SetMainStatus(CProgramHost* program, const QString& text)
{
    if (program)
        program->SetStatusPaneText(text);
}
} // namespace

void CChildFrame::RaiseStopForThreads()
{
    CWndHandle hWnd = GetSafeHandle();
    hWnd.Destroy();
    if (!m_bRunning && !m_pQueryThread && !m_pPublishThread)
        return;
    // A statement may run on a worker or, opened asynchronously, on the
    // window's own recordset; each cancel is tried on its own.
    m_bStop = 1;
    ADODB::RecordsetPtr executing;
    {
        CWindowLock lock(*this);
        executing = m_pExecutingRecordset;
    }
    ADODB::ThreadScope adoThread;
    for (const ADODB::RecordsetPtr& recordset : {executing, m_pRecordset})
    {
        try
        {
            if (recordset)
                recordset->Cancel();
        }
        catch (...)
        {
            // A cancel that fails leaves the stop flag to end the run.
        }
    }
    try
    {
        if (m_pConnection)
            m_pConnection->Cancel();
    }
    catch (...)
    {
        // The stop flag ends the fetch anyway.
    }
}

void CChildFrame::ParkThreadObject(std::unique_ptr<std::jthread>& thread, bool bGivenUp)
{
    if (!thread)
        return;
    if (!thread->joinable())
    {
        thread.reset();
        return;
    }
    auto ending = std::make_shared<ThreadEnding>();
    std::shared_ptr<std::jthread> owned(std::move(thread));
    auto join = [ending, owned]
    {
        owned->join();
        std::function<void()> onLateEnd;
        {
            std::lock_guard lock(ending->mutex);
            ending->bEnded = true;
            onLateEnd = std::move(ending->onLateEnd);
        }
        ending->ended.notify_all();
        if (onLateEnd)
            onLateEnd();
    };
    auto& kept = LateThreads()[this];
    std::erase_if(kept,
                  [](const std::shared_ptr<ThreadEnding>& ended)
                  {
                      std::lock_guard lock(ended->mutex);
                      return ended->bEnded;
                  });
    kept.push_back(ending);
    if (bGivenUp)
    {
        // Counted as a driver call given up until the thread ends: the
        // program's end neither waits for it nor pulls the driver's state
        // from under it. A thread that ends within the millisecond is
        // simply joined.
        ADODB::CallDriverWithin(join, 1);
        return;
    }
    PostBackgroundJob(std::move(join));
}

void CChildFrame::StopAndJoinThreads()
{
    // The search never writes the window itself; it only has to end before
    // the window it reports to goes.
    m_pFindInFiles.reset();
    if (!m_pQueryThread && !m_pCancelThread && !m_pPublishThread)
    {
        WaitForParkedThreads();
        return;
    }
    try
    {
        RaiseStopForThreads();
    }
    catch (...)
    {
        // The stop flag alone still ends every thread of the window.
        m_bStop = 1;
    }
    // No bound here: the members and child windows these threads write go
    // right after, so waiting is the only safe way on.
    for (std::unique_ptr<std::jthread>* thread :
         {&m_pPublishThread, &m_pCancelThread, &m_pQueryThread})
    {
        try
        {
            JoinThreadObject(*thread);
        }
        catch (...)
        {
            // A join refused by the system leaves nothing else to wait for.
        }
    }
    WaitForParkedThreads();
}

void CChildFrame::WaitForParkedThreads()
{
    const auto found = LateThreads().find(this);
    if (found == LateThreads().end())
        return;
    for (const auto& ending : found->second)
    {
        std::unique_lock lock(ending->mutex);
        ending->ended.wait(lock, [&] { return ending->bEnded; });
    }
    LateThreads().erase(found);
}

BOOL CChildFrame::StopThreadsWithin(BOOL bReleaseSends)
{
    // Threads of a window that stays (a reconnect) have ended their work and
    // only need joining; the stop flag would refuse the window's next close.
    if (bReleaseSends)
        RaiseStopForThreads();
    std::vector<std::shared_ptr<ThreadEnding>> late;
    for (std::unique_ptr<std::jthread>* thread :
         {&m_pPublishThread, &m_pCancelThread, &m_pQueryThread})
    {
        if (auto ending = JoinWithin(*thread, std::chrono::milliseconds(kThreadStopBoundMs)))
            late.push_back(std::move(ending));
    }
    if (late.empty())
        return TRUE;
    auto& kept = LateThreads()[this];
    kept.insert(kept.end(), late.begin(), late.end());
    return FALSE;
}

void CChildFrame::KeepUntilThreadsEnd()
{
    std::vector<std::shared_ptr<ThreadEnding>> endings;
    if (auto found = LateThreads().find(this); found != LateThreads().end())
    {
        for (const auto& ending : found->second)
        {
            std::lock_guard lock(ending->mutex);
            if (!ending->bEnded)
                endings.push_back(ending);
        }
        LateThreads().erase(found);
    }
    const bool bManyGrids = m_gridList.size() > kGridsDeletedAtOnce;
    if (endings.empty() && !bManyGrids)
        return;

    // Out of the sub-window, which is deleted soon, and deaf to the delete
    // the window's destruction has asked for; the last thread's end, or the
    // last grid's, deletes the object instead. The focus leaves it first, so
    // hiding it does not look through every widget for the next one to take
    // the focus.
    if (QWidget* focus = QApplication::focusWidget(); focus && isAncestorOf(focus))
        focus->clearFocus();
    QMdiSubWindow* subWindow = GetMDISubWindow();
    QWidget* top = subWindow ? subWindow->window() : nullptr;
    if (endings.empty() && top && top != subWindow)
    {
        // A window only waiting for its grids to go waits hidden inside the
        // program's main window: moving a widget to another top-level window
        // walks the whole focus chain of the window it leaves, every widget
        // of every grid of every window; within one top-level window it does
        // not. The main window going first takes this one with it.
        setParent(ClosingWindowsHolder(*top));
        subWindow->setWidget(nullptr);
    }
    else
    {
        if (subWindow)
            subWindow->setWidget(nullptr);
        hide();
        setParent(nullptr);
    }
    installEventFilter(new CDeferredDeleteBlocker(this));
    if (endings.empty())
    {
        TakeGridsDownThenDelete();
        return;
    }

    // The grids wait for the threads: a late worker may still write the
    // grid it fills.
    auto remaining = std::make_shared<std::atomic<int>>(static_cast<int>(endings.size()));
    CChildFrame* frame = this;
    auto deleteWhenLast = [remaining, frame]
    {
        if (remaining->fetch_sub(1) != 1)
            return;
        if (QCoreApplication* app = QCoreApplication::instance())
            ui::PostCall(app, [frame] { frame->TakeGridsDownThenDelete(); });
    };
    for (const auto& ending : endings)
    {
        bool bEnded = false;
        {
            std::lock_guard lock(ending->mutex);
            bEnded = ending->bEnded;
            if (!bEnded)
                ending->onLateEnd = deleteWhenLast;
        }
        if (bEnded)
            deleteWhenLast();
    }
}

void CChildFrame::TakeGridsDownThenDelete()
{
    std::vector<QPointer<CMSHFlexGrid>> grids;
    if (m_gridList.size() > kGridsDeletedAtOnce)
    {
        // The frame is hidden: nothing is drawn (turning updates off would
        // walk every widget of every grid once more).
        if (m_pResultView)
        {
            m_pResultView->ResetFindState();
            m_pResultView->m_pGrid = nullptr;
        }
        grids.reserve(m_gridList.size());
        for (CMSHFlexGrid* pGrid : m_gridList)
            grids.emplace_back(pGrid);
        m_gridList.clear();
        CWindowLock lock(*this);
        m_nResultGrids = 0;
    }
    // The frame may go with the main window it waits in before the posted
    // deletion comes.
    QPointer<CChildFrame> frame(this);
    const auto deleteFrame = [frame](std::shared_ptr<void> hold)
    {
        if (QCoreApplication* app = QCoreApplication::instance())
            ui::PostCall(app,
                         [frame, hold]
                         {
                             if (!frame.isNull())
                                 delete frame.data();
                         });
    };
    if (grids.empty())
    {
        deleteFrame(nullptr);
        return;
    }
    // Nothing freed goes back to the system until the frame has gone: that
    // walk of the heap keeps the allocator's locks, which the frees here
    // would wait on. A walk already under way when the close came is waited
    // out between slices.
    std::shared_ptr<void> hold = CMSHFlexGridCtrl::HoldFreedRoom();
    // The grids go first to last, the order the pane made them in, so each
    // is found at the front of the parked grids. Each slice is followed
    // by a pause as long as it may be, in which the event loop waits for
    // what comes (input, painting, the X server's answers a menu needs to
    // show); a timer of no interval would keep the loop from ever waiting.
    // While a menu or other popup is open the grids wait for it to close.
    auto* slices = new QTimer(this);
    slices->setInterval(kGridSlicePauseMs);
    connect(slices, &QTimer::timeout, this,
            [slices, deleteFrame, hold = std::move(hold), grids = std::move(grids),
             next = std::size_t(0)]() mutable
            {
                if (QApplication::activePopupWidget() || CMSHFlexGridCtrl::IsHandingBackFreedRoom())
                    return;
                if (next < grids.size())
                {
                    QElapsedTimer slice;
                    slice.start();
                    do
                        delete grids[next++].data();
                    while (next < grids.size() && slice.elapsed() < s_nGridSliceMs);
                    // The small blocks of the slice's widgets are merged now,
                    // or they pile up until the frame's own deletion (or a
                    // menu opened meanwhile) merges those of all the grids.
                    MergeFreedBlocks();
                    if (next < grids.size())
                        return;
                }
                slices->stop();
                deleteFrame(std::move(hold));
            });
    slices->start();
}

void CChildFrame::BeginCleanup(bool destroying)
{
    try
    {
        // A folder the explorer is reading holds the connection.
        if (m_pSchemaView)
            m_pSchemaView->StopLoading();
        if (destroying)
        {
            SetMainStatus(m_pProgramHost, QStringLiteral("Please wait..."));
            m_bDestroying = 1;
            if (m_pProgramHost && (!m_gridList.empty() || m_pRecordset))
                m_pProgramHost->RepaintMainWindow();
        }
    }
    catch (...)
    {
        // Only the wait text and repaint are lost; the stop below runs anyway.
    }
}

BOOL CChildFrame::StopWorkForCleanup(bool destroying)
{
    BOOL bThreadsEnded = TRUE;
    try
    {
        bThreadsEnded = StopThreadsWithin(destroying);
    }
    catch (...)
    {
        bThreadsEnded = FALSE;
    }
    try
    {
        StopExecTimer();
    }
    catch (...)
    {
        // A timer of a closing window has nothing left to update.
    }
    m_nTimer = 0;
    return bThreadsEnded;
}

void CChildFrame::ReleaseRecordsetsAndStreams(BOOL bThreadsEnded)
{
    // Freeing a statement may wait for the server (a cursor's close, an
    // execution that has not ended), so they go with the connection to its
    // own thread.
    auto setAside = [this](auto& member)
    {
        if (member)
            m_partingObjects.push_back(std::exchange(member, nullptr));
    };
    try
    {
        setAside(m_pRecordset);
        setAside(m_pCommand);
        // The worker records may still hold the connection and its last
        // recordset; a closed window must not keep its session open. A
        // thread still running reads them, so they stay until it has ended.
        if (bThreadsEnded)
        {
            setAside(m_batchParams.m_pRecordsetStream);
            setAside(m_batchParams.m_pConnectionStream);
            setAside(m_cancelParams.m_pRecordsetStream);
            setAside(m_saveParams.m_pRecordsetStream);
            setAside(m_saveParams.m_pConnectionStream);
        }
    }
    catch (...)
    {
        // What cannot be set aside here goes with the window.
    }
}

void CChildFrame::EndTransactionAndConnection(BOOL bThreadsEnded)
{
    // An open transaction without pending work goes quietly, rolled back
    // on the connection's own thread; a thread still on the connection
    // keeps it from any call of ours, and the connection then goes with
    // that thread's last reference.
    bool bRollBack = false;
    try
    {
        bRollBack = bThreadsEnded && m_bInTransaction && !m_bTransactionPending && m_pConnection &&
                    (m_pConnection->State() & ADODB::adStateOpen);
    }
    catch (...)
    {
        // Closing the connection ends the transaction on the server too.
    }
    m_bInTransaction = 0;
    m_bTransactionPending = 0;
    HandConnectionAway(bThreadsEnded, bRollBack ? TRUE : FALSE);
}

void CChildFrame::FinishCleanup()
{
    try
    {
        if (m_pProgramHost)
            m_pProgramHost->UpdateConnectionCount();
    }
    catch (...)
    {
        // The count is recomputed at the next connect or close.
    }
    try
    {
        FreeUnusedComLibraries();
    }
    catch (...)
    {
        // Unused libraries stay loaded; nothing depends on their going.
    }
    try
    {
        SetMainStatus(m_pProgramHost, QString());
    }
    catch (...)
    {
        // The status text is replaced at the next status change.
    }
}

void CChildFrame::Cleanup(BOOL bReconnect)
{
    CWaitCursor wait;
    const bool destroying = !bReconnect;
    BeginCleanup(destroying);
    const BOOL bThreadsEnded = StopWorkForCleanup(destroying);
    ReleaseRecordsetsAndStreams(bThreadsEnded);
    EndTransactionAndConnection(bThreadsEnded);
    FinishCleanup();
}

void CChildFrame::OnClose()
{
    try
    {
        if (IsIconic())
        {
            CWaitCursor wait;
            MDIRestore();
        }
        const bool connected = !m_bDisconnected;
        const bool batchRun = m_bRunning && !m_bFindInFilesMode;
        if (batchRun && m_bPublishing && connected)
            AfxMessageBox(QStringLiteral("The requested operation cannot be completed while an "
                                         "attempt to publish a result set is in progress."),
                          MB_ICONINFORMATION);
        else if (batchRun && m_bCancelRequested && connected)
        {
            // Refused, and not kept: the cancel has a bound, past which the
            // window is disconnected and closes at once when asked again.
            AfxMessageBox(QStringLiteral("The requested operation cannot be completed while an "
                                         "attempt to cancel a query batch is in progress."),
                          MB_ICONINFORMATION);
        }
        else if (batchRun && !m_bCancelRequested && connected)
        {
            // Yes only cancels: the window stays, with the run's end to
            // read, until the user closes it again.
            if (AfxMessageBox(QStringLiteral("The requested operation cannot be completed while a "
                                             "query batch is running. Do you want to cancel the "
                                             "query batch?"),
                              MB_YESNO | MB_ICONQUESTION) == IDYES)
                CancelQuery();
        }
        else if (m_bFindInFilesMode && !m_bStop)
        {
            if (AfxMessageBox(QStringLiteral("The requested operation cannot be completed while a "
                                             "Find in Files operation is in progress. Do you want "
                                             "to stop the Find in Files operation?"),
                              MB_YESNO | MB_ICONQUESTION) == IDYES)
                OnStopFindInFiles();
        }

        if (!IsIdleForClose())
            return;
        // Every question first; Cancel to either leaves the pending work and
        // the window as they were.
        int nCommitAnswer = 0;
        if (!AskCloseQuestions(nCommitAnswer))
        {
            ResumeAfterCloseRefused();
            return;
        }
        CloseAsAnswered(nCommitAnswer);
    }
    catch (...)
    {
        // A close that fails part way leaves the window open to be closed again.
    }
}

BOOL CChildFrame::IsIdleForClose() const
{
    // A run given up at its cancel's bound has ended for the user; its
    // worker keeps the stop flag up until it leaves the driver.
    return !m_bRunning && !m_bFindInFilesMode && !m_bCancelRequested && (!m_bStop || m_bRunGivenUp);
}

BOOL CChildFrame::AskCloseQuestions(int& nCommitAnswer)
{
    // An IDYES or IDNO coming in answers the commit question unasked: Close
    // All asks it once for every window.
    const int nGiven = nCommitAnswer;
    nCommitAnswer = 0;
    if (HasPendingTransaction() && (nGiven == IDYES || nGiven == IDNO))
        nCommitAnswer = nGiven;
    else if (HasPendingTransaction())
    {
        RestoreAndActivate();
        const int answer = AfxMessageBox(
            QStringLiteral("Do you want to commit pending transactions (if any) before ") +
                QStringLiteral("performing the requested operation?"),
            MB_YESNOCANCEL | MB_ICONQUESTION);
        if (answer != IDYES && answer != IDNO)
            return FALSE;
        nCommitAnswer = answer;
    }
    m_bCloseRequested = 1;
    CDocument* document = GetActiveDocument();
    try
    {
        if (document && document->IsModified())
            RestoreAndActivate();
    }
    catch (...)
    {
        // The window stays where it is; the close and its questions go on.
    }
    if (document)
        m_strTitleBeforeClose = document->GetTitle();
    try
    {
        return !document || document->CanCloseFrame(this);
    }
    catch (...)
    {
        // A save question that failed keeps the window, as a cancel does.
        return FALSE;
    }
}

BOOL CChildFrame::CloseAsAnswered(int nCommitAnswer)
{
    // A commit or rollback that failed has been shown; the window stays so
    // the pending work is not lost with the connection.
    if (nCommitAnswer != 0 && HasPendingTransaction() &&
        !EndTransaction(nCommitAnswer == IDYES, TRUE))
    {
        ResumeAfterCloseRefused();
        return FALSE;
    }
    try
    {
        DestroyWindow();
    }
    catch (...)
    {
        // A window that cannot be destroyed now goes with the main frame.
    }
    // The object outlives its destruction until the event loop deletes it,
    // so the flag can be read here.
    if (IsDestroyed())
        return TRUE;
    ResumeAfterCloseRefused();
    return FALSE;
}

void CChildFrame::ResumeAfterCloseRefused()
{
    if (m_bDestroying)
        return;
    m_bCloseRequested = 0;
    // The close questions left the bare file name as the title, for a close
    // that is not coming: the full title comes back.
    if (CDocument* document = GetActiveDocument(); document && !m_strTitleBeforeClose.isEmpty())
        document->CDocument::SetTitle(m_strTitleBeforeClose);
    m_strTitleBeforeClose.clear();
    try
    {
        if (!m_bAutoCommit && m_bTransactionsSupported && !m_bDisconnected)
            BeginTransaction(TRUE);
    }
    catch (...)
    {
        // The refused close leaves the window usable; only its new transaction is missing.
    }
}
