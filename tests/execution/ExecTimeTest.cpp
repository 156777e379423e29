// The exec-time pane of a query window: its text for spans from nothing to
// days, with and without milliseconds, the reset at a run start, the window
// timer that refreshes it while a run goes on, and the switch of the
// milliseconds option while idle and while running.
#include "common/MemoryStatus.h"
#include "common/ProductInfo.h"
#include "common/WindowLock.h"
#include "platform/registry/Profile.h"
#include "querywindow/ChildFrame.h"
#include "results/MSHFlexGrid.h"
#include "tests/querywindow/FakeProgramHost.h"
#include "tests/support/ChildFrameStateAccess.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace
{
// Milliseconds, like the run clock. 24 * kHour is 86,400,000, far below the limit of a 32-bit
// DWORD, so the spans of a few days built from it do not wrap.
constexpr DWORD kHour = 3600 * 1000;

class ExecTimeTest : public ::testing::Test
{
protected:
    // googletest calls this after the fixture's members are built, so the window already exists
    // when the registry key and the profile name are set.
    void SetUp() override
    {
        SetRegistryKey("Velkora");
        SetProfileName(QString::fromLatin1(kProductTitle));
    }

    // Starts the run clock dwAgo milliseconds in the past.
    void StartedAgo(DWORD dwAgo)
    {
        // Unsigned arithmetic keeps this right when the clock reads less than dwAgo: at tick 1000
        // with 5000 asked, the start wraps to 4294963296, and 1000 minus that start is 5000 again.
        WindowStateOf(window).m_dwRunStart = CChildFrame::GetRunTickCount() - dwAgo;
    }

    // Must stay declared before window, which holds a pointer to it: members are built in this
    // order and destroyed in the reverse one.
    testsupport::FakeProgramHost program;
    CChildFrame window{&program};
};

TEST_F(ExecTimeTest, SpansFormatAsClockTimeWithDaysAndOptionalMilliseconds)
{
    // Each row pins one boundary. 61001 is 60000 + 1000 + 1, so it reads 00:01:01 and leaves .001.
    // The pair 86,399,999 and 86,400,000 shows that the day prefix appears exactly at 24 hours,
    // where the clock part starts again at zero.
    struct Case
    {
        DWORD elapsed;
        BOOL bMs;
        const char* text;
        const char* fraction; // left by the call; unchanged ("x") without ms
    } cases[] = {
        {0, TRUE, "Exec time: 00:00:00.000", ".000"},
        {250, TRUE, "Exec time: 00:00:00.250", ".250"},
        {999, TRUE, "Exec time: 00:00:00.999", ".999"},
        {61001, FALSE, "Exec time: 00:01:01", "x"},
        {61001, TRUE, "Exec time: 00:01:01.001", ".001"},
        {24 * kHour - 1, TRUE, "Exec time: 23:59:59.999", ".999"},
        {24 * kHour, FALSE, "Exec time: 1 day(s) 00:00:00", "x"},
        {25 * kHour, FALSE, "Exec time: 1 day(s) 01:00:00", "x"},
        {25 * kHour + 1234, TRUE, "Exec time: 1 day(s) 01:00:01.234", ".234"},
        {2 * 24 * kHour + 3 * kHour + 4 * 60000 + 5006, TRUE, "Exec time: 2 day(s) 03:04:05.006",
         ".006"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // A marker no real fraction can equal, so a call without milliseconds that wrote to the
        // argument would be noticed.
        QString fraction = QStringLiteral("x");
        EXPECT_EQ(CChildFrame::FormatExecTime(c.elapsed, c.bMs, fraction).toStdString(), c.text);
        EXPECT_EQ(fraction.toStdString(), c.fraction);
    }
}

TEST_F(ExecTimeTest, UpdateWithoutTextShowsTheTimeSinceTheRunStarted)
{
    WindowStateOf(window).m_bMsAccuracy = 0;
    // The surplus of 300 ms checks that the span is cut down to whole seconds, and it leaves about
    // 700 ms before the text would move on to 01:00:01.
    StartedAgo(25 * kHour + 300);
    window.UpdateExecTime();
    EXPECT_EQ(WindowStateOf(window).m_strExecTime, QStringLiteral("Exec time: 1 day(s) 01:00:00"));

    WindowStateOf(window).m_bMsAccuracy = 1;
    StartedAgo(2 * 60000 + 500);
    window.UpdateExecTime();
    // Only the first digit of the fraction is compared, because a few milliseconds pass between
    // setting the start and reading the clock; the check holds for up to 99 of them.
    EXPECT_TRUE(
        WindowStateOf(window).m_strExecTime.startsWith(QStringLiteral("Exec time: 00:02:00.5")))
        << WindowStateOf(window).m_strExecTime.toStdString();
    EXPECT_TRUE(
        WindowStateOf(window).m_strExecTime.endsWith(WindowStateOf(window).m_strExecTimeFraction));

    // A text handed in is shown as it stands: the run clock still says a little over two minutes,
    // yet the pane reads 42 seconds.
    window.UpdateExecTime(QStringLiteral("Exec time: 00:00:42"));
    EXPECT_EQ(WindowStateOf(window).m_strExecTime, QStringLiteral("Exec time: 00:00:42"));
}

TEST_F(ExecTimeTest, ResetShowsZeroAndStartsTheTimerOnlyWhenAsked)
{
    for (const BOOL bMs : {FALSE, TRUE})
    {
        SCOPED_TRACE(bMs);
        WindowStateOf(window).m_bMsAccuracy = bMs;
        // A value the reset could not produce by itself, so the check below tells a fraction that
        // was left alone from one that was overwritten.
        WindowStateOf(window).m_strExecTimeFraction = QStringLiteral(".123");
        window.ResetExecTime(FALSE);
        EXPECT_EQ(WindowStateOf(window).m_nTimer, 0);
        EXPECT_EQ(WindowStateOf(window).m_strExecTime,
                  bMs ? QStringLiteral("Exec time: 00:00:00.000")
                      : QStringLiteral("Exec time: 00:00:00"));
        // With milliseconds on, the pane shows .000 while the stored fraction keeps its old value;
        // with them off, the stored fraction is what gets zeroed. Code that reads the fraction
        // after a reset must allow for both.
        EXPECT_EQ(WindowStateOf(window).m_strExecTimeFraction,
                  bMs ? QStringLiteral(".123") : QStringLiteral(".000"));

        // Moves the start five seconds back, so the difference of less than 1000 ms below can only
        // come from the reset setting a new start.
        StartedAgo(5000);
        window.ResetExecTime(TRUE);
        EXPECT_NE(WindowStateOf(window).m_nTimer, 0);
        EXPECT_LT(CChildFrame::GetRunTickCount() - WindowStateOf(window).m_dwRunStart, 1000U);
        // The next pass expects a timer id of 0 after a reset without a timer, so the timer of
        // this pass has to end here.
        window.StopExecTimer();
        EXPECT_EQ(WindowStateOf(window).m_nTimer, 0);
    }
}

TEST_F(ExecTimeTest, TimerRefreshesThePaneEverySecondOnlyWhileRunning)
{
    WindowStateOf(window).m_bMsAccuracy = 0;
    window.ResetExecTime(TRUE);
    // Has to follow the reset, which sets the run start itself. The first tick comes about one
    // second later and reads some 4500 ms, hence 00:00:04.
    StartedAgo(3500);
    WindowStateOf(window).m_bRunning = 1;
    QElapsedTimer wait;
    wait.start();
    // Timer ticks are delivered by the event loop, so a plain sleep would never refresh the pane.
    // 1300 ms covers the tick at one second and ends before the one at two.
    while (wait.elapsed() < 1300)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(WindowStateOf(window).m_strExecTime, QStringLiteral("Exec time: 00:00:04"));

    // After the run the last value stays shown.
    WindowStateOf(window).m_bRunning = 0;
    const QString last = WindowStateOf(window).m_strExecTime;
    // The timer is still going here. Its next tick, about two seconds after the start, would read
    // some 5500 ms and show 00:00:05 if the running flag were ignored.
    wait.restart();
    while (wait.elapsed() < 1300)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(WindowStateOf(window).m_strExecTime, last);
    window.StopExecTimer();
}

TEST_F(ExecTimeTest, MsAccuracySwitchedWhileIdleDropsAndRestoresTheLastFraction)
{
    WindowStateOf(window).m_bMsAccuracy = 1;
    StartedAgo(7250);
    window.UpdateExecTime();
    // The exact milliseconds depend on how fast the test runs, so the fraction is taken from the
    // window and compared with itself after the switches. Its size of 4 is the dot and three
    // digits.
    const QString fraction = WindowStateOf(window).m_strExecTimeFraction;
    ASSERT_EQ(fraction.size(), 4);
    EXPECT_EQ(WindowStateOf(window).m_strExecTime,
              QStringLiteral("Exec time: 00:00:07") + fraction);

    StartedAgo(60000); // an idle window does not read the clock
    window.SetMsAccuracy(FALSE);
    EXPECT_EQ(WindowStateOf(window).m_bMsAccuracy, 0);
    EXPECT_EQ(WindowStateOf(window).m_strExecTime, QStringLiteral("Exec time: 00:00:07"));
    window.SetMsAccuracy(TRUE);
    EXPECT_EQ(WindowStateOf(window).m_strExecTime,
              QStringLiteral("Exec time: 00:00:07") + fraction);
    // Switching on what is already on must not append the fraction a second time.
    window.SetMsAccuracy(TRUE);
    EXPECT_EQ(WindowStateOf(window).m_strExecTime,
              QStringLiteral("Exec time: 00:00:07") + fraction);
}

TEST_F(ExecTimeTest, MsAccuracySwitchedWhileRunningReadsTheClock)
{
    WindowStateOf(window).m_bMsAccuracy = 1;
    WindowStateOf(window).m_bRunning = 1;
    // The seconds read 9 only while less than a second passes before the last check, and for the
    // same reason the fraction after the dot is not compared.
    StartedAgo(9000);
    window.SetMsAccuracy(FALSE);
    EXPECT_EQ(WindowStateOf(window).m_strExecTime, QStringLiteral("Exec time: 00:00:09"));
    window.SetMsAccuracy(TRUE);
    EXPECT_TRUE(
        WindowStateOf(window).m_strExecTime.startsWith(QStringLiteral("Exec time: 00:00:09.")))
        << WindowStateOf(window).m_strExecTime.toStdString();
    WindowStateOf(window).m_bRunning = 0;
}

// Commit accounting with strict overcommit: the usage is Committed_AS over
// CommitLimit, so 100 kB of limit give whole percents.
void WriteMemoryStatus(const QString& folder, int nPercent)
{
    // An ASSERT that fails in here only leaves this helper; the calling test goes on with whatever
    // files there are.
    QFile meminfo(folder + QStringLiteral("/meminfo"));
    ASSERT_TRUE(meminfo.open(QIODevice::WriteOnly));
    meminfo.write(QStringLiteral("MemTotal: 100 kB\nMemFree: 50 kB\nCommitLimit: 100 kB\n"
                                 "Committed_AS: %1 kB\n")
                      .arg(nPercent)
                      .toLatin1());
    // Neither file is flushed by hand: each QFile closes when the function returns, so the
    // contents are on disk before a tick reads them.
    QFile overcommit(folder + QStringLiteral("/overcommit"));
    ASSERT_TRUE(overcommit.open(QIODevice::WriteOnly));
    overcommit.write("2\n");
}

TEST_F(ExecTimeTest, TimerRequestsTheFetchAbortWhenThePageFileIsFullerThanTheLimitAndStopsSaving)
{
    // The limit itself is still allowed: with a limit of 92, a usage of 92 goes on and 93 ends the
    // fetch. The second pair repeats this one percent higher, which shows that the limit comes
    // from the window's state.
    struct Case
    {
        int nLimit; // 92 with "Check Memory Usage" on, else 93
        int nUsage;
        bool bAbort;
    } cases[] = {{92, 92, false}, {92, 93, true}, {93, 93, false}, {93, 94, true}};
    const QString folder = testsupport::MakeTempFolder(QStringLiteral("memguard"));
    CMSHFlexGrid grid(nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.nLimit) + " " + std::to_string(c.nUsage));
        WriteMemoryStatus(folder, c.nUsage);
        SetMemoryStatusFiles(folder + QStringLiteral("/meminfo"),
                             folder + QStringLiteral("/overcommit"));
        program.savingSuppressed = false;
        WindowStateOf(window).m_nPageFileLimit = c.nLimit;
        WindowStateOf(window).m_bRunning = 1;
        // The id is set by hand to match the call to OnTimer(1) below; no real timer runs, so each
        // tick happens exactly where the test asks for it.
        WindowStateOf(window).m_nTimer = 1;
        WindowStateOf(window).m_strOutputCaption = QStringLiteral("Messages");
        WindowStateOf(window).m_gridList = {&grid};
        WindowStateOf(window).m_batchParams.m_pGrid = &grid;
        WindowStateOf(window).m_batchParams.m_bFetchAbort = 0;
        window.OnTimer(1);
        EXPECT_EQ(WindowStateOf(window).m_batchParams.m_bFetchAbort != 0, c.bAbort);
        // The guard that ends the fetch also ends saving.
        EXPECT_EQ(program.savingSuppressed, c.bAbort);

        // Nothing is asked of a run in text mode or of a batch that failed.
        WindowStateOf(window).m_batchParams.m_bFetchAbort = 0;
        // The usage is unchanged, so in the rows that aborted above only the text mode, and then
        // the error text, can hold the guard back. The flag is not cleared between the two ticks,
        // so one check covers both.
        WindowStateOf(window).m_bResultsInText = 1;
        window.OnTimer(1);
        WindowStateOf(window).m_bResultsInText = 0;
        WindowStateOf(window).m_batchParams.m_strError = QStringLiteral("failed");
        window.OnTimer(1);
        WindowStateOf(window).m_batchParams.m_strError.clear();
        EXPECT_EQ(WindowStateOf(window).m_batchParams.m_bFetchAbort, 0);
    }
    SetMemoryStatusFiles(QString(), QString());
    // The grid is a local object and is destroyed before the window, a fixture member, so the
    // window has to give up its pointers to it first.
    WindowStateOf(window).m_gridList.clear();
    WindowStateOf(window).m_batchParams.m_pGrid = nullptr;
    WindowStateOf(window).m_bRunning = 0;
    WindowStateOf(window).m_nTimer = 0;
}

