/*
 * Turns driver diagnostics into the connection's Errors and exceptions, delivers events, tracks
 * running statements and keeps a held SQLite transaction open. Diagnostic records are first stored
 * in Errors, and only then is an exception thrown. Event sinks and statements are copied out under
 * a lock and called after it is released, so a callback can re-enter the same object. The SQLite
 * functions surround a statement: reopen before it runs, note afterwards whether it ended the
 * transaction, and reopen once more before the transaction itself ends.
 */
#include "platform/ado/detail/OdbcConnection.h"

#include "platform/ado/detail/FetchStatement.h"
#include "platform/ado/detail/SqliteStatementSplitter.h"
#include "platform/com/ComError.h"

#include "platform/ado/Connection.h"
#include "platform/ado/DriverLocale.h"

#include <algorithm>
#include <mutex>

namespace ADODB
{
namespace
{
// Counts nested calls: after two initialisations and one uninitialisation it is 1, and the thread
// still counts as initialised.
thread_local int t_initializeCount = 0;
thread_local std::function<bool()> t_stopped;
} // namespace

// Checks nest: the new one hides the previous, which the destructor puts back. Objects must
// therefore be destroyed on the thread that made them, in reverse order.
ThreadStopCheck::ThreadStopCheck(std::function<bool()> stopped) : m_previous(std::move(t_stopped))
{
    t_stopped = std::move(stopped);
}

ThreadStopCheck::~ThreadStopCheck()
{
    t_stopped = std::move(m_previous);
}

void InitializeThread()
{
    // A host without our application object still gets a UTF-8 character
    // set before its first driver call.
    static std::once_flag once;
    std::call_once(once, [] { EnsureDriverLocale(); });
    ++t_initializeCount;
}

void UninitializeThread()
{
    // A surplus call is ignored; at -1, the next InitializeThread would reach only 0 and the
    // thread would still count as uninitialised.
    if (t_initializeCount > 0)
        --t_initializeCount;
}

bool IsThreadInitialized()
{
    return t_initializeCount > 0;
}

} // namespace ADODB

