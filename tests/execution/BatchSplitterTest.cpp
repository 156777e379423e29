// Cutting a query text into batches: which lines count as separator lines,
// what each batch keeps of its line ends and white space, and agreement
// with the rule written the slow, literal way on random scripts.
#include "execution/BatchSplitter.h"
#include "execution/PendingBatches.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QStringList>

#include <vector>

namespace
{
std::vector<QString> Split(const QString& text, const QString& separator)
{
    const std::deque<QString> batches = SplitQueryBatches(text, separator);
    return {batches.begin(), batches.end()};
}

// The rule as the window's original splitter states it, with CR as the only
// line end: search the separator as a substring; when the line around a hit
// trimmed is the separator, everything before the hit is a batch and the
// search starts again behind the separator; an extra separator line closes
// the text. Quadratic, and only meant to check the real splitter against.
std::vector<QString> LiteralRule(QString text, const QString& separator)
{
    std::vector<QString> batches;
    qsizetype hit = text.indexOf(separator, 0, Qt::CaseInsensitive);
    if (hit < 0)
        return {text};
    text += u'\r' + separator + u'\r';
    while (hit >= 0)
    {
        const qsizetype tailEnd = text.indexOf(u'\r', hit);
        const QString tail = text.mid(hit, tailEnd < 0 ? -1 : tailEnd - hit);
        const QString before = text.left(hit);
        const qsizetype lastCr = before.lastIndexOf(u'\r');
        const QString lineStart = lastCr < 0 ? before : before.mid(lastCr);
        if ((lineStart + tail).trimmed().compare(separator, Qt::CaseInsensitive) == 0)
        {
            batches.push_back(before);
            text = text.mid(hit + separator.size());
            hit = text.indexOf(separator, 0, Qt::CaseInsensitive);
        }
        else
            hit = text.indexOf(separator, hit + 1, Qt::CaseInsensitive);
    }
    return batches;
}

struct SplitCase
{
    const char* name;
    const char* text;
    const char* separator;
    std::vector<const char*> batches;
};

const SplitCase kCases[] = {
    {"no separator anywhere: the text whole, nothing added",
     "select 1\rselect 2",
     "GO",
     {"select 1\rselect 2"}},
    {"CR lines keep the CR before and after the separator line",
     "select 1\rGO\rselect 2",
     "GO",
     {"select 1\r", "\rselect 2\r"}},
    {"LF lines", "select 1\nGO\nselect 2", "GO", {"select 1\n", "\nselect 2\n"}},
    {"CR LF lines", "select 1\r\nGO\r\nselect 2", "GO", {"select 1\r\n", "\r\nselect 2\r\n"}},
    {"lower case separator line", "select 1\ngo\nselect 2", "GO", {"select 1\n", "\nselect 2\n"}},
    {"mixed case separator line", "select 1\ngO\nselect 2", "GO", {"select 1\n", "\nselect 2\n"}},
    {"lower case option, upper case line",
     "select 1\nGO\nselect 2",
     "go",
     {"select 1\n", "\nselect 2\n"}},
    {"spaces and tabs around the separator stay with the batches",
     "select 1\n \tGO \t\nselect 2",
     "GO",
     {"select 1\n \t", " \t\nselect 2\n"}},
    {"GO 5 is no separator line", "select 1\nGO 5\nselect 2", "GO", {"select 1\nGO 5\nselect 2\n"}},
    {"GOTO is no separator line", "GOTO label\nselect 1", "GO", {"GOTO label\nselect 1\n"}},
    {"GO; is no separator line", "select 1\nGO;\nselect 2", "GO", {"select 1\nGO;\nselect 2\n"}},
    {"a leading separator line gives an empty first batch",
     "GO\nselect 1",
     "GO",
     {"", "\nselect 1\n"}},
    {"a trailing separator line gives a blank last batch",
     "select 1\nGO",
     "GO",
     {"select 1\n", "\n"}},
    {"a trailing separator line and line end", "select 1\nGO\n", "GO", {"select 1\n", "\n\n"}},
    {"the separator alone", "GO", "GO", {"", "\r"}},
    {"two separator lines in a row give a blank batch",
     "a\nGO\nGO\nb",
     "GO",
     {"a\n", "\n", "\nb\n"}},
    {"a line comment with the separator does not split",
     "select 1\n-- GO\nselect 2",
     "GO",
     {"select 1\n-- GO\nselect 2\n"}},
    {"the separator alone on a line of a block comment splits",
     "/*\nGO\n*/\nselect 1",
     "GO",
     {"/*\n", "\n*/\nselect 1\n"}},
    {"the separator in a string on a longer line does not split",
     "select 'GO'\nselect 2",
     "GO",
     {"select 'GO'\nselect 2\n"}},
    {"the separator alone on a line of a string splits",
     "select 'a\nGO\nb'",
     "GO",
     {"select 'a\n", "\nb'\n"}},
    {"a longer separator",
     "select 1\r\n  ;;End  \r\nselect 2",
     ";;END",
     {"select 1\r\n  ", "  \r\nselect 2\r\n"}},
    {"the first line end of the text closes the last batch",
     "a\r\nGO\nb",
     "GO",
     {"a\r\n", "\nb\r\n"}},
    {"an empty separator leaves the text whole",
     "select 1\nGO\nselect 2",
     "",
     {"select 1\nGO\nselect 2"}},
    {"an empty text is one empty batch", "", "GO", {""}},
    // The separator anywhere, even inside a word and in another case, makes
    // the text go through the splitter, which closes its last batch with
    // the text's line end; only a text without it stays as it is.
    {"the separator inside a word in another case",
     "select 'ago'\nselect 2",
     "GO",
     {"select 'ago'\nselect 2\n"}},
    {"the separator inside the text's last word, at its very end",
     "select 1\nselect algo",
     "GO",
     {"select 1\nselect algo\n"}},
    {"the separator's first letter alone at the end",
     "select 1\nselect g",
     "GO",
     {"select 1\nselect g"}},
    {"a text shorter than the separator", "G", "GO", {"G"}},
    {"a non-ASCII separator inside a word in another case",
     "select 'Öde'\nselect 2",
     "öDE",
     {"select 'Öde'\nselect 2\n"}},
    {"a non-ASCII separator line in another case",
     "select 1\nÖDE\nselect 2",
     "öde",
     {"select 1\n", "\nselect 2\n"}},
    {"a non-ASCII separator that occurs nowhere",
     "select 'Ode'\nselect 2",
     "öde",
     {"select 'Ode'\nselect 2"}},
};

TEST(BatchSplitterTest, SeparatorLinesCutTheTextAndBatchesKeepTheirLineEnds)
{
    for (const SplitCase& c : kCases)
    {
        SCOPED_TRACE(c.name);
        std::vector<QString> expected;
        for (const char* batch : c.batches)
            expected.push_back(QString::fromUtf8(batch));
        EXPECT_EQ(Split(QString::fromUtf8(c.text), QString::fromUtf8(c.separator)), expected);
    }
}

TEST(BatchSplitterTest, AgreesWithTheLiteralRuleOnRandomCrScripts)
{
    const QStringList pieces = {QStringLiteral("GO"), QStringLiteral("go"),   QStringLiteral("Go"),
                                QStringLiteral("G"),  QStringLiteral("O"),    QStringLiteral(" "),
                                QStringLiteral("\t"), QStringLiteral("\r"),   QStringLiteral("\r"),
                                QStringLiteral("x"),  QStringLiteral("GOTO"), QStringLiteral("5"),
                                QStringLiteral("'")};
    QRandomGenerator random(20261214);
    for (int round = 0; round < 3000; ++round)
    {
        QString text;
        const int nPieces = random.bounded(0, 24);
        for (int i = 0; i < nPieces; ++i)
            text += pieces[random.bounded(static_cast<int>(pieces.size()))];
        SCOPED_TRACE(QString(text).replace(u'\r', QStringLiteral("<CR>")).toStdString());
        ASSERT_EQ(Split(text, QStringLiteral("GO")), LiteralRule(text, QStringLiteral("GO")));
    }
}

// Whether the separator occurs at all decides whether the text is left as
// it is; letters count in any case as QString::contains counts them, also
// where a character outside ASCII folds to the separator's first letter
// (KELVIN SIGN to k, LONG S to s). Every character of the Basic
// Multilingual Plane, in the text's middle and at its start.
TEST(BatchSplitterTest, EveryCharacterFoldingToTheSeparatorsFirstLetterCounts)
{
    int nFoldingIntoAscii = 0;
    for (char32_t c = 1; c <= 0xFFFF; ++c)
    {
        // Line ends make lines of their own; they are cases of the table above.
        if (QChar::isSurrogate(c) || c == u'\n' || c == u'\r')
            continue;
        const QChar ch(static_cast<char16_t>(c));
        const char32_t folded = QChar::toCaseFolded(c);
        if (QChar::isSurrogate(folded))
            continue;
        if (c >= 0x80 && folded < 0x80)
            ++nFoldingIntoAscii;
        const QString separator = QString(QChar(static_cast<char16_t>(folded))) + u'q';
        for (const QString& text :
             {QStringLiteral("x") + ch + QStringLiteral("Q y"), ch + QStringLiteral("Q y")})
        {
            const bool contained = text.contains(separator, Qt::CaseInsensitive);
            ASSERT_TRUE(contained) << "U+" << std::hex << static_cast<unsigned>(c);
            const std::vector<QString> expected{text + u'\r'};
            ASSERT_EQ(Split(text, separator), expected)
                << "U+" << std::hex << static_cast<unsigned>(c);
        }
    }
    EXPECT_GE(nFoldingIntoAscii, 2);
}

// A separator found only where a character outside ASCII folds to its first
// letter, and texts where such a character stands but the rest differs.
TEST(BatchSplitterTest, ANonAsciiCharacterThatFoldsIntoAsciiStartsAMatch)
{
    const QString kelvin(QChar(0x212A));
    const QString longS(QChar(0x017F));
    EXPECT_EQ(
        Split(QStringLiteral("select 'a") + kelvin + QStringLiteral("ey'"), QStringLiteral("KEY")),
        std::vector<QString>{QStringLiteral("select 'a") + kelvin + QStringLiteral("ey'\r")});
    EXPECT_EQ(Split(QStringLiteral("select 1\n") + kelvin + QStringLiteral("EY\nselect 2"),
                    QStringLiteral("key")),
              (std::vector<QString>{QStringLiteral("select 1\n"), QStringLiteral("\nselect 2\n")}));
    EXPECT_EQ(Split(longS + QStringLiteral("top"), QStringLiteral("STOP")),
              (std::vector<QString>{QString(), QStringLiteral("\r")}));
    EXPECT_EQ(Split(QStringLiteral("x") + longS + QStringLiteral("top"), QStringLiteral("STOP")),
              std::vector<QString>{QStringLiteral("x") + longS + QStringLiteral("top\r")});
    EXPECT_EQ(Split(kelvin + QStringLiteral("ex k") + kelvin + QStringLiteral("e"),
                    QStringLiteral("KEY")),
              std::vector<QString>{kelvin + QStringLiteral("ex k") + kelvin + QStringLiteral("e")});
}

// The separator line is found wherever in a long text it stands, with its
// first letter in either case or as the character outside ASCII that folds
// to it, and in a text that holds only near misses of it nowhere.
TEST(BatchSplitterTest, ASeparatorLineIsFoundAtEveryPlaceOfALongText)
{
    const QString filler = QStringLiteral("jJlL x\u212B\u0138");
    for (const QChar first : {QChar(u'k'), QChar(u'K'), QChar(0x212A)})
    {
        for (qsizetype at = 0; at < 40; ++at)
        {
            SCOPED_TRACE(at);
            QString before;
            while (before.size() < at)
                before += filler;
            before.truncate(at);
            const QString text = before + u'\n' + first + QStringLiteral("eY\nselect 2");
            EXPECT_EQ(Split(text, QStringLiteral("key")),
                      (std::vector<QString>{before + u'\n', QStringLiteral("\nselect 2\n")}));
            EXPECT_EQ(Split(before + QStringLiteral("\nselect 2"), QStringLiteral("key")),
                      std::vector<QString>{before + QStringLiteral("\nselect 2")});
        }
    }
}

TEST(BatchSplitterTest, AStopEndsTheSplitWithTheBatchesFoundSoFar)
{
    const QString text = QStringLiteral("a\nGO\nb\nGO\nc\nGO\nd");
    struct StopCase
    {
        int nAnswersBeforeStop;
        std::vector<QString> batches;
    };
    const StopCase cases[] = {
        {0, {}},
        {1, {QStringLiteral("a\n")}},
        {2, {QStringLiteral("a\n"), QStringLiteral("\nb\n")}},
    };
    for (const StopCase& c : cases)
    {
        SCOPED_TRACE(c.nAnswersBeforeStop);
        int nAnswers = 0;
        const std::deque<QString> batches = SplitQueryBatches(
            text, QStringLiteral("GO"), [&] { return nAnswers++ >= c.nAnswersBeforeStop; });
        EXPECT_EQ(std::vector<QString>(batches.begin(), batches.end()), c.batches);
    }
}

TEST(BatchSplitterTest, ALongTextWithoutSeparatorLinesIsStillAskedWhetherToStop)
{
    QString text;
    for (int i = 0; i < 20000; ++i)
        text += QStringLiteral("select 'GO' as x\n");
    int nQuestions = 0;
    const std::deque<QString> batches = SplitQueryBatches(text, QStringLiteral("GO"),
                                                          [&]
                                                          {
                                                              ++nQuestions;
                                                              return true;
                                                          });
    EXPECT_EQ(nQuestions, 1);
    EXPECT_TRUE(batches.empty());
}
// The queue a run takes its batches from reads each one from the run's one
// text when it is taken: the batches come out as the splitter cuts them
// (the last with the text's line end), a script that is one batch comes out
// as the text itself rather than a copy, and taking the last one lets go of
// the text. Batches given as texts come out as given.
TEST(BatchSplitterTest, TheRunsQueueReadsEachBatchFromTheOneText)
{
    auto takeAll = [](CPendingBatches& queue)
    {
        std::vector<QString> taken;
        while (!queue.empty())
        {
            const std::size_t nLeft = queue.size();
            taken.push_back(queue.TakeFront());
            EXPECT_EQ(queue.size(), nLeft - 1);
        }
        return taken;
    };
    for (const SplitCase& c : kCases)
    {
        SCOPED_TRACE(c.name);
        std::vector<QString> expected;
        for (const char* batch : c.batches)
            expected.push_back(QString::fromUtf8(batch));
        CPendingBatches queue;
        queue.Cut(QString::fromUtf8(c.text), QString::fromUtf8(c.separator));
        EXPECT_EQ(takeAll(queue), expected);
    }
    QString script = QString::fromLatin1("select 1\nselect 2\n");
    {
        CPendingBatches queue;
        queue.Cut(script, QStringLiteral("GO"));
        ASSERT_EQ(queue.size(), 1u);
        const QString only = queue.TakeFront();
        EXPECT_EQ(only.constData(), script.constData());
        EXPECT_TRUE(queue.empty());
    }
    // Nothing holds the text any more: writing to it copies nothing.
    const QChar* before = script.constData();
    script[0] = u'S';
    EXPECT_EQ(script.constData(), before);
    CPendingBatches given = {QStringLiteral("a"), QString(), QStringLiteral("bc")};
    EXPECT_EQ(takeAll(given),
              (std::vector<QString>{QStringLiteral("a"), QString(), QStringLiteral("bc")}));
    // A stopped cut keeps the batches found before the stop, as they are.
    CPendingBatches stopped;
    int nAnswers = 0;
    stopped.Cut(QStringLiteral("a\nGO\nb\nGO\nc\nGO\nd"), QStringLiteral("GO"),
                [&] { return nAnswers++ >= 2; });
    EXPECT_EQ(takeAll(stopped),
              (std::vector<QString>{QStringLiteral("a\n"), QStringLiteral("\nb\n")}));
}

// A run's queue lets go of the script's text as soon as its last batch is
// taken, while the run still goes on with that batch: a script held for a
// window nobody sees then lives only where the run still needs it. Shown by
// writing to the script while the queue still lives: nothing shares it, so
// nothing is copied.
TEST(BatchSplitterTest, TheQueueLetsGoOfTheScriptWhenItsLastBatchIsTaken)
{
    const struct
    {
        const char* name;
        const char* text;
        std::size_t batches;
    } cases[] = {
        {"one batch", "select 1\nselect 2\n", 1},
        {"three batches", "select 1\nGO\nselect 2\nGO\nselect 3\n", 3},
        {"a separator line at the end", "select 1\nGO\n", 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        QString script = QString::fromUtf8(c.text);
        CPendingBatches queue;
        queue.Cut(script, QStringLiteral("GO"));
        ASSERT_FALSE(queue.empty());
        std::vector<QString> taken;
        while (!queue.empty())
            taken.push_back(queue.TakeFront());
        // The batches taken live on, each with text of its own (a script of
        // one batch is taken as the script itself); the script is then the
        // caller's alone.
        for (QString& batch : taken)
            batch.detach();
        const QChar* shared = script.constData();
        script[0] = u'S';
        EXPECT_EQ(script.constData(), shared) << "the queue still holds the script";
        EXPECT_EQ(taken.size(), c.batches);
    }
}

} // namespace

namespace
{
TEST(BatchSplitterTest, ABatchTrimmedInPlaceLosesOnlyItsEndsWhiteSpace)
{
    struct Case
    {
        const char* name;
        QString text;
        QString trimmed;
        qsizetype lead;
    };
    const Case cases[] = {
        {"none", QStringLiteral("select 1"), QStringLiteral("select 1"), 0},
        {"both ends", QStringLiteral("\r\n \tselect 1;\n\n"), QStringLiteral("select 1;"), 4},
        {"inner kept", QStringLiteral(" a \n b "), QStringLiteral("a \n b"), 1},
        {"only white", QStringLiteral(" \n\t "), QString(), 4},
        {"empty", QString(), QString(), 0},
    };
    for (const Case& c : cases)
    {
        QString text = c.text;
        EXPECT_EQ(TrimBatchInPlace(text), c.lead) << c.name;
        EXPECT_EQ(text, c.trimmed) << c.name;
    }
}

// A run's text of millions of characters is trimmed where it lies; a text
// another holder shares stays as that holder has it.
TEST(BatchSplitterTest, ABatchOfOneHolderIsTrimmedWithoutACopy)
{
    QString text =
        QStringLiteral("\n  ") + QString(3000000, QLatin1Char('x')) + QStringLiteral(";\r\n\r\n");
    const QChar* const pBefore = text.constData();
    EXPECT_EQ(TrimBatchInPlace(text), 3);
    EXPECT_EQ(text.constData(), pBefore + 3);
    EXPECT_EQ(text.size(), 3000001);
    EXPECT_TRUE(text.endsWith(QStringLiteral("x;")));

    QString shared = QStringLiteral(" select 2 ");
    const QString other = shared;
    EXPECT_EQ(TrimBatchInPlace(shared), 1);
    EXPECT_EQ(shared, QStringLiteral("select 2"));
    EXPECT_EQ(other, QStringLiteral(" select 2 "));
}
} // namespace
