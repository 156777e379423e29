// The query window's toolbar as the user sees it: each drop-down holds all
// its items (the driver submenus filled from the main frame's driver maps,
// the open windows after the Quick Windows' Arrange submenu), opening a
// drop-down again leaves no submenu of the last opening behind, and every
// button and menu item shows the same real icon, greyed while disabled.
#include "common/CommandIcons.h"
#include "common/CommandIds.h"
#include "platform/ui/Document.h"
#include "tests/support/ChildFrameStateAccess.h"
#include "tests/support/MenuText.h"
#include "tests/support/QueryWindowHost.h"

#include <QDataStream>
#include <QFile>
#include <QImage>
#include <QMenuBar>
#include <QPainter>
#include <QToolButton>

#include <map>

namespace
{
using testsupport::FindCommandItem;
using testsupport::MenuText;
using testsupport::SettleEvents;
using testsupport::SubMenu;

class ToolBarMenusTest : public testsupport::QueryWindowHost
{
protected:
    // The drop-down menu of button nID, opened as a click on its arrow
    // opens it.
    static QMenu* OpenDropDown(CChildFrame* window, UINT nID)
    {
        QToolButton* button = WindowStateOf(*window).m_wndToolBar.GetButton(
            WindowStateOf(*window).m_wndToolBar.CommandToIndex(nID));
        if (!button || !button->menu())
            return nullptr;
        emit button->menu()->aboutToShow();
        return button->menu();
    }

    static QImage Picture(const QIcon& icon, QIcon::Mode mode)
    {
        return icon.pixmap(QSize(17, 19), mode).toImage();
    }
};
} // namespace

TEST_F(ToolBarMenusTest, DropDownsHoldTheirItemsWithTheDriversFromTheMainFrame)
{
    ASSERT_TRUE(app.m_bOdbcProviderAvailable);
    frame->m_newQueryDrivers = {{50000, "Alpha Driver..."}, {50001, "Beta Driver..."}};
    frame->m_openFileDrivers = {{52500, "Alpha Driver..."}, {52501, "Beta Driver..."}};
    CChildFrame* window = OpenDisconnectedWindow();
    ASSERT_NE(window, nullptr);
    const struct
    {
        UINT nID;
        const char* items;
    } cases[] = {
        {32805, "32805 33245 - [&Query with New Connection: 32776 32884 - 33106 [ODBC "
                "\"DSN-&less\" Logins: 50000 50001] - 33110] 33243"},
        {57601, "57601 33211 - 33184 33189 - [File with &New Connection: 33203 33204 - 33207 "
                "[ODBC \"DSN-&less\" Logins: 52500 52501] - 33208] 33186"},
        {57603, "57603 57604 33147"},
        {33173, "33173 33174 - 33196 33195 - [&Change Connection: 33181 33278]"},
        {32881, "33126 33282 33125 33123"},
        {33158, "[&Arrange: 33158 33222 33231 33226 33227 33232 33225 57649] - 65280"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.nID);
        QMenu* menu = OpenDropDown(window, c.nID);
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(MenuText(menu), QString::fromLatin1(c.items));
    }
    // The driver items carry the driver names and open new windows through
    // the main frame's driver commands.
    QMenu* drivers = SubMenu(SubMenu(OpenDropDown(window, res::ID_NEW_QUERY_CURRENT_CONNECTION),
                                     "&Query with New Connection"),
                             "ODBC \"DSN-&less\" Logins");
    ASSERT_NE(drivers, nullptr);
    EXPECT_EQ(drivers->actions().front()->text(), "Alpha Driver...");
    frame->Commands().UpdateMenu(drivers);
    EXPECT_TRUE(drivers->actions().front()->isEnabled());
}

