// Every dialog a key opens from a pane of window B (the explorer, the
// editor, a result grid), closed by Esc, gives the
// activation back to B and the focus to that pane; window A, opened first,
// never comes to the front. The cases run in one test, each from the pane
// clicked anew, and the test names every case whose activation went astray.
#include "tests/display/DisplayTest.h"

#include "common/CommandIds.h"
#include "platform/registry/Profile.h"
#include "platform/ui/Commands.h"
#include "platform/ui/Print.h"
#include "results/MSHFlexGrid.h"
#include "results/ResultView.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QMenuBar>
#include <QTableView>

#include <functional>
#include <iostream>

namespace displaytest
{
namespace
{
using DialogActivationTest = DisplayTest;

// Each round focuses a pane, presses a key, waits for a window other than the main one to be
// active, closes it by Esc and looks where the focus went. A pane that does not get its focus back
// is only noted, so the remaining cases still run; a pane that cannot be focused at all, or a
// dialog that does not come or go, ends the test. The three panes make 5 + 6 + 5 = 16 cases.
TEST_F(DialogActivationTest, DialogsOpenedFromEachPaneGiveActivationBackToIt)
{
    // A is not used again: it is there as the other window that could wrongly come to the front.
    CChildFrame* a = OpenWindowA();
    CChildFrame* b = OpenSqliteWindowB();
    ASSERT_TRUE(a && b);
    // A grid in B's output pane.
    ClickAt(Editor(b));
    ASSERT_TRUE(WaitUntil([&] { return ActiveIn(b, Editor(b)); }));
    x.PressKey(Qt::Key_F5);
    // Both are needed: the running flag may still be clear right after F5, and a grid may be
    // listed before the batch has ended.
    ASSERT_TRUE(WaitUntil(
        [&] { return !WindowStateOf(*b).m_gridList.empty() && !WindowStateOf(*b).m_bRunning; }))
        << RunState(b);
    CMSHFlexGridCtrl* grid = WindowStateOf(*b).m_gridList[0]->GetControl();
    ASSERT_TRUE(WaitUntil([&] { return grid->View()->isVisible(); }));
    // Print dialogs need a printer: jobs go to a file.
    ui::SetPrintToFile(testsupport::MakeTempFolder(QStringLiteral("dialogs")) + "/out.pdf");

    CSchemaView* explorer = Explorer(b);
    // These are pressed from every pane, before the pane's own keys.
    const std::vector<std::pair<QKeyCombination, const char*>> windowKeys = {
        {Qt::CTRL | Qt::Key_O, "Open (Ctrl+O)"},
        {Qt::CTRL | Qt::Key_P, "Print (Ctrl+P)"},
        {Qt::CTRL | Qt::SHIFT | Qt::Key_G, "Change Attributes (Ctrl+Shift+G)"},
        {Qt::CTRL | Qt::SHIFT | Qt::Key_H, "Connection String (Ctrl+Shift+H)"},
    };
    // The widget is what the focus is checked against, while focus() makes the click that puts it
    // there. The two may differ: the explorer and the grid are clicked on their viewports.
    struct Pane
    {
        const char* name;
        QWidget* widget;
        std::function<void()> focus;
        std::vector<std::pair<QKeyCombination, const char*>> ownKeys;
    };
    const std::vector<Pane> panes = {
        {"explorer",
         explorer,
         [&]
         {
             // The root item is clicked because it is there whatever is expanded below it; its
             // rectangle is read at each click, not once.
             QRect r;
             explorer->GetItemRect(explorer->GetRootItem(), &r, true);
             ClickAt(explorer->viewport(), r);
         },
         {{Qt::CTRL | Qt::Key_F, "Find (Ctrl+F)"}}},
        {"editor",
         Editor(b),
         [&] { ClickAt(Editor(b)); },
         {{Qt::CTRL | Qt::Key_F, "Find (Ctrl+F)"}, {Qt::CTRL | Qt::Key_H, "Replace (Ctrl+H)"}}},
        {"result grid",
         grid,
         [&]
         {
             // The click needs a second row and a second column in the model: an invalid index
             // would give an empty rectangle.
             QTableView* cells = grid->View();
             ClickAt(cells->viewport(), cells->visualRect(cells->model()->index(1, 1)));
         },
         {{Qt::CTRL | Qt::Key_F, "Find (Ctrl+F)"}}},
    };

    QStringList astray;
    for (const Pane& pane : panes)
    {
        std::vector<std::pair<QKeyCombination, const char*>> keys = windowKeys;
        keys.insert(keys.end(), pane.ownKeys.begin(), pane.ownKeys.end());
        for (const auto& [key, what] : keys)
        {
            const QString name = QStringLiteral("%1: %2").arg(pane.name, what);
            // The pane has the focus still when the last case went well.
            if (!ActiveIn(b, pane.widget))
                pane.focus();
            // Without the focus in the pane the case would prove nothing, so this one is fatal and
            // tells where the focus is instead.
            ASSERT_TRUE(WaitUntil([&] { return ActiveIn(b, pane.widget); }))
                << name.toStdString() << ": the pane never had the focus; it is in "
                << (QApplication::focusWidget()
                        ? QApplication::focusWidget()->metaObject()->className()
                        : "nothing")
                << ", active: " << XActiveName().toStdString();
            QString dialog;
            UserScript script;
            script
                .Then(
                    name, [] { return true; },
                    [&] { x.PressKey(key.key(), key.keyboardModifiers()); })
                .Then(
                    name + QStringLiteral(": its dialog, active"),
                    [&]
                    {
                        // The active window is asked for, not the modal one, so a modeless dialog
                        // counts as well. Qt and the X server must both have it active before Esc
                        // is pressed, or the key could reach the main window. The title is kept
                        // for the log line.
                        QWidget* active = QApplication::activeWindow();
                        if (!active || active == frame || !XActive(active))
                            return false;
                        dialog = active->windowTitle();
                        return true;
                    },
                    [&] { x.PressKey(Qt::Key_Escape); })
                .Then(name + QStringLiteral(": the dialog closed"),
                      [&] { return !QApplication::activeModalWidget() && XActive(frame); });
            ASSERT_TRUE(script.Run()) << script.Failed().toStdString();
            // Kept out of the script, whose last step asks only for the main window: a focus that
            // went elsewhere is then recorded as astray instead of stopping the test.
            const bool bBack = WaitUntil([&] { return ActiveIn(b, pane.widget); }, kSettleMs);
            std::cout << "  " << name.toStdString() << " [" << dialog.toStdString()
                      << "]: " << (bBack ? "back in B's pane" : "ASTRAY") << std::endl;
            if (!bBack)
            {
                astray << name + QStringLiteral(" -> ") + XActiveName();
                ActiveIn(b, pane.widget);
                // Brings B forward again, so that one stray activation does not spoil the next
                // case, which clicks its pane anew.
                b->MDIActivate();
            }
        }
    }
    ui::SetPrintToFile(QString());
    EXPECT_TRUE(astray.isEmpty()) << astray.join(u'\n').toStdString();
}

// The menu (or one of its submenus) holding the item of command nID.
QMenu* MenuHolding(QMenu* menu, UINT nID)
{
    for (QAction* action : menu->actions())
    {
        if (QMenu* sub = action->menu())
        {
            if (MenuHolding(sub, nID))
                return menu;
        }
        else if (CCommandManager::GetCommandId(action) == nID)
            return menu;
    }
    return nullptr;
}

// The dialogs reached by mouse and menus, and by the keys of the output
// pane: from the explorer's popup menus, the result grid's popup menu and
// double-click, the menu bar, and the text output. Each closed by Esc gives
// B back its activation and the pane its focus.
TEST_F(DialogActivationTest, DialogsOpenedByMenuAndMouseGiveActivationBackToThePane)
{
    // The text output comes up without its warning.
    WriteProfileInt("General", "Results In Text Warning", 0);
    CChildFrame* a = OpenWindowA();
    CChildFrame* b = OpenSqliteWindowB();
    ASSERT_TRUE(a && b);
    // Two grids, so Go to Grid has somewhere to go.
    Editor(b)->setPlainText(QStringLiteral("select 'ran in B' as w\ngo\nselect 2 as n"));
    // The text was set by the test, so the flag is cleared to leave no changes to be asked about.
    b->GetActiveDocument()->SetModifiedFlag(FALSE);
    ClickAt(Editor(b));
    ASSERT_TRUE(WaitUntil([&] { return ActiveIn(b, Editor(b)); }));
    x.PressKey(Qt::Key_F5);
    // One grid for each of the two batches parted by "go".
    ASSERT_TRUE(WaitUntil(
        [&] { return WindowStateOf(*b).m_gridList.size() == 2 && !WindowStateOf(*b).m_bRunning; }))
        << RunState(b);
    CMSHFlexGridCtrl* grid = nullptr;
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            // Which of the two grids is on screen is found by its visibility, not by its index,
            // since the cases click on it with the mouse.
            for (const auto& shown : WindowStateOf(*b).m_gridList)
                if (shown->GetControl()->View()->isVisible())
                    grid = shown->GetControl();
            return grid != nullptr;
        }));
    QTableView* cells = grid->View();
    // Computed at each call, so a grid that was scrolled or resized between two cases is still
    // clicked in the right place.
    const auto cellRect = [cells] { return cells->visualRect(cells->model()->index(1, 1)); };

    CSchemaView* explorer = Explorer(b);
    const HTREEITEM tables =
        FindChildStarting(explorer, explorer->GetRootItem(), QStringLiteral("Tables"));
    ASSERT_TRUE(tables);
    const HTREEITEM table = OpenTable(explorer, QStringLiteral("bravo"));
    ASSERT_TRUE(table);
    const auto itemRect = [explorer](HTREEITEM item)
    {
        QRect r;
        // Scrolled into view first: an item outside the viewport has no place where a click could
        // reach it, and scrolling moves the rectangle.
        explorer->EnsureVisible(item);
        explorer->GetItemRect(item, &r, true);
        return r;
    };
    CResultView* output = WindowStateOf(*b).m_pResultView;

    // Picks the item of command nID from the open popup, through its
    // submenus, by mouse; a submenu's title is clicked once.
    QMenu* opened = nullptr;
    // Gives a step's condition that also does the clicking, one level at each poll. For an item in
    // a submenu, the first poll clicks the submenu's title, remembers it in opened and returns
    // false; once the submenu is the active popup, a later poll finds the item itself, clicks it
    // and returns true. nID is copied because the condition runs long after pick has returned.
    const auto pick = [&](UINT nID)
    {
        return [this, nID, &opened]
        {
            // With a submenu open this is the submenu, not the menu it came from, which is what
            // lets the walk go down.
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu || !menu->isVisible() || !MenuHolding(menu, nID))
                return false;
            for (QAction* action : menu->actions())
            {
                QMenu* sub = action->menu();
                if (!sub && CCommandManager::GetCommandId(action) == nID)
                {
                    // All cases share this variable, so it is cleared for the next one that goes
                    // through the same submenu.
                    opened = nullptr;
                    x.Click(menu->mapToGlobal(menu->actionGeometry(action).center()));
                    return true;
                }
                // The submenu may take several polls to appear; without the check against opened
                // its title would be clicked again at each of them.
                if (sub && MenuHolding(sub, nID) && opened != sub)
                {
                    opened = sub;
                    x.Click(menu->mapToGlobal(menu->actionGeometry(action).center()));
                }
            }
            return false;
        };
    };
    using Opener = std::function<void(UserScript&, const QString&)>;
    // An opener does nothing when it is made, nor when it is called: it only appends steps to the
    // script it is given, and they act when the script runs.
    const auto key = [this](QKeyCombination k) -> Opener
    {
        return [this, k](UserScript& script, const QString& name)
        {
            script.Then(
                name, [] { return true; },
                [this, k] { x.PressKey(k.key(), k.keyboardModifiers()); });
        };
    };
    // A right-click in the widget's rectangle, then the item of nID.
    const auto popup = [&](QWidget* widget, std::function<QRect()> rect, UINT nID) -> Opener
    {
        // The widget, the rectangle function and the id are copied, as popup's parameters are gone
        // by the time the opener is called. The rectangle is worked out only at the click, so an
        // explorer item is scrolled into view at that moment.
        return [&, widget, rect, nID](UserScript& script, const QString& name)
        {
            script
                .Then(
                    name + QStringLiteral(": right-click"), [] { return true; },
                    [this, widget, rect] { ClickAt(widget, rect(), 3); })
                .Then(name + QStringLiteral(": its item in the popup"), pick(nID));
        };
    };
    // A click on the menu bar's menu that holds nID, then its item.
    const auto menuBar = [&](UINT nID) -> Opener
    {
        return [&, nID](UserScript& script, const QString& name)
        {
            script
                .Then(
                    name + QStringLiteral(": the menu bar"), [] { return true; },
                    [this, nID]
                    {
                        // The menu is found by the command it holds, not by its title. The return
                        // after the click keeps a second menu with the same command from being
                        // clicked too; if none holds it, nothing is clicked and the next step
                        // waits in vain and names the case.
                        QMenuBar* bar = frame->menuBar();
                        for (QAction* action : bar->actions())
                            if (action->menu() && MenuHolding(action->menu(), nID))
                            {
                                x.Click(bar->mapToGlobal(bar->actionGeometry(action).center()));
                                return;
                            }
                    })
                .Then(name + QStringLiteral(": its item in the menu"), pick(nID));
        };
    };

    struct Case
    {
        // Here the pane is given its focus by one function and the dialog is opened by another, so
        // one loop serves keys, popups, the menu bar and the double-click alike.
        const char* name;
        QWidget* pane;
        std::function<void()> focus;
        Opener open;
    };
    // The explorer cases start from the table's item, also the one whose right-click then goes to
    // the Tables folder.
    const auto focusExplorer = [&] { ClickAt(explorer->viewport(), itemRect(table)); };
    const auto focusGrid = [&] { ClickAt(cells->viewport(), cellRect()); };
    const auto focusText = [&] { ClickAt(output->viewport()); };
    // Building the list runs nothing. These cases need the grid on screen, so they come before the
    // query is run again into text.
    const std::vector<Case> gridCases = {
        {"explorer: Tables > Filter > Settings...", explorer, focusExplorer,
         popup(
             explorer->viewport(), [&] { return itemRect(tables); }, ID_EXPLORER_FILTER_SETTINGS)},
        {"explorer: table > Open > Return Top...", explorer, focusExplorer,
         popup(
             explorer->viewport(), [&] { return itemRect(table); }, ID_EXPLORER_OPEN_TOP_ROWS)},
        {"explorer: table > Save As > Export Files...", explorer, focusExplorer,
         popup(
             explorer->viewport(), [&] { return itemRect(table); }, ID_EXPLORER_SAVE_EXPORT)},
        {"explorer: Tools > Options > Object Explorer...", explorer, focusExplorer,
         menuBar(res::ID_OPTIONS_OBJECT_EXPLORER)},
        {"explorer: Tools > Options > Results...", explorer, focusExplorer,
         menuBar(res::ID_OPTIONS_RESULTS)},
        {"result grid: Save As (Ctrl+S)", grid, focusGrid, key(Qt::CTRL | Qt::Key_S)},
        {"result grid: File > Save As...", grid, focusGrid, menuBar(ID_FILE_SAVE_AS)},
        {"result grid: View Contents (popup)", grid, focusGrid,
         popup(cells->viewport(), cellRect, ID_VIEW_CONTENTS)},
        {"result grid: View Contents (double-click)", grid, focusGrid,
         [&](UserScript& script, const QString& name)
         {
             // The only double-click among the cases, so its opener is written in place.
             script.Then(
                 name, [] { return true; },
                 [&] { x.DoubleClick(cells->viewport()->mapToGlobal(cellRect().center())); });
         }},
        {"result grid: Save Selection As > Export Files...", grid, focusGrid,
         popup(cells->viewport(), cellRect, ID_SAVE_SELECTION_AS)},
        {"result grid: Go To Row (Ctrl+G)", grid, focusGrid, key(Qt::CTRL | Qt::Key_G)},
        {"result grid: Go to Grid (Ctrl+D)", grid, focusGrid, key(Qt::CTRL | Qt::Key_D)},
        {"result grid: Tools > Options > Font...", grid, focusGrid, menuBar(ID_EDITOR_FONT)},
        {"result grid: Tools > Options > Results...", grid, focusGrid,
         menuBar(res::ID_OPTIONS_RESULTS)},
    };
    // Listed now but run only after the text output is up; until then they merely hold the pointer
    // to it.
    const std::vector<Case> textCases = {
        {"text output: Save As (Ctrl+S)", output, focusText, key(Qt::CTRL | Qt::Key_S)},
        {"text output: Go To Line (Ctrl+G)", output, focusText, key(Qt::CTRL | Qt::Key_G)},
        {"text output: Find (Ctrl+F)", output, focusText, key(Qt::CTRL | Qt::Key_F)},
        {"text output: Tools > Options > Font...", output, focusText, menuBar(ID_EDITOR_FONT)},
        {"text output: Tools > Options > Results...", output, focusText,
         menuBar(res::ID_OPTIONS_RESULTS)},
    };

    QStringList astray;
    // An ASSERT in here leaves this lambda only, not the test, so the caller has to look for a
    // fatal failure itself.
    const auto runCases = [&](const std::vector<Case>& cases)
    {
        for (const Case& c : cases)
        {
            const QString name = QString::fromUtf8(c.name);
            // The pane is clicked only when it lacks the focus, so a case that went well leads
            // into the next without a click that might hide a lost focus.
            if (!ActiveIn(b, c.pane))
                c.focus();
            ASSERT_TRUE(WaitUntil([&] { return ActiveIn(b, c.pane); }))
                << name.toStdString()
                << ": the pane never had the focus; active: " << XActiveName().toStdString();
            QString dialog;
            UserScript script;
            // The opener's steps go in first, and the shared ones for the dialog and its closing
            // are appended behind them.
            c.open(script, name);
            script
                .Then(
                    name + QStringLiteral(": its dialog, active"),
                    [&]
                    {
                        // A menu step may leave the main window active for a while, so the wait
                        // goes on until some other window is active for both Qt and X.
                        QWidget* active = QApplication::activeWindow();
                        if (!active || active == frame || !XActive(active))
                            return false;
                        dialog = active->windowTitle();
                        return true;
                    },
                    [&] { x.PressKey(Qt::Key_Escape); })
                .Then(name + QStringLiteral(": the dialog closed"),
                      [&] { return !QApplication::activeModalWidget() && XActive(frame); });
            ASSERT_TRUE(script.Run()) << script.Failed().toStdString();
            // The focus may return a moment after the dialog has gone, so it is given up to
            // kSettleMs before the case counts as astray.
            const bool bBack = WaitUntil([&] { return ActiveIn(b, c.pane); }, kSettleMs);
            std::cout << "  " << name.toStdString() << " [" << dialog.toStdString()
                      << "]: " << (bBack ? "back in B's pane" : "ASTRAY") << std::endl;
            if (!bBack)
            {
                // The class of the focused widget is noted beside the active window's name: the
                // main window may well be active with the focus in the wrong pane.
                const QWidget* focus = QApplication::focusWidget();
                astray << name + QStringLiteral(" -> ") + XActiveName() + QStringLiteral(", ") +
                              (focus ? focus->metaObject()->className() : "no focus");
                b->MDIActivate();
            }
        }
    };
    runCases(gridCases);
    // Stops here after a fatal failure in the grid cases, since the text cases would start from an
    // unknown state.
    if (HasFatalFailure())
        return;
    // The same query into text.
    ClickAt(Editor(b));
    // Both keys below go to whatever has the focus, so B's editor must have it before they are
    // pressed.
    ASSERT_TRUE(WaitUntil([&] { return ActiveIn(b, Editor(b)); }));
    x.PressKey(Qt::Key_R, Qt::ControlModifier);
    x.PressKey(Qt::Key_F5);
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            // The running flag alone could be read as finished before F5 took effect, so the
            // query's own text is looked for as well. The output must also be visible, because the
            // text cases click on it.
            CRichEditCtrl edit = output->GetRichEditCtrl();
            return !WindowStateOf(*b).m_bRunning && output->viewport()->isVisible() &&
                   edit.GetTextRange(0, edit.GetTextLength()).contains(QStringLiteral("ran in B"));
        }))
        << RunState(b);
    runCases(textCases);
    // All cases have run by now, so one failure lists every stray one on a line of its own.
    EXPECT_TRUE(astray.isEmpty()) << astray.join(u'\n').toStdString();
}

} // namespace
} // namespace displaytest
