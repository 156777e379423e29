// The delimited text writers: the recordset form streams one line per
// record into the file; the grid form reads the visible grid's cells.
#include "results/DelimitedTextWriter.h"

#include "common/ErrorText.h"
#include "results/AtomicFileWriter.h"
#include "results/DelimitedTextLine.h"
#include "results/ExcelPublish.h"
#include "results/GridClipboard.h"
#include "results/GridExportCells.h"
#include "results/MSHFlexGrid.h"
#include "results/ResultView.h"

#include <QApplication>
#include <QCursor>

#include <algorithm>

namespace
{
const QString kLineEnd = QStringLiteral("\r\n");
const QString kNoName = QStringLiteral("<No name>");
const QString kNull = QStringLiteral("<NULL>");

// A spreadsheet reads consecutive delimiters of a long delimiter as one, so
// an empty text would shift the columns after it.
bool SubstitutesEmpty(BOOL bExcel, const QString& delimiter)
{
    return bExcel && delimiter.size() >= 2;
}

class CScopedWaitCursor
{
public:
    CScopedWaitCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~CScopedWaitCursor() { QApplication::restoreOverrideCursor(); }
    CScopedWaitCursor(const CScopedWaitCursor&) = delete;
    CScopedWaitCursor& operator=(const CScopedWaitCursor&) = delete;
};

// The value of the field on the current record as the export writes it:
// booleans as 1 or 0, everything else, bytes as hex among them, by the one
// value conversion; a value that conversion refuses by its display text.
void ReadFieldText(const ADODB::Field& field, ADODB::DataTypeEnum type, QString& text)
{
    try
    {
        switch (type)
        {
        case ADODB::adBoolean:
        {
            const _variant_t value = field.Value();
            if (value.vt == VT_NULL)
                text.resize(0);
            else
                text = VariantToText(value);
            break;
        }
        default:
            field.ValueText(text);
            break;
        }
    }
    catch (const _com_error&)
    {
        const _variant_t value = field.Value();
        text = value.vt == VT_NULL ? QString() : VariantToText(value);
    }
}

// Whether a column of this type may hold its values as the row's own UTF-8
// (Field::ValueUtf8): text. Values of other columns are made as text.
bool IsTextType(ADODB::DataTypeEnum type)
{
    switch (type)
    {
    case ADODB::adBSTR:
    case ADODB::adChar:
    case ADODB::adVarChar:
    case ADODB::adLongVarChar:
    case ADODB::adWChar:
    case ADODB::adVarWChar:
    case ADODB::adLongVarWChar:
        return true;
    default:
        return false;
    }
}

// Whether a value of this text is longer than a workbook cell holds.
bool IsLongerThanACell(QStringView text)
{
    return text.size() > kWorkbookMaxCellCharacters;
}

// The same for a value of valid UTF-8, counted in UTF-16 code units as the
// workbook counts: one a character, two beyond the BMP (a four-byte form).
// No more units than bytes, so the count is made only for a long value.
bool IsLongerThanACell(QByteArrayView utf8)
{
    if (utf8.size() <= kWorkbookMaxCellCharacters)
        return false;
    qsizetype units = 0;
    for (const char c : utf8)
    {
        const auto byte = static_cast<unsigned char>(c);
        units += (byte & 0xC0) != 0x80;
        units += byte >= 0xF0;
    }
    return units > kWorkbookMaxCellCharacters;
}

// How many columns of a line a workbook's sheet holds, from the line's
// 0-based number: none beyond its last line.
long ColumnsInSheet(long nLine, long nColumns)
{
    return nLine < kWorkbookMaxRows ? std::min<long>(nColumns, kWorkbookMaxColumns) : 0;
}

// Appends the field's value on the current record: the row's own UTF-8
// where it is the value's text, else the text ReadFieldText makes. A value
// longer than a workbook cell holds is counted in pLongTexts when given.
void AppendFieldValue(CDelimitedTextLine& line, const ADODB::Field& field, ADODB::DataTypeEnum type,
                      QString& text, bool bSubstitute, long* pLongTexts)
{
    QByteArrayView bytes;
    if (IsTextType(type) && field.ValueUtf8(bytes) && !(bytes.isEmpty() && bSubstitute))
    {
        if (pLongTexts && IsLongerThanACell(bytes))
            ++*pLongTexts;
        line.AppendUtf8Value(bytes);
        return;
    }
    ReadFieldText(field, type, text);
    if (pLongTexts && IsLongerThanACell(text))
        ++*pLongTexts;
    line.AppendValue(text.isEmpty() && bSubstitute ? kNull : text);
}
} // namespace

