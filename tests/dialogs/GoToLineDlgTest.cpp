// Go To Line as a user reaches it (Ctrl+G in the window, the Edit menu's
// item): the line typed, clamped to the text and shown back in the box,
// stepping with Next and Previous, the window's position pane, the output
// text, a result grid of 1,000 rows, and the object explorer where there
// is nothing to go to.
#include "dialogs/GoToLineDlg.h"
#include "app/MainFrame.h"
#include "common/CommandIds.h"
#include "editor/QryView.h"
#include "explorer/SchemaView.h"
#include "platform/ui/Commands.h"
#include "querywindow/ChildFrame.h"
#include "results/MSHFlexGrid.h"
#include "results/ResultView.h"
#include "tests/execution/ExecuteWindowFixture.h"
#include "tests/support/ChildFrameStateAccess.h"
#include "tests/support/KeyPress.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace
{
using testsupport::PressKey;
using testsupport::SettleEvents;

// Drives the Go To Line dialog in a live main frame and checks where a jump lands, what stays in
// the box and, for typed lines and rows, what the position pane says. Each test opens a focused
// query window, gives the editor text or the grid rows, and opens the dialog by key or command.
// The dialog is then found among the frame's children and worked through its own line edit and
// buttons. Events are settled after opening, before that lookup.
class GoToLineTest : public testsupport::ExecuteWindowTest
{
protected:
    // Clears the disconnect prompt setting before the window opens, as no test here scripts an
    // answer to a prompt. Null means the window did not open, so callers assert on the result
    // before using it.
    CChildFrame* OpenFocusedWindow()
    {
        frame->m_bDisplayDisconnectPrompt = 0;
        CChildFrame* window = OpenWindow(QStringLiteral("DSN=OvExecute"));
        SettleEvents();
        if (!window)
            return nullptr;
        frame->activateWindow();
        WindowStateOf(*window).m_pQryView->setFocus();
        SettleEvents();
        return window;
    }

    // Looks the dialog up anew on each call: null while none exists, and a pointer kept from an
    // earlier call dangles once that dialog is deleted.
    CGoToLineDlg* Dialog() const { return frame->findChild<CGoToLineDlg*>(); }

    // Types text into the box as the user does and presses a button.
    static void Enter(CGoToLineDlg* dialog, const QString& text, QPushButton* button)
    {
        dialog->LineEdit()->setText(text);
        button->click();
    }

    // LineFromChar(-1) gives the zero-based line where the selection starts, so one is added to
    // match the numbers typed in the box.
    static long SelectedLine(CQryView* view)
    {
        return view->GetRichEditCtrl().LineFromChar(-1) + 1;
    }
};

TEST_F(GoToLineTest, ATypedLineIsClampedToTheTextAndNextAndPreviousStepFromIt)
{
    CChildFrame* window = OpenFocusedWindow();
    ASSERT_NE(window, nullptr);
    CQryView* view = WindowStateOf(*window).m_pQryView;
    QStringList lines;
    // Line i ends in i extra x's, so the lengths differ and a wrong line shows up in the selected
    // text and in the column too.
    for (int i = 1; i <= 10; ++i)
        lines << QStringLiteral("line %1").arg(i) + QString(i, QLatin1Char('x'));
    view->SetTextFromProgram(lines.join(QLatin1Char('\n')), false);
    view->GetRichEditCtrl().SetSel(0, 0);

    PressKey(view, Qt::Key_G, Qt::ControlModifier);
    SettleEvents();
    CGoToLineDlg* dialog = Dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->LineEdit()->text(), QStringLiteral("1")) << "the caret's line";
    EXPECT_EQ(dialog->LineEdit()->maxLength(), 10);

    // Exactly the last line ("10") is no clamp: the box empties.
    const struct
    {
        // typed goes into the box, nLine is the one-based line reached, and box is the text left
        // afterwards: the line number after a clamp, otherwise nothing.
        const char* typed;
        long nLine;
        const char* box;
    } cases[] = {
        {"25", 10, "10"},         {"0", 1, "1"},  {"7", 7, ""},   {"-3", 10, "10"},
        {"9999999999", 10, "10"}, {" 4x", 4, ""}, {"10", 10, ""},
    };
    // The cases share one dialog, each overwriting what the last one left. 25 is past the end and
    // gives 10, 0 gives 1, but -3 goes to the last line, not the first. " 4x" is read as 4, and
    // 9999999999 just fits the ten characters allowed.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.typed);
        Enter(dialog, QString::fromUtf8(c.typed), dialog->GoToButton());
        EXPECT_EQ(SelectedLine(view), c.nLine);
        EXPECT_EQ(view->GetRichEditCtrl().GetSelText(), lines[c.nLine - 1]);
        EXPECT_EQ(dialog->LineEdit()->text(), QString::fromUtf8(c.box));
        EXPECT_EQ(WindowStateOf(*window).m_strLineCol,
                  QStringLiteral("Ln %1, Col %2").arg(c.nLine).arg(lines[c.nLine - 1].size() + 1));
    }

    // An exact hit empties the box, which turns the button into Next. From 7, Next gives 8 and two
    // clicks on Previous give 6.
    Enter(dialog, QStringLiteral("7"), dialog->GoToButton());
    ASSERT_EQ(dialog->GoToButton()->text(), QStringLiteral("&Next")) << "an empty box steps";
    ASSERT_TRUE(dialog->PreviousButton()->isEnabled());
    dialog->GoToButton()->click();
    EXPECT_EQ(SelectedLine(view), 8);
    dialog->PreviousButton()->click();
    dialog->PreviousButton()->click();
    EXPECT_EQ(SelectedLine(view), 6);
    Enter(dialog, QStringLiteral("1"), dialog->GoToButton());
    dialog->PreviousButton()->click();
    EXPECT_EQ(SelectedLine(view), 1);
    EXPECT_EQ(dialog->LineEdit()->text(), QStringLiteral("1"));
    EXPECT_FALSE(dialog->PreviousButton()->isEnabled()) << "the box holds a number again";

    // QPointer becomes null when the dialog is destroyed, which the raw pointer cannot show.
    QPointer<CGoToLineDlg> open(dialog);
    PressKey(dialog, Qt::Key_Escape, Qt::NoModifier);
    EXPECT_FALSE(dialog->isVisible()) << "Esc closes the dialog";
    // Deferred deletes are delivered explicitly, because ordinary event processing may leave them
    // queued. From here on the raw dialog pointer must not be used.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(open.isNull()) << "and its window goes";
    ASSERT_TRUE(frame->Commands().Execute(res::ID_GO_TO_LINE));
    SettleEvents();
    EXPECT_NE(Dialog(), nullptr) << "the menu item opens it again";
}

