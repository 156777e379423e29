// Quoted identifiers: with every quote style, a name holding the closing
// quote stays one identifier, and no name is cut or trimmed; a MySQL name
// loses only a leading part naming its own database.
#include "common/Identifiers.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

namespace
{

// Reads a quoted identifier back as an SQL parser would: the closing quote
// ends it unless it is doubled. Empty when the text is not one identifier.
QString Unquote(const QString& quoted, const QString& open, const QString& close)
{
    if (!quoted.startsWith(open))
        return {};
    QString name;
    qsizetype pos = open.size();
    while (pos < quoted.size())
    {
        // A doubled closing quote stands for one character of the name: the first is skipped here
        // and the second is added below. So "a""b" reads back as a"b.
        if (quoted.mid(pos, close.size()) == close)
        {
            // A single closing quote must be the last thing in the text. If more follows, a parser
            // would see the identifier end early, and the result is empty.
            if (quoted.mid(pos + close.size(), close.size()) != close)
                return pos + close.size() == quoted.size() ? name : QString();
            pos += close.size();
        }
        name += quoted.at(pos++);
    }
    // The text ran out before a closing quote was found.
    return {};
}

struct Quotes
{
    const char* open;
    const char* close;
};

const Quotes kQuoteStyles[] = {{"\"", "\""}, {"[", "]"}, {"`", "`"}};

// Several names hold the closing quote of one style, two consist of nothing but quotes, and one
// has blanks at both ends that must survive. Each is tried with each style, since a quote that
// matters in one is plain text in another.
const char* const kNames[] = {
    "Orders", "Orders [view]", "a\"b",       "a]b", "a`b",
    "]]",     "\"\"",          "  padded  ", "x.y", "Überweisung",
};

TEST(IdentifiersTest, QuotedNamesReadBackWhole)
{
    for (const Quotes& q : kQuoteStyles)
    {
        const QString open = QString::fromUtf8(q.open);
        const QString close = QString::fromUtf8(q.close);
        for (const char* n : kNames)
        {
            const QString name = QString::fromUtf8(n);
            const QString quoted = QuoteIdentifier(open, name, close);
            EXPECT_EQ(Unquote(quoted, open, close), name)
                << q.open << " " << n << " -> " << quoted.toStdString();
        }
    }
}

TEST(IdentifiersTest, QuoteIdentifierDoublesOnlyTheClosingQuote)
{
    const struct
    {
        const char* open;
        const char* name;
        const char* close;
        const char* expected;
    } cases[] = {
        {"\"", "a\"b", "\"", "\"a\"\"b\""},
        {"[", "a]b", "]", "[a]]b]"},
        {"[", "a[b", "]", "[a[b]"},
        {"`", "a`b", "`", "`a``b`"},
        {"[", "Orders [view]", "]", "[Orders [view]]]"},
        {"", "Orders [view]", "", "Orders [view]"},
        {"\"", "", "\"", "\"\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QuoteIdentifier(QString::fromUtf8(c.open), QString::fromUtf8(c.name),
                                  QString::fromUtf8(c.close))
                      .toStdString(),
                  c.expected)
            << c.name;
}

TEST(IdentifiersTest, QualifiedNamesQuoteEveryPart)
{
    const struct
    {
        const char* open;
        const char* schema;
        const char* name;
        const char* close;
        const char* separator;
        const char* expected;
    } cases[] = {
        {"\"", "", "t", "\"", ".", "\"t\""},
        {"\"", "s\"x", "t\"y", "\"", ".", "\"s\"\"x\".\"t\"\"y\""},
        {"[", "dbo]", "a]b", "]", ".", "[dbo]]].[a]]b]"},
        {"`", "my`db", "t", "`", ".", "`my``db`.`t`"},
        {"", "s", "t", "", ".", "s.t"},
        {"[", "s", "Orders [view]", "]", ":", "[s]:[Orders [view]]]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QuoteQualifiedName(QString::fromUtf8(c.open), QString::fromUtf8(c.schema),
                                     QString::fromUtf8(c.name), QString::fromUtf8(c.close),
                                     QString::fromUtf8(c.separator))
                      .toStdString(),
                  c.expected)
            << c.schema << " " << c.name;
}

TEST(MySqlObjectNameTest, TakesOffOnlyALeadingPartNamingTheObjectsOwnDatabase)
{
    struct Case
    {
        const char* name;
        const char* catalog;
        const char* separator;
        const char* expected;
    };
    // The leading part must equal the database name in full, so "shopping.b" is left alone, and it
    // is taken off once: "shop.a.b" gives "a.b". "shop." leaves an empty name. With an empty
    // database name or separator nothing is removed, and a separator may be longer than one
    // character.
    const Case cases[] = {
        {"shop.orders", "shop", ".", "orders"},
        {"shop.a.b", "shop", ".", "a.b"},
        {"a.b", "shop", ".", "a.b"},
        {".b", "shop", ".", ".b"},
        {"shopping.b", "shop", ".", "shopping.b"},
        {"shop.", "shop", ".", ""},
        {"shop.orders", "", ".", "shop.orders"},
        {"shop.orders", "shop", "", "shop.orders"},
        {"shop::orders", "shop", "::", "orders"},
        {"b", "shop", ".", "b"},
    };
    for (const Case& test : cases)
        EXPECT_EQ(MySqlObjectName(QString::fromUtf8(test.name), QString::fromUtf8(test.catalog),
                                  QString::fromUtf8(test.separator)),
                  QString::fromUtf8(test.expected))
            << test.name << " in " << test.catalog;
}

} // namespace
