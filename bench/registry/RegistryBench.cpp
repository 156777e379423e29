// Loading settings files of 50 MB in several shapes, each of which must stay
// under 2 s, saving 200 values one by one, in a batch and in one turn of
// the event loop (each of the last two under 50 ms), and one change at a time
// made on the window's thread in a large store (see README.md). Run on demand:
// build/bench/bench_registry [--megabytes N] [--only <part of a shape's name>]
//                            [--store-mb N] [--changes N]
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <utility>
#include <vector>

namespace
{
const QByteArray kHeader = "Windows Registry Editor Version 5.00\r\n\r\n";

// Appends lines made by `line(i)` until the text reaches `bytes`.
QByteArray Fill(QByteArray text, qsizetype bytes, const std::function<QByteArray(long)>& line)
{
    text.reserve(bytes + 4096);
    for (long i = 0; text.size() < bytes; ++i)
        text += line(i);
    return text;
}

QByteArray DeepSection(long i)
{
    QByteArray path = "[HKEY_CURRENT_USER";
    for (int level = 0; level < 511; ++level)
        path += "\\k";
    return path + "\\leaf" + QByteArray::number(i) + "]\r\n";
}

struct Shape
{
    const char* name;
    std::function<QByteArray(qsizetype)> make;
};

struct Load
{
    double seconds = -1;
    double cpuSeconds = -1; // this process's processor time, less disturbed by a busy machine
};

// How late a 5 ms timer on the window's thread fires, and how much of that
// lateness was the thread's own processor time (the rest is waiting: for a
// processor, the disk or a lock).
class LoopProbe
{
public:
    LoopProbe()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout,
                         [this]
                         {
                             const double elapsed = double(m_clock.nsecsElapsed()) / 1e6;
                             m_clock.start();
                             const double cpu = ThreadCpuMs();
                             Add(m_late, elapsed);
                             Add(m_ownLate, std::min(elapsed, cpu - m_cpuAtTick));
                             m_cpuAtTick = cpu;
                         });
    }
    void Start()
    {
        m_late.clear();
        m_ownLate.clear();
        m_cpuAtStart = m_cpuAtTick = ThreadCpuMs();
        m_clock.start();
        m_timer.start();
    }
    void Stop()
    {
        m_timer.stop();
        m_cpuUsed = ThreadCpuMs() - m_cpuAtStart;
    }
    double P99() const { return Percentile(m_late, 99); }
    double Max() const { return Percentile(m_late, 100); }
    double OwnMax() const { return Percentile(m_ownLate, 100); }
    double CpuMs() const { return m_cpuUsed; }

    static double ThreadCpuMs()
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
    }

private:
    // A tick late by L stands for the ticks due meanwhile (late by L - 5,
    // L - 10, ...), so a long stall weighs by its length.
    static void Add(std::vector<double>& series, double elapsed)
    {
        for (double late = elapsed - 5; late > 0; late -= 5)
            series.push_back(late);
        if (elapsed <= 5)
            series.push_back(0);
    }
    static double Percentile(std::vector<double> series, double percent)
    {
        if (series.empty())
            return 0;
        std::sort(series.begin(), series.end());
        const std::size_t at =
            std::min(series.size() - 1, std::size_t(percent / 100.0 * double(series.size())));
        return series[at];
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    std::vector<double> m_late;
    std::vector<double> m_ownLate;
    double m_cpuAtTick = 0;
    double m_cpuAtStart = 0;
    double m_cpuUsed = 0;
};

// This process's resident memory, in MB.
double ResidentMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    return -1;
}

