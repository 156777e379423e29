// Cancel of a running query, the stop of a window's threads when it closes,
// and the execution time in the window's status bar. Everything here runs
// on the user-interface thread except CancelBatchThreadProc (the cancel
// thread) and WaitForCancelToFinish (the splitter and the workers).
#include "querywindow/ChildFrame.h"

#include "execution/BatchSplitter.h"
#include "execution/ExecutionMessages.h"
#include "platform/ado/Ado.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/OVStatusBar.h"
#include "querywindow/ProgramHost.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPointer>
#include <QShortcut>
#include <QTimer>
#include <QTimerEvent>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

// The cancel thread: asks the provider to stop the statement of the running
// batch (the recordset handed over, and the connection) and tells the
// window. The stop flag went up before it started. Batches that read the
// provider's catalog are left to the stop flag. A cancel the driver does
// not answer keeps this thread inside it: the window does not wait for it
// (the cancel's bound gives the connection up), and it touches nothing of
// a later run when it ends.
UINT CChildFrame::CancelBatchThreadProc(CChildFrame* pFrame, ADODB::RecordsetPtr recordset,
                                        bool bCatalogRead, ADODB::ConnectionPtr connection,
                                        CWndHandle hWnd, int nSerial)
{
    try
    {
        ADODB::ThreadScope adoThread;
        if (!bCatalogRead)
        {
            try
            {
                if (recordset && recordset->State() != ADODB::adStateClosed)
                    recordset->Cancel();
            }
            catch (...)
            {
                // The stop flag ends the fetch anyway.
            }
            // A statement the worker executes itself runs on the connection;
            // once the run has ended (its stop flag is down) the connection
            // may already run the next one, which is not this cancel's.
            try
            {
                if (connection && pFrame->m_bStop)
                    connection->Cancel();
            }
            catch (...)
            {
                // As for the recordset.
            }
        }
        recordset.reset();
        connection.reset();
    }
    catch (...)
    {
        // The stop flag still ends the run.
    }
    int nLatest = nSerial;
    pFrame->m_bCancelThreadRunning.compare_exchange_strong(nLatest, 0);
    (void)nLatest;
    if (hWnd.IsWindow())
        ::PostMessage(hWnd, UWM_CANCEL_DONE);
    return 0;
}

void CChildFrame::WaitForCancelToFinish(CChildFrame* pFrame)
{
    try
    {
        // Short steps: a cancelled run should end well within a second.
        while (pFrame && pFrame->m_bCancelRequested &&
               (pFrame->m_bCancelThreadRunning || !pFrame->m_bStop))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    catch (...)
    {
        // The caller goes on as after the wait.
    }
}

namespace
{
const QString kCancelling = QStringLiteral("Attempting to cancel query batch...");

// Esc anywhere in the window cancels its running query.
class CEscCancelFilter : public QObject
{
public:
    explicit CEscCancelFilter(CChildFrame* pFrame) : QObject(pFrame), m_pFrame(pFrame) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Escape || key->modifiers() != Qt::NoModifier)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || (widget != m_pFrame && !m_pFrame->isAncestorOf(widget)))
            return false;
        // Esc in the catalog selector only puts its selection back.
        if (dynamic_cast<CCatalogComboBox*>(widget))
            return false;
        if (m_pFrame->IsFindInFilesRun())
        {
            m_pFrame->OnStopFindInFiles();
            return true;
        }
        if (!m_pFrame->CanCancel())
            return false;
        m_pFrame->CancelQuery();
        return true;
    }

private:
    CChildFrame* m_pFrame;
};
} // namespace

