// Answers the next popup menu that opens while the test waits in its exec():
// notes its title, place and items ("Text" or "Text (greyed)", separators
// "-"), triggers the item whose text is choose when one is named, and closes
// it. Make the catcher just before the action that opens the menu. Header
// only; UI thread.
#pragma once

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QTimer>

namespace testsupport
{

class PopupCatcher
{
public:
    explicit PopupCatcher(QString choose = QString())
        : m_choose(std::move(choose))
    {
        QTimer::singleShot(0, &m_context, [this] { Catch(); });
    }

    bool bShown = false;
    bool bChosen = false;
    QString title;
    QPoint pos;
    QStringList items;

private:
    void Catch()
    {
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!popup)
        {
            if (++m_nTries < 50)
                QTimer::singleShot(10, &m_context, [this] { Catch(); });
            return;
        }
        bShown = true;
        title = popup->title();
        pos = popup->pos();
        QAction* chosen = nullptr;
        for (QAction* action : popup->actions())
        {
            if (action->isSeparator())
            {
                items << QStringLiteral("-");
                continue;
            }
            items << (action->isEnabled() ? action->text()
                                          : action->text() + QStringLiteral(" (greyed)"));
            if (!m_choose.isEmpty() && action->text() == m_choose && action->isEnabled())
                chosen = action;
        }
        popup->close();
        if (chosen)
        {
            bChosen = true;
            chosen->trigger();
        }
    }

    QString m_choose;
    int m_nTries = 0;
    // Ends the timers with the catcher.
    QObject m_context;
};

} // namespace testsupport
