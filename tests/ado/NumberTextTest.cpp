// Numbers whose text is taken from the driver's text instead of being made
// again from the value: PostgreSQL's doubles, which psqlODBC hands over as
// the server's text, and SQLite's integers and plain reals. Held in three
// ways: the rule that keeps a text (a table of spellings, each kept text
// equal to the text the value itself gives, the rest made again); the same
// rule over arbitrary doubles as both databases write them; and values at
// the edges (negative zero, subnormal, 1e21, 0.1 + 0.2, a decimal exactly
// halfway between two doubles, NaN and the infinities, integers at their
// ends, a numeric of 1,000 digits) fetched from PostgreSQL and compared
// with psql --csv.
#include "tests/ado/ConnectionTestSupport.h"

#include "platform/ado/ValueText.h"
#include "platform/ado/detail/FetchTypes.h"
#include "tests/support/ClientCsv.h"

#include <sqlite3.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>

namespace
{

using ADODB::detail::IsRealValueText;
using ADODB::detail::StoredNumberValueTextLength;
using testsupport::CsvRow;

class NumberTextTest : public ::testing::Test
{
protected:
    ADODB::ThreadScope m_scope;
};

// The text the value of a PostgreSQL double's text shows, made from the
// double it reads as.
std::string DoubleValueText(const std::string& text)
{
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    EXPECT_TRUE(error == std::errc() && end == text.data() + text.size()) << text;
    return ADODB::ValueToText(_variant_t(value)).toStdString();
}

TEST_F(NumberTextTest, ADoublesTextIsKeptExactlyWhenItIsTheTextItsValueShows)
{
    const struct
    {
        const char* text;
        bool kept;
    } cases[] = {
        {"0", true},
        {"-0", true},
        {"NaN", true},
        {"Infinity", true},
        {"-Infinity", true},
        {"1", true},
        {"-1.5", true},
        {"0.1", true},
        {"0.0001", true}, // plain down to an exponent of -4
        {"1e-05", true},  // exponent form below it
        {"1.5e-07", true},
        {"100", true},             // whole digits, no point
        {"123456789012345", true}, // 15 digits below 1e15
        {"1.23456789012345e+15", true},
        {"1e+300", false}, // whole digits far left of the point: made again
        {"1e+21", false},
        {"3.60287970189641e+16", false}, // halfway between two doubles: written longer
        {"0.30000000000000004", false},  // 17 digits: made again
        {"1234567890123456", false},     // 16 digits
        {"1e-310", false},               // subnormal
        {"1e-307", true},                // the normal range's last exponent kept
        {"1e-308", false},
        {"9.99999999999999e+307", false}, // whole digits left of the point: made again
        {"1.7976931348623157e+308", false},
        {"1.50", false}, // not the value's own spelling: made again
        {"1.0", false},
        {"01", false},
        {"+1", false},
        {"1E+20", false},
        {"1e+5", false},
        {"1e+05", false}, // plain below 1e15
        {"1e+015", false},
        {"1000000000000000", false}, // 1e15 is written "1e+15"
        {"0.00001", false},          // written "1e-05"
        {".5", false},
        {"-", false},
        {"", false},
        {"nan", false},
        {"inf", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(IsRealValueText(c.text), c.kept);
        if (c.kept)
        {
            EXPECT_EQ(DoubleValueText(c.text), c.text);
        }
    }
    // The cases made again really differ from the value's text, so keeping
    // them would show something else.
    for (const char* text :
         {"3.60287970189641e+16", "1e+05", "1.50", "1000000000000000", "0.00001", "1E+20"})
        EXPECT_NE(DoubleValueText(text), text) << text;
}

TEST_F(NumberTextTest, OnlyPsqlodbcWithUtf8TextAndAPointForDecimalsHandsNumbersAsText)
{
    // psqlODBC writes the C library's decimal point into a number's text
    // ("0,5" under a German LC_NUMERIC): such text is not the server's.
    const struct
    {
        const char* driver;
        bool narrowTextIsUtf8;
        const char* decimalPoint;
        bool asText;
    } cases[] = {
        {"/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so", true, ".", true},
        {"psqlodbcw.so", true, ".", true},
        {"psqlodbcw.so", true, ",", false},
        {"psqlodbcw.so", true, "", false},
        {"psqlodbcw.so", true, nullptr, false},
        {"psqlodbcw.so", false, ".", false},
        {"libsqlite3odbc.so", true, ".", false},
        {"libmyodbc8w.so", true, ".", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.driver) + " " + (c.decimalPoint ? c.decimalPoint : "(none)"));
        EXPECT_EQ(ADODB::detail::HandsNumbersAsText(QString::fromUtf8(c.driver), c.narrowTextIsUtf8,
                                                    c.decimalPoint),
                  c.asText);
    }
}

TEST_F(NumberTextTest, OverArbitraryDoublesAKeptTextIsAlwaysTheValuesOwn)
{
    // Each double as PostgreSQL writes it (the shortest text) and with 15
    // and 17 digits (as older servers and extra_float_digits wrote it).
    std::mt19937_64 random(20261215);
    int kept = 0;
    int shortTexts = 0;
    for (int i = 0; i < 20000; ++i)
    {
        const std::uint64_t pattern = random();
        double value;
        std::memcpy(&value, &pattern, sizeof value);
        if (i % 2)
            value = static_cast<double>(static_cast<std::int64_t>(pattern >> 20)) /
                    static_cast<double>(1 << (i % 30));
        const std::string shortest = ADODB::ValueToText(_variant_t(value)).toStdString();
        char g15[40];
        char g17[40];
        std::snprintf(g15, sizeof g15, "%.15g", value);
        std::snprintf(g17, sizeof g17, "%.17g", value);
        for (const std::string& text : {shortest, std::string(g15), std::string(g17)})
        {
            if (!IsRealValueText(text))
                continue;
            ++kept;
            ASSERT_EQ(DoubleValueText(text), text);
        }
        shortTexts += shortest.size() <= 16 ? 1 : 0;
    }
    // Enough of them were kept to have tested the rule.
    EXPECT_GT(kept, shortTexts / 2);
}

// The text ValueText shows for a stored SQLite value in a column of the
// given type, made from its VARIANT.
std::string StoredValueText(ADODB::DataTypeEnum type, const QByteArray& text)
{
    return ADODB::ValueToText(
               ADODB::detail::StoredValue(type, ADODB::detail::ReadStoredText(text), text))
        .toStdString();
}

TEST_F(NumberTextTest, AStoredNumbersTextIsKeptOnlyWhereItsValueShowsIt)
{
    // Reals as SQLite writes them ("%!.15g") from arbitrary doubles,
    // integers, and texts of other shapes.
    std::vector<QByteArray> texts = {"0",
                                     "-0",
                                     "007",
                                     "12",
                                     "-9223372036854775808",
                                     "9223372036854775808",
                                     "0.0",
                                     "-0.0",
                                     "100.0",
                                     "1.5",
                                     "0.0001",
                                     "0.00001",
                                     "1.50",
                                     "1.0e+20",
                                     "1.5e-07",
                                     "Inf",
                                     "-Inf",
                                     "1.",
                                     ".5",
                                     "1e5",
                                     "abc",
                                     "",
                                     "123456789012345.0",
                                     "1234567890123456.0",
                                     "0.001",
                                     "1.25x",
                                     "-",
                                     "X'00FF'",
                                     "123456789012.25",
                                     "0.000123456789012345"};
    std::mt19937_64 random(20261216);
    for (int i = 0; i < 5000; ++i)
    {
        const std::uint64_t pattern = random();
        double value;
        std::memcpy(&value, &pattern, sizeof value);
        if (i % 2)
            value = static_cast<double>(static_cast<std::int64_t>(pattern >> 24)) /
                    static_cast<double>(1 << (i % 24));
        char* printed = sqlite3_mprintf("%!.15g", value);
        texts.emplace_back(printed);
        sqlite3_free(printed);
        texts.push_back(QByteArray::number(static_cast<qlonglong>(pattern >> (i % 64))));
    }
    int plainReals = 0;
    for (const QByteArray& text : texts)
    {
        SCOPED_TRACE(text.toStdString());
        const qsizetype length = StoredNumberValueTextLength(text);
        if (length < 0)
            continue;
        plainReals += text.contains('.') ? 1 : 0;
        for (const ADODB::DataTypeEnum type :
             {ADODB::adDouble, ADODB::adInteger, ADODB::adBigInt, ADODB::adVarWChar})
            ASSERT_EQ(text.first(length).toStdString(), StoredValueText(type, text));
    }
    EXPECT_GT(plainReals, 1000);
    // Spellings SQLite never writes for a real are left to the VARIANT.
    for (const char* text : {"1.50", "1.", ".5", "0.00001", "1234567890123456.0", "1.0e+20"})
        EXPECT_EQ(StoredNumberValueTextLength(text), -1) << text;
    EXPECT_EQ(StoredNumberValueTextLength("100.0"), 3);
    EXPECT_EQ(StoredNumberValueTextLength("-0.0"), 2);
}

TEST_F(NumberTextTest, PostgreSqlNumbersAtTheirEdgesShowAsPsqlShowsThem)
{
    OV_REQUIRE_PG_CLUSTER();
    const ADODB::ConnectionPtr connection = adotest::Open(adotest::PgConnectionString());
    ASSERT_TRUE(connection);
    // A numeric of 1,000 digits: 600 before the point, 400 after it.
    const QString longNumeric =
        QStringLiteral("9").repeated(600) + u'.' + QStringLiteral("1234567890").repeated(40);
    testsupport::RunPsqlScript(
        QStringLiteral("DROP TABLE IF EXISTS edge_numbers;\n"
                       "CREATE TABLE edge_numbers(k integer, d float8, s smallint, i integer, "
                       "b bigint, n numeric);\n"
                       "INSERT INTO edge_numbers VALUES"
                       "(1, '-0', -32768, -2147483648, -9223372036854775808, '-0.0'),"
                       "(2, '1e-310', 32767, 2147483647, 9223372036854775807, '%1'),"
                       "(3, '1e21', 0, 0, 0, '-%1'),"
                       "(4, 0.1::float8 + 0.2::float8, -1, -1, -1, 'NaN'),"
                       "(5, 'NaN', 1, 1, 1, '1e-20'),"
                       "(6, 'Infinity', NULL, NULL, NULL, NULL),"
                       "(7, '-Infinity', 10, 100, 1000, '0'),"
                       "(8, '3.60287970189641e+16', 2, 2, 2, '2'),"
                       "(9, '1e15', 3, 3, 3, '3'),"
                       "(10, '123456789012345', 4, 4, 4, '4'),"
                       "(11, '2.2250738585072014e-308', 5, 5, 5, '5'),"
                       "(12, '1.7976931348623157e308', 6, 6, 6, '6');\n")
            .arg(longNumeric));
    const QString query = QStringLiteral("SELECT k, d, s, i, b, n FROM edge_numbers ORDER BY k");
    const std::vector<CsvRow> client = testsupport::PsqlCsv(query);
    ASSERT_EQ(client.size(), 13u);
    const VARTYPE types[] = {VT_I4, VT_R8, VT_I2, VT_I4, VT_I8};
    auto recordset = std::make_shared<ADODB::Recordset>();
    recordset->Open(query, connection);
    std::size_t r = 1;
    for (; !recordset->EndOfFile(); recordset->MoveNext(), ++r)
    {
        ASSERT_LT(r, client.size());
        for (long c = 0; c < 6; ++c)
        {
            const std::optional<QString>& expected = client[r].at(static_cast<std::size_t>(c));
            SCOPED_TRACE(QStringLiteral("row %1 column %2: %3")
                             .arg(r)
                             .arg(c)
                             .arg(expected.value_or(QStringLiteral("NULL")).left(40))
                             .toStdString());
            const ADODB::FieldPtr field = recordset->Fields()->Item(c);
            EXPECT_EQ(field->ValueText(), expected.value_or(QString()));
            const _variant_t value = field->Value();
            EXPECT_EQ(ADODB::ValueToText(value), expected.value_or(QString()));
            if (c < 5)
            {
                EXPECT_EQ(value.vt, expected ? types[c] : VARTYPE{VT_NULL});
            }
            if (c == 1 && expected)
            {
                // The double is the one the server's text names.
                const QByteArray text = expected->toLatin1();
                double named = 0;
                std::from_chars(text.data(), text.data() + text.size(), named);
                if (!std::isnan(named))
                {
                    EXPECT_EQ(std::memcmp(&named, &value.dblVal, sizeof named), 0);
                }
            }
        }
    }
    EXPECT_EQ(r, client.size());
    EXPECT_EQ(client[2].at(5).value_or(QString()).size(), 1001);
}

} // namespace
