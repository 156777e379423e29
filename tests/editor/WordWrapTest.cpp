// Word Wrap of a script of many lines, reached through Format > Word Wrap's
// action and F7 (and turned off from the Editor Options): every line is laid
// out as a plain text edit of the same size lays it out after its own switch
// of the mode (also the lines laid out before), and the text, the caret, the
// selection, the first line on screen, the undo steps and the modified flag
// are those of that switch; a long script changes in turns of the event
// loop, and Esc leaves the mode and every line as they were. A file of one
// long line loads laid out as any text, and a caret key along a long line
// paints the editor once.
#include "app/MainFrame.h"
#include "common/CommandIds.h"
#include "dialogs/EditorOptionsDlg.h"
#include "editor/OrvaneDoc.h"
#include "editor/QryView.h"
#include "platform/ui/CommandIds.h"
#include "platform/ui/Commands.h"
#include "platform/ui/RichEditCuts.h"
#include "querywindow/ChildFrame.h"
#include "tests/dialogs/OptionsDialogScript.h"
#include "tests/editor/EditorTestFixtures.h"
#include "tests/results/MenuCommand.h"
#include "tests/support/ChildFrameStateAccess.h"
#include "tests/support/EventWait.h"
#include "tests/support/KeyPress.h"

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

#include <functional>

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
        if (clock.elapsed() > testsupport::SlowBuildBound(120000))
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// nLines lines; every seventh is long enough to wrap in the editor's width.
QString Script(int nLines)
{
    QString text;
    for (int i = 0; i < nLines; ++i)
    {
        if (i % 7 == 3)
            text += QStringLiteral("UPDATE t SET note = 'Grüße %1' WHERE id IN (").arg(i) +
                    QStringLiteral("1, 2, 3, 4, 5, 6, 7, 8, 9, 10, ").repeated(12) +
                    QStringLiteral("11);");
        else
            text += QStringLiteral("SELECT col_%1 FROM tab;").arg(i);
        if (i + 1 < nLines)
            text += QLatin1Char('\n');
    }
    return text;
}

bool Wraps(const QPlainTextEdit* edit)
{
    return edit->document()->defaultTextOption().wrapMode() != QTextOption::NoWrap;
}

// Lays out every line and gives the lines of the screen each one takes.
QList<int> ScreenLines(QPlainTextEdit* edit)
{
    QList<int> lines;
    QAbstractTextDocumentLayout* layout = edit->document()->documentLayout();
    for (QTextBlock block = edit->document()->firstBlock(); block.isValid(); block = block.next())
    {
        layout->blockBoundingRect(block);
        lines << block.layout()->lineCount();
    }
    return lines;
}

// The line of the text at the top of the screen.
int FirstShownLine(const QPlainTextEdit* edit)
{
    return edit->cursorForPosition(QPoint(1, 1)).blockNumber();
}

// The first line (of the text) where two lists differ, or -1.
qsizetype FirstDifference(const QList<int>& a, const QList<int>& b)
{
    for (qsizetype i = 0; i < std::min(a.size(), b.size()); ++i)
        if (a[i] != b[i])
            return i;
    return a.size() == b.size() ? -1 : std::min(a.size(), b.size());
}

class WordWrapTest : public testsupport::EditorWindowTest
{
protected:
    WordWrapTest() : testsupport::EditorWindowTest(QStringLiteral("wordwrap")) {}

    CQryView* OpenEditor(const QString& text)
    {
        CChildFrame* window = OpenWindow();
        if (!window)
            return nullptr;
        CQryView* view = WindowStateOf(*window).m_pQryView;
        frame->activateWindow();
        view->setFocus();
        view->SetTextFromProgram(text, false);
        Settle();
        return view;
    }

    // As the Format menu refreshes its items before it shows.
    void Trigger(UINT nID)
    {
        frame->Commands().UpdateIdleActions();
        QAction* action = frame->Commands().GetAction(nID);
        ASSERT_NE(action, nullptr);
        ASSERT_TRUE(action->isEnabled()) << nID;
        action->trigger();
    }

