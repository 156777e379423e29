// Delimited text export: a result set as lines of values, each value
// between two copies of the text qualifier and the delimiter between two
// values, optionally after a first line of column names. Two writers make
// the same lines: ExportRecordsetToCsv from an open recordset (the
// execute-and-save worker, one result set per file) and ExportGridToCsv
// from the visible result grid or its selection.
//
// The file is UTF-8 without a byte-order mark, every line ended by CR LF.
// Values are written byte for byte, line feeds and carriage returns inside
// them too, so a reader gets back the value the database holds. With a
// qualifier, a qualifier inside a value is written twice, so a reader can
// tell it from the value's end; with no qualifier values are written as
// they are. Binary values are written as "0x" and two upper-case hex digits
// a byte (NULL and a value without bytes as the empty text), as the one
// value conversion gives them. Values are written whole: a long grid cell
// gives the text it stands for, never its shortened form; a grid writes
// its cells as CGridExportCells makes them (GridExportCells.h).
//
// Files are written whole or not at all (CAtomicFileWriter): a failure or
// a stop leaves an existing file as it was and nothing under a new name.
//
// Spreadsheet publishing: with the publish flag the writers list the
// columns a spreadsheet is to read as numbers and count the values longer
// than a workbook cell holds (kWorkbookMaxCellCharacters) inside its sheet,
// which the workbook cuts; with a delimiter of two or more characters an
// empty column name is written as "<No name>" and an empty value as
// "<NULL>", since the spreadsheet then reads consecutive delimiters as one.
//
// ExportRecordsetToCsv runs on the save worker and polls the stop callback
// between records; ExportGridToCsv runs on the user-interface thread,
// WriteGridCsv also on a worker.
// Failures raise CFileException (the file) or _com_error (the recordset).
#pragma once

#include "platform/ado/Ado.h"
#include "platform/ui/WinTypes.h"
#include "results/ExportOptions.h"

#include <QString>

#include <functional>
#include <set>

class CAtomicFileWriter;
class CGridExportCells;
class CMSHFlexGrid;
class CResultView;
struct GridRange;

// What a recordset export tells besides the file.
struct DelimitedExportResult
{
    long nFieldCount = 0;   // the recordset's fields: the published columns
    long nLinesWritten = 0; // lines written, the column-name line included
    // Filled with the publish flag: 0-based positions of numeric columns,
    // and the values (column names among them) inside the workbook's sheet
    // that are longer than its cells hold.
    std::set<int> numericColumns;
    long nLongTexts = 0;
};

// What a grid export tells besides the file.
struct GridExportResult
{
    long nColumns = 0; // the columns written
    int nLines = 0;    // the line ends written: one less than the lines
    // With publishing, as DelimitedExportResult::nLongTexts.
    int nLongTexts = 0;
    // Binary values written as the placeholder (GridExportCells.h).
    int nBinaryNotHeld = 0;
};

// Whether a column of this ADO type is read as a number by a spreadsheet.
bool IsExcelNumericType(int type);

// Appends qualifier + text + qualifier to line by the rules above.
void AppendDelimitedValue(QString& line, const QString& text, const QString& qualifier);

// Writes the recordset's rows from the current one to its end into path,
// with the qualifier, delimiter, column-name and publish choices of
// options. Answers true when the file was written whole, false when
// isStopped answered true (then nothing is left in place of the target).
// A recordset without fields writes an empty file.
bool ExportRecordsetToCsv(const ExportOptions& options, ADODB::Recordset& recordset,
                          const QString& path, const std::function<bool()>& isStopped,
                          DelimitedExportResult& result);

// Writes the view's visible grid, or with bSelection its selection (rows
// and columns between the current cell and the selection's end), into the
// opened file and puts the file in place. Row 0 gives the column names
// whole; column 0 (row numbers) is never written. Data
// rows are separated by line ends, and the last one has none. With bExcel
// the view's m_excelNumericColumns gets the numeric columns.
GridExportResult ExportGridToCsv(CResultView& view, CAtomicFileWriter& file,
                                 const QString& qualifier, const QString& delimiter,
                                 BOOL bFieldNames, BOOL bExcel, BOOL bSelection);

// The columns of range a workbook takes as numbers (the grid's integer and
// decimal columns), counted from the range's first; any thread.
std::set<int> GridNumericColumns(const CMSHFlexGrid& grid, const GridRange& range);

// The lines ExportGridToCsv writes for range's cells, written into the
// opened file, which is left for the caller to put in place or drop. It
// reads the cells through the grid's any-thread members, so a worker may
// write them; afterCell, when set, is called after each data cell (work
// that is to stop throws from it).
GridExportResult WriteGridCsv(CGridExportCells& cells, const GridRange& range,
                              CAtomicFileWriter& file, const QString& qualifier,
                              const QString& delimiter, BOOL bFieldNames, BOOL bExcel,
                              const std::function<void()>& afterCell);
