// The Windows dialog (Ctrl+W) while the main window is not the active one:
// after Close Window(s) the row of the window now active is selected, so
// the buttons offer what can be done with it; Ctrl+A selects every row
// from any control of the dialog.
#include "tests/display/DisplayTest.h"

#include "app/WindowListDlg.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/MDIChildWnd.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QMdiArea>
#include <QPointer>
#include <QPushButton>
#include <QStyle>

#include <string>
#include <vector>

namespace displaytest
{
namespace
{
using WindowListTest = DisplayTest;

// Drives the dialog with real keys and clicks, takes down the list's selection while the dialog is
// still open, and compares it with the main window's active query window after it has closed.
TEST_F(WindowListTest, CloseWindowsSelectsTheRowOfTheWindowNowActive)
{
    CChildFrame* first = OpenDisconnectedWindow();
    CChildFrame* second = OpenDisconnectedWindow();
    CChildFrame* third = OpenDisconnectedWindow();
    ASSERT_TRUE(first && second && third);
    // The script's first step presses Ctrl+W without a condition of its own, so the main window
    // must already be the active X window here, with the third query window, the last one opened,
    // in front.
    ASSERT_TRUE(WaitUntil([&] { return ActiveQueryWindow() == third && XActive(frame); }));

    // Declared outside the script because its steps fill them by reference and the expectations
    // read them after the dialog has closed. The starting values match no expected result, so a
    // step that never ran cannot look like a pass.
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
                // The condition is polled: with no modal widget, or one of another type, the cast
                // gives null and the && stops before the dialog is used.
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
                // The search from -1 starts at the first row. With no row selected it gives a
                // negative index, and selectedWindow becomes 0 instead of the data of a row that
                // does not exist.
                const int nItem = list->GetNextItem(-1, LVNI_SELECTED);
                selectedWindow = nItem >= 0 ? list->GetItemData(nItem) : 0;
                bActivateEnabled = dialog->GetButton(CWindowListDlg::IDC_ACTIVATE)->isEnabled();
                // Escape comes last in this step, since the list and the button can only be read
                // while the dialog is there.
                x.PressKey(Qt::Key_Escape);
            })
        .Then(QStringLiteral("the dialog closed"),
              [] { return !QApplication::activeModalWidget(); });
    ASSERT_TRUE(script.Run()) << script.Failed().toStdString();

    EXPECT_EQ(nSelected, 1);
    // A row's item data is the address of its window as an integer, hence the cast. With no row
    // selected and no active window both sides would be 0 and equal, which the next check rules
    // out.
    EXPECT_EQ(selectedWindow, reinterpret_cast<std::intptr_t>(ActiveQueryWindow()));
    EXPECT_NE(selectedWindow, 0);
    EXPECT_TRUE(bActivateEnabled);
    // Closing the third window hands activation to the second, which was active just before it,
    // not to the first.
    EXPECT_EQ(ActiveQueryWindow(), second);
}

