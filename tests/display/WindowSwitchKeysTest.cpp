// Every way a user brings a query window back (the Window menu's numbered
// items by Alt+W and by mouse, Ctrl+Tab, Ctrl+F6 and back, the Windows
// dialog's Activate, a click on a tiled window's title bar, closing the
// active window) gives the keys to the pane that had the
// focus in it: the editor, where a letter typed next lands, not the object explorer, where it would
// be a type-ahead search.
#include "tests/display/DisplayTest.h"

#include "app/Resource.h"
#include "app/WindowListDlg.h"
#include "platform/ui/Commands.h"
#include "platform/ui/ListCtrl.h"

#include <gtest/gtest.h>

#include <QMdiArea>
#include <QMenuBar>
#include <QPushButton>
#include <QStyle>

#include <functional>
#include <iterator>
#include <vector>

namespace displaytest
{
namespace
{
class WindowSwitchKeysTest : public DisplayTest
{
protected:
    // The step of a route that did not come, for the failure message.
    QString m_strActFailed;

    QMenu* WindowMenu() const
    {
        for (QAction* top : frame->menuBar()->actions())
            if (top->menu() && top->text() == QStringLiteral("&Window"))
                return top->menu();
        return nullptr;
    }

    // The Window menu's numbered item that names window.
    QAction* WindowItem(CChildFrame* window) const
    {
        QMenu* menu = WindowMenu();
        if (!menu)
            return nullptr;
        const QString title = window->GetActiveDocument()->GetTitle();
        for (QAction* action : menu->actions())
        {
            const QString text = action->text();
            if (text.startsWith(u'&') && text.size() > 1 && text.at(1).isDigit() &&
                text.contains(title))
                return action;
        }
        return nullptr;
    }

    // The digit of window's numbered item in the Window menu.
    int WindowNumber(CChildFrame* window) const
    {
        int n = 0;
        for (CChildFrame* w : frame->m_queryWindows)
        {
            ++n;
            if (w == window)
                return n;
        }
        return 0;
    }

    void ClickTitle(CChildFrame* window)
    {
        QMdiSubWindow* sub = window->GetMDISubWindow();
        const int titleHeight = sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, sub);
        x.Click(sub->mapToGlobal(QPoint(sub->width() / 3, titleHeight / 2)));
    }

    // A route that activates a window: what the user does, and the window
    // it brings back (null: any other than the one active before).
    struct Route
    {
        QString name;
        std::function<void()> act;
        CChildFrame* target;
    };

