// The value renderers and the report's text shapes against a fake source:
// the exact "Y"/"N" renderings, 16-bit values, list lines of set flags, and
// keyword lists wrapped to their widths.
#include "drvinfo/Identifiers.h"
#include "drvinfo/InfoRenderers.h"
#include "tests/drvinfo/FakeInfoSource.h"

#include <gtest/gtest.h>

namespace
{

TEST(DriverInfoRenderers, YesNoAndSupportedRenderOnlyTheExactLetters)
{
    const struct
    {
        const char* answer;
        const char* yesNo;
        const char* supported;
    } cases[] = {
        {"Y", "Yes", "Supported"},
        {"N", "No", "Not Supported"},
        {"y", "y", "y"},
        {"n", "n", "n"},
        {"", "", ""},
        {"YES", "YES", "YES"},
    };
    for (const auto& c : cases)
    {
        FakeInfoSource source;
        source.texts[SQL_INTEGRITY] = QString::fromLatin1(c.answer);
        EXPECT_EQ(GetInfoYesNo(&source, SQL_INTEGRITY), QString::fromLatin1(c.yesNo)) << c.answer;
        EXPECT_EQ(GetInfoSupported(&source, SQL_INTEGRITY), QString::fromLatin1(c.supported))
            << c.answer;
    }
}

TEST(DriverInfoRenderers, ShortValuesAreUnsignedAndZeroIsNone)
{
    const struct
    {
        std::uint16_t value;
        const char* text;
    } cases[] = {{0, "<none>"}, {1, "1"}, {32768, "32768"}, {65535, "65535"}};
    for (const auto& c : cases)
    {
        FakeInfoSource source;
        source.words[SQL_MAX_COLUMN_NAME_LEN] = c.value;
        EXPECT_EQ(GetInfoShortText(&source, SQL_MAX_COLUMN_NAME_LEN), QString::fromLatin1(c.text));
    }
}

TEST(DriverInfoRenderers, ListLinesJoinTheSetNamesOrSayNone)
{
    EXPECT_EQ(JoinSetItems({{true, "Forward Only"}, {false, "Keyset"}, {true, "Static"}}),
              QStringLiteral("Forward Only,Static"));
    EXPECT_EQ(JoinSetItems({{false, "Close"}, {false, "Delete"}}), QStringLiteral("<none>"));
}

TEST(DriverInfoRenderers, KeywordTextsSplitAtEveryComma)
{
    const struct
    {
        const char* text;
        QStringList items;
    } cases[] = {
        {"", {}},
        {"ALONE", {"ALONE"}},
        {"A,B", {"A", "B"}},
        {"A,,B", {"A", "", "B"}},
        {"A,B,", {"A", "B"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitKeywordText(QString::fromLatin1(c.text)), c.items) << c.text;
}

TEST(DriverInfoRenderers, WrappedLinesStayWithinTheirWidthNotCountingTheComma)
{
    // 10 + 1 + 10 = 21 characters: the second item fits a limit of 20 since
    // the comma does not count; the third starts a new line.
    const QStringList items = {QString(10, u'a'), QString(10, u'b'), QString(5, u'c')};
    EXPECT_EQ(WrappedKeywordLines(items, 20), QString(10, u'a') + u',' + QString(10, u'b') + u'\n' +
                                                  QString(5, u'c') + QStringLiteral("\n\n"));
    EXPECT_EQ(WrappedKeywordLines({}, 75), QStringLiteral("\n\n"));

    // The ODBC keywords at 95: every line but the last is full enough that
    // the next keyword would not fit, and the list ends with ZONE and an
    // empty line.
    const QStringList keywords = SplitKeywordText(CIdentifiers::OdbcKeywordText());
    ASSERT_EQ(keywords.size(), 235);
    EXPECT_TRUE(keywords.contains(QStringLiteral("ROWSSCHEMA")));
    const QString wrapped = WrappedKeywordLines(keywords, 95);
    EXPECT_TRUE(wrapped.endsWith(QStringLiteral(",ZONE\n\n")));
    const QStringList lines = wrapped.chopped(2).split(u'\n');
    ASSERT_GT(lines.size(), 2);
    EXPECT_EQ(lines.join(u',').split(u','), keywords) << "no keyword lost or changed";
    for (int i = 0; i + 1 < lines.size(); ++i)
    {
        EXPECT_LE(lines[i].size(), 95 + lines[i].count(u',')) << lines[i].toStdString();
        const QString next = lines[i + 1].section(u',', 0, 0);
        EXPECT_GT(lines[i].size() + next.size(), 95) << "line " << i << " could hold the next";
    }
}

} // namespace