std::int64_t ModifiedNs(const QByteArray& path)
{
    struct stat info
    {
    };
    if (::stat(path.constData(), &info) != 0)
        return -1;
    return std::int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

// A settings store of about `megabytes` as the program's looks: sections of
// 100 values below the product's key, texts of 100 characters.
QByteArray LargeSettings(qsizetype megabytes)
{
    const QByteArray text(100, 'v');
    QByteArray out = kHeader;
    out.reserve(megabytes * 1048576 + 4096);
    for (long i = 0; out.size() < megabytes * 1048576; ++i)
    {
        if (i % 100 == 0)
            out += "[HKEY_CURRENT_USER\\Software\\Velkora\\Orvane (using ADO) "
                   "6.1\\Bench\\Section " +
                   QByteArray::number(i / 100) + "]\r\n";
        out += "\"Value " + QByteArray::number(i) + "\"=\"" + text + "\"\r\n";
    }
    return out;
}

// `changes` changes, one value each, made on the window's thread 200 ms
// apart in a store saved at the end of each turn (as the program's is), or
// none (the floor: the same loop, the same time, nothing changed). Prints
// the loop's lateness and the window thread's processor time, and how long
// after each change the file on disk had changed.
void OneChangeAtATime(const QString& file, qsizetype megabytes, int changes)
{
    {
        QFile out(file);
        const QByteArray text = LargeSettings(megabytes);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(text) != text.size())
            return;
    }
    std::printf("\none change at a time on the window's thread, %lld MB store, %d changes "
                "200 ms apart\ngoal: loop p99 < 50 ms, max < 500 ms\n",
                static_cast<long long>(megabytes), changes);
    CRegistryStore store(file);
    store.SetSaveAtEndOfTurn(true);
    CRegKey key;
    if (key.Create(store.CurrentUser(),
                   QStringLiteral("Software\\Velkora\\Orvane (using ADO) 6.1\\Bench\\Section 7")) !=
        ERROR_SUCCESS)
        return;
    const QByteArray native = QFile::encodeName(file);
    for (const bool change : {false, true})
    {
        // Watches the file, so the time a change needs to reach the disk is seen.
        std::atomic<bool> watching{true};
        std::vector<std::int64_t> changedAt; // the watcher's until it is joined
        QElapsedTimer clock;
        clock.start();
        std::thread watcher(
            [&]
            {
                std::int64_t seen = ModifiedNs(native);
                while (watching)
                {
                    const std::int64_t now = ModifiedNs(native);
                    if (now != seen)
                    {
                        seen = now;
                        changedAt.push_back(clock.nsecsElapsed());
                    }
                    std::this_thread::sleep_for(std::chrono::microseconds(500));
                }
            });
        std::vector<std::int64_t> madeAt;
        LoopProbe probe;
        QEventLoop loop;
        int made = 0;
        QTimer pacer;
        pacer.setInterval(200);
        QObject::connect(&pacer, &QTimer::timeout,
                         [&]
                         {
                             if (made == changes)
                             {
                                 loop.quit();
                                 return;
                             }
                             ++made;
                             if (change)
                             {
                                 madeAt.push_back(clock.nsecsElapsed());
                                 key.SetDWORDValue(QStringLiteral("Changed"), DWORD(made));
                             }
                         });
        probe.Start();
        pacer.start();
        loop.exec();
        probe.Stop();
        pacer.stop();
        store.Flush();
        watching = false;
        watcher.join();
        // From each change to the first change of the file after it.
        std::vector<double> toDisk;
        for (const std::int64_t at : madeAt)
        {
            const auto written = std::upper_bound(changedAt.begin(), changedAt.end(), at);
            toDisk.push_back(written == changedAt.end() ? 1e9 : double(*written - at) / 1e6);
        }
        std::sort(toDisk.begin(), toDisk.end());
        const double worstToDisk = toDisk.empty() ? 0 : toDisk.back() >= 1e9 ? -1 : toDisk.back();
        const double medianToDisk = toDisk.empty() ? 0 : toDisk[toDisk.size() / 2];
        std::printf("%-34s loop p99 %7.1f ms  max %7.1f ms (busy %6.1f ms)  window thread cpu "
                    "%7.0f ms  on disk after <= %s  memory %.0f MB  %s\n",
                    change ? "one value changed each time" : "nothing changed (floor)", probe.P99(),
                    probe.Max(), probe.OwnMax(), probe.CpuMs(),
                    !change           ? "-"
                    : worstToDisk < 0 ? "(never)"
                                      : qPrintable(QStringLiteral("%1 ms (median %2 ms)")
                                                       .arg(worstToDisk, 0, 'f', 0)
                                                       .arg(medianToDisk, 0, 'f', 0)),
                    ResidentMb(),
                    probe.P99() < 50 && probe.Max() < 500 ? "goal met" : "goal NOT met");
    }
}

