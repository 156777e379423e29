// The delimited text writers: the recordset form streams one line per
// record into the file; the grid form reads the visible grid's cells.
#include "results/DelimitedTextWriter.h"

#include "common/ErrorText.h"
#include "execution/WorkerValues.h"
#include "results/AtomicFileWriter.h"
#include "results/DelimitedTextLine.h"
#include "results/LongCellText.h"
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

// Text appended with every lone line feed as CR LF.
void AppendWithLineEnds(QString& line, QStringView text)
{
    qsizetype from = 0;
    for (qsizetype i = text.indexOf(QLatin1Char('\n')); i >= 0;
         i = text.indexOf(QLatin1Char('\n'), i + 1))
    {
        if (i > 0 && text.at(i - 1) == QLatin1Char('\r'))
            continue;
        line += text.mid(from, i - from);
        line += kLineEnd;
        from = i + 1;
    }
    line += text.mid(from);
}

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
// bytes as text, booleans as 1 or 0, everything else by the one value
// conversion; a value that conversion refuses by its display text.
void ReadFieldText(const ADODB::Field& field, ADODB::DataTypeEnum type, QString& text)
{
    try
    {
        switch (type)
        {
        case ADODB::adBinary:
        case ADODB::adVarBinary:
        case ADODB::adLongVarBinary:
            if (field.Value().vt == VT_NULL)
                text.resize(0);
            else
                text = FieldBytesToText(field);
            break;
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

// Appends the field's value on the current record: the row's own UTF-8
// where it is the value's text, else the text ReadFieldText makes.
void AppendFieldValue(CDelimitedTextLine& line, const ADODB::Field& field, ADODB::DataTypeEnum type,
                      QString& text, bool bSubstitute)
{
    QByteArrayView bytes;
    if (IsTextType(type) && field.ValueUtf8(bytes) && !(bytes.isEmpty() && bSubstitute))
    {
        line.AppendUtf8Value(bytes);
        return;
    }
    ReadFieldText(field, type, text);
    line.AppendValue(text.isEmpty() && bSubstitute ? kNull : text);
}

// The caption of a grid column without the sort mark the grid adds.
QString CaptionWithoutSortMark(const QString& caption)
{
    qsizetype cut = caption.indexOf(QStringLiteral(" >"));
    if (cut < 0)
        cut = caption.indexOf(QStringLiteral(" <"));
    return cut < 0 ? caption : caption.left(cut);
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
    // One pass tells the common value, which holds neither a line feed nor
    // the qualifier's first character, from the rest.
    const QChar first = qualifier.isEmpty() ? QChar(u'\n') : qualifier.front();
    const bool bPlain = std::none_of(text.begin(), text.end(),
                                     [first](QChar c) { return c == u'\n' || c == first; });
    if (bPlain)
        line += text;
    else if (qualifier.isEmpty() || !text.contains(qualifier))
        AppendWithLineEnds(line, text);
    else
    {
        QString doubled = text;
        doubled.replace(qualifier, qualifier + qualifier);
        AppendWithLineEnds(line, doubled);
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
                for (long i = 0; i < nFields; ++i)
                {
                    if (i > 0)
                        line.AppendDelimiter();
                    AppendFieldValue(line, *columns[i], types[i], text, bSubstitute);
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

long ExportGridToCsv(CResultView& view, CAtomicFileWriter& file, const QString& qualifier,
                     const QString& delimiter, BOOL bFieldNames, BOOL bExcel, int& nLines,
                     BOOL bSelection)
{
    CScopedWaitCursor waitCursor;
    const CMSHFlexGrid* pGrid = view.m_pGrid;
    if (!pGrid)
        throw std::runtime_error(kUnknownErrorText);
    const CMSHFlexGridCtrl& control = *pGrid->GetControl();
    long nFirstRow = 1;
    long nLastRow = control.GetRows() - 1;
    long nFirstCol = 1;
    long nLastCol = control.GetCols() - 1;
    if (bSelection)
    {
        nFirstRow = std::min(control.GetRow(), control.GetRowSel());
        nLastRow = std::max(control.GetRow(), control.GetRowSel());
        nFirstCol = std::min(control.GetCol(), control.GetColSel());
        nLastCol = std::max(control.GetCol(), control.GetColSel());
    }
    const bool bSubstitute = SubstitutesEmpty(bExcel, delimiter);
    nLines = 0;
    QString line;
    if (bFieldNames)
    {
        for (long col = nFirstCol; col <= nLastCol; ++col)
        {
            if (col > nFirstCol)
                line += delimiter;
            const QString caption = control.GetTextMatrix(0, col);
            AppendDelimitedValue(
                line, caption.isEmpty() && bSubstitute ? kNoName : CaptionWithoutSortMark(caption),
                qualifier);
        }
        line += kLineEnd;
        file.Write(line);
        ++nLines;
    }
    if (bExcel)
    {
        view.m_excelNumericColumns.clear();
        auto listed = [pGrid](const std::map<const CMSHFlexGrid*, std::set<int>>& sets, long col)
        {
            const auto found = sets.find(pGrid);
            return found != sets.end() && found->second.count(static_cast<int>(col)) > 0;
        };
        for (long col = nFirstCol; col <= nLastCol; ++col)
            if (listed(view.m_integerColumns, col) || listed(view.m_decimalColumns, col))
                view.m_excelNumericColumns.insert(static_cast<int>(col - nFirstCol));
    }
    for (long row = nFirstRow; row <= nLastRow; ++row)
    {
        line.resize(0);
        for (long col = nFirstCol; col <= nLastCol; ++col)
        {
            if (col > nFirstCol)
                line += delimiter;
            const QString text = FullCellText(view, control.GetTextMatrix(row, col));
            AppendDelimitedValue(line, text.isEmpty() && bSubstitute ? kNull : text, qualifier);
        }
        if (row < nLastRow)
        {
            line += kLineEnd;
            ++nLines;
        }
        file.Write(line);
    }
    file.Commit();
    return nLastCol - nFirstCol + 1;
}
