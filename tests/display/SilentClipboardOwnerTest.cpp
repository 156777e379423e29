// Another X client takes the clipboard and the primary selection and then
// answers nothing, as a hung program or a frozen remote-desktop window
// does. The window's event loop never stops for more than half a second:
// a key typed lands at once (Paste's state is not asked of the owner on
// the window's thread), Ctrl+V waits for the text with the paste's
// progress and Esc ends it, a paste the owner never answers says so and
// pastes nothing, and the same holds for a middle click in the editor and
// for Ctrl+V in a dialog's text box. Keys typed while a paste waits end
// the wait and go in.
#include "dialogs/GoToLineDlg.h"
#include "editor/ForeignPaste.h"
#include "platform/ui/ForeignPasteGuard.h"
#include "tests/display/DisplayTest.h"
#include "tests/support/EventLoopWatch.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QTextCursor>

#include <vector>

namespace displaytest
{
namespace
{
class SilentClipboardOwnerTest : public DisplayTest
{
protected:
    void TearDown() override
    {
        for (const unsigned long owner : m_owners)
            x.CloseOwnWindow(owner);
        DisplayTest::TearDown();
    }

    QString Status() const { return frame->m_wndStatusBar.GetPaneText(0); }

    // Another client takes the clipboard and the primary selection, and
    // answers nothing from then on.
    bool OwnBothSilently()
    {
        for (const char* selection : {"CLIPBOARD", "PRIMARY"})
        {
            const unsigned long owner = x.OwnSelectionSilently(selection);
            if (owner == 0)
                return false;
            m_owners.push_back(owner);
        }
        QClipboard* clipboard = QGuiApplication::clipboard();
        return WaitUntil([&]
                         { return !clipboard->ownsClipboard() && !clipboard->ownsSelection(); });
    }

