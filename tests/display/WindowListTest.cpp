// The Windows dialog (Ctrl+W) while the main window is not the active one:
// after Close Window(s) the row of the window now active is selected, so
// the buttons offer what can be done with it; Ctrl+A selects every row
// from any control of the dialog.
#include "tests/display/DisplayTest.h"

#include "app/WindowListDlg.h"
#include "platform/ui/ListCtrl.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QPushButton>

namespace displaytest
{
namespace
{
using WindowListTest = DisplayTest;

TEST_F(WindowListTest, CloseWindowsSelectsTheRowOfTheWindowNowActive)
{
    CChildFrame* first = OpenDisconnectedWindow();
    CChildFrame* second = OpenDisconnectedWindow();
    CChildFrame* third = OpenDisconnectedWindow();
    ASSERT_TRUE(first && second && third);
    ASSERT_TRUE(WaitUntil([&] { return ActiveQueryWindow() == third && XActive(frame); }));

    CWindowListDlg* dialog = nullptr;
    int nSelected = -1;
    std::intptr_t selectedWindow = 0;
    bool bActivateEnabled = false;
    UserScript script;
    script
        .Then(
            QStringLiteral("Ctrl+W"), [] { return true; },
            [&] { x.PressKey(Qt::Key_W, Qt::ControlModifier); })
        .Then(
            QStringLiteral("the Windows dialog, active, with the third window's row selected"),
            [&]
            {
                dialog = dynamic_cast<CWindowListDlg*>(QApplication::activeModalWidget());
                return dialog && XActive(dialog) && dialog->GetList()->GetSelectedCount() == 1;
            },
            [&] { ClickAt(dialog->GetButton(CWindowListDlg::IDC_CLOSE_WINDOWS)); })
        .Then(
            QStringLiteral("the third window closed"),
            [&] { return frame->m_queryWindows.size() == 2; },
            [&]
            {
                CListCtrl* list = dialog->GetList();
                nSelected = list->GetSelectedCount();
                const int nItem = list->GetNextItem(-1, LVNI_SELECTED);
                selectedWindow = nItem >= 0 ? list->GetItemData(nItem) : 0;
                bActivateEnabled = dialog->GetButton(CWindowListDlg::IDC_ACTIVATE)->isEnabled();
                x.PressKey(Qt::Key_Escape);
            })
        .Then(QStringLiteral("the dialog closed"),
              [] { return !QApplication::activeModalWidget(); });
    ASSERT_TRUE(script.Run()) << script.Failed().toStdString();

    EXPECT_EQ(nSelected, 1);
    EXPECT_EQ(selectedWindow, reinterpret_cast<std::intptr_t>(ActiveQueryWindow()));
    EXPECT_NE(selectedWindow, 0);
    EXPECT_TRUE(bActivateEnabled);
    EXPECT_EQ(ActiveQueryWindow(), second);
}

// Ctrl+A selects every row whichever control of the dialog has the focus.
TEST_F(WindowListTest, CtrlASelectsEveryRowWithTheFocusOnAButton)
{
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(OpenDisconnectedWindow());
    ASSERT_TRUE(WaitUntil([&] { return XActive(frame); }));

    QPointer<CWindowListDlg> dialog; // gone when the dialog closes
    int nSelected = -1;
    QString focus;
    UserScript script;
    script
        .Then(
            QStringLiteral("Ctrl+W"), [] { return true; },
            [&] { x.PressKey(Qt::Key_W, Qt::ControlModifier); })
        .Then(
            QStringLiteral("the Windows dialog, active, with one row selected"),
            [&]
            {
                dialog = dynamic_cast<CWindowListDlg*>(QApplication::activeModalWidget());
                return dialog && XActive(dialog) && dialog->GetList()->GetSelectedCount() == 1 &&
                       QApplication::focusWidget() == dialog->GetList();
            },
            [&] { x.PressKey(Qt::Key_Tab); })
        .Then(
            QStringLiteral("a button with the focus"),
            [&] { return qobject_cast<QPushButton*>(QApplication::focusWidget()) != nullptr; },
            [&]
            {
                focus = static_cast<QPushButton*>(QApplication::focusWidget())->text();
                x.PressKey(Qt::Key_A, Qt::ControlModifier);
            })
        .Then(
            QStringLiteral("every row selected"),
            [&] { return dialog->GetList()->GetSelectedCount() == 3; },
            [&]
            {
                nSelected = dialog->GetList()->GetSelectedCount();
                x.PressKey(Qt::Key_Escape);
            })
        .Then(QStringLiteral("the dialog closed"),
              [] { return !QApplication::activeModalWidget(); });
    EXPECT_TRUE(script.Run()) << script.Failed().toStdString() << " (focus on \""
                              << focus.toStdString() << "\", "
                              << (dialog ? dialog->GetList()->GetSelectedCount() : -1)
                              << " row(s) selected)";
    EXPECT_EQ(nSelected, 3);
}

} // namespace
} // namespace displaytest
