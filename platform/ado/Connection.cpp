#include "platform/ado/Connection.h"

#include "platform/ado/ConnectPrompts.h"
#include "platform/ado/ConnectionString.h"
#include "platform/ado/DriverCall.h"
#include "platform/ado/SchemaRowsets.h"
#include "platform/ado/detail/DataLinkOdbc.h"
#include "platform/ado/detail/DriverConnect.h"
#include "platform/ado/detail/DriverPromptFields.h"
#include "platform/ado/detail/FetchStatement.h"
#include "platform/ado/detail/OdbcIni.h"
#include "platform/ado/detail/OdbcProperties.h"
#include "platform/ado/detail/PgClientEncoding.h"
#include "platform/com/ComError.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>

namespace ADODB
{
namespace
{

const QString kSource = QStringLiteral("ADODB.Connection");
constexpr HRESULT XACT_E_NOTRANSACTION = static_cast<HRESULT>(0x8004D00Eu);

[[noreturn]] void RaiseClosed()
{
    detail::RaiseAdoError(detail::kAdoErrObjectClosed,
                          QStringLiteral("Operation is not allowed when the object is closed."),
                          kSource);
}

[[noreturn]] void RaiseCanceled(Errors& errors)
{
    detail::SetErrors(errors, detail::DB_E_CANCELED,
                      {{QStringLiteral("HY008"), 0, QStringLiteral("Operation was canceled.")}});
    _com_raise_error(detail::DB_E_CANCELED,
                     std::make_shared<IErrorInfo>(QStringLiteral("Operation was canceled."),
                                                  detail::ProviderSource()));
}

[[noreturn]] void RaiseLoginTimedOut(Errors& errors, long seconds)
{
    const QString text = QStringLiteral("The login time-out of %1 seconds expired before the "
                                        "server completed the login.")
                             .arg(seconds);
    detail::SetErrors(errors, E_FAIL, {{QStringLiteral("HYT00"), 0, text}});
    _com_raise_error(E_FAIL, std::make_shared<IErrorInfo>(text, detail::ProviderSource()));
}

// The ODBC string with one key set (added when missing, removed when value
// is empty).
QString WithOdbcKey(const QString& odbc, const QString& key, const QString& value)
{
    std::vector<ConnectionStringItem> items;
    QString error;
    if (!ParseOdbcConnectString(odbc, items, error))
        items.clear();
    std::erase_if(items, [&](const ConnectionStringItem& item)
                  { return item.key.compare(key, Qt::CaseInsensitive) == 0; });
    if (!value.isEmpty())
        items.push_back({key, value});
    return ComposeOdbcConnectString(items);
}

// The driver of a data source, as the driver manager lists it, or empty.
QString DataSourceDriver(const QString& dsn)
{
    std::vector<detail::DataSourceEntry> sources;
    QString error;
    if (detail::ListDataSources(sources, error))
        for (const detail::DataSourceEntry& source : sources)
            if (source.name.compare(dsn, Qt::CaseInsensitive) == 0)
                return source.driver;
    return {};
}

// psqlODBC reads a whole result into memory when the statement executes
// unless told to read through a cursor, a block of rows at a time. The keys
// that tell it are added to what the driver hears only, so that the strings
// the user sees and stores stay as given. A key the user set, in the string
// or in the data source it names, under either of the names psqlODBC reads
// it by, is the user's choice and is neither added nor taken out.
const QString kDeclareFetchKey = QStringLiteral("UseDeclareFetch");
const QString kFetchKey = QStringLiteral("Fetch");
const QStringList kDeclareFetchNames = {kDeclareFetchKey, QStringLiteral("B6")};
const QStringList kFetchNames = {kFetchKey, QStringLiteral("A7")};
constexpr int kDeclareFetchRows = 1000;

// psqlODBC's default runs each statement inside a transaction block behind
// a savepoint of its own and rolls back to it on error: statements such as
// SET TRANSACTION then fail, and after an error the block goes on where
// psql's would stay aborted until the user ends it. "7.4-0" sends the
// user's statements alone and rolls nothing back, as psql does (what it
// leaves of the driver's own cursor transaction is ended in PgSession.cpp).
const QString kProtocolKey = QStringLiteral("Protocol");
const QStringList kProtocolNames = {kProtocolKey, QStringLiteral("A1")};
const QString kProtocolWithoutRollback = QStringLiteral("7.4-0");

bool IsPsqlOdbc(const QString& dsn, const QString& driver)
{
    const QString name = dsn.isEmpty() ? driver : DataSourceDriver(dsn);
    return !name.isEmpty() && detail::DriverLibraryName(name).startsWith(u"psqlodbc");
}

// Whether the connect string, or the data source it names, sets a key by
// one of the names.
bool NamesOdbcKey(const QString& odbc, const QString& dsn, const QStringList& names)
{
    std::vector<ConnectionStringItem> items;
    QString error;
    if (ParseOdbcConnectString(odbc, items, error) &&
        std::any_of(items.begin(), items.end(),
                    [&](const ConnectionStringItem& item)
                    { return names.contains(item.key.trimmed(), Qt::CaseInsensitive); }))
        return true;
    if (dsn.isEmpty())
        return false;
    const std::map<QString, QString> attributes = detail::ReadDataSourceAttributes(dsn);
    return std::any_of(names.begin(), names.end(),
                       [&](const QString& name) { return attributes.count(name.toLower()) != 0; });
}

// psqlODBC runs its ConnSettings (abbreviated A6) at connect, from the
// string or the data source: one that moves the client encoding off UTF-8
// is refused before the connect (PgClientEncoding.h).
void RefuseClientEncodingSettings(const QString& odbc, const OdbcConnectRequest& request,
                                  Errors& errors)
{
    if (!IsPsqlOdbc(request.dsn, request.driver))
        return;
    const QStringList names{QStringLiteral("ConnSettings"), QStringLiteral("A6")};
    std::vector<ConnectionStringItem> items;
    QString error;
    if (ParseOdbcConnectString(odbc, items, error))
        for (const ConnectionStringItem& item : items)
            if (names.contains(item.key.trimmed(), Qt::CaseInsensitive))
                if (const auto encoding = detail::ClientEncodingChangeIn(item.value))
                    detail::RaiseProviderError(
                        errors, E_FAIL, {},
                        detail::ClientEncodingRefusal(
                            *encoding, QStringLiteral("The connection's %1").arg(item.key)));
    if (request.dsn.isEmpty())
        return;
    const std::map<QString, QString> attributes = detail::ReadDataSourceAttributes(request.dsn);
    for (const QString& name : names)
        if (const auto found = attributes.find(name.toLower()); found != attributes.end())
            if (const auto encoding = detail::ClientEncodingChangeIn(found->second))
                detail::RaiseProviderError(
                    errors, E_FAIL, {},
                    detail::ClientEncodingRefusal(
                        *encoding,
                        QStringLiteral("The data source %1's %2").arg(request.dsn, name)));
}

bool HasState(const std::vector<detail::DiagnosticRecord>& records, const char* state)
{
    for (const auto& record : records)
        if (record.sqlState == QLatin1String(state))
            return true;
    return false;
}

// What opening asks the user, each answer written into the request and the
// ODBC string the next attempt connects with.
struct OpenPrompts
{
    OdbcConnectRequest& request;
    QString& odbc;
    Errors& errors;

