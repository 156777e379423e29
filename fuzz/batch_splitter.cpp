// Any query text and separator: the batches put back together with the
// separator between them give the text again (plus the line end the last
// batch gets); no batch keeps a line that is the separator alone; and a
// split stopped at any question returns whole batches of the full split.
#include "FuzzInput.h"

#include "execution/BatchSplitter.h"

#include <QRegularExpression>

#include <cstdint>
#include <cstdlib>

namespace
{
// Compiled once: a pattern compiled per input would make each input cost
// more than the split it checks.
const QRegularExpression& LineEnd()
{
    static const QRegularExpression lineEnd(QStringLiteral("[\r\n]"));
    return lineEnd;
}

bool IsSeparatorLine(QStringView line, const QString& separator)
{
    return line.trimmed().compare(separator, Qt::CaseInsensitive) == 0;
}

QString FirstLineEnd(const QString& text)
{
    const qsizetype at = text.indexOf(LineEnd());
    if (at < 0)
        return QStringLiteral("\r");
    return text.mid(at, 2) == QStringLiteral("\r\n") ? QStringLiteral("\r\n") : text.mid(at, 1);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<QString> fields = fuzz::TextFields(data, size, 2);
    const QString& separator = fields[0];
    const QString& text = fields[1];
    const std::deque<QString> batches = SplitQueryBatches(text, separator);
    if (batches.empty())
        std::abort();
    if (separator.isEmpty() || !text.contains(separator, Qt::CaseInsensitive))
    {
        if (batches.size() != 1 || batches.front() != text)
            std::abort();
        return 0;
    }
    // Cut separators come back in the text's own spelling, so the rebuilt
    // text is compared without regard to case.
    QString rebuilt;
    for (std::size_t i = 0; i < batches.size(); ++i)
    {
        if (i > 0)
            rebuilt += separator;
        rebuilt += batches[i];
    }
    const QString expected = text + FirstLineEnd(text);
    if (rebuilt.size() != expected.size() || rebuilt.compare(expected, Qt::CaseInsensitive) != 0)
        std::abort();
    for (const QString& batch : batches)
    {
        for (QStringView line : QStringView(batch).split(LineEnd()))
        {
            if (IsSeparatorLine(line, separator))
                std::abort();
        }
    }
    // Stopped at the n-th question: the batches found so far, each whole.
    for (int stopAt = 1; stopAt <= 3; ++stopAt)
    {
        int asked = 0;
        const std::deque<QString> stopped =
            SplitQueryBatches(text, separator, [&] { return ++asked >= stopAt; });
        if (stopped.size() > batches.size())
            std::abort();
        for (std::size_t i = 0; i < stopped.size(); ++i)
        {
            if (stopped[i] != batches[i])
                std::abort();
        }
    }
    return 0;
}
