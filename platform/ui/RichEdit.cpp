/*
 * Gives callers one set of operations on positions, lines and text over either a QPlainTextEdit or
 * a QTextEdit. Settings such as limits and tab steps sit in properties of the widget, so several
 * handles of one widget agree. Positions are those of the document: where a long line is cut into
 * several paragraphs, each cut takes a position but is no character of the text read back, and the
 * line index accounts for the difference. Text may still be arriving in slices, so editing methods
 * finish or cancel the append first, and reads of a text range past the loaded end finish it.
 */
#include "platform/ui/RichEdit.h"

#include "platform/ui/RichEditCuts.h"
#include "platform/ui/TextAppender.h"
#include "platform/ui/TextLineIndex.h"

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
// Widget properties that every handle of the same widget shares.
const char* const kTabStepProperty = "ovTabStopTwips";
const char* const kUndoLimitProperty = "ovUndoLimit";
const char* const kTextLimitProperty = "ovTextLimit";
// Valid only while the selection is hidden, so its presence is also the hidden flag.
const char* const kHiddenPaletteProperty = "ovPaletteBeforeHiding";

constexpr int kDefaultUndoLimit = 100;
constexpr long kDefaultTextLimit = 32767;
constexpr long kZeroTextLimit = 65536;  // a limit of 0 asks for the control's default maximum
constexpr qreal kDefaultTabPixels = 80; // the text document's own tab distance
// Characters FindText reads at a time.
constexpr long kFindWindow = 1L << 16;

// The document separates paragraphs with U+2029 and keeps a soft line break
// as U+2028; callers see both as one '\n'.
QString ToCallerText(QString text)
{
    // One character replaces one, so indexes into the text stay as they were.
    for (QChar& c : text)
    {
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
            c = QLatin1Char('\n');
    }
    return text;
}

// The text of nFirst..nLast as the caller reads it, without the cuts of
// long lines (see TextLineIndex.h); the index in the text that each cut
// stood before goes to pCuts when given.
QString TextWithoutCuts(const QTextDocument* document, long nFirst, long nLast,
                        std::vector<qsizetype>* pCuts)
{
    QString text;
    text.reserve(nLast - nFirst);
    // Goes block by block and takes from each the part inside the range. With "abcde" at 0
    // continued by "fghij" at 6, the range 3..9 takes "de", records a cut at index 2 and takes
    // "fgh", giving "defgh".
    for (QTextBlock block = document->findBlock(nFirst); block.isValid(); block = block.next())
    {
        const long nStart = block.position();
        const QString own = block.text();
        const long nFrom = std::max(nFirst, nStart) - nStart;
        const long nTo = std::min<long>(nLast, nStart + own.size()) - nStart;
        if (nTo > nFrom)
            text += QStringView(own).mid(nFrom, nTo - nFrom);
        // Tested before a line end is added, so a range that stops at the end of a block gets no
        // '\n' after it.
        if (nStart + own.size() >= nLast)
            break;
        const QTextBlock next = block.next();
        if (next.isValid() && ContinuesLine(next))
        {
            if (pCuts)
                pCuts->push_back(text.size());
        }
        else
            text += QLatin1Char('\n');
    }
    return ToCallerText(std::move(text));
}

// The cuts of long lines at positions nFrom..nTo of a widget's document.
long CutsIn(QTextDocument* document, const QObject* widget, long nFrom, long nTo)
{
    CTextLines* lines = LinesOf(widget, document);
    // Without a line index, or with an empty or reversed range, there is no cut to count.
    if (!lines || nFrom >= nTo)
        return 0;
    return lines->CutsBefore(nTo) - lines->CutsBefore(nFrom);
}

// CR LF and lone CR become LF, so a search text lines up with positions.
QString NormalizeLineEnds(QString text)
{
    // The pairs go first: were lone CRs replaced before them, "a\r\nb" would become "a\n\nb" and
    // gain a line.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

bool IsWordCharForFind(QChar c)
{
    // Combining marks count as part of a word, so a letter followed by its accent does not end
    // one.
    return c.isLetterOrNumber() || c.isMark() || c == QLatin1Char('_');
}

bool IsWholeWordAt(const QString& text, qsizetype at, qsizetype length)
{
    // The ends of text count as word ends, so the caller must pass text that reaches a character
    // beyond the match on each side where there is one. "cat" is a whole word in "a cat." but not
    // in "cat_1".
    if (at > 0 && IsWordCharForFind(text.at(at - 1)))
        return false;
    const qsizetype after = at + length;
    return after >= text.size() || !IsWordCharForFind(text.at(after));
}

// Used for a QTextEdit; for a QPlainTextEdit the overload below is preferred to the template.
template <typename Edit> void ApplyWordWrap(Edit* edit, bool wrap)
{
    edit->setLineWrapMode(wrap ? Edit::WidgetWidth : Edit::NoWrap);
}

template <typename Edit> bool HasWordWrap(const Edit* edit)
{
    return edit->lineWrapMode() != Edit::NoWrap;
}

// A plain text edit's lines wrap as its document's text option says; its
// owner may have changed that option on the document alone, so the edit's
// own mode can say otherwise.
bool HasWordWrap(const QPlainTextEdit* edit)
{
    return edit->document()->defaultTextOption().wrapMode() != QTextOption::NoWrap;
}

void ApplyWordWrap(QPlainTextEdit* edit, bool wrap)
{
    edit->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    if (HasWordWrap(edit) == wrap)
        return;
    // The edit had this mode already: the lines are laid out anew, each
    // counted as one line of the screen until it is, as its own switch does.
    QTextDocument* document = edit->document();
    QTextOption option = document->defaultTextOption();
    option.setWrapMode(wrap ? edit->wordWrapMode() : QTextOption::NoWrap);
    document->setDefaultTextOption(option);
    for (QTextBlock block = document->firstBlock(); block.isValid(); block = block.next())
    {
        // A hidden block counts no lines, so it takes no room in the scroll range.
        const int lines = block.isVisible() ? 1 : 0;
        if (block.lineCount() != lines)
            block.setLineCount(lines);
    }
    // Announces the size although the text is unchanged, so that the edit reckons its scroll bars
    // anew from the line counts just set.
    if (QAbstractTextDocumentLayout* layout = document->documentLayout())
        emit layout->documentSizeChanged(layout->documentSize());
    edit->viewport()->update();
    edit->ensureCursorVisible();
}
} // namespace

