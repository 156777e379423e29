#include "platform/ado/detail/FetchStatement.h"

#include "platform/ado/ValueText.h"
#include "platform/ado/VariantBytes.h"
#include "platform/ado/detail/DateStandIns.h"
#include "platform/ado/detail/FetchTypes.h"
#include "platform/com/ComError.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <chrono>
#include <cstring>
#include <thread>

namespace ADODB::detail
{
namespace
{

const QString kCanceledText = QStringLiteral("Operation was canceled.");

bool IsCancelState(const std::vector<DiagnosticRecord>& records)
{
    for (const DiagnosticRecord& record : records)
        if (record.sqlState == u"HY008" || record.sqlState == u"57014")
            return true;
    return false;
}

SQLLEN ElementBytes(SQLSMALLINT cType, const RowsetColumn& column, SQLULEN columnSize)
{
    if (cType == SQL_C_CHAR)
    {
        // UTF-8: up to four bytes a character, plus the terminator.
        if (column.type == adNumeric)
            return static_cast<SQLLEN>(std::max<SQLULEN>(columnSize, 40) + 4);
        if (column.type == adGUID)
            return 40;
        return static_cast<SQLLEN>(std::max<SQLULEN>(columnSize, 1) * 4 + 1);
    }
    switch (cType)
    {
    case SQL_C_BIT:
    case SQL_C_STINYINT:
    case SQL_C_UTINYINT:
        return 1;
    case SQL_C_SSHORT:
    case SQL_C_USHORT:
        return 2;
    case SQL_C_SLONG:
    case SQL_C_ULONG:
    case SQL_C_FLOAT:
        return 4;
    case SQL_C_SBIGINT:
    case SQL_C_UBIGINT:
    case SQL_C_DOUBLE:
        return 8;
    case SQL_C_TYPE_DATE:
        return sizeof(SQL_DATE_STRUCT);
    case SQL_C_TYPE_TIME:
        return sizeof(SQL_TIME_STRUCT);
    case SQL_C_TYPE_TIMESTAMP:
        return sizeof(SQL_TIMESTAMP_STRUCT);
    case SQL_C_BINARY:
        return static_cast<SQLLEN>(std::max<SQLULEN>(columnSize, 1));
    default:
        // Text: a character may take two UTF-16 units, plus the terminator.
        // Exact numbers: digits, sign, point and a leading zero.
        if (column.type == adNumeric)
            return static_cast<SQLLEN>((std::max<SQLULEN>(columnSize, 40) + 4) * sizeof(SQLWCHAR));
        if (column.type == adGUID)
            return 40 * sizeof(SQLWCHAR);
        // Room for a date's text even where the driver reports no size.
        if (IsDateType(column.type))
            return static_cast<SQLLEN>((std::max<SQLULEN>(columnSize, 32) * 2 + 1) *
                                       sizeof(SQLWCHAR));
        return static_cast<SQLLEN>((std::max<SQLULEN>(columnSize, 1) * 2 + 1) * sizeof(SQLWCHAR));
    }
}

bool IsText(SQLSMALLINT cType)
{
    return cType == SQL_C_WCHAR || cType == SQL_C_CHAR;
}

// The size of one character unit of fetched text, which is also the size
// of its terminator.
SQLLEN TextUnit(SQLSMALLINT cType)
{
    return cType == SQL_C_CHAR ? 1 : static_cast<SQLLEN>(sizeof(SQLWCHAR));
}

QString DecodeText(SQLSMALLINT cType, const unsigned char* data, SQLLEN bytes)
{
    if (cType == SQL_C_CHAR)
        return Utf8ValueText(QByteArrayView(reinterpret_cast<const char*>(data), bytes));
    return FromSqlWChar(reinterpret_cast<const SQLWCHAR*>(data),
                        bytes / static_cast<SQLLEN>(sizeof(SQLWCHAR)));
}

_variant_t TextValue(const RowsetColumn& column, QString text)
{
    if (column.type == adNumeric)
    {
        DECIMAL decimal;
        if (DecimalFromText(text, decimal))
            return _variant_t(decimal);
        return _variant_t(text);
    }
    if (IsDateType(column.type))
        return DateValueFromText(column.type, std::move(text));
    if (column.type == adGUID && !text.startsWith(u'{'))
        return _variant_t(u'{' + text.toUpper() + u'}');
    return _variant_t(std::move(text));
}

// A fixed-size value from its C representation.
_variant_t FixedValue(SQLSMALLINT cType, const unsigned char* data)
{
    switch (cType)
    {
    case SQL_C_BIT:
        return _variant_t(*data != 0);
    case SQL_C_STINYINT:
    {
        _variant_t value;
        value.vt = VT_I1;
        value.cVal = static_cast<CHAR>(*data);
        return value;
    }
    case SQL_C_UTINYINT:
        return _variant_t(static_cast<BYTE>(*data));
    case SQL_C_SSHORT:
    {
        SHORT v;
        std::memcpy(&v, data, sizeof v);
        return _variant_t(v);
    }
    case SQL_C_USHORT:
    {
        USHORT v;
        std::memcpy(&v, data, sizeof v);
        return _variant_t(v);
    }
    case SQL_C_SLONG:
    {
        LONG v;
        std::memcpy(&v, data, sizeof v);
        return _variant_t(v);
    }
    case SQL_C_ULONG:
    {
        ULONG v;
        std::memcpy(&v, data, sizeof v);
        return _variant_t(v);
    }
    case SQL_C_SBIGINT:
    {
        long long v;
        std::memcpy(&v, data, sizeof v);
        return _variant_t(v);
    }
    case SQL_C_UBIGINT:
    {
        unsigned long long v;
        std::memcpy(&v, data, sizeof v);
        return _variant_t(v);
    }
    case SQL_C_FLOAT:
    {
        FLOAT v;
        std::memcpy(&v, data, sizeof v);
        return _variant_t(v);
    }
    case SQL_C_DOUBLE:
    {
        DOUBLE v;
        std::memcpy(&v, data, sizeof v);
        return _variant_t(v);
    }
    case SQL_C_TYPE_DATE:
    {
        SQL_DATE_STRUCT v;
        std::memcpy(&v, data, sizeof v);
        return _variant_t(OleDateFromParts(v.year, v.month, v.day, 0, 0, 0, 0), VT_DATE);
    }
    case SQL_C_TYPE_TIME:
    {
        SQL_TIME_STRUCT v;
        std::memcpy(&v, data, sizeof v);
        return _variant_t(OleDateFromParts(1899, 12, 30, v.hour, v.minute, v.second, 0), VT_DATE);
    }
    case SQL_C_TYPE_TIMESTAMP:
    {
        SQL_TIMESTAMP_STRUCT v;
        std::memcpy(&v, data, sizeof v);
        return _variant_t(
            OleDateFromParts(v.year, v.month, v.day, v.hour, v.minute, v.second, v.fraction),
            VT_DATE);
    }
    default:
        return {};
    }
}

// Text and binary values beyond the bound buffer are read again whole. A
// long column gets the whole bound buffer, as its declared size (often none)
// says nothing about its values.
SQLLEN BoundElementBytes(SQLSMALLINT cType, SQLLEN elementBytes, bool isLong)
{
    if (isLong)
        elementBytes = kBoundValueBytes + (IsText(cType) ? TextUnit(cType) : 0);
    if (IsText(cType))
        return std::min(elementBytes, kBoundValueBytes + TextUnit(cType));
    if (cType == SQL_C_BINARY)
        return std::min(elementBytes, kBoundValueBytes);
    return elementBytes;
}

// A byte array's text as ValueText gives it: "0x" and two upper-case hex
// digits a byte, nothing for no bytes.
void HexText(const unsigned char* data, SQLLEN length, QString& text)
{
    if (length <= 0)
    {
        text.resize(0);
        return;
    }
    static constexpr char kDigits[] = "0123456789ABCDEF";
    text.resize(2 + 2 * static_cast<qsizetype>(length));
    QChar* out = text.data();
    *out++ = u'0';
    *out++ = u'x';
    for (SQLLEN i = 0; i < length; ++i)
    {
        *out++ = QLatin1Char(kDigits[data[i] >> 4]);
        *out++ = QLatin1Char(kDigits[data[i] & 0x0F]);
    }
}

// Replaces text with the ASCII bytes, reusing its storage.
void AsciiText(QByteArrayView bytes, QString& text)
{
    if (text.size() != bytes.size() || !text.isDetached())
        text.resize(bytes.size());
    QChar* out = text.data();
    for (const char c : bytes)
        *out++ = QLatin1Char(c);
}

// An integer's decimal text, as ValueText writes any integer.
template <typename Integer> void IntegerText(const unsigned char* data, QString& text)
{
    Integer value;
    std::memcpy(&value, data, sizeof value);
    char digits[24];
    AsciiText(QByteArrayView(digits, std::to_chars(digits, digits + sizeof digits, value).ptr),
              text);
}

// The least a text or binary value's buffer is fitted down to (FitBuffer):
// below it a block's row array is small whatever its values.
constexpr SQLLEN kFittedValueBytes = 64;

// SQLGetData's first buffer; it grows to a value's announced length.
constexpr std::size_t kWholeBufferBytes = 65536;

// The bound bytes of a number fetched as its text: room for any integer or
// real as SQLite writes it ("-9223372036854775808", "-1.23456789012345e-308")
// and its terminator, so only a text in a number column is read again.
constexpr SQLLEN kStoredNumberBytes = 32;

// The most characters a column's name is read with (SQLDescribeCol's
// buffer size is a SQLSMALLINT).
constexpr std::size_t kLongestName = 32767;

// Reads a name with describe(buffer, size, length) into buffer, made larger
// while the length fills it (the name may have been cut short), and answers
// the name's characters: up to its terminator, never past it. The driver
// manager reports the length of a narrow driver's name (SQLite's) in bytes
// of UTF-8 however it hands the name over, which is more than the name's
// UTF-16 units when it holds non-ASCII characters. cut tells a name longer
// than the largest buffer, which arrives cut short.
template <typename Char, typename Describe>
bool ReadName(std::vector<Char>& buffer, Describe describe, qsizetype& length, bool& cut)
{
    SQLSMALLINT reported = 0;
    for (;;)
    {
        if (!describe(buffer.data(), static_cast<SQLSMALLINT>(buffer.size()), reported))
            return false;
        if (reported < static_cast<SQLSMALLINT>(buffer.size() - 1) || buffer.size() >= kLongestName)
            break;
        buffer.resize(std::min(buffer.size() * 4, kLongestName));
    }
    const auto limit =
        std::clamp<qsizetype>(reported, 0, static_cast<qsizetype>(buffer.size()) - 1);
    length = std::find(buffer.begin(), buffer.begin() + limit, Char(0)) - buffer.begin();
    cut = length == limit && reported >= static_cast<SQLSMALLINT>(buffer.size() - 1);
    return true;
}

// The end of a text cut short at length units, moved back to the start of a
// character the cut split: a UTF-8 sequence or a UTF-16 pair that lost its
// last units.
qsizetype WholeCharacters(const SQLCHAR* text, qsizetype length)
{
    qsizetype start = length;
    while (start > 0 && (text[start - 1] & 0xC0) == 0x80 && length - start < 3)
        --start;
    if (start == 0 || text[start - 1] < 0xC0)
        return length; // ends in ASCII or in whole continuation bytes
    const unsigned char lead = text[start - 1];
    const qsizetype needed = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    return length - (start - 1) < needed ? start - 1 : length;
}

qsizetype WholeCharacters(const SQLWCHAR* text, qsizetype length)
{
    return length > 0 && QChar::isHighSurrogate(text[length - 1]) ? length - 1 : length;
}

// Describes a result column: its SQL type and sizes into d, its name into
// name. With narrowNames the name is read through the narrow call, as the
// driver's own UTF-8: the driver manager passes a character beyond the BMP
// in a narrow driver's name on to the wide call as single bytes. A name
// longer than any driver can hand over arrives cut after its last whole
// character, and cut says so. Answers false when the driver fails.
bool DescribeResultColumn(SQLHSTMT stmt, SQLUSMALLINT number, bool narrowNames,
                          OdbcColumnDescription& d, QString& name, bool& cut)
{
    qsizetype length = 0;
    if (narrowNames)
    {
        std::vector<SQLCHAR> buffer(256);
        if (!ReadName(
                buffer,
                [&](SQLCHAR* data, SQLSMALLINT size, SQLSMALLINT& reported)
                {
                    return Succeeded(SQLDescribeCol(stmt, number, data, size, &reported, &d.sqlType,
                                                    &d.columnSize, &d.decimalDigits, &d.nullable));
                },
                length, cut))
            return false;
        if (cut)
            length = WholeCharacters(buffer.data(), length);
        name = QString::fromUtf8(reinterpret_cast<const char*>(buffer.data()), length);
        return true;
    }
    std::vector<SQLWCHAR> buffer(256);
    if (!ReadName(
            buffer,
            [&](SQLWCHAR* data, SQLSMALLINT size, SQLSMALLINT& reported)
            {
                return Succeeded(SQLDescribeColW(stmt, number, data, size, &reported, &d.sqlType,
                                                 &d.columnSize, &d.decimalDigits, &d.nullable));
            },
            length, cut))
        return false;
    if (cut)
        length = WholeCharacters(buffer.data(), length);
    name = FromSqlWChar(buffer.data(), length);
    return true;
}

// What the user is told of a column whose name arrived cut (ODBC's
// "string data, right truncated"), with the rest of the statement's
// messages.
DiagnosticRecord ColumnNameCutRecord(SQLUSMALLINT number, const QString& kept)
{
    return {QStringLiteral("01004"), 0,
            QStringLiteral("The name of column %1 is longer than ODBC can hand over: it is "
                           "shown cut to its first %2 characters.")
                .arg(number)
                .arg(kept.size() - std::count_if(kept.begin(), kept.end(),
                                                 [](QChar c) { return c.isLowSurrogate(); }))};
}

// Whether a column the driver describes as a real number is of the
// database's type money.
bool IsMoneyColumn(SQLHSTMT stmt, SQLUSMALLINT number, const OdbcColumnDescription& d)
{
    if (d.sqlType != SQL_FLOAT && d.sqlType != SQL_DOUBLE && d.sqlType != SQL_REAL)
        return false;
    SQLWCHAR typeName[32] = {};
    SQLSMALLINT bytes = 0;
    if (!Succeeded(SQLColAttributeW(stmt, number, SQL_DESC_TYPE_NAME, typeName, sizeof typeName,
                                    &bytes, nullptr)))
        return false;
    return FromSqlWChar(typeName, -1).compare(u"money", Qt::CaseInsensitive) == 0;
}

} // namespace

FetchTally& ThreadFetchTally()
{
    thread_local FetchTally tally;
    return tally;
}

namespace
{
// A cancel that comes this soon after the execution began may have reached
// the driver before the statement did; it is asked once more this much later.
constexpr auto kStartingCancelWindow = std::chrono::milliseconds(50);
// How often SQLite's driver is asked again (5 seconds at 50 ms).
constexpr int kSqliteCancelRepeats = 100;

long long Ticks()
{
    return std::chrono::steady_clock::now().time_since_epoch().count();
}

std::function<void(const Statement&)>& BeforeSqliteCancel()
{
    static std::function<void(const Statement&)> hook;
    return hook;
}
} // namespace

void SetBeforeSqliteCancelForTesting(std::function<void(const Statement&)> hook)
{
    BeforeSqliteCancel() = std::move(hook);
}

Statement::~Statement()
{
    if (m_handle)
        FreeTaken(std::move(m_handle));
}

Statement::Use::Use(Statement& statement) : m_statement(statement)
{
    std::lock_guard lock(m_statement.m_lock);
    ++m_statement.m_users;
}

Statement::Use::~Use()
{
    m_statement.EndUse();
}

void Statement::EndUse()
{
    OdbcHandle taken;
    {
        std::lock_guard lock(m_lock);
        if (--m_users > 0 || !m_freeWanted)
            return;
        taken = std::move(m_handle);
    }
    if (taken)
        FreeTaken(std::move(taken));
}

void Statement::Free()
{
    OdbcHandle taken;
    {
        std::lock_guard lock(m_lock);
        m_freeWanted = true;
        if (m_users > 0)
            return;
        taken = std::move(m_handle);
    }
    if (taken)
        FreeTaken(std::move(taken));
}

void Statement::FreeTaken(OdbcHandle handle)
{
    if (!m_dbc)
        return; // freed by the handle's destructor
    if (m_dbc->GivenUp())
    {
        // Left to the driver with its connection.
        handle.Release();
        return;
    }
    const bool afterCancel = m_cancelSent || m_dbc->AfterCancel();
    // The window's thread makes no driver call, not even this one.
    if (!afterCancel && !OnWindowThread())
        return; // freed here, by the handle's destructor
    // A driver may keep its own lock after a cancel (MariaDB's after a
    // cancel of a later result of a batch): the free may never return. It
    // is made on a thread of its own; the window's thread does not wait for
    // it at all, any other waits up to the connection's deadline and gives
    // the connection up when it passes.
    auto free = [dbc = m_dbc, stmt = std::make_shared<OdbcHandle>(std::move(handle)), afterCancel]
    {
        stmt->Free();
        if (afterCancel)
            dbc->CancelAnswered();
    };
    try
    {
        if (OnWindowThread())
        {
            CallDriverAway(free);
            return;
        }
        if (!CallDriverWithin(free, m_dbc->FollowUpBound()).returned)
            m_dbc->GiveUp();
    }
    catch (...)
    {
        // No thread to be had: the handle is left to the driver.
        m_dbc->GiveUp();
    }
}

void Statement::Cancel()
{
    // Marked before looking at the execution: BeginExecution marks the
    // execution before it looks at the mark, so one of the two sees the other.
    m_cancelled.store(true);
    SQLHSTMT handle = SQL_NULL_HANDLE;
    {
        std::lock_guard lock(m_lock);
        if (!m_handle || m_cancelSent)
            return;
        m_cancelSent = true;
        ++m_users;
        handle = m_handle.Get();
    }
    if (m_dbc)
        m_dbc->NoteCancel();
    const bool starting =
        m_executing.load() &&
        Ticks() - m_executionStart.load() <
            std::chrono::duration_cast<std::chrono::steady_clock::duration>(kStartingCancelWindow)
                .count();
    // The call keeps the statement, and its use, until it returns: a
    // cancel given up never has the handle freed under it.
    // SQLite's driver only interrupts a statement it already runs, and
    // may start it well after the execution began on a busy machine: it is
    // asked again while the execution runs, for a few seconds at most.
    const bool sqlite = m_traits.sqliteStatementsOneByOne;
    const int repeats = sqlite ? kSqliteCancelRepeats : starting ? 1 : 0;
    auto cancel = [self = shared_from_this(), handle, repeats, sqlite]
    {
        // SQLite's cancel closes the result too: never beside a fetch.
        auto ask = [&]
        {
            if (!sqlite)
            {
                SQLCancel(handle);
                return true;
            }
            std::lock_guard lock(self->m_executionLock);
            if (!self->m_executing.load())
                return false;
            if (BeforeSqliteCancel())
                BeforeSqliteCancel()(*self);
            SQLCancel(handle);
            return true;
        };
        if (ask())
            for (int repeat = 0; repeat < repeats; ++repeat)
            {
                std::this_thread::sleep_for(kStartingCancelWindow);
                if (!self->m_executing.load() || !ask())
                    break;
            }
        self->EndUse();
    };
    if (!m_dbc)
    {
        cancel();
        return;
    }
    try
    {
        // The window's thread does not wait for the driver at all; another
        // waits up to the connection's deadline.
        if (OnWindowThread())
            CallDriverAway(cancel);
        else if (!CallDriverWithin(cancel, m_dbc->FollowUpBound()).returned)
            m_dbc->GiveUp();
    }
    catch (...)
    {
        // No thread to be had: the cancel is asked here.
        cancel();
    }
}

bool Statement::BeginExecution()
{
    m_executionStart.store(Ticks());
    m_executing.store(true);
    if (m_cancelled.load() || ThreadStopped())
    {
        m_cancelled.store(true);
        m_executing.store(false);
        return false;
    }
    return true;
}

ExecutionScope::ExecutionScope(Statement& statement) : m_statement(statement) {}

ExecutionScope::~ExecutionScope()
{
    m_statement.EndExecution();
}

void RaiseStatementError(ConnectionCore& core, const Statement& statement, HRESULT hr)
{
    std::vector<DiagnosticRecord> records = ReadDiagnostics(SQL_HANDLE_STMT, statement.Handle());
    EndDriverTransactionAfterFailure(core, records);
    if (statement.Cancelled() || IsCancelState(records))
    {
        if (records.empty())
            records.push_back({QStringLiteral("HY008"), 0, kCanceledText});
        SetErrors(*core.errors, DB_E_CANCELED, records);
        RaiseAdoError(kAdoErrOperationCancelled, kCanceledText, ProviderSource());
    }
    RaiseProviderError(*core.errors, hr, records, QStringLiteral("Unspecified error"));
}

void RaiseCancelled(ConnectionCore& core)
{
    SetErrors(*core.errors, DB_E_CANCELED, {{QStringLiteral("HY008"), 0, kCanceledText}});
    RaiseAdoError(kAdoErrOperationCancelled, kCanceledText, ProviderSource());
}

void ReportStatementInfo(ConnectionCore& core, const Statement& statement)
{
    core.ReportInfo(ReadDiagnostics(SQL_HANDLE_STMT, statement.Handle()));
}

StatementCursor::StatementCursor(std::shared_ptr<ConnectionCore> core,
                                 std::shared_ptr<Statement> statement, long maxRecords)
    : m_core(std::move(core)), m_statement(std::move(statement)), m_blockRows(kRowArrayRows),
      m_maxRecords(maxRecords > 0 ? maxRecords : 0)
{
    const Statement::Use use(*m_statement);
    Describe();
    Bind();
    // The first block may wait for the server as long as any later one
    // (psqlODBC reads it through a cursor, and closes that cursor and
    // commits inside the fetch that reaches its end).
    const DriverWaitNote note("the database driver fetching rows of a result");
    m_atEnd = !FetchBlock();
    m_wasEmpty = m_atEnd;
}

StatementCursor::~StatementCursor()
{
    Detach();
}

void StatementCursor::Describe()
{
    const SQLHSTMT stmt = m_statement->Handle();
    SQLSMALLINT count = 0;
    if (!Succeeded(SQLNumResultCols(stmt, &count)))
        RaiseStatementError(*m_core, *m_statement, E_FAIL);
    m_columns.resize(static_cast<std::size_t>(count));
    m_bindings.resize(static_cast<std::size_t>(count));
    bool mayOverflow = false;
    for (SQLUSMALLINT i = 0; i < static_cast<SQLUSMALLINT>(count); ++i)
    {
        OdbcColumnDescription d;
        RowsetColumn& column = m_columns[i];
        bool nameCut = false;
        if (!DescribeResultColumn(stmt, i + 1, m_statement->Traits().narrowCalls, d, column.name,
                                  nameCut))
            RaiseStatementError(*m_core, *m_statement, E_FAIL);
        if (nameCut)
            m_core->ReportInfo({ColumnNameCutRecord(i + 1, column.name)});
        if (m_statement->Traits().moneyAsFloat && IsMoneyColumn(stmt, i + 1, d))
        {
            // Read as the exact number it is: a double holds 15 to 17 of
            // the 19 digits of money's range.
            d.sqlType = SQL_NUMERIC;
            d.columnSize = 19;
            d.decimalDigits = 2;
        }
        SQLLEN unsignedFlag = SQL_FALSE;
        SQLColAttributeW(stmt, i + 1, SQL_DESC_UNSIGNED, nullptr, 0, nullptr, &unsignedFlag);
        d.isUnsigned = unsignedFlag == SQL_TRUE;
        const FetchPlan plan = DescribeColumn(d, column);
        Binding& binding = m_bindings[i];
        binding.sqlType = d.sqlType;
        binding.typedByValue = m_statement->Traits().typesEachValue &&
                               (IsStoredNumberType(column.type) || IsStoredBlobType(column.type));
        binding.numberText = m_statement->Traits().numbersAsText && IsNumberTextType(column.type);
        binding.cType =
            binding.typedByValue || binding.numberText ||
                    (plan.cType == SQL_C_WCHAR && m_statement->Traits().narrowTextIsUtf8)
                ? static_cast<SQLSMALLINT>(SQL_C_CHAR)
                : plan.cType;
        binding.elementBytes = BoundElementBytes(
            binding.cType, ElementBytes(binding.cType, column, d.columnSize), plan.isLong);
        if (binding.typedByValue || binding.numberText)
            binding.elementBytes = std::max(binding.elementBytes, kStoredNumberBytes);
        // A blob read as text comes as X'...', two digits a byte: the buffer
        // holds as many bytes as one read as bytes would.
        if (binding.typedByValue && IsStoredBlobType(column.type))
            binding.elementBytes =
                2 * BoundElementBytes(SQL_C_BINARY,
                                      ElementBytes(SQL_C_BINARY, column, d.columnSize),
                                      plan.isLong) +
                4;
        binding.declaredBytes = binding.elementBytes;
        // The database's text of an integer or a double always fits.
        if ((IsText(binding.cType) && !binding.numberText) || binding.cType == SQL_C_BINARY)
            mayOverflow = true;
    }
    // A value longer than its buffer is read again with SQLGetData: on a
    // row of the block where the driver allows it, else on a one-row block,
    // else (no SQLGetData on bound columns) every value is read that way.
    const DriverFetchTraits& traits = m_statement->Traits();
    if (mayOverflow && !traits.getDataInBlocks)
    {
        m_blockRows = 1;
        if (!traits.getDataOnBound)
            m_blockMode = false;
    }
    if (!m_blockMode)
        m_blockRows = 1;
    m_wholeRow.resize(m_columns.size());
}

void StatementCursor::Bind()
{
    const SQLHSTMT stmt = m_statement->Handle();
    if (m_maxRecords > 0)
        m_blockRows = std::min<SQLULEN>(m_blockRows, static_cast<SQLULEN>(m_maxRecords));
    m_rowStatus.assign(m_blockRows, SQL_ROW_NOROW);
    SQLSetStmtAttr(stmt, SQL_ATTR_ROW_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN),
                   0);
    if (!Succeeded(SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE,
                                  reinterpret_cast<SQLPOINTER>(m_blockRows), 0)))
    {
        m_blockRows = 1;
        m_rowStatus.assign(1, SQL_ROW_NOROW);
    }
    SQLSetStmtAttr(stmt, SQL_ATTR_ROWS_FETCHED_PTR, &m_rowsFetched, 0);
    SQLSetStmtAttr(stmt, SQL_ATTR_ROW_STATUS_PTR, m_rowStatus.data(), 0);
    m_bound = true;
    if (!m_blockMode)
        return;
    for (std::size_t i = 0; i < m_bindings.size(); ++i)
    {
        m_bindings[i].indicators.assign(m_blockRows, SQL_NULL_DATA);
        BindBuffer(i);
    }
}

