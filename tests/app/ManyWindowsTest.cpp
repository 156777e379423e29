// Many query windows in mixed states, handled from the Window menu: the
// window items with their state prefixes, the commands offered, Quick
// Windows by state, Next and Previous, Cascade, both tilings, Arrange
// Icons, and Close All with its questions and refusals (answered by
// script). Every command is reached through its menu item.
#include "common/CommandIds.h"
#include "platform/ui/Document.h"
#include "platform/ui/MDIChildWnd.h"
#include "platform/ui/MDITile.h"
#include "platform/ui/MessageBox.h"
#include "tests/support/ChildFrameStateAccess.h"
#include "tests/support/KeyPress.h"
#include "tests/support/MenuText.h"
#include "tests/support/QueryWindowHost.h"

#include <QMdiSubWindow>
#include <QMenuBar>

#include <functional>
#include <set>
#include <vector>

namespace
{
using testsupport::FindCommandItem;
using testsupport::ScopedModalScript;
using testsupport::SettleEvents;

// Both texts are compared whole with what the message box was asked to show, so a change of
// wording in the program has to be made here too.
const QString kRunningQuestion = QStringLiteral(
    "The requested operation cannot be completed while a query batch is running and/or a Find in "
    "Files operation is in progress. Do you want to cancel all running query batches and/or the "
    "Find in Files operation?");
const QString kCancelInProgress =
    QStringLiteral("The requested operation cannot be completed while an attempt to cancel a "
                   "query batch is in progress.");

// A state a test gives a window; the window's run flags go back to idle
// when the test ends, so every window can close.
enum class State
{
    Idle,
    Running,
    Canceling,
    Canceled,
    Connected,
    FindInFiles,
    Minimised,
};

// Adds to the query window host the means to open windows in chosen states and to work the Window
// menu. The states are mostly set as bare flags or status text, with no server or running batch
// behind them, so they must be undone before the windows close.
class ManyWindowsTest : public testsupport::QueryWindowHost
{
protected:
    void TearDown() override
    {
        // The windows are put back to idle and destroyed before the base fixture takes down what
        // they live in.
        TearDownWindows();
        QueryWindowHost::TearDown();
    }

    // Every window back to idle and unchanged, and closed.
    void TearDownWindows()
    {
        // The loop runs over a copy, because destroying a window takes it out of the frame's own
        // list and would invalidate the iterator.
        for (CChildFrame* window : std::list<CChildFrame*>(frame->m_queryWindows))
        {
            WindowStateOf(*window).m_bRunning = 0;
            WindowStateOf(*window).m_bCancelRequested = 0;
            // A window given the Connected state has only this flag cleared and no real
            // connection, so it is marked disconnected again before it is destroyed.
            WindowStateOf(*window).m_bDisconnected = 1;
            if (window->GetActiveDocument())
                window->GetActiveDocument()->SetModifiedFlag(FALSE);
            window->DestroyWindow();
        }
        SettleEvents();
    }

    // Opens one window for each state and returns them in the same order, so an index into the
    // states is also an index into the result. If a window cannot be opened the result is empty,
    // which the callers catch by checking its size.
    std::vector<CChildFrame*> OpenWindows(const std::vector<State>& states)
    {
        std::vector<CChildFrame*> windows;
        for (size_t i = 0; i < states.size(); ++i)
        {
            CChildFrame* window = OpenDisconnectedWindow();
            EXPECT_NE(window, nullptr);
            if (!window)
                return {};
            windows.push_back(window);
        }
        // Every window is first shown at normal size, and states are given only once all are open.
        // That way opening a later window cannot disturb the state of an earlier one, and only
        // those given Minimised end up as icons.
        for (CChildFrame* window : windows)
            window->GetMDISubWindow()->showNormal();
        for (size_t i = 0; i < states.size(); ++i)
            Give(windows[i], states[i]);
        SettleEvents();
        return windows;
    }

