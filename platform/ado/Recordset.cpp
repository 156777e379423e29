/*
 * Runs SQL text on an ODBC statement and steps through its results, on the caller's thread or on a
 * detached one. Open keeps the connection and source, then Execute allocates and publishes
 * m_statement and chooses between sending the whole text and running it statement by statement.
 * RunStatement sends a text, and AttachResult turns the answer into a cursor or a row count.
 * NextRecordset goes on with the same statement until neither the driver nor m_batch has more.
 * Members that need the result first call WaitForExecution; Cancel and State do not, so they work
 * during a run.
 */
#include "platform/ado/Recordset.h"

#include "platform/ado/Connection.h"
#include "platform/ado/DriverCall.h"
#include "platform/ado/detail/DriverText.h"
#include "platform/ado/detail/FetchStatement.h"
#include "platform/ado/detail/FetchTypes.h"
#include "platform/ado/detail/MariaDbLocalFiles.h"
#include "platform/ado/detail/OdbcProperties.h"
#include "platform/ado/detail/PgSession.h"
#include "platform/ado/detail/SqliteStatementSplitter.h"
#include "platform/com/ComError.h"

#include <utility>

namespace ADODB
{
namespace
{

const QString kSource = QStringLiteral("ADODB.Recordset");

[[noreturn]] void RaiseClosed()
{
    detail::RaiseAdoError(detail::kAdoErrObjectClosed,
                          QStringLiteral("Operation is not allowed when the object is closed."),
                          kSource);
}

// A statement handle on the connection. After a cancel on the connection
// the driver may keep its own lock: the allocation then gets the
// connection's deadline and gives the connection up when it passes.
detail::OdbcHandle AllocateStatement(detail::ConnectionCore& core,
                                     const std::shared_ptr<detail::DbcHandle>& dbc)
{
    // Without a connection handle the result is empty, which Execute reports as a failed
    // allocation.
    if (!dbc)
        return {};
    if (!dbc->AfterCancel())
        return detail::AllocateHandle(SQL_HANDLE_STMT, dbc->Get());
    auto handle = std::make_shared<detail::OdbcHandle>();
    // The call owns the connection and what it allocates: given up, it
    // keeps both until the driver returns, if ever.
    const DriverCallAnswer answer = CallDriverWithin(
        [dbc, handle]
        {
            *handle = detail::AllocateHandle(SQL_HANDLE_STMT, dbc->Get());
            dbc->CancelAnswered();
        },
        dbc->FollowUpBound());
    if (!answer.returned)
    {
        dbc->GiveUp();
        detail::RaiseGivenUp(*core.errors);
    }
    // The call has returned, so the lambda no longer writes to the shared handle and its content
    // can be moved out.
    return std::move(*handle);
}

} // namespace

Recordset::Recordset() = default;

Recordset::~Recordset()
{
    try
    {
        // A virtual call made in a destructor reaches this class's own Close, not an override in a
        // derived class.
        Close();
    }
    catch (...)
    {
        // Destruction must not throw; Close's failures leave nothing to undo.
    }
}

void Recordset::Open(const QString& source, const ConnectionPtr& activeConnection, CursorTypeEnum,
                     LockTypeEnum, long options)
{
    detail::RequireThreadInitialized();
    // An earlier asynchronous run must end before m_state is tested, or its outcome could still
    // change after the test.
    WaitForExecution();
    if (m_state.load() != adStateClosed)
        detail::RaiseAdoError(detail::kAdoErrObjectOpen,
                              QStringLiteral("Operation is not allowed when the object is open."),
                              kSource);
    // A closed state does not mean there is no statement: a result without rows leaves m_statement
    // and perhaps m_batch in place for NextRecordset. They are freed here before the members are
    // set anew.
    ReleaseStatement();
    if (!activeConnection || (activeConnection->State() & adStateOpen) == 0 ||
        !activeConnection->Core())
        detail::RaiseAdoError(detail::kAdoErrInvalidConnection,
                              QStringLiteral("The connection cannot be used to perform this "
                                             "operation. It is either closed or invalid in this "
                                             "context."),
                              kSource);
    m_connection = activeConnection;
    m_core = activeConnection->Core();
    m_source = source;
    m_recordsAffected = -1;
    // adOptionUnspecified is -1, which has every bit set, so -1 & adAsyncExecute would give 0x10
    // and look like a request for an asynchronous run. It has to be ruled out first.
    const bool async = options != adOptionUnspecified && (options & adAsyncExecute) != 0;
    {
        // Both flags are set before the thread exists, so a Cancel that arrives as soon as Open
        // returns is recorded even though there is no statement yet.
        std::lock_guard lock(m_asyncLock);
        m_statementPending = async;
        m_cancelPending = false;
    }
    if (async)
    {
        // Set before the thread starts: set afterwards, it could overwrite the final state of a
        // run that had already finished.
        m_state = adStateOpen | adStateExecuting;
        auto run = std::make_shared<AsyncRun>();
        // Held until m_async is set below. The new thread needs this lock to publish its
        // statement, or to release it after a failure, so it cannot reach ExecuteComplete before
        // m_async names its run.
        std::lock_guard lock(m_asyncLock);
        // Never joined: a program that ends while the recordset is kept by a
        // call given up in the driver has nothing left to join it, and its
        // end is told through the run instead. The run keeps the recordset
        // it executes for: whoever lets it go (the window's thread among
        // them) never waits for the driver in its destructor.
        std::thread(
            [this, self = weak_from_this().lock(), options, start = m_asyncThreadStart,
             run]() mutable
            {
                {
                    // Until this is stored, run->thread is the default id, which equals no running
                    // thread, so other threads that compare it go on to wait.
                    std::lock_guard guard(run->lock);
                    run->thread = std::this_thread::get_id();
                }
                if (start)
                    start();
                CompleteAsync(options);
                // The recordset may go once this is told: nothing of it is
                // touched after.
                {
                    std::lock_guard guard(run->lock);
                    run->done = true;
                    run->ended.notify_all();
                }
                // Its last reference may be this one: it closes here.
                const ThreadScope scope;
                self.reset();
            })
            .detach();
        m_async = std::move(run);
        m_asyncHeld = true;
        return;
    }
    Execute(source, options);
}

void Recordset::SetAsyncThreadStart(std::function<void()> start)
{
    m_asyncThreadStart = std::move(start);
}

// Body of the asynchronous run: executes the source, then fires ExecuteComplete on this same
// thread with the outcome. Failures are turned into an Error object for the event, because an
// exception that left the thread's function would end the program. The affected count stays -1 if
// the statement failed or returned rows.
void Recordset::CompleteAsync(long options)
{
    ThreadScope scope;
    ErrorPtr error;
    EventStatusEnum status = adStatusOK;
    try
    {
        Execute(m_source, options);
    }
    catch (const _com_error& failure)
    {
        status = adStatusErrorsOccurred;
        Error::Fields fields;
        fields.Number = failure.Error();
        fields.Description = failure.Description();
        fields.Source = failure.Source();
        error = std::make_shared<Error>(std::move(fields));
    }
    catch (...)
    {
        status = adStatusErrorsOccurred;
        Error::Fields fields;
        fields.Number = E_FAIL;
        fields.Description = QStringLiteral("Unspecified error");
        error = std::make_shared<Error>(std::move(fields));
    }
    const RecordsetPtr self = weak_from_this().lock();
    // The connection and count are copied before the event, so a handler that reopens this
    // recordset does not change what the event reports.
    const ConnectionPtr connection = m_connection;
    const LONG affected = static_cast<LONG>(m_recordsAffected);
    m_core->events.Fire(
        detail::EventHub::ExecuteComplete, status,
        [&](ConnectionEvents& sink, EventStatusEnum& eventStatus)
        { sink.ExecuteComplete(affected, error, eventStatus, nullptr, self, connection); });
}

// Prepares a new statement and runs the first statement of source on it. It leaves the recordset
// open on a rowset, or closed when the result has no rows; on failure it releases everything, sets
// the state to closed and passes the exception on to Open's caller or to CompleteAsync.
void Recordset::Execute(const QString& source, long)
{
    m_state = m_state.load() | adStateExecuting;
    try
    {
        m_core->errors->Clear();
        m_core->statementStart = 0;
        // The connection's lock is not held here: the driver may wait for
        // its own lock in the allocation.
        const std::shared_ptr<detail::DbcHandle> dbc = m_core->Dbc();
        const SQLHDBC hdbc = dbc ? dbc->Get() : SQL_NULL_HANDLE;
        detail::OdbcHandle handle = AllocateStatement(*m_core, dbc);
        if (!handle)
            detail::RaiseProviderError(
                *m_core->errors, E_FAIL, detail::ReadDiagnostics(SQL_HANDLE_DBC, hdbc),
                QStringLiteral("The driver could not allocate a statement."));
        const detail::DriverFetchTraits traits = detail::ReadDriverFetchTraits(hdbc);
        auto statement = std::make_shared<detail::Statement>(std::move(handle), traits, dbc);
        const detail::Statement::Use use(*statement);
        m_core->AddStatement(statement);
        {
            // Publishing the statement and taking over a pending cancel happen under one lock.
            // Cancel therefore sees either no statement and sets the flag read here, or the
            // statement itself; no cancel falls between the two.
            std::lock_guard lock(m_asyncLock);
            m_statement = statement;
            // A cancel that came before the statement existed: the
            // statement is never started (BeginExecution refuses it).
            if (std::exchange(m_cancelPending, false))
                statement->MarkCancelled();
            m_statementPending = false;
        }
        const SQLHSTMT stmt = statement->Handle();
        // A negative commandTimeout becomes 0, which in ODBC means no time limit. The return code
        // is not checked, so a driver that does not support the attribute still runs the
        // statement.
        SQLSetStmtAttr(stmt, SQL_ATTR_QUERY_TIMEOUT,
                       reinterpret_cast<SQLPOINTER>(
                           static_cast<SQLULEN>(std::max(0L, m_core->commandTimeout.load()))),
                       0);
        if (m_maxRecords > 0)
            SQLSetStmtAttr(stmt, SQL_ATTR_MAX_ROWS,
                           reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(m_maxRecords)), 0);
        if (traits.statementsOneByOne)
        {
            m_batch = std::make_unique<detail::PgBatch>(m_core, source);
            if (m_batch->Next())
            {
                RunBatchStatement();
                return;
            }
            // Nothing but white space and comments: the driver answers it.
            m_batch.reset();
        }
        else if (traits.sqliteStatementsOneByOne)
        {
            std::vector<detail::ListedStatement> statements;
            // Pieces without a statement are dropped. A piece whose statement begins at 5 and ends
            // at 13 is listed as start 5, length 8, so a lone one is sent as source.mid(5, 8).
            for (const detail::SqliteStatementPiece& piece : detail::SplitSqliteStatements(source))
                if (piece.HasStatement())
                    statements.push_back({piece.statement, piece.end - piece.statement});
            if (statements.size() > 1)
            {
                m_batch =
                    std::make_unique<detail::StatementListBatch>(source, std::move(statements));
                // Moves to the first statement; the answer needs no check because the list holds
                // at least two.
                m_batch->Next();
                RunBatchStatement();
                return;
            }
            // A lone statement goes without the comments around it: the
            // driver refuses one after the statement's ';'.
            if (statements.size() == 1)
            {
                m_core->statementStart = static_cast<long>(statements.front().start);
                RunStatement(source.mid(statements.front().start, statements.front().length));
                return;
            }
        }
        // Reached when the driver takes the whole text, and also when a text to be split turned
        // out to hold no statement.
        RunStatement(source);
    }
    catch (...)
    {
        // Also drops m_batch, so the statements after a failed one are not run.
        ReleaseStatement();
        m_state = adStateClosed;
        throw;
    }
}