void StatementCursor::BindBuffer(std::size_t column)
{
    Binding& binding = m_bindings[column];
    binding.buffer.resize(static_cast<std::size_t>(binding.elementBytes) * m_blockRows);
    if (!Succeeded(SQLBindCol(m_statement->Handle(), static_cast<SQLUSMALLINT>(column + 1),
                              binding.cType, binding.buffer.data(), binding.elementBytes,
                              binding.indicators.data())))
        RaiseStatementError(*m_core, *m_statement, E_FAIL);
}

void StatementCursor::FitBuffer(Binding& binding, SQLLEN longest)
{
    // A column's buffer holds what its declared size allows (at most
    // kBoundValueBytes), which for text without a length is far more than
    // most values take: a block of such a column would be mostly empty
    // pages. After each block the buffer is fitted to the longest value the
    // column has had so far (a power of two, so it changes seldom); a later,
    // longer value is read whole as any value beyond its buffer is, and
    // makes the buffer grow for the blocks after it. One-row blocks are
    // fitted too: a driver may fill the whole buffer of each text value
    // (SQLite pads it with zeros), which then costs as much as the buffer
    // is large, row by row. Called only when the longest value grew.
    const SQLLEN terminator = IsText(binding.cType) ? TextUnit(binding.cType) : 0;
    binding.longest = longest;
    binding.fittedBytes = std::min(
        binding.declaredBytes,
        std::max(kFittedValueBytes, static_cast<SQLLEN>(std::bit_ceil(
                                        static_cast<std::size_t>(binding.longest + terminator)))));
    m_refit = m_refit || binding.fittedBytes != binding.elementBytes;
}

