/*
 * Builds the property lists that ADO connections, commands and recordsets show, and reads and
 * switches a connection's current catalog. A connection's list starts with the settings it is
 * opened with, taken from the ConnectionCore or its connection string; once it is open, the data
 * source information follows, which MakeDataSourceInfo asks of the driver beforehand. Most values
 * are copies from the moment a list is built. Current Catalog instead goes through callbacks to
 * CurrentCatalog and PutCurrentCatalog at each use, and Prompt writes back to the core. Both
 * callbacks hold the core weakly.
 */
#include "platform/ado/detail/OdbcProperties.h"

#include "platform/ado/ConnectionString.h"
#include "platform/ado/detail/FetchTypes.h"

#include <QVariant>

namespace ADODB::detail
{
namespace
{

constexpr long kRead = adPropRead;
constexpr long kReadWrite = adPropRead | adPropWrite;

// Makes a property without callbacks, read-only unless the caller passes kReadWrite;
// adPropOptional is added to whatever attributes are given.
PropertyPtr Make(const char* name, DataTypeEnum type, _variant_t value, long attributes = kRead)
{
    return std::make_shared<Property>(QString::fromLatin1(name), type, std::move(value),
                                      attributes | adPropOptional);
}

_variant_t Text(const QString& text)
{
    return _variant_t(text);
}

// The cast narrows to COM's LONG, the width adInteger stands for, because a plain long can be
// wider on this platform.
_variant_t Int(long value)
{
    return _variant_t(static_cast<LONG>(value));
}

// ODBC answers its yes-or-no questions with the text "Y" or "N". InfoText is empty when the driver
// does not answer, so a missing answer reads as false.
bool InfoFlag(SQLHDBC dbc, SQLUSMALLINT info)
{
    return InfoText(dbc, info).compare(u"Y", Qt::CaseInsensitive) == 0;
}

// OLE DB's DBPROPVAL_TC_* from ODBC's SQL_TC_*.
long TransactionDdl(SQLUSMALLINT capable)
{
    // The two sets of constants number the same cases differently, so the value cannot be passed
    // through: SQL_TC_ALL is 2 in ODBC and becomes 8, SQL_TC_DDL_COMMIT is 3 and becomes 2.
    // SQL_TC_NONE and unknown values give 0.
    switch (capable)
    {
    case SQL_TC_DML:
        return 1;
    case SQL_TC_DDL_COMMIT:
        return 2;
    case SQL_TC_DDL_IGNORE:
        return 4;
    case SQL_TC_ALL:
        return 8;
    default:
        return 0;
    }
}

// OLE DB's isolation bits (the ADO IsolationLevelEnum values) from SQL_TXN_*.
long IsolationLevels(SQLUINTEGER txn)
{
    // Each bit is carried over by itself, as a driver may offer several levels. One that offers
    // read committed (2) and serializable (8) reports 10, which gives 0x1000 | 0x100000 =
    // 0x101000.
    long levels = 0;
    if (txn & SQL_TXN_READ_UNCOMMITTED)
        levels |= 0x100;
    if (txn & SQL_TXN_READ_COMMITTED)
        levels |= 0x1000;
    if (txn & SQL_TXN_REPEATABLE_READ)
        levels |= 0x10000;
    if (txn & SQL_TXN_SERIALIZABLE)
        levels |= 0x100000;
    return levels;
}

// Adds the settings a connection is opened with. The order of the push_back calls is the order of
// the list, and MakeConnectionProperties puts the data source information after them.
void AddInitProperties(std::vector<PropertyPtr>& items, const std::shared_ptr<ConnectionCore>& core,
                       bool open)
{
    QString dataSource;
    QString extended;
    QString user;
    QString password;
    QString catalog;
    bool persist = false;
    {
        // The texts are copied under the core's lock so that they belong together; the block ends
        // before the properties are made, which keeps the lock short.
        std::lock_guard lock(core->lock);
        if (open)
        {
            dataSource = core->dataSource;
            extended = core->extendedProperties;
            user = core->userId;
            persist = core->persistSecurityInfo;
            // On an open connection the password is shown only when Persist Security Info is on;
            // otherwise the property is there but empty.
            password = persist ? core->password : QString();
            catalog = core->initialCatalog;
        }
        else
        {
            // Before opening, the core's separate fields are not used: the values are read out of
            // the connection string as it stands now, including a password written in it, whatever
            // Persist Security Info says.
            const QString& text = core->connectionString;
            dataSource = GetConnectionStringValue(text, QStringLiteral("Data Source"));
            // A string that names its source the ODBC way, with DSN, fills Data Source as well;
            // Data Source wins when both have a value.
            if (dataSource.isEmpty())
                dataSource = GetConnectionStringValue(text, QStringLiteral("DSN"));
            extended = GetConnectionStringValue(text, QStringLiteral("Extended Properties"));
            user = GetConnectionStringValue(text, QStringLiteral("User ID"));
            password = GetConnectionStringValue(text, QStringLiteral("Password"));
            catalog = GetConnectionStringValue(text, QStringLiteral("Initial Catalog"));
            persist = GetConnectionStringValue(text, QStringLiteral("Persist Security Info"))
                          .compare(u"True", Qt::CaseInsensitive) == 0;
        }
    }
    items.push_back(Make("Password", adBSTR, Text(password), kReadWrite));
    items.push_back(Make("Persist Security Info", adBoolean, _variant_t(persist), kReadWrite));
    items.push_back(Make("User ID", adBSTR, Text(user), kReadWrite));
    items.push_back(Make("Data Source", adBSTR, Text(dataSource), kReadWrite));
    items.push_back(Make("Window Handle", adInteger, Int(0), kReadWrite));
    items.push_back(Make("Location", adBSTR, Text(QString()), kReadWrite));
    items.push_back(Make("Mode", adInteger, Int(core->mode), kReadWrite));
    // The setter below keeps only a weak reference, so a Prompt property that a program still
    // holds does not keep the connection's core alive.
    std::weak_ptr<ConnectionCore> weak = core;
    items.push_back(std::make_shared<Property>(
        QStringLiteral("Prompt"), adSmallInt, _variant_t(static_cast<SHORT>(core->prompt.load())),
        kReadWrite | adPropOptional,
        [weak](const _variant_t& value)
        {
            // The value may arrive in several integer widths. Any other type, a string or a
            // Boolean for instance, ends as 0 and is refused by the range check below.
            long prompt = 0;
            switch (value.vt)
            {
            case VT_I2:
                prompt = value.iVal;
                break;
            case VT_I4:
            case VT_INT:
                prompt = value.lVal;
                break;
            case VT_I8:
                prompt = static_cast<long>(value.llVal);
                break;
            case VT_UI1:
                prompt = value.bVal;
                break;
            default:
                prompt = 0;
            }
            // Only 1 to 4 are accepted. The check comes before the store, so a refused value
            // leaves the core's prompt as it was.
            if (prompt < 1 || prompt > 4)
                RaiseAdoError(kAdoErrInvalidArgument,
                              QStringLiteral("Arguments are of the wrong type, are out of "
                                             "acceptable range, or are in conflict with one "
                                             "another."),
                              QStringLiteral("ADODB.Property"));
            // When the core is already gone, a valid value is accepted without an error and stored
            // nowhere on it.
            if (auto core = weak.lock())
                core->prompt = static_cast<int>(prompt);
        }));
    items.push_back(Make("Connect Timeout", adInteger, Int(core->connectionTimeout), kReadWrite));
    items.push_back(Make("Extended Properties", adBSTR, Text(extended), kReadWrite));
    items.push_back(Make("Locale Identifier", adInteger, Int(1033), kReadWrite));
    items.push_back(Make("Initial Catalog", adBSTR, Text(catalog), kReadWrite));
    items.push_back(Make("OLE DB Services", adInteger, Int(-5), kReadWrite));
    items.push_back(Make("General Timeout", adInteger, Int(0), kReadWrite));
}

// Adds what the driver tells about itself and its data source, together with fixed values for what
// is not asked of it. Without a connection handle nothing is added. The handle is used only while
// the list is being built; the Current Catalog callbacks reach the connection through the weak
// core instead.
void AddDataSourceInfo(std::vector<PropertyPtr>& items, SQLHDBC dbc,
                       const std::weak_ptr<ConnectionCore>& weak)
{
    if (dbc == SQL_NULL_HANDLE)
        return;
    auto text = [&](const char* name, SQLUSMALLINT info)
    { items.push_back(Make(name, adBSTR, Text(InfoText(dbc, info)))); };
    auto number = [&](const char* name, long value)
    { items.push_back(Make(name, adInteger, Int(value))); };
    auto flag = [&](const char* name, bool value)
    { items.push_back(Make(name, adBoolean, _variant_t(value))); };

    // The helper has to match the width ODBC defines for the item: InfoShort for 16-bit answers,
    // InfoNumber for 32-bit ones. A driver may ignore the buffer length for numbers, so a 32-bit
    // answer read with InfoShort could be written past its two-byte variable. The fallback 0 is
    // also ODBC's own answer for no limit or an unknown one.
    number("Active Sessions", static_cast<long>(InfoShort(dbc, SQL_MAX_DRIVER_CONNECTIONS, 0)));
    flag("Asynchable Commit", false);
    flag("Asynchable Abort", false);
    // A driver that does not answer counts as SQL_CL_START, so the value is 1; only SQL_CL_END
    // gives 2.
    number("Catalog Location",
           InfoShort(dbc, SQL_CATALOG_LOCATION, SQL_CL_START) == SQL_CL_END ? 2 : 1);
    text("Catalog Term", SQL_CATALOG_TERM);
    number("Catalog Usage", static_cast<long>(InfoNumber(dbc, SQL_CATALOG_USAGE, 0)));
    number("Column Definition", 1);
    number("NULL Concatenation Behavior",
           InfoShort(dbc, SQL_CONCAT_NULL_BEHAVIOR, SQL_CB_NULL) == SQL_CB_NULL ? 2 : 1);
    number("Connection Status", 1);
    // The only entry of this list that can be written. It starts with an empty value because the
    // second callback asks the driver when the property is read, so it follows a switch made after
    // the list was built.
    items.push_back(std::make_shared<Property>(
        QStringLiteral("Current Catalog"), adBSTR, _variant_t(), kReadWrite | adPropOptional,
        [weak](const _variant_t& value)
        {
            // A value that is not a string is passed on as an empty name, and PutCurrentCatalog
            // decides what comes of it. Once the core is gone, the write does nothing.
            if (auto c = weak.lock())
                PutCurrentCatalog(*c, value.vt == VT_BSTR ? value.bstrVal : QString());
        },
        [weak]() -> _variant_t
        {
            if (auto c = weak.lock())
                return _variant_t(CurrentCatalog(*c));
            // Null tells a connection that no longer exists from one that is merely closed, for
            // which CurrentCatalog returns an empty text.
            return _variant_t::Null();
        }));
    text("Data Source Name", SQL_DATA_SOURCE_NAME);
    flag("Read-Only Data Source", InfoFlag(dbc, SQL_DATA_SOURCE_READ_ONLY));
    text("DBMS Name", SQL_DBMS_NAME);
    text("DBMS Version", SQL_DBMS_VER);
    text("Driver Name", SQL_DRIVER_NAME);
    text("Driver Version", SQL_DRIVER_VER);
    text("Driver ODBC Version", SQL_DRIVER_ODBC_VER);
    number("GROUP BY Support", static_cast<long>(InfoShort(dbc, SQL_GROUP_BY, 0)));
    number("Heterogeneous Table Support", 0);
    number("Identifier Case Sensitivity",
           static_cast<long>(InfoShort(dbc, SQL_IDENTIFIER_CASE, 0)));
    number("Isolation Levels", IsolationLevels(InfoNumber(dbc, SQL_TXN_ISOLATION_OPTION, 0)));
    number("Isolation Retention", 0);
    text("Like Escape Clause", SQL_LIKE_ESCAPE_CLAUSE);
    number("Maximum Index Size", static_cast<long>(InfoNumber(dbc, SQL_MAX_INDEX_SIZE, 0)));
    number("Maximum Row Size", static_cast<long>(InfoNumber(dbc, SQL_MAX_ROW_SIZE, 0)));
    flag("Maximum Row Size Includes BLOB", InfoFlag(dbc, SQL_MAX_ROW_SIZE_INCLUDES_LONG));
    number("Maximum Tables in SELECT",
           static_cast<long>(InfoShort(dbc, SQL_MAX_TABLES_IN_SELECT, 0)));
    flag("Multiple Parameter Sets", true);
    // A SQLite batch of several statements is run one statement at a time,
    // each with a result of its own, though its driver has one per text.
    number("Multiple Results",
           InfoFlag(dbc, SQL_MULT_RESULT_SETS) || IsSqlite3Driver(InfoText(dbc, SQL_DRIVER_NAME))
               ? 1
               : 0);
    flag("Multiple Storage Objects", false);
    flag("Multi-Table Update", false);
    number("NULL Collation Order", static_cast<long>(InfoShort(dbc, SQL_NULL_COLLATION, 0)));
    number("OLE Object Support", 1);
    flag("ORDER BY Columns in Select List", InfoFlag(dbc, SQL_ORDER_BY_COLUMNS_IN_SELECT));
    number("Prepare Abort Behavior", 1);
    number("Prepare Commit Behavior", 1);
    text("Procedure Term", SQL_PROCEDURE_TERM);
    // The four provider texts are the same for every driver; the driver's own name and version are
    // in Driver Name and Driver Version above.
    items.push_back(Make("Provider Name", adBSTR, Text(QStringLiteral("MSDASQL.DLL"))));
    items.push_back(Make("OLE DB Version", adBSTR, Text(QStringLiteral("02.81"))));
    items.push_back(Make("Provider Version", adBSTR, Text(QStringLiteral("02.81.0000.0"))));
    items.push_back(Make("Provider Friendly Name", adBSTR,
                         Text(QStringLiteral("Microsoft OLE DB Provider for ODBC Drivers"))));
    number("Quoted Identifier Sensitivity",
           static_cast<long>(InfoShort(dbc, SQL_QUOTED_IDENTIFIER_CASE, 0)));
    text("Schema Term", SQL_SCHEMA_TERM);
    number("Schema Usage", static_cast<long>(InfoNumber(dbc, SQL_SCHEMA_USAGE, 0)));
    text("Server Name", SQL_SERVER_NAME);
    text("Special Characters", SQL_SPECIAL_CHARACTERS);
    number("SQL Support", static_cast<long>(InfoShort(dbc, SQL_ODBC_SQL_CONFORMANCE, 0)));
    flag("Stored Procedures", InfoFlag(dbc, SQL_PROCEDURES));
    number("Structured Storage", 0);
    number("Subquery Support", static_cast<long>(InfoNumber(dbc, SQL_SUBQUERIES, 0)));
    text("Table Term", SQL_TABLE_TERM);
    // A driver that does not answer counts as SQL_TC_NONE, which TransactionDdl turns into 0.
    number("Transaction DDL", TransactionDdl(InfoShort(dbc, SQL_TXN_CAPABLE, SQL_TC_NONE)));
    text("User Name", SQL_USER_NAME);
    flag("Accessible Procedures", InfoFlag(dbc, SQL_ACCESSIBLE_PROCEDURES));
    flag("Accessible Tables", InfoFlag(dbc, SQL_ACCESSIBLE_TABLES));
    flag("Integrity Enhancement Facility", InfoFlag(dbc, SQL_INTEGRITY));
    number("Outer Join Capabilities", static_cast<long>(InfoNumber(dbc, SQL_OJ_CAPABILITIES, 0)));
    number("Numeric Functions", static_cast<long>(InfoNumber(dbc, SQL_NUMERIC_FUNCTIONS, 0)));
    number("String Functions", static_cast<long>(InfoNumber(dbc, SQL_STRING_FUNCTIONS, 0)));
    number("System Functions", static_cast<long>(InfoNumber(dbc, SQL_SYSTEM_FUNCTIONS, 0)));
    number("Time/Date Functions", static_cast<long>(InfoNumber(dbc, SQL_TIMEDATE_FUNCTIONS, 0)));
    flag("Pass By Ref Accessors", false);
    number("Data Source Object Threading Model", 1);
}

} // namespace

// Asks the driver dozens of questions, one call for nearly each entry. MakeConnectionProperties
// takes the finished list and asks the driver nothing itself.
std::vector<PropertyPtr> MakeDataSourceInfo(SQLHDBC dbc, const std::weak_ptr<ConnectionCore>& core)
{
    std::vector<PropertyPtr> items;
    AddDataSourceInfo(items, dbc, core);
    return items;
}

// The entries of info are shared, not copied: lists built from the same info hold the same
// Property objects, while the opening settings are made new on each call.
std::vector<PropertyPtr> MakeConnectionProperties(const std::shared_ptr<ConnectionCore>& core,
                                                  const std::vector<PropertyPtr>& info)
{
    std::vector<PropertyPtr> items;
    // The state is a set of bits and 1 is adStateOpen, so a connection that is open and executing
    // (1 + 4 = 5) counts as open and one still connecting (2) does not. It is read once, so that
    // both parts of the list follow the same answer.
    const bool open = (core->state.load() & 1) != 0;
    AddInitProperties(items, core, open);
    if (open)
        items.insert(items.end(), info.begin(), info.end());
    return items;
}

// Makes new Property objects on each call, so a change to one command's properties does not reach
// another's. The values are fixed starting values and the driver is not asked.
std::vector<PropertyPtr> MakeCommandProperties()
{
    std::vector<PropertyPtr> items;
    auto add = [&](const char* name, DataTypeEnum type, _variant_t value)
    { items.push_back(Make(name, type, std::move(value), kReadWrite)); };
    add("Access Order", adInteger, Int(2));
    add("Blocking Storage Objects", adBoolean, _variant_t(true));
    add("Bookmark Type", adInteger, Int(1));
    add("Bookmarkable", adBoolean, _variant_t(false));
    add("Fetch Backwards", adBoolean, _variant_t(false));
    add("Hold Rows", adBoolean, _variant_t(false));
    add("Literal Bookmarks", adBoolean, _variant_t(false));
    add("Literal Row Identity", adBoolean, _variant_t(true));
    add("Maximum Open Rows", adInteger, Int(0));
    add("Maximum Pending Rows", adInteger, Int(0));
    // MakeRecordsetProperties finds this entry by its exact name to put in the recordset's limit;
    // the two names have to change together.
    add("Maximum Rows", adInteger, Int(0));
    add("Memory Usage", adInteger, Int(0));
    add("Notification Granularity", adInteger, Int(1));
    add("Notification Phases", adInteger, Int(31));
    add("Objects Transacted", adBoolean, _variant_t(false));
    add("Others' Changes Visible", adBoolean, _variant_t(false));
    add("Others' Inserts Visible", adBoolean, _variant_t(false));
    add("Own Changes Visible", adBoolean, _variant_t(false));
    add("Own Inserts Visible", adBoolean, _variant_t(false));
    add("Preserve on Abort", adBoolean, _variant_t(false));
    add("Preserve on Commit", adBoolean, _variant_t(false));
    add("Quick Restart", adBoolean, _variant_t(false));
    add("Reentrant Events", adBoolean, _variant_t(true));
    add("Remove Deleted Rows", adBoolean, _variant_t(false));
    add("Report Multiple Changes", adBoolean, _variant_t(false));
    add("Return Pending Inserts", adBoolean, _variant_t(false));
    add("Row Privileges", adBoolean, _variant_t(false));
    add("Row Threading Model", adInteger, Int(1));
    add("Server Cursor", adBoolean, _variant_t(false));
    add("Strong Row Identity", adBoolean, _variant_t(false));
    add("Updatability", adInteger, Int(0));
    add("Use Bookmarks", adBoolean, _variant_t(false));
    add("Command Time Out", adInteger, Int(30));
    add("Query Based Updates/Deletes/Inserts", adBoolean, _variant_t(false));
    add("Asynchronous Processing", adInteger, Int(0));
    return items;
}

// Starts from the command's list and swaps the Maximum Rows entry in place, so that the order
// stays the same. A limit of 500 shows as 500; zero and negative limits show as 0.
std::vector<PropertyPtr> MakeRecordsetProperties(long maxRecords)
{
    std::vector<PropertyPtr> items = MakeCommandProperties();
    for (PropertyPtr& item : items)
        if (item->Name() == u"Maximum Rows")
            item =
                Make("Maximum Rows", adInteger, Int(maxRecords > 0 ? maxRecords : 0), kReadWrite);
    return items;
}

// Asks the driver on every call. A closed connection gives an empty text, while a driver that
// fails to answer raises a provider error with its diagnostics.
QString CurrentCatalog(ConnectionCore& core)
{
    // The share is held to the end of the function, so the handle cannot be freed by another
    // thread while the driver is being asked.
    const std::shared_ptr<DbcHandle> share = core.Dbc();
    if (!share)
        return {};
    const SQLHDBC dbc = share->Get();
    std::vector<SQLWCHAR> buffer(512);
    SQLINTEGER length = 0;
    // The attribute calls take the buffer size in bytes, hence 512 units of two bytes give 1024.
    const SQLRETURN rc =
        SQLGetConnectAttrW(dbc, SQL_ATTR_CURRENT_CATALOG, buffer.data(),
                           static_cast<SQLINTEGER>(buffer.size() * sizeof(SQLWCHAR)), &length);
    if (!Succeeded(rc))
        RaiseProviderError(*core.errors, E_FAIL, ReadDiagnostics(SQL_HANDLE_DBC, dbc),
                           QStringLiteral("The driver does not report the current catalog."));
    return FromSqlWCharBuffer(buffer);
}

// Switches the catalog and then asks the driver which one is current, since its success code alone
// does not prove the switch. The code after the first check uses share without testing it again,
// so it relies on RaiseAdoError not returning.
void PutCurrentCatalog(ConnectionCore& core, const QString& catalog)
{
    const std::shared_ptr<DbcHandle> share = core.Dbc();
    if (!share)
        RaiseAdoError(kAdoErrObjectClosed,
                      QStringLiteral("Operation is not allowed when the object is closed."),
                      QStringLiteral("ADODB.Connection"));
    // Cleared only after the check for a closed connection, so a call on a closed one leaves the
    // earlier errors in place.
    core.errors->Clear();
    // The name goes out with SQL_NTS and would end at its first NUL, so a different, shorter
    // catalog name could be selected.
    if (HoldsNul(catalog))
        RaiseProviderError(*core.errors, E_INVALIDARG, {},
                           QStringLiteral("The catalog name holds a NUL character (U+0000), "
                                          "which cannot be handed to the driver."));
    const SQLRETURN rc =
        SQLSetConnectAttrW(share->Get(), SQL_ATTR_CURRENT_CATALOG, ToSqlWChar(catalog), SQL_NTS);
    // The diagnostics are read before any other call on this handle, because the next ODBC call on
    // it would discard them.
    if (!Succeeded(rc))
        RaiseProviderError(*core.errors, E_FAIL, ReadDiagnostics(SQL_HANDLE_DBC, share->Get()),
                           QStringLiteral("The current catalog cannot be changed."));
    // Some drivers (PostgreSQL's) accept the attribute on an open connection
    // without switching; the caller must learn that the switch did not happen.
    std::vector<SQLWCHAR> buffer(512);
    SQLINTEGER length = 0;
    // When the driver cannot report its catalog, the switch counts as done on the strength of the
    // success code above.
    if (Succeeded(SQLGetConnectAttrW(share->Get(), SQL_ATTR_CURRENT_CATALOG, buffer.data(),
                                     static_cast<SQLINTEGER>(buffer.size() * sizeof(SQLWCHAR)),
                                     &length)))
    {
        const QString now = FromSqlWCharBuffer(buffer);
        // Letter case is ignored, as a driver may report the name in its own spelling: "Sales"
        // asked for and "sales" reported is a successful switch, while "main" reported raises the
        // error.
        if (now.compare(catalog, Qt::CaseInsensitive) != 0)
            RaiseProviderError(
                *core.errors, DB_E_ERRORSOCCURRED, {},
                QStringLiteral("The driver did not switch the current catalog to \"%1\"; it "
                               "remains \"%2\".")
                    .arg(catalog, now));
    }
}

} // namespace ADODB::detail