// Sends one text on m_statement and attaches its first result. It checks the text before calling
// the driver, so a text that cannot be sent never runs in part. It needs m_statement to be set and
// releases nothing on failure: the callers' handlers do that, and RunBatchStatement relies on
// m_batch still being there.
void Recordset::RunStatement(const QString& text, bool counted)
{
    // A driver would run the text only up to the NUL: a statement cut
    // short may do something else entirely (a DELETE without its WHERE).
    if (detail::HoldsNul(text))
        detail::RaiseProviderError(
            *m_core->errors, detail::DB_E_ERRORSINCOMMAND, {},
            QStringLiteral("The statement holds a NUL character (U+0000), which would end it "
                           "early; remove it and run the statement again."));
    const detail::DriverText sent(text, m_statement->Traits().narrowCalls, counted);
    if (!sent.IsSendable())
        detail::RaiseProviderError(*m_core->errors, detail::DB_E_ERRORSINCOMMAND, {},
                                   detail::UnsendableText(QStringLiteral("statement")));
    // Refused when the statement was cancelled beforehand, including by a cancel that Execute
    // carried over from before the statement existed.
    if (!m_statement->BeginExecution())
        detail::RaiseStatementError(*m_core, *m_statement, detail::DB_E_CANCELED);
    const bool sqlite = m_statement->Traits().sqliteStatementsOneByOne;
    if (sqlite)
        detail::ReopenSqliteTransaction(*m_core, m_statement->Handle(), text);
    SQLRETURN rc = SQL_ERROR;
    {
        // The scope covers only the driver call and ends before diagnostics are read or the result
        // is attached.
        detail::ExecutionScope execution(*m_statement);
        rc = detail::ExecDirect(m_statement->Handle(), sent);
    }
    // Tested before the return code, so the connection is given up whether the call succeeded or
    // failed.
    if (detail::TakeUnansweredFileRequest())
        m_statement->GiveUpConnection();
    // SQL_NO_DATA is not a failure: ODBC returns it for an UPDATE or DELETE that matched no rows.
    // It reaches AttachResult as false and becomes a count of 0.
    if (!detail::Succeeded(rc) && rc != SQL_NO_DATA)
        detail::RaiseStatementError(*m_core, *m_statement, detail::DB_E_ERRORSINCOMMAND);
    if (sqlite)
        detail::NoteSqliteTransactionEnd(*m_core, text);
    if (rc == SQL_SUCCESS_WITH_INFO)
        detail::ReportStatementInfo(*m_core, *m_statement);
    AttachResult(rc != SQL_NO_DATA);
}

