#include "results/GridJob.h"

#include "results/MSHFlexGrid.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <exception>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <mutex>
#include <vector>

namespace
{
std::mutex g_hookLock;
std::function<void(const CGridJob::Context&)> g_advanceHook;

// Holds the program's input while work runs: Esc stops the work, a
// window's close waits for its end, everything else typed or clicked is
// dropped. A modal dialog opened meanwhile keeps its own input.
class InputHold : public QObject
{
public:
    explicit InputHold(std::atomic<bool>& stop)
        : m_stop(stop), m_pModalAtStart(QApplication::activeModalWidget())
    {
        qApp->installEventFilter(this);
    }
    ~InputHold() override
    {
        qApp->removeEventFilter(this);
        for (const QPointer<QWidget>& window : m_closeLater)
            if (window)
                QMetaObject::invokeMethod(
                    window, [window] { window->close(); }, Qt::QueuedConnection);
    }
    InputHold(const InputHold&) = delete;
    InputHold& operator=(const InputHold&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type())
        {
        case QEvent::KeyPress:
            if (InNewModal(watched))
                return false;
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
                m_stop = true;
            return true;
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::Drop:
            return !InNewModal(watched);
        case QEvent::Close:
        {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (!widget || !widget->isWindow() || InNewModal(watched))
                return false;
            m_closeLater.push_back(widget);
            m_stop = true;
            event->ignore();
            return true;
        }
        default:
            return false;
        }
    }

private:
    bool InNewModal(QObject* watched) const
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == m_pModalAtStart)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        return widget && (widget == modal || modal->isAncestorOf(widget));
    }

    std::atomic<bool>& m_stop;
    QWidget* m_pModalAtStart;
    std::vector<QPointer<QWidget>> m_closeLater;
};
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
        InputHold hold(job.m_context.m_stop);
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
