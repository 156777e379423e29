/* The fetch floor: what a plain ODBC program through the same driver takes
 * to read a result as text. Every column is bound as text (SQL_C_CHAR, the
 * narrow text the layer reads, or SQL_C_WCHAR with --wide) into a buffer
 * sized as the layer sizes its own: from the column's declared size, at most
 * 256 bytes, so a long column costs no more than a short one. Rows come 256
 * at a time (a row-array block cursor, the layer's block), and a value longer
 * than its buffer is read on with SQLGetData after positioning on its row;
 * where the driver cannot read a row of a block that way, rows come one at
 * a time, as the layer has them there.
 * Every value's length is added up so that nothing is skipped; the total
 * goes to standard output, with the seconds the connection, the execution,
 * the fetch and the close took: "connect execute fetch close rows bytes
 * nulls overflows".
 *
 * The process takes its character set from the environment, as every Qt
 * program does: psqlODBC hands narrow text over unconverted only where that
 * set is the database's (UTF-8), so the floor pays the same conversions as
 * the layer.
 *
 * Usage: bench_fetch_floor [--wide] CONNECT-STRING QUERY
 * Exit code 0 on success, 1 with the driver's message on standard error. */
#include <sql.h>
#include <sqlext.h>

#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

enum
{
    kRows = 256,
    kBufferBytes = 256, /* the most a value's buffer takes, terminator included */
    kNumberBytes = 48,  /* a number's, a date's or a time's text */
    kMaxColumns = 64
};

static int Fail(SQLSMALLINT type, SQLHANDLE handle, const char* what)
{
    SQLCHAR state[6] = {0};
    SQLCHAR message[1024] = {0};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    SQLGetDiagRec(type, handle, 1, state, &native, message, sizeof message, &length);
    fprintf(stderr, "%s failed: [%s] %s\n", what, (const char*)state, (const char*)message);
    return 1;
}

#define OK(rc) ((rc) == SQL_SUCCESS || (rc) == SQL_SUCCESS_WITH_INFO)

/* Seconds since the previous call (since the first call's start: 0). */
static double Lap(void)
{
    static struct timespec last;
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const double seconds =
        last.tv_sec == 0 ? 0
                         : (double)(now.tv_sec - last.tv_sec) + (now.tv_nsec - last.tv_nsec) / 1e9;
    last = now;
    return seconds;
}

