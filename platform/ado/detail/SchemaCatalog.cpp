/*
 * Runs ODBC catalog functions and parameterized queries on one connection and returns their
 * results as rows of optional text. Read and Query each allocate a statement, prepare narrow or
 * wide text as the driver traits ask, run the call, and give the statement to FetchAll, which
 * drains it through a StatementCursor. ReadCatalogs is built on these two and picks one by the
 * DBMS name. Failures come back as false with a CatalogFailure filled from diagnostics, while the
 * smaller SQLGetInfo and attribute readers answer empty instead. The search escape and the traits
 * are asked for on first use and then kept in the reader.
 */
#include "platform/ado/detail/SchemaCatalog.h"

#include "platform/ado/detail/DriverText.h"
#include "platform/ado/detail/FetchStatement.h"
#include "platform/ado/detail/OdbcHandles.h"
#include "platform/com/ComError.h"

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <QStringList>

#include <algorithm>
#include <array>
#include <type_traits>

namespace ADODB::detail
{

namespace
{

// FromWide reinterprets SQLWCHAR buffers as UTF-16, and Query binds QString storage as
// SQL_C_WCHAR; both need the two units to have the same size.
static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "unixODBC built with 2-byte SQLWCHAR");

// The length counts 16-bit units, so callers divide the byte lengths ODBC reports before they come
// here.
QString FromWide(const SQLWCHAR* text, qsizetype length)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(text), length);
}

// Must run while the handle still exists and before another call on it, because ODBC replaces a
// handle's diagnostics with each new call. The state is the first non-empty one, and the
// description is never left empty.
CatalogFailure FailureOf(SQLSMALLINT handleType, SQLHANDLE handle)
{
    CatalogFailure failure;
    QStringList lines;
    for (const DiagnosticRecord& record : ReadDiagnostics(handleType, handle))
    {
        if (failure.sqlState.isEmpty())
            failure.sqlState = record.sqlState;
        lines << record.message;
    }
    failure.description = lines.join(QLatin1Char('\n'));
    if (failure.description.isEmpty())
        failure.description = QStringLiteral("The driver failed to read the catalog.");
    return failure;
}

// The failure a cursor raised, from the diagnostics it put into its
// connection's Errors (one line each), else from the error itself.
CatalogFailure FailureOf(const Errors& errors, const _com_error& error)
{
    CatalogFailure failure;
    QStringList lines;
    for (LONG i = 0; i < errors.Count(); ++i)
    {
        // Item takes a variant, so the zero-based index is wrapped in one.
        const ErrorPtr record = errors.Item(_variant_t(i));
        if (failure.sqlState.isEmpty())
            failure.sqlState = record->SQLState();
        lines << record->Description();
    }
    failure.description = lines.join(QLatin1Char('\n'));
    // Errors may be empty when the cursor threw without recording a diagnostic; the exception's
    // own text is used then, and the fixed sentence only if that is empty too.
    if (failure.description.isEmpty())
        failure.description = error.Description();
    if (failure.description.isEmpty())
        failure.description = QStringLiteral("The driver failed to read the catalog.");
    return failure;
}

// Appends every row of the statement's executed result, one text cell a
// column (NULL kept apart from empty text). The rows are read by the cursor
// that reads query results: bound columns in row arrays where the driver
// allows, values longer than their buffers read again whole. False with the
// driver's diagnostics on a failure.
bool FetchAll(OdbcHandle handle, const DriverFetchTraits& traits, std::vector<CatalogRow>& rows,
              CatalogFailure& failure)
{
    // The cursor reports into a connection of its own: the schema rowset
    // answers with a failure, not with the window connection's Errors.
    const auto core = std::make_shared<ConnectionCore>();
    try
    {
        // The statement takes over the handle, so the caller must not use its moved-from
        // OdbcHandle afterwards. The core is created outside the try block because the handler
        // still reads its Errors after the cursor is gone.
        StatementCursor cursor(core, std::make_shared<Statement>(std::move(handle), traits), 0);
        const std::size_t columns = cursor.Columns().size();
        for (; !cursor.AtEnd(); cursor.MoveNext())
        {
            // Creates the row with every cell set to NULL; only the cells that hold a value are
            // filled below. Rows appended before a failure stay in the caller's vector.
            CatalogRow& row = rows.emplace_back(columns);
            for (std::size_t column = 0; column < columns; ++column)
            {
                if (!cursor.IsNull(column))
                    cursor.ValueText(column, row[column].emplace());
            }
        }
    }
    catch (const _com_error& error)
    {
        failure = FailureOf(*core->errors, error);
        return false;
    }
    return true;
}

