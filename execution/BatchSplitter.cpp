#include "execution/BatchSplitter.h"

#include <QStringView>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
bool IsLineBreak(QChar c)
{
    return c == u'\r' || c == u'\n';
}

// The first line end of the text; CR, the editor's own, when it has none.
QString FirstLineEnd(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i)
    {
        if (text[i] == u'\n')
            return QStringLiteral("\n");
        if (text[i] == u'\r')
            return i + 1 < text.size() && text[i + 1] == u'\n' ? QStringLiteral("\r\n")
                                                               : QStringLiteral("\r");
    }
    return QStringLiteral("\r");
}

// How many lines pass between two questions whether to stop, so that a long
// text without separators can still be stopped.
constexpr qsizetype kLinesPerStopCheck = 4096;

char16_t FoldCase(char16_t c)
{
    if (c < 0x80)
        return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
    return QChar::toCaseFolded(c);
}

// For each ASCII character, the characters whose case folds to it: the
// letter's two cases, and the few outside ASCII that fold into ASCII (KELVIN
// SIGN to k). Taken from Qt's own tables once, so that the search below
// agrees with QString::contains.
using FoldingStarts = std::array<std::vector<char16_t>, 0x80>;

FoldingStarts MakeFoldingStarts()
{
    FoldingStarts starts;
    for (char32_t c = 0; c <= 0xFFFF; ++c)
    {
        const auto unit = static_cast<char16_t>(c);
        if (QChar::isSurrogate(c))
            continue;
        const char16_t folded = FoldCase(unit);
        if (folded < 0x80)
            starts[folded].push_back(unit);
    }
    return starts;
}

const FoldingStarts& FoldingStartsTable()
{
    static const FoldingStarts starts = MakeFoldingStarts();
    return starts;
}

// Whether a lane of a comparison's result is set.
template <typename Lanes> bool AnyLane(Lanes lanes)
{
#if defined(__SSE2__)
    return _mm_movemask_epi8(reinterpret_cast<__m128i>(lanes)) != 0;
#else
    std::uint64_t halves[2];
    std::memcpy(halves, &lanes, sizeof halves);
    return (halves[0] | halves[1]) != 0;
#endif
}

// Where the first of chars stands in text at or after from; -1 where none
// does. Sixteen characters at a time are compared with up to three chars
// (the most that fold to one ASCII letter) at once.
qsizetype IndexOfAny(QStringView text, qsizetype from, const std::vector<char16_t>& chars)
{
    const char16_t* const data = text.utf16();
    const qsizetype size = text.size();
    qsizetype i = from;
    if (!chars.empty() && chars.size() <= 3)
    {
        using Block = std::uint16_t __attribute__((vector_size(16)));
        constexpr qsizetype kBlock = sizeof(Block) / sizeof(char16_t);
        // Fewer than three chars: the first stands in for the missing.
        const std::uint16_t c0 = chars[0];
        const std::uint16_t c1 = chars.size() > 1 ? chars[1] : c0;
        const std::uint16_t c2 = chars.size() > 2 ? chars[2] : c0;
        for (; i + 2 * kBlock <= size; i += 2 * kBlock)
        {
            Block low;
            Block high;
            std::memcpy(&low, data + i, sizeof low);
            std::memcpy(&high, data + i + kBlock, sizeof high);
            const auto hits = (low == c0) | (low == c1) | (low == c2) | (high == c0) |
                              (high == c1) | (high == c2);
            if (AnyLane(hits))
                break;
        }
    }
    for (; i < size; ++i)
        if (std::find(chars.begin(), chars.end(), data[i]) != chars.end())
            return i;
    return -1;
}

