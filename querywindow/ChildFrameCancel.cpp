// Cancel of a running query, the stop of a window's threads when it closes,
// and the execution time in the window's status bar. Everything here runs
// on the user-interface thread except CancelBatchThreadProc (the cancel
// thread) and WaitForCancelToFinish (the splitter and the workers).
#include "querywindow/ChildFrame.h"

#include "execution/ExecutionMessages.h"
#include "platform/ado/Ado.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/OVStatusBar.h"

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QShortcut>
#include <QTimerEvent>

#include <chrono>
#include <thread>

// The cancel thread: asks the provider to stop the statement of the running
// batch (the recordset handed over in the cancel record, and the
// connection), raises the stop flag and tells the window. Batches that read
// the provider's catalog are left to the stop flag.
UINT CChildFrame::CancelBatchThreadProc(CChildFrame* pFrame, CancelThreadParams* pParams,
                                        ADODB::ConnectionPtr connection, CWndHandle hWnd)
{
    try
    {
        ADODB::ThreadScope adoThread;
        ADODB::RecordsetPtr recordset = std::move(pParams->m_pRecordsetStream);
        const int nKind = pFrame->m_batchParams.m_nBatchKind;
        const bool bCatalogRead =
            nKind == BatchKindDefinition || nKind == BatchKindProviderKeywords ||
            nKind == BatchKindProviderLiterals || pFrame->m_batchParams.m_bFileDbDefinition;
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
            // A statement the worker executes itself runs on the connection.
            try
            {
                if (connection)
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
        // The stop flag below still ends the run.
    }
    pFrame->m_bStop = 1;
    pFrame->m_bCancelThreadRunning = 0;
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
        JoinThreadObject(m_pCancelThread);
        {
            CWindowLock lock(*this);
            m_cancelParams.m_pRecordsetStream =
                m_pExecutingRecordset ? m_pExecutingRecordset : m_pRecordset;
        }
        // The stop flag goes up before the provider is asked, so the worker
        // reports nothing of the interruption it is about to see.
        m_bStop = 1;
        m_bCancelThreadRunning = 1;
        try
        {
            CancelThreadParams* pParams = &m_cancelParams;
            m_pCancelThread = std::make_unique<std::jthread>(
                [this, pParams, connection = m_pConnection, hWnd = GetSafeHandle()]
                { CancelBatchThreadProc(this, pParams, connection, hWnd); });
        }
        catch (...)
        {
            m_bCancelThreadRunning = 0;
            m_cancelParams.m_pRecordsetStream.reset();
            throw;
        }
        m_bCancelRequested = 1;
    }
    catch (...)
    {
        m_bCancelRequested = 1;
        m_bStop = 1;
    }
    return TRUE;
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
    // The cancel thread posts this as its last act, so it is ending now.
    JoinThreadObject(m_pCancelThread);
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
