/*
 * Keeps one QAction per command id and carries traffic both ways: a trigger goes through Execute
 * to the routing target, and state comes back through UpdateAction, which fills a CCmdUI and lets
 * the target's handlers change the action. The id travels on the action as a dynamic property, so
 * a menu or toolbar entry can be traced to its command without a lookup. The routing target is
 * asked for anew on each trigger and each update, so it may change between them.
 */
#include "platform/ui/Commands.h"

#include "platform/ui/CmdTarget.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/Wnd.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QMenu>
#include <QStatusTipEvent>
#include <QWidget>

namespace
{
// An action without this property yields an invalid QVariant, which reads as 0; that is why 0
// cannot serve as a command id.
const char* const kCommandIdProperty = "ovCommandId";
const char* const kWatchedProperty = "ovCommandsWatched";
} // namespace

CCommandManager::CCommandManager(QObject* parent) : QObject(parent)
{
    if (CWinApp* app = AfxGetApp())
        app->AddIdleUpdate(this, [this] { UpdateIdleActions(); });
}

QAction* CCommandManager::AddCommand(UINT nID, const QString& text, const QKeySequence& shortcut,
                                     const QIcon& icon)
{
    QAction*& action = m_actions[nID];
    if (!action)
    {
        // The manager as parent both owns the action and marks it as its own, which UpdateAction
        // checks.
        action = new QAction(text, this);
        action->setProperty(kCommandIdProperty, nID);
        QObject::connect(action, &QAction::triggered, this, [this, nID] { Execute(nID); });
        ApplyPrompt(action, nID);
    }
    action->setText(text);
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    if (!icon.isNull())
        action->setIcon(icon);
    return action;
}

bool CCommandManager::event(QEvent* event)
{
    if (event->type() == QEvent::StatusTip && parent())
        return QCoreApplication::sendEvent(parent(), event);
    return QObject::event(event);
}

// A new lookup overwrites only the texts it supplies: an empty function, or an empty string from
// it, leaves earlier tips on the actions.
void CCommandManager::SetPromptLookup(PromptLookup lookup)
{
    m_prompts = std::move(lookup);
    for (const auto& [nID, action] : m_actions)
        ApplyPrompt(action, nID);
}

void CCommandManager::ApplyPrompt(QAction* action, UINT nID) const
{
    if (!m_prompts || !action)
        return;
    const auto [prompt, tip] = m_prompts(nID);
    if (!prompt.isEmpty())
        action->setStatusTip(prompt);
    if (!tip.isEmpty())
        action->setToolTip(tip);
}

QAction* CCommandManager::GetAction(UINT nID) const
{
    const auto it = m_actions.find(nID);
    return it != m_actions.end() ? it->second : nullptr;
}

UINT CCommandManager::GetCommandId(const QAction* action)
{
    return action ? action->property(kCommandIdProperty).toUInt() : 0;
}

void CCommandManager::SetCommandId(QAction* action, UINT nID)
{
    if (action)
        action->setProperty(kCommandIdProperty, nID);
}

void CCommandManager::ForwardPrompts(QMenu* popup, QWidget* owner)
{
    if (!popup || !owner)
        return;
    const auto show = [owner = QPointer<QWidget>(owner)](const QString& text)
    {
        if (!owner)
            return;
        // sendEvent delivers before it returns and takes no ownership, so the event can live on
        // the stack.
        QStatusTipEvent tip(text);
        QCoreApplication::sendEvent(owner, &tip);
    };
    QObject::connect(popup, &QMenu::hovered, owner,
                     [show](QAction* action) { show(action->statusTip()); });
    QObject::connect(popup, &QMenu::aboutToHide, owner, [show] { show(QString()); });
}

void CCommandManager::SetRoutingTarget(std::function<CCmdTarget*()> target)
{
    m_target = std::move(target);
}