// The argument as the driver takes it: an escaped pattern or the text.
QString ArgumentText(const CatalogArgument& argument, const QString& escape)
{
    if (!argument.isPattern || escape.isEmpty())
        return *argument.value;
    QString escaped;
    escaped.reserve(argument.value->size() * 2);
    for (const QChar c : *argument.value)
    {
        // The escape character is itself escaped, or it would change the meaning of the character
        // after it.
        if (c == QLatin1Char('_') || c == QLatin1Char('%') || escape == c)
            escaped += escape;
        escaped += c;
    }
    return escaped;
}

// Runs the catalog function with its name arguments (null: absent) through
// the narrow calls when Char is SQLCHAR, the wide ones when it is SQLWCHAR.
template <typename Char>
SQLRETURN CallCatalogFunction(CatalogFunction function, SQLHSTMT h, const std::vector<Char*>& p,
                              const std::vector<SQLSMALLINT>& l)
{
    // The choice is made with if constexpr because the narrow and wide functions take different
    // pointer types; a plain if would have to compile both calls for each Char.
    constexpr bool kWide = std::is_same_v<Char, SQLWCHAR>;
    switch (function)
    {
    case CatalogFunction::Tables:
        if constexpr (kWide)
            return SQLTablesW(h, p[0], l[0], p[1], l[1], p[2], l[2], p[3], l[3]);
        else
            return SQLTables(h, p[0], l[0], p[1], l[1], p[2], l[2], p[3], l[3]);
    case CatalogFunction::Columns:
        if constexpr (kWide)
            return SQLColumnsW(h, p[0], l[0], p[1], l[1], p[2], l[2], p[3], l[3]);
        else
            return SQLColumns(h, p[0], l[0], p[1], l[1], p[2], l[2], p[3], l[3]);
    case CatalogFunction::PrimaryKeys:
        if constexpr (kWide)
            return SQLPrimaryKeysW(h, p[0], l[0], p[1], l[1], p[2], l[2]);
        else
            return SQLPrimaryKeys(h, p[0], l[0], p[1], l[1], p[2], l[2]);
    case CatalogFunction::ForeignKeys:
        if constexpr (kWide)
            return SQLForeignKeysW(h, p[0], l[0], p[1], l[1], p[2], l[2], p[3], l[3], p[4], l[4],
                                   p[5], l[5]);
        else
            return SQLForeignKeys(h, p[0], l[0], p[1], l[1], p[2], l[2], p[3], l[3], p[4], l[4],
                                  p[5], l[5]);
    case CatalogFunction::Statistics:
        // SQL_INDEX_ALL asks for unique and non-unique indexes alike. SQL_QUICK lets the driver
        // leave out cardinality and page counts that it does not have at hand.
        if constexpr (kWide)
            return SQLStatisticsW(h, p[0], l[0], p[1], l[1], p[2], l[2], SQL_INDEX_ALL, SQL_QUICK);
        else
            return SQLStatistics(h, p[0], l[0], p[1], l[1], p[2], l[2], SQL_INDEX_ALL, SQL_QUICK);
    case CatalogFunction::Procedures:
        if constexpr (kWide)
            return SQLProceduresW(h, p[0], l[0], p[1], l[1], p[2], l[2]);
        else
            return SQLProcedures(h, p[0], l[0], p[1], l[1], p[2], l[2]);
    case CatalogFunction::ProcedureColumns:
        if constexpr (kWide)
            return SQLProcedureColumnsW(h, p[0], l[0], p[1], l[1], p[2], l[2], p[3], l[3]);
        else
            return SQLProcedureColumns(h, p[0], l[0], p[1], l[1], p[2], l[2], p[3], l[3]);
    case CatalogFunction::TypeInfo:
        if constexpr (kWide)
            return SQLGetTypeInfoW(h, SQL_ALL_TYPES);
        else
            return SQLGetTypeInfo(h, SQL_ALL_TYPES);
    case CatalogFunction::TablePrivileges:
        if constexpr (kWide)
            return SQLTablePrivilegesW(h, p[0], l[0], p[1], l[1], p[2], l[2]);
        else
            return SQLTablePrivileges(h, p[0], l[0], p[1], l[1], p[2], l[2]);
    case CatalogFunction::ColumnPrivileges:
        if constexpr (kWide)
            return SQLColumnPrivilegesW(h, p[0], l[0], p[1], l[1], p[2], l[2], p[3], l[3]);
        else
            return SQLColumnPrivileges(h, p[0], l[0], p[1], l[1], p[2], l[2], p[3], l[3]);
    }
    // Reached only for a value outside the enumeration. No ODBC call has run then.
    return SQL_ERROR;
}

} // namespace

