// The object filter's stored form (format and read back, the older form
// without the marker, defaults), the splitting of its text, its keys, and
// which names pass it.
#include "explorer/ObjectFilter.h"
#include "explorer/SchemaNodeKind.h"

#include <gtest/gtest.h>

namespace
{
// Checks the explorer's object filters from their stored string to the verdict on a single name. A
// filter is formatted into a string and read back whole; parsing that string yields the form that
// the name and schema check takes, while the splitter and the matcher are also tried alone with
// hand-made input. The cases are mostly tables of input and expected result, so a new rule usually
// means a new row. The tests share just the marker constant and can run in any order.
const QString kMarker = QLatin1String(kObjectFilterMarker);

// Runs 36 combinations: three operators, two flags and three texts. The last text holds an
// underscore and semicolons, which must come back as text and not be taken for separators of the
// prefix.
TEST(ObjectFilterTest, StoredFormRoundTripsEveryOperatorAndFlag)
{
    for (int nOperator = 0; nOperator <= 2; ++nOperator)
        for (const bool bCase : {false, true})
            for (const bool bWord : {false, true})
                for (const QString& text :
                     {QString(), QStringLiteral("ORD; cust"), QStringLiteral("a_b;Ünï 表;x")})
                {
                    const ObjectFilterString filter{nOperator, bCase, bWord, text};
                    const QString stored = FormatObjectFilterString(filter);
                    // The expected string is built by hand, so a matching mistake in writer and
                    // reader cannot hide. Operator 2 with match case on and whole word off gives
                    // 2_1_0, then the marker, then the text unchanged.
                    EXPECT_EQ(
                        stored,
                        QStringLiteral("%1_%2_%3").arg(nOperator).arg(int(bCase)).arg(int(bWord)) +
                            kMarker + text);
                    EXPECT_EQ(ReadObjectFilterString(stored), filter) << stored.toStdString();
                    EXPECT_EQ(ObjectFilterText(stored), text);
                }
    // Contains, match case off, whole word on, no text.
    EXPECT_EQ(FormatObjectFilterString({1, false, true, QString()}),
              QStringLiteral("1_0_1") + kMarker);
}

// Reading never fails: each part that is absent or unusable gets a value. An operator digit above
// 2 reads as 1, while the letter x reads as 0, and in both cases the flags and text after it are
// still taken.
TEST(ObjectFilterTest, ReadingTakesDefaultsOlderFormsAndBadOperators)
{
    struct Case
    {
        QString stored;
        ObjectFilterString expected;
    };
    // Without the marker, what follows the first separator is text, so 9_abc keeps abc though its
    // operator is replaced. With nothing before the marker, the operator is 1 and both flags are
    // off.
    const Case cases[] = {
        {QString(), {1, false, false, QString()}},
        // Without the marker: the operator, a separator, the text; no flags.
        {QStringLiteral("0_abc;def"), {0, false, false, QStringLiteral("abc;def")}},
        {QStringLiteral("2_x"), {2, false, false, QStringLiteral("x")}},
        // Out-of-range or non-digit operators read as Contains.
        {QStringLiteral("7_1_1") + kMarker + QStringLiteral("t"),
         {1, true, true, QStringLiteral("t")}},
        {QStringLiteral("x_1_0") + kMarker + QStringLiteral("t"),
         {0, true, false, QStringLiteral("t")}},
        {QStringLiteral("9_abc"), {1, false, false, QStringLiteral("abc")}},
        // Short prefixes give only the parts they hold.
        {QStringLiteral("2") + kMarker + QStringLiteral("t"),
         {2, false, false, QStringLiteral("t")}},
        {QStringLiteral("0_1") + kMarker, {0, true, false, QString()}},
        {kMarker + QStringLiteral("t"), {1, false, false, QStringLiteral("t")}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadObjectFilterString(c.stored), c.expected) << c.stored.toStdString();
}

TEST(ObjectFilterTest, SplittingDropsLeadingSpaceEmptyAndRepeatedEntries)
{
    std::set<QString> entries;
    // Trailing space is kept, so "ord " stays distinct from "ord". The set drops the second "ord "
    // but compares by case, which is why ORD remains as an entry of its own.
    SplitFilterList(QStringLiteral(" ord ;;\t cust; ord ;;   ;ORD"), entries);
    EXPECT_EQ(entries, (std::set<QString>{QStringLiteral("ord "), QStringLiteral("cust"),
                                          QStringLiteral("ORD")}));
    // Emptied first, so that entries left from the call above cannot be mistaken for something
    // split from an empty text.
    entries.clear();
    SplitFilterList(QString(), entries);
    EXPECT_TRUE(entries.empty());
}

// Operators are 0 for equals, 1 for contains and 2 for does not contain. With entries present, 2
// gives the opposite of 1 under the same flags: ORDERS with whole word on fails 1 and passes 2.
TEST(ObjectFilterTest, MatchingTable)
{
    struct Case
    {
        const char* text;
        int nOperator;
        bool bCase;
        bool bWord;
        std::set<QString> entries;
        bool bPasses;
    };
    const std::set<QString> order = {QStringLiteral("ORDER")};
    const Case cases[] = {
        // No entries: everything passes, an empty text too.
        {"anything", 2, false, false, {}, true},
        {"", 0, false, false, {}, true},
        // An empty text equals and contains no entry: it passes only Does not contain.
        {"", 0, false, false, order, false},
        {"", 1, false, false, order, false},
        {"", 2, false, false, order, true},
        {"", 2, true, true, order, true},
        // Equals: whole text, case folded unless asked; whole word plays no part.
        {"order", 0, false, false, order, true},
        {"order", 0, true, false, order, false},
        {"ORDER", 0, true, true, order, true},
        {"ORDERS", 0, false, false, order, false},
        // Contains.
        {"big_orders", 1, false, false, order, true},
        {"big_orders", 1, true, false, order, false},
        {"ORDER_ITEMS", 1, false, true, order, true},
        {"ORDER.ITEMS", 1, false, true, order, true},
        {"x$ORDER", 1, false, true, order, true},
        {"ORDERS", 1, false, true, order, false},
        {"REORDER", 1, false, true, order, false},
        {"ORDER", 1, false, true, order, true},
        {"my order", 1, false, true, order, true},
        // Only the first occurrence counts with whole word on.
        {"ORDERS ORDER", 1, false, true, order, false},
        // Any one entry is enough.
        {"customer", 1, false, false, {QStringLiteral("zzz"), QStringLiteral("cust")}, true},
        // Does not contain.
        {"customer", 2, false, false, {QStringLiteral("zzz"), QStringLiteral("CUST")}, false},
        {"customer", 2, true, false, {QStringLiteral("CUST")}, true},
        {"ORDERS", 2, false, true, order, true},
        {"ORDER_X", 2, false, true, order, false},
        // Unknown operators let nothing through.
        {"ORDER", 3, false, false, order, false},
    };
    // The message carries the operator and flags because the same text, such as ORDER, stands in
    // several rows.
    for (const Case& c : cases)
        EXPECT_EQ(MatchesObjectFilter(QString::fromUtf8(c.text), c.nOperator, c.bCase, c.bWord,
                                      c.entries),
                  c.bPasses)
            << c.text << " op " << c.nOperator << " case " << c.bCase << " word " << c.bWord;
}

TEST(ObjectFilterTest, NameAndSchemaMustBothPass)
{
    const ParsedObjectFilter name =
        ParseObjectFilterString(QStringLiteral("1_0_0") + kMarker + QStringLiteral("ord"));
    // The space after the semicolon must be dropped in parsing, or the entry would be " hr" and
    // the schema HR below would not equal it.
    const ParsedObjectFilter schema =
        ParseObjectFilterString(QStringLiteral("0_0_0") + kMarker + QStringLiteral("sales; hr"));
    EXPECT_TRUE(MatchesNameAndSchema(QStringLiteral("orders"), QStringLiteral("HR"), name, schema));
    EXPECT_FALSE(
        MatchesNameAndSchema(QStringLiteral("people"), QStringLiteral("hr"), name, schema));
    EXPECT_FALSE(
        MatchesNameAndSchema(QStringLiteral("orders"), QStringLiteral("dbo"), name, schema));
    // An empty schema equals no entry, so an object without a schema is held back once a schema
    // filter is set; with the default filter below it passes.
    EXPECT_FALSE(MatchesNameAndSchema(QStringLiteral("orders"), QString(), name, schema));
    EXPECT_TRUE(
        MatchesNameAndSchema(QStringLiteral("orders"), QString(), name, ParsedObjectFilter{}));
}

// Each character of the caption outside plain letters becomes one underscore, without merging
// neighbours: the space and bracket after main give two, and the four characters after Src give
// four.
TEST(ObjectFilterTest, KeysNameTheBaseFolderAndTheCaptionInSafeCharacters)
{
    struct Case
    {
        int nKind;
        const char* prefix;
    };
    // Sorted variants share the prefix of their base folder, so changing the sort order keeps the
    // same filter. A kind that is no folder gets no prefix, and its keys start at Name_ or
    // Schema_.
    const Case cases[] = {
        {kindTablesFolder, "Tables_"},
        {kindTablesFolderSortedDesc, "Tables_"},
        {kindViewsFolderSortedAsc, "Views_"},
        {kindProceduresFolder, "Procs_"},
        {kindSystemTablesFolderSortedAsc, "SystemTables_"},
        {kindSynonymsFolderSortedDesc, "AliasesSynonyms_"},
        {kindTempTablesFolder, "TempTables_"},
        {kindTable, ""},
    };
    for (const Case& c : cases)
    {
        QString nameKey;
        QString schemaKey;
        GetObjectFilterKeys(c.nKind, QStringLiteral("main (Src; ü)"), nameKey, schemaKey);
        EXPECT_EQ(nameKey, QLatin1String(c.prefix) + QStringLiteral("Name_main__Src____"));
        EXPECT_EQ(schemaKey, QLatin1String(c.prefix) + QStringLiteral("Schema_main__Src____"));
    }
}
} // namespace
