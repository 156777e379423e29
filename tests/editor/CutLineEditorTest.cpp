// A dump's long line in the editor: shown cut into display lines of at most
// 1,000 characters (never inside a surrogate pair), while every command
// the user reaches by its key or menu item acts on the line as the one line
// it is: typing, Enter, Backspace and Delete where a cut falls, Left and
// Right over a cut, Copy, Cut and Paste over one cut and several, Undo of
// each, the caret's line and column, Match Brace, Go To Line, Find and
// Replace All over cuts with its Undo, and Save, whose bytes are the
// file's.
#include "app/MainFrame.h"
#include "common/CommandIds.h"
#include "common/RichEditHelpers.h"
#include "dialogs/GoToLineDlg.h"
#include "editor/OVFindReplaceDialog.h"
#include "editor/OrvaneDoc.h"
#include "editor/QryView.h"
#include "platform/ui/CommandIds.h"
#include "platform/ui/Commands.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/RichEditCuts.h"
#include "querywindow/ChildFrame.h"
#include "tests/editor/EditorTestFixtures.h"
#include "tests/editor/LargeCutScript.h"
#include "tests/support/ChildFrameStateAccess.h"
#include "tests/support/EventWait.h"
#include "tests/support/KeyPress.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextBlock>

#include <functional>
#include <span>

