/*
 * Converts between positions of the control, where each cut in a long line takes one, and indexes
 * into the text read back, which holds no cuts. Both directions rest on the document's line index;
 * without cuts the numbers pass through, clamped to the text. At a cut one index has two
 * positions, the end of one piece and the start of the next, so a range takes its start from
 * PositionFromTextIndex and its end from EndPositionFromTextIndex. The last two functions cut long
 * lines as the document is edited.
 */
#include "platform/ui/RichEditCuts.h"

#include "platform/ui/RichEdit.h"
#include "platform/ui/TextLineIndex.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>

namespace
{
QTextDocument* DocumentOf(const CRichEditCtrl& edit)
{
    QAbstractScrollArea* widget = edit.GetWidget();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(widget))
        return plain->document();
    if (auto* rich = qobject_cast<QTextEdit*>(widget))
        return rich->document();
    return nullptr;
}

// The line index of the control's document when its long lines are cut,
// else null (positions are indexes then).
CTextLines* CutIndexOf(const CRichEditCtrl& edit)
{
    QAbstractScrollArea* widget = edit.GetWidget();
    if (!CutsLongLines(widget))
        return nullptr;
    QTextDocument* document = nullptr;
    if (auto* plain = qobject_cast<QPlainTextEdit*>(widget))
        document = plain->document();
    else if (auto* rich = qobject_cast<QTextEdit*>(widget))
        document = rich->document();
    CTextLines* index = LinesOf(widget, document);
    // An index without cuts counts as none, which spares callers the search.
    return index && index->CutCount() > 0 ? index : nullptr;
}

// The first position whose text index (position less the cuts before it,
// which never falls as the position grows) reaches nIndex; one past the
// end when none does.
long FirstPositionReaching(CTextLines* index, long nLength, long nIndex)
{
    long low = 0;
    // One past the end is the answer for no match; middle stays below it, so CutsBefore is asked
    // about positions up to nLength only.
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

int CutLineChars()
{
    return kDisplayPieceChars;
}

bool HasCutLines(const CRichEditCtrl& edit)
{
    return CutIndexOf(edit) != nullptr;
}

// With the first line cut after four characters, positions 4 and 5 both answer 4: 4 - 0 and 5 - 1.
long TextIndexFromPosition(const CRichEditCtrl& edit, long nPos)
{
    const long nLength = edit.GetTextLength();
    nPos = std::clamp(nPos, 0L, nLength);
    CTextLines* index = CutIndexOf(edit);
    return index ? nPos - index->CutsBefore(nPos) : nPos;
}

// Picks the later of two positions sharing an index, so a range starting there begins behind the
// cut. With a cut after four characters, index 4 looks for 5, finds position 6 and answers 5.
long PositionFromTextIndex(const CRichEditCtrl& edit, long nIndex)
{
    const long nLength = edit.GetTextLength();
    CTextLines* index = CutIndexOf(edit);
    if (!index)
        return std::clamp(nIndex, 0L, nLength);
    if (nIndex <= 0)
        return 0;
    // The last position of that index: the one after the next index's
    // first, less one.
    return std::min(FirstPositionReaching(index, nLength, nIndex + 1) - 1, nLength);
}

// Picks the earlier position, 4 for index 4 in the same line, so a range ending there leaves the
// cut out.
long EndPositionFromTextIndex(const CRichEditCtrl& edit, long nIndex)
{
    const long nLength = edit.GetTextLength();
    CTextLines* index = CutIndexOf(edit);
    if (!index)
        return std::clamp(nIndex, 0L, nLength);
    if (nIndex <= 0)
        return 0;
    return std::min(FirstPositionReaching(index, nLength, nIndex), nLength);
}

bool IsCutBefore(const CRichEditCtrl& edit, long nPos)
{
    QTextDocument* document = DocumentOf(edit);
    if (!document || !CutIndexOf(edit))
        return false;
    const QTextBlock block = document->findBlock(static_cast<int>(nPos));
    return block.isValid() && block.position() == nPos && block.blockNumber() > 0 &&
           ContinuesLine(block);
}

bool IsCutAfter(const CRichEditCtrl& edit, long nPos)
{
    QTextDocument* document = DocumentOf(edit);
    if (!document || !CutIndexOf(edit))
        return false;
    const QTextBlock block = document->findBlock(static_cast<int>(nPos));
    // A block's length counts its separator, so less one gives the paragraph's end.
    return block.isValid() && block.position() + block.length() - 1 == nPos &&
           block.next().isValid() && ContinuesLine(block.next());
}

bool CharacterRange(const CRichEditCtrl& edit, long nIndex, bool bBefore, long& nFrom, long& nTo)
{
    const long nSize = TextIndexFromPosition(edit, edit.GetTextLength());
    long nFirst = bBefore ? nIndex - 1 : nIndex;
    // No character on that side: nFrom and nTo stay untouched.
    if (nFirst < 0 || nFirst >= nSize)
        return false;
    long nLast = nFirst + 1;
    // A surrogate pair goes whole.
    auto at = [&](long n)
    {
        return edit.GetTextRange(PositionFromTextIndex(edit, n),
                                 EndPositionFromTextIndex(edit, n + 1));
    };
    const QString c = at(nFirst);
    // For a pair at indexes 4 and 5 and nIndex 6, nFirst goes from 5 to 4 while nLast stays 6.
    if (bBefore && nFirst > 0 && !c.isEmpty() && c.at(0).isLowSurrogate())
        --nFirst;
    else if (!bBefore && nLast < nSize && !c.isEmpty() && c.at(0).isHighSurrogate())
        ++nLast;
    nFrom = PositionFromTextIndex(edit, nFirst);
    nTo = EndPositionFromTextIndex(edit, nLast);
    return nFrom < nTo;
}

bool CutGrownLines(const CRichEditCtrl& edit, long nFrom, long nTo, int nLongerThan)
{
    QTextDocument* document = DocumentOf(edit);
    if (!document || !CutsLongLines(edit.GetWidget()) || KeepsPackedLines(edit.GetWidget()))
        return false;
    const int nFirst = document->findBlock(static_cast<int>(std::max(nFrom, 0L))).blockNumber();
    const int nLast = document->findBlock(static_cast<int>(std::max(nTo, 0L))).blockNumber();
    bool bLong = false;
    for (QTextBlock block = document->findBlockByNumber(nFirst);
         block.isValid() && block.blockNumber() <= nLast; block = block.next())
        bLong = bLong || block.length() - 1 > nLongerThan;
    // Leaves before an edit block is opened, so the undo history stays as it is when nothing is
    // too long.
    if (!bLong)
        return false;
    QTextCursor cursor(document);
    // Joins the cuts to the preceding edit, so one undo takes back both.
    cursor.joinPreviousEditBlock();
    const bool bCut = CutLongParagraphs(cursor, nFirst, nLast, nLongerThan);
    cursor.endEditBlock();
    return bCut;
}

void InsertKeepingCuts(const CRichEditCtrl& edit, QTextCursor& cursor, QStringView text)
{
    QAbstractScrollArea* widget = edit.GetWidget();
    // The packed mark wins when a widget carries both.
    if (CutsLongLines(widget) && !KeepsPackedLines(widget))
        InsertCutText(cursor, text);
    else
        cursor.insertText(text.toString());
}
