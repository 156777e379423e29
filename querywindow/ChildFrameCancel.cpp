// Cancel of a running query and the stop of a window's threads when it
// closes. Everything here runs on the user-interface thread.
#include "querywindow/ChildFrame.h"

#include "app/OVStatusBar.h"
#include "platform/ado/Ado.h"

void CChildFrame::OnCancelQuery()
{
    if (!m_bRunning || m_bCancelRequested)
        return;
    m_bCancelRequested = 1;
    m_strStatusText = QStringLiteral("Attempting to cancel query batch...");
    COVStatusBar::SetPaneText(m_wndStatusBar, 0, m_strStatusText);
    JoinThreadObject(m_pCancelThread);
    // The stop flag goes first, so the worker reports nothing of the
    // interruption it is about to see.
    m_bStop = 1;
    ADODB::RecordsetPtr recordset;
    {
        CSafeLock lock(m_lock);
        recordset = m_pExecutingRecordset;
    }
    const ADODB::ConnectionPtr connection = m_pConnection;
    m_pCancelThread = std::make_unique<std::jthread>(
        [recordset, connection]
        {
            ADODB::ThreadScope adoThread;
            try
            {
                if (recordset)
                    recordset->Cancel();
                if (connection)
                    connection->Cancel();
            }
            catch (...)
            {
                // The stop flag ends the fetch anyway.
            }
        });
}

void CChildFrame::StopQueryThreads()
{
    // A worker waiting in a sent message gets its answer at once from now
    // on, so joining it cannot hang.
    CWndHandle hWnd = GetSafeHandle();
    hWnd.Destroy();
    try
    {
        if (m_pQueryThread)
        {
            m_bStop = 1;
            ADODB::RecordsetPtr recordset;
            {
                CSafeLock lock(m_lock);
                recordset = m_pExecutingRecordset;
            }
            ADODB::ThreadScope adoThread;
            if (recordset)
                recordset->Cancel();
            if (m_pConnection)
                m_pConnection->Cancel();
        }
    }
    catch (...)
    {
        // The stop flag ends the fetch anyway.
    }
    JoinThreadObject(m_pCancelThread);
    JoinThreadObject(m_pQueryThread);
}
