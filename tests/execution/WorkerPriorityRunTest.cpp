// Every thread a run starts for its work (the splitter that cuts the script
// into batches, and the worker that fills a grid, writes text or saves a
// file) runs below the window's thread, in the batch scheduling class: read
// from the thread itself while it works in a real run, not from a call of
// the function that sets it.
#include "tests/execution/ExecuteWindowFixture.h"
#include "tests/support/ChildFrameStateAccess.h"
#include "tests/support/ThreadState.h"

#include "results/ExportOptions.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>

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
        CChildFrame* window = OpenWindow(QStringLiteral("DSN=OvExecute"));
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
        while (!read.bRead && state.m_bRunning && waited.elapsed() < 60000)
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