// Runs the statement m_batch currently stands on, so Next must have returned true before. The
// batch is told of either outcome; after a failure the exception goes on to Execute or
// NextRecordset, which releases the batch.
void Recordset::RunBatchStatement()
{
    m_core->statementStart = static_cast<long>(m_batch->Start());
    const QString text = m_batch->Prepare();
    try
    {
        RunStatement(text, m_batch->Counted());
    }
    catch (...)
    {
        m_batch->Failed();
        throw;
    }
    m_batch->Completed();
}

// Decides by the column count what the recordset becomes. A SELECT has columns, so it gets a
// cursor and fields and is open. An UPDATE of 3 rows has none, so m_recordsAffected becomes 3 and
// the state is closed, yet m_statement stays so that NextRecordset can go on. With mayHaveRows
// false the driver is not asked and the count is 0; if SQLRowCount fails, it stays -1.
void Recordset::AttachResult(bool mayHaveRows)
{
    const SQLHSTMT stmt = m_statement->Handle();
    SQLSMALLINT columns = 0;
    if (mayHaveRows && !detail::Succeeded(SQLNumResultCols(stmt, &columns)))
        detail::RaiseStatementError(*m_core, *m_statement, E_FAIL);
    m_recordsAffected = -1;
    if (columns > 0)
    {
        m_state = adStateOpen | adStateFetching;
        // The cursor comes before the fields, which are built on it. Should either throw, the
        // caller's handler resets the fetching state to closed.
        m_cursor = std::make_shared<detail::StatementCursor>(m_core, m_statement, m_maxRecords);
        m_fields = std::make_shared<ADODB::Fields>(m_cursor);
        m_state = adStateOpen;
        return;
    }
    SQLLEN count = -1;
    if (mayHaveRows && detail::Succeeded(SQLRowCount(stmt, &count)))
        m_recordsAffected = static_cast<long>(count);
    else if (!mayHaveRows)
        m_recordsAffected = 0;
    m_cursor.reset();
    m_fields.reset();
    m_state = adStateClosed;
}

