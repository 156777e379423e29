/*
 * Wraps the flex-grid control in a window that keeps it filled, passing most calls straight to the
 * control. Its own work is small: it sets how cell texts are displayed, sizes the row-number
 * column by measuring a sample text, and tells a running job when the window goes.
 */
#include "results/MSHFlexGrid.h"

#include "results/GridJob.h"
#include "results/LongCellText.h"

#include <QFontMetrics>
#include <QResizeEvent>

#include <algorithm>

// For 1001 rows the largest number is 1000, so four digits give five X's. A grid of 0 rows counts
// as number 0, whose one digit is raised to three, giving four X's.
QString RowNumberMeasureText(long nRows)
{
    const qsizetype digits = QString::number(std::max(nRows - 1, 0L)).size();
    return QString(std::max<qsizetype>(digits, 3) + 1, QLatin1Char('X'));
}

CMSHFlexGrid::CMSHFlexGrid(QWidget* parent)
    : QWidget(parent), CWnd(this), m_pControl(new CMSHFlexGridCtrl(this))
{
    m_pControl->setGeometry(rect());
    // Long cells hold a marker and a key; this display function drops the key from what the user
    // sees.
    m_pControl->SetDisplayText(&ShownCellText);
}

CMSHFlexGrid::~CMSHFlexGrid()
{
    // This body runs before m_facts and the child control are destroyed, so the job can still
    // reach both while it is told.
    if (m_pJob)
        m_pJob->OnGridDestroyed();
}

long CMSHFlexGrid::GetRows() const
{
    return m_pControl->GetRows();
}

long CMSHFlexGrid::GetCols() const
{
    return m_pControl->GetCols();
}

void CMSHFlexGrid::SetTopRow(long row)
{
    m_pControl->SetTopRow(row);
}

void CMSHFlexGrid::SetLeftCol(long col)
{
    m_pControl->SetLeftCol(col);
}

long CMSHFlexGrid::GetRow() const
{
    return m_pControl->GetRow();
}

void CMSHFlexGrid::SetRow(long row)
{
    m_pControl->SetRow(row);
}

long CMSHFlexGrid::GetCol() const
{
    return m_pControl->GetCol();
}

void CMSHFlexGrid::SetCol()
{
    m_pControl->SetCol(1);
}

void CMSHFlexGrid::SetRowSel(long row)
{
    m_pControl->SetRowSel(row);
}

void CMSHFlexGrid::SetColSel(long col)
{
    m_pControl->SetColSel(col);
}

QFont CMSHFlexGrid::GetFont() const
{
    return m_pControl->GetFont();
}

void CMSHFlexGrid::SetRedraw(BOOL bRedraw)
{
    m_pControl->SetRedraw(bRedraw != FALSE);
}

void CMSHFlexGrid::SetScrollBars(long value)
{
    m_pControl->SetScrollBars(static_cast<int>(value));
}

long CMSHFlexGrid::GetMouseRow() const
{
    return m_pControl->GetMouseRow();
}

long CMSHFlexGrid::GetMouseCol() const
{
    return m_pControl->GetMouseCol();
}

QString CMSHFlexGrid::GetTextMatrix(long row, long col) const
{
    return m_pControl->GetTextMatrix(row, col);
}

void CMSHFlexGrid::Refresh()
{
    m_pControl->Refresh();
}

BOOL CMSHFlexGrid::GetRowIsVisible(long row) const
{
    return m_pControl->GetRowIsVisible(row) ? TRUE : FALSE;
}

BOOL CMSHFlexGrid::GetColIsVisible(long col) const
{
    return m_pControl->GetColIsVisible(col) ? TRUE : FALSE;
}

void CMSHFlexGrid::FitRowNumberColumn()
{
    // Measured like every column of a new grid: 95 % of the text's width.
    const int pixels = QFontMetrics(GetFont()).horizontalAdvance(RowNumberMeasureText(GetRows()));
    // Column widths are in twips: 40 pixels at 15 twips per pixel give 40 * 0.95 * 15 = 570.
    const long twips = static_cast<long>(pixels * 0.95 * m_pControl->TwipsPerPixelX());
    if (m_pControl->GetColWidth(0) < twips)
        m_pControl->SetColWidth(0, twips);
}

void CMSHFlexGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_pControl->setGeometry(0, 0, event->size().width(), event->size().height());
}
