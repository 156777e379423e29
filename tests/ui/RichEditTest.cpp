/*
 * Puts one set of checks to CRichEditCtrl over three kinds of widget: a QPlainTextEdit, the same
 * with its lines packed, and a QTextEdit. The fixture makes the widget and attaches the control,
 * and the tests then work through the control, so that all three have to answer alike. What ties
 * them together is the count of positions: a line end is one position whatever its bytes, and
 * text, selection, search and formats share these indexes. The last test takes the counting
 * function by itself and compares it with what a QTextDocument holds.
 */
#include "platform/ui/RichEdit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextEdit>

#include <memory>

namespace
{
enum class EditKind
{
    Plain,       // the SQL editor's widget
    PackedPlain, // the output pane's: lines kept packed
    Rich,
};

// Names the test instances, so the three names must differ and hold letters and digits only. Rich
// leaves the switch and takes the return at the end, which gives the function an answer on every
// path.
std::string KindName(const ::testing::TestParamInfo<EditKind>& info)
{
    switch (info.param)
    {
    case EditKind::Plain:
        return "PlainTextEdit";
    case EditKind::PackedPlain:
        return "PackedPlainTextEdit";
    case EditKind::Rich:
        break;
    }
    return "TextEdit";
}

// Owns the widget that the control works on. One of the two pointers is set, according to the
// parameter, and the tests use that to tell which widget they have.
class RichEditTest : public ::testing::TestWithParam<EditKind>
{
protected:
    void SetUp() override
    {
        if (GetParam() != EditKind::Rich)
        {
            m_plain = std::make_unique<QPlainTextEdit>();
            m_edit.Attach(m_plain.get());
            // Comes after Attach, since it is the attached widget's text that is to be kept
            // packed.
            if (GetParam() == EditKind::PackedPlain)
                m_edit.KeepLinesPacked();
        }
        else
        {
            m_rich = std::make_unique<QTextEdit>();
            m_rich->setAcceptRichText(false);
            m_edit.Attach(m_rich.get());
        }
    }

    // Takes the widget away under the control, which stays attached; resetting the pointer that is
    // already null does nothing.
    void DestroyWidget()
    {
        m_plain.reset();
        m_rich.reset();
    }

    // Starts from -2, which no test expects, so a GetSel that leaves its arguments alone is
    // noticed.
    std::pair<long, long> Sel() const
    {
        long start = -2;
        long end = -2;
        m_edit.GetSel(start, end);
        return {start, end};
    }

