// A widget that keeps its lines packed (the output pane) shows a line of
// more than 1000 characters cut into display lines, so its layout never
// takes a paragraph of megabytes; the text read back, the lines and the
// searches still see the text's own lines, whether the text went in at
// once or was appended in slices cut anywhere.
#include "platform/ui/RichEdit.h"
#include "platform/ui/RichEditCuts.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>

#include <memory>

namespace
{
// Short lines around two long ones: words of varying length, a surrogate
// pair every few words, CR LF and CR line ends.
QString Text()
{
    QString longLine;
    for (int i = 0; longLine.size() < 3500; ++i)
        longLine +=
            (i % 7 == 3 ? QStringLiteral("w\U0001F600%1 ") : QStringLiteral("word%1 ")).arg(i);
    QString secondLong;
    for (int i = 0; secondLong.size() < 2100; ++i)
        secondLong += QStringLiteral("x%1").arg(i % 10);
    return QStringLiteral("first\r\nsecond\n") + longLine + QStringLiteral("\rshort\n") +
           secondLong + QStringLiteral("\nlast");
}

// The longest line the document shows (its paragraphs hold several,
// each ended by a U+2028).
int LongestShownLine(const QTextDocument* document)
{
    qsizetype longest = 0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        for (const QString& line : block.text().split(QChar(QChar::LineSeparator)))
            longest = std::max(longest, line.size());
    return static_cast<int>(longest);
}

struct Way
{
    const char* name;
    bool bRich;
    int nSlice;           // 0: SetWindowText, else appended in pieces of this many characters
    bool bEditor = false; // a plain edit whose lines stay paragraphs, long ones cut
};

TEST(LongLineTest, ALongLineIsShownCutButReadSearchedAndCountedWhole)
{
    const QString text = Text();
    QString callers = text;
    callers.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList lines = callers.split(QLatin1Char('\n'));
    const Way ways[] = {{"plain, at once", false, 0},
                        {"plain, slices of 997", false, 997},
                        {"plain, slices of 1", false, 1},
                        {"plain, slices of 8192", false, 8192},
                        {"rich, at once", true, 0},
                        {"rich, slices of 333", true, 333},
                        {"editor, at once", false, 0, true},
                        {"editor, slices of 997", false, 997, true},
                        {"editor, slices of 1", false, 1, true}};
    for (const Way& way : ways)
    {
        SCOPED_TRACE(way.name);
        QPlainTextEdit plain;
        QTextEdit rich;
        CRichEditCtrl edit;
        if (way.bRich)
            edit.Attach(&rich);
        else
        {
            edit.Attach(&plain);
            if (way.bEditor)
                edit.KeepLinesCut();
            else
                edit.KeepLinesPacked();
        }
        if (way.nSlice == 0)
            edit.SetWindowText(text);
        else
        {
            qsizetype at = 0;
            while (at < text.size())
            {
                qsizetype size = std::min<qsizetype>(way.nSlice, text.size() - at);
                // A caller never splits a surrogate pair or CR LF.
                if (at + size < text.size() && (text.at(at + size - 1).isHighSurrogate() ||
                                                (text.at(at + size - 1) == QLatin1Char('\r') &&
                                                 text.at(at + size) == QLatin1Char('\n'))))
                    ++size;
                edit.AppendTextInSlices(text.mid(at, size));
                edit.FinishAppend();
                at += size;
            }
        }
        const QTextDocument* document = way.bRich ? rich.document() : plain.document();
        EXPECT_LE(LongestShownLine(document), 1001);
        EXPECT_GT(document->blockCount(), 5);
        // The editor packs no lines: each line of the text begins a paragraph.
        if (way.bEditor)
        {
            EXPECT_FALSE(document->toRawText().contains(QChar(QChar::LineSeparator)));
        }

        EXPECT_EQ(edit.GetWindowText(), callers);
        EXPECT_EQ(GetFinalTextSize(edit), callers.size());
        ASSERT_EQ(edit.GetLineCount(), lines.size());
        for (int i = 0; i < lines.size(); ++i)
        {
            EXPECT_EQ(edit.GetLine(i), lines[i]) << "line " << i;
            const int start = edit.LineIndex(i);
            EXPECT_EQ(edit.LineFromChar(start), i) << "line " << i;
            EXPECT_EQ(edit.GetTextRange(0, start).size(),
                      lines.mid(0, i).join(QLatin1Char('\n')).size() + (i > 0 ? 1 : 0))
                << "line " << i;
        }

        // Texts that run over each cut, found down and up: the match is the
        // text looked for, at its place in the text.
        const long length = edit.GetTextLength();
        int nChecked = 0;
        for (long pos = 1; pos < length; ++pos)
        {
            const long nBefore = edit.GetTextRange(0, pos).size();
            if (nBefore != edit.GetTextRange(0, pos + 1).size())
                continue; // pos is a character of the text, not a cut
            const qsizetype at = std::max<qsizetype>(nBefore - 4, 0);
            const QString needle = callers.mid(at, 9);
            const bool bUnique = callers.indexOf(needle) == callers.lastIndexOf(needle);
            for (const unsigned flags : {unsigned(FR_DOWN | FR_MATCHCASE), unsigned(FR_MATCHCASE)})
            {
                long end = -1;
                const long found = flags & FR_DOWN ? edit.FindText(flags, 0, -1, needle, &end)
                                                   : edit.FindText(flags, length, 0, needle, &end);
                ASSERT_GE(found, 0) << needle.toStdString();
                EXPECT_EQ(edit.GetTextRange(found, end), needle);
                if (bUnique)
                {
                    EXPECT_EQ(edit.GetTextRange(0, found).size(), at) << needle.toStdString();
                }
            }
            ++nChecked;
        }
        EXPECT_GE(nChecked, 5);
    }
}
} // namespace
