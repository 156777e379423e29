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

namespace
{
// The driver manager's own entry point of that name.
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
} // namespace testsupport

extern "C"
{

    SQLRETURN SQL_API SQLExecDirect(SQLHSTMT StatementHandle, SQLCHAR* StatementText,
                                    SQLINTEGER TextLength)
    {
        ADODB::NoteDriverEntry("SQLExecDirect");
        static const auto next =
            Next<SQLRETURN(SQL_API*)(SQLHSTMT, SQLCHAR*, SQLINTEGER)>("SQLExecDirect");
        return next(StatementHandle, StatementText, TextLength);
    }

    SQLRETURN SQL_API SQLExecDirectW(SQLHSTMT hstmt, SQLWCHAR* szSqlStr, SQLINTEGER cbSqlStr)
    {
        ADODB::NoteDriverEntry("SQLExecDirectW");
        static const auto next =
            Next<SQLRETURN(SQL_API*)(SQLHSTMT, SQLWCHAR*, SQLINTEGER)>("SQLExecDirectW");
        return next(hstmt, szSqlStr, cbSqlStr);
    }

    SQLRETURN SQL_API SQLPrepare(SQLHSTMT StatementHandle, SQLCHAR* StatementText,
                                 SQLINTEGER TextLength)
    {
        ADODB::NoteDriverEntry("SQLPrepare");
        static const auto next =
            Next<SQLRETURN(SQL_API*)(SQLHSTMT, SQLCHAR*, SQLINTEGER)>("SQLPrepare");
        return next(StatementHandle, StatementText, TextLength);
    }

    SQLRETURN SQL_API SQLPrepareW(SQLHSTMT hstmt, SQLWCHAR* szSqlStr, SQLINTEGER cbSqlStr)
    {
        ADODB::NoteDriverEntry("SQLPrepareW");
        static const auto next =
            Next<SQLRETURN(SQL_API*)(SQLHSTMT, SQLWCHAR*, SQLINTEGER)>("SQLPrepareW");
        return next(hstmt, szSqlStr, cbSqlStr);
    }

    SQLRETURN SQL_API SQLExecute(SQLHSTMT StatementHandle)
    {
        ADODB::NoteDriverEntry("SQLExecute");
        static const auto next = Next<SQLRETURN(SQL_API*)(SQLHSTMT)>("SQLExecute");
        return next(StatementHandle);
    }

    SQLRETURN SQL_API SQLFetch(SQLHSTMT StatementHandle)
    {
        ADODB::NoteDriverEntry("SQLFetch");
        static const auto next = Next<SQLRETURN(SQL_API*)(SQLHSTMT)>("SQLFetch");
        return next(StatementHandle);
    }

    SQLRETURN SQL_API SQLFetchScroll(SQLHSTMT StatementHandle, SQLSMALLINT FetchOrientation,
                                     SQLLEN FetchOffset)
    {
        ADODB::NoteDriverEntry("SQLFetchScroll");
        static const auto next =
            Next<SQLRETURN(SQL_API*)(SQLHSTMT, SQLSMALLINT, SQLLEN)>("SQLFetchScroll");
        return next(StatementHandle, FetchOrientation, FetchOffset);
    }

    SQLRETURN SQL_API SQLMoreResults(SQLHSTMT hstmt)
    {
        ADODB::NoteDriverEntry("SQLMoreResults");
        static const auto next = Next<SQLRETURN(SQL_API*)(SQLHSTMT)>("SQLMoreResults");
        return next(hstmt);
    }

    SQLRETURN SQL_API SQLGetInfo(SQLHDBC ConnectionHandle, SQLUSMALLINT InfoType,
                                 SQLPOINTER InfoValue, SQLSMALLINT BufferLength,
                                 SQLSMALLINT* StringLength)
    {
        ADODB::NoteDriverEntry("SQLGetInfo");
        static const auto next =
            Next<SQLRETURN(SQL_API*)(SQLHDBC, SQLUSMALLINT, SQLPOINTER, SQLSMALLINT, SQLSMALLINT*)>(
                "SQLGetInfo");
        return next(ConnectionHandle, InfoType, InfoValue, BufferLength, StringLength);
    }

    SQLRETURN SQL_API SQLGetInfoW(SQLHDBC hdbc, SQLUSMALLINT fInfoType, SQLPOINTER rgbInfoValue,
                                  SQLSMALLINT cbInfoValueMax, SQLSMALLINT* pcbInfoValue)
    {
        ADODB::NoteDriverEntry("SQLGetInfoW");
        static const auto next =
            Next<SQLRETURN(SQL_API*)(SQLHDBC, SQLUSMALLINT, SQLPOINTER, SQLSMALLINT, SQLSMALLINT*)>(
                "SQLGetInfoW");
        return next(hdbc, fInfoType, rgbInfoValue, cbInfoValueMax, pcbInfoValue);
    }

    SQLRETURN SQL_API SQLEndTran(SQLSMALLINT HandleType, SQLHANDLE Handle,
                                 SQLSMALLINT CompletionType)
    {
        ADODB::NoteDriverEntry("SQLEndTran");
        static const auto next =
            Next<SQLRETURN(SQL_API*)(SQLSMALLINT, SQLHANDLE, SQLSMALLINT)>("SQLEndTran");
        return next(HandleType, Handle, CompletionType);
    }

    SQLRETURN SQL_API SQLSetConnectAttr(SQLHDBC ConnectionHandle, SQLINTEGER Attribute,
                                        SQLPOINTER Value, SQLINTEGER StringLength)
    {
        ADODB::NoteDriverEntry("SQLSetConnectAttr");
        static const auto next =
            Next<SQLRETURN(SQL_API*)(SQLHDBC, SQLINTEGER, SQLPOINTER, SQLINTEGER)>(
                "SQLSetConnectAttr");
        return next(ConnectionHandle, Attribute, Value, StringLength);
    }

    SQLRETURN SQL_API SQLSetConnectAttrW(SQLHDBC hdbc, SQLINTEGER fAttribute, SQLPOINTER rgbValue,
                                         SQLINTEGER cbValue)
    {
        ADODB::NoteDriverEntry("SQLSetConnectAttrW");
        static const auto next =
            Next<SQLRETURN(SQL_API*)(SQLHDBC, SQLINTEGER, SQLPOINTER, SQLINTEGER)>(
                "SQLSetConnectAttrW");
        return next(hdbc, fAttribute, rgbValue, cbValue);
    }

    SQLRETURN SQL_API SQLGetConnectAttr(SQLHDBC ConnectionHandle, SQLINTEGER Attribute,
                                        SQLPOINTER Value, SQLINTEGER BufferLength,
                                        SQLINTEGER* StringLength)
    {
        ADODB::NoteDriverEntry("SQLGetConnectAttr");
        static const auto next =
            Next<SQLRETURN(SQL_API*)(SQLHDBC, SQLINTEGER, SQLPOINTER, SQLINTEGER, SQLINTEGER*)>(
                "SQLGetConnectAttr");
        return next(ConnectionHandle, Attribute, Value, BufferLength, StringLength);
    }

    SQLRETURN SQL_API SQLGetConnectAttrW(SQLHDBC hdbc, SQLINTEGER fAttribute, SQLPOINTER rgbValue,
                                         SQLINTEGER cbValueMax, SQLINTEGER* pcbValue)
    {
        ADODB::NoteDriverEntry("SQLGetConnectAttrW");
        static const auto next =
            Next<SQLRETURN(SQL_API*)(SQLHDBC, SQLINTEGER, SQLPOINTER, SQLINTEGER, SQLINTEGER*)>(
                "SQLGetConnectAttrW");
        return next(hdbc, fAttribute, rgbValue, cbValueMax, pcbValue);
    }

    SQLRETURN SQL_API SQLTables(SQLHSTMT StatementHandle, SQLCHAR* CatalogName,
                                SQLSMALLINT NameLength1, SQLCHAR* SchemaName,
                                SQLSMALLINT NameLength2, SQLCHAR* TableName,
                                SQLSMALLINT NameLength3, SQLCHAR* TableType,
                                SQLSMALLINT NameLength4)
    {
        ADODB::NoteDriverEntry("SQLTables");
        static const auto next =
            Next<SQLRETURN(SQL_API*)(SQLHSTMT, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT,
                                     SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT)>("SQLTables");
        return next(StatementHandle, CatalogName, NameLength1, SchemaName, NameLength2, TableName,
                    NameLength3, TableType, NameLength4);
    }

    SQLRETURN SQL_API SQLTablesW(SQLHSTMT hstmt, SQLWCHAR* szCatalogName, SQLSMALLINT cbCatalogName,
                                 SQLWCHAR* szSchemaName, SQLSMALLINT cbSchemaName,
                                 SQLWCHAR* szTableName, SQLSMALLINT cbTableName,
                                 SQLWCHAR* szTableType, SQLSMALLINT cbTableType)
    {
        ADODB::NoteDriverEntry("SQLTablesW");
        static const auto next =
            Next<SQLRETURN(SQL_API*)(SQLHSTMT, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT,
                                     SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT)>("SQLTablesW");
        return next(hstmt, szCatalogName, cbCatalogName, szSchemaName, cbSchemaName, szTableName,
                    cbTableName, szTableType, cbTableType);
    }

    SQLRETURN SQL_API SQLColumns(SQLHSTMT StatementHandle, SQLCHAR* CatalogName,
                                 SQLSMALLINT NameLength1, SQLCHAR* SchemaName,
                                 SQLSMALLINT NameLength2, SQLCHAR* TableName,
                                 SQLSMALLINT NameLength3, SQLCHAR* ColumnName,
                                 SQLSMALLINT NameLength4)
    {
        ADODB::NoteDriverEntry("SQLColumns");
        static const auto next =
            Next<SQLRETURN(SQL_API*)(SQLHSTMT, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT,
                                     SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT)>("SQLColumns");
        return next(StatementHandle, CatalogName, NameLength1, SchemaName, NameLength2, TableName,
                    NameLength3, ColumnName, NameLength4);
    }

    SQLRETURN SQL_API SQLColumnsW(SQLHSTMT hstmt, SQLWCHAR* szCatalogName,
                                  SQLSMALLINT cbCatalogName, SQLWCHAR* szSchemaName,
                                  SQLSMALLINT cbSchemaName, SQLWCHAR* szTableName,
                                  SQLSMALLINT cbTableName, SQLWCHAR* szColumnName,
                                  SQLSMALLINT cbColumnName)
    {
        ADODB::NoteDriverEntry("SQLColumnsW");
        static const auto next =
            Next<SQLRETURN(SQL_API*)(SQLHSTMT, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT,
                                     SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT)>(
                "SQLColumnsW");
        return next(hstmt, szCatalogName, cbCatalogName, szSchemaName, cbSchemaName, szTableName,
                    cbTableName, szColumnName, cbColumnName);
    }

    SQLRETURN SQL_API SQLDisconnect(SQLHDBC ConnectionHandle)
    {
        ADODB::NoteDriverEntry("SQLDisconnect");
        static const auto next = Next<SQLRETURN(SQL_API*)(SQLHDBC)>("SQLDisconnect");
        return next(ConnectionHandle);
    }

    SQLRETURN SQL_API SQLDriverConnect(SQLHDBC hdbc, SQLHWND hwnd, SQLCHAR* szConnStrIn,
                                       SQLSMALLINT cbConnStrIn, SQLCHAR* szConnStrOut,
                                       SQLSMALLINT cbConnStrOutMax, SQLSMALLINT* pcbConnStrOut,
                                       SQLUSMALLINT fDriverCompletion)
    {
        ADODB::NoteDriverEntry("SQLDriverConnect");
        static const auto next =
            Next<SQLRETURN(SQL_API*)(SQLHDBC, SQLHWND, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT,
                                     SQLSMALLINT*, SQLUSMALLINT)>("SQLDriverConnect");
        return next(hdbc, hwnd, szConnStrIn, cbConnStrIn, szConnStrOut, cbConnStrOutMax,
                    pcbConnStrOut, fDriverCompletion);
    }

    SQLRETURN SQL_API SQLDriverConnectW(SQLHDBC hdbc, SQLHWND hwnd, SQLWCHAR* szConnStrIn,
                                        SQLSMALLINT cbConnStrIn, SQLWCHAR* szConnStrOut,
                                        SQLSMALLINT cbConnStrOutMax, SQLSMALLINT* pcbConnStrOut,
                                        SQLUSMALLINT fDriverCompletion)
    {
        ADODB::NoteDriverEntry("SQLDriverConnectW");
        static const auto next =
            Next<SQLRETURN(SQL_API*)(SQLHDBC, SQLHWND, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*,
                                     SQLSMALLINT, SQLSMALLINT*, SQLUSMALLINT)>("SQLDriverConnectW");
        return next(hdbc, hwnd, szConnStrIn, cbConnStrIn, szConnStrOut, cbConnStrOutMax,
                    pcbConnStrOut, fDriverCompletion);
    }

    SQLRETURN SQL_API SQLAllocHandle(SQLSMALLINT HandleType, SQLHANDLE InputHandle,
                                     SQLHANDLE* OutputHandle)
    {
        if (HandleType == SQL_HANDLE_STMT)
            ADODB::NoteDriverEntry("SQLAllocHandle");
        static const auto next =
            Next<SQLRETURN(SQL_API*)(SQLSMALLINT, SQLHANDLE, SQLHANDLE*)>("SQLAllocHandle");
        return next(HandleType, InputHandle, OutputHandle);
    }

    SQLRETURN SQL_API SQLFreeHandle(SQLSMALLINT HandleType, SQLHANDLE Handle)
    {
        if (HandleType == SQL_HANDLE_STMT)
            ADODB::NoteDriverEntry("SQLFreeHandle");
        static const auto next = Next<SQLRETURN(SQL_API*)(SQLSMALLINT, SQLHANDLE)>("SQLFreeHandle");
        return next(HandleType, Handle);
    }

    SQLRETURN SQL_API SQLCancel(SQLHSTMT StatementHandle)
    {
        ADODB::NoteDriverEntry("SQLCancel");
        static const auto next = Next<SQLRETURN(SQL_API*)(SQLHSTMT)>("SQLCancel");
        return next(StatementHandle);
    }

    SQLRETURN SQL_API SQLGetData(SQLHSTMT StatementHandle, SQLUSMALLINT ColumnNumber,
                                 SQLSMALLINT TargetType, SQLPOINTER TargetValue,
                                 SQLLEN BufferLength, SQLLEN* StrLen_or_Ind)
    {
        ADODB::NoteDriverEntry("SQLGetData");
        static const auto next = Next<SQLRETURN(SQL_API*)(
            SQLHSTMT, SQLUSMALLINT, SQLSMALLINT, SQLPOINTER, SQLLEN, SQLLEN*)>("SQLGetData");
        return next(StatementHandle, ColumnNumber, TargetType, TargetValue, BufferLength,
                    StrLen_or_Ind);
    }

    SQLRETURN SQL_API SQLNumResultCols(SQLHSTMT StatementHandle, SQLSMALLINT* ColumnCount)
    {
        ADODB::NoteDriverEntry("SQLNumResultCols");
        static const auto next =
            Next<SQLRETURN(SQL_API*)(SQLHSTMT, SQLSMALLINT*)>("SQLNumResultCols");
        return next(StatementHandle, ColumnCount);
    }

    SQLRETURN SQL_API SQLRowCount(SQLHSTMT StatementHandle, SQLLEN* RowCount)
    {
        ADODB::NoteDriverEntry("SQLRowCount");
        static const auto next = Next<SQLRETURN(SQL_API*)(SQLHSTMT, SQLLEN*)>("SQLRowCount");
        return next(StatementHandle, RowCount);
    }

    SQLRETURN SQL_API SQLDescribeCol(SQLHSTMT StatementHandle, SQLUSMALLINT ColumnNumber,
                                     SQLCHAR* ColumnName, SQLSMALLINT BufferLength,
                                     SQLSMALLINT* NameLength, SQLSMALLINT* DataType,
                                     SQLULEN* ColumnSize, SQLSMALLINT* DecimalDigits,
                                     SQLSMALLINT* Nullable)
    {
        ADODB::NoteDriverEntry("SQLDescribeCol");
        static const auto next =
            Next<SQLRETURN(SQL_API*)(SQLHSTMT, SQLUSMALLINT, SQLCHAR*, SQLSMALLINT, SQLSMALLINT*,
                                     SQLSMALLINT*, SQLULEN*, SQLSMALLINT*, SQLSMALLINT*)>(
                "SQLDescribeCol");
        return next(StatementHandle, ColumnNumber, ColumnName, BufferLength, NameLength, DataType,
                    ColumnSize, DecimalDigits, Nullable);
    }

    SQLRETURN SQL_API SQLDescribeColW(SQLHSTMT hstmt, SQLUSMALLINT icol, SQLWCHAR* szColName,
                                      SQLSMALLINT cbColNameMax, SQLSMALLINT* pcbColName,
                                      SQLSMALLINT* pfSqlType, SQLULEN* pcbColDef,
                                      SQLSMALLINT* pibScale, SQLSMALLINT* pfNullable)
    {
        ADODB::NoteDriverEntry("SQLDescribeColW");
        static const auto next =
            Next<SQLRETURN(SQL_API*)(SQLHSTMT, SQLUSMALLINT, SQLWCHAR*, SQLSMALLINT, SQLSMALLINT*,
                                     SQLSMALLINT*, SQLULEN*, SQLSMALLINT*, SQLSMALLINT*)>(
                "SQLDescribeColW");
        return next(hstmt, icol, szColName, cbColNameMax, pcbColName, pfSqlType, pcbColDef,
                    pibScale, pfNullable);
    }

    SQLRETURN SQL_API SQLColAttributeW(SQLHSTMT hstmt, SQLUSMALLINT iCol, SQLUSMALLINT iField,
                                       SQLPOINTER pCharAttr, SQLSMALLINT cbCharAttrMax,
                                       SQLSMALLINT* pcbCharAttr, SQLLEN* pNumAttr)
    {
        ADODB::NoteDriverEntry("SQLColAttributeW");
        static const auto next =
            Next<SQLRETURN(SQL_API*)(SQLHSTMT, SQLUSMALLINT, SQLUSMALLINT, SQLPOINTER, SQLSMALLINT,
                                     SQLSMALLINT*, SQLLEN*)>("SQLColAttributeW");
        return next(hstmt, iCol, iField, pCharAttr, cbCharAttrMax, pcbCharAttr, pNumAttr);
    }

    SQLRETURN SQL_API SQLSetStmtAttr(SQLHSTMT StatementHandle, SQLINTEGER Attribute,
                                     SQLPOINTER Value, SQLINTEGER StringLength)
    {
        ADODB::NoteDriverEntry("SQLSetStmtAttr");
        static const auto next =
            Next<SQLRETURN(SQL_API*)(SQLHSTMT, SQLINTEGER, SQLPOINTER, SQLINTEGER)>(
                "SQLSetStmtAttr");
        return next(StatementHandle, Attribute, Value, StringLength);
    }

    SQLRETURN SQL_API SQLFreeStmt(SQLHSTMT StatementHandle, SQLUSMALLINT Option)
    {
        ADODB::NoteDriverEntry("SQLFreeStmt");
        static const auto next = Next<SQLRETURN(SQL_API*)(SQLHSTMT, SQLUSMALLINT)>("SQLFreeStmt");
        return next(StatementHandle, Option);
    }

    SQLRETURN SQL_API SQLGetTypeInfo(SQLHSTMT StatementHandle, SQLSMALLINT DataType)
    {
        ADODB::NoteDriverEntry("SQLGetTypeInfo");
        static const auto next = Next<SQLRETURN(SQL_API*)(SQLHSTMT, SQLSMALLINT)>("SQLGetTypeInfo");
        return next(StatementHandle, DataType);
    }

    SQLRETURN SQL_API SQLGetTypeInfoW(SQLHSTMT StatementHandle, SQLSMALLINT DataType)
    {
        ADODB::NoteDriverEntry("SQLGetTypeInfoW");
        static const auto next =
            Next<SQLRETURN(SQL_API*)(SQLHSTMT, SQLSMALLINT)>("SQLGetTypeInfoW");
        return next(StatementHandle, DataType);
    }

    SQLRETURN SQL_API SQLStatistics(SQLHSTMT StatementHandle, SQLCHAR* CatalogName,
                                    SQLSMALLINT NameLength1, SQLCHAR* SchemaName,
                                    SQLSMALLINT NameLength2, SQLCHAR* TableName,
                                    SQLSMALLINT NameLength3, SQLUSMALLINT Unique,
                                    SQLUSMALLINT Reserved)
    {
        ADODB::NoteDriverEntry("SQLStatistics");
        static const auto next =
            Next<SQLRETURN(SQL_API*)(SQLHSTMT, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT,
                                     SQLCHAR*, SQLSMALLINT, SQLUSMALLINT, SQLUSMALLINT)>(
                "SQLStatistics");
        return next(StatementHandle, CatalogName, NameLength1, SchemaName, NameLength2, TableName,
                    NameLength3, Unique, Reserved);
    }

    SQLRETURN SQL_API SQLStatisticsW(SQLHSTMT hstmt, SQLWCHAR* szCatalogName,
                                     SQLSMALLINT cbCatalogName, SQLWCHAR* szSchemaName,
                                     SQLSMALLINT cbSchemaName, SQLWCHAR* szTableName,
                                     SQLSMALLINT cbTableName, SQLUSMALLINT fUnique,
                                     SQLUSMALLINT fAccuracy)
    {
        ADODB::NoteDriverEntry("SQLStatisticsW");
        static const auto next =
            Next<SQLRETURN(SQL_API*)(SQLHSTMT, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT,
                                     SQLWCHAR*, SQLSMALLINT, SQLUSMALLINT, SQLUSMALLINT)>(
                "SQLStatisticsW");
        return next(hstmt, szCatalogName, cbCatalogName, szSchemaName, cbSchemaName, szTableName,
                    cbTableName, fUnique, fAccuracy);
    }

    SQLRETURN SQL_API SQLPrimaryKeys(SQLHSTMT hstmt, SQLCHAR* szCatalogName,
                                     SQLSMALLINT cbCatalogName, SQLCHAR* szSchemaName,
                                     SQLSMALLINT cbSchemaName, SQLCHAR* szTableName,
                                     SQLSMALLINT cbTableName)
    {
        ADODB::NoteDriverEntry("SQLPrimaryKeys");
        static const auto next =
            Next<SQLRETURN(SQL_API*)(SQLHSTMT, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT,
                                     SQLCHAR*, SQLSMALLINT)>("SQLPrimaryKeys");
        return next(hstmt, szCatalogName, cbCatalogName, szSchemaName, cbSchemaName, szTableName,
                    cbTableName);
    }

    SQLRETURN SQL_API SQLPrimaryKeysW(SQLHSTMT hstmt, SQLWCHAR* szCatalogName,
                                      SQLSMALLINT cbCatalogName, SQLWCHAR* szSchemaName,
                                      SQLSMALLINT cbSchemaName, SQLWCHAR* szTableName,
                                      SQLSMALLINT cbTableName)
    {
        ADODB::NoteDriverEntry("SQLPrimaryKeysW");
        static const auto next =
            Next<SQLRETURN(SQL_API*)(SQLHSTMT, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT,
                                     SQLWCHAR*, SQLSMALLINT)>("SQLPrimaryKeysW");
        return next(hstmt, szCatalogName, cbCatalogName, szSchemaName, cbSchemaName, szTableName,
                    cbTableName);
    }

    SQLRETURN SQL_API SQLForeignKeys(SQLHSTMT hstmt, SQLCHAR* szPkCatalogName,
                                     SQLSMALLINT cbPkCatalogName, SQLCHAR* szPkSchemaName,
                                     SQLSMALLINT cbPkSchemaName, SQLCHAR* szPkTableName,
                                     SQLSMALLINT cbPkTableName, SQLCHAR* szFkCatalogName,
                                     SQLSMALLINT cbFkCatalogName, SQLCHAR* szFkSchemaName,
                                     SQLSMALLINT cbFkSchemaName, SQLCHAR* szFkTableName,
                                     SQLSMALLINT cbFkTableName)
    {
        ADODB::NoteDriverEntry("SQLForeignKeys");
        static const auto next = Next<SQLRETURN(SQL_API*)(
            SQLHSTMT, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*,
            SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT)>("SQLForeignKeys");
        return next(hstmt, szPkCatalogName, cbPkCatalogName, szPkSchemaName, cbPkSchemaName,
                    szPkTableName, cbPkTableName, szFkCatalogName, cbFkCatalogName, szFkSchemaName,
                    cbFkSchemaName, szFkTableName, cbFkTableName);
    }

    SQLRETURN SQL_API SQLForeignKeysW(SQLHSTMT hstmt, SQLWCHAR* szPkCatalogName,
                                      SQLSMALLINT cbPkCatalogName, SQLWCHAR* szPkSchemaName,
                                      SQLSMALLINT cbPkSchemaName, SQLWCHAR* szPkTableName,
                                      SQLSMALLINT cbPkTableName, SQLWCHAR* szFkCatalogName,
                                      SQLSMALLINT cbFkCatalogName, SQLWCHAR* szFkSchemaName,
                                      SQLSMALLINT cbFkSchemaName, SQLWCHAR* szFkTableName,
                                      SQLSMALLINT cbFkTableName)
    {
        ADODB::NoteDriverEntry("SQLForeignKeysW");
        static const auto next =
            Next<SQLRETURN(SQL_API*)(SQLHSTMT, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT,
                                     SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*,
                                     SQLSMALLINT, SQLWCHAR*, SQLSMALLINT)>("SQLForeignKeysW");
        return next(hstmt, szPkCatalogName, cbPkCatalogName, szPkSchemaName, cbPkSchemaName,
                    szPkTableName, cbPkTableName, szFkCatalogName, cbFkCatalogName, szFkSchemaName,
                    cbFkSchemaName, szFkTableName, cbFkTableName);
    }

    SQLRETURN SQL_API SQLProcedures(SQLHSTMT hstmt, SQLCHAR* szCatalogName,
                                    SQLSMALLINT cbCatalogName, SQLCHAR* szSchemaName,
                                    SQLSMALLINT cbSchemaName, SQLCHAR* szProcName,
                                    SQLSMALLINT cbProcName)
    {
        ADODB::NoteDriverEntry("SQLProcedures");
        static const auto next =
            Next<SQLRETURN(SQL_API*)(SQLHSTMT, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT,
                                     SQLCHAR*, SQLSMALLINT)>("SQLProcedures");
        return next(hstmt, szCatalogName, cbCatalogName, szSchemaName, cbSchemaName, szProcName,
                    cbProcName);
    }

    SQLRETURN SQL_API SQLProceduresW(SQLHSTMT hstmt, SQLWCHAR* szCatalogName,
                                     SQLSMALLINT cbCatalogName, SQLWCHAR* szSchemaName,
                                     SQLSMALLINT cbSchemaName, SQLWCHAR* szProcName,
                                     SQLSMALLINT cbProcName)
    {
        ADODB::NoteDriverEntry("SQLProceduresW");
        static const auto next =
            Next<SQLRETURN(SQL_API*)(SQLHSTMT, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT,
                                     SQLWCHAR*, SQLSMALLINT)>("SQLProceduresW");
        return next(hstmt, szCatalogName, cbCatalogName, szSchemaName, cbSchemaName, szProcName,
                    cbProcName);
    }

    SQLRETURN SQL_API SQLProcedureColumns(SQLHSTMT hstmt, SQLCHAR* szCatalogName,
                                          SQLSMALLINT cbCatalogName, SQLCHAR* szSchemaName,
                                          SQLSMALLINT cbSchemaName, SQLCHAR* szProcName,
                                          SQLSMALLINT cbProcName, SQLCHAR* szColumnName,
                                          SQLSMALLINT cbColumnName)
    {
        ADODB::NoteDriverEntry("SQLProcedureColumns");
        static const auto next =
            Next<SQLRETURN(SQL_API*)(SQLHSTMT, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT,
                                     SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT)>(
                "SQLProcedureColumns");
        return next(hstmt, szCatalogName, cbCatalogName, szSchemaName, cbSchemaName, szProcName,
                    cbProcName, szColumnName, cbColumnName);
    }

    SQLRETURN SQL_API SQLProcedureColumnsW(SQLHSTMT hstmt, SQLWCHAR* szCatalogName,
                                           SQLSMALLINT cbCatalogName, SQLWCHAR* szSchemaName,
                                           SQLSMALLINT cbSchemaName, SQLWCHAR* szProcName,
                                           SQLSMALLINT cbProcName, SQLWCHAR* szColumnName,
                                           SQLSMALLINT cbColumnName)
    {
        ADODB::NoteDriverEntry("SQLProcedureColumnsW");
        static const auto next =
            Next<SQLRETURN(SQL_API*)(SQLHSTMT, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT,
                                     SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT)>(
                "SQLProcedureColumnsW");
        return next(hstmt, szCatalogName, cbCatalogName, szSchemaName, cbSchemaName, szProcName,
                    cbProcName, szColumnName, cbColumnName);
    }

    SQLRETURN SQL_API SQLNumParams(SQLHSTMT hstmt, SQLSMALLINT* pcpar)
    {
        ADODB::NoteDriverEntry("SQLNumParams");
        static const auto next = Next<SQLRETURN(SQL_API*)(SQLHSTMT, SQLSMALLINT*)>("SQLNumParams");
        return next(hstmt, pcpar);
    }

    SQLRETURN SQL_API SQLGetDiagRecW(SQLSMALLINT fHandleType, SQLHANDLE handle, SQLSMALLINT iRecord,
                                     SQLWCHAR* szSqlState, SQLINTEGER* pfNativeError,
                                     SQLWCHAR* szErrorMsg, SQLSMALLINT cbErrorMsgMax,
                                     SQLSMALLINT* pcbErrorMsg)
    {
        ADODB::NoteDriverEntry("SQLGetDiagRecW");
        static const auto next =
            Next<SQLRETURN(SQL_API*)(SQLSMALLINT, SQLHANDLE, SQLSMALLINT, SQLWCHAR*, SQLINTEGER*,
                                     SQLWCHAR*, SQLSMALLINT, SQLSMALLINT*)>("SQLGetDiagRecW");
        return next(fHandleType, handle, iRecord, szSqlState, pfNativeError, szErrorMsg,
                    cbErrorMsgMax, pcbErrorMsg);
    }

    SQLRETURN SQL_API SQLSetPos(SQLHSTMT hstmt, SQLSETPOSIROW irow, SQLUSMALLINT fOption,
                                SQLUSMALLINT fLock)
    {
        ADODB::NoteDriverEntry("SQLSetPos");
        static const auto next =
            Next<SQLRETURN(SQL_API*)(SQLHSTMT, SQLSETPOSIROW, SQLUSMALLINT, SQLUSMALLINT)>(
                "SQLSetPos");
        return next(hstmt, irow, fOption, fLock);
    }

    SQLRETURN SQL_API SQLBindCol(SQLHSTMT StatementHandle, SQLUSMALLINT ColumnNumber,
                                 SQLSMALLINT TargetType, SQLPOINTER TargetValue,
                                 SQLLEN BufferLength, SQLLEN* StrLen_or_Ind)
    {
        ADODB::NoteDriverEntry("SQLBindCol");
        static const auto next = Next<SQLRETURN(SQL_API*)(
            SQLHSTMT, SQLUSMALLINT, SQLSMALLINT, SQLPOINTER, SQLLEN, SQLLEN*)>("SQLBindCol");
        return next(StatementHandle, ColumnNumber, TargetType, TargetValue, BufferLength,
                    StrLen_or_Ind);
    }

    SQLRETURN SQL_API SQLBindParameter(SQLHSTMT hstmt, SQLUSMALLINT ipar, SQLSMALLINT fParamType,
                                       SQLSMALLINT fCType, SQLSMALLINT fSqlType, SQLULEN cbColDef,
                                       SQLSMALLINT ibScale, SQLPOINTER rgbValue, SQLLEN cbValueMax,
                                       SQLLEN* pcbValue)
    {
        ADODB::NoteDriverEntry("SQLBindParameter");
        static const auto next =
            Next<SQLRETURN(SQL_API*)(SQLHSTMT, SQLUSMALLINT, SQLSMALLINT, SQLSMALLINT, SQLSMALLINT,
                                     SQLULEN, SQLSMALLINT, SQLPOINTER, SQLLEN, SQLLEN*)>(
                "SQLBindParameter");
        return next(hstmt, ipar, fParamType, fCType, fSqlType, cbColDef, ibScale, rgbValue,
                    cbValueMax, pcbValue);
    }

    SQLRETURN SQL_API SQLTablePrivileges(SQLHSTMT hstmt, SQLCHAR* szCatalogName,
                                         SQLSMALLINT cbCatalogName, SQLCHAR* szSchemaName,
                                         SQLSMALLINT cbSchemaName, SQLCHAR* szTableName,
                                         SQLSMALLINT cbTableName)
    {
        ADODB::NoteDriverEntry("SQLTablePrivileges");
        static const auto next =
            Next<SQLRETURN(SQL_API*)(SQLHSTMT, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT,
                                     SQLCHAR*, SQLSMALLINT)>("SQLTablePrivileges");
        return next(hstmt, szCatalogName, cbCatalogName, szSchemaName, cbSchemaName, szTableName,
                    cbTableName);
    }

    SQLRETURN SQL_API SQLTablePrivilegesW(SQLHSTMT hstmt, SQLWCHAR* szCatalogName,
                                          SQLSMALLINT cbCatalogName, SQLWCHAR* szSchemaName,
                                          SQLSMALLINT cbSchemaName, SQLWCHAR* szTableName,
                                          SQLSMALLINT cbTableName)
    {
        ADODB::NoteDriverEntry("SQLTablePrivilegesW");
        static const auto next =
            Next<SQLRETURN(SQL_API*)(SQLHSTMT, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT,
                                     SQLWCHAR*, SQLSMALLINT)>("SQLTablePrivilegesW");
        return next(hstmt, szCatalogName, cbCatalogName, szSchemaName, cbSchemaName, szTableName,
                    cbTableName);
    }

    SQLRETURN SQL_API SQLColumnPrivileges(SQLHSTMT hstmt, SQLCHAR* szCatalogName,
                                          SQLSMALLINT cbCatalogName, SQLCHAR* szSchemaName,
                                          SQLSMALLINT cbSchemaName, SQLCHAR* szTableName,
                                          SQLSMALLINT cbTableName, SQLCHAR* szColumnName,
                                          SQLSMALLINT cbColumnName)
    {
        ADODB::NoteDriverEntry("SQLColumnPrivileges");
        static const auto next =
            Next<SQLRETURN(SQL_API*)(SQLHSTMT, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT,
                                     SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT)>(
                "SQLColumnPrivileges");
        return next(hstmt, szCatalogName, cbCatalogName, szSchemaName, cbSchemaName, szTableName,
                    cbTableName, szColumnName, cbColumnName);
    }

    SQLRETURN SQL_API SQLColumnPrivilegesW(SQLHSTMT hstmt, SQLWCHAR* szCatalogName,
                                           SQLSMALLINT cbCatalogName, SQLWCHAR* szSchemaName,
                                           SQLSMALLINT cbSchemaName, SQLWCHAR* szTableName,
                                           SQLSMALLINT cbTableName, SQLWCHAR* szColumnName,
                                           SQLSMALLINT cbColumnName)
    {
        ADODB::NoteDriverEntry("SQLColumnPrivilegesW");
        static const auto next =
            Next<SQLRETURN(SQL_API*)(SQLHSTMT, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT,
                                     SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT)>(
                "SQLColumnPrivilegesW");
        return next(hstmt, szCatalogName, cbCatalogName, szSchemaName, cbSchemaName, szTableName,
                    cbTableName, szColumnName, cbColumnName);
    }

    SQLRETURN SQL_API SQLGetFunctions(SQLHDBC ConnectionHandle, SQLUSMALLINT FunctionId,
                                      SQLUSMALLINT* Supported)
    {
        ADODB::NoteDriverEntry("SQLGetFunctions");
        static const auto next =
            Next<SQLRETURN(SQL_API*)(SQLHDBC, SQLUSMALLINT, SQLUSMALLINT*)>("SQLGetFunctions");
        return next(ConnectionHandle, FunctionId, Supported);
    }

    SQLRETURN SQL_API SQLGetStmtAttr(SQLHSTMT StatementHandle, SQLINTEGER Attribute,
                                     SQLPOINTER Value, SQLINTEGER BufferLength,
                                     SQLINTEGER* StringLength)
    {
        ADODB::NoteDriverEntry("SQLGetStmtAttr");
        static const auto next =
            Next<SQLRETURN(SQL_API*)(SQLHSTMT, SQLINTEGER, SQLPOINTER, SQLINTEGER, SQLINTEGER*)>(
                "SQLGetStmtAttr");
        return next(StatementHandle, Attribute, Value, BufferLength, StringLength);
    }

    SQLRETURN SQL_API SQLGetStmtAttrW(SQLHSTMT hstmt, SQLINTEGER fAttribute, SQLPOINTER rgbValue,
                                      SQLINTEGER cbValueMax, SQLINTEGER* pcbValue)
    {
        ADODB::NoteDriverEntry("SQLGetStmtAttrW");
        static const auto next =
            Next<SQLRETURN(SQL_API*)(SQLHSTMT, SQLINTEGER, SQLPOINTER, SQLINTEGER, SQLINTEGER*)>(
                "SQLGetStmtAttrW");
        return next(hstmt, fAttribute, rgbValue, cbValueMax, pcbValue);
    }

    SQLRETURN SQL_API SQLSetStmtAttrW(SQLHSTMT hstmt, SQLINTEGER fAttribute, SQLPOINTER rgbValue,
                                      SQLINTEGER cbValueMax)
    {
        ADODB::NoteDriverEntry("SQLSetStmtAttrW");
        static const auto next =
            Next<SQLRETURN(SQL_API*)(SQLHSTMT, SQLINTEGER, SQLPOINTER, SQLINTEGER)>(
                "SQLSetStmtAttrW");
        return next(hstmt, fAttribute, rgbValue, cbValueMax);
    }

    SQLRETURN SQL_API SQLCloseCursor(SQLHSTMT StatementHandle)
    {
        ADODB::NoteDriverEntry("SQLCloseCursor");
        static const auto next = Next<SQLRETURN(SQL_API*)(SQLHSTMT)>("SQLCloseCursor");
        return next(StatementHandle);
    }

} // extern "C"
