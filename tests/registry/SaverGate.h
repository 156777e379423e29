// Holding the settings store's saver thread inside a write, through the
// file-step seam, so a test can look at the store (or the program) while a
// save is under way; and the state of a thread, to tell one that waits.
#pragma once

#include "platform/registry/detail/FileIO.h"

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <string>
#include <sys/types.h>

namespace regtest
{

// A bound no loaded machine reaches; a test that needs it has failed.
inline constexpr std::chrono::seconds kGenerousWait(30);

// Holds the saver's writes at one file step until opened. A write held
// longer than the generous bound goes on by itself, so a store that waits
// for its own saver ends the test with a failure instead of hanging it.
class WriteGate
{
public:
    explicit WriteGate(reg::detail::FileStep step, int fault = 0)
        : m_seam(
              [this, step, fault](reg::detail::FileStep reached)
              {
                  if (reached != step)
                      return 0;
                  std::unique_lock lock(m_mutex);
                  ++m_arrivals;
                  m_held = true;
                  m_changed.notify_all();
                  m_changed.wait_for(lock, kGenerousWait, [this] { return m_open; });
                  m_held = false;
                  return fault;
              })
    {
    }
    ~WriteGate() { Open(); }

    // Waits until `count` writes have reached the step in all.
    bool WaitForArrivals(int count)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, kGenerousWait, [&] { return m_arrivals >= count; });
    }
    bool Held()
    {
        std::lock_guard lock(m_mutex);
        return m_held;
    }
    int Arrivals()
    {
        std::lock_guard lock(m_mutex);
        return m_arrivals;
    }
    void Open()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_arrivals = 0;
    bool m_held = false;
    bool m_open = false;
    reg::detail::ScopedFileFault m_seam; // last: removed first, while the rest still lives
};

// The state letter of a thread of this process ('S' while it waits).
inline char ThreadState(pid_t tid)
{
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t end = line.rfind(')');
    return end == std::string::npos || end + 2 >= line.size() ? '?' : line[end + 2];
}

} // namespace regtest