// The handle is only borrowed: the reader has no destructor that frees it, so the connection has
// to outlive the calls made here.
CatalogReader::CatalogReader(void* hdbc) : m_hdbc(hdbc) {}

// The traits sit behind a shared_ptr because the header only forward-declares DriverFetchTraits,
// and a shared_ptr member can be destroyed without the complete type.
const DriverFetchTraits& CatalogReader::Traits()
{
    if (!m_traits)
        m_traits = std::make_shared<const DriverFetchTraits>(ReadDriverFetchTraits(m_hdbc));
    return *m_traits;
}

QString CatalogReader::SearchEscape()
{
    // An empty answer is kept as well, so a driver that names no escape is not asked again.
    if (!m_escape)
        m_escape = InfoText(SQL_SEARCH_PATTERN_ESCAPE);
    return *m_escape;
}

bool CatalogReader::Read(CatalogFunction function, const std::vector<CatalogArgument>& arguments,
                         std::vector<CatalogRow>& rows, CatalogFailure& failure)
{
    const QString escape = SearchEscape();
    OdbcHandle statement = AllocateHandle(SQL_HANDLE_STMT, m_hdbc);
    if (!statement)
    {
        // There is no statement handle to ask when its allocation fails; ODBC reports that error
        // on the connection.
        failure = FailureOf(SQL_HANDLE_DBC, m_hdbc);
        return false;
    }

    // The texts stay alive until the call returns; absent arguments are null
    // pointers. Present ones go NUL-terminated (SQL_NTS), which no driver
    // misreads; one holding U+0000 would reach the driver cut short.
    const bool bNarrow = Traits().narrowCalls;
    // All four vectors get their final size here and do not grow, so the pointers stored in narrow
    // and wide keep pointing at the texts. An absent argument leaves its slot at a null pointer
    // and length 0.
    std::vector<std::optional<DriverText>> texts(arguments.size());
    std::vector<SQLCHAR*> narrow(6, nullptr);
    std::vector<SQLWCHAR*> wide(6, nullptr);
    std::vector<SQLSMALLINT> lengths(6, 0);
    for (std::size_t i = 0; i < arguments.size() && i < wide.size(); ++i)
    {
        // Absent and empty are different requests: an empty value goes on to the driver as empty
        // text, which ReadCatalogs depends on.
        if (!arguments[i].value)
            continue;
        if (HoldsNul(*arguments[i].value))
        {
            failure.description = QStringLiteral("The name holds a NUL character (U+0000), "
                                                 "which cannot be handed to the driver.");
            failure.sqlState = QStringLiteral("HY090");
            return false;
        }
        texts[i].emplace(ArgumentText(arguments[i], escape), bNarrow);
        if (!texts[i]->IsSendable())
        {
            failure.description = UnsendableText(QStringLiteral("name"));
            failure.sqlState = QStringLiteral("HY090");
            return false;
        }
        // Both forms are stored, but only the one chosen by bNarrow reaches the driver below.
        narrow[i] = texts[i]->Narrow();
        wide[i] = texts[i]->Wide();
        lengths[i] = SQL_NTS;
    }

    const SQLHSTMT h = statement.Get();
    const SQLRETURN rc = bNarrow ? CallCatalogFunction(function, h, narrow, lengths)
                                 : CallCatalogFunction(function, h, wide, lengths);
    if (!SQL_SUCCEEDED(rc))
    {
        // The diagnostics are read before the return, since leaving the function releases the
        // statement.
        failure = FailureOf(SQL_HANDLE_STMT, h);
        return false;
    }

    return FetchAll(std::move(statement), Traits(), rows, failure);
}