void StatementCursor::BindFittedBuffers()
{
    if (!m_refit)
        return;
    m_refit = false;
    for (std::size_t i = 0; i < m_bindings.size(); ++i)
    {
        Binding& binding = m_bindings[i];
        if (binding.fittedBytes == 0 || binding.fittedBytes == binding.elementBytes)
            continue;
        binding.elementBytes = binding.fittedBytes;
        BindBuffer(i);
    }
}

void StatementCursor::Detach()
{
    if (!m_bound)
        return;
    m_bound = false;
    // A cancelled statement is never fetched again, only freed; a driver
    // may keep its own lock after the cancel, which a call would wait for.
    if (m_statement->Cancelled())
        return;
    const Statement::Use use(*m_statement);
    const SQLHSTMT stmt = m_statement->Handle();
    if (stmt == SQL_NULL_HANDLE)
        return;
    SQLFreeStmt(stmt, SQL_UNBIND);
    SQLSetStmtAttr(stmt, SQL_ATTR_ROWS_FETCHED_PTR, nullptr, 0);
    SQLSetStmtAttr(stmt, SQL_ATTR_ROW_STATUS_PTR, nullptr, 0);
    SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(1), 0);
}

bool StatementCursor::FetchBlock()
{
    if (m_statement->Cancelled())
        RaiseStatementError(*m_core, *m_statement, DB_E_CANCELED);
    if (m_maxRecords > 0 && m_delivered >= m_maxRecords)
        return false;
    if (m_columns.empty())
        return false;
    m_rowInBlock = 0;
    m_rowsFetched = 0;
    if (m_blockMode)
        BindFittedBuffers();
    const SQLRETURN rc = SQLFetch(m_statement->Handle());
    if (rc == SQL_NO_DATA)
        return false;
    if (!Succeeded(rc))
        RaiseStatementError(*m_core, *m_statement, E_FAIL);
    if (!m_blockMode)
        m_rowsFetched = 1;
    if (m_rowsFetched == 0)
        return false;
    FetchTally& tally = ThreadFetchTally();
    ++tally.blocks;
    tally.rows += static_cast<long>(m_rowsFetched);
    if (rc == SQL_SUCCESS_WITH_INFO)
    {
        std::vector<DiagnosticRecord> records =
            ReadDiagnostics(SQL_HANDLE_STMT, m_statement->Handle());
        std::erase_if(records, [](const DiagnosticRecord& r) { return r.sqlState == u"01004"; });
        m_core->ReportInfo(records);
    }
    if (m_blockMode)
    {
        CheckBlockValues();
        if (m_statement->Traits().writesDateStandIns)
            CheckDateStandIns();
        for (const Binding& binding : m_bindings)
            tally.boundBytes += static_cast<long long>(binding.buffer.size());
    }
    else
        ReadRowWhole();
    ++m_delivered;
    return true;
}

