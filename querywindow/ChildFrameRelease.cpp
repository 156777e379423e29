// Closing the query window's connection and releasing its ADO objects.
// Providers are foreign code that may fail in Close or in their destructors
// in any way, so every step here swallows its own failure and carries on:
// a connection that fails to close is still released, and the window then
// counts as disconnected.
#include "querywindow/ChildFrame.h"

#include "platform/ado/Ado.h"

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
        // A connection that cannot close goes with its object below.
    }
    try
    {
        UnadviseConnectionEvents();
    }
    catch (...)
    {
        // The events sink is dropped with the connection anyway.
    }
    try
    {
        ReleaseConnection();
    }
    catch (...)
    {
        // Nothing is left to do for an object that cannot be released.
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
        // A recordset that cannot close goes when it is released.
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
