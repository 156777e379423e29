// Long lines in a rich edit control that keeps its lines packed (the output
// pane): a line of more than 1000 characters is shown cut into display
// lines of 1000 characters, so that the control lays it out as quickly as
// short lines. Each cut takes one position of the control, but no
// character of the text: the texts read back (GetWindowText, GetTextRange,
// GetLine, GetSelText), Copy, FindText and the line calls of CRichEditCtrl
// leave the cuts out and see the text's own lines. So there, unlike
// elsewhere, an index into a text read back is not always a position of
// the control: the conversions below go between the two. They answer for
// the text the control holds now (reading the whole text first puts in
// what is pending), and where nothing is cut a position is its index.
// UI thread only; nothing here throws.
#pragma once

class CRichEditCtrl;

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