    // A bare plain text edit with the editor's font, tab stops, size and
    // text, its lines wrapped as the editor's are.
    static void MakeLike(QPlainTextEdit& bare, CQryView* view)
    {
        bare.setFont(view->font());
        bare.document()->setDefaultFont(view->document()->defaultFont());
        bare.setLineWrapMode(Wraps(view) ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
        QTextOption option = view->document()->defaultTextOption();
        option.setWrapMode(bare.document()->defaultTextOption().wrapMode());
        bare.document()->setDefaultTextOption(option);
        bare.resize(view->size());
        bare.show();
        bare.setPlainText(view->toPlainText());
        Settle();
        bare.resize(bare.width() + view->viewport()->width() - bare.viewport()->width(),
                    bare.height() + view->viewport()->height() - bare.viewport()->height());
        Settle();
    }

    static void PutCaret(QPlainTextEdit* edit, int nAnchor, int nPosition)
    {
        QTextCursor cursor(edit->document());
        cursor.setPosition(nAnchor);
        cursor.setPosition(nPosition, QTextCursor::KeepAnchor);
        edit->setTextCursor(cursor);
        edit->viewport()->repaint();
    }
};

struct WrapCase
{
    const char* name;
    bool bWrapFirst;  // Word Wrap is on before the toggle under test
    int nShownFirst;  // a line shown (and so laid out) before the caret goes to its place
    int nCaretLine;   // the caret's line: the selection runs from its start to ...
    int nSelectChars; // ... this many characters on
    bool bByKey;      // F7 instead of the menu's action
};

const WrapCase kCases[] = {
    {"on, at the top", false, 0, 0, 0, false},
    {"on, caret far down, lines shown before", false, 24000, 15003, 40, false},
    {"on by F7, a selection over lines", false, 29990, 7000, 900, true},
    {"off, caret in the middle", true, 0, 12345, 0, false},
    {"off by F7, lines shown before, a selection", true, 29000, 20003, 300, true},
};

} // namespace

