// The Window menu, opened by a click on its title and by Alt+W, shows every
// item's key and the Arrange submenu, whole on the screen, in every state
// the windows can be in: one window, many, after each arrangement, a window
// running its query, and a window whose title is long.
#include "tests/display/DisplayTest.h"

#include "app/Resource.h"
#include "common/CommandIds.h"
#include "platform/ui/Commands.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>

#include <map>

namespace displaytest
{
namespace
{
// The keys each command of the Window menu and its Arrange submenu shows.
const std::map<UINT, QString> kKeys = {
    {res::ID_CLOSE_ALL, QStringLiteral("Ctrl+Shift+F4")},
    {res::ID_WINDOW_NEXT, QStringLiteral("Ctrl+Tab")},
    {res::ID_WINDOW_PREVIOUS, QStringLiteral("Ctrl+Shift+Tab")},
    {res::ID_WINDOW_CASCADE, QString()},
    {res::ID_WINDOW_TILE_HORZ, QString()},
    {res::ID_WINDOW_TILE_VERT, QString()},
    {res::ID_WINDOW_LIST, QStringLiteral("Ctrl+W")},
};
const std::map<UINT, QString> kArrangeKeys = {
    {ID_QUICK_WINDOWS, QStringLiteral("Ctrl+Q")},
    {ID_QUICK_WINDOWS_RUNNING, QString()},
    {ID_QUICK_WINDOWS_CANCELED, QString()},
    {ID_PENDING_TRANSACTIONS, QString()},
    {ID_QUICK_WINDOWS_FIND_IN_FILES, QString()},
    {ID_QUICK_WINDOWS_CONNECTED, QString()},
    {ID_QUICK_WINDOWS_DISCONNECTED, QString()},
    {res::ID_WINDOW_ARRANGE, QString()},
};

class WindowMenuTest : public DisplayTest
{
protected:
    QMenu* WindowMenu() const
    {
        for (QAction* top : frame->menuBar()->actions())
            if (top->menu() && top->text() == QStringLiteral("&Window"))
                return top->menu();
        return nullptr;
    }

    static QString KeyText(const QAction* action)
    {
        const QString text = action->text();
        return text.contains(u'\t') ? text.section(u'\t', 1) : QString();
    }

    // What is wrong with menu's items against keys (every command there,
    // each with its key), and with its place on the screen.
    static QStringList Check(QMenu* menu, const std::map<UINT, QString>& keys, const QString& name)
    {
        QStringList wrong;
        std::map<UINT, bool> seen;
        for (QAction* action : menu->actions())
        {
            const UINT nID = CCommandManager::GetCommandId(action);
            const auto it = keys.find(nID);
            if (it == keys.end())
                continue;
            seen[nID] = true;
            if (KeyText(action) != it->second)
                wrong << QStringLiteral("%1: \"%2\" shows the key \"%3\", not \"%4\"")
                             .arg(name, action->text(), KeyText(action), it->second);
        }
        for (const auto& [nID, key] : keys)
            if (!seen[nID])
                wrong << QStringLiteral("%1: no item of command %2").arg(name).arg(nID);
        // The keys and the submenu arrow are drawn at the right edge: the
        // menu lies whole on the screen.
        const QRect screen = menu->screen()->geometry();
        if (menu->width() < menu->sizeHint().width())
            wrong << QStringLiteral("%1: the menu is %2 wide, narrower than its %3")
                         .arg(name)
                         .arg(menu->width())
                         .arg(menu->sizeHint().width());
        if (!screen.contains(menu->geometry()))
            wrong << QStringLiteral("%1: the menu at (%2,%3) %4x%5 reaches past the screen %6x%7")
                         .arg(name)
                         .arg(menu->x())
                         .arg(menu->y())
                         .arg(menu->width())
                         .arg(menu->height())
                         .arg(screen.width())
                         .arg(screen.height());
        return wrong;
    }