// Blocks until the asynchronous run, if there is one, has ended, then forgets it. It waits on the
// run's own lock rather than m_asyncLock, which the executing thread needs to publish its
// statement and Cancel needs to reach it; waiting with m_asyncLock held would deadlock.
void Recordset::WaitForExecution() const
{
    if (!m_asyncHeld.load())
        return;
    std::shared_ptr<AsyncRun> run;
    {
        std::lock_guard lock(m_asyncLock);
        run = m_async;
    }
    if (!run)
        return;
    {
        std::unique_lock guard(run->lock);
        // The execution's own thread (its ExecuteComplete) does not wait for
        // itself.
        if (run->thread == std::this_thread::get_id())
            return;
        run->ended.wait(guard, [&run] { return run->done; });
    }
    std::lock_guard lock(m_asyncLock);
    // m_async may have changed while no lock was held, for instance through another waiter and a
    // new Open, so only the run that was waited for is cleared.
    if (m_async == run)
    {
        m_async.reset();
        m_asyncHeld = false;
    }
}

void Recordset::RequireOpen() const
{
    WaitForExecution();
    if ((m_state.load() & adStateOpen) == 0 || !m_cursor)
        RaiseClosed();
}

// Drops the cursor, fields, batch and statement but leaves m_state alone, so callers that close
// the recordset set it themselves.
void Recordset::ReleaseStatement()
{
    // Callers may still hold the Fields object, and with it the cursor, so the cursor is detached
    // before the statement is freed. The cast gives null for a rowset held in memory or for no
    // cursor at all.
    if (auto* cursor = dynamic_cast<detail::StatementCursor*>(m_cursor.get()))
        cursor->Detach();
    m_cursor.reset();
    m_fields.reset();
    m_batch.reset();
    std::shared_ptr<detail::Statement> statement;
    {
        std::lock_guard lock(m_asyncLock);
        // Moved out under the lock, so a later Cancel finds no statement, while one that already
        // copied the pointer keeps the object alive. Free then runs without the lock.
        statement = std::move(m_statement);
    }
    if (statement)
        statement->Free();
}

