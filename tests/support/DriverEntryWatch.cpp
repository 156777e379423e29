// Routes the driver manager's entry points of a test program through
// ADODB::NoteDriverEntry, so that a test can tell whether the window's
// thread (ADODB::RegisterWindowThread) reached a driver: each entry point
// defined here stands in for unixODBC's in every library of the program
// and hands the call on to it unchanged. Only the entry points that reach
// a driver through a connection or statement are routed.
#include "tests/support/DriverEntryWatch.h"

#include "platform/ado/DriverCall.h"

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace
{
// The connections' calls inside the driver, by connection handle, and the
// connection of each statement handle made.
struct CallWatch
{
    std::mutex lock;
    std::map<const void*, const void*> connectionOf;        // statement -> connection
    std::map<const void*, std::vector<const char*>> inside; // connection -> calls
    std::vector<std::string> overlapping;
    int nInside = 0;
};

CallWatch& Calls()
{
    static auto* watch = new CallWatch; // used by calls still running at exit
    return *watch;
}

// The connection a handle passed to an entry point belongs to: the handle
// itself for a connection, the one it was made on for a statement; null for
// an environment or a handle made before the watch knew it.
const void* ConnectionOf(CallWatch& watch, const void* handle)
{
    const auto statement = watch.connectionOf.find(handle);
    if (statement != watch.connectionOf.end())
        return statement->second;
    return watch.inside.count(handle) ? handle : nullptr;
}

// Marks one call of a handle's connection inside the driver for its scope.
class InsideScope
{
public:
    InsideScope(const char* name, const void* handle) : m_name(name)
    {
        CallWatch& watch = Calls();
        std::lock_guard guard(watch.lock);
        m_connection = ConnectionOf(watch, handle);
        if (!m_connection)
            return;
        std::vector<const char*>& calls = watch.inside[m_connection];
        if (!calls.empty() && std::strcmp(name, "SQLCancel") != 0)
            watch.overlapping.push_back(std::string(name) + " while " + calls.front() +
                                        " was inside");
        calls.push_back(name);
        ++watch.nInside;
    }
    ~InsideScope()
    {
        if (!m_connection)
            return;
        CallWatch& watch = Calls();
        std::lock_guard guard(watch.lock);
        const auto calls = watch.inside.find(m_connection);
        if (calls != watch.inside.end())
        {
            const auto at = std::find(calls->second.begin(), calls->second.end(), m_name);
            if (at != calls->second.end())
                calls->second.erase(at);
        }
        --watch.nInside;
    }
    InsideScope(const InsideScope&) = delete;
    InsideScope& operator=(const InsideScope&) = delete;

private:
    const char* m_name;
    const void* m_connection = nullptr;
};

// A connection handle the driver manager made: its calls are watched.
void NoteConnection(const void* connection)
{
    CallWatch& watch = Calls();
    std::lock_guard guard(watch.lock);
    watch.inside[connection];
}

void NoteStatement(const void* statement, const void* connection)
{
    CallWatch& watch = Calls();
    std::lock_guard guard(watch.lock);
    if (watch.inside.count(connection))
        watch.connectionOf[statement] = connection;
}

void ForgetHandle(SQLSMALLINT type, const void* handle)
{
    CallWatch& watch = Calls();
    std::lock_guard guard(watch.lock);
    if (type == SQL_HANDLE_STMT)
        watch.connectionOf.erase(handle);
    if (type == SQL_HANDLE_DBC)
    {
        const auto calls = watch.inside.find(handle);
        if (calls != watch.inside.end() && calls->second.empty())
            watch.inside.erase(calls);
        std::erase_if(watch.connectionOf,
                      [handle](const auto& made) { return made.second == handle; });
    }
}

std::mutex g_freedLock;
std::vector<const void*> g_freedConnections;
std::vector<const void*> g_freedStatements;

// The driver manager's own entry point of that name, of the type the
// driver manager's headers declare for it.
template <typename Function> Function Next(const char* name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}
} // namespace