    void AskSource()
    {
        QString dsn = request.dsn;
        if (!AskForDataSource(dsn))
            RaiseCanceled(errors);
        request.dsn = dsn;
        odbc = WithOdbcKey(WithOdbcKey(odbc, QStringLiteral("DRIVER"), {}), QStringLiteral("DSN"),
                           dsn);
    }

    void AskCredentials()
    {
        QString user = request.user;
        QString pwd = request.password;
        if (!AskForCredentials(request.dsn.isEmpty() ? request.driver : request.dsn, user, pwd))
            RaiseCanceled(errors);
        request.user = user;
        request.password = pwd;
        odbc =
            WithOdbcKey(WithOdbcKey(odbc, QStringLiteral("UID"), user), QStringLiteral("PWD"), pwd);
    }

    // Asked to prompt, the driver shows what it needs to connect, filled from
    // the string and the data source, as a driver's own prompt does.
    void AskDriverAttributes(const QString& driver)
    {
        QString edited = odbc;
        if (!AskForDriverConnect(request.dsn, driver, edited))
            RaiseCanceled(errors);
        odbc = edited;
        std::vector<ConnectionStringItem> items;
        QString parseError;
        request.user.clear();
        request.password.clear();
        if (ParseOdbcConnectString(odbc, items, parseError))
            for (const ConnectionStringItem& item : items)
            {
                if (item.key.compare(QStringLiteral("UID"), Qt::CaseInsensitive) == 0)
                    request.user = item.value;
                else if (item.key.compare(QStringLiteral("PWD"), Qt::CaseInsensitive) == 0)
                    request.password = item.value;
            }
    }
};

// The keys a psqlODBC connection gets unless the user's string or data
// source sets them; they are taken out of the completed string again so it
// shows only what the user gave.
struct PsqlOdbcKeys
{
    bool declareFetch = false;
    bool fetch = false;
    bool protocol = false;