namespace
{
using testsupport::PressKey;
using testsupport::Settle;

bool WaitFor(const std::function<bool()>& done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done())
    {
        if (clock.elapsed() > 60000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// The first line of the editor's text, then a line of 3,520 characters
// whose first display line ends with a character beyond the basic plane
// (its 1,000th and 1,001st UTF-16 units), then a last line. The long line
// is shown in four display lines; it holds the words "cutword" around
// every 250th character, so some of them stand across a cut.
const QString kHead = QStringLiteral("SELECT (1);\n");
QString LongLine()
{
    QString line = QStringLiteral("INSERT INTO t VALUES ('");
    while (line.size() < 999)
        line += QLatin1Char('a' + line.size() % 26);
    line += QStringLiteral("\U0001F600");
    int n = 0;
    while (line.size() < 3500)
    {
        // One of the words stands across the second cut (after 2,001).
        if (line.size() >= 1990 && line.size() < 1997)
        {
            line += QString(1997 - line.size(), QLatin1Char('y')) + QStringLiteral("cutword");
            continue;
        }
        line += (++n % 25 == 0) ? QStringLiteral("cutword") : QStringLiteral("x%1 ").arg(n % 10);
    }
    line += QStringLiteral("');");
    return line;
}
const QString kTail = QStringLiteral("\n-- end");

// Where the line's first cut falls, as an index of the text: after the
// character beyond the basic plane.
const long kLine = 12; // the long line's first index
const long kCut = kLine + 1001;

// Where a case puts the caret before its keys: before or after a cut
// (the same index of the text, the end of one display line or the start of
// the next), or at an index of the text.
enum class Place
{
    Index,
    BeforeCut,
    AfterCut,
};

struct KeyCase
{
    const char* name;
    Place place;
    long nAnchor; // text indexes (Place::Index), a selection when they differ
    long nCaret;
    std::function<void(CQryView*)> keys;
    // What the text becomes, from the text before.
    std::function<QString(const QString&)> change;
    long nCaretAfter; // the caret's index afterwards
    const char* lineColumn;
};

class CutLineEditorTest : public testsupport::EditorWindowTest
{
protected:
    CutLineEditorTest() : testsupport::EditorWindowTest(QStringLiteral("cutline")) {}

    void TearDown() override
    {
        QApplication::clipboard()->clear();
        testsupport::EditorWindowTest::TearDown();
    }

    QString Text() const { return kHead + LongLine() + kTail; }

    CQryView* OpenEditor()
    {
        window = OpenWindow();
        if (!window)
            return nullptr;
        CQryView* view = WindowStateOf(*window).m_pQryView;
        frame->activateWindow();
        view->setFocus();
        view->SetTextFromProgram(Text(), false);
        Settle();
        return view;
    }

    // As the Edit menu refreshes its items before it shows.
    void Trigger(UINT nID)
    {
        frame->Commands().UpdateIdleActions();
        QAction* action = frame->Commands().GetAction(nID);
        ASSERT_NE(action, nullptr);
        ASSERT_TRUE(action->isEnabled()) << nID;
        action->trigger();
    }

    static CRichEditCtrl Edit(CQryView* view) { return view->GetRichEditCtrl(); }

    // The caret's (or the selection's) place as an index of the text.
    static long CaretIndex(CQryView* view)
    {
        return TextIndexFromPosition(Edit(view), view->textCursor().position());
    }

    // The text as it is shown: each display line, a cut one too, ends with
    // '\n'; the longest display line in *pLongest.
    static int DisplayLines(CQryView* view, int* pLongest)
    {
        *pLongest = 0;
        for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next())
            *pLongest = std::max(*pLongest, block.length() - 1);
        return view->document()->blockCount();
    }

    // The places at a cut are at the cut at text index nCutAt.
    void RunKeyCases(std::span<const KeyCase> cases, long nCutAt = kCut);

    CChildFrame* window = nullptr;
};

void Type(CQryView* view, const QString& text)
{
    testsupport::Type(view, text);
}

// Puts the caret (or the selection) where each case says in a new window
// holding Text(), presses its keys, and compares the text, the caret and
// the status bar's "Ln, Col"; a case that changed the text is saved, then
// undone and redone by its keys.
void CutLineEditorTest::RunKeyCases(std::span<const KeyCase> cases, long nCutAt)
{
    for (const KeyCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CQryView* view = OpenEditor();
        ASSERT_NE(view, nullptr);
        CRichEditCtrl edit = Edit(view);
        int nLongest = 0;
        ASSERT_EQ(DisplayLines(view, &nLongest), 6) << "the long line is shown in four";
        ASSERT_LE(nLongest, 1001);
        const QString before = edit.GetWindowText();
        ASSERT_EQ(before, Text());
        if (c.place == Place::Index)
            edit.SetSel(PositionFromTextIndex(edit, c.nAnchor),
                        c.nCaret == c.nAnchor ? PositionFromTextIndex(edit, c.nCaret)
                                              : EndPositionFromTextIndex(edit, c.nCaret));
        else
        {
            const long nAt = c.place == Place::BeforeCut ? EndPositionFromTextIndex(edit, nCutAt)
                                                         : PositionFromTextIndex(edit, nCutAt);
            ASSERT_EQ(c.place == Place::BeforeCut, IsCutAfter(edit, nAt));
            edit.SetSel(nAt, nAt);
        }
        c.keys(view);
        Settle();
        const QString after = c.change(before);
        EXPECT_EQ(edit.GetWindowText(), after);
        EXPECT_EQ(edit.GetLineCount(), after.count(QLatin1Char('\n')) + 1);
        EXPECT_EQ(CaretIndex(view), c.nCaretAfter);
        EXPECT_EQ(WindowStateOf(*window).m_strLineCol, QString::fromUtf8(c.lineColumn));
        DisplayLines(view, &nLongest);
        EXPECT_LE(nLongest, 2 * 1000 + 1) << "a display line grew unbounded";
        if (after != before)
        {
            // What Save writes.
            Doc(window)->SetPathName(File(QStringLiteral("keys.sql")), FALSE);
            {
                testsupport::ScopedModalScript script({IDOK});
                PressKey(view, Qt::Key_S, Qt::ControlModifier);
                EXPECT_TRUE(script.Requests().empty());
            }
            EXPECT_EQ(QString::fromUtf8(testsupport::ReadBytes(File(QStringLiteral("keys.sql")))),
                      after);
            PressKey(view, Qt::Key_Z, Qt::ControlModifier);
            Settle();
            EXPECT_EQ(edit.GetWindowText(), before) << "Undo";
            PressKey(view, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
            Settle();
            EXPECT_EQ(edit.GetWindowText(), after) << "Redo";
        }
        Doc(window)->SetModifiedFlag(FALSE);
        window->close();
        Settle();
        if (HasFailure())
            break;
    }
}

TEST_F(CutLineEditorTest, KeysWhereALineIsCutActOnTheTextAndUndoTakesThemBack)
{
    const KeyCase cases[] = {
        {"a character typed before the cut", Place::Index, kCut - 2, kCut - 2,
         [](CQryView* v) { Type(v, QStringLiteral("q")); },
         [](const QString& t) { return t.left(kCut - 2) + "q" + t.mid(kCut - 2); }, kCut - 1,
         "Ln 2, Col 1001"},
        {"a character typed at the end of the display line", Place::BeforeCut, 0, 0,
         [](CQryView* v) { Type(v, QStringLiteral("q")); },
         [](const QString& t) { return t.left(kCut) + "q" + t.mid(kCut); }, kCut + 1,
         "Ln 2, Col 1003"},
        {"a character typed at the start of the next", Place::AfterCut, 0, 0,
         [](CQryView* v) { Type(v, QStringLiteral("q")); },
         [](const QString& t) { return t.left(kCut) + "q" + t.mid(kCut); }, kCut + 1,
         "Ln 2, Col 1003"},
        {"a character typed after the cut", Place::Index, kCut + 1, kCut + 1,
         [](CQryView* v) { Type(v, QStringLiteral("q")); },
         [](const QString& t) { return t.left(kCut + 1) + "q" + t.mid(kCut + 1); }, kCut + 2,
         "Ln 2, Col 1004"},
        {"Enter at the end of the display line", Place::BeforeCut, 0, 0,
         [](CQryView* v) { PressKey(v, Qt::Key_Return, Qt::NoModifier); },
         [](const QString& t) { return t.left(kCut) + "\n" + t.mid(kCut); }, kCut + 1,
         "Ln 3, Col 1"},
        {"Enter at the start of the next", Place::AfterCut, 0, 0,
         [](CQryView* v) { PressKey(v, Qt::Key_Return, Qt::NoModifier); },
         [](const QString& t) { return t.left(kCut) + "\n" + t.mid(kCut); }, kCut + 1,
         "Ln 3, Col 1"},
        {"Backspace after the cut takes the character beyond the basic plane", Place::AfterCut, 0,
         0, [](CQryView* v) { PressKey(v, Qt::Key_Backspace, Qt::NoModifier); },
         [](const QString& t) { return t.left(kCut - 2) + t.mid(kCut); }, kCut - 2,
         "Ln 2, Col 1000"},
        {"Backspace before the cut", Place::BeforeCut, 0, 0,
         [](CQryView* v) { PressKey(v, Qt::Key_Backspace, Qt::NoModifier); },
         [](const QString& t) { return t.left(kCut - 2) + t.mid(kCut); }, kCut - 2,
         "Ln 2, Col 1000"},
        {"Delete before the cut takes the character after it", Place::BeforeCut, 0, 0,
         [](CQryView* v) { PressKey(v, Qt::Key_Delete, Qt::NoModifier); },
         [](const QString& t) { return t.left(kCut) + t.mid(kCut + 1); }, kCut, "Ln 2, Col 1002"},
        {"Delete after the cut", Place::AfterCut, 0, 0,
         [](CQryView* v) { PressKey(v, Qt::Key_Delete, Qt::NoModifier); },
         [](const QString& t) { return t.left(kCut) + t.mid(kCut + 1); }, kCut, "Ln 2, Col 1002"},
        {"a selection over one cut typed over", Place::Index, kCut - 10, kCut + 10,
         [](CQryView* v) { Type(v, QStringLiteral("q")); },
         [](const QString& t) { return t.left(kCut - 10) + "q" + t.mid(kCut + 10); }, kCut - 9,
         "Ln 2, Col 993"},
        {"a selection over three cuts taken by Backspace", Place::Index, kLine + 5, kLine + 3300,
         [](CQryView* v) { PressKey(v, Qt::Key_Backspace, Qt::NoModifier); },
         [](const QString& t) { return t.left(kLine + 5) + t.mid(kLine + 3300); }, kLine + 5,
         "Ln 2, Col 6"},
        {"Cut (Ctrl+X) over two cuts", Place::Index, kCut - 500, kCut + 1200,
         [](CQryView* v) { PressKey(v, Qt::Key_X, Qt::ControlModifier); },
         [](const QString& t) { return t.left(kCut - 500) + t.mid(kCut + 1200); }, kCut - 500,
         "Ln 2, Col 502"},
        {"Right over the cut", Place::BeforeCut, 0, 0,
         [](CQryView* v) { PressKey(v, Qt::Key_Right, Qt::NoModifier); },
         [](const QString& t) { return t; }, kCut + 1, "Ln 2, Col 1003"},
        {"Left over the cut", Place::AfterCut, 0, 0,
         [](CQryView* v) { PressKey(v, Qt::Key_Left, Qt::NoModifier); },
         [](const QString& t) { return t; }, kCut - 2, "Ln 2, Col 1000"},
        {"Enter inside a later display line, away from a cut", Place::Index, kCut + 1500,
         kCut + 1500, [](CQryView* v) { PressKey(v, Qt::Key_Return, Qt::NoModifier); },
         [](const QString& t) { return t.left(kCut + 1500) + "\n" + t.mid(kCut + 1500); },
         kCut + 1501, "Ln 3, Col 1"},
        {"Enter one after the cut", Place::Index, kCut + 1, kCut + 1,
         [](CQryView* v) { PressKey(v, Qt::Key_Return, Qt::NoModifier); },
         [](const QString& t) { return t.left(kCut + 1) + "\n" + t.mid(kCut + 1); }, kCut + 2,
         "Ln 3, Col 1"},
        {"Enter one before the second cut", Place::Index, kCut + 999, kCut + 999,
         [](CQryView* v) { PressKey(v, Qt::Key_Return, Qt::NoModifier); },
         [](const QString& t) { return t.left(kCut + 999) + "\n" + t.mid(kCut + 999); },
         kCut + 1000, "Ln 3, Col 1"},
        {"Enter over a selection inside a later display line", Place::Index, kCut + 1200,
         kCut + 1300, [](CQryView* v) { PressKey(v, Qt::Key_Return, Qt::NoModifier); },
         [](const QString& t) { return t.left(kCut + 1200) + "\n" + t.mid(kCut + 1300); },
         kCut + 1201, "Ln 3, Col 1"},
        {"a character typed inside a later display line", Place::Index, kCut + 1500, kCut + 1500,
         [](CQryView* v) { Type(v, QStringLiteral("q")); },
         [](const QString& t) { return t.left(kCut + 1500) + "q" + t.mid(kCut + 1500); },
         kCut + 1501, "Ln 2, Col 2503"},
        {"Backspace one after the cut", Place::Index, kCut + 1, kCut + 1,
         [](CQryView* v) { PressKey(v, Qt::Key_Backspace, Qt::NoModifier); },
         [](const QString& t) { return t.left(kCut) + t.mid(kCut + 1); }, kCut, "Ln 2, Col 1002"},
        {"Delete one before the second cut", Place::Index, kCut + 999, kCut + 999,
         [](CQryView* v) { PressKey(v, Qt::Key_Delete, Qt::NoModifier); },
         [](const QString& t) { return t.left(kCut + 999) + t.mid(kCut + 1000); }, kCut + 999,
         "Ln 2, Col 2001"},
        {"a selection from a display line's start typed over", Place::Index, kCut + 1000,
         kCut + 1500, [](CQryView* v) { Type(v, QStringLiteral("q")); },
         [](const QString& t) { return t.left(kCut + 1000) + "q" + t.mid(kCut + 1500); },
         kCut + 1001, "Ln 2, Col 2003"},
    };
    RunKeyCases(cases);
}

// The word keys where the line is cut act on its words as on a line shown
// whole, in one press: the word "yyy...cutword..." that the second cut
// splits is one word.
TEST_F(CutLineEditorTest, WordKeysWhereALineIsCutActOnTheWordsOfTheText)
{
    const QString text = Text();
    const long nCut2 = kCut + 1000; // the second cut, inside the word
    const long nWordStart = text.lastIndexOf(QLatin1Char(' '), nCut2) + 1;
    const long nNextWord = text.indexOf(QLatin1Char(' '), nCut2) + 1;
    ASSERT_GT(nCut2 - nWordStart, 5);
    ASSERT_GT(nNextWord - nCut2, 3);
    const auto col = [](long nIndex)
    { return QStringLiteral("Ln 2, Col %1").arg(nIndex - kLine + 1).toStdString(); };
    const std::string startCol = col(nWordStart);
    const std::string nextCol = col(nNextWord);
    const std::string cutCol = col(nCut2);
    const auto key = [](int nKey, Qt::KeyboardModifiers modifiers)
    { return [nKey, modifiers](CQryView* v) { PressKey(v, nKey, modifiers); }; };
    const auto same = [](const QString& t) { return t; };
    const auto back = [=](const QString& t) { return t.left(nWordStart) + t.mid(nCut2); };
    const auto forward = [=](const QString& t) { return t.left(nCut2) + t.mid(nNextWord); };
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    struct Word
    {
        const char* name;
        Place place;
        long nAt;
        std::function<void(CQryView*)> keys;
        std::function<QString(const QString&)> change;
        long nCaretAfter;
        std::string lineColumn;
    };
    const Word words[] = {
        {"Ctrl+Backspace at the start of the display line", Place::AfterCut, 0,
         key(Qt::Key_Backspace, ctrl), back, nWordStart, startCol},
        {"Ctrl+Backspace at the end of the one before", Place::BeforeCut, 0,
         key(Qt::Key_Backspace, ctrl), back, nWordStart, startCol},
        {"Ctrl+Delete at the end of the display line", Place::BeforeCut, 0,
         key(Qt::Key_Delete, ctrl), forward, nCut2, cutCol},
        {"Ctrl+Delete at the start of the next", Place::AfterCut, 0, key(Qt::Key_Delete, ctrl),
         forward, nCut2, cutCol},
        {"Ctrl+Left at the start of the display line", Place::AfterCut, 0, key(Qt::Key_Left, ctrl),
         same, nWordStart, startCol},
        {"Ctrl+Right at the end of the display line", Place::BeforeCut, 0, key(Qt::Key_Right, ctrl),
         same, nNextWord, nextCol},
        {"Ctrl+Right inside the word before the cut", Place::Index, nWordStart + 1,
         key(Qt::Key_Right, ctrl), same, nNextWord, nextCol},
        {"Ctrl+Left inside the word after the cut", Place::Index, nCut2 + 2,
         key(Qt::Key_Left, ctrl), same, nWordStart, startCol},
    };
    std::vector<KeyCase> cases;
    for (const Word& w : words)
        cases.push_back({w.name, w.place, w.place == Place::Index ? w.nAt : 0,
                         w.place == Place::Index ? w.nAt : 0, w.keys, w.change, w.nCaretAfter,
                         w.lineColumn.c_str()});
    RunKeyCases(cases, nCut2);

    // Shift keeps the anchor: Ctrl+Shift+Left from the start of the display
    // line selects the whole first part of the word.
    CQryView* view = OpenEditor();
    ASSERT_NE(view, nullptr);
    CRichEditCtrl edit = Edit(view);
    const long nAfterCut = PositionFromTextIndex(edit, nCut2);
    ASSERT_TRUE(IsCutBefore(edit, nAfterCut));
    edit.SetSel(nAfterCut, nAfterCut);
    PressKey(view, Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
    Settle();
    EXPECT_EQ(edit.GetSelText(), text.mid(nWordStart, nCut2 - nWordStart));
    Doc(window)->SetModifiedFlag(FALSE);
    window->close();
    Settle();
}

TEST_F(CutLineEditorTest, CopyAndPasteCarryTheLineWholeAndAPastedLongLineIsCut)
{
    CQryView* view = OpenEditor();
    ASSERT_NE(view, nullptr);
    CRichEditCtrl edit = Edit(view);
    const QString text = Text();
    // Copy over one cut and over several, by key and by the menu.
    const struct
    {
        long nFrom;
        long nTo;
        bool bKey;
    } copies[] = {{kCut - 3, kCut + 3, true}, {kLine, kLine + 3300, false}};
    for (const auto& c : copies)
    {
        edit.SetSel(PositionFromTextIndex(edit, c.nFrom), EndPositionFromTextIndex(edit, c.nTo));
        if (c.bKey)
            PressKey(view, Qt::Key_C, Qt::ControlModifier);
        else
            Trigger(ID_EDIT_COPY);
        EXPECT_EQ(QApplication::clipboard()->text(), text.mid(c.nFrom, c.nTo - c.nFrom));
    }
    // A long line pasted into the middle of the long one.
    const QString pasted = LongLine().replace(QLatin1Char('x'), QLatin1Char('p'));
    QApplication::clipboard()->setText(pasted);
    const long nAt = kLine + 2500;
    const long nPos = PositionFromTextIndex(edit, nAt);
    edit.SetSel(nPos, nPos);
    PressKey(view, Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(WaitFor([&] { return !view->IsTextBusy(); }));
    const QString after = text.left(nAt) + pasted + text.mid(nAt);
    EXPECT_EQ(edit.GetWindowText(), after);
    EXPECT_EQ(edit.GetLineCount(), 3);
    EXPECT_EQ(CaretIndex(view), nAt + pasted.size());
    int nLongest = 0;
    EXPECT_GE(DisplayLines(view, &nLongest), 9);
    EXPECT_LE(nLongest, 1001);
    Trigger(ID_EDIT_UNDO);
    EXPECT_EQ(edit.GetWindowText(), text);
    Trigger(ID_EDIT_REDO);
    EXPECT_EQ(edit.GetWindowText(), after);
    Doc(window)->SetModifiedFlag(FALSE);
}

TEST_F(CutLineEditorTest, MatchBraceGoToLineFindAndReplaceAllSeeTheLineWhole)
{
    CQryView* view = OpenEditor();
    ASSERT_NE(view, nullptr);
    CRichEditCtrl edit = Edit(view);
    const QString text = Text();

    // Match Brace from after the "(" of VALUES to after the ")" at the
    // line's end.
    const long nOpen = text.indexOf(QLatin1String("VALUES (")) + 8;
    const long nClose = text.lastIndexOf(QLatin1String("');")) + 2;
    edit.SetSel(PositionFromTextIndex(edit, nOpen), PositionFromTextIndex(edit, nOpen));
    PressKey(view, Qt::Key_BracketRight, Qt::ControlModifier);
    EXPECT_EQ(CaretIndex(view), nClose);
    EXPECT_EQ(WindowStateOf(*window).m_strLineCol,
              QStringLiteral("Ln 2, Col %1").arg(nClose - kLine + 1));

    // Go To Line selects the long line whole, and then the last one.
    PressKey(view, Qt::Key_G, Qt::ControlModifier);
    Settle();
    auto* dialog = frame->findChild<CGoToLineDlg*>();
    ASSERT_NE(dialog, nullptr);
    for (const int nLine : {2, 3})
    {
        dialog->LineEdit()->setText(QString::number(nLine));
        dialog->GoToButton()->click();
        EXPECT_EQ(edit.GetSelText(), text.split(QLatin1Char('\n'))[nLine - 1]) << nLine;
        EXPECT_EQ(edit.LineFromChar(-1), nLine - 1);
    }
    dialog->close();
    Settle();
    view->setFocus();

    // Find: the matches, one standing across a cut among them, in order.
    std::vector<long> matches;
    for (qsizetype at = text.indexOf(QLatin1String("cutword")); at >= 0;
         at = text.indexOf(QLatin1String("cutword"), at + 1))
        matches.push_back(static_cast<long>(at));
    bool bAcross = false;
    for (const long nMatch : matches)
        bAcross = bAcross || (nMatch < kCut && nMatch + 7 > kCut) ||
                  (nMatch < kCut + 1000 && nMatch + 7 > kCut + 1000) ||
                  (nMatch < kCut + 2000 && nMatch + 7 > kCut + 2000);
    ASSERT_TRUE(bAcross) << "no match stands across a cut";
    edit.SetSel(0, 0);
    frame->m_bPopulateFindWhat = 0;
    frame->m_bDisplayInfoMessages = 1;
    PressKey(view, Qt::Key_F, Qt::ControlModifier);
    Settle();
    COVFindReplaceDialog* find = GetRichEditFindState().pFindReplaceDlg;
    ASSERT_NE(find, nullptr);
    find->FindCombo()->setEditText(QStringLiteral("cutword"));
    for (const long nMatch : matches)
    {
        find->FindNextButton()->click();
        long nStart = 0;
        long nEnd = 0;
        edit.GetSel(nStart, nEnd);
        EXPECT_EQ(TextIndexFromPosition(edit, nStart), nMatch);
        EXPECT_EQ(edit.GetSelText(), QStringLiteral("cutword"));
    }
    find->close();
    Settle();

    // Replace All, and its Undo.
    view->setFocus();
    edit.SetSel(0, 0);
    PressKey(view, Qt::Key_H, Qt::ControlModifier);
    Settle();
    COVFindReplaceDialog* replace = GetRichEditFindState().pFindReplaceDlg;
    ASSERT_NE(replace, nullptr);
    replace->FindCombo()->setEditText(QStringLiteral("cutword"));
    replace->ReplaceCombo()->setEditText(QStringLiteral("W"));
    {
        testsupport::ScopedModalScript done({IDOK});
        replace->ReplaceAllButton()->click();
        ASSERT_TRUE(WaitFor([&] { return !view->IsTextBusy(); }));
        ASSERT_EQ(done.Requests().size(), 1u);
        EXPECT_EQ(done.Requests()[0].text,
                  QStringLiteral("%1 occurrence(s) have been replaced.").arg(matches.size()));
    }
    QString replaced = text;
    replaced.replace(QLatin1String("cutword"), QLatin1String("W"));
    EXPECT_EQ(edit.GetWindowText(), replaced);
    // The caret after the last replacement, past every cut before it.
    ASSERT_EQ(text.count(QLatin1Char('W')), 0);
    EXPECT_EQ(CaretIndex(view), replaced.lastIndexOf(QLatin1Char('W')) + 1);
    replace->close();
    Settle();
    view->setFocus();
    Trigger(ID_EDIT_UNDO);
    ASSERT_TRUE(WaitFor([&] { return !view->IsTextBusy(); }));
    // Each replacement made at once is its own undo step.
    for (std::size_t i = 1; i < matches.size() && edit.GetWindowText() != text; ++i)
        Trigger(ID_EDIT_UNDO);
    EXPECT_EQ(edit.GetWindowText(), text);
    Doc(window)->SetModifiedFlag(FALSE);
}

// A script whose third line, 5,000 characters, is shown in five display
// lines; the lines before it are short. Upper case throughout, blanks in
// runs of four and five.
const QString kAbove = QStringLiteral("-- first line\nBBB\n");
const long kLong = 18; // the long line's first index
QString UpperLongLine()
{
    QString line = QStringLiteral("SELECT '");
    for (int n = 0; line.size() < 4998; ++n)
        line += QStringLiteral("ROW%1%2").arg(n % 10).arg(n % 3 == 0 ? QStringLiteral("    ")
                                                                     : QStringLiteral("     "));
    line.truncate(4998);
    return line + QStringLiteral("';");
}
const QString kBelow = QStringLiteral("\nSELECT 3;\n");

// Keys that type text into a widget (a dialog's box).
void TypeInto(QWidget* widget, const QString& text)
{
    for (const QChar ch : text)
    {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &press);
    }
}

struct SelectionCase
{
    const char* name;
    long nAnchor; // text indexes of the selection the user makes
    long nCaret;
    // The user's command, by its key or its menu item.
    std::function<void(CQryView*)> act;
    std::function<QString(const QString&)> change;
    long nCaretAfter; // the caret's text index afterwards; -1: not checked
};

// Replaces [nFrom, nTo) of the text by what f makes of it.
std::function<QString(const QString&)> Over(long nFrom, long nTo,
                                            std::function<QString(const QString&)> f)
{
    return [=](const QString& t)
    { return t.left(nFrom) + f(t.mid(nFrom, nTo - nFrom)) + t.mid(nTo); };
}

TEST_F(CutLineEditorTest, EditsOverASelectionFromALineStartIntoACutLineKeepEveryLineEnd)
{
    const QString text = kAbove + UpperLongLine() + kBelow;
    const QByteArray bytes = text.toUtf8();
    const long kPiece2 = kLong + 1500; // inside the long line's second display line
    auto typed = [](const char* s) { return [=](CQryView* v) { Type(v, QString::fromUtf8(s)); }; };
    auto key = [](int nKey) { return [=](CQryView* v) { PressKey(v, nKey, Qt::NoModifier); }; };
    auto menu = [this](std::vector<UINT> ids)
    {
        return [=, this](CQryView*)
        {
            for (const UINT nID : ids)
                Trigger(nID);
        };
    };
    auto replaced = [](const char* s)
    { return [=](const QString&) { return QString::fromUtf8(s); }; };
    const auto same = [](const QString& t) { return t; };
    const int nTab = 4;
    const QString blanks(nTab, QLatin1Char(' '));
    const SelectionCase cases[] = {
        {"typed over, from the line's start into its second display line", kLong, kPiece2,
         typed("SELECT 2;"), Over(kLong, kPiece2, replaced("SELECT 2;")), kLong + 9},
        {"Delete", kLong, kPiece2, key(Qt::Key_Delete), Over(kLong, kPiece2, replaced("")), kLong},
        {"Backspace", kLong, kPiece2, key(Qt::Key_Backspace), Over(kLong, kPiece2, replaced("")),
         kLong},
        {"Cut from the menu", kLong, kPiece2, menu({ID_EDIT_CUT}),
         Over(kLong, kPiece2, replaced("")), kLong},
        {"Paste from the menu", kLong, kPiece2, menu({ID_EDIT_PASTE}),
         Over(kLong, kPiece2, replaced("SELECT 2;")), kLong + 9},
        {"Make Uppercase of an upper case stretch", kLong, kPiece2, menu({ID_MAKE_UPPERCASE}), same,
         -1},
        {"Make Lowercase", kLong, kPiece2, menu({ID_MAKE_LOWERCASE}),
         Over(kLong, kPiece2, [](const QString& s) { return s.toLower(); }), -1},
        {"Tabify", kLong, kPiece2, menu({ID_TABIFY_SELECTION}),
         Over(kLong, kPiece2, [=](QString s) { return s.replace(blanks, QStringLiteral("\t")); }),
         -1},
        {"Tabify, then Untabify", kLong, kPiece2,
         menu({ID_TABIFY_SELECTION, ID_UNTABIFY_SELECTION}), same, -1},
        {"a block comment", kLong, kPiece2, menu({ID_COMMENT_BLOCK}),
         Over(kLong, kPiece2, [](const QString& s) { return "/*" + s + "*/"; }), -1},
        {"a block comment, then its removal", kLong, kPiece2,
         menu({ID_COMMENT_BLOCK, ID_UNCOMMENT_SELECTION}), same, -1},
        {"typed over, from the line above into the second display line", 14, kPiece2, typed("x"),
         Over(14, kPiece2, replaced("x")), 15},
        {"typed over, ending one before the first cut", kLong, kLong + 999, typed("x"),
         Over(kLong, kLong + 999, replaced("x")), kLong + 1},
        {"typed over, ending at the first cut", kLong, kLong + 1000, typed("x"),
         Over(kLong, kLong + 1000, replaced("x")), kLong + 1},
        {"typed over, ending one after the first cut", kLong, kLong + 1001, typed("x"),
         Over(kLong, kLong + 1001, replaced("x")), kLong + 1},
        {"typed over, from a display line's start into the next", kLong + 1000, kLong + 2500,
         typed("x"), Over(kLong + 1000, kLong + 2500, replaced("x")), kLong + 1001},
        {"typed over, from the line end before into the second display line", kLong - 1, kPiece2,
         typed("x"), Over(kLong - 1, kPiece2, replaced("x")), kLong},
        {"typed over, the whole text", 0, static_cast<long>(text.size()) - 11, typed("x"),
         Over(0, text.size() - 11, replaced("x")), 1},
        {"Enter over a selection from the line's start into the second display line", kLong,
         kPiece2, key(Qt::Key_Return), Over(kLong, kPiece2, replaced("\n")), kLong + 1},
    };
    const QString path = Write(QStringLiteral("above.sql"), bytes);
    for (const SelectionCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        window = OpenWindow(path);
        ASSERT_NE(window, nullptr);
        CQryView* view = WindowStateOf(*window).m_pQryView;
        COrvaneDoc* document = Doc(window);
        ASSERT_TRUE(WaitFor([&] { return !document->IsLoading() && !view->isReadOnly(); }));
        ASSERT_EQ(view->m_nTabSize, nTab);
        CRichEditCtrl edit = Edit(view);
        ASSERT_EQ(edit.GetWindowText(), text);
        ASSERT_EQ(view->document()->blockCount(), 9) << "the long line is shown in five";
        frame->activateWindow();
        view->setFocus();
        QApplication::clipboard()->setText(QStringLiteral("SELECT 2;"));
        edit.SetSel(PositionFromTextIndex(edit, c.nAnchor),
                    EndPositionFromTextIndex(edit, c.nCaret));
        c.act(view);
        ASSERT_TRUE(WaitFor([&] { return !view->IsTextBusy(); }));
        const QString after = c.change(text);
        EXPECT_EQ(edit.GetWindowText(), after);
        EXPECT_EQ(edit.GetLineCount(), after.count(QLatin1Char('\n')) + 1);
        if (c.nCaretAfter >= 0)
        {
            EXPECT_EQ(CaretIndex(view), c.nCaretAfter);
        }
        // What Save writes.
        {
            testsupport::ScopedModalScript script({IDOK});
            PressKey(view, Qt::Key_S, Qt::ControlModifier);
            EXPECT_TRUE(script.Requests().empty());
        }
        EXPECT_EQ(QString::fromUtf8(testsupport::ReadBytes(path)), after);
        Trigger(ID_EDIT_UNDO);
        ASSERT_TRUE(WaitFor([&] { return !view->IsTextBusy(); }));
        for (int n = 0; n < 2 && edit.GetWindowText() != text; ++n)
            Trigger(ID_EDIT_UNDO);
        EXPECT_EQ(edit.GetWindowText(), text) << "Undo";
        testsupport::WriteBytes(path, bytes);
        Doc(window)->SetModifiedFlag(FALSE);
        window->close();
        Settle();
        if (HasFailure())
            break;
    }
}

// Go To Line selects a long line whole; what is typed over it stays a line
// of its own, in the file Save writes.
TEST_F(CutLineEditorTest, TypingOverALongLineSelectedByGoToLineKeepsItALineOfItsOwn)
{
    const QString text = QStringLiteral("-- first line\n") + UpperLongLine() + kBelow;
    const QString path = Write(QStringLiteral("goto.sql"), text.toUtf8());
    window = OpenWindow(path);
    ASSERT_NE(window, nullptr);
    CQryView* view = WindowStateOf(*window).m_pQryView;
    COrvaneDoc* document = Doc(window);
    ASSERT_TRUE(WaitFor([&] { return !document->IsLoading() && !view->isReadOnly(); }));
    frame->activateWindow();
    view->setFocus();
    PressKey(view, Qt::Key_G, Qt::ControlModifier);
    Settle();
    QPointer<CGoToLineDlg> dialog = frame->findChild<CGoToLineDlg*>();
    ASSERT_NE(dialog, nullptr);
    dialog->LineEdit()->clear();
    TypeInto(dialog->LineEdit(), QStringLiteral("2"));
    PressKey(dialog->LineEdit(), Qt::Key_Return, Qt::NoModifier);
    PressKey(dialog->LineEdit(), Qt::Key_Escape, Qt::NoModifier);
    Settle();
    EXPECT_TRUE(!dialog || !dialog->isVisible());
    frame->activateWindow();
    view->setFocus();
    CRichEditCtrl edit = Edit(view);
    ASSERT_EQ(edit.GetSelText(), UpperLongLine());
    Type(view, QStringLiteral("SELECT 2;"));
    const QString after = QStringLiteral("-- first line\nSELECT 2;") + kBelow;
    EXPECT_EQ(edit.GetWindowText(), after);
    EXPECT_EQ(WindowStateOf(*window).m_strLineCol, QStringLiteral("Ln 2, Col 10"));
    testsupport::ScopedModalScript script({IDOK});
    PressKey(view, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(testsupport::ReadBytes(path), after.toUtf8());
}

// A display line that typing grows past twice the bound is cut again, never
// between the two halves of a character beyond the basic plane: one whose
// halves are the display line's 1,000th and 1,001st units, or its 999th
// and 1,000th.
TEST_F(CutLineEditorTest, ADisplayLineGrownByTypingIsCutAgainNeverInsideACharacter)
{
    for (const int nPairAt : {999, 998})
    {
        SCOPED_TRACE(nPairAt);
        window = OpenWindow();
        ASSERT_NE(window, nullptr);
        CQryView* view = WindowStateOf(*window).m_pQryView;
        frame->activateWindow();
        view->setFocus();
        const QString line = QString(nPairAt, QLatin1Char('a')) + QStringLiteral("\U0001F600");
        view->SetTextFromProgram(QStringLiteral("top\n") + line, false);
        Settle();
        CRichEditCtrl edit = Edit(view);
        ASSERT_EQ(view->document()->blockCount(), 2) << "a line of 1,001 units or less is cut";
        edit.SetSel(edit.GetTextLength(), edit.GetTextLength());
        const QString typed(1001, QLatin1Char('b'));
        Type(view, typed);
        const QString after = QStringLiteral("top\n") + line + typed;
        EXPECT_EQ(edit.GetWindowText(), after);
        EXPECT_GT(view->document()->blockCount(), 2) << "the grown display line is not cut";
        for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next())
        {
            const QString shown = block.text();
            EXPECT_LE(shown.size(), 2 * 1000) << block.blockNumber();
            EXPECT_FALSE(!shown.isEmpty() && shown.front().isLowSurrogate()) << block.blockNumber();
            EXPECT_FALSE(!shown.isEmpty() && shown.back().isHighSurrogate()) << block.blockNumber();
        }
        EXPECT_EQ(CaretIndex(view), after.size());
        Doc(window)->SetPathName(File(QStringLiteral("grown.sql")), FALSE);
        {
            testsupport::ScopedModalScript script({IDOK});
            PressKey(view, Qt::Key_S, Qt::ControlModifier);
        }
        EXPECT_EQ(testsupport::ReadBytes(File(QStringLiteral("grown.sql"))), after.toUtf8());
        Doc(window)->SetModifiedFlag(FALSE);
        window->close();
        Settle();
        if (HasFailure())
            break;
    }
}

// The large script of long lines opened from its file: Copy of more than
// 1 MiB of it (read in slices) puts the file's text on the clipboard; Match
// Brace across more than 256 K characters (searched in slices) puts the
// caret after the partner; Find finds its one word across a cut after
// thousands of cuts.
TEST_F(CutLineEditorTest, CopyMatchBraceAndFindOverALargeScriptOfCutLinesSeeTheFilesText)
{
    const testsupport::LargeCutScript& big = testsupport::TheLargeCutScript();
    const QByteArray bytes = big.text.toUtf8();
    const QString path = Write(QStringLiteral("large.sql"), bytes);
    window = OpenWindow(path);
    ASSERT_NE(window, nullptr);
    CQryView* view = WindowStateOf(*window).m_pQryView;
    COrvaneDoc* document = Doc(window);
    ASSERT_TRUE(WaitFor([&] { return !document->IsLoading() && !view->isReadOnly(); }));
    CRichEditCtrl edit = Edit(view);
    ASSERT_TRUE(HasCutLines(edit));
    ASSERT_TRUE(edit.GetWindowText() == big.text);
    frame->activateWindow();
    view->setFocus();

    // Copy by key of 1,200,000 characters from the third statement's "(".
    const long nFrom = big.opens[2];
    const long nTo = nFrom + 1200000;
    ASSERT_GT(nTo - nFrom, 1024 * 1024);
    ASSERT_LT(nTo, static_cast<long>(big.text.size()));
    edit.SetSel(PositionFromTextIndex(edit, nFrom), EndPositionFromTextIndex(edit, nTo));
    PressKey(view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(QApplication::clipboard()->text().toUtf8() ==
                big.text.mid(nFrom, nTo - nFrom).toUtf8())
        << "the clipboard holds " << QApplication::clipboard()->text().size() << " characters";

    // Match Brace from after the "(" of the sixth statement: its ")" stands
    // more than 256 K characters further.
    ASSERT_GT(big.closes[5] - big.opens[5], 256 * 1024);
    const long nCaret = PositionFromTextIndex(edit, big.opens[5] + 1);
    edit.SetSel(nCaret, nCaret);
    PressKey(view, Qt::Key_BracketRight, Qt::ControlModifier);
    ASSERT_TRUE(WaitFor([&] { return !view->IsTextBusy(); }));
    EXPECT_EQ(CaretIndex(view), big.closes[5] + 1);

    // Find from the start of the text.
    ASSERT_GT(PositionFromTextIndex(edit, big.nNeedle) - big.nNeedle, 3000)
        << "few cuts stand before the word";
    edit.SetSel(0, 0);
    frame->m_bPopulateFindWhat = 0;
    frame->m_bDisplayInfoMessages = 1;
    PressKey(view, Qt::Key_F, Qt::ControlModifier);
    Settle();
    COVFindReplaceDialog* find = GetRichEditFindState().pFindReplaceDlg;
    ASSERT_NE(find, nullptr);
    find->FindCombo()->setEditText(QStringLiteral("needleword"));
    find->FindNextButton()->click();
    ASSERT_TRUE(WaitFor([&] { return !view->IsTextBusy(); }));
    long nStart = 0;
    long nEnd = 0;
    edit.GetSel(nStart, nEnd);
    EXPECT_EQ(TextIndexFromPosition(edit, nStart), big.nNeedle);
    EXPECT_EQ(edit.GetSelText(), QStringLiteral("needleword"));
    find->close();
    Settle();
    EXPECT_FALSE(document->IsModified());
}

// A file of long lines (CR LF ends, as a dump tool writes them) opened,
// edited where the lines are cut and edited back, and saved: the bytes
// written are the file's own.
TEST_F(CutLineEditorTest, SaveWritesTheBytesOfTheFileItLoaded)
{
    QByteArray bytes;
    for (int i = 0; i < 6; ++i)
        bytes += ("INSERT INTO t VALUES (" + QByteArray::number(i) + ", '" +
                  QByteArray(1200 * (i + 1), char('a' + i)) + "\xF0\x9F\x98\x80');\r\n");
    bytes += "-- end\r\n";
    const QString path = Write(QStringLiteral("dump.sql"), bytes);
    CChildFrame* opened = OpenWindow(path);
    ASSERT_NE(opened, nullptr);
    COrvaneDoc* document = Doc(opened);
    CQryView* view = WindowStateOf(*opened).m_pQryView;
    ASSERT_TRUE(WaitFor([&] { return !document->IsLoading() && !view->isReadOnly(); }));
    CRichEditCtrl edit = Edit(view);
    EXPECT_GT(view->document()->blockCount(), 20) << "the long lines are not shown cut";
    EXPECT_EQ(edit.GetLineCount(), 8);
    QString expected = QString::fromUtf8(bytes);
    expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    EXPECT_EQ(edit.GetWindowText(), expected);

    frame->activateWindow();
    view->setFocus();
    // A character typed where a line is cut, and taken away again.
    const long nAt = IsCutBefore(edit, 0) ? 0
                                          : [&]
    {
        for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next())
            if (IsCutBefore(edit, block.position()))
                return static_cast<long>(block.position());
        return 0L;
    }();
    ASSERT_GT(nAt, 0);
    edit.SetSel(nAt, nAt);
    testsupport::Type(view, QStringLiteral("z"));
    PressKey(view, Qt::Key_Backspace, Qt::NoModifier);
    ASSERT_TRUE(document->IsModified());
    testsupport::ScopedModalScript script({IDOK});
    Trigger(ID_FILE_SAVE);
    EXPECT_TRUE(script.Requests().empty());
    EXPECT_TRUE(testsupport::ReadBytes(path) == bytes) << "the saved bytes are not the file's";
    EXPECT_FALSE(document->IsModified());
}
} // namespace
