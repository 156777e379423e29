#include "results/GridCellJob.h"

#include "results/GridClipboard.h"
#include "results/ResultView.h"
#include "results/ResultViewProgramHost.h"

#include <QPointer>

#include <algorithm>

namespace
{
// Cells read between two looks at whether the work is to stop.
constexpr long kCellsBetweenLooks = 4096;
} // namespace

void CCellCounter::Count()
{
    if (++m_nCells % kCellsBetweenLooks != 0)
        return;
    m_context.Advance(kCellsBetweenLooks);
    if (m_context.Stopped())
        throw CellWorkStopped();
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
    const CGridJob::Outcome outcome = CGridJob::Run(
        pView->m_pGrid, nCells,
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
