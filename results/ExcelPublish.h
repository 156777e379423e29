// Publishing a delimited-text export as a spreadsheet workbook, with
// LibreOffice Calc standing in for Excel: the text is imported with the
// export's qualifier and delimiter and one format per column (general for
// the columns the export found numeric, text for all others, so codes with
// leading zeros stay as written), saved as a workbook under the delimited
// file's name with ".xls" appended, and opened with the desktop's default
// program for workbooks.
//
// The workbook is made in a temporary folder beside it and moved over the
// workbook name only when complete: a failure leaves nothing new under that
// name (an older workbook stays as it was) and no temporary file behind.
// Calc's sheet has no frozen first row: its conversion cannot freeze panes.
//
// PublishCsvInExcel waits for Calc, so it runs on a worker thread (the
// publishing thread of execute-and-save, or the grid export's worker),
// never on the user-interface thread. Nothing here throws.
#pragma once

#include "platform/ui/WinTypes.h"

#include <QString>

#include <array>
#include <functional>
#include <set>
#include <vector>

// A column's import format: the column number (from 1) and 1 for the
// general format or 2 for the text format.
using ExcelColumnFormat = std::array<short, 2>;

// One format per column for nColumnCount columns: general where the 0-based
// position is in numericColumns, else text; none for a count of 0 or less.
std::vector<ExcelColumnFormat> BuildExcelColumnFormats(const std::set<int>& numericColumns,
                                                       int nColumnCount);

// Calc's import options for the text the export wrote: the delimiter's
// first character as separator (consecutive separators count as one when
// the delimiter is two or more characters long), the single quote as text
// qualifier when the qualifier is exactly "'" and else the double quote,
// UTF-8, from line 1, the column formats, and numbers read as written by
// the export (decimal point).
QString BuildCalcImportOptions(const QString& qualifier, const QString& delimiter,
                               const std::vector<ExcelColumnFormat>& formats);

// The workbook of a delimited file: its path with ".xls" appended.
QString GetWorkbookPath(const QString& csvPath);

// The sheet's name: the delimited file's name with its extension, cut to
// its first 30 characters when longer than 31, every character other than
// a letter or digit as "_".
QString GetWorkbookSheetName(const QString& csvPath);

// The most rows and columns a sheet of the workbook format holds, and the
// most characters (UTF-16 code units) a cell holds; the conversion drops
// what lies beyond them, and keeps the first characters of a longer text.
constexpr int kWorkbookMaxRows = 65536;
constexpr int kWorkbookMaxColumns = 256;
constexpr int kWorkbookMaxCellCharacters = 32767;

// What the user is told besides the success when the delimited file of
// path had more lines (nLines, the field-name line included) or more
// columns than a sheet holds, so the workbook lacks the rest, and when
// nLongTexts of its values inside the sheet were longer than a cell holds,
// so the workbook holds only their beginnings: a line for each, the sheet's
// first; empty when it all fits or a count is unknown (-1).
QString WorkbookLimitNote(const QString& path, int nLines, int nColumns, int nLongTexts);

// Makes the workbook of the delimited file at path and opens it. True when
// the workbook was made and handed to the desktop; false with the reason in
// error (the workbook stays when only the opening failed). bFreeze tells
// that the first line holds the column names. stopRequested, when given, is
// polled while Calc works and ends the publishing.
bool PublishCsvInExcel(const QString& path, BOOL bFreeze, const QString& qualifier,
                       const QString& delimiter, const std::set<int>& numericColumns,
                       int nColumnCount, QString& error,
                       const std::function<bool()>& stopRequested = {});