TEST_F(ToolBarMenusTest, QuickWindowsListsEveryOpenWindowAndItsItemsActivateThem)
{
    CChildFrame* first = OpenDisconnectedWindow();
    CChildFrame* second = OpenDisconnectedWindow();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // The button is enabled, so its arrow opens the drop-down.
    frame->Commands().UpdateIdleActions();
    QToolButton* button = WindowStateOf(*second).m_wndToolBar.GetButton(
        WindowStateOf(*second).m_wndToolBar.CommandToIndex(ID_QUICK_WINDOWS));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isEnabled());
    QMenu* menu = OpenDropDown(second, ID_QUICK_WINDOWS);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(MenuText(menu),
              "[&Arrange: 33158 33222 33231 33226 33227 33232 33225 57649] - 65280 65281");
    const QList<QAction*> actions = menu->actions();
    EXPECT_EQ(actions[2]->text(), "&1 " + first->GetActiveDocument()->GetTitle());
    EXPECT_EQ(actions[3]->text(), "&2 " + second->GetActiveDocument()->GetTitle());
    EXPECT_FALSE(actions[2]->isChecked());
    EXPECT_TRUE(actions[3]->isChecked());
    EXPECT_TRUE(actions[2]->isEnabled());
    actions[2]->trigger();
    SettleEvents();
    EXPECT_EQ(frame->GetActiveFrame(), first);

    // A running window shows its state before its title.
    WindowStateOf(*first).m_bRunning = 1;
    menu = OpenDropDown(first, ID_QUICK_WINDOWS);
    EXPECT_EQ(menu->actions()[2]->text(),
              "&1 [Executing...] " + first->GetActiveDocument()->GetTitle());
    WindowStateOf(*first).m_bRunning = 0;
}

TEST_F(ToolBarMenusTest, OpeningADropDownAgainLeavesNoSubmenuBehind)
{
    CChildFrame* window = OpenDisconnectedWindow();
    ASSERT_NE(window, nullptr);
    for (const UINT nID : {32805u, 57601u, 33173u, 33158u})
    {
        SCOPED_TRACE(nID);
        QMenu* menu = OpenDropDown(window, nID);
        ASSERT_NE(menu, nullptr);
        const qsizetype submenus = menu->findChildren<QMenu*>().size();
        EXPECT_GT(submenus, 0);
        for (int i = 0; i < 3; ++i)
            OpenDropDown(window, nID);
        SettleEvents();
        EXPECT_EQ(menu->findChildren<QMenu*>().size(), submenus);
    }
}

TEST_F(ToolBarMenusTest, ButtonsAndMenuItemsShowOneRealIconGreyedWhileDisabled)
{
    CChildFrame* window = OpenDisconnectedWindow();
    ASSERT_NE(window, nullptr);
    const CWrappingToolBar& bar = WindowStateOf(*window).m_wndToolBar;
    for (int i = 0; i < bar.GetCount(); ++i)
    {
        const UINT nID = bar.GetItemID(i);
        if (nID == 0)
            continue;
        SCOPED_TRACE(nID);
        // The bundled picture of the command exists and is drawn.
        const QString name = CommandIconName(nID);
        ASSERT_FALSE(name.isEmpty());
        const QString path = QStringLiteral(":/icons/%1.svg").arg(name);
        ASSERT_TRUE(QFile::exists(path));
        const QImage drawn = Picture(QIcon(path), QIcon::Normal);
        ASSERT_FALSE(drawn.isNull()) << "the SVG icon engine draws the bundled picture";

        // The button shows the command's icon, and so does its menu item,
        // which is the same action.
        QToolButton* button = bar.GetButton(i);
        ASSERT_NE(button, nullptr);
        const QIcon icon = button->defaultAction()->icon();
        EXPECT_EQ(Picture(icon, QIcon::Normal), Picture(CommandIcon(nID), QIcon::Normal));
        EXPECT_NE(Picture(icon, QIcon::Disabled), Picture(icon, QIcon::Normal))
            << "a disabled button is greyed";
        QAction* item = nullptr;
        for (QAction* top : frame->menuBar()->actions())
            if (top->menu() && (item = FindCommandItem(top->menu(), nID)))
                break;
        if (item)
        {
            EXPECT_EQ(item, button->defaultAction());
        }
    }
}