CRichEditCtrl::CRichEditCtrl(QPlainTextEdit* edit) : m_plain(edit) {}

CRichEditCtrl::CRichEditCtrl(QTextEdit* edit) : m_rich(edit) {}

void CRichEditCtrl::Attach(QPlainTextEdit* edit)
{
    m_plain = edit;
    m_rich = nullptr;
}

void CRichEditCtrl::Attach(QTextEdit* edit)
{
    // m_plain has to be cleared below: GetWidget and Document test it first and would go on
    // answering with the old widget.
    m_rich = edit;
    m_plain = nullptr;
}

QAbstractScrollArea* CRichEditCtrl::GetWidget() const
{
    if (m_plain)
        return m_plain.data();
    return m_rich.data();
}

QTextDocument* CRichEditCtrl::Document() const
{
    if (m_plain)
        return m_plain->document();
    if (m_rich)
        return m_rich->document();
    return nullptr;
}

QTextCursor CRichEditCtrl::TextCursor() const
{
    if (m_plain)
        return m_plain->textCursor();
    if (m_rich)
        return m_rich->textCursor();
    return QTextCursor();
}

bool CRichEditCtrl::Packs() const
{
    // A QTextEdit counts as packed in any case; a plain edit only when it is marked for it, which
    // KeepLinesPacked does.
    return m_rich || (m_plain && KeepsPackedLines(m_plain.data()));
}

CTextLines* CRichEditCtrl::Lines() const
{
    // Null where no line index applies; callers then treat each paragraph as a line.
    return LinesOf(GetWidget(), Document());
}

void CRichEditCtrl::KeepLinesPacked()
{
    if (m_plain)
        MarkPackedLines(m_plain.data());
}

void CRichEditCtrl::KeepLinesCut()
{
    if (m_plain)
        MarkCutLines(m_plain.data());
}

void CRichEditCtrl::SetTextCursor(const QTextCursor& cursor)
{
    if (m_plain)
        m_plain->setTextCursor(cursor);
    else if (m_rich)
        m_rich->setTextCursor(cursor);
}

// Counts the positions a text takes when a CR LF pair is one position, and its line ends when
// pLineEnds is given. "a\r\nb\nc" has 6 characters, one CR, two LFs and one pair: 5 positions and
// 2 line ends.
long CountRichEditPositions(QStringView text, long* pLineEnds)
{
    // A load hands a whole file of tens of millions of characters here on
    // the window thread, so the characters are compared eight at a time:
    // each CR, LF and paragraph separator ends a line, and a CR LF pair is
    // one line end and one position. The 16-bit lane sums are added up
    // before they can overflow.
    using Lanes = std::uint16_t __attribute__((vector_size(16)));
    constexpr qsizetype kLanes = 8;
    // A lane grows by at most one per block, so it holds at most 8192 when it is added up, well
    // within 16 bits.
    constexpr qsizetype kBlocksPerSum = 8192;
    const Lanes cr = {u'\r', u'\r', u'\r', u'\r', u'\r', u'\r', u'\r', u'\r'};
    const Lanes lf = {u'\n', u'\n', u'\n', u'\n', u'\n', u'\n', u'\n', u'\n'};
    const Lanes ps = {0x2029, 0x2029, 0x2029, 0x2029, 0x2029, 0x2029, 0x2029, 0x2029};
    const char16_t* const chars = text.utf16();
    const qsizetype size = text.size();
    long nCr = 0;
    long nLf = 0;
    long nParagraphs = 0;
    long nCrLf = 0;
    qsizetype i = 0;
    // Each block also reads the character after it, for the CR LF pairs.
    while (size - i > kLanes)
    {
        Lanes sumCr{};
        Lanes sumLf{};
        Lanes sumPs{};
        Lanes sumCrLf{};
        // The 1 taken off keeps the character after the last block inside the text. With 17
        // characters left two blocks are read, and the second one's shifted read ends at index 16,
        // the last; with 16 left only one block is read.
        const qsizetype nBlocks = std::min((size - i - 1) / kLanes, kBlocksPerSum);
        for (qsizetype b = 0; b < nBlocks; ++b, i += kLanes)
        {
            Lanes here;
            Lanes next;
            // Copied rather than read through a vector pointer, since the text need not lie on a
            // 16-byte boundary.
            std::memcpy(&here, chars + i, sizeof here);
            std::memcpy(&next, chars + i + 1, sizeof next);
            // A true comparison is all ones: subtracting it adds one.
            const Lanes isCr = (Lanes)(here == cr);
            sumCr -= isCr;
            sumLf -= (Lanes)(here == lf);
            sumPs -= (Lanes)(here == ps);
            // The second vector is the text shifted by one character, so a lane is set in both
            // only where a CR has an LF right after it. A pair that spans two blocks is counted
            // once, in the block of its CR.
            sumCrLf -= isCr & (Lanes)(next == lf);
        }
        for (qsizetype k = 0; k < kLanes; ++k)
        {
            nCr += sumCr[k];
            nLf += sumLf[k];
            nParagraphs += sumPs[k];
            nCrLf += sumCrLf[k];
        }
    }
    // The tail of at most eight characters. Its last one has nothing after it, so the index is
    // tested before the next character is read.
    for (; i < size; ++i)
    {
        nCr += chars[i] == u'\r';
        nLf += chars[i] == u'\n';
        nParagraphs += chars[i] == u'\x2029';
        nCrLf += i + 1 < size && chars[i] == u'\r' && chars[i + 1] == u'\n';
    }
    if (pLineEnds)
        *pLineEnds = nCr + nLf + nParagraphs - nCrLf;
    return static_cast<long>(size - nCrLf);
}

