// Closing the query window's connection and releasing its ADO objects.
// Providers are foreign code that may fail in Close or in their destructors
// in any way, so every step here swallows its own failure and carries on:
// a connection that fails to close is still released, and the window then
// counts as disconnected.
#include "querywindow/ChildFrame.h"

#include "app/MainFrame.h"
#include "common/ComHelpers.h"
#include "platform/ado/Ado.h"
#include "platform/ui/WaitCursor.h"

namespace
{
// Drops the member's reference; the object goes when the last one does.
template <typename Ptr> void ReleaseMember(Ptr& member)
{
    if (!member)
        return;
    try
    {
        member.reset();
    }
    catch (...)
    {
        member = nullptr;
    }
}
} // namespace

void CChildFrame::CloseConnection()
{
    try
    {
        if (m_pConnection && m_pConnection->State() != ADODB::adStateClosed)
            m_pConnection->Close();
    }
    catch (...)
    {
    }
    try
    {
        UnadviseConnectionEvents();
    }
    catch (...)
    {
    }
    try
    {
        ReleaseConnection();
    }
    catch (...)
    {
    }
    m_nConnectionState = 0;
}

void CChildFrame::CloseRecordset()
{
    try
    {
        if (!m_pRecordset)
            return;
        long state = ADODB::adStateOpen;
        try
        {
            state = m_pRecordset->State();
        }
        catch (...)
        {
            // A state that cannot be read counts as open.
        }
        if (state != ADODB::adStateClosed)
            m_pRecordset->Close();
    }
    catch (...)
    {
    }
}

void CChildFrame::ReleaseRecordset()
{
    ReleaseMember(m_pRecordset);
}

void CChildFrame::ReleaseCommand()
{
    ReleaseMember(m_pCommand);
}

void CChildFrame::ReleaseConnection()
{
    ReleaseMember(m_pConnection);
}

void CChildFrame::Cleanup(BOOL bReconnect)
{
    CWaitCursor wait;
    const bool destroying = !bReconnect;
    auto setMainStatus = [this](const QString& text)
    {
        if (m_pMainFrame)
            COVStatusBar::SetPaneText(m_pMainFrame->m_wndStatusBar, 0, text);
    };

    try
    {
        if (destroying)
        {
            setMainStatus(QStringLiteral("Please wait..."));
            m_bDestroying = 1;
        }
    }
    catch (...)
    {
    }
    try
    {
        m_nTimer = 0;
        ReleaseRecordset();
        ReleaseCommand();
        // The worker records may still hold the connection and its last
        // recordset; a closed window must not keep its session open.
        m_batchParams.m_pRecordsetStream.reset();
        m_batchParams.m_pConnectionStream.reset();
        m_cancelParams.m_pRecordsetStream.reset();
        m_saveParams.m_pRecordsetStream.reset();
        m_saveParams.m_pConnectionStream.reset();
    }
    catch (...)
    {
    }
    try
    {
        // An open transaction without pending work goes quietly.
        if (m_bInTransaction && !m_bTransactionPending && m_pConnection &&
            (m_pConnection->State() & ADODB::adStateOpen))
            m_pConnection->RollbackTrans();
    }
    catch (...)
    {
    }
    m_bInTransaction = 0;
    m_bTransactionPending = 0;
    try
    {
        CloseConnection();
    }
    catch (...)
    {
    }
    try
    {
        if (m_pMainFrame)
            m_pMainFrame->UpdateConnectionCount();
    }
    catch (...)
    {
    }
    try
    {
        FreeUnusedComLibraries();
    }
    catch (...)
    {
    }
    try
    {
        setMainStatus(QString());
    }
    catch (...)
    {
    }
}
