// The text of an exact number's value, made from the driver's text in
// place: the same text as the DECIMAL made from that text shows, and the
// driver's own text where no DECIMAL holds the value. A text already in the
// DECIMAL's form is taken as it stands, so the cases cover both that form
// and every way of leaving it. A date's value shows the driver's text as
// written, whether it holds the parts or the text.
#include "platform/ado/ValueText.h"
#include "platform/ado/detail/FetchTypes.h"

#include <gtest/gtest.h>

namespace
{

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

TEST(DriverTextTest, DateValuesShowTheDriversTextAsWritten)
{
    // A text the parts hold is a VT_DATE, any other text is kept; either
    // way the value shows the driver's text character for character.
    const struct
    {
        ADODB::DataTypeEnum type;
        const char* driver;
        VARTYPE vt;
    } cases[] = {
        {ADODB::adDBTimeStamp, "2024-05-06 07:08:09.222551", VT_DATE},
        {ADODB::adDBTimeStamp, "2024-05-06 07:08:09.250", VT_DATE},
        {ADODB::adDBTimeStamp, "2024-05-06 07:08:09.25", VT_DATE},
        {ADODB::adDBTimeStamp, "2024-05-06 07:08:09.250000", VT_DATE},
        {ADODB::adDBTimeStamp, "2024-05-06 07:08:09.000", VT_DATE},
        {ADODB::adDBTimeStamp, "2024-05-06 07:08:09.123456789", VT_DATE},
        {ADODB::adDBTimeStamp, "2024-05-06 07:08:09", VT_DATE},
        {ADODB::adDBTimeStamp, "2024-05-06 00:00:00", VT_DATE},
        {ADODB::adDBTimeStamp, "2024-05-06 00:00:00.000001", VT_DATE},
        {ADODB::adDBTimeStamp, "2024-05-06", VT_DATE},
        {ADODB::adDBTimeStamp, "1899-12-30 00:00:00", VT_DATE},
        {ADODB::adDBTimeStamp, "1899-12-30 06:00:00", VT_DATE},
        {ADODB::adDBTimeStamp, "0001-01-01 00:00:00.000001", VT_DATE},
        {ADODB::adDBTimeStamp, "10000-01-01 12:00:00.5", VT_DATE},
        {ADODB::adDBTimeStamp, "32767-12-31 00:00:00", VT_DATE},
        {ADODB::adDBTimeStamp, "32768-01-01 00:00:00", VT_BSTR},
        {ADODB::adDBTimeStamp, "01000-01-01 00:00:00", VT_BSTR},
        {ADODB::adDBTimeStamp, "2024-05-06T07:08:09", VT_BSTR},
        {ADODB::adDBTimeStamp, "2024-05-06 07:08:09.1234567890", VT_BSTR},
        {ADODB::adDBTimeStamp, "2024-05-06 07:08:09.", VT_BSTR},
        {ADODB::adDBTimeStamp, "2024-02-30 07:08:09", VT_BSTR},
        {ADODB::adDBTimeStamp, "2024-05-06 24:00:00", VT_BSTR},
        {ADODB::adDBTimeStamp, "0000-01-01 07:08:09", VT_BSTR},
        {ADODB::adDBTimeStamp, "2024-05-06 07:08:09+02", VT_BSTR},
        {ADODB::adDBTimeStamp, "0044-03-15 12:00:00 BC", VT_BSTR},
        {ADODB::adDBTimeStamp, "infinity", VT_BSTR},
        {ADODB::adDBTimeStamp, "2024-05-06 07:08", VT_BSTR},
        {ADODB::adDBTimeStamp, "1700000000", VT_BSTR},
        {ADODB::adDBDate, "2024-02-29", VT_DATE},
        {ADODB::adDBDate, "1899-12-30", VT_DATE},
        {ADODB::adDBDate, "0001-01-01", VT_DATE},
        {ADODB::adDBDate, "10000-01-15", VT_DATE},
        {ADODB::adDBDate, "2024-02-29 07:08:09", VT_BSTR},
        {ADODB::adDBDate, "2024-2-29", VT_BSTR},
        {ADODB::adDBDate, "x", VT_BSTR},
        {ADODB::adDBTime, "23:59:59.123", VT_DATE},
        {ADODB::adDBTime, "23:59:59.1", VT_DATE},
        {ADODB::adDBTime, "23:59:59.000", VT_DATE},
        {ADODB::adDBTime, "00:00:00", VT_DATE},
        {ADODB::adDBTime, "24:00:00", VT_BSTR},
        {ADODB::adDBTime, "12:00:00+02", VT_BSTR},
        {ADODB::adDBTime, "noon", VT_BSTR},
        {ADODB::adDBTime, "12", VT_BSTR},
        {ADODB::adDBTime, "", VT_BSTR},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.driver);
        const _variant_t value = DateValueFromText(c.type, QString::fromUtf8(c.driver));
        EXPECT_EQ(value.vt, c.vt);
        EXPECT_EQ(ADODB::ValueToText(value).toStdString(), c.driver);
    }
}

} // namespace