namespace ADODB::detail
{

bool ThreadStopped()
{
    // Calling an empty std::function throws, so a thread without a check answers false here.
    return t_stopped && t_stopped();
}

QString ProviderSource()
{
    return QStringLiteral("Microsoft OLE DB Provider for ODBC Drivers");
}

void SetErrors(Errors& errors, HRESULT hr, const std::vector<DiagnosticRecord>& records)
{
    errors.Clear();
    for (const DiagnosticRecord& record : records)
    {
        // State 01004 gives Number 0, while 42000 gives hr; every failing record of one call gets
        // the same hr.
        Error::Fields fields;
        // Warnings (class 01) carry no failure code.
        fields.Number = record.sqlState.startsWith(u"01") ? 0 : hr;
        fields.Description = record.message;
        fields.Source = ProviderSource();
        fields.SQLState = record.sqlState;
        fields.NativeError = record.nativeError;
        errors.Append(std::make_shared<Error>(std::move(fields)));
    }
}

void RaiseProviderError(Errors& errors, HRESULT hr, const std::vector<DiagnosticRecord>& records,
                        const QString& fallback)
{
    // Errors is filled before the throw, so whoever catches the exception finds all the records
    // there, warnings included.
    SetErrors(errors, hr, records);
    QString description = fallback;
    for (const DiagnosticRecord& record : records)
        if (!record.sqlState.startsWith(u"01"))
        {
            // With records 01000 and then 42S02, the second one's message is used; with warnings
            // alone the fallback stays.
            description = record.message;
            break;
        }
    _com_raise_error(hr, std::make_shared<IErrorInfo>(description, ProviderSource()));
}

void RaiseAdoError(int number, const QString& description, const QString& source)
{
    // For example, 3021 (0xBCD) becomes 0x800A0BCD.
    _com_raise_error(MAKE_HRESULT(SEVERITY_ERROR, FACILITY_CONTROL, number),
                     std::make_shared<IErrorInfo>(description, source));
}

void RequireThreadInitialized()
{
    if (!IsThreadInitialized())
        _com_raise_error(
            CO_E_NOTINITIALIZED,
            std::make_shared<IErrorInfo>(QStringLiteral("CoInitialize has not been called."),
                                         QStringLiteral("ADODB")));
}

DWORD EventHub::Advise(ConnectionEventsPtr sink)
{
    std::lock_guard lock(m_lock);
    Entry entry;
    entry.cookie = m_nextCookie++;
    entry.sink = std::move(sink);
    m_entries.push_back(std::move(entry));
    return m_entries.back().cookie;
}

void EventHub::Unadvise(DWORD cookie)
{
    std::lock_guard lock(m_lock);
    // An unknown cookie removes nothing. A Fire already under way works on its own copy and may
    // still call the removed sink.
    std::erase_if(m_entries, [cookie](const Entry& e) { return e.cookie == cookie; });
}

bool EventHub::Empty() const
{
    std::lock_guard lock(m_lock);
    return m_entries.empty();
}

void EventHub::Fire(Event event, EventStatusEnum initialStatus,
                    const std::function<void(ConnectionEvents&, EventStatusEnum&)>& fire)
{
    std::vector<std::pair<DWORD, ConnectionEventsPtr>> sinks;
    {
        std::lock_guard lock(m_lock);
        for (const Entry& entry : m_entries)
            if ((entry.unwanted & (1u << event)) == 0)
                sinks.emplace_back(entry.cookie, entry.sink);
    }
    for (const auto& [cookie, sink] : sinks)
    {
        // Each sink starts from the initial status, so one sink's answer does not reach the next.
        // Fire returns nothing: a caller that needs the answers must collect them inside its
        // callback.
        EventStatusEnum status = initialStatus;
        try
        {
            fire(*sink, status);
        }
        catch (...)
        {
            // A sink's failure must not break the operation that raised the event.
        }
        if (status == adStatusUnwantedEvent)
        {
            std::lock_guard lock(m_lock);
            // Looked up again by cookie, because the sink may have been unadvised, or others
            // added, while the lock was free.
            for (Entry& entry : m_entries)
                if (entry.cookie == cookie)
                    entry.unwanted |= 1u << event;
        }
    }
}

ConnectionCore::ConnectionCore() : errors(std::make_shared<Errors>()) {}

void ConnectionCore::AddStatement(const std::shared_ptr<Statement>& statement)
{
    schemaCarryOver.Clear();
    std::lock_guard lock(m_statementsLock);
    // Dropping expired entries on each add keeps the list from growing over a long-lived
    // connection.
    std::erase_if(m_statements, [](const std::weak_ptr<Statement>& s) { return s.expired(); });
    m_statements.push_back(statement);
}

std::shared_ptr<DbcHandle> ConnectionCore::Dbc()
{
    // Stays null for a closed connection, which is returned without an error, so callers must test
    // for it.
    std::shared_ptr<DbcHandle> share;
    {
        std::lock_guard guard(lock);
        share = dbc.Share();
    }
    if (share && share->GivenUp())
        RaiseGivenUp(*errors);
    return share;
}

void RaiseGivenUp(Errors& errors)
{
    const QString text =
        QStringLiteral("The connection was given up: its database driver did not return from a "
                       "call within the connection's time-out. Reconnect to go on.");
    SetErrors(errors, E_FAIL, {{QStringLiteral("HYT00"), 0, text}});
    _com_raise_error(E_FAIL, std::make_shared<IErrorInfo>(text, ProviderSource()));
}

void ConnectionCore::CancelStatements()
{
    // Strong pointers keep each statement alive through its Cancel, even if its last owner lets go
    // meanwhile.
    std::vector<std::shared_ptr<Statement>> live;
    {
        std::lock_guard lock(m_statementsLock);
        for (const std::weak_ptr<Statement>& weak : m_statements)
            if (auto statement = weak.lock())
                live.push_back(std::move(statement));
    }
    for (const auto& statement : live)
        statement->Cancel();
}

void ConnectionCore::FreeStatements()
{
    std::vector<std::shared_ptr<Statement>> live;
    {
        std::lock_guard lock(m_statementsLock);
        for (const std::weak_ptr<Statement>& weak : m_statements)
            if (auto statement = weak.lock())
                live.push_back(std::move(statement));
        // Cleared under the same lock as the copy, so a statement added later stays listed for the
        // next call.
        m_statements.clear();
    }
    for (const auto& statement : live)
        statement->Free();
}

void ConnectionCore::ReportInfo(const std::vector<DiagnosticRecord>& records)
{
    // No records leaves Errors as it was, since SetErrors would empty it.
    if (records.empty())
        return;
    SetErrors(*errors, S_OK, records);
    if (events.Empty())
        return;
    // One event for the call, as a sink reads all of its records from
    // Errors: an event per record would have each of them read again.
    const ConnectionPtr connection = Owner();
    const DiagnosticRecord& first = records.front();
    Error::Fields fields;
    fields.Description = first.message;
    fields.Source = ProviderSource();
    fields.SQLState = first.sqlState;
    fields.NativeError = first.nativeError;
    const ErrorPtr error = std::make_shared<Error>(std::move(fields));
    events.Fire(EventHub::InfoMessage, adStatusOK,
                [&](ConnectionEvents& sink, EventStatusEnum& status)
                { sink.InfoMessage(error, status, connection); });
}

namespace
{
// Opens the transaction on stmt; the driver believes it never closed, so
// it adds no BEGIN of its own and its COMMIT or ROLLBACK ends this one.
void BeginOnStatement(SQLHSTMT stmt)
{
    SQLExecDirectW(stmt, ToSqlWChar(QStringLiteral("BEGIN")), SQL_NTS);
    // Closes any cursor but keeps the handle, which the user's statement runs on next.
    SQLFreeStmt(stmt, SQL_CLOSE);
}
} // namespace

void ReopenSqliteTransaction(ConnectionCore& core, SQLHSTMT stmt, const QString& statement)
{
    {
        std::lock_guard guard(core.lock);
        if (!core.sqliteTransactionEndedByStatement)
            return;
        // Cleared before the BEGIN is sent, so it is sent once per ended transaction. At level 1,
        // COMMIT followed by two INSERTs gives one BEGIN, before the first INSERT.
        core.sqliteTransactionEndedByStatement = false;
        if (core.transactionLevel == 0)
            return;
    }
    // A BEGIN of the user's opens it as the user wrote it.
    if (SqliteTransactionWordOf(statement) != SqliteTransactionWord::Begins)
        BeginOnStatement(stmt);
}

void NoteSqliteTransactionEnd(ConnectionCore& core, const QString& statement)
{
    if (SqliteTransactionWordOf(statement) != SqliteTransactionWord::Ends)
        return;
    std::lock_guard guard(core.lock);
    // At level 0 no transaction is held open, so there is nothing to reopen.
    core.sqliteTransactionEndedByStatement = core.transactionLevel > 0;
}

void ReopenSqliteTransactionLocked(ConnectionCore& core)
{
    // The caller already holds core.lock, which is not recursive, so this must not lock it or call
    // ReopenSqliteTransaction.
    if (!core.sqliteTransactionEndedByStatement)
        return;
    core.sqliteTransactionEndedByStatement = false;
    if (core.transactionLevel == 0 || !core.dbc)
        return;
    OdbcHandle stmt = AllocateHandle(SQL_HANDLE_STMT, core.dbc.Get());
    if (stmt)
        BeginOnStatement(stmt.Get());
}

} // namespace ADODB::detail
