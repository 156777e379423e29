#include "platform/ui/TextLineIndex.h"

#include "platform/ui/LineCuts.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>

namespace
{
const char* const kIndexName = "ovTextLineIndex";
const char* const kPackedLinesProperty = "ovPackedLines";
const char* const kCutLinesProperty = "ovCutLines";

// The output pane's paragraphs hold up to this many lines: few enough that
// laying out one stays quick.
constexpr int kLinesPerParagraph = 64;

// The mark of a paragraph that starts at a cut.
constexpr int kContinuesLineProperty = QTextFormat::UserProperty + 0x2c07;

// The text with each line end (CR LF, CR, LF) one paragraph end.
QString ParagraphLines(const QString& text)
{
    if (!QStringView(text).contains(u'\r'))
    {
        QString lines = text;
        lines.replace(QLatin1Char('\n'), QChar(QChar::ParagraphSeparator));
        return lines;
    }
    QString lines = text;
    lines.replace(QLatin1String("\r\n"), QString(QChar(QChar::ParagraphSeparator)));
    lines.replace(QLatin1Char('\r'), QChar(QChar::ParagraphSeparator));
    lines.replace(QLatin1Char('\n'), QChar(QChar::ParagraphSeparator));
    return lines;
}

long SoftBreaks(const QString& text, qsizetype end)
{
    return static_cast<long>(
        std::count(text.cbegin(), text.cbegin() + end, QChar(QChar::LineSeparator)));
}
} // namespace

bool ContinuesLine(const QTextBlock& block)
{
    return block.blockFormat().boolProperty(kContinuesLineProperty);
}

bool HasLongLine(const QString& text)
{
    qsizetype nLineStart = 0;
    const qsizetype size = text.size();
    while (size - nLineStart > kDisplayPieceChars)
    {
        const QStringView rest = QStringView(text).mid(nLineStart, kDisplayPieceChars + 1);
        qsizetype nEnd = -1;
        for (const char16_t end : {u'\n', u'\r', u'\x2029'})
        {
            const qsizetype at = rest.indexOf(QChar(end));
            if (at >= 0 && (nEnd < 0 || at < nEnd))
                nEnd = at;
        }
        if (nEnd < 0)
            return true;
        nLineStart += nEnd + 1;
    }
    return false;
}

void AppendOutputText(QTextCursor& cursor, const QString& text, bool bPack)
{
    QTextDocument* document = cursor.document();
    if (!document || text.isEmpty())
        return;
    if (!bPack)
        CLineCuts::Of(document);
    // Set, not moved there: a move asks the layout where the cursor stands.
    cursor.setPosition(document->characterCount() - 1);
    // An editor's text of short lines after a line that is not cut goes in
    // as it is: the cursor makes each line a paragraph like the last one.
    if (!bPack && (document->blockCount() == 1 || !ContinuesLine(document->lastBlock())) &&
        !HasLongLine(document->lastBlock().text() + text))
    {
        cursor.insertText(text);
        return;
    }
    // How much of its line the last paragraph holds already.
    const QString last = document->lastBlock().text();
    qsizetype nColumn = last.size() - (last.lastIndexOf(QChar(QChar::LineSeparator)) + 1);
    QTextBlockFormat plain = cursor.blockFormat();
    plain.clearProperty(kContinuesLineProperty);
    QTextBlockFormat cut = plain;
    cut.setProperty(kContinuesLineProperty, true);

    const QString packed = bPack ? PackOutputLines(text) : ParagraphLines(text);
    const qsizetype size = packed.size();
    qsizetype nPiece = 0; // the first character not yet inserted
    // The cursor inserts a paragraph end with the format of the paragraph
    // it stands in, so each one goes in on its own, with its own format.
    for (qsizetype i = 0; i < size; ++i)
    {
        const QChar c = packed.at(i);
        if (c == QChar::ParagraphSeparator)
        {
            cursor.insertText(QStringView(packed).mid(nPiece, i - nPiece).toString());
            cursor.insertBlock(plain);
            nPiece = i + 1;
            nColumn = 0;
            continue;
        }
        if (c == QChar::LineSeparator)
        {
            nColumn = 0;
            continue;
        }
        // Never between the two halves of a surrogate pair.
        if (nColumn >= kDisplayPieceChars && !c.isLowSurrogate())
        {
            cursor.insertText(QStringView(packed).mid(nPiece, i - nPiece).toString());
            cursor.insertBlock(cut);
            nPiece = i;
            nColumn = 0;
        }
        ++nColumn;
    }
    if (nPiece < size)
        cursor.insertText(nPiece == 0 ? packed : packed.sliced(nPiece));
}

