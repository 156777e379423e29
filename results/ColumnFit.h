// The text a grid column's size to fit measures for one of its cells: the
// cell's text with room for one character more where a short text or a
// high-resolution screen needs it, a caption with room for its sort mark,
// and for the row-number column an "X" for each digit of its largest row
// number. Pure functions; any thread.
#pragma once

#include <QString>

// The text measured for the cell at nRow, nCol (text, ignored for column 0)
// of a grid of nRows rows (the caption row included); bExtraChar is set on
// a screen of more than 96 pixels per inch, where every text takes one
// character more.
QString ColumnFitText(long nRow, long nCol, const QString& text, long nRows, bool bExtraChar);
