// Many query windows filling grids at once, as a user starts them from the
// command line: the program run whole with -c <PostgreSQL> -e "w1.sql|...|wN.sql",
// every file the benchmark table's query (N windows, --rows rows each),
// beside a floor: the same program with one window filling the same total
// rows (the table read N times over by one query). The event-loop probe
// (libbench_manywin_probe.so, preloaded) measures each run from inside:
// how late a 5 ms timer on the window's thread comes, from the start until
// the first results grid is made (the windows opened and connected) and
// from then to the end (the grids filling), the part of it the thread's own
// CPU explains, and the resident memory at start, at its peak and at the
// end. The program ends by itself when every window has run.
//
// A throwaway PostgreSQL cluster (bench/fetch/PgServer.h) holds the table.
// The display is the one in the environment; run it through
// tests/scripts/display-lane for an X server with a window manager.
//
// Usage: bench_manywin [--windows 20,50] [--rows N] [--rounds N] [--peer OLD_OVADO61]
//                      [--program OVADO61] [--no-floor]
// --program runs another copy of the program than the one built beside this
// benchmark; --peer adds an older build (before) to the same rounds.
#include "bench/BenchTable.h"
#include "bench/fetch/PgServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>
#include <map>
#include <vector>

#ifndef OV_BENCH_PROGRAM
#error "OV_BENCH_PROGRAM names the program"
#endif
#ifndef OV_BENCH_PROBE
#error "OV_BENCH_PROBE names the probe library"
#endif

namespace
{

struct Phase
{
    double ticks = 0, p50 = 0, p99 = 0, max = 0, stops = 0, ownP99 = 0, ownMax = 0, seconds = 0;
};

struct RunFigures
{
    bool ok = false;
    int exitCode = -1;
    double wallSeconds = 0;
    std::map<QString, Phase> phases;
    double startMb = 0, peakMb = 0, endMb = 0;
};

QString Psql()
{
    const QDir versions(QStringLiteral("/usr/lib/postgresql"));
    for (const QString& name : versions.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
    {
        const QString psql = versions.filePath(name) + QStringLiteral("/bin/psql");
        if (QFileInfo(psql).isExecutable())
            return psql;
    }
    return QStringLiteral("psql");
}

bool RunPsql(const PgServer& server, const QString& sql, QString& error)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(Psql(), server.PsqlOptions() +
                              QStringList{QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
                                          QStringLiteral("-q"), QStringLiteral("-c"), sql});
    if (process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit &&
        process.exitCode() == 0)
        return true;
    error = QString::fromLocal8Bit(process.readAll()).left(1000);
    return false;
}

bool WriteFile(const QString& path, const QString& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text.toUtf8()) >= 0;
}

// One run of program with the files given (each run in a home of its own).
RunFigures RunProgram(const QString& program, const QString& connection, const QString& folder,
                      const QStringList& files, int serial)
{
    RunFigures figures;
    const QString home = folder + QStringLiteral("/home-%1").arg(serial);
    QDir(home).removeRecursively();
    QDir().mkpath(home + QStringLiteral("/.run"));
    QFile::setPermissions(home + QStringLiteral("/.run"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString out = home + QStringLiteral("/probe.txt");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& key : env.keys())
        if (key.startsWith(QStringLiteral("XDG_")))
            env.remove(key);
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/.run"));
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(OV_BENCH_PROBE));
    env.insert(QStringLiteral("OV_LOOP_PROBE_OUT"), out);
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    process.start(program, {QStringLiteral("-c"), connection, QStringLiteral("-e"),
                            files.join(QLatin1Char('|'))});
    if (!process.waitForStarted(-1))
        return figures;
    if (!process.waitForFinished(1800 * 1000))
    {
        std::fprintf(stderr, "bench_manywin: %s did not end in 30 minutes; stopped\n",
                     qPrintable(program));
        process.kill();
        process.waitForFinished(-1);
        return figures;
    }
    figures.wallSeconds = double(clock.nsecsElapsed()) / 1e9;
    figures.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    QFile report(out);
    if (!report.open(QIODevice::ReadOnly))
        return figures;
    QTextStream lines(&report);
    while (!lines.atEnd())
    {
        const QStringList fields = lines.readLine().split(QLatin1Char(' '));
        if (fields.size() == 4 && fields[0] == QStringLiteral("memory"))
        {
            figures.startMb = fields[1].toDouble();
            figures.peakMb = fields[2].toDouble();
            figures.endMb = fields[3].toDouble();
        }
        else if (fields.size() == 9)
        {
            Phase& phase = figures.phases[fields[0]];
            double* values[] = {&phase.ticks, &phase.p50,    &phase.p99,    &phase.max,
                                &phase.stops, &phase.ownP99, &phase.ownMax, &phase.seconds};
            for (int i = 0; i < 8; ++i)
                *values[i] = fields[i + 1].toDouble();
        }
    }
    figures.ok = figures.exitCode == 0 && figures.phases.count(QStringLiteral("all"));
    return figures;
}

