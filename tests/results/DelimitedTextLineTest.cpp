// CDelimitedTextLine against the general route of the delimited writers
// (each value through AppendDelimitedValue into one QString line, the line
// encoded as UTF-8): for every qualifier and delimiter kind, each value on
// a line of its own and all of them on one line, given as text and, where
// it is UTF-8 text, as its bytes, the bytes are the same; and a table of
// golden bytes of what both write: values byte for byte (line feeds and
// carriage returns inside them too), only the qualifier doubled.
#include "results/DelimitedTextLine.h"
#include "results/DelimitedTextWriter.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

struct Setting
{
    const char* label;
    QString qualifier;
    QString delimiter;
};

const QChar kHighSurrogate(0xD83D);
const QChar kLowSurrogate(0xDE00);

std::vector<QString> Values()
{
    return {QString(),
            QStringLiteral("abc"),
            QStringLiteral("12345"),
            QStringLiteral("-1.5E-07"),
            QStringLiteral("say \"hi\", ok"),
            QStringLiteral("it's"),
            QStringLiteral("l1\nl2"),
            QStringLiteral("m1\r\nm2\n"),
            QStringLiteral("\n"),
            QStringLiteral("Grüße"),
            QStringLiteral("Zürich – 東京 😀"),
            QStringLiteral("«quoted»"),
            QStringLiteral("a||b"),
            QStringLiteral("tab\there"),
            QString(QChar(0xFEFF)) + QStringLiteral("after a byte-order mark"),
            QStringLiteral("ends high ") + kHighSurrogate,
            kLowSurrogate + QStringLiteral(" starts low"),
            QString(kHighSurrogate),
            QString(kLowSurrogate),
            QString(5000, QLatin1Char('x')) + QStringLiteral("\"")};
}

// Text that its UTF-8 bytes give back unchanged: what Field::ValueUtf8
// hands out.
bool IsUtf8Text(const QString& value)
{
    return QString::fromUtf8(value.toUtf8()) == value;
}

// The general route: one QString line, encoded at its end.
QByteArray GeneralRoute(const Setting& setting, const std::vector<QString>& values)
{
    QString line;
    for (std::size_t i = 0; i < values.size(); ++i)
    {
        if (i > 0)
            line += setting.delimiter;
        AppendDelimitedValue(line, values[i], setting.qualifier);
    }
    line += QStringLiteral("\r\n");
    return line.toUtf8();
}

// The line builder, with every value given as its bytes where asBytes
// answers true for it.
template <typename AsBytes>
QByteArray LineRoute(const Setting& setting, const std::vector<QString>& values, AsBytes asBytes)
{
    CDelimitedTextLine line(setting.qualifier, setting.delimiter);
    for (std::size_t i = 0; i < values.size(); ++i)
    {
        if (i > 0)
            line.AppendDelimiter();
        if (asBytes(i))
            line.AppendUtf8Value(values[i].toUtf8());
        else
            line.AppendValue(values[i]);
    }
    line.AppendLineEnd();
    return line.Bytes().toByteArray();
}

TEST(DelimitedTextLineTest, BytesAreThoseOfTheGeneralRouteForEveryValueAndSetting)
{
    const Setting settings[] = {
        {"double quote and comma", QStringLiteral("\""), QStringLiteral(",")},
        {"single quote and semicolon", QStringLiteral("'"), QStringLiteral(";")},
        {"no qualifier", QString(), QStringLiteral(",")},
        {"no qualifier and no delimiter", QString(), QString()},
        {"qualifier and no delimiter", QStringLiteral("\""), QString()},
        {"two-character qualifier and delimiter", QStringLiteral("''"), QStringLiteral("||")},
        {"non-ASCII qualifier and delimiter", QStringLiteral("«"), QStringLiteral("→")},
        {"line feed as qualifier", QStringLiteral("\n"), QStringLiteral(",")},
        {"tab delimiter", QStringLiteral("\""), QStringLiteral("\t")},
        {"surrogate pair as qualifier", QStringLiteral("😀"), QStringLiteral(",")},
        {"lone low surrogate as qualifier", QString(kLowSurrogate), QStringLiteral(",")},
        {"lone high surrogate as delimiter", QString(), QString(kHighSurrogate)},
        {"lone low surrogate as delimiter", QStringLiteral("\""), QString(kLowSurrogate)},
    };
    const std::vector<QString> values = Values();
    for (const Setting& setting : settings)
    {
        SCOPED_TRACE(setting.label);
        for (const QString& value : values)
        {
            SCOPED_TRACE(value.left(40).toStdString());
            const QByteArray expected = GeneralRoute(setting, {value});
            EXPECT_EQ(LineRoute(setting, {value}, [](std::size_t) { return false; }), expected)
                << "as text";
            if (IsUtf8Text(value))
            {
                EXPECT_EQ(LineRoute(setting, {value}, [](std::size_t) { return true; }), expected)
                    << "as bytes";
            }
        }
        // On one line the values meet their neighbours: a high surrogate at
        // the end of one value and a low one at the start of the next make
        // one character, as in one line, where nothing stands between them.
        const QByteArray expected = GeneralRoute(setting, values);
        EXPECT_EQ(LineRoute(setting, values, [](std::size_t) { return false; }), expected)
            << "all as text";
        EXPECT_EQ(
            LineRoute(setting, values, [&values](std::size_t i) { return IsUtf8Text(values[i]); }),
            expected)
            << "UTF-8 text as bytes";
        EXPECT_EQ(LineRoute(setting, values,
                            [&values](std::size_t i)
                            { return i % 2 == 0 && IsUtf8Text(values[i]); }),
                  expected)
            << "every other UTF-8 text as bytes";
    }
}

