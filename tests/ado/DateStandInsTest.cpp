// The texts psqlODBC writes in place of dates it cannot write, and what
// the program shows for each given the number the driver reads from the
// server's own text: never a date the value is not.
#include "platform/ado/detail/DateStandIns.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{

using ADODB::detail::DateStandInText;
using ADODB::detail::IsDateStandIn;

constexpr double kInfinity = std::numeric_limits<double>::infinity();

TEST(DateStandInsTest, OnlyTheDriversStandInsAreReadAgain)
{
    const struct
    {
        ADODB::DataTypeEnum type;
        const char* text;
        bool standIn;
    } cases[] = {
        {ADODB::adDBDate, "0000-00-00", true},
        {ADODB::adDBDate, "1000-00-00", true},
        {ADODB::adDBDate, "5874-00-00", true},
        {ADODB::adDBDate, "2024-02-29", false},
        {ADODB::adDBDate, "9999-12-31", false},
        {ADODB::adDBDate, "0000-00-00 00:00:00", false},
        {ADODB::adDBDate, "x000-00-00", false},
        {ADODB::adDBTimeStamp, "0000-00-00 00:00:00", true},
        {ADODB::adDBTimeStamp, "9999-12-31 23:59:59", true},
        {ADODB::adDBTimeStamp, "9999-01-01 00:00:00 BC", true},
        {ADODB::adDBTimeStamp, "9999-12-31 23:59:59.5", false},
        {ADODB::adDBTimeStamp, "4713-01-01 00:00:00 BC", false},
        {ADODB::adDBTimeStamp, "0000-00-00", false},
        {ADODB::adDBTime, "00:00:00", false},
        {ADODB::adDBTime, "0000-00-00", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsDateStandIn(c.type, QString::fromUtf8(c.text)), c.standIn) << c.text;
}

TEST(DateStandInsTest, StandInsShowTheServersValueOrWhatIsKnownOfIt)
{
    const struct
    {
        ADODB::DataTypeEnum type;
        const char* text;
        std::optional<double> number;
        const char* shown;
    } cases[] = {
        {ADODB::adDBDate, "0000-00-00", kInfinity, "infinity"},
        {ADODB::adDBDate, "0000-00-00", -kInfinity, "-infinity"},
        {ADODB::adDBDate, "1000-00-00", 10000.0, R"(10000-??-??)"},
        {ADODB::adDBDate, "5874-00-00", 5874897.0, R"(5874897-??-??)"},
        // The year must agree with the four digits the driver kept.
        {ADODB::adDBDate, "1000-00-00", 20000.0, R"(????-??-??)"},
        {ADODB::adDBDate, "0000-00-00", 0.0, R"(????-??-??)"},
        // A DateStyle other than ISO: the driver's number is no year.
        {ADODB::adDBDate, "0029-00-00", 29.02, R"(????-??-??)"},
        {ADODB::adDBDate, "0000-00-00", std::nullopt, R"(????-??-??)"},
        {ADODB::adDBTimeStamp, "9999-12-31 23:59:59", kInfinity, "infinity"},
        {ADODB::adDBTimeStamp, "9999-12-31 23:59:59", 9999.0, "9999-12-31 23:59:59"},
        {ADODB::adDBTimeStamp, "9999-12-31 23:59:59", std::nullopt, R"(????-??-?? ??:??:??)"},
        {ADODB::adDBTimeStamp, "9999-01-01 00:00:00 BC", -kInfinity, "-infinity"},
        {ADODB::adDBTimeStamp, "0000-00-00 00:00:00", 10000.0, R"(10000-??-?? ??:??:??)"},
        {ADODB::adDBTimeStamp, "0000-00-00 00:00:00", 294276.0, R"(294276-??-?? ??:??:??)"},
        {ADODB::adDBTimeStamp, "0000-00-00 00:00:00", 0.0, R"(????-??-?? ??:??:??)"},
        {ADODB::adDBTimeStamp, "0000-00-00 00:00:00", 10000.5, R"(????-??-?? ??:??:??)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DateStandInText(c.type, QString::fromUtf8(c.text), c.number).toStdString(),
                  c.shown)
            << c.text;
}

} // namespace