// A negative nPos stands for the end of all the text and finishes any pending append. A position
// already loaded leaves the append running, so a read near the top does not wait for the rest. The
// text can be longer afterwards, so callers must measure the length after this call, not before.
void CRichEditCtrl::FinishPendingBeyond(long nPos) const
{
    CTextAppender* appender = CTextAppender::Of(GetWidget(), false);
    if (appender && appender->IsPending() && (nPos < 0 || nPos > GetTextLength()))
        appender->Finish();
}

void CRichEditCtrl::AppendTextInSlices(const QString& text, bool bFollowFromStart, qsizetype nFrom,
                                       long nPositions, long nLineEnds)
{
    if (CTextAppender* appender = CTextAppender::Of(GetWidget(), true))
        appender->Append(text, nFrom, bFollowFromStart, nPositions, nLineEnds);
}

void CRichEditCtrl::KeepPlaceDuringSlices(long nStartChar, long nEndChar, int nHorizontal,
                                          int nVertical)
{
    if (CTextAppender* appender = CTextAppender::Of(GetWidget(), true))
        appender->KeepPlace(nStartChar, nEndChar, nHorizontal, nVertical);
}

bool CRichEditCtrl::IsAppendPending() const
{
    const CTextAppender* appender = CTextAppender::Of(GetWidget(), false);
    return appender && appender->IsPending();
}

void CRichEditCtrl::FinishAppend()
{
    // A negative position finishes whatever is pending, however much is loaded.
    FinishPendingBeyond(-1);
}

void CRichEditCtrl::CancelAppend()
{
    if (CTextAppender* appender = CTextAppender::Of(GetWidget(), false))
        appender->Cancel();
}

long CRichEditCtrl::GetFinalTextLength() const
{
    const CTextAppender* appender = CTextAppender::Of(GetWidget(), false);
    // What is loaded plus what is still to come, without finishing the append.
    return GetTextLength() + (appender ? appender->PendingLength() : 0);
}

long GetFinalTextSize(const CRichEditCtrl& edit)
{
    QAbstractScrollArea* widget = edit.GetWidget();
    QTextDocument* document = nullptr;
    if (auto* plain = qobject_cast<QPlainTextEdit*>(widget))
        document = plain->document();
    else if (auto* rich = qobject_cast<QTextEdit*>(widget))
        document = rich->document();
    CTextLines* lines = LinesOf(widget, document);
    if (!lines)
        return edit.GetFinalTextLength();
    // A cut takes a position but is no character: 105 positions with 5 cuts make a text of 100.
    return edit.GetFinalTextLength() - lines->CutCount();
}

int CRichEditCtrl::GetFinalLineCount() const
{
    const CTextAppender* appender = CTextAppender::Of(GetWidget(), false);
    // Each line end still to come adds one line to those already loaded.
    return GetLineCount() + static_cast<int>(appender ? appender->PendingLineEnds() : 0);
}

void CRichEditCtrl::SetAppendDoneHandler(std::function<void(bool)> handler)
{
    if (CTextAppender* appender = CTextAppender::Of(GetWidget(), true))
        appender->SetDoneHandler(std::move(handler));
}

long CRichEditCtrl::Clamp(long nPos) const
{
    // The length itself is allowed: it is the place after the last character.
    return std::clamp(nPos, 0L, GetTextLength());
}

void CRichEditCtrl::GetSel(long& nStartChar, long& nEndChar) const
{
    nStartChar = nEndChar = 0;
    if (!IsWindow())
        return;
    const QTextCursor cursor = TextCursor();
    // These come in order whichever way the selection was made, so start is never above end even
    // when the caret stands at the start.
    nStartChar = cursor.selectionStart();
    nEndChar = cursor.selectionEnd();
}

void CRichEditCtrl::SetSel(long nStartChar, long nEndChar)
{
    if (!IsWindow())
        return;
    QTextCursor cursor = TextCursor();
    // A start of -1 only drops the selection; the caret stays where it is and nEndChar is not
    // looked at.
    if (nStartChar == -1)
    {
        cursor.clearSelection();
        SetTextCursor(cursor);
        return;
    }
    // The end of the text is the end of all of it, slices still pending
    // included.
    FinishPendingBeyond(std::max(nStartChar, nEndChar) > GetTextLength() ? -1 : nEndChar);
    // Taken again, since finishing an append may have changed the document and the widget's
    // cursor.
    cursor = TextCursor();
    const long length = GetTextLength();
    // SetSel(0, -1) selects everything: the negative end has finished the append above, so the
    // length is that of the whole text by now.
    if (nEndChar < 0 || nEndChar > length)
        nEndChar = length;
    cursor.setPosition(Clamp(nStartChar));
    // The anchor stays at the start and the caret goes to the end, so an end below the start gives
    // a selection that runs backwards.
    cursor.setPosition(nEndChar, QTextCursor::KeepAnchor);
    SetTextCursor(cursor);
}

QString CRichEditCtrl::GetSelText() const
{
    long start = 0;
    long end = 0;
    GetSel(start, end);
    return GetTextRange(start, end);
}

