// The value-to-text conversion every caller shares: integers and exact
// decimals, doubles and floats as the shortest text that reads back to the
// same value in PostgreSQL's spelling, ISO dates whose parts the value's
// kind names, and the same text whatever the user's locale.
#include "platform/ado/ValueText.h"

#include "platform/ado/VariantBytes.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

namespace
{

using namespace ADODB;

// Builds the value (high * 2^64 + low) / 10^scale. The 96-bit integer and its scale stay apart, so
// Decimal(150, 0, 2, false) is 1.50 and not 1.5, which is what lets a case check that trailing
// zeros survive.
_variant_t Decimal(unsigned long long low, unsigned int high, int scale, bool negative)
{
    DECIMAL value{};
    value.Lo64 = low;
    value.Hi32 = high;
    value.scale = static_cast<BYTE>(scale);
    // The sign sits beside the magnitude and not in it, so even a zero can carry it. Decimal(0, 0,
    // 2, true) is such a value, and its expected text is "0.00" without a minus.
    value.sign = negative ? DECIMAL_NEG : 0;
    return _variant_t(value);
}

// Takes the raw count of ten-thousandths, so 15000 is 1.5 and -1 is -0.0001. Passing the integer
// unscaled also lets a case reach the smallest 64-bit value, which no double could carry to its
// last digit.
_variant_t Currency(long long scaled)
{
    return _variant_t(CY{scaled});
}

_variant_t Date(double value)
{
    // The explicit type is what makes this a date. Given the double alone, the variant would hold
    // a plain number and 45292.5 would render as digits instead of 2024-01-01 12:00:00.
    return _variant_t(value, VT_DATE);
}

// A date as a driver gives it, beside an automation date that disagrees with
// it: the text must come from the parts.
_variant_t DriverDate(DATEPARTS parts)
{
    // 45292.0 is 2024-01-01 at midnight, a moment that none of the driver cases expects, so a text
    // made from the automation date instead of the parts fails in each of them.
    return _variant_t(parts, 45292.0);
}

// One row of the table: the name appears only in failure messages, and the text is UTF-8, to be
// compared with what toStdString gives.
struct TextCase
{
    const char* name;
    _variant_t value;
    const char* text;
};

// In the driver cases the seventh number is nanoseconds and the last one the count of fraction
// digits to write. With 500000000 and a count of 0 the fraction is ".5", trailing zeros dropped;
// with a count of 3 it is ".500". The kind between them decides whether date, time or both appear,
// even at midnight or on day zero.
std::vector<TextCase> TextCases()
{
    // Automation dates carry no kind, so their form follows from the value: a zero time leaves
    // only the date, and day zero leaves only the time. Before day zero the fraction still counts
    // forward, so -1.25 is the day before 1899-12-30 at 06:00. Times round to milliseconds:
    // 86399.9996 seconds become a full day, which moves the text to 2024-01-02 with no time left.
    return {
        {"empty", _variant_t(), ""},
        {"short", _variant_t(SHORT{-32768}), "-32768"},
        {"long", _variant_t(LONG{2147483647}), "2147483647"},
        {"byte", _variant_t(BYTE{255}), "255"},
        {"signed char", _variant_t(CHAR{-5}), "-5"},
        {"ushort", _variant_t(USHORT{65535}), "65535"},
        {"ulong", _variant_t(ULONG{4294967295u}), "4294967295"},
        {"int64 min", _variant_t(std::numeric_limits<long long>::min()), "-9223372036854775808"},
        {"uint64 max", _variant_t(std::numeric_limits<unsigned long long>::max()),
         "18446744073709551615"},
        {"double tenth", _variant_t(0.1), "0.1"},
        {"double whole", _variant_t(42.0), "42"},
        {"double negative", _variant_t(-2.5), "-2.5"},
        {"double 1e20", _variant_t(1e20), "1e+20"},
        {"double 18 digits", _variant_t(123456789012345678.0), "1.2345678901234568e+17"},
        {"double 15 digits stays plain", _variant_t(123456789012345.0), "123456789012345"},
        {"double 1e15", _variant_t(1e15), "1e+15"},
        {"double 1e14 plain", _variant_t(1e14), "100000000000000"},
        {"double third, every digit", _variant_t(1.0 / 3.0), "0.3333333333333333"},
        {"double nine digits and fraction", _variant_t(123456789.123456789), "123456789.12345679"},
        {"double 0.0001 plain", _variant_t(0.0001), "0.0001"},
        {"double 0.00001 exponent", _variant_t(0.00001), "1e-05"},
        {"double small exponent", _variant_t(1.5e-7), "1.5e-07"},
        {"double 1e100", _variant_t(1e100), "1e+100"},
        {"double tiny", _variant_t(-2.25e-300), "-2.25e-300"},
        {"double smallest", _variant_t(std::numeric_limits<double>::denorm_min()), "5e-324"},
        {"double largest", _variant_t(std::numeric_limits<double>::max()),
         "1.7976931348623157e+308"},
        // The shortest text that reads back, "1e+23", lies halfway to the
        // next double: PostgreSQL writes the shortest of those strictly
        // nearer.
        {"double below 1e23", _variant_t(9.9999999999999992e+22), "9.999999999999999e+22"},
        {"double below 1.6e24", _variant_t(1.5999999999999999e+24), "1.5999999999999999e+24"},
        {"double at 1.2188652062118339e17", _variant_t(1.2188652062118339e+17),
         "1.2188652062118339e+17"},
        {"double zero", _variant_t(0.0), "0"},
        {"double negative zero", _variant_t(-0.0), "-0"},
        {"double infinity", _variant_t(std::numeric_limits<double>::infinity()), "Infinity"},
        {"double minus infinity", _variant_t(-std::numeric_limits<double>::infinity()),
         "-Infinity"},
        {"double not a number", _variant_t(std::numeric_limits<double>::quiet_NaN()), "NaN"},
        {"float every digit", _variant_t(FLOAT{3.14159274f}), "3.1415927"},
        {"float third", _variant_t(FLOAT{1.0f / 3.0f}), "0.33333334"},
        {"float tenth", _variant_t(FLOAT{0.1f}), "0.1"},
        {"float six digits plain", _variant_t(FLOAT{123456.0f}), "123456"},
        {"float seven digits exponent", _variant_t(FLOAT{1234567.0f}), "1.234567e+06"},
        {"float halfway", _variant_t(FLOAT{1.5e10f}), "1.5000001e+10"},
        {"float halfway below", _variant_t(FLOAT{1.9599999e+10f}), "1.9599999e+10"},
        {"float large", _variant_t(FLOAT{2.5e10f}), "2.5e+10"},
        {"float negative zero", _variant_t(FLOAT{-0.0f}), "-0"},
        {"float infinity", _variant_t(std::numeric_limits<FLOAT>::infinity()), "Infinity"},
        {"float not a number", _variant_t(std::numeric_limits<FLOAT>::quiet_NaN()), "NaN"},
        {"decimal keeps its scale", Decimal(150, 0, 2, false), "1.50"},
        {"decimal below one", Decimal(5, 0, 3, true), "-0.005"},
        {"decimal integer", Decimal(12345, 0, 0, false), "12345"},
        {"decimal 28 digits", Decimal(0xFFFFFFFFFFFFFFFFULL, 0xFFFFFFFFu, 0, false),
         "79228162514264337593543950335"},
        {"decimal negative zero", Decimal(0, 0, 2, true), "0.00"},
        {"currency", Currency(15000), "1.5"},
        {"currency fraction", Currency(-1), "-0.0001"},
        {"currency whole", Currency(1000000), "100"},
        {"currency most negative", Currency(std::numeric_limits<long long>::min()),
         "-922337203685477.5808"},
        {"date with time", Date(45292.5), "2024-01-01 12:00:00"},
        {"date only", Date(45292.0), "2024-01-01"},
        {"date with milliseconds", Date(45292.0 + (13 * 3600 + 14 * 60 + 15.25) / 86400.0),
         "2024-01-01 13:14:15.250"},
        {"time only on day zero", Date(0.75), "18:00:00"},
        {"midnight of day zero", Date(0.0), "00:00:00"},
        {"before the epoch", Date(-1.25), "1899-12-29 06:00:00"},
        {"first automation date", Date(-657434.0), "0100-01-01"},
        {"last second rounds up to the next day", Date(45292.0 + 86399.9996 / 86400.0),
         "2024-01-02"},
        {"driver microseconds",
         DriverDate({2024, 5, 6, 7, 8, 9, 222551000, DATEPARTS_TIMESTAMP, 0}),
         "2024-05-06 07:08:09.222551"},
        {"driver end of a year, not rounded",
         DriverDate({1999, 12, 31, 23, 59, 59, 999999000, DATEPARTS_TIMESTAMP, 0}),
         "1999-12-31 23:59:59.999999"},
        {"driver nanoseconds", DriverDate({2024, 5, 6, 7, 8, 9, 400, DATEPARTS_TIMESTAMP, 0}),
         "2024-05-06 07:08:09.0000004"},
        {"driver half second without a digit count",
         DriverDate({2024, 5, 6, 7, 8, 9, 500000000, DATEPARTS_TIMESTAMP, 0}),
         "2024-05-06 07:08:09.5"},
        {"driver half second written with three digits",
         DriverDate({2024, 5, 6, 7, 8, 9, 500000000, DATEPARTS_TIMESTAMP, 3}),
         "2024-05-06 07:08:09.500"},
        {"driver zero fraction written", DriverDate({0, 0, 0, 7, 8, 9, 0, DATEPARTS_TIME, 3}),
         "07:08:09.000"},
        {"driver midnight timestamp", DriverDate({2024, 2, 29, 0, 0, 0, 0, DATEPARTS_TIMESTAMP, 0}),
         "2024-02-29 00:00:00"},
        {"driver timestamp on day zero",
         DriverDate({1899, 12, 30, 6, 0, 0, 0, DATEPARTS_TIMESTAMP, 0}), "1899-12-30 06:00:00"},
        {"driver date on day zero", DriverDate({1899, 12, 30, 0, 0, 0, 0, DATEPARTS_DATE, 0}),
         "1899-12-30"},
        {"driver year 1", DriverDate({1, 1, 1, 0, 0, 0, 0, DATEPARTS_DATE, 0}), "0001-01-01"},
        {"driver year 10000", DriverDate({10000, 1, 1, 12, 0, 0, 0, DATEPARTS_TIMESTAMP, 0}),
         "10000-01-01 12:00:00"},
        {"driver time with fraction",
         DriverDate({0, 0, 0, 23, 59, 59, 123000000, DATEPARTS_TIME, 0}), "23:59:59.123"},
        {"driver midnight time", DriverDate({0, 0, 0, 0, 0, 0, 0, DATEPARTS_TIME, 0}), "00:00:00"},
        {"bool true", _variant_t(true), "-1"},
        {"bool false", _variant_t(false), "0"},
        {"text", _variant_t(QStringLiteral("Grüße, 世界")), "Grüße, 世界"},
        {"bytes", MakeByteArrayVariant(QByteArray::fromHex("00ff1a")), "0x00FF1A"},
        {"no bytes", MakeByteArrayVariant(QByteArray()), ""},
    };
}

// Both entry points must agree on each row: the one that reports success and writes into the
// caller's string, and the one that returns the text. The checks do not stop the loop, so one run
// lists all the rows that differ.
TEST(ValueTextTest, ValuesRenderAsTheVariantConversionShowsThem)
{
    for (const TextCase& c : TextCases())
    {
        QString text;
        EXPECT_TRUE(TryValueToText(c.value, text)) << c.name;
        // toStdString encodes as UTF-8, which is what makes the row with non-ASCII text comparable
        // with its literal.
        EXPECT_EQ(text.toStdString(), std::string(c.text)) << c.name;
        EXPECT_EQ(ValueToText(c.value).toStdString(), std::string(c.text)) << c.name;
    }
}

// An empty text alone does not mean failure, since an empty variant and a zero-length byte array
// convert successfully to "". Only the result of TryValueToText tells the two apart, so it is
// checked beside the empty text of ValueToText.
TEST(ValueTextTest, ValuesWithoutTextFormFailTheConversion)
{
    _variant_t error(LONG{-2147352572}, VT_ERROR);
    _variant_t dispatch;
    // Only the type tag is set here and for the by-reference value below; neither is given an
    // object or an address, so the refusal has to come from the tag.
    dispatch.vt = VT_DISPATCH;
    _variant_t byReference;
    byReference.vt = VT_BYREF | VT_I4;
    const struct
    {
        const char* name;
        _variant_t value;
    } cases[] = {
        {"null", _variant_t::Null()},
        {"error", error},
        {"dispatch", dispatch},
        {"by reference", byReference},
        {"date past 9999", Date(2958466.0)},
        {"date before 100", Date(-657435.0)},
        {"date not a number", Date(std::numeric_limits<double>::quiet_NaN())},
    };
    // The two date bounds are each one day outside the accepted range: -657434 is 0100-01-01 and
    // converts in the table above, while -657435 is refused here, and 2958466 is the day after
    // 9999-12-31.
    for (const auto& c : cases)
    {
        QString text = QStringLiteral("unchanged");
        EXPECT_FALSE(TryValueToText(c.value, text)) << c.name;
        EXPECT_TRUE(ValueToText(c.value).isEmpty()) << c.name;
    }
}

// The significant digits of a number in printf's "%e" text, without
// trailing zeros.
std::string SignificantDigits(const char* text)
{
    std::string digits;
    // Stopping at the 'e' keeps the exponent's digits out, and taking digits alone drops the sign
    // and the decimal point. "-1.2500e+03" gives "12500" here and "125" once the zeros are
    // trimmed.
    for (const char* p = text; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            digits += *p;
    // Leading zeros carry no significance. A text of zeros only has no first digit to find, and
    // the result is then empty.
    const std::size_t first = digits.find_first_not_of('0');
    digits = first == std::string::npos ? std::string() : digits.substr(first);
    // Without this trim the 800-decimal expansion of a halfway point could not equal the short
    // text it is compared with.
    while (!digits.empty() && digits.back() == '0')
        digits.pop_back();
    return digits;
}

// Whether the decimal text lies exactly halfway between the value and a
// neighbour: such a text reads back to the value, but PostgreSQL never
// writes it. The halfway points are exact in a long double; one the text
// reads as is compared in its whole decimal expansion (at most 770
// significant digits), as reading the text may round.
template <typename Real> bool HalfwayToANeighbour(Real value, const char* text)
{
    // The text must be in "%e" form: the comparison of exponents below searches for its 'e', and
    // substr would throw if there were none.
    const long double decimal = std::strtold(text, nullptr);
    const long double here = value;
    for (const Real neighbour : {std::nextafter(value, std::numeric_limits<Real>::infinity()),
                                 std::nextafter(value, -std::numeric_limits<Real>::infinity())})
    {
        // The midpoint of two adjacent doubles needs one bit more than a double holds, hence the
        // long double. Next to the largest finite value the neighbour is infinite and so is the
        // midpoint, which a finite text cannot equal.
        const long double halfway = (here + neighbour) / 2;
        if (decimal != halfway)
            continue;
        // 900 characters hold the sign, the 801 digits, the point, the exponent and the
        // terminator.
        std::vector<char> exact(900);
        std::snprintf(exact.data(), exact.size(), "%.800Le", halfway);
        const std::string exactText(exact.data());
        // Digits and exponent must both match, since 1.5e+10 and 1.5e+11 have the same digits. For
        // example, floats near 1.5e10 are 1024 apart and 15000000000 / 1024 is 14648437.5, so
        // "1.5e+10" is an exact tie. It reads back as 15000000512, whose text is therefore
        // "1.5000001e+10".
        if (SignificantDigits(exactText.c_str()) == SignificantDigits(text) &&
            exactText.substr(exactText.find('e')) ==
                std::string(text).substr(std::string(text).find('e')))
            return true;
    }
    return false;
}

// The text PostgreSQL writes for a double or float, made here from
// printf's correctly rounded digits: the fewest significant digits that
// read back to the same value and lie strictly between its neighbours,
// plain while the decimal exponent is from -4 to below fixedLimit, else
// "d.ddde+XX". Independent of to_chars, which the conversion uses.
template <typename Real> std::string ReferenceText(Real value, int fixedLimit)
{
    // The value must be finite. A NaN never equals what it reads back as, so the loop below would
    // not end, and an infinity has no exponent to split off; the caller skips both.
    char buffer[64];
    int digits = 1;
    // Tries one digit, then two, and so on, so the first text accepted is the shortest. The loop
    // needs no upper bound because 17 significant digits tell any two doubles apart, and 9 any two
    // floats.
    for (;; ++digits)
    {
        std::snprintf(buffer, sizeof buffer, "%.*e", digits - 1, static_cast<double>(value));
        Real back;
        // A float has to be read back as a float. Read as a double, "0.1" would not equal the
        // widened 0.1f, and the loop would go on to digits that a float does not need.
        if constexpr (std::is_same_v<Real, float>)
            back = std::strtof(buffer, nullptr);
        else
            back = std::strtod(buffer, nullptr);
        // Zero is accepted at its first digit without the halfway test. Negative zero also
        // compares equal to 0 and takes the same way, keeping its minus in the text.
        if (back == value && (value == 0 || !HalfwayToANeighbour(value, buffer)))
            break;
    }
    const std::string scientific = buffer;
    const std::size_t e = scientific.find('e');
    // stoi accepts the sign and the leading zero of printf's exponent, so "+05" is 5 and "-07" is
    // -7.
    const int exponent = std::stoi(scientific.substr(e + 1));
    std::string mantissa = scientific.substr(0, e);
    // The sign is read from the text because a comparison with 0 would miss negative zero, which
    // has to come out as "-0".
    const bool negative = mantissa[0] == '-';
    std::string significant;
    for (const char c : mantissa)
        if (c >= '0' && c <= '9')
            significant += c;
    // At least one digit stays, or zero would end up with no digits at all.
    while (significant.size() > 1 && significant.back() == '0')
        significant.pop_back();
    std::string text = negative ? "-" : "";
    // With the limit of 15 for doubles, 1e14 is written as 1 and fourteen zeros while 1e15 becomes
    // "1e+15". With the limit of 6 for floats, 123456 stays plain and 1234567 becomes
    // "1.234567e+06".
    if (exponent < -4 || exponent >= fixedLimit)
    {
        text += significant.substr(0, 1);
        if (significant.size() > 1)
            text += "." + significant.substr(1);
        char exponentText[16];
        // The exponent has at least two digits and takes a third when needed: "e-05", "e+100". Its
        // sign is written separately, so the number itself is passed without one.
        std::snprintf(exponentText, sizeof exponentText, "e%c%02d", exponent < 0 ? '-' : '+',
                      std::abs(exponent));
        return text + exponentText;
    }
    // The point stands before the digits, with one zero fewer after it than the size of the
    // exponent: 0.0001 has exponent -4, so three zeros and then "1".
    if (exponent < 0)
        return text + "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') +
               significant;
    // An exponent of n means n + 1 digits before the point. 1e14 has the single digit "1" and is
    // filled up with fourteen zeros; 1234.5 has exponent 3, so its digits "12345" are split after
    // the fourth.
    const auto integerDigits = static_cast<std::size_t>(exponent) + 1;
    if (significant.size() <= integerDigits)
        return text + significant + std::string(integerDigits - significant.size(), '0');
    return text + significant.substr(0, integerDigits) + "." + significant.substr(integerDigits);
}

TEST(ValueTextTest, RealsAreTheShortestTextThatReadsBackOverManyValues)
{
    // The fixed seed gives the same values on each run of a build, so a failure can be repeated.
    std::mt19937_64 random(20240101);
    std::vector<double> values;
    for (int i = 0; i < 5000; ++i)
    {
        // Arbitrary bit patterns, decimal fractions, values next to the
        // powers of ten where the exponent and the form change, and exact
        // ties between two shorter texts.
        double bits;
        // Copying the bits reaches the whole range of doubles, subnormal ones included. Some
        // patterns are NaN or infinite, and the loop below passes over those.
        const std::uint64_t pattern = random();
        std::memcpy(&bits, &pattern, sizeof bits);
        values.push_back(bits);
        // The remainder is made signed before the subtraction; as an unsigned number it would wrap
        // around instead of going below zero. The result is a whole number from -1000000 to
        // 1000000 divided by a power of ten up to 10^11.
        values.push_back(
            static_cast<double>(static_cast<std::int64_t>(random() % 2000001) - 1000000) /
            std::pow(10.0, static_cast<int>(random() % 12)));
        const double power = std::pow(10.0, static_cast<int>(random() % 40) - 20);
        values.push_back(power);
        values.push_back(std::nextafter(power, 0.0));
        values.push_back(power * (1.0 - 5e-16));
        values.push_back(-power * 9.999999999999995);
        // Fifteen integer digits and a half have exponent 14, the last that stays plain for a
        // double, with a fraction still to write. The seven-digit values on the next line have
        // exponent 6, the first that a float writes in exponent form.
        values.push_back(static_cast<double>(random() % 900000000000000 + 100000000000000) + 0.5);
        values.push_back(static_cast<double>(random() % 9000000 + 1000000) + 0.5);
        // Short decimals among large values, and their neighbours: where a
        // short text lies halfway between two values.
        const double roundValue = static_cast<double>(random() % 100000 + 1) *
                                  std::pow(10.0, static_cast<int>(random() % 16) + 4);
        values.push_back(std::nextafter(roundValue, std::numeric_limits<double>::infinity()));
        values.push_back(std::nextafter(roundValue, -std::numeric_limits<double>::infinity()));
        // The step is taken in float and then widened, which is exact, so narrowing the value
        // again below gives this same neighbour. A step taken in double would mostly vanish in the
        // narrowing.
        values.push_back(static_cast<double>(std::nextafter(
            static_cast<FLOAT>(roundValue), std::numeric_limits<FLOAT>::infinity())));
    }
    for (const double value : values)
    {
        if (std::isnan(value) || std::isinf(value))
            continue;
        const std::string text = ValueToText(_variant_t(value)).toStdString();
        // The spelling is compared first, then the value it reads back as, so the second check
        // does not depend on ReferenceText. Hexadecimal output shows the exact value that failed.
        ASSERT_EQ(text, ReferenceText(value, 15)) << std::hexfloat << value;
        ASSERT_EQ(std::strtod(text.c_str(), nullptr), value) << text;
        const auto single = static_cast<FLOAT>(value);
        // Each double is tested a second time as a float. One too large for a float becomes
        // infinite and is left out, as ReferenceText cannot take it.
        if (std::isfinite(single))
        {
            const std::string singleText = ValueToText(_variant_t(single)).toStdString();
            ASSERT_EQ(singleText, ReferenceText(single, 6)) << std::hexfloat << single;
            ASSERT_EQ(std::strtof(singleText.c_str(), nullptr), single) << singleText;
        }
    }
}

TEST(ValueTextTest, TextDoesNotFollowTheUserLocale)
{
    const QLocale previousLocale;
    // Kept as a string of its own because a later setlocale call may overwrite the storage that
    // the returned pointer refers to.
    const std::string previousNumeric = std::setlocale(LC_NUMERIC, nullptr);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Where the German C locale is installed it switches printf's decimal
    // point to a comma; where it is not, the Qt locale still changes.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");

    // The three texts are made while the German locale is set and compared only after it is
    // restored. Each would show a change: the numbers have a decimal point that German writes as a
    // comma, and they are large enough for a thousands separator.
    const std::string real = ValueToText(_variant_t(1234.5)).toStdString();
    const std::string currency = ValueToText(Currency(12345678)).toStdString();
    const std::string date = ValueToText(Date(45292.5)).toStdString();

    // Both settings are global to the process, so they are put back before the checks and later
    // tests run under the locale they expect.
    std::setlocale(LC_NUMERIC, previousNumeric.c_str());
    QLocale::setDefault(previousLocale);
    EXPECT_EQ(real, "1234.5");
    EXPECT_EQ(currency, "1234.5678");
    EXPECT_EQ(date, "2024-01-01 12:00:00");
}

TEST(ValueTextTest, DatePartsRoundTripThroughAutomationDates)
{
    const struct
    {
        int year, month, day, hour, minute, second, millisecond;
        // NaN marks a case with no expected number, where only the way there and back is checked.
        // Before day zero the time is added away from zero: 18:00 on 1899-12-29 is -1.75, not
        // -0.25.
        double date;
    } cases[] = {
        {1899, 12, 30, 0, 0, 0, 0, 0.0},     {1900, 1, 1, 0, 0, 0, 0, 2.0},
        {2024, 2, 29, 6, 0, 0, 0, 45351.25}, {1899, 12, 29, 18, 0, 0, 0, -1.75},
        {1800, 1, 1, 0, 0, 0, 0, -36522.0},  {9999, 12, 31, 23, 59, 59, 999, std::nan("")},
        {100, 1, 1, 0, 0, 0, 0, -657434.0},
    };
    for (const auto& c : cases)
    {
        DATE date = 0;
        ASSERT_TRUE(
            DateFromParts(c.year, c.month, c.day, c.hour, c.minute, c.second, c.millisecond, date))
            << c.year << "-" << c.month << "-" << c.day;
        // NaN equals nothing, itself included, so comparing the marker would fail.
        if (!std::isnan(c.date))
        {
            EXPECT_DOUBLE_EQ(date, c.date) << c.year << "-" << c.month << "-" << c.day;
        }
        int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
        // The parts are read from the date just computed, not from the table. At the end of 9999
        // neighbouring doubles lie about 0.04 milliseconds apart, so the fraction is not exact,
        // yet 999 has to come back as 999.
        ASSERT_TRUE(PartsFromDate(date, year, month, day, hour, minute, second, millisecond));
        EXPECT_EQ(year, c.year);
        EXPECT_EQ(month, c.month);
        EXPECT_EQ(day, c.day);
        EXPECT_EQ(hour, c.hour);
        EXPECT_EQ(minute, c.minute);
        EXPECT_EQ(second, c.second);
        EXPECT_EQ(millisecond, c.millisecond);
    }
}

// Each row has a single part out of range and the others valid, so a refusal can only come from
// that part. Such parts are not carried over into the next unit: second 60 is not the next minute.
// Year 10000 is refused here although a driver's date parts with that year do have a text.
TEST(ValueTextTest, ImpossibleDatePartsAreRefused)
{
    const struct
    {
        const char* name;
        int year, month, day, hour, minute, second, millisecond;
    } cases[] = {
        {"February 30", 2023, 2, 30, 0, 0, 0, 0}, {"year 99", 99, 12, 31, 0, 0, 0, 0},
        {"year 10000", 10000, 1, 1, 0, 0, 0, 0},  {"hour 24", 2024, 1, 1, 24, 0, 0, 0},
        {"second 60", 2024, 1, 1, 0, 0, 60, 0},   {"millisecond 1000", 2024, 1, 1, 0, 0, 0, 1000},
    };
    for (const auto& c : cases)
    {
        DATE date = 0;
        EXPECT_FALSE(
            DateFromParts(c.year, c.month, c.day, c.hour, c.minute, c.second, c.millisecond, date))
            << c.name;
    }
}

} // namespace
