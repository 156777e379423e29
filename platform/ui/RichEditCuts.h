// Long lines in a rich edit control that keeps its lines packed (the output
// pane): a line of more than 1000 characters is shown cut into display
// lines of 1000 characters, so that the control lays it out as quickly as
// short lines. Each cut takes one position of the control, but no
// character of the text: the texts read back (GetWindowText, GetTextRange,
// GetLine, GetSelText), Copy, FindText and the line calls of CRichEditCtrl
// leave the cuts out and see the text's own lines. So there, unlike
// elsewhere, an index into a text read back is not always a position of
// the control. UI thread only; nothing here throws.
#pragma once

class CRichEditCtrl;

// The characters of the text read back once everything pending is in: the
// final length without the cuts.
long GetFinalTextSize(const CRichEditCtrl& edit);
