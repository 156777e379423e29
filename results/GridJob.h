// CGridJob: grid work that can take long on a big grid (sorting, sizing
// columns, searching) runs on a worker thread while the window's event
// loop goes on, so the program keeps painting and answering its workers.
// Meanwhile the program's windows take no input but Esc, which stops the
// work (a dialog opened meanwhile still takes its own); a window closed
// meanwhile stops the work and closes once it has ended. Small work runs
// at once on the calling thread.
//
// The work reaches its grid only through the grid's any-thread members and
// facts, looks at Stopped() between pieces of a few milliseconds, and
// reports what it has done through Advance; Run shows that as a percentage
// through its progress callback, on the calling thread. A grid destroyed
// while its work runs stops the work and waits for it first.
//
// Run is for the user-interface thread only; it rethrows there what the
// work threw.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class CMSHFlexGrid;

class CGridJob
{
public:
    enum class Outcome
    {
        Done,
        Stopped,  // Esc, or a window closed meanwhile
        GridGone, // the grid was destroyed meanwhile
    };

    class Context
    {
    public:
        bool Stopped() const { return m_stop.load(std::memory_order_relaxed); }
        // The flag Stopped reads, for work that looks at it itself.
        const std::atomic<bool>* StopFlag() const { return &m_stop; }
        // n more of the work's cost units are done.
        void Advance(long n);

    private:
        friend class CGridJob;
        std::atomic<bool> m_stop{false};
        std::atomic<long> m_done{0};
    };

    using Work = std::function<void(Context&)>;

    // Work whose cost (cells or rows it reads) is at most this runs at once.
    static constexpr long kInlineCost = 50000;

    // Runs work for pGrid; nCost sizes it in the units Advance counts.
    // onProgress gets the percentage done while it runs on a worker.
    static Outcome Run(CMSHFlexGrid* pGrid, long nCost, const Work& work,
                       const std::function<void(int)>& onProgress);

    // Called on the worker at each Advance: a test holds the work there to
    // act while it runs.
    static void SetAdvanceHookForTesting(std::function<void(const Context&)> hook);

    // The grid's destructor: stops the work and waits for its end.
    void OnGridDestroyed();

private:
    CGridJob() = default;

    Context m_context;
    std::thread m_worker;
    bool m_bGridGone = false;
};
