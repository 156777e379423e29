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
#include <mutex>
#include <vector>

namespace
{
std::mutex g_freedLock;
std::vector<const void*> g_freedConnections;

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
} // namespace testsupport

// One routed entry point: its name, its parameters as the driver manager's
// headers declare them, the arguments handed on and when the entry counts
// as reaching a driver. The type of what is handed on to comes from those
// headers, so a parameter list that differs from theirs does not build.
#define OV_ROUTED_ENTRY_IF(name, parameters, arguments, reachesDriver)                             \
    SQLRETURN SQL_API name parameters                                                              \
    {                                                                                              \
        if (reachesDriver)                                                                         \
            ADODB::NoteDriverEntry(#name);                                                         \
        static const auto next = Next<decltype(&::name)>(#name);                                   \
        return next arguments;                                                                     \
    }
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
OV_ROUTED_ENTRY(SQLEndTran, (SQLSMALLINT a, SQLHANDLE b, SQLSMALLINT c), (a, b, c))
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
// An environment or connection handle stays in the driver manager until the
// connect; a statement handle reaches the driver.
OV_ROUTED_ENTRY_IF(SQLAllocHandle, (SQLSMALLINT a, SQLHANDLE b, SQLHANDLE* c), (a, b, c), a == SQL_HANDLE_STMT)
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
OV_ROUTED_ENTRY(SQLGetDiagRecW, (SQLSMALLINT a, SQLHANDLE b, SQLSMALLINT c, SQLWCHAR* d, SQLINTEGER* e, SQLWCHAR* f, SQLSMALLINT g, SQLSMALLINT* h), (a, b, c, d, e, f, g, h))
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

// A statement handle reaches the driver; a connection handle freed is noted
// first, since asking the driver manager about it afterwards reads freed
// memory.
extern "C" SQLRETURN SQL_API SQLFreeHandle(SQLSMALLINT type, SQLHANDLE handle)
{
    if (type == SQL_HANDLE_STMT)
        ADODB::NoteDriverEntry("SQLFreeHandle");
    if (type == SQL_HANDLE_DBC)
    {
        std::lock_guard lock(g_freedLock);
        g_freedConnections.push_back(handle);
    }
    static const auto next = Next<decltype(&::SQLFreeHandle)>("SQLFreeHandle");
    return next(type, handle);
}
