// Loading settings files of 50 MB in several shapes, each of which must stay
// under 2 s, and saving 200 values one by one, in a batch and in one turn of
// the event loop (each of the last two under 50 ms). Run on demand:
// build/bench/bench_registry [--megabytes N] [--only <part of a shape's name>]
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>
#include <functional>
#include <optional>
#include <utility>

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
    QString only; // runs only the shapes whose names hold it, for profiling
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); i += 2)
    {
        if (args[i] == u"--megabytes")
            megabytes = args[i + 1].toLongLong();
        else if (args[i] == u"--only")
            only = args[i + 1];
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
            const QByteArray label = QByteArray(name) + (stored > 0 ? ", 10,000 stored" : "");
            std::printf("%-49s %8.3f\n", label.constData(), timer.elapsed() / 1000.0);
        }
    }
    return 0;
}
