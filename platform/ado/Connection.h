// ADO's Connection object over the OLE DB provider for ODBC drivers, standing
// on unixODBC: open a data source from an ADO connection string, run
// statements, transactions, schema rowsets, the provider's properties and
// the Errors collection of provider errors from the connection's last
// operation.
//
// Create connections with std::make_shared (ConnectionPtr): recordsets and
// events hand the connection on as a shared pointer. The members are
// virtual, as ADO's are interface members, so another implementation can
// stand behind the same pointer.
//
// Threads: every thread that uses the layer calls InitializeThread (or holds
// a ThreadScope) first, as it would initialise COM; a call that reaches the
// driver from a thread that has not raises CO_E_NOTINITIALIZED. A connection
// may be handed between threads; Cancel may come from any thread. Members
// raise _com_error with IErrorInfo: provider failures carry the source
// "Microsoft OLE DB Provider for ODBC Drivers" and fill Errors with every
// diagnostic record of the failing call, misuse carries "ADODB.Connection".
// Errors is emptied at the start of each operation that reaches the driver.
#pragma once

#include "platform/ado/AdoErrors.h"
#include "platform/ado/ConnectionEvents.h"
#include "platform/ado/Properties.h"
#include "platform/ado/Recordset.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace ADODB
{

enum ConnectModeEnum : int
{
    adModeUnknown = 0,
    adModeRead = 1,
    adModeWrite = 2,
    adModeReadWrite = 3,
    adModeShareDenyRead = 4,
    adModeShareDenyWrite = 8,
    adModeShareExclusive = 0xC,
    adModeShareDenyNone = 0x10,
    adModeRecursive = 0x400000
};

enum ConnectOptionEnum : int
{
    adConnectUnspecified = -1,
    adAsyncConnect = 0x10
};

// Values of the connection's "Prompt" property.
enum ConnectPromptEnum : int
{
    adPromptAlways = 1,
    adPromptComplete = 2,
    adPromptCompleteRequired = 3,
    adPromptNever = 4
};

enum IsolationLevelEnum : int
{
    adXactUnspecified = -1,
    adXactChaos = 0x10,
    adXactReadUncommitted = 0x100,
    adXactBrowse = 0x100,
    adXactCursorStability = 0x1000,
    adXactReadCommitted = 0x1000,
    adXactRepeatableRead = 0x10000,
    adXactSerializable = 0x100000,
    adXactIsolated = 0x100000
};

enum XactAttributeEnum : int
{
    adXactCommitRetaining = 0x20000,
    adXactAbortRetaining = 0x40000
};

// The counterpart of CoInitialize / CoUninitialize for this layer; calls
// nest and are counted per thread. The first call in the process also makes
// sure of a UTF-8 character set and C number format (EnsureDriverLocale in
// platform/ado/DriverLocale.h), which the driver manager's conversions need.
void InitializeThread();
void UninitializeThread();
bool IsThreadInitialized();

class ThreadScope
{
public:
    ThreadScope() { InitializeThread(); }
    ~ThreadScope() { UninitializeThread(); }
    ThreadScope(const ThreadScope&) = delete;
    ThreadScope& operator=(const ThreadScope&) = delete;
};

// A stop check for the calling thread's statements, as long as the scope
// lives: a statement this thread is about to execute is not sent once
// stopped() answers true, and fails as a cancelled one. A window's worker
// sets its stop flag here, so that a cancel that comes before its statement
// reaches the driver (when there is nothing yet to cancel) still ends it.
// stopped() must be safe to call from this thread at any time.
class ThreadStopCheck
{
public:
    explicit ThreadStopCheck(std::function<bool()> stopped);
    ~ThreadStopCheck();
    ThreadStopCheck(const ThreadStopCheck&) = delete;
    ThreadStopCheck& operator=(const ThreadStopCheck&) = delete;

private:
    std::function<bool()> m_previous;
};

namespace detail
{
class ConnectionCore;
}

class Connection : public std::enable_shared_from_this<Connection>
{
public:
    Connection();
    virtual ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // The connection's error collection; the same object for the life of the
    // connection, never null.
    virtual ErrorsPtr Errors() const;

    // Before Open: the string as set. After Open: the provider's completed
    // string (the password only under "Persist Security Info=True").
    virtual QString ConnectionString() const;
    virtual void PutConnectionString(const QString& connectionString);
    // Whether the next Open's string came from the user's own typing; only
    // then may its DRIVER name a library by path. Off by default.
    virtual void PutStringTypedByUser(bool typed);
    bool StringTypedByUser() const { return m_typedByUser; }

    // Opens the data source; an empty string opens ConnectionString.
    virtual void Open(const QString& connectionString = {}, const QString& userID = {},
                      const QString& password = {}, long options = adConnectUnspecified);
    // Closes open recordsets' statements and disconnects; safe when closed.
    virtual void Close();
    virtual long State() const;
    // Where, in the text that Execute or a recordset's Open ran last on
    // this connection, the statement that runs or ran last begins: a text
    // the driver is given one statement at a time runs statement by
    // statement, and a failure raised by Execute, Open or NextRecordset
    // belongs to that statement. 0 for a text sent whole. Any thread.
    long StatementStart() const;
    virtual QString Version() const { return QStringLiteral("2.8"); }
    virtual QString Provider() const { return QStringLiteral("MSDASQL.1"); }

    // Seconds; 0 waits without limit.
    virtual long ConnectionTimeout() const;
    virtual void PutConnectionTimeout(long seconds);
    virtual long CommandTimeout() const;
    virtual void PutCommandTimeout(long seconds);
    // The login time-out the last Open used (the string's own, else
    // ConnectionTimeout), in seconds; 0 for none. The program's own calls
    // that follow a connect are bounded by it.
    long LoginTimeout() const;
    virtual IsolationLevelEnum IsolationLevel() const;
    virtual void PutIsolationLevel(IsolationLevelEnum level);
    virtual long Mode() const;
    virtual void PutMode(long mode);

    // Transactions over autocommit: BeginTrans turns autocommit off and
    // answers the nesting level (1); Commit/Rollback end it and turn
    // autocommit back on.
    virtual long BeginTrans();
    virtual void CommitTrans();
    virtual void RollbackTrans();

    // Runs a statement: a forward-only recordset for a row-returning one,
    // else a closed recordset, with the count in recordsAffected (-1 when
    // the driver has none).
    virtual RecordsetPtr Execute(const QString& commandText, _variant_t* recordsAffected = nullptr,
                                 long options = adCmdText);
    // A schema rowset (SchemaEnum number) with OLE DB's columns; each
    // restriction is VT_EMPTY / VT_NULL for none or a VT_BSTR name.
    virtual RecordsetPtr OpenSchema(int schema, const std::vector<_variant_t>& restrictions = {},
                                    const _variant_t& schemaId = {});
    // Cancels a running Execute of this connection from any thread; during
    // Open, ends the wait for the driver at once ("Operation was
    // canceled."), leaving the driver's connect to end on its own.
    virtual void Cancel();
    // Gives the connection up whole: a call of another thread is still
    // inside its driver past the program's bound (a cancel that was not
    // answered). Nothing of it is disconnected or freed from then on (the
    // handles stay with that thread, or the driver, for good), and its next
    // calls fail at once saying it was given up. Any thread; never reaches
    // the driver.
    void GiveUp();

    virtual PropertiesPtr Properties() const;

    // Connection events: the sink receives every event until it answers
    // adStatusUnwantedEvent for one, or until Unadvise with the cookie.
    virtual DWORD Advise(ConnectionEventsPtr sink);
    virtual void Unadvise(DWORD cookie);

private:
    friend class Recordset;
    friend class Command;

    const std::shared_ptr<detail::ConnectionCore>& Core() const { return m_core; }
    ConnectionPtr Self();
    void OpenOdbc(const QString& connectionString, const QString& userID, const QString& password);
    void RefreshProperties();

    ErrorsPtr m_errors;
    std::shared_ptr<detail::ConnectionCore> m_core;
    PropertiesPtr m_properties;
    bool m_typedByUser = false;
    std::atomic<long> m_loginTimeout{0};
    std::mutex m_infoLock; // guards m_info
    // The data-source information read as the connection opened.
    std::vector<PropertyPtr> m_info;
};

using ConnectionPtr = std::shared_ptr<Connection>;

// Cancels the Open of every connection that is opening now, as Cancel does
// for one, and every wait of a window's thread for a driver
// (CancelDriverWaits in DriverCall.h), from any thread; answers how many
// were opening or waiting.
int CancelOpeningConnections();

// True while a connect that was given up (canceled while the driver waited
// for its server) still runs inside the driver on its own thread. Such a
// thread may be in the driver as the program ends, when the driver's own
// clean-up would pull its state from under it; the program then ends
// without running the libraries' clean-up. Any thread.
bool AbandonedConnectsRunning();

} // namespace ADODB