bool IsExcelNumericType(int type)
{
    switch (type)
    {
    case ADODB::adSmallInt:
    case ADODB::adInteger:
    case ADODB::adSingle:
    case ADODB::adDouble:
    case ADODB::adCurrency:
    case ADODB::adBoolean:
    case ADODB::adDecimal:
    case ADODB::adTinyInt:
    case ADODB::adUnsignedTinyInt:
    case ADODB::adUnsignedSmallInt:
    case ADODB::adUnsignedInt:
    case ADODB::adBigInt:
    case ADODB::adUnsignedBigInt:
    case ADODB::adNumeric:
    case ADODB::adVarNumeric:
        return true;
    default:
        return false;
    }
}

void AppendDelimitedValue(QString& line, const QString& text, const QString& qualifier)
{
    line += qualifier;
    if (qualifier.isEmpty() || !text.contains(qualifier))
        line += text;
    else
    {
        QString doubled = text;
        doubled.replace(qualifier, qualifier + qualifier);
        line += doubled;
    }
    line += qualifier;
}

bool ExportRecordsetToCsv(const ExportOptions& options, ADODB::Recordset& recordset,
                          const QString& path, const std::function<bool()>& isStopped,
                          DelimitedExportResult& result)
{
    auto stopped = [&isStopped] { return isStopped && isStopped(); };
    CAtomicFileWriter file(path);
    file.Open();
    const ADODB::FieldsPtr fields = recordset.Fields();
    const long nFields = fields ? fields->Count() : 0;
    result.nFieldCount = nFields;
    result.nLinesWritten = 0;
    result.numericColumns.clear();
    result.nLongTexts = 0;
    const bool bExcel = options.m_bPublishToExcel != 0;
    const bool bSubstitute = SubstitutesEmpty(options.m_bPublishToExcel, options.m_strDelimiter);

    if (!stopped() && nFields > 0)
    {
        std::vector<ADODB::FieldPtr> columns;
        std::vector<ADODB::DataTypeEnum> types;
        columns.reserve(static_cast<std::size_t>(nFields));
        for (long i = 0; i < nFields; ++i)
        {
            columns.push_back(fields->Item(i));
            types.push_back(columns.back()->Type());
        }

        // Lines are made as UTF-8 and handed to the file in pieces of some
        // hundred kilobytes.
        constexpr qsizetype kPiece = 256 * 1024;
        CDelimitedTextLine line(options.m_strQualifier, options.m_strDelimiter);
        line.Reserve(kPiece + kPiece / 4);
        for (long i = 0; i < nFields && !stopped(); ++i)
        {
            if (options.m_bFieldNames)
            {
                if (i > 0)
                    line.AppendDelimiter();
                const QString name = columns[i]->Name();
                if (bExcel && i < kWorkbookMaxColumns && IsLongerThanACell(name))
                    ++result.nLongTexts;
                line.AppendValue(name.isEmpty() && bSubstitute ? kNoName : name);
            }
            if (bExcel && IsExcelNumericType(types[i]))
                result.numericColumns.insert(static_cast<int>(i));
        }
        if (options.m_bFieldNames && !stopped())
        {
            line.AppendLineEnd();
            ++result.nLinesWritten;
        }

        if (!stopped() && !recordset.BOF())
        {
            QString text;
            while (!stopped() && !recordset.EndOfFile())
            {
                // Only values inside the workbook's sheet are counted.
                const long nCounted = bExcel ? ColumnsInSheet(result.nLinesWritten, nFields) : 0;
                for (long i = 0; i < nFields; ++i)
                {
                    if (i > 0)
                        line.AppendDelimiter();
                    AppendFieldValue(line, *columns[i], types[i], text, bSubstitute,
                                     i < nCounted ? &result.nLongTexts : nullptr);
                }
                line.AppendLineEnd();
                ++result.nLinesWritten;
                if (line.Size() >= kPiece)
                {
                    file.Write(line.Bytes());
                    line.Clear();
                }
                recordset.MoveNext();
            }
        }
        if (!stopped())
            file.Write(line.Bytes());
    }
    if (stopped())
    {
        file.Discard();
        return false;
    }
    file.Commit();
    return true;
}

