#include "querywindow/CatalogQuestion.h"

#include "platform/ado/Ado.h"
#include "platform/ado/DriverCall.h"
#include "platform/ado/ValueText.h"

#include <functional>
#include <mutex>
#include <stdexcept>

namespace
{
const char* const kCurrentWait = "the server's answer to the program's own query for the current "
                                 "database";
const char* const kListWait = "the server's answer to the program's own query for the list of "
                              "databases";
const char* const kUseWait = "the server's answer to the program's own switch of database";

// The trimmed text of a value; empty for NULL.
QString CellText(const _variant_t& value)
{
    if (value.vt == VT_NULL || value.vt == VT_EMPTY)
        return {};
    return ADODB::ValueToText(value).trimmed();
}

// Appends the non-empty texts of the first column of every row to names; a
// text for which ends(text) holds empties names and stops the reading.
void ReadFirstColumn(ADODB::Recordset& recordset, std::vector<QString>& names,
                     const std::function<bool(const QString&)>& ends)
{
    if (recordset.BOF())
        return;
    while (!recordset.EndOfFile())
    {
        const QString text = CellText(recordset.Collect(_variant_t(0L)));
        if (!text.isEmpty())
        {
            if (ends(text))
            {
                names.clear();
                return;
            }
            names.push_back(text);
        }
        recordset.MoveNext();
    }
}

void CloseQuietly(const ADODB::RecordsetPtr& recordset)
{
    try
    {
        if (recordset && recordset->State() != ADODB::adStateClosed)
            recordset->Close();
    }
    catch (...)
    {
        // A recordset that cannot close goes when it is released.
    }
}

// A statement of the program's own on a recordset of its own, shown to the
// question's cancel while it runs; closed by the caller through Query's end.
class Query
{
public:
    Query(const CatalogQuestion& question, const QString& sql, const char* what)
        : m_question(question), m_note(what)
    {
        if (!question.connection)
            throw std::runtime_error("no connection");
        m_recordset =
            question.recordset ? question.recordset : std::make_shared<ADODB::Recordset>();
        if (m_question.executing)
            m_question.executing(m_recordset);
        try
        {
            m_recordset->Open(sql, question.connection, ADODB::adOpenForwardOnly,
                              ADODB::adLockReadOnly, ADODB::adCmdText);
        }
        catch (...)
        {
            End();
            throw;
        }
    }
    ~Query() { End(); }
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    ADODB::Recordset& Rows() { return *m_recordset; }

    // The first row's first value, or empty.
    QString FirstValue()
    {
        if (m_recordset->State() == ADODB::adStateClosed || m_recordset->BOF())
            return {};
        return CellText(m_recordset->Collect(_variant_t(0L)));
    }

private:
    void End()
    {
        if (m_question.executing)
            m_question.executing(nullptr);
        CloseQuietly(m_recordset);
    }

    const CatalogQuestion& m_question;
    const ADODB::DriverWaitNote m_note;
    ADODB::RecordsetPtr m_recordset;
};

// A name as a quoted identifier, the closing quote doubled inside.
QString QuoteIdentifier(const QString& name, const QString& prefix, const QString& suffix)
{
    QString inner = name;
    inner.replace(suffix, suffix + suffix);
    return prefix + inner + suffix;
}

// Letters, digits and _ @ # $, not starting with a digit: a name a "use"
// may carry bare.
bool IsRegularIdentifier(const QString& name)
{
    if (name.isEmpty() || name.front().isDigit())
        return false;
    for (const QChar c : name)
        if (!c.isLetterOrNumber() && c != u'_' && c != u'@' && c != u'#' && c != u'$')
            return false;
    return true;
}

// The DBMS's own question for its current database, where there is one;
// empty when there is none or it fails.
QString NameFromDbmsQuery(const CatalogQuestion& question)
{
    QString sql;
    if (question.bTSqlFamily)
        sql = QStringLiteral("select db_name() dbname");
    else if (question.bMySql)
        sql = QStringLiteral("SELECT DATABASE();");
    else if (question.bInformix)
        sql = QStringLiteral("SELECT ODB_DBName FROM SysMaster:informix.SysOpenDB WHERE "
                             "ODB_SessionID = DBINFO('sessionid') AND ODB_IsCurrent = 'Y';");
    else if (question.bPostgreSqlViaMsdasql)
        sql = QStringLiteral("SELECT CURRENT_DATABASE();");
    if (sql.isEmpty())
        return {};
    try
    {
        Query query(question, sql, kCurrentWait);
        return query.FirstValue();
    }
    catch (...)
    {
        // An empty name sends the search to the next way.
    }
    return {};
}

// ODBC's {fn DATABASE()}, with and without a closing semicolon; a form the
// driver refuses is not tried again.
QString NameFromFnDatabase(CatalogQuestion& question)
{
    for (const bool semicolon : {false, true})
    {
        bool& tries = semicolon ? question.bTryFnDatabaseSemicolon : question.bTryFnDatabase;
        if (!tries || (semicolon && question.bTryFnDatabase))
            continue;
        try
        {
            Query query(question,
                        semicolon ? QStringLiteral("SELECT {fn DATABASE()};")
                                  : QStringLiteral("SELECT {fn DATABASE()}"),
                        kCurrentWait);
            return query.FirstValue();
        }
        catch (...)
        {
            tries = false;
        }
    }
    return {};
}

// The connection's "Current Catalog" property, the last way.
QString NameFromConnection(CatalogQuestion& question)
{
    try
    {
        question.bPostgreSqlViaMsdasql = false;
        if (question.connection)
            return CellText(question.connection->Properties()
                                ->Item(QStringLiteral("Current Catalog"))
                                ->Value());
    }
    catch (...)
    {
    }
    return {};
}
} // namespace

