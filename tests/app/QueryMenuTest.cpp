// The menu bar of the main frame: its own menus without query windows, the
// query windows' menus (File, Edit, View, Query, Tools, Window, Help, the
// Window menu fifth and Help sixth from zero) while one is open, every item
// with its key, the items of later features greyed, the bar toggles and
// the Window menu's window items.
#include "common/CommandIds.h"
#include "platform/ui/Document.h"
#include "tests/support/ChildFrameStateAccess.h"
#include "tests/support/MenuText.h"
#include "tests/support/QueryWindowHost.h"

#include <QMenuBar>
#include <QStatusBar>
#include <QToolButton>

namespace
{
using testsupport::FindCommandItem;
using testsupport::MenuText;
using testsupport::SettleEvents;
using testsupport::SubMenu;

// The helpers read the frame's menu bar afresh on each call, because its set of menus changes when
// the first query window opens and when the last one closes. Tests should look menus up again
// after such a change.
class QueryMenuTest : public testsupport::QueryWindowHost
{
protected:
    // Titles come in bar order with their ampersands, so comparing the list with kFrameMenus or
    // kQueryMenus checks order and access keys at once.
    QStringList MenuTitles() const
    {
        QStringList titles;
        for (const QAction* action : frame->menuBar()->actions())
            titles << action->text();
        return titles;
    }

    // The title must be given with its ampersand, as in "&Window". The tests check the result for
    // null before using it.
    QMenu* TopMenu(const QString& title) const { return frame->GetFrameMenu(title); }

    // The item of command nID in the shown menu bar, refreshed as its menus
    // open; null when there is none.
    QAction* ShownItem(UINT nID) const
    {
        for (QAction* top : frame->menuBar()->actions())
        {
            // A top-level entry without a popup has nothing to search.
            if (!top->menu())
                continue;
            if (QAction* item = FindCommandItem(top->menu(), nID))
            {
                // The item may sit in a nested popup, so the top menu and the popups below it are
                // refreshed before the caller reads the item's text, enabled state or check mark.
                frame->Commands().UpdateMenu(top->menu());
                for (QMenu* sub : top->menu()->findChildren<QMenu*>())
                    frame->Commands().UpdateMenu(sub);
                return item;
            }
        }
        return nullptr;
    }

    const QStringList kFrameMenus = {"&File", "&Tools", "&Help"};
    const QStringList kQueryMenus = {"&File",  "&Edit",   "&View", "&Query",
                                     "&Tools", "&Window", "&Help"};
};
} // namespace

// Opens two windows and closes them one by one, since the bar must follow whether any window is
// left and not which one was closed.
TEST_F(QueryMenuTest, MenuBarIsTheQueryWindowsOneWhileAnyIsOpen)
{
    EXPECT_EQ(MenuTitles(), kFrameMenus);
    CChildFrame* first = OpenDisconnectedWindow();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(MenuTitles(), kQueryMenus);
    // Positions count from zero: File 0, Edit 1, View 2, Query 3, Tools 4, Window 5, Help 6. A
    // missing title would give -1 and fail as well.
    EXPECT_EQ(MenuTitles().indexOf("&Window"), 5);
    EXPECT_EQ(MenuTitles().indexOf("&Help"), 6);
    CChildFrame* second = OpenDisconnectedWindow();
    ASSERT_NE(second, nullptr);

    second->SendMessage(WM_CLOSE);
    // Pending events run first, so the bar is read after the close has been dealt with.
    SettleEvents();
    EXPECT_EQ(MenuTitles(), kQueryMenus) << "one window is left";
    first->SendMessage(WM_CLOSE);
    SettleEvents();
    // The next check means something only when no query window is left, so this is asserted first.
    ASSERT_TRUE(frame->m_queryWindows.empty());
    EXPECT_EQ(MenuTitles(), kFrameMenus);

    // And back again with the next window.
    ASSERT_NE(OpenDisconnectedWindow(), nullptr);
    EXPECT_EQ(MenuTitles(), kQueryMenus);
}