namespace testsupport
{
bool DriverEntryWatchInstalled()
{
    return Next<void*>("SQLExecDirectW") != nullptr;
}

bool ConnectionFreed(const void* connection)
{
    std::lock_guard lock(g_freedLock);
    return std::find(g_freedConnections.begin(), g_freedConnections.end(), connection) !=
           g_freedConnections.end();
}

void ForgetFreedConnections()
{
    std::lock_guard lock(g_freedLock);
    g_freedConnections.clear();
}

bool StatementFreed(const void* statement)
{
    std::lock_guard lock(g_freedLock);
    return std::find(g_freedStatements.begin(), g_freedStatements.end(), statement) !=
           g_freedStatements.end();
}

void ForgetFreedStatements()
{
    std::lock_guard lock(g_freedLock);
    g_freedStatements.clear();
}

std::vector<std::string> TakeOverlappingCalls()
{
    CallWatch& watch = Calls();
    std::lock_guard guard(watch.lock);
    return std::exchange(watch.overlapping, {});
}

int CallsInside()
{
    CallWatch& watch = Calls();
    std::lock_guard guard(watch.lock);
    return watch.nInside;
}
} // namespace testsupport

// One routed entry point: its name, its parameters as the driver manager's
// headers declare them, the arguments handed on and when the entry counts
// as reaching a driver. The type of what is handed on to comes from those
// headers, so a parameter list that differs from theirs does not build.
// The call is marked inside the driver for its connection, the one of the
// handle passed first (the second for the calls that name the handle's
// type first).
#define OV_ROUTED_ENTRY_IF_ON(name, parameters, arguments, reachesDriver, handle)                  \
    SQLRETURN SQL_API name parameters                                                              \
    {                                                                                              \
        if (reachesDriver)                                                                         \
            ADODB::NoteDriverEntry(#name);                                                         \
        static const auto next = Next<decltype(&::name)>(#name);                                   \
        const InsideScope inside(#name, handle);                                                   \
        return next arguments;                                                                     \
    }
#define OV_ROUTED_ENTRY_IF(name, parameters, arguments, reachesDriver)                             \
    OV_ROUTED_ENTRY_IF_ON(name, parameters, arguments, reachesDriver, a)
#define OV_ROUTED_ENTRY(name, parameters, arguments)                                               \
    OV_ROUTED_ENTRY_IF(name, parameters, arguments, true)

// clang-format off
extern "C"
{
OV_ROUTED_ENTRY(SQLExecDirect, (SQLHSTMT a, SQLCHAR* b, SQLINTEGER c), (a, b, c))
OV_ROUTED_ENTRY(SQLExecDirectW, (SQLHSTMT a, SQLWCHAR* b, SQLINTEGER c), (a, b, c))
OV_ROUTED_ENTRY(SQLPrepare, (SQLHSTMT a, SQLCHAR* b, SQLINTEGER c), (a, b, c))
OV_ROUTED_ENTRY(SQLPrepareW, (SQLHSTMT a, SQLWCHAR* b, SQLINTEGER c), (a, b, c))
OV_ROUTED_ENTRY(SQLExecute, (SQLHSTMT a), (a))
OV_ROUTED_ENTRY(SQLFetch, (SQLHSTMT a), (a))
OV_ROUTED_ENTRY(SQLFetchScroll, (SQLHSTMT a, SQLSMALLINT b, SQLLEN c), (a, b, c))
OV_ROUTED_ENTRY(SQLMoreResults, (SQLHSTMT a), (a))
OV_ROUTED_ENTRY(SQLGetInfo, (SQLHDBC a, SQLUSMALLINT b, SQLPOINTER c, SQLSMALLINT d, SQLSMALLINT* e), (a, b, c, d, e))
OV_ROUTED_ENTRY(SQLGetInfoW, (SQLHDBC a, SQLUSMALLINT b, SQLPOINTER c, SQLSMALLINT d, SQLSMALLINT* e), (a, b, c, d, e))
OV_ROUTED_ENTRY_IF_ON(SQLEndTran, (SQLSMALLINT a, SQLHANDLE b, SQLSMALLINT c), (a, b, c), true, b)
OV_ROUTED_ENTRY(SQLSetConnectAttr, (SQLHDBC a, SQLINTEGER b, SQLPOINTER c, SQLINTEGER d), (a, b, c, d))
OV_ROUTED_ENTRY(SQLSetConnectAttrW, (SQLHDBC a, SQLINTEGER b, SQLPOINTER c, SQLINTEGER d), (a, b, c, d))
OV_ROUTED_ENTRY(SQLGetConnectAttr, (SQLHDBC a, SQLINTEGER b, SQLPOINTER c, SQLINTEGER d, SQLINTEGER* e), (a, b, c, d, e))
OV_ROUTED_ENTRY(SQLGetConnectAttrW, (SQLHDBC a, SQLINTEGER b, SQLPOINTER c, SQLINTEGER d, SQLINTEGER* e), (a, b, c, d, e))
OV_ROUTED_ENTRY(SQLTables, (SQLHSTMT a, SQLCHAR* b, SQLSMALLINT c, SQLCHAR* d, SQLSMALLINT e, SQLCHAR* f, SQLSMALLINT g, SQLCHAR* h, SQLSMALLINT i), (a, b, c, d, e, f, g, h, i))
OV_ROUTED_ENTRY(SQLTablesW, (SQLHSTMT a, SQLWCHAR* b, SQLSMALLINT c, SQLWCHAR* d, SQLSMALLINT e, SQLWCHAR* f, SQLSMALLINT g, SQLWCHAR* h, SQLSMALLINT i), (a, b, c, d, e, f, g, h, i))
OV_ROUTED_ENTRY(SQLColumns, (SQLHSTMT a, SQLCHAR* b, SQLSMALLINT c, SQLCHAR* d, SQLSMALLINT e, SQLCHAR* f, SQLSMALLINT g, SQLCHAR* h, SQLSMALLINT i), (a, b, c, d, e, f, g, h, i))
OV_ROUTED_ENTRY(SQLColumnsW, (SQLHSTMT a, SQLWCHAR* b, SQLSMALLINT c, SQLWCHAR* d, SQLSMALLINT e, SQLWCHAR* f, SQLSMALLINT g, SQLWCHAR* h, SQLSMALLINT i), (a, b, c, d, e, f, g, h, i))
OV_ROUTED_ENTRY(SQLDisconnect, (SQLHDBC a), (a))
OV_ROUTED_ENTRY(SQLDriverConnect, (SQLHDBC a, SQLHWND b, SQLCHAR* c, SQLSMALLINT d, SQLCHAR* e, SQLSMALLINT f, SQLSMALLINT* g, SQLUSMALLINT h), (a, b, c, d, e, f, g, h))
OV_ROUTED_ENTRY(SQLDriverConnectW, (SQLHDBC a, SQLHWND b, SQLWCHAR* c, SQLSMALLINT d, SQLWCHAR* e, SQLSMALLINT f, SQLSMALLINT* g, SQLUSMALLINT h), (a, b, c, d, e, f, g, h))
OV_ROUTED_ENTRY(SQLCancel, (SQLHSTMT a), (a))
OV_ROUTED_ENTRY(SQLGetData, (SQLHSTMT a, SQLUSMALLINT b, SQLSMALLINT c, SQLPOINTER d, SQLLEN e, SQLLEN* f), (a, b, c, d, e, f))
OV_ROUTED_ENTRY(SQLNumResultCols, (SQLHSTMT a, SQLSMALLINT* b), (a, b))
OV_ROUTED_ENTRY(SQLRowCount, (SQLHSTMT a, SQLLEN* b), (a, b))
OV_ROUTED_ENTRY(SQLDescribeCol, (SQLHSTMT a, SQLUSMALLINT b, SQLCHAR* c, SQLSMALLINT d, SQLSMALLINT* e, SQLSMALLINT* f, SQLULEN* g, SQLSMALLINT* h, SQLSMALLINT* i), (a, b, c, d, e, f, g, h, i))
OV_ROUTED_ENTRY(SQLDescribeColW, (SQLHSTMT a, SQLUSMALLINT b, SQLWCHAR* c, SQLSMALLINT d, SQLSMALLINT* e, SQLSMALLINT* f, SQLULEN* g, SQLSMALLINT* h, SQLSMALLINT* i), (a, b, c, d, e, f, g, h, i))
OV_ROUTED_ENTRY(SQLColAttributeW, (SQLHSTMT a, SQLUSMALLINT b, SQLUSMALLINT c, SQLPOINTER d, SQLSMALLINT e, SQLSMALLINT* f, SQLLEN* g), (a, b, c, d, e, f, g))
OV_ROUTED_ENTRY(SQLSetStmtAttr, (SQLHSTMT a, SQLINTEGER b, SQLPOINTER c, SQLINTEGER d), (a, b, c, d))
OV_ROUTED_ENTRY(SQLFreeStmt, (SQLHSTMT a, SQLUSMALLINT b), (a, b))
OV_ROUTED_ENTRY(SQLGetTypeInfo, (SQLHSTMT a, SQLSMALLINT b), (a, b))
OV_ROUTED_ENTRY(SQLGetTypeInfoW, (SQLHSTMT a, SQLSMALLINT b), (a, b))
OV_ROUTED_ENTRY(SQLStatistics, (SQLHSTMT a, SQLCHAR* b, SQLSMALLINT c, SQLCHAR* d, SQLSMALLINT e, SQLCHAR* f, SQLSMALLINT g, SQLUSMALLINT h, SQLUSMALLINT i), (a, b, c, d, e, f, g, h, i))
OV_ROUTED_ENTRY(SQLStatisticsW, (SQLHSTMT a, SQLWCHAR* b, SQLSMALLINT c, SQLWCHAR* d, SQLSMALLINT e, SQLWCHAR* f, SQLSMALLINT g, SQLUSMALLINT h, SQLUSMALLINT i), (a, b, c, d, e, f, g, h, i))
OV_ROUTED_ENTRY(SQLPrimaryKeys, (SQLHSTMT a, SQLCHAR* b, SQLSMALLINT c, SQLCHAR* d, SQLSMALLINT e, SQLCHAR* f, SQLSMALLINT g), (a, b, c, d, e, f, g))
OV_ROUTED_ENTRY(SQLPrimaryKeysW, (SQLHSTMT a, SQLWCHAR* b, SQLSMALLINT c, SQLWCHAR* d, SQLSMALLINT e, SQLWCHAR* f, SQLSMALLINT g), (a, b, c, d, e, f, g))
OV_ROUTED_ENTRY(SQLForeignKeys, (SQLHSTMT a, SQLCHAR* b, SQLSMALLINT c, SQLCHAR* d, SQLSMALLINT e, SQLCHAR* f, SQLSMALLINT g, SQLCHAR* h, SQLSMALLINT i, SQLCHAR* j, SQLSMALLINT k, SQLCHAR* l, SQLSMALLINT m), (a, b, c, d, e, f, g, h, i, j, k, l, m))
OV_ROUTED_ENTRY(SQLForeignKeysW, (SQLHSTMT a, SQLWCHAR* b, SQLSMALLINT c, SQLWCHAR* d, SQLSMALLINT e, SQLWCHAR* f, SQLSMALLINT g, SQLWCHAR* h, SQLSMALLINT i, SQLWCHAR* j, SQLSMALLINT k, SQLWCHAR* l, SQLSMALLINT m), (a, b, c, d, e, f, g, h, i, j, k, l, m))
OV_ROUTED_ENTRY(SQLProcedures, (SQLHSTMT a, SQLCHAR* b, SQLSMALLINT c, SQLCHAR* d, SQLSMALLINT e, SQLCHAR* f, SQLSMALLINT g), (a, b, c, d, e, f, g))
OV_ROUTED_ENTRY(SQLProceduresW, (SQLHSTMT a, SQLWCHAR* b, SQLSMALLINT c, SQLWCHAR* d, SQLSMALLINT e, SQLWCHAR* f, SQLSMALLINT g), (a, b, c, d, e, f, g))
OV_ROUTED_ENTRY(SQLProcedureColumns, (SQLHSTMT a, SQLCHAR* b, SQLSMALLINT c, SQLCHAR* d, SQLSMALLINT e, SQLCHAR* f, SQLSMALLINT g, SQLCHAR* h, SQLSMALLINT i), (a, b, c, d, e, f, g, h, i))
OV_ROUTED_ENTRY(SQLProcedureColumnsW, (SQLHSTMT a, SQLWCHAR* b, SQLSMALLINT c, SQLWCHAR* d, SQLSMALLINT e, SQLWCHAR* f, SQLSMALLINT g, SQLWCHAR* h, SQLSMALLINT i), (a, b, c, d, e, f, g, h, i))
OV_ROUTED_ENTRY(SQLNumParams, (SQLHSTMT a, SQLSMALLINT* b), (a, b))
OV_ROUTED_ENTRY_IF_ON(SQLGetDiagRecW, (SQLSMALLINT a, SQLHANDLE b, SQLSMALLINT c, SQLWCHAR* d, SQLINTEGER* e, SQLWCHAR* f, SQLSMALLINT g, SQLSMALLINT* h), (a, b, c, d, e, f, g, h), true, b)
OV_ROUTED_ENTRY(SQLSetPos, (SQLHSTMT a, SQLSETPOSIROW b, SQLUSMALLINT c, SQLUSMALLINT d), (a, b, c, d))
OV_ROUTED_ENTRY(SQLBindCol, (SQLHSTMT a, SQLUSMALLINT b, SQLSMALLINT c, SQLPOINTER d, SQLLEN e, SQLLEN* f), (a, b, c, d, e, f))
OV_ROUTED_ENTRY(SQLBindParameter, (SQLHSTMT a, SQLUSMALLINT b, SQLSMALLINT c, SQLSMALLINT d, SQLSMALLINT e, SQLULEN f, SQLSMALLINT g, SQLPOINTER h, SQLLEN i, SQLLEN* j), (a, b, c, d, e, f, g, h, i, j))
OV_ROUTED_ENTRY(SQLTablePrivileges, (SQLHSTMT a, SQLCHAR* b, SQLSMALLINT c, SQLCHAR* d, SQLSMALLINT e, SQLCHAR* f, SQLSMALLINT g), (a, b, c, d, e, f, g))
OV_ROUTED_ENTRY(SQLTablePrivilegesW, (SQLHSTMT a, SQLWCHAR* b, SQLSMALLINT c, SQLWCHAR* d, SQLSMALLINT e, SQLWCHAR* f, SQLSMALLINT g), (a, b, c, d, e, f, g))
OV_ROUTED_ENTRY(SQLColumnPrivileges, (SQLHSTMT a, SQLCHAR* b, SQLSMALLINT c, SQLCHAR* d, SQLSMALLINT e, SQLCHAR* f, SQLSMALLINT g, SQLCHAR* h, SQLSMALLINT i), (a, b, c, d, e, f, g, h, i))
OV_ROUTED_ENTRY(SQLColumnPrivilegesW, (SQLHSTMT a, SQLWCHAR* b, SQLSMALLINT c, SQLWCHAR* d, SQLSMALLINT e, SQLWCHAR* f, SQLSMALLINT g, SQLWCHAR* h, SQLSMALLINT i), (a, b, c, d, e, f, g, h, i))
OV_ROUTED_ENTRY(SQLGetFunctions, (SQLHDBC a, SQLUSMALLINT b, SQLUSMALLINT* c), (a, b, c))
OV_ROUTED_ENTRY(SQLGetStmtAttr, (SQLHSTMT a, SQLINTEGER b, SQLPOINTER c, SQLINTEGER d, SQLINTEGER* e), (a, b, c, d, e))
OV_ROUTED_ENTRY(SQLGetStmtAttrW, (SQLHSTMT a, SQLINTEGER b, SQLPOINTER c, SQLINTEGER d, SQLINTEGER* e), (a, b, c, d, e))
OV_ROUTED_ENTRY(SQLSetStmtAttrW, (SQLHSTMT a, SQLINTEGER b, SQLPOINTER c, SQLINTEGER d), (a, b, c, d))
OV_ROUTED_ENTRY(SQLCloseCursor, (SQLHSTMT a), (a))
} // extern "C"
// clang-format on

// An environment or connection handle stays in the driver manager until the
// connect; a statement handle reaches the driver. The handles made are
// noted, so the calls of each connection are watched.
extern "C" SQLRETURN SQL_API SQLAllocHandle(SQLSMALLINT type, SQLHANDLE input, SQLHANDLE* output)
{
    if (type == SQL_HANDLE_STMT)
        ADODB::NoteDriverEntry("SQLAllocHandle");
    static const auto next = Next<decltype(&::SQLAllocHandle)>("SQLAllocHandle");
    SQLRETURN rc = SQL_ERROR;
    {
        const InsideScope inside("SQLAllocHandle", type == SQL_HANDLE_STMT ? input : nullptr);
        rc = next(type, input, output);
    }
    if (SQL_SUCCEEDED(rc) && output && type == SQL_HANDLE_DBC)
        NoteConnection(*output);
    if (SQL_SUCCEEDED(rc) && output && type == SQL_HANDLE_STMT)
        NoteStatement(*output, input);
    return rc;
}

// A statement handle reaches the driver; a connection or statement handle
// freed is noted first, since asking the driver manager about it afterwards
// reads freed memory. A handle freed is watched no more: its address may
// come back as another handle's.
extern "C" SQLRETURN SQL_API SQLFreeHandle(SQLSMALLINT type, SQLHANDLE handle)
{
    if (type == SQL_HANDLE_STMT)
        ADODB::NoteDriverEntry("SQLFreeHandle");
    if (type == SQL_HANDLE_DBC || type == SQL_HANDLE_STMT)
    {
        std::lock_guard lock(g_freedLock);
        (type == SQL_HANDLE_DBC ? g_freedConnections : g_freedStatements).push_back(handle);
    }
    static const auto next = Next<decltype(&::SQLFreeHandle)>("SQLFreeHandle");
    SQLRETURN rc = SQL_ERROR;
    {
        const InsideScope inside("SQLFreeHandle", type == SQL_HANDLE_ENV ? nullptr : handle);
        rc = next(type, handle);
    }
    if (SQL_SUCCEEDED(rc))
        ForgetHandle(type, handle);
    return rc;
}
