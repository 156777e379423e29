// An editor that shows its long lines cut (KeepLinesCut) while its text is
// edited: the lines the control counts follow every change (typing, new
// lines, removals over cuts, Undo and Redo) without being counted anew,
// and text put in keeps each new line a line of its own and long ones cut.
#include "platform/ui/RichEdit.h"
#include "platform/ui/RichEditCuts.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace
{
// The lines as the paragraphs say: a paragraph that goes on with the line
// before it starts no line. Each line's first position.
std::vector<long> LineStartsCounted(const QTextDocument* document, const CRichEditCtrl& edit)
{
    std::vector<long> starts;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        if (block.blockNumber() == 0 || !IsCutBefore(edit, block.position()))
            starts.push_back(block.position());
    return starts;
}

void ExpectLinesAsCounted(const QPlainTextEdit& plain, const CRichEditCtrl& edit,
                          const QString& text)
{
    const std::vector<long> starts = LineStartsCounted(plain.document(), edit);
    ASSERT_EQ(edit.GetLineCount(), static_cast<int>(starts.size()));
    for (std::size_t i = 0; i < starts.size(); ++i)
    {
        EXPECT_EQ(edit.LineIndex(static_cast<int>(i)), starts[i]) << "line " << i;
        EXPECT_EQ(edit.LineFromChar(starts[i]), static_cast<long>(i)) << "line " << i;
    }
    EXPECT_EQ(edit.GetWindowText(), text);
    // As a save reads it: in slices of positions.
    QString slices;
    for (long nFrom = 0; nFrom < edit.GetTextLength(); nFrom += 1500)
        slices += edit.GetTextRange(nFrom, std::min(nFrom + 1500, edit.GetTextLength()));
    EXPECT_EQ(slices, text);
    EXPECT_EQ(GetFinalTextSize(edit), text.size());
    EXPECT_EQ(edit.GetWindowText().split(QLatin1Char('\n')).size(), edit.GetLineCount());
}

QString LongLine(int nSize, QChar fill)
{
    QString line;
    while (line.size() < nSize)
        line += QString(fill) + QStringLiteral("%1 ").arg(line.size() % 97);
    return line;
}

TEST(CutLinesEditTest, LinesFollowEveryChangeWithoutBeingCountedAnew)
{
    QPlainTextEdit plain;
    CRichEditCtrl edit(&plain);
    edit.KeepLinesCut();
    QString text = QStringLiteral("short\n") + LongLine(3500, u'a') + QStringLiteral("\nmid\n") +
                   LongLine(2200, u'b') + QStringLiteral("\nend");
    edit.SetWindowText(text);
    ASSERT_TRUE(HasCutLines(edit));
    ExpectLinesAsCounted(plain, edit, text);

    // Changes anywhere: a character typed, a line end put in or taken
    // out, a stretch over several cuts taken away, text with line ends put
    // in; after each, Undo and Redo. The text read back follows a plain
    // string edited the same way, index for index.
    QRandomGenerator random(65);
    for (int round = 0; round < 300; ++round)
    {
        SCOPED_TRACE(round);
        const long nSize = static_cast<long>(text.size());
        const long nAt = static_cast<long>(random.bounded(static_cast<int>(nSize + 1)));
        long nTo = nAt;
        QString insert;
        switch (round % 5)
        {
        case 0:
            insert = QStringLiteral("x");
            break;
        case 1:
            insert = QStringLiteral("\n");
            break;
        case 2:
            nTo = std::min(nSize, nAt + static_cast<long>(random.bounded(2500)));
            break;
        case 3:
            insert = QStringLiteral("p\nq\r\nr");
            nTo = std::min(nSize, nAt + 3);
            break;
        default:
            insert = LongLine(1500 + random.bounded(1000), u'c');
            break;
        }
        // A surrogate pair is never split by these edits: there is none.
        const QString before = text;
        edit.SetSel(PositionFromTextIndex(edit, nAt), EndPositionFromTextIndex(edit, nTo));
        edit.ReplaceSel(insert, true);
        QString normalized = insert;
        normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text = text.left(nAt) + normalized + text.mid(nTo);
        ExpectLinesAsCounted(plain, edit, text);
        if (round % 3 == 0)
        {
            edit.Undo();
            ExpectLinesAsCounted(plain, edit, before);
            edit.Redo();
            ExpectLinesAsCounted(plain, edit, text);
        }
        if (HasFailure())
            break;
    }
    // No display line grew past twice the bound by these changes.
    for (QTextBlock block = plain.document()->begin(); block.isValid(); block = block.next())
        EXPECT_LE(block.length() - 1, 2 * CutLineChars()) << "block " << block.blockNumber();
}

// The text indexes where a selection most often goes wrong: each line's
// start and end, each cut, and one character either side of them.
std::vector<long> EdgesOf(const QPlainTextEdit& plain, const CRichEditCtrl& edit,
                          const QString& text)
{
    std::vector<long> edges;
    auto add = [&](long n)
    {
        for (long d = -1; d <= 1; ++d)
            if (n + d >= 0 && n + d <= text.size())
                edges.push_back(n + d);
    };
    add(0);
    add(static_cast<long>(text.size()));
    for (qsizetype at = text.indexOf(QLatin1Char('\n')); at >= 0;
         at = text.indexOf(QLatin1Char('\n'), at + 1))
    {
        add(static_cast<long>(at));
        add(static_cast<long>(at) + 1);
    }
    for (QTextBlock block = plain.document()->begin(); block.isValid(); block = block.next())
        if (IsCutBefore(edit, block.position()))
            add(TextIndexFromPosition(edit, block.position()));
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    return edges;
}

// The ways a selection is taken away or written over: the control's own
// replacement, its Clear, and the text edit's own keys and Cut, which
// know nothing of cuts.
enum class Route
{
    Replace,
    Clear,
    TypedKey,
    DeleteKey,
    BackspaceKey,
    EditCut,
};

TEST(CutLinesEditTest, SelectionsFromLineStartsAndCutsKeepEveryLineEnd)
{
    QPlainTextEdit plain;
    CRichEditCtrl edit(&plain);
    edit.KeepLinesCut();
    QString text = QStringLiteral("-- first line\n") + LongLine(5000, u'a') +
                   QStringLiteral("\nBBB\n") + LongLine(2600, u'b') + QStringLiteral("\nend");
    edit.SetWindowText(text);
    ASSERT_TRUE(HasCutLines(edit));
    ExpectLinesAsCounted(plain, edit, text);

    const Route routes[] = {Route::Replace, Route::Clear,        Route::TypedKey, Route::DeleteKey,
                            Route::Replace, Route::BackspaceKey, Route::EditCut};
    QRandomGenerator random(71);
    for (int round = 0; round < 400; ++round)
    {
        SCOPED_TRACE(round);
        // Both ends at edges, or one of them anywhere; now and then a long
        // line put back, so cuts never run out.
        const std::vector<long> edges = EdgesOf(plain, edit, text);
        auto edge = [&] { return edges[random.bounded(static_cast<quint32>(edges.size()))]; };
        long nAt = edge();
        long nTo = round % 4 == 3 ? random.bounded(static_cast<int>(text.size() + 1)) : edge();
        if (nAt > nTo)
            std::swap(nAt, nTo);
        const Route route = routes[round % std::size(routes)];
        QString insert;
        if (route == Route::Replace)
            insert = round % 3 == 0   ? LongLine(1200 + random.bounded(1500), u'c')
                     : round % 3 == 1 ? QStringLiteral("SELECT 2;")
                                      : QStringLiteral("p\nq");
        else if (route == Route::TypedKey)
            insert = QStringLiteral("S");
        // A surrogate pair is never split by these edits: there is none.
        const QString before = text;
        edit.SetSel(PositionFromTextIndex(edit, nAt), EndPositionFromTextIndex(edit, nTo));
        const bool bSelected = nAt < nTo;
        switch (route)
        {
        case Route::Replace:
            edit.ReplaceSel(insert, true);
            break;
        case Route::Clear:
            edit.Clear();
            break;
        case Route::TypedKey:
        {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_S, Qt::ShiftModifier, insert);
            QApplication::sendEvent(&plain, &key);
            break;
        }
        case Route::DeleteKey:
        case Route::BackspaceKey:
        {
            // Only over a selection: at a caret these keys are the
            // editor's to take care of where a cut falls.
            if (!bSelected)
                continue;
            QKeyEvent key(QEvent::KeyPress,
                          route == Route::DeleteKey ? Qt::Key_Delete : Qt::Key_Backspace,
                          Qt::NoModifier);
            QApplication::sendEvent(&plain, &key);
            break;
        }
        case Route::EditCut:
            edit.Cut();
            break;
        }
        text = text.left(nAt) + insert + text.mid(nTo);
        ExpectLinesAsCounted(plain, edit, text);
        if (round % 3 == 0 && text != before)
        {
            edit.Undo();
            ExpectLinesAsCounted(plain, edit, before);
            edit.Redo();
            ExpectLinesAsCounted(plain, edit, text);
        }
        if (HasFailure())
            break;
    }
}

