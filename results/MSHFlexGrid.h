// CMSHFlexGrid: the window of one result grid in the output pane. It hosts
// one flex-grid control (platform/grid) that fills it, as a control site
// hosts its control, and offers the named calls the results code makes on a
// grid; bulk work reaches the control itself through GetControl.
//
// The window is a child of the results pane (CResultView) and belongs to
// the query window's grid list, which destroys it. The wrapper calls and
// everything else here are for the user-interface thread; a worker writes
// cells through GetControl()'s any-thread members and the grid's facts
// through Facts(), which take their own locks. Cell reads outside
// Rows x Cols throw std::out_of_range, as the control does.
#pragma once

#include "platform/grid/MSHFlexGridCtrl.h"
#include "platform/ui/Wnd.h"
#include "results/GridFacts.h"

#include <QFont>
#include <QWidget>

// Control id of every result grid window.
constexpr int IDC_RESULT_GRID = 1099;

// The text the row-number column is measured with for a grid of nRows rows
// (the caption row included): an "X" for every digit of the largest row
// number, at least three, and one more so the numbers keep clear of the
// grid lines.
QString RowNumberMeasureText(long nRows);

class CGridJob;

class CMSHFlexGrid : public QWidget, public CWnd
{
public:
    explicit CMSHFlexGrid(QWidget* parent);
    ~CMSHFlexGrid() override;

    // The hosted control: the grid's own interface for bulk work.
    CMSHFlexGridCtrl* GetControl() const { return m_pControl; }
    // The facts a run learns about the grid's columns and cells; any thread.
    CGridFacts& Facts() const { return m_facts; }

    long GetRows() const;
    long GetCols() const;
    void SetTopRow(long row);
    void SetLeftCol(long col);
    long GetRow() const;
    void SetRow(long row);
    long GetCol() const;
    // Always moves to the first data column.
    void SetCol();
    void SetRowSel(long row);
    void SetColSel(long col);
    QFont GetFont() const;
    void SetRedraw(BOOL bRedraw);
    void SetScrollBars(long value);
    long GetMouseRow() const;
    long GetMouseCol() const;
    QString GetTextMatrix(long row, long col) const;
    void Refresh();
    BOOL GetRowIsVisible(long row) const;
    BOOL GetColIsVisible(long col) const;

    // Widens the row-number column (column 0) so the largest row number of
    // the grid's rows shows whole; it never narrows it, so a width the user
    // chose stays. Called as the rows grow.
    void FitRowNumberColumn();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class CGridJob;

    CMSHFlexGridCtrl* m_pControl; // child widget
    mutable CGridFacts m_facts;
    // The work running for this grid (GridJob.h), which must end before
    // the control and the facts it reads go.
    CGridJob* m_pJob = nullptr;
};
