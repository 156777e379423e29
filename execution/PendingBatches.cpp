/*
 * Holds the waiting batches as spans over one shared text, so taking the next one reads the front
 * span and removes it.
 */
#include "execution/PendingBatches.h"

CPendingBatches& CPendingBatches::operator=(std::initializer_list<QString> batches)
{
    clear();
    qsizetype nSize = 0;
    for (const QString& batch : batches)
        nSize += batch.size();
    m_text.reserve(nSize);
    for (const QString& batch : batches)
    {
        // The span is recorded before the append: "ab" then "cde" gives {0, 2} and {2, 3}.
        m_cuts.spans.push_back({m_text.size(), batch.size()});
        m_text += batch;
    }
    return *this;
}

void CPendingBatches::Cut(const QString& text, const QString& separator,
                          const std::function<bool()>& isStopped)
{
    clear();
    m_cuts = CutQueryBatches(text, separator, isStopped);
    m_text = text;
    m_bCutFromText = true;
}

void CPendingBatches::clear()
{
    m_text.clear();
    m_cuts = QueryBatchCuts();
    m_bCutFromText = false;
}

QString CPendingBatches::TakeFront(qsizetype* pStart)
{
    // Read before the pop and the clear, which drop the span and the flag.
    if (pStart)
        *pStart = m_bCutFromText ? m_cuts.spans.front().start : -1;
    QString batch = m_cuts.BatchText(m_text, 0);
    m_cuts.spans.pop_front();
    if (m_cuts.spans.empty())
        clear();
    return batch;
}
