/*
 * Runs the text helpers over CRichEditCtrl on three kinds of edit widget and expects the same
 * results from each. The test parameter decides in SetUp which Qt widget is made and attached; a
 * test then loads text and a selection through the control, calls a helper and compares the
 * selection, the text or the scroll position. Positions count a line end as one character, whether
 * it was given as LF or CR LF, and an end of -1 means the end of the text. Several helpers are
 * also called with a null control, which they must accept.
 */
#include "common/RichEditHelpers.h"

#include "platform/ui/RichEdit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetricsF>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextEdit>

#include <cmath>
#include <memory>

namespace
{
// A new kind also needs its branch in SetUp, a name in KindName and an entry in the list at the
// end.
enum class EditKind
{
    Plain,       // the SQL editor's widget
    PackedPlain, // the output pane's: lines kept packed
    Rich,
};

// gtest needs a distinct name for each parameter. Rich leaves the switch for the last return, so a
// kind added without a case would also be called "TextEdit" and clash with it.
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

class RichEditHelpersTest : public ::testing::TestWithParam<EditKind>
{
protected:
    void SetUp() override
    {
        // Both plain kinds use the same Qt widget; they differ only in the call to
        // KeepLinesPacked, made once the widget is attached.
        if (GetParam() != EditKind::Rich)
        {
            m_plain = std::make_unique<QPlainTextEdit>();
            m_edit.Attach(m_plain.get());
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

    // The text goes in first, because the selection's positions count in the new text.
    void Load(const QString& text, long start, long end)
    {
        m_edit.SetWindowText(text);
        m_edit.SetSel(start, end);
    }

    std::pair<long, long> Sel() const
    {
        // No case expects -2, so a GetSel that fills nothing in cannot pass.
        long start = -2;
        long end = -2;
        m_edit.GetSel(start, end);
        return {start, end};
    }

    // Just one of the two widgets exists in a test. The other pointer stays null, which the tab
    // stop test uses to tell them apart.
    std::unique_ptr<QPlainTextEdit> m_plain;
    std::unique_ptr<QTextEdit> m_rich;
    // Declared after the widgets, so it is destroyed before the one it is attached to.
    CRichEditCtrl m_edit;
};

// The character after the caret is tried before the one in front of it. Going forward, the caret
// keeps its side of the brace: from 2, just after the "(" at 1, it lands at 8, just after the ")"
// at 7. Going back, it lands before the opening brace from either side, so 5 and 6 both lead to 3.
TEST_P(RichEditHelpersTest, GoToMatchingBraceFromEachCaretPosition)
{
    const struct
    {
        const char* text;
        long caret;
        long landing;
    } cases[] = {
        // f ( a ( b ) c )
        // 0 1 2 3 4 5 6 7 8
        {"f(a(b)c)", 0, 0}, // no brace at or before the caret
        {"f(a(b)c)", 1, 7}, // before the first "(": before the last ")"
        {"f(a(b)c)", 2, 8}, // right after the first "(": right after the last ")"
        {"f(a(b)c)", 3, 5}, {"f(a(b)c)", 4, 6},
        {"f(a(b)c)", 5, 3}, // before a ")": before its "("
        {"f(a(b)c)", 6, 3}, {"f(a(b)c)", 7, 1},
        {"f(a(b)c)", 8, 1}, // right after the last ")": before the first "("
        {"((", 0, 0},       // no match moves nothing
        {"((", 1, 1},       {"((", 2, 2},
        {"[a(b]c)", 0, 4}, // other pairs do not count
        {"<x>{y}", 0, 2},   {"<x>{y}", 6, 3},
        {"'(' )", 1, 4}, // quotes are plain text
        {"", 0, 0},
    };
    for (const auto& c : cases)
    {
        Load(c.text, c.caret, c.caret);
        GoToMatchingBrace(&m_edit);
        EXPECT_EQ(Sel(), std::make_pair(c.landing, c.landing)) << c.text << " at " << c.caret;
    }

    // With a selection the search starts from its end.
    Load("f(a(b)c)", 0, 1);
    // The end, 1, stands before the "(" and leads to 7, with the selection collapsed to a caret.
    // From the start, 0, no brace would be found.
    GoToMatchingBrace(&m_edit);
    EXPECT_EQ(Sel(), std::make_pair(7L, 7L));
    GoToMatchingBrace(nullptr);
}

// At position 0 only the following character counts, so "a)" gives false there. In "(a)" a brace
// does follow position 0, yet the selection from 0 to 1 makes the answer false.
TEST_P(RichEditHelpersTest, IsBraceAtCaretLooksAfterThenBefore)
{
    const struct
    {
        const char* text;
        long start;
        long end;
        bool want;
    } cases[] = {
        {"a(b", 1, 1, true},                        // brace after the caret
        {"a(b", 2, 2, true},                        // brace before the caret
        {"a(b", 3, 3, false},                       // neither
        {"(", 0, 0, true},    {"a)", 0, 0, false},  // nothing before position 0
        {"x<", 2, 2, true},   {"(a)", 0, 1, false}, // a selection rules it out
        {"", 0, 0, false},
    };
    for (const auto& c : cases)
    {
        Load(c.text, c.start, c.end);
        EXPECT_EQ(IsBraceAtCaret(&m_edit), c.want) << c.text << " at " << c.start;
        // The helper only answers a question, so caret and selection must stay where Load put
        // them.
        EXPECT_EQ(Sel(), std::make_pair(c.start, c.end)) << "selection kept for " << c.text;
    }
    EXPECT_FALSE(IsBraceAtCaret(nullptr));
}

// The character after the caret decides. A word character selects the whole run around it, and any
// other character is selected alone, so caret 6 gives the space and not the "select" before it. At
// a line end or the text's end nothing is selected, yet the result is still true, so true does not
// mean that a word was found.
TEST_P(RichEditHelpersTest, SelectWordAtCaret)
{
    const struct
    {
        const char* name;
        const char* text;
        long caret;
        const char* want;
        long wantStart;
    } cases[] = {
        {"inside col_1", "select col_1 from t", 9, "col_1", 7},
        {"start of col_1", "select col_1 from t", 7, "col_1", 7},
        {"before a space", "select col_1 from t", 6, " ", 6},
        {"first word", "select col_1 from t", 0, "select", 0},
        {"at a line end", "select col_1\nfrom t", 12, "", 12},
        {"at the end", "select col_1 from t", 19, "", 19},
        {"punctuation", "a,b", 1, ",", 1},
        {"non-ASCII letters are word characters", "x über_y", 3, "über_y", 2},
    };
    for (const auto& c : cases)
    {
        // As a QString, "ü" is one position and not two bytes, so caret 3 stands just after it and
        // the word starts at 2.
        Load(QString::fromUtf8(c.text), c.caret, c.caret);
        EXPECT_TRUE(SelectWordAtCaret(&m_edit)) << c.name;
        EXPECT_EQ(GetRichEditSelText(&m_edit), QString::fromUtf8(c.want)) << c.name;
        EXPECT_EQ(Sel().first, c.wantStart) << c.name;
    }
    EXPECT_FALSE(SelectWordAtCaret(nullptr));
}

// The lines start at 0, 6, 12 and 13. The count n starts at 1 with the position's own line:
// position 8 is on line1, so n = 3 passes the empty line and selects 13 to 18.
TEST_P(RichEditHelpersTest, SelectRichEditLineCountsFromTheLineOfThePosition)
{
    const QString text = "line0\nline1\n\nline3";
    const struct
    {
        long pos;
        int n;
        long start;
        long end;
    } cases[] = {
        {2, 0, 0, 5},   // n = 0 is the line itself, as n = 1
        {2, 1, 0, 5},   //
        {2, 2, 6, 11},  // the next line, without its line end
        {2, 3, 12, 12}, // an empty line
        {8, 3, 13, 18}, // counted from the position's line
        {2, 9, 2, 2},   // no such line: the caret goes to the position
    };
    for (const auto& c : cases)
    {
        // The caret starts at 0, so the case without such a line shows that it really moves to
        // position 2.
        Load(text, 0, 0);
        SelectRichEditLine(c.pos, &m_edit, c.n);
        EXPECT_EQ(Sel(), std::make_pair(c.start, c.end)) << c.pos << ", n = " << c.n;
    }
}

// With each CR LF counted once, the lines start at 0, 6, 8 and 9. A position on a line end belongs
// to the line it closes: 5 still gives "first" and 7 gives "x".
TEST_P(RichEditHelpersTest, LineTextWithoutItsLineEnd)
{
    m_edit.SetWindowText("first\r\nx\r\n\r\nlast");
    const struct
    {
        long pos;
        const char* want;
    } cases[] = {{0, "first"}, {5, "first"}, {6, "x"},    {7, "x"},
                 {8, ""},      {9, "last"},  {13, "last"}};
    for (const auto& c : cases)
        EXPECT_EQ(GetRichEditLineText(&m_edit, c.pos), QString(c.want)) << c.pos;
}

TEST_P(RichEditHelpersTest, SelectedTextStopsAtANul)
{
    Load(QString("ab") + QChar(0) + "cd\nef", 0, -1);
    EXPECT_EQ(GetRichEditSelText(&m_edit), QString("ab"));
    // The length counts the whole selection, the NUL and the line end included: 2 + 1 + 2 + 1 + 2
    // = 8. It can therefore be larger than the size of the text returned above.
    EXPECT_EQ(GetRichEditSelLength(&m_edit), 8);
    Load("one\ntwo", 2, 5);
    EXPECT_EQ(GetRichEditSelText(&m_edit), QString("e\nt"));
    EXPECT_EQ(GetRichEditSelLength(&m_edit), 3);
}

// Going down, a match must lie wholly inside the range: "Name" needs 0 to 4, so an end of 3 finds
// nothing. Going up, start is the upper bound and the search runs towards 0: from 13, the
// whole-word search passes over name_x at 6 and finds 0.
TEST_P(RichEditHelpersTest, FindRichEditTextHonoursCaseWholeWordAndDirection)
{
    //                   0         1         2
    //                   0123456789012345678901234567
    m_edit.SetWindowText("Name, name_x, NAME\nname");
    const struct
    {
        const char* name;
        long start;
        long end;
        const char* text;
        bool matchCase;
        bool wholeWord;
        bool up;
        long want;
    } cases[] = {
        {"any case", 1, -1, "name", false, false, false, 6},
        {"match case", 0, -1, "NAME", true, false, false, 14},
        {"whole word skips name_x", 1, -1, "name", false, true, false, 14},
        {"range end cuts the match", 0, 3, "name", false, false, false, -1},
        {"up from the end", 23, -1, "name", false, false, true, 19},
        {"up, whole word, match case", 18, -1, "name", true, true, true, -1},
        {"up, whole word", 13, -1, "name", false, true, true, 0},
        {"missing", 0, -1, "table", false, false, false, -1},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(FindRichEditText(c.start, c.end, c.text, &m_edit, c.matchCase, c.wholeWord, c.up),
                  c.want)
            << c.name;
    }
    // The searches report a position only; the caret is still where SetWindowText left it.
    EXPECT_EQ(Sel(), std::make_pair(0L, 0L)); // nothing selected
    EXPECT_EQ(FindRichEditText(0, -1, "name", nullptr, false, false, false), -1);
}

// The stop is the laid-out width of the tab size's spaces in the font, to
// the fraction of a pixel, so a tab after text that fills the columns up to
// a stop goes on to the next one; a larger font gives wider stops.
TEST_P(RichEditHelpersTest, SetRichEditTabStopsStepsByTheFontsSpaces)
{
    Load("a\tb\tc", 1, 3);
    QFont font("Monospace");
    font.setPixelSize(15);
    SetRichEditTabStops(&m_edit, font, 4);
    QWidget* widget = m_edit.GetWidget();
    // Measured for the widget, so that the width fits the resolution the widget draws with.
    const qreal spaces = QFontMetricsF(font, widget).horizontalAdvance(QStringLiteral("    "));
    ASSERT_GT(spaces, 0);
    const qreal distance = m_plain ? m_plain->tabStopDistance() : m_rich->tabStopDistance();
    EXPECT_DOUBLE_EQ(distance, spaces);
    // GetTabStops counts in twips, 1440 to the inch: at 96 dots per inch, a stop of 32 pixels is
    // 480.
    EXPECT_EQ(m_edit.GetTabStops(), std::lround(spaces * 1440 / widget->logicalDpiX()));
    // Setting the stops must not disturb the user's selection.
    EXPECT_EQ(Sel(), std::make_pair(1L, 3L));

    const long narrow = m_edit.GetTabStops();
    font.setPixelSize(40);
    SetRichEditTabStops(&m_edit, font, 4);
    EXPECT_GT(m_edit.GetTabStops(), narrow);
}

// A bare caret at the end of nonempty text moves to the new end: 2 plus the three positions of
// "b\r\nc" gives 5. Otherwise the selection stays, even one that reaches the end, and is cut to
// the new length, so 2 to 9 over "abc" becomes 2 to 3. Setting text into an empty pane is the
// exception: the caret at 0 is also at the end but does not follow.
TEST_P(RichEditHelpersTest, PutRichEditTextFollowsTheEndOrKeepsTheUsersPlace)
{
    const struct
    {
        const char* name;
        const char* before;
        long start;
        long end;
        bool append;
        const char* text;
        const char* after;
        long wantStart;
        long wantEnd;
    } cases[] = {
        {"append at the end follows it", "a\n", 2, 2, true, "b\r\nc", "a\nb\nc", 5, 5},
        {"append keeps a selection in the middle", "l1\nl2\nl3", 3, 5, true, "\nl4",
         "l1\nl2\nl3\nl4", 3, 5},
        {"append keeps a caret away from the end", "l1\nl2", 1, 1, true, "!", "l1\nl2!", 1, 1},
        {"append keeps a selection reaching the end", "l1\nl2", 3, 5, true, "\nl3", "l1\nl2\nl3", 3,
         5},
        {"set with the caret at the end", "old", 3, 3, false, "new text", "new text", 8, 8},
        {"set into an empty pane leaves the caret at 0", "", 0, 0, false, "abc", "abc", 0, 0},
        {"set keeps the user's selection", "0123456789", 2, 4, false, "abcdefgh", "abcdefgh", 2, 4},
        {"set cuts a selection past the new end", "0123456789", 2, 9, false, "abc", "abc", 2, 3},
    };
    for (const auto& c : cases)
    {
        Load(c.before, c.start, c.end);
        PutRichEditText(c.append, c.text, &m_edit);
        EXPECT_EQ(m_edit.GetWindowText(), QString(c.after)) << c.name;
        EXPECT_EQ(Sel(), std::make_pair(c.wantStart, c.wantEnd)) << c.name;
    }
    PutRichEditText(true, "ignored", nullptr);
}

TEST_P(RichEditHelpersTest, PutRichEditTextKeepsTheScrolledPlace)
{
    QWidget* widget = m_edit.GetWidget();
    // A small window, so that 200 lines need scrolling.
    widget->resize(300, 120);
    widget->show();
    QString lines;
    for (int line = 0; line < 200; ++line)
        lines += QString("line %1\n").arg(line);
    m_edit.SetWindowText(lines);
    // Lets Qt bring layout and scroll range up to date before positions and scroll values are
    // used.
    QApplication::processEvents();
    const long middle = m_edit.LineIndex(100);
    m_edit.SetSel(middle, middle + 4);
    QApplication::processEvents();
    // The user then scrolls away from the selection with the scroll bar.
    QScrollBar* bar = m_edit.GetWidget()->verticalScrollBar();
    // Moves the view off the selection, so that restoring the selection by scrolling to it would
    // be noticed.
    bar->setValue(bar->value() / 2);
    const int scrolled = bar->value();
    // At 0 there would be no scrolled place to lose, and the check after the append would prove
    // little.
    ASSERT_GT(scrolled, 0);

    PutRichEditText(true, lines, &m_edit);
    QApplication::processEvents();
    EXPECT_EQ(bar->value(), scrolled);
    EXPECT_EQ(Sel(), std::make_pair(middle, middle + 4));

    // With the caret at the end, appended output scrolls into sight.
    m_edit.SetSel(m_edit.GetTextLength(), m_edit.GetTextLength());
    PutRichEditText(true, lines, &m_edit);
    QApplication::processEvents();
    EXPECT_GT(bar->value(), scrolled);
    // A larger scroll value alone does not show that the end was reached, so the last position
    // must also lie inside the viewport.
    EXPECT_TRUE(m_edit.GetWidget()->viewport()->rect().contains(
        m_edit.PosFromChar(m_edit.GetTextLength())));
}

// Every TEST_P above runs once for each kind listed here; a kind left out is not tested at all.
INSTANTIATE_TEST_SUITE_P(BothWidgets, RichEditHelpersTest,
                         ::testing::Values(EditKind::Plain, EditKind::PackedPlain, EditKind::Rich),
                         KindName);

} // namespace