int main(int argc, char** argv)
{
    setlocale(LC_ALL, "");
    int wide = argc > 1 && strcmp(argv[1], "--wide") == 0;
    if (argc != 3 + wide)
    {
        fprintf(stderr, "usage: bench_fetch_floor [--wide] CONNECT-STRING QUERY\n");
        return 2;
    }
    const char* connect = argv[1 + wide];
    const char* query = argv[2 + wide];
    const SQLSMALLINT cType = wide ? SQL_C_WCHAR : SQL_C_CHAR;
    const SQLLEN unit = wide ? (SQLLEN)sizeof(SQLWCHAR) : 1;

    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    Lap();
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3, 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    if (!OK(SQLDriverConnect(dbc, NULL, (SQLCHAR*)connect, SQL_NTS, NULL, 0, NULL,
                             SQL_DRIVER_NOPROMPT)))
        return Fail(SQL_HANDLE_DBC, dbc, "SQLDriverConnect");
    const double connectSeconds = Lap();
    /* A value longer than its buffer is read on from its own row of the
     * block; a driver that cannot do that (SQLite's: no SQL_GD_BLOCK) gets
     * one row a block, as the layer reads it there. */
    SQLUINTEGER extensions = 0;
    SQLGetInfo(dbc, SQL_GETDATA_EXTENSIONS, &extensions, sizeof extensions, NULL);
    const SQLULEN blockRows = (extensions & SQL_GD_BLOCK) ? kRows : 1;
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
    SQLSetStmtAttr(stmt, SQL_ATTR_ROW_BIND_TYPE, (SQLPOINTER)SQL_BIND_BY_COLUMN, 0);
    SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, (SQLPOINTER)blockRows, 0);
    SQLULEN fetched = 0;
    SQLSetStmtAttr(stmt, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
    if (!OK(SQLExecDirect(stmt, (SQLCHAR*)query, SQL_NTS)))
        return Fail(SQL_HANDLE_STMT, stmt, "SQLExecDirect");
    const double executeSeconds = Lap();
    SQLSMALLINT columns = 0;
    SQLNumResultCols(stmt, &columns);
    if (columns < 1 || columns > kMaxColumns)
    {
        fprintf(stderr, "%d columns\n", (int)columns);
        return 1;
    }
    /* Each column's buffer from its declared size: a character may take four
     * bytes of UTF-8 (two units of UTF-16), binary two hex digits a byte. */
    SQLLEN elementBytes[kMaxColumns];
    size_t offsets[kMaxColumns];
    size_t total = 0;
    for (SQLSMALLINT c = 0; c < columns; ++c)
    {
        SQLSMALLINT sqlType = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        SQLDescribeCol(stmt, (SQLUSMALLINT)(c + 1), NULL, 0, NULL, &sqlType, &size, &digits,
                       &nullable);
        SQLLEN bytes = kNumberBytes * unit;
        switch (sqlType)
        {
        case SQL_CHAR:
        case SQL_VARCHAR:
        case SQL_LONGVARCHAR:
        case SQL_WCHAR:
        case SQL_WVARCHAR:
        case SQL_WLONGVARCHAR:
            bytes = size == 0 || size > kBufferBytes ? kBufferBytes
                                                     : (SQLLEN)size * (wide ? 2 : 4) * unit + unit;
            break;
        case SQL_BINARY:
        case SQL_VARBINARY:
        case SQL_LONGVARBINARY:
            bytes =
                size == 0 || size > kBufferBytes ? kBufferBytes : (SQLLEN)size * 2 * unit + unit;
            break;
        }
        if (bytes > kBufferBytes)
            bytes = kBufferBytes;
        elementBytes[c] = bytes;
        offsets[c] = total;
        total += (size_t)bytes * blockRows;
    }
    char* buffers = malloc(total);
    SQLLEN* lengths = malloc((size_t)columns * blockRows * sizeof(SQLLEN));
    for (SQLSMALLINT c = 0; c < columns; ++c)
        SQLBindCol(stmt, (SQLUSMALLINT)(c + 1), cType, buffers + offsets[c], elementBytes[c],
                   lengths + (size_t)c * blockRows);

    long long rows = 0, bytes = 0, nulls = 0, overflows = 0;
    char rest[4096];
    SQLRETURN rc;
    while (OK(rc = SQLFetchScroll(stmt, SQL_FETCH_NEXT, 0)))
    {
        for (SQLULEN r = 0; r < fetched; ++r)
            for (SQLSMALLINT c = 0; c < columns; ++c)
            {
                const SQLLEN length = lengths[(size_t)c * blockRows + r];
                if (length == SQL_NULL_DATA)
                {
                    ++nulls;
                    continue;
                }
                if (length != SQL_NO_TOTAL && length <= elementBytes[c] - unit)
                {
                    bytes += length;
                    continue;
                }
                /* Longer than its buffer: the rest comes through SQLGetData. */
                ++overflows;
                if (blockRows > 1 &&
                    !OK(SQLSetPos(stmt, (SQLSETPOSIROW)(r + 1), SQL_POSITION, SQL_LOCK_NO_CHANGE)))
                    return Fail(SQL_HANDLE_STMT, stmt, "SQLSetPos");
                SQLLEN part = 0;
                SQLRETURN got;
                while ((got = SQLGetData(stmt, (SQLUSMALLINT)(c + 1), cType, rest, sizeof rest,
                                         &part)) == SQL_SUCCESS_WITH_INFO ||
                       got == SQL_SUCCESS)
                    bytes += part == SQL_NO_TOTAL || part > (SQLLEN)sizeof rest
                                 ? (SQLLEN)sizeof rest - unit
                                 : part;
                if (got != SQL_NO_DATA)
                    return Fail(SQL_HANDLE_STMT, stmt, "SQLGetData");
            }
        rows += (long long)fetched;
    }
    if (rc != SQL_NO_DATA)
        return Fail(SQL_HANDLE_STMT, stmt, "SQLFetchScroll");
    const double fetchSeconds = Lap();
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    free(buffers);
    free(lengths);
    printf("%f %f %f %f %lld %lld %lld %lld\n", connectSeconds, executeSeconds, fetchSeconds, Lap(),
           rows, bytes, nulls, overflows);
    return 0;
}
