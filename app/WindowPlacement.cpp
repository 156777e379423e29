#include "app/WindowPlacement.h"

#include <QStringList>

#include <limits>

QString FormatWindowPlacement(const WINDOWPLACEMENT& p)
{
    return QString::asprintf("%u,%u,%d,%d,%d,%d,%d,%d,%d,%d", p.flags, p.showCmd,
                             p.ptMinPosition[0], p.ptMinPosition[1], p.ptMaxPosition[0],
                             p.ptMaxPosition[1], p.rcNormalPosition[0], p.rcNormalPosition[1],
                             p.rcNormalPosition[2], p.rcNormalPosition[3]);
}

BOOL ParseWindowPlacement(const QString& text, WINDOWPLACEMENT& p)
{
    const QStringList parts = text.split(',');
    if (parts.size() != 10)
        return FALSE;
    long long numbers[10];
    for (int i = 0; i < 10; ++i)
    {
        bool ok = false;
        numbers[i] = parts[i].trimmed().toLongLong(&ok);
        if (!ok)
            return FALSE;
    }
    p.flags = static_cast<UINT>(numbers[0]);
    p.showCmd = static_cast<UINT>(numbers[1]);
    for (int i = 0; i < 2; ++i)
    {
        p.ptMinPosition[i] = static_cast<int>(numbers[2 + i]);
        p.ptMaxPosition[i] = static_cast<int>(numbers[4 + i]);
    }
    for (int i = 0; i < 4; ++i)
        p.rcNormalPosition[i] = static_cast<int>(numbers[6 + i]);
    return TRUE;
}

BOOL PlacementNormalRect(const WINDOWPLACEMENT& p, const QRect& available, QRect& normal)
{
    // The stored numbers are anything a settings file holds: the last
    // included pixel is worked out wide, and a size a QRect cannot hold
    // refused.
    const auto [left, top, right, bottom] = p.rcNormalPosition;
    constexpr long long kMaxSide = std::numeric_limits<int>::max();
    if (right <= left || bottom <= top || static_cast<long long>(right) - left > kMaxSide ||
        static_cast<long long>(bottom) - top > kMaxSide)
        return FALSE;
    normal = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
    // A placement on a screen that is gone would leave the window out of reach.
    return normal.intersects(available) ? TRUE : FALSE;
}