// Opened on a pane, the box holds the caret's line and the box, Go To and
// Previous are all enabled: Previous goes to the line above at once.
TEST_F(GoToLineTest, OpenedWithTheCaretOnLineFiveTheBoxAndBothButtonsAreEnabled)
{
    CChildFrame* window = OpenFocusedWindow();
    ASSERT_NE(window, nullptr);
    CQryView* view = WindowStateOf(*window).m_pQryView;
    view->SetTextFromProgram(QStringLiteral("one\ntwo\nthree\nfour\nfive\nsix"), false);
    // LineIndex counts lines from zero, so 4 is the fifth line. The caret goes two characters in,
    // showing that it need not be at a line start.
    const long nLineFive = view->GetRichEditCtrl().LineIndex(4);
    view->GetRichEditCtrl().SetSel(nLineFive + 2, nLineFive + 2);
    PressKey(view, Qt::Key_G, Qt::ControlModifier);
    SettleEvents();
    CGoToLineDlg* dialog = Dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->LineEdit()->text(), QStringLiteral("5"));
    EXPECT_TRUE(dialog->LineEdit()->isEnabled());
    EXPECT_TRUE(dialog->GoToButton()->isEnabled());
    EXPECT_TRUE(dialog->PreviousButton()->isEnabled());
    dialog->PreviousButton()->click();
    EXPECT_EQ(SelectedLine(view), 4);
    EXPECT_EQ(view->GetRichEditCtrl().GetSelText(), QStringLiteral("four"));
}