QString CatalogReader::InfoText(unsigned short infoType)
{
    // SQLGetInfoW takes and reports lengths in bytes while the buffer counts 16-bit units, hence
    // the conversions by sizeof(SQLWCHAR).
    std::vector<SQLWCHAR> buffer(512);
    SQLSMALLINT length = 0;
    SQLRETURN rc = SQLGetInfoW(m_hdbc, infoType, buffer.data(),
                               static_cast<SQLSMALLINT>(buffer.size() * sizeof(SQLWCHAR)), &length);
    // The first buffer has room for 511 units and a terminator, so a reported length of 1022 bytes
    // or more asks again. An answer of 3000 bytes gets a second buffer of 3000 / 2 + 1 = 1501
    // units.
    if (SQL_SUCCEEDED(rc) &&
        static_cast<std::size_t>(length) >= (buffer.size() - 1) * sizeof(SQLWCHAR))
    {
        // A long answer (the keyword list): ask again with room for all of it.
        buffer.assign(static_cast<std::size_t>(length) / sizeof(SQLWCHAR) + 1, 0);
        rc = SQLGetInfoW(m_hdbc, infoType, buffer.data(),
                         static_cast<SQLSMALLINT>(buffer.size() * sizeof(SQLWCHAR)), &length);
    }
    if (!SQL_SUCCEEDED(rc))
        return QString();
    // The driver reports the full length even when it truncated the text, so the count is capped
    // at what the buffer holds without its terminator.
    const qsizetype characters =
        std::min<qsizetype>(length / static_cast<SQLSMALLINT>(sizeof(SQLWCHAR)),
                            static_cast<qsizetype>(buffer.size()) - 1);
    return FromWide(buffer.data(), characters);
}

std::optional<unsigned short> CatalogReader::InfoSmallInt(unsigned short infoType)
{
    SQLUSMALLINT value = 0;
    // The result has a fixed size, so no returned length is asked for.
    if (!SQL_SUCCEEDED(SQLGetInfoW(m_hdbc, infoType, &value, sizeof(value), nullptr)))
        return std::nullopt;
    return value;
}

QString CatalogReader::CurrentCatalog()
{
    // Unlike InfoText this does not ask again: a name longer than 511 units comes back cut to that
    // length.
    std::array<SQLWCHAR, 512> buffer{};
    SQLINTEGER length = 0;
    if (!SQL_SUCCEEDED(SQLGetConnectAttrW(m_hdbc, SQL_ATTR_CURRENT_CATALOG, buffer.data(),
                                          static_cast<SQLINTEGER>(sizeof(buffer)), &length)))
        return QString();
    const qsizetype characters =
        std::min<qsizetype>(length / static_cast<SQLINTEGER>(sizeof(SQLWCHAR)),
                            static_cast<qsizetype>(buffer.size()) - 1);
    return FromWide(buffer.data(), characters);
}

