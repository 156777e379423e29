#include "common/RichEditHelpers.h"

#include "platform/ui/RichEdit.h"
#include "platform/ui/RichEditCuts.h"

#include <QAbstractScrollArea>
#include <QFontMetricsF>

#include <algorithm>
#include <climits>

namespace
{
bool IsOpeningBrace(QChar c)
{
    return c == QLatin1Char('(') || c == QLatin1Char('[') || c == QLatin1Char('{') ||
           c == QLatin1Char('<');
}

bool IsClosingBrace(QChar c)
{
    return c == QLatin1Char(')') || c == QLatin1Char(']') || c == QLatin1Char('}') ||
           c == QLatin1Char('>');
}

bool IsBrace(QChar c)
{
    return IsOpeningBrace(c) || IsClosingBrace(c);
}

QChar PartnerOf(QChar brace)
{
    switch (brace.unicode())
    {
    case '(':
        return QLatin1Char(')');
    case ')':
        return QLatin1Char('(');
    case '[':
        return QLatin1Char(']');
    case ']':
        return QLatin1Char('[');
    case '{':
        return QLatin1Char('}');
    case '}':
        return QLatin1Char('{');
    case '<':
        return QLatin1Char('>');
    default:
        return QLatin1Char('<');
    }
}

bool IsBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') ||
           c == QLatin1Char('\n');
}

bool IsAsciiPunctuation(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x21 && u <= 0x2F) || (u >= 0x3A && u <= 0x40) || (u >= 0x5B && u <= 0x60) ||
           (u >= 0x7B && u <= 0x7E);
}

bool IsWordChar(QChar c)
{
    return c == QLatin1Char('_') || !(IsBlank(c) || IsAsciiPunctuation(c));
}
} // namespace

QString GetRichEditSelText(const CRichEditCtrl* pEdit)
{
    if (!pEdit)
        return QString();
    QString text = pEdit->GetSelText();
    const qsizetype nul = text.indexOf(QChar(0));
    if (nul >= 0)
        text.truncate(nul);
    return text;
}

long GetRichEditSelLength(const CRichEditCtrl* pEdit)
{
    if (!pEdit)
        return 0;
    long start = 0;
    long end = 0;
    pEdit->GetSel(start, end);
    return end - start;
}

bool IsBraceAtCaret(const CRichEditCtrl* pEdit)
{
    if (!pEdit)
        return false;
    long start = 0;
    long end = 0;
    pEdit->GetSel(start, end);
    if (end - start > 0)
        return false;
    // The characters of the text on either side of the caret, a cut of a
    // long line between them or not.
    auto charAt = [pEdit](long nIndex)
    {
        return nIndex < 0 ? QString()
                          : pEdit->GetTextRange(PositionFromTextIndex(*pEdit, nIndex),
                                                EndPositionFromTextIndex(*pEdit, nIndex + 1));
    };
    const long nCaret = TextIndexFromPosition(*pEdit, start);
    const QString after = charAt(nCaret);
    if (after.size() == 1 && IsBrace(after.at(0)))
        return true;
    const QString before = charAt(nCaret - 1);
    return before.size() == 1 && IsBrace(before.at(0));
}

void GoToMatchingBrace(CRichEditCtrl* pEdit)
{
    try
    {
        if (!pEdit)
            return;
        // The search runs through the text read back; the caret goes from
        // and to positions of the control (they differ past a cut).
        const QString text = pEdit->GetWindowText();
        const long length = text.size();
        if (length == 0)
            return;
        long start = 0;
        long nCaret = 0;
        pEdit->GetSel(start, nCaret);
        long p = TextIndexFromPosition(*pEdit, nCaret);
        if (p >= length)
            p = length - 1;
        // Where a forward search counts from, fixed before p may step back.
        const long offset = p + 1;
        if (!IsBrace(text.at(p)) && p > 0)
            --p;
        const QChar brace = text.at(p);
        if (!IsBrace(brace))
            return;
        const QChar partner = PartnerOf(brace);
        int depth = 0;
        if (IsOpeningBrace(brace))
        {
            for (long i = p + 1; i < length; ++i)
            {
                if (text.at(i) == brace)
                    ++depth;
                else if (text.at(i) == partner && --depth < 0)
                {
                    // Counted from the offset: after the match when p stepped back.
                    const long caret = (i - (p + 1)) + offset;
                    const long nAt = caret == i ? PositionFromTextIndex(*pEdit, caret)
                                                : EndPositionFromTextIndex(*pEdit, caret);
                    pEdit->SetSel(nAt, nAt);
                    return;
                }
            }
        }
        else
        {
            for (long i = p - 1; i >= 0; --i)
            {
                if (text.at(i) == brace)
                    ++depth;
                else if (text.at(i) == partner && --depth < 0)
                {
                    const long nAt = PositionFromTextIndex(*pEdit, i);
                    pEdit->SetSel(nAt, nAt);
                    return;
                }
            }
        }
    }
    catch (...)
    {
        // The caret stays where it was.
    }
}

