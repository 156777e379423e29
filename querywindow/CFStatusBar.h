// CCFStatusBar: the status bar of one query window. Its five panes show the
// run state (repeated as the pane's tooltip), the autocommit indicator, the
// execution time, the result-set description and the caret position. The
// indicator pane is drawn by the bar itself: green while the window's
// connection is in autocommit mode, dark red while it is not, and nothing
// while the window is disconnected; a click on it explains the
// connection's transaction mode in a message box.
//
// The bar is a member of its CChildFrame and its window belongs to the
// frame's widget tree. UI thread only; nothing here throws.
#pragma once

#include "platform/ui/OVStatusBar.h"

#include <QColor>
#include <QPointer>
#include <QRect>
#include <QString>

class CChildFrame;
class QPainter;
class QPoint;
class QWidget;

// Pane style: the bar draws the pane itself (DrawItem).
constexpr unsigned SBT_OWNERDRAW = 0x1000;

class CCFStatusBar : public COVStatusBar
{
public:
    CCFStatusBar() = default;
    ~CCFStatusBar() override;

    // Paints pane nIndex into rcItem: the autocommit indicator, when the
    // pane is the owner's indicator pane and the owner is connected.
    void DrawItem(QPainter& painter, const QRect& rcItem, int nIndex);
    // A click at point (in the indicator pane's coordinates).
    void OnLButtonDown(unsigned nFlags, const QPoint& point);

    // The colour the indicator shows now; invalid when it shows nothing.
    QColor GetAutoCommitColor() const;
    // Puts the drawing surface into every pane with SBT_OWNERDRAW and
    // redraws it; called after the panes are made and at idle.
    void AttachOwnerDrawPanes();
    // The drawing surface of pane nIndex, or null.
    QWidget* GetOwnerDrawSurface(int nIndex) const;

    void OnUpdateCmdUI(CCmdTarget* pTarget, bool bDisableIfNoHndler) override;

    CChildFrame* m_pOwner = nullptr;
    QString m_strTransactionInfo;
};
