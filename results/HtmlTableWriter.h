// HTML export: a result set as one bordered table whose first row holds the
// column names, inside a FONT element of a small page, in UTF-8 with CR LF
// ending the mark-up's lines. Two writers make the same mark-up:
// ExportRecordsetToHtml writes a whole page from a recordset (the
// execute-and-save worker), ExportGridToHtmlTable the table of the visible
// grid or its selection (grid export and the HTML copy), from the cell
// texts CGridExportCells makes (GridExportCells.h).
//
// Cell texts are escaped (&, <, >, " and an empty text as &nbsp;) so any
// value shows as the text it is; line feeds and carriage returns inside a
// value are kept as they are. Characters a page cannot hold, the same as
// the XML export replaces (C0 controls other than tab, line feed and
// carriage return, unpaired surrogates, U+FFFE and U+FFFF), become U+FFFD.
// Binary values are written as "0x" and two upper-case hex digits a byte.
// Files are written whole or not at all (CAtomicFileWriter): a failure or
// a stop leaves an existing file as it was and nothing under a new name.
//
// ExportRecordsetToHtml runs on the save worker and polls the stop
// callback between cells and rows; the grid writers run on the
// user-interface thread, but for BuildGridHtmlTable, which may run on a
// worker. Failures raise CFileException (the file) or
// _com_error (the recordset, a value that cannot be converted).
#pragma once

#include "platform/ado/Ado.h"

#include <QString>

#include <functional>

class CAtomicFileWriter;
class CGridExportCells;
class CResultView;
struct GridRange;

// The page around the table.
extern const char kHtmlPageOpening[];
extern const char kHtmlPageClosing[];

// A caption or cell text as the table shows it.
QString EscapeHtmlCell(const QString& text);

// The value as text by the standard conversion; raises _com_error
// (DISP_E_TYPEMISMATCH) for a value without a text form.
QString ConvertVariantToText(const VARIANT& value);

// Writes the recordset's rows from the current one to its end as a page at
// path. fieldCount gets the field count. A recordset without fields writes
// an empty file. Answers true when the page was written whole, false when
// stopped (then no file is left in place of the target).
bool ExportRecordsetToHtml(ADODB::Recordset& recordset, const QString& path,
                           const std::function<bool()>& isStopped, long& fieldCount);

// The table of the view's visible grid: the selection (ordered corners)
// when selection is set, else every data row and column; row 0 gives the
// captions (whole), column 0 (row numbers) is left out. With
// a file every part goes to the file as it is made and the text answered
// holds only the table start and the opening of the caption row; without
// one the answer is the whole table. pBinaryNotHeld, when given, gets the
// binary values written as the grid's placeholder.
QString ExportGridToHtmlTable(const CResultView& view, bool selection,
                              CAtomicFileWriter* file = nullptr, int* pBinaryNotHeld = nullptr);

// The table of range's cells, the same as ExportGridToHtmlTable answers for
// that selection without a file. It reads the cells through the grid's
// any-thread members, so a worker may build it while the window's thread
// goes on; afterCell, when set, is called after each data cell (work that
// is to stop throws from it).
QString BuildGridHtmlTable(CGridExportCells& cells, const GridRange& range,
                           const std::function<void()>& afterCell);

// The whole page of range's cells, as ExportGridToHtmlFile writes it,
// written into the opened file, which is left for the caller to put in
// place or drop; like BuildGridHtmlTable, a worker may write it. Answers
// the binary values written as the grid's placeholder.
int WriteGridHtmlPage(CGridExportCells& cells, const GridRange& range, CAtomicFileWriter& file,
                      const std::function<void()>& afterCell);

// The whole page of the visible grid (or its selection) written to path,
// or into the opened file, which is then put in place. Answer the binary
// values written as the grid's placeholder.
int ExportGridToHtmlFile(const CResultView& view, bool selection, const QString& path);
int ExportGridToHtmlFile(const CResultView& view, bool selection, CAtomicFileWriter& file);