    std::vector<unsigned long> m_owners;
};

TEST_F(SilentClipboardOwnerTest, TheWindowAnswersAndEscEndsEveryPasteOfAnOwnerThatNeverAnswers)
{
    CChildFrame* a = OpenWindowA();
    ASSERT_TRUE(a);
    CQryView* editor = Editor(a);
    const QString before = QStringLiteral("select 1");
    editor->setPlainText(before);
    ClickAt(editor);
    ASSERT_TRUE(WaitUntil([&] { return ActiveIn(a, editor); })) << RunState(a);
    editor->moveCursor(QTextCursor::End);

    testsupport::EventLoopWatch loop;
    const auto loopAnswered = [&](const char* step)
    {
        EXPECT_LT(loop.Longest(), 500)
            << step << ": the window stood still for " << loop.Longest() << " ms";
        loop.Reset();
    };

    ASSERT_TRUE(OwnBothSilently());

    // From the owner's change on, the window answers; a key typed lands
    // at once.
    {
        KeyReceiver receiver(Qt::Key_K);
        x.PressKey(Qt::Key_K);
        ASSERT_TRUE(WaitUntil([&] { return editor->toPlainText().endsWith(QLatin1Char('k')); }));
        // A few idle turns more, where Paste's state is brought up to date.
        QElapsedTimer idle;
        idle.start();
        WaitUntil([&] { return idle.elapsed() > 1500; });
        loopAnswered("a key typed");
        EXPECT_EQ(receiver.Receiver(), editor);
    }
    const QString typed = editor->toPlainText();

    // Ctrl+V: the paste waits for the text with its progress; Esc ends it.
    x.PressKey(Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(WaitUntil([&] { return IsForeignPasteRunning(editor); }, kSettleMs));
    EXPECT_EQ(Status(), QStringLiteral("Paste: 0% (Esc stops)"));
    x.PressKey(Qt::Key_Escape);
    ASSERT_TRUE(WaitUntil([&] { return !IsForeignPasteRunning(editor) && !editor->isReadOnly(); },
                          kSettleMs));
    EXPECT_EQ(editor->toPlainText(), typed);
    loopAnswered("Ctrl+V, then Esc");

    // Left alone, the paste gives up on the owner and says so.
    x.PressKey(Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(WaitUntil([&] { return IsForeignPasteRunning(editor); }, kSettleMs));
    ASSERT_TRUE(WaitUntil([&] { return !IsForeignPasteRunning(editor); }, kSettleMs));
    EXPECT_EQ(Status(), QStringLiteral("Nothing was pasted: the program that holds the clipboard "
                                       "did not answer."));
    EXPECT_EQ(editor->toPlainText(), typed);
    EXPECT_FALSE(editor->isReadOnly());
    loopAnswered("Ctrl+V left to the owner");

    // A middle click pastes the primary selection the same way.
    ClickAt(editor->viewport(), QRect(), 2);
    ASSERT_TRUE(WaitUntil([&] { return IsForeignPasteRunning(editor); }, kSettleMs));
    x.PressKey(Qt::Key_Escape);
    ASSERT_TRUE(WaitUntil([&] { return !IsForeignPasteRunning(editor) && !editor->isReadOnly(); },
                          kSettleMs));
    EXPECT_EQ(editor->toPlainText(), typed);
    loopAnswered("a middle click, then Esc");

    // Ctrl+V in a dialog's text box: Esc ends the paste, not the dialog.
    QPointer<CGoToLineDlg> dialog;
    x.PressKey(Qt::Key_G, Qt::ControlModifier);
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            dialog = frame->findChild<CGoToLineDlg*>();
            return dialog && dialog->isVisible() && XActive(dialog) &&
                   dialog->LineEdit()->hasFocus();
        },
        kSettleMs));
    const QString boxBefore = dialog->LineEdit()->text();
    loop.Reset();
    x.PressKey(Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(WaitUntil([&] { return ui::CForeignPasteGuard::IsPasteWaiting(); }, kSettleMs));
    x.PressKey(Qt::Key_Escape);
    ASSERT_TRUE(WaitUntil([&] { return !ui::CForeignPasteGuard::IsPasteWaiting(); }, kSettleMs));
    EXPECT_TRUE(dialog && dialog->isVisible()) << "Esc closed the dialog, not the paste";
    if (dialog)
    {
        EXPECT_EQ(dialog->LineEdit()->text(), boxBefore);
    }
    loopAnswered("Ctrl+V in a dialog, then Esc");
    if (dialog)
    {
        x.PressKey(Qt::Key_Escape);
        ASSERT_TRUE(WaitUntil([&] { return !dialog || !dialog->isVisible(); }, kSettleMs));
    }

    editor->document()->setModified(false);
    a->GetActiveDocument()->SetModifiedFlag(FALSE);
}

// Keys typed while a paste waits for the owner: the first ends the wait,
// and every one goes in at once where the caret or selection stood, in the
// order typed; the status bar says the paste was stopped.
TEST_F(SilentClipboardOwnerTest, KeysTypedWhileAPasteWaitsEndTheWaitAndGoIn)
{
    CChildFrame* a = OpenWindowA();
    ASSERT_TRUE(a);
    CQryView* editor = Editor(a);
    ClickAt(editor);
    ASSERT_TRUE(WaitUntil([&] { return ActiveIn(a, editor); })) << RunState(a);
    ASSERT_TRUE(OwnBothSilently());

    struct Case
    {
        const char* name;
        int nAnchor;
        int nPosition;
        const char* after; // the editor's text once "de" is typed
    };
    const Case cases[] = {
        {"the caret at the end", 8, 8, "select 1de"},
        {"a selection", 7, 8, "select de"},
        {"the caret inside", 3, 3, "seldeect 1"},
    };
    testsupport::EventLoopWatch loop;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        editor->setPlainText(QStringLiteral("select 1"));
        QTextCursor cursor(editor->document());
        cursor.setPosition(c.nAnchor);
        cursor.setPosition(c.nPosition, QTextCursor::KeepAnchor);
        editor->setTextCursor(cursor);
        loop.Reset();
        x.PressKey(Qt::Key_Insert, Qt::ShiftModifier);
        ASSERT_TRUE(WaitUntil([&] { return IsForeignPasteRunning(editor); }, kSettleMs));
        x.PressKey(Qt::Key_D);
        x.PressKey(Qt::Key_E);
        EXPECT_TRUE(
            WaitUntil([&] { return editor->toPlainText() == QLatin1String(c.after); }, kSettleMs))
            << "the editor holds \"" << editor->toPlainText().toStdString() << "\"";
        EXPECT_FALSE(IsForeignPasteRunning(editor));
        EXPECT_FALSE(editor->isReadOnly());
        EXPECT_EQ(
            Status(),
            QStringLiteral("Paste stopped: a key was typed before the clipboard's text came."));
        EXPECT_LT(loop.Longest(), 500) << "the window stood still for " << loop.Longest() << " ms";
    }

    editor->document()->setModified(false);
    a->GetActiveDocument()->SetModifiedFlag(FALSE);
}

} // namespace
} // namespace displaytest
