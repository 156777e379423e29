#include "platform/ui/RichEditCuts.h"

#include "platform/ui/RichEdit.h"
#include "platform/ui/TextLineIndex.h"

#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>

namespace
{
// The line index of the control's document when its long lines are cut,
// else null (positions are indexes then).
CTextLineIndex* CutIndexOf(const CRichEditCtrl& edit)
{
    QAbstractScrollArea* widget = edit.GetWidget();
    if (!KeepsPackedLines(widget))
        return nullptr;
    QTextDocument* document = nullptr;
    if (auto* plain = qobject_cast<QPlainTextEdit*>(widget))
        document = plain->document();
    else if (auto* rich = qobject_cast<QTextEdit*>(widget))
        document = rich->document();
    CTextLineIndex* index = CTextLineIndex::Of(document);
    return index && index->CutCount() > 0 ? index : nullptr;
}

// The first position whose text index (position less the cuts before it,
// which never falls as the position grows) reaches nIndex; one past the
// end when none does.
long FirstPositionReaching(CTextLineIndex* index, long nLength, long nIndex)
{
    long low = 0;
    long high = nLength + 1;
    while (low < high)
    {
        const long middle = low + (high - low) / 2;
        if (middle - index->CutsBefore(middle) >= nIndex)
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}
} // namespace

long TextIndexFromPosition(const CRichEditCtrl& edit, long nPos)
{
    const long nLength = edit.GetTextLength();
    nPos = std::clamp(nPos, 0L, nLength);
    CTextLineIndex* index = CutIndexOf(edit);
    return index ? nPos - index->CutsBefore(nPos) : nPos;
}

long PositionFromTextIndex(const CRichEditCtrl& edit, long nIndex)
{
    const long nLength = edit.GetTextLength();
    CTextLineIndex* index = CutIndexOf(edit);
    if (!index)
        return std::clamp(nIndex, 0L, nLength);
    if (nIndex <= 0)
        return 0;
    // The last position of that index: the one after the next index's
    // first, less one.
    return std::min(FirstPositionReaching(index, nLength, nIndex + 1) - 1, nLength);
}

long EndPositionFromTextIndex(const CRichEditCtrl& edit, long nIndex)
{
    const long nLength = edit.GetTextLength();
    CTextLineIndex* index = CutIndexOf(edit);
    if (!index)
        return std::clamp(nIndex, 0L, nLength);
    if (nIndex <= 0)
        return 0;
    return std::min(FirstPositionReaching(index, nLength, nIndex), nLength);
}
