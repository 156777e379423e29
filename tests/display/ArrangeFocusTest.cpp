// Arranging the query windows (Window > Cascade, the two tilings, Arrange >
// Icons, and the Quick Windows arrangements) moves and resizes every window
// but leaves the keys where the user had them: the window the user worked
// in stays active and the pane clicked in it keeps the focus, so the next
// key typed lands there and not in another window's script.
#include "tests/display/DisplayTest.h"

#include "app/Resource.h"
#include "common/CommandIds.h"
#include "platform/ui/Commands.h"
#include "platform/ui/MDIChildWnd.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QMdiArea>
#include <QMenuBar>
#include <QStyle>

#include <functional>

namespace displaytest
{
namespace
{
// The menu of nID, or of a submenu holding it.
bool Holds(QMenu* menu, UINT nID)
{
    for (QAction* action : menu->actions())
        if (action->menu() ? Holds(action->menu(), nID)
                           : CCommandManager::GetCommandId(action) == nID)
            return true;
    return false;
}

class ArrangeFocusTest : public DisplayTest
{
protected:
    // Adds the steps that choose command nID from the main window's menu bar
    // by mouse: a click on the menu that holds it, then on its item (through
    // a submenu, whose title is clicked once).
    void ChooseFromMenuBar(UserScript& script, UINT nID)
    {
        script.Then(
            QStringLiteral("a click on the menu bar"), [] { return true; },
            [this, nID]
            {
                QMenuBar* bar = frame->menuBar();
                for (QAction* action : bar->actions())
                    if (action->menu() && action->isVisible() && Holds(action->menu(), nID))
                    {
                        x.Click(bar->mapToGlobal(bar->actionGeometry(action).center()));
                        return;
                    }
            });
        script.Then(QStringLiteral("the item in its menu"),
                    [this, nID]
                    {
                        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                        if (!menu || !menu->isVisible() || !Holds(menu, nID))
                            return false;
                        for (QAction* action : menu->actions())
                        {
                            QMenu* sub = action->menu();
                            if (!sub && CCommandManager::GetCommandId(action) == nID)
                            {
                                if (!action->isEnabled())
                                    return false;
                                m_opened = nullptr;
                                x.Click(menu->mapToGlobal(menu->actionGeometry(action).center()));
                                return true;
                            }
                            if (sub && Holds(sub, nID) && m_opened != sub)
                            {
                                m_opened = sub;
                                x.Click(menu->mapToGlobal(menu->actionGeometry(action).center()));
                            }
                        }
                        return false;
                    });
    }

    // A click on the middle of the window's title bar.
    void ClickTitle(CChildFrame* window)
    {
        QMdiSubWindow* sub = window->GetMDISubWindow();
        const int titleHeight = sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, sub);
        x.Click(sub->mapToGlobal(QPoint(sub->width() / 3, titleHeight / 2)));
    }

