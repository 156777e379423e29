/*
 * Measures a text by adding cached character advances, falling back to a layout of the whole
 * string. Advance64 walks text and suffix as one run, so the pair across their join is checked
 * too, and the first character or pair that doesn't qualify sends both to LaidOut. The caches fill
 * while measuring, so asking for a width changes the meter.
 */
#include "results/TextWidthMeter.h"

#include <cmath>

CTextWidthMeter::CTextWidthMeter(const QFont& font) : m_metrics(font), m_pairs(kCount * kCount, 0)
{
    m_advances.fill(-1);
}

std::int64_t CTextWidthMeter::LaidOut(const QString& text)
{
    if (const auto found = m_laidOut.constFind(text); found != m_laidOut.cend())
        return found.value();
    const auto advance = std::int64_t(std::llround(m_metrics.horizontalAdvance(text) * 64));
    // A full memory is emptied at once rather than trimmed, which keeps no record of use.
    if (m_laidOut.size() >= kMaxRemembered)
        m_laidOut.clear();
    m_laidOut.insert(text, advance);
    return advance;
}

std::int64_t CTextWidthMeter::CharAdvance(char16_t c)
{
    std::int64_t& advance = m_advances[c - kFirst];
    if (advance < 0)
        advance = std::llround(m_metrics.horizontalAdvance(QString(QChar(c))) * 64);
    return advance;
}

bool CTextWidthMeter::PairAddsUp(char16_t a, char16_t b)
{
    // Both characters must have passed IsSimple, or the index leaves the table. 'A' then 'V' gives
    // 33 * 224 + 54 = 7446.
    std::uint8_t& known = m_pairs[std::size_t(a - kFirst) * kCount + std::size_t(b - kFirst)];
    if (known == 0)
    {
        const QChar pair[] = {QChar(a), QChar(b)};
        const auto advance = std::llround(m_metrics.horizontalAdvance(QString(pair, 2)) * 64);
        known = advance == CharAdvance(a) + CharAdvance(b) ? 1 : 2;
    }
    return known == 1;
}

std::int64_t CTextWidthMeter::Advance64(QStringView text, QStringView suffix)
{
    std::int64_t total = 0;
    char16_t previous = 0;
    bool bSimple = true;
    for (const QStringView part : {text, suffix})
    {
        for (const QChar ch : part)
        {
            const char16_t c = ch.unicode();
            if (!IsSimple(c) || (previous != 0 && !PairAddsUp(previous, c)))
            {
                bSimple = false;
                break;
            }
            total += CharAdvance(c);
            previous = c;
        }
        if (!bSimple)
            break;
    }
    if (bSimple)
        return total;
    return LaidOut(suffix.isEmpty() ? text.toString() : text.toString() + suffix.toString());
}