    // Takes each route from the active window with the keys in its editor,
    // types a letter, and answers what went wrong: the routes whose letter
    // went elsewhere than the editor of the window brought back.
    QStringList TypeAfterEach(const std::vector<Route>& routes)
    {
        QStringList wrong;
        for (const Route& route : routes)
        {
            CChildFrame* before = ActiveQueryWindow();
            if (!before)
                return wrong << route.name + QStringLiteral(": no active window before it");
            if (!ActiveIn(before, Editor(before)))
            {
                ClickAt(Editor(before));
                if (!WaitUntil([&] { return ActiveIn(before, Editor(before)); }, kSettleMs))
                    return wrong << route.name +
                                        QStringLiteral(": the editor before it took no focus");
            }
            m_strActFailed.clear();
            route.act();
            CChildFrame* target = nullptr;
            const bool bArrived = WaitUntil(
                [&]
                {
                    CChildFrame* active = ActiveQueryWindow();
                    const bool bThere =
                        route.target ? active == route.target : active && active != before;
                    if (bThere)
                        target = active;
                    return bThere && !QApplication::activePopupWidget() &&
                           !QApplication::activeModalWidget() && XActive(frame);
                },
                kSettleMs);
            if (!bArrived)
            {
                wrong << route.name +
                             QStringLiteral(": the window was not brought back (%1; %2)")
                                 .arg(m_strActFailed, QString::fromStdString(RunState(before)));
                continue;
            }
            const QString textBefore = Editor(target)->toPlainText();
            KeyReceiver receiver(Qt::Key_Q);
            x.PressKey(Qt::Key_Q);
            if (!WaitUntil([&] { return receiver.Receiver() != nullptr; }, kSettleMs))
            {
                wrong << route.name + QStringLiteral(": the key reached no widget");
                continue;
            }
            QWidget* got = receiver.Receiver();
            const bool bEditor = got == Editor(target) || Editor(target)->isAncestorOf(got);
            if (!bEditor || !WaitUntil(
                                [&] {
                                    return Editor(target)->toPlainText().count(u'q') ==
                                           textBefore.count(u'q') + 1;
                                },
                                kSettleMs))
                wrong << route.name + QStringLiteral(": the key went to %1 \"%2\", not the editor")
                                          .arg(QString::fromLatin1(got->metaObject()->className()),
                                               got->objectName());
            // Typed text is not the user's work to save.
            target->GetActiveDocument()->SetModifiedFlag(FALSE);
        }
        return wrong;
    }
};

TEST_F(WindowSwitchKeysTest, EveryActivationRouteGivesTheKeysToTheEditorLeft)
{
    CChildFrame* a = OpenWindowA();
    CChildFrame* b = OpenSqliteWindowB();
    CChildFrame* c = OpenWindowA();
    ASSERT_TRUE(a && b && c);
    const std::vector<CChildFrame*> windows = {a, b, c};
    // The user has typed in each window's editor: it is the pane each one
    // had the focus in.
    for (CChildFrame* window : windows)
    {
        window->MDIActivate();
        ASSERT_TRUE(WaitUntil([&] { return ActiveQueryWindow() == window; }));
        ClickAt(Editor(window));
        ASSERT_TRUE(WaitUntil([&] { return ActiveIn(window, Editor(window)); }))
            << RunState(window);
    }

    const auto altW = [this](CChildFrame* window)
    {
        return [this, window]
        {
            x.PressKey(Qt::Key_W, Qt::AltModifier);
            QMenu* menu = WindowMenu();
            WaitUntil([menu] { return menu && menu->isVisible(); }, kSettleMs);
            x.PressKey(Qt::Key_0 + WindowNumber(window));
        };
    };
    const auto menuClick = [this](CChildFrame* window)
    {
        return [this, window]
        {
            QMenu* menu = WindowMenu();
            QMenuBar* bar = frame->menuBar();
            x.Click(bar->mapToGlobal(bar->actionGeometry(menu->menuAction()).center()));
            WaitUntil([menu] { return menu->isVisible(); }, kSettleMs);
            if (QAction* item = WindowItem(window))
                x.Click(menu->mapToGlobal(menu->actionGeometry(item).center()));
        };
    };
    // The Windows dialog (Ctrl+W): a click on the window's row, then on
    // Activate. The dialog is modal: the steps run inside its event loop.
    const auto windowsDialog = [this](CChildFrame* window)
    {
        return [this, window]
        {
            CWindowListDlg* dialog = nullptr;
            const auto rowOf = [&]
            {
                CListCtrl* list = dialog->GetList();
                for (int n = 0; n < list->GetItemCount(); ++n)
                    if (list->GetItemData(n) == reinterpret_cast<std::intptr_t>(window))
                        return n;
                return -1;
            };
            UserScript script;
            script
                .Then(
                    QStringLiteral("Ctrl+W"), [] { return true; },
                    [this] { x.PressKey(Qt::Key_W, Qt::ControlModifier); })
                .Then(
                    QStringLiteral("the Windows dialog, active"),
                    [&]
                    {
                        dialog = dynamic_cast<CWindowListDlg*>(QApplication::activeModalWidget());
                        return dialog && XActive(dialog) && rowOf() >= 0;
                    },
                    [&]
                    {
                        CListCtrl* list = dialog->GetList();
                        QRect r;
                        list->GetItemRect(rowOf(), &r, LVIR_LABEL);
                        x.Click(list->viewport()->mapToGlobal(r.center()));
                    })
                .Then(
                    QStringLiteral("the window's row selected"),
                    [&]
                    {
                        CListCtrl* list = dialog->GetList();
                        return list->GetSelectedCount() == 1 &&
                               list->GetNextItem(-1, LVNI_SELECTED) == rowOf();
                    },
                    [&] { ClickAt(dialog->GetButton(CWindowListDlg::IDC_ACTIVATE)); })
                .Then(QStringLiteral("the dialog closed"),
                      [] { return !QApplication::activeModalWidget(); });
            if (!script.Run(kSettleMs))
                m_strActFailed = script.Failed();
        };
    };
    const auto key = [this](int nKey, Qt::KeyboardModifiers modifiers)
    { return [this, nKey, modifiers] { x.PressKey(nKey, modifiers); }; };

    c->MDIMaximize();
    ASSERT_TRUE(WaitUntil([&] { return ActiveIn(c, Editor(c)); })) << RunState(c);
    const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    QStringList wrong = TypeAfterEach({
        {QStringLiteral("maximised, Alt+W 1"), altW(a), a},
        {QStringLiteral("maximised, Alt+W 2"), altW(b), b},
        {QStringLiteral("maximised, Alt+W 3"), altW(c), c},
        {QStringLiteral("maximised, Window menu item 1 by mouse"), menuClick(a), a},
        {QStringLiteral("maximised, Window menu item 3 by mouse"), menuClick(c), c},
        {QStringLiteral("maximised, Ctrl+Tab"), key(Qt::Key_Tab, Qt::ControlModifier), nullptr},
        {QStringLiteral("maximised, Ctrl+Tab again"), key(Qt::Key_Tab, Qt::ControlModifier),
         nullptr},
        {QStringLiteral("maximised, Ctrl+Shift+Tab"), key(Qt::Key_Tab, ctrlShift), nullptr},
        {QStringLiteral("maximised, Ctrl+F6"), key(Qt::Key_F6, Qt::ControlModifier), nullptr},
        {QStringLiteral("maximised, Ctrl+Shift+F6"), key(Qt::Key_F6, ctrlShift), nullptr},
        {QStringLiteral("maximised, Windows dialog, Activate on window 2"), windowsDialog(b), b},
        {QStringLiteral("maximised, Windows dialog, Activate on window 3"), windowsDialog(c), c},
    });

    // Tiled: a click on a window's title bar brings it back, each time.
    ActiveQueryWindow()->MDIRestore();
    frame->GetCommandManager().Execute(res::ID_WINDOW_TILE_VERT);
    const auto title = [this](CChildFrame* window)
    { return [this, window] { ClickTitle(window); }; };
    wrong += TypeAfterEach({
        {QStringLiteral("tiled, click on window 1's title"), title(a), a},
        {QStringLiteral("tiled, click on window 2's title"), title(b), b},
        {QStringLiteral("tiled, click on window 1's title again"), title(a), a},
        {QStringLiteral("tiled, click on window 3's title"), title(c), c},
        {QStringLiteral("tiled, Alt+W 2"), altW(b), b},
        {QStringLiteral("tiled, Ctrl+Tab"), key(Qt::Key_Tab, Qt::ControlModifier), nullptr},
    });

    // Closing the active window brings back the one active before it.
    CChildFrame* d = OpenWindowA();
    ASSERT_TRUE(d);
    ClickAt(Editor(d));
    ASSERT_TRUE(WaitUntil([&] { return ActiveIn(d, Editor(d)); })) << RunState(d);
    wrong += TypeAfterEach({
        {QStringLiteral("Ctrl+F4 on the active window"), key(Qt::Key_F4, Qt::ControlModifier),
         nullptr},
    });

    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(u'\n').toStdString();
}

} // namespace
} // namespace displaytest
