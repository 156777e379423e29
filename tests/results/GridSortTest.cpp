// The order of a grid column's texts: the kind a column sorts by, numbers
// parsed (7- and 8-digit integers, 64-bit limits, negatives, decimals,
// exponents, the infinities and NaN), dates with and without a time of
// day, fractions, offsets, BC years and the infinities, texts without
// regard to case (unicode included), NULLs (empty texts) first ascending
// and last descending, and equal keys keeping their order both ways.
#include "results/GridSort.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <vector>

namespace
{
// Copies the list in order, so index i of the vector is entry i of the list. Sorted relies on this
// when it turns the indices it gets back into texts.
std::vector<QString> Texts(const QStringList& list)
{
    return std::vector<QString>(list.begin(), list.end());
}

// Applies the order to the texts so that a case can be written as texts, not as indices.
// GridSortOrder returns zero-based indices into the column, the one to show first in front: "10",
// "9", "100", "0" ascending by number gives 3, 1, 0, 2, which reads back as 0, 9, 10, 100.
QStringList Sorted(const QStringList& texts, GridSortKind kind, bool bAscending)
{
    const std::vector<QString> column = Texts(texts);
    const std::vector<long> order = GridSortOrder(column, kind, bAscending);
    QStringList sorted;
    // The checked at() throws for an index outside the column, and a negative one becomes a huge
    // size_t and throws too.
    for (const long i : order)
        sorted << column.at(std::size_t(i));
    return sorted;
}

// Makes one string of a list, so a failed comparison shows both orders in full. The bar keeps an
// empty text visible by its place: an empty text followed by -1 becomes [|-1]. No text in the
// tables holds a bar.
QString Joined(const QStringList& texts)
{
    return QLatin1Char('[') + texts.join(QStringLiteral("|")) + QLatin1Char(']');
}
} // namespace

// A single stray character, even a space at either end, makes a text neither number nor date. No
// text here counts as both, and the empty one is neither.
TEST(GridSortText, NumbersAndDatesAreRecognisedByTheirWholeText)
{
    struct Case
    {
        const char* text;
        bool bNumber;
        bool bDate;
    };
    // The near misses mark the limits: a digit on one side of the point is enough but a lone point
    // is not, and an exponent needs digits. A day must exist in its month and year, so 29 February
    // passes in 2024 and fails in 2023. An hour may have one digit (9:05), a minute may not
    // (12:3).
    const Case cases[] = {
        {"0", true, false},
        {"-12", true, false},
        {"+7", true, false},
        {"12345678", true, false},
        {"1.5", true, false},
        {".5", true, false},
        {"5.", true, false},
        {"1e+20", true, false},
        {"2.5E-3", true, false},
        {"1e", false, false},
        {".", false, false},
        {"-", false, false},
        {" 1", false, false},
        {"1 ", false, false},
        {"1,234", false, false},
        {"12a", false, false},
        {"\u0661", false, false}, // an Arabic-Indic digit
        {"", false, false},
        {"2024-02-29", false, true},
        {"2023-02-29", false, false},
        {"2024-13-01", false, false},
        {"2024-04-31", false, false},
        {"2024/01/05", false, true},
        {"2024-01-05 13:45", false, true},
        {"2024-01-05T13:45:00", false, true},
        {"2024-01-05 13:45:00.123456", false, true},
        {"2024-01-05 13:45:00+05:30", false, true},
        {"2024-01-05 13:45:00.5-08", false, true},
        {"2024-01-05 13:61:00", false, false},
        {"0044-03-15 12:00:00.25 BC", false, true},
        {"4713-01-01 BC", false, true},
        {"0001-02-29 BC", false, true}, // 1 BC is a leap year
        {"0001-02-29", false, false},
        {"2024-01-05 XY", false, false},
        {"294276-12-31 23:59:59.999999", false, true},
        {"13:45:00", false, true},
        {"9:05", false, true},
        {"23:59:59.999999", false, true},
        {"infinity", false, true},
        {"-Infinity", false, true},
        {"2024-01-05x", false, false},
        {"12:3", false, false},
    };
    for (const Case& c : cases)
    {
        // The table holds narrow strings so that a failure can stream them; they are decoded as
        // UTF-8 here, which the Arabic-Indic digit needs.
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(IsNumberText(text), c.bNumber) << c.text;
        EXPECT_EQ(IsDateTimeText(text), c.bDate) << c.text;
    }
}

