// A live ODBC statement and the cursor that reads its results in blocks.
//
// Statement owns the statement handle. Its owner thread executes and
// fetches without holding the handle lock, so Cancel (any thread) can take
// the lock and call SQLCancel on a handle that is guaranteed alive; Free
// takes the same lock. After Cancel the statement stays cancelled: fetches
// raise DB_E_CANCELED ("Operation was canceled.").
//
// StatementCursor describes the current result and binds every column into
// row arrays of kRowArrayRows rows (FetchTypes.h), whatever CacheSize says. A
// text or binary value has at most kBoundValueBytes there (FetchTypes.h),
// long columns included, or less where the column declares less; after the
// first block each such buffer is fitted to the longest value the column has
// had. A value longer than its bound buffer is read again whole from its own
// row with SQLGetData into one buffer the cursor keeps, so no value is cut. Where the driver cannot
// read a row of a block again, results with text or binary columns are fetched one row per block;
// where it cannot read a bound column at all, every value is read whole a row at a time. Text is
// fetched as UTF-8 where the statement says the driver hands it over unconverted, else as UTF-16.
// Where the driver types each value (SQLite), number and boolean columns are fetched as each
// value's text and every value typed from it; where it hands numbers over as the database's own
// text (psqlODBC), double columns are fetched as that text. ValueText renders a bound
// value straight from the row arrays. Raises _com_error and fills the connection's Errors on driver
// failures.
#pragma once

#include "platform/ado/DriverCall.h"
#include "platform/ado/detail/FetchCursor.h"
#include "platform/ado/detail/FetchTypes.h"
#include "platform/ado/detail/OdbcConnection.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <tuple>
#include <vector>

namespace ADODB::detail
{

class Statement : public std::enable_shared_from_this<Statement>
{
public:
    // dbc: the connection the handle was made on, kept until the handle is
    // freed.
    Statement(OdbcHandle handle, const DriverFetchTraits& traits,
              std::shared_ptr<DbcHandle> dbc = nullptr)
        : m_handle(std::move(handle)), m_traits(traits), m_dbc(std::move(dbc))
    {
    }
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    SQLHSTMT Handle() const { return m_handle.Get(); }
    const DriverFetchTraits& Traits() const { return m_traits; }
    // Any thread: SQLCancel on the live handle, once; marks the statement
    // cancelled. A driver that is not yet running the statement lets a
    // cancel pass: a cancel that comes as the execution starts is asked once
    // more a moment later if the execution still runs, and SQLite's driver
    // is asked again while the execution runs (a few seconds at most). A cancel
    // the driver does not return from within the connection's deadline
    // gives the connection up (DbcHandle).
    void Cancel();
    bool Cancelled() const { return m_cancelled.load(); }
    // Marks the statement cancelled without asking the driver: for a cancel
    // that came before the statement was made, so it never starts.
    void MarkCancelled() { m_cancelled.store(true); }
    // Gives the statement's connection up (DbcHandle::GiveUp): its driver
    // returned with the connection's own lock held.
    void GiveUpConnection()
    {
        if (m_dbc)
            m_dbc->GiveUp();
    }
    // Frees the handle now when no thread uses it (Use), else when the
    // last one that does is done; a handle that may meet a driver lock left
    // taken by a cancel is freed off the window's thread, with a deadline.
    void Free();

    // Marks the calling thread's use of the handle for the scope: Free from
    // another thread (a connection that closes) leaves it to the scope's end.
    class Use
    {
    public:
        explicit Use(Statement& statement);
        ~Use();
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;

    private:
        Statement& m_statement;
    };

    // The executing thread, around SQLExecDirect and SQLMoreResults: false
    // when the statement must not run (cancelled, or the thread's stop check
    // says stop); then no execution has begun.
    bool BeginExecution();
    void EndExecution()
    {
        std::lock_guard lock(m_executionLock);
        m_executing.store(false);
    }
    // Whether an execution runs now (between BeginExecution and
    // EndExecution). Any thread.
    bool Executing() const { return m_executing.load(); }

private:
    void EndUse();
    // Frees a handle taken out of the statement, as Free describes.
    void FreeTaken(OdbcHandle handle);

