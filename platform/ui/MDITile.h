// The MDI client area's own layouts beside the cascade (MDIChildWnd.h):
// tiling the windows one above another or side by side, and lining up the
// minimised windows' icons. Qt offers one tiling only, so the places are
// worked out here. UI thread only; nothing throws.
#pragma once

#include <QList>
#include <QRect>
#include <QSize>

class QMdiArea;

// Where nWindows tiled windows go in an area of size client, in order (the
// window on top first). bHorizontal stacks them one above another, else
// they stand side by side. Up to three windows share the area in one
// column (or row); more form a grid of floor(sqrt(n)) columns (or rows),
// the last n mod that many holding one window more. Together the places
// cover the area exactly once; empty for no window or an empty area.
QList<QRect> MDITileRects(QSize client, int nWindows, bool bHorizontal);

// Tiles the windows of the MDI client area that are shown and not
// minimised (MDITileRects), restoring a maximised one first; a row of the
// minimised windows' height stays free at the bottom while any is there.
void MDITile(QMdiArea* pMDIClient, bool bHorizontal);

// Where the nIndex-th minimised window (from 0) goes when the icons are
// arranged: rows of icons of size icon from the bottom left corner of an
// area of size client, left to right, each next row above the last.
QRect MDIIconRect(QSize client, QSize icon, int nIndex);

// Arranges the minimised windows of the MDI client area (MDIIconRect), in
// creation order.
void MDIIconArrange(QMdiArea* pMDIClient);