void StatementCursor::CheckBlockValues()
{
    // Row arrays hold at most kBoundValueBytes of a value, and a driver that
    // does not enforce declared sizes (SQLite) may hand a value longer than
    // its column declared. Such a value is read again whole through a
    // positioned SQLGetData. Asked for every block, which is every row where
    // the driver reads one row a block: the values are looked at through
    // locals, in the same pass that finds each column's longest value.
    const SQLULEN rows = m_rowsFetched;
    const std::size_t columns = m_bindings.size();
    for (std::size_t i = 0; i < columns; ++i)
    {
        Binding& binding = m_bindings[i];
        const SQLSMALLINT cType = binding.cType;
        if (!IsText(cType) && cType != SQL_C_BINARY)
            continue;
        const SQLLEN terminator = IsText(cType) ? TextUnit(cType) : 0;
        const SQLLEN capacity = binding.elementBytes - terminator;
        const SQLLEN* const indicators = binding.indicators.data();
        SQLLEN longest = binding.longest;
        for (SQLULEN row = 0; row < rows; ++row)
        {
            // SQL_NULL_DATA and SQL_NO_TOTAL are below any length.
            const SQLLEN indicator = indicators[row];
            if (indicator <= capacity && indicator != SQL_NO_TOTAL)
            {
                longest = std::max(longest, indicator);
                continue;
            }
            longest =
                std::max(longest, indicator == SQL_NO_TOTAL ? binding.declaredBytes - terminator
                                                            : indicator);
            // On a one-row block the row is current already.
            if (m_blockRows > 1 &&
                !Succeeded(SQLSetPos(m_statement->Handle(), static_cast<SQLSETPOSIROW>(row + 1),
                                     SQL_POSITION, SQL_LOCK_NO_CHANGE)))
            {
                SetErrors(*m_core->errors, E_FAIL,
                          ReadDiagnostics(SQL_HANDLE_STMT, m_statement->Handle()));
                _com_raise_error(
                    E_FAIL, std::make_shared<IErrorInfo>(
                                QStringLiteral("A value of column \"%1\" is longer than the "
                                               "driver declared and cannot be read again whole.")
                                    .arg(m_columns[i].name),
                                ProviderSource()));
            }
            // Keeps the whole value in place of the bound one for this row.
            m_refetched.emplace_back(row, i, ReadWhole(i));
        }
        if (longest != binding.longest || binding.fittedBytes == 0)
            FitBuffer(binding, longest);
    }
}

