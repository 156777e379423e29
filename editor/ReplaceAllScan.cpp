/*
 * Collects the places of a Replace All by searching the control's text window by window and
 * recording edits, while the control itself stays unchanged. InDocument or InSelection sets the
 * range; the caller then repeats Step until it returns true and takes Edits. The cursor, the
 * running length change and the last character put out carry the state from one window to the
 * next. In the document, a second phase covers the text before the first match. Indexes are kept
 * between calls, so the control's text must not change before the scan is done.
 */
#include "editor/ReplaceAllScan.h"

#include "platform/ui/RichEditCuts.h"

#include <algorithm>

namespace
{
// The text from index nFrom to nTo, as it is read back: a long line shown
// cut is whole there.
QString TextOf(const CRichEditCtrl& edit, long nFrom, long nTo)
{
    return edit.GetTextRange(PositionFromTextIndex(edit, nFrom),
                             EndPositionFromTextIndex(edit, nTo));
}
} // namespace

CReplaceAllScan::CReplaceAllScan(const CRichEditCtrl& edit, const QString& strFind,
                                 const QString& strReplace, bool bCase, bool bWord, WordRule rule)
    : m_edit(edit), m_strFind(strFind), m_strReplace(strReplace),
      m_cs(bCase ? Qt::CaseSensitive : Qt::CaseInsensitive), m_bWord(bWord), m_rule(rule)
{
}

CReplaceAllScan CReplaceAllScan::InDocument(const CRichEditCtrl& edit, const QString& strFind,
                                            const QString& strReplace, bool bCase, bool bWord,
                                            long nFirst, long nFirstLength)
{
    CReplaceAllScan scan(edit, strFind, strReplace, bCase, bWord, WordRule::Document);
    const long length = TextIndexFromPosition(edit, edit.GetTextLength());
    scan.m_nFirst = nFirst;
    scan.m_edits.push_back({nFirst, nFirstLength});
    scan.m_nOrigin = 0;
    scan.m_nEnd = length;
    scan.m_nStartLimit = length;
    scan.m_nCursor = nFirst + nFirstLength;
    scan.m_nPhaseStart = scan.m_nCursor;
    // Matches are found at their old places, and m_nDelta shifts them into the edited text.
    // Replacing X by YY in aXbX with the first match at 1, it starts at 1, so the X at 3 is
    // recorded at 4.
    scan.m_nDelta = static_cast<long>(strReplace.size()) - nFirstLength;
    if (!strReplace.isEmpty())
        scan.m_lastOut = strReplace.back();
    else if (nFirst > 0)
    {
        const QString before = TextOf(edit, nFirst - 1, nFirst);
        if (!before.isEmpty())
            scan.m_lastOut = before.at(0);
    }
    scan.m_nTotal = std::max(length - scan.m_nCursor, 0L) + nFirst;
    // An empty search text would match without moving Step's loop on, so the scan is done at once.
    scan.m_phase = strFind.isEmpty() ? Phase::Done : Phase::AfterFirst;
    return scan;
}

CReplaceAllScan CReplaceAllScan::InSelection(const CRichEditCtrl& edit, const QString& strFind,
                                             const QString& strReplace, bool bCase, bool bWord,
                                             long nStart, long nEnd)
{
    CReplaceAllScan scan(edit, strFind, strReplace, bCase, bWord, WordRule::Selection);
    scan.m_nOrigin = nStart;
    scan.m_nEnd = nEnd;
    scan.m_nStartLimit = nEnd;
    // m_lastOut stays null, which the whole-word test takes for an edge, whatever stands before
    // the selection.
    scan.m_nCursor = nStart;
    scan.m_nPhaseStart = nStart;
    scan.m_nTotal = std::max(nEnd - nStart, 0L);
    scan.m_phase = strFind.isEmpty() ? Phase::Done : Phase::AfterFirst;
    return scan;
}

long CReplaceAllScan::Done() const
{
    if (m_phase == Phase::Done)
        return m_nTotal;
    // A last match that reaches into the first replacement takes the cursor past m_nFirst, hence
    // the limit.
    return std::min(m_nDoneBefore + (m_nCursor - m_nPhaseStart), m_nTotal);
}

bool CReplaceAllScan::IsWordChar(QChar c) const
{
    if (c.isNull())
        return false;
    if (c.isLetterOrNumber() || c == QLatin1Char('_'))
        return true;
    return m_rule == WordRule::Document && c.isMark();
}