// Replaces the cursor's selection with text and leaves the cursor behind it. With bCanUndo false,
// undo is switched off around the insertion. That drops the document's whole history as well, so
// earlier edits cannot be undone afterwards either.
void CRichEditCtrl::InsertWithUndo(QTextCursor& cursor, const QString& text, bool bCanUndo)
{
    QTextDocument* document = Document();
    const bool undoWasOn = document->isUndoRedoEnabled();
    if (!bCanUndo && undoWasOn)
        document->setUndoRedoEnabled(false);
    // The edit block makes the insertion one undo step, however many pieces the text is cut into.
    if (CutsLongLines(GetWidget()) && !Packs())
    {
        // New lines and long ones keep the editor's cuts true.
        cursor.beginEditBlock();
        InsertCutText(cursor, text);
        cursor.endEditBlock();
    }
    else
        cursor.insertText(text);
    if (!bCanUndo && undoWasOn)
        document->setUndoRedoEnabled(true);
}

void CRichEditCtrl::ReplaceSel(const QString& text, bool bCanUndo)
{
    if (!IsWindow())
        return;
    // Finished before the cursor is taken, so that no slice arrives in the middle of the edit.
    FinishAppend();
    QTextCursor cursor = TextCursor();
    InsertWithUndo(cursor, text, bCanUndo);
    // The local cursor stands after the new text; handing it back puts the widget's caret there
    // and leaves nothing selected.
    SetTextCursor(cursor);
}

void CRichEditCtrl::ReplaceRange(long nStart, long nEnd, const QString& text, bool bCanUndo)
{
    QTextDocument* document = Document();
    if (!document)
        return;
    FinishAppend();
    const long length = GetTextLength();
    if (nEnd < 0 || nEnd > length)
        nEnd = length;
    // A cursor of its own, not the widget's: unlike ReplaceSel, this does not set the widget's
    // caret or selection to the replaced range.
    QTextCursor cursor(document);
    cursor.setPosition(Clamp(nStart));
    cursor.setPosition(nEnd, QTextCursor::KeepAnchor);
    InsertWithUndo(cursor, text, bCanUndo);
}

QString CRichEditCtrl::GetWindowText() const
{
    return GetTextRange(0, -1);
}

void CRichEditCtrl::SetWindowText(const QString& text)
{
    // Slices still waiting belong to the text being replaced; left pending, they would be added to
    // the new one.
    if (CTextAppender* appender = CTextAppender::Of(GetWidget(), false))
        appender->Cancel();
    if (CutsLongLines(GetWidget()) && HasLongLine(text))
    {
        // Long lines go in cut (see TextLineIndex.h), each piece a
        // paragraph marked as such.
        if (m_plain)
            m_plain->setPlainText(QString());
        else
            m_rich->setPlainText(QString());
        QTextDocument* document = Document();
        const bool bUndo = document->isUndoRedoEnabled();
        // Filling the document is no edit of the user's, so it must leave no undo step; undo is
        // put back below as it was found.
        document->setUndoRedoEnabled(false);
        QTextCursor cursor(document);
        cursor.beginEditBlock();
        AppendOutputText(cursor, text, Packs());
        cursor.endEditBlock();
        document->setUndoRedoEnabled(bUndo);
        // The insertion marks the document as modified, which a freshly set text is not.
        document->setModified(false);
        // A new cursor stands at position 0, so the caret is at the start, as after setPlainText.
        QTextCursor caret(document);
        SetTextCursor(caret);
        return;
    }
    // A plain edit gets the text as it is unless it packs its lines; a QTextEdit gets it packed in
    // any case.
    if (m_plain)
        m_plain->setPlainText(Packs() ? PackOutputLines(text) : text);
    else if (m_rich)
        m_rich->setPlainText(PackOutputLines(text));
}

long CRichEditCtrl::GetTextLength() const
{
    const QTextDocument* document = Document();
    // The document counts the separator that ends its last paragraph as a character: an empty one
    // has a count of 1 and so a length of 0.
    return document ? document->characterCount() - 1 : 0;
}

QString CRichEditCtrl::GetTextRange(long nFirst, long nLast) const
{
    QTextDocument* document = Document();
    if (!document)
        return QString();
    // Comes before the length is taken, as the clamping below must see the text that this may add.
    FinishPendingBeyond(nLast);
    const long length = GetTextLength();
    if (nLast < 0 || nLast > length)
        nLast = length;
    nFirst = std::clamp(nFirst, 0L, length);
    // An empty or reversed range reads as an empty text.
    if (nFirst >= nLast)
        return QString();
    // Only a range with a cut inside needs putting together block by block; the cursor's own text
    // would show each cut as a line end.
    if (CTextLines* lines = Lines())
    {
        if (lines->CutsBefore(nLast) != lines->CutsBefore(nFirst))
            return TextWithoutCuts(document, nFirst, nLast, nullptr);
    }
    QTextCursor cursor(document);
    cursor.setPosition(nFirst);
    cursor.setPosition(nLast, QTextCursor::KeepAnchor);
    return ToCallerText(cursor.selectedText());
}

// Where lines are kept packed, several share a paragraph (see
// TextLineIndex.h), so lines come from the line index; elsewhere (the
// editor) lines are paragraphs.
long CRichEditCtrl::LineFromChar(long nIndex) const
{
    QTextDocument* document = Document();
    if (!document)
        return 0;
    // -1 asks for the line where the selection starts, which is the caret's line when nothing is
    // selected.
    if (nIndex == -1)
        nIndex = TextCursor().selectionStart();
    if (CTextLines* lines = Lines())
        return lines->LineFromPosition(Clamp(nIndex));
    return document->findBlock(Clamp(nIndex)).blockNumber();
}

int CRichEditCtrl::LineIndex(int nLine) const
{
    QTextDocument* document = Document();
    if (!document)
        return -1;
    CTextLines* lines = Lines();
    // -1 means the line of the caret here, not of the selection's start as in LineFromChar. The
    // two differ when a selection spans lines and its caret is at the far end.
    if (nLine == -1)
    {
        nLine = lines ? static_cast<int>(LineFromChar(TextCursor().position()))
                      : TextCursor().block().blockNumber();
    }
    if (lines)
        return static_cast<int>(lines->LineStart(nLine));
    const QTextBlock block = document->findBlockByNumber(nLine);
    // A line number outside the document finds no valid block and gives -1.
    return block.isValid() ? block.position() : -1;
}

