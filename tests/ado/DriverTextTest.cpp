// The text of an exact number's or a date's value, made from the driver's
// text in place: the same text as the VARIANT made from that text shows (a
// DECIMAL, a date with its parts), and the driver's own text where no such
// VARIANT holds the value. A text already in the VARIANT's form is taken as
// it stands, so the cases cover both that form and every way of leaving it.
#include "platform/ado/ValueText.h"
#include "platform/ado/detail/FetchTypes.h"

#include <gtest/gtest.h>

namespace
{

using ADODB::detail::DateTextFromDriverText;
using ADODB::detail::DateValueFromText;
using ADODB::detail::DecimalFromText;
using ADODB::detail::DecimalTextFromDriverText;

// The text the VARIANT route gives: the DECIMAL's text, or the text kept.
QString VariantRouteText(const QString& text)
{
    DECIMAL value;
    if (!DecimalFromText(text, value))
        return text;
    return ADODB::ValueToText(_variant_t(value));
}

TEST(DriverTextTest, ExactNumberTextIsTheTextOfItsValue)
{
    const struct
    {
        const char* driver;
        const char* shown;
    } cases[] = {
        {"1234.5678901234", "1234.5678901234"},
        {"-1234.5678901234", "-1234.5678901234"},
        {"0", "0"},
        {"0.0000000000", "0.0000000000"},
        {"0.0000000001", "0.0000000001"},
        {"-0.0000000001", "-0.0000000001"},
        {"-0", "0"},
        {"-0.00", "0.00"},
        {"007", "7"},
        {"00.50", "0.50"},
        {"+5", "5"},
        {" 5 ", "5"},
        {".5", "0.5"},
        {"1.", "1"},
        {"9999999999999999999999999999.9999999999", "9999999999999999999999999999.9999999999"},
        {"79228162514264337593543950335", "79228162514264337593543950335"},
        {"79228162514264337593543950336", "79228162514264337593543950336"},
        {"1e5", "1e5"},
        {"NaN", "NaN"},
        {"-", "-"},
        {"1.2.3", "1.2.3"},
        {"", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.driver);
        QString text = QString::fromUtf8(c.driver);
        DecimalTextFromDriverText(text);
        EXPECT_EQ(text.toStdString(), c.shown);
        EXPECT_EQ(VariantRouteText(QString::fromUtf8(c.driver)).toStdString(), c.shown);
    }
}

TEST(DriverTextTest, DateTextIsTheTextOfItsValue)
{
    const struct
    {
        ADODB::DataTypeEnum type;
        const char* driver;
        const char* shown;
    } cases[] = {
        {ADODB::adDBTimeStamp, "2024-05-06 07:08:09.222551", "2024-05-06 07:08:09.222551"},
        {ADODB::adDBTimeStamp, "2024-05-06 07:08:09.250", "2024-05-06 07:08:09.250"},
        {ADODB::adDBTimeStamp, "2024-05-06 07:08:09.25", "2024-05-06 07:08:09.250"},
        {ADODB::adDBTimeStamp, "2024-05-06 07:08:09.250000", "2024-05-06 07:08:09.250"},
        {ADODB::adDBTimeStamp, "2024-05-06 07:08:09.000", "2024-05-06 07:08:09"},
        {ADODB::adDBTimeStamp, "2024-05-06 07:08:09.123456789", "2024-05-06 07:08:09.123456789"},
        {ADODB::adDBTimeStamp, "2024-05-06 07:08:09", "2024-05-06 07:08:09"},
        {ADODB::adDBTimeStamp, "2024-05-06 00:00:00", "2024-05-06"},
        {ADODB::adDBTimeStamp, "2024-05-06 00:00:00.000001", "2024-05-06 00:00:00.000001"},
        {ADODB::adDBTimeStamp, "2024-05-06", "2024-05-06"},
        {ADODB::adDBTimeStamp, "2024-05-06T07:08:09", "2024-05-06 07:08:09"},
        {ADODB::adDBTimeStamp, "1899-12-30 06:00:00", "06:00:00"},
        {ADODB::adDBTimeStamp, "0001-01-01 00:00:00.000001", "0001-01-01 00:00:00.000001"},
        {ADODB::adDBTimeStamp, "10000-01-01 12:00:00.5", "10000-01-01 12:00:00.500"},
        {ADODB::adDBTimeStamp, "2024-02-30 07:08:09", "2024-02-30 07:08:09"},
        {ADODB::adDBTimeStamp, "2024-05-06 24:00:00", "2024-05-06 24:00:00"},
        {ADODB::adDBTimeStamp, "0000-01-01 07:08:09", "0000-01-01 07:08:09"},
        {ADODB::adDBTimeStamp, "2024-05-06 07:08:09+02", "2024-05-06 07:08:09+02"},
        {ADODB::adDBTimeStamp, "2024-05-06 07:08", "2024-05-06 07:08"},
        {ADODB::adDBDate, "2024-02-29", "2024-02-29"},
        {ADODB::adDBDate, "1899-12-30", "00:00:00"},
        {ADODB::adDBDate, "2024-02-29 07:08:09", "2024-02-29 07:08:09"},
        {ADODB::adDBTime, "23:59:59.123", "23:59:59.123"},
        {ADODB::adDBTime, "23:59:59.1", "23:59:59.100"},
        {ADODB::adDBTime, "23:59:59.000", "23:59:59"},
        {ADODB::adDBTime, "00:00:00", "00:00:00"},
        {ADODB::adDBTime, "noon", "noon"},
        {ADODB::adDBTime, "12", "12"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.driver);
        QString text = QString::fromUtf8(c.driver);
        DateTextFromDriverText(c.type, text);
        EXPECT_EQ(text.toStdString(), c.shown);
        EXPECT_EQ(ADODB::ValueToText(DateValueFromText(c.type, QString::fromUtf8(c.driver)))
                      .toStdString(),
                  c.shown);
    }
}

} // namespace