    // Puts a window into a state by writing what the program looks at. A canceling window is also
    // still running, so it has both flags. Canceled and Find in Files windows are told apart by
    // their status text alone, so the exact wording matters.
    static void Give(CChildFrame* window, State state)
    {
        CChildFrameState& s = WindowStateOf(*window);
        switch (state)
        {
        case State::Running:
            s.m_bRunning = 1;
            break;
        case State::Canceling:
            s.m_bRunning = 1;
            s.m_bCancelRequested = 1;
            break;
        case State::Canceled:
            s.m_strStatusText = QStringLiteral("QUERY BATCH CANCELED.");
            break;
        case State::Connected:
            s.m_bDisconnected = 0;
            break;
        case State::FindInFiles:
            s.m_strStatusText = QStringLiteral("Find in files completed");
            break;
        case State::Minimised:
            window->GetMDISubWindow()->showMinimized();
            break;
        case State::Idle:
            break;
        }
    }

    QMenu* WindowMenu() const { return frame->GetFrameMenu(QStringLiteral("&Window")); }

    // The Window menu as the user opens it: its window items made and every
    // item's state refreshed.
    QMenu* OpenWindowMenu() const
    {
        QMenu* menu = WindowMenu();
        // The menu is never really popped up, so the signal is sent by hand. It must come before
        // the updates, because it makes the window items whose states are then refreshed.
        emit menu->aboutToShow();
        frame->Commands().UpdateMenu(menu);
        // Updating a menu here covers its own items only, so each submenu, at whatever depth, is
        // updated in turn.
        for (QMenu* sub : menu->findChildren<QMenu*>())
            frame->Commands().UpdateMenu(sub);
        return menu;
    }

    // The menu is opened anew on each call, so the item shows the state of that moment. An item
    // found earlier should not be kept across calls.
    QAction* Item(UINT nID) const { return FindCommandItem(OpenWindowMenu(), nID); }

    // Triggers the Window menu's item of nID; false when it is missing or greyed.
    bool Choose(UINT nID) const
    {
        QAction* item = Item(nID);
        // A greyed item must be refused here, so that a test cannot pass by running a command the
        // user could not choose.
        if (!item || !item->isEnabled())
            return false;
        item->trigger();
        SettleEvents();
        return true;
    }

    static QString Title(CChildFrame* window) { return window->GetActiveDocument()->GetTitle(); }

    // Null when the active frame is not a query window, for instance when none is open.
    CChildFrame* Active() const { return dynamic_cast<CChildFrame*>(frame->GetActiveFrame()); }

    // A set, because the checks ask which windows are left and not in which order they are listed.
    std::set<CChildFrame*> Listed() const
    {
        return {frame->m_queryWindows.begin(), frame->m_queryWindows.end()};
    }
};

// Tests refer to these windows by index: 1 and 8 are running, 2 is canceling, 3 and 10 are
// canceled, 4 and 9 are connected, 6 is minimised, 7 holds Find in Files results, and 0, 5 and 11
// are idle.
const std::vector<State> kTwelve = {
    State::Idle,      State::Running,   State::Canceling, State::Canceled,
    State::Connected, State::Idle,      State::Minimised, State::FindInFiles,
    State::Running,   State::Connected, State::Canceled,  State::Idle,
};
} // namespace