    std::unique_ptr<QPlainTextEdit> m_plain;
    std::unique_ptr<QTextEdit> m_rich;
    // Declared last and so destroyed first, while the widget still exists.
    CRichEditCtrl m_edit;
};

TEST_P(RichEditTest, LineEndsCountOnePositionWhateverTheirBytes)
{
    // CR LF, LF and an empty line: each line end is one position.
    m_edit.SetWindowText("ab\r\ncd\n\nef");
    EXPECT_EQ(m_edit.GetWindowText(), QString("ab\ncd\n\nef"));
    EXPECT_EQ(m_edit.GetTextLength(), 9);
    EXPECT_EQ(m_edit.GetLineCount(), 4);

    const struct
    {
        long pos;
        long line;
        int lineLength;
    } chars[] = {{0, 0, 2}, {2, 0, 2}, {3, 1, 2}, {5, 1, 2}, {6, 2, 0}, {7, 3, 2}, {9, 3, 2}};
    for (const auto& c : chars)
    {
        EXPECT_EQ(m_edit.LineFromChar(c.pos), c.line) << "position " << c.pos;
        EXPECT_EQ(m_edit.LineLength(c.pos), c.lineLength) << "position " << c.pos;
    }

    const struct
    {
        int line;
        int index;
        const char* text;
    } lines[] = {{0, 0, "ab"}, {1, 3, "cd"}, {2, 6, ""}, {3, 7, "ef"}, {4, -1, ""}};
    for (const auto& l : lines)
    {
        EXPECT_EQ(m_edit.LineIndex(l.line), l.index) << "line " << l.line;
        EXPECT_EQ(m_edit.GetLine(l.line), QString(l.text)) << "line " << l.line;
    }

    EXPECT_EQ(m_edit.GetTextRange(1, 4), QString("b\nc"));
    // An end of -1 means the end of the text.
    EXPECT_EQ(m_edit.GetTextRange(7, -1), QString("ef"));
    m_edit.SetSel(3, 8);
    EXPECT_EQ(m_edit.GetSelText(), QString("cd\n\ne"));
}

TEST_P(RichEditTest, TextIndexesAreControlPositions)
{
    // A program that finds something in GetWindowText selects it by that index.
    m_edit.SetWindowText("select 1\r\nfrom t\r\nwhere x");
    const QString text = m_edit.GetWindowText();
    // Nine positions for the first line and seven for the second put "where" at 16; counting CR LF
    // as two would give 18 and select the wrong text.
    const long at = text.indexOf("where");
    m_edit.SetSel(at, at + 5);
    EXPECT_EQ(m_edit.GetSelText(), QString("where"));
    EXPECT_EQ(m_edit.LineFromChar(at), 2);
}

TEST_P(RichEditTest, SetSelFollowsTheEditControlRules)
{
    m_edit.SetWindowText("0123456789");
    // Reversed ends are swapped, -1 as the end selects up to the end of the text, and values
    // outside are cut to it: 100 becomes 10 and -7 becomes 0.
    const struct
    {
        long start;
        long end;
        long wantStart;
        long wantEnd;
    } cases[] = {
        {2, 5, 2, 5}, {5, 2, 2, 5}, {0, -1, 0, 10}, {3, 100, 3, 10}, {-7, 4, 0, 4}, {4, 4, 4, 4},
    };
    for (const auto& c : cases)
    {
        m_edit.SetSel(c.start, c.end);
        EXPECT_EQ(Sel(), std::make_pair(c.wantStart, c.wantEnd)) << c.start << ", " << c.end;
    }

    // A start of -1 drops the selection and leaves the caret at its end.
    m_edit.SetSel(2, 6);
    m_edit.SetSel(-1, 0);
    EXPECT_EQ(Sel(), std::make_pair(6L, 6L));
}

TEST_P(RichEditTest, ReplaceSelIsUndoableOnlyWhenAsked)
{
    m_edit.SetWindowText("abc");
    EXPECT_FALSE(m_edit.GetModify());
    // Selects "b", so the two new letters end at position 3, where the caret is left.
    m_edit.SetSel(1, 2);
    m_edit.ReplaceSel("XY", true);
    EXPECT_EQ(m_edit.GetWindowText(), QString("aXYc"));
    EXPECT_EQ(Sel(), std::make_pair(3L, 3L));
    EXPECT_TRUE(m_edit.GetModify());
    ASSERT_TRUE(m_edit.CanUndo());
    m_edit.Undo();
    EXPECT_EQ(m_edit.GetWindowText(), QString("abc"));

    m_edit.SetSel(3, 3);
    m_edit.ReplaceSel("d", true);
    // A change that cannot be undone clears the history before it as well: the "d" was undoable,
    // yet CanUndo is false afterwards. The text still counts as modified.
    m_edit.ReplaceSel("\r\ne", false);
    EXPECT_EQ(m_edit.GetWindowText(), QString("abcd\ne"));
    EXPECT_FALSE(m_edit.CanUndo());
    EXPECT_TRUE(m_edit.GetModify());

    // New text starts afresh, with the modified flag cleared and the caret at 0.
    m_edit.SetWindowText("new");
    EXPECT_FALSE(m_edit.GetModify());
    EXPECT_EQ(Sel(), std::make_pair(0L, 0L));
}

TEST_P(RichEditTest, ReplaceRangeLeavesTheSelectionAlone)
{
    m_edit.SetWindowText("one\ntwo");
    m_edit.SetSel(4, 6);
    // Start 7 is the end of the text, so this appends.
    m_edit.ReplaceRange(7, -1, "\nthree");
    EXPECT_EQ(m_edit.GetWindowText(), QString("one\ntwo\nthree"));
    EXPECT_EQ(Sel(), std::make_pair(4L, 6L));
    // Three characters become one in front of the selection, so it moves from 4-6 to 2-4 and still
    // holds "tw". Comparing the text and not the numbers shows that it follows its characters.
    m_edit.ReplaceRange(0, 3, "1");
    EXPECT_EQ(m_edit.GetWindowText(), QString("1\ntwo\nthree"));
    EXPECT_EQ(m_edit.GetSelText(), QString("tw"));
}

TEST_P(RichEditTest, FindTextHonoursRangeDirectionCaseAndWholeWord)
{
    //                  0         1         2         3
    //                  0123456789012345678901234567890123456
    m_edit.SetWindowText("Select a\r\nfrom selected; select b");
    // In the 32 positions of the text "Select" is at 0, "selected" at 14 and "select" at 24.
    // Searching down, min and max bound the match, end included: 14 to 20 just holds six letters,
    // 14 to 19 does not. Without FR_DOWN the search runs back from min, and the match must end
    // there or before: from 30 it finds the one at 24, from 29 the one at 14. A min of -1, or one
    // past the text such as 40, starts from its end.
    const struct
    {
        const char* name;
        unsigned flags;
        long min;
        long max;
        const char* text;
        long want;
    } cases[] = {
        {"first match, any case", FR_DOWN, 0, -1, "select", 0},
        {"match case skips the capital", FR_DOWN | FR_MATCHCASE, 0, -1, "select", 14},
        {"whole word skips 'selected'", FR_DOWN | FR_WHOLEWORD, 1, -1, "select", 24},
        {"match must end inside the range", FR_DOWN, 14, 19, "select", -1},
        {"match ending at the range end", FR_DOWN, 14, 20, "select", 14},
        {"up finds the match nearest the start point", 0, -1, -1, "select", 24},
        {"up takes a match ending at the start point", 0, 30, 0, "select", 24},
        {"up ignores a match past the start point", 0, 29, 0, "select", 14},
        {"up with whole word", FR_WHOLEWORD, 23, -1, "select", 0},
        {"up, case and whole word", FR_WHOLEWORD | FR_MATCHCASE, 40, -1, "Select", 0},
        {"a line end in the text is one position", FR_DOWN, 0, -1, "a\r\nfrom", 7},
        {"not there", FR_DOWN, 0, -1, "insert", -1},
        {"empty text finds nothing", FR_DOWN, 0, -1, "", -1},
    };
    for (const auto& c : cases)
    {
        long end = -1;
        EXPECT_EQ(m_edit.FindText(c.flags, c.min, c.max, c.text, &end), c.want) << c.name;
        if (c.want >= 0)
        {
            // The reported end must fit the text searched for, less its CR: "a\r\nfrom" has seven
            // characters but covers the six positions from 7 to 13.
            EXPECT_EQ(m_edit.GetTextRange(c.want, end).size(), QString(c.text).remove('\r').size())
                << c.name;
        }
    }
}

TEST_P(RichEditTest, CharFormatChangesTheRangeOnly)
{
    m_edit.SetWindowText("abcdef");
    // A caret outside the range, so that a format applied by moving the selection would show at
    // the end.
    m_edit.SetSel(5, 5);
    CHARFORMAT cf;
    // The mask says which fields of the record count; here the bold effect and the colour.
    cf.dwMask = CFM_BOLD | CFM_COLOR;
    cf.dwEffects = CFE_BOLD;
    cf.crTextColor = QColor(255, 0, 0);
    m_edit.SetCharFormat(2, 4, cf);

    // Having a colour of its own, the text no longer reports CFE_AUTOCOLOR.
    const CHARFORMAT inside = m_edit.GetCharFormat(2);
    EXPECT_TRUE(inside.dwEffects & CFE_BOLD);
    EXPECT_FALSE(inside.dwEffects & CFE_AUTOCOLOR);
    EXPECT_EQ(inside.crTextColor, QColor(255, 0, 0));
    // The range 2 to 4 takes in the characters at 2 and 3, so 1 and 4 are the nearest ones outside
    // it.
    for (long outside : {1L, 4L})
    {
        const CHARFORMAT plain = m_edit.GetCharFormat(outside);
        EXPECT_FALSE(plain.dwEffects & CFE_BOLD) << outside;
        EXPECT_TRUE(plain.dwEffects & CFE_AUTOCOLOR) << outside;
    }
    EXPECT_EQ(Sel(), std::make_pair(5L, 5L));
    EXPECT_EQ(m_edit.GetWindowText(), QString("abcdef"));
}

TEST_P(RichEditTest, TabStopsInTwipsBecomeTheWidgetsTabDistance)
{
    m_edit.SetTabStops(420);
    EXPECT_EQ(m_edit.GetTabStops(), 420);
    // A twip is 1/1440 of an inch: at 96 pixels per inch, 420 twips are 420 * 96 / 1440 = 28
    // pixels.
    const qreal pixels = 420.0 * m_edit.GetWidget()->logicalDpiX() / 1440.0;
    const qreal actual = m_plain ? m_plain->tabStopDistance() : m_rich->tabStopDistance();
    EXPECT_DOUBLE_EQ(actual, pixels);
    // The stops survive a new text.
    m_edit.SetWindowText("a\tb");
    EXPECT_DOUBLE_EQ(m_plain ? m_plain->tabStopDistance() : m_rich->tabStopDistance(), pixels);
}

TEST_P(RichEditTest, UndoLimitZeroSwitchesUndoOff)
{
    EXPECT_EQ(m_edit.SetUndoLimit(0), 0);
    // Typed while undo is off, so it leaves nothing to take back; the "y" after the limit is
    // raised does.
    m_edit.ReplaceSel("x", true);
    EXPECT_FALSE(m_edit.CanUndo());
    EXPECT_EQ(m_edit.SetUndoLimit(700), 700);
    EXPECT_EQ(m_edit.GetUndoLimit(), 700);
    m_edit.ReplaceSel("y", true);
    EXPECT_TRUE(m_edit.CanUndo());
}

TEST_P(RichEditTest, HiddenSelectionIsDrawnAsPlainText)
{
    QWidget* widget = m_edit.GetWidget();
    // Remembered before hiding, to compare with once the selection is shown again. If the second
    // HideSelection(true) saved the look anew, the hidden colours would come back here instead.
    const QColor highlight = widget->palette().color(QPalette::Active, QPalette::Highlight);
    m_edit.HideSelection(true);
    EXPECT_TRUE(m_edit.IsSelectionHidden());
    // Hiding gives the highlight the colour of the background, so a selection no longer stands
    // out.
    EXPECT_EQ(widget->palette().color(QPalette::Active, QPalette::Highlight),
              widget->palette().color(QPalette::Active, QPalette::Base));
    m_edit.HideSelection(true); // twice keeps the first saved look
    m_edit.HideSelection(false);
    EXPECT_FALSE(m_edit.IsSelectionHidden());
    EXPECT_EQ(widget->palette().color(QPalette::Active, QPalette::Highlight), highlight);
}

TEST_P(RichEditTest, WordWrapAndReadOnlyReachTheWidget)
{
    m_edit.SetWordWrap(false);
    EXPECT_FALSE(m_edit.GetWordWrap());
    m_edit.SetWordWrap(true);
    EXPECT_TRUE(m_edit.GetWordWrap());
    m_edit.SetReadOnly(true);
    EXPECT_TRUE(m_edit.IsReadOnly());
    // Read-only stops the user, not the program.
    m_edit.ReplaceSel("output");
    EXPECT_EQ(m_edit.GetWindowText(), QString("output"));
}

TEST_P(RichEditTest, ViewportPointsAndLinesMapToPositions)
{
    QWidget* widget = m_edit.GetWidget();
    widget->resize(300, 120);
    widget->show();
    // Without wrapping, one line of text is one row on the screen, and scrolling by 20 rows is
    // scrolling by 20 lines.
    m_edit.SetWordWrap(false);
    QString text;
    for (int line = 0; line < 100; ++line)
        text += QString("line %1\n").arg(line);
    m_edit.SetWindowText(text);
    // Lets the shown widget lay out its text and set up its scroll range before it is scrolled.
    QApplication::processEvents();

    EXPECT_EQ(m_edit.GetFirstVisibleLine(), 0);
    m_edit.LineScroll(20);
    QApplication::processEvents();
    const int first = m_edit.GetFirstVisibleLine();
    // One line of leeway, as a line partly scrolled out at the top may still be the first visible
    // one.
    EXPECT_GE(first, 19);
    EXPECT_LE(first, 20);

    // A character's place maps back to the character.
    const long pos = m_edit.LineIndex(first + 2) + 3;
    const QPoint point = m_edit.PosFromChar(pos);
    EXPECT_TRUE(m_edit.GetWidget()->viewport()->rect().contains(point));
    // A little right and down of the corner, to land inside the character and not on the edge it
    // shares with the one before.
    EXPECT_EQ(m_edit.CharFromPos(point + QPoint(1, 2)), pos);
}

TEST_P(RichEditTest, HandleOfADestroyedWidgetAnswersEmpty)
{
    m_edit.SetWindowText("text");
    // A copy is attached to the same widget, so both have to notice when it goes.
    CRichEditCtrl copy = m_edit;
    DestroyWidget();
    for (const CRichEditCtrl* edit : {&m_edit, &copy})
    {
        EXPECT_FALSE(edit->IsWindow());
        EXPECT_EQ(edit->GetTextLength(), 0);
        EXPECT_TRUE(edit->GetWindowText().isEmpty());
        EXPECT_EQ(edit->FindText(FR_DOWN, 0, -1, "text"), -1);
        EXPECT_EQ(edit->LineIndex(0), -1);
    }
    // Changes through a handle without a widget do nothing and must not crash.
    m_edit.SetSel(0, 2);
    m_edit.ReplaceSel("x");
    m_edit.SetWindowText("y");
    long start = -2;
    long end = -2;
    // GetSel still writes both values, so callers get 0 and 0 and not what their variables held
    // before.
    m_edit.GetSel(start, end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 0);
}

INSTANTIATE_TEST_SUITE_P(BothWidgets, RichEditTest,
                         ::testing::Values(EditKind::Plain, EditKind::PackedPlain, EditKind::Rich),
                         KindName);

} // namespace

