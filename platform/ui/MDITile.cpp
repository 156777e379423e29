#include "platform/ui/MDITile.h"

#include "platform/ui/MDIChildWnd.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include <algorithm>

QList<QRect> MDITileRects(QSize client, int nWindows, bool bHorizontal)
{
    QList<QRect> rects;
    if (nWindows <= 0 || client.isEmpty())
        return rects;
    // Laid out as stacks of windows: columns of rows when tiled
    // horizontally, rows of columns when tiled vertically; the transposed
    // case works on the transposed area.
    const QSize area = bHorizontal ? client : client.transposed();
    int nStacks = 1;
    if (nWindows > 3)
        while ((nStacks + 1) * (nStacks + 1) <= nWindows)
            ++nStacks;
    const int nBase = nWindows / nStacks;
    const int nLonger = nWindows % nStacks;
    int x = 0;
    for (int stack = 0; stack < nStacks; ++stack)
    {
        const int nextX = area.width() * (stack + 1) / nStacks;
        const int nInStack = nBase + (stack >= nStacks - nLonger ? 1 : 0);
        int y = 0;
        for (int i = 0; i < nInStack; ++i)
        {
            const int nextY = area.height() * (i + 1) / nInStack;
            const QRect rect(x, y, nextX - x, nextY - y);
            rects.append(bHorizontal ? rect
                                     : QRect(rect.y(), rect.x(), rect.height(), rect.width()));
            y = nextY;
        }
        x = nextX;
    }
    return rects;
}

void MDITile(QMdiArea* pMDIClient, bool bHorizontal)
{
    if (!pMDIClient)
        return;
    QList<QMdiSubWindow*> tiled;
    int nIconHeight = 0;
    const QList<QMdiSubWindow*> stacking = pMDIClient->subWindowList(QMdiArea::StackingOrder);
    // Top first, so the window on top gets the first place.
    for (auto it = stacking.rbegin(); it != stacking.rend(); ++it)
    {
        QMdiSubWindow* sub = *it;
        if (sub->isHidden())
            continue;
        if (sub->isMinimized())
            nIconHeight = std::max(nIconHeight, sub->height());
        else
            tiled.append(sub);
    }
    QSize client = pMDIClient->viewport()->size();
    client.setHeight(std::max(client.height() - nIconHeight, 0));
    const QList<QRect> rects = MDITileRects(client, static_cast<int>(tiled.size()), bHorizontal);
    for (qsizetype i = 0; i < rects.size(); ++i)
    {
        if (tiled[i]->isMaximized())
            MDIRestoreKeepingFocus(tiled[i]);
        tiled[i]->setGeometry(rects[i]);
        // Painted whole at its place: a window that lay under a maximised
        // one would otherwise keep parts it never painted there, showing
        // the area behind it until something repaints them.
        for (QWidget* part : tiled[i]->findChildren<QWidget*>())
            part->update();
    }
}

QRect MDIIconRect(QSize client, QSize icon, int nIndex)
{
    const int width = std::max(icon.width(), 1);
    const int nPerRow = std::max(client.width() / width, 1);
    const int nRow = std::max(nIndex, 0) / nPerRow;
    const int nColumn = std::max(nIndex, 0) % nPerRow;
    return QRect(QPoint(nColumn * width, client.height() - (nRow + 1) * icon.height()), icon);
}

void MDIIconArrange(QMdiArea* pMDIClient)
{
    if (!pMDIClient)
        return;
    int nIndex = 0;
    for (QMdiSubWindow* sub : pMDIClient->subWindowList(QMdiArea::CreationOrder))
    {
        if (sub->isHidden() || !sub->isMinimized())
            continue;
        sub->setGeometry(MDIIconRect(pMDIClient->viewport()->size(), sub->size(), nIndex++));
    }
}