TEST(DelimitedTextLineTest, LinesAfterClearStartEmptyAndLongLinesGrowWhole)
{
    const Setting setting{"double quote and comma", QStringLiteral("\""), QStringLiteral(",")};
    CDelimitedTextLine line(setting.qualifier, setting.delimiter);
    line.Reserve(16);
    const QString longValue = QString(100000, QLatin1Char('y'));
    line.AppendValue(longValue);
    line.AppendDelimiter();
    line.AppendUtf8Value(QByteArrayView("Grüße"));
    line.AppendLineEnd();
    EXPECT_EQ(line.Bytes().toByteArray(),
              GeneralRoute(setting, {longValue, QStringLiteral("Grüße")}));
    EXPECT_EQ(line.Size(), line.Bytes().size());
    line.Clear();
    EXPECT_EQ(line.Size(), 0);
    line.AppendValue(QStringLiteral("l1\nl2"));
    line.AppendLineEnd();
    EXPECT_EQ(line.Bytes().toByteArray(), QByteArray("\"l1\nl2\"\r\n"));
}

TEST(DelimitedTextLineTest, ValuesAreWrittenByteForByteWithOnlyTheQualifierDoubled)
{
    struct Case
    {
        const char* label;
        QString qualifier;
        QString delimiter;
        std::vector<QString> values;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"line feed, CR LF and a lone CR inside values",
         QStringLiteral("\""),
         QStringLiteral(","),
         {QStringLiteral("l1\nl2"), QStringLiteral("m1\r\nm2"), QStringLiteral("c\rr"),
          QStringLiteral("\n"), QStringLiteral("\n\r")},
         "\"l1\nl2\",\"m1\r\nm2\",\"c\rr\",\"\n\",\"\n\r\"\r\n"},
        {"no qualifier: values as they are",
         QString(),
         QStringLiteral(","),
         {QStringLiteral("a\nb"), QString(), QStringLiteral("x\"y,z"), QStringLiteral("\r")},
         "a\nb,,x\"y,z,\r\r\n"},
        {"the qualifier doubled next to a line feed",
         QStringLiteral("'"),
         QStringLiteral(";"),
         {QStringLiteral("it's\n"), QString(), QStringLiteral("\n'")},
         "'it''s\n';'';'\n'''\r\n"},
        {"a two-character qualifier",
         QStringLiteral("''"),
         QStringLiteral("||"),
         {QStringLiteral("a''b\nc"), QStringLiteral("'")},
         "''a''''b\nc''||'''''\r\n"},
        {"empty values between qualifiers",
         QStringLiteral("\""),
         QStringLiteral("\t"),
         {QString(), QString()},
         "\"\"\t\"\"\r\n"},
        {"non-ASCII text with line ends",
         QStringLiteral("\""),
         QStringLiteral(","),
         {QStringLiteral("Gr\u00fc\u00dfe\n\u6771\u4eac\r\n")},
         "\"Gr\xc3\xbc\xc3\x9f"
         "e\n\xe6\x9d\xb1\xe4\xba\xac\r\n\"\r\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        const Setting setting{c.label, c.qualifier, c.delimiter};
        EXPECT_EQ(GeneralRoute(setting, c.values), c.bytes) << "general route";
        EXPECT_EQ(LineRoute(setting, c.values, [](std::size_t) { return false; }), c.bytes)
            << "as text";
        EXPECT_EQ(LineRoute(setting, c.values, [](std::size_t) { return true; }), c.bytes)
            << "as bytes";
    }
    // Empty values handed over as bytes with no storage behind them, as a
    // fetched empty text can be.
    CDelimitedTextLine line(QStringLiteral("\""), QStringLiteral(","));
    line.AppendUtf8Value(QByteArrayView());
    line.AppendDelimiter();
    line.AppendUtf8Value(QByteArrayView());
    EXPECT_EQ(line.Bytes().toByteArray(), QByteArray("\"\",\"\""));
}

} // namespace
