/*
 * Translates ODBC column descriptions into ADO's terms. AdoTypeFromOdbc picks the ADO type through
 * TypeOf and derives size, precision and scale from it; the resulting type then decides the C type
 * for data transfer and the field attribute bits. The functions keep no state, so they can be
 * called in any order and from any thread.
 */
#include "platform/ado/TypeMapping.h"

// unixODBC declares ULONG as unsigned long, the COM types as a 32-bit
// integer; the ODBC headers use the name nowhere else, so theirs is renamed.
#define ULONG OdbcHeaderULong
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>
#undef ULONG

namespace ADODB
{

namespace
{

// FieldAttributeEnum bits, as ADO numbers them.
constexpr long kFldMayDefer = 0x2;
constexpr long kFldUnknownUpdatable = 0x8;
constexpr long kFldFixed = 0x10;
constexpr long kFldIsNullable = 0x20;
constexpr long kFldMayBeNull = 0x40;
constexpr long kFldLong = 0x80;

constexpr long kLongDefinedSize = 2147483647;
// Reserved to mean that the type has no precision, which is why PrecisionFromColumn stops at 254.
constexpr unsigned char kNoPrecision = 255;
constexpr signed char kNoScale = -1; // 255 as ADO's byte

// A size of 0, which ODBC uses for one it cannot determine, and a size past the 32-bit limit both
// become 2147483647. So 50 stays 50 and 4294967295 becomes 2147483647.
long SizeFromColumn(unsigned long long columnSize)
{
    return columnSize == 0 || columnSize > static_cast<unsigned long long>(kLongDefinedSize)
               ? kLongDefinedSize
               : static_cast<long>(columnSize);
}

unsigned char PrecisionFromColumn(unsigned long long columnSize)
{
    return columnSize > 254 ? 254 : static_cast<unsigned char>(columnSize);
}

// Negative digits become 0 so that they cannot be read as kNoScale, and the upper cap keeps the
// cast within a signed char.
signed char ScaleFromDigits(short digits)
{
    if (digits < 0)
        return 0;
    return digits > 127 ? 127 : static_cast<signed char>(digits);
}

// The ADO type of the driver's SQL type.
DataTypeEnum TypeOf(const OdbcColumnType& t)
{
    // isLong outranks the declared character or binary type: an SQL_VARCHAR column flagged long
    // becomes adLongVarChar, not adVarChar.
    switch (t.sqlType)
    {
    case SQL_CHAR:
        return t.isLong ? adLongVarChar : adChar;
    case SQL_VARCHAR:
        return t.isLong ? adLongVarChar : adVarChar;
    case SQL_LONGVARCHAR:
        return adLongVarChar;
    case SQL_WCHAR:
        return t.isLong ? adLongVarWChar : adWChar;
    case SQL_WVARCHAR:
        return t.isLong ? adLongVarWChar : adVarWChar;
    case SQL_WLONGVARCHAR:
        return adLongVarWChar;
    case SQL_DECIMAL:
    case SQL_NUMERIC:
        return adNumeric;
    case SQL_SMALLINT:
        return t.isUnsigned ? adUnsignedSmallInt : adSmallInt;
    case SQL_INTEGER:
        return t.isUnsigned ? adUnsignedInt : adInteger;
    case SQL_BIGINT:
        return t.isUnsigned ? adUnsignedBigInt : adBigInt;
    case SQL_TINYINT:
        return t.isUnsigned ? adUnsignedTinyInt : adTinyInt;
    case SQL_REAL:
        return adSingle;
    // ODBC's SQL_FLOAT is double precision, so it belongs with SQL_DOUBLE and not with SQL_REAL.
    case SQL_FLOAT:
    case SQL_DOUBLE:
        return adDouble;
    case SQL_BIT:
        return adBoolean;
    // Dates, times and timestamps are accepted under both their ODBC 3 and ODBC 2 codes.
    case SQL_TYPE_DATE:
    case SQL_DATE:
        return adDBDate;
    case SQL_TYPE_TIME:
    case SQL_TIME:
        return adDBTime;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP:
        return adDBTimeStamp;
    case SQL_BINARY:
        return t.isLong ? adLongVarBinary : adBinary;
    case SQL_VARBINARY:
        return t.isLong ? adLongVarBinary : adVarBinary;
    case SQL_LONGVARBINARY:
        return adLongVarBinary;
    case SQL_GUID:
        return adGUID;
    default:
        // Intervals and driver-specific types come through as text.
        return t.isLong ? adLongVarWChar : adVarWChar;
    }
}

} // namespace

DataTypeEnum AdoTypeFromOdbc(const OdbcColumnType& t, long& definedSize, unsigned char& precision,
                             signed char& scale)
{
    const DataTypeEnum type = TypeOf(t);
    // Defaults for types without precision or scale; the cases below override only what applies.
    // definedSize has no default, so each case must set it.
    precision = kNoPrecision;
    scale = kNoScale;
    switch (type)
    {
    case adNumeric:
        definedSize = 19; // the size of an OLE DB NUMERIC value
        precision = PrecisionFromColumn(t.columnSize);
        scale = ScaleFromDigits(t.decimalDigits);
        break;
    case adTinyInt:
    case adUnsignedTinyInt:
        definedSize = 1;
        precision = 3;
        break;
    case adSmallInt:
    case adUnsignedSmallInt:
        definedSize = 2;
        precision = 5;
        break;
    case adInteger:
    case adUnsignedInt:
        definedSize = 4;
        precision = 10;
        break;
    // Split by sign because the digit counts differ: 9223372036854775807 has 19 digits and
    // 18446744073709551615 has 20.
    case adBigInt:
        definedSize = 8;
        precision = 19;
        break;
    case adUnsignedBigInt:
        definedSize = 8;
        precision = 20;
        break;
    case adSingle:
        definedSize = 4;
        precision = 7;
        break;
    case adDouble:
        definedSize = 8;
        precision = 15;
        break;
    case adBoolean:
        definedSize = 2;
        break;
    case adDBDate:
        definedSize = 6;
        break;
    case adDBTime:
        definedSize = 6;
        break;
    case adDBTimeStamp:
        definedSize = 16;
        // A timestamp column of size 23 with 3 decimal digits gives precision 23 and scale 3.
        precision = PrecisionFromColumn(t.columnSize);
        scale = ScaleFromDigits(t.decimalDigits);
        break;
    case adGUID:
        definedSize = 16;
        break;
    default:
        // Text and binary types take their size from the driver, with no precision or scale.
        definedSize = SizeFromColumn(t.columnSize);
        break;
    }
    return type;
}

// Also accepts types that TypeOf never gives, such as adCurrency and adDate.
short CTypeForAdoType(DataTypeEnum type)
{
    switch (type)
    {
    case adTinyInt:
        return SQL_C_STINYINT;
    case adUnsignedTinyInt:
        return SQL_C_UTINYINT;
    case adSmallInt:
        return SQL_C_SSHORT;
    case adUnsignedSmallInt:
        return SQL_C_USHORT;
    case adInteger:
        return SQL_C_SLONG;
    case adUnsignedInt:
        return SQL_C_ULONG;
    case adBigInt:
        return SQL_C_SBIGINT;
    case adUnsignedBigInt:
        return SQL_C_UBIGINT;
    case adSingle:
        return SQL_C_FLOAT;
    case adDouble:
        return SQL_C_DOUBLE;
    case adBoolean:
        return SQL_C_BIT;
    case adNumeric:
    case adDecimal:
    case adVarNumeric:
    case adCurrency:
        // Exact numerics travel as text, which can carry more digits than a double holds.
        return SQL_C_CHAR;
    case adDBDate:
        return SQL_C_TYPE_DATE;
    case adDBTime:
        return SQL_C_TYPE_TIME;
    case adDBTimeStamp:
    case adDate:
        return SQL_C_TYPE_TIMESTAMP;
    case adBinary:
    case adVarBinary:
    case adLongVarBinary:
        return SQL_C_BINARY;
    case adGUID:
        return SQL_C_GUID;
    default:
        // Narrow character types land here too, so text of every kind is transferred as wide
        // characters.
        return SQL_C_WCHAR;
    }
}

// Lists the variable-length types; whatever is not listed counts as fixed, including adChar,
// adWChar and adBinary.
bool IsFixedLengthAdoType(DataTypeEnum type)
{
    switch (type)
    {
    case adVarChar:
    case adLongVarChar:
    case adVarWChar:
    case adLongVarWChar:
    case adVarBinary:
    case adLongVarBinary:
    case adBSTR:
    case adVarNumeric:
    case adVariant:
    case adEmpty:
        return false;
    default:
        return true;
    }
}

bool IsLongAdoType(DataTypeEnum type)
{
    return type == adLongVarChar || type == adLongVarWChar || type == adLongVarBinary;
}

// Combines the bits from type and nullability. A nullable adInteger gives 0x8 + 0x10 + 0x20 + 0x40
// = 0x78; an adLongVarChar of unknown nullability gives 0x8 + 0x40 + 0x80 + 0x2 = 0xCA.
long FieldAttributesForColumn(DataTypeEnum type, short nullable)
{
    long attributes = kFldUnknownUpdatable;
    if (IsFixedLengthAdoType(type))
        attributes |= kFldFixed;
    // Unknown nullability sets only the may-be-null bit, and a column without nulls sets neither.
    if (nullable == SQL_NULLABLE)
        attributes |= kFldIsNullable | kFldMayBeNull;
    else if (nullable == SQL_NULLABLE_UNKNOWN)
        attributes |= kFldMayBeNull;
    if (IsLongAdoType(type))
        attributes |= kFldLong | kFldMayDefer;
    return attributes;
}

} // namespace ADODB
