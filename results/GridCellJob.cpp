#include "results/GridCellJob.h"

#include "results/GridClipboard.h"
#include "results/MSHFlexGrid.h"
#include "results/ResultView.h"
#include "results/ResultViewProgramHost.h"

#include <QPointer>

#include <algorithm>
#include <utility>

namespace
{
// Cells read between two looks at whether the work is to stop.
constexpr long kCellsBetweenLooks = 4096;
// The characters of a long text that cost as much as a cell.
constexpr qsizetype kCharactersPerCell = 64;
} // namespace

void CCellCounter::Count(long nCost)
{
    m_nUncounted += nCost;
    if (m_nUncounted < kCellsBetweenLooks)
        return;
    m_context.Advance(std::exchange(m_nUncounted, 0));
    if (m_context.Stopped())
        throw CellWorkStopped();
}

long CellCostOf(const QString& text)
{
    return 1 + long(text.size() / kCharactersPerCell);
}

long CellsOf(const GridRange& range)
{
    return std::max(range.nLastRow - range.nFirstRow + 1, 0L) *
           std::max(range.nLastCol - range.nFirstCol + 1, 0L);
}

bool RunCellJob(CResultView* pView, CResultViewProgramHost* pProgramHost, long nCells,
                const std::function<void(CCellCounter&)>& work)
{
    const QPointer<CResultView> view(pView);
    bool bStopped = false;
    long nCost = nCells;
    if (nCells > 0 && pView->m_pGrid)
        nCost += long(pView->m_pGrid->Facts().LongTextCharacters() / kCharactersPerCell);
    const CGridJob::Outcome outcome = CGridJob::Run(
        pView->m_pGrid, nCost,
        [&](CGridJob::Context& context)
        {
            CCellCounter counter(context);
            try
            {
                work(counter);
            }
            catch (const CellWorkStopped&)
            {
                bStopped = true;
            }
        },
        [pProgramHost](int percent)
        {
            if (pProgramHost)
                pProgramHost->SetStatusPaneText(QStringLiteral("Please wait... %1%").arg(percent));
        });
    // Esc pressed after the work's last look at it stops nothing: the work
    // ran to its end.
    return view && outcome != CGridJob::Outcome::GridGone && !bStopped;
}
