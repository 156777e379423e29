// ADO's Recordset object: the rows of a statement run on a Connection (or of
// a schema rowset), read forward through Fields and MoveNext.
//
// Rows are fetched from the driver in blocks of the layer's own size (bound
// column arrays; CacheSize is kept and reported but does not set it), long
// columns included: a text or binary value longer than its
// bound buffer is read again whole, so no value is ever cut short. Where the
// driver cannot read a row of a block again (SQLite's), a result with text
// or binary columns comes one row per block, so a value longer than the
// column declared can still be read whole from its own row. Field::ValueText
// gives a value's text without building the value.
//
// Threads: a recordset may be handed to another thread (the caller's own
// ordering applies: one thread moves it at a time). Cancel may be called
// from any thread, also while another thread is inside Open, MoveNext or
// NextRecordset; the statement handle is guarded so a cancel never touches
// a freed handle. Open with adAsyncExecute returns at once with State
// adStateOpen | adStateExecuting and runs the statement on an internal
// thread, which fires the connection's ExecuteComplete when done; members
// that need the result wait for that thread. Close and the destructor wait
// for it too. Every thread first calls ADODB::InitializeThread (Connection.h).
//
// Errors: members raise _com_error with IErrorInfo; provider failures fill
// the connection's Errors with every diagnostic record (source "Microsoft
// OLE DB Provider for ODBC Drivers"), misuse raises ADO's own errors (source
// "ADODB.Recordset").
#pragma once

#include "platform/ado/ConnectionEvents.h"
#include "platform/ado/Fields.h"
#include "platform/ado/Properties.h"
#include "platform/ado/detail/RowsetData.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class QIODevice;

namespace ADODB
{

enum CursorTypeEnum : int
{
    adOpenUnspecified = -1,
    adOpenForwardOnly = 0,
    adOpenKeyset = 1,
    adOpenDynamic = 2,
    adOpenStatic = 3
};

enum LockTypeEnum : int
{
    adLockUnspecified = -1,
    adLockReadOnly = 1,
    adLockPessimistic = 2,
    adLockOptimistic = 3,
    adLockBatchOptimistic = 4
};

// How Source or CommandText is to be read; combined with ExecuteOptionEnum
// bits in the Options argument of Open and Execute.
enum CommandTypeEnum : int
{
    adCmdUnspecified = -1,
    adCmdText = 0x1,
    adCmdTable = 0x2,
    adCmdStoredProc = 0x4,
    adCmdUnknown = 0x8,
    adCmdFile = 0x100,
    adCmdTableDirect = 0x200
};

enum ExecuteOptionEnum : int
{
    adOptionUnspecified = -1,
    adAsyncExecute = 0x10,
    adAsyncFetch = 0x20,
    adAsyncFetchNonBlocking = 0x40,
    adExecuteNoRecords = 0x80,
    adExecuteStream = 0x400,
    adExecuteRecord = 0x800
};

// Options combine a command type with execute options.
constexpr long operator|(CommandTypeEnum type, ExecuteOptionEnum option)
{
    return static_cast<long>(type) | static_cast<long>(option);
}

namespace detail
{
class Statement;
class ConnectionCore;
class StatementBatch;
} // namespace detail

class Recordset : public std::enable_shared_from_this<Recordset>
{
public:
    Recordset();
    virtual ~Recordset();
    Recordset(const Recordset&) = delete;
    Recordset& operator=(const Recordset&) = delete;

    // Runs source on the connection. Only forward-only, read-only cursors
    // are offered; other cursor and lock types are served as those.
    virtual void Open(const QString& source, const ConnectionPtr& activeConnection,
                      CursorTypeEnum cursorType = adOpenForwardOnly,
                      LockTypeEnum lockType = adLockReadOnly, long options = adCmdText);
    // Runs first on the thread that an asynchronous Open executes on, before
    // the driver is called: the caller lowers that thread's priority there,
    // as it does for its own workers. Set before Open.
    void SetAsyncThreadStart(std::function<void()> start);
    // Safe on a closed recordset.
    virtual void Close();
    // Stops a running execute or fetch; callable from any thread.
    virtual void Cancel();
    virtual long State() const;

