#include "platform/ui/LineCuts.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace
{
const char* const kCutsName = "ovLineCuts";
} // namespace

CLineCuts::CLineCuts(QTextDocument* document) : QObject(document), m_document(document)
{
    setObjectName(QString::fromLatin1(kCutsName));
    Rebuild();
    QObject::connect(document, &QTextDocument::contentsChange, this,
                     [this](int nFrom, int nRemoved, int nAdded)
                     { OnContentsChange(nFrom, nRemoved, nAdded); });
}

CLineCuts* CLineCuts::Of(QTextDocument* document)
{
    if (!document)
        return nullptr;
    auto* cuts =
        document->findChild<CLineCuts*>(QString::fromLatin1(kCutsName), Qt::FindDirectChildrenOnly);
    return cuts ? cuts : new CLineCuts(document);
}

bool CLineCuts::IsCut(const QTextBlock& block)
{
    const int nFormat = block.blockFormatIndex();
    if (nFormat < 0)
        return false;
    const auto at = static_cast<std::size_t>(nFormat);
    if (at >= m_formatCuts.size())
        m_formatCuts.resize(at + 1, -1);
    if (m_formatCuts[at] < 0)
        m_formatCuts[at] = ContinuesLine(block) ? 1 : 0;
    return m_formatCuts[at] == 1;
}

void CLineCuts::KeepMark(const QTextBlock& block, bool bCut)
{
    if (ContinuesLine(block) == bCut)
        return;
    // Right after an Undo the text is as it was before a change and the
    // Redo still to come; a mark set then would drop that Redo.
    if (m_document->availableRedoSteps() > 0)
        return;
    // Part of the change that left the mark wrong, so an Undo takes both
    // back at once.
    QTextCursor cursor(block);
    cursor.joinPreviousEditBlock();
    SetContinuesLine(cursor, bCut);
    cursor.endEditBlock();
}

void CLineCuts::Rebuild()
{
    // The first paragraph goes on with no line.
    KeepMark(m_document->begin(), false);
    m_cuts.clear();
    m_formatCuts.clear();
    for (QTextBlock block = m_document->begin().next(); block.isValid(); block = block.next())
        if (IsCut(block))
            m_cuts.push_back(block.blockNumber());
    m_nBlocks = m_document->blockCount();
    m_nLength = m_document->characterCount();
}

void CLineCuts::OnContentsChange(int nFrom, int nRemoved, int nAdded)
{
    const int nBlocks = m_document->blockCount();
    const int nLength = m_document->characterCount();
    // The change must account for the new length; if it does not (a
    // document replaced under the index), everything is looked at again.
    if (nFrom < 0 || m_nLength - nRemoved + nAdded != nLength ||
        (nFrom == 0 && nRemoved >= m_nLength - 1))
    {
        Rebuild();
        return;
    }
    const int nDelta = nBlocks - m_nBlocks;
    const QTextBlock first = m_document->findBlock(nFrom);
    QTextBlock last = m_document->findBlock(std::min(nFrom + nAdded, nLength - 1));
    if (!first.isValid() || !last.isValid())
    {
        Rebuild();
        return;
    }
    const int nFirst = first.blockNumber();
    // A change never reaches back over the line end or cut before the
    // paragraph it starts in, so that paragraph keeps its mark. The text
    // document disagrees in one case: a stretch taken away from the start
    // of a paragraph into a later one leaves the paragraph the later one's
    // format, and a cut's mark with it, which would join the line to the
    // one above. Every way a selection goes (typing over it, Delete, Cut,
    // a command's replacement, a drag) passes here.
    KeepMark(first, nFirst > 0 && std::binary_search(m_cuts.begin(), m_cuts.end(), nFirst));
    const int nLastNew = last.blockNumber();
    const int nLastOld = nLastNew - nDelta;
    // The cuts of the changed paragraphs go; those after them move.
    const auto from = std::lower_bound(m_cuts.begin(), m_cuts.end(), nFirst);
    const auto to = std::upper_bound(from, m_cuts.end(), nLastOld);
    for (auto it = to; it != m_cuts.end(); ++it)
        *it += nDelta;
    std::vector<int> fresh;
    QTextBlock block = first;
    for (int n = nFirst; block.isValid() && n <= nLastNew; ++n, block = block.next())
        if (n > 0 && IsCut(block))
            fresh.push_back(n);
    const auto at = m_cuts.erase(from, to);
    m_cuts.insert(at, fresh.begin(), fresh.end());
    m_nBlocks = nBlocks;
    m_nLength = nLength;
}

long CLineCuts::CutsThroughBlock(int nBlock) const
{
    return static_cast<long>(std::upper_bound(m_cuts.begin(), m_cuts.end(), nBlock) -
                             m_cuts.begin());
}

long CLineCuts::LineCount()
{
    return m_document->blockCount() - static_cast<long>(m_cuts.size());
}

long CLineCuts::LineFromPosition(long nPos)
{
    const QTextBlock block =
        m_document->findBlock(std::clamp(nPos, 0L, long(m_document->characterCount() - 1)));
    if (!block.isValid())
        return 0;
    return block.blockNumber() - CutsThroughBlock(block.blockNumber());
}

long CLineCuts::LineStart(long nLine)
{
    if (nLine < 0 || nLine >= LineCount())
        return -1;
    // Cut k (paragraph m_cuts[k]) belongs to line m_cuts[k] - k - 1, which
    // never falls as k grows: the cuts of the lines before nLine come first.
    long nLow = 0;
    long nHigh = static_cast<long>(m_cuts.size());
    while (nLow < nHigh)
    {
        const long nMiddle = nLow + (nHigh - nLow) / 2;
        if (m_cuts[static_cast<std::size_t>(nMiddle)] - nMiddle <= nLine)
            nLow = nMiddle + 1;
        else
            nHigh = nMiddle;
    }
    const QTextBlock block = m_document->findBlockByNumber(static_cast<int>(nLine + nLow));
    return block.isValid() ? block.position() : -1;
}

long CLineCuts::LineEnd(long nLine)
{
    if (nLine < 0 || nLine >= LineCount())
        return -1;
    if (nLine + 1 < LineCount())
        return LineStart(nLine + 1) - 1;
    return m_document->characterCount() - 1;
}

long CLineCuts::CutsBefore(long nPos)
{
    if (m_cuts.empty())
        return 0;
    const QTextBlock block =
        m_document->findBlock(std::clamp(nPos, 0L, long(m_document->characterCount() - 1)));
    return block.isValid() ? CutsThroughBlock(block.blockNumber()) : 0;
}

long CLineCuts::CutCount()
{
    return static_cast<long>(m_cuts.size());
}
