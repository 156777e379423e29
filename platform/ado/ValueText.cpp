#include "platform/ado/ValueText.h"

#include "platform/ado/VariantBytes.h"

#include <QDate>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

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
    if (text.size() != length || !text.isDetached())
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

// A finite real's decimal digits: value = digits * 10^(exponent - count + 1).
struct RealDigits
{
    char digits[24];
    int count = 0;
    int exponent = 0; // of the first digit
    bool negative = false;
};

// Reads to_chars' scientific text ("-d.ddde+XX"), dropping trailing zeros.
void SplitScientific(const char* begin, const char* end, RealDigits& d)
{
    d.negative = *begin == '-';
    const char* p = begin + (d.negative ? 1 : 0);
    d.count = 0;
    for (; p < end && *p != 'e'; ++p)
        if (*p != '.')
            d.digits[d.count++] = *p;
    d.exponent = 0;
    std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), end, d.exponent);
    while (d.count > 1 && d.digits[d.count - 1] == '0')
        --d.count;
}

// The magnitude of a finite real as mantissa * 2^exponent, and whether the
// gap to the next smaller magnitude is half the gap to the next larger one
// (at a power of two).
template <typename Real>
void BinaryParts(Real value, std::uint64_t& mantissa, int& exponent, bool& narrowBelow)
{
    constexpr int kFractionBits = std::numeric_limits<Real>::digits - 1;
    constexpr int kBias = std::numeric_limits<Real>::max_exponent - 1 + kFractionBits;
    using Bits = std::conditional_t<sizeof(Real) == 8, std::uint64_t, std::uint32_t>;
    const Bits bits = std::bit_cast<Bits>(value);
    const auto exponentBits = static_cast<int>(
        (bits >> kFractionBits) & ((Bits{1} << (sizeof(Real) * 8 - 1 - kFractionBits)) - 1));
    const std::uint64_t fraction = bits & ((Bits{1} << kFractionBits) - 1);
    mantissa = exponentBits == 0 ? fraction : fraction | (std::uint64_t{1} << kFractionBits);
    exponent = (exponentBits == 0 ? 1 : exponentBits) - kBias;
    narrowBelow = fraction == 0 && exponentBits > 1;
}

// Whether odd * 2^power equals the decimal digits exactly.
bool DecimalEquals(const RealDigits& d, std::uint64_t odd, int power)
{
    std::uint64_t digits = 0;
    for (int i = 0; i < d.count; ++i)
        digits = digits * 10 + static_cast<std::uint64_t>(d.digits[i] - '0');
    if (digits == 0)
        return false;
    // digits * 10^q = odd * 2^power: the powers of two and the rest agree.
    const int q = d.exponent - d.count + 1;
    const int twos = std::countr_zero(digits);
    if (twos + q != power || q > 27 || q < -27)
        return false;
    unsigned __int128 left = digits >> twos;
    unsigned __int128 right = odd;
    for (int i = 0; i < (q < 0 ? -q : q); ++i)
        (q < 0 ? right : left) *= 5;
    return left == right;
}

// Whether the decimal lies exactly halfway between the value and one of
// its neighbours: it reads back to the value (a tie goes to the even one)
// but PostgreSQL never writes it, and writes a longer one instead.
template <typename Real> bool OnRoundingBoundary(Real value, const RealDigits& d)
{
    std::uint64_t mantissa = 0;
    int exponent = 0;
    bool narrowBelow = false;
    BinaryParts(value, mantissa, exponent, narrowBelow);
    if (mantissa == 0)
        return false;
    return DecimalEquals(d, 2 * mantissa + 1, exponent - 1) ||
           (narrowBelow ? DecimalEquals(d, 4 * mantissa - 1, exponent - 2)
                        : DecimalEquals(d, 2 * mantissa - 1, exponent - 1));
}

// The shortest decimal digits of a finite real that read back to it, as
// PostgreSQL chooses them (float8out, float4out): of the decimals strictly
// between the value's neighbours, the shortest, and of those the nearest.
template <typename Real> void ShortestDigits(Real value, RealDigits& d)
{
    char buffer[48];
    // Without a precision to_chars gives the shortest that reads back,
    // which may lie on a boundary that PostgreSQL leaves out.
    const char* end =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific).ptr;
    SplitScientific(buffer, end, d);
    if (!OnRoundingBoundary(value, d))
        return;
    for (int precision = d.count; precision < std::numeric_limits<Real>::max_digits10; ++precision)
    {
        end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific,
                            precision)
                  .ptr;
        Real back = 0;
        std::from_chars(buffer, end, back, std::chars_format::scientific);
        RealDigits candidate;
        SplitScientific(buffer, end, candidate);
        if (back == value && !OnRoundingBoundary(value, candidate))
        {
            d = candidate;
            return;
        }
    }
}

