// The state of one user-interface item of a command (a menu item, a toolbar
// button, a status-bar pane) as update handlers see it. The update machinery
// fills the public members, then DoUpdate offers the item to a command
// target's routing; the update handler found there calls Enable, SetCheck,
// SetRadio or SetText. An item whose command has neither an update handler
// that enables it nor a command handler anywhere in the routing is disabled.
//
// The base class drives a QAction (m_pAction); status-bar panes and other
// items derive from it and override the four setters. UI thread only.
#pragma once

#include "platform/ui/WinTypes.h"

#include <QString>

class CCmdTarget;
class QAction;
class QMenu;
class QWidget;

class CCmdUI
{
public:
    CCmdUI() = default;
    virtual ~CCmdUI() = default;

    UINT m_nID = 0;
    UINT m_nIndex = 0;    // the item's position in m_pMenu, or in its bar
    UINT m_nIndexMax = 0; // the number of items in m_pMenu, or in its bar

    QAction* m_pAction = nullptr; // the item's action, when it has one
    QMenu* m_pMenu = nullptr;     // the menu being shown, for a menu item
    QMenu* m_pSubMenu = nullptr;  // the item's own popup, when it opens one
    QWidget* m_pOther = nullptr;  // the toolbar or status bar, for other items

    BOOL m_bEnableChanged = FALSE;   // an update handler called Enable
    BOOL m_bContinueRouting = FALSE; // the update handler asked routing to go on

    virtual void Enable(BOOL bOn = TRUE);
    // 0 clears the check mark, 1 sets it; 2 (indeterminate) shows as set.
    virtual void SetCheck(int nCheck = 1);
    virtual void SetRadio(BOOL bOn = TRUE);
    // Menu items only: a toolbar button keeps its text.
    virtual void SetText(const QString& text);

    void ContinueRouting() { m_bContinueRouting = TRUE; }

    // Offers the item to pTarget's routing as an update; when no update
    // handler enabled or disabled it and bDisableIfNoHndler is set, the item
    // is enabled exactly when some target has a command handler for it.
    // Answers whether an update handler took the item.
    BOOL DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler);
};

// Asks pTarget's update handlers whether command nID is enabled now. A
// command without an update handler counts as enabled; this is the check a
// menu choice or accelerator passes before its command runs.
BOOL IsCommandEnabled(CCmdTarget* pTarget, UINT nID);