TEST_F(QueryMenuTest, QueryMenusHoldTheWindowsCommandsInOrder)
{
    ASSERT_NE(OpenDisconnectedWindow(), nullptr);
    // In the expected texts a number is a command id, a dash is a separator, and brackets hold a
    // submenu as its title, a colon and its items. The &Window text ends with a dash because the
    // menu has not been opened here: the window items are added on aboutToShow.
    const struct
    {
        const char* title;
        const char* items;
    } menus[] = {
        {"&Edit", "57643 57644 - 57635 57634 57637 57632 - 57642 - 57636 57640 34201 57641 33014 - "
                  "32809 [Ad&vanced: 33300 33301 - 33302 33303 33304 33305 - 33306 33307 33308 - "
                  "33046 33045]"},
        {"&View", "32828 216 - 32827 32819 - 32941 32942 - 59392 59393"},
        {"&Query", "32773 [Execute and Sa&ve As: 33126 33282 33125 33123] 32800 - 32945 32947 - "
                   "32926 32790 32792 32796 32794 - [Connect&ion: 33173 33174 - 33196 33195 - "
                   "[&Change Connection: 33181 33278]] [Tra&nsactions: 33148 33149 - 33199 "
                   "33200] - 32874"},
        {"&Window", "32772 - 32821 32822 - 57650 57651 57652 - [&Arrange: 33158 33222 33231 33226 "
                    "33227 33232 33225 57649] -"},
    };
    for (const auto& m : menus)
    {
        SCOPED_TRACE(m.title);
        QMenu* menu = TopMenu(QString::fromLatin1(m.title));
        ASSERT_NE(menu, nullptr);
        // The whole text is compared, so an item that is added, dropped or moved fails the test,
        // and the trace names the menu.
        EXPECT_EQ(MenuText(menu), QString::fromLatin1(m.items));
    }
    QMenu* file = TopMenu("&File");
    ASSERT_NE(file, nullptr);
    // The quoted "(Empty)" is the placeholder item of a recent list without entries; it is shown
    // by its text where the other items are shown by their ids.
    EXPECT_EQ(MenuText(SubMenu(file, "&Open")),
              QString("57601 33211 - 33184 33189 - [File with &New Connection: 33203 33204 - 33207 "
                      "[ODBC \"DSN-&less\" Logins: \"(Empty)\"] - 33208] 33186"));
    EXPECT_EQ(MenuText(SubMenu(file, "&New")),
              QString("32805 33245 - [&Query with New Connection: 32776 32884 - 33106 [ODBC "
                      "\"DSN-&less\" Logins: \"(Empty)\"] - 33110] 33243"));
    // The recent file list stands in the File menu of query windows only.
    EXPECT_NE(SubMenu(file, "Recent &Files"), nullptr);
    QMenu* help = TopMenu("&Help");
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(MenuText(SubMenu(help, "OLE DB &Provider Information")),
              QString("32928 32929 32825 32883"));
}

TEST_F(QueryMenuTest, ItemsShowTheirKeysAndLaterFeaturesAreGreyed)
{
    ASSERT_NE(OpenDisconnectedWindow(), nullptr);
    // The part after the tab is the key, which Qt shows in the menu's shortcut column. A changed
    // caption and a changed key therefore both fail the same comparison.
    const struct
    {
        UINT nID;
        const char* text;
    } keys[] = {
        {res::ID_NEW_QUERY_CURRENT_CONNECTION, "Query with &Current Connection\tCtrl+N"},
        {res::ID_NEW_QUERY_CHANGED_CONNECTION,
         "Query with C&hanged Connection Attributes\tCtrl+Shift+N"},
        {res::ID_FILE_OPEN, "&File...\tCtrl+O"},
        {ID_FILE_PRINT, "&Print...\tCtrl+P"},
        {ID_EXECUTE_QUERY, "&Execute\tF5"},
        {ID_EXECUTE_AND_SAVE_CSV, "&Export Files...\tCtrl+F5"},
        {ID_CANCEL_QUERY, "C&ancel Executing Query\tAlt+Break"},
        {ID_NEXT_ERROR_OR_TAG, "Ne&xt Error Batch/Tag\tF4"},
        {ID_RECONNECT, "&Reconnect\tF9"},
        {ID_DISCONNECT, "&Disconnect\tF11"},
        {ID_RECONNECT_ALL, "Reconnect A&ll\tCtrl+Shift+F9"},
        {ID_DISCONNECT_ALL, "Disconnect &All\tCtrl+Shift+F11"},
        {ID_CHANGE_ATTRIBUTES, "(&Default)...\tCtrl+Shift+G"},
        {ID_COMMIT_TRANSACTION, "&Commit\tCtrl+J"},
        {ID_ROLLBACK_TRANSACTION, "&Rollback\tCtrl+Shift+J"},
        {ID_TOGGLE_OBJECT_EXPLORER, "Object &Explorer\tCtrl+Alt+L"},
        {ID_TOGGLE_OUTPUT, "&Output\tCtrl+Alt+O"},
        {ID_TOGGLE_RESULTS_IN_TEXT, "Results in &Text\tCtrl+R"},
        {ID_TOGGLE_MESSAGES_OR_GRID, "&Messages or Results Grid\tCtrl+Alt+M"},
        {ID_GO_TO_GRID, "&Go to Grid...\tCtrl+D"},
        {res::ID_GO_TO_LINE, "&Go to Line...\tCtrl+G"},
    };
    for (const auto& k : keys)
    {
        // ShownItem refreshes the menus first, so the text compared is the one the user would see
        // on opening the menu.
        QAction* item = ShownItem(k.nID);
        ASSERT_NE(item, nullptr) << k.nID;
        EXPECT_EQ(item->text(), QString::fromLatin1(k.text)) << k.nID;
    }

    // Nobody handles this yet: export.
    for (const UINT nID : std::initializer_list<UINT>{ID_EXECUTE_AND_SAVE_CSV})
    {
        QAction* item = ShownItem(nID);
        ASSERT_NE(item, nullptr) << nID;
        EXPECT_FALSE(item->isEnabled()) << nID;
    }
    // A range-for over a plain braced list needs one element type for the whole list, hence the u
    // suffixes and the cast of the res:: constant.
    for (const UINT nID :
         {33243u, 59392u, 59393u, 57665u, 33110u, 33158u, 57601u, 33184u, 33189u, 33203u, 33204u,
          33208u, 33186u, ID_FIND_IN_FILES, static_cast<UINT>(res::ID_GO_TO_LINE), ID_FILE_PRINT,
          ID_FILE_PRINT_PREVIEW, ID_FILE_PRINT_SETUP})
    {
        QAction* item = ShownItem(nID);
        ASSERT_NE(item, nullptr) << nID;
        EXPECT_TRUE(item->isEnabled()) << nID;
    }
}

