// The stored Help > Resources list: which lines become links, in which
// order and under which command ids, the limit of 2048 links, and the
// stored bytes written and read back.
#include "common/ResourceList.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace
{
// The links as "id name=address" texts, in id order.
QStringList Describe(const std::map<int, CNameValueItem>& items)
{
    QStringList out;
    for (const auto& [nID, item] : items)
        out << QStringLiteral("%1 %2=%3").arg(nID).arg(item.m_strName, item.m_strValue);
    return out;
}
} // namespace

TEST(ResourceList, KeepsOnlyWholeNamedLinesSortedOnceEach)
{
    struct Case
    {
        QByteArray stored;
        QStringList expected;
    } cases[] = {
        {"b|https://b\na|https://a\n", {"47000 a=https://a", "47001 b=https://b"}},
        // No "|", an empty name, an empty address: dropped.
        {"no bar\n|https://x\nname|\n  |  \nok|mailto:o@example.invalid\n",
         {"47000 ok=mailto:o@example.invalid"}},
        // Equal lines give one link; blanks around a line, the name and the
        // address go (after the lines were ordered: " " sorts before "|").
        {"x|https://x\n  x|https://x  \n x | https://y \n",
         {"47000 x=https://y", "47001 x=https://x"}},
        // The first "|" ends the name; the address may hold more.
        {"n|https://e/a|b\n", {"47000 n=https://e/a|b"}},
        // A last line without its line end is not read.
        {"a|https://a\nb|https://b", {"47000 a=https://a"}},
        // A NUL ends the text.
        {QByteArray("a|https://a\n") + QByteArray(1, '\0') + "b|https://b\n",
         {"47000 a=https://a"}},
        // Byte order: capitals before small letters, and UTF-8 text after
        // ASCII.
        {"\xc3\xa9t\xc3\xa9|https://e\nZeta|https://z\nalpha|https://a\n",
         {"47000 Zeta=https://z", "47001 alpha=https://a",
          QStringLiteral("47002 \u00e9t\u00e9=https://e")}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Describe(ParseResourceList(c.stored, 47000)), c.expected)
            << c.stored.toStdString();
}

TEST(ResourceList, TakesAtMost2048LinksInSortedOrder)
{
    QByteArray stored;
    for (int i = 2999; i >= 0; --i)
        stored += QStringLiteral("link %1|https://example.invalid/%1\n")
                      .arg(i, 4, 10, QLatin1Char('0'))
                      .toUtf8();
    const auto items = ParseResourceList(stored, 47000);
    ASSERT_EQ(items.size(), 2048u);
    EXPECT_EQ(items.begin()->first, 47000);
    EXPECT_EQ(items.rbegin()->first, 49047);
    EXPECT_EQ(items.at(47000).m_strName, QStringLiteral("link 0000"));
    EXPECT_EQ(items.at(49047).m_strName, QStringLiteral("link 2047"));
    EXPECT_EQ(items.at(49047).m_strValue, QStringLiteral("https://example.invalid/2047"));
}

TEST(ResourceList, StoredBytesRoundTrip)
{
    const std::vector<std::pair<QString, QString>> rows = {
        {QStringLiteral("Zeta"), QStringLiteral("https://z.example.invalid/")},
        {QStringLiteral("\u00c9t\u00e9 docs"), QStringLiteral("https://e.example.invalid/?a=1|2")},
        {QStringLiteral("alpha"), QStringLiteral("file:///usr/share/doc/a.html")},
    };
    const QByteArray stored = FormatResourceList(rows);
    EXPECT_EQ(stored, QByteArray("Zeta|https://z.example.invalid/\n"
                                 "\xc3\x89t\xc3\xa9 docs|https://e.example.invalid/?a=1|2\n"
                                 "alpha|file:///usr/share/doc/a.html\n"));
    EXPECT_FALSE(stored.contains('\0'));
    EXPECT_EQ(
        Describe(ParseResourceList(stored, 47000)),
        (QStringList{"47000 Zeta=https://z.example.invalid/",
                     "47001 alpha=file:///usr/share/doc/a.html",
                     QStringLiteral("47002 \u00c9t\u00e9 docs=https://e.example.invalid/?a=1|2")}));
    EXPECT_TRUE(FormatResourceList({}).isEmpty());
}

TEST(ResourceList, DefaultListHoldsTheFourNamedLinks)
{
    const QByteArray text = GetDefaultResourceText();
    EXPECT_TRUE(text.startsWith("SQL in 10 Minutes|https://"));
    EXPECT_TRUE(text.endsWith('\n'));
    const auto items = ParseResourceList(text, 47000);
    QStringList names;
    for (const auto& [nID, item] : items)
    {
        names << item.m_strName;
        EXPECT_TRUE(item.m_strValue.startsWith(QStringLiteral("https://")));
    }
    EXPECT_EQ(names, (QStringList{"Microsoft ODBC Driver for SQL Server", "ODBC Scalar Functions",
                                  "Oracle Data Access Components (ODAC)", "SQL in 10 Minutes"}));
    EXPECT_TRUE(text.contains("Oracle Data Access Components (ODAC) |"));
}