void SetContinuesLine(QTextCursor& cursor, bool bContinues)
{
    QTextBlockFormat format = cursor.blockFormat();
    if (bContinues)
        format.setProperty(kContinuesLineProperty, true);
    else
        format.clearProperty(kContinuesLineProperty);
    cursor.setBlockFormat(format);
}

void InsertCutText(QTextCursor& cursor, QStringView text)
{
    if (cursor.isNull())
        return;
    // The index follows this change and every later one (see LineCuts.h).
    // It also keeps the mark of the paragraph the selection starts in,
    // which the text document may hand the mark of the one the selection
    // ends in: what is left of it goes on with the line before it or not,
    // as it did.
    CLineCuts::Of(cursor.document());
    cursor.removeSelectedText();
    QTextBlockFormat plain = cursor.blockFormat();
    plain.clearProperty(kContinuesLineProperty);
    QTextBlockFormat cut = plain;
    cut.setProperty(kContinuesLineProperty, true);
    qsizetype nColumn = cursor.positionInBlock();
    const qsizetype size = text.size();
    qsizetype nPiece = 0;
    for (qsizetype i = 0; i < size; ++i)
    {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::ParagraphSeparator)
        {
            cursor.insertText(text.mid(nPiece, i - nPiece).toString());
            if (c == QLatin1Char('\r') && i + 1 < size && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            // A new line is never part of the line it was typed into.
            cursor.insertBlock(plain);
            nPiece = i + 1;
            nColumn = 0;
            continue;
        }
        if (nColumn >= kDisplayPieceChars && !c.isLowSurrogate())
        {
            cursor.insertText(text.mid(nPiece, i - nPiece).toString());
            cursor.insertBlock(cut);
            nPiece = i;
            nColumn = 0;
        }
        ++nColumn;
    }
    if (nPiece < size)
        cursor.insertText(text.mid(nPiece).toString());
    // The rest of the piece the text went into follows it now: past
    // twice the bound (as typing lets a piece grow) it is cut again.
    QTextCursor other(cursor.document());
    CutLongParagraphs(other, cursor.blockNumber(), cursor.blockNumber(), 2 * kDisplayPieceChars);
}

bool CutLongParagraphs(QTextCursor& cursor, int nFirst, int nLast, int nLongerThan)
{
    QTextDocument* document = cursor.document();
    if (!document)
        return false;
    CLineCuts::Of(document);
    bool bCut = false;
    // From the last: a cut moves only what comes after it.
    for (QTextBlock block = document->findBlockByNumber(nLast);
         block.isValid() && block.blockNumber() >= nFirst; block = block.previous())
    {
        if (block.length() - 1 <= nLongerThan)
            continue;
        const QString text = block.text();
        std::vector<qsizetype> at;
        for (qsizetype nOffset = kDisplayPieceChars; nOffset < text.size();
             nOffset += kDisplayPieceChars)
        {
            // Never between the two halves of a surrogate pair.
            if (text.at(nOffset).isLowSurrogate())
                ++nOffset;
            if (nOffset < text.size())
                at.push_back(nOffset);
        }
        QTextBlockFormat format = block.blockFormat();
        format.setProperty(kContinuesLineProperty, true);
        const int nStart = block.position();
        for (auto it = at.rbegin(); it != at.rend(); ++it)
        {
            cursor.setPosition(nStart + static_cast<int>(*it));
            cursor.insertBlock(format);
            bCut = true;
        }
    }
    return bCut;
}

