// The rich edit control in place: a handle over a QPlainTextEdit (the SQL
// editor and the output pane) or a QTextEdit that offers the members the views
// and the control helpers drive: selection as character positions, lines,
// text ranges, searching, character formats, tab stops, undo limit, word
// wrap, read-only and modified state.
//
// Positions count characters from 0 with ONE for each line end, as the text
// document counts them; texts read back (GetWindowText, GetTextRange, GetLine,
// GetSelText) end their lines with a single '\n', so an index into such a text
// is a position of the control, except where long lines are shown cut
// (KeepLinesPacked, KeepLinesCut): each cut takes a position that no text
// read back holds, and RichEditCuts.h converts between the two. Text handed
// in may end lines with CR LF, LF or CR; each line end becomes one position. Lines are the text's
// own lines (paragraphs, and where lines are kept packed also the lines a U+2028 ends, since
// several lines share a paragraph), not the lines a word-wrapped view shows.
//
// A CRichEditCtrl does not own its widget: the widget belongs to its Qt
// parent, and the handle is cheap to copy. Once the widget is gone, calls
// answer empty values (0, -1, false, an empty text) and change nothing.
// Settings that the text document cannot hold itself (tab stops in twips,
// undo and text limits) are kept on the widget, so every handle of the same
// widget sees them.
//
// Long texts can go in slices (AppendTextInSlices): the event loop keeps
// running while they go in, and the document shows them as they arrive.
// Until they are all in, GetTextLength and the line calls describe what
// the document holds now; reads that reach past it (GetWindowText, a
// GetTextRange or GetLine beyond it, FindText) and edits first put the
// rest in, so they never see a part of the text; SetWindowText drops what
// is pending. UI thread only; nothing here throws.
#pragma once

#include <QColor>
#include <QPoint>
#include <QPointer>
#include <QString>

#include <functional>

class CTextLines;
class QAbstractScrollArea;
class QFont;
class QPlainTextEdit;
class QTextCursor;
class QTextDocument;
class QTextEdit;
class QWidget;

// Flags of FindText.
constexpr unsigned FR_DOWN = 0x00000001;
constexpr unsigned FR_WHOLEWORD = 0x00000002;
constexpr unsigned FR_MATCHCASE = 0x00000004;

// Character format masks and effects.
constexpr unsigned CFM_BOLD = 0x00000001;
constexpr unsigned CFM_ITALIC = 0x00000002;
constexpr unsigned CFM_UNDERLINE = 0x00000004;
constexpr unsigned CFM_STRIKEOUT = 0x00000008;
constexpr unsigned CFM_COLOR = 0x40000000;
constexpr unsigned CFE_BOLD = CFM_BOLD;
constexpr unsigned CFE_ITALIC = CFM_ITALIC;
constexpr unsigned CFE_UNDERLINE = CFM_UNDERLINE;
constexpr unsigned CFE_STRIKEOUT = CFM_STRIKEOUT;
constexpr unsigned CFE_AUTOCOLOR = CFM_COLOR; // the text colour of the palette

// Scroll bars for GetScrollPos and SetScrollPos.
constexpr int SB_HORZ = 0;
constexpr int SB_VERT = 1;

// A character format: dwMask names the members that count.
struct CHARFORMAT
{
    unsigned dwMask = 0;
    unsigned dwEffects = 0;
    QColor crTextColor;
};

// The positions text takes in the control (CR LF counts once) and, in
// *pLineEnds, its line ends (CR LF, CR, LF, U+2029).
long CountRichEditPositions(QStringView text, long* pLineEnds = nullptr);

class CRichEditCtrl
{
public:
    CRichEditCtrl() = default;
    explicit CRichEditCtrl(QPlainTextEdit* edit);
    explicit CRichEditCtrl(QTextEdit* edit);

    void Attach(QPlainTextEdit* edit);
    void Attach(QTextEdit* edit);

    // Keeps up to 64 lines in one paragraph of the plain text edit (a
    // QTextEdit always does): each paragraph costs memory of its own, so a
    // read-only pane of millions of short lines holds far less. Positions,
    // lines and the texts read back stay the same. Call it before any text
    // goes in; the widget keeps the mark.
    void KeepLinesPacked();
    // Shows a line longer than a bound (RichEditCuts.h) cut into display
    // lines, each line of the text staying its own paragraph (the editor):
    // the texts read back, Copy, FindText, the line calls and text put in
    // (ReplaceSel, ReplaceRange, SetWindowText, AppendTextInSlices) see and
    // keep the text's own lines. Call it before any text goes in; the widget
    // keeps the mark.
    void KeepLinesCut();

    // The widget, or null when none is attached or it was destroyed.
    QAbstractScrollArea* GetWidget() const;
    bool IsWindow() const { return GetWidget() != nullptr; }

    // Selection. GetSel answers start <= end. SetSel puts the anchor at start
    // and the caret at end (positions past the text mean its end); (0, -1)
    // selects everything and a start of -1 removes the selection, leaving the
    // caret where it is. The caret is scrolled into view.
    void GetSel(long& nStartChar, long& nEndChar) const;
    void SetSel(long nStartChar, long nEndChar);
    QString GetSelText() const;
    // Replaces the selection; without bCanUndo the change is not undoable and
    // the undo history is emptied, since earlier steps no longer fit the text.
    void ReplaceSel(const QString& text, bool bCanUndo = false);
    // Replaces nStart..nEnd (-1: the end) without touching the selection or
    // scrolling; a selection edge at nEnd moves past the new text, as it
    // would for typing.
    void ReplaceRange(long nStart, long nEnd, const QString& text, bool bCanUndo = false);

