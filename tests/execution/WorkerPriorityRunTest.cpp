// Every thread a run starts for its work (the splitter that cuts the script
// into batches, and the worker that fills a grid, writes text or saves a
// file) runs below the window's thread, in the batch scheduling class: read
// from the thread itself while it works in a real run, not from a call of
// the function that sets it.
#include "tests/execution/ExecuteWindowFixture.h"
#include "tests/support/ChildFrameStateAccess.h"
#include "tests/support/EventWait.h"
#include "tests/support/ThreadState.h"

#include "editor/QryView.h"
#include "results/ExportOptions.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <set>

namespace
{
using WorkerPriorityRunTest = testsupport::ExecuteWindowTest;

// The kernel's id of a running std::thread: its processor-time clock names
// it (the clock id is the bitwise complement of the id, shifted by three).
pid_t KernelIdOf(std::jthread& thread)
{
    clockid_t clock = 0;
    if (pthread_getcpuclockid(thread.native_handle(), &clock) != 0)
        return -1;
    return static_cast<pid_t>(~(clock >> 3));
}

// Milliseconds of processor time the thread has used, or -1 once it is gone.
long CpuMilliseconds(std::jthread& thread)
{
    clockid_t clock = 0;
    timespec used{};
    if (pthread_getcpuclockid(thread.native_handle(), &clock) != 0 ||
        clock_gettime(clock, &used) != 0)
        return -1;
    return used.tv_sec * 1000 + used.tv_nsec / 1000000;
}

struct Scheduling
{
    bool bRead = false;
    int nNice = 0;    // from /proc/self/task/<tid>/stat
    int nPolicy = -1; // from the same line
    int nClass = -1;  // sched_getscheduler
};

Scheduling ReadScheduling(pid_t tid)
{
    Scheduling read;
    QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(tid));
    if (!stat.open(QIODevice::ReadOnly))
        return read;
    const QByteArray line = stat.readAll();
    // The fields after the command name's closing parenthesis start at the
    // third: the nice value is the 19th, the policy the 41st.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 39)
        return read;
    read.nNice = fields[16].toInt();
    read.nPolicy = fields[38].toInt();
    read.nClass = sched_getscheduler(tid);
    read.bRead = read.nClass >= 0;
    return read;
}

// The nice value of the window's (the main) thread.
int WindowNice()
{
    return getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
}

void ExpectBatchClassBelowWindow(const Scheduling& read)
{
    ASSERT_TRUE(read.bRead);
    EXPECT_EQ(read.nPolicy, SCHED_BATCH);
    EXPECT_EQ(read.nClass, SCHED_BATCH);
    // At the default query-thread priority, ten steps below the window's
    // thread, no lower than the lowest (19).
    EXPECT_EQ(read.nNice, std::min(WindowNice() + 10, 19));
}
} // namespace

// The splitter, caught while it waits for the window to take the first
// batch it cut (the window's thread does not take it yet).
TEST_F(WorkerPriorityRunTest, TheSplitterRunsBelowTheWindowInTheBatchClass)
{
    CChildFrame* window = OpenWindow(QStringLiteral("DSN=OvExecute"));
    ASSERT_NE(window, nullptr);
    CChildFrameState& state = WindowStateOf(*window);
    ASSERT_FALSE(state.m_strBatchSeparator.isEmpty());
    StartRun(window, QStringLiteral("SELECT 1\nGO\nSELECT 2"));
    ASSERT_TRUE(state.m_bSplitting);
    ASSERT_TRUE(state.m_pQueryThread);
    const pid_t tid = KernelIdOf(*state.m_pQueryThread);
    ASSERT_GT(tid, 0);
    ASSERT_TRUE(testsupport::WaitUntilSleeping(tid));
    ExpectBatchClassBelowWindow(ReadScheduling(tid));
    ASSERT_TRUE(WaitForEnd(window, 30000));
}

// The threads of this process, by the kernel's id.
std::set<pid_t> ThreadIds()
{
    std::set<pid_t> ids;
    for (const QString& name : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs))
    {
        bool bNumber = false;
        const pid_t id = name.toInt(&bNumber);
        if (bNumber)
            ids.insert(id);
    }
    return ids;
}

