// An exact number's text as a value of its column shows it, made from the
// driver's text in place: the same text as the DECIMAL made from it shows,
// and the driver's own text where no DECIMAL holds the number. A text
// already in the DECIMAL's form is taken as it stands, so the cases cover
// both that form and every way of leaving it.
#include "platform/ado/ValueText.h"
#include "platform/ado/detail/FetchTypes.h"

#include <gtest/gtest.h>

namespace
{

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

TEST(DecimalTextTest, DriverTextBecomesTheTextOfItsValue)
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

} // namespace