TEST_F(WordWrapTest, EveryLineCaretAndFirstLineAreThoseOfTheTextEditsOwnSwitch)
{
    const QString text = Script(30000);
    for (const WrapCase& c : kCases)
    {
        SCOPED_TRACE(c.name);
        CQryView* view = OpenEditor(text);
        ASSERT_NE(view, nullptr);
        ASSERT_FALSE(Wraps(view));
        if (c.bWrapFirst)
        {
            Trigger(ID_WORD_WRAP);
            ASSERT_TRUE(WaitFor([&] { return !view->isReadOnly(); }));
            ASSERT_TRUE(Wraps(view));
        }
        // An edit to undo, so the undo steps can be seen to stay; the line
        // shown first is made the widest of the text.
        QTextCursor(view->document()).insertText(QStringLiteral("-- x\n"));
        QTextCursor(view->document()->findBlockByNumber(c.nShownFirst))
            .insertText(QStringLiteral("'a', ").repeated(600));
        const QString before = view->toPlainText();
        const int nUndoSteps = view->document()->availableUndoSteps();
        const bool bModified = view->document()->isModified();

        QPlainTextEdit bare;
        MakeLike(bare, view);
        ASSERT_EQ(bare.viewport()->size(), view->viewport()->size());
        const int nAnchor = view->document()->findBlockByNumber(c.nCaretLine).position();
        const int nPosition = nAnchor + c.nSelectChars;
        for (QPlainTextEdit* edit : {static_cast<QPlainTextEdit*>(view), &bare})
        {
            const int nShown = edit->document()->findBlockByNumber(c.nShownFirst).position();
            PutCaret(edit, nShown, nShown);
            PutCaret(edit, nAnchor, nPosition);
        }
        ASSERT_EQ(FirstShownLine(view), FirstShownLine(&bare));

        if (c.bByKey)
            PressKey(view, Qt::Key_F7, Qt::NoModifier);
        else
            Trigger(ID_WORD_WRAP);
        EXPECT_TRUE(view->isReadOnly()) << "a script of 30,000 lines changes in turns";
        ASSERT_TRUE(WaitFor([&] { return !view->isReadOnly(); }));
        bare.setLineWrapMode(c.bWrapFirst ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
        Settle();

        EXPECT_EQ(Wraps(view), !c.bWrapFirst);
        EXPECT_EQ(view->GetRichEditCtrl().GetWordWrap(), !c.bWrapFirst);
        EXPECT_TRUE(view->toPlainText() == before);
        EXPECT_EQ(view->textCursor().anchor(), nAnchor);
        EXPECT_EQ(view->textCursor().position(), nPosition);
        EXPECT_EQ(view->document()->availableUndoSteps(), nUndoSteps);
        EXPECT_EQ(view->document()->isModified(), bModified);
        EXPECT_EQ(FirstShownLine(view), FirstShownLine(&bare));
        EXPECT_EQ(view->horizontalScrollBar()->isVisible(),
                  bare.horizontalScrollBar()->isVisible());
        EXPECT_EQ(FirstDifference(ScreenLines(view), ScreenLines(&bare)), -1)
            << "a line is laid out otherwise than after the text edit's own switch";
        EXPECT_EQ(view->document()->lineCount(), bare.document()->lineCount());
        EXPECT_TRUE(frame->m_strFindStatusText.isEmpty());

        view->document()->setModified(false);
    }
}

TEST_F(WordWrapTest, EscLeavesTheModeAndEveryLineAsTheyWere)
{
    for (const bool bWrapFirst : {false, true})
    {
        SCOPED_TRACE(bWrapFirst ? "Esc during Word Wrap off" : "Esc during Word Wrap on");
        CQryView* view = OpenEditor(Script(30000));
        ASSERT_NE(view, nullptr);
        if (bWrapFirst)
        {
            Trigger(ID_WORD_WRAP);
            ASSERT_TRUE(WaitFor([&] { return !view->isReadOnly(); }));
        }
        QPlainTextEdit bare;
        MakeLike(bare, view);
        const int nCaret = view->document()->findBlockByNumber(9003).position() + 5;
        PutCaret(view, nCaret, nCaret);
        PutCaret(&bare, nCaret, nCaret);
        const int nFirst = FirstShownLine(view);

        Trigger(ID_WORD_WRAP);
        ASSERT_TRUE(view->isReadOnly()) << "the change did not go on in turns";
        // Lines laid out in the new mode before Esc: those on screen and one
        // far away.
        view->viewport()->repaint();
        view->document()->documentLayout()->blockBoundingRect(
            view->document()->findBlockByNumber(27001));
        PressKey(view, Qt::Key_Escape, Qt::NoModifier);
        ASSERT_TRUE(WaitFor([&] { return !view->isReadOnly(); }));

        EXPECT_EQ(Wraps(view), bWrapFirst) << "Esc did not leave the mode";
        EXPECT_EQ(view->textCursor().position(), nCaret);
        EXPECT_EQ(FirstShownLine(view), nFirst);
        EXPECT_EQ(FirstDifference(ScreenLines(view), ScreenLines(&bare)), -1)
            << "a line is laid out in the mode Esc left";
        EXPECT_TRUE(frame->m_strFindStatusText.isEmpty());
        EXPECT_FALSE(view->document()->isUndoAvailable());
        view->document()->setModified(false);
    }
}

// The Editor Options' word wrap, turned off after Word Wrap of a long script
// from the Format menu, unwraps every line.
TEST_F(WordWrapTest, EditorOptionsWordWrapOffAfterWordWrapOfALongScriptUnwrapsEveryLine)
{
    CQryView* view = OpenEditor(Script(30000));
    ASSERT_NE(view, nullptr);
    Trigger(ID_WORD_WRAP);
    ASSERT_TRUE(WaitFor([&] { return !view->isReadOnly(); }));
    ASSERT_TRUE(Wraps(view));
    {
        optionstest::DialogScript<CEditorOptionsDlg> script(
            {[](CEditorOptionsDlg& dialog)
             {
                 qobject_cast<QCheckBox*>(dialog.Control(1042))->setChecked(false);
                 return optionstest::ClickButton(dialog, QDialogButtonBox::Ok);
             }});
        ASSERT_TRUE(resultstest::ChooseMenuItem(frame, {"Tools", "Options", "Editor..."}));
        Settle();
    }
    EXPECT_FALSE(Wraps(view));
    EXPECT_FALSE(view->GetRichEditCtrl().GetWordWrap());
    QPlainTextEdit bare;
    MakeLike(bare, view);
    EXPECT_EQ(FirstDifference(ScreenLines(view), ScreenLines(&bare)), -1);
    EXPECT_EQ(view->document()->lineCount(), bare.document()->lineCount());
}

// A file of more than a million characters that are mostly one line loads
// into the editor with that line laid out as a bare text edit lays it out,
// wrapped or not.
TEST_F(WordWrapTest, AFileOfALongLineLoadsLaidOutAsAnyText)
{
    const QString text = QStringLiteral("SELECT 1;\n") +
                         QStringLiteral("SELECT 'Grüße', x FROM t; ").repeated(45000) +
                         QStringLiteral("\nSELECT 2;");
    const QString path = Write(QStringLiteral("long line.sql"), text.toUtf8());
    for (const bool bWrap : {false, true})
    {
        SCOPED_TRACE(bWrap ? "wrapped" : "not wrapped");
        CQryView* view = OpenEditor(QString());
        ASSERT_NE(view, nullptr);
        if (bWrap)
            Trigger(ID_WORD_WRAP);
        ASSERT_EQ(Wraps(view), bWrap);
        COrvaneDoc* doc = view->GetDocument();
        ASSERT_NE(doc, nullptr);
        ASSERT_TRUE(COrvaneDoc::LoadFile(path, doc, TRUE));
        EXPECT_TRUE(doc->IsLoading()) << "the file loads in slices";
        ASSERT_TRUE(WaitFor([&] { return !doc->IsLoading() && !view->isReadOnly(); }));
        Settle();
        // The long line is shown cut into display lines; read through the
        // control, it is the file's one line.
        EXPECT_TRUE(view->GetRichEditCtrl().GetWindowText() == text);
        EXPECT_EQ(view->GetRichEditCtrl().GetLineCount(), 3);
        EXPECT_EQ(view->textCursor().position(), 0);
        EXPECT_FALSE(view->document()->isUndoAvailable());
        EXPECT_FALSE(view->document()->isModified());
        QPlainTextEdit bare;
        MakeLike(bare, view);
        const QList<int> lines = ScreenLines(view);
        ASSERT_GT(lines.size(), 3);
        EXPECT_EQ(lines, ScreenLines(&bare));
        EXPECT_EQ(lines[1] > 1, bWrap);
        EXPECT_EQ(view->horizontalScrollBar()->maximum(), bare.horizontalScrollBar()->maximum());
        doc->SetModifiedFlag(FALSE);
    }
}

namespace
{
// Counts the paints a widget gets.
class PaintCounter : public QObject
{
public:
    int nPaints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++nPaints;
        return false;
    }
};
} // namespace

