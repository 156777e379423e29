// Private to the rich edit layer: the cuts of long lines in an editable
// plain text edit (the SQL editor), whose lines are its paragraphs. A line
// longer than a bound is kept as several paragraphs, each after the first
// marked as going on with the line before it (ContinuesLine, see
// TextLineIndex.h), so the layout never takes a paragraph of megabytes.
//
// The index keeps the numbers of the marked paragraphs, in order. It
// follows each change of the document at once, from the change's own
// range: paragraphs before it keep their numbers, those after it move by
// the change in the paragraph count, and only the changed ones are looked
// at again. So a keystroke costs what it changed (and the number of cuts
// after it), never a pass over the whole text, which in a script of
// millions of short lines would hold every keystroke up. One index per
// document, a child of the document (it goes with it), made by Of. UI
// thread only; nothing here throws but std::bad_alloc.
#pragma once

#include "platform/ui/TextLineIndex.h"

#include <QObject>

#include <vector>

class QTextDocument;

class CLineCuts : public QObject, public CTextLines
{
public:
    // The index of document; made on first use.
    static CLineCuts* Of(QTextDocument* document);

    long LineCount() override;
    long LineFromPosition(long nPos) override;
    long LineStart(long nLine) override;
    long LineEnd(long nLine) override;
    long CutsBefore(long nPos) override;
    long CutCount() override;

    // The cuts that paragraphs 0 to nBlock start with.
    long CutsThroughBlock(int nBlock) const;

private:
    explicit CLineCuts(QTextDocument* document);
    void OnContentsChange(int nFrom, int nRemoved, int nAdded);
    // Looks at every paragraph again.
    void Rebuild();
    // Gives block the mark bCut (whether it goes on with the line before
    // it) when it has the other one.
    void KeepMark(const class QTextBlock& block, bool bCut);
    // Whether paragraph block starts at a cut, through the mark's cache.
    bool IsCut(const class QTextBlock& block);

    QTextDocument* m_document;
    // The numbers of the paragraphs that go on with the line before them.
    std::vector<int> m_cuts;
    // The paragraph count and length as the index last saw them.
    int m_nBlocks = 1;
    int m_nLength = 0;
    // For each paragraph format of the document (by its index): unknown
    // (-1), marked (1) or not (0). Formats are only ever added to a
    // document, so an index keeps its answer until the text is replaced.
    std::vector<signed char> m_formatCuts;
};
