// Indent, outdent, "--" comments and their removal on a script whose lines
// wrap in the editor, reached through the Edit > Advanced actions and the
// editor's keys: the text, the selection, the first line on screen, the one
// undo step and the wrap mode afterwards, and the lines the command did not
// change keep their laid-out lines (only the changed lines are laid out
// again), each changed line laid out as a bare text edit lays it out.
#include "app/MainFrame.h"
#include "common/CommandIds.h"
#include "editor/QryView.h"
#include "platform/ui/CommandIds.h"
#include "platform/ui/Commands.h"
#include "querywindow/ChildFrame.h"
#include "tests/editor/EditorTestFixtures.h"
#include "tests/support/ChildFrameStateAccess.h"
#include "tests/support/KeyPress.h"

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

#include <functional>

namespace
{
using testsupport::PressKey;
using testsupport::Settle;

constexpr int kLines = 400;

// Line i of the script; every third line is long enough to wrap in the
// editor's width; every fifth begins with a tab and every seventh with "--".
QString ScriptLine(int i)
{
    QString line;
    if (i % 5 == 0)
        line += QLatin1Char('\t');
    if (i % 7 == 0)
        line += QStringLiteral("--");
    if (i % 3 == 1)
        line += QStringLiteral("UPDATE t SET note = 'Grüße %1' WHERE id IN (").arg(i) +
                QStringLiteral("1, 2, 3, 4, 5, 6, 7, 8, 9, 10, ").repeated(14) +
                QStringLiteral("11);");
    else
        line += QStringLiteral("SELECT col_%1 FROM tab;").arg(i);
    return line;
}

QStringList ScriptLines()
{
    QStringList lines;
    for (int i = 0; i < kLines; ++i)
        lines << ScriptLine(i);
    return lines;
}

QString AddTab(const QString& line)
{
    return QStringLiteral("\t") + line;
}

QString RemoveTab(const QString& line)
{
    return line.startsWith(QLatin1Char('\t')) ? line.mid(1) : line;
}

QString AddComment(const QString& line)
{
    const QString rest = line.startsWith(QLatin1Char('\t')) ? line.mid(1) : line;
    return rest.startsWith(QLatin1String("--")) ? line : QStringLiteral("--") + line;
}

QString RemoveComment(const QString& line)
{
    const int nLead = line.startsWith(QLatin1Char('\t')) ? 1 : 0;
    return line.mid(nLead).startsWith(QLatin1String("--")) ? line.left(nLead) + line.mid(nLead + 2)
                                                           : line;
}

struct WrappedCase
{
    const char* name;
    UINT nID; // the Edit > Advanced action, or 0 for the key
    int nKey; // the key sent to the editor when nID is 0
    Qt::KeyboardModifiers modifiers;
    int nTopLine; // the line of the text at the top of the screen
    int nFirst;   // the selection runs from this line's second character ...
    int nLast;    // ... to this line's third
    QString (*change)(const QString&);
};

const WrappedCase kCases[] = {
    {"Increase Indent at the top", ID_INCREASE_INDENT, 0, Qt::NoModifier, 0, 1, 4, AddTab},
    {"Tab further down", 0, Qt::Key_Tab, Qt::NoModifier, 150, 151, 156, AddTab},
    {"Decrease Indent", ID_DECREASE_INDENT, 0, Qt::NoModifier, 200, 203, 211, RemoveTab},
    {"Shift+Tab", 0, Qt::Key_Backtab, Qt::ShiftModifier, 60, 60, 61, RemoveTab},
    {"Comment Selection", ID_COMMENT_SELECTION, 0, Qt::NoModifier, 300, 301, 308, AddComment},
    {"Ctrl+K", 0, Qt::Key_K, Qt::ControlModifier, 90, 91, 92, AddComment},
    {"Uncomment Selection", ID_UNCOMMENT_SELECTION, 0, Qt::NoModifier, 20, 21, 29, RemoveComment},
    {"Ctrl+Shift+K", 0, Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier, 250, 252, 253,
     RemoveComment},
};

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

class WrappedLineEditingTest : public testsupport::EditorWindowTest
{
protected:
    WrappedLineEditingTest() : testsupport::EditorWindowTest(QStringLiteral("wrappedediting")) {}

    CQryView* OpenEditor()
    {
        CChildFrame* window = OpenWindow();
        if (!window)
            return nullptr;
        CQryView* view = WindowStateOf(*window).m_pQryView;
        frame->activateWindow();
        view->setFocus();
        Settle();
        return view;
    }