long CRichEditCtrl::LineStartOf(long nPos) const
{
    // Needs a document and a position inside it; LineLength checks for both before it calls this
    // or LineEndOf.
    if (CTextLines* lines = Lines())
        return lines->LineStart(lines->LineFromPosition(nPos));
    return Document()->findBlock(nPos).position();
}

long CRichEditCtrl::LineEndOf(long nPos) const
{
    if (CTextLines* lines = Lines())
        return lines->LineEnd(lines->LineFromPosition(nPos));
    const QTextBlock block = Document()->findBlock(nPos);
    // A block's length includes its separator. "abc" at position 10 has length 4, so the line ends
    // at 13, right after the "c".
    return block.position() + block.length() - 1;
}

// The argument is a character position, not a line number: the result is the length of the line
// that holds this position, or 0 when it lies outside the text.
int CRichEditCtrl::LineLength(int nLine) const
{
    if (!Document())
        return 0;
    // Characters of the text: the cuts of a long line are none.
    auto length = [this](long nFrom, long nTo)
    { return nTo - nFrom - CutsIn(Document(), GetWidget(), nFrom, nTo); };
    // -1 asks for the unselected characters of the lines the selection touches: those before it on
    // its first line plus those after it on its last. With 2..5 selected in "hello world" that is
    // 2 + 6 = 8.
    if (nLine == -1)
    {
        const QTextCursor cursor = TextCursor();
        const long nStart = cursor.selectionStart();
        const long nEnd = cursor.selectionEnd();
        return static_cast<int>(length(LineStartOf(nStart), nStart) +
                                length(nEnd, LineEndOf(nEnd)));
    }
    if (nLine < 0 || nLine > GetTextLength())
        return 0;
    return static_cast<int>(length(LineStartOf(nLine), LineEndOf(nLine)));
}

int CRichEditCtrl::GetLineCount() const
{
    QTextDocument* document = Document();
    if (!document)
        return 0;
    if (CTextLines* lines = Lines())
        return static_cast<int>(lines->LineCount());
    return document->blockCount();
}

QString CRichEditCtrl::GetLine(int nIndex) const
{
    QTextDocument* document = Document();
    if (!document)
        return QString();
    // A line not loaded yet needs the rest of a pending append; lines already there are read
    // without waiting for it.
    if (nIndex >= GetLineCount())
        FinishPendingBeyond(-1);
    if (CTextLines* lines = Lines())
    {
        // A negative start means that there is no such line, and the answer is an empty text.
        const long nStart = lines->LineStart(nIndex);
        return nStart < 0 ? QString() : GetTextRange(nStart, lines->LineEnd(nIndex));
    }
    const QTextBlock block = document->findBlockByNumber(nIndex);
    return block.isValid() ? ToCallerText(block.text()) : QString();
}

int CRichEditCtrl::GetFirstVisibleLine() const
{
    // The line is the one at the top left corner of the view. Without a line index the paragraph's
    // number is the line's number; otherwise the position goes through LineFromChar.
    if (m_plain && !Lines())
        return m_plain->cursorForPosition(QPoint(0, 0)).blockNumber();
    if (m_plain)
        return static_cast<int>(LineFromChar(m_plain->cursorForPosition(QPoint(0, 0)).position()));
    if (m_rich)
        return static_cast<int>(LineFromChar(m_rich->cursorForPosition(QPoint(0, 0)).position()));
    return 0;
}

void CRichEditCtrl::LineScroll(int nLines)
{
    QScrollBar* bar = IsWindow() ? GetWidget()->verticalScrollBar() : nullptr;
    if (!bar)
        return;
    // The plain editor scrolls by lines; the rich one by pixels.
    const int step = m_plain ? 1 : GetWidget()->fontMetrics().lineSpacing();
    // The scroll bar keeps the value within its range, so scrolling too far stops at the first or
    // last place.
    bar->setValue(bar->value() + nLines * step);
}

long CRichEditCtrl::CharFromPos(QPoint point) const
{
    if (m_plain)
        return m_plain->cursorForPosition(point).position();
    if (m_rich)
        return m_rich->cursorForPosition(point).position();
    return 0;
}

QPoint CRichEditCtrl::PosFromChar(long nChar) const
{
    QTextDocument* document = Document();
    if (!document)
        return QPoint();
    QTextCursor cursor(document);
    cursor.setPosition(Clamp(nChar));
    // The point is in the coordinates of the viewport, the same that CharFromPos takes.
    return m_plain ? m_plain->cursorRect(cursor).topLeft() : m_rich->cursorRect(cursor).topLeft();
}