QString AskCurrentCatalog(CatalogQuestion& question, bool bSync)
{
    QString name = NameFromDbmsQuery(question);
    if (question.bMySql && name.isEmpty())
    {
        // A MySQL session may have no database yet; its own one is always
        // there.
        try
        {
            if (SwitchCatalogOf(question, QStringLiteral("MySQL")) >= 0)
                name = QStringLiteral("MySQL");
        }
        catch (...)
        {
            // The session keeps no current database; the name stays empty.
        }
    }
    if (name.isEmpty() && !question.bFileDatabase && !question.bDb2 && !question.bOracle &&
        !question.bMimer && !question.bFirebird &&
        (question.bTryFnDatabase || question.bTryFnDatabaseSemicolon))
        name = NameFromFnDatabase(question);
    if (name.isEmpty())
        name = NameFromConnection(question);
    if (bSync && (name.isEmpty() || FAILED(SetCatalogPropertyOf(question, name))))
        name.clear();
    return name;
}

HRESULT SwitchCatalogOf(CatalogQuestion& question, const QString& name)
{
    QString sql;
    if (question.bMySql)
    {
        // The name goes in as a quoted identifier, never as SQL text.
        const bool quoted =
            !question.strQuotePrefix.isEmpty() && !question.strQuoteSuffix.isEmpty();
        sql = QStringLiteral("use ") +
              QuoteIdentifier(name, quoted ? question.strQuotePrefix : QStringLiteral("`"),
                              quoted ? question.strQuoteSuffix : QStringLiteral("`"));
    }
    else if (question.bSybase15 && IsRegularIdentifier(name))
        // Any other name switches through "Current Catalog" alone.
        sql = QStringLiteral("use ") + name;
    if (!sql.isEmpty())
        Query query(question, sql, kUseWait);
    return SetCatalogPropertyOf(question, name);
}

QString CatalogPropertyValueOf(const CatalogQuestion& question, const QString& name)
{
    if (!question.bSqlServer7)
        return name;
    bool bracket =
        question.strProviderName.compare(QStringLiteral("SQLOLEDB.DLL"), Qt::CaseInsensitive) ==
            0 ||
        question.strProviderName.compare(QStringLiteral("SQLNCLI.DLL"), Qt::CaseInsensitive) == 0;
    if (!bracket && question.bMsdasqlProvider)
    {
        try
        {
            bracket = question.connection && question.connection->ConnectionString().contains(
                                                 QStringLiteral("QuotedId=No"));
        }
        catch (...)
        {
            // A string that cannot be read keeps the quoting decided above.
        }
    }
    return bracket ? QuoteIdentifier(name, QStringLiteral("["), QStringLiteral("]")) : name;
}

HRESULT SetCatalogPropertyOf(const CatalogQuestion& question, const QString& name)
{
    if ((question.bPostgreSqlViaMsdasql && !question.bCatalogFromProperty) ||
        (question.bSybase15 && !question.bMsdasqlProvider))
        return S_OK;
    ADODB::PropertyPtr property;
    try
    {
        if (!question.connection)
            return E_POINTER;
        property = question.connection->Properties()->Item(QStringLiteral("Current Catalog"));
    }
    catch (const _com_error& e)
    {
        return e.Error();
    }
    catch (...)
    {
        return E_FAIL;
    }
    if (!property)
        return E_POINTER;
    try
    {
        property->PutValue(_variant_t(CatalogPropertyValueOf(question, name)));
    }
    catch (const _com_error& e)
    {
        return e.Error();
    }
    catch (...)
    {
        return E_FAIL;
    }
    return S_OK;
}

bool ListCatalogsBySqlOf(CatalogQuestion& question, std::vector<QString>& catalogs)
{
    catalogs.clear();
    QString sql;
    if (question.bMySql)
        sql = QStringLiteral("SHOW DATABASES;");
    else if (question.bTSqlFamily)
        sql = QStringLiteral("SELECT name FROM master..sysdatabases ORDER BY name");
    else if (question.bInformix)
        sql = QStringLiteral("SELECT name FROM sysmaster:informix.sysdatabases");
    else if (question.bPostgreSqlViaMsdasql)
        sql =
            QStringLiteral("SELECT datname FROM pg_catalog.pg_database where datallowconn = 't';");
    if (sql.isEmpty())
        return false;
    bool ok = false;
    try
    {
        Query query(question, sql, kListWait);
        // A provider that echoes the statement instead of running it gives
        // no list.
        ReadFirstColumn(query.Rows(), catalogs,
                        [&sql](const QString& text) { return text.contains(sql); });
        ok = true;
    }
    catch (...)
    {
        // No list from this query: the caller tries the next source.
    }
    if (ok && !catalogs.empty())
        return true;
    catalogs.clear();
    question.bPostgreSqlViaMsdasql = false;
    return false;
}

