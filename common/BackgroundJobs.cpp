#include "common/BackgroundJobs.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace
{

class Jobs
{
public:
    void Start()
    {
        std::lock_guard lock(m_lock);
        StartLocked();
    }

    void Post(std::function<void()> job)
    {
        std::unique_lock lock(m_lock);
        if (!StartLocked())
        {
            // No thread can be had: run it here rather than lose it.
            lock.unlock();
            job();
            return;
        }
        m_jobs.push_back(std::move(job));
        m_work.notify_one();
        m_manage.notify_one();
    }

private:
    bool StartLocked()
    {
        if (m_bStarted)
            return true;
        try
        {
            std::thread([this] { Manage(); }).detach();
        }
        catch (const std::system_error&)
        {
            return false;
        }
        m_bStarted = true;
        return true;
    }

    // Makes a helper whenever more jobs wait than helpers are free.
    void Manage()
    {
        std::unique_lock lock(m_lock);
        for (;;)
        {
            m_manage.wait(lock, [this] { return m_jobs.size() > m_nIdle; });
            ++m_nIdle;
            lock.unlock();
            try
            {
                std::thread([this] { Help(); }).detach();
            }
            catch (const std::system_error&)
            {
                // The helpers there are take the jobs in turn.
                lock.lock();
                --m_nIdle;
                m_work.wait_for(lock, std::chrono::milliseconds(100));
                continue;
            }
            lock.lock();
        }
    }

    // Counted as free from its making on.
    void Help()
    {
        std::unique_lock lock(m_lock);
        for (;;)
        {
            m_work.wait(lock, [this] { return !m_jobs.empty(); });
            std::function<void()> job = std::move(m_jobs.front());
            m_jobs.pop_front();
            --m_nIdle;
            lock.unlock();
            job();
            job = nullptr;
            lock.lock();
            ++m_nIdle;
        }
    }

    std::mutex m_lock;
    std::condition_variable m_work;   // a job came
    std::condition_variable m_manage; // a job came; the manager looks
    std::deque<std::function<void()>> m_jobs;
    std::size_t m_nIdle = 0;
    bool m_bStarted = false;
};

// Never destroyed: its threads run on to the process's end.
Jobs& TheJobs()
{
    static Jobs* const jobs = new Jobs;
    return *jobs;
}

} // namespace

void StartBackgroundJobs()
{
    TheJobs().Start();
}

void PostBackgroundJob(std::function<void()> job)
{
    TheJobs().Post(std::move(job));
}
