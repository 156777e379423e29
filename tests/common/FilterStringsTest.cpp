// The filter strings of the file lists: cutting a text at ';', matching any
// one of them with or without case and as whole words only, and the size
// text of a file.
#include "common/FilterStrings.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace
{
std::set<QString> Set(const QStringList& items)
{
    return std::set<QString>(items.begin(), items.end());
}
} // namespace

TEST(FilterStringsTest, TextIsCutAtEverySemicolonKeepingBlanksAndDroppingEmptyPieces)
{
    const struct
    {
        const char* text;
        QStringList expected;
    } cases[] = {
        {"sales", {"sales"}},
        {"a;b", {"a", "b"}},
        {"a; b", {"a", " b"}},
        {";", {}},
        {";;a;;", {"a"}},
        {"a;a;A", {"a", "A"}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseFilterStrings(QString::fromUtf8(c.text)), Set(c.expected)) << c.text;
}

TEST(FilterStringsTest, AnyStringMatchesUnderCaseAndWholeWordRules)
{
    const struct
    {
        const char* text;
        QStringList filters;
        bool bMatchCase;
        bool bWholeWord;
        bool bMatch;
    } cases[] = {
        // No filter string lets everything through, even an empty text.
        {"anything", {}, false, false, true},
        {"", {}, true, true, true},
        // An empty text holds nothing to find.
        {"", {"x"}, false, false, false},
        {"", {" "}, false, false, false},
        // Case.
        {"/q/Sales.sql", {"sales"}, false, false, true},
        {"/q/Sales.sql", {"sales"}, true, false, false},
        {"/q/Sales.sql", {"Sales"}, true, false, true},
        {"DSN=pg", {"nothing", "dsn"}, false, false, true},
        {"DSN=pg", {"nothing", "else"}, false, false, false},
        // Whole words: '_' separates words, a letter does not.
        {"order_items", {"order"}, false, true, true},
        {"orders", {"order"}, false, true, false},
        {"orders", {"order"}, false, false, true},
        // The first occurrence inside a word does not hide a later whole one.
        {"reorder order", {"order"}, false, true, true},
        {"reorder orders", {"order"}, false, true, false},
        {"SALES sales", {"sales"}, true, true, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MatchAnyFilterString(QString::fromUtf8(c.text), Set(c.filters), c.bMatchCase,
                                       c.bWholeWord),
                  c.bMatch)
            << c.text << " / " << c.filters.join(';').toStdString() << " case " << c.bMatchCase
            << " word " << c.bWholeWord;
}

TEST(FilterStringsTest, SizeTextChangesUnitAtFourAndSevenDigits)
{
    const struct
    {
        qint64 size;
        const char* text;
    } cases[] = {
        {0, "0 bytes"},        {999, "999 bytes"},   {1000, "0.98 KB"},        {1536, "1.50 KB"},
        {999999, "976.56 KB"}, {1000000, "0.95 MB"}, {268435455, "256.00 MB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatFileSizeText(c.size), QString::fromLatin1(c.text)) << c.size;
}
