// VARIANT and _variant_t in place: the self-describing value that ADO hands
// out for field values, property values and collection indexes. The VARTYPE
// numbers and modifier bits are those of Windows. CY is a 64-bit integer
// scaled by 10,000; DATE is an OLE automation date (days since 1899-12-30,
// the fraction being the time of day); a BSTR is held as a QString.
//
// A date read from a database also keeps the driver's exact parts beside the
// double (VARIANT::dateParts): the double cannot hold fractions below a
// millisecond, nor years outside 100 to 9999, and rounding it could carry a
// value such as 23:59:59.999999 into the next day. Text conversions use the
// parts when they are there.
//
// Unlike its Windows counterpart this VARIANT is a value type: copying copies
// the value (text is shared implicitly by Qt), so copies are cheap and need
// no VariantClear. The union members are read by vt, as on Windows; a
// VT_BYREF value's pointer is not owned. Not synchronised: a value is owned
// by one thread at a time. Nothing here throws.
#pragma once

#include "platform/com/ComTypes.h"

#include <QByteArrayView>
#include <QString>

using VARTYPE = unsigned short;
using VARIANT_BOOL = short;
using DATE = double;

constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

enum VARENUM : VARTYPE
{
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_CY = 6,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    VT_DECIMAL = 14,
    VT_I1 = 16,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_UI8 = 21,
    VT_INT = 22,
    VT_UINT = 23,
    VT_VOID = 24,
    VT_HRESULT = 25,
    VT_PTR = 26,
    VT_SAFEARRAY = 27,
    VT_CARRAY = 28,
    VT_USERDEFINED = 29,
    VT_LPSTR = 30,
    VT_LPWSTR = 31,
    VT_RECORD = 36,
    VT_INT_PTR = 37,
    VT_UINT_PTR = 38,
    VT_FILETIME = 64,
    VT_BLOB = 65,
    VT_STREAM = 66,
    VT_STORAGE = 67,
    VT_STREAMED_OBJECT = 68,
    VT_STORED_OBJECT = 69,
    VT_BLOB_OBJECT = 70,
    VT_CF = 71,
    VT_CLSID = 72,
    VT_VERSIONED_STREAM = 73,
    VT_BSTR_BLOB = 0x0FFF,
    VT_VECTOR = 0x1000,
    VT_ARRAY = 0x2000,
    VT_BYREF = 0x4000,
    VT_RESERVED = 0x8000,
    VT_ILLEGAL = 0xFFFF,
    VT_ILLEGALMASKED = 0x0FFF,
    VT_TYPEMASK = 0x0FFF
};

// CY and DECIMAL are plain aggregates (value-initialise them with {}) so they
// can live in VARIANT's union.
struct CY
{
    LONGLONG int64;
};

constexpr BYTE DECIMAL_NEG = 0x80;

// A 96-bit unsigned integer (Hi32:Lo64) with a sign and a power-of-ten scale.
struct DECIMAL
{
    USHORT wReserved;
    BYTE scale;
    BYTE sign;
    ULONG Hi32;
    ULONGLONG Lo64;
};

// A date, time or timestamp as the driver gave it: the parts of an ODBC
// timestamp, the fraction in nanoseconds, which of them the value has, and
// how many fraction digits the driver wrote (0 when it wrote none, or for
// parts made otherwise), so that its text can be written back as given.
enum DATEPARTSKIND : BYTE
{
    DATEPARTS_NONE = 0,      // the value is the double alone
    DATEPARTS_DATE = 1,      // year, month, day
    DATEPARTS_TIME = 2,      // hour, minute, second, fraction
    DATEPARTS_TIMESTAMP = 3, // all of them
};

struct DATEPARTS
{
    SHORT year;
    USHORT month;
    USHORT day;
    USHORT hour;
    USHORT minute;
    USHORT second;
    ULONG fraction;
    BYTE kind;
    BYTE fractionDigits;
};

struct VARIANT
{
    VARTYPE vt = VT_EMPTY;
    union
    {
        DECIMAL decVal{}; // the widest member: zeroes the whole value
        LONGLONG llVal;
        LONG lVal;
        BYTE bVal;
        SHORT iVal;
        FLOAT fltVal;
        DOUBLE dblVal;
        VARIANT_BOOL boolVal;
        SCODE scode;
        CY cyVal;
        DATE date;
        CHAR cVal;
        USHORT uiVal;
        ULONG ulVal;
        ULONGLONG ullVal;
        INT intVal;
        UINT uintVal;
        void* byref;
    };
    QString bstrVal;       // VT_BSTR
    DATEPARTS dateParts{}; // VT_DATE read from a database; kind DATEPARTS_NONE otherwise
};

// The VARIANT with constructors for each kind, as the compiler's COM support
// class offers them.
class _variant_t : public VARIANT
{
public:
    _variant_t() = default;
    _variant_t(const VARIANT& value) : VARIANT(value) {}
    // vtSrc VT_I2 or VT_BOOL (any non-zero value becomes VARIANT_TRUE).
    _variant_t(SHORT value, VARTYPE vtSrc = VT_I2);
    // vtSrc VT_I4, VT_INT, VT_ERROR or VT_BOOL.
    _variant_t(LONG value, VARTYPE vtSrc = VT_I4);
    _variant_t(FLOAT value);
    // vtSrc VT_R8 or VT_DATE.
    _variant_t(DOUBLE value, VARTYPE vtSrc = VT_R8);
    _variant_t(const CY& value);
    _variant_t(const DECIMAL& value);
    // A VT_DATE holding the driver's parts and the nearest automation date.
    _variant_t(const DATEPARTS& parts, DATE approximation);
    _variant_t(const QString& value);
    _variant_t(const char* utf8);
    _variant_t(bool value);
    _variant_t(BYTE value);
    _variant_t(CHAR value);
    _variant_t(USHORT value);
    // vtSrc VT_UI4 or VT_UINT.
    _variant_t(ULONG value, VARTYPE vtSrc = VT_UI4);
    _variant_t(long value);
    _variant_t(long long value);
    _variant_t(unsigned long value);
    _variant_t(unsigned long long value);

    // Back to VT_EMPTY.
    void Clear();
    // A database NULL (VT_NULL).
    static _variant_t Null();
};

// A fetched value's UTF-8 bytes as its text. A U+FEFF at the start is the
// value's own character, not a mark of the encoding, so it is kept (Qt's
// decoders drop it by default); malformed sequences become U+FFFD as Qt's
// decoders make them. The second form writes into text, reusing its
// storage: a caller decoding many values into one string allocates for
// none of them once it is long enough. Any thread.
QString Utf8ValueText(QByteArrayView bytes);
void Utf8ValueText(QByteArrayView bytes, QString& text);