bool CutsLongLines(const QObject* widget)
{
    return KeepsPackedLines(widget) || (widget && widget->property(kCutLinesProperty).toBool());
}

void MarkCutLines(QObject* widget)
{
    if (widget)
        widget->setProperty(kCutLinesProperty, true);
}

CTextLines* LinesOf(const QObject* widget, QTextDocument* document)
{
    if (!document || !CutsLongLines(widget))
        return nullptr;
    if (KeepsPackedLines(widget))
        return CTextLineIndex::Of(document);
    return CLineCuts::Of(document);
}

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
    const auto nKept = static_cast<std::size_t>(m_nCounted);
    m_firstLine.resize(nKept);
    m_lineStart.resize(nKept);
    m_cutsThrough.resize(nKept);
    // What the paragraph before leaves to the next: the line its end stands
    // in and where that line begins.
    long nLine = -1;
    long nLineStart = 0;
    long nCuts = 0;
    auto passOver = [&](const QTextBlock& block, long nFirstLine, long nStart)
    {
        const QString text = block.text();
        const qsizetype nLastBreak = text.lastIndexOf(QChar(QChar::LineSeparator));
        nLine = nFirstLine + SoftBreaks(text, text.size());
        nLineStart =
            nLastBreak >= 0 ? block.position() + static_cast<long>(nLastBreak) + 1 : nStart;
    };
    QTextBlock block;
    if (m_nCounted > 0)
    {
        block = m_document->findBlockByNumber(m_nCounted - 1);
        passOver(block, m_firstLine.back(), m_lineStart.back());
        nCuts = m_cutsThrough.back();
        block = block.next();
    }
    else
        block = m_document->begin();
    for (; block.isValid(); block = block.next())
    {
        const bool bCut = block.blockNumber() > 0 && ContinuesLine(block);
        if (bCut)
            ++nCuts;
        else
        {
            ++nLine;
            nLineStart = block.position();
        }
        m_firstLine.push_back(nLine);
        m_lineStart.push_back(nLineStart);
        m_cutsThrough.push_back(nCuts);
        passOver(block, nLine, nLineStart);
    }
    m_firstLine.push_back(nLine + 1);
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
    const auto nBlock = static_cast<std::size_t>(it - m_firstLine.begin());
    if (nLine == *it)
        return m_lineStart[nBlock];
    const QTextBlock block = m_document->findBlockByNumber(static_cast<int>(nBlock));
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
    QTextBlock block = m_document->findBlock(nStart);
    qsizetype nOffset = nStart - block.position();
    for (;;)
    {
        const QString text = block.text();
        const qsizetype nBreak = text.indexOf(QChar(QChar::LineSeparator), nOffset);
        if (nBreak >= 0)
            return block.position() + static_cast<long>(nBreak);
        // A cut line goes on in the next paragraph.
        const QTextBlock next = block.next();
        if (!next.isValid() || !ContinuesLine(next))
            return block.position() + static_cast<long>(text.size());
        block = next;
        nOffset = 0;
    }
}

long CTextLineIndex::CutsBefore(long nPos)
{
    Update();
    const QTextBlock block =
        m_document->findBlock(std::clamp(nPos, 0L, long(m_document->characterCount() - 1)));
    if (!block.isValid())
        return 0;
    // A cut is the paragraph end just before the paragraph it marks: the
    // cuts of the paragraphs up to the one holding nPos stand before it.
    return m_cutsThrough[static_cast<std::size_t>(block.blockNumber())];
}

long CTextLineIndex::CutCount()
{
    Update();
    return m_cutsThrough.empty() ? 0 : m_cutsThrough.back();
}
