// The commands of the program's menus and toolbars: one QAction per command
// id, shared by every menu and toolbar that shows the command. Triggering
// the action routes the command from the routing target (by default the
// application's main window, else the application object); see FrameWnd.h
// for the route. Before a command runs its update handlers are asked, so a
// command they disable does not run. An exception from a command handler
// goes to ProcessWndProcException as WM_COMMAND and the program goes on.
//
// States: a watched menu refreshes the enabled, checked and text state of
// its command actions through the update handlers just before it shows;
// watched toolbars and actions with a shortcut are refreshed when the
// program goes idle. A command that no target in the route handles is
// disabled.
//
// The manager owns its actions. UI thread only.
#pragma once

#include "platform/ui/WinTypes.h"

#include <QIcon>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <utility>

class CCmdTarget;
class QAction;
class QMenu;
class QWidget;

class CCommandManager : public QObject
{
public:
    explicit CCommandManager(QObject* parent = nullptr);

    // The action of command nID, made on first call; later calls update its
    // text, and its shortcut and icon when given.
    QAction* AddCommand(UINT nID, const QString& text, const QKeySequence& shortcut = {},
                        const QIcon& icon = {});
    // The action of nID, or null when there is none.
    QAction* GetAction(UINT nID) const;
    // The texts of a command besides its menu text: the prompt the status
    // bar shows while the command is highlighted (the action's status tip)
    // and the tip of its toolbar button; an empty text leaves the action's
    // own. Applied to every action, made already or later.
    using PromptLookup = std::function<std::pair<QString, QString>(UINT nID)>;
    void SetPromptLookup(PromptLookup lookup);
    // The command id of an action of any manager; 0 for other actions.
    static UINT GetCommandId(const QAction* action);
    // Marks an action that a window made and runs itself (a popup whose
    // items it enables by its own rules) with the command id it stands for,
    // so GetCommandId reads it; the manager neither updates nor runs it.
    static void SetCommandId(QAction* action, UINT nID);
    // A popup menu a window opens itself is a window of its own, which a
    // prompt does not leave: the highlighted item's prompt (its status tip)
    // goes to owner and on up to the main window's status bar, and goes
    // when the popup closes.
    static void ForwardPrompts(QMenu* popup, QWidget* owner);

    // Where routing starts; an empty function restores the default.
    void SetRoutingTarget(std::function<CCmdTarget*()> target);
    CCmdTarget* GetRoutingTarget() const;

    // Routes command nID when its update handlers leave it enabled; TRUE
    // when some target handled it (or the handler threw and the exception
    // was handed on).
    BOOL Execute(UINT nID);

    // Refreshes the menu's command actions each time it is about to show;
    // its submenus are watched as they appear.
    void WatchMenu(QMenu* menu);
    // Refreshes the bar's command actions when the program goes idle.
    void WatchToolBar(QWidget* bar);

    // Refreshes now: the command actions of one menu, or everything that is
    // refreshed at idle.
    void UpdateMenu(QMenu* menu);
    void UpdateIdleActions();

protected:
    // A command highlighted in a menu that no widget opened (a context
    // menu) tells the manager its prompt; the manager hands it to the window
    // it belongs to, as a menu of that window would.
    bool event(QEvent* event) override;

private:
    void UpdateAction(QAction* action, QMenu* menu, QWidget* other, int nIndex, int nIndexMax);
    void ApplyPrompt(QAction* action, UINT nID) const;

    std::map<UINT, QAction*> m_actions;
    QList<QPointer<QWidget>> m_toolBars;
    std::function<CCmdTarget*()> m_target;
    PromptLookup m_prompts;
};