// Ctrl+A selects every row whichever control of the dialog has the focus.
TEST_F(WindowListTest, CtrlASelectsEveryRowWithTheFocusOnAButton)
{
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(OpenDisconnectedWindow());
    ASSERT_TRUE(WaitUntil([&] { return XActive(frame); }));

    // The failure message below reads the dialog after the script, whether or not it has closed.
    // The QPointer turns null when the dialog is deleted, so the message prints -1 instead of
    // reading a dead object.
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
                // The focus must be on the list as well, so that the single Tab pressed next
                // starts from a known control.
                return dialog && XActive(dialog) && dialog->GetList()->GetSelectedCount() == 1 &&
                       QApplication::focusWidget() == dialog->GetList();
            },
            [&] { x.PressKey(Qt::Key_Tab); })
        .Then(
            QStringLiteral("a button with the focus"),
            [&] { return qobject_cast<QPushButton*>(QApplication::focusWidget()) != nullptr; },
            [&]
            {
                // The static_cast relies on this step's condition, which has just found a
                // QPushButton with the focus. The text only serves the failure message.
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

// Tile and Cascade of the Windows dialog from a maximised window, at the
// first click: the two rows selected (the active window's and the one under
// it) are arranged and the other windows minimised; the active window keeps
// the focus in its editor, so the key typed after the dialog lands there.
TEST_F(WindowListTest, ArrangingTheSelectedRowsFromAMaximisedWindowDoesItAtTheFirstClick)
{
    // One arrangement to try: name labels the trace, nButton is the dialog button clicked for it.
    struct Case
    {
        const char* name;
        int nButton;
    };
    const Case cases[] = {
        {"Tile Horizontally", CWindowListDlg::IDC_TILE_HORZ},
        {"Tile Vertically", CWindowListDlg::IDC_TILE_VERT},
        {"Cascade", CWindowListDlg::IDC_CASCADE},
    };
    // Four windows, so that two stay unselected and can be seen minimised. All three cases share
    // them, which is why each case first resets their state and text.
    std::vector<CChildFrame*> windows;
    for (int i = 0; i < 4; ++i)
    {
        windows.push_back(OpenDisconnectedWindow());
        ASSERT_NE(windows.back(), nullptr);
    }
    CChildFrame* mine = windows[2];
    CChildFrame* under = windows[3];
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Every window shown; the one under the user's window was active
        // just before it.
        for (CChildFrame* window : windows)
        {
            window->GetMDISubWindow()->showNormal();
            // Removes the v typed in the previous case. "select 1" holds no v, so one found at the
            // end was typed in this case.
            Editor(window)->setPlainText(QStringLiteral("select 1"));
            window->GetActiveDocument()->SetModifiedFlag(FALSE);
        }
        // The order of activation sets up the rows: the other two first, then under, then mine, so
        // that under's row follows mine's in the dialog.
        for (CChildFrame* window : windows)
            if (window != mine && window != under)
                window->MDIActivate();
        under->MDIActivate();
        mine->MDIActivate();
        MDICascade(frame->m_wndMDIClient);

        // The user maximises the window and clicks in its editor.
        UserScript setUp;
        setUp
            .Then(
                QStringLiteral("a double-click on the window's title"),
                [&] { return ActiveQueryWindow() == mine && XActive(frame); },
                [&]
                {
                    QMdiSubWindow* sub = mine->GetMDISubWindow();
                    const int titleHeight =
                        sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, sub);
                    // A third of the way along and halfway down the title bar, clear of the icon
                    // and buttons at its ends: for a window 600 wide with a title 24 high, the
                    // point is (200, 12).
                    x.DoubleClick(sub->mapToGlobal(QPoint(sub->width() / 3, titleHeight / 2)));
                })
            .Then(
                QStringLiteral("the window maximised and active"),
                [&] { return ActiveQueryWindow() == mine && mine->IsZoomed() && XActive(frame); },
                [&] { ClickAt(Editor(mine)); })
            .Then(QStringLiteral("its editor focused"),
                  [&] { return ActiveIn(mine, Editor(mine)); });
        ASSERT_TRUE(setUp.Run()) << setUp.Failed().toStdString() << "; " << RunState(mine);

        CWindowListDlg* dialog = nullptr;
        std::vector<std::intptr_t> selected;
        std::string states;
        const auto stateOf = [](CChildFrame* window)
        {
            QMdiSubWindow* sub = window->GetMDISubWindow();
            return std::string(sub->isMaximized()   ? "maximised"
                               : sub->isMinimized() ? "minimised"
                                                    : "normal");
        };
        // Made anew for each case and before the key is pressed, so its receiver is null until
        // this case's V arrives.
        KeyReceiver typed(Qt::Key_V);
        UserScript script;
        script
            .Then(
                QStringLiteral("Ctrl+W"), [] { return true; },
                [&] { x.PressKey(Qt::Key_W, Qt::ControlModifier); })
            .Then(
                QStringLiteral("the Windows dialog, active, with the window's row selected"),
                [&]
                {
                    dialog = dynamic_cast<CWindowListDlg*>(QApplication::activeModalWidget());
                    return dialog && XActive(dialog) &&
                           dialog->GetList()->GetSelectedCount() == 1 &&
                           QApplication::focusWidget() == dialog->GetList();
                },
                [&] { x.PressKey(Qt::Key_Down, Qt::ShiftModifier); })
            .Then(
                QStringLiteral("two rows selected"),
                [&] { return dialog->GetList()->GetSelectedCount() == 2; },
                [&]
                {
                    CListCtrl* list = dialog->GetList();
                    // Each search goes on after the row found last and ends at a negative index,
                    // so the windows are gathered in row order, the order expectedRows is compared
                    // in.
                    for (int i = list->GetNextItem(-1, LVNI_SELECTED); i >= 0;
                         i = list->GetNextItem(i, LVNI_SELECTED))
                        selected.push_back(list->GetItemData(i));
                    // Clicked once only: the next step waits for the window to be no longer
                    // maximised, so a first click without effect fails the script there.
                    ClickAt(dialog->GetButton(c.nButton));
                })
            .Then(
                QStringLiteral("the windows arranged"), [&] { return !mine->IsZoomed(); },
                [&]
                {
                    // Taken before OK closes the dialog, in the order the windows were opened and
                    // with a blank after each state, hence the trailing blank in the expected
                    // string.
                    for (CChildFrame* window : windows)
                        states += stateOf(window) + " ";
                    ClickAt(dialog->GetButton(IDOK));
                })
            .Then(
                QStringLiteral("the dialog closed, then V typed"),
                [&] { return !QApplication::activeModalWidget() && XActive(frame); },
                [&] { x.PressKey(Qt::Key_V); })
            .Then(QStringLiteral("the V arrived"), [&] { return typed.Receiver() != nullptr; });
        ASSERT_TRUE(script.Run()) << script.Failed().toStdString() << "; " << RunState(mine)
                                  << "; the windows after the arrangement: " << states;

        const std::vector<std::intptr_t> expectedRows = {reinterpret_cast<std::intptr_t>(mine),
                                                         reinterpret_cast<std::intptr_t>(under)};
        EXPECT_EQ(selected, expectedRows) << "the rows selected are not the two top windows";
        // The first two windows are the unselected ones, the last two are under the names mine and
        // under. "normal" also rules out that either is still maximised.
        EXPECT_EQ(states, "minimised minimised normal normal ")
            << "the windows not selected are minimised, the selected ones arranged";
        QWidget* got = typed.Receiver();
        // The key may be received by a child widget inside the editor, which counts as the editor
        // too. The receiver is not null here, as the script's last step waited for it.
        EXPECT_TRUE(got == Editor(mine) || Editor(mine)->isAncestorOf(got))
            << "the V went to " << got->metaObject()->className()
            << (mine->isAncestorOf(got) ? " of the same window" : " outside the window");
        EXPECT_TRUE(Editor(mine)->toPlainText().contains(u'v'));
        EXPECT_EQ(ActiveQueryWindow(), mine);
    }
}

} // namespace
} // namespace displaytest
