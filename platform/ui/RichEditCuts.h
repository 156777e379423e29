// Long lines in a rich edit control that keeps its lines packed (the output
// pane) or cut (the editor): a line of more than 1000 characters is shown
// cut into display lines of 1000 characters, so that the control lays it
// out as quickly as short lines. Each cut takes one position of the control, but no
// character of the text: the texts read back (GetWindowText, GetTextRange,
// GetLine, GetSelText), Copy, FindText and the line calls of CRichEditCtrl
// leave the cuts out and see the text's own lines. So there, unlike
// elsewhere, an index into a text read back is not always a position of
// the control: the conversions below go between the two. They answer for
// the text the control holds now (reading the whole text first puts in
// what is pending), and where nothing is cut a position is its index.
// UI thread only; nothing here throws.
#pragma once

#include <QStringView>

class CRichEditCtrl;
class QTextCursor;

// The characters of the longest display line a cut line is shown in.
int CutLineChars();
// Whether the control shows a line cut now (positions and text indexes
// then differ).
bool HasCutLines(const CRichEditCtrl& edit);

// The characters of the text read back once everything pending is in: the
// final length without the cuts.
long GetFinalTextSize(const CRichEditCtrl& edit);

// The index, in the whole text read back, of the character at position
// nPos (a position at a cut: of the character after it). Clamped to the
// text.
long TextIndexFromPosition(const CRichEditCtrl& edit, long nPos);

// The position of the character at index nIndex of the text read back:
// past a cut that stands just before it, so a caret put there stands
// before the character on its display line. The end of the text for an
// index at or past it.
long PositionFromTextIndex(const CRichEditCtrl& edit, long nIndex);

// The position just after the character at index nIndex - 1: before a cut
// that stands there, so a selection that ends at nIndex ends on the
// display line of its last character. 0 for an index of 0 or less.
long EndPositionFromTextIndex(const CRichEditCtrl& edit, long nIndex);

// Whether a cut stands just before position nPos (nPos begins a display
// line that goes on with the line before it), or just after it (nPos ends
// a display line that the next one goes on from).
bool IsCutBefore(const CRichEditCtrl& edit, long nPos);
bool IsCutAfter(const CRichEditCtrl& edit, long nPos);

// The positions of the character (a surrogate pair is one) at text index
// nIndex, or before it (bBefore): what Backspace or Delete takes away at
// a caret that stands at a cut. false when there is none.
bool CharacterRange(const CRichEditCtrl& edit, long nIndex, bool bBefore, long& nFrom, long& nTo);

// Cuts again the display lines holding positions nFrom..nTo that have
// grown past nLongerThan characters (typing into a line adds to one
// display line), as part of the last undoable step, so an Undo takes the
// cut back with the change that made it. Answers whether it cut.
bool CutGrownLines(const CRichEditCtrl& edit, long nFrom, long nTo, int nLongerThan);

// Replaces cursor's selection by text as the control keeps it: in an
// editor that cuts long lines, each new line a line of its own and long
// ones cut; elsewhere as the cursor inserts it. The caller holds the edit
// block; the cursor ends after the text.
void InsertKeepingCuts(const CRichEditCtrl& edit, QTextCursor& cursor, QStringView text);
