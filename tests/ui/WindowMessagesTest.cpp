/*
 * Checks posting, sending and calling into a window through its handle, from the window's own
 * thread and from workers. The test thread acts as the UI thread: it owns the windows, and queued
 * messages move only while it pumps. A worker inside SendMessage or SendCall therefore stays
 * blocked until the test pumps or deletes the window. Workers write to locals of the test; plain
 * ones are read after join, and those watched while the worker runs are atomic. Each test creates
 * its RecordingApp before its windows, so the application object outlives them.
 */
#include "platform/ui/WindowMessages.h"
#include "platform/ui/CmdUI.h"
#include "tests/support/ThreadState.h"
#include "tests/ui/UiCoreTestSupport.h"

#include <gtest/gtest.h>

#include <QCloseEvent>

#include <atomic>
#include <fstream>
#include <string>
#include <unistd.h>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

using uicoretest::PumpFor;
using uicoretest::PumpUntil;
using uicoretest::RecordingApp;
using testsupport::WaitUntilSleeping;
using uicoretest::TestWindow;

namespace
{
constexpr UINT UWM_ITEM = WM_USER + 0x1001;
constexpr UINT UWM_DOUBLE = WM_USER + 0x1002;
constexpr UINT UWM_FAIL = WM_USER + 0x1003;

// One handled message: its number in the posting order, and whether the handler ran on the
// application's thread.
struct Arrival
{
    LPARAM value;
    bool onUiThread;
};

TEST(WindowMessages, PostedFromWorkerArriveOnUiThreadInOrder)
{
    RecordingApp app;
    TestWindow window;
    std::vector<Arrival> arrivals;
    window.ON_MESSAGE(UWM_ITEM,
                      [&arrivals](WPARAM, LPARAM lParam) -> LRESULT
                      {
                          arrivals.push_back({lParam, QThread::currentThread() == qApp->thread()});
                          return 0;
                      });
    const CWndHandle hWnd = window.GetSafeHandle();
    constexpr int kCount = 200;
    std::atomic<int> refused{0};
    std::thread worker(
        [hWnd, &refused]
        {
            // The loop index travels as lParam, so the receiving side can check order as well as
            // number.
            for (int i = 0; i < kCount; ++i)
                if (!PostMessage(hWnd, UWM_ITEM, 0, i))
                    ++refused;
        });
    // Joining before pumping works because PostMessage does not wait for the handler. All 200
    // messages are queued before the first is handled.
    worker.join();
    // The loop below indexes up to kCount - 1, so the test must stop here if messages are short.
    ASSERT_TRUE(PumpUntil([&] { return arrivals.size() == kCount; }));
    EXPECT_EQ(refused, 0);
    for (int i = 0; i < kCount; ++i)
    {
        EXPECT_EQ(arrivals[i].value, i);
        EXPECT_TRUE(arrivals[i].onUiThread);
    }
}

TEST(WindowMessages, SentFromWorkerBlocksUntilHandledAndReturnsResult)
{
    RecordingApp app;
    TestWindow window;
    std::atomic<bool> workerReturned{false};
    bool returnedBeforeHandled = false;
    bool handledOnUiThread = false;
    window.ON_MESSAGE(UWM_DOUBLE,
                      [&](WPARAM wParam, LPARAM) -> LRESULT
                      {
                          // Runs while the worker should still be inside SendMessage; true here
                          // would mean that the send returned too early.
                          returnedBeforeHandled = workerReturned;
                          handledOnUiThread = QThread::currentThread() == qApp->thread();
                          return static_cast<LRESULT>(wParam) * 2;
                      });
    const CWndHandle hWnd = window.GetSafeHandle();
    LRESULT result = 0;
    std::atomic<pid_t> sender{0};
    std::thread worker(
        [&]
        {
            // Published before the send, so that the test thread knows which thread to watch
            // falling asleep. Zero means the worker has not got this far.
            sender = ::gettid();
            result = SendMessage(hWnd, UWM_DOUBLE, 21);
            workerReturned = true;
        });
    while (!sender)
        QThread::yieldCurrentThread();
    // The worker sleeps once its message is queued, and must stay asleep
    // while nothing is pumped.
    ASSERT_TRUE(WaitUntilSleeping(sender));
    EXPECT_FALSE(workerReturned);
    // Pumping lets the handler run, which answers 21 * 2 = 42 and releases the worker.
    ASSERT_TRUE(PumpUntil([&] { return workerReturned.load(); }));
    worker.join();
    EXPECT_EQ(result, 42);
    EXPECT_FALSE(returnedBeforeHandled);
    EXPECT_TRUE(handledOnUiThread);
}

TEST(WindowMessages, SentOnWindowThreadRunsHandlerDirectly)
{
    RecordingApp app;
    TestWindow window;
    window.ON_MESSAGE(UWM_DOUBLE,
                      [](WPARAM wParam, LPARAM) -> LRESULT
                      { return static_cast<LRESULT>(wParam) * 2; });
    // Nothing is pumped in this test, so the result 10 can only come from a handler that ran
    // inside the call.
    EXPECT_EQ(window.SendMessage(UWM_DOUBLE, 5), 10);
}

TEST(WindowMessages, MessagesForDestroyedWindowAreDroppedSafely)
{
    RecordingApp app;
    // Created with new because the test deletes it while messages are still queued and a sender is
    // waiting.
    auto* window = new TestWindow;
    int handled = 0;
    window->ON_MESSAGE(UWM_ITEM,
                       [&handled](WPARAM, LPARAM) -> LRESULT
                       {
                           ++handled;
                           // Differs from the 0 a dropped send gives, so a result of 0 cannot come
                           // from this handler.
                           return 1;
                       });
    const CWndHandle hWnd = window->GetSafeHandle();
    // Nothing pumps before the delete, so these five stay queued and have to vanish with the
    // window.
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(PostMessage(hWnd, UWM_ITEM, 0, i));

    // A sender waiting on the worker when the window goes gets 0.
    std::atomic<pid_t> sender{0};
    std::atomic<bool> sent{false};
    // Starts at neither 0 nor 1, so the 0 checked later must have been written by SendMessage.
    LRESULT sendResult = -1;
    std::thread worker(
        [&]
        {
            sender = ::gettid();
            sendResult = SendMessage(hWnd, UWM_ITEM);
            sent = true;
        });
    while (!sender)
        QThread::yieldCurrentThread();
    // The sender blocks (sleeps) only once its message is queued; nothing
    // else on its way can make it wait.
    ASSERT_TRUE(WaitUntilSleeping(sender));
    // Destroying the window must release the waiting sender; otherwise the join below would never
    // return.
    delete window;

    worker.join();
    EXPECT_TRUE(sent);
    EXPECT_EQ(sendResult, 0);
    // Gives a leftover message the chance to reach the handler before the count is checked.
    PumpFor(50);
    EXPECT_EQ(handled, 0);
    // The handle is a value of its own and may still be used after the window is gone: posts are
    // refused and sends answer 0 at once.
    EXPECT_FALSE(IsWindow(hWnd));
    EXPECT_FALSE(PostMessage(hWnd, UWM_ITEM));
    EXPECT_EQ(SendMessage(hWnd, UWM_ITEM), 0);
    EXPECT_FALSE(PostMessage(CWndHandle(), UWM_ITEM)) << "a handle of no window";
}

TEST(WindowMessages, WindowDestroyedByItsOwnHandlerDropsTheRest)
{
    RecordingApp app;
    auto* window = new TestWindow;
    // Turns null when the widget is deleted, so the test can watch for it without touching the raw
    // pointer.
    QPointer<QWidget> alive(window);
    int handled = 0;
    window->ON_MESSAGE(UWM_ITEM,
                       [&handled, window](WPARAM, LPARAM) -> LRESULT
                       {
                           ++handled;
                           // Destroys the window while its own message is being handled. Two of
                           // the three posted messages are still waiting and must not arrive.
                           window->DestroyWindow();
                           return 0;
                       });
    const CWndHandle hWnd = window->GetSafeHandle();
    for (int i = 0; i < 3; ++i)
        PostMessage(hWnd, UWM_ITEM);
    // Waits for the deletion itself, so it does not matter whether DestroyWindow deletes at once
    // or later.
    ASSERT_TRUE(PumpUntil([&] { return alive.isNull(); }));
    PumpFor(20);
    EXPECT_EQ(handled, 1);
}

struct CloseCase
{
    bool refuse;
    bool visibleAfter;
};

class RefusingWindow : public TestWindow
{
public:
    bool refuse = false;

protected:
    // An event that is not accepted leaves the window open, which is how the refusing case stays
    // visible.
    void closeEvent(QCloseEvent* event) override { event->setAccepted(!refuse); }
};

TEST(WindowMessages, PostedCloseClosesWindowUnlessItRefuses)
{
    RecordingApp app;
    for (const CloseCase c : {CloseCase{false, false}, CloseCase{true, true}})
    {
        RefusingWindow window;
        window.refuse = c.refuse;
        window.show();
        ASSERT_TRUE(window.PostMessage(WM_CLOSE));
        // A fixed time is used because the refusing case changes nothing that could be waited for.
        PumpFor(20);
        EXPECT_EQ(window.isVisible(), c.visibleAfter) << "refuse=" << c.refuse;
    }
}

TEST(WindowMessages, PostedCommandRoutesThroughUpdateCheck)
{
    class CommandWindow : public TestWindow
    {
    public:
        CommandWindow()
        {
            ON_COMMAND(500, [this] { ++runs; });
            // Reads enabled when the check runs, so a test can switch the command off between two
            // posts.
            ON_UPDATE_COMMAND_UI(500, [this](CCmdUI* p) { p->Enable(enabled); });
        }
        int runs = 0;
        bool enabled = true;
    };
    RecordingApp app;
    CommandWindow window;
    window.PostMessage(WM_COMMAND, 500);
    // The first command must be handled before enabled changes, or both would find the command
    // disabled and runs would stay at 0.
    PumpFor(20);
    window.enabled = false;
    window.PostMessage(WM_COMMAND, 500);
    PumpFor(20);
    EXPECT_EQ(window.runs, 1);
}

TEST(WindowMessages, HandlerExceptionGoesToProcessWndProcException)
{
    RecordingApp app;
    // What ProcessWndProcException answers becomes the result of the SendMessage whose handler
    // threw, so the worker should receive 99.
    app.answer = 99;
    TestWindow window;
    window.ON_MESSAGE(
        UWM_FAIL, [](WPARAM, LPARAM) -> LRESULT { throw std::runtime_error("worker result bad"); });
    const CWndHandle hWnd = window.GetSafeHandle();
    LRESULT fromWorker = 0;
    std::atomic<bool> done{false};
    std::thread worker(
        [&]
        {
            fromWorker = SendMessage(hWnd, UWM_FAIL, 3);
            done = true;
        });
    ASSERT_TRUE(PumpUntil([&] { return done.load(); }));
    worker.join();
    // A posted message has no sender to take the answer, but its exception is recorded all the
    // same.
    window.PostMessage(UWM_FAIL, 4);
    PumpFor(20);

    EXPECT_EQ(fromWorker, 99);
    ASSERT_EQ(app.exceptions.size(), 2u);
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(app.exceptions[i].message, UWM_FAIL);
        // The sent message carried 3 and the posted one 4, so index 0 expects 3 and index 1
        // expects 4.
        EXPECT_EQ(app.exceptions[i].wParam, 3u + i);
        EXPECT_EQ(app.exceptions[i].hwnd, &window);
        EXPECT_EQ(app.exceptions[i].what, "worker result bad");
    }
}