bool CatalogReader::Query(const QString& sql, const std::vector<QString>& parameters,
                          std::vector<CatalogRow>& rows, CatalogFailure& failure)
{
    OdbcHandle statement = AllocateHandle(SQL_HANDLE_STMT, m_hdbc);
    if (!statement)
    {
        failure = FailureOf(SQL_HANDLE_DBC, m_hdbc);
        return false;
    }
    const SQLHSTMT h = statement.Get();
    // The values and their lengths stay alive until the statement has run.
    // A driver without wide text gets them as narrow UTF-8.
    const bool bNarrow = Traits().narrowCalls;
    // ODBC reads bound buffers when the statement executes, not when they are bound. These copies
    // provide writable storage for the binding, and the caller's strings stay untouched.
    std::vector<QString> values(parameters);
    std::vector<QByteArray> narrowValues;
    if (bNarrow)
    {
        for (const QString& value : parameters)
            narrowValues.push_back(value.toUtf8());
    }
    // Sized once before the loop, because the driver keeps the address of each element until
    // execution.
    std::vector<SQLLEN> lengths(values.size());
    for (std::size_t i = 0; i < values.size(); ++i)
    {
        SQLRETURN rc = SQL_ERROR;
        if (bNarrow)
        {
            QByteArray& value = narrowValues[i];
            lengths[i] = static_cast<SQLLEN>(value.size());
            // Empty text keeps its length of 0 but declares a column size of 1, as drivers may
            // refuse a size of 0.
            const SQLULEN columnSize = std::max<SQLULEN>(1, static_cast<SQLULEN>(value.size()));
            rc =
                SQLBindParameter(h, static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT, SQL_C_CHAR,
                                 SQL_VARCHAR, columnSize, 0, value.data(), lengths[i], &lengths[i]);
        }
        else
        {
            // The length is in bytes and the column size in characters: a two-letter value has
            // length 4 and column size 2. ODBC numbers parameters from 1, hence i + 1.
            lengths[i] = static_cast<SQLLEN>(values[i].size() * sizeof(SQLWCHAR));
            const SQLULEN columnSize = std::max<SQLULEN>(1, static_cast<SQLULEN>(values[i].size()));
            rc = SQLBindParameter(h, static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT, SQL_C_WCHAR,
                                  SQL_WVARCHAR, columnSize, 0, values[i].data(), lengths[i],
                                  &lengths[i]);
        }
        if (!SQL_SUCCEEDED(rc))
        {
            failure = FailureOf(SQL_HANDLE_STMT, h);
            return false;
        }
    }
    const DriverText text(sql, bNarrow);
    if (!text.IsSendable())
    {
        failure.description = UnsendableText(QStringLiteral("statement"));
        failure.sqlState = QStringLiteral("HY090");
        return false;
    }
    SQLRETURN rc = ExecDirect(h, text);
    // SQL_NO_DATA means that the statement ran but affected no rows, which is not a failure.
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA)
    {
        failure = FailureOf(SQL_HANDLE_STMT, h);
        return false;
    }
    return FetchAll(std::move(statement), Traits(), rows, failure);
}

bool CatalogReader::ReadCatalogs(std::vector<CatalogEntry>& catalogs, CatalogFailure& failure)
{
    catalogs.clear();
    std::vector<CatalogRow> rows;
    // Only the PostgreSQL query returns a single column; the SQLTables result has the catalog name
    // first and the remarks fifth.
    if (InfoText(SQL_DBMS_NAME).compare(QLatin1String("PostgreSQL"), Qt::CaseInsensitive) == 0)
    {
        if (!Query(QStringLiteral("SELECT datname FROM pg_catalog.pg_database WHERE "
                                  "datallowconn ORDER BY datname"),
                   {}, rows, failure))
            return false;
    }
    else
    {
        // ODBC lists catalogs when the catalog argument is SQL_ALL_CATALOGS and schema and table
        // are empty strings, not null pointers. None is marked as a pattern, since escaping the
        // '%' would turn the request into a search for a literal name.
        const CatalogArgument all{QString::fromLatin1(SQL_ALL_CATALOGS), false};
        const CatalogArgument empty{QString(), false};
        if (!Read(CatalogFunction::Tables, {all, empty, empty, CatalogArgument()}, rows, failure))
            return false;
    }
    for (CatalogRow& row : rows)
    {
        // The checks run in this order so that row[0] is dereferenced only when it exists and is
        // not NULL. Names are compared with case: sales, Sales, sales gives two entries, and the
        // first occurrence supplies the description.
        if (row.empty() || !row[0] || row[0]->isEmpty() ||
            std::any_of(catalogs.begin(), catalogs.end(),
                        [&row](const CatalogEntry& entry) { return entry.name == *row[0]; }))
            continue;
        // Index 4 is the remarks column of SQLTables; a shorter row gets a NULL description.
        catalogs.push_back({*row[0], row.size() > 4 ? row[4] : CatalogCell()});
    }
    return true;
}

} // namespace ADODB::detail