// Ends any run and releases the result; calling it again does no harm. A handler of
// ExecuteComplete may call it on the executing thread: the run is then let go first, so the wait
// below returns at once and the recordset can be opened again.
void Recordset::Close()
{
    {
        std::lock_guard lock(m_asyncLock);
        if (const std::shared_ptr<AsyncRun> run = m_async)
        {
            bool own = false;
            {
                // Taken inside m_asyncLock. WaitForExecution leaves the run's lock before it takes
                // m_asyncLock, and that order must stay so or the two could deadlock.
                std::lock_guard guard(run->lock);
                own = run->thread == std::this_thread::get_id();
            }
            if (own)
            {
                m_async.reset();
                m_asyncHeld = false;
            }
        }
    }
    WaitForExecution();
    ReleaseStatement();
    m_state = adStateClosed;
}

// Does not call WaitForExecution, which would wait for the very run to be stopped. The pointer is
// copied under the lock and the driver called outside it, so a slow cancel does not block other
// users of m_asyncLock. With no statement and none pending it does nothing.
void Recordset::Cancel()
{
    std::shared_ptr<detail::Statement> statement;
    {
        std::lock_guard lock(m_asyncLock);
        statement = m_statement;
        if (!statement && m_statementPending)
            m_cancelPending = true;
    }
    if (statement)
        statement->Cancel();
}

long Recordset::State() const
{
    // Read without waiting, so a caller can poll an asynchronous run.
    return m_state.load();
}

