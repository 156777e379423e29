#include "platform/ado/detail/DateStandIns.h"

#include <cmath>

namespace ADODB::detail
{

namespace
{

const QStringView kPastTimestamp = u"0000-00-00 00:00:00";
const QStringView kLastTimestamp = u"9999-12-31 23:59:59";
const QStringView kMinusInfinity = u"9999-01-01 00:00:00 BC";

bool IsAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// "dddd-00-00": no real date has month zero.
bool IsDateStandInText(QStringView text)
{
    return text.size() == 10 && IsAsciiDigit(text[0]) && IsAsciiDigit(text[1]) &&
           IsAsciiDigit(text[2]) && IsAsciiDigit(text[3]) && text.mid(4) == u"-00-00";
}

} // namespace

bool IsDateStandIn(DataTypeEnum type, QStringView text)
{
    if (type == adDBDate)
        return IsDateStandInText(text);
    if (type == adDBTimeStamp)
        return text == kPastTimestamp || text == kLastTimestamp || text == kMinusInfinity;
    return false;
}

QString DateStandInText(DataTypeEnum type, QStringView text, std::optional<double> number)
{
    if (number && std::isinf(*number))
        return *number > 0 ? QStringLiteral("infinity") : QStringLiteral("-infinity");
    const bool timestamp = type == adDBTimeStamp;
    if (timestamp && text == kLastTimestamp && number && *number == 9999.0)
        return text.toString();
    // Past 9999 the number is the year; the driver kept a date's first four
    // year digits, which must agree with it.
    QString year = QStringLiteral(R"(????)");
    const bool pastYear = timestamp ? text == kPastTimestamp : IsDateStandInText(text);
    if (pastYear && number && *number >= 10000.0 && *number < 1e7 && *number == std::floor(*number))
    {
        const QString digits = QString::number(static_cast<long>(*number));
        if (timestamp || digits.left(4) == text.left(4))
            year = digits;
    }
    return timestamp ? year + QStringLiteral(R"(-??-?? ??:??:??)")
                     : year + QStringLiteral(R"(-??-??)");
}

} // namespace ADODB::detail
