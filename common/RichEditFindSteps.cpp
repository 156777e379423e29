#include "common/RichEditFindSteps.h"

#include "platform/ui/RichEdit.h"
#include "platform/ui/RichEditCuts.h"

#include <QElapsedTimer>

#include <algorithm>

namespace
{
// Starting places a step looks at.
constexpr long kFindStep = 256L * 1024;
} // namespace

void CRichEditFindSteps::Begin(const CRichEditCtrl* pEdit, RichEditFindRound& round,
                               const QString& strFind, bool bCase, bool bWord, bool bNext)
{
    m_strFind = strFind;
    m_nFlags = (bCase ? FR_MATCHCASE : 0u) | (bWord ? FR_WHOLEWORD : 0u);
    m_bNext = bNext;
    m_nSize = static_cast<long>(strFind.size());
    m_roundBefore = round;
    m_stretches.clear();
    m_nStretch = 0;
    m_nTotal = 0;
    m_nDone = 0;
    // The stretches a search at once goes through: from the selection to
    // the end (or the start), then round from the other end to where the
    // round began; once the round has come round, nothing past its start.
    long nStart = 0;
    long nEnd = 0;
    pEdit->GetSel(nStart, nEnd);
    if (round.bFirstSearch)
    {
        round.lInitialSearchPos = bNext ? nStart : nEnd;
        round.bFirstSearch = false;
        round.bWrapped = false;
    }
    const long nLast = pEdit->GetTextLength() - m_nSize + 1; // starting places end here
    const long nInitial = round.lInitialSearchPos;
    if (bNext)
    {
        const long nFrom = nStart != nEnd ? nStart + 1 : nStart;
        m_stretches.push_back(
            {std::max(nFrom, 0L), round.bWrapped ? std::min(nLast, nInitial) : nLast, false});
        if (!round.bWrapped)
            m_stretches.push_back({0, std::min(nLast, nInitial), true});
    }
    else
    {
        // Matches that end after the round's start begin at most the
        // text's m_nSize - 1 characters before it, a cut between or not.
        const long nFrom = nStart != nEnd ? nEnd - 1 : nEnd;
        const long nAfterInitial =
            PositionFromTextIndex(*pEdit, TextIndexFromPosition(*pEdit, nInitial) - m_nSize + 1);
        m_stretches.push_back({round.bWrapped ? nAfterInitial : 0,
                               std::min(nLast, nFrom - m_nSize + 1), false, nFrom});
        if (!round.bWrapped)
            m_stretches.push_back({nAfterInitial, nLast, true});
    }
    for (const Stretch& stretch : m_stretches)
        m_nTotal += std::max(0L, stretch.nHigh - stretch.nLow);
}

bool CRichEditFindSteps::Step(const CRichEditCtrl* pEdit, RichEditFindRound& round,
                              qint64 nSliceMs, long& nFound, long& nFoundEnd)
{
    QElapsedTimer slice;
    slice.start();
    nFound = -1;
    nFoundEnd = -1;
    while (nFound < 0 && m_nStretch < m_stretches.size() && slice.elapsed() < nSliceMs)
    {
        Stretch& stretch = m_stretches[m_nStretch];
        if (stretch.nLow >= stretch.nHigh)
        {
            ++m_nStretch;
            continue;
        }
        if (stretch.bWraps)
            round.bWrapped = true;
        // The step's starting places, from the near end of the stretch.
        const long nLow = m_bNext ? stretch.nLow : std::max(stretch.nLow, stretch.nHigh - kFindStep);
        const long nHigh = m_bNext ? std::min(stretch.nHigh, stretch.nLow + kFindStep) : stretch.nHigh;
        // As far as a match beginning before nHigh reaches: its characters
        // counted in the text, as a cut between them takes a position too.
        long nReach =
            EndPositionFromTextIndex(*pEdit, TextIndexFromPosition(*pEdit, nHigh) - 1 + m_nSize);
        if (stretch.nEnd >= 0)
            nReach = std::min(nReach, stretch.nEnd);
        nFound = m_bNext ? pEdit->FindText(m_nFlags | FR_DOWN, nLow, nReach, m_strFind, &nFoundEnd)
                         : pEdit->FindText(m_nFlags, nReach, nLow, m_strFind, &nFoundEnd);
        m_nDone += nHigh - nLow;
        if (m_bNext)
            stretch.nLow = nHigh;
        else
            stretch.nHigh = nLow;
    }
    if (nFound >= 0)
        return true;
    if (m_nStretch < m_stretches.size())
        return false;
    // The next search starts a new round from wherever the caret is.
    round.bFirstSearch = true;
    return true;
}

int CRichEditFindSteps::Percent() const
{
    return static_cast<int>(100.0 * static_cast<double>(m_nDone) /
                            static_cast<double>(std::max(m_nTotal, 1L)));
}