    // As the menu refreshes its items before it shows.
    void Trigger(UINT nID)
    {
        frame->Commands().UpdateIdleActions();
        QAction* action = frame->Commands().GetAction(nID);
        ASSERT_NE(action, nullptr);
        ASSERT_TRUE(action->isEnabled()) << nID;
        action->trigger();
    }
};

TEST_F(WrappedLineEditingTest, ChangedLinesAloneAreLaidOutAgainAndTheViewStaysAsItWas)
{
    const QStringList lines = ScriptLines();
    const QString text = lines.join(QLatin1Char('\n'));
    for (const WrappedCase& c : kCases)
    {
        SCOPED_TRACE(c.name);
        CQryView* view = OpenEditor();
        ASSERT_NE(view, nullptr);
        view->SetTextFromProgram(text, false);
        view->EnableWordWrap();
        Settle();
        QTextDocument* document = view->document();
        CRichEditCtrl edit = view->GetRichEditCtrl();

        // The screen's top at the case's line, every line laid out.
        view->verticalScrollBar()->setValue(
            document->findBlockByNumber(c.nTopLine).firstLineNumber());
        const QList<int> screenLinesBefore = ScreenLines(view);
        ASSERT_GT(screenLinesBefore.value(1), 1) << "the long lines wrap";
        const long nStart = document->findBlockByNumber(c.nFirst).position() + 1;
        const long nEnd = document->findBlockByNumber(c.nLast).position() + 2;
        edit.SetSel(nStart, nEnd);
        Settle();
        ASSERT_EQ(FirstShownLine(view), c.nTopLine);
        const int nScroll = view->verticalScrollBar()->value();
        ASSERT_FALSE(document->isUndoAvailable());

        if (c.nID != 0)
            Trigger(c.nID);
        else
            PressKey(view, c.nKey, c.modifiers);
        // What the command left, before anything is painted or laid out.
        QList<bool> laidOut;
        for (QTextBlock block = document->firstBlock(); block.isValid(); block = block.next())
            laidOut << (block.layout()->lineCount() > 0);
        Settle();

        QStringList expected = lines;
        for (int i = c.nFirst; i <= c.nLast; ++i)
            expected[i] = c.change(lines[i]);
        const QString expectedText = expected.join(QLatin1Char('\n'));
        ASSERT_NE(expectedText, text) << "the case changes nothing";
        EXPECT_TRUE(view->toPlainText() == expectedText);
        EXPECT_TRUE(edit.GetWordWrap());
        const long nNewStart = document->findBlockByNumber(c.nFirst).position();
        const QTextBlock last = document->findBlockByNumber(c.nLast);
        EXPECT_EQ(view->textCursor().anchor(), nNewStart);
        EXPECT_EQ(view->textCursor().position(), last.position() + last.length() - 1);
        EXPECT_EQ(FirstShownLine(view), c.nTopLine);
        EXPECT_EQ(view->verticalScrollBar()->value(), nScroll);
        EXPECT_EQ(view->horizontalScrollBar()->value(), 0);
        EXPECT_TRUE(view->viewport()->rect().contains(view->cursorRect()))
            << "the caret is off screen";
        EXPECT_TRUE(document->isUndoAvailable());

        // The text document lays out again the characters of the whole
        // change once more after its end (a few lines past the last one
        // changed); nothing before the first.
        QList<int> laidOutAgain;
        for (int i = 0; i < laidOut.size(); ++i)
            if ((i < c.nFirst || i > c.nLast) && !laidOut[i])
                laidOutAgain << i;
        const int nChanged = c.nLast - c.nFirst + 1;
        EXPECT_EQ(laidOut.size(), kLines);
        EXPECT_TRUE(laidOutAgain.isEmpty() ||
                    (laidOutAgain.first() > c.nLast && laidOutAgain.size() <= nChanged))
            << laidOutAgain.size() << " lines the command did not change lost their layout, the "
            << "first " << laidOutAgain.value(0);

        // Every line as a bare text edit of the same width lays it out.
        QPlainTextEdit bare;
        bare.setFont(view->font());
        bare.document()->setDefaultFont(document->defaultFont());
        bare.document()->setDefaultTextOption(document->defaultTextOption());
        bare.resize(view->size());
        bare.show();
        bare.setPlainText(expectedText);
        Settle();
        bare.resize(bare.width() + view->viewport()->width() - bare.viewport()->width(),
                    bare.height() + view->viewport()->height() - bare.viewport()->height());
        Settle();
        ASSERT_EQ(bare.viewport()->width(), view->viewport()->width());
        EXPECT_EQ(ScreenLines(view), ScreenLines(&bare));
        EXPECT_EQ(document->documentLayout()->documentSize().height(),
                  bare.document()->documentLayout()->documentSize().height());

        // One Undo takes the command back.
        Trigger(ID_EDIT_UNDO);
        Settle();
        EXPECT_TRUE(view->toPlainText() == text);
        EXPECT_FALSE(document->isUndoAvailable()) << "the command took more than one undo step";
        EXPECT_TRUE(edit.GetWordWrap());
        document->setModified(false);
    }
}
} // namespace
