// Every command of every menu of the main window's menu bar, and of the
// popup menus of the explorer, the editor, the results grid, the text
// results and the window area, says what it does in the status bar while the
// pointer is on it, in words of its own rather than its name: the menus as
// they stand with no query window open and with one, each item reached by
// the mouse, through every submenu. An item that opens a submenu shows no
// prompt, and none left by the item before it.
#include "tests/display/DisplayTest.h"

#include "app/MainFrame.h"
#include "platform/ui/Commands.h"
#include "results/MSHFlexGrid.h"
#include "results/ResultView.h"

#include <gtest/gtest.h>

#include <QMenuBar>
#include <QTableView>

#include <functional>

namespace displaytest
{
namespace
{
class MenuPromptTest : public DisplayTest
{
protected:
    QString MainPane() const { return frame->m_wndStatusBar.GetPaneText(0); }

    static QString ItemName(const QAction* action)
    {
        return action->text().section(u'\t', 0, 0).remove(u'&');
    }

    // Puts the pointer on an item of an open menu until the menu highlights
    // it. A submenu left open holds the highlight while the pointer heads
    // for it: the pointer goes on moving within the item, as a hand does.
    bool Hover(QMenu* menu, QAction* action, QPoint at)
    {
        x.MoveTo(at);
        for (int nStep = 0; nStep < 60; ++nStep)
        {
            if (WaitUntil([menu, action] { return menu->activeAction() == action; }, 500))
                return true;
            x.MoveTo(at + QPoint(nStep % 2 ? 0 : 1, 0));
        }
        return menu->activeAction() == action;
    }

    // Moves the pointer over each item of an open menu in turn; a command
    // whose prompt the main pane does not show is added to missing. A
    // greyed item cannot be highlighted: its prompt must still be there for
    // the status bar. Submenus are opened by the pointer and walked too.
    void Walk(QMenu* menu, const QString& path, const QString& idleText, QStringList& missing,
              int& nCommands)
    {
        for (QAction* action : menu->actions())
        {
            if (action->isSeparator() || !action->isVisible())
                continue;
            const QString name = path + QStringLiteral(" > ") + ItemName(action);
            const QPoint at = menu->mapToGlobal(menu->actionGeometry(action).center());
            if (QMenu* sub = action->menu())
            {
                if (!action->isEnabled())
                    continue;
                Hover(menu, action, at);
                // A submenu's own item has no prompt: the item before it
                // must not leave its prompt standing.
                if (const QString shown = MainPane(); shown != idleText)
                    missing << name + QStringLiteral(" (shows \"%1\")").arg(shown);
                if (!WaitUntil([sub] { return sub->isVisible(); }, kSettleMs))
                {
                    missing << name + QStringLiteral(" (the submenu did not open)");
                    continue;
                }
                Walk(sub, name, idleText, missing, nCommands);
                continue;
            }
            if (CCommandManager::GetCommandId(action) == 0)
                continue;
            ++nCommands;
            if (!action->isEnabled())
            {
                if (action->statusTip().isEmpty())
                    missing << name + QStringLiteral(" (greyed)");
                continue;
            }
            if (!Hover(menu, action, at))
            {
                missing << name + QStringLiteral(" (never highlighted)");
                continue;
            }
            const QString shown = MainPane();
            if (shown.isEmpty() || shown == idleText)
                missing << name;
            else if (!action->statusTip().isEmpty() && shown != action->statusTip())
                missing << name + QStringLiteral(" (shows \"%1\")").arg(shown);
            // An item's own name again says nothing of what it does.
            else if (QString(shown).remove(u'"') == ItemName(action).remove(u'"'))
                missing << name + QStringLiteral(" (only its name)");
        }
    }

    // Walks every menu of the menu bar, each opened by a click on its title
    // and closed by Esc.
    QStringList WalkMenuBar(int& nCommands)
    {
        QStringList missing;
        QMenuBar* bar = frame->menuBar();
        for (QAction* top : bar->actions())
        {
            QMenu* menu = top->menu();
            if (!menu || !top->isVisible())
                continue;
            const QString idleText = MainPane();
            x.Click(bar->mapToGlobal(bar->actionGeometry(top).center()));
            if (!WaitUntil([menu] { return menu->isVisible(); }, kSettleMs))
            {
                missing << ItemName(top) + QStringLiteral(" (did not open)");
                continue;
            }
            Walk(menu, ItemName(top), idleText, missing, nCommands);
            CloseMenus();
        }
        return missing;
    }

    // Closes every open menu by Esc, the innermost first.
    void CloseMenus()
    {
        while (QApplication::activePopupWidget())
        {
            QWidget* popup = QApplication::activePopupWidget();
            x.PressKey(Qt::Key_Escape);
            WaitUntil([popup] { return QApplication::activePopupWidget() != popup; }, kSettleMs);
        }
    }

