// The texts psqlODBC writes in place of dates it cannot write, and what the
// program shows for them. The driver reads each date, time and timestamp
// the server sends into the parts of an ODBC timestamp and writes them out
// again, for every C type a program may ask. Where those parts cannot hold
// the server's value it writes a stand-in that looks like a date:
//
//   server's value                           the driver's text
//   date 'infinity', date '-infinity'        "0000-00-00"
//   date '10000-01-15' (past 9999)           "1000-00-00" (four year digits)
//   timestamp past 9999                      "0000-00-00 00:00:00"
//   timestamp 'infinity'                     "9999-12-31 23:59:59"
//   timestamp '-infinity'                    "9999-01-01 00:00:00 BC"
//
// (timestamp with time zone alike). Read as SQL_C_DOUBLE the same value
// gives the number at the start of the server's own text (the driver reads
// it with strtod): an infinity for 'infinity' and '-infinity', the year for
// the rest, 9999 for a real 9999-12-31 23:59:59. That number tells the
// stand-ins apart. The driver drops the era of a date ("4713-01-01 BC"
// comes as "4713-01-01") and the offset of a timestamp with time zone in
// every form, which no number tells back. Pure functions; nothing throws.
#pragma once

#include "platform/ado/AdoEnums.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace ADODB::detail
{

// Whether the driver's text of a value of a date, time or timestamp column
// is one of the stand-ins above, for which the value is read again as a
// number.
bool IsDateStandIn(DataTypeEnum type, QStringView text);

// The text shown for a stand-in, given the number the driver reads from
// the same value (none when it could not): "infinity" and "-infinity" as
// the server writes them, a real 9999-12-31 23:59:59 as it is, and for a
// value past the year 9999 its year and "??" for each part the driver
// lost ("10000-??-??", "10000-??-?? ??:??:??"); "????" where not even the
// year is known. No stand-in shows as a date it is not.
QString DateStandInText(DataTypeEnum type, QStringView text, std::optional<double> number);

} // namespace ADODB::detail
