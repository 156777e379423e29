#include "platform/ui/TextLineIndex.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>

namespace
{
const char* const kIndexName = "ovTextLineIndex";
const char* const kPackedLinesProperty = "ovPackedLines";

// The output pane's paragraphs hold up to this many lines: few enough that
// laying out one stays quick.
constexpr int kLinesPerParagraph = 64;

long SoftBreaks(const QString& text, qsizetype end)
{
    return static_cast<long>(
        std::count(text.cbegin(), text.cbegin() + end, QChar(QChar::LineSeparator)));
}
} // namespace

bool KeepsPackedLines(const QObject* widget)
{
    return qobject_cast<const QTextEdit*>(widget) ||
           (widget && widget->property(kPackedLinesProperty).toBool());
}

void MarkPackedLines(QObject* widget)
{
    if (widget)
        widget->setProperty(kPackedLinesProperty, true);
}

QString PackOutputLines(const QString& slice)
{
    const qsizetype size = slice.size();
    // Without a CR (a script's messages) each character keeps its place,
    // and only line feeds need a second look.
    if (!QStringView(slice).contains(u'\r'))
    {
        const qsizetype lastLineEnd = slice.lastIndexOf(QLatin1Char('\n'));
        QString packed(size, Qt::Uninitialized);
        const auto* from = reinterpret_cast<const char16_t*>(slice.constData());
        auto* to = reinterpret_cast<char16_t*>(packed.data());
        int nLines = 0;
        for (qsizetype i = 0; i < size; ++i)
        {
            char16_t c = from[i];
            if (c == u'\n')
                c = i >= lastLineEnd || ++nLines % kLinesPerParagraph == 0
                        ? QChar::ParagraphSeparator
                        : QChar::LineSeparator;
            to[i] = c;
        }
        return packed;
    }
    const qsizetype lastLineEnd =
        std::max(slice.lastIndexOf(QLatin1Char('\n')), slice.lastIndexOf(QLatin1Char('\r')));
    // Written through the string's own storage: a script's messages are
    // hundreds of thousands of lines, and appending them a character at a
    // time cost more than everything else the window does with them.
    QString packed(size, Qt::Uninitialized);
    const auto* from = reinterpret_cast<const char16_t*>(slice.constData());
    auto* to = reinterpret_cast<char16_t*>(packed.data());
    qsizetype nPacked = 0;
    int nLines = 0;
    for (qsizetype i = 0; i < size; ++i)
    {
        const char16_t c = from[i];
        if (c != u'\r' && c != u'\n')
        {
            to[nPacked++] = c;
            continue;
        }
        if (c == u'\r' && i + 1 < size && from[i + 1] == u'\n')
            ++i;
        const bool bParagraph = i >= lastLineEnd || ++nLines % kLinesPerParagraph == 0;
        to[nPacked++] = bParagraph ? QChar::ParagraphSeparator : QChar::LineSeparator;
    }
    packed.truncate(nPacked);
    return packed;
}

CTextLineIndex::CTextLineIndex(QTextDocument* document) : QObject(document), m_document(document)
{
    setObjectName(QString::fromLatin1(kIndexName));
    QObject::connect(document, &QTextDocument::contentsChange, this,
                     [this](int nFrom, int, int) { OnContentsChange(nFrom); });
}

CTextLineIndex* CTextLineIndex::Of(QTextDocument* document)
{
    if (!document)
        return nullptr;
    auto* index = document->findChild<CTextLineIndex*>(QString::fromLatin1(kIndexName),
                                                       Qt::FindDirectChildrenOnly);
    return index ? index : new CTextLineIndex(document);
}

void CTextLineIndex::OnContentsChange(int nFrom)
{
    // Paragraphs before the changed one keep their lines; the changed one
    // and all after it (their number may have changed) are counted again.
    const int nBlock = m_document->findBlock(nFrom).blockNumber();
    m_nCounted = std::clamp(nBlock, 0, m_nCounted);
}

void CTextLineIndex::Update()
{
    const int nBlocks = m_document->blockCount();
    m_nCounted = std::min(m_nCounted, nBlocks);
    if (m_nCounted == nBlocks && static_cast<int>(m_firstLine.size()) == nBlocks + 1)
        return;
    m_firstLine.resize(static_cast<std::size_t>(m_nCounted));
    long nLine = 0;
    QTextBlock block;
    if (m_nCounted > 0)
    {
        block = m_document->findBlockByNumber(m_nCounted - 1);
        nLine = m_firstLine.back() + SoftBreaks(block.text(), block.text().size()) + 1;
        block = block.next();
    }
    else
        block = m_document->begin();
    for (; block.isValid(); block = block.next())
    {
        m_firstLine.push_back(nLine);
        const QString text = block.text();
        nLine += SoftBreaks(text, text.size()) + 1;
    }
    m_firstLine.push_back(nLine);
    m_nCounted = nBlocks;
}

long CTextLineIndex::LineCount()
{
    Update();
    return m_firstLine.back();
}

long CTextLineIndex::LineFromPosition(long nPos)
{
    Update();
    const QTextBlock block =
        m_document->findBlock(std::clamp(nPos, 0L, long(m_document->characterCount() - 1)));
    const QString text = block.text();
    const qsizetype nOffset = std::clamp<qsizetype>(nPos - block.position(), 0, text.size());
    return m_firstLine[static_cast<std::size_t>(block.blockNumber())] + SoftBreaks(text, nOffset);
}

long CTextLineIndex::LineStart(long nLine)
{
    Update();
    if (nLine < 0 || nLine >= m_firstLine.back())
        return -1;
    // The last paragraph whose first line is nLine or before it.
    const auto it = std::upper_bound(m_firstLine.begin(), m_firstLine.end() - 1, nLine) - 1;
    const QTextBlock block =
        m_document->findBlockByNumber(static_cast<int>(it - m_firstLine.begin()));
    const QString text = block.text();
    qsizetype nOffset = 0;
    for (long nSkip = nLine - *it; nSkip > 0; --nSkip)
        nOffset = text.indexOf(QChar(QChar::LineSeparator), nOffset) + 1;
    return block.position() + static_cast<long>(nOffset);
}

long CTextLineIndex::LineEnd(long nLine)
{
    const long nStart = LineStart(nLine);
    if (nStart < 0)
        return -1;
    const QTextBlock block = m_document->findBlock(nStart);
    const QString text = block.text();
    const qsizetype nOffset = nStart - block.position();
    const qsizetype nBreak = text.indexOf(QChar(QChar::LineSeparator), nOffset);
    return block.position() + static_cast<long>(nBreak >= 0 ? nBreak : text.size());
}