void StatementCursor::CheckDateStandIns()
{
    for (std::size_t i = 0; i < m_bindings.size(); ++i)
    {
        const Binding& binding = m_bindings[i];
        const DataTypeEnum type = m_columns[i].type;
        if (!IsDateType(type) || !IsText(binding.cType))
            continue;
        for (SQLULEN row = 0; row < m_rowsFetched; ++row)
        {
            // Every stand-in is ASCII of 10 to 22 characters: a value is
            // looked at in place, without a string made for it.
            const SQLLEN length = binding.indicators[row] / TextUnit(binding.cType);
            if (binding.indicators[row] == SQL_NULL_DATA || length < 10 || length > 22)
                continue;
            const unsigned char* const data =
                binding.buffer.data() + static_cast<std::size_t>(binding.elementBytes) * row;
            char16_t units[22];
            if (binding.cType == SQL_C_CHAR)
                std::copy(data, data + length, units);
            else
                std::memcpy(units, data, static_cast<std::size_t>(length) * sizeof(char16_t));
            const QStringView text(units, length);
            if (!IsDateStandIn(type, text))
                continue;
            // The driver reads the number from the server's own text.
            std::optional<double> number;
            double value = 0;
            SQLLEN numberIndicator = 0;
            if ((m_blockRows == 1 ||
                 Succeeded(SQLSetPos(m_statement->Handle(), static_cast<SQLSETPOSIROW>(row + 1),
                                     SQL_POSITION, SQL_LOCK_NO_CHANGE))) &&
                Succeeded(SQLGetData(m_statement->Handle(), static_cast<SQLUSMALLINT>(i + 1),
                                     SQL_C_DOUBLE, &value, sizeof value, &numberIndicator)) &&
                numberIndicator != SQL_NULL_DATA)
                number = value;
            m_refetched.emplace_back(row, i, _variant_t(DateStandInText(type, text, number)));
        }
    }
}

