/*
 * Checks how a command ID finds its handler along the route of active view, child frame, main
 * frame and application, and how update handlers set the state and text of the matching actions.
 * Registering opens the handler registration of those targets to the tests, and Route links one of
 * each into a working chain. A test registers handlers that write to a log, lets the command
 * manager execute an ID or refresh actions, then compares the log and the actions with what the
 * route order demands.
 */
#include "platform/ui/CmdUI.h"
#include "platform/ui/Commands.h"
#include "platform/ui/FrameWnd.h"
#include "platform/ui/View.h"
#include "tests/ui/UiCoreTestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QToolBar>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using uicoretest::RecordingApp;

namespace
{
using Log = std::vector<std::string>;

// Gives each kind of target the same way to register handlers from a test.
template <class Base> class Registering : public Base
{
public:
    using Base::Base;
    // The name is copied but the log is held by reference, so the log must still exist whenever
    // the handler runs.
    void AddCommand(UINT nID, const std::string& name, Log& log)
    {
        this->ON_COMMAND(nID, [name, &log] { log.push_back(name); });
    }
    // Unlike a plain command handler, this one returns an answer: TRUE ends the routing, FALSE
    // passes the command to the next target.
    void AddCommandEx(UINT nID, const std::string& name, Log& log, BOOL answer)
    {
        this->ON_COMMAND_EX(nID,
                            [name, &log, answer](UINT)
                            {
                                log.push_back(name);
                                return answer;
                            });
    }
    void AddUpdate(UINT nID, std::function<void(CCmdUI*)> handler)
    {
        this->ON_UPDATE_COMMAND_UI(nID, std::move(handler));
    }
    void AddThrowingCommand(UINT nID)
    {
        this->ON_COMMAND(nID, [] { throw std::runtime_error("handler failed"); });
    }
    void AddCommandRange(UINT nFirst, UINT nLast, std::vector<UINT>& ids)
    {
        this->ON_COMMAND_RANGE(nFirst, nLast, [&ids](UINT nID) { ids.push_back(nID); });
    }
};

class RoutingApp : public Registering<RecordingApp>
{
};

// QWidget comes first among the bases, so the widget is already built when the CFrameWnd part
// receives its pointer.
class MainFrame : public QWidget, public Registering<CFrameWnd>
{
public:
    MainFrame() : QWidget(nullptr), Registering<CFrameWnd>(this) {}
    // With no active child the main frame is its own active frame, which takes child frame and
    // view out of the route.
    CFrameWnd* GetActiveFrame() override { return m_pActiveChild ? m_pActiveChild : this; }
    CFrameWnd* m_pActiveChild = nullptr;
};

class ChildFrame : public QWidget, public Registering<CFrameWnd>
{
public:
    explicit ChildFrame(QWidget* parent) : QWidget(parent), Registering<CFrameWnd>(this) {}
};

class View : public QWidget, public Registering<CView>
{
public:
    explicit View(QWidget* parent) : QWidget(parent), Registering<CView>(this) {}
};

// The main frame with one child frame whose active view is set: the shape
// of the program's MDI window with one query window.
struct Route
{
    // Members are built in this order and destroyed in reverse, so the application outlives the
    // windows and the command manager goes first. The child and the view belong to their Qt
    // parents: destroying main deletes the child, which deletes the view.
    RoutingApp app;
    MainFrame main;
    ChildFrame* child = new ChildFrame(&main);
    View* view = new View(child);
    CCommandManager commands;

