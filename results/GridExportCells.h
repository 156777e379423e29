// The texts a grid's exports and copies write for its cells (Save As and
// Save Selection As in delimited text or HTML, Copy, Copy Column Name(s)
// and Data, Copy in HTML Format): a caption as it is (the grid draws its
// sort mark beside the caption, never in it), a long cell's whole text (FullCellText), and a binary column's
// value as exports from a recordset write it, "0x" and two upper-case hex
// digits a byte, wherever the grid holds the bytes.
//
// The grid shows a binary value as the text of its bytes when they are
// UTF-8 without a zero byte, and NULL, a value holding a zero byte or
// bytes that are not UTF-8 as "<Binary/Raw>" or with replacement
// characters. Those do not give the bytes back and the query cannot be read
// again, so such a value is written as "<Binary/Raw>" and counted: the
// command tells the user how many (BinaryNotHeldNote) instead of losing
// them without a word.
//
// User-interface thread, like the view. A running batch may still add long
// texts and column kinds: they are read through the grid's facts, under
// their own lock. Made without a grid shown it throws std::logic_error;
// nothing else throws beyond memory exhaustion.
#pragma once

#include <QString>

#include <set>

class CMSHFlexGrid;
class CResultView;

class CGridExportCells
{
public:
    // The cells of the view's grid shown (m_pGrid), which must be set.
    explicit CGridExportCells(const CResultView& view);

    // Row 0's caption of col, whole.
    QString Caption(long col) const;
    // The text written for the data cell (row from 1).
    QString Cell(long row, long col);
    // The same for a data cell of col that shows the text shown.
    QString Text(const QString& shown, long col);
    // The binary values written so far as "<Binary/Raw>".
    int BinaryValuesNotHeld() const { return m_nNotHeld; }

private:
    const CMSHFlexGrid& m_grid;
    std::set<int> m_binaryColumns;
    int m_nNotHeld = 0;
};

// What the grid shows for a binary value whose bytes it does not hold.
inline const QString kBinaryPlaceholder = QStringLiteral("<Binary/Raw>");

// The note after a grid export to path (or, with no path, a copy) that
// wrote nValues binary values as the placeholder.
QString BinaryNotHeldNote(int nValues, const QString& path = QString());
