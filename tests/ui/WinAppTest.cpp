/*
 * Checks the application object against a live Qt event loop: its idle cycle, its message pump,
 * start-up and exit, exception reporting and the wait cursor. The tests that pump for idle calls
 * post an event, wait until OnIdle has been called often enough, and compare the recorded counts.
 * The start-up and base exception tests are tables whose rows state the expected outcome.
 * Exceptions are either thrown into the delivery code and read back from RecordingApp, or handed
 * straight to the base handler, whose message box is answered by a script.
 */
#include "platform/ui/FrameWnd.h"
#include "platform/ui/WaitCursor.h"
#include "tests/support/TestEnvironment.h"
#include "tests/ui/UiCoreTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QPaintEvent>
#include <QTimer>

#include <functional>
#include <stdexcept>
#include <vector>

using uicoretest::PumpFor;
using uicoretest::PumpUntil;
using uicoretest::RecordingApp;
using uicoretest::TestWindow;

namespace
{
// Records the idle counts and wants idle work up to count 3.
class IdleApp : public RecordingApp
{
public:
    // Asks for another call while lCount is below 3, so an undisturbed cycle records 0, 1, 2, 3
    // and stops.
    BOOL OnIdle(LONG lCount) override
    {
        counts.push_back(lCount);
        // The hook runs inside the idle call, so a test can post input in the middle of a cycle.
        if (onIdle)
            onIdle(lCount);
        // The base still gets its turn, but its answer is dropped: the length of the cycle depends
        // on lCount alone.
        CWinApp::OnIdle(lCount);
        return lCount < 3;
    }
    std::vector<LONG> counts;
    std::function<void(LONG)> onIdle;
};

void PostInput(QObject* receiver)
{
    // The queue takes ownership of a posted event and deletes it, so it has to come from new.
    QCoreApplication::postEvent(receiver, new QEvent(QEvent::User));
}

TEST(Idle, RunsWithGrowingCountsUntilFalseThenWaitsForInput)
{
    IdleApp app;
    QObject target;
    PostInput(&target);
    ASSERT_TRUE(PumpUntil([&] { return app.counts.size() >= 4; }));
    // PumpUntil stops at the fourth count. The extra time gives an unwanted fifth call the chance
    // to show up.
    PumpFor(50);
    EXPECT_EQ(app.counts, (std::vector<LONG>{0, 1, 2, 3})) << "idle stops after FALSE";

    PostInput(&target);
    ASSERT_TRUE(PumpUntil([&] { return app.counts.size() >= 8; }));
    PumpFor(50);
    // New input starts again at 0; the counter does not go on from 4.
    EXPECT_EQ(app.counts, (std::vector<LONG>{0, 1, 2, 3, 0, 1, 2, 3}));
}

TEST(Idle, InputDuringIdleStartsCountingAgain)
{
    IdleApp app;
    QObject target;
    bool posted = false;
    app.onIdle = [&](LONG lCount)
    {
        // Count 1 comes up again after the restart. Without the flag every cycle would post once
        // more and none would get past 1.
        if (lCount == 1 && !posted)
        {
            posted = true;
            PostInput(&target);
        }
    };
    PostInput(&target);
    ASSERT_TRUE(PumpUntil([&] { return app.counts.size() >= 6; }));
    PumpFor(50);
    // The first cycle asked to go on after count 1, but the event posted there sends the counter
    // back to 0, and the second cycle runs through to 3.
    EXPECT_EQ(app.counts, (std::vector<LONG>{0, 1, 0, 1, 2, 3}));
}

TEST(Idle, PaintsAndLayoutAreNotInput)
{
    struct PaintCounter : QWidget
    {
        void paintEvent(QPaintEvent*) override { ++paints; }
        int paints = 0;
    };
    IdleApp app;
    PaintCounter widget;
    widget.show();
    // Shown and painted, and an idle cycle run to its end after that: from
    // here on only new input may start one.
    ASSERT_TRUE(PumpUntil([&] { return widget.paints > 0; }));
    QObject target;
    PostInput(&target);
    // Showing the widget may already have caused idle calls, so the wait looks for a last count of
    // 3, not for a fixed number of calls.
    ASSERT_TRUE(PumpUntil([&] { return !app.counts.empty() && app.counts.back() == 3; }));
    app.counts.clear();
    const int painted = widget.paints;
    widget.update();
    // update() only schedules a repaint, so the test waits for a real paintEvent before it checks
    // that no idle call followed.
    ASSERT_TRUE(PumpUntil([&] { return widget.paints > painted; }));
    PumpFor(50);
    EXPECT_TRUE(app.counts.empty());
}

// Calls OnIdle directly, without a loop. The base answers TRUE for count 0, where it runs the
// registered updates, and FALSE for count 1, where it runs none.
TEST(Idle, BaseIdleRunsUpdatesOfLiveOwnersAtCountZero)
{
    RecordingApp app;
    int calls = 0;
    auto owner = std::make_unique<QObject>();
    app.AddIdleUpdate(owner.get(), [&calls] { ++calls; });
    EXPECT_TRUE(app.OnIdle(0));
    EXPECT_FALSE(app.OnIdle(1));
    EXPECT_EQ(calls, 1);
    // The update is tied to its owner: once that is destroyed, another count 0 must leave calls at
    // 1.
    owner.reset();
    app.OnIdle(0);
    EXPECT_EQ(calls, 1);
}

TEST(PumpMessagesUntilIdle, HandlesPendingMessagesThenIdlesUntilFalse)
{
    IdleApp app;
    TestWindow window;
    std::vector<LPARAM> handled;
    window.ON_MESSAGE(WM_USER + 1,
                      [&handled](WPARAM, LPARAM l) -> LRESULT
                      {
                          handled.push_back(l);
                          return 0;
                      });
    for (int i = 0; i < 3; ++i)
        window.PostMessage(WM_USER + 1, 0, i);
    // Drops counts recorded during the set-up, so that what follows comes from
    // PumpMessagesUntilIdle.
    app.counts.clear();

    EXPECT_TRUE(app.PumpMessagesUntilIdle());
    EXPECT_EQ(handled, (std::vector<LPARAM>{0, 1, 2}));
    ASSERT_GE(app.counts.size(), 4u);
    // Only the last four counts are compared, because idle calls made before the final cycle are
    // allowed.
    EXPECT_EQ(std::vector<LONG>(app.counts.end() - 4, app.counts.end()),
              (std::vector<LONG>{0, 1, 2, 3}));
}

TEST(PumpMessagesUntilIdle, AnswersFalseOnceQuitWasRequested)
{
    IdleApp app;
    TestWindow window;
    int handled = 0;
    window.ON_MESSAGE(WM_USER + 1,
                      [&handled](WPARAM, LPARAM) -> LRESULT
                      {
                          ++handled;
                          return 0;
                      });
    window.PostMessage(WM_USER + 1);
    // The quit request comes after the post, so a message is already waiting when pumping starts.
    // It must stay unhandled, and no idle call may be made.
    AfxPostQuitMessage(0);
    app.counts.clear();
    EXPECT_FALSE(app.PumpMessagesUntilIdle());
    EXPECT_FALSE(app.PumpMessage());
    EXPECT_EQ(handled, 0);
    EXPECT_TRUE(app.counts.empty());
    PumpFor(10); // lets the queued message go before the window does
}

// AfxWinMain and Run with a scripted start-up.
class StartupApp : public RecordingApp
{
public:
    enum class Start
    {
        Fail,
        Throw,
        RunAndQuit
    };
    explicit StartupApp(Start start) : m_start(start) {}

