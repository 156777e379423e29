// Running the event loop until something a test waits for has happened,
// rather than for a fixed number of rounds that a busy machine may not
// reach it in. Header only; the window's thread.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <QThread>

namespace testsupport
{

// A bound on how long work may take, stretched for a build under the
// sanitizers, which does the same work many times slower (AddressSanitizer's
// exact stacks on every allocation about nine times). Only for waits that
// allow for slowness, never for a bound a test proves.
constexpr int SlowBuildBound(int milliseconds)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return milliseconds * 10;
#else
    return milliseconds;
#endif
}

// Runs the event loop until done() holds; false once timeoutMs passed.
template <class Done> bool PumpUntil(Done done, int timeoutMs = 60000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done())
    {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(1);
    }
    return true;
}

namespace detail
{
// Counts the events the window's thread delivers while it is installed.
class DeliveredEvents : public QObject
{
public:
    DeliveredEvents() { QCoreApplication::instance()->installEventFilter(this); }
    ~DeliveredEvents() override { QCoreApplication::instance()->removeEventFilter(this); }
    DeliveredEvents(const DeliveredEvents&) = delete;
    DeliveredEvents& operator=(const DeliveredEvents&) = delete;

    long long nCount = 0;

protected:
    bool eventFilter(QObject*, QEvent*) override
    {
        ++nCount;
        return false;
    }
};
} // namespace detail

// Lets everything queued for the window's thread run out: posted events,
// queued calls, deferred deletes and timers that come due, also the work
// they queue in turn (a zero-interval timer that starts itself again), until
// no event at all has been delivered for quietMs. A test that checks that
// nothing more arrives after an end calls this first, so the check sees
// whatever would still have come, however slow the machine. False when the
// thread did not fall quiet within timeoutMs.
inline bool LetQueuedWorkRun(int quietMs = 20, int timeoutMs = 60000)
{
    detail::DeliveredEvents delivered;
    QElapsedTimer timer;
    timer.start();
    QElapsedTimer quiet;
    quiet.start();
    for (;;)
    {
        if (timer.elapsed() > timeoutMs)
            return false;
        // The quiet is judged after a pass over the queue, never before
        // one: a thread the machine kept from running past quietMs would
        // otherwise end the wait with a timer that came due meanwhile not
        // yet delivered.
        const bool bQuietBefore = quiet.elapsed() >= quietMs;
        const long long nBefore = delivered.nCount;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (delivered.nCount != nBefore)
            quiet.restart();
        else if (bQuietBefore)
            return true;
        else
            QThread::msleep(1);
    }
}

} // namespace testsupport