TEST_F(ManyWindowsTest, WindowMenuNumbersTwelveWindowsWithTheirStatesAndOffersItsCommands)
{
    CChildFrame* only = OpenDisconnectedWindow();
    ASSERT_NE(only, nullptr);
    // One window: Next and Previous have nowhere to go.
    for (const UINT nID : {res::ID_WINDOW_NEXT, res::ID_WINDOW_PREVIOUS})
    {
        ASSERT_NE(Item(nID), nullptr);
        EXPECT_FALSE(Item(nID)->isEnabled()) << nID;
    }
    // The single window is closed before the twelve are opened, so that the numbering below starts
    // from an empty list.
    only->SendMessage(WM_CLOSE);
    SettleEvents();

    const std::vector<CChildFrame*> w = OpenWindows(kTwelve);
    ASSERT_EQ(w.size(), 12U);
    // The last window is made active on purpose: it lies beyond the nine numbered places, and the
    // menu has to make room for it.
    w[11]->MDIActivate();
    SettleEvents();
    for (const UINT nID : {res::ID_CLOSE_ALL, res::ID_WINDOW_NEXT, res::ID_WINDOW_PREVIOUS,
                           res::ID_WINDOW_CASCADE, res::ID_WINDOW_TILE_HORZ,
                           res::ID_WINDOW_TILE_VERT, res::ID_WINDOW_LIST, res::ID_WINDOW_ARRANGE})
    {
        QAction* item = Item(nID);
        ASSERT_NE(item, nullptr) << nID;
        EXPECT_TRUE(item->isEnabled()) << nID;
    }

    const QList<QAction*> actions = OpenWindowMenu()->actions();
    ASSERT_GE(actions.size(), 10);
    // The first eight places go to windows 0 to 7. The ninth goes to the active window 11 instead
    // of window 8. Only the running and canceling windows carry a state prefix; canceled,
    // connected, minimised and Find in Files windows are listed by title alone.
    const struct
    {
        int window;
        const char* prefix;
    } expected[] = {
        {0, "&1 "},
        {1, "&2 [Executing...] "},
        {2, "&3 [Canceling...] "},
        {3, "&4 "},
        {4, "&5 "},
        {5, "&6 "},
        {6, "&7 "},
        {7, "&8 "},
        {11, "&9 "},
    };
    for (int i = 0; i < 9; ++i)
    {
        SCOPED_TRACE(i);
        // The menu ends with nine window items and then the window list command, so the window
        // items start ten from the end and the last of them, with i = 8, is the one before the
        // final item.
        const QAction* item = actions[actions.size() - 10 + i];
        EXPECT_EQ(item->text(), QString::fromLatin1(expected[i].prefix) +
                                    Title(w[static_cast<size_t>(expected[i].window)]));
        // Only the active window's item is ticked.
        EXPECT_EQ(item->isChecked(), expected[i].window == 11);
    }
    EXPECT_EQ(CCommandManager::GetCommandId(actions.back()),
              static_cast<UINT>(res::ID_WINDOW_LIST));

    // The connected-only Open Connections of a context menu: disconnected
    // windows are left out, each window keeps its own id, and numbers run on.
    frame->m_bDisplayOpenConnections = 1;
    QMenu context;
    frame->AppendOpenConnectionsMenu(&context);
    QMenu* open = testsupport::SubMenu(&context, QStringLiteral("&Open Connections"));
    ASSERT_NE(open, nullptr);
    QStringList items;
    // Each item is reduced to its id and its number, since the text before the first blank is the
    // "&1" part.
    for (const QAction* item : open->actions())
        items << QString::number(CCommandManager::GetCommandId(item)) + " " +
                     item->text().section(QLatin1Char(' '), 0, 0);
    // The ids lie 5 apart, as do the places 4 and 9 of the two connected windows, while the
    // numbers shown run 1 and 2 without a gap.
    EXPECT_EQ(items, QStringList({"65284 &1", "65289 &2"}));
}