CCmdTarget* CCommandManager::GetRoutingTarget() const
{
    // A function that is set has the last word: when it returns null there is no fallback to the
    // main window, and Execute answers FALSE.
    if (m_target)
        return m_target();
    CWinApp* app = AfxGetApp();
    if (app && app->m_pMainWnd)
        return app->m_pMainWnd;
    return app;
}

BOOL CCommandManager::Execute(UINT nID)
{
    CCmdTarget* target = GetRoutingTarget();
    if (!target)
        return FALSE;
    try
    {
        // The state is asked for again here because the last menu or idle refresh may be out of
        // date. The check sits inside the try since update handlers can throw too.
        if (!IsCommandEnabled(target, nID))
            return FALSE;
        return target->OnCmdMsg(nID, CN_COMMAND, nullptr, nullptr);
    }
    catch (...)
    {
        // Contained here rather than by the event loop: the exception would
        // otherwise unwind through the menu's and the action's own frames.
        MSG msg;
        if (auto* wnd = dynamic_cast<CWnd*>(target))
            msg.hwnd = wnd->GetSafeWidget();
        msg.message = WM_COMMAND;
        msg.wParam = nID;
        AfxProcessWndProcException(std::current_exception(), msg);
        return TRUE;
    }
}

void CCommandManager::WatchMenu(QMenu* menu)
{
    // The property turns a repeated call into a no-op, so UpdateMenu can call this at every
    // showing without stacking connections. Plain items pass null here, as their action has no
    // menu.
    if (!menu || menu->property(kWatchedProperty).toBool())
        return;
    menu->setProperty(kWatchedProperty, true);
    QObject::connect(menu, &QMenu::aboutToShow, this, [this, menu] { UpdateMenu(menu); });
    for (QAction* action : menu->actions())
        WatchMenu(action->menu());
}

void CCommandManager::WatchToolBar(QWidget* bar)
{
    if (bar && !m_toolBars.contains(bar))
        m_toolBars.append(bar);
}

void CCommandManager::UpdateMenu(QMenu* menu)
{
    const QList<QAction*> actions = menu->actions();
    for (int i = 0; i < actions.size(); ++i)
    {
        // Menus rebuilt by update handlers may have gained submenus.
        WatchMenu(actions[i]->menu());
        // Positions count every entry, separators included: the third of five entries gets index 2
        // and maximum 5.
        UpdateAction(actions[i], menu, nullptr, i, static_cast<int>(actions.size()));
    }
}

void CCommandManager::UpdateIdleActions()
{
    // Bars destroyed since the last pass read as null and are dropped before the loop dereferences
    // them.
    m_toolBars.removeAll(nullptr);
    for (const QPointer<QWidget>& bar : m_toolBars)
    {
        const QList<QAction*> actions = bar->actions();
        for (int i = 0; i < actions.size(); ++i)
            UpdateAction(actions[i], nullptr, bar, i, static_cast<int>(actions.size()));
    }
    // A disabled action's shortcut does nothing, so shortcut states must be
    // fresh whenever the user can press a key.
    for (const auto& [nID, action] : m_actions)
        if (!action->shortcut().isEmpty())
            UpdateAction(action, nullptr, nullptr, 0, 0);
}

void CCommandManager::UpdateAction(QAction* action, QMenu* menu, QWidget* other, int nIndex,
                                   int nIndexMax)
{
    const UINT nID = GetCommandId(action);
    CCmdTarget* target = GetRoutingTarget();
    // An action with another parent is left alone even if SetCommandId gave it an id.
    if (nID == 0 || !target || action->parent() != this)
        return;
    // The arguments tell a handler where the action is shown: a menu pass sets m_pMenu, a toolbar
    // pass m_pOther, and the shortcut pass neither, with index and maximum both 0.
    CCmdUI state;
    state.m_nID = nID;
    state.m_pAction = action;
    state.m_pMenu = menu;
    state.m_pSubMenu = action->menu();
    state.m_pOther = other;
    state.m_nIndex = static_cast<UINT>(nIndex);
    state.m_nIndexMax = static_cast<UINT>(nIndexMax);
    state.DoUpdate(target, TRUE);
}
