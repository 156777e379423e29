#include "common/OutputText.h"

#include "platform/ui/RichEdit.h"

#include <algorithm>
#include <atomic>

namespace
{
// Histories are numbered across the process, so a mark taken of one text
// never matches another.
std::atomic<std::uint64_t> g_nNextHistory{1};
} // namespace

COutputText::COutputText()
{
    NewHistory();
}

void COutputText::NewHistory()
{
    m_nHistory = g_nNextHistory.fetch_add(1, std::memory_order_relaxed);
}

long COutputText::SplitPair(qsizetype nAt) const
{
    return nAt > 0 && nAt < m_text.size() && m_text.at(nAt - 1) == QLatin1Char('\r') &&
                   m_text.at(nAt) == QLatin1Char('\n')
               ? 1
               : 0;
}

COutputText& COutputText::operator=(const QString& text)
{
    m_text = text;
    m_nPositions = CountRichEditPositions(m_text, &m_nLineEnds);
    NewHistory();
    return *this;
}

void COutputText::clear()
{
    m_text.clear();
    m_nPositions = 0;
    m_nLineEnds = 0;
    NewHistory();
}

void COutputText::TrimEnd()
{
    qsizetype end = m_text.size();
    while (end > 0 && m_text.at(end - 1).isSpace())
        --end;
    if (end == m_text.size())
        return;
    long nLineEnds = 0;
    m_nPositions -=
        CountRichEditPositions(QStringView(m_text).mid(end), &nLineEnds) - SplitPair(end);
    m_nLineEnds -= nLineEnds - SplitPair(end);
    m_text.truncate(end);
    NewHistory();
}

COutputText& COutputText::operator+=(const QString& text)
{
    return *this += QStringView(text);
}

COutputText& COutputText::operator+=(QStringView text)
{
    const qsizetype nJoin = m_text.size();
    m_text += text;
    long nLineEnds = 0;
    m_nPositions += CountRichEditPositions(text, &nLineEnds) - SplitPair(nJoin);
    m_nLineEnds += nLineEnds - SplitPair(nJoin);
    return *this;
}

COutputText& COutputText::operator+=(QChar ch)
{
    return *this += QStringView(&ch, 1);
}

bool COutputText::TakeSince(Mark& mark, QString& text, qsizetype nMost) const
{
    const bool bGrown = mark.nHistory == m_nHistory && mark.nSize <= m_text.size();
    const qsizetype nFrom = bGrown ? mark.nSize : 0;
    qsizetype nEnd = m_text.size();
    if (nMost >= 0 && nEnd - nFrom > nMost)
    {
        nEnd = nFrom + nMost;
        // Never half a pair; a pair that is all a take of one would hold
        // goes whole, so every take of one or more moves on.
        if (nEnd > nFrom && m_text.at(nEnd - 1).isHighSurrogate())
            nEnd += nEnd - 1 > nFrom ? -1 : 1;
    }
    // A copy of its own: a shared one would make the writer's next append
    // copy the whole text.
    text = QString(m_text.constData() + nFrom, nEnd - nFrom);
    long nLineEnds = 0;
    const long nSplit = nEnd > nFrom ? SplitPair(nFrom) : 0;
    const long nPositions = CountRichEditPositions(text, &nLineEnds) - nSplit;
    nLineEnds -= nSplit;
    mark = bGrown ? Mark{m_nHistory, nEnd, mark.nPositions + nPositions, mark.nLineEnds + nLineEnds}
                  : Mark{m_nHistory, nEnd, nPositions, nLineEnds};
    return bGrown;
}

bool COutputText::ShareSince(Mark& mark, QString& whole, qsizetype& nFrom, long& nPositions,
                             long& nLineEnds) const
{
    const bool bGrown = mark.nHistory == m_nHistory && mark.nSize <= m_text.size();
    nFrom = bGrown ? mark.nSize : 0;
    // Counted whole, the text's CR LF at nFrom is one; the rest alone
    // counts its LF too.
    nPositions = m_nPositions - (bGrown ? mark.nPositions - SplitPair(nFrom) : 0);
    nLineEnds = m_nLineEnds - (bGrown ? mark.nLineEnds - SplitPair(nFrom) : 0);
    whole = m_text;
    mark = Mark{m_nHistory, m_text.size(), m_nPositions, m_nLineEnds};
    return bGrown;
}

void COutputText::MoveBack(Mark& mark, qsizetype nBack) const
{
    nBack = std::clamp<qsizetype>(nBack, 0, mark.nSize);
    if (nBack == 0)
        return;
    if (mark.nHistory != m_nHistory || mark.nSize > m_text.size())
    {
        // Not this text's mark: the next take starts it again anyway.
        mark.nSize -= nBack;
        return;
    }
    const qsizetype nTo = mark.nSize - nBack;
    long nLineEnds = 0;
    mark.nPositions -=
        CountRichEditPositions(QStringView(m_text).mid(nTo, nBack), &nLineEnds) - SplitPair(nTo);
    mark.nLineEnds -= nLineEnds - SplitPair(nTo);
    mark.nSize = nTo;
}