    // Creates the frame before the outcome is chosen, so that a failed and a throwing start-up
    // both leave a main window for AfxWinMain to deal with.
    BOOL InitInstance() override
    {
        auto* mainFrame = new Frame;
        frame = mainFrame;
        m_pMainWnd = mainFrame;
        switch (m_start)
        {
        case Start::Fail:
            return FALSE;
        case Start::Throw:
            throw std::runtime_error("start-up failed");
        case Start::RunAndQuit:
            // The timer fires only once events are processed, so the quit request comes from
            // inside the running loop.
            QTimer::singleShot(0, [] { AfxPostQuitMessage(7); });
            return TRUE;
        }
        // The three enumerators all leave the switch earlier; this gives the function a value on
        // the path after it.
        return FALSE;
    }
    int ExitInstance() override
    {
        ++exits;
        // Adding 100 shows that the exit code passed through here: quit code 7 becomes 107, and a
        // start-up that never reached the loop gives 0 + 100.
        return CWinApp::ExitInstance() + 100;
    }
    BOOL OnIdle(LONG lCount) override
    {
        // Counts the call and leaves the base's answer alone. A count above zero is the test's
        // sign that the loop ran.
        ++idles;
        return CWinApp::OnIdle(lCount);
    }

    class Frame : public QWidget, public CFrameWnd
    {
    public:
        Frame() : QWidget(nullptr), CFrameWnd(this) {}
    };
    // Becomes null by itself when the widget is deleted, which lets the test see whether
    // AfxWinMain destroyed the frame.
    QPointer<QWidget> frame;
    int exits = 0;
    int idles = 0;

private:
    Start m_start;
};

struct StartupCase
{
    const char* name;
    StartupApp::Start start;
    int exitCode;
    bool frameDestroyed;
    bool loopRan;
};

class AfxWinMainTest : public ::testing::TestWithParam<StartupCase>
{
};

// ExitInstance must run exactly once on each path, including the one where InitInstance throws.
TEST_P(AfxWinMainTest, StartUpDecidesBetweenLoopAndExit)
{
    const StartupCase& c = GetParam();
    StartupApp app(c.start);
    EXPECT_EQ(AfxWinMain(app), c.exitCode);
    EXPECT_EQ(app.exits, 1);
    EXPECT_EQ(app.frame.isNull(), c.frameDestroyed);
    EXPECT_EQ(app.idles > 0, c.loopRan);
    // After a normal run the frame is still alive and belongs to the test. In the failing cases
    // the pointer is null and delete does nothing.
    delete app.frame.data();
}

INSTANTIATE_TEST_SUITE_P(
    Startup, AfxWinMainTest,
    ::testing::Values(StartupCase{"InitFails", StartupApp::Start::Fail, 100, true, false},
                      StartupCase{"InitThrows", StartupApp::Start::Throw, 100, true, false},
                      StartupCase{"Runs", StartupApp::Start::RunAndQuit, 107, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// What the base ProcessWndProcException answers and shows.
struct BaseExceptionCase
{
    const char* name;
    UINT message;
    bool withException;
    LRESULT answer;
    // Also decides how many answers the modal script gets, so a case without a box runs with an
    // empty script.
    bool showsBox;
};

class BaseProcessWndProcException : public ::testing::TestWithParam<BaseExceptionCase>
{
};

TEST_P(BaseProcessWndProcException, AnswersByMessageAndReportsOthers)
{
    const BaseExceptionCase& c = GetParam();
    CWinApp app(QStringLiteral("Base Title"));
    // The parentheses matter: they build a vector of one or zero elements, each IDOK, while braces
    // would make a list of two values.
    testsupport::ScopedModalScript script(std::vector<int>(c.showsBox ? 1 : 0, IDOK));
    MSG msg;
    msg.message = c.message;
    const std::exception_ptr e =
        c.withException ? std::make_exception_ptr(std::runtime_error("broken")) : nullptr;
    EXPECT_EQ(app.ProcessWndProcException(e, &msg), c.answer);
    // Has to be an ASSERT, since the checks below read the first request.
    ASSERT_EQ(script.Requests().size(), c.showsBox ? 1u : 0u);
    if (c.showsBox)
    {
        EXPECT_EQ(script.Requests()[0].text, "broken");
        EXPECT_EQ(script.Requests()[0].caption, "Base Title");
        EXPECT_EQ(script.Requests()[0].type, MB_ICONEXCLAMATION);
    }
}

// WM_CREATE answers -1 and WM_PAINT 0, both without a box, while the other messages report the
// text. NoException repeats WM_COMMAND with a null pointer and expects 0, so TRUE depends on there
// being an exception.
INSTANTIATE_TEST_SUITE_P(
    Messages, BaseProcessWndProcException,
    ::testing::Values(BaseExceptionCase{"Create", WM_CREATE, true, -1, false},
                      BaseExceptionCase{"Paint", WM_PAINT, true, 0, false},
                      BaseExceptionCase{"Command", WM_COMMAND, true, TRUE, true},
                      BaseExceptionCase{"Other", WM_USER + 1, true, 0, true},
                      BaseExceptionCase{"NoException", WM_COMMAND, false, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A window whose event handling throws, delivered the way the application's
// notify delivers every event.
class ThrowingWidget : public QWidget
{
public:
    // Throws for the three kinds the test delivers. Other events reach QWidget, which is why the
    // resize at the end of the test works.
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::Paint || event->type() == QEvent::Close ||
            event->type() == QEvent::User)
            throw std::runtime_error("handler threw");
        return QWidget::event(event);
    }
};

TEST(EventExceptions, NotifyContainsExceptionWithEventKind)
{
    RecordingApp app;
    ThrowingWidget widget;
    QPaintEvent paint(QRect(0, 0, 10, 10));
    QCloseEvent close;
    QEvent other(QEvent::User);
    struct Case
    {
        QEvent* event;
        UINT message;
    };
    // Paint and close are reported under their window messages; the user event is reported as
    // WM_NULL.
    for (const Case& c : {Case{&paint, WM_PAINT}, Case{&close, WM_CLOSE}, Case{&other, WM_NULL}})
    {
        // The events live on the stack, so they are delivered directly and never posted. The
        // result is true although the handler threw.
        const bool handled =
            AfxDeliverEvent(&widget, c.event,
                            [&]
                            {
                                // The qualified name calls QApplication's own notify and skips an
                                // override in the application object, so the exception travels
                                // straight out to the AfxDeliverEvent call above.
                                return static_cast<QApplication*>(QCoreApplication::instance())
                                    ->QApplication::notify(&widget, c.event);
                            });
        EXPECT_TRUE(handled);
        ASSERT_FALSE(app.exceptions.empty());
        EXPECT_EQ(app.exceptions.back().message, c.message);
        EXPECT_EQ(app.exceptions.back().hwnd, &widget);
        EXPECT_EQ(app.exceptions.back().what, "handler threw");
    }
    // One record for each event: nothing was lost or reported twice.
    EXPECT_EQ(app.exceptions.size(), 3u);
    // The widget still works afterwards.
    widget.resize(20, 20);
    EXPECT_EQ(widget.width(), 20);
}

TEST(EventExceptions, CreateThatThrowsFailsAsCreateMessage)
{
    class FailingWindow : public TestWindow
    {
    public:
        bool fail = false;

    protected:
        int OnCreate() override
        {
            if (fail)
                throw std::runtime_error("no status bar");
            return 0;
        }
    };
    RecordingApp app;
    // This is the answer ProcessWndProcException gives for the failing OnCreate, and Create must
    // turn it into false. The first window shows that Create succeeds when nothing throws.
    app.answer = -1;
    FailingWindow ok;
    EXPECT_TRUE(ok.Create());
    FailingWindow failing;
    failing.fail = true;
    EXPECT_FALSE(failing.Create());
    ASSERT_EQ(app.exceptions.size(), 1u);
    EXPECT_EQ(app.exceptions[0].message, WM_CREATE);
    EXPECT_EQ(app.exceptions[0].what, "no status bar");
}

TEST(WaitCursor, NestsAndRestoresArrow)
{
    // Qt keeps override cursors on a stack and returns null when it is empty, so null here and at
    // the end proves that pushes and pops balance.
    ASSERT_EQ(QApplication::overrideCursor(), nullptr);
    {
        CWaitCursor outer;
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        {
            CWaitCursor inner;
            // Replaces the top entry without pushing a new one, so Restore has to bring back the
            // shape and leave the depth unchanged.
            QApplication::changeOverrideCursor(Qt::IBeamCursor);
            inner.Restore();
            EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        }
        // The inner object removed only its own entry; the outer one's is still in force.
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

} // namespace
