// The one conversion of a value to text that every caller uses (grid cells,
// text results, exports, property values): what the Windows VARIANT-to-string
// change without flags gives, made independent of the user's locale.
//
// - integers of every width in decimal;
// - VT_DECIMAL exactly, with as many fraction digits as its scale ("1.50");
//   VT_CY with up to four fraction digits, trailing zeros dropped;
// - VT_R8 with 15 significant digits and VT_R4 with 7, trailing zeros
//   dropped, in exponent form when the exponent is below -4 or not below
//   the digit count: 0.1 -> "0.1", 1e20 -> "1E+20", 1.5e-7 -> "1.5E-07",
//   123456789012345678 -> "1.23456789012346E+17"; infinities and NaN as
//   "1.#INF", "-1.#INF" and "1.#QNAN"; the decimal point is always '.';
// - VT_DATE as ISO "YYYY-MM-DD HH:MM:SS", with ".fff" when the milliseconds
//   are not zero; a value with no time of day gives the date alone and a
//   value on day zero (1899-12-30) with a time gives the time alone, as the
//   Windows conversion leaves out the part that is zero; a date read from a
//   database is shown from the driver's exact parts (VARIANT::dateParts):
//   every fraction digit it gave beyond the milliseconds (".222551"), no
//   rounding into the next second or day, and any year it gave (0001, 10000);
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
