// Real mouse events on a result grid's parts, as the user's button makes
// them: clicks, double clicks (press, release, double click, release) and
// right clicks with the menu request that follows them, and a catcher of
// the popup menu such a request opens. Header only; UI thread.
#pragma once

#include "tests/support/MenuText.h"
#include "tests/support/QueryWindowHost.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QTableView>
#include <QTimer>

#include <functional>
#include <initializer_list>

namespace resultstest
{

inline void SendMouse(QWidget* target, QEvent::Type type, QPoint pos, Qt::MouseButton button,
                      Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QMouseEvent event(type, QPointF(pos), QPointF(target->mapToGlobal(pos)), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : button, modifiers);
    QApplication::sendEvent(target, &event);
}

inline void LeftClick(QWidget* target, QPoint pos)
{
    SendMouse(target, QEvent::MouseButtonPress, pos, Qt::LeftButton);
    SendMouse(target, QEvent::MouseButtonRelease, pos, Qt::LeftButton);
}

inline void DoubleClick(QWidget* target, QPoint pos)
{
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                    QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease})
        SendMouse(target, type, pos, Qt::LeftButton);
    testsupport::SettleEvents();
}

// Runs look on the popup menu that opens next, then closes it; bShown tells
// whether one opened.
class PopupCatcher
{
public:
    explicit PopupCatcher(std::function<void(QMenu*)> look) : m_look(std::move(look))
    {
        QTimer::singleShot(0, &m_context, [this] { Catch(); });
    }
    bool bShown = false;
    QPoint pos;

private:
    void Catch()
    {
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!popup)
        {
            if (++m_nTries < 20)
                QTimer::singleShot(10, &m_context, [this] { Catch(); });
            return;
        }
        bShown = true;
        pos = popup->pos();
        if (m_look)
            m_look(popup);
        popup->close();
    }
    std::function<void(QMenu*)> m_look;
    int m_nTries = 0;
    QObject m_context; // ends the timers with the catcher
};

// A right click at pos of target (press, release, then the menu request),
// with look run on the menu that opens; false when none opened.
inline bool RightClick(QWidget* target, QPoint pos, const std::function<void(QMenu*)>& look)
{
    SendMouse(target, QEvent::MouseButtonPress, pos, Qt::RightButton);
    SendMouse(target, QEvent::MouseButtonRelease, pos, Qt::RightButton);
    PopupCatcher catcher(look);
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, target->mapToGlobal(pos));
    QApplication::sendEvent(target, &event);
    testsupport::SettleEvents();
    return catcher.bShown;
}

// Points of the grid view's parts, in the coordinates of the widget that
// receives them: a data cell (view row and column from 0) and its row
// number, the middle of a caption, the right border of a caption.
inline QPoint CellPoint(QTableView* view, int row, int col)
{
    return view->visualRect(view->model()->index(row, col)).center();
}
inline QPoint CaptionPoint(QTableView* view, int col)
{
    QHeaderView* header = view->horizontalHeader();
    return {header->sectionViewportPosition(col) + header->sectionSize(col) / 2,
            header->height() / 2};
}
inline QPoint CaptionBorderPoint(QTableView* view, int col)
{
    QHeaderView* header = view->horizontalHeader();
    return {header->sectionViewportPosition(col) + header->sectionSize(col) - 1,
            header->height() / 2};
}
inline QPoint RowNumberPoint(QTableView* view, int row)
{
    QHeaderView* header = view->verticalHeader();
    return {header->width() / 2,
            header->sectionViewportPosition(row) + header->sectionSize(row) / 2};
}

} // namespace resultstest
