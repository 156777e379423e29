#include "platform/grid/detail/StoreRelease.h"

#include "platform/grid/detail/CellStore.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace grid::detail
{

namespace
{

// Set once the releaser is gone (program exit); plain data, so it outlives
// every object with a destructor.
std::atomic<bool> g_bReleaserGone{false};

class Releaser
{
public:
    Releaser() = default;
    Releaser(const Releaser&) = delete;
    Releaser& operator=(const Releaser&) = delete;

    ~Releaser()
    {
        {
            std::lock_guard guard(m_lock);
            m_bStopping = true;
        }
        m_wake.notify_all();
        if (m_worker.joinable())
            m_worker.join();
        g_bReleaserGone = true;
    }

    // False when the store was not taken (exit under way, or no thread).
    bool Take(std::shared_ptr<CellStore>& store)
    {
        std::lock_guard guard(m_lock);
        if (m_bStopping)
            return false;
        if (!m_worker.joinable())
        {
            try
            {
                m_worker = std::thread([this] { Run(); });
            }
            catch (const std::system_error&)
            {
                return false;
            }
        }
        m_pending.push_back(std::move(store));
        m_wake.notify_one();
        return true;
    }

    void WaitUntilIdle()
    {
        std::unique_lock lock(m_lock);
        m_idle.wait(lock, [this] { return m_pending.empty() && !m_bFreeing; });
    }

private:
    void Run()
    {
        std::unique_lock lock(m_lock);
        for (;;)
        {
            m_wake.wait(lock, [this] { return m_bStopping || !m_pending.empty(); });
            if (m_pending.empty())
                return;
            std::shared_ptr<CellStore> store = std::move(m_pending.front());
            m_pending.pop_front();
            const bool bLast = m_pending.empty();
            m_bFreeing = true;
            lock.unlock();
            store.reset();
#ifdef __GLIBC__
            // The store's bookkeeping came from malloc; without this the
            // allocator keeps the freed room and the process stays at its
            // peak after the grid is gone.
            if (bLast)
                malloc_trim(0);
#endif
            lock.lock();
            m_bFreeing = false;
            m_idle.notify_all();
        }
    }

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::condition_variable m_idle; // nothing pending and nothing being freed
    bool m_bFreeing = false;
    std::deque<std::shared_ptr<CellStore>> m_pending;
    bool m_bStopping = false;
    std::thread m_worker;
};

Releaser& TheReleaser()
{
    static Releaser releaser;
    return releaser;
}

} // namespace

void ReleaseStore(std::shared_ptr<CellStore> store)
{
    if (!store)
        return;
    if (g_bReleaserGone || !TheReleaser().Take(store))
        store.reset();
}

void WaitForStoreReleases()
{
    if (!g_bReleaserGone)
        TheReleaser().WaitUntilIdle();
}

} // namespace grid::detail
