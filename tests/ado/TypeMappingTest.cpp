// The provider's reading of driver column types: each ODBC SQL type gives
// the ADO type, size, precision and scale the provider for ODBC reports,
// the C type values are fetched with, and the field attributes.
#include "platform/ado/TypeMapping.h"

// Any ULONG that the ODBC headers declare becomes OdbcHeaderULong, so it cannot clash with another
// declaration of that name. The macro has to come before the first ODBC include here and be
// removed after the last, or later uses of ULONG would be renamed as well.
#define ULONG OdbcHeaderULong
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>
#undef ULONG

#include <gtest/gtest.h>

namespace
{

using namespace ADODB;

// One row of the mapping table: the column as the driver describes it, then the four results
// expected for it. The column's values are the SQL type, size, decimal digits, whether it is
// unsigned and whether the driver calls it long.
struct MappingCase
{
    const char* name;
    OdbcColumnType column;
    DataTypeEnum type;
    // Counts characters for text and bytes for other types: 40 for a varchar of 40, but 4 for an
    // integer whose reported size is 10 digits.
    long definedSize;
    // 255 stands for no precision, as for text, binary, boolean and date columns. In scale, -1
    // likewise stands for none, which differs from a real scale of 0 such as the ODBC 2 timestamp
    // has.
    int precision;
    int scale;
};

TEST(TypeMappingTest, OdbcTypesMapToTheProvidersAdoTypes)
{
    // Rows worth knowing: the long flag turns a varchar into adLongVarChar but keeps its size of
    // 100000. A long column of size 0 gets 2147483647, and 8589934592 is cut to that same value,
    // the largest a signed 32-bit number holds. Decimal and numeric both become adNumeric with
    // size 19, whatever their precision. Intervals come back as adVarWChar, and the unknown type
    // -99 with the long flag as adLongVarWChar.
    const MappingCase cases[] = {
        {"char", {SQL_CHAR, 10, 0, false, false}, adChar, 10, 255, -1},
        {"varchar", {SQL_VARCHAR, 40, 0, false, false}, adVarChar, 40, 255, -1},
        {"varchar reported long",
         {SQL_VARCHAR, 100000, 0, false, true},
         adLongVarChar,
         100000,
         255,
         -1},
        {"longvarchar of unknown size",
         {SQL_LONGVARCHAR, 0, 0, false, false},
         adLongVarChar,
         2147483647,
         255,
         -1},
        {"wchar", {SQL_WCHAR, 5, 0, false, false}, adWChar, 5, 255, -1},
        {"wvarchar", {SQL_WVARCHAR, 255, 0, false, false}, adVarWChar, 255, 255, -1},
        {"wlongvarchar beyond 2 GB",
         {SQL_WLONGVARCHAR, 8589934592ULL, 0, false, false},
         adLongVarWChar,
         2147483647,
         255,
         -1},
        {"decimal", {SQL_DECIMAL, 12, 3, false, false}, adNumeric, 19, 12, 3},
        {"numeric", {SQL_NUMERIC, 38, 10, false, false}, adNumeric, 19, 38, 10},
        {"smallint", {SQL_SMALLINT, 5, 0, false, false}, adSmallInt, 2, 5, -1},
        {"unsigned smallint", {SQL_SMALLINT, 5, 0, true, false}, adUnsignedSmallInt, 2, 5, -1},
        {"integer", {SQL_INTEGER, 10, 0, false, false}, adInteger, 4, 10, -1},
        {"unsigned integer", {SQL_INTEGER, 10, 0, true, false}, adUnsignedInt, 4, 10, -1},
        {"bigint", {SQL_BIGINT, 19, 0, false, false}, adBigInt, 8, 19, -1},
        {"unsigned bigint", {SQL_BIGINT, 20, 0, true, false}, adUnsignedBigInt, 8, 20, -1},
        {"tinyint", {SQL_TINYINT, 3, 0, false, false}, adTinyInt, 1, 3, -1},
        {"unsigned tinyint", {SQL_TINYINT, 3, 0, true, false}, adUnsignedTinyInt, 1, 3, -1},
        {"real", {SQL_REAL, 7, 0, false, false}, adSingle, 4, 7, -1},
        {"float", {SQL_FLOAT, 15, 0, false, false}, adDouble, 8, 15, -1},
        {"double", {SQL_DOUBLE, 15, 0, false, false}, adDouble, 8, 15, -1},
        {"bit", {SQL_BIT, 1, 0, false, false}, adBoolean, 2, 255, -1},
        {"date", {SQL_TYPE_DATE, 10, 0, false, false}, adDBDate, 6, 255, -1},
        {"time", {SQL_TYPE_TIME, 8, 0, false, false}, adDBTime, 6, 255, -1},
        {"timestamp", {SQL_TYPE_TIMESTAMP, 23, 3, false, false}, adDBTimeStamp, 16, 23, 3},
        {"ODBC 2 timestamp", {SQL_TIMESTAMP, 19, 0, false, false}, adDBTimeStamp, 16, 19, 0},
        {"binary", {SQL_BINARY, 16, 0, false, false}, adBinary, 16, 255, -1},
        {"varbinary", {SQL_VARBINARY, 200, 0, false, false}, adVarBinary, 200, 255, -1},
        {"longvarbinary",
         {SQL_LONGVARBINARY, 2147483647, 0, false, false},
         adLongVarBinary,
         2147483647,
         255,
         -1},
        {"guid", {SQL_GUID, 36, 0, false, false}, adGUID, 16, 255, -1},
        {"interval as text",
         {SQL_INTERVAL_DAY_TO_SECOND, 25, 6, false, false},
         adVarWChar,
         25,
         255,
         -1},
        {"driver-specific long type",
         {-99, 0, 0, false, true},
         adLongVarWChar,
         2147483647,
         255,
         -1},
    };
    for (const MappingCase& c : cases)
    {
        // No row expects a size of -1 or a precision of 0, so a call that left either one unset
        // would fail.
        long definedSize = -1;
        unsigned char precision = 0;
        signed char scale = 0;
        EXPECT_EQ(AdoTypeFromOdbc(c.column, definedSize, precision, scale), c.type) << c.name;
        EXPECT_EQ(definedSize, c.definedSize) << c.name;
        EXPECT_EQ(precision, c.precision) << c.name;
        EXPECT_EQ(scale, c.scale) << c.name;
    }
}

// Text is fetched as wide characters even for the narrow types adChar and adVarChar, so no
// characters depend on a narrow code page. adNumeric is fetched as character text, which keeps its
// decimal digits exact where a double would round them. Signed and unsigned integers need
// different C types, or large unsigned values would turn negative.
TEST(TypeMappingTest, EachAdoTypeIsFetchedAsItsCType)
{
    const struct
    {
        DataTypeEnum type;
        short cType;
    } cases[] = {
        {adVarChar, SQL_C_WCHAR},    {adLongVarWChar, SQL_C_WCHAR},
        {adChar, SQL_C_WCHAR},       {adNumeric, SQL_C_CHAR},
        {adSmallInt, SQL_C_SSHORT},  {adUnsignedSmallInt, SQL_C_USHORT},
        {adInteger, SQL_C_SLONG},    {adUnsignedInt, SQL_C_ULONG},
        {adBigInt, SQL_C_SBIGINT},   {adUnsignedBigInt, SQL_C_UBIGINT},
        {adTinyInt, SQL_C_STINYINT}, {adUnsignedTinyInt, SQL_C_UTINYINT},
        {adSingle, SQL_C_FLOAT},     {adDouble, SQL_C_DOUBLE},
        {adBoolean, SQL_C_BIT},      {adDBDate, SQL_C_TYPE_DATE},
        {adDBTime, SQL_C_TYPE_TIME}, {adDBTimeStamp, SQL_C_TYPE_TIMESTAMP},
        {adBinary, SQL_C_BINARY},    {adLongVarBinary, SQL_C_BINARY},
        {adGUID, SQL_C_GUID},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CTypeForAdoType(c.type), c.cType) << "ADO type " << c.type;
}

// The expected values are sums of ADO field flags: 0x02 may defer, 0x08 unknown updatable, 0x10
// fixed, 0x20 nullable, 0x40 may be null, 0x80 long. A nullable integer is 0x08 + 0x10 + 0x20 +
// 0x40 = 0x78, and nullable long text is 0x02 + 0x08 + 0x20 + 0x40 + 0x80 = 0xEA.
TEST(TypeMappingTest, FieldAttributesFollowLengthNullabilityAndLongData)
{
    const struct
    {
        DataTypeEnum type;
        // SQL_NULLABLE sets both null flags, SQL_NULLABLE_UNKNOWN only 0x40, and SQL_NO_NULLS
        // neither.
        short nullable;
        long attributes;
    } cases[] = {
        {adInteger, SQL_NULLABLE, 0x78},          // unknown updatable, fixed, nullable
        {adInteger, SQL_NO_NULLS, 0x18},          // unknown updatable, fixed
        {adVarWChar, SQL_NULLABLE, 0x68},         // not fixed
        {adVarWChar, SQL_NULLABLE_UNKNOWN, 0x48}, // may be null only
        {adLongVarWChar, SQL_NULLABLE, 0xEA},     // long and deferred
        {adLongVarBinary, SQL_NO_NULLS, 0x8A},
        {adWChar, SQL_NO_NULLS, 0x18}, // fixed-length text
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(FieldAttributesForColumn(c.type, c.nullable), c.attributes)
            << "ADO type " << c.type << ", nullable " << c.nullable;
    }
}

} // namespace