// The shortest text that reads back to the same value of its own type,
// spelt as PostgreSQL writes float8 and float4: plain notation while the
// decimal exponent is from -4 to below fixedLimit, otherwise "d.ddde+XX"
// with at least two exponent digits. Zero keeps its sign ("-0").
template <typename Real> void RealText(Real value, int fixedLimit, QString& text)
{
    if (std::isnan(value))
    {
        text = QStringLiteral("NaN");
        return;
    }
    if (std::isinf(value))
    {
        text = value < 0 ? QStringLiteral("-Infinity") : QStringLiteral("Infinity");
        return;
    }
    RealDigits d;
    ShortestDigits(value, d);
    const int exponent = d.exponent;
    char out[48];
    char* o = out;
    if (d.negative)
        *o++ = '-';
    if (exponent < -4 || exponent >= fixedLimit)
    {
        *o++ = d.digits[0];
        if (d.count > 1)
        {
            *o++ = '.';
            o = std::copy(d.digits + 1, d.digits + d.count, o);
        }
        *o++ = 'e';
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
        o = std::copy(d.digits, d.digits + d.count, o);
    }
    else
    {
        for (int i = 0; i <= exponent; ++i)
            *o++ = i < d.count ? d.digits[i] : '0';
        if (d.count > exponent + 1)
        {
            *o++ = '.';
            o = std::copy(d.digits + exponent + 1, d.digits + d.count, o);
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

// The parts of a date as text: the date for DATEPARTS_DATE, the time for
// DATEPARTS_TIME, both for DATEPARTS_TIMESTAMP whatever their values
// (midnight and day zero included). The fraction (nanoseconds) shows with
// as many digits as the parts say, else with its trailing zeros left out.
void PartsText(const DATEPARTS& p, QString& text)
{
    char buffer[48];
    char* o = buffer;
    if (p.kind != DATEPARTS_TIME)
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
        if (p.kind != DATEPARTS_DATE)
            *o++ = ' ';
    }
    if (p.kind != DATEPARTS_DATE)
    {
        o = Digits(o, p.hour, 2);
        *o++ = ':';
        o = Digits(o, p.minute, 2);
        *o++ = ':';
        o = Digits(o, p.second, 2);
        const int given = std::min<int>(p.fractionDigits, 9);
        if (p.fraction != 0 || given > 0)
        {
            *o++ = '.';
            char* const fraction = o;
            o = Digits(o, static_cast<int>(p.fraction % 1000000000U), 9);
            if (given > 0)
                o = fraction + given;
            else
                while (o[-1] == '0')
                    --o;
        }
    }
    AssignAscii(text, buffer, o);
}

// A date's text from the driver's parts when it has them. An automation
// date without them shows as the Windows conversion shows it: the date
// alone at midnight, the time alone on day zero (1899-12-30), milliseconds
// as ".fff" when they are not zero.
bool DateText(const VARIANT& value, QString& text)
{
    if (value.dateParts.kind != DATEPARTS_NONE)
    {
        PartsText(value.dateParts, text);
        return true;
    }
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
    if (!PartsFromDate(value.date, year, month, day, hour, minute, second, millisecond))
        return false;
    DATEPARTS parts{};
    parts.year = static_cast<SHORT>(year);
    parts.month = static_cast<USHORT>(month);
    parts.day = static_cast<USHORT>(day);
    parts.hour = static_cast<USHORT>(hour);
    parts.minute = static_cast<USHORT>(minute);
    parts.second = static_cast<USHORT>(second);
    parts.fraction = static_cast<ULONG>(millisecond) * 1000000U;
    parts.fractionDigits = millisecond != 0 ? 3 : 0;
    const bool dayZero = year == 1899 && month == 12 && day == 30;
    const bool timeZero = hour == 0 && minute == 0 && second == 0 && millisecond == 0;
    parts.kind = dayZero ? DATEPARTS_TIME : timeZero ? DATEPARTS_DATE : DATEPARTS_TIMESTAMP;
    PartsText(parts, text);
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
        RealText(value.fltVal, 6, text);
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
