#include "execution/BatchSplitter.h"

#include <QStringView>

#include <array>
#include <vector>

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

// Whether word occurs in text, letters compared without regard to case as
// QString::contains does. Qt's own search folds the case of every character
// of the text as it goes. Where the word begins with a character that folds
// into ASCII, only the few characters that fold to it can start a match;
// each is found with Qt's vectorised search for one character, so a script
// without the word is passed over at a fraction of a comparison a character.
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
    // The next place of each start character at or after `from`; -1 when
    // it occurs no more.
    std::vector<qsizetype> next(starts.size(), -2);
    qsizetype from = 0;
    for (;;)
    {
        qsizetype candidate = -1;
        for (std::size_t k = 0; k < starts.size(); ++k)
        {
            if (next[k] != -1 && next[k] < from)
                next[k] = head.indexOf(QChar(starts[k]), from);
            if (next[k] >= 0 && (candidate < 0 || next[k] < candidate))
                candidate = next[k];
        }
        if (candidate < 0)
            return false;
        if (matchesAt(candidate))
            return true;
        from = candidate + 1;
    }
}
} // namespace

std::deque<QString> SplitQueryBatches(const QString& text, const QString& separator,
                                      const std::function<bool()>& isStopped)
{
    std::deque<QString> batches;
    if (separator.isEmpty() || !ContainsIgnoringCase(text, separator))
    {
        batches.push_back(text);
        return batches;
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
                return batches;
        }
        if (bSeparatorLine)
        {
            batches.push_back(text.mid(batchStart, first - batchStart));
            batchStart = first + separatorSize;
        }
        if (lineEnd == size)
            break;
        lineStart = lineEnd + 1;
    }
    batches.push_back(text.mid(batchStart) + FirstLineEnd(text));
    return batches;
}