bool SelectWordAtCaret(CRichEditCtrl* pEdit)
{
    if (!pEdit)
        return false;
    try
    {
        // A word never spans a line end, so only the caret's line is read,
        // not the whole text.
        const long length = pEdit->GetTextLength();
        long start = 0;
        long end = 0;
        pEdit->GetSel(start, end);
        if (start >= length)
        {
            pEdit->SetSel(length, length);
            return true;
        }
        const int line = static_cast<int>(pEdit->LineFromChar(start));
        const long lineStart = pEdit->LineIndex(line);
        const QString text = pEdit->GetLine(line);
        // Indexes into the line's text, which holds no cut of a long line.
        const long base = lineStart < 0 ? 0 : TextIndexFromPosition(*pEdit, lineStart);
        const long at = TextIndexFromPosition(*pEdit, start) - base;
        if (lineStart < 0 || at < 0 || at >= text.size() || text.at(at) == QLatin1Char('\r'))
        {
            // The caret stands at the line's end.
            pEdit->SetSel(start, start);
            return true;
        }
        auto select = [pEdit, base](long nFirst, long nLast)
        {
            pEdit->SetSel(PositionFromTextIndex(*pEdit, base + nFirst),
                          EndPositionFromTextIndex(*pEdit, base + nLast));
        };
        if (!IsWordChar(text.at(at)))
        {
            select(at, at + 1);
            return true;
        }
        long first = at;
        while (first > 0 && IsWordChar(text.at(first - 1)))
            --first;
        long last = at;
        while (last < text.size() && IsWordChar(text.at(last)))
            ++last;
        select(first, last);
        return true;
    }
    catch (...)
    {
        return false;
    }
}

void SelectRichEditLine(long nPos, CRichEditCtrl* pEdit, int nLine)
{
    if (!pEdit)
        return;
    const long line = pEdit->LineFromChar(nPos) + std::max(nLine, 1) - 1;
    const int start = line <= INT_MAX ? pEdit->LineIndex(static_cast<int>(line)) : -1;
    if (start < 0)
    {
        pEdit->SetSel(nPos, nPos);
        return;
    }
    // The line's length counts characters of the text, not the cuts of a
    // long line.
    pEdit->SetSel(start, EndPositionFromTextIndex(*pEdit, TextIndexFromPosition(*pEdit, start) +
                                                              pEdit->LineLength(start)));
}

QString GetRichEditLineText(const CRichEditCtrl* pEdit, long nPos)
{
    return pEdit ? pEdit->GetLine(static_cast<int>(pEdit->LineFromChar(nPos))) : QString();
}

void SetRichEditTabStops(CRichEditCtrl* pEdit, const QFont& font, int nTabSize)
{
    QAbstractScrollArea* widget = pEdit ? pEdit->GetWidget() : nullptr;
    if (!widget)
        return;
    // The step is the laid-out width of the spaces themselves, kept to the
    // fraction: text that fills the columns up to a stop then ends exactly
    // on it, and a tab there goes on to the next stop. A step from the
    // font's average width, or rounded to whole twips, lies a hair past the
    // end of such text, and the tab there advanced by next to nothing.
    const QFontMetricsF metrics(font, widget);
    pEdit->SetTabStopDistance(
        nTabSize > 0 ? metrics.horizontalAdvance(QString(nTabSize, QLatin1Char(' '))) : 0);
}

long FindRichEditText(long nStart, long nEnd, const QString& text, const CRichEditCtrl* pEdit,
                      bool bMatchCase, bool bWholeWord, bool bUp)
{
    if (!pEdit)
        return -1;
    unsigned flags = bUp ? 0 : FR_DOWN;
    if (bMatchCase)
        flags |= FR_MATCHCASE;
    if (bWholeWord)
        flags |= FR_WHOLEWORD;
    return pEdit->FindText(flags, nStart, nEnd, text);
}