// A field flag decides without a look at the texts, so "abc" in a numeric field still gives
// Number. Without a flag, all non-empty texts must share one kind: a date beside "7" falls back to
// Text, though each is recognised alone. Empty texts are skipped, and a column with nothing else
// is Text.
TEST(GridSortText, ColumnKindFollowsTheFieldTypeElseEveryText)
{
    struct Case
    {
        const char* name;
        QStringList texts;
        bool bNumberField;
        bool bDateField;
        GridSortKind kind;
    };
    const Case cases[] = {
        {"numeric field", {"abc", "1"}, true, false, GridSortKind::Number},
        {"date field", {"abc"}, false, true, GridSortKind::Date},
        {"10, 9, 100 and 0 as text", {"10", "9", "100", "0"}, false, false, GridSortKind::Number},
        {"negative numbers as text", {"-3", "10", ""}, false, false, GridSortKind::Number},
        {"one word among numbers", {"10", "n/a", "9"}, false, false, GridSortKind::Text},
        {"dates as text",
         {"2024-01-05", "", "1999-12-31 10:00:00"},
         false,
         false,
         GridSortKind::Date},
        {"a number among dates", {"2024-01-05", "7"}, false, false, GridSortKind::Text},
        {"times as text", {"13:45:00", "9:05"}, false, false, GridSortKind::Date},
        {"words", {"b", "a"}, false, false, GridSortKind::Text},
        {"only NULLs", {"", ""}, false, false, GridSortKind::Text},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ColumnSortKind(Texts(c.texts), c.bNumberField, c.bDateField), c.kind) << c.name;
}

