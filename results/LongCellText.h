// Long cell texts: a grid cell holds at most a screenful of a long value;
// the fetch puts a marker and a key there instead and keeps the whole text
// in the grid's facts (CGridFacts::KeepLongText). Exports, copies and View
// Contents go through FullCellText so they always carry the whole value,
// never the marker. The key is the program's own reference: the grid shows
// the marker alone (ShownCellText). Any thread (the facts take their own
// lock); nothing throws.
#pragma once

#include <QString>

class CGridFacts;

// What a long cell shows in front of its key.
inline const QString kLongTextPrefix = QStringLiteral("(double-click to view the contents) | ");

// The whole text of a cell as the grid shows it: the kept text for a long
// cell, the shown text for every other cell.
QString FullCellText(const CGridFacts& facts, const QString& shown);

// What the grid shows for a cell holding text: the marker without the key
// for a long cell, the text itself for every other cell.
QString ShownCellText(const QString& text);