TEST_F(ToolBarMenusTest, OpeningADropDownAgainKeepsTheIconsItAlreadyDrew)
{
    // Each opening fills the drop-down again; its items must show the
    // pictures already drawn, not parse and draw their SVGs once more.
    CChildFrame* window = OpenDisconnectedWindow();
    ASSERT_NE(window, nullptr);
    int nIconItems = 0;
    for (const UINT nID : {32805u, 57601u, 33173u, 33158u})
    {
        SCOPED_TRACE(nID);
        QMenu* menu = OpenDropDown(window, nID);
        ASSERT_NE(menu, nullptr);
        std::map<QString, qint64> keys;
        for (QAction* action : menu->actions())
            if (!action->icon().isNull())
                keys[action->text()] = action->icon().cacheKey();
        nIconItems += static_cast<int>(keys.size());
        menu = OpenDropDown(window, nID);
        for (QAction* action : menu->actions())
            if (keys.count(action->text()))
            {
                SCOPED_TRACE(action->text().toStdString());
                EXPECT_EQ(action->icon().cacheKey(), keys[action->text()]);
            }
    }
    EXPECT_GT(nIconItems, 0) << "some drop-down item shows a command's icon";
}

TEST_F(ToolBarMenusTest, EveryCommandIconDrawsAsItsBundledPictureInEveryModeSizeAndState)
{
    CChildFrame* window = OpenDisconnectedWindow();
    ASSERT_NE(window, nullptr);
    // What the user sees: the icon of each toolbar button's action, and the
    // icon of every other command that has a picture (menu items).
    std::map<UINT, QIcon> shown;
    const CWrappingToolBar& bar = WindowStateOf(*window).m_wndToolBar;
    for (int i = 0; i < bar.GetCount(); ++i)
        if (const UINT nID = bar.GetItemID(i); nID != 0)
            shown[nID] = bar.GetButton(i)->defaultAction()->icon();
    for (UINT nID = 1; nID <= 0xFFFF; ++nID)
        if (!CommandIconName(nID).isEmpty())
            shown.emplace(nID, CommandIcon(nID));
    ASSERT_GE(shown.size(), 30u);

    const QIcon::Mode modes[] = {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected};
    const QIcon::State states[] = {QIcon::Off, QIcon::On};
    const QSize sizes[] = {{16, 16}, {22, 22}, {24, 24}, {17, 19}, {32, 32}, {48, 48}};
    for (const auto& [nID, icon] : shown)
    {
        SCOPED_TRACE(nID);
        // The same picture made by Qt straight from the bundled file.
        const QIcon bundled(QStringLiteral(":/icons/%1.svg").arg(CommandIconName(nID)));
        ASSERT_FALSE(bundled.isNull());
        EXPECT_FALSE(icon.isNull());
        // Saved (drag and drop, settings) as the same bytes.
        QByteArray saved;
        QByteArray savedBundled;
        {
            QDataStream out(&saved, QIODevice::WriteOnly);
            out << icon;
            QDataStream outBundled(&savedBundled, QIODevice::WriteOnly);
            outBundled << bundled;
        }
        EXPECT_EQ(saved, savedBundled);
        EXPECT_EQ(icon.availableSizes(), bundled.availableSizes());
        for (const QIcon::Mode mode : modes)
            for (const QIcon::State state : states)
                for (const QSize& size : sizes)
                {
                    SCOPED_TRACE(testing::Message() << mode << ' ' << state << ' ' << size.width()
                                                    << 'x' << size.height());
                    EXPECT_EQ(icon.actualSize(size, mode, state),
                              bundled.actualSize(size, mode, state));
                    const QImage expected = bundled.pixmap(size, mode, state).toImage();
                    ASSERT_FALSE(expected.isNull());
                    EXPECT_EQ(icon.pixmap(size, mode, state).toImage(), expected);
                    // Painted into a cell as a button or a menu item paints it.
                    QImage painted(40, 50, QImage::Format_ARGB32_Premultiplied);
                    QImage paintedBundled = painted;
                    painted.fill(Qt::white);
                    paintedBundled.fill(Qt::white);
                    {
                        QPainter a(&painted);
                        icon.paint(&a, QRect(QPoint(3, 2), size), Qt::AlignCenter, mode, state);
                        QPainter b(&paintedBundled);
                        bundled.paint(&b, QRect(QPoint(3, 2), size), Qt::AlignCenter, mode, state);
                    }
                    EXPECT_EQ(painted, paintedBundled);
                }
    }
}