// Several inputs are arranged so that a simpler comparison would fail. As doubles,
// 9007199254740993 and 9007199254740992 are equal and would stay in input order, the larger first.
// By instant, 12:00+05:30 is 06:30 UTC, 10:00+00 is 10:00 and 09:00-02 is 11:00, the reverse of
// their clock times.
TEST(GridSortOrder, EachKindOrdersItsValuesBothWays)
{
    struct Case
    {
        const char* name;
        GridSortKind kind;
        // The input order matters where keys are equal, since it must survive in both directions.
        // Such keys are a date and the same date at 00:00:00, Infinity and the overflowing 1e999,
        // and texts that differ in case alone.
        QStringList texts;
        QStringList ascending;
        // Written out because it is not always the ascending list reversed: b, A, a, B descends to
        // b, B, A, a, while reversing A, a, b, B would give B, b, a, A.
        QStringList descending;
    };
    const Case cases[] = {
        {"integers of 7 and 8 digits",
         GridSortKind::Number,
         {"9999999", "10000000", "123", "", "-5", "42"},
         {"", "-5", "42", "123", "9999999", "10000000"},
         {"10000000", "9999999", "123", "42", "-5", ""}},
        {"64-bit integers compare exactly",
         GridSortKind::Number,
         {"9223372036854775807", "-9223372036854775808", "9223372036854775806", "9007199254740993",
          "9007199254740992"},
         {"-9223372036854775808", "9007199254740992", "9007199254740993", "9223372036854775806",
          "9223372036854775807"},
         {"9223372036854775807", "9223372036854775806", "9007199254740993", "9007199254740992",
          "-9223372036854775808"}},
        {"decimals, exponents, infinities and NaN",
         GridSortKind::Number,
         {"1.5", "NaN", "-0.25", "2e3", "Infinity", "1e-3", "", "-Infinity", "10", "1e999",
          "-1e999"},
         {"", "-Infinity", "-1e999", "-0.25", "1e-3", "1.5", "10", "2e3", "Infinity", "1e999",
          "NaN"},
         {"NaN", "Infinity", "1e999", "2e3", "10", "1.5", "1e-3", "-0.25", "-Infinity", "-1e999",
          ""}},
        {"words in a numeric field come after the numbers",
         GridSortKind::Number,
         {"zz", "3", "Aa", "", "-1"},
         {"", "-1", "3", "Aa", "zz"},
         {"zz", "Aa", "3", "-1", ""}},
        {"10, 9, 100 and 0",
         GridSortKind::Number,
         {"10", "9", "100", "0"},
         {"0", "9", "10", "100"},
         {"100", "10", "9", "0"}},
        {"dates with and without a time of day",
         GridSortKind::Date,
         {"2024-02-29 13:14:15.5", "2024-02-29", "", "1999-12-31 23:59:59.999999",
          "2024-02-29 13:14:15.000001", "2024-02-29 00:00:00", "infinity", "-infinity",
          "0044-03-15 12:00:00.25 BC", "0001-01-01", "10000-01-01"},
         {"", "-infinity", "0044-03-15 12:00:00.25 BC", "0001-01-01", "1999-12-31 23:59:59.999999",
          "2024-02-29", "2024-02-29 00:00:00", "2024-02-29 13:14:15.000001",
          "2024-02-29 13:14:15.5", "10000-01-01", "infinity"},
         {"infinity", "10000-01-01", "2024-02-29 13:14:15.5", "2024-02-29 13:14:15.000001",
          "2024-02-29", "2024-02-29 00:00:00", "1999-12-31 23:59:59.999999", "0001-01-01",
          "0044-03-15 12:00:00.25 BC", "-infinity", ""}},
        {"offsets order by the instant",
         GridSortKind::Date,
         {"2024-01-01 10:00:00+00", "2024-01-01 12:00:00+05:30", "2024-01-01 09:00:00-02"},
         {"2024-01-01 12:00:00+05:30", "2024-01-01 10:00:00+00", "2024-01-01 09:00:00-02"},
         {"2024-01-01 09:00:00-02", "2024-01-01 10:00:00+00", "2024-01-01 12:00:00+05:30"}},
        {"BC years run backwards",
         GridSortKind::Date,
         {"0001-01-01 BC", "4713-01-01 BC", "0001-01-01", "0001-12-31 BC"},
         {"4713-01-01 BC", "0001-01-01 BC", "0001-12-31 BC", "0001-01-01"},
         {"0001-01-01", "0001-12-31 BC", "0001-01-01 BC", "4713-01-01 BC"}},
        {"times of day",
         GridSortKind::Date,
         {"13:45:00", "9:05", "23:59:59.999999", "", "00:00:00.5"},
         {"", "00:00:00.5", "9:05", "13:45:00", "23:59:59.999999"},
         {"23:59:59.999999", "13:45:00", "9:05", "00:00:00.5", ""}},
        {"unicode texts without case",
         GridSortKind::Text,
         {"\u00c9mile", "apple", "\u00e9mile", "Zo\u00eb", "\u00c4rger", "zebra", ""},
         {"", "apple", "zebra", "Zo\u00eb", "\u00c4rger", "\u00c9mile", "\u00e9mile"},
         {"\u00c9mile", "\u00e9mile", "\u00c4rger", "Zo\u00eb", "zebra", "apple", ""}},
        {"equal keys keep their order",
         GridSortKind::Text,
         {"b", "A", "a", "B"},
         {"A", "a", "b", "B"},
         {"b", "B", "A", "a"}},
        {"texts that are numbers sort as texts when told",
         GridSortKind::Text,
         {"10", "9", "100", "-3"},
         {"-3", "10", "100", "9"},
         {"9", "100", "10", "-3"}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Joined(Sorted(c.texts, c.kind, true)), Joined(c.ascending)) << c.name;
        // Sorts the input afresh, not the ascending result, so ties are again measured against the
        // order in texts.
        EXPECT_EQ(Joined(Sorted(c.texts, c.kind, false)), Joined(c.descending)) << c.name;
    }
}
