// How the provider for ODBC drivers describes a driver's column in ADO's
// terms: the DataTypeEnum of an ODBC SQL type with its defined size,
// precision and scale, the field attributes of the column, and the C type a
// value of each ADO type is fetched with. Recordset fields and the schema
// rowsets use the same map, so a column reads the same type everywhere.
//
// Pure functions over plain values: callable from any thread, nothing throws.
#pragma once

#include "platform/ado/AdoEnums.h"

namespace ADODB
{

// A column as the driver describes it (SQLDescribeCol, SQLColAttribute or a
// catalog function's row).
struct OdbcColumnType
{
    short sqlType = 0;                 // SQL_CHAR, SQL_INTEGER, SQL_TYPE_TIMESTAMP, ...
    unsigned long long columnSize = 0; // characters, bytes or digits, as ODBC defines it
    short decimalDigits = 0;           // scale, or fractional-second digits
    bool isUnsigned = false;           // SQL_DESC_UNSIGNED
    bool isLong = false;               // the driver reports a long (LOB) column
};

// The ADO type of a driver column. definedSize is the size ADO reports:
// characters for text, bytes for binary, the value's byte size for fixed
// types, and 2147483647 for long data of unknown size. precision is the digit
// count of numeric types and 255 where it does not apply; scale is the
// number of digits after the point for exact numerics and fractional seconds
// for timestamps, and 255 (-1 as a signed char) where it does not apply.
// Unknown and driver-specific SQL types read as text (adVarWChar, or
// adLongVarWChar when long).
DataTypeEnum AdoTypeFromOdbc(const OdbcColumnType& t, long& definedSize, unsigned char& precision,
                             signed char& scale);

// The ODBC C type (SQL_C_...) a value of the ADO type is bound or read with.
// Text is read wide so non-ASCII survives; exact numerics are read as the
// driver's text (SQL_C_CHAR) so no digit is lost.
short CTypeForAdoType(DataTypeEnum type);

// True for the ADO types whose values have a fixed size (numbers, dates,
// GUID, fixed-length text and binary).
bool IsFixedLengthAdoType(DataTypeEnum type);

// True for the long types (adLongVarChar, adLongVarWChar, adLongVarBinary).
bool IsLongAdoType(DataTypeEnum type);

// The FieldAttributeEnum bits the provider gives a column of that ADO type
// with the driver's nullability (SQL_NO_NULLS, SQL_NULLABLE or
// SQL_NULLABLE_UNKNOWN): adFldUnknownUpdatable always; adFldFixed for fixed
// types; adFldIsNullable | adFldMayBeNull for nullable columns and
// adFldMayBeNull alone when the driver does not know; adFldLong |
// adFldMayDefer for long data.
long FieldAttributesForColumn(DataTypeEnum type, short nullable);

} // namespace ADODB
