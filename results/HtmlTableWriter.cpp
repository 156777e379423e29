/*
 * Turns a recordset or a grid's cells into an HTML table, one row of captions and then one row per
 * record or grid row. Recordset and grid take separate loops, but both build their cells with
 * CaptionLine and CellLine, so all text passes through EscapeHtmlCell. The grid functions share
 * WriteGridTable, which either answers the table as a string or sends it in blocks to a file the
 * caller has opened. The page opening and closing are written around the table, and the target is
 * only put in place by Commit, so that call has to come last.
 */
#include "results/HtmlTableWriter.h"

#include "common/ErrorText.h"
#include "results/AtomicFileWriter.h"
#include "results/GridClipboard.h"
#include "results/GridExportCells.h"
#include "results/MSHFlexGrid.h"
#include "results/ResultView.h"

#include <QApplication>
#include <QCursor>

#include <algorithm>

const char kHtmlPageOpening[] = "<!DOCTYPE HTML>\r\n<HTML>\r\n<META charset=\"UTF-8\">\r\n"
                                "<FONT Face=\"Verdana\" size=\"2\">\r\n";
const char kHtmlPageClosing[] = "\r\n</FONT>\r\n</HTML>";

namespace
{

const char kTableStart[] = "<TABLE BORDER=1>\r\n";
const char kTableEnd[] = "</TABLE>";
const char kRowStart[] = "<TR>\r\n";
const char kRowEnd[] = "</TR>\r\n";

QString CaptionLine(const QString& caption)
{
    return QStringLiteral("<TH align=\"left\">") + EscapeHtmlCell(caption) +
           QStringLiteral("</TH>\r\n");
}

QString CellLine(const QString& cell)
{
    return QStringLiteral("<TD valign=\"top\">") + EscapeHtmlCell(cell) +
           QStringLiteral("</TD>\r\n");
}

// The text of one field of the current record as the page shows it:
// booleans as 1 or 0, everything else, bytes as hex among them, by the one
// value conversion.
QString FieldText(const ADODB::Field& field)
{
    try
    {
        const _variant_t value = field.Value();
        if (value.vt == VT_NULL)
            return QString();
        if (field.Type() == ADODB::adBoolean)
            return VariantToText(value);
        return ConvertVariantToText(value);
    }
    catch (const _com_error&)
    {
        const _variant_t value = field.Value();
        return value.vt == VT_NULL ? QString() : VariantToText(value);
    }
}

// Shows the wait cursor while a grid is written.
class WaitCursor
{
public:
    WaitCursor()
    {
        // Override cursors need a QApplication. m_bSet records that one was pushed, so the
        // destructor pops only its own entry from Qt's cursor stack.
        if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            m_bSet = true;
        }
    }
    ~WaitCursor()
    {
        if (m_bSet)
            QApplication::restoreOverrideCursor();
    }
    // A copy would restore the cursor a second time when it is destroyed.
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    bool m_bSet = false;
};

} // namespace

QString EscapeHtmlCell(const QString& text)
{
    if (text.isEmpty())
        return QStringLiteral("&nbsp;");
    QString escaped;
    // Leaves an eighth more room for entities, so 80 characters reserve 90; longer results still
    // grow as needed.
    escaped.reserve(text.size() + text.size() / 8);
    for (qsizetype i = 0; i < text.size(); ++i)
    {
        const QChar c = text[i];
        // A valid pair is copied whole and the index moves past its low half. Any surrogate that
        // reaches the switch below is therefore unpaired and gets replaced.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
        {
            escaped += c;
            escaped += text[++i];
            continue;
        }
        switch (c.unicode())
        {
        case u'&':
            escaped += QLatin1String("&amp;");
            break;
        case u'<':
            escaped += QLatin1String("&lt;");
            break;
        case u'>':
            escaped += QLatin1String("&gt;");
            break;
        case u'"':
            escaped += QLatin1String("&quot;");
            break;
        case u'\t':
        case u'\n':
        case u'\r':
            escaped += c;
            break;
        default:
            if (c.unicode() < 0x20 || c.isSurrogate() || c.unicode() == 0xFFFE ||
                c.unicode() == 0xFFFF)
                escaped += QChar(QChar::ReplacementCharacter);
            else
                escaped += c;
        }
    }
    return escaped;
}

QString ConvertVariantToText(const VARIANT& value)
{
    QString text;
    if (!ADODB::TryValueToText(value, text))
        throw _com_error(DISP_E_TYPEMISMATCH);
    return text;
}

