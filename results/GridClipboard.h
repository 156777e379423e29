// The texts that the results pane's copy commands put on the clipboard: the
// grid selection as tab-separated cells with CR LF rows, the names of the
// selected columns, both, and the HTML clipboard container ("HTML Format":
// a header of byte offsets, then the page around the fragment) holding the
// table of the selection that the grid HTML writer makes. Cell texts come
// from the caller, whole (a long cell's full text, never its shortened
// display text).
//
// On this desktop the clipboard takes MIME data: the text as text/plain,
// the HTML table as text/html, and the container, byte for byte, under the
// Windows format name as Qt spells Windows formats, for programs that read
// it. User-interface thread only (the clipboard); the builders are
// reentrant. Nothing throws.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class CMSHFlexGridCtrl;

// The ordered rectangle of a grid's selection.
struct GridRange
{
    long nFirstRow = 1;
    long nLastRow = 1;
    long nFirstCol = 1;
    long nLastCol = 1;
};

// The selection of the control: rows from min(Row, RowSel) to
// max(Row, RowSel), columns likewise.
GridRange GetGridSelection(const CMSHFlexGridCtrl& control);

enum class GridCopyMode
{
    Data,        // the selected cells
    Names,       // the names of the selected columns, quoted, joined by ", "
    NamesAndData // the names joined by tabs, then the cells
};

// The cell text of (row, col); row 0 holds the captions.
using GridCellText = std::function<QString(long row, long col)>;

// The copy text of the range: names line (names modes) ended by CR LF, then
// the rows of cells (data modes), cells separated by tabs and rows by CR
// LF, with no line end after the last row. In the names mode each name is
// wrapped in the identifier quotes.
QString BuildGridCopyText(GridCopyMode mode, const GridRange& range, const GridCellText& cellText,
                          const QString& quotePrefix, const QString& quoteSuffix);

// Number of decimal digits of value; 1 for 0 or less.
int CountDecimalDigits(long long value);

// The "HTML Format" container of the UTF-8 fragment: "Version:0.9" and the
// StartHTML, EndHTML, StartFragment and EndFragment byte offsets (decimal,
// each line ended by CR LF), "<HTML>", "<BODY>" and the start comment, the
// fragment, the end comment, "</BODY>" and "</HTML>", every line ended by
// CR LF. The offsets are exact byte offsets into the container; EndHTML is
// its length.
QByteArray BuildClipboardHtml(const QByteArray& fragment);

// The MIME type under which the container is offered.
QString ClipboardHtmlFormat();

// Replaces the clipboard's contents by the text.
void PutTextOnClipboard(const QString& text);

// A big copy is made ready for the clipboard on a worker, in UTF-8 (any
// thread), and only handed over on the window's thread: the clipboard then
// gives those bytes to every program that pastes, with nothing left to
// encode on the window's thread, and holds half the memory of the text.
QByteArray PrepareClipboardText(const QString& text);
void PutTextOnClipboard(const QByteArray& utf8);

// The HTML table made ready for the clipboard: the table in UTF-8 and its
// container.
struct ClipboardHtml
{
    QByteArray table;
    QByteArray container;
};
ClipboardHtml PrepareClipboardHtml(const QString& table);

// Replaces the clipboard's contents by the HTML table: the container, the
// table as text/html, and its source as plain text. False when there is no
// clipboard.
bool PutHtmlOnClipboard(const QString& table);
bool PutHtmlOnClipboard(const ClipboardHtml& html);
