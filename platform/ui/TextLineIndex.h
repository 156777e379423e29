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
// does and long lines cut (see above), also a line the document already
// ends with. Leaves the cursor at the end.
void AppendOutputText(QTextCursor& cursor, const QString& text);
// Whether block starts at a cut: it goes on with the line of the block
// before it.
bool ContinuesLine(const QTextBlock& block);
// Whether text holds a line longer than kDisplayPieceChars.
bool HasLongLine(const QString& text);

// Whether the widget keeps its lines packed: a QTextEdit always, a
// QPlainTextEdit once CRichEditCtrl::KeepLinesPacked marked it.
bool KeepsPackedLines(const QObject* widget);
// Marks a widget as keeping its lines packed.
void MarkPackedLines(QObject* widget);

class CTextLineIndex : public QObject
{
public:
    // The index of document; made on first use.
    static CTextLineIndex* Of(QTextDocument* document);

    // Lines of the whole text (an empty text has one).
    long LineCount();
    // The line holding position nPos (clamped to the text).
    long LineFromPosition(long nPos);
    // The first position of line nLine, or -1 when there is no such line.
    long LineStart(long nLine);
    // The position of the end of line nLine (its line end, or the end of
    // the text for the last line), or -1 when there is no such line.
    long LineEnd(long nLine);
    // Cuts at positions before nPos, and in the whole text.
    long CutsBefore(long nPos);
    long CutCount();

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
