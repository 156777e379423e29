// CDelimitedTextLine against the general route of the delimited writers
// (each value through AppendDelimitedValue into one QString line, the line
// encoded as UTF-8): for every qualifier and delimiter kind, each value on
// a line of its own and all of them on one line, given as text and, where
// it is UTF-8 text, as its bytes, the bytes are the same.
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
    EXPECT_EQ(line.Bytes().toByteArray(), QByteArray("\"l1\r\nl2\"\r\n"));
}

} // namespace
