/*
 * Answers questions about a driver in two layers. COdbcInfoSource makes the ODBC calls on whatever
 * thread it is used from, while COwnCallInfoSource builds one inside Read for each question not
 * yet cached and runs it through CallDriverWaiting. Answers travel back in shared_ptr holders that
 * the read owns too, so a read that is given up still has somewhere to write after its caller has
 * returned. Caches are looked up before Read, so answers already held stay available after a
 * give-up.
 */
#include "drvinfo/DriverInfoSource.h"

#include "platform/com/ComServer.h"

#include <algorithm>
#include <vector>

namespace
{

// SQL_SUCCESS_WITH_INFO has to count as success, because SQLGetData returns it for a text that did
// not fit, and TextColumn goes on from there.
bool Ok(SQLRETURN rc)
{
    return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
}

// A statement handle freed on every way out.
class Statement
{
public:
    explicit Statement(SQLHDBC dbc)
    {
        if (!Ok(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &m_handle)))
        {
            m_handle = SQL_NULL_HSTMT;
            // The failure is read from the connection, as there is no statement to ask. The
            // destructor does not run after this throw.
            throw ADODB::CDBException::FromHandle(SQL_ERROR, SQL_HANDLE_DBC, dbc);
        }
    }
    ~Statement() { SQLFreeHandle(SQL_HANDLE_STMT, m_handle); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    SQLHSTMT Get() const { return m_handle; }

private:
    SQLHSTMT m_handle = SQL_NULL_HSTMT;
};

// A column's text, or nothing for NULL (and for a column the driver cannot
// deliver, when tolerant).
std::optional<QString> TextColumn(SQLHSTMT stmt, SQLUSMALLINT column, bool tolerant)
{
    // Longer texts come in pieces of up to 255 characters, each with its own terminator: 600
    // characters take three calls, of 255, 255 and 90, and the last returns SQL_SUCCESS.
    std::vector<SQLWCHAR> buffer(256, 0);
    QString text;
    for (;;)
    {
        SQLLEN indicator = 0;
        const SQLRETURN rc =
            SQLGetData(stmt, column, SQL_C_WCHAR, buffer.data(),
                       static_cast<SQLLEN>(buffer.size() * sizeof(SQLWCHAR)), &indicator);
        if (rc == SQL_NO_DATA)
            break;
        if (!Ok(rc))
        {
            if (tolerant)
                return std::nullopt;
            throw ADODB::CDBException::FromHandle(rc, SQL_HANDLE_STMT, stmt);
        }
        if (indicator == SQL_NULL_DATA)
            return std::nullopt;
        qsizetype length = 0;
        // The terminator is searched for because the indicator of a cut piece does not tell how
        // much of the buffer was filled.
        while (length < static_cast<qsizetype>(buffer.size()) && buffer[length] != 0)
            ++length;
        text += QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer.data()), length);
        if (rc == SQL_SUCCESS)
            break;
    }
    return text;
}

// A thread given this library's code to run may outlive the call that
// started it; the library then stays loaded.
void KeepThisLibraryLoaded()
{
    static const char anchor = 0;
    KeepModuleLoaded(&anchor);
}

// NULL gives an empty optional, while a failed read throws; there is no tolerant form as in
// TextColumn. SQL_C_SLONG makes the driver convert, so 16-bit columns read the same way.
std::optional<int> IntColumn(SQLHSTMT stmt, SQLUSMALLINT column)
{
    SQLINTEGER value = 0;
    SQLLEN indicator = 0;
    const SQLRETURN rc = SQLGetData(stmt, column, SQL_C_SLONG, &value, sizeof value, &indicator);
    if (!Ok(rc))
        throw ADODB::CDBException::FromHandle(rc, SQL_HANDLE_STMT, stmt);
    if (indicator == SQL_NULL_DATA)
        return std::nullopt;
    return value;
}

} // namespace

QString COdbcInfoSource::InfoText(SQLUSMALLINT infoType, int maxChars)
{
    // The length travels as a 16-bit count of bytes.
    const int chars = std::min(maxChars + 1, 0x7FFE / static_cast<int>(sizeof(SQLWCHAR)));
    // With 100 for maxChars the buffer has 101 places, one for the terminator. With two-byte
    // characters the cap is 16383 places, so at most 16382 characters come back.
    std::vector<SQLWCHAR> buffer(static_cast<size_t>(chars), 0);
    SQLSMALLINT length = 0;
    SQLGetInfoW(m_database.m_hdbc, infoType, buffer.data(),
                static_cast<SQLSMALLINT>(buffer.size() * sizeof(SQLWCHAR)), &length);
    maxChars = std::min(maxChars, chars - 1);
    qsizetype used = 0;
    while (used < maxChars && buffer[used] != 0)
        ++used;
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer.data()), used);
}

