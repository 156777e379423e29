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
} // namespace

std::deque<QString> SplitQueryBatches(const QString& text, const QString& separator,
                                      const std::function<bool()>& isStopped)
{
    std::deque<QString> batches;
    if (separator.isEmpty() || !text.contains(separator, Qt::CaseInsensitive))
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
