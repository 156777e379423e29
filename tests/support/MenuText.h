// Menus written out as text, so a test compares a whole menu's structure in
// one line: a command item is its command id, a separator "-", an item
// without a command its text in quotes, and a submenu "[title: items]".
// Header only; UI thread.
#pragma once

#include "platform/ui/Commands.h"

#include <QAction>
#include <QMenu>
#include <QStringList>

namespace testsupport
{

inline QString MenuText(const QMenu* menu)
{
    QStringList items;
    for (const QAction* action : menu->actions())
    {
        if (action->isSeparator())
            items << QStringLiteral("-");
        else if (action->menu())
            items << QStringLiteral("[%1: %2]")
                         .arg(action->menu()->title(), MenuText(action->menu()));
        else if (const UINT nID = CCommandManager::GetCommandId(action))
            items << QString::number(nID);
        else
            items << QLatin1Char('"') + action->text() + QLatin1Char('"');
    }
    return items.join(QLatin1Char(' '));
}

// The submenu of menu titled title (with its '&'), or null.
inline QMenu* SubMenu(const QMenu* menu, const QString& title)
{
    for (const QAction* action : menu->actions())
        if (action->menu() && action->menu()->title() == title)
            return action->menu();
    return nullptr;
}

// The item of command nID in menu or its submenus, or null.
inline QAction* FindCommandItem(const QMenu* menu, UINT nID)
{
    for (QAction* action : menu->actions())
    {
        if (CCommandManager::GetCommandId(action) == nID)
            return action;
        if (action->menu())
            if (QAction* found = FindCommandItem(action->menu(), nID))
                return found;
    }
    return nullptr;
}

// The menu or submenu of menu that holds action, or null.
inline QMenu* MenuHolding(QMenu* menu, const QAction* action)
{
    if (menu->actions().contains(const_cast<QAction*>(action)))
        return menu;
    for (QAction* item : menu->actions())
        if (item->menu())
            if (QMenu* found = MenuHolding(item->menu(), action))
                return found;
    return nullptr;
}

// The item at path in menu, each step a text as the user reads it (without
// '&' and without its key), or null.
inline QAction* FindItem(const QMenu* menu, const QStringList& path)
{
    for (QAction* action : menu->actions())
    {
        QString text = action->text();
        text.remove(QLatin1Char('&'));
        text = text.section(QLatin1Char('\t'), 0, 0);
        if (text != path.front())
            continue;
        if (path.size() == 1)
            return action;
        return action->menu() ? FindItem(action->menu(), path.mid(1)) : nullptr;
    }
    return nullptr;
}

} // namespace testsupport
