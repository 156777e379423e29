// The state a connection shares with its recordsets: the ODBC connection
// handle, the Errors collection, the advised event sinks, the statement
// time-out, and the statements now running (for Connection::Cancel and
// Close). Recordsets hold it by shared pointer, so a recordset that
// outlives its Connection object never touches a freed handle.
//
// Locks: `lock` guards the connection's share of its handle (the handle
// itself is shared: DbcHandle), the texts and the session state, and is never
// held across a driver call that may wait for the server or for the driver's
// own lock: a caller takes the handle's share under it (Dbc) and calls the
// driver without it. `statementsLock` guards the running statements; EventHub
// has its own lock and never calls a sink while holding it. Only the
// statements' locks are taken inside `lock`, never the other way round.
// Raise* functions throw _com_error.
#pragma once

#include "platform/ado/AdoErrors.h"
#include "platform/ado/ConnectionEvents.h"
#include "platform/ado/detail/OdbcHandles.h"
#include "platform/ado/detail/PgSession.h"
#include "platform/ado/detail/SchemaCarryOver.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace ADODB::detail
{

class Statement;

// OLE DB result codes the provider answers with.
constexpr HRESULT DB_E_ERRORSINCOMMAND = static_cast<HRESULT>(0x80040E14u);
constexpr HRESULT DB_E_CANCELED = static_cast<HRESULT>(0x80040E4Eu);
constexpr HRESULT DB_E_NOTSUPPORTED = static_cast<HRESULT>(0x80040E53u);
constexpr HRESULT DB_E_ERRORSOCCURRED = static_cast<HRESULT>(0x80040E21u);

// ADO's own error numbers used here (raised in FACILITY_CONTROL).
constexpr int kAdoErrNoCurrentRecord = 3021;
constexpr int kAdoErrInvalidArgument = 3001;
constexpr int kAdoErrNotSupported = 3251;
constexpr int kAdoErrItemNotFound = 3265;
constexpr int kAdoErrObjectClosed = 3704;
constexpr int kAdoErrObjectOpen = 3705;
constexpr int kAdoErrInvalidConnection = 3709;
constexpr int kAdoErrStillExecuting = 3711;
constexpr int kAdoErrOperationCancelled = 3712;

QString ProviderSource();

// Fills errors with the records (replacing what was there).
void SetErrors(Errors& errors, HRESULT hr, const std::vector<DiagnosticRecord>& records);
// Raises hr with the first record's message (else fallback) as description.
[[noreturn]] void RaiseProviderError(Errors& errors, HRESULT hr,
                                     const std::vector<DiagnosticRecord>& records,
                                     const QString& fallback);
[[noreturn]] void RaiseAdoError(int number, const QString& description, const QString& source);
// Raises CO_E_NOTINITIALIZED when the calling thread has not initialised
// the layer.
void RequireThreadInitialized();
// Whether the calling thread's stop check (ThreadStopCheck) says stop.
bool ThreadStopped();

class EventHub
{
public:
    DWORD Advise(ConnectionEventsPtr sink);
    void Unadvise(DWORD cookie);
    bool Empty() const;

    enum Event
    {
        InfoMessage,
        BeginTransComplete,
        CommitTransComplete,
        RollbackTransComplete,
        WillExecute,
        ExecuteComplete,
        WillConnect,
        ConnectComplete,
        Disconnect,
        EventCount
    };

    // Calls fire(sink, status) for every sink that still wants the event;
    // a sink answering adStatusUnwantedEvent is not called for it again.
    void Fire(Event event, EventStatusEnum initialStatus,
              const std::function<void(ConnectionEvents&, EventStatusEnum&)>& fire);

private:
    struct Entry
    {
        DWORD cookie = 0;
        ConnectionEventsPtr sink;
        unsigned unwanted = 0; // bit per Event
    };
    mutable std::mutex m_lock; // guards m_entries, m_nextCookie
    std::vector<Entry> m_entries;
    DWORD m_nextCookie = 1;
};

class ConnectionCore
{
public:
    ConnectionCore();

    ErrorsPtr errors;
    EventHub events;
    std::weak_ptr<Connection> owner;

    // Taken by one transaction call (begin, commit, rollback) for its length,
    // before `lock`: the calls of one connection do not interleave.
    std::mutex transactionLock;
    std::mutex lock; // guards dbc and the members below it
    SharedDbc dbc;
    QString connectionString;   // as set or completed after Open
    QString extendedProperties; // the ODBC out-connect string
    QString dataSource;
    QString userId;
    QString password;
    QString initialCatalog;
    bool persistSecurityInfo = false;
    long isolationLevel = 0x1000;
    long mode = 0;
    long transactionLevel = 0;
    // SQLite only: a statement of the user's ended the transaction the
    // connection holds open (COMMIT, END, ROLLBACK). The SQLite driver does
    // not see that and runs what follows in autocommit, so the next
    // statement, or the end of the transaction, opens one again first.
    bool sqliteTransactionEndedByStatement = false;
    PgSessionState pg; // psqlODBC connections only (PgSession.h)

    std::atomic<long> state{0};
    // Connection::StatementStart.
    std::atomic<long> statementStart{0};
    std::atomic<long> commandTimeout{30};
    std::atomic<long> connectionTimeout{15};
    std::atomic<int> prompt{4};
    // Set by Cancel while Open waits for the driver: the Open ends at once.
    std::atomic<bool> cancelOpen{false};
    // Catalog rows one schema rowset kept for its sibling (SchemaCarryOver.h);
    // dropped by every statement (AddStatement), transaction and close.
    SchemaCarryOver schemaCarryOver;

    // The connection's handle, shared for a driver call made without the
    // lock; null when closed. Raises "the connection was given up" when its
    // driver missed a deadline (DbcHandle).
    std::shared_ptr<DbcHandle> Dbc();

    // Running statements, for Connection::Cancel.
    void AddStatement(const std::shared_ptr<Statement>& statement);
    void CancelStatements();
    void FreeStatements();

    // Records informational records in Errors and fires one InfoMessage
    // for them, with the first record as its error (the sinks read the
    // rest from Errors).
    void ReportInfo(const std::vector<DiagnosticRecord>& records);
    ConnectionPtr Owner() const { return owner.lock(); }

private:
    std::mutex m_statementsLock; // guards m_statements
    std::vector<std::weak_ptr<Statement>> m_statements;
};

// Raises the error of a connection given up: its driver did not return
// from a call within the connection's deadline.
[[noreturn]] void RaiseGivenUp(Errors& errors);

// SQLite with a transaction held open (ConnectionCore::
// sqliteTransactionEndedByStatement): before statement runs on stmt, opens
// the transaction again when a statement of the user's ended it and this one
// does not begin one itself; after a statement that ran, notes whether it
// ended the transaction. Any thread.
void ReopenSqliteTransaction(ConnectionCore& core, SQLHSTMT stmt, const QString& statement);
void NoteSqliteTransactionEnd(ConnectionCore& core, const QString& statement);
// Before the connection's transaction ends (SQLEndTran), under core.lock:
// opens it again when a statement ended it, so the driver's end has one.
void ReopenSqliteTransactionLocked(ConnectionCore& core);

} // namespace ADODB::detail
