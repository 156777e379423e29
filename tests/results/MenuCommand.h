// Choosing an item of the main window's menu bar as the user does: each
// menu on the way opens (its items take their states then) and the item is
// triggered when it is enabled. Header only; test main thread.
#pragma once

#include "app/MainFrame.h"
#include "tests/support/MenuText.h"

#include <QMenuBar>
#include <QStringList>

namespace resultstest
{

// The item at path (texts without '&' and keys) after its menus opened, or
// null when the menu bar has none.
inline QAction* OpenMenuItem(CMainFrame* frame, const QStringList& path)
{
    for (QAction* top : frame->menuBar()->actions())
    {
        QString title = top->text();
        title.remove(QLatin1Char('&'));
        if (!top->menu() || title != path.front())
            continue;
        QMenu* menu = top->menu();
        emit menu->aboutToShow();
        for (int i = 1; i < path.size() - 1 && menu; ++i)
        {
            QAction* sub = testsupport::FindItem(menu, path.mid(i, 1));
            menu = sub ? sub->menu() : nullptr;
            if (menu)
                emit menu->aboutToShow();
        }
        return menu ? testsupport::FindItem(menu, path.mid(path.size() - 1)) : nullptr;
    }
    return nullptr;
}

// Triggers the item at path; false when it is missing or greyed.
inline bool ChooseMenuItem(CMainFrame* frame, const QStringList& path)
{
    QAction* item = OpenMenuItem(frame, path);
    if (!item || !item->isEnabled())
        return false;
    item->trigger();
    return true;
}

} // namespace resultstest