// Returns the position of the nearest match, or -1 with *pEnd left alone. Searching down, matches
// lie between nMin and nMax, a negative nMax meaning the end of the text. Searching up, they lie
// between nMax and nMin with the one nearest the upper end first, a negative nMin meaning the end
// and a negative nMax the start.
long CRichEditCtrl::FindText(unsigned dwFlags, long nMin, long nMax, const QString& text,
                             long* pEnd) const
{
    // The document holds one position per line end, so a needle with CR LF would match nothing and
    // have the wrong length.
    const QString needle = NormalizeLineEnds(text);
    if (!IsWindow() || needle.isEmpty())
        return -1;
    // The text is read a window at a time, never whole: a search in a long
    // script costs the part it passes over, and a window overlaps the next
    // by the length of the needle so that no match is cut. Each window also
    // holds the characters before it, for the whole-word rule.
    FinishPendingBeyond(-1);
    QTextDocument* document = Document();
    const long length = GetTextLength();
    const long size = needle.size();
    const Qt::CaseSensitivity cs =
        (dwFlags & FR_MATCHCASE) ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const bool wholeWord = (dwFlags & FR_WHOLEWORD) != 0;
    // A cut of a long line (TextLineIndex.h) takes a position that the
    // text read back does not hold, and a match may go over one: indexes
    // of a window become positions past the cuts before them.
    long first = 0;
    std::vector<qsizetype> cuts; // the window's indexes that a cut stood before
    // Sets first and cuts for the window it reads. The lambdas below translate by these two, so
    // their answers hold only for the window read last.
    auto read = [&](long nFrom, long nTo)
    {
        first = nFrom;
        cuts.clear();
        if (CTextLines* lines = Lines())
        {
            if (lines->CutsBefore(nTo) != lines->CutsBefore(nFrom))
                return TextWithoutCuts(document, nFrom, nTo, &cuts);
        }
        return GetTextRange(nFrom, nTo);
    };
    // Adds one for each cut at or before the index. With first 10 and a cut before index 5, index
    // 4 is position 14 and index 5 is position 16; position 15 is the cut's own.
    auto positionOf = [&](qsizetype at)
    {
        return first + static_cast<long>(
                           at + (std::upper_bound(cuts.begin(), cuts.end(), at) - cuts.begin()));
    };
    // The index of the first character at nPos or after it.
    auto indexOf = [&](long nPos)
    {
        // Counts the cuts that lie before nPos. With first 10 and a cut before index 5, position
        // 16 has one cut before it and gives 16 - 10 - 1 = 5; position 15, the cut itself, gives 5
        // too, the character after it.
        qsizetype nBefore = 0;
        while (nBefore < static_cast<qsizetype>(cuts.size()) &&
               first + cuts[static_cast<std::size_t>(nBefore)] + nBefore < nPos)
            ++nBefore;
        return static_cast<qsizetype>(nPos - first) - nBefore;
    };
    // Reckoned from the match's last character, not from the one after it: a cut right behind the
    // match would otherwise be counted into it. Cuts inside the match are counted.
    auto endOf = [&](qsizetype at) { return positionOf(at + size - 1) + 1; };
    // Enough to hold a match starting before nTo, cuts in it included.
    auto readEnd = [&](long nTo)
    { return std::min(nTo + size + size / kDisplayPieceChars + 1, length); };
    long found = -1;
    long foundEnd = -1;
    if (dwFlags & FR_DOWN)
    {
        const long low = std::clamp(nMin, 0L, length);
        const long high = (nMax < 0 || nMax > length) ? length : nMax;
        // Matches start in [from, to) and end by high.
        for (long from = low; found < 0 && from + size <= high; from += kFindWindow)
        {
            // The upper bound is exclusive. With high 100 and a needle of 5 the last possible
            // start is 95, so the bound is at most 96.
            const long to = std::min(from + kFindWindow, high - size + 1);
            // Two positions back, not one: the position just before may be a cut, which yields no
            // character for the whole-word test.
            const QString window = read(std::max(from - 2, 0L), readEnd(to));
            // A match that starts at or after the window's bound is left to the next window. After
            // a rejected match the search goes on one character further, so overlapping candidates
            // are tried too.
            for (qsizetype at = window.indexOf(needle, indexOf(from), cs);
                 at >= 0 && positionOf(at) < to; at = window.indexOf(needle, at + 1, cs))
            {
                // A match with cuts inside takes more positions than the needle has characters, so
                // it can pass high although its start is below the bound. Later ones end later
                // still, so the rest of the window is given up.
                if (endOf(at) > high)
                    break;
                if (!wholeWord || IsWholeWordAt(window, at, size))
                {
                    found = positionOf(at);
                    foundEnd = endOf(at);
                    break;
                }
            }
        }
    }
    else
    {
        long high = (nMin < 0 || nMin > length) ? length : nMin;
        long low = nMax < 0 ? 0 : std::min(nMax, length);
        // The two ends may come in either order when searching up.
        if (low > high)
            std::swap(low, high);
        // Matches start in [from, to), nearest to high first, and end by high.
        for (long to = high - size + 1; found < 0 && to > low; to -= kFindWindow)
        {
            // Windows go back from the end of the range, and the last of them is cut off at low.
            const long from = std::max(to - kFindWindow, low);
            const QString window = read(std::max(from - 2, 0L), readEnd(to));
            const qsizetype lowest = indexOf(from);
            // lastIndexOf reads a negative start as counted from the end, so stop before it.
            for (qsizetype at = indexOf(to) - 1; at >= lowest; --at)
            {
                at = window.lastIndexOf(needle, at, cs);
                // Covers no match at all, which is -1, as well as one that belongs to an earlier
                // window or lies before the range.
                if (at < lowest)
                    break;
                // Goes on instead of stopping as the search down does: a match further back ends
                // earlier and may still fit.
                if (endOf(at) > high)
                    continue;
                if (!wholeWord || IsWholeWordAt(window, at, size))
                {
                    found = positionOf(at);
                    foundEnd = endOf(at);
                    break;
                }
            }
        }
    }
    if (found >= 0 && pEnd)
        *pEnd = foundEnd;
    return found;
}