TEST(CutLinesEditTest, TextPutInAtACutKeepsItsOwnLines)
{
    // A line of three display lines, the first ending with a character
    // beyond the basic plane (the cut never splits it); text put in before,
    // at and after that cut, and over one or two cuts; a long text put in
    // at the line's start, whose own 1,000th and 1,001st units are one
    // character (cut after it, not between its halves).
    const QString line = QString(999, u'a') + QStringLiteral("\U0001F600") + QString(1500, u'b');
    const QString pasted = QString(999, u'p') + QStringLiteral("\U0001F601") + QString(1200, u'q');
    struct Case
    {
        const char* name;
        long nFrom; // text indexes of the selection replaced
        long nTo;
        QString insert;
    };
    const Case cases[] = {
        {"before the pair that ends a display line", 999, 999, QStringLiteral("X\nY")},
        {"at the cut", 1001, 1001, QStringLiteral("X\nY")},
        {"after the cut", 1002, 1002, QStringLiteral("X\nY")},
        {"over one cut", 990, 1010, QStringLiteral("\n")},
        {"over two cuts", 10, 2400, QStringLiteral("Z")},
        {"a new line at the cut", 1001, 1001, QStringLiteral("\n")},
        {"the pair taken away", 999, 1001, QString()},
        {"a long text with a pair across its first thousand", 0, 0, pasted},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        QPlainTextEdit plain;
        CRichEditCtrl edit(&plain);
        edit.KeepLinesCut();
        edit.SetWindowText(QStringLiteral("top\n") + line + QStringLiteral("\nbottom"));
        ASSERT_TRUE(HasCutLines(edit));
        const long nBase = 4;
        edit.SetSel(PositionFromTextIndex(edit, nBase + c.nFrom),
                    EndPositionFromTextIndex(edit, nBase + c.nTo));
        edit.ReplaceSel(c.insert, true);
        const QString expected = QStringLiteral("top\n") + line.left(c.nFrom) + c.insert +
                                 line.mid(c.nTo) + QStringLiteral("\nbottom");
        ExpectLinesAsCounted(plain, edit, expected);
        // The pair stays whole on one display line.
        for (QTextBlock block = plain.document()->begin(); block.isValid(); block = block.next())
        {
            const QString shown = block.text();
            EXPECT_FALSE(!shown.isEmpty() && shown.front().isLowSurrogate());
            EXPECT_FALSE(!shown.isEmpty() && shown.back().isHighSurrogate());
        }
        edit.Undo();
        ExpectLinesAsCounted(plain, edit,
                             QStringLiteral("top\n") + line + QStringLiteral("\nbottom"));
    }
}
} // namespace