TEST_F(GoToLineTest, InAGridOfAThousandRowsTheRowIsSelectedWhole)
{
    CChildFrame* window = OpenFocusedWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Run(window, testsupport::CountTo(1000)));
    CResultView* results = window->GetResultView();
    ASSERT_NE(results, nullptr);
    CMSHFlexGrid* grid = results->m_pGrid;
    ASSERT_NE(grid, nullptr);
    // The 1,000 result rows plus the header in row 0, so row n holds the value n.
    ASSERT_EQ(grid->GetRows(), 1001);
    grid->GetControl()->setFocus();
    window->SetActiveView(results);
    SettleEvents();

    ASSERT_TRUE(frame->Commands().Execute(res::ID_GO_TO_LINE));
    SettleEvents();
    CGoToLineDlg* dialog = Dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->LineEdit()->isEnabled());
    const struct
    {
        const char* typed;
        long nRow;
        // As in the editor, the box keeps a number after a clamp. 5000 stops at 1000, and 0 goes
        // to row 1, never to the header.
        const char* box;
    } cases[] = {{"500", 500, ""},
                 {"5000", 1000, "1000"},
                 {"0", 1, "1"},
                 {"1000", 1000, ""}}; // exactly the last row is no clamp
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.typed);
        Enter(dialog, QString::fromUtf8(c.typed), dialog->GoToButton());
        EXPECT_EQ(grid->GetRow(), c.nRow);
        EXPECT_EQ(grid->GetCol(), 1);
        EXPECT_TRUE(grid->GetRowIsVisible(c.nRow));
        EXPECT_EQ(grid->GetTextMatrix(c.nRow, 1), QString::number(c.nRow));
        EXPECT_EQ(dialog->LineEdit()->text(), QString::fromUtf8(c.box));
        EXPECT_EQ(WindowStateOf(*window).m_strLineCol, QStringLiteral("Ln %1, Col 1").arg(c.nRow));
    }
    Enter(dialog, QStringLiteral("500"), dialog->GoToButton());
    dialog->GoToButton()->click();
    EXPECT_EQ(grid->GetRow(), 501) << "Next steps a row";
}

TEST_F(GoToLineTest, WithTheObjectExplorerActiveTheBoxIsEmptyAndDisabled)
{
    CChildFrame* window = OpenFocusedWindow();
    ASSERT_NE(window, nullptr);
    CQryView* view = WindowStateOf(*window).m_pQryView;
    view->SetTextFromProgram(QStringLiteral("a\nb\nc"), false);
    view->GetRichEditCtrl().SetSel(4, 4);
    window->SetActiveView(window->GetSchemaView());
    ASSERT_TRUE(frame->Commands().Execute(res::ID_GO_TO_LINE));
    SettleEvents();
    CGoToLineDlg* dialog = Dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->LineEdit()->text(), QString());
    EXPECT_FALSE(dialog->LineEdit()->isEnabled());
    EXPECT_FALSE(dialog->GoToButton()->isEnabled());

    window->SetActiveView(view);
    // The dialog stayed open while the active view changed, so its activation handler is called
    // directly to make it read the editor's line.
    dialog->OnActivate();
    EXPECT_EQ(dialog->LineEdit()->text(), QStringLiteral("3")) << "back in the editor";
    EXPECT_TRUE(dialog->LineEdit()->isEnabled());
}
} // namespace
