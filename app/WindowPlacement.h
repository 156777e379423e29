// The placement of a top-level window as the settings keep it ("WindowPos":
// ten numbers), and the rectangle it restores the window to. Pure
// functions; any thread; nothing here throws.
#pragma once

#include "platform/ui/WinTypes.h"

#include <QRect>
#include <QString>

// Show commands of a window placement.
constexpr UINT SW_HIDE = 0;
constexpr UINT SW_SHOWNORMAL = 1;
constexpr UINT SW_SHOWMINIMIZED = 2;
constexpr UINT SW_SHOWMAXIMIZED = 3;
constexpr UINT SW_RESTORE = 9;
constexpr UINT WPF_RESTORETOMAXIMIZED = 0x0002;

// The placement of a top-level window, as stored in Settings "WindowPos".
struct WINDOWPLACEMENT
{
    UINT flags = 0;
    UINT showCmd = SW_SHOWNORMAL;
    int ptMinPosition[2] = {-1, -1};
    int ptMaxPosition[2] = {-1, -1};
    int rcNormalPosition[4] = {0, 0, 0, 0}; // left, top, right, bottom
};

// The ten numbers of a placement as "WindowPos" holds them.
QString FormatWindowPlacement(const WINDOWPLACEMENT& placement);
// FALSE unless the text holds exactly ten numbers.
BOOL ParseWindowPlacement(const QString& text, WINDOWPLACEMENT& placement);
// The rectangle a placement restores the window to (its right and bottom
// edges excluded): FALSE for one that is empty, lies wholly off the
// available screen area, or whose edges cannot be told apart in a QRect.
BOOL PlacementNormalRect(const WINDOWPLACEMENT& placement, const QRect& available, QRect& normal);