void StatementCursor::ReadRowWhole()
{
    for (std::size_t i = 0; i < m_columns.size(); ++i)
    {
        m_wholeRow[i] = ReadWhole(i);
    }
}

_variant_t StatementCursor::ReadWhole(std::size_t column)
{
    const SQLHSTMT stmt = m_statement->Handle();
    const Binding& binding = m_bindings[column];
    const auto number = static_cast<SQLUSMALLINT>(column + 1);
    SQLLEN indicator = 0;
    ++ThreadFetchTally().valuesReadWhole;
    if (IsText(binding.cType) || binding.cType == SQL_C_BINARY)
    {
        const bool text = IsText(binding.cType);
        QByteArray bytes;
        std::vector<unsigned char>& chunk = m_wholeBuffer;
        if (chunk.empty())
            chunk.resize(kWholeBufferBytes);
        for (;;)
        {
            const SQLRETURN rc = SQLGetData(stmt, number, binding.cType, chunk.data(),
                                            static_cast<SQLLEN>(chunk.size()), &indicator);
            if (rc == SQL_NO_DATA)
                break;
            if (!Succeeded(rc))
                RaiseStatementError(*m_core, *m_statement, E_FAIL);
            if (indicator == SQL_NULL_DATA)
                return _variant_t::Null();
            const SQLLEN usable =
                static_cast<SQLLEN>(chunk.size()) - (text ? TextUnit(binding.cType) : 0);
            const bool more =
                rc == SQL_SUCCESS_WITH_INFO && (indicator == SQL_NO_TOTAL || indicator > usable);
            const SQLLEN got = more ? usable : indicator;
            bytes.append(reinterpret_cast<const char*>(chunk.data()), got);
            if (!more)
                break;
            if (indicator != SQL_NO_TOTAL && static_cast<std::size_t>(indicator) > chunk.size() &&
                chunk.size() < (1u << 24))
                chunk.resize(
                    std::min<std::size_t>(static_cast<std::size_t>(indicator) + 16, 1u << 24));
        }
        if (!text)
            return MakeByteArrayVariant(bytes);
        if (binding.typedByValue)
            return StoredValue(m_columns[column].type, ReadStoredText(bytes), bytes);
        if (binding.numberText)
            return NumberTextValue(bytes);
        return TextValue(m_columns[column],
                         DecodeText(binding.cType,
                                    reinterpret_cast<const unsigned char*>(bytes.constData()),
                                    bytes.size()));
    }
    alignas(8) unsigned char buffer[64] = {};
    const SQLRETURN rc = SQLGetData(stmt, number, binding.cType, buffer, sizeof buffer, &indicator);
    if (!Succeeded(rc))
        RaiseStatementError(*m_core, *m_statement, E_FAIL);
    if (indicator == SQL_NULL_DATA)
        return _variant_t::Null();
    return FixedValue(binding.cType, buffer);
}