void CChildFrame::RegisterErrorAndCancelHandlers()
{
    ON_COMMAND(ID_CANCEL_QUERY, &CChildFrame::OnCancelQuery);
    ON_UPDATE_COMMAND_UI(ID_CANCEL_QUERY, &CChildFrame::OnUpdateCancelQuery);
    ON_MESSAGE(UWM_CANCEL_DONE, &CChildFrame::OnCancelDone);
    ON_COMMAND(ID_NEXT_ERROR_OR_TAG, &CChildFrame::OnNextErrorOrTag);
    ON_COMMAND(ID_PREVIOUS_ERROR_OR_TAG, &CChildFrame::OnPreviousErrorOrTag);
    ON_UPDATE_COMMAND_UI(ID_NEXT_ERROR_OR_TAG, &CChildFrame::OnUpdateNextOrPreviousErrorOrTag);
    ON_UPDATE_COMMAND_UI(ID_PREVIOUS_ERROR_OR_TAG, &CChildFrame::OnUpdateNextOrPreviousErrorOrTag);
    const std::pair<QKeySequence, UINT> keys[] = {
        {QKeySequence(Qt::Key_F4), ID_NEXT_ERROR_OR_TAG},
        {QKeySequence(Qt::SHIFT | Qt::Key_F4), ID_PREVIOUS_ERROR_OR_TAG},
    };
    for (const auto& [sequence, nID] : keys)
    {
        auto* shortcut = new QShortcut(sequence, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        QObject::connect(shortcut, &QShortcut::activated, this,
                         [this, nID = nID] { SendMessage(WM_COMMAND, nID); });
    }
    qApp->installEventFilter(new CEscCancelFilter(this));
}

BOOL CChildFrame::CancelQuery()
{
    auto showCancelling = [this]
    {
        m_strStatusText = kCancelling;
        COVStatusBar::SetPaneText(m_wndStatusBar, 0, m_strStatusText);
        m_wndStatusBar.SetPaneTipText(0, m_strStatusText);
    };
    try
    {
        if (m_bSplitting)
        {
            showCancelling();
            m_bCancelRequested = 1;
            m_bStop = 1;
            return TRUE;
        }
        if (!CanCancel())
        {
            // Excel's compatibility check may be asked again.
            if (m_bPublishing)
                m_bExcelCheckerShown = 0;
            return FALSE;
        }
        showCancelling();
        // A cancel thread of an earlier run may still be inside its driver.
        ParkThreadObject(m_pCancelThread);
        ADODB::RecordsetPtr recordset;
        {
            CWindowLock lock(*this);
            recordset = m_pExecutingRecordset ? m_pExecutingRecordset : m_pRecordset;
        }
        const int nKind = m_batchParams.m_nBatchKind;
        const bool bCatalogRead =
            nKind == BatchKindDefinition || nKind == BatchKindProviderKeywords ||
            nKind == BatchKindProviderLiterals || m_batchParams.m_bFileDbDefinition;
        int nSerial = ++m_nCancelSerial;
        if (nSerial == 0)
            nSerial = ++m_nCancelSerial;
        // The bound is armed first: whatever fails below, a cancel that is
        // not answered in time gives the connection up.
        m_nCancelBoundMs = CancelBoundMilliseconds();
        QTimer::singleShot(m_nCancelBoundMs, Qt::PreciseTimer, this,
                           [this, nSerial] { OnCancelBoundPassed(nSerial); });
        // The stop flag goes up before the provider is asked, so the worker
        // reports nothing of the interruption it is about to see.
        m_bStop = 1;
        m_bCancelThreadRunning = nSerial;
        m_bCancelRequested = 1;
        try
        {
            m_pCancelThread = std::make_unique<std::jthread>(
                [this, recordset = std::move(recordset), bCatalogRead, connection = m_pConnection,
                 hWnd = GetSafeHandle(), nSerial] {
                    CancelBatchThreadProc(this, recordset, bCatalogRead, connection, hWnd, nSerial);
                });
        }
        catch (...)
        {
            m_bCancelThreadRunning = 0;
            throw;
        }
    }
    catch (...)
    {
        m_bCancelRequested = 1;
        m_bStop = 1;
    }
    return TRUE;
}

int CChildFrame::CancelBoundMilliseconds() const
{
    long seconds = 0;
    try
    {
        seconds = m_pConnection ? m_pConnection->LoginTimeout() : 0;
    }
    catch (...)
    {
        seconds = 0;
    }
    if (seconds > 0 && seconds < kCancelBoundMs / 1000)
        return static_cast<int>(seconds * 1000);
    return kCancelBoundMs;
}

void CChildFrame::OnCancelBoundPassed(int nSerial)
{
    if (nSerial != m_nCancelSerial.load() || m_bDestroying || !m_bRunning || !m_bCancelRequested ||
        m_bRunGivenUp || m_bSplitting)
        return;
    GiveUpCancelledRun();
}

void CChildFrame::GiveUpCancelledRun()
{
    // The driver kept the run past the cancel's bound: the connection goes
    // whole (nothing of it is freed while a thread may be inside it), and
    // the run ends for the user now, as a cancelled run whose connection
    // was lost. Its worker, if any, ends whenever the driver lets it; until
    // then it keeps the stop flag up (it reports nothing) and the window
    // starts no run, since that worker still writes the run's records.
    const QString text = GivenUpText(ADODB::DriverCallAnswer(), m_nCancelBoundMs);
    try
    {
        if (m_pConnection)
            m_pConnection->GiveUp();
    }
    catch (...)
    {
        // The connection is handed away below all the same.
    }
    ++m_nConnectionsGivenUp;
    const bool bWorker = m_bWorkerRunning != 0;
    if (bWorker)
        m_bRunGivenUp = 1;
    // Neither is waited for, also not by a close of the window or the
    // program's end.
    ParkThreadObject(m_pQueryThread, true);
    ParkThreadObject(m_pCancelThread, true);
    SetExecutingRecordset(nullptr);
    m_bBatchCompleted = 1;
    ClearPendingBatches(this);
    m_strBatchText.clear();
    SetRunEndStatus(true);
    AppendRunOutput(text);
    SetRunStatusText(m_strStatusText + QStringLiteral(". ") + text);
    if (!bWorker)
        ShowRunOutput();
    else
        ShowMessagesPane(true);
    RestoreRunSettings();
    if (bWorker)
    {
        // What the worker still reads stays until its end (EndGivenUpRun).
        m_bSplitting = 0;
        m_bRunning = 0;
        m_bPublishing = 0;
        m_bCancelRequested = 0;
        m_strSavedStatusText.clear();
    }
    else
        ClearRunState();
    ReportCommandLineRunFailure(true, m_bBatchFailed != 0);
    if (!bWorker)
        ResetOneRunOptions();
    m_wndCatalogCombo.setEnabled(false);
    StopExecTimer();
    UpdateExecTime();

    // Disconnected, as after a lost connection: the window can be closed
    // and reconnected. Nothing is rolled back or closed on the connection.
    ReleaseRecordsetsAndStreams(bWorker ? FALSE : TRUE);
    m_bInTransaction = 0;
    m_bTransactionPending = 0;
    HandConnectionAway(FALSE, FALSE);
    try
    {
        m_pConnection = std::make_shared<ADODB::Connection>();
    }
    catch (...)
    {
        // Without a connection object the next connect makes one.
    }
    m_bDisconnected = 1;
    // The explorer's tree reads the connection that has gone: it goes
    // away with it, as at Disconnect, and comes back at the reconnect.
    SuspendObjectExplorer(TRUE);
    m_strCatalogAtDisconnect.clear();
    if (m_bCatalogSelectorEnabled)
    {
        m_strCatalogAtDisconnect = m_wndCatalogCombo.currentText();
        m_wndCatalogCombo.ResetContent();
        m_bCatalogSelectorEnabled = 0;
    }
    m_wndCatalogCombo.setEnabled(false);
    m_wndStatusBar.m_strTransactionInfo.clear();
    UpdateTitle();
    if (m_pProgramHost)
    {
        m_pProgramHost->UpdateConnectionCount();
        if (m_pProgramHost->IsBatchLogOpen())
            m_pProgramHost->NoteBatchFailure(text);
    }
    if (m_bBatchRunMode)
        WriteBatchRunRecord();
    CloseCommandLineWindowAfterRun();
}

void CChildFrame::EndGivenUpRun()
{
    // The window may have reconnected meanwhile: only what the given-up
    // run held goes, on a thread of its own (its connection is given up, so
    // nothing of it reaches the driver).
    m_bRunGivenUp = 0;
    for (std::unique_ptr<std::jthread>* thread :
         {&m_pQueryThread, &m_pCancelThread, &m_pPublishThread})
        ParkThreadObject(*thread);
    m_afterBatchAsk = AfterBatchCatalogAsk();
    std::vector<std::shared_ptr<void>> held;
    for (ADODB::RecordsetPtr* recordset :
         {&m_batchParams.m_pRecordsetStream, &m_cancelParams.m_pRecordsetStream,
          &m_saveParams.m_pRecordsetStream})
        if (*recordset)
            held.push_back(std::exchange(*recordset, nullptr));
    for (ADODB::ConnectionPtr* connection :
         {&m_batchParams.m_pConnectionStream, &m_saveParams.m_pConnectionStream})
        if (*connection)
            held.push_back(std::exchange(*connection, nullptr));
    {
        CWindowLock lock(*this);
        m_batchParams.m_nRowsFetched = 0;
        m_batchParams.m_pGrid = nullptr;
    }
    m_batchParams.m_strBatch.clear();
    m_saveParams.m_strBatch.clear();
    ResetOneRunOptions();
    if (held.empty())
        return;
    try
    {
        ADODB::CallDriverAway([held = std::move(held)]() mutable { held.clear(); });
    }
    catch (...)
    {
        // Without a thread they go with this function: the connection was
        // given up, so dropping them reaches no driver.
    }
}

void CChildFrame::OnCancelQuery()
{
    CancelQuery();
}

void CChildFrame::OnUpdateCancelQuery(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(CanCancel());
}

LRESULT CChildFrame::OnCancelDone(WPARAM /*wParam*/, LPARAM /*lParam*/)
{
    // Not joined here: the latest cancel thread may be another one, still
    // inside its driver.
    ParkThreadObject(m_pCancelThread);
    return 0;
}

DWORD CChildFrame::GetRunTickCount()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

QString CChildFrame::FormatExecTime(DWORD dwElapsed, BOOL bMsAccuracy, QString& fraction)
{
    const DWORD dwSeconds = dwElapsed / 1000;
    const DWORD dwDays = dwSeconds / 86400;
    const DWORD dwHours = dwSeconds % 86400 / 3600;
    const DWORD dwMinutes = dwSeconds % 3600 / 60;
    const DWORD dwSecs = dwSeconds % 60;
    QString text = dwDays != 0
                       ? QString::asprintf("Exec time: %u day(s) %02u:%02u:%02u", dwDays, dwHours,
                                           dwMinutes, dwSecs)
                       : QString::asprintf("Exec time: %02u:%02u:%02u", dwHours, dwMinutes, dwSecs);
    if (bMsAccuracy)
    {
        fraction = QString::asprintf(".%03u", dwElapsed % 1000);
        text += fraction;
    }
    return text;
}

void CChildFrame::ResetExecTime(BOOL bStart)
{
    StopExecTimer();
    // The span counts from here even when the clock does not tick yet (a
    // script still being split): a run that ends before its first batch
    // shows the time it really took.
    m_dwRunStart = GetRunTickCount();
    if (bStart)
        m_nTimer = startTimer(1000, Qt::PreciseTimer);
    if (m_bMsAccuracy)
        UpdateExecTime(QStringLiteral("Exec time: 00:00:00.000"));
    else
    {
        m_strExecTimeFraction = QStringLiteral(".000");
        UpdateExecTime(QStringLiteral("Exec time: 00:00:00"));
    }
}

void CChildFrame::UpdateExecTime(const std::optional<QString>& text)
{
    try
    {
        // Unsigned: a wrap of the tick count still gives the right span.
        m_strExecTime = text ? *text
                             : FormatExecTime(GetRunTickCount() - m_dwRunStart, m_bMsAccuracy,
                                              m_strExecTimeFraction);
        COVStatusBar::SetPaneText(m_wndStatusBar, m_nExecTimePane, m_strExecTime);
    }
    catch (...)
    {
        // The pane shows the time at the next tick.
    }
}

void CChildFrame::StopExecTimer()
{
    if (m_nTimer != 0)
        killTimer(m_nTimer);
    m_nTimer = 0;
}

void CChildFrame::SetMsAccuracy(BOOL bOn)
{
    m_bMsAccuracy = bOn ? 1 : 0;
    SetExecTimePaneWidth();
    if (m_bRunning)
    {
        UpdateExecTime();
        return;
    }
    QString text = m_strExecTime;
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    if (bOn)
    {
        // A time that shows its fraction already keeps it.
        if (dot < 0)
            text += m_strExecTimeFraction;
    }
    else if (dot >= 0)
        text.truncate(dot);
    UpdateExecTime(text);
}

void CChildFrame::OnReadLeftInDriver(std::function<bool()> ended)
{
    if (m_bDestroying || m_bDisconnected || !m_pConnection || !ended)
        return;
    const std::weak_ptr<ADODB::Connection> connection = m_pConnection;
    const int nMilliseconds = CancelBoundMilliseconds();
    auto* watch = new QTimer(this);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(watch, &QTimer::timeout, this,
                     [this, watch, clock, connection, nMilliseconds, ended = std::move(ended)]
                     {
                         if (ended())
                         {
                             watch->stop();
                             watch->deleteLater();
                             return;
                         }
                         if (clock->elapsed() < nMilliseconds)
                             return;
                         watch->stop();
                         watch->deleteLater();
                         // Only the connection the read was left on.
                         const ADODB::ConnectionPtr held = connection.lock();
                         if (held && held == m_pConnection && !m_bDestroying && !m_bDisconnected)
                             GiveUpConnectionOfLeftRead(nMilliseconds);
                     });
    watch->start(50);
}

void CChildFrame::GiveUpConnectionOfLeftRead(int nMilliseconds)
{
    if (m_bRunning)
    {
        // The run waits for the driver the read holds: it ends as a
        // cancelled run whose connection was given up. A splitter has not
        // reached the connection yet; its run goes on to meet the refusal.
        if (m_bSplitting || m_bRunGivenUp)
            return;
        if (!m_bCancelRequested)
            CancelQuery();
        m_nCancelBoundMs = nMilliseconds;
        ++m_nCancelSerial;
        GiveUpCancelledRun();
        return;
    }
    try
    {
        m_pConnection->GiveUp();
    }
    catch (...)
    {
        // The connection is handed away below all the same.
    }
    GiveUpAndDisconnect(ADODB::DriverCallAnswer(), nMilliseconds);
}
