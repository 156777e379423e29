// The one conversion of a value to text that every caller uses (grid cells,
// text results, exports, property values), independent of the user's
// locale. Values read from a database show as the database's own client
// writes them (psql, the sqlite3 shell); other values as the Windows
// VARIANT-to-string change without flags gives them.
//
// - integers of every width in decimal;
// - VT_DECIMAL exactly, with as many fraction digits as its scale ("1.50");
//   VT_CY with up to four fraction digits, trailing zeros dropped;
// - VT_R8 as the shortest text that reads back to the same double, VT_R4
//   the shortest that reads back to the same float, as PostgreSQL writes
//   float8 and float4: of the decimals strictly between the value and its
//   neighbours the shortest, and of those the nearest (a decimal exactly
//   halfway reads back to the value too, but is never written: 1.5e10f ->
//   "1.5000001e+10"); plain while the decimal exponent is from -4 to below
//   15 (doubles) or 6 (floats), else in exponent form with a lower-case
//   'e', a sign and at least two digits: 1.0 / 3 -> "0.3333333333333333",
//   1e20 -> "1e+20", 1.5e-7 -> "1.5e-07", 1e15 -> "1e+15", 1234567.0f ->
//   "1.234567e+06"; negative zero as "-0"; infinities and NaN as
//   "Infinity", "-Infinity" and "NaN"; the decimal point is always '.';
// - a VT_DATE read from a database (one with VARIANT::dateParts) as the
//   driver wrote it: the parts its kind names, whatever their values (a
//   timestamp at midnight shows "2024-02-29 00:00:00", a date
//   "2024-02-29", a time "00:00:00"), ISO "YYYY-MM-DD HH:MM:SS" with as
//   many fraction digits as the driver wrote (".5", ".500", ".222551";
//   parts made otherwise drop the fraction's trailing zeros), no rounding
//   into the next second or day, any year it gave (0001, 10000). A value
//   the driver wrote that is no such date (a time zone, "BC", "infinity")
//   is held as its text (VT_BSTR);
// - a VT_DATE without such parts (an automation date) as ISO
//   "YYYY-MM-DD HH:MM:SS", with ".fff" when the milliseconds are not zero;
//   with no time of day the date alone, and on day zero (1899-12-30) the
//   time alone, as the Windows conversion leaves out the part that is zero;
// - VT_BOOL as "-1" (true) and "0" (false), the numeric form the conversion
//   without flags gives;
// - VT_BSTR unchanged; VT_EMPTY as the empty text;
// - a byte array (VT_ARRAY | VT_UI1) as "0x" and two upper-case hex digits
//   per byte, an empty array as the empty text;
// - VT_NULL, VT_ERROR, interfaces, other arrays and by-reference values
//   have no text form (ValueToText gives the empty text, TryValueToText fails).
//
// Pure functions: callable from any thread, nothing throws.
#pragma once

#include "platform/ado/Variant.h"

#include <QString>

namespace ADODB
{

// The value's text; a value without a text form gives the empty text.
QString ValueToText(const VARIANT& value);

// The same as a conversion that can fail, as VariantChangeType does: false
// for a value without a text form (NULL among them) and for a date outside
// the automation range that holds no driver parts; true with the text
// otherwise.
bool TryValueToText(const VARIANT& value, QString& text);

// An OLE automation date from its parts, and back; false when the parts are
// out of range (years 100 to 9999). Milliseconds are rounded to the nearest.
bool DateFromParts(int year, int month, int day, int hour, int minute, int second, int millisecond,
                   DATE& date);
bool PartsFromDate(DATE date, int& year, int& month, int& day, int& hour, int& minute, int& second,
                   int& millisecond);

} // namespace ADODB
