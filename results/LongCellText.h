// Long cell texts: a grid cell holds at most a screenful of a long value;
// the fetch puts a marker and a key there instead and keeps the whole text
// in the results view (CResultView::m_longTexts). Exports and copies go
// through FullCellText so they always carry the whole value, never the
// marker. UI thread, like the view; nothing throws.
#pragma once

#include <QString>

class CResultView;

// What a long cell shows in front of its key.
inline const QString kLongTextPrefix = QStringLiteral("(double-click to view the contents) | ");

// The whole text of a cell as the grid shows it: the kept text for a long
// cell, the shown text for every other cell.
QString FullCellText(const CResultView& view, const QString& shown);
