#include "platform/ado/ValueText.h"

#include "platform/ado/VariantBytes.h"

#include <QDate>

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

// A floating-point value with the given number of significant digits, as
// the VARIANT conversion shows it.
QString RealText(double value, int digits)
{
    if (std::isnan(value))
        return QStringLiteral("1.#QNAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-1.#INF") : QStringLiteral("1.#INF");
    if (value == 0.0)
        return QStringLiteral("0");

    // The exponent after rounding to the digit count decides the form.
    const QString scientific = QString::number(value, 'E', digits - 1);
    const qsizetype ePos = scientific.indexOf(QLatin1Char('E'));
    const int exponent = scientific.mid(ePos + 1).toInt();
    if (exponent < -4 || exponent >= digits)
    {
        QString mantissa = scientific.left(ePos);
        if (mantissa.contains(QLatin1Char('.')))
        {
            while (mantissa.endsWith(QLatin1Char('0')))
                mantissa.chop(1);
            if (mantissa.endsWith(QLatin1Char('.')))
                mantissa.chop(1);
        }
        const QString sign = exponent < 0 ? QStringLiteral("-") : QStringLiteral("+");
        return mantissa + QLatin1Char('E') + sign +
               QStringLiteral("%1").arg(std::abs(exponent), 2, 10, QLatin1Char('0'));
    }
    QString fixed = QString::number(value, 'f', digits - 1 - exponent);
    if (fixed.contains(QLatin1Char('.')))
    {
        while (fixed.endsWith(QLatin1Char('0')))
            fixed.chop(1);
        if (fixed.endsWith(QLatin1Char('.')))
            fixed.chop(1);
    }
    if (fixed == QLatin1String("-0"))
        return QStringLiteral("0");
    return fixed;
}

// An unsigned integer with a decimal point placed scale digits from the
// right; fraction zeros are kept when keepZeros is set.
QString ScaledText(unsigned __int128 magnitude, int scale, bool negative, bool keepZeros)
{
    QString digits;
    do
    {
        digits.prepend(QLatin1Char(static_cast<char>('0' + static_cast<int>(magnitude % 10))));
        magnitude /= 10;
    } while (magnitude != 0);
    const bool isZero = digits == QLatin1String("0");
    if (scale > 0)
    {
        if (digits.size() <= scale)
            digits.prepend(QString(scale - digits.size() + 1, QLatin1Char('0')));
        digits.insert(digits.size() - scale, QLatin1Char('.'));
        if (!keepZeros)
        {
            while (digits.endsWith(QLatin1Char('0')))
                digits.chop(1);
            if (digits.endsWith(QLatin1Char('.')))
                digits.chop(1);
        }
    }
    return negative && !isZero ? QLatin1Char('-') + digits : digits;
}

QString DecimalText(const DECIMAL& value)
{
    const unsigned __int128 magnitude =
        (static_cast<unsigned __int128>(value.Hi32) << 64) | value.Lo64;
    return ScaledText(magnitude, value.scale, (value.sign & DECIMAL_NEG) != 0, true);
}

QString CurrencyText(const CY& value)
{
    const bool negative = value.int64 < 0;
    // Negating through unsigned arithmetic keeps the most negative value exact.
    const unsigned long long magnitude = negative
                                             ? 0ULL - static_cast<unsigned long long>(value.int64)
                                             : static_cast<unsigned long long>(value.int64);
    return ScaledText(magnitude, 4, negative, false);
}

QString TwoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

bool DateText(DATE date, QString& text)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
    if (!PartsFromDate(date, year, month, day, hour, minute, second, millisecond))
        return false;
    const QString datePart = QStringLiteral("%1-%2-%3")
                                 .arg(year, 4, 10, QLatin1Char('0'))
                                 .arg(TwoDigits(month), TwoDigits(day));
    QString timePart = TwoDigits(hour) + QLatin1Char(':') + TwoDigits(minute) + QLatin1Char(':') +
                       TwoDigits(second);
    if (millisecond != 0)
        timePart += QStringLiteral(".%1").arg(millisecond, 3, 10, QLatin1Char('0'));

    const bool dayZero = QDate(year, month, day) == DateEpoch();
    const bool timeZero = hour == 0 && minute == 0 && second == 0 && millisecond == 0;
    if (dayZero)
        text = timePart;
    else if (timeZero)
        text = datePart;
    else
        text = datePart + QLatin1Char(' ') + timePart;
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
        text.clear();
        return true;
    case VT_I1:
        text = QString::number(static_cast<int>(value.cVal));
        return true;
    case VT_UI1:
        text = QString::number(static_cast<unsigned>(value.bVal));
        return true;
    case VT_I2:
        text = QString::number(value.iVal);
        return true;
    case VT_UI2:
        text = QString::number(value.uiVal);
        return true;
    case VT_I4:
        text = QString::number(value.lVal);
        return true;
    case VT_UI4:
        text = QString::number(value.ulVal);
        return true;
    case VT_INT:
        text = QString::number(value.intVal);
        return true;
    case VT_UINT:
        text = QString::number(value.uintVal);
        return true;
    case VT_I8:
        text = QString::number(value.llVal);
        return true;
    case VT_UI8:
        text = QString::number(value.ullVal);
        return true;
    case VT_R4:
        text = RealText(value.fltVal, 7);
        return true;
    case VT_R8:
        text = RealText(value.dblVal, 15);
        return true;
    case VT_CY:
        text = CurrencyText(value.cyVal);
        return true;
    case VT_DECIMAL:
        text = DecimalText(value.decVal);
        return true;
    case VT_DATE:
        return DateText(value.date, text);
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