    // The whole text. Setting it empties the undo history, clears the
    // modified flag and puts the caret at 0.
    QString GetWindowText() const;
    void SetWindowText(const QString& text);
    long GetTextLength() const;
    QString GetTextRange(long nFirst, long nLast) const; // nLast -1: the end

    // Appends text at the end, in slices: the first (up to 8192 characters)
    // goes in at once, the rest each time the event loop comes round,
    // behind what is still pending. While nothing is selected and the caret stands
    // at the end (at position 0 only with bFollowFromStart), the caret
    // follows the end and the view scrolls along; otherwise the selection
    // and the scrolled place stay. Not undoable. Only text from nFrom on is
    // appended (a long text goes in without being copied first); a caller
    // that knows its positions and line ends (CountRichEditPositions) can
    // give them, so a long text is not counted first.
    void AppendTextInSlices(const QString& text, bool bFollowFromStart = true, qsizetype nFrom = 0,
                            long nPositions = -1, long nLineEnds = -1);
    // The selection (start, end) and scroll positions to hold while the
    // pending text goes in, unless the user moves the caret meanwhile.
    void KeepPlaceDuringSlices(long nStartChar, long nEndChar, int nHorizontal, int nVertical);
    bool IsAppendPending() const;
    // Puts everything pending in now.
    void FinishAppend();
    // Drops what is pending (the done handler hears false).
    void CancelAppend();
    // Length and line count once everything pending is in.
    long GetFinalTextLength() const;
    int GetFinalLineCount() const;
    // Called once when the pending text has gone in (true) or was dropped
    // (false); replaces an earlier handler.
    void SetAppendDoneHandler(std::function<void(bool)> handler);

    // Lines, from 0. -1 stands for the line of the selection start (the caret).
    long LineFromChar(long nIndex) const;
    int LineIndex(int nLine = -1) const; // first position of the line; -1 when none
    // Length without the line end of the line holding the position; for -1 the
    // characters of the selection's lines that are not selected.
    int LineLength(int nLine = -1) const;
    int GetLineCount() const;
    QString GetLine(int nIndex) const; // without its line end; empty when none
    int GetFirstVisibleLine() const;
    void LineScroll(int nLines);
    // The position nearest to a point of the viewport, and back.
    long CharFromPos(QPoint point) const;
    QPoint PosFromChar(long nChar) const;

    // Searches nMin..nMax. With FR_DOWN the first match starting at nMin or
    // later and ending by nMax (-1: the end). Without it the search runs
    // backwards from nMin to nMax (-1: the start) and finds the match nearest
    // nMin. FR_WHOLEWORD wants no letter, digit or '_' next to the match.
    // Answers the match's start or -1, and its end in *pEnd when given.
    long FindText(unsigned dwFlags, long nMin, long nMax, const QString& text,
                  long* pEnd = nullptr) const;

    // Character formats of a range or of the selection.
    void SetCharFormat(long nStart, long nEnd, const CHARFORMAT& cf);
    void SetSelectionCharFormat(const CHARFORMAT& cf);
    CHARFORMAT GetCharFormat(long nPos) const; // the format of the character at nPos

    // Tab stops every nStepTwips twips (1440 per inch) across the whole text,
    // also for text added later; 0 when the default distance applies.
    void SetTabStops(long nStepTwips);
    // Tab stops every pixels (the text layout's device-independent pixels)
    // as given, fraction and all, where a step must match the text's own
    // advances; GetTabStops answers it in whole twips.
    void SetTabStopDistance(qreal pixels);
    long GetTabStops() const;

    void SetFont(const QFont& font);
    void HideSelection(bool bHide);
    bool IsSelectionHidden() const;
    void SetReadOnly(bool bReadOnly = true);
    bool IsReadOnly() const;
    bool GetModify() const;
    void SetModify(bool bModified = true);
    // The text document keeps every undo step it is given; the limit is
    // recorded and answered, and a limit of 0 switches undo off.
    int SetUndoLimit(int nLimit);
    int GetUndoLimit() const;
    // Recorded for callers that read it back; typing is not cut off.
    void LimitText(long nChars);
    long GetLimitText() const;
    void SetWordWrap(bool bWrap);
    bool GetWordWrap() const;

    bool CanUndo() const;
    bool CanRedo() const;
    void Undo();
    void Redo();
    void EmptyUndoBuffer();
    void Copy();
    void Cut();
    void Paste();
    void Clear();

    // Redrawing off holds back painting until it is switched on again.
    void SetRedraw(bool bRedraw);
    void RedrawWindow();
    void ScrollCaret();
    int GetScrollPos(int nBar) const;
    void SetScrollPos(int nBar, int nPos);

private:
    QTextDocument* Document() const;
    QTextCursor TextCursor() const;
    bool Packs() const;
    // The lines of a text whose long lines are cut, else null.
    CTextLines* Lines() const;
    void SetTextCursor(const QTextCursor& cursor);
    long Clamp(long nPos) const;
    // The first position of the line holding nPos, and the position of its end.
    long LineStartOf(long nPos) const;
    long LineEndOf(long nPos) const;
    // Puts pending slices in before a read that reaches past them.
    void FinishPendingBeyond(long nPos) const;
    void InsertWithUndo(QTextCursor& cursor, const QString& text, bool bCanUndo);

    QPointer<QPlainTextEdit> m_plain;
    QPointer<QTextEdit> m_rich;
};