// Ask this only for 16-bit values: SQLGetInfo ignores the buffer length for numbers and writes the
// size that belongs to the info type. 32-bit values go through InfoDWord.
std::uint16_t COdbcInfoSource::InfoWord(SQLUSMALLINT infoType)
{
    SQLUSMALLINT value = 0;
    SQLGetInfoW(m_database.m_hdbc, infoType, &value, sizeof value, nullptr);
    return value;
}

std::uint32_t COdbcInfoSource::InfoDWord(SQLUSMALLINT infoType)
{
    SQLUINTEGER value = 0;
    SQLGetInfoW(m_database.m_hdbc, infoType, &value, sizeof value, nullptr);
    return value;
}

FunctionTable COdbcInfoSource::Functions()
{
    FunctionTable table{};
    SQLGetFunctions(m_database.m_hdbc, SQL_API_ODBC3_ALL_FUNCTIONS, table.data());
    return table;
}

void COdbcInfoSource::ReadTypeInfo(const std::function<void(const TypeInfoRow&)>& row)
{
    SQLUSMALLINT exists = SQL_FALSE;
    const SQLRETURN functionsRc =
        SQLGetFunctions(m_database.m_hdbc, SQL_API_SQLGETTYPEINFO, &exists);
    if (functionsRc == SQL_ERROR || functionsRc == SQL_INVALID_HANDLE)
        throw ADODB::CDBException::FromHandle(functionsRc, SQL_HANDLE_DBC, m_database.m_hdbc);
    if (exists == SQL_FALSE)
        throw ADODB::CDBException(SQL_ERROR, QString::fromLatin1(kNotCapableText), QString());

    // Frees the statement on each way out below, including an exception thrown by row.
    Statement statement(m_database.m_hdbc);
    const SQLHSTMT stmt = statement.Get();
    SQLRETURN rc = SQL_STILL_EXECUTING;
    // An asynchronous call is polled by repeating it on the same statement until it finishes.
    while (rc == SQL_STILL_EXECUTING)
        rc = SQLGetTypeInfoW(stmt, SQL_ALL_TYPES);
    if (!Ok(rc))
        throw ADODB::CDBException::FromHandle(rc, SQL_HANDLE_STMT, stmt);
    for (;;)
    {
        rc = SQLFetch(stmt);
        if (rc == SQL_NO_DATA)
            return;
        if (!Ok(rc))
            throw ADODB::CDBException::FromHandle(rc, SQL_HANDLE_STMT, stmt);
        // Columns are fetched in ascending order, 1 to 15, because some drivers let SQLGetData
        // move only forward; a new column belongs at its place in that order.
        TypeInfoRow type;
        type.typeName = TextColumn(stmt, 1, false).value_or(QString());
        type.dataType = IntColumn(stmt, 2).value_or(0);
        type.precision = IntColumn(stmt, 3);
        // A driver that cannot deliver these still lists its types.
        type.literalPrefix = TextColumn(stmt, 4, true);
        type.literalSuffix = TextColumn(stmt, 5, true);
        type.createParams = TextColumn(stmt, 6, false);
        type.nullable = IntColumn(stmt, 7).value_or(0);
        type.caseSensitive = IntColumn(stmt, 8).value_or(0);
        type.searchable = IntColumn(stmt, 9).value_or(0);
        type.unsignedAttribute = IntColumn(stmt, 10);
        type.money = IntColumn(stmt, 11).value_or(0);
        type.autoIncrement = IntColumn(stmt, 12);
        type.localTypeName = TextColumn(stmt, 13, false).value_or(QString());
        type.minimumScale = IntColumn(stmt, 14);
        type.maximumScale = IntColumn(stmt, 15);
        row(type);
    }
}

COwnCallInfoSource::COwnCallInfoSource(std::shared_ptr<ADODB::CDatabase> database, int milliseconds)
    : m_database(std::move(database)), m_nMilliseconds(milliseconds)
{
}

COwnCallInfoSource::~COwnCallInfoSource()
{
    if (!m_database)
        return;
    // The disconnect may wait for the server: it is made off this thread,
    // waited for as the reads are, or on the given-up read's own thread
    // once that read has returned. Code of this library runs there, so a
    // thread that may outlive the wait keeps the library loaded.
    auto close = [database = std::move(m_database)]() mutable
    {
        try
        {
            database->Close();
        }
        catch (...)
        {
            // The handles go with the object below all the same.
        }
        database.reset();
    };
    try
    {
        // A given-up read may still be in the driver, so the close is queued behind it. Otherwise
        // the close gets the same bound as a read, and one that finishes in time needs no further
        // hold on the library.
        if (GivenUp())
            ADODB::AfterDriverCall(m_givenUp, std::move(close));
        else if (ADODB::CallDriverWaiting(std::move(close), m_nMilliseconds).returned)
            return;
        KeepThisLibraryLoaded();
    }
    catch (...)
    {
        // Without a thread to be had, the connection is left open rather
        // than closed on this thread; the program's end takes it.
    }
}