Load TimeLoad(const QString& file, const QByteArray& text, QString& problem)
{
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(text) != text.size())
        return {};
    out.close();
    QElapsedTimer timer;
    timer.start();
    const std::clock_t cpuStart = std::clock();
    CRegistryStore store(file);
    problem = store.LastLoadProblem();
    return {timer.elapsed() / 1000.0, double(std::clock() - cpuStart) / CLOCKS_PER_SEC};
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    qsizetype megabytes = 50;
    qsizetype storeMegabytes = 26;
    int changes = 20;
    QString only; // runs only the shapes whose names hold it, for profiling
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); i += 2)
    {
        if (args[i] == u"--megabytes")
            megabytes = args[i + 1].toLongLong();
        else if (args[i] == u"--only")
            only = args[i + 1];
        else if (args[i] == u"--store-mb")
            storeMegabytes = args[i + 1].toLongLong();
        else if (args[i] == u"--changes")
            changes = args[i + 1].toInt();
    }
    const qsizetype bytes = megabytes * 1024 * 1024;
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("registry.reg"));

    const Shape shapes[] = {
        {"values in one key",
         [](qsizetype size)
         {
             return Fill(kHeader + "[HKEY_CURRENT_USER\\Many]\r\n", size,
                         [](long i)
                         { return "\"Value" + QByteArray::number(i) + "\"=dword:00000001\r\n"; });
         }},
        {"subkeys of one key, reverse order",
         [](qsizetype size)
         {
             return Fill(kHeader, size,
                         [](long i) {
                             return "[HKEY_CURRENT_USER\\Many\\k" +
                                    QByteArray::number(99999999 - i) + "]\r\n";
                         });
         }},
        {"subkeys of one key, scattered order",
         [](qsizetype size)
         {
             // Multiplying by an odd number modulo a power of two visits
             // every number once, in no useful order.
             return Fill(kHeader, size,
                         [](long i)
                         {
                             return "[HKEY_CURRENT_USER\\Many\\k" +
                                    QByteArray::number((i * 2654435761L) % (1L << 30)) + "]\r\n";
                         });
         }},
        {"one hex value over many lines",
         [](qsizetype size)
         {
             return Fill(kHeader + "[HKEY_CURRENT_USER\\A]\r\n\"v\"=hex:00,\\\r\n", size,
                         [](long)
                         { return QByteArray("  01,02,03,04,05,06,07,08,09,0a,\\\r\n"); }) +
                    "  ff\r\n";
         }},
        {"one long text value",
         [](qsizetype size) {
             return kHeader + "[HKEY_CURRENT_USER\\A]\r\n\"v\"=\"" + QByteArray(size, 'x') +
                    "\"\r\n";
         }},
        {"keys 512 levels deep", [](qsizetype size) { return Fill(kHeader, size, DeepSection); }},
        {"one key 50,000 levels deep (refused)",
         [](qsizetype)
         {
             QByteArray text = kHeader + "[HKEY_CURRENT_USER";
             for (int level = 0; level < 50000; ++level)
                 text += "\\k";
             return text + "]\r\n";
         }},
    };
    std::printf("%-40s %8s %8s %8s  %s\n", "shape", "MB", "load s", "cpu s", "problem");
    for (const Shape& shape : shapes)
    {
        if (!QString::fromLatin1(shape.name).contains(only))
            continue;
        const QByteArray text = shape.make(bytes);
        QString problem;
        const Load load = TimeLoad(file, text, problem);
        std::printf("%-40s %8.1f %8.3f %8.3f  %s\n", shape.name, text.size() / 1048576.0,
                    load.seconds, load.cpuSeconds,
                    problem.isEmpty() ? "-" : "kept aside as damaged");
        for (const QString& name : QDir(folder.path()).entryList(QDir::Files))
            QFile::remove(folder.filePath(name));
    }

    // Many values set in a row: one save each, in one batch (as writing the
    // recent lists or an import does), and in one turn of the event loop with
    // the store saving at its end, as the program's store does; the time
    // includes the one save. Then the same in a store that already holds
    // 10,000 other values (a settings file of about 370 KB).
    enum class Saving
    {
        EachValue,
        Batch,
        EndOfTurn
    };
    const std::pair<Saving, const char*> modes[] = {
        {Saving::EachValue, "200 values, one save each"},
        {Saving::Batch, "200 values in one batch"},
        {Saving::EndOfTurn, "200 values in one turn of the loop"},
    };
    for (const int stored : {0, 10000})
    {
        QFile::remove(file);
        if (stored > 0)
        {
            QByteArray text = kHeader + "[HKEY_CURRENT_USER\\Stored]\r\n";
            for (int i = 0; i < stored; ++i)
                text += "\"Value" + QByteArray::number(i) + "\"=\"some text of a setting\"\r\n";
            QFile out(file);
            if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size())
                return 1;
        }
        CRegistryStore store(file);
        CRegKey key;
        if (key.Create(store.CurrentUser(), QStringLiteral("Software\\Bench")) != ERROR_SUCCESS)
            return 1;
        DWORD round = 0;
        for (const auto& [saving, name] : modes)
        {
            ++round;
            store.SetSaveAtEndOfTurn(saving == Saving::EndOfTurn);
            QElapsedTimer timer;
            timer.start();
            {
                std::optional<CRegistryBatch> batch;
                if (saving == Saving::Batch)
                    batch.emplace(store);
                for (int i = 0; i < 200; ++i)
                    key.SetDWORDValue(QStringLiteral("v%1").arg(i), DWORD(i) + round);
            }
            QCoreApplication::sendPostedEvents();
            // The end of the turn may hand the save to another thread: the
            // time includes it all the same.
            store.Flush();
            const QByteArray label = QByteArray(name) + (stored > 0 ? ", 10,000 stored" : "");
            std::printf("%-49s %8.3f\n", label.constData(), timer.elapsed() / 1000.0);
        }
    }
    if (QStringLiteral("one change at a time").contains(only))
    {
        QFile::remove(file);
        OneChangeAtATime(file, storeMegabytes, changes);
    }
    return 0;
}