    // Opens a popup menu by a right-click at r of widget (widget
    // coordinates; an empty rectangle: the middle of the widget), walks it
    // and closes it. The popup runs a loop of its own: the steps go on
    // inside it. False, with a failure said, when the popup did not open or
    // close.
    bool WalkPopup(const QString& name, QWidget* widget, QRect r, QStringList& missing,
                   int& nCommands)
    {
        const QString idleText = MainPane();
        UserScript script;
        script
            .Then(
                QStringLiteral("a right-click for ") + name, [] { return true; },
                [&] { ClickAt(widget, r, 3); })
            .Then(
                name + QStringLiteral(", walked"),
                []
                {
                    auto* open = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                    return open && open->isVisible();
                },
                [&]
                {
                    auto* open = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                    Walk(open, name, idleText, missing, nCommands);
                    CloseMenus();
                })
            .Then(name + QStringLiteral(" closed"),
                  [] { return !QApplication::activePopupWidget(); });
        if (script.Run())
            return true;
        ADD_FAILURE() << script.Failed().toStdString();
        return false;
    }
};

TEST_F(MenuPromptTest, EveryMenuCommandShowsAPromptInTheStatusBar)
{
    int nCommands = 0;
    QStringList missing = WalkMenuBar(nCommands);
    // The frame's own menus hold a few dozen commands.
    EXPECT_GT(nCommands, 20);

    // The popup of the window area, opened by a right-click on it while no
    // query window covers it.
    const int nBeforeArea = nCommands;
    ASSERT_TRUE(WalkPopup(QStringLiteral("the window area's popup"),
                          frame->m_wndMDIClient->viewport(), QRect(), missing, nCommands));
    EXPECT_GE(nCommands - nBeforeArea, 5);

    CChildFrame* a = OpenWindowA();
    ASSERT_TRUE(a);
    ClickAt(Editor(a));
    ASSERT_TRUE(WaitUntil([&] { return ActiveIn(a, Editor(a)); }));
    const int nFrameCommands = nCommands;
    missing += WalkMenuBar(nCommands);
    // A query window's menus hold well over a hundred.
    EXPECT_GT(nCommands - nFrameCommands, 100);

    // The popup menus of the query window's panes, each opened by a
    // right-click where the user makes it. Each case makes the pane ready
    // and answers where to click (widget coordinates; an empty rectangle:
    // the middle of the widget).
    struct Popup
    {
        const char* name;
        std::function<std::pair<QWidget*, QRect>()> prepare;
        int nAtLeast; // commands the popup holds at the least
    };
    CSchemaView* view = Explorer(a);
    CQryView* editor = Editor(a);
    CChildFrameState& state = WindowStateOf(*a);
    // Runs the editor's query by F5 until ran says it ended.
    const auto run = [&](const std::function<bool()>& ran)
    {
        ClickAt(editor);
        EXPECT_TRUE(WaitUntil([&] { return ActiveIn(a, editor); })) << RunState(a);
        x.PressKey(Qt::Key_F5);
        EXPECT_TRUE(WaitUntil([&] { return !state.m_bRunning && ran(); })) << RunState(a);
    };
    const Popup popups[] = {
        {"the explorer's table popup",
         [&]() -> std::pair<QWidget*, QRect>
         {
             const HTREEITEM table = OpenTable(view, QStringLiteral("alpha"));
             EXPECT_TRUE(table);
             QRect r;
             view->EnsureVisible(table);
             view->GetItemRect(table, &r, true);
             ClickAt(view->viewport(), r);
             EXPECT_TRUE(WaitUntil([&] { return view->GetSelectedItem() == table; }));
             EXPECT_TRUE(WaitUntil([&] { return ActiveIn(a, view); })) << RunState(a);
             return {view->viewport(), r};
         },
         10},
        {"the editor's popup",
         [&]() -> std::pair<QWidget*, QRect>
         {
             ClickAt(editor);
             EXPECT_TRUE(WaitUntil([&] { return ActiveIn(a, editor); })) << RunState(a);
             return {editor->viewport(), QRect()};
         },
         15},
        {"the results grid's popup",
         [&]() -> std::pair<QWidget*, QRect>
         {
             run([&] { return !state.m_gridList.empty(); });
             if (state.m_gridList.empty())
                 return {nullptr, QRect()};
             CMSHFlexGridCtrl* grid = state.m_gridList[0]->GetControl();
             EXPECT_TRUE(WaitUntil([&] { return grid->isVisible(); }));
             QTableView* cells = grid->View();
             const QRect cell = cells->visualRect(cells->model()->index(1, 1));
             ClickAt(cells->viewport(), cell);
             EXPECT_TRUE(WaitUntil([&] { return ActiveIn(a, grid); })) << RunState(a);
             return {cells->viewport(), cell};
         },
         15},
        {"the text results' popup",
         [&]() -> std::pair<QWidget*, QRect>
         {
             ClickAt(editor);
             EXPECT_TRUE(WaitUntil([&] { return ActiveIn(a, editor); })) << RunState(a);
             // The warning about text results is not what is walked here.
             state.m_bResultsInTextWarning = 0;
             x.PressKey(Qt::Key_R, Qt::ControlModifier);
             EXPECT_TRUE(WaitUntil([&] { return state.m_bResultsInText != 0; }));
             CResultView* pane = state.m_pResultView;
             run(
                 [&] {
                     return state.m_gridList.empty() && pane->GetRichEditCtrl().GetTextLength() > 0;
                 });
             EXPECT_TRUE(WaitUntil([&] { return pane->isVisible(); }));
             ClickAt(pane->viewport());
             EXPECT_TRUE(WaitUntil([&] { return ActiveIn(a, pane); })) << RunState(a);
             return {pane->viewport(), QRect()};
         },
         5},
    };
    for (const Popup& popup : popups)
    {
        const auto [widget, r] = popup.prepare();
        ASSERT_TRUE(widget) << popup.name;
        const int nBefore = nCommands;
        ASSERT_TRUE(WalkPopup(QString::fromLatin1(popup.name), widget, r, missing, nCommands));
        EXPECT_GE(nCommands - nBefore, popup.nAtLeast) << popup.name;
    }
    EXPECT_TRUE(missing.isEmpty()) << missing.size() << " without a prompt:\n"
                                   << missing.join(u'\n').toStdString();
}

} // namespace
} // namespace displaytest