    static PsqlOdbcKeys MissingFrom(const QString& odbc, const OdbcConnectRequest& request)
    {
        PsqlOdbcKeys keys;
        if (!IsPsqlOdbc(request.dsn, request.driver))
            return keys;
        keys.declareFetch = !NamesOdbcKey(odbc, request.dsn, kDeclareFetchNames);
        keys.fetch = keys.declareFetch && !NamesOdbcKey(odbc, request.dsn, kFetchNames);
        keys.protocol = !NamesOdbcKey(odbc, request.dsn, kProtocolNames);
        return keys;
    }

    QString AddTo(QString odbc) const
    {
        if (declareFetch)
            odbc = WithOdbcKey(odbc, kDeclareFetchKey, QStringLiteral("1"));
        if (fetch)
            odbc = WithOdbcKey(odbc, kFetchKey, QString::number(kDeclareFetchRows));
        if (protocol)
            odbc = WithOdbcKey(odbc, kProtocolKey, kProtocolWithoutRollback);
        return odbc;
    }

    QString StripFrom(QString odbc) const
    {
        if (declareFetch)
            odbc = WithOdbcKey(odbc, kDeclareFetchKey, {});
        if (fetch)
            odbc = WithOdbcKey(odbc, kFetchKey, {});
        if (protocol)
            odbc = WithOdbcKey(odbc, kProtocolKey, {});
        return odbc;
    }
};

// One SQLDriverConnect without a prompt; the caller decides what a failure
// means from the answer's records. A cancel while the driver waits ends
// the wait at once and raises "Operation was canceled.".
detail::DriverConnectAnswer ConnectDriver(const QString& driverString, long timeout, Errors& errors,
                                          const std::atomic<bool>& canceled,
                                          std::function<void(SQLHDBC)> settle)
{
    // The string goes to the driver as UTF-8: text it cannot carry would
    // name another database (SQLite makes a new file of that name).
    if (const std::optional<QString> key = FindUnsendableConnectionKey(driverString))
        detail::RaiseProviderError(errors, E_FAIL, {}, UnsendableConnectionText(*key));
    detail::OdbcHandle dbc = detail::AllocateConnectionHandle(driverString);
    if (!dbc)
        detail::RaiseProviderError(errors, E_FAIL, {},
                                   QStringLiteral("The ODBC driver manager is not available."));
    // Drivers apply the login time-out to the TCP connect alone: a server
    // that accepts and then says nothing would hold the login for ever. The
    // wait ends at the time-out, whatever the driver does meanwhile.
    using Clock = std::chrono::steady_clock;
    const bool bounded = timeout > 0;
    const Clock::time_point deadline =
        bounded ? Clock::now() + std::chrono::seconds(timeout) : Clock::time_point::max();
    bool timedOut = false;
    const DriverWaitNote note("the server's answer to the login");
    std::optional<detail::DriverConnectAnswer> answer = detail::DriverConnectOffThread(
        std::move(dbc), driverString.toUtf8(),
        [&]
        {
            if (canceled.load())
                return true;
            timedOut = bounded && Clock::now() >= deadline;
            return timedOut;
        },
        std::move(settle), timeout);
    if (!answer && timedOut && !canceled.load())
        RaiseLoginTimedOut(errors, timeout);
    if (!answer)
        RaiseCanceled(errors);
    // The driver's client library may end the login itself a moment before
    // the bound with a connection failure of its own. That is the same
    // time-out, said the same way, and not to be tried again.
    if (detail::DriverEndedLoginAtTimeOut(answer->rc, answer->records, timeout, deadline,
                                          Clock::now()))
        RaiseLoginTimedOut(errors, timeout);
    return std::move(*answer);
}

// The connections whose Open is under way, for CancelOpeningConnections.
std::mutex& OpeningLock()
{
    static std::mutex lock;
    return lock;
}

std::vector<std::weak_ptr<detail::ConnectionCore>>& Opening()
{
    static std::vector<std::weak_ptr<detail::ConnectionCore>> opening;
    return opening;
}

// Lists the connection as opening for the life of the object.
class OpeningScope
{
public:
    explicit OpeningScope(const std::shared_ptr<detail::ConnectionCore>& core) : m_core(core)
    {
        std::lock_guard guard(OpeningLock());
        Opening().push_back(core);
    }
    ~OpeningScope()
    {
        std::lock_guard guard(OpeningLock());
        std::erase_if(Opening(),
                      [this](const std::weak_ptr<detail::ConnectionCore>& entry)
                      {
                          const auto core = entry.lock();
                          return !core || core == m_core;
                      });
    }
    OpeningScope(const OpeningScope&) = delete;
    OpeningScope& operator=(const OpeningScope&) = delete;

private:
    std::shared_ptr<detail::ConnectionCore> m_core;
};

// What a connection reads of its driver as soon as it is connected, read on
// the connect's thread within the login time-out.
struct SettledConnect
{
    detail::PgSessionState pg;
    std::vector<PropertyPtr> info;
};

void KeepOpened(detail::ConnectionCore& core, detail::OdbcHandle dbc,
                const OdbcConnectRequest& request, const QString& completed, long timeout,
                detail::PgSessionState pg)
{
    detail::SharedDbc shared(std::move(dbc));
    // The deadline of the calls the layer makes on its own after a cancel.
    shared.Share()->SetFollowUpBound(OwnCallBoundMilliseconds(timeout));
    std::lock_guard lock(core.lock);
    core.dbc = std::move(shared);
    core.connectionString = BuildCompletedConnectionString(request, completed);
    core.extendedProperties =
        request.persistSecurityInfo ? completed : WithOdbcKey(completed, QStringLiteral("PWD"), {});
    core.dataSource = request.dsn;
    core.userId = request.user;
    core.password = request.password;
    core.initialCatalog = request.initialCatalog;
    core.persistSecurityInfo = request.persistSecurityInfo;
    core.transactionLevel = 0;
    core.pg = std::move(pg);
}

SQLULEN OdbcIsolation(long level)
{
    switch (level)
    {
    case adXactReadUncommitted:
        return SQL_TXN_READ_UNCOMMITTED;
    case adXactRepeatableRead:
        return SQL_TXN_REPEATABLE_READ;
    case adXactSerializable:
        return SQL_TXN_SERIALIZABLE;
    case adXactReadCommitted:
        return SQL_TXN_READ_COMMITTED;
    default:
        return 0;
    }
}

void SetTransactionMode(Errors& errors, SQLHDBC dbc, bool autoCommit, const char* what)
{
    const SQLRETURN rc = SQLSetConnectAttrW(
        dbc, SQL_ATTR_AUTOCOMMIT,
        reinterpret_cast<SQLPOINTER>(autoCommit ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF), 0);
    if (!detail::Succeeded(rc))
        detail::RaiseProviderError(errors, E_FAIL, detail::ReadDiagnostics(SQL_HANDLE_DBC, dbc),
                                   QString::fromLatin1(what));
}

void EndTransaction(detail::ConnectionCore& core, Errors& errors, SQLSMALLINT completion,
                    const char* failure)
{
    std::lock_guard transaction(core.transactionLock);
    std::shared_ptr<detail::DbcHandle> share;
    {
        std::lock_guard lock(core.lock);
        if (!core.dbc)
            RaiseClosed();
        errors.Clear();
        core.schemaCarryOver.Clear();
        if (core.transactionLevel == 0)
            detail::RaiseProviderError(errors, XACT_E_NOTRANSACTION, {},
                                       QStringLiteral("No transaction is active."));
        // SQLite's: a local call that needs the state under the lock.
        detail::ReopenSqliteTransactionLocked(core);
        share = core.dbc.Share();
    }
    if (share->GivenUp())
        detail::RaiseGivenUp(errors);
    // The driver is called without the connection's lock: a commit or
    // rollback may wait for the server or for the driver's own lock.
    const SQLHDBC dbc = share->Get();
    if (!detail::Succeeded(SQLEndTran(SQL_HANDLE_DBC, dbc, completion)))
        detail::RaiseProviderError(errors, E_FAIL, detail::ReadDiagnostics(SQL_HANDLE_DBC, dbc),
                                   QString::fromLatin1(failure));
    {
        std::lock_guard lock(core.lock);
        core.transactionLevel = 0;
        core.pg.transactionBlock = false;
    }
    SetTransactionMode(errors, dbc, true, "Autocommit could not be restored.");
}

} // namespace

Connection::Connection()
    : m_errors(std::make_shared<ADODB::Errors>()),
      m_core(std::make_shared<detail::ConnectionCore>())
{
    m_core->errors = m_errors;
    m_properties = std::make_shared<ADODB::Properties>(std::vector<PropertyPtr>{},
                                                       [this]
                                                       {
                                                           std::vector<PropertyPtr> info;
                                                           {
                                                               std::lock_guard lock(m_infoLock);
                                                               info = m_info;
                                                           }
                                                           return detail::MakeConnectionProperties(
                                                               m_core, info);
                                                       });
    m_properties->Refresh();
}

Connection::~Connection()
{
    try
    {
        Close();
    }
    catch (...)
    {
        // Destruction must not throw; the handles are freed either way.
    }
}

ErrorsPtr Connection::Errors() const
{
    return m_errors;
}

ConnectionPtr Connection::Self()
{
    return weak_from_this().lock();
}

QString Connection::ConnectionString() const
{
    std::lock_guard lock(m_core->lock);
    return m_core->connectionString;
}

void Connection::PutConnectionString(const QString& connectionString)
{
    if (State() & adStateOpen)
        detail::RaiseAdoError(detail::kAdoErrObjectOpen,
                              QStringLiteral("Operation is not allowed when the object is open."),
                              kSource);
    {
        std::lock_guard lock(m_core->lock);
        m_core->connectionString = connectionString;
    }
    RefreshProperties();
}

void Connection::PutStringTypedByUser(bool typed)
{
    m_typedByUser = typed;
}

long Connection::State() const
{
    return m_core->state.load();
}

long Connection::StatementStart() const
{
    return m_core->statementStart.load();
}

long Connection::ConnectionTimeout() const
{
    return m_core->connectionTimeout.load();
}

void Connection::PutConnectionTimeout(long seconds)
{
    if (State() & adStateOpen)
        detail::RaiseAdoError(detail::kAdoErrObjectOpen,
                              QStringLiteral("Operation is not allowed when the object is open."),
                              kSource);
    m_core->connectionTimeout = seconds < 0 ? 0 : seconds;
}

long Connection::CommandTimeout() const
{
    return m_core->commandTimeout.load();
}

void Connection::PutCommandTimeout(long seconds)
{
    m_core->commandTimeout = seconds < 0 ? 0 : seconds;
}

IsolationLevelEnum Connection::IsolationLevel() const
{
    std::lock_guard lock(m_core->lock);
    return static_cast<IsolationLevelEnum>(m_core->isolationLevel);
}

void Connection::PutIsolationLevel(IsolationLevelEnum level)
{
    const SQLULEN odbc = OdbcIsolation(level);
    std::shared_ptr<detail::DbcHandle> dbc;
    {
        std::lock_guard lock(m_core->lock);
        dbc = m_core->dbc.Share();
    }
    if (dbc && odbc != 0 && !dbc->GivenUp())
    {
        const SQLUINTEGER supported = detail::InfoNumber(dbc->Get(), SQL_TXN_ISOLATION_OPTION, 0);
        if ((supported & odbc) == 0)
        {
            detail::SetErrors(*m_errors, detail::DB_E_NOTSUPPORTED, {});
            detail::RaiseAdoError(detail::kAdoErrNotSupported,
                                  QStringLiteral("Object or provider is not capable of "
                                                 "performing requested operation."),
                                  kSource);
        }
    }
    std::lock_guard lock(m_core->lock);
    m_core->isolationLevel = level;
}

long Connection::Mode() const
{
    std::lock_guard lock(m_core->lock);
    return m_core->mode;
}

void Connection::PutMode(long mode)
{
    std::lock_guard lock(m_core->lock);
    m_core->mode = mode;
}

PropertiesPtr Connection::Properties() const
{
    return m_properties;
}

void Connection::RefreshProperties()
{
    m_properties->Refresh();
}

DWORD Connection::Advise(ConnectionEventsPtr sink)
{
    if (!sink)
        _com_raise_error(E_POINTER);
    return m_core->events.Advise(std::move(sink));
}

void Connection::Unadvise(DWORD cookie)
{
    m_core->events.Unadvise(cookie);
}

void Connection::Open(const QString& connectionString, const QString& userID,
                      const QString& password, long)
{
    detail::RequireThreadInitialized();
    if (State() & adStateOpen)
        detail::RaiseAdoError(detail::kAdoErrObjectOpen,
                              QStringLiteral("Operation is not allowed when the object is open."),
                              kSource);
    m_core->owner = weak_from_this();
    QString text;
    {
        std::lock_guard lock(m_core->lock);
        if (!connectionString.isEmpty())
            m_core->connectionString = connectionString;
        text = m_core->connectionString;
    }
    m_errors->Clear();
    m_core->cancelOpen = false;
    m_core->state = adStateConnecting;
    const OpeningScope opening(m_core);
    try
    {
        OpenOdbc(text, userID, password);
    }
    catch (...)
    {
        m_core->state = adStateClosed;
        RefreshProperties();
        throw;
    }
    m_core->state = adStateOpen;
    RefreshProperties();
}

void Connection::OpenOdbc(const QString& text, const QString& userID, const QString& password)
{
    OdbcConnectRequest request;
    QString error;
    if (!TranslateToOdbc(text, userID, password, m_typedByUser, request, error))
    {
        detail::SetErrors(*m_errors, E_FAIL, {{QString(), 0, error}});
        _com_raise_error(E_FAIL, std::make_shared<IErrorInfo>(error, kSource));
    }
    int prompt = m_core->prompt != adPromptNever ? m_core->prompt.load() : request.prompt;
    // Nobody to answer: nothing is asked, and a failed connect is the
    // driver's failure with the server's reason.
    if (NobodyAnswersConnectPrompts())
        prompt = adPromptNever;
    const long timeout =
        request.connectTimeout >= 0 ? request.connectTimeout : m_core->connectionTimeout.load();
    const bool completes = prompt == adPromptComplete || prompt == adPromptCompleteRequired;
    QString odbc = request.odbcConnectString;
    OpenPrompts prompts{request, odbc, *m_errors};

    const bool noSource = request.dsn.isEmpty() && request.driver.isEmpty() &&
                          !odbc.contains(QStringLiteral("FILEDSN="), Qt::CaseInsensitive);
    if ((prompt == adPromptAlways || completes) && noSource)
        prompts.AskSource();
    if (prompt == adPromptAlways)
    {
        // A data source whose driver is not listed gets the login alone.
        const QString driver =
            request.dsn.isEmpty() ? request.driver : DataSourceDriver(request.dsn);
        if (!driver.isEmpty())
            prompts.AskDriverAttributes(driver);
        else
            prompts.AskCredentials();
    }

    for (int attempt = 0;; ++attempt)
    {
        // Decided again on each attempt: a retry may have asked for another
        // source.
        const PsqlOdbcKeys added = PsqlOdbcKeys::MissingFrom(odbc, request);
        RefuseClientEncodingSettings(odbc, request, *m_errors);
        // Owned by the connect's thread too: a given-up connect may settle
        // after this call has gone.
        auto settled = std::make_shared<SettledConnect>();
        std::weak_ptr<detail::ConnectionCore> weakCore = m_core;
        detail::DriverConnectAnswer connected =
            ConnectDriver(added.AddTo(odbc), timeout, *m_errors, m_core->cancelOpen,
                          [settled, weakCore](SQLHDBC dbc)
                          {
                              settled->pg = detail::StartPgSession(dbc);
                              settled->info = detail::MakeDataSourceInfo(dbc, weakCore);
                          });
        if (!detail::Succeeded(connected.rc))
        {
            if (completes && attempt == 0 && HasState(connected.records, "IM002"))
            {
                prompts.AskSource();
                continue;
            }
            if (completes && attempt == 0 &&
                std::any_of(connected.records.begin(), connected.records.end(),
                            [](const detail::DiagnosticRecord& record)
                            { return IsAuthenticationFailure(record.sqlState, record.message); }))
            {
                prompts.AskCredentials();
                continue;
            }
            detail::RaiseProviderError(*m_errors, E_FAIL, connected.records,
                                       QStringLiteral("The data source could not be opened."));
        }
        KeepOpened(*m_core, std::move(connected.dbc), request,
                   added.StripFrom(connected.completedString), timeout, std::move(settled->pg));
        {
            std::lock_guard lock(m_infoLock);
            m_info = std::move(settled->info);
        }
        m_loginTimeout = timeout;
        if (connected.rc == SQL_SUCCESS_WITH_INFO)
            m_core->ReportInfo(connected.records);
        return;
    }
}

void Connection::Close()
{
    if ((State() & adStateOpen) == 0)
        return;
    m_core->events.Fire(detail::EventHub::Disconnect, adStatusOK,
                        [&](ConnectionEvents& sink, EventStatusEnum& status)
                        { sink.Disconnect(status, Self()); });
    m_core->CancelStatements();
    // A statement a thread still uses is freed when that thread is done
    // with it, and the connection when the last of its statements goes.
    m_core->FreeStatements();
    m_core->schemaCarryOver.Clear();
    detail::SharedDbc dbc;
    detail::OdbcHandle probe;
    bool rollBack = false;
    {
        std::lock_guard lock(m_core->lock);
        dbc = std::exchange(m_core->dbc, detail::SharedDbc());
        rollBack = m_core->transactionLevel > 0;
        m_core->transactionLevel = 0;
        probe = std::move(m_core->pg.settingProbe);
    }
    // The driver is called without the connection's lock: a thread still
    // in the driver may hold the driver's own.
    if (dbc && !dbc.Share()->GivenUp())
    {
        probe.Free();
        if (rollBack)
            SQLEndTran(SQL_HANDLE_DBC, dbc.Get(), SQL_ROLLBACK);
    }
    else
        probe.Release();
    dbc.Free();
    m_core->state = adStateClosed;
    {
        std::lock_guard lock(m_infoLock);
        m_info.clear();
    }
    RefreshProperties();
}

long Connection::LoginTimeout() const
{
    return m_loginTimeout.load();
}

long Connection::BeginTrans()
{
    detail::RequireThreadInitialized();
    {
        // The driver's calls are made without the connection's lock (see
        // ConnectionCore); one transaction call of the connection runs at a
        // time.
        std::lock_guard transaction(m_core->transactionLock);
        SQLULEN level = 0;
        {
            std::lock_guard lock(m_core->lock);
            if (!m_core->dbc)
                RaiseClosed();
            if (m_core->transactionLevel > 0)
            {
                m_errors->Clear();
                detail::RaiseAdoError(detail::kAdoErrNotSupported,
                                      QStringLiteral("Object or provider is not capable of "
                                                     "performing requested operation."),
                                      kSource);
            }
            level = OdbcIsolation(m_core->isolationLevel);
        }
        m_errors->Clear();
        m_core->schemaCarryOver.Clear();
        const std::shared_ptr<detail::DbcHandle> share = m_core->Dbc();
        if (!share)
            RaiseClosed();
        const SQLHDBC dbc = share->Get();
        if (detail::InfoShort(dbc, SQL_TXN_CAPABLE, SQL_TC_NONE) == SQL_TC_NONE)
            detail::RaiseAdoError(detail::kAdoErrNotSupported,
                                  QStringLiteral("Object or provider is not capable of "
                                                 "performing requested operation."),
                                  kSource);
        if (level != 0)
            if (!detail::Succeeded(SQLSetConnectAttrW(dbc, SQL_ATTR_TXN_ISOLATION,
                                                      reinterpret_cast<SQLPOINTER>(level), 0)))
                detail::RaiseProviderError(*m_errors, E_FAIL,
                                           detail::ReadDiagnostics(SQL_HANDLE_DBC, dbc),
                                           QStringLiteral("The isolation level could not be set."));
        SetTransactionMode(*m_errors, dbc, false, "The transaction could not be started.");
        std::lock_guard lock(m_core->lock);
        m_core->transactionLevel = 1;
    }
    m_core->events.Fire(detail::EventHub::BeginTransComplete, adStatusOK,
                        [&](ConnectionEvents& sink, EventStatusEnum& status)
                        { sink.BeginTransComplete(1, nullptr, status, Self()); });
    return 1;
}

void Connection::CommitTrans()
{
    EndTransaction(*m_core, *m_errors, SQL_COMMIT, "The transaction could not be committed.");
    m_core->events.Fire(detail::EventHub::CommitTransComplete, adStatusOK,
                        [&](ConnectionEvents& sink, EventStatusEnum& status)
                        { sink.CommitTransComplete(nullptr, status, Self()); });
}

void Connection::RollbackTrans()
{
    EndTransaction(*m_core, *m_errors, SQL_ROLLBACK, "The transaction could not be rolled back.");
    m_core->events.Fire(detail::EventHub::RollbackTransComplete, adStatusOK,
                        [&](ConnectionEvents& sink, EventStatusEnum& status)
                        { sink.RollbackTransComplete(nullptr, status, Self()); });
}

RecordsetPtr Connection::Execute(const QString& commandText, _variant_t* recordsAffected,
                                 long options)
{
    if ((State() & adStateOpen) == 0)
        RaiseClosed();
    const ConnectionPtr self = Self();
    if (!self)
        detail::RaiseAdoError(detail::kAdoErrInvalidConnection,
                              QStringLiteral("The connection cannot be used to perform this "
                                             "operation. It is either closed or invalid in this "
                                             "context."),
                              kSource);
    auto recordset = std::make_shared<Recordset>();
    const long syncOptions =
        options == adOptionUnspecified ? long{adCmdText} : options & ~long{adAsyncExecute};
    recordset->Open(commandText, self, adOpenForwardOnly, adLockReadOnly, syncOptions);
    if (recordsAffected)
        *recordsAffected = _variant_t(static_cast<LONG>(recordset->m_recordsAffected));
    return recordset;
}

RecordsetPtr Connection::OpenSchema(int schema, const std::vector<_variant_t>& restrictions,
                                    const _variant_t&)
{
    detail::RequireThreadInitialized();
    detail::RowsetData data;
    QString description;
    QString sqlState;
    HRESULT hr = S_OK;
    {
        // Without the connection's lock: a catalog call may wait long.
        const std::shared_ptr<detail::DbcHandle> dbc = m_core->Dbc();
        if (!dbc)
            RaiseClosed();
        m_errors->Clear();
        const DriverWaitNote note("the database driver reading a schema rowset");
        hr = BuildSchemaRowset(dbc->Get(), static_cast<SchemaEnum>(schema), restrictions, data,
                               description, sqlState, &m_core->schemaCarryOver);
    }
    if (FAILED(hr))
        detail::RaiseProviderError(*m_errors, hr, {{sqlState, 0, description}}, description);
    auto recordset = std::make_shared<Recordset>();
    recordset->OpenRowset(Self(), std::move(data));
    return recordset;
}

void Connection::Cancel()
{
    if (State() & adStateConnecting)
        m_core->cancelOpen = true;
    m_core->CancelStatements();
}

void Connection::GiveUp()
{
    std::shared_ptr<detail::DbcHandle> share;
    {
        std::lock_guard lock(m_core->lock);
        share = m_core->dbc.Share();
    }
    if (share)
        share->GiveUp();
}

int CancelOpeningConnections()
{
    std::lock_guard guard(OpeningLock());
    int count = 0;
    for (const std::weak_ptr<detail::ConnectionCore>& entry : Opening())
        if (const auto core = entry.lock())
        {
            core->cancelOpen = true;
            ++count;
        }
    // The program's own calls that follow a connect (and its other waits
    // for a driver on a window's thread) end with it.
    return count + CancelDriverWaits();
}

} // namespace ADODB
