#include "platform/ado/detail/PgSession.h"

#include "platform/ado/detail/FetchTypes.h"
#include "platform/ado/detail/OdbcConnection.h"
#include "platform/ado/detail/PgClientEncoding.h"

#include <algorithm>
#include <atomic>

namespace ADODB::detail
{
namespace
{

// psqlODBC's connection attribute for UseDeclareFetch, read when a
// statement executes (SQL_ATTR_PGOPT_USE_DECLAREFETCH).
constexpr SQLINTEGER kUseDeclareFetchAttribute = 65539;

// With standard_conforming_strings on the backslash is plain, so the
// constant ends before the '?' (one marker); off, it escapes the quote and
// the '?' is inside the constant (none).
const QString kSettingProbe = QStringLiteral("SELECT 'a\\'?'");

std::atomic<qsizetype> g_headCharacters{0};

// The statement as the user will recognise it in a message: its first line,
// shortened. Read through a view: only the head is copied, so wording a
// refusal of a statement of hundreds of megabytes costs no more than one of
// a line.
QString StatementHead(QStringView text)
{
    const qsizetype lineEnd = text.indexOf(u'\n');
    QStringView head = (lineEnd < 0 ? text : text.first(lineEnd)).trimmed();
    const bool more = head.size() < text.trimmed().size();
    constexpr qsizetype kMost = 80;
    QString worded;
    if (head.size() > kMost || more)
    {
        // Never between the halves of a surrogate pair.
        qsizetype cut = std::min(head.size(), kMost);
        if (cut < head.size() && head[cut].isLowSurrogate())
            --cut;
        worded = head.first(cut).toString() + QStringLiteral("...");
    }
    else
        worded = head.toString();
    g_headCharacters += std::min(head.size(), kMost);
    return worded;
}

[[noreturn]] void RaiseRefused(ConnectionCore& core, const char* sqlState, const QString& message)
{
    RaiseProviderError(*core.errors, DB_E_ERRORSINCOMMAND,
                       {{QString::fromLatin1(sqlState), 0, message}}, message);
}

bool HasSqlState(const Errors& errors, const QString& sqlState)
{
    for (LONG i = 0; i < errors.Count(); ++i)
        if (errors.Item(_variant_t(static_cast<LONG>(i)))->SQLState() == sqlState)
            return true;
    return false;
}

} // namespace

qsizetype StatementHeadCharacters()
{
    return g_headCharacters;
}

PgSessionState StartPgSession(SQLHDBC dbc)
{
    PgSessionState state;
    state.active = ReadDriverFetchTraits(dbc).statementsOneByOne;
    if (!state.active)
        return state;
    SQLULEN value = 0;
    if (Succeeded(SQLGetConnectAttrW(dbc, kUseDeclareFetchAttribute, &value, 0, nullptr)))
        state.declareFetch = value != 0;
    state.declareFetchNow = state.declareFetch;
    state.libpq = TakeLibpqConnectionMadeHere();
    return state;
}

bool StandardConformingStrings(SQLHDBC dbc, OdbcHandle& probe)
{
    if (!probe)
        probe = AllocateHandle(SQL_HANDLE_STMT, dbc);
    if (!probe)
        return true;
    QString text = kSettingProbe;
    SQLSMALLINT markers = 1;
    if (!Succeeded(SQLPrepareW(probe.Get(), ToSqlWChar(text), SQL_NTS)) ||
        !Succeeded(SQLNumParams(probe.Get(), &markers)))
        return true;
    return markers != 0;
}

void EndDriverTransactionAfterFailure(ConnectionCore& core,
                                      const std::vector<DiagnosticRecord>& records)
{
    // Only an error of the server aborts the transaction. The driver's own
    // refusals (nothing sent) and the layer's cancel between two blocks
    // leave it, and its cursor, intact for the recordset to close; a commit
    // there would have the server compute the rest of the cursor's rows.
    const bool serverError = std::any_of(records.begin(), records.end(),
                                         [](const DiagnosticRecord& record)
                                         {
                                             return record.sqlState.size() == 5 &&
                                                    !record.sqlState.startsWith(u"01") &&
                                                    !record.sqlState.startsWith(u"07") &&
                                                    !record.sqlState.startsWith(u"HY") &&
                                                    !record.sqlState.startsWith(u"IM");
                                         });
    if (!serverError)
        return;
    std::shared_ptr<DbcHandle> share;
    {
        std::lock_guard lock(core.lock);
        if (!core.pg.active || !core.dbc || core.transactionLevel > 0 || core.pg.transactionBlock)
            return;
        share = core.dbc.Share();
    }
    if (share->GivenUp())
        return;
    // Leaving autocommit commits what the driver has open: its own
    // transaction, failed, so the server rolls it back. Without the
    // connection's lock: the driver takes its own, and a thread that holds
    // that one may be waiting for ours.
    const SQLHDBC dbc = share->Get();
    SQLSetConnectAttrW(dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF),
                       0);
    SQLSetConnectAttrW(dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON),
                       0);
}

PgBatch::PgBatch(std::shared_ptr<ConnectionCore> core, QString text)
    : m_core(std::move(core)), m_lexer(std::move(text))
{
}

bool PgBatch::Next()
{
    return m_lexer.Next(
        [this]
        {
            std::lock_guard lock(m_core->lock);
            return !m_core->dbc ||
                   StandardConformingStrings(m_core->dbc.Get(), m_core->pg.settingProbe);
        },
        m_statement);
}

