// CReplaceAllScan: finds the replacements of one Replace All without
// changing the text and without holding it whole, a window of the text at a
// time, so that a long script is gone through in slices and the window
// stays live; the caller applies the replacements afterwards, or drops
// them when the user stops.
//
// The replacements are the ones a search-and-replace loop makes that
// replaces a match, searches on from the end of the replacement, and goes
// on until it comes round again:
// - In the document, the first replacement is the match at nFirst (the one
//   the search selected); the loop goes on to the end of the text, then
//   from its start, taking matches that begin before that first match
//   (which may reach into its replacement). A match's neighbours for the
//   whole-word rule are those of the text as it stands at that moment, so
//   a replacement just made counts as the character before the next match.
// - In a selection, the loop runs once from the selection's start to its
//   end, and the selection's edges count as the text's edges.
// Matching is QString's (exact, or case-folded); the whole-word rule wants no
// word character on either side of the match.
//
// Places (the first match, the selection, the replacements) are indexes of
// the text as it is read back, where a long line shown cut is whole; the
// caller converts them to positions of the control (RichEditCuts.h).
//
// UI thread only (it reads the editor's document); nothing here throws.
#pragma once

#include "platform/ui/RichEdit.h"

#include <QString>

#include <vector>

class CReplaceAllScan
{
public:
    enum class WordRule
    {
        Document,  // letters, digits, marks and '_', as the editor's search
        Selection, // letters, digits and '_'
    };

    // One replacement: nStart and nLength in the text as it stands when the
    // replacements before it in Edits() have been made.
    struct Edit
    {
        long nStart = 0;
        long nLength = 0;
    };

    // The document: the first match is nFirst..nFirst + nFirstLength.
    static CReplaceAllScan InDocument(const CRichEditCtrl& edit, const QString& strFind,
                                      const QString& strReplace, bool bCase, bool bWord,
                                      long nFirst, long nFirstLength);
    // The selection nStart..nEnd.
    static CReplaceAllScan InSelection(const CRichEditCtrl& edit, const QString& strFind,
                                       const QString& strReplace, bool bCase, bool bWord,
                                       long nStart, long nEnd);

    // Goes through up to nChars more characters; true once the scan is done.
    bool Step(long nChars);
    bool IsDone() const { return m_phase == Phase::Done; }
    // Characters gone through and to go through in all, for the progress.
    long Done() const;
    long Total() const { return m_nTotal; }
    // The replacements, in the order they are made; valid once done.
    const std::vector<Edit>& Edits() const { return m_edits; }
    const QString& Replacement() const { return m_strReplace; }

private:
    enum class Phase
    {
        AfterFirst,  // from the first replacement to the end
        BeforeFirst, // from the start to the first replacement
        Done,
    };

    CReplaceAllScan(const CRichEditCtrl& edit, const QString& strFind, const QString& strReplace,
                    bool bCase, bool bWord, WordRule rule);
    // Text of [nFrom, nTo) as the current phase searches it.
    QString Read(long nFrom, long nTo) const;
    bool IsWordChar(QChar c) const;
    // Enters the phase before the first replacement.
    void StartBeforeFirst();

    CRichEditCtrl m_edit;
    QString m_strFind;
    QString m_strReplace;
    Qt::CaseSensitivity m_cs = Qt::CaseSensitive;
    bool m_bWord = false;
    WordRule m_rule = WordRule::Document;
    Phase m_phase = Phase::Done;

    // Where the text searched begins in the control, where the current phase
    // stops, and where matches may begin up to (exclusive).
    long m_nOrigin = 0;
    long m_nEnd = 0;
    long m_nStartLimit = 0;
    // The position searched from, and the character before it in the text
    // as it stands then (a null QChar at the start).
    long m_nCursor = 0;
    QChar m_lastOut;
    // What the replacements found so far in this phase add to the length.
    long m_nDelta = 0;
    // The first match's start in the document, and the start of the text
    // after the first replacement once the first phase has been through it:
    // the characters from there on as the second phase sees them.
    long m_nFirst = -1;
    QString m_strAfterFirst;

    long m_nTotal = 0;
    long m_nDoneBefore = 0; // characters of the phases already finished
    long m_nPhaseStart = 0;
    std::vector<Edit> m_edits;
};