// Whether word occurs in text, letters compared without regard to case as
// QString::contains does. Qt's own search folds the case of every character
// of the text as it goes. Where the word begins with a character that folds
// into ASCII, only the few characters that fold to it can start a match;
// they are looked for all at once, so a script without the word is passed
// over at a fraction of a comparison a character.
bool ContainsIgnoringCase(QStringView text, QStringView word)
{
    if (word.isEmpty() || word.front().isSurrogate())
        return text.contains(word, Qt::CaseInsensitive);
    const char16_t first = FoldCase(word.front().unicode());
    const qsizetype last = text.size() - word.size();
    if (last < 0)
        return false;
    auto matchesAt = [&](qsizetype i)
    { return text.mid(i, word.size()).compare(word, Qt::CaseInsensitive) == 0; };
    if (first >= 0x80)
    {
        const char16_t* data = text.utf16();
        for (qsizetype i = 0; i <= last; ++i)
            if (FoldCase(data[i]) == first && matchesAt(i))
                return true;
        return false;
    }
    const std::vector<char16_t>& starts = FoldingStartsTable()[first];
    const QStringView head = text.first(last + 1);
    for (qsizetype from = 0;;)
    {
        const qsizetype candidate = IndexOfAny(head, from, starts);
        if (candidate < 0)
            return false;
        if (matchesAt(candidate))
            return true;
        from = candidate + 1;
    }
}
} // namespace

QueryBatchCuts CutQueryBatches(const QString& text, const QString& separator,
                               const std::function<bool()>& isStopped)
{
    QueryBatchCuts cuts;
    if (separator.isEmpty() || !ContainsIgnoringCase(text, separator))
    {
        cuts.spans.push_back({0, text.size()});
        return cuts;
    }
    const QChar* data = text.constData();
    const qsizetype size = text.size();
    const qsizetype separatorSize = separator.size();
    qsizetype batchStart = 0;
    qsizetype lineStart = 0;
    qsizetype linesToCheck = kLinesPerStopCheck;
    for (;;)
    {
        qsizetype lineEnd = lineStart;
        while (lineEnd < size && !IsLineBreak(data[lineEnd]))
            ++lineEnd;
        qsizetype first = lineStart;
        qsizetype last = lineEnd;
        while (first < last && data[first].isSpace())
            ++first;
        while (last > first && data[last - 1].isSpace())
            --last;
        const bool bSeparatorLine =
            last - first == separatorSize &&
            QStringView(data + first, separatorSize).compare(separator, Qt::CaseInsensitive) == 0;
        if (bSeparatorLine || --linesToCheck == 0)
        {
            linesToCheck = kLinesPerStopCheck;
            if (isStopped && isStopped())
                return cuts;
        }
        if (bSeparatorLine)
        {
            cuts.spans.push_back({batchStart, first - batchStart});
            batchStart = first + separatorSize;
        }
        if (lineEnd == size)
            break;
        lineStart = lineEnd + 1;
    }
    cuts.spans.push_back({batchStart, size - batchStart});
    cuts.lastLineEnd = FirstLineEnd(text);
    return cuts;
}

QString QueryBatchCuts::BatchText(const QString& text, std::size_t index) const
{
    const QueryBatchSpan& span = spans[index];
    QString batch = text.mid(span.start, span.length);
    if (index + 1 == spans.size() && !lastLineEnd.isEmpty())
        batch += lastLineEnd;
    return batch;
}

QString TrimmedBatch(const QString& batch, qsizetype* pLead)
{
    qsizetype first = 0;
    qsizetype last = batch.size();
    while (first < last && batch.at(first).isSpace())
        ++first;
    while (last > first && batch.at(last - 1).isSpace())
        --last;
    if (pLead)
        *pLead = first;
    if (first == 0 && last == batch.size())
        return batch;
    return batch.mid(first, last - first);
}

qsizetype TrimBatchInPlace(QString& text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first).isSpace())
        ++first;
    while (last > first && text.at(last - 1).isSpace())
        --last;
    // Shortening a string of one holder moves its end, and removing its
    // beginning moves its start: neither moves the characters between.
    if (last < text.size())
        text.truncate(last);
    if (first > 0)
        text.remove(0, first);
    return first;
}

std::deque<QString> SplitQueryBatches(const QString& text, const QString& separator,
                                      const std::function<bool()>& isStopped)
{
    const QueryBatchCuts cuts = CutQueryBatches(text, separator, isStopped);
    std::deque<QString> batches;
    for (std::size_t i = 0; i < cuts.spans.size(); ++i)
        batches.push_back(cuts.BatchText(text, i));
    return batches;
}