bool ExportRecordsetToHtml(ADODB::Recordset& recordset, const QString& path,
                           const std::function<bool()>& isStopped, long& fieldCount)
{
    CAtomicFileWriter file(path);
    file.Open();
    const ADODB::FieldsPtr fields = recordset.Fields();
    // Without fields the count is 0 and the block below is skipped, so an empty file is committed.
    fieldCount = fields ? fields->Count() : 0;
    bool stopped = isStopped();
    if (!stopped && fieldCount > 0)
    {
        std::vector<ADODB::FieldPtr> items;
        items.reserve(static_cast<std::size_t>(fieldCount));
        // The field objects are fetched once and reused for every row; each reads its value from
        // the record the recordset stands on.
        for (long i = 0; i < fieldCount; ++i)
            items.push_back(fields->Item(i));
        // The first operand must be a QByteArray, since + can't join two plain character arrays.
        file.Write(QByteArray(kHtmlPageOpening) + kTableStart + kRowStart);
        for (const ADODB::FieldPtr& field : items)
        {
            if ((stopped = isStopped()))
                break;
            file.Write(CaptionLine(field->Name()));
        }
        file.Write(QByteArray(kRowEnd));
        // An empty recordset also reports BOF, and the page then holds the caption row alone.
        if (!stopped && !recordset.BOF())
        {
            QString row;
            while (!(stopped = isStopped()) && !recordset.EndOfFile())
            {
                row = QString::fromLatin1(kRowStart);
                for (const ADODB::FieldPtr& field : items)
                {
                    row += CellLine(FieldText(*field));
                    // A stop in the middle of a row still closes and writes that row, which does
                    // no harm because the whole file is discarded below. The flag is also polled
                    // after the last cell, so a stop there discards the file too.
                    if ((stopped = isStopped()))
                        break;
                }
                row += QLatin1String(kRowEnd);
                file.Write(row);
                if (stopped)
                    break;
                recordset.MoveNext();
            }
        }
        file.Write(QByteArray(kTableEnd) + kHtmlPageClosing);
    }
    if (stopped)
    {
        file.Discard();
        return false;
    }
    file.Commit();
    return true;
}

namespace
{
// The table of range's cells; with a file every part goes to the file as it
// is made and the answer keeps only the table start and the opening of the
// caption row. afterCell, when set, is called after each data cell.
QString WriteGridTable(CGridExportCells& cells, const GridRange& range, CAtomicFileWriter* file,
                       const std::function<void()>& afterCell)
{
    QString text = QString::fromLatin1(kTableStart) + QLatin1String(kRowStart);
    // Pending starts as a copy of the opening mark-up, so the file gets it with the first block,
    // while text stays at just that opening when a file is given.
    QString pending = text;
    const auto put = [&](const QString& part)
    {
        if (file)
        {
            pending += part;
            // Small parts are gathered until 65,536 characters are waiting, which saves a file
            // write for each row. What remains after the last block goes out at the end of the
            // function; if afterCell throws, it is never written.
            if (pending.size() >= 64 * 1024)
            {
                file->Write(pending);
                pending.clear();
            }
        }
        else
        {
            text += part;
        }
    };
    for (long col = range.nFirstCol; col <= range.nLastCol; ++col)
        put(CaptionLine(cells.Caption(col)));
    put(QString::fromLatin1(kRowEnd));
    QString row;
    // Both ends of the range are included, so a last row below the first writes no data rows.
    for (long r = range.nFirstRow; r <= range.nLastRow; ++r)
    {
        row = QString::fromLatin1(kRowStart);
        for (long col = range.nFirstCol; col <= range.nLastCol; ++col)
        {
            row += CellLine(cells.Cell(r, col));
            if (afterCell)
                afterCell();
        }
        row += QLatin1String(kRowEnd);
        put(row);
    }
    put(QString::fromLatin1(kTableEnd));
    if (file)
        file->Write(pending);
    return text;
}
} // namespace

QString ExportGridToHtmlTable(const CResultView& view, bool selection, CAtomicFileWriter* file,
                              int* pBinaryNotHeld)
{
    WaitCursor wait;
    // Set before the grid is checked, so the caller reads 0 even when there is no grid.
    if (pBinaryNotHeld)
        *pBinaryNotHeld = 0;
    const CMSHFlexGrid* grid = view.m_pGrid;
    if (!grid)
        return QString();
    CGridExportCells cells(view);
    // Row 0 and column 0 are left out. A grid of 5 rows and 4 columns gives rows 1 to 4 and
    // columns 1 to 3; one with only its caption row gives 1 to 0, hence no data rows.
    GridRange range{1, grid->GetRows() - 1, 1, grid->GetCols() - 1};
    if (selection)
        range = GetGridSelection(*grid->GetControl());
    const QString text = WriteGridTable(cells, range, file, {});
    if (pBinaryNotHeld)
        *pBinaryNotHeld = cells.BinaryValuesNotHeld();
    return text;
}

QString BuildGridHtmlTable(CGridExportCells& cells, const GridRange& range,
                           const std::function<void()>& afterCell)
{
    return WriteGridTable(cells, range, nullptr, afterCell);
}

int WriteGridHtmlPage(CGridExportCells& cells, const GridRange& range, CAtomicFileWriter& file,
                      const std::function<void()>& afterCell)
{
    file.Write(QByteArray(kHtmlPageOpening));
    // The table text answered is dropped, as the cells have already gone to the file. Nothing is
    // committed here.
    WriteGridTable(cells, range, &file, afterCell);
    file.Write(QByteArray(kHtmlPageClosing));
    return cells.BinaryValuesNotHeld();
}

int ExportGridToHtmlFile(const CResultView& view, bool selection, const QString& path)
{
    CAtomicFileWriter file(path);
    file.Open();
    // The overload taking a file also commits it, so nothing is left to do here.
    return ExportGridToHtmlFile(view, selection, file);
}

int ExportGridToHtmlFile(const CResultView& view, bool selection, CAtomicFileWriter& file)
{
    file.Write(QByteArray(kHtmlPageOpening));
    int nBinaryNotHeld = 0;
    // Without a grid this writes nothing, and the page is committed with no table between its
    // opening and closing.
    ExportGridToHtmlTable(view, selection, &file, &nBinaryNotHeld);
    file.Write(QByteArray(kHtmlPageClosing));
    file.Commit();
    return nBinaryNotHeld;
}
