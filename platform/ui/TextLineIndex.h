// Private to the rich edit layer: the lines of a QTextEdit's document when
// a paragraph may hold several of them. A QTextEdit keeps many
// lines in one paragraph, separated by U+2028 (a line break inside a
// paragraph), because each paragraph of a text document costs memory and
// insertion time of its own: a pane of a million short lines would
// otherwise cost a paragraph each. Lines, for the callers, are the text's
// own lines: they end at a paragraph's end or at a U+2028.
//
// The index keeps, for each paragraph, the number of the first line in it.
// It follows the document's changes: a change invalidates the paragraphs
// from the changed one to the end, which are counted again on the next
// question, so appending costs only what was appended. One index per
// document, a child of the document (it goes with it); CRichEditCtrl
// reaches it through Of. UI thread only; nothing here throws but
// std::bad_alloc.
#pragma once

#include <QObject>

#include <QStringView>

#include <vector>

class QString;
class QTextBlock;
class QTextCursor;
class QTextDocument;

// The longest piece of a long line a packed widget shows on one display
// line.
constexpr int kDisplayPieceChars = 1000;

// The text with its line ends (CR LF, CR, LF) as a QTextEdit keeps
// them: U+2028 inside a paragraph, a paragraph end after every 64th line
// and after the text's last line end. Each line end stays one position.
QString PackOutputLines(const QString& text);

// Appends text (line ends CR LF, CR or LF) at the end of cursor's
// document as a packed widget keeps it: lines packed as PackOutputLines
// does (bPack; else each line its own paragraph, as the editor keeps them)
// and long lines cut (see above), also a line the document already ends
// with. Leaves the cursor at the end.
void AppendOutputText(QTextCursor& cursor, const QString& text, bool bPack = true);
// Replaces cursor's selection by text (line ends CR LF, CR or LF) in a
// document whose lines are paragraphs: each new line is a paragraph of
// its own, never marked as going on with a cut line, and the pieces of a
// line are cut where they pass kDisplayPieceChars (also where the rest of
// the piece the text went into makes one longer than twice that). Leaves the cursor
// after the text. The caller holds the edit block.
void InsertCutText(QTextCursor& cursor, QStringView text);
// Cuts the paragraphs nFirst..nLast of document that are longer than
// nLongerThan characters into pieces of kDisplayPieceChars (never inside
// a surrogate pair), with cursor's edit block. Answers whether it cut.
bool CutLongParagraphs(QTextCursor& cursor, int nFirst, int nLast, int nLongerThan);
// Whether block starts at a cut: it goes on with the line of the block
// before it.
bool ContinuesLine(const QTextBlock& block);
// Marks cursor's paragraph as going on with the line before it, or not.
void SetContinuesLine(QTextCursor& cursor, bool bContinues);
// Whether text holds a line longer than kDisplayPieceChars.
bool HasLongLine(const QString& text);

// Whether the widget keeps its lines packed: a QTextEdit always, a
// QPlainTextEdit once CRichEditCtrl::KeepLinesPacked marked it.
bool KeepsPackedLines(const QObject* widget);
// Marks a widget as keeping its lines packed.
void MarkPackedLines(QObject* widget);
// Whether the widget shows its long lines cut: a widget that keeps its
// lines packed, or an editor marked by MarkCutLines, whose lines stay
// paragraphs (see LineCuts.h).
bool CutsLongLines(const QObject* widget);
void MarkCutLines(QObject* widget);

// The lines of a text whose long lines are cut, through one interface for
// the two kinds of widget that cut them.
class CTextLines
{
public:
    virtual ~CTextLines() = default;
    // Lines of the whole text (an empty text has one).
    virtual long LineCount() = 0;
    // The line holding position nPos (clamped to the text).
    virtual long LineFromPosition(long nPos) = 0;
    // The first position of line nLine, or -1 when there is no such line.
    virtual long LineStart(long nLine) = 0;
    // The position of the end of line nLine (its line end, or the end of
    // the text for the last line), or -1 when there is no such line.
    virtual long LineEnd(long nLine) = 0;
    // Cuts at positions before nPos, and in the whole text.
    virtual long CutsBefore(long nPos) = 0;
    virtual long CutCount() = 0;
};

// The lines of widget's document when the widget cuts long lines
// (CutsLongLines), else null: its lines are then its paragraphs, and each
// position is the index of a character of the text read back.
CTextLines* LinesOf(const QObject* widget, QTextDocument* document);

class CTextLineIndex : public QObject, public CTextLines
{
public:
    // The index of document; made on first use.
    static CTextLineIndex* Of(QTextDocument* document);

    long LineCount() override;
    long LineFromPosition(long nPos) override;
    long LineStart(long nLine) override;
    long LineEnd(long nLine) override;
    long CutsBefore(long nPos) override;
    long CutCount() override;

private:
    explicit CTextLineIndex(QTextDocument* document);
    void OnContentsChange(int nFrom);
    // Counts the paragraphs not yet counted.
    void Update();

    QTextDocument* m_document;
    // m_firstLine[b]: the first line of paragraph b, for b < m_nCounted;
    // one more entry holds the line count when every paragraph is counted.
    std::vector<long> m_firstLine;
    // m_lineStart[b]: where the line holding the start of paragraph b
    // begins (before it when b continues a cut line); m_cutsThrough[b]:
    // the cuts that paragraphs 0 to b start with.
    std::vector<long> m_lineStart;
    std::vector<long> m_cutsThrough;
    int m_nCounted = 0;
};
