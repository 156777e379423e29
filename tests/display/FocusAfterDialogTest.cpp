// Focus after a dialog: the pane the command acted on has the keys again,
// so the next key the user types reaches it.
#include "tests/display/DisplayTest.h"

#include "dialogs/GoToLineDlg.h"
#include "dialogs/OVTaskDialog.h"
#include "editor/OVFindReplaceDialog.h"
#include "platform/registry/Profile.h"
#include "results/ResultView.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QPlainTextEdit>
#include <QPointer>

namespace displaytest
{
namespace
{
// What the output pane shows as text.
QString OutputText(CChildFrame* window)
{
    // Read afresh at each call, from the first character to the present length, so a caller that
    // polls sees output as it is added.
    CRichEditCtrl edit = WindowStateOf(*window).m_pResultView->GetRichEditCtrl();
    return edit.GetTextRange(0, edit.GetTextLength());
}

// Tests call OpenWindows themselves, inside ASSERT_NO_FATAL_FAILURE: an ASSERT that fails in the
// helper returns from the helper alone, and the test would go on with null windows.
class FocusAfterDialogTest : public DisplayTest
{
protected:
    // Window A, then window B with the focus in its editor.
    void OpenWindows()
    {
        // A is there as the wrong target: B is opened last and clicked, so keys or a run that end
        // up in A show a focus given back to the wrong window.
        a = OpenWindowA();
        b = OpenSqliteWindowB();
        ASSERT_TRUE(a && b);
        ClickAt(Editor(b));
        ASSERT_TRUE(WaitUntil([&] { return ActiveIn(b, Editor(b)); }));
    }

