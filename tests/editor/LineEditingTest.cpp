// The editor's line and selection editing as a user reaches it: the Edit >
// Advanced items (enabled only with a selection) and the editor's keys.
// Each command on a table of texts and selections, the text it leaves and
// what is selected afterwards, and one Undo taking the command back.
#include "app/MainFrame.h"
#include "common/CommandIds.h"
#include "editor/QryView.h"
#include "platform/ui/Commands.h"
#include "querywindow/ChildFrame.h"
#include "tests/editor/EditorTestFixtures.h"
#include "tests/support/ChildFrameStateAccess.h"
#include "tests/support/KeyPress.h"

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace
{
using testsupport::PressKey;
using testsupport::Settle;

// The Edit > Advanced menu of the query windows' menu bar.
QMenu* AdvancedMenu(CMainFrame* frame)
{
    // Menu texts carry "&" for their access keys, so both levels are compared with it stripped.
    // The result is null when either text is not found, and callers assert on that before using
    // the menu.
    for (QAction* top : frame->menuBar()->actions())
        if (top->menu() && top->text().remove(QLatin1Char('&')) == QStringLiteral("Edit"))
            for (QAction* item : top->menu()->actions())
                if (item->menu() && item->text().remove(QLatin1Char('&')) == "Advanced")
                    return item->menu();
    return nullptr;
}

// Each test opens its editor with OpenEditor, loads a text and selection with SetText, then sends
// a command and reads back the text.
class LineEditingTest : public testsupport::EditorWindowTest
{
protected:
    LineEditingTest() : testsupport::EditorWindowTest(QStringLiteral("lineediting")) {}

    // Returns null when no window opens, so tests assert on the result before going on.
    CQryView* OpenEditor()
    {
        CChildFrame* window = OpenWindow();
        if (!window)
            return nullptr;
        CQryView* view = WindowStateOf(*window).m_pQryView;
        // In Qt a widget gets the keyboard focus only while its window is the active one, so the
        // window is activated before the view asks for the focus.
        frame->activateWindow();
        view->setFocus();
        Settle();
        return view;
    }

    // The text goes in first because the offsets refer to the new text. Equal offsets leave a bare
    // caret and no selection.
    static void SetText(CQryView* view, const QString& text, long nStart, long nEnd)
    {
        view->SetTextFromProgram(text, false);
        view->GetRichEditCtrl().SetSel(nStart, nEnd);
    }
};

struct EditingCase
{
    const char* name;
    const char* text;
    // Offsets count characters of the decoded text, not UTF-8 bytes: "SELECT 'Ä' FROM T" ends at
    // 17 although the Ä takes two bytes in the literal.
    long nStart;
    long nEnd;
    // The menu command and the key below must name the same action, since both are held to the
    // same expected result.
    UINT nID;
    int nKey;
    Qt::KeyboardModifiers modifiers;
    const char* expected;
    const char* selectedAfter;
};

const Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;
const Qt::KeyboardModifiers kCtrlShift = Qt::ControlModifier | Qt::ShiftModifier;

// Tabs and blanks are exchanged by count, not by column: five blanks become a tab and one blank,
// three stay, and each tab turns back into four blanks. Line commands work on whole lines and
// widen the selection to them, so 1 to 4 in "ab\ncd" ends as both lines selected. A selection
// ending at the start of a line leaves that line alone: 0 to 6 in "l1\nl2\nl3" does not indent l3.
const EditingCase kEditingCases[] = {
    {"uppercase", "select a from t", 0, 8, ID_MAKE_UPPERCASE, Qt::Key_U, kCtrlShift,
     "SELECT A from t", "SELECT A"},
    {"lowercase", "SELECT 'Ä' FROM T", 0, 17, ID_MAKE_LOWERCASE, Qt::Key_U, kCtrl,
     "select 'ä' from t", "select 'ä' from t"},
    {"tabify a run of five blanks", "a     b", 0, 7, ID_TABIFY_SELECTION, Qt::Key_B, kCtrl, "a\t b",
     "a\t b"},
    {"tabify leaves runs shorter than a tab", "a   b\n        c", 0, 15, ID_TABIFY_SELECTION,
     Qt::Key_B, kCtrl, "a   b\n\t\tc", "a   b\n\t\tc"},
    {"untabify mixed tabs", "\tx\t y", 0, 5, ID_UNTABIFY_SELECTION, Qt::Key_B, kCtrlShift,
     "    x     y", "    x     y"},
    {"indent two lines selected with their line end", "l1\nl2\nl3", 0, 6, ID_INCREASE_INDENT,
     Qt::Key_Tab, Qt::NoModifier, "\tl1\n\tl2\nl3", "\tl1\n\tl2"},
    {"indent from inside a line", "ab\ncd", 1, 4, ID_INCREASE_INDENT, Qt::Key_Tab, Qt::NoModifier,
     "\tab\n\tcd", "\tab\n\tcd"},
    {"outdent six blanks, blanks and a tab, a tab, nothing", "      six\n  \ttwo\n\tt\nnone", 0, 24,
     ID_DECREASE_INDENT, Qt::Key_Backtab, Qt::ShiftModifier, "  six\ntwo\nt\nnone",
     "  six\ntwo\nt\nnone"},
    {"comment adds -- at column 0 unless the line has it", "  a\n--b\n  -- c\nd", 0, 16,
     ID_COMMENT_SELECTION, Qt::Key_K, kCtrl, "--  a\n--b\n  -- c\n--d", "--  a\n--b\n  -- c\n--d"},
    {"comment a line holding -- in a string", "SELECT '--x'", 0, 12, ID_COMMENT_SELECTION,
     Qt::Key_K, kCtrl, "--SELECT '--x'", "--SELECT '--x'"},
    {"uncomment keeps the indentation and strings", "  --a\n--b\nSELECT '--' AS c", 0, 26,
     ID_UNCOMMENT_SELECTION, Qt::Key_K, kCtrlShift, "  a\nb\nSELECT '--' AS c",
     "  a\nb\nSELECT '--' AS c"},
    {"block comment", "SELECT '/*' AS a", 0, 16, ID_COMMENT_BLOCK, Qt::Key_Asterisk,
     kCtrl | Qt::KeypadModifier, "/*SELECT '/*' AS a*/", "/*SELECT '/*' AS a*/"},
    {"block comment of a block comment changes nothing", " /* x */ ", 0, 9, ID_COMMENT_BLOCK,
     Qt::Key_Asterisk, kCtrl | Qt::KeypadModifier, " /* x */ ", " /* x */ "},
    {"uncomment a block comment keeps the blanks", " /* x */ ", 0, 9, ID_UNCOMMENT_SELECTION,
     Qt::Key_K, kCtrlShift, "  x  ", "  x  "},
};

TEST_F(LineEditingTest, EachCommandFromTheMenuAndByItsKeyChangesTheTextInOneUndoableStep)
{
    CQryView* view = OpenEditor();
    ASSERT_NE(view, nullptr);
    // The expected texts of the table are written for tabs of four blanks, so another size would
    // fail the tab and indent rows.
    ASSERT_EQ(view->m_nTabSize, 4);
    QMenu* advanced = AdvancedMenu(frame);
    ASSERT_NE(advanced, nullptr);
    for (const EditingCase& c : kEditingCases)
    {
        // The text is loaded anew for each route, so the key starts from the same text and
        // selection as the menu did.
        for (const bool bByKey : {false, true})
        {
            SCOPED_TRACE(std::string(c.name) + (bByKey ? " by key" : " by menu"));
            const QString original = QString::fromUtf8(c.text);
            SetText(view, original, c.nStart, c.nEnd);
            if (bByKey)
                PressKey(view, c.nKey, c.modifiers);
            else
            {
                QAction* action = frame->Commands().GetAction(c.nID);
                ASSERT_NE(action, nullptr);
                // The menu is updated after the selection is set, so the item's state reflects it.
                // The state is asserted because triggering a disabled QAction does nothing, which
                // would only show up as a wrong text.
                frame->Commands().UpdateMenu(advanced);
                ASSERT_TRUE(action->isEnabled());
                action->trigger();
            }
            Settle();
            EXPECT_EQ(view->toPlainText(), QString::fromUtf8(c.expected));
            EXPECT_EQ(view->GetRichEditCtrl().GetSelText(), QString::fromUtf8(c.selectedAfter));
            // Rows that leave the text as it was, such as the block comment of a block comment,
            // have no change to take back and skip the Undo.
            if (original != QString::fromUtf8(c.expected))
            {
                PressKey(view, Qt::Key_Z, kCtrl);
                EXPECT_EQ(view->toPlainText(), original) << "one Undo takes the command back";
            }
        }
    }
}

TEST_F(LineEditingTest, WithoutASelectionTheItemsAreGreyedAndTheKeysChangeNothing)
{
    CQryView* view = OpenEditor();
    ASSERT_NE(view, nullptr);
    QMenu* advanced = AdvancedMenu(frame);
    ASSERT_NE(advanced, nullptr);
    const QString text = QStringLiteral("select 1 -- a\n  from t");
    SetText(view, text, 3, 3);
    frame->Commands().UpdateMenu(advanced);
    // The text is not reloaded between rows, so a key that did change it would make the later rows
    // fail too.
    for (const EditingCase& c : kEditingCases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(frame->Commands().GetAction(c.nID)->isEnabled());
        // Shift+Tab has its own effect without a selection, which the next test covers, so for
        // these two keys only the greyed item is checked.
        if (c.nKey == Qt::Key_Tab || c.nKey == Qt::Key_Backtab)
            continue;
        PressKey(view, c.nKey, c.modifiers);
        EXPECT_EQ(view->toPlainText(), text);
    }
}

TEST_F(LineEditingTest, ShiftTabWithoutASelectionDeletesOnlyABlankOrTabBeforeTheCaret)
{
    CQryView* view = OpenEditor();
    ASSERT_NE(view, nullptr);
    const struct
    {
        const char* text;
        long nCaret;
        const char* expected;
    } cases[] = {
        {"a \tb", 3, "a b"},
        {"a  b", 2, "a b"},
        {"ab", 1, "ab"},
        {" ab", 0, " ab"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        SetText(view, QString::fromUtf8(c.text), c.nCaret, c.nCaret);
        PressKey(view, Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(view->toPlainText(), QString::fromUtf8(c.expected));
    }
}

TEST_F(LineEditingTest, WrappedLinesAreIndentedByTheirRealLinesAndTheViewWrapsAgain)
{
    CQryView* view = OpenEditor();
    ASSERT_NE(view, nullptr);
    view->EnableWordWrap();
    const QString longLine = QStringLiteral("word ").repeated(200);
    // The long line has 200 times 5, so 1,000 characters; the 6 more are the line end and "short",
    // which makes the selection cover the whole text.
    SetText(view, longLine + QStringLiteral("\nshort"), 0, longLine.size() + 6);
    ASSERT_GT(view->document()->documentLayout()->documentSize().height(), 2.0)
        << "the long line is wrapped";
    PressKey(view, Qt::Key_Tab, Qt::NoModifier);
    // One tab per real line: none may appear where the long line is merely wrapped on screen.
    EXPECT_EQ(view->toPlainText(), QStringLiteral("\t") + longLine + QStringLiteral("\n\tshort"));
    EXPECT_TRUE(view->GetRichEditCtrl().GetWordWrap());
}
} // namespace