TEST_F(QueryMenuTest, ToolbarAndStatusBarItemsHideAndShowTheirBars)
{
    CChildFrame* window = OpenDisconnectedWindow();
    ASSERT_NE(window, nullptr);
    // The two arrays run in parallel: bars[0], the toolbar, belongs to id 59392 and bars[1], the
    // status bar, to 59393. Keep their order the same when adding a bar.
    QWidget* bars[] = {&WindowStateOf(*window).m_wndToolBar,
                       WindowStateOf(*window).m_wndStatusBar.GetControl()};
    const UINT ids[] = {59392, 59393};
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(ids[i]);
        // The bar has to start out visible, or the first trigger would show it instead of hiding
        // it. In Qt isVisible also needs the parent windows to be shown.
        ASSERT_TRUE(bars[i]->isVisible());
        QAction* item = ShownItem(ids[i]);
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->isChecked());
        item->trigger();
        SettleEvents();
        EXPECT_FALSE(bars[i]->isVisible());
        // Fetched again so that the menu update runs and the check mark reflects the hidden bar.
        item = ShownItem(ids[i]);
        EXPECT_FALSE(item->isChecked());
        // The second trigger brings the bar back, which shows that the one command works in both
        // directions.
        item->trigger();
        SettleEvents();
        EXPECT_TRUE(bars[i]->isVisible());
    }
}

TEST_F(QueryMenuTest, WindowMenuListsTheWindowsAndItsItemsActivateThem)
{
    // The order of opening matters: the first window gets number 1, and the second, opened last,
    // is the active one that must be checked.
    CChildFrame* first = OpenDisconnectedWindow();
    CChildFrame* second = OpenDisconnectedWindow();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    QMenu* window = TopMenu("&Window");
    ASSERT_NE(window, nullptr);
    // The second round opens the same menu again, to show that the window items are replaced and
    // do not pile up.
    for (int round = 0; round < 2; ++round)
    {
        // Emitting the signal runs what is connected to the menu's opening without putting a popup
        // on the screen.
        emit window->aboutToShow();
        const QList<QAction*> actions = window->actions();
        ASSERT_GE(actions.size(), 3);
        // The items are counted from the end, because the window items follow the fixed ones: with
        // two windows the last three are window 1, window 2 and command 117. The size check above
        // keeps these indexes from going negative.
        QAction* one = actions[actions.size() - 3];
        QAction* two = actions[actions.size() - 2];
        EXPECT_EQ(one->text(), "&1 " + first->GetActiveDocument()->GetTitle());
        EXPECT_EQ(two->text(), "&2 " + second->GetActiveDocument()->GetTitle());
        EXPECT_EQ(CCommandManager::GetCommandId(actions.back()), 117u);
        EXPECT_TRUE(actions.back()->isEnabled()) << "the window list is offered";
        EXPECT_FALSE(one->isChecked());
        EXPECT_TRUE(two->isChecked()) << "the active window is checked";
        // Window items have ids from 65280 upwards, so the first window's id must occur exactly
        // once in the menu's text.
        EXPECT_EQ(MenuText(window).count("65280"), 1) << "items are not added twice";
    }
    // The first window is the inactive one here, so choosing its item has a visible effect.
    QAction* one = window->actions()[window->actions().size() - 3];
    one->trigger();
    SettleEvents();
    EXPECT_EQ(frame->GetActiveFrame(), first);
}