    // Null until OpenWindows has run; gtest builds a new fixture object for each test, so nothing
    // carries over from the one before.
    CChildFrame* a = nullptr;
    CChildFrame* b = nullptr;
};

TEST_F(FocusAfterDialogTest, ResultsInTextWarningGivesTheKeysBackToTheEditor)
{
    // Written before Ctrl+R is pressed, since the script then waits for the warning to appear.
    WriteProfileInt("General", "Results In Text Warning", 1);
    ASSERT_NO_FATAL_FAILURE(OpenWindows());
    UserScript script;
    script
        .Then(
            QStringLiteral("Ctrl+R in the editor"), [] { return true; },
            [&] { x.PressKey(Qt::Key_R, Qt::ControlModifier); })
        .Then(
            QStringLiteral("the warning, active"),
            [&]
            {
                // Being modal in Qt is not enough: until the X server has made the dialog active
                // as well, Return could still go to the editor.
                QWidget* modal = QApplication::activeModalWidget();
                return modal && XActive(modal);
            },
            [&] { x.PressKey(Qt::Key_Return); })
        .Then(QStringLiteral("the warning gone"),
              [] { return !QApplication::activeModalWidget(); });
    ASSERT_TRUE(script.Run()) << script.Failed().toStdString();
    // Waits for the focus without a click, which would hide the very failure looked for here. F5
    // follows once the editor has the keys.
    EXPECT_TRUE(WaitUntil([&] { return ActiveIn(b, Editor(b)); }, kSettleMs))
        << RunState(b);

    // The next F5 runs B's text, now into text results.
    x.PressKey(Qt::Key_F5);
    EXPECT_TRUE(WaitUntil(
        [&] {
            // The text in the output pane shows that the run was B's and gave text results; the
            // second condition waits for the run to end.
            return OutputText(b).contains(QStringLiteral("ran in B")) &&
                   !WindowStateOf(*b).m_bRunning;
        }))
        << OutputText(b).toStdString() << "; " << RunState(b);
    // The shorter "ran in" matches a message from either window's text, so a run in A fails here
    // whichever text it ran.
    EXPECT_FALSE(OutputText(a).contains(QStringLiteral("ran in")));
}

// Change Attributes (Ctrl+Shift+G), Yes to its question, Esc in the login
// prompt: the window is disconnected and the keys are in its editor again.
TEST_F(FocusAfterDialogTest, EscInTheLoginPromptOfChangeAttributesGivesTheKeysBackToTheEditor)
{
    ASSERT_NO_FATAL_FAILURE(OpenWindows());
    // Class names of the dialogs met, in order: the first tells the login prompt from the
    // question, and the list goes into the failure message.
    QStringList dialogs;
    UserScript script;
    script
        .Then(
            QStringLiteral("Ctrl+Shift+G in the editor"), [] { return true; },
            [&] { x.PressKey(Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier); })
        .Then(
            QStringLiteral("the question, active"),
            [&]
            {
                QWidget* modal = QApplication::activeModalWidget();
                return modal && XActive(modal);
            },
            [&]
            {
                // Noted before Y is pressed, while the question is still the active modal widget.
                dialogs << QApplication::activeModalWidget()->metaObject()->className();
                x.PressKey(Qt::Key_Y);
            })
        .Then(
            QStringLiteral("the login prompt, active"),
            [&]
            {
                // A modal dialog may still be the question on its way out, so one of another class
                // is waited for; otherwise Esc could land on the question. The list has its first
                // entry by now, as the step before added it.
                QWidget* modal = QApplication::activeModalWidget();
                return modal && XActive(modal) &&
                       modal->metaObject()->className() != dialogs.front();
            },
            [&]
            {
                dialogs << QApplication::activeModalWidget()->metaObject()->className();
                x.PressKey(Qt::Key_Escape);
            })
        .Then(QStringLiteral("the prompt gone, the window disconnected"),
              [&] { return !QApplication::activeModalWidget() && b->IsDisconnected(); });
    ASSERT_TRUE(script.Run()) << script.Failed().toStdString() << "; "
                              << dialogs.join(u',').toStdString();
    EXPECT_TRUE(WaitUntil([&] { return ActiveIn(b, Editor(b)); }, kSettleMs)) << RunState(b);
    // Taken after the focus is back, so the growth by one character comes from the K pressed next
    // and not from anything the dialogs did.
    const QString before = Editor(b)->toPlainText();
    x.PressKey(Qt::Key_K);
    EXPECT_TRUE(
        WaitUntil([&] { return Editor(b)->toPlainText().size() == before.size() + 1; }, kSettleMs))
        << RunState(b);
}

TEST_F(FocusAfterDialogTest, GoToLineClosedByEscGivesTheKeysBackToTheEditor)
{
    ASSERT_NO_FATAL_FAILURE(OpenWindows());
    QPlainTextEdit* editor = Editor(b);
    // Line three has a line on either side and is not where the caret starts, so its selection has
    // to come from the dialog.
    editor->setPlainText(QStringLiteral("one\ntwo\nthree\nfour"));
    QPointer<CGoToLineDlg> dialog; // Esc destroys it
    UserScript script;
    script
        .Then(
            QStringLiteral("Ctrl+G in the editor"), [] { return true; },
            [&] { x.PressKey(Qt::Key_G, Qt::ControlModifier); })
        .Then(
            QStringLiteral("the Go To dialog, active"),
            [&]
            {
                // This dialog is found through the main window's pointer, not as a modal widget.
                // The focus must be inside it before keys are sent, or Backspace and 3 would edit
                // the text in the editor.
                dialog = frame->m_dlgGoToLine;
                return dialog && dialog->isVisible() && XActive(dialog) &&
                       QApplication::focusWidget() &&
                       dialog->isAncestorOf(QApplication::focusWidget());
            },
            [&]
            {
                // Backspace goes first so that the 3 takes the place of the number in the field
                // and is not added to it.
                x.PressKey(Qt::Key_Backspace);
                x.PressKey(Qt::Key_3);
                x.PressKey(Qt::Key_Return);
            })
        .Then(
            QStringLiteral("line three selected"),
            [&] { return editor->textCursor().selectedText().startsWith(QStringLiteral("three")); },
            [&] { x.PressKey(Qt::Key_Escape); })
        .Then(QStringLiteral("the dialog closed"), [&] { return !dialog || !dialog->isVisible(); });
    ASSERT_TRUE(script.Run()) << script.Failed().toStdString();
    // The editor must be active with no click, since a click would also drop the selection that
    // the next key is to replace.
    EXPECT_TRUE(WaitUntil([&] { return ActiveIn(b, editor); }, kSettleMs))
        << RunState(b);

    // The next key replaces the selected line.
    x.PressKey(Qt::Key_X);
    // With "three" selected, x gives "two\nx" whether or not the selection took in the line end.
    // Had the selection been lost, x would be added next to "three" and the match would fail.
    EXPECT_TRUE(WaitUntil([&] { return editor->toPlainText().contains(QStringLiteral("two\nx")); }))
        << editor->toPlainText().toStdString();
}

// The editor's Find dialog searches the editor only: a click on the
// explorer, which has a search of its own, closes it.
TEST_F(FocusAfterDialogTest, ClickOnTheExplorerClosesTheEditorsFindDialog)
{
    ASSERT_NO_FATAL_FAILURE(OpenWindows());
    // Closing may delete the dialog or just hide it; the guarded pointer lets the wait below
    // accept both.
    QPointer<COVFindReplaceDialog> dialog;
    UserScript script;
    script
        .Then(
            QStringLiteral("Ctrl+F in the editor"), [] { return true; },
            [&] { x.PressKey(Qt::Key_F, Qt::ControlModifier); })
        .Then(
            QStringLiteral("the Find dialog, active"),
            [&]
            {
                // The pointer is read from the shared find state at each poll, as it is set once
                // Ctrl+F has been handled.
                dialog = GetRichEditFindState().pFindReplaceDlg;
                return dialog && dialog->isVisible() && XActive(dialog);
            },
            [&] { ClickAt(Explorer(b)->viewport()); })
        .Then(QStringLiteral("the explorer with the keys"),
              [&] { return ActiveIn(b, Explorer(b)); });
    ASSERT_TRUE(script.Run()) << script.Failed().toStdString();
    // Waited for apart from the script, whose last step ends as soon as the explorer has the keys,
    // perhaps before the dialog has gone.
    EXPECT_TRUE(WaitUntil([&] { return !dialog || !dialog->isVisible(); }, kSettleMs))
        << "the Find dialog stays open over the explorer";
    // A hidden dialog would not do: the shared find state must have let go of it too.
    EXPECT_EQ(GetRichEditFindState().pFindReplaceDlg, nullptr);
}

} // namespace
} // namespace displaytest
