// Every command of every menu of the main window's menu bar, and of the
// explorer's popup menu, says what it does in the status bar while the
// pointer is on it: the menus as they stand with no query window open and
// with one, each item reached by the mouse, through every submenu.
#include "tests/display/DisplayTest.h"

#include "platform/ui/Commands.h"

#include <gtest/gtest.h>

#include <QMenuBar>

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
                x.MoveTo(at);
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
            x.MoveTo(at);
            if (!WaitUntil([menu, action] { return menu->activeAction() == action; }, kSettleMs))
            {
                missing << name + QStringLiteral(" (never highlighted)");
                continue;
            }
            const QString shown = MainPane();
            if (shown.isEmpty() || shown == idleText)
                missing << name;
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
            while (QApplication::activePopupWidget())
            {
                QWidget* popup = QApplication::activePopupWidget();
                x.PressKey(Qt::Key_Escape);
                WaitUntil([popup] { return QApplication::activePopupWidget() != popup; },
                          kSettleMs);
            }
        }
        return missing;
    }
};

TEST_F(MenuPromptTest, EveryMenuCommandShowsAPromptInTheStatusBar)
{
    int nCommands = 0;
    QStringList missing = WalkMenuBar(nCommands);
    // The frame's own menus hold a few dozen commands.
    EXPECT_GT(nCommands, 20);

    CChildFrame* a = OpenWindowA();
    ASSERT_TRUE(a);
    ClickAt(Editor(a));
    ASSERT_TRUE(WaitUntil([&] { return ActiveIn(a, Editor(a)); }));
    const int nFrameCommands = nCommands;
    missing += WalkMenuBar(nCommands);
    // A query window's menus hold well over a hundred.
    EXPECT_GT(nCommands - nFrameCommands, 100);

    // The explorer's popup menu of a table, opened by a right-click.
    CSchemaView* view = Explorer(a);
    const HTREEITEM table = OpenTable(view, QStringLiteral("alpha"));
    ASSERT_TRUE(table);
    QRect r;
    view->EnsureVisible(table);
    view->GetItemRect(table, &r, true);
    ClickAt(view->viewport(), r);
    ASSERT_TRUE(WaitUntil([&] { return view->GetSelectedItem() == table; }));
    const QString idleText = MainPane();
    ASSERT_TRUE(WaitUntil([&] { return ActiveIn(a, view); })) << RunState(a);
    // The popup runs a loop of its own: the steps go on inside it.
    const int nBefore = nCommands;
    UserScript script;
    script
        .Then(
            QStringLiteral("a right-click on the table"), [] { return true; },
            [&] { ClickAt(view->viewport(), r, 3); })
        .Then(
            QStringLiteral("the popup, walked"),
            []
            {
                auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                return popup && popup->isVisible();
            },
            [&]
            {
                auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                Walk(popup, QStringLiteral("explorer's table popup"), idleText, missing,
                     nCommands);
                while (QApplication::activePopupWidget())
                {
                    QWidget* open = QApplication::activePopupWidget();
                    x.PressKey(Qt::Key_Escape);
                    WaitUntil([open] { return QApplication::activePopupWidget() != open; },
                              kSettleMs);
                }
            })
        .Then(QStringLiteral("the popup closed"), [] { return !QApplication::activePopupWidget(); });
    ASSERT_TRUE(script.Run()) << script.Failed().toStdString();
    EXPECT_GT(nCommands - nBefore, 10);
    EXPECT_TRUE(missing.isEmpty()) << missing.size() << " without a prompt:\n"
                                   << missing.join(u'\n').toStdString();
}

} // namespace
} // namespace displaytest