GridExportResult ExportGridToCsv(CResultView& view, CAtomicFileWriter& file,
                                 const QString& qualifier, const QString& delimiter,
                                 BOOL bFieldNames, BOOL bExcel, BOOL bSelection)
{
    CScopedWaitCursor waitCursor;
    const CMSHFlexGrid* pGrid = view.m_pGrid;
    if (!pGrid)
        throw std::runtime_error(kUnknownErrorText);
    const CMSHFlexGridCtrl& control = *pGrid->GetControl();
    const GridRange range = bSelection
                                ? GetGridSelection(control)
                                : GridRange{1, control.GetRows() - 1, 1, control.GetCols() - 1};
    if (bExcel)
        view.m_excelNumericColumns = GridNumericColumns(*pGrid, range);
    CGridExportCells cells(view);
    GridExportResult result =
        WriteGridCsv(cells, range, file, qualifier, delimiter, bFieldNames, bExcel, {});
    file.Commit();
    return result;
}

std::set<int> GridNumericColumns(const CMSHFlexGrid& grid, const GridRange& range)
{
    std::set<int> numeric;
    const GridColumnKinds kinds = grid.Facts().ColumnKinds();
    for (long col = range.nFirstCol; col <= range.nLastCol; ++col)
        if (kinds.integers.count(static_cast<int>(col)) ||
            kinds.decimals.count(static_cast<int>(col)))
            numeric.insert(static_cast<int>(col - range.nFirstCol));
    return numeric;
}

GridExportResult WriteGridCsv(CGridExportCells& cells, const GridRange& range,
                              CAtomicFileWriter& file, const QString& qualifier,
                              const QString& delimiter, BOOL bFieldNames, BOOL bExcel,
                              const std::function<void()>& afterCell)
{
    const long nFirstRow = range.nFirstRow;
    const long nLastRow = range.nLastRow;
    const long nFirstCol = range.nFirstCol;
    const long nLastCol = range.nLastCol;
    const bool bSubstitute = SubstitutesEmpty(bExcel, delimiter);
    GridExportResult result;
    result.nColumns = nLastCol - nFirstCol + 1;
    // A value longer than a workbook cell holds, inside the sheet, counts.
    auto count = [&](const QString& text, long col)
    {
        if (bExcel && col - nFirstCol < ColumnsInSheet(result.nLines, result.nColumns) &&
            IsLongerThanACell(text))
            ++result.nLongTexts;
    };
    QString line;
    if (bFieldNames)
    {
        for (long col = nFirstCol; col <= nLastCol; ++col)
        {
            if (col > nFirstCol)
                line += delimiter;
            const QString caption = cells.Caption(col);
            count(caption, col);
            AppendDelimitedValue(line, caption.isEmpty() && bSubstitute ? kNoName : caption,
                                 qualifier);
        }
        line += kLineEnd;
        file.Write(line);
        ++result.nLines;
    }
    for (long row = nFirstRow; row <= nLastRow; ++row)
    {
        line.resize(0);
        for (long col = nFirstCol; col <= nLastCol; ++col)
        {
            if (col > nFirstCol)
                line += delimiter;
            const QString text = cells.Cell(row, col);
            count(text, col);
            AppendDelimitedValue(line, text.isEmpty() && bSubstitute ? kNull : text, qualifier);
            if (afterCell)
                afterCell();
        }
        if (row < nLastRow)
        {
            line += kLineEnd;
            ++result.nLines;
        }
        file.Write(line);
    }
    result.nBinaryNotHeld = cells.BinaryValuesNotHeld();
    return result;
}
