#include "results/GridFacts.h"

#include <utility>

void CGridFacts::SetColumnKinds(GridColumnKinds kinds)
{
    std::lock_guard lock(m_mutex);
    m_columnKinds = std::move(kinds);
}

GridColumnKinds CGridFacts::ColumnKinds() const
{
    std::lock_guard lock(m_mutex);
    return m_columnKinds;
}

void CGridFacts::KeepLongText(const QString& key, const QString& text)
{
    std::lock_guard lock(m_mutex);
    QString& kept = m_longTexts[key];
    m_nLongTextCharacters += text.size() - kept.size();
    kept = text;
}

qsizetype CGridFacts::LongTextCharacters() const
{
    std::lock_guard lock(m_mutex);
    return m_nLongTextCharacters;
}

QString CGridFacts::LongText(const QString& key, const QString& fallback) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_longTexts.find(key);
    return found != m_longTexts.end() ? found->second : fallback;
}

std::map<QString, QString> CGridFacts::LongTexts() const
{
    std::lock_guard lock(m_mutex);
    return m_longTexts;
}

int CGridFacts::HasRows() const
{
    std::lock_guard lock(m_mutex);
    return m_nHasRows;
}

void CGridFacts::SetHasRows(int nHasRows)
{
    std::lock_guard lock(m_mutex);
    m_nHasRows = nHasRows;
}