_variant_t StatementCursor::BoundValue(std::size_t column, std::size_t row) const
{
    const Binding& binding = m_bindings[column];
    const SQLLEN indicator = binding.indicators[row];
    if (indicator == SQL_NULL_DATA)
        return _variant_t::Null();
    const unsigned char* data =
        binding.buffer.data() + static_cast<std::size_t>(binding.elementBytes) * row;
    if (binding.typedByValue)
    {
        const QByteArrayView text(reinterpret_cast<const char*>(data), indicator);
        return StoredValue(m_columns[column].type, ReadStoredText(text), text);
    }
    if (binding.numberText)
        return NumberTextValue(QByteArrayView(reinterpret_cast<const char*>(data), indicator));
    if (IsText(binding.cType))
        return TextValue(m_columns[column], DecodeText(binding.cType, data, indicator));
    if (binding.cType == SQL_C_BINARY)
        return MakeByteArrayVariant(data, indicator);
    return FixedValue(binding.cType, data);
}

void StatementCursor::MoveNext()
{
    if (m_atEnd)
        RaiseNoCurrentRecord();
    if (m_maxRecords > 0 && m_delivered >= m_maxRecords)
    {
        m_atEnd = true;
        return;
    }
    if (m_blockMode && m_rowInBlock + 1 < m_rowsFetched)
    {
        if (m_statement->Cancelled())
            RaiseStatementError(*m_core, *m_statement, DB_E_CANCELED);
        ++m_rowInBlock;
        ++m_delivered;
        return;
    }
    m_refetched.clear();
    const Statement::Use use(*m_statement);
    const DriverWaitNote note("the database driver fetching rows of a result");
    m_atEnd = !FetchBlock();
}

void StatementCursor::RaiseNoValue(std::size_t column) const
{
    if (!m_atEnd && column >= m_columns.size())
        RaiseAdoError(kAdoErrItemNotFound,
                      QStringLiteral("Item cannot be found in the collection corresponding to "
                                     "the requested name or ordinal."),
                      QStringLiteral("ADODB.Fields"));
    RaiseNoCurrentRecord();
}