bool ListCatalogsBySchemaOf(const CatalogQuestion& question, std::vector<QString>& catalogs)
{
    catalogs.clear();
    bool ok = false;
    ADODB::RecordsetPtr rowset;
    try
    {
        if (!question.connection)
            throw std::runtime_error("no connection");
        rowset = question.connection->OpenSchema(ADODB::adSchemaCatalogs);
        if (!rowset)
            throw std::runtime_error("no rowset");
        ReadFirstColumn(
            *rowset, catalogs,
            [](const QString& text)
            { return text.contains(QStringLiteral("create procedure"), Qt::CaseInsensitive); });
        ok = true;
    }
    catch (...)
    {
        // No list from the schema rowset: the caller has none.
    }
    CloseQuietly(rowset);
    if (ok && !catalogs.empty())
        return true;
    catalogs.clear();
    return false;
}

bool MentionsAnyWord(const QString& text, const QStringList& words)
{
    // Searched without regard to case rather than upper-cased: upper-casing
    // a long text with letters that grow (ß becomes SS) takes minutes.
    for (const QString& word : words)
        if (text.contains(word, Qt::CaseInsensitive))
            return true;
    return false;
}

void AskCatalogAfterBatch(AfterBatchCatalogAsk& ask, const QString& batch)
{
    using Kind = AfterBatchCatalogAsk::Kind;
    ask.bAsked = false;
    ask.strAnswer.clear();
    ask.catalogs.reset();
    if (ask.kind == Kind::None)
        return;
    if (ask.kind != Kind::FollowWhenChanged && !MentionsAnyWord(batch, ask.words))
        return;
    ask.bAsked = true;
    switch (ask.kind)
    {
    case Kind::FollowWhenMentioned:
        ask.strAnswer = AskCurrentCatalog(ask.question, true);
        break;
    case Kind::FollowWhenChanged:
        // No name, or the same one: nothing changed.
        ask.strAnswer = AskCurrentCatalog(ask.question, false);
        ask.bAsked = !ask.strAnswer.isEmpty() &&
                     ask.strAnswer.compare(ask.strCurrent, Qt::CaseInsensitive) != 0;
        if (!ask.bAsked)
            return;
        ask.strAnswer = AskCurrentCatalog(ask.question, true);
        break;
    case Kind::ReadWhenMentioned:
    case Kind::None:
        ask.strAnswer = AskCurrentCatalog(ask.question, false);
        break;
    }
    // A database the selector does not list comes with the server's list,
    // so that the window shows it without asking.
    if (ask.bSelectorListed && !ask.strAnswer.isEmpty() &&
        !ask.listed.contains(ask.strAnswer, Qt::CaseInsensitive))
    {
        std::vector<QString> catalogs;
        if (ListCatalogsBySqlOf(ask.question, catalogs) ||
            ListCatalogsBySchemaOf(ask.question, catalogs))
            ask.catalogs = std::move(catalogs);
        else
            ask.catalogs.emplace();
    }
}

void AskCatalogAfterBatchWithin(AfterBatchCatalogAsk& ask, const QString& batch, int nMilliseconds)
{
    using Kind = AfterBatchCatalogAsk::Kind;
    ask.bAsked = false;
    ask.strAnswer.clear();
    ask.catalogs.reset();
    ask.givenUp = {};
    ask.nMilliseconds = nMilliseconds;
    if (ask.kind == Kind::None)
        return;
    if (ask.kind != Kind::FollowWhenChanged && !MentionsAnyWord(batch, ask.words))
        return;
    // The asking thread works on a copy; the window's callback is reached
    // through a gate that closes when the ask is given up.
    struct Gate
    {
        std::mutex lock; // guards open
        bool open = true;
    };
    auto gate = std::make_shared<Gate>();
    auto copy = std::make_shared<AfterBatchCatalogAsk>(ask);
    copy->question.executing =
        [gate, executing = ask.question.executing](const ADODB::RecordsetPtr& recordset)
    {
        std::lock_guard guard(gate->lock);
        if (gate->open && executing)
            executing(recordset);
    };
    const ADODB::DriverCallAnswer answer = ADODB::CallDriverWithin(
        [copy, batch]
        {
            const ADODB::DriverWaitNote note("the server's answer to the program's own query");
            AskCatalogAfterBatch(*copy, batch);
        },
        nMilliseconds);
    {
        std::lock_guard guard(gate->lock);
        gate->open = false;
    }
    if (!answer.returned)
    {
        ask.givenUp = answer;
        return;
    }
    copy->question.executing = ask.question.executing;
    copy->givenUp = {};
    ask = *copy;
}
