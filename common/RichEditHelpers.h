// Helpers that drive the rich edit controls (the SQL editor and the output
// pane) the same way throughout the program: the selected text, brace
// matching, word and line selection, line text, tab stops, searching, and the
// output pane's text writer.
//
// Positions are the control's character positions (one for each line end,
// see platform/ui/RichEdit.h); where the output pane cuts a long line for
// display, the helpers read the text as it is and convert between its
// indexes and the positions (platform/ui/RichEditCuts.h). The brace set is "{}()[]<>", paired as
// (),
// [], {} and <>; braces inside quotes and comments count like any other, since
// the text is treated as plain text.
//
// UI thread only. None keeps state; a null control does nothing and answers
// an empty value. GoToMatchingBrace and SelectWordAtCaret never throw; the
// others pass a failure of the string class (std::bad_alloc) to the caller.
#pragma once

#include <QString>

class CRichEditCtrl;
class QFont;

// The selected text, cut at its first NUL.
QString GetRichEditSelText(const CRichEditCtrl* pEdit);

// End minus start of the selection.
long GetRichEditSelLength(const CRichEditCtrl* pEdit);

// True when nothing is selected and the character after the caret, or else
// the one before it, is a brace.
bool IsBraceAtCaret(const CRichEditCtrl* pEdit);

// Moves the caret to the brace matching the one at the caret (or else just
// before it), counting nesting: forwards from an opening brace, backwards from
// a closing one. The caret lands just before the match, except that a caret
// right after an opening brace lands right after its closing match. Nothing
// moves without a match.
void GoToMatchingBrace(CRichEditCtrl* pEdit);

// Selects the word at the caret: the run of word characters (anything but
// blanks and ASCII punctuation, '_' included) around it; on a blank or a
// punctuation character that one character; at a line end or the end of the
// text just the caret there. False for a null control or after a failure.
bool SelectWordAtCaret(CRichEditCtrl* pEdit);

// Selects, without its line end, the line max(nLine, 1) - 1 lines below the
// one holding nPos. When there is no such line, only the caret moves to nPos.
void SelectRichEditLine(long nPos, CRichEditCtrl* pEdit, int nLine);

// The text of the line holding nPos, without its line end.
QString GetRichEditLineText(const CRichEditCtrl* pEdit, long nPos);

// Tab stops every nTabSize spaces of font as the control lays them out,
// over the whole text, so that a tab always goes on to the next multiple of
// nTabSize columns of a fixed-pitch font. The selection stays as it was.
void SetRichEditTabStops(CRichEditCtrl* pEdit, const QFont& font, int nTabSize);

// Searches nStart..nEnd (-1: to the end, or, upwards, to the start) and
// answers the position of the match, or -1. Upwards the search runs from
// nStart back towards nEnd. Nothing is selected.
long FindRichEditText(long nStart, long nEnd, const QString& text, const CRichEditCtrl* pEdit,
                      bool bMatchCase, bool bWholeWord, bool bUp);

// One round of Find Next / Find Previous through a text: where the round
// began and whether it has come round from the end (or the start) to look
// before that place. bFirstSearch makes the next search note its start anew.
struct RichEditFindRound
{
    bool bFirstSearch = true;
    long lInitialSearchPos = 0;
    bool bWrapped = false;
};

// Searches from the selection downwards (bNext) or upwards, wrapping once to
// where the round began, and selects the match. False when the search came
// round to that place: the next search then starts a new round from the
// caret.
bool FindNextInRound(CRichEditCtrl* pEdit, RichEditFindRound& round, const QString& strFind,
                     bool bCase, bool bWord, bool bNext);

// The output pane's writer: appends the text (bAppend) or replaces the whole
// text with it. While the caret stands at the end with nothing selected, the
// output follows the end (the caret stays at 0 when a replaced text had it
// there); otherwise the user's selection and scroll position stay where they
// were. Appended text cannot be undone. A long text goes in slices from the
// event loop (CRichEditCtrl::AppendTextInSlices), behind any text still
// pending; replacing drops what is pending.
void PutRichEditText(bool bAppend, const QString& text, CRichEditCtrl* pEdit);
