#include "platform/ado/ValueText.h"

#include "platform/ado/VariantBytes.h"

#include <QDate>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace ADODB
{

namespace
{

constexpr double kMillisecondsPerDay = 86400000.0;
// The OLE automation date range: 0100-01-01 to 9999-12-31 23:59:59.999.
constexpr double kMinDate = -657434.0;
constexpr double kMaxDate = 2958466.0;

QDate DateEpoch()
{
    return QDate(1899, 12, 30);
}

// Replaces text with the ASCII characters, reusing its storage when it is
// not shared.
void AssignAscii(QString& text, const char* begin, const char* end)
{
    const auto length = static_cast<qsizetype>(end - begin);
    text.resize(length);
    QChar* out = text.data();
    for (qsizetype i = 0; i < length; ++i)
        out[i] = QLatin1Char(begin[i]);
}

template <typename Integer> void IntegerText(Integer value, QString& text)
{
    char buffer[24];
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value);
    AssignAscii(text, buffer, result.ptr);
}

// For a value whose rounded form shows it next to the tie between two
// values of the digit count: true when its exact value lies below the tie,
// false for the tie itself and above it.
bool BelowTie(double value, int digits)
{
    // A double's exact decimal expansion has at most 767 significant digits,
    // so this precision prints it unrounded: "-d.ddd...e-308".
    char exact[800];
    std::to_chars(exact, exact + sizeof exact, value, std::chars_format::scientific, 780);
    const char* const fraction = exact + (exact[0] == '-' ? 1 : 0) + 2;
    // Next to the tie the digit after the count is a 5 (at or above it) or a
    // 4 followed by nines (below it).
    return fraction[digits - 1] < '5';
}

// A floating-point value with the given number of significant digits, as
// the VARIANT conversion shows it.
void RealText(double value, int digits, QString& text)
{
    if (std::isnan(value))
    {
        text = QStringLiteral("1.#QNAN");
        return;
    }
    if (std::isinf(value))
    {
        text = value < 0 ? QStringLiteral("-1.#INF") : QStringLiteral("1.#INF");
        return;
    }
    if (value == 0.0)
    {
        text = QStringLiteral("0");
        return;
    }

    // Printed with four digits beyond the count, then rounded here: a tie
    // is rounded away from zero, as the conversion has always done. Extra
    // digits "5000" may also come from a value just below or above a tie,
    // which is then looked at exactly.
    constexpr int kExtra = 4;
    char scientific[48];
    const char* const sciEnd = std::to_chars(scientific, scientific + sizeof scientific, value,
                                             std::chars_format::scientific, digits - 1 + kExtra)
                                   .ptr;
    const bool negative = scientific[0] == '-';
    const char* mantissa = scientific + (negative ? 1 : 0);
    const char* ePos = std::find(mantissa, sciEnd, 'e');
    int exponent = 0;
    std::from_chars(ePos + 1 + (ePos[1] == '+' ? 1 : 0), sciEnd, exponent);
    char significant[32];
    int count = 0;
    for (const char* p = mantissa; p < ePos; ++p)
        if (*p != '.')
            significant[count++] = *p;
    const char* const rest = significant + digits;
    bool roundUp =
        rest[0] > '5' ||
        (rest[0] == '5' && std::any_of(rest + 1, rest + kExtra, [](char c) { return c != '0'; }));
    if (rest[0] == '5' && !roundUp)
        roundUp = !BelowTie(value, digits);
    count = digits;
    if (roundUp)
    {
        int i = count - 1;
        while (i >= 0 && significant[i] == '9')
            significant[i--] = '0';
        if (i >= 0)
            ++significant[i];
        else
        {
            significant[0] = '1';
            ++exponent;
        }
    }
    while (count > 1 && significant[count - 1] == '0')
        --count;

    char out[48];
    char* o = out;
    if (negative)
        *o++ = '-';
    if (exponent < -4 || exponent >= digits)
    {
        *o++ = significant[0];
        if (count > 1)
        {
            *o++ = '.';
            o = std::copy(significant + 1, significant + count, o);
        }
        *o++ = 'E';
        *o++ = exponent < 0 ? '-' : '+';
        const int magnitude = std::abs(exponent);
        if (magnitude < 10)
            *o++ = '0';
        o = std::to_chars(o, out + sizeof out, magnitude).ptr;
    }
    else if (exponent < 0)
    {
        *o++ = '0';
        *o++ = '.';
        o = std::fill_n(o, -exponent - 1, '0');
        o = std::copy(significant, significant + count, o);
    }
    else
    {
        for (int i = 0; i <= exponent; ++i)
            *o++ = i < count ? significant[i] : '0';
        if (count > exponent + 1)
        {
            *o++ = '.';
            o = std::copy(significant + exponent + 1, significant + count, o);
        }
    }
    AssignAscii(text, out, o);
}

// An unsigned integer with a decimal point placed scale digits from the
// right; fraction zeros are kept when keepZeros is set.
void ScaledText(unsigned __int128 magnitude, int scale, bool negative, bool keepZeros,
                QString& text)
{
    // 39 digits at most, a sign, a point and the zeros before a fraction of
    // up to 255 digits.
    char buffer[300];
    char* const end = buffer + sizeof buffer;
    char* begin = end;
    do
    {
        *--begin = static_cast<char>('0' + static_cast<int>(magnitude % 10));
        magnitude /= 10;
    } while (magnitude != 0);
    const bool isZero = end - begin == 1 && *begin == '0';
    char* last = end;
    if (scale > 0)
    {
        while (end - begin <= scale)
            *--begin = '0';
        // Moves the integer digits one place left to open the point.
        char* const point = end - scale - 1;
        std::move(begin, point + 1, begin - 1);
        --begin;
        *point = '.';
        if (!keepZeros)
        {
            while (last[-1] == '0')
                --last;
            if (last[-1] == '.')
                --last;
        }
    }
    if (negative && !isZero)
        *--begin = '-';
    AssignAscii(text, begin, last);
}

void DecimalText(const DECIMAL& value, QString& text)
{
    const unsigned __int128 magnitude =
        (static_cast<unsigned __int128>(value.Hi32) << 64) | value.Lo64;
    ScaledText(magnitude, value.scale, (value.sign & DECIMAL_NEG) != 0, true, text);
}

void CurrencyText(const CY& value, QString& text)
{
    const bool negative = value.int64 < 0;
    // Negating through unsigned arithmetic keeps the most negative value exact.
    const unsigned long long magnitude = negative
                                             ? 0ULL - static_cast<unsigned long long>(value.int64)
                                             : static_cast<unsigned long long>(value.int64);
    ScaledText(magnitude, 4, negative, false, text);
}

// Writes value as exactly width digits.
char* Digits(char* out, int value, int width)
{
    for (int i = width - 1; i >= 0; --i, value /= 10)
        out[i] = static_cast<char>('0' + value % 10);
    return out + width;
}

// The calendar and clock parts of a date as text: the date alone when the
// time is midnight, the time alone on day zero (1899-12-30) or for a time
// value, as the Windows conversion leaves out the part that is zero. The
// fraction (nanoseconds) shows at least milliseconds and every further digit
// that is not a trailing zero.
void PartsText(const DATEPARTS& p, bool timeOnly, QString& text)
{
    const bool dayZero = timeOnly || (p.year == 1899 && p.month == 12 && p.day == 30);
    const bool timeZero = p.hour == 0 && p.minute == 0 && p.second == 0 && p.fraction == 0;
    char buffer[48];
    char* o = buffer;
    if (!dayZero)
    {
        int year = p.year;
        if (year < 0)
        {
            *o++ = '-';
            year = -year;
        }
        o = Digits(o, year, year > 9999 ? 5 : 4);
        *o++ = '-';
        o = Digits(o, p.month, 2);
        *o++ = '-';
        o = Digits(o, p.day, 2);
        if (!timeZero)
            *o++ = ' ';
    }
    if (dayZero || !timeZero)
    {
        o = Digits(o, p.hour, 2);
        *o++ = ':';
        o = Digits(o, p.minute, 2);
        *o++ = ':';
        o = Digits(o, p.second, 2);
        if (p.fraction != 0)
        {
            *o++ = '.';
            char* const fraction = o;
            o = Digits(o, static_cast<int>(p.fraction % 1000000000U), 9);
            while (o - fraction > 3 && o[-1] == '0')
                --o;
        }
    }
    AssignAscii(text, buffer, o);
}

bool DateText(const VARIANT& value, QString& text)
{
    if (value.dateParts.kind != DATEPARTS_NONE)
    {
        PartsText(value.dateParts, value.dateParts.kind == DATEPARTS_TIME, text);
        return true;
    }
    DATEPARTS parts{};
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
    if (!PartsFromDate(value.date, year, month, day, hour, minute, second, millisecond))
        return false;
    parts.year = static_cast<SHORT>(year);
    parts.month = static_cast<USHORT>(month);
    parts.day = static_cast<USHORT>(day);
    parts.hour = static_cast<USHORT>(hour);
    parts.minute = static_cast<USHORT>(minute);
    parts.second = static_cast<USHORT>(second);
    parts.fraction = static_cast<ULONG>(millisecond) * 1000000U;
    PartsText(parts, false, text);
    return true;
}

} // namespace