    QMenu* m_opened = nullptr;
};

TEST_F(ArrangeFocusTest, ArrangingTheWindowsKeepsTheActiveWindowAndItsFocusedPane)
{
    CChildFrame* a = OpenWindowA();
    CChildFrame* b = OpenSqliteWindowB();
    CChildFrame* c = OpenWindowA();
    ASSERT_TRUE(a && b && c);
    const std::vector<CChildFrame*> windows = {a, b, c};

    enum class Pane
    {
        Editor,
        Explorer
    };
    struct Case
    {
        const char* name;
        UINT nID;
        // Chosen by this key rather than from the menu bar.
        QKeyCombination key;
        // The window the user works in, and the pane clicked in it.
        CChildFrame* window;
        Pane pane;
        // Another window is minimised first, so the command has an icon to
        // place or a window to restore.
        bool bMinimiseOther;
    };
    const QKeyCombination byMenu = QKeyCombination(Qt::Key_unknown);
    const Case cases[] = {
        {"Window > Cascade", res::ID_WINDOW_CASCADE, byMenu, b, Pane::Editor, false},
        {"Window > Tile Horizontally", res::ID_WINDOW_TILE_HORZ, byMenu, b, Pane::Explorer, false},
        {"Window > Tile Vertically", res::ID_WINDOW_TILE_VERT, byMenu, b, Pane::Editor, false},
        {"Window > Arrange > Icons", res::ID_WINDOW_ARRANGE, byMenu, b, Pane::Editor, true},
        {"Window > Arrange > All", ID_QUICK_WINDOWS, byMenu, b, Pane::Explorer, true},
        {"Quick Windows (Ctrl+Q)", ID_QUICK_WINDOWS, Qt::CTRL | Qt::Key_Q, b, Pane::Editor, true},
        // Every window is connected: the last one of the list is the one
        // shown active, and the user works in it.
        {"Window > Arrange > Connected", ID_QUICK_WINDOWS_CONNECTED, byMenu, c, Pane::Editor,
         false},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        // The windows as the user left them: shown, cascaded, the user's
        // window in the middle of the cascade and another one active.
        for (CChildFrame* window : windows)
            window->GetMDISubWindow()->showNormal();
        for (CChildFrame* window :
             {test.window == a ? b : a, test.window, test.window == c ? b : c})
            window->MDIActivate();
        MDICascade(frame->m_wndMDIClient);
        if (test.bMinimiseOther)
            a->GetMDISubWindow()->showMinimized();
        QWidget* pane = test.pane == Pane::Editor ? static_cast<QWidget*>(Editor(test.window))
                                                  : Explorer(test.window)->viewport();
        const QWidget* paneView = test.pane == Pane::Editor
                                      ? static_cast<QWidget*>(Editor(test.window))
                                      : static_cast<QWidget*>(Explorer(test.window));

        UserScript script;
        script
            .Then(
                QStringLiteral("a click on the window's title"), [] { return true; },
                [&] { ClickTitle(test.window); })
            .Then(
                QStringLiteral("the window active, on top"),
                [&]
                {
                    return ActiveQueryWindow() == test.window && XActive(frame) &&
                           frame->m_wndMDIClient->subWindowList(QMdiArea::StackingOrder).last() ==
                               test.window->GetMDISubWindow();
                },
                [&] { ClickAt(pane); })
            .Then(QStringLiteral("the pane focused"),
                  [&] { return ActiveIn(test.window, paneView); });
        ASSERT_TRUE(script.Run()) << script.Failed().toStdString() << "; " << RunState(test.window);

        UserScript arrange;
        if (test.key == byMenu)
            ChooseFromMenuBar(arrange, test.nID);
        else
            arrange.Then(
                QStringLiteral("the key"), [] { return true; },
                [&] { x.PressKey(test.key.key(), test.key.keyboardModifiers()); });
        KeyReceiver typed(Qt::Key_K);
        arrange
            .Then(
                QStringLiteral("the menu closed, then K typed"),
                [] { return !QApplication::activePopupWidget(); }, [&] { x.PressKey(Qt::Key_K); })
            .Then(QStringLiteral("the K arrived"), [&] { return typed.Receiver() != nullptr; });
        ASSERT_TRUE(arrange.Run())
            << arrange.Failed().toStdString() << "; " << RunState(test.window);

        QWidget* got = typed.Receiver();
        CChildFrame* gotWindow = nullptr;
        for (CChildFrame* window : windows)
            if (window->isAncestorOf(got))
                gotWindow = window;
        EXPECT_TRUE(got == paneView || paneView->isAncestorOf(got))
            << "the K went to " << got->metaObject()->className() << " of window "
            << (gotWindow == a   ? "A"
                : gotWindow == b ? "B"
                : gotWindow == c ? "C"
                                 : "none");
        EXPECT_TRUE(ActiveIn(test.window, paneView)) << RunState(test.window);
        if (test.pane == Pane::Editor)
        {
            EXPECT_TRUE(Editor(test.window)->toPlainText().contains(u'k'));
        }
        for (CChildFrame* window : windows)
        {
            if (window != test.window)
            {
                EXPECT_FALSE(Editor(window)->toPlainText().contains(u'k'))
                    << "another window's script took the key";
            }
        }
        // The next case begins with every script as it was.
        for (CChildFrame* window : windows)
        {
            Editor(window)->setPlainText(QStringLiteral("select 1"));
            window->GetActiveDocument()->SetModifiedFlag(FALSE);
        }
    }
}

// The same with the user's window maximised, among two to seven windows:
// restoring it to its place in the arrangement must not hand the keys to
// its first pane (the explorer) or to another window.
TEST_F(ArrangeFocusTest, ArrangingFromAMaximisedWindowKeepsItActiveWithItsFocusedPane)
{
    const QKeyCombination byMenu = QKeyCombination(Qt::Key_unknown);
    struct Case
    {
        const char* name;
        UINT nID;
        QKeyCombination key; // chosen by this key rather than from the menu bar
        int nWindows;
        bool bEditor; // the pane clicked: the editor, else the explorer
    };
    // By the number of windows: each case opens the windows it lacks.
    const Case cases[] = {
        {"Window > Tile Horizontally", res::ID_WINDOW_TILE_HORZ, byMenu, 2, true},
        {"Window > Cascade", res::ID_WINDOW_CASCADE, byMenu, 2, true},
        {"Window > Tile Vertically", res::ID_WINDOW_TILE_VERT, byMenu, 3, true},
        {"Quick Windows (Ctrl+Q)", ID_QUICK_WINDOWS, Qt::CTRL | Qt::Key_Q, 3, true},
        {"Window > Arrange > All", ID_QUICK_WINDOWS, byMenu, 4, true},
        {"Window > Tile Horizontally", res::ID_WINDOW_TILE_HORZ, byMenu, 5, false},
        {"Window > Cascade", res::ID_WINDOW_CASCADE, byMenu, 6, true},
        {"Window > Tile Vertically", res::ID_WINDOW_TILE_VERT, byMenu, 7, true},
        {"Quick Windows (Ctrl+Q)", ID_QUICK_WINDOWS, Qt::CTRL | Qt::Key_Q, 7, false},
        {"Window > Arrange > Connected", ID_QUICK_WINDOWS_CONNECTED, byMenu, 7, true},
    };
    std::vector<CChildFrame*> windows;
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name + std::string(", ") + std::to_string(test.nWindows) + " windows");
        while (int(windows.size()) < test.nWindows)
        {
            CChildFrame* opened = windows.size() % 2 ? OpenSqliteWindowB() : OpenWindowA();
            ASSERT_TRUE(opened);
            windows.push_back(opened);
        }
        // Every window is connected: Connected shows the last one of the
        // list active, so the user works in that one; elsewhere in the
        // second.
        CChildFrame* mine = test.nID == ID_QUICK_WINDOWS_CONNECTED ? windows.back() : windows[1];
        for (CChildFrame* window : windows)
            window->GetMDISubWindow()->showNormal();
        for (CChildFrame* window : windows)
            if (window != mine)
                window->MDIActivate();
        mine->MDIActivate();
        MDICascade(frame->m_wndMDIClient);
        QWidget* pane =
            test.bEditor ? static_cast<QWidget*>(Editor(mine)) : Explorer(mine)->viewport();
        const QWidget* paneView = test.bEditor ? static_cast<QWidget*>(Editor(mine))
                                               : static_cast<QWidget*>(Explorer(mine));