// Processor time the thread has used, in the kernel's clock ticks.
long CpuTicks(pid_t tid)
{
    QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(tid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // User and system time are the 14th and 15th fields.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return fields.size() < 13 ? -1 : fields[11].toLong() + fields[12].toLong();
}

// The thread that executes a statement for the window, caught while the
// driver computes a long result inside the execute (SQLite's driver does
// unless told to step), before any worker fetches.
TEST_F(WorkerPriorityRunTest, TheThreadThatExecutesALongStatementRunsBelowTheWindowInTheBatchClass)
{
    CChildFrame* window = OpenWindow(QStringLiteral("DSN=OvExecute"));
    ASSERT_NE(window, nullptr);
    CChildFrameState& state = WindowStateOf(*window);
    const std::set<pid_t> before = ThreadIds();
    StartRun(window, testsupport::CountTo(5000000));
    pid_t busy = 0;
    QElapsedTimer waited;
    waited.start();
    while (busy == 0 && state.m_bRunning && waited.elapsed() < testsupport::SlowBuildBound(60000))
    {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        if (state.m_bSplitting || state.m_pQueryThread)
            continue;
        for (const pid_t tid : ThreadIds())
            if (!before.count(tid) && CpuTicks(tid) >= 5)
                busy = tid;
    }
    const bool bStillExecuting = !state.m_pQueryThread;
    const Scheduling read = busy ? ReadScheduling(busy) : Scheduling{};
    window->OnCancelQuery();
    ASSERT_TRUE(WaitForEnd(window, testsupport::SlowBuildBound(60000)));
    ASSERT_NE(busy, 0) << "no thread of the run worked inside the execute";
    ASSERT_TRUE(bStillExecuting);
    ExpectBatchClassBelowWindow(read);
}

// The worker of each output mode, caught while it fetches the rows of a
// long query; the run is cancelled then.
TEST_F(WorkerPriorityRunTest, EachOutputWorkerRunsBelowTheWindowInTheBatchClassWhileItFetches)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    enum class Mode
    {
        Grid,
        Text,
        Save
    };
    for (const Mode mode : {Mode::Grid, Mode::Text, Mode::Save})
    {
        SCOPED_TRACE(mode == Mode::Grid ? "grid" : mode == Mode::Text ? "text" : "save");
        // The driver steps the query as the worker fetches rather than
        // computing the whole result inside the execute, so the fetch starts
        // at once however slow the build.
        CChildFrame* window = OpenWindow(QStringLiteral("DSN=OvExecute;StepAPI=1"));
        ASSERT_NE(window, nullptr);
        CChildFrameState& state = WindowStateOf(*window);
        state.m_bResultsInText = mode == Mode::Text ? 1 : 0;
        if (mode == Mode::Save)
        {
            ExportOptions options;
            options.m_nFormat = ExportFormatDelimitedText;
            options.m_strPath = folder.filePath(QStringLiteral("rows.csv"));
            options.m_strDelimiter = QStringLiteral(";");
            window->SetSaveMode(options);
        }
        StartRun(window, testsupport::CountTo(5000000));
        // The worker is the run's thread once the splitter is done; it has
        // set its class before its first fetch.
        Scheduling read;
        QElapsedTimer waited;
        waited.start();
        while (!read.bRead && state.m_bRunning &&
               waited.elapsed() < testsupport::SlowBuildBound(60000))
        {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            if (state.m_bSplitting || !state.m_pQueryThread ||
                CpuMilliseconds(*state.m_pQueryThread) < 50)
                continue;
            read = ReadScheduling(KernelIdOf(*state.m_pQueryThread));
        }
        window->OnCancelQuery();
        ASSERT_TRUE(WaitForEnd(window, 60000));
        ExpectBatchClassBelowWindow(read);
    }
}

// In a run nobody sees (a command-line run without a display) no window
// waits for the processor: the worker that fetches runs at the program's own
// nice value and scheduling class, not below it.
TEST_F(WorkerPriorityRunTest, AnUnattendedRunsWorkerRunsAtTheProgramsOwnPriority)
{
    CChildFrame* window = OpenWindow(QStringLiteral("DSN=OvExecute;StepAPI=1"));
    ASSERT_NE(window, nullptr);
    CChildFrameState& state = WindowStateOf(*window);
    struct Unattended
    {
        Unattended() { CQryView::SetNobodySees(true); }
        ~Unattended() { CQryView::SetNobodySees(false); }
    };
    Scheduling read;
    {
        const Unattended unattended;
        StartRun(window, testsupport::CountTo(5000000));
        QElapsedTimer waited;
        waited.start();
        while (!read.bRead && state.m_bRunning &&
               waited.elapsed() < testsupport::SlowBuildBound(60000))
        {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            if (state.m_bSplitting || !state.m_pQueryThread ||
                CpuMilliseconds(*state.m_pQueryThread) < 50)
                continue;
            read = ReadScheduling(KernelIdOf(*state.m_pQueryThread));
        }
        window->OnCancelQuery();
        ASSERT_TRUE(WaitForEnd(window, 60000));
    }
    ASSERT_TRUE(read.bRead);
    EXPECT_EQ(read.nNice, WindowNice());
    EXPECT_EQ(read.nPolicy, SCHED_OTHER);
    EXPECT_EQ(read.nClass, SCHED_OTHER);
}
