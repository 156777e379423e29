// The Replace dialog's scope when the user brings the dialog back to the
// front: coming from the main window it follows the editor's selection
// again (Selection for one of several lines), even when that selection did
// not change meanwhile; coming from any other window it keeps the scope
// the user chose.
#include "tests/display/DisplayTest.h"

#include "editor/OVFindReplaceDialog.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QWindow>

namespace displaytest
{
namespace
{
using ReplaceScopeTest = DisplayTest;

TEST_F(ReplaceScopeTest, ComingBackFromTheMainWindowTheScopeFollowsTheEditorsSelection)
{
    CChildFrame* a = OpenWindowA();
    ASSERT_NE(a, nullptr);
    QPlainTextEdit* editor = Editor(a);
    editor->setPlainText(QStringLiteral("one two\nthree four\nfive six"));
    ClickAt(editor);
    ASSERT_TRUE(WaitUntil([&] { return ActiveIn(a, editor); }));
    // The first two lines selected by keys.
    x.PressKey(Qt::Key_Home, Qt::ControlModifier);
    x.PressKey(Qt::Key_Down, Qt::ShiftModifier);
    x.PressKey(Qt::Key_Down, Qt::ShiftModifier);
    ASSERT_TRUE(WaitUntil(
        [&] { return editor->textCursor().selectedText().count(QChar::ParagraphSeparator) == 2; }))
        << editor->textCursor().selectedText().toStdString();

    QPointer<COVFindReplaceDialog> dialog;
    const auto dialogActive = [&]
    {
        dialog = GetRichEditFindState().pFindReplaceDlg;
        return dialog && dialog->isVisible() && XActive(dialog) &&
               QApplication::activeWindow() == dialog;
    };
    // A place of the dialog that holds no control.
    const auto clickDialog = [&] { ClickAt(dialog, QRect(3, 3, 2, 2)); };
    bool bSelectionAtFirst = false;
    UserScript script;
    script
        .Then(
            QStringLiteral("Ctrl+H in the editor"), [] { return true; },
            [&] { x.PressKey(Qt::Key_H, Qt::ControlModifier); })
        .Then(QStringLiteral("the Replace dialog, active"), dialogActive,
              [&]
              {
                  bSelectionAtFirst = dialog->SelectionRadio()->isChecked();
                  // The text to find, typed over what the dialog proposes.
                  x.PressKey(Qt::Key_A, Qt::ControlModifier);
                  x.PressKey(Qt::Key_T);
                  x.PressKey(Qt::Key_W);
                  x.PressKey(Qt::Key_O);
              })
        .Then(
            QStringLiteral("the text to find typed"),
            [&] { return dialog && dialog->FindCombo()->currentText() == QStringLiteral("two"); },
            [&] { ClickAt(dialog->ActiveDocumentRadio()); })
        .Then(
            QStringLiteral("Active document chosen"),
            [&] { return dialog && dialog->ActiveDocumentRadio()->isChecked(); },
            [&] { ClickAt(frame->statusBar()); })
        .Then(
            QStringLiteral("the main window active, the editor's selection as it was"),
            [&]
            {
                // The dialog shown above the main window where it is
                // clicked next, once the window manager has restacked them.
                return XActive(frame) && QApplication::activeWindow() == frame &&
                       editor->textCursor().selectedText().count(QChar::ParagraphSeparator) == 2 &&
                       ClickLands(dialog, QRect(3, 3, 2, 2));
            },
            clickDialog)
        .Then(QStringLiteral("the Replace dialog, active again"), dialogActive);
    ASSERT_TRUE(script.Run()) << script.Failed().toStdString() << "; X active \""
                              << XActiveName().toStdString() << "\"";
    EXPECT_TRUE(bSelectionAtFirst) << "two lines selected open the dialog on Selection";
    EXPECT_TRUE(dialog->SelectionRadio()->isChecked()) << "the scope stays Active document";
    EXPECT_FALSE(dialog->FindNextButton()->isEnabled());
    EXPECT_FALSE(dialog->ReplaceButton()->isEnabled());

    // Back to the dialog from a window that is not the main window: the
    // scope the user chose stays.
    QWidget other;
    other.setWindowTitle(QStringLiteral("Another window"));
    other.setGeometry(0, 0, 240, 120);
    UserScript fromOther;
    fromOther
        .Then(
            QStringLiteral("Active document chosen again"), [] { return true; },
            [&] { ClickAt(dialog->ActiveDocumentRadio()); })
        .Then(
            QStringLiteral("the scope is Active document"),
            [&] { return dialog && dialog->ActiveDocumentRadio()->isChecked(); },
            [&]
            {
                other.show();
                other.raise();
            })
        .Then(
            QStringLiteral("the other window shown"),
            // Exposed, not only shown: a click before the window manager
            // maps it lands on nothing and never activates it.
            [&]
            {
                return other.isVisible() && other.windowHandle() &&
                       other.windowHandle()->isExposed() && ClickLands(&other);
            },
            [&] { ClickAt(&other); })
        .Then(
            QStringLiteral("the other window active"),
            [&]
            {
                return XActive(&other) && QApplication::activeWindow() == &other &&
                       ClickLands(dialog, QRect(3, 3, 2, 2));
            },
            clickDialog)
        .Then(QStringLiteral("the Replace dialog, active once more"), dialogActive);
    ASSERT_TRUE(fromOther.Run()) << fromOther.Failed().toStdString() << "; X active \""
                                 << XActiveName().toStdString() << "\"";
    EXPECT_TRUE(dialog->ActiveDocumentRadio()->isChecked());
    EXPECT_TRUE(dialog->FindNextButton()->isEnabled());
    dialog->close();
}

} // namespace
} // namespace displaytest