TEST(WindowMessages, CallFromWorkerRunsOnUiThreadAndHandsBackItsTypedAnswer)
{
    RecordingApp app;
    TestWindow window;
    const CWndHandle hWnd = window.GetSafeHandle();
    std::atomic<bool> workerReturned{false};
    // Starts with the failing value; only the call itself, running while the worker waits, can
    // clear it.
    bool returnedBeforeRun = true;
    bool ranOnUiThread = false;
    QString answer;
    BOOL sent = FALSE;
    std::thread worker(
        [&]
        {
            // A local of the worker that the call uses by reference. It stays alive because
            // SendCall returns only after the call has run.
            const QString asked = QStringLiteral("ab");
            // No handler is registered for this number: SendCall runs the function it is given,
            // and the answer comes back through the captured variable.
            sent = SendCall(hWnd, UWM_DOUBLE,
                            [&]
                            {
                                returnedBeforeRun = workerReturned;
                                ranOnUiThread = QThread::currentThread() == qApp->thread();
                                answer = asked.repeated(2);
                            });
            workerReturned = true;
        });
    ASSERT_TRUE(PumpUntil([&] { return workerReturned.load(); }));
    worker.join();
    EXPECT_TRUE(sent);
    EXPECT_EQ(answer, QStringLiteral("abab"));
    EXPECT_FALSE(returnedBeforeRun);
    EXPECT_TRUE(ranOnUiThread);

    // On the window's own thread the call runs at once.
    int runs = 0;
    // Nothing is pumped here, so runs is 1 only if the call was made before SendCall returned.
    EXPECT_TRUE(SendCall(hWnd, UWM_DOUBLE, [&runs] { ++runs; }));
    EXPECT_EQ(runs, 1);
}

