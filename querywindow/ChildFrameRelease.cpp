// Closing the query window's connection and releasing its ADO objects.
// Providers are foreign code that may fail in Close or in their destructors
// in any way, so every step here swallows its own failure and carries on:
// a connection that fails to close is still released, and the window then
// counts as disconnected. A disconnect may wait for a server that stopped
// answering, so the connection is closed and freed on a thread of its own,
// never on the window's.
#include "querywindow/ChildFrame.h"

#include "platform/ado/Ado.h"
#include "platform/ado/DriverCall.h"

#include <utility>
#include <vector>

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
    HandConnectionAway(TRUE, FALSE);
}

void CChildFrame::HandConnectionAway(BOOL bClose, BOOL bRollBack)
{
    try
    {
        UnadviseConnectionEvents();
    }
    catch (...)
    {
        // The events sink is detached from the window either way.
    }
    std::vector<std::shared_ptr<void>> parting = std::move(m_partingObjects);
    m_partingObjects.clear();
    ADODB::ConnectionPtr connection = std::move(m_pConnection);
    m_pConnection = nullptr;
    m_nConnectionState = 0;
    if (!connection && parting.empty())
        return;
    // The thread owns the last references the window had; each is dropped
    // inside the call, where the thread may reach the driver.
    auto part = [connection, parting = std::move(parting), bClose, bRollBack]() mutable
    {
        parting.clear();
        if (connection && bRollBack)
        {
            try
            {
                connection->RollbackTrans();
            }
            catch (...)
            {
                // The close below ends the transaction uncommitted.
            }
        }
        if (connection && bClose)
        {
            try
            {
                if (connection->State() != ADODB::adStateClosed)
                    connection->Close();
            }
            catch (...)
            {
                // A connection that cannot close goes with its object below.
            }
        }
        connection.reset();
    };
    try
    {
        // A connection whose call was given up is still in the driver on
        // that call's thread: it is closed and freed there, once the call
        // has returned.
        if (m_givenUpCall.call)
            ADODB::AfterDriverCall(m_givenUpCall, part);
        else
            ADODB::CallDriverAway(part);
    }
    catch (...)
    {
        // Without a thread to be had the window does the work itself.
        try
        {
            const ADODB::ThreadScope scope;
            part();
        }
        catch (...)
        {
            // Nothing is left to do for objects that cannot be released.
        }
    }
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
        // Closing frees the statement, which may wait for the server.
        if (state != ADODB::adStateClosed)
            CallOwnDriver(
                [recordset = m_pRecordset]
                {
                    try
                    {
                        recordset->Close();
                    }
                    catch (...)
                    {
                        // A recordset that cannot close goes when it is released.
                    }
                });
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
    if (!m_pConnection)
        return;
    // The last reference frees the connection, which reaches the driver
    // (a disconnect may wait for a server that stopped answering): it is
    // dropped on a thread of its own, or on the thread of a call given up
    // inside it once that call returns.
    ADODB::ConnectionPtr connection = std::exchange(m_pConnection, nullptr);
    auto drop = [connection = std::move(connection)]() mutable { ReleaseMember(connection); };
    try
    {
        if (m_givenUpCall.call)
            ADODB::AfterDriverCall(m_givenUpCall, std::move(drop));
        else
            ADODB::CallDriverAway(std::move(drop));
    }
    catch (...)
    {
        // Without a thread to be had the window drops it itself.
        drop();
    }
}
