// ADO's connection events: the sink interface a caller implements and
// advises on a Connection (Connection::Advise), and the status values that
// travel with each event.
//
// Threads: InfoMessage fires on the thread that made the call producing the
// informational diagnostics (execute, fetch, NextRecordset, Open), once per
// such call: pError is its first record, the connection's Errors holds all.
// ExecuteComplete of an asynchronous Recordset::Open fires on the provider's
// internal execution thread, after Open has returned; a sink that touches a
// window hands the event to that window's thread. The other events fire on
// the calling thread. A sink that sets adStatus to adStatusUnwantedEvent
// receives that event no more. Sinks must not throw; an exception leaving a
// sink is swallowed.
#pragma once

#include "platform/ado/AdoErrors.h"
#include "platform/com/ComTypes.h"

#include <memory>

namespace ADODB
{

enum EventStatusEnum : int
{
    adStatusOK = 1,
    adStatusErrorsOccurred = 2,
    adStatusCantDeny = 3,
    adStatusCancel = 4,
    adStatusUnwantedEvent = 5
};

class Connection;
class Recordset;
class Command;
using ConnectionPtr = std::shared_ptr<Connection>;
using RecordsetPtr = std::shared_ptr<Recordset>;

class ConnectionEvents
{
public:
    virtual ~ConnectionEvents() = default;

    virtual void InfoMessage(ErrorPtr pError, EventStatusEnum& adStatus,
                             ConnectionPtr pConnection) = 0;
    virtual void BeginTransComplete(LONG TransactionLevel, ErrorPtr pError,
                                    EventStatusEnum& adStatus, ConnectionPtr pConnection) = 0;
    virtual void CommitTransComplete(ErrorPtr pError, EventStatusEnum& adStatus,
                                     ConnectionPtr pConnection) = 0;
    virtual void RollbackTransComplete(ErrorPtr pError, EventStatusEnum& adStatus,
                                       ConnectionPtr pConnection) = 0;
    virtual void WillExecute(QString& Source, long& CursorType, long& LockType, long& Options,
                             EventStatusEnum& adStatus, Command* pCommand, RecordsetPtr pRecordset,
                             ConnectionPtr pConnection) = 0;
    virtual void ExecuteComplete(LONG RecordsAffected, ErrorPtr pError, EventStatusEnum& adStatus,
                                 Command* pCommand, RecordsetPtr pRecordset,
                                 ConnectionPtr pConnection) = 0;
    virtual void WillConnect(QString& ConnectionString, QString& UserID, QString& Password,
                             long& Options, EventStatusEnum& adStatus,
                             ConnectionPtr pConnection) = 0;
    virtual void ConnectComplete(ErrorPtr pError, EventStatusEnum& adStatus,
                                 ConnectionPtr pConnection) = 0;
    virtual void Disconnect(EventStatusEnum& adStatus, ConnectionPtr pConnection) = 0;
};

using ConnectionEventsPtr = std::shared_ptr<ConnectionEvents>;

} // namespace ADODB