bool FindNextInRound(CRichEditCtrl* pEdit, RichEditFindRound& round, const QString& strFind,
                     bool bCase, bool bWord, bool bNext)
{
    if (!pEdit)
        return false;
    long nStart = 0;
    long nEnd = 0;
    pEdit->GetSel(nStart, nEnd);
    if (round.bFirstSearch)
    {
        round.lInitialSearchPos = bNext ? nStart : nEnd;
        round.bFirstSearch = false;
        round.bWrapped = false;
    }
    const unsigned dwFlags = (bCase ? FR_MATCHCASE : 0u) | (bWord ? FR_WHOLEWORD : 0u);
    const long nLength = static_cast<long>(strFind.size());
    long nFoundEnd = -1;
    long nFound = -1;
    // Once the search has come round, a match counts only before the place
    // it began (down) or after it (up).
    auto beforeStart = [&](long nAt)
    {
        if (nAt < 0 || !round.bWrapped)
            return nAt;
        return bNext ? (nAt < round.lInitialSearchPos ? nAt : -1)
                     : (nFoundEnd > round.lInitialSearchPos ? nAt : -1);
    };
    // A cut of a long line (RichEditCuts.h) takes a position but holds no
    // character, so how far a match reaches from a place is counted in the
    // text's characters: the place a match beginning just before the start
    // of the round ends, and the place a match ending just after it begins.
    const long nInitialIndex = TextIndexFromPosition(*pEdit, round.lInitialSearchPos);
    if (bNext)
    {
        const long nFrom = nStart != nEnd ? nStart + 1 : nStart;
        nFound = beforeStart(pEdit->FindText(dwFlags | FR_DOWN, nFrom, -1, strFind, &nFoundEnd));
        if (nFound < 0 && !round.bWrapped)
        {
            // Round from the start, only as far as a match may begin.
            round.bWrapped = true;
            nFound = beforeStart(pEdit->FindText(
                dwFlags | FR_DOWN, 0, EndPositionFromTextIndex(*pEdit, nInitialIndex - 1 + nLength),
                strFind, &nFoundEnd));
        }
    }
    else
    {
        const long nFrom = nStart != nEnd ? nEnd - 1 : nEnd;
        nFound = beforeStart(pEdit->FindText(dwFlags, nFrom, -1, strFind, &nFoundEnd));
        if (nFound < 0 && !round.bWrapped)
        {
            // Round from the end, only as far back as a match may begin.
            round.bWrapped = true;
            nFound = beforeStart(pEdit->FindText(
                dwFlags, pEdit->GetTextLength(),
                PositionFromTextIndex(*pEdit, nInitialIndex - nLength + 1), strFind, &nFoundEnd));
        }
    }
    if (nFound < 0)
    {
        // The next search starts a new round from wherever the caret is.
        round.bFirstSearch = true;
        return false;
    }
    pEdit->SetSel(nFound, nFoundEnd);
    return true;
}

void PutRichEditText(bool bAppend, const QString& text, CRichEditCtrl* pEdit)
{
    if (!pEdit || !pEdit->IsWindow())
        return;
    // Long texts go in slices, so the window keeps answering; the caret
    // rules are the appender's: it follows the end while it stands there.
    if (bAppend)
    {
        pEdit->AppendTextInSlices(text, true);
        return;
    }
    long start = 0;
    long end = 0;
    pEdit->GetSel(start, end);
    const bool bAtEnd = start == end && end == pEdit->GetTextLength();
    const int horizontal = pEdit->GetScrollPos(SB_HORZ);
    const int vertical = pEdit->GetScrollPos(SB_VERT);
    pEdit->SetWindowText(QString());
    if (bAtEnd && start != 0)
    {
        pEdit->AppendTextInSlices(text, true);
        return;
    }
    // The caret stood at 0 of an empty text, or the user reads elsewhere:
    // keep the selection and the scrolled place.
    pEdit->KeepPlaceDuringSlices(start, end, bAtEnd ? 0 : horizontal, bAtEnd ? 0 : vertical);
    pEdit->AppendTextInSlices(text, false);
}