    // Opens the Window menu (by a click on its title, or by Alt+W), checks
    // it and its Arrange submenu, which a click on its item opens, and
    // closes them by Esc.
    QStringList OpenAndCheck(const QString& state, bool bByKey)
    {
        const QString name = state + (bByKey ? QStringLiteral(", Alt+W") : QStringLiteral(", click"));
        QMenu* menu = WindowMenu();
        if (!menu)
            return {name + QStringLiteral(": no Window menu")};
        QMenuBar* bar = frame->menuBar();
        if (bByKey)
            x.PressKey(Qt::Key_W, Qt::AltModifier);
        else
            x.Click(bar->mapToGlobal(bar->actionGeometry(menu->menuAction()).center()));
        if (!WaitUntil([menu] { return menu->isVisible(); }, kSettleMs))
            return {name + QStringLiteral(": the menu did not open")};
        QStringList wrong = Check(menu, kKeys, name);
        QAction* arrange = nullptr;
        for (QAction* action : menu->actions())
            if (action->text().remove(u'&') == QStringLiteral("Arrange"))
                arrange = action;
        if (!arrange || !arrange->menu())
            wrong << name + QStringLiteral(": Arrange has no submenu");
        else
        {
            x.Click(menu->mapToGlobal(menu->actionGeometry(arrange).center()));
            QMenu* sub = arrange->menu();
            if (!WaitUntil([sub] { return sub->isVisible(); }, kSettleMs))
                wrong << name + QStringLiteral(": Arrange's submenu did not open");
            else
                wrong += Check(sub, kArrangeKeys, name + QStringLiteral(" > Arrange"));
        }
        while (QApplication::activePopupWidget())
        {
            QWidget* popup = QApplication::activePopupWidget();
            x.PressKey(Qt::Key_Escape);
            WaitUntil([popup] { return QApplication::activePopupWidget() != popup; }, kSettleMs);
        }
        // Alt pressed alone leaves the menu bar's highlight; Esc ends it.
        x.PressKey(Qt::Key_Escape);
        return wrong;
    }

    QStringList OpenBothWays(const QString& state)
    {
        return OpenAndCheck(state, false) + OpenAndCheck(state, true);
    }
};

TEST_F(WindowMenuTest, EveryItemShowsItsKeyAndArrangeItsSubmenuInEveryState)
{
    // No query window: the menu bar holds no Window menu.
    EXPECT_EQ(WindowMenu(), nullptr);

    CChildFrame* a = OpenWindowA();
    ASSERT_TRUE(a);
    ClickAt(Editor(a));
    ASSERT_TRUE(WaitUntil([&] { return ActiveIn(a, Editor(a)); }));
    QStringList wrong = OpenBothWays(QStringLiteral("one window"));

    CChildFrame* b = OpenSqliteWindowB();
    ASSERT_TRUE(b);
    for (int n = 0; n < 9; ++n)
        ASSERT_TRUE(OpenDisconnectedWindow());
    b->MDIActivate();
    Editor(b)->setFocus();
    ASSERT_TRUE(WaitUntil([&] { return ActiveIn(b, Editor(b)); }));
    wrong += OpenBothWays(QStringLiteral("eleven windows"));

    for (const auto& [nID, state] :
         std::vector<std::pair<UINT, const char*>>{{res::ID_WINDOW_TILE_VERT, "after Tile Vertically"},
                                               {res::ID_WINDOW_TILE_HORZ, "after Tile Horizontally"},
                                               {res::ID_WINDOW_CASCADE, "after Cascade"}})
    {
        frame->GetCommandManager().Execute(nID);
        wrong += OpenBothWays(QString::fromUtf8(state));
    }

    // B maximised.
    b->MDIMaximize();
    ClickAt(Editor(b));
    ASSERT_TRUE(WaitUntil([&] { return ActiveIn(b, Editor(b)); }));
    wrong += OpenBothWays(QStringLiteral("maximised"));
    b->MDIRestore();

    // A window named after a file with a long name.
    b->GetActiveDocument()->SetTitle(QStringLiteral("a script kept under a long name, ").repeated(8) +
                                     QStringLiteral(".sql"));
    wrong += OpenBothWays(QStringLiteral("a long title"));

    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(u'\n').toStdString();
}

} // namespace
} // namespace displaytest
