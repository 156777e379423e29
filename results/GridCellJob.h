// Results-pane commands that read every cell of a grid's range (the copies,
// the exports to a file) run their work through CGridJob: on a worker for a
// big range, the status pane showing "Please wait... n%", Esc stopping it.
// The work counts the cells it reads on its CCellCounter, which throws
// CellWorkStopped once the user has stopped it; RunCellJob catches that.
// User-interface thread, but the work itself, which runs on the worker.
#pragma once

#include "results/GridJob.h"

#include <QString>

#include <functional>

class CResultView;
class CResultViewProgramHost;
struct GridRange;

// Thrown by CCellCounter::Count when the work is to stop.
struct CellWorkStopped
{
};

class CCellCounter
{
public:
    explicit CCellCounter(CGridJob::Context& context) : m_context(context) {}

    // One more cell read, costing nCost cells (a long cell's whole text
    // costs as many as it has characters for, CellCostOf); throws
    // CellWorkStopped when the work is to stop.
    void Count(long nCost = 1);

private:
    CGridJob::Context& m_context;
    long m_nUncounted = 0;
};

// The cells of the range (none when it is empty).
long CellsOf(const GridRange& range);

// What reading a cell of text costs, in cells: one, and one more for every
// 64 characters of a long text (copying and converting a text of 100 MB
// takes the time of over a million short cells).
long CellCostOf(const QString& text);

// Runs work over nCells cells of the view's grid (and, when nCells is not
// zero, the cost of the long texts the grid keeps, which the work may read
// whole). True when it ran to its
// end; false when the user stopped it (CellWorkStopped), or the view or its
// grid went meanwhile: what it made is then to be dropped. Rethrows what
// the work threw.
bool RunCellJob(CResultView* pView, CResultViewProgramHost* pProgramHost, long nCells,
                const std::function<void(CCellCounter&)>& work);
