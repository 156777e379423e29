// Find Next and Find Previous through a long text a step at a time: the
// same round as FindNextInRound (from the selection to the end, or the
// start, then round to where the round began), cut into stretches of
// starting places that a caller searches in turns of its event loop, so
// the window keeps answering while a text of many megabytes is searched.
// A match that crosses the end of a step is found, as each step searches as
// far as a match beginning in it may reach.
//
// UI thread only. The text must not change between Begin and the end of
// the search; the caller keeps it so.
#pragma once

#include "common/RichEditHelpers.h"

#include <QString>

#include <vector>

class CRichEditCtrl;

// Texts up to this many characters are searched at once.
constexpr long kRichEditFindAtOnceChars = 1L << 20;

class CRichEditFindSteps
{
public:
    // Notes the round's start as FindNextInRound does and plans the
    // stretches the search goes through. round is the caller's, kept for
    // Step; the round as it was before is kept for RoundBefore.
    void Begin(const CRichEditCtrl* pEdit, RichEditFindRound& round, const QString& strFind,
               bool bCase, bool bWord, bool bNext);

    // Searches steps until a match, the end of the round or nSliceMs. True
    // when the search has ended: nFound is then the match (nFoundEnd its
    // end) or -1 when the round came round without one, and round is set
    // for the next search as FindNextInRound sets it (the match is not
    // selected).
    bool Step(const CRichEditCtrl* pEdit, RichEditFindRound& round, qint64 nSliceMs, long& nFound,
              long& nFoundEnd);

    // How far the search has gone, 0 to 100.
    int Percent() const;
    const QString& Text() const { return m_strFind; }
    const RichEditFindRound& RoundBefore() const { return m_roundBefore; }

private:
    struct Stretch
    {
        long nLow = 0; // starting places [nLow, nHigh)
        long nHigh = 0;
        bool bWraps = false; // the search comes round here
        long nEnd = -1; // where its matches end by; -1: as far as they reach
    };

    QString m_strFind;
    unsigned m_nFlags = 0;
    bool m_bNext = true;
    long m_nSize = 0;
    RichEditFindRound m_roundBefore;
    std::vector<Stretch> m_stretches;
    std::size_t m_nStretch = 0;
    long m_nTotal = 0;
    long m_nDone = 0;
};