QString PgBatch::Prepare()
{
    if (m_statement.clientCopy)
        RaiseRefused(*m_core, "0A000",
                     QStringLiteral("COPY with STDIN or STDOUT is not run here: its data would "
                                    "travel between this program and the server, which the ODBC "
                                    "driver cannot carry (statement: %1). Use COPY with a file "
                                    "the server reads or writes, or psql's \\copy.")
                         .arg(StatementHead(Statement())));
    const QStringView statement = Statement();
    if (m_core->pg.libpq)
        // A change made while the statement before was read (a function
        // called by a fetch) is caught before anything more is sent.
        RefuseMovedEncoding(
            [statement]
            {
                return QStringLiteral("What ran before the statement %1 (not sent)")
                    .arg(StatementHead(statement));
            });
    else if (const std::optional<QString> encoding = ClientEncodingChange(statement))
        // Without the server's reports only the statement's text can tell.
        RaiseRefused(
            *m_core, "0A000",
            ClientEncodingRefusal(
                *encoding, QStringLiteral("The statement %1").arg(StatementHead(statement))));
    // Read in place from the script: a statement of hundreds of megabytes
    // is not held twice while it is sent, and a script of many short ones
    // allocates no text for each. psqlODBC takes a wide text's length in
    // characters, as ODBC says. Only a statement that ends in a line comment
    // needs a line end the script may not have after it: written into the
    // storage the statement before used, shared by the copy returned and let
    // go before the next statement is written.
    m_bCounted = !m_statement.endsInLineComment;
    QString text;
    if (m_bCounted)
        text = QString::fromRawData(statement.data(), statement.size());
    else
    {
        m_sent.resize(0);
        m_sent.append(statement);
        m_sent += u'\n';
        text = m_sent;
    }
    std::lock_guard lock(m_core->lock);
    PgSessionState& pg = m_core->pg;
    const bool cursor = pg.declareFetch && m_statement.query;
    if (m_core->dbc && cursor != pg.declareFetchNow &&
        Succeeded(SQLSetConnectAttrW(m_core->dbc.Get(), kUseDeclareFetchAttribute,
                                     reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(cursor)),
                                     0)))
        pg.declareFetchNow = cursor;
    return text;
}

void PgBatch::Completed()
{
    TrackTransaction(true);
    if (m_core->pg.libpq)
        RefuseMovedEncoding(
            [this] { return QStringLiteral("The statement %1").arg(StatementHead(Statement())); });
}

QStringView PgBatch::Statement() const
{
    return QStringView(m_lexer.Text())
        .sliced(m_statement.textBegin, m_statement.textEnd - m_statement.textBegin);
}

void PgBatch::RefuseMovedEncoding(const std::function<QString()>& what)
{
    // Read on the thread that ran the statement, once the driver is done
    // with the connection: the library changes the value only while it
    // reads the server's answers.
    const std::optional<QString> encoding = ReportedClientEncoding(m_core->pg.libpq);
    if (!encoding || IsUtf8EncodingName(*encoding))
        return;
    std::shared_ptr<DbcHandle> share;
    {
        std::lock_guard lock(m_core->lock);
        if (m_core->dbc)
            share = m_core->dbc.Share();
    }
    if (share && !share->GivenUp())
    {
        // Back to UTF-8 before anything else is sent, so no later text is
        // stored as the other encoding would read it.
        OdbcHandle restore = AllocateHandle(SQL_HANDLE_STMT, share->Get());
        if (restore)
        {
            SQLSetStmtAttr(restore.Get(), SQL_ATTR_QUERY_TIMEOUT,
                           reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(
                               std::max(1L, m_core->connectionTimeout.load()))),
                           0);
            QString text = QStringLiteral("SET client_encoding TO 'UTF8'");
            SQLExecDirectW(restore.Get(), ToSqlWChar(text), SQL_NTS);
        }
    }
    RaiseRefused(*m_core, "0A000", ClientEncodingSetBack(*encoding, what()));
}

void PgBatch::Failed()
{
    TrackTransaction(false);
    // The driver's own words for this ("The # of binded parameters < the #
    // of parameter markers") name neither the cause nor the way out.
    if (m_statement.questionMark && HasSqlState(*m_core->errors, QStringLiteral("07002")))
        RaiseRefused(*m_core, "07002",
                     QStringLiteral("The statement holds a ? outside quotes and comments (an "
                                    "operator such as jsonb's ?, ?| or ?&), which the ODBC "
                                    "driver takes for a parameter marker; nothing was run "
                                    "(statement: %1). Write the operator's function instead: "
                                    "jsonb_exists(a, b) for ?, jsonb_exists_any(a, b) for ?| "
                                    "and jsonb_exists_all(a, b) for ?&.")
                         .arg(StatementHead(StatementText(m_lexer.Text(), m_statement))));
}

void PgBatch::TrackTransaction(bool succeeded)
{
    if (m_statement.transaction == PgStatement::Transaction::None)
        return;
    std::lock_guard lock(m_core->lock);
    if (m_statement.transaction == PgStatement::Transaction::Begins && succeeded)
        m_core->pg.transactionBlock = true;
    else if (m_statement.transaction == PgStatement::Transaction::Ends)
        m_core->pg.transactionBlock = false;
}

} // namespace ADODB::detail
