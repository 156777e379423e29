#include "results/ColumnFit.h"

#include <algorithm>

namespace
{
// Texts shorter than this keep one character of room from the grid lines.
constexpr qsizetype kShortText = 7;
// The room a caption keeps for the sort mark its header draws.
const QString kSortMarkRoom = QStringLiteral("xx");
// The cell of one more character, as the measuring counts it.
constexpr QLatin1Char kExtraCell('x');
} // namespace

QString ColumnFitText(long nRow, long nCol, const QString& text, long nRows, bool bExtraChar)
{
    if (nCol == 0)
    {
        const qsizetype nDigits =
            std::max<qsizetype>(QString::asprintf("%ld", std::max(nRows - 1, 0L)).size(), 3);
        QString measured(nDigits, QLatin1Char('X'));
        if (bExtraChar)
            measured += kExtraCell;
        return measured;
    }
    if (nRow == 0)
    {
        QString measured = text + kSortMarkRoom;
        if (text.size() < kShortText && bExtraChar)
            measured += kExtraCell;
        return measured;
    }
    if (text.size() < kShortText || bExtraChar)
        return text + kExtraCell;
    return text;
}