bool DateFromParts(int year, int month, int day, int hour, int minute, int second, int millisecond,
                   DATE& date)
{
    const QDate calendar(year, month, day);
    if (!calendar.isValid() || year < 100 || year > 9999 || hour < 0 || hour > 23 || minute < 0 ||
        minute > 59 || second < 0 || second > 59 || millisecond < 0 || millisecond > 999)
        return false;
    const double days = static_cast<double>(DateEpoch().daysTo(calendar));
    const double fraction =
        ((hour * 60.0 + minute) * 60.0 + second) * 1000.0 / kMillisecondsPerDay +
        millisecond / kMillisecondsPerDay;
    // Before the epoch the time of day still counts away from zero.
    date = days < 0 ? days - fraction : days + fraction;
    return true;
}

bool PartsFromDate(DATE date, int& year, int& month, int& day, int& hour, int& minute, int& second,
                   int& millisecond)
{
    if (!(date >= kMinDate && date < kMaxDate))
        return false;
    double wholeDays = 0.0;
    const double fraction = std::fabs(std::modf(date, &wholeDays));
    long long milliseconds = std::llround(fraction * kMillisecondsPerDay);
    QDate calendar = DateEpoch().addDays(static_cast<qint64>(wholeDays));
    if (milliseconds >= static_cast<long long>(kMillisecondsPerDay))
    {
        calendar = calendar.addDays(1);
        milliseconds -= static_cast<long long>(kMillisecondsPerDay);
    }
    if (!calendar.isValid() || calendar.year() > 9999)
        return false;
    year = calendar.year();
    month = calendar.month();
    day = calendar.day();
    millisecond = static_cast<int>(milliseconds % 1000);
    const long long seconds = milliseconds / 1000;
    second = static_cast<int>(seconds % 60);
    minute = static_cast<int>(seconds / 60 % 60);
    hour = static_cast<int>(seconds / 3600);
    return true;
}

