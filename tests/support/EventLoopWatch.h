// The longest time the thread that makes the watch went without serving a
// 10 ms timer, from the watch's making on: how long its event loop stopped.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>

namespace testsupport
{

class EventLoopWatch
{
public:
    EventLoopWatch()
    {
        m_clock.start();
        QObject::connect(&m_timer, &QTimer::timeout,
                         [this]
                         {
                             const qint64 now = m_clock.elapsed();
                             m_longest = std::max(m_longest, now - m_last);
                             m_last = now;
                         });
        m_timer.start(10);
    }
    EventLoopWatch(const EventLoopWatch&) = delete;
    EventLoopWatch& operator=(const EventLoopWatch&) = delete;

    // Counts from now on, as if the watch had just been made.
    void Reset()
    {
        m_last = m_clock.elapsed();
        m_longest = 0;
    }
    qint64 Longest() const { return std::max(m_longest, m_clock.elapsed() - m_last); }

private:
    QElapsedTimer m_clock;
    QTimer m_timer;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

} // namespace testsupport