void Print(const char* program, const QString& what, const RunFigures& f)
{
    if (!f.ok)
    {
        std::printf("| %s | %s | failed (exit %d) |\n", program, qPrintable(what), f.exitCode);
        std::fflush(stdout);
        return;
    }
    const auto phase = [&](const char* name) { return f.phases.at(QString::fromLatin1(name)); };
    const Phase open = phase("open");
    const Phase fill = phase("fill");
    const Phase all = phase("all");
    std::printf("| %s | %s | %.1f | %.1f / %.1f (own %.1f / %.1f) | %.1f / %.1f (own %.1f / %.1f) "
                "| %.0f | %.1f / %.1f | %.0f / %.0f / %.0f | %s |\n",
                program, qPrintable(what), f.wallSeconds, open.p99, open.max, open.ownP99,
                open.ownMax, fill.p99, fill.max, fill.ownP99, fill.ownMax, all.stops, all.p99,
                all.max, f.startMb, f.peakMb, f.endMb,
                all.p99 < 50 && all.max < 500 ? "met" : "MISSED");
    std::fflush(stdout);
}

} // namespace

QByteArray LoadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return "unknown";
    return file.readAll().split(' ').mid(0, 3).join(' ');
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::vector<int> counts{20};
    long rows = 200000;
    int rounds = 1;
    bool floor = true;
    QString peer;
    QString program = QStringLiteral(OV_BENCH_PROGRAM);
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i < args.size(); ++i)
    {
        const QString& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        if (arg == QStringLiteral("--windows") && hasValue)
        {
            counts.clear();
            for (const QString& count : args[++i].split(QLatin1Char(',')))
                counts.push_back(count.toInt());
        }
        else if (arg == QStringLiteral("--rows") && hasValue)
            rows = args[++i].toLong();
        else if (arg == QStringLiteral("--rounds") && hasValue)
            rounds = args[++i].toInt();
        else if (arg == QStringLiteral("--peer") && hasValue)
            peer = args[++i];
        else if (arg == QStringLiteral("--program") && hasValue)
            program = args[++i];
        else if (arg == QStringLiteral("--no-floor"))
            floor = false;
        else
        {
            std::fprintf(stderr, "usage: bench_manywin [--windows 20,50] [--rows N] [--rounds N] "
                                 "[--peer OLD_OVADO61] [--program OVADO61] [--no-floor]\n");
            return 2;
        }
    }

    QTemporaryDir temporary;
    if (!temporary.isValid())
        return 1;
    const QString folder = temporary.path();
    PgServer server;
    QString error;
    if (!server.Start(folder + QStringLiteral("/pg"), error))
    {
        std::fprintf(stderr, "bench_manywin: %s\n", qPrintable(error));
        return 1;
    }
    if (!RunPsql(server, bench::kVarcharTable.PgScript(rows), error) ||
        !RunPsql(server, QStringLiteral("VACUUM ANALYZE bench"), error) ||
        !RunPsql(server, QStringLiteral("CHECKPOINT"), error))
    {
        std::fprintf(stderr, "bench_manywin: loading the table: %s\n", qPrintable(error));
        return 1;
    }
    const QString connection = QStringLiteral("Provider=MSDASQL;Extended Properties=\"%1\"")
                                   .arg(server.OdbcConnectString());
    const QString sqlFolder = folder + QStringLiteral("/sql");
    QDir().mkpath(sqlFolder);

    std::printf("%ld rows x 10 columns a window (PostgreSQL); probe: 5 ms timer on the window's "
                "thread; goal p99 < 50 ms, max < 500 ms; load average %s\n\n",
                rows, LoadAverage().constData());
    std::printf("| program | windows | wall s | opening: p99 / max ms | filling: p99 / max ms | "
                "stops > 0.5 s | whole run: p99 / max ms | memory start / peak / end MB | goal |\n"
                "|---|---|---|---|---|---|---|---|---|\n");
    int serial = 0;
    int failures = 0;
    for (int round = 0; round < rounds; ++round)
        for (const int count : counts)
        {
            QStringList files;
            for (int w = 1; w <= count; ++w)
            {
                const QString name = QStringLiteral("w%1.sql").arg(w);
                WriteFile(sqlFolder + QLatin1Char('/') + name, bench::kQuery + QLatin1Char('\n'));
                files << name;
            }
            // The floor: one window, the same rows in all (the table N times).
            const QString floorName = QStringLiteral("floor%1.sql").arg(count);
            WriteFile(sqlFolder + QLatin1Char('/') + floorName,
                      QStringLiteral("SELECT id, a, b, c, d, e, f, g, h, i FROM bench, "
                                     "generate_series(1, %1) AS k\n")
                          .arg(count));
            struct Series
            {
                const char* name;
                QString program;
                QStringList files;
                QString what;
            };
            std::vector<Series> series;
            if (floor)
                series.push_back({"floor",
                                  program,
                                  {floorName},
                                  QStringLiteral("1 (%1 rows)").arg(rows * count)});
            if (!peer.isEmpty())
                series.push_back({"before", peer, files, QString::number(count)});
            series.push_back({"program", program, files, QString::number(count)});
            for (const Series& s : series)
            {
                const RunFigures figures =
                    RunProgram(s.program, connection, sqlFolder, s.files, ++serial);
                failures += figures.ok ? 0 : 1;
                Print(s.name, s.what, figures);
            }
        }
    server.Stop();
    std::printf("\nload average at the end %s\n", LoadAverage().constData());
    return failures ? 1 : 0;
}