QString CReplaceAllScan::Read(long nFrom, long nTo) const
{
    if (m_phase != Phase::BeforeFirst || nTo <= m_nFirst)
        return TextOf(m_edit, nFrom, nTo);
    // Past the first match, the text as the first phase left it.
    QString text = nFrom < m_nFirst ? TextOf(m_edit, nFrom, m_nFirst) : QString();
    const long from = std::max(nFrom, m_nFirst) - m_nFirst;
    text += QStringView(m_strAfterFirst).mid(from, nTo - m_nFirst - from);
    return text;
}

void CReplaceAllScan::StartBeforeFirst()
{
    // The second phase may read the first characters after the place where
    // the first replacement went (a match that begins before it may reach
    // into it), and one more for the whole-word rule: those characters as
    // the first phase's replacements left them.
    const long nNeed = static_cast<long>(m_strFind.size()) + 1;
    const long nReplace = static_cast<long>(m_strReplace.size());
    QString after;
    long y = m_nFirst; // in the text after the first phase
    long delta = 0;    // that text's position minus the original one, before y
    // The first phase records its edits from left to right, so each nStart still holds once the
    // phase is over, and what lies between two edits is unchanged text, read at y - delta.
    // Removing X from abXcXd with the first match at 2 gives edits at 2 and 3: c is read at 3, d
    // at 5, and the result is cd.
    for (const Edit& edit : m_edits)
    {
        if (after.size() >= nNeed)
            break;
        if (edit.nStart > y)
        {
            const long to = std::min(edit.nStart, y + nNeed - static_cast<long>(after.size()));
            after += TextOf(m_edit, y - delta, to - delta);
            if (after.size() >= nNeed)
                break;
        }
        after += m_strReplace;
        delta += nReplace - edit.nLength;
        y = edit.nStart + nReplace;
    }
    if (after.size() < nNeed)
        after += TextOf(m_edit, y - delta, y - delta + nNeed - static_cast<long>(after.size()));
    after.truncate(nNeed);
    m_strAfterFirst = after;

    m_nDoneBefore += m_nCursor - m_nPhaseStart;
    m_phase = Phase::BeforeFirst;
    m_nCursor = 0;
    m_nPhaseStart = 0;
    m_lastOut = QChar();
    m_nEnd = m_nFirst + static_cast<long>(m_strAfterFirst.size());
    m_nStartLimit = m_nFirst;
    m_nDelta = 0;
}

bool CReplaceAllScan::Step(long nChars)
{
    if (m_phase == Phase::Done)
        return true;
    const long size = static_cast<long>(m_strFind.size());
    const long nReplace = static_cast<long>(m_strReplace.size());
    // With a search text of 2 characters and an end of 10 this is 9, so the last match may begin
    // at 8.
    const long lastStart = std::min(m_nStartLimit, m_nEnd - size + 1); // exclusive
    if (m_nCursor >= lastStart)
    {
        if (m_phase == Phase::AfterFirst && m_rule == WordRule::Document && m_nFirst > 0)
            StartBeforeFirst();
        else
            m_phase = Phase::Done;
        return IsDone();
    }
    // At least one character is taken, so that each call moves on even for nChars of 0 or less.
    const long windowLimit = std::min(m_nCursor + std::max(nChars, 1L), lastStart);
    const long base = m_nCursor;
    // The extra size characters let a match begin at the window's last place and still show the
    // character after it.
    const QString window = Read(base, std::min(windowLimit + size, m_nEnd));
    qsizetype consumed = 0; // window[0, consumed) has been gone through
    for (qsizetype at = window.indexOf(m_strFind, 0, m_cs); at >= 0 && base + at < windowLimit;)
    {
        if (m_bWord)
        {
            const QChar before = at == consumed ? m_lastOut : window.at(at - 1);
            const QChar after = at + size < window.size() ? window.at(at + size) : QChar();
            if (IsWordChar(before) || IsWordChar(after))
            {
                // A match refused by the whole-word rule is not consumed, so one that overlaps it
                // can still be found.
                at = window.indexOf(m_strFind, at + 1, m_cs);
                continue;
            }
        }
        m_edits.push_back({base + static_cast<long>(at) + m_nDelta, size});
        m_nDelta += nReplace - size;
        // With an empty replacement the character before the match becomes the neighbour of what
        // follows; if nothing lies between two matches, the earlier m_lastOut still holds.
        if (at > consumed)
            m_lastOut = window.at(at - 1);
        if (nReplace > 0)
            m_lastOut = m_strReplace.back();
        consumed = at + size;
        at = window.indexOf(m_strFind, consumed, m_cs);
    }
    // A match may end beyond the window's limit; going on from its end keeps its characters from
    // being matched twice.
    const long next = std::max(base + static_cast<long>(consumed), windowLimit);
    if (next > base + consumed)
        m_lastOut = window.at(next - base - 1);
    m_nCursor = next;
    return false;
}