namespace
{
// Each line end is one position wherever it stands: the count reads the
// text in blocks of characters, so every case is placed across the edges
// of such blocks too, and long runs of line ends must not overflow it.
TEST(RichEditPositionsTest, EachLineEndCountsOnePositionWhereverItStands)
{
    // Positions are UTF-16 units: the emoji takes two, so with "a", "b" and the line end the last
    // case has five. CR followed by LF is one end, but LF followed by CR is two, and CR CR LF is a
    // lone CR and then a pair. The paragraph separator U+2029 counts as a line end too.
    const struct
    {
        const char16_t* text;
        long positions;
        long lineEnds;
    } cases[] = {
        {u"", 0, 0},
        {u"a", 1, 0},
        {u"\r\n", 1, 1},
        {u"\r\r\n", 2, 2},
        {u"\n\r", 2, 2},
        {u"a\r", 2, 1},
        {u"\x2029", 1, 1},
        {u"\r\n\r\n", 2, 2},
        {u"a\U0001F600b\n", 5, 1},
    };
    for (const auto& c : cases)
        for (int nBefore = 0; nBefore <= 17; ++nBefore)
            for (const int nAfter : {0, 1, 9})
            {
                const QString text = QString(nBefore, QLatin1Char('x')) +
                                     QString::fromUtf16(c.text) + QString(nAfter, QLatin1Char('y'));
                long nLineEnds = -1;
                EXPECT_EQ(CountRichEditPositions(text, &nLineEnds),
                          nBefore + c.positions + nAfter)
                    << text.toStdString();
                EXPECT_EQ(nLineEnds, c.lineEnds) << text.toStdString();
                QPlainTextEdit edit;
                edit.setPlainText(text);
                // A document's characterCount includes the separator closing its last block, which
                // is not part of the text; hence the 1 taken off.
                EXPECT_EQ(edit.document()->characterCount() - 1, nBefore + c.positions + nAfter)
                    << "the count is what the document holds: " << text.toStdString();
            }

    long nLineEnds = 0;
    // Far more line ends than a 16-bit count could hold, first as LF, then as CR LF pairs, where
    // 600000 characters are 300000 positions, and last as an odd number of lone CRs.
    EXPECT_EQ(CountRichEditPositions(QString(600000, QLatin1Char('\n')), &nLineEnds), 600000);
    EXPECT_EQ(nLineEnds, 600000);
    EXPECT_EQ(CountRichEditPositions(QStringLiteral("\r\n").repeated(300000), &nLineEnds), 300000);
    EXPECT_EQ(nLineEnds, 300000);
    EXPECT_EQ(CountRichEditPositions(QStringLiteral("\r").repeated(300001), &nLineEnds), 300001);
    EXPECT_EQ(nLineEnds, 300001);
}
} // namespace