bool TryValueToText(const VARIANT& value, QString& text)
{
    switch (value.vt)
    {
    case VT_EMPTY:
        text.resize(0);
        return true;
    case VT_I1:
        IntegerText(static_cast<int>(value.cVal), text);
        return true;
    case VT_UI1:
        IntegerText(static_cast<unsigned>(value.bVal), text);
        return true;
    case VT_I2:
        IntegerText(value.iVal, text);
        return true;
    case VT_UI2:
        IntegerText(value.uiVal, text);
        return true;
    case VT_I4:
        IntegerText(value.lVal, text);
        return true;
    case VT_UI4:
        IntegerText(value.ulVal, text);
        return true;
    case VT_INT:
        IntegerText(value.intVal, text);
        return true;
    case VT_UINT:
        IntegerText(value.uintVal, text);
        return true;
    case VT_I8:
        IntegerText(value.llVal, text);
        return true;
    case VT_UI8:
        IntegerText(value.ullVal, text);
        return true;
    case VT_R4:
        RealText(value.fltVal, 7, text);
        return true;
    case VT_R8:
        RealText(value.dblVal, 15, text);
        return true;
    case VT_CY:
        CurrencyText(value.cyVal, text);
        return true;
    case VT_DECIMAL:
        DecimalText(value.decVal, text);
        return true;
    case VT_DATE:
        return DateText(value, text);
    case VT_BOOL:
        text = value.boolVal != VARIANT_FALSE ? QStringLiteral("-1") : QStringLiteral("0");
        return true;
    case VT_BSTR:
        text = value.bstrVal;
        return true;
    case VT_UI1_ARRAY:
    {
        const QByteArray bytes = VariantBytes(value);
        text = bytes.isEmpty()
                   ? QString()
                   : QStringLiteral("0x") + QString::fromLatin1(bytes.toHex().toUpper());
        return true;
    }
    default:
        return false;
    }
}

QString ValueToText(const VARIANT& value)
{
    QString text;
    if (!TryValueToText(value, text))
        return QString();
    return text;
}

} // namespace ADODB