// Steps to the next result and returns this same object, not a new one. Take an UPDATE of 3 rows
// and then a SELECT, run one by one: Open leaves the recordset closed after the UPDATE; the first
// call gets SQL_NO_DATA, moves m_batch on, runs the SELECT and returns the recordset open; the
// second finds neither results nor statements, closes it and returns null.
RecordsetPtr Recordset::NextRecordset(_variant_t* recordsAffected)
{
    WaitForExecution();
    // Set first, so a null return or an exception leaves -1 and not a stale count.
    if (recordsAffected)
        *recordsAffected = _variant_t(static_cast<LONG>(-1));
    if (!m_statement)
    {
        if (m_state.load() == adStateClosed && !m_cursor)
            return nullptr;
        // A rowset (a schema rowset, a saved recordset) is one result and
        // the last: it is closed and no further recordset follows.
        if ((m_state.load() & adStateOpen) != 0 && m_cursor)
        {
            Close();
            return nullptr;
        }
        RaiseClosed();
    }
    // The old cursor reads from the statement that is about to move on, so it is detached even if
    // a caller still holds its fields.
    if (auto* cursor = dynamic_cast<detail::StatementCursor*>(m_cursor.get()))
        cursor->Detach();
    m_cursor.reset();
    m_fields.reset();
    m_core->errors->Clear();
    const std::shared_ptr<detail::Statement> statement = m_statement;
    SQLRETURN rc = SQL_ERROR;
    {
        const detail::Statement::Use use(*statement);
        // A cancelled statement has no more results: it is not asked, as a
        // driver may keep its own lock after the cancel.
        if (!statement->BeginExecution())
        {
            ReleaseStatement();
            m_state = adStateClosed;
            detail::RaiseCancelled(*m_core);
        }
        const detail::ExecutionScope execution(*statement);
        rc = SQLMoreResults(statement->Handle());
    }
    if (detail::TakeUnansweredFileRequest())
        statement->GiveUpConnection();
    if (rc == SQL_NO_DATA && m_batch)
    {
        // The statement's results are closed before the next is lexed: the
        // lexing follows what the statement did to the session.
        SQLFreeStmt(m_statement->Handle(), SQL_CLOSE);
        // Once the batch is used up it is dropped, which makes the next test treat SQL_NO_DATA as
        // the end of everything.
        if (!m_batch->Next())
            m_batch.reset();
    }
    if (rc == SQL_NO_DATA && !m_batch)
    {
        ReleaseStatement();
        m_state = adStateClosed;
        return nullptr;
    }
    try
    {
        // SQL_NO_DATA here means m_batch stands on a further statement, since the case without one
        // has returned above.
        if (rc == SQL_NO_DATA)
        {
            // The next statement of a text run one statement at a time; a
            // cancel ends the text here.
            if (m_statement->Cancelled())
                detail::RaiseStatementError(*m_core, *m_statement, detail::DB_E_CANCELED);
            RunBatchStatement();
        }
        else
        {
            if (!detail::Succeeded(rc))
                detail::RaiseStatementError(*m_core, *m_statement, detail::DB_E_ERRORSINCOMMAND);
            if (rc == SQL_SUCCESS_WITH_INFO)
                detail::ReportStatementInfo(*m_core, *m_statement);
            AttachResult(true);
        }
    }
    catch (...)
    {
        // A failed result ends the whole sequence: the statement and the rest of the batch go, and
        // a further call returns null.
        ReleaseStatement();
        m_state = adStateClosed;
        throw;
    }
    if (recordsAffected)
        *recordsAffected = _variant_t(static_cast<LONG>(m_recordsAffected));
    return shared_from_this();
}

bool Recordset::BOF() const
{
    RequireOpen();
    // The recordset is read forward only and starts on its first row, so it can be at the
    // beginning only when there were no rows.
    return m_cursor->WasEmpty();
}

bool Recordset::EndOfFile() const
{
    RequireOpen();
    return m_cursor->AtEnd();
}

void Recordset::MoveNext()
{
    RequireOpen();
    m_cursor->MoveNext();
}

FieldsPtr Recordset::Fields() const
{
    RequireOpen();
    return m_fields;
}

_variant_t Recordset::Collect(const _variant_t& index) const
{
    // Fields raises if the recordset is closed, after waiting for an asynchronous run, so no check
    // is needed here.
    return Fields()->Item(index)->Value();
}

PropertiesPtr Recordset::Properties() const
{
    // Builds a new collection on each call from the current row limit, and works on a closed
    // recordset too.
    return std::make_shared<ADODB::Properties>(detail::MakeRecordsetProperties(m_maxRecords));
}

ConnectionPtr Recordset::ActiveConnection() const
{
    // Close does not clear this, so a closed recordset still names the connection it last used.
    return m_connection;
}

QString Recordset::Source() const
{
    return m_source;
}

void Recordset::PutMaxRecords(long maxRecords)
{
    // An asynchronous run has adStateOpen set from its start, so the limit cannot change under it.
    if ((m_state.load() & adStateOpen) != 0)
        detail::RaiseAdoError(detail::kAdoErrObjectOpen,
                              QStringLiteral("Operation is not allowed when the object is open."),
                              kSource);
    m_maxRecords = maxRecords;
}

void Recordset::PutCacheSize(long cacheSize)
{
    if (cacheSize < 1)
        detail::RaiseAdoError(detail::kAdoErrInvalidArgument,
                              QStringLiteral("Arguments are of the wrong type, are out of "
                                             "acceptable range, or are in conflict with one "
                                             "another."),
                              kSource);
    m_cacheSize = cacheSize;
}

// Replaces whatever the recordset held with rows in memory. There is no statement, so
// NextRecordset closes the recordset and returns null before it reaches m_core, which is null when
// no connection is given.
void Recordset::OpenRowset(const ConnectionPtr& connection, detail::RowsetData data)
{
    Close();
    m_connection = connection;
    m_core = connection ? connection->Core() : nullptr;
    m_cursor = detail::MakeRowsetCursor(std::move(data));
    m_fields = std::make_shared<ADODB::Fields>(m_cursor);
    m_state = adStateOpen;
}

} // namespace ADODB
