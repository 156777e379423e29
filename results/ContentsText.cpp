#include "results/ContentsText.h"

#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>

namespace
{
// The longest piece of a long line, and how far back from its end a blank
// is looked for to cut after.
constexpr qsizetype kPiece = 2000;
constexpr qsizetype kCutLookBack = 200;

bool IsLineEnd(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::ParagraphSeparator;
}
} // namespace

CContentsText::CContentsText(QWidget* parent) : QPlainTextEdit(parent)
{
    setReadOnly(true);
}

void CContentsText::SetValue(const QString& value)
{
    m_value = value;
    m_lineStarts.clear();
    QString shown;
    shown.reserve(value.size() + value.size() / kPiece + 1);
    qsizetype at = 0;
    const qsizetype size = value.size();
    while (true)
    {
        m_lineStarts.push_back(at);
        qsizetype end = at;
        const qsizetype limit = std::min(at + kPiece, size);
        while (end < limit && !IsLineEnd(value.at(end)))
            ++end;
        if (end == limit && end < size && !IsLineEnd(value.at(end)))
        {
            // A long line: cut after the last blank near the piece's end.
            for (qsizetype blank = end - 1; blank > end - kCutLookBack && blank > at; --blank)
            {
                if (value.at(blank) == QLatin1Char(' ') || value.at(blank) == QLatin1Char('\t'))
                {
                    end = blank + 1;
                    break;
                }
            }
            shown += QStringView(value).mid(at, end - at);
            shown += QLatin1Char('\n');
            at = end;
            continue;
        }
        shown += QStringView(value).mid(at, end - at);
        if (end >= size)
            break;
        shown += QLatin1Char('\n');
        // The value's own line end: CR LF counts as one.
        at = end + 1;
        if (value.at(end) == QLatin1Char('\r') && at < size && value.at(at) == QLatin1Char('\n'))
            ++at;
    }
    setPlainText(shown);
    moveCursor(QTextCursor::Start);
}

qsizetype CContentsText::ValuePosition(int nPos) const
{
    const QTextBlock block = document()->findBlock(nPos);
    const int line = block.isValid() ? block.blockNumber() : 0;
    if (line < 0 || static_cast<std::size_t>(line) >= m_lineStarts.size())
        return m_value.size();
    return std::min(m_lineStarts[line] + (nPos - block.position()), m_value.size());
}

QString CContentsText::ShownValue() const
{
    QString value;
    const QTextDocument* doc = document();
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next())
    {
        value += block.text();
        const auto line = static_cast<std::size_t>(block.blockNumber());
        if (line + 1 < m_lineStarts.size() && line < m_lineStarts.size())
        {
            // What stands between this line and the next in the value.
            const qsizetype end = m_lineStarts[line] + block.length() - 1;
            value += QStringView(m_value).mid(end, m_lineStarts[line + 1] - end);
        }
    }
    return value;
}

int CContentsText::LongestShownLine() const
{
    int longest = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        longest = std::max(longest, block.length() - 1);
    return longest;
}

QMimeData* CContentsText::createMimeDataFromSelection() const
{
    const QTextCursor cursor = textCursor();
    auto* data = new QMimeData;
    const qsizetype from = ValuePosition(cursor.selectionStart());
    const qsizetype to = ValuePosition(cursor.selectionEnd());
    data->setText(m_value.mid(from, std::max<qsizetype>(to - from, 0)));
    return data;
}