    // Held around SQLite's cancel and the end of an execution: that
    // driver's cancel also closes the statement's result, which a fetch on
    // another thread would read freed, so it is asked only while the
    // execution still runs (a fetch stops at its next block instead).
    std::mutex m_executionLock;
    std::mutex m_lock; // guards m_handle's lifetime and the members below it
    OdbcHandle m_handle;
    int m_users = 0;
    bool m_freeWanted = false;
    std::atomic<bool> m_cancelSent{false};
    const DriverFetchTraits m_traits;
    const std::shared_ptr<DbcHandle> m_dbc;
    std::atomic<bool> m_cancelled{false};
    std::atomic<bool> m_executing{false};
    // When the current execution began (steady clock ticks).
    std::atomic<long long> m_executionStart{0};
};

// Tests only: runs hook on the cancelling thread each time SQLite's driver
// is about to be asked to cancel statement, with the statement's execution
// seen running; an empty hook removes it. Set while no cancel runs.
void SetBeforeSqliteCancelForTesting(std::function<void(const Statement&)> hook);

// Marks an execution of a statement for the scope (see BeginExecution); the
// program's wait for the driver is noted meanwhile (DriverWaitNote).
class ExecutionScope
{
public:
    explicit ExecutionScope(Statement& statement);
    ~ExecutionScope();
    ExecutionScope(const ExecutionScope&) = delete;
    ExecutionScope& operator=(const ExecutionScope&) = delete;

private:
    Statement& m_statement;
    const DriverWaitNote m_note{"the database driver executing a statement"};
};

// Raises the provider error for a failed call on the statement (cancel
// recognised), filling the connection's Errors.
[[noreturn]] void RaiseStatementError(ConnectionCore& core, const Statement& statement, HRESULT hr);
// Raises the error of a cancelled statement without asking the driver.
[[noreturn]] void RaiseCancelled(ConnectionCore& core);
// For SQL_SUCCESS_WITH_INFO: reports the records as InfoMessage events.
void ReportStatementInfo(ConnectionCore& core, const Statement& statement);

// What the calling thread's cursors did: blocks fetched, rows they held,
// values read again whole and the bytes of the row arrays each block was
// read into, added up over the blocks. Lets tests see that a result really
// came in blocks, not a row at a time, into buffers fitted to its values.
struct FetchTally
{
    long blocks = 0;
    long rows = 0;
    long valuesReadWhole = 0;
    long long boundBytes = 0;
};
FetchTally& ThreadFetchTally();

// Allocates without zeroing what it makes: a row array is written by the
// driver before any of it is read, and zeroing a block's arrays costs more
// than a small result's whole fetch.
template <typename T> struct UninitializedAllocator : std::allocator<T>
{
    template <typename U> struct rebind
    {
        using other = UninitializedAllocator<U>;
    };
    UninitializedAllocator() = default;
    template <typename U> UninitializedAllocator(const UninitializedAllocator<U>&) {}
    template <typename U, typename... Args> void construct(U* at, Args&&... args)
    {
        if constexpr (sizeof...(Args) == 0)
            ::new (static_cast<void*>(at)) U;
        else
            ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
};

class StatementCursor : public Cursor
{
public:
    // Describes the current result of an executed statement and fetches its
    // first block. maxRecords <= 0 means no limit.
    StatementCursor(std::shared_ptr<ConnectionCore> core, std::shared_ptr<Statement> statement,
                    long maxRecords);
    ~StatementCursor() override;

    const std::vector<RowsetColumn>& Columns() const override { return m_columns; }
    bool HasRow() const override { return !m_atEnd; }
    bool AtEnd() const override { return m_atEnd; }
    bool WasEmpty() const override { return m_wasEmpty; }
    void MoveNext() override;
    _variant_t Value(std::size_t column) override;
    void ValueText(std::size_t column, QString& text) override;
    bool ValueUtf8(std::size_t column, QByteArrayView& bytes) override;
    long ActualSize(std::size_t column) override;
    // Whether the current value is SQL NULL, without making its VARIANT;
    // the same errors as Value.
    bool IsNull(std::size_t column);

    // Unbinds the columns and the row arrays so the statement can move on
    // to its next result.
    void Detach();

private:
    struct Binding
    {
        SQLSMALLINT sqlType = 0;
        SQLSMALLINT cType = 0;
        // Fetched as text and each value typed from it (StoredValue).
        bool typedByValue = false;
        // Fetched as the database's own text of a number (NumberTextValue).
        bool numberText = false;
        SQLLEN elementBytes = 0;  // one value's bytes in the bound buffer now
        SQLLEN declaredBytes = 0; // the most elementBytes is: what the column declares
        SQLLEN longest = 0;       // the longest value so far, terminator not counted
        SQLLEN fittedBytes = 0;   // elementBytes for the next block; 0 while unknown
        std::vector<unsigned char, UninitializedAllocator<unsigned char>> buffer;
        std::vector<SQLLEN> indicators;
    };

    // Raises the error for no current row or no such column. Inline: it
    // is asked for every value.
    void RequireValue(std::size_t column) const
    {
        if (m_atEnd || column >= m_columns.size()) [[unlikely]]
            RaiseNoValue(column);
    }
    [[noreturn]] void RaiseNoValue(std::size_t column) const;
    // The value read whole for the current row, or null when it is bound.
    const _variant_t* WholeValue(std::size_t column) const
    {
        return m_blockMode && m_refetched.empty() ? nullptr : FindWholeValue(column);
    }
    const _variant_t* FindWholeValue(std::size_t column) const;
    void Describe();
    void Bind();
    // (Re)binds a column's buffer at its elementBytes.
    void BindBuffer(std::size_t column);
    // After a block: the buffer size the column's longest value so far calls
    // for (Binding::fittedBytes).
    void FitBuffer(Binding& binding, SQLLEN longest);
    // Before a block: binds buffers whose fitted size differs from the bound one
    // (m_refit says whether any does).
    void BindFittedBuffers();
    bool FetchBlock();
    // After a block: reads again whole the values longer than their buffers
    // and fits each text or binary column's buffer (FitBuffer).
    void CheckBlockValues();
    // Reads a date stand-in of the driver again as a number (DateStandIns.h)
    // and keeps the text it shows in place of the bound one for its row.
    void CheckDateStandIns();
    void ReadRowWhole();
    _variant_t ReadWhole(std::size_t column);
    _variant_t BoundValue(std::size_t column, std::size_t row) const;

    std::shared_ptr<ConnectionCore> m_core;
    std::shared_ptr<Statement> m_statement;
    std::vector<RowsetColumn> m_columns;
    std::vector<Binding> m_bindings;
    bool m_blockMode = true;
    bool m_refit = false; // a fitted size differs from its bound one (FitBuffer)
    SQLULEN m_blockRows = 1;
    SQLULEN m_rowsFetched = 0;
    std::vector<SQLUSMALLINT> m_rowStatus;
    std::size_t m_rowInBlock = 0;
    std::vector<_variant_t> m_wholeRow;       // the current row in row-at-a-time mode
    std::vector<unsigned char> m_wholeBuffer; // SQLGetData's buffer, kept between values
    // Values of the current block read again whole: (row, column, value).
    std::vector<std::tuple<std::size_t, std::size_t, _variant_t>> m_refetched;
    long m_maxRecords = 0;
    long m_delivered = 0;
    bool m_atEnd = true;
    bool m_wasEmpty = true;
    bool m_bound = false;
};

} // namespace ADODB::detail