        UserScript script;
        script
            .Then(
                QStringLiteral("a double-click on the window's title"), [] { return true; },
                [&]
                {
                    QMdiSubWindow* sub = mine->GetMDISubWindow();
                    const int titleHeight =
                        sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, sub);
                    x.DoubleClick(sub->mapToGlobal(QPoint(sub->width() / 3, titleHeight / 2)));
                })
            .Then(
                QStringLiteral("the window maximised and active"),
                [&] { return ActiveQueryWindow() == mine && mine->IsZoomed() && XActive(frame); },
                [&] { ClickAt(pane); })
            .Then(QStringLiteral("the pane focused"), [&] { return ActiveIn(mine, paneView); });
        ASSERT_TRUE(script.Run()) << script.Failed().toStdString() << "; " << RunState(mine);

        UserScript arrange;
        if (test.key == byMenu)
            ChooseFromMenuBar(arrange, test.nID);
        else
            arrange.Then(
                QStringLiteral("the key"), [] { return true; },
                [&] { x.PressKey(test.key.key(), test.key.keyboardModifiers()); });
        KeyReceiver typed(Qt::Key_V);
        arrange
            .Then(
                QStringLiteral("the menu closed, the window restored, then V typed"),
                [&] { return !QApplication::activePopupWidget() && !mine->IsZoomed(); },
                [&] { x.PressKey(Qt::Key_V); })
            .Then(QStringLiteral("the V arrived"), [&] { return typed.Receiver() != nullptr; });
        ASSERT_TRUE(arrange.Run()) << arrange.Failed().toStdString() << "; " << RunState(mine);

        QWidget* got = typed.Receiver();
        EXPECT_TRUE(got == paneView || paneView->isAncestorOf(got))
            << "the V went to " << got->metaObject()->className()
            << (mine->isAncestorOf(got) ? " of the same window" : " outside the window");
        EXPECT_TRUE(ActiveIn(mine, paneView)) << RunState(mine);
        if (test.bEditor)
        {
            EXPECT_TRUE(Editor(mine)->toPlainText().contains(u'v'));
        }
        for (CChildFrame* window : windows)
        {
            if (window != mine)
            {
                EXPECT_FALSE(Editor(window)->toPlainText().contains(u'v'))
                    << "another window's script took the key";
            }
            Editor(window)->setPlainText(QStringLiteral("select 1"));
            window->GetActiveDocument()->SetModifiedFlag(FALSE);
        }
    }
}