    // Moves to the next result of the statement: this recordset, open when
    // the result has rows, closed when it has none (recordsAffected then
    // gets the count, else -1); null when there are no more results. Where
    // the driver is given a text one statement at a time, the next
    // statement runs here, so its failure is raised here, after the results
    // before it, and the statements after it do not run.
    virtual RecordsetPtr NextRecordset(_variant_t* recordsAffected = nullptr);

    virtual bool BOF() const;
    // ADO's EOF; renamed because EOF is a macro of the C library.
    virtual bool EndOfFile() const;
    virtual void MoveNext();

    virtual FieldsPtr Fields() const;
    // The value of a field of the current row, by position or name.
    virtual _variant_t Collect(const _variant_t& index) const;
    virtual PropertiesPtr Properties() const;
    virtual ConnectionPtr ActiveConnection() const;
    virtual QString Source() const;

    // Rows per result; 0 or negative means no limit. Set before Open.
    virtual long MaxRecords() const { return m_maxRecords; }
    virtual void PutMaxRecords(long maxRecords);
    // Rows fetched per round trip to the driver, 1 or more.
    virtual long CacheSize() const { return m_cacheSize; }
    virtual void PutCacheSize(long cacheSize);
    virtual CursorTypeEnum CursorType() const { return adOpenForwardOnly; }
    virtual LockTypeEnum LockType() const { return adLockReadOnly; }

    // Persists the result: the columns, then every row from the current one
    // to the end, read one at a time from the cursor, so a result of any
    // size is written in constant memory; the recordset is left at its end
    // (a forward-only cursor cannot go back). XML is ADO's persistence
    // format (rowset schema and rs:data rows, NULL values left out), ADTG
    // its binary TableGram. The path form writes a temporary file beside
    // the destination and replaces the destination only once the whole
    // result is written, so a failure leaves an existing file as it was.
    // Raises _com_error: a closed recordset, a fetch failure, or a file
    // that cannot be written (source "ADODB.Recordset").
    virtual void Save(const QString& destination, PersistFormatEnum format = adPersistADTG);
    // The same into an open device (ADO's Stream destination); the device
    // is written from its current position and left open.
    void Save(QIODevice& destination, PersistFormatEnum format);

    // Opens the recordset over rows held in memory (the schema rowsets).
    void OpenRowset(const ConnectionPtr& connection, detail::RowsetData data);

private:
    friend class Connection;

    void Execute(const QString& source, long options);
    // Executes text on the recordset's statement and takes its first result.
    // counted: the text is read in place from a longer one (no NUL after
    // it; StatementBatch::Counted).
    void RunStatement(const QString& text, bool counted = false);
    // Runs the current statement of m_batch.
    void RunBatchStatement();
    void CompleteAsync(long options);
    void AttachResult(bool hasRows);
    void WaitForExecution() const;
    void RequireOpen() const;
    void ReleaseStatement();

    ConnectionPtr m_connection;
    std::shared_ptr<detail::ConnectionCore> m_core;
    std::shared_ptr<detail::Statement> m_statement;
    detail::CursorPtr m_cursor;
    FieldsPtr m_fields;
    PropertiesPtr m_properties;
    QString m_source;
    std::atomic<long> m_state{0};
    long m_maxRecords = 0;
    long m_cacheSize = 1;
    long m_recordsAffected = -1;
    // The source, where the driver is given one statement at a time;
    // NextRecordset runs the next statement when the current one has no
    // more results.
    std::unique_ptr<detail::StatementBatch> m_batch;
    std::function<void()> m_asyncThreadStart;
    // An asynchronous execution's thread and its end.
    struct AsyncRun
    {
        std::mutex lock; // guards the members below
        std::condition_variable ended;
        std::thread::id thread;
        bool done = false;
    };
    mutable std::mutex m_asyncLock; // guards m_async, m_statement and the two below
    mutable std::shared_ptr<AsyncRun> m_async;
    // An asynchronous execution is starting and has no statement yet; a
    // cancel that comes then is kept for the statement once it exists, so
    // it is honoured rather than lost.
    bool m_statementPending = false;
    bool m_cancelPending = false;
    // Whether m_async holds a run no one has waited for or let go: once it
    // is taken, each further statement of a script takes no lock to find
    // there is nothing to wait for.
    mutable std::atomic<bool> m_asyncHeld{false};
};

} // namespace ADODB
