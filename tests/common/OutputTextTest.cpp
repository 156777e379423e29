#include "common/OutputText.h"

#include "platform/ui/RichEdit.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace
{
// The output pane's count of text: positions (CR LF once) and line ends.
std::pair<long, long> PaneCount(QStringView text)
{
    long nLineEnds = 0;
    const long nPositions = CountRichEditPositions(text, &nLineEnds);
    return {nPositions, nLineEnds};
}

// Texts written in pieces as the workers write them: CR LF cut between two
// pieces, lone CRs and LFs, a paragraph separator, a pair outside the BMP
// and trailing blanks.
struct Written
{
    const char* name;
    QStringList pieces;
};

std::vector<Written> WrittenTexts()
{
    return {
        {"CR LF cut between pieces",
         {QStringLiteral("one\r"), QStringLiteral("\ntwo\r"), QStringLiteral("\n"),
          QStringLiteral("three\r\n")}},
        {"lone CR and LF",
         {QStringLiteral("a\rb"), QStringLiteral("\n\nc\r"), QStringLiteral("\r"),
          QStringLiteral("d")}},
        {"separators and pairs",
         {QStringLiteral("x\u2029y"), QString::fromUcs4(U"\U0001F600\r"),
          QStringLiteral("\n Gr\u00fc\u00dfe  \r\n  ")}},
        {"single characters", {QStringLiteral("\r"), QStringLiteral("\n"), QStringLiteral("\r")}},
    };
}

void Write(COutputText& text, const QStringList& pieces)
{
    for (const QString& piece : pieces)
        if (piece.size() == 1)
            text += piece.at(0);
        else
            text += piece;
}
} // namespace

TEST(OutputTextTest, EveryMarkCountsWhatItPassedAndTheRestCountsWhatIsLeft)
{
    // Whatever size the takes have, a mark counts the text before it as the
    // pane would, and the shared rest counts exactly the text after it: a
    // CR LF cut by the mark is one line end in the whole and two in parts.
    for (const Written& written : WrittenTexts())
    {
        SCOPED_TRACE(written.name);
        COutputText text;
        Write(text, written.pieces);
        const QString whole = written.pieces.join(QString());
        ASSERT_EQ(text.Text(), whole);
        for (qsizetype nFirst = 0; nFirst <= whole.size(); ++nFirst)
        {
            SCOPED_TRACE(nFirst);
            COutputText::Mark mark;
            QString taken;
            ASSERT_FALSE(text.TakeSince(mark, taken, nFirst));
            // A second bounded take goes on from the first.
            ASSERT_TRUE(text.TakeSince(mark, taken, 2));
            const qsizetype nMarked = mark.nSize;
            EXPECT_EQ(std::make_pair(mark.nPositions, mark.nLineEnds),
                      PaneCount(QStringView(whole).left(nMarked)));

            QString shared;
            qsizetype nFrom = -1;
            long nPositions = -1;
            long nLineEnds = -1;
            ASSERT_TRUE(text.ShareSince(mark, shared, nFrom, nPositions, nLineEnds));
            EXPECT_EQ(nFrom, nMarked);
            EXPECT_EQ(shared, whole);
            EXPECT_EQ(std::make_pair(nPositions, nLineEnds),
                      PaneCount(QStringView(whole).mid(nFrom)));
            EXPECT_EQ(mark.nSize, whole.size());
        }
    }
}

TEST(OutputTextTest, MovingAMarkBackAndTrimmingKeepTheCountsExact)
{
    for (const Written& written : WrittenTexts())
    {
        SCOPED_TRACE(written.name);
        COutputText text;
        Write(text, written.pieces);
        const QString whole = text.Text();
        for (qsizetype nBack = 0; nBack <= whole.size(); ++nBack)
        {
            SCOPED_TRACE(nBack);
            COutputText::Mark mark;
            QString taken;
            text.TakeSince(mark, taken);
            text.MoveBack(mark, nBack);
            EXPECT_EQ(mark.nSize, whole.size() - nBack);
            EXPECT_EQ(std::make_pair(mark.nPositions, mark.nLineEnds),
                      PaneCount(QStringView(whole).left(mark.nSize)));
            // Taken again from there, the text is what was moved over.
            ASSERT_TRUE(text.TakeSince(mark, taken));
            EXPECT_EQ(taken, whole.right(nBack));
        }

        // Trimmed, the text is counted as if written without its blanks.
        text.TrimEnd();
        COutputText::Mark mark;
        QString shared;
        qsizetype nFrom = -1;
        long nPositions = -1;
        long nLineEnds = -1;
        ASSERT_FALSE(text.ShareSince(mark, shared, nFrom, nPositions, nLineEnds));
        EXPECT_EQ(nFrom, 0);
        qsizetype nKept = whole.size();
        while (nKept > 0 && whole.at(nKept - 1).isSpace())
            --nKept;
        EXPECT_EQ(shared, whole.left(nKept));
        EXPECT_EQ(std::make_pair(nPositions, nLineEnds), PaneCount(text.Text()));
    }

    // A new text or a cleared one starts its count again.
    COutputText text;
    text += QStringLiteral("old\r\nlines\n");
    text = QStringLiteral("\nnew\r");
    text += QStringLiteral("\n");
    COutputText::Mark mark;
    QString shared;
    qsizetype nFrom = -1;
    long nPositions = -1;
    long nLineEnds = -1;
    text.ShareSince(mark, shared, nFrom, nPositions, nLineEnds);
    EXPECT_EQ(std::make_pair(nPositions, nLineEnds), std::make_pair(5L, 2L));
    text.clear();
    text += QStringLiteral("\n");
    mark = COutputText::Mark{};
    text.ShareSince(mark, shared, nFrom, nPositions, nLineEnds);
    EXPECT_EQ(std::make_pair(nPositions, nLineEnds), std::make_pair(1L, 1L));
}