const _variant_t* StatementCursor::FindWholeValue(std::size_t column) const
{
    if (!m_blockMode)
        return &m_wholeRow[column];
    for (const auto& [row, index, value] : m_refetched)
        if (row == m_rowInBlock && index == column)
            return &value;
    return nullptr;
}

_variant_t StatementCursor::Value(std::size_t column)
{
    RequireValue(column);
    if (const _variant_t* whole = WholeValue(column))
        return *whole;
    return BoundValue(column, m_rowInBlock);
}

void StatementCursor::ValueText(std::size_t column, QString& text)
{
    RequireValue(column);
    const Binding& binding = m_bindings[column];
    const RowsetColumn& description = m_columns[column];
    const _variant_t* whole = WholeValue(column);
    if (whole || description.type == adGUID)
    {
        if (!TryValueToText(whole ? *whole : BoundValue(column, m_rowInBlock), text))
            text.resize(0);
        return;
    }
    const SQLLEN indicator = binding.indicators[m_rowInBlock];
    if (indicator == SQL_NULL_DATA)
    {
        text.resize(0);
        return;
    }
    // The text is written straight from the row arrays into the caller's
    // string: the same text as the value's VARIANT gives, without making
    // one or any other string on the way.
    const unsigned char* data =
        binding.buffer.data() + static_cast<std::size_t>(binding.elementBytes) * m_rowInBlock;
    if (binding.typedByValue)
    {
        // An integer's text is the stored text itself, a plain real's
        // nearly; any other value's is made from its VARIANT, which holds no
        // text but for text or bytes.
        const QByteArrayView bytes(reinterpret_cast<const char*>(data), indicator);
        const qsizetype length =
            description.type == adBoolean ? -1 : StoredNumberValueTextLength(bytes);
        if (length >= 0)
            AsciiText(bytes.first(length), text);
        else if (!TryValueToText(StoredValue(description.type, ReadStoredText(bytes), bytes), text))
            text.resize(0);
        return;
    }
    if (binding.numberText)
    {
        // The database's text is shown as it is where it is the value's
        // text already; otherwise the value is read from it and written.
        const QByteArrayView bytes(reinterpret_cast<const char*>(data), indicator);
        if (IsRealValueText(bytes))
            AsciiText(bytes, text);
        else if (!TryValueToText(NumberTextValue(bytes), text))
            text.resize(0);
        return;
    }
    if (binding.cType == SQL_C_CHAR)
    {
        const QByteArrayView bytes(reinterpret_cast<const char*>(data), indicator);
        // An exact number's text is mostly its value's text already.
        if (description.type == adNumeric && IsDecimalValueText(bytes))
        {
            AsciiText(bytes, text);
            return;
        }
        Utf8ValueText(bytes, text);
    }
    else if (binding.cType == SQL_C_WCHAR)
    {
        const qsizetype units = indicator / static_cast<SQLLEN>(sizeof(SQLWCHAR));
        text.resize(units);
        std::memcpy(text.data(), data, static_cast<std::size_t>(units) * sizeof(SQLWCHAR));
    }
    else if (binding.cType == SQL_C_BINARY)
    {
        HexText(data, indicator, text);
        return;
    }
    else if (binding.cType == SQL_C_SLONG)
    {
        IntegerText<LONG>(data, text);
        return;
    }
    else if (binding.cType == SQL_C_SSHORT)
    {
        IntegerText<SHORT>(data, text);
        return;
    }
    else if (binding.cType == SQL_C_SBIGINT)
    {
        IntegerText<long long>(data, text);
        return;
    }
    else
    {
        // A fixed-size value's VARIANT holds no text, so building it costs
        // nothing.
        if (!TryValueToText(FixedValue(binding.cType, data), text))
            text.resize(0);
        return;
    }
    if (description.type == adNumeric)
        DecimalTextFromDriverText(text);
}

bool StatementCursor::ValueUtf8(std::size_t column, QByteArrayView& bytes)
{
    // Only text bound narrow is held as UTF-8 (numbers fetched as text are
    // shown as their values); other columns answer at once (ValueText then
    // raises what there is to raise).
    if (column < m_bindings.size() &&
        (m_bindings[column].cType != SQL_C_CHAR || m_bindings[column].typedByValue ||
         m_bindings[column].numberText))
        return false;
    RequireValue(column);
    const Binding& binding = m_bindings[column];
    const DataTypeEnum type = m_columns[column].type;
    // Exact numbers and GUIDs are rewritten by ValueText; values read again
    // whole (date stand-ins among them) are held as VARIANTs.
    if (type == adNumeric || type == adGUID || WholeValue(column))
        return false;
    const SQLLEN indicator = binding.indicators[m_rowInBlock];
    if (indicator == SQL_NULL_DATA)
    {
        bytes = {};
        return true;
    }
    const unsigned char* const data =
        binding.buffer.data() + static_cast<std::size_t>(binding.elementBytes) * m_rowInBlock;
    bytes = QByteArrayView(reinterpret_cast<const char*>(data), indicator);
    // ValueText's decoder replaces malformed sequences: such text is not
    // its bytes. ASCII, the common text, needs no closer look.
    unsigned char high = 0;
    for (SQLLEN i = 0; i < indicator; ++i)
        high |= data[i];
    if (high < 0x80)
        return true;
    return bytes.isValidUtf8();
}

bool StatementCursor::IsNull(std::size_t column)
{
    RequireValue(column);
    if (const _variant_t* whole = WholeValue(column))
        return whole->vt == VT_NULL;
    return m_bindings[column].indicators[m_rowInBlock] == SQL_NULL_DATA;
}

long StatementCursor::ActualSize(std::size_t column)
{
    const _variant_t value = Value(column);
    if (value.vt == VT_NULL)
        return 0;
    if (value.vt == VT_BSTR || IsByteArrayVariant(value))
        return static_cast<long>(value.bstrVal.size());
    return m_columns[column].definedSize;
}

} // namespace ADODB::detail
