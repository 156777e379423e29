#include "platform/grid/detail/StoreRelease.h"

#include "platform/grid/detail/CellStore.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <deque>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include <unistd.h>

namespace grid::detail
{

namespace
{

// Set once the releaser's thread is gone (program exit); plain data, so it
// outlives every object with a destructor.
std::atomic<bool> g_bReleaserGone{false};

// How long no store has to come before the freed room is handed back.
constexpr std::chrono::milliseconds kSettle{300};
std::atomic<int> g_nSettleMs{int(kSettle.count())};

// How much the allocator must hold free, and the process have grown by since
// the last hand-back, before a look (OfferFreedRoom) hands the room back.
constexpr std::size_t kMuchFreed = std::size_t(32) << 20;
std::atomic<std::size_t> g_nMuchFreed{kMuchFreed};

std::mutex g_trimHookLock;
std::function<void()> g_trimHook;

class Releaser
{
public:
    Releaser() = default;
    Releaser(const Releaser&) = delete;
    Releaser& operator=(const Releaser&) = delete;

    // Ends the thread at program exit. The object itself is never
    // destroyed: a worker that lets a grid go after main returned still
    // finds its lock, and is told no.
    void Stop()
    {
        std::thread worker;
        {
            std::lock_guard guard(m_lock);
            m_bStopping = true;
            worker = std::move(m_worker);
        }
        m_wake.notify_all();
        if (worker.joinable())
            worker.join();
        {
            // Nobody trims after this; a late waiter must not wait for it.
            std::lock_guard guard(m_lock);
            m_bTrimOwed = false;
            m_bLookOwed = false;
        }
        m_idle.notify_all();
        g_bReleaserGone = true;
    }

    // False when the store was not taken (exit under way, or no thread).
    bool Take(std::shared_ptr<CellStore>& store)
    {
        std::lock_guard guard(m_lock);
        if (!StartLocked())
            return false;
        m_pending.push_back(std::move(store));
        m_wake.notify_one();
        return true;
    }

    // Owes a look at the allocator's free room once the frees have settled.
    void Offer()
    {
        std::lock_guard guard(m_lock);
        if (!StartLocked())
            return;
        m_bLookOwed = true;
        m_wake.notify_one();
    }

    void Hold()
    {
        std::lock_guard guard(m_lock);
        ++m_nHolds;
    }

    void Unhold()
    {
        {
            std::lock_guard guard(m_lock);
            --m_nHolds;
        }
        m_wake.notify_all();
    }

    bool IsTrimming()
    {
        std::lock_guard guard(m_lock);
        return m_bTrimming;
    }

    void WaitUntilIdle()
    {
        std::unique_lock lock(m_lock);
        // Whoever waits wants the room back now, not after the settling.
        if (m_bTrimOwed || m_bLookOwed || !m_pending.empty() || m_bFreeing)
        {
            m_bTrimNow = true;
            m_wake.notify_all();
        }
        m_idle.wait(lock,
                    [this] {
                        return m_pending.empty() && !m_bFreeing && !m_bTrimming && !m_bTrimOwed &&
                               !m_bLookOwed;
                    });
    }

private:
    // Starts the thread at the first need; false at exit or without one.
    bool StartLocked()
    {
        if (m_bStopping)
            return false;
        if (m_worker.joinable())
            return true;
        try
        {
            m_worker = std::thread([this] { Run(); });
        }
        catch (const std::system_error&)
        {
            return false;
        }
        return true;
    }

    void Run()
    {
        std::unique_lock lock(m_lock);
        for (;;)
        {
            m_wake.wait(lock,
                        [this]
                        {
                            return m_bStopping || !m_pending.empty() ||
                                   ((m_bTrimOwed || m_bLookOwed) && (m_nHolds == 0 || m_bTrimNow));
                        });
            if (!m_pending.empty())
            {
                std::shared_ptr<CellStore> store = std::move(m_pending.front());
                m_pending.pop_front();
                m_bFreeing = true;
                lock.unlock();
                store.reset();
                lock.lock();
                m_bFreeing = false;
                m_bTrimOwed = true;
                m_idle.notify_all();
                continue;
            }
            if (m_bStopping)
                return;
            // The room is handed back once the frees have settled: a window
            // that closes frees its grids one after another, and a trim
            // after each would walk the whole heap each time, holding the
            // allocator's lock the window's thread waits on to free the
            // next grid. Nor while a window is still freeing what it held
            // (a hold): the walk keeps the lock of every heap it passes for
            // as long as it takes, and the window's next free waits on it.
            if (!m_bTrimNow && m_wake.wait_for(lock, std::chrono::milliseconds(g_nSettleMs.load()),
                                               [this] {
                                                   return m_bStopping || !m_pending.empty() ||
                                                          m_bTrimNow || m_nHolds != 0;
                                               }))
                continue;
            const bool bTrim = m_bTrimOwed;
            m_bTrimOwed = false;
            m_bLookOwed = false;
            m_bTrimNow = false;
            m_bTrimming = true;
            lock.unlock();
            if (bTrim || MuchFreedSinceLastTrim())
                Trim();
            lock.lock();
            m_bTrimming = false;
            m_idle.notify_all();
        }
    }

