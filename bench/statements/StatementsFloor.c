/* The statements floor: what a plain ODBC program through the same driver
 * takes to run a script of one-line statements one by one. Each non-empty
 * line is decoded from UTF-8 and sent with SQLExecDirectW (as the program
 * sends text), then its row count is read and its results walked to the end
 * with SQLMoreResults, under autocommit. The sum of the row counts goes to
 * standard output.
 *
 * Usage: bench_statements_floor CONNECT-STRING SCRIPT
 * Exit code 0 on success, 1 with the driver's message on standard error. */
#include <sql.h>
#include <sqlext.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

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

/* UTF-8 to UTF-16 code units; returns the number of units written. The
 * script is valid UTF-8 (the benchmark writes it). */
static size_t ToUtf16(const unsigned char* text, size_t size, SQLWCHAR* out)
{
    size_t n = 0;
    for (size_t i = 0; i < size;)
    {
        unsigned long c = text[i];
        int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
        c &= extra == 0 ? 0x7F : extra == 1 ? 0x1F : extra == 2 ? 0x0F : 0x07;
        ++i;
        for (int k = 0; k < extra && i < size; ++k, ++i)
            c = (c << 6) | (text[i] & 0x3F);
        if (c >= 0x10000)
        {
            c -= 0x10000;
            out[n++] = (SQLWCHAR)(0xD800 + (c >> 10));
            out[n++] = (SQLWCHAR)(0xDC00 + (c & 0x3FF));
        }
        else
            out[n++] = (SQLWCHAR)c;
    }
    return n;
}

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        fprintf(stderr, "usage: bench_statements_floor CONNECT-STRING SCRIPT\n");
        return 2;
    }
    FILE* file = fopen(argv[2], "rb");
    if (!file)
    {
        fprintf(stderr, "cannot open %s\n", argv[2]);
        return 1;
    }
    fseek(file, 0, SEEK_END);
    const long size = ftell(file);
    fseek(file, 0, SEEK_SET);
    unsigned char* script = malloc((size_t)size + 1);
    if (!script || fread(script, 1, (size_t)size, file) != (size_t)size)
    {
        fprintf(stderr, "cannot read %s\n", argv[2]);
        return 1;
    }
    fclose(file);

    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3, 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    if (!OK(SQLDriverConnect(dbc, NULL, (SQLCHAR*)argv[1], SQL_NTS, NULL, 0, NULL,
                             SQL_DRIVER_NOPROMPT)))
        return Fail(SQL_HANDLE_DBC, dbc, "SQLDriverConnect");
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);

    SQLWCHAR* wide = malloc(((size_t)size + 1) * sizeof(SQLWCHAR));
    long long affected = 0;
    long start = 0;
    while (start < size)
    {
        long end = start;
        while (end < size && script[end] != '\n')
            ++end;
        if (end > start)
        {
            const size_t units = ToUtf16(script + start, (size_t)(end - start), wide);
            SQLRETURN rc = SQLExecDirectW(stmt, wide, (SQLINTEGER)units);
            if (!OK(rc) && rc != SQL_NO_DATA)
                return Fail(SQL_HANDLE_STMT, stmt, "SQLExecDirectW");
            do
            {
                SQLLEN count = 0;
                if (OK(SQLRowCount(stmt, &count)) && count > 0)
                    affected += count;
                rc = SQLMoreResults(stmt);
            } while (OK(rc));
            SQLFreeStmt(stmt, SQL_CLOSE);
        }
        start = end + 1;
    }
    printf("%lld\n", affected);
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    free(wide);
    free(script);
    return 0;
}
