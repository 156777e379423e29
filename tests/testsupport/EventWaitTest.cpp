// Letting the window's thread's queued work run out: a chain of work that
// queues more of itself (zero-interval timers, queued calls, a short timer,
// a deferred delete) has run to its end when the wait returns, and work
// that never stops makes the wait give up and say so.
#include "tests/support/EventWait.h"

#include <gtest/gtest.h>

#include <QMetaObject>
#include <QPointer>
#include <QTimer>

#include <functional>

namespace
{
TEST(EventWaitTest, LetQueuedWorkRunReturnsOnlyOnceWorkThatQueuesMoreHasRunOut)
{
    struct Case
    {
        const char* name;
        std::function<void(QObject* context, std::function<void()> next)> queue;
    };
    const Case cases[] = {
        {"zero-interval timers", [](QObject* context, std::function<void()> next)
         { QTimer::singleShot(0, context, std::move(next)); }},
        {"queued calls", [](QObject* context, std::function<void()> next)
         { QMetaObject::invokeMethod(context, std::move(next), Qt::QueuedConnection); }},
        {"a timer of 5 ms", [](QObject* context, std::function<void()> next)
         { QTimer::singleShot(5, context, std::move(next)); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        QObject context;
        // 200 turns, each queued by the one before it; the last one queues
        // the deletion of an object.
        int nTurns = 0;
        auto* doomed = new QObject;
        QPointer<QObject> watch(doomed);
        std::function<void()> turn = [&]
        {
            if (++nTurns < 200)
                c.queue(&context, turn);
            else
                doomed->deleteLater();
        };
        c.queue(&context, turn);
        ASSERT_TRUE(testsupport::LetQueuedWorkRun());
        EXPECT_EQ(nTurns, 200);
        EXPECT_TRUE(watch.isNull()) << "the deferred delete did not run";
    }
}

TEST(EventWaitTest, LetQueuedWorkRunGivesUpOnWorkThatNeverStops)
{
    QTimer endless;
    endless.setInterval(0);
    int nTicks = 0;
    QObject::connect(&endless, &QTimer::timeout, [&] { ++nTicks; });
    endless.start();
    EXPECT_FALSE(testsupport::LetQueuedWorkRun(20, 300));
    EXPECT_GT(nTicks, 0);
    endless.stop();
    EXPECT_TRUE(testsupport::LetQueuedWorkRun());
}
} // namespace