bool COwnCallInfoSource::Read(const std::function<void(DriverInfoSource&)>& read)
{
    if (GivenUp() || !m_database || !m_database->IsOpen())
        return false;
    const ADODB::DriverWaitNote note("the database driver's information");
    // The closure holds its own references to the database and the read function, and none to this
    // object, since it may still be running after this object is gone.
    const ADODB::DriverCallAnswer answer = ADODB::CallDriverWaiting(
        [database = m_database, read]
        {
            COdbcInfoSource source(*database);
            read(source);
        },
        m_nMilliseconds);
    if (!answer.returned)
    {
        // The read goes on in this library's code.
        KeepThisLibraryLoaded();
        // Keeping the answer makes GivenUp true for good and gives the destructor the call to
        // queue the close behind.
        m_givenUp = answer;
        return false;
    }
    if (answer.error)
        std::rethrow_exception(answer.error);
    return true;
}

bool COwnCallInfoSource::IsOpen() const
{
    return !GivenUp() && m_database && m_database->IsOpen();
}

QString COwnCallInfoSource::InfoText(SQLUSMALLINT infoType, int maxChars)
{
    // maxChars belongs to the key because the same info type read with another limit can give a
    // differently cut text.
    const auto key = std::make_pair(infoType, maxChars);
    if (const auto found = m_texts.find(key); found != m_texts.end())
        return found->second;
    auto text = std::make_shared<QString>();
    if (!Read([text, infoType, maxChars](DriverInfoSource& source)
              { *text = source.InfoText(infoType, maxChars); }))
        return QString();
    return m_texts[key] = *text;
}

std::uint16_t COwnCallInfoSource::InfoWord(SQLUSMALLINT infoType)
{
    if (const auto found = m_words.find(infoType); found != m_words.end())
        return found->second;
    auto word = std::make_shared<std::uint16_t>(0);
    if (!Read([word, infoType](DriverInfoSource& source) { *word = source.InfoWord(infoType); }))
        return 0;
    // A 0 is cached like any other answer, so an info type the driver rejects is not asked again.
    return m_words[infoType] = *word;
}

std::uint32_t COwnCallInfoSource::InfoDWord(SQLUSMALLINT infoType)
{
    if (const auto found = m_dwords.find(infoType); found != m_dwords.end())
        return found->second;
    auto word = std::make_shared<std::uint32_t>(0);
    if (!Read([word, infoType](DriverInfoSource& source) { *word = source.InfoDWord(infoType); }))
        return 0;
    return m_dwords[infoType] = *word;
}

FunctionTable COwnCallInfoSource::Functions()
{
    if (m_functions)
        return *m_functions;
    auto table = std::make_shared<FunctionTable>();
    table->fill(0);
    if (!Read([table](DriverInfoSource& source) { *table = source.Functions(); }))
        return *table;
    m_functions = *table;
    return *m_functions;
}

// The rows are gathered on the reading thread, but row is called here, on the caller's. Each call
// replays the stored rows and then the stored failure: if the driver fails after 12 rows, each
// asker gets those 12 and then the exception. A given-up read delivers neither rows nor an
// exception.
void COwnCallInfoSource::ReadTypeInfo(const std::function<void(const TypeInfoRow&)>& row)
{
    if (!m_typeRows)
    {
        auto rows = std::make_shared<std::vector<TypeInfoRow>>();
        auto error = std::make_shared<std::exception_ptr>();
        if (!Read(
                [rows, error](DriverInfoSource& source)
                {
                    // Caught inside the read, because an exception leaving it would be rethrown by
                    // Read and the rows already gathered would be lost.
                    try
                    {
                        source.ReadTypeInfo([&rows](const TypeInfoRow& read)
                                            { rows->push_back(read); });
                    }
                    catch (...)
                    {
                        *error = std::current_exception();
                    }
                }))
            return;
        m_typeRows = std::move(*rows);
        m_typeError = *error;
    }
    for (const TypeInfoRow& read : *m_typeRows)
        row(read);
    if (m_typeError)
        std::rethrow_exception(m_typeError);
}

QString COwnCallInfoSource::ConnectString() const
{
    // Still answers after a read was given up, though IsOpen is false by then.
    return m_database ? m_database->GetConnect() : QString();
}
