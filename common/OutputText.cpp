#include "common/OutputText.h"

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

COutputText& COutputText::operator=(const QString& text)
{
    m_text = text;
    NewHistory();
    return *this;
}

void COutputText::clear()
{
    m_text.clear();
    NewHistory();
}

void COutputText::TrimEnd()
{
    qsizetype end = m_text.size();
    while (end > 0 && m_text.at(end - 1).isSpace())
        --end;
    if (end == m_text.size())
        return;
    m_text.truncate(end);
    NewHistory();
}

COutputText& COutputText::operator+=(const QString& text)
{
    m_text += text;
    return *this;
}

COutputText& COutputText::operator+=(QStringView text)
{
    m_text += text;
    return *this;
}

COutputText& COutputText::operator+=(QChar ch)
{
    m_text += ch;
    return *this;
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
    mark = Mark{m_nHistory, nEnd};
    return bGrown;
}
