// The output pane's text packed for its document: every line end (CR LF, CR
// or LF) becomes one separator, a paragraph's end after every 64th line and
// after the text's last line end, a soft line break elsewhere; the rest of
// the text stays as it is.
#include "platform/ui/TextLineIndex.h"

#include <gtest/gtest.h>

namespace
{
// The text with '|' for a soft line break and '#' for a paragraph's end.
QString Shown(const QString& packed)
{
    QString shown = packed;
    shown.replace(QChar(QChar::LineSeparator), u'|');
    shown.replace(QChar(QChar::ParagraphSeparator), u'#');
    return shown;
}

TEST(PackedLinesTest, EachLineEndBecomesOneSeparator)
{
    struct Case
    {
        const char* text;
        const char* packed;
    };
    const Case cases[] = {
        {"", ""},
        {"no line end", "no line end"},
        {"a\nb", "a#b"},
        {"a\r\nb\r\n", "a|b#"},
        {"a\rb\nc", "a|b#c"},
        {"a\r\n\r\nb", "a|#b"},
        {"\n\n", "|#"},
        {"a\r\r\nb\n", "a||b#"},
        {"[1 row(s) affected]\n\n[1 row(s) affected]\n",
         "[1 row(s) affected]||[1 row(s) affected]#"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Shown(PackOutputLines(QString::fromUtf8(c.text))), QString::fromUtf8(c.packed));
    }
}

TEST(PackedLinesTest, EverySixtyFourthLineEndsAParagraph)
{
    for (const QString& lineEnd : {QStringLiteral("\r\n"), QStringLiteral("\n")})
    {
        SCOPED_TRACE(lineEnd.size());
        QString text;
        QString expected;
        for (int line = 1; line <= 130; ++line)
        {
            text += QStringLiteral("x") + lineEnd;
            expected += u'x';
            expected += line % 64 == 0 || line == 130 ? u'#' : u'|';
        }
        text += QStringLiteral("Grüße");
        expected += QStringLiteral("Grüße");
        EXPECT_EQ(Shown(PackOutputLines(text)), expected);
    }
}
} // namespace