TEST_F(ExecTimeTest, TimerJudgesTheFetchByWhatTheWorkerWroteUnderTheWindowLock)
{
    // The worker holds the window lock while it records a fatal fetch
    // error: a tick meanwhile waits for it and then sees the batch has
    // failed, so it neither ends the fetch nor stops saving.
    const QString folder = testsupport::MakeTempFolder(QStringLiteral("memguardlock"));
    // 99 percent is well over the limit of 92 set below, so this tick would end the fetch if it
    // did not see the error.
    WriteMemoryStatus(folder, 99);
    SetMemoryStatusFiles(folder + QStringLiteral("/meminfo"),
                         folder + QStringLiteral("/overcommit"));
    CMSHFlexGrid grid(nullptr);
    CChildFrameState& state = WindowStateOf(window);
    program.savingSuppressed = false;
    state.m_nPageFileLimit = 92;
    state.m_bRunning = 1;
    state.m_nTimer = 1;
    state.m_strOutputCaption = QStringLiteral("Messages");
    state.m_gridList = {&grid};
    state.m_batchParams.m_pGrid = &grid;
    state.m_batchParams.m_bFetchAbort = 0;
    state.m_batchParams.m_strError.clear();

    // This mutex and the condition variable only carry the signal that the worker has the window
    // lock; they guard nothing in the window's state.
    std::mutex lock;
    std::condition_variable changed;
    bool held = false;
    std::thread worker(
        [&]
        {
            // Taken before held is set, so once the main thread wakes up, its tick is certain to
            // meet a lock that is already held.
            CWindowLock windowLock(window);
            {
                std::lock_guard guard(lock);
                held = true;
            }
            changed.notify_all();
            // Long enough for the tick to reach the guard's reads.
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            state.m_batchParams.m_strError = QStringLiteral("Out of memory");
            state.m_batchParams.m_bGridFatalError = 1;
        });
    {
        std::unique_lock guard(lock);
        // The predicate copes with a wake-up without cause, and with a worker that signalled
        // before this thread began to wait.
        changed.wait(guard, [&] { return held; });
    }
    window.OnTimer(1);
    // Joined before the checks, so the reads of the batch parameters below cannot overlap with the
    // worker's writes.
    worker.join();
    EXPECT_EQ(state.m_batchParams.m_bFetchAbort, 0) << "the tick read the error before it was set";
    EXPECT_FALSE(program.savingSuppressed);

    SetMemoryStatusFiles(QString(), QString());
    state.m_gridList.clear();
    state.m_batchParams.m_pGrid = nullptr;
    state.m_batchParams.m_strError.clear();
    state.m_batchParams.m_bGridFatalError = 0;
    state.m_bRunning = 0;
    state.m_nTimer = 0;
}
} // namespace