TEST_F(QueryMenuTest, NinthWindowItemShowsTheActiveOrLastActiveWindowFurtherDown)
{
    // Twelve windows are more than the nine places in the menu, so windows 9 to 12 have to share
    // the ninth.
    std::vector<CChildFrame*> windows;
    for (int i = 0; i < 12; ++i)
    {
        windows.push_back(OpenDisconnectedWindow());
        ASSERT_NE(windows.back(), nullptr);
    }
    QMenu* menu = TopMenu("&Window");
    ASSERT_NE(menu, nullptr);
    // Opens the menu anew on each call and returns the last window item. The window list command
    // stands at the very end, so the ninth window item is the one before it.
    auto ninth = [menu]
    {
        emit menu->aboutToShow();
        const QList<QAction*> actions = menu->actions();
        return actions[actions.size() - 2];
    };
    auto title = [](CChildFrame* w) { return w->GetActiveDocument()->GetTitle(); };

    // The twelfth window is active: it stands in the ninth place, checked,
    // with its own id.
    QAction* item = ninth();
    EXPECT_EQ(item->text(), "&9 " + title(windows[11]));
    // The id follows the window and not its place in the menu: the twelfth has index 11, and 65280
    // + 11 = 65291.
    EXPECT_EQ(CCommandManager::GetCommandId(item), 65291u);
    EXPECT_TRUE(item->isChecked());
    // Windows 1 to 8 have the ids 65280 to 65287, which all contain "6528". The ninth item's 65291
    // does not, so the count is 8.
    EXPECT_EQ(MenuText(menu).count("6528"), 8) << "eight plain window items";

    // After the second window is activated it still shows the twelfth.
    windows[1]->MDIActivate();
    SettleEvents();
    item = ninth();
    EXPECT_EQ(item->text(), "&9 " + title(windows[11]));
    // Still listed but no longer active, so the item carries no check mark.
    EXPECT_FALSE(item->isChecked());
    item->trigger();
    SettleEvents();
    EXPECT_EQ(frame->GetActiveFrame(), windows[11]);
}

TEST_F(QueryMenuTest, QuickWindowsShowTheWindowsOfOneStateAndAllBringsEveryWindowBack)
{
    CChildFrame* disconnected = OpenDisconnectedWindow();
    CChildFrame* connected = OpenDisconnectedWindow();
    ASSERT_NE(disconnected, nullptr);
    ASSERT_NE(connected, nullptr);
    // Only the flag is changed and no connection is made. The flag is set back at the end of the
    // test.
    WindowStateOf(*connected).m_bDisconnected = 0; // counts as connected for the arrangement
    // Both windows start in the normal state, so a minimized window further down is the work of
    // the command.
    connected->GetMDISubWindow()->showNormal();
    disconnected->GetMDISubWindow()->showNormal();
    SettleEvents();

    QAction* onlyDisconnected = ShownItem(ID_QUICK_WINDOWS_DISCONNECTED);
    ASSERT_NE(onlyDisconnected, nullptr);
    ASSERT_TRUE(onlyDisconnected->isEnabled());
    onlyDisconnected->trigger();
    SettleEvents();
    EXPECT_TRUE(connected->IsIconic());
    EXPECT_FALSE(disconnected->IsIconic());
    // The connected window was opened last, so this also shows that activation moves to the window
    // that stays open.
    EXPECT_EQ(frame->GetActiveFrame(), disconnected);

    // All, from the window's toolbar button.
    frame->Commands().UpdateIdleActions();
    // The toolbar finds buttons by position, so the command id is turned into an index first. The
    // idle update just before sets the button's enabled state, and Qt ignores click() on a
    // disabled button.
    QToolButton* all =
        WindowStateOf(*connected)
            .m_wndToolBar.GetButton(
                WindowStateOf(*connected).m_wndToolBar.CommandToIndex(ID_QUICK_WINDOWS));
    ASSERT_NE(all, nullptr);
    ASSERT_TRUE(all->isEnabled()) << "its drop-down opens only on an enabled button";
    all->click();
    SettleEvents();
    EXPECT_FALSE(connected->IsIconic());
    EXPECT_FALSE(disconnected->IsIconic());
    // Puts the flag back to match the window, which has no connection, before the fixture is torn
    // down.
    WindowStateOf(*connected).m_bDisconnected = 1;
}