    // Joins the chain that routing follows: application to main frame, main frame to active child,
    // child to active view. A test changes the route by altering one of these links.
    Route()
    {
        main.m_pActiveChild = child;
        child->SetActiveView(view);
        app.m_pMainWnd = &main;
    }
};

// The four flags say which targets get a handler for the same ID.
struct RoutingCase
{
    const char* name;
    bool view, child, main, app;
    const char* expected; // the target that must run the command, or "" for none
};

class CommandRouting : public ::testing::TestWithParam<RoutingCase>
{
};

TEST_P(CommandRouting, FirstTargetInRouteWithHandlerRunsCommand)
{
    const RoutingCase& c = GetParam();
    Route route;
    Log log;
    const UINT nID = 32800;
    if (c.view)
        route.view->AddCommand(nID, "view", log);
    if (c.child)
        route.child->AddCommand(nID, "child", log);
    if (c.main)
        route.main.AddCommand(nID, "main", log);
    if (c.app)
        route.app.AddCommand(nID, "app", log);

    QAction* action = route.commands.AddCommand(nID, "Command");
    // The action has no shortcut and sits in no toolbar, so the menu update further down is what
    // sets its enabled state.
    route.commands.UpdateIdleActions();
    QMenu menu;
    menu.addAction(action);
    route.commands.UpdateMenu(&menu);

    const bool handled = route.commands.Execute(nID);
    // An empty string starts with its terminator, so the "none" case takes the else branch, where
    // the action must be disabled and Execute must report false.
    if (*c.expected)
    {
        EXPECT_TRUE(action->isEnabled());
        EXPECT_TRUE(handled);
        EXPECT_EQ(log, Log{c.expected});
    }
    else
    {
        EXPECT_FALSE(action->isEnabled()) << "a command nobody handles is disabled";
        EXPECT_FALSE(handled);
        EXPECT_TRUE(log.empty());
    }
}

// In each row the expected target is the first one set in the order view, child, main, app. In
// "viewAndApp" the view runs the command and the application's handler stays silent, since the log
// must hold exactly one name.
INSTANTIATE_TEST_SUITE_P(
    Order, CommandRouting,
    ::testing::Values(RoutingCase{"all", true, true, true, true, "view"},
                      RoutingCase{"frameMainApp", false, true, true, true, "child"},
                      RoutingCase{"mainApp", false, false, true, true, "main"},
                      RoutingCase{"appOnly", false, false, false, true, "app"},
                      RoutingCase{"viewAndApp", true, false, false, true, "view"},
                      RoutingCase{"childOnly", false, true, false, false, "child"},
                      RoutingCase{"none", false, false, false, false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CommandRoutingDetails, InactiveChildFrameAndDestroyedViewAreSkipped)
{
    Route route;
    Log log;
    route.view->AddCommand(1, "view", log);
    route.child->AddCommand(1, "child", log);
    route.main.AddCommand(1, "main", log);

    // The child frame still has this view set as active, so the deletion must take it out of the
    // route by itself. The command then falls to the child.
    delete route.view;
    route.commands.Execute(1);
    // The child frame still exists and still has its handler, but it is no longer active, so the
    // second command goes to the main frame.
    route.main.m_pActiveChild = nullptr;
    route.commands.Execute(1);
    EXPECT_EQ(log, (Log{"child", "main"}));
}

TEST(CommandRoutingDetails, CommandExAnsweringFalseLetsRoutingGoOn)
{
    Route route;
    Log log;
    // The view logs and answers FALSE, so the main frame runs next; its TRUE stops the command
    // before the application. One accepting handler is enough for Execute to report true.
    route.view->AddCommandEx(7, "view", log, FALSE);
    route.main.AddCommandEx(7, "main", log, TRUE);
    route.app.AddCommand(7, "app", log);
    EXPECT_TRUE(route.commands.Execute(7));
    EXPECT_EQ(log, (Log{"view", "main"}));
}

TEST(CommandRoutingDetails, RangeHandlerGetsEachIdInsideItsRangeOnly)
{
    Route route;
    std::vector<UINT> ids;
    route.child->AddCommandRange(50000, 50002, ids);
    // Both ends of the range belong to it; 49999 and 50003 lie one step outside.
    for (UINT nID : {49999u, 50000u, 50001u, 50002u, 50003u})
        route.commands.Execute(nID);
    EXPECT_EQ(ids, (std::vector<UINT>{50000, 50001, 50002}));
}

TEST(CommandRoutingDetails, LaterRegistrationOverridesEarlierOne)
{
    Route route;
    Log log;
    route.main.AddCommand(9, "base", log);
    // Both handlers are on the same target for the same ID, and only the last one registered runs.
    route.main.AddCommand(9, "derived", log);
    route.commands.Execute(9);
    EXPECT_EQ(log, Log{"derived"});
}

TEST(CommandRoutingDetails, CommandDisabledByItsUpdateHandlerDoesNotRun)
{
    Route route;
    Log log;
    route.main.AddCommand(11, "main", log);
    bool enabled = false;
    // The update handler sits on the view and the command handler on the main frame: Execute
    // consults the update handler first, wherever it is on the route. The flag is captured by
    // reference, so changing it below takes effect on the next Execute, which has to ask again.
    route.view->AddUpdate(11, [&enabled](CCmdUI* pCmdUI) { pCmdUI->Enable(enabled); });
    EXPECT_FALSE(route.commands.Execute(11));
    EXPECT_TRUE(log.empty());
    enabled = true;
    EXPECT_TRUE(route.commands.Execute(11));
    EXPECT_EQ(log, Log{"main"});
}

TEST(CommandRoutingDetails, ContinueRoutingHandsUpdateToNextTarget)
{
    Route route;
    Log log;
    // An update handler normally ends the search. ContinueRouting makes the view's handler step
    // aside, the main frame's handler then settles the update, and the application's is not
    // reached.
    route.view->AddUpdate(12,
                          [&log](CCmdUI* pCmdUI)
                          {
                              log.push_back("view");
                              pCmdUI->ContinueRouting();
                          });
    route.main.AddUpdate(12,
                         [&log](CCmdUI* pCmdUI)
                         {
                             log.push_back("main");
                             pCmdUI->SetText("From main");
                         });
    route.app.AddUpdate(12, [&log](CCmdUI*) { log.push_back("app"); });
    QAction* action = route.commands.AddCommand(12, "Item");
    QMenu menu;
    menu.addAction(action);
    route.commands.UpdateMenu(&menu);
    EXPECT_EQ(log, (Log{"view", "main"}));
    EXPECT_EQ(action->text(), "From main");
}

TEST(CommandUpdates, MenuAboutToShowAppliesUpdateHandlers)
{
    Route route;
    Log log;
    // Values run on from 101, so kInSubmenu is 109; a failure trace prints these numbers.
    enum : UINT
    {
        kDisabled = 101,
        kChecked,
        kCheckedUnhandled,
        kUnchecked,
        kRenamed,
        kRadio,
        kHandledOnly,
        kUnhandled,
        kInSubmenu
    };
    // The command has a handler, yet the explicit Enable(FALSE) wins over it.
    route.child->AddUpdate(kDisabled, [](CCmdUI* p) { p->Enable(FALSE); });
    route.child->AddCommand(kDisabled, "disabled", log);
    // Without Enable, an update handler leaves the state to whether the
    // command has a handler.
    route.view->AddUpdate(kChecked, [](CCmdUI* p) { p->SetCheck(1); });
    // The update handler is on the view and the command handler on the application, so the enabled
    // state depends on the whole route, not just on the target that answered the update.
    route.app.AddCommand(kChecked, "checked", log);
    route.view->AddUpdate(kCheckedUnhandled, [](CCmdUI* p) { p->SetCheck(1); });
    route.view->AddUpdate(kUnchecked,
                          [](CCmdUI* p)
                          {
                              p->Enable(TRUE);
                              p->SetCheck(0);
                          });
    route.main.AddUpdate(kRenamed,
                         [](CCmdUI* p)
                         {
                             p->Enable(TRUE);
                             p->SetText("&Renamed\tCtrl+R");
                         });
    // A radio mark shows on the action as an ordinary checked state.
    route.app.AddUpdate(kRadio,
                        [](CCmdUI* p)
                        {
                            p->Enable(TRUE);
                            p->SetRadio(TRUE);
                        });
    route.app.AddCommand(kHandledOnly, "handled", log);
    route.main.AddUpdate(kInSubmenu, [](CCmdUI* p) { p->Enable(TRUE); });

    QMenu menu;
    for (UINT nID : {kDisabled, kChecked, kCheckedUnhandled, kUnchecked, kRenamed, kRadio,
                     kHandledOnly, kUnhandled})
        menu.addAction(route.commands.AddCommand(nID, "Item"));
    // Actions start out enabled, so this one is disabled first; otherwise the test would pass
    // without any refresh. The submenu's action below is disabled for the same reason.
    route.commands.GetAction(kChecked)->setEnabled(false);
    QMenu* sub = menu.addMenu("Sub");
    sub->addAction(route.commands.AddCommand(kInSubmenu, "Sub item"));
    route.commands.GetAction(kInSubmenu)->setEnabled(false);
    route.commands.WatchMenu(&menu);

    // Nothing changes before the menu opens.
    EXPECT_TRUE(route.commands.GetAction(kUnhandled)->isEnabled());

    // popup emits aboutToShow before it shows the menu, so the refresh is done by the time it
    // returns and the menu can be hidden at once.
    menu.popup(QPoint(0, 0));
    menu.hide();

    struct Expect
    {
        UINT nID;
        bool enabled, checked;
        const char* text;
    };
    // Without a call to Enable, the enabled column follows the command handlers: kChecked and
    // kHandledOnly have one, kCheckedUnhandled and kUnhandled have none.
    const Expect expected[] = {
        {kDisabled, false, false, "Item"},           {kChecked, true, true, "Item"},
        {kCheckedUnhandled, false, true, "Item"},    {kUnchecked, true, false, "Item"},
        {kRenamed, true, false, "&Renamed\tCtrl+R"}, {kRadio, true, true, "Item"},
        {kHandledOnly, true, false, "Item"},         {kUnhandled, false, false, "Item"}};
    for (const Expect& e : expected)
    {
        QAction* action = route.commands.GetAction(e.nID);
        SCOPED_TRACE(e.nID);
        EXPECT_EQ(action->isEnabled(), e.enabled);
        EXPECT_EQ(action->isChecked(), e.checked);
        EXPECT_EQ(action->text(), e.text);
    }
    // The submenu is refreshed when it opens, not with its parent.
    EXPECT_FALSE(route.commands.GetAction(kInSubmenu)->isEnabled());
    sub->popup(QPoint(0, 0));
    sub->hide();
    EXPECT_TRUE(route.commands.GetAction(kInSubmenu)->isEnabled());
}

TEST(CommandUpdates, IdleRefreshesToolbarAndShortcutActionsButKeepsToolbarText)
{
    Route route;
    Log log;
    bool enabled = false;
    // All three IDs share one update behaviour, so any difference in the results comes from where
    // the action is used: toolbar, shortcut or neither.
    for (UINT nID : {201u, 202u, 203u})
        route.view->AddUpdate(nID,
                              [&enabled](CCmdUI* p)
                              {
                                  p->Enable(enabled);
                                  p->SetText("Changed");
                              });
    QToolBar bar;
    bar.addAction(route.commands.AddCommand(201, "Tool"));
    route.commands.WatchToolBar(&bar);
    // A shortcut can be pressed without opening a menu, so its action has to be kept current
    // during idle time.
    route.commands.AddCommand(202, "Keyed", QKeySequence("Ctrl+K"));
    route.commands.AddCommand(203, "Menu only");

    route.app.OnIdle(0);
    EXPECT_FALSE(route.commands.GetAction(201)->isEnabled());
    EXPECT_FALSE(route.commands.GetAction(202)->isEnabled());
    EXPECT_TRUE(route.commands.GetAction(203)->isEnabled()) << "menu items wait for their menu";
    // The handler asked for "Changed", but a toolbar refresh takes over only the state, not the
    // text.
    EXPECT_EQ(route.commands.GetAction(201)->text(), "Tool");

    // The second idle pass shows that the refresh also enables again, not only disables.
    enabled = true;
    route.app.OnIdle(0);
    EXPECT_TRUE(route.commands.GetAction(201)->isEnabled());
    EXPECT_TRUE(route.commands.GetAction(202)->isEnabled());
}

TEST(CommandExceptions, ThrowingHandlerIsContainedAsCommandAndProgramGoesOn)
{
    Route route;
    Log log;
    route.child->AddCommand(301, "ok", log);
    route.view->AddThrowingCommand(302);
    QAction* throwing = route.commands.AddCommand(302, "Throws");
    QAction* fine = route.commands.AddCommand(301, "Fine");
    route.app.answer = TRUE;

    // Triggering the actions takes the path of a user's click, through a Qt signal, which an
    // exception must not escape. The second command then shows that the program still works.
    throwing->trigger();
    fine->trigger();

    ASSERT_EQ(route.app.exceptions.size(), 1u);
    // The failure is recorded as a WM_COMMAND message with the command ID as wParam, so the
    // application can tell which command failed.
    EXPECT_EQ(route.app.exceptions[0].message, WM_COMMAND);
    EXPECT_EQ(route.app.exceptions[0].wParam, 302u);
    EXPECT_EQ(route.app.exceptions[0].what, "handler failed");
    EXPECT_EQ(log, Log{"ok"});
}

} // namespace
