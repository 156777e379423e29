// Running the event loop until something a test waits for has happened,
// rather than for a fixed number of rounds that a busy machine may not
// reach it in. Header only; the window's thread.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace testsupport
{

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

} // namespace testsupport