// A title holding '&' shows it as itself in the Window menu and in Open
// Connections (no letter underlined in its stead), and a tab or another
// control character shows as a blank instead of pushing the rest of the
// title into the shortcut column; the title bar keeps the title as it is.
TEST_F(ManyWindowsTest, WindowItemsShowTitlesWithAmpersandsAndControlCharactersAsText)
{
    // Each '&' is doubled, so "A&B&&C" becomes "A&&B&&&&C". Each control character becomes one
    // blank: in the second row the one after "&x" stands before a real blank, which gives two in a
    // row.
    const struct
    {
        const char* text;
        const char* shown; // the excerpt as the item's text holds it
    } cases[] = {
        {"A&B&&C abcd\tX4", "(A&&B&&&&C abcd X4)"},
        {"&x\x0b y\x01z", "(&&x  y z)"},
        {"a\tb\tc", "(a b c)"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        // The window has to count as connected, or Open Connections would leave it out.
        const std::vector<CChildFrame*> w = OpenWindows({State::Connected});
        ASSERT_EQ(w.size(), 1U);
        WindowStateOf(*w[0]).m_pQryView->setPlainText(QString::fromLatin1(c.text));
        SettleEvents();
        const QString title = Title(w[0]);
        ASSERT_TRUE(title.endsWith(QStringLiteral(" - (") + QString::fromLatin1(c.text) + ')'))
            << title.toStdString();
        const QString shown = QString::fromLatin1(c.shown);
        // Cuts the excerpt and its two brackets off the title: for "a\tb\tc" that is 5 + 2 = 7
        // characters. What remains is the part both menus must show unchanged, and the expected
        // excerpt brings its own brackets.
        const QString before = title.left(title.size() - static_cast<int>(qstrlen(c.text)) - 2);

        const QList<QAction*> actions = OpenWindowMenu()->actions();
        ASSERT_GE(actions.size(), 2);
        // With one window open, its item is the last but one, just before the window list command.
        const QAction* item = actions[actions.size() - 2];
        EXPECT_EQ(item->text(), QStringLiteral("&1 ") + before + shown);

        frame->m_bDisplayOpenConnections = 1;
        QMenu context;
        frame->AppendOpenConnectionsMenu(&context);
        QMenu* open = testsupport::SubMenu(&context, QStringLiteral("&Open Connections"));
        ASSERT_NE(open, nullptr);
        ASSERT_EQ(open->actions().size(), 1);
        EXPECT_EQ(open->actions()[0]->text(), QStringLiteral("&1 ") + before + shown);

        // The title bar does not treat '&' as a shortcut mark, so here the text is looked for in
        // its raw form.
        EXPECT_TRUE(w[0]->GetMDISubWindow()->windowTitle().contains(QString::fromLatin1(c.text)));
        // The window is closed within the loop, so that the next case's window is again number 1
        // and the only one connected.
        TearDownWindows();
    }
}

TEST_F(ManyWindowsTest, QuickWindowsBringForwardTheWindowsOfOneStateAndMinimiseTheOthers)
{
    const std::vector<CChildFrame*> w = OpenWindows(kTwelve);
    ASSERT_EQ(w.size(), 12U);
    // The indices refer to kTwelve. The canceling window 2 counts as running, since its batch has
    // not ended. Disconnected takes in every window but 4 and 9, and so also brings back window 6,
    // which began as an icon.
    const struct
    {
        const char* name;
        UINT nID;
        std::vector<int> shown;
    } cases[] = {
        {"Running Queries", ID_QUICK_WINDOWS_RUNNING, {1, 2, 8}},
        {"Canceled Queries", ID_QUICK_WINDOWS_CANCELED, {3, 10}},
        {"Find in Files Results", ID_QUICK_WINDOWS_FIND_IN_FILES, {7}},
        {"Connected", ID_QUICK_WINDOWS_CONNECTED, {4, 9}},
        {"Disconnected", ID_QUICK_WINDOWS_DISCONNECTED, {0, 1, 2, 3, 5, 6, 7, 8, 10, 11}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Choose(c.nID));
        for (int i = 0; i < 12; ++i)
        {
            const bool bShown = std::find(c.shown.begin(), c.shown.end(), i) != c.shown.end();
            // Both directions are checked: windows of the wanted state must not be icons, and all
            // others must be.
            EXPECT_EQ(w[static_cast<size_t>(i)]->IsIconic() == FALSE, bShown) << i;
        }
        // The indices are in rising order, so the last one is the window opened latest among those
        // shown, and that one ends up active.
        EXPECT_EQ(Active(), w[static_cast<size_t>(c.shown.back())]) << "the last one shown";
        // All: every window back.
        ASSERT_TRUE(Choose(ID_QUICK_WINDOWS));
        // All windows are restored before the next case, window 6 included, so no case leans on
        // what the one before it left minimised.
        for (CChildFrame* window : w)
            EXPECT_FALSE(window->IsIconic());
    }

    // Icons is offered whenever a window is open; with none minimised it
    // moves nothing, and it lines the icons up along the bottom of the area.
    std::vector<QRect> places;
    // The places are recorded first, so that the command can be shown to leave normal windows
    // where they are.
    for (CChildFrame* window : w)
        places.push_back(window->GetMDISubWindow()->geometry());
    ASSERT_TRUE(Choose(res::ID_WINDOW_ARRANGE)) << "Icons is greyed with no window minimised";
    for (std::size_t i = 0; i < w.size(); ++i)
        EXPECT_EQ(w[i]->GetMDISubWindow()->geometry(), places[i]) << i;
    w[2]->GetMDISubWindow()->showMinimized();
    w[5]->GetMDISubWindow()->showMinimized();
    // One icon is dragged away from the bottom, so arranging has something to put right.
    w[5]->GetMDISubWindow()->move(300, 40);
    SettleEvents();
    ASSERT_TRUE(Choose(res::ID_WINDOW_ARRANGE));
    const QSize client = frame->m_wndMDIClient->viewport()->size();
    // The icons take slots in window order: window 2 gets slot 0 and window 5 gets slot 1,
    // whatever their earlier indices.
    EXPECT_EQ(w[2]->GetMDISubWindow()->geometry(),
              MDIIconRect(client, w[2]->GetMDISubWindow()->size(), 0));
    EXPECT_EQ(w[5]->GetMDISubWindow()->geometry(),
              MDIIconRect(client, w[5]->GetMDISubWindow()->size(), 1));
}

TEST_F(ManyWindowsTest, CtrlF6AndCtrlTabGoToTheNextWindowAndWithShiftBack)
{
    const std::vector<CChildFrame*> w =
        OpenWindows({State::Idle, State::Idle, State::Idle, State::Idle});
    ASSERT_EQ(w.size(), 4U);
    // Qt reports Tab pressed with Shift as the separate key Backtab, so the way back for Ctrl+Tab
    // needs its own key code, while F6 keeps its code and only gains the modifier.
    const struct
    {
        const char* name;
        int nKey;
        Qt::KeyboardModifiers modifiers;
        int nBackKey;
        Qt::KeyboardModifiers backModifiers;
    } cases[] = {
        {"Ctrl+F6", Qt::Key_F6, Qt::ControlModifier, Qt::Key_F6,
         Qt::ControlModifier | Qt::ShiftModifier},
        {"Ctrl+Tab", Qt::Key_Tab, Qt::ControlModifier, Qt::Key_Backtab,
         Qt::ControlModifier | Qt::ShiftModifier},
    };
    // The key goes to the editor of the active window, as the user types it.
    auto press = [this](int nKey, Qt::KeyboardModifiers modifiers)
    {
        CChildFrame* active = Active();
        if (!active)
            return;
        // The focus change has to be settled before the key is sent, since the key goes to
        // whichever widget has the focus at that moment.
        active->GetQryView()->setFocus();
        SettleEvents();
        testsupport::PressKey(QApplication::focusWidget(), nKey, modifiers);
        SettleEvents();
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Both rounds start from the same window, or the order by key could not be compared with
        // the order by menu.
        w[0]->MDIActivate();
        SettleEvents();
        // Forward round every window, as Window > Next does.
        std::vector<CChildFrame*> byKey{Active()};
        for (int i = 0; i < 4; ++i)
        {
            press(c.nKey, c.modifiers);
            byKey.push_back(Active());
        }
        // The second round walks the menu command from the same start, which makes Window > Next
        // the measure for the keys.
        w[0]->MDIActivate();
        SettleEvents();
        std::vector<CChildFrame*> byMenu{Active()};
        for (int i = 0; i < 4; ++i)
        {
            ASSERT_TRUE(Choose(res::ID_WINDOW_NEXT));
            byMenu.push_back(Active());
        }
        EXPECT_EQ(byKey, byMenu);
        // The list holds five entries, the start and four steps. Four different windows among
        // them, with the last equal to the first, means one full round with none left out.
        EXPECT_EQ(std::set<CChildFrame*>(byKey.begin(), byKey.end()).size(), 4U);
        EXPECT_EQ(byKey.back(), w[0]);
        // With Shift the key goes back the same way.
        for (int i = 3; i >= 0; --i)
        {
            press(c.nBackKey, c.backModifiers);
            EXPECT_EQ(Active(), byKey[static_cast<std::size_t>(i)]) << i;
        }
    }
}

TEST_F(ManyWindowsTest, NextPreviousCascadeAndTilesPlaceTheWindows)
{
    const std::vector<CChildFrame*> w =
        OpenWindows({State::Idle, State::Idle, State::Idle, State::Idle});
    ASSERT_EQ(w.size(), 4U);
    w[0]->MDIActivate();
    SettleEvents();

    // Next and Previous go round the windows and back.
    std::set<CChildFrame*> visited{Active()};
    // Three steps from the starting window reach the other three, so all four have been visited.
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_TRUE(Choose(res::ID_WINDOW_NEXT));
        visited.insert(Active());
    }
    EXPECT_EQ(visited.size(), 4U);
    CChildFrame* before = Active();
    ASSERT_TRUE(Choose(res::ID_WINDOW_NEXT));
    // Next must really have moved, or coming back to the same window with Previous would prove
    // nothing.
    ASSERT_NE(Active(), before);
    ASSERT_TRUE(Choose(res::ID_WINDOW_PREVIOUS));
    EXPECT_EQ(Active(), before);
    // One window is minimised so that the tilings and Cascade have an icon to leave out.
    w[3]->GetMDISubWindow()->showMinimized();
    w[0]->MDIActivate();
    SettleEvents();

    const int iconHeight = w[3]->GetMDISubWindow()->height();
    const QSize area = frame->m_wndMDIClient->viewport()->size();
    // Tiling keeps a strip one icon high free at the bottom: an area of 800 by 600 with icons 30
    // high leaves 800 by 570 for the tiles.
    const QSize free(area.width(), area.height() - iconHeight);
    // The three windows that are not minimised, the one on top first.
    auto tiledOrder = [this]
    {
        std::vector<QMdiSubWindow*> order;
        // Qt lists the stacking order from the bottom up, so it is read backwards to put the
        // topmost window first.
        const QList<QMdiSubWindow*> stacking =
            frame->m_wndMDIClient->subWindowList(QMdiArea::StackingOrder);
        for (auto it = stacking.rbegin(); it != stacking.rend(); ++it)
            if (!(*it)->isMinimized())
                order.push_back(*it);
        return order;
    };
    const struct
    {
        const char* name;
        UINT nID;
        bool horizontal;
    } tiles[] = {{"Tile Horizontally", res::ID_WINDOW_TILE_HORZ, true},
                 {"Tile Vertically", res::ID_WINDOW_TILE_VERT, false}};
    for (const auto& t : tiles)
    {
        SCOPED_TRACE(t.name);
        // The order is read just before each command, as the expected places follow the stacking
        // at that moment.
        const std::vector<QMdiSubWindow*> order = tiledOrder();
        ASSERT_EQ(order.size(), 3U);
        ASSERT_TRUE(Choose(t.nID));
        // The area is shared among three windows only, since the minimised one takes no tile.
        const QList<QRect> places = MDITileRects(free, 3, t.horizontal);
        for (size_t i = 0; i < order.size(); ++i)
            EXPECT_EQ(order[i]->geometry(), places[static_cast<qsizetype>(i)]) << i;
        EXPECT_TRUE(w[3]->IsIconic());
    }

    ASSERT_TRUE(Choose(res::ID_WINDOW_CASCADE));
    // Here the list is used as Qt gives it, bottom first, so the lowest window takes the first
    // cascade place and the topmost the last. The stacking is read after the command has run.
    const QList<QMdiSubWindow*> stacking =
        frame->m_wndMDIClient->subWindowList(QMdiArea::StackingOrder);
    int nIndex = 0;
    for (QMdiSubWindow* sub : stacking)
    {
        // An icon is passed over without raising nIndex, so it leaves no gap in the cascade.
        if (sub->isMinimized())
            continue;
        EXPECT_EQ(sub->geometry(), MDICascadeRect(frame->m_wndMDIClient, sub, nIndex++));
    }
    EXPECT_EQ(nIndex, 3);
}

