// Utf8ValueText, the decoding of every narrow text value the layer fetches:
// whatever the bytes, its text is what Qt's own UTF-8 decoder makes of them
// when it keeps a leading U+FEFF (a value's own character), in both forms,
// and the form that writes into a caller's string never changes a copy the
// caller still holds. The cases put each kind of sequence (ASCII, two,
// three and four bytes, a byte order mark, noncharacters, overlong and
// surrogate forms, cut and stray bytes) after ASCII runs that end on either
// side of the 8- and 16-byte steps the decoding takes ASCII in.
#include "platform/ado/Variant.h"

#include <QStringDecoder>

#include <gtest/gtest.h>

namespace
{

QString Reference(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                     QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

std::string Units(const QString& text)
{
    std::string out;
    for (const QChar c : text)
        out += QString::number(c.unicode(), 16).toStdString() + ' ';
    return out;
}

struct Piece
{
    const char* label;
    QByteArray bytes;
};

const std::vector<Piece>& Pieces()
{
    static const std::vector<Piece> pieces{
        {"none", QByteArray()},
        {"two-byte", QByteArray("\xC3\xA4")},
        {"three-byte", QByteArray("\xE6\x9D\xB1")},
        {"four-byte", QByteArray("\xF0\x9F\x98\x80")},
        {"byte order mark", QByteArray("\xEF\xBB\xBF")},
        {"noncharacter U+FFFF", QByteArray("\xEF\xBF\xBF")},
        {"noncharacter U+FDD0", QByteArray("\xEF\xB7\x90")},
        {"highest two-byte", QByteArray("\xDF\xBF")},
        {"lowest three-byte", QByteArray("\xE0\xA0\x80")},
        {"last before surrogates", QByteArray("\xED\x9F\xBF")},
        {"overlong two-byte", QByteArray("\xC0\x80")},
        {"overlong C1", QByteArray("\xC1\xBF")},
        {"overlong three-byte", QByteArray("\xE0\x80\x80")},
        {"overlong three-byte high", QByteArray("\xE0\x9F\xBF")},
        {"surrogate", QByteArray("\xED\xA0\x80")},
        {"surrogate pair", QByteArray("\xED\xA0\xBD\xED\xB8\x80")},
        {"beyond U+10FFFF", QByteArray("\xF4\x90\x80\x80")},
        {"stray continuation", QByteArray("\x80")},
        {"two-byte cut", QByteArray("\xC3")},
        {"three-byte cut", QByteArray("\xE6\x9D")},
        {"three-byte bad second", QByteArray("\xE6\x41\xB1")},
        {"three-byte bad third", QByteArray("\xE6\x9D\x41")},
        {"byte FF", QByteArray("\xFF")},
        {"five-byte form", QByteArray("\xF8\x88\x80\x80\x80")},
    };
    return pieces;
}

TEST(Utf8ValueTextTest, EveryValueDecodesAsQtsDecoderKeepingALeadingMark)
{
    // A string reused from value to value, as a fetch loop reuses one.
    QString reused = QStringLiteral("left over from a longer value before this one, 東京");
    for (const int before : {0, 1, 7, 8, 9, 15, 16, 17, 31, 33})
        for (const Piece& piece : Pieces())
            for (const int after : {0, 1, 9, 16})
            {
                const QByteArray bytes =
                    QByteArray(before, 'a') + piece.bytes + QByteArray(after, 'z');
                SCOPED_TRACE(::testing::Message() << piece.label << " after " << before
                                                  << " ASCII bytes, before " << after);
                const QString expected = Reference(bytes);
                EXPECT_EQ(Units(Utf8ValueText(bytes)), Units(expected));
                Utf8ValueText(bytes, reused);
                EXPECT_EQ(Units(reused), Units(expected));
            }
}

TEST(Utf8ValueTextTest, WritingIntoAStringLeavesItsCopiesAlone)
{
    struct Case
    {
        const char* label;
        QString before;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"same length ASCII", QStringLiteral("abcd"), QByteArray("wxyz")},
        {"same length non-ASCII", QStringLiteral("abcd"), QByteArray("w\xC3\xA4y")},
        {"shorter", QStringLiteral("abcdefgh"), QByteArray("xy")},
        {"longer", QStringLiteral("ab"), QByteArray("0123456789abcdefghij")},
        {"empty", QStringLiteral("ab"), QByteArray()},
        {"malformed", QStringLiteral("abcd"), QByteArray("\xC0\x80zz")},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        QString text = c.before;
        const QString copy = text;
        Utf8ValueText(c.bytes, text);
        EXPECT_EQ(copy, c.before);
        EXPECT_EQ(Units(text), Units(Reference(c.bytes)));
    }
}

} // namespace