TEST(WindowMessages, CallToAWindowGoneNeverRunsAndAnswersFalse)
{
    RecordingApp app;
    // Declared outside the block so that the handle outlives its window.
    CWndHandle hWnd;
    {
        TestWindow window;
        hWnd = window.GetSafeHandle();
    }
    int runs = 0;
    EXPECT_FALSE(SendCall(hWnd, UWM_DOUBLE, [&runs] { ++runs; }));
    // Starts as TRUE, so the FALSE checked below must come from SendCall.
    BOOL fromWorker = TRUE;
    std::thread worker([&] { fromWorker = SendCall(hWnd, UWM_DOUBLE, [&runs] { ++runs; }); });
    // Nothing pumps while this waits, so SendCall must give up on the missing window by itself.
    worker.join();
    EXPECT_FALSE(fromWorker);
    EXPECT_FALSE(SendCall(CWndHandle(), UWM_DOUBLE, [&runs] { ++runs; }))
        << "a handle of no window";
    EXPECT_EQ(runs, 0);
}

TEST(WindowMessages, CallExceptionGoesToProcessWndProcExceptionUnderTheCallsNumber)
{
    RecordingApp app;
    TestWindow window;
    const CWndHandle hWnd = window.GetSafeHandle();
    BOOL fromWorker = FALSE;
    std::atomic<bool> done{false};
    std::thread worker(
        [&]
        {
            // The result says whether the call ran, not whether it succeeded: a throwing call
            // still gives TRUE, whereas SendMessage would return the application's answer.
            fromWorker =
                SendCall(hWnd, UWM_FAIL, [] { throw std::runtime_error("call result bad"); });
            done = true;
        });
    ASSERT_TRUE(PumpUntil([&] { return done.load(); }));
    worker.join();
    EXPECT_TRUE(fromWorker) << "the call ran, though it threw";
    ASSERT_EQ(app.exceptions.size(), 1u);
    // The number given to SendCall is what the exception is reported under, although the window
    // has no handler for it.
    EXPECT_EQ(app.exceptions[0].message, UWM_FAIL);
    EXPECT_EQ(app.exceptions[0].hwnd, &window);
    EXPECT_EQ(app.exceptions[0].what, "call result bad");
}

} // namespace