// Each case opens its windows, chooses Close All with scripted answers, and then compares the
// questions asked, the windows left and the active one. The script's answers are used up in order,
// so a question too many or too few shows in the count.
TEST_F(ManyWindowsTest, CloseAllAsksAboutRunsAndCancelsAndClosesWhatItMay)
{
    struct Case
    {
        const char* name;
        std::vector<State> states;
        int modified;               // the window whose text was changed, or -1
        std::vector<int> answers;   // in the order the questions come
        std::vector<QString> texts; // the questions' texts ("" for a save question)
        std::vector<int> left;      // the windows still open afterwards
        int active;                 // the active window afterwards, or -1
    };
    // Answering No to the run question spares the running and canceling windows but still closes
    // the rest. In the single canceling case there is only a notice to acknowledge, hence IDOK. In
    // the case of a cancelled save, window 2 is already gone when window 1 asks and window 0 is
    // never reached, so windows are closed from the last opened to the first.
    const Case cases[] = {
        {"Cancel to the run question keeps every window",
         {State::Idle, State::Running, State::Idle},
         -1,
         {IDCANCEL},
         {kRunningQuestion},
         {0, 1, 2},
         -1},
        {"No closes the idle windows and shows the running one",
         {State::Idle, State::Running, State::Minimised},
         -1,
         {IDNO},
         {kRunningQuestion},
         {1},
         1},
        {"a cancel in progress keeps its window and says so",
         {State::Canceling, State::Idle, State::Idle},
         -1,
         {IDOK},
         {kCancelInProgress},
         {0},
         0},
        {"no second word about the cancel after the run question",
         {State::Canceling, State::Running, State::Idle},
         -1,
         {IDNO},
         {kRunningQuestion},
         {0, 1},
         -1},
        {"Cancel to a save question keeps that window and the one not reached",
         {State::Idle, State::Idle, State::Idle},
         1,
         {IDCANCEL},
         {QString()},
         {0, 1},
         1},
        {"No to the save question closes every window",
         {State::Idle, State::Minimised, State::Idle},
         1,
         {IDNO},
         {QString()},
         {},
         -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<CChildFrame*> w = OpenWindows(c.states);
        ASSERT_EQ(w.size(), c.states.size());
        // The flag is set directly rather than by typing, and it is what brings up the save
        // question.
        if (c.modified >= 0)
            w[static_cast<size_t>(c.modified)]->GetActiveDocument()->SetModifiedFlag(TRUE);
        {
            // The script is held in a block of its own, so it has ended before the windows are
            // torn down for the next case.
            ScopedModalScript script(c.answers);
            ASSERT_TRUE(Choose(res::ID_CLOSE_ALL));
            ASSERT_EQ(script.Requests().size(), c.texts.size());
            for (size_t i = 0; i < c.texts.size(); ++i)
            {
                // For a save question only the opening words are checked; the other questions must
                // match in full.
                if (c.texts[i].isEmpty())
                    EXPECT_TRUE(script.Requests()[i].text.startsWith("Save changes"))
                        << script.Requests()[i].text.toStdString();
                else
                    EXPECT_EQ(script.Requests()[i].text, c.texts[i]);
            }
        }
        std::set<CChildFrame*> left;
        for (const int i : c.left)
            left.insert(w[static_cast<size_t>(i)]);
        EXPECT_EQ(Listed(), left);
        // A value of -1 leaves the active window unchecked, and also covers the case where no
        // window is left.
        if (c.active >= 0)
        {
            EXPECT_EQ(Active(), w[static_cast<size_t>(c.active)]);
            // A window kept open must be visible to the user, even if the command found it
            // minimised.
            EXPECT_FALSE(Active()->IsIconic());
        }
        // Back to idle, and closed for the next case.
        TearDownWindows();
    }
}
