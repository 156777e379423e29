#include "results/GridJob.h"

#include "platform/ui/InputHold.h"
#include "results/MSHFlexGrid.h"

#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <exception>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <mutex>

namespace
{
std::mutex g_hookLock;
std::function<void(const CGridJob::Context&)> g_advanceHook;
} // namespace

void CGridJob::Context::Advance(long n)
{
    m_done.fetch_add(n, std::memory_order_relaxed);
    std::function<void(const Context&)> hook;
    {
        std::lock_guard guard(g_hookLock);
        hook = g_advanceHook;
    }
    if (hook)
        hook(*this);
}

void CGridJob::SetAdvanceHookForTesting(std::function<void(const Context&)> hook)
{
    std::lock_guard guard(g_hookLock);
    g_advanceHook = std::move(hook);
}

void CGridJob::OnGridDestroyed()
{
    m_bGridGone = true;
    m_context.m_stop = true;
    if (m_worker.joinable())
        m_worker.join();
}

CGridJob::Outcome CGridJob::Run(CMSHFlexGrid* pGrid, long nCost, const Work& work,
                                const std::function<void(int)>& onProgress)
{
    CGridJob job;
    if (nCost <= kInlineCost || !pGrid)
    {
        work(job.m_context);
        return Outcome::Done;
    }
    const QPointer<CMSHFlexGrid> grid(pGrid);
    pGrid->m_pJob = &job;
    std::exception_ptr failure;
    {
        ui::CInputHold hold(job.m_context.m_stop);
        QEventLoop loop;
        QTimer progress;
        QObject::connect(&progress, &QTimer::timeout,
                         [&]
                         {
                             if (!onProgress)
                                 return;
                             const long done = job.m_context.m_done.load();
                             onProgress(int(std::min(99.0, 100.0 * double(done) / double(nCost))));
                         });
        progress.start(100);
        if (onProgress)
            onProgress(0);
        job.m_worker = std::thread(
            [&]
            {
                try
                {
                    work(job.m_context);
                }
                catch (...)
                {
                    failure = std::current_exception();
                }
#ifdef __GLIBC__
                // What the work allocated is free now; the allocator keeps
                // such room for the thread's next use unless told to give it
                // back, and the next work runs on a thread of its own.
                // Handing it back takes milliseconds on a big grid, so it is
                // done here rather than on the window's thread.
                malloc_trim(0);
#endif
                QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
            });
        loop.exec();
        if (job.m_worker.joinable())
            job.m_worker.join();
    }
    if (job.m_bGridGone || !grid)
        return Outcome::GridGone;
    pGrid->m_pJob = nullptr;
    if (failure)
        std::rethrow_exception(failure);
    return job.m_context.Stopped() ? Outcome::Stopped : Outcome::Done;
}