// A caret key that scrolls along a long line paints the editor once, where
// the caret has gone: a line of the text is painted whole, so a paint
// before the scroll, for the line and column in the status bar, would cost
// as much again.
TEST_F(WordWrapTest, ACaretKeyAlongALongLinePaintsTheEditorOnce)
{
    // A blinking caret paints its place twice a flash time: on a slow
    // machine a key along so long a line takes long enough for a blink to
    // come between. The caret stays on for this test.
    struct SteadyCaret
    {
        const int nFlashTime = QApplication::cursorFlashTime();
        SteadyCaret() { QApplication::setCursorFlashTime(0); }
        ~SteadyCaret() { QApplication::setCursorFlashTime(nFlashTime); }
    } steady;
    const QString text = QStringLiteral("SELECT 'Grüße', x FROM t; ").repeated(4000);
    CQryView* view = OpenEditor(text);
    ASSERT_NE(view, nullptr);
    PaintCounter counter;
    view->viewport()->installEventFilter(&counter);
    const struct
    {
        const char* name;
        int nKey;
        Qt::KeyboardModifiers mods;
        int nCaret;
    } keys[] = {
        // The line is shown cut: End goes to the end of its first display
        // line, 1,000 characters on.
        {"End", Qt::Key_End, Qt::NoModifier, 1000},
        {"Home", Qt::Key_Home, Qt::NoModifier, 0},
        {"Ctrl+End", Qt::Key_End, Qt::ControlModifier, static_cast<int>(text.size())},
        {"Ctrl+Home", Qt::Key_Home, Qt::ControlModifier, 0},
    };
    for (const auto& key : keys)
    {
        SCOPED_TRACE(key.name);
        Settle();
        counter.nPaints = 0;
        const int nScrolled = view->horizontalScrollBar()->value();
        PressKey(view, key.nKey, key.mods);
        Settle();
        EXPECT_EQ(TextIndexFromPosition(view->GetRichEditCtrl(), view->textCursor().position()),
                  key.nCaret);
        EXPECT_NE(view->horizontalScrollBar()->value(), nScrolled) << "the editor scrolled";
        EXPECT_EQ(counter.nPaints, 1);
    }
}