namespace
{
void Type(QPlainTextEdit& plain, int key, Qt::KeyboardModifiers modifiers, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(&plain, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(&plain, &release);
}

// The whole text typed over, where its last paragraph is a cut line's later
// display line (whose mark the text document hands the one paragraph left):
// that paragraph goes on with no line, so the lines typed after it are
// lines of their own.
TEST(CutLinesEditTest, TextTypedOverEverythingStartsALineOfItsOwn)
{
    QPlainTextEdit plain;
    CRichEditCtrl edit(&plain);
    edit.KeepLinesCut();
    edit.SetWindowText(QStringLiteral("top\n") + LongLine(2500, u'a'));
    ASSERT_TRUE(HasCutLines(edit));
    ASSERT_TRUE(IsCutBefore(edit, plain.document()->lastBlock().position()));
    Type(plain, Qt::Key_A, Qt::ControlModifier, QString());
    Type(plain, Qt::Key_S, Qt::ShiftModifier, QStringLiteral("S"));
    ExpectLinesAsCounted(plain, edit, QStringLiteral("S"));
    Type(plain, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    Type(plain, Qt::Key_T, Qt::ShiftModifier, QStringLiteral("T"));
    ExpectLinesAsCounted(plain, edit, QStringLiteral("S\nT"));
    edit.Undo();
    edit.Redo();
    ExpectLinesAsCounted(plain, edit, QStringLiteral("S\nT"));
}
} // namespace
