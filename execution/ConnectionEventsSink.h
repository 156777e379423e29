// CConnectionEventsSink: receives the ADO connection events of one query
// window. The window makes one when it advises its connection and keeps it
// in m_pEventsSink; the connection holds another reference until Unadvise,
// so the sink lives while either needs it.
//
// InfoMessage adds the messages of the event's connection to the owner's
// output (AppendProviderMessages) while the owner runs a batch and collects
// provider messages. The
// ExecuteComplete of a batch the owner opened asynchronously hands the
// opened recordset to the owner's thread, which starts the batch's worker
// there (CWorkerHost::OnExecuteComplete). The other events are not wanted:
// each answers adStatusUnwantedEvent and so is not sent again.
//
// Threads: events arrive on whatever thread made the call that caused them
// (a worker, the provider's execution thread, the user-interface thread).
// The owner pointer is guarded by the sink's own lock; the window calls
// Detach before it goes, and from then on the sink touches nothing of it,
// and an ExecuteComplete already handed over is dropped on arrival. Nothing
// here throws.
#pragma once

#include "platform/ado/ConnectionEvents.h"

#include <memory>
#include <mutex>

class CWorkerHost;

class CConnectionEventsSink : public ADODB::ConnectionEvents,
                              public std::enable_shared_from_this<CConnectionEventsSink>
{
public:
    explicit CConnectionEventsSink(CWorkerHost* pOwner);

    // Forgets the owner; events after this change nothing.
    void Detach();
    // Whether pOwner is still this sink's owner; any thread.
    bool IsOwnedBy(const CWorkerHost* pOwner);

    void InfoMessage(ADODB::ErrorPtr pError, ADODB::EventStatusEnum& adStatus,
                     ADODB::ConnectionPtr pConnection) override;
    void BeginTransComplete(LONG TransactionLevel, ADODB::ErrorPtr pError,
                            ADODB::EventStatusEnum& adStatus,
                            ADODB::ConnectionPtr pConnection) override;
    void CommitTransComplete(ADODB::ErrorPtr pError, ADODB::EventStatusEnum& adStatus,
                             ADODB::ConnectionPtr pConnection) override;
    void RollbackTransComplete(ADODB::ErrorPtr pError, ADODB::EventStatusEnum& adStatus,
                               ADODB::ConnectionPtr pConnection) override;
    void WillExecute(QString& Source, long& CursorType, long& LockType, long& Options,
                     ADODB::EventStatusEnum& adStatus, ADODB::Command* pCommand,
                     ADODB::RecordsetPtr pRecordset, ADODB::ConnectionPtr pConnection) override;
    void ExecuteComplete(LONG RecordsAffected, ADODB::ErrorPtr pError,
                         ADODB::EventStatusEnum& adStatus, ADODB::Command* pCommand,
                         ADODB::RecordsetPtr pRecordset, ADODB::ConnectionPtr pConnection) override;
    void WillConnect(QString& ConnectionString, QString& UserID, QString& Password, long& Options,
                     ADODB::EventStatusEnum& adStatus, ADODB::ConnectionPtr pConnection) override;
    void ConnectComplete(ADODB::ErrorPtr pError, ADODB::EventStatusEnum& adStatus,
                         ADODB::ConnectionPtr pConnection) override;
    void Disconnect(ADODB::EventStatusEnum& adStatus, ADODB::ConnectionPtr pConnection) override;

private:
    std::mutex m_ownerLock; // guards m_pOwner
    CWorkerHost* m_pOwner;
};
