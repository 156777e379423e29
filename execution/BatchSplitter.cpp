#include "execution/BatchSplitter.h"

#include <QStringView>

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

// Whether word occurs in text, letters compared without regard to case as
// QString::contains does. Qt's own search folds the case of every character
// of the text as it goes; this one compares a place only where the text's
// character is the word's first one, which a plain comparison mostly rules
// out. A script of many short statements is mostly ruled out here.
bool ContainsIgnoringCase(QStringView text, QStringView word)
{
    if (word.isEmpty() || word.front().isSurrogate())
        return text.contains(word, Qt::CaseInsensitive);
    const char16_t first = FoldCase(word.front().unicode());
    const qsizetype last = text.size() - word.size();
    const char16_t* data = text.utf16();
    for (qsizetype i = 0; i <= last; ++i)
        if (FoldCase(data[i]) == first &&
            text.mid(i, word.size()).compare(word, Qt::CaseInsensitive) == 0)
            return true;
    return false;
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