// Window > Arrange > Disconnected with one of two windows disconnected (the
// active one, as F11 leaves it) minimises the connected one and leaves the
// disconnected one shown and active, whether the windows were maximised or
// in their places.
TEST_F(ArrangeFocusTest, ArrangeByStateMinimisesTheOthersAlsoUnderAMaximisedWindow)
{
    CChildFrame* a = OpenWindowA();
    CChildFrame* b = OpenSqliteWindowB();
    ASSERT_TRUE(a && b);
    ASSERT_TRUE(b->Disconnect(TRUE));
    ASSERT_TRUE(WaitUntil([&] { return b->IsDisconnected(); }));
    for (const bool bMaximised : {true, false})
    {
        SCOPED_TRACE(bMaximised ? "maximised" : "in their places");
        for (CChildFrame* window : {a, b})
            window->GetMDISubWindow()->showNormal();
        MDICascade(frame->m_wndMDIClient);
        a->MDIActivate();
        b->MDIActivate();
        if (bMaximised)
            b->GetMDISubWindow()->showMaximized();
        ASSERT_TRUE(WaitUntil(
            [&] { return ActiveQueryWindow() == b && bool(b->IsZoomed()) == bMaximised; }));
        UserScript arrange;
        ChooseFromMenuBar(arrange, ID_QUICK_WINDOWS_DISCONNECTED);
        arrange.Then(QStringLiteral("the menu closed, the connected window minimised"),
                     [&] { return !QApplication::activePopupWidget() && a->IsIconic(); });
        const bool bRan = arrange.Run(kSettleMs);
        testsupport::SettleEvents();
        EXPECT_TRUE(bRan) << arrange.Failed().toStdString() << "; " << RunState(a);
        EXPECT_TRUE(a->IsIconic()) << "the connected window is not minimised";
        EXPECT_FALSE(b->IsIconic());
        EXPECT_TRUE(b->GetMDISubWindow()->isVisible());
        EXPECT_EQ(ActiveQueryWindow(), b);
    }
}

} // namespace
} // namespace displaytest
