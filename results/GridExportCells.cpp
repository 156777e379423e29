#include "results/GridExportCells.h"

#include "results/GridClipboard.h"
#include "results/LongCellText.h"
#include "results/MSHFlexGrid.h"
#include "results/ResultView.h"

#include <stdexcept>

namespace
{
const CMSHFlexGrid& ShownGrid(const CResultView& view)
{
    if (!view.m_pGrid)
        throw std::logic_error("No grid is shown.");
    return *view.m_pGrid;
}
} // namespace

CGridExportCells::CGridExportCells(const CResultView& view)
    : m_grid(ShownGrid(view)), m_binaryColumns(m_grid.Facts().ColumnKinds().binaries)
{
}

QString CGridExportCells::Caption(long col) const
{
    return m_grid.GetTextMatrix(0, col);
}

QString CGridExportCells::Cell(long row, long col)
{
    return Text(m_grid.GetTextMatrix(row, col), col);
}

QString CGridExportCells::Text(const QString& shown, long col)
{
    QString text = FullCellText(m_grid.Facts(), shown);
    if (!m_binaryColumns.count(static_cast<int>(col)) || text.isEmpty())
        return text;
    // Valid UTF-8 decodes without a replacement character and encodes back
    // to the same bytes; the placeholder stands for bytes the grid lost.
    if (text == kBinaryPlaceholder || text.contains(QChar::ReplacementCharacter))
    {
        ++m_nNotHeld;
        return kBinaryPlaceholder;
    }
    return QStringLiteral("0x") + QString::fromLatin1(text.toUtf8().toHex().toUpper());
}

QString BinaryNotHeldNote(int nValues, const QString& path)
{
    const QString where =
        path.isEmpty() ? QStringLiteral("The copy holds") : QStringLiteral("'%1' holds").arg(path);
    return QStringLiteral("%1 \"%2\" for %3 binary value(s): the grid does not hold their bytes "
                          "(it shows NULL, bytes with a zero byte and bytes that are not UTF-8 "
                          "text that way). Execute and Save writes every binary value as hex.")
        .arg(where, kBinaryPlaceholder, QString::number(nValues));
}