    // What the allocator holds free in all its heaps; 0 where it cannot say.
    static std::size_t FreeRoom()
    {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
        return mallinfo2().fordblks;
#else
        return 0;
#endif
    }

    // The process's resident size; 0 where it cannot say.
    static std::size_t ResidentBytes()
    {
        std::FILE* statm = std::fopen("/proc/self/statm", "r");
        if (!statm)
            return 0;
        unsigned long nSize = 0;
        unsigned long nResident = 0;
        const bool bRead = std::fscanf(statm, "%lu %lu", &nSize, &nResident) == 2;
        std::fclose(statm);
        const long nPage = ::sysconf(_SC_PAGESIZE);
        return bRead && nPage > 0 ? std::size_t(nResident) * std::size_t(nPage) : 0;
    }

    // Whether much was freed and kept since the last hand-back: the
    // allocator holds much free, and the process grew by much since (room
    // handed back in the middle of a heap still counts as free there, so
    // the free room alone would hand back again and again what is gone).
    bool MuchFreedSinceLastTrim()
    {
        const std::size_t nMuch = g_nMuchFreed.load();
        if (FreeRoom() < nMuch)
            return false;
        const std::size_t nResident = ResidentBytes();
        if (nResident < m_nResidentAfterTrim)
            m_nResidentAfterTrim = nResident;
        return nResident - m_nResidentAfterTrim >= nMuch;
    }

    void Trim()
    {
#ifdef __GLIBC__
        // The stores' bookkeeping came from malloc; without this the
        // allocator keeps the freed room and the process stays at its peak
        // after the grids are gone.
        malloc_trim(0);
#endif
        m_nResidentAfterTrim = ResidentBytes();
        std::function<void()> hook;
        {
            std::lock_guard guard(g_trimHookLock);
            hook = g_trimHook;
        }
        if (hook)
            hook();
    }

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::condition_variable m_idle; // nothing pending, freed or owed a trim
    bool m_bFreeing = false;        // a store is being freed
    bool m_bTrimming = false;       // the freed room is being handed back
    bool m_bTrimOwed = false;       // freed since the last trim
    bool m_bTrimNow = false;        // a waiter wants the trim without the settling
    bool m_bLookOwed = false;       // a look at the free room was offered (Offer)
    // The resident size after the last hand-back; the freeing thread's alone.
    std::size_t m_nResidentAfterTrim = 0;
    int m_nHolds = 0; // frees under way that a trim must not stop
    std::deque<std::shared_ptr<CellStore>> m_pending;
    bool m_bStopping = false;
    std::thread m_worker;
};

Releaser& TheReleaser()
{
    static auto* const releaser = new Releaser;
    // Constructed after the trim hook, so the thread ends before the hook goes.
    static const struct Stopper
    {
        ~Stopper() { releaser->Stop(); }
    } stopper;
    return *releaser;
}

} // namespace

void ReleaseStore(std::shared_ptr<CellStore> store)
{
    if (!store)
        return;
    if (g_bReleaserGone || !TheReleaser().Take(store))
        store.reset();
}

void OfferFreedRoom()
{
    if (!g_bReleaserGone)
        TheReleaser().Offer();
}

void SetMuchFreedForTesting(std::size_t nBytes)
{
    g_nMuchFreed = nBytes;
}

void WaitForStoreReleases()
{
    if (!g_bReleaserGone)
        TheReleaser().WaitUntilIdle();
}

std::shared_ptr<void> HoldTrim()
{
    struct Hold
    {
        Hold() { TheReleaser().Hold(); }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
        ~Hold()
        {
            if (!g_bReleaserGone)
                TheReleaser().Unhold();
        }
    };
    if (g_bReleaserGone)
        return nullptr;
    return std::make_shared<Hold>();
}

bool IsTrimming()
{
    return !g_bReleaserGone && TheReleaser().IsTrimming();
}

void SetTrimSettleForTesting(std::chrono::milliseconds settle)
{
    g_nSettleMs = int(settle.count());
}

void SetTrimHookForTesting(std::function<void()> hook)
{
    std::lock_guard guard(g_trimHookLock);
    g_trimHook = std::move(hook);
}

} // namespace grid::detail
