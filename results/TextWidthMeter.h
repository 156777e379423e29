// CTextWidthMeter: the widths of many texts in one font, as the font lays
// each text out in one run (QFontMetrics::horizontalAdvance), without
// laying out each. A text of Latin-1 letters, digits and signs is as wide
// as its characters side by side wherever no two neighbours are kerned or
// joined; the meter learns each character's width and each pair's
// behaviour once, adds the widths of such texts, and lays out only the
// texts with other characters or with a pair that does not add up
// (remembering a bounded number of them).
//
// One meter per thread; any thread may make one (fonts lay out texts on
// any thread). Nothing throws beyond memory exhaustion.
#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <vector>

class CTextWidthMeter
{
public:
    explicit CTextWidthMeter(const QFont& font);

    // The advance of text followed by suffix, in 64ths of a pixel.
    std::int64_t Advance64(QStringView text, QStringView suffix = {});

    // An advance in whole pixels as QFontMetrics::horizontalAdvance gives
    // it (rounded), and the pixels it takes up at most (rounded up).
    static int Rounded(std::int64_t advance64) { return int((advance64 + 32) >> 6); }
    static int Covered(std::int64_t advance64) { return int((advance64 + 63) >> 6); }

private:
    static constexpr char16_t kFirst = 0x20;
    static constexpr char16_t kLast = 0xFF;
    static constexpr std::size_t kCount = kLast - kFirst + 1;
    // Texts laid out one by one that are remembered at most.
    static constexpr qsizetype kMaxRemembered = 65536;

    static bool IsSimple(char16_t c)
    {
        // Controls and the soft hyphen lay out by rules of their own.
        return c >= kFirst && c <= kLast && (c < 0x7F || c > 0x9F) && c != 0xAD;
    }
    std::int64_t CharAdvance(char16_t c);
    bool PairAddsUp(char16_t a, char16_t b);
    std::int64_t LaidOut(const QString& text);

    QFontMetricsF m_metrics;
    // Per character from kFirst: its advance, -1 until measured.
    std::array<std::int64_t, kCount> m_advances;
    // Per pair: 0 not known yet, 1 adds up, 2 does not.
    std::vector<std::uint8_t> m_pairs;
    QHash<QString, std::int64_t> m_laidOut;
};