void CRichEditCtrl::SetCharFormat(long nStart, long nEnd, const CHARFORMAT& cf)
{
    QTextDocument* document = Document();
    if (!document)
        return;
    // Holds only the attributes named in dwMask. As it is merged at the end, the others keep what
    // each character had.
    QTextCharFormat format;
    if (cf.dwMask & CFM_BOLD)
        format.setFontWeight((cf.dwEffects & CFE_BOLD) ? QFont::Bold : QFont::Normal);
    if (cf.dwMask & CFM_ITALIC)
        format.setFontItalic((cf.dwEffects & CFE_ITALIC) != 0);
    if (cf.dwMask & CFM_UNDERLINE)
        format.setFontUnderline((cf.dwEffects & CFE_UNDERLINE) != 0);
    if (cf.dwMask & CFM_STRIKEOUT)
        format.setFontStrikeOut((cf.dwEffects & CFE_STRIKEOUT) != 0);
    if (cf.dwMask & CFM_COLOR)
    {
        // The automatic colour is stored as the palette's text colour of this moment, a fixed
        // colour like any other.
        format.setForeground((cf.dwEffects & CFE_AUTOCOLOR)
                                 ? GetWidget()->palette().color(QPalette::Text)
                                 : cf.crTextColor);
    }
    FinishPendingBeyond(nEnd);
    const long length = GetTextLength();
    if (nEnd < 0 || nEnd > length)
        nEnd = length;
    QTextCursor cursor(document);
    cursor.setPosition(Clamp(nStart));
    cursor.setPosition(nEnd, QTextCursor::KeepAnchor);
    cursor.mergeCharFormat(format);
}

void CRichEditCtrl::SetSelectionCharFormat(const CHARFORMAT& cf)
{
    long start = 0;
    long end = 0;
    GetSel(start, end);
    // With nothing selected the range is empty and no text in the document changes its look.
    SetCharFormat(start, end, cf);
}

CHARFORMAT CRichEditCtrl::GetCharFormat(long nPos) const
{
    CHARFORMAT cf;
    QTextDocument* document = Document();
    if (!document)
        return cf;
    QTextCursor cursor(document);
    // A cursor reports the format of the character before it.
    cursor.setPosition(std::min(Clamp(nPos) + 1, GetTextLength()));
    const QTextCharFormat format = cursor.charFormat();
    cf.dwMask = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT | CFM_COLOR;
    // Weights heavier than bold count as bold too.
    if (format.fontWeight() >= QFont::Bold)
        cf.dwEffects |= CFE_BOLD;
    if (format.fontItalic())
        cf.dwEffects |= CFE_ITALIC;
    if (format.fontUnderline())
        cf.dwEffects |= CFE_UNDERLINE;
    if (format.fontStrikeOut())
        cf.dwEffects |= CFE_STRIKEOUT;
    // Text without a colour of its own is reported as automatic, and crTextColor is then left as
    // it was made.
    if (format.hasProperty(QTextFormat::ForegroundBrush))
        cf.crTextColor = format.foreground().color();
    else
        cf.dwEffects |= CFE_AUTOCOLOR;
    return cf;
}

void CRichEditCtrl::SetTabStops(long nStepTwips)
{
    QWidget* widget = GetWidget();
    if (!widget || nStepTwips < 0)
        return;
    // Kept in twips, so that GetTabStops gives back the very number set here and not one reckoned
    // back from pixels.
    widget->setProperty(kTabStepProperty, static_cast<qlonglong>(nStepTwips));
    // 1440 twips make an inch: 720 twips at 96 dots per inch are 48 pixels. A step of 0 brings
    // back the default distance.
    const qreal pixels =
        nStepTwips == 0 ? kDefaultTabPixels : nStepTwips * widget->logicalDpiX() / qreal(1440);
    if (m_plain)
        m_plain->setTabStopDistance(pixels);
    else
        m_rich->setTabStopDistance(pixels);
}

void CRichEditCtrl::SetTabStopDistance(qreal pixels)
{
    QWidget* widget = GetWidget();
    if (!widget || pixels < 0)
        return;
    // The reverse of the reckoning in SetTabStops, rounded to whole twips: 48 pixels at 96 dots
    // per inch are stored as 720. Here too 0 stands for the default distance.
    widget->setProperty(kTabStepProperty,
                        static_cast<qlonglong>(std::lround(pixels * 1440 / widget->logicalDpiX())));
    const qreal distance = pixels == 0 ? kDefaultTabPixels : pixels;
    if (m_plain)
        m_plain->setTabStopDistance(distance);
    else
        m_rich->setTabStopDistance(distance);
}

long CRichEditCtrl::GetTabStops() const
{
    const QWidget* widget = GetWidget();
    // A widget whose tab stops were never set has no such property, which reads as 0, the value
    // for the default.
    return widget ? static_cast<long>(widget->property(kTabStepProperty).toLongLong()) : 0;
}

void CRichEditCtrl::SetFont(const QFont& font)
{
    if (QWidget* widget = GetWidget())
        widget->setFont(font);
}

void CRichEditCtrl::HideSelection(bool bHide)
{
    QWidget* widget = GetWidget();
    // Hiding twice must not get past here: the second time would save the palette already changed
    // and lose the real one.
    if (!widget || bHide == IsSelectionHidden())
        return;
    if (bHide)
    {
        QPalette palette = widget->palette();
        widget->setProperty(kHiddenPaletteProperty, QVariant::fromValue(palette));
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        {
            // The selection takes the colours of ordinary text and so cannot be seen, but it still
            // exists and GetSel still reports it.
            palette.setColor(group, QPalette::Highlight, palette.color(group, QPalette::Base));
            palette.setColor(group, QPalette::HighlightedText,
                             palette.color(group, QPalette::Text));
        }
        widget->setPalette(palette);
    }
    else
    {
        // The whole saved palette comes back, so a palette given to the widget while the selection
        // was hidden is replaced.
        widget->setPalette(widget->property(kHiddenPaletteProperty).value<QPalette>());
        // Clears the flag that IsSelectionHidden reads.
        widget->setProperty(kHiddenPaletteProperty, QVariant());
    }
}

bool CRichEditCtrl::IsSelectionHidden() const
{
    const QWidget* widget = GetWidget();
    return widget && widget->property(kHiddenPaletteProperty).isValid();
}

void CRichEditCtrl::SetReadOnly(bool bReadOnly)
{
    if (m_plain)
        m_plain->setReadOnly(bReadOnly);
    else if (m_rich)
        m_rich->setReadOnly(bReadOnly);
}

bool CRichEditCtrl::IsReadOnly() const
{
    if (m_plain)
        return m_plain->isReadOnly();
    return m_rich && m_rich->isReadOnly();
}

bool CRichEditCtrl::GetModify() const
{
    const QTextDocument* document = Document();
    return document && document->isModified();
}

void CRichEditCtrl::SetModify(bool bModified)
{
    if (QTextDocument* document = Document())
        document->setModified(bModified);
}

int CRichEditCtrl::SetUndoLimit(int nLimit)
{
    QTextDocument* document = Document();
    if (!document)
        return 0;
    nLimit = std::max(nLimit, 0);
    // Only whether the limit is above zero matters to the document; the number itself is kept for
    // GetUndoLimit. Switching undo off also drops the history.
    document->setUndoRedoEnabled(nLimit > 0);
    GetWidget()->setProperty(kUndoLimitProperty, nLimit);
    return nLimit;
}

int CRichEditCtrl::GetUndoLimit() const
{
    const QWidget* widget = GetWidget();
    if (!widget)
        return 0;
    const QVariant limit = widget->property(kUndoLimitProperty);
    // A stored 0 is a valid answer and differs from a limit never set, which gives the default.
    return limit.isValid() ? limit.toInt() : kDefaultUndoLimit;
}

void CRichEditCtrl::LimitText(long nChars)
{
    if (QWidget* widget = GetWidget())
    {
        widget->setProperty(kTextLimitProperty,
                            static_cast<qlonglong>(nChars <= 0 ? kZeroTextLimit : nChars));
    }
}

long CRichEditCtrl::GetLimitText() const
{
    const QWidget* widget = GetWidget();
    if (!widget)
        return 0;
    const QVariant limit = widget->property(kTextLimitProperty);
    return limit.isValid() ? static_cast<long>(limit.toLongLong()) : kDefaultTextLimit;
}

void CRichEditCtrl::SetWordWrap(bool bWrap)
{
    if (m_plain)
        ApplyWordWrap(m_plain.data(), bWrap);
    else if (m_rich)
        ApplyWordWrap(m_rich.data(), bWrap);
}

bool CRichEditCtrl::GetWordWrap() const
{
    if (m_plain)
        return HasWordWrap(m_plain.data());
    return m_rich && HasWordWrap(m_rich.data());
}

bool CRichEditCtrl::CanUndo() const
{
    const QTextDocument* document = Document();
    return document && document->isUndoAvailable();
}

bool CRichEditCtrl::CanRedo() const
{
    const QTextDocument* document = Document();
    return document && document->isRedoAvailable();
}

void CRichEditCtrl::Undo()
{
    // Pending slices go in first, so that the step taken back is applied to the whole text. Redo,
    // Cut, Paste and Clear do the same before they change the document.
    FinishAppend();
    if (m_plain)
        m_plain->undo();
    else if (m_rich)
        m_rich->undo();
}

void CRichEditCtrl::Redo()
{
    FinishAppend();
    if (m_plain)
        m_plain->redo();
    else if (m_rich)
        m_rich->redo();
}

void CRichEditCtrl::EmptyUndoBuffer()
{
    if (QTextDocument* document = Document())
        document->clearUndoRedoStacks();
}

void CRichEditCtrl::Copy()
{
    // A long line shown cut is copied whole (the widget's own copy would
    // turn each cut into a line end).
    long nStart = 0;
    long nEnd = 0;
    GetSel(nStart, nEnd);
    if (CutsIn(Document(), GetWidget(), nStart, nEnd) > 0)
    {
        // This way only plain text reaches the clipboard; a selection without cuts goes through
        // the widget's own copy below.
        if (QClipboard* clipboard = QGuiApplication::clipboard())
            clipboard->setText(GetSelText());
        return;
    }
    if (m_plain)
        m_plain->copy();
    else if (m_rich)
        m_rich->copy();
}

void CRichEditCtrl::Cut()
{
    FinishAppend();
    if (m_plain)
        m_plain->cut();
    else if (m_rich)
        m_rich->cut();
}

void CRichEditCtrl::Paste()
{
    FinishAppend();
    if (m_plain)
        m_plain->paste();
    else if (m_rich)
        m_rich->paste();
}

void CRichEditCtrl::Clear()
{
    if (!IsWindow())
        return;
    FinishAppend();
    QTextCursor cursor = TextCursor();
    // Removes the selection, not the whole text; with nothing selected the text stays as it is.
    cursor.removeSelectedText();
    SetTextCursor(cursor);
}

void CRichEditCtrl::SetRedraw(bool bRedraw)
{
    if (QWidget* widget = GetWidget())
        widget->setUpdatesEnabled(bRedraw);
}

void CRichEditCtrl::RedrawWindow()
{
    // A scroll area paints its text in the viewport, so the update must go there and not to the
    // widget around it. The painting comes later, from the event loop.
    if (QAbstractScrollArea* widget = GetWidget())
        widget->viewport()->update();
}

void CRichEditCtrl::ScrollCaret()
{
    if (m_plain)
        m_plain->ensureCursorVisible();
    else if (m_rich)
        m_rich->ensureCursorVisible();
}

int CRichEditCtrl::GetScrollPos(int nBar) const
{
    const QAbstractScrollArea* widget = GetWidget();
    if (!widget)
        return 0;
    // Any value but SB_VERT means the horizontal bar. The unit is the bar's own: vertically, lines
    // for a plain edit and pixels for a rich one.
    return (nBar == SB_VERT ? widget->verticalScrollBar() : widget->horizontalScrollBar())->value();
}

void CRichEditCtrl::SetScrollPos(int nBar, int nPos)
{
    // A position outside the bar's range is brought to its nearest end by the bar itself.
    if (QAbstractScrollArea* widget = GetWidget())
        (nBar == SB_VERT ? widget->verticalScrollBar() : widget->horizontalScrollBar())
            ->setValue(nPos);
}
