// A script that is one long line, opened as a user opens it from the
// command line: the program run whole with -c <SQLite> -f one.sql, where
// one.sql is `select '<N MB of text>' as v;` on one line. Beside it in the
// same run, the floor: the same program opening a script of the same size
// in lines of about 100 characters; with --peer an older build of the
// program (before) on the same files.
//
// The probe (libbench_longline_probe.so, preloaded) measures the window's
// thread from inside with a 5 ms timer and takes the run through its
// phases (see LongLineProbe.cpp): the file opening until the editor holds
// it all and takes input, two seconds of the window showing it, and the
// keys End, x, Backspace, Home in the editor; then it closes the program.
// A run that has not ended after --limit seconds is reported as far as it
// got and stopped.
//
// The display is the one in the environment; run it through
// tests/scripts/display-lane for an X server with a window manager.
//
// Usage: bench_longline [--mb 50] [--limit 300] [--peer OLD_OVADO61] [--program OVADO61]
//                       [--no-floor]
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>
#include <map>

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
    QString limitIn; // the phase the limit stopped it in
    std::map<QString, Phase> phases;
    double startMb = 0, peakMb = 0, endMb = 0;
};

// The script: one line of nChars characters, or lines of about 100.
long WriteScript(const QString& path, long nChars, bool bOneLine)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return -1;
    const QByteArray filler("abcdefghij klmnopqrst uvwxyz0123 456789ABCD EFGHIJKLMN OPQRSTUVWX "
                            "YZ!#$%&()* +,-./:;<=> ?@[]^_{|}~ ");
    long nWritten = 0;
    if (bOneLine)
    {
        QByteArray head("select '");
        file.write(head);
        nWritten += head.size();
        const QByteArray tail("' as v;");
        while (nWritten + filler.size() + tail.size() <= nChars)
        {
            file.write(filler);
            nWritten += filler.size();
        }
        file.write(tail);
        nWritten += tail.size();
        return nWritten;
    }
    const QByteArray line = "select '" + filler + "' as v;\n";
    while (nWritten + line.size() <= nChars)
    {
        file.write(line);
        nWritten += line.size();
    }
    return nWritten;
}

RunFigures RunProgram(const QString& program, const QString& connection, const QString& folder,
                      const QString& script, long nChars, int limitSeconds, int serial)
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
    env.insert(QStringLiteral("OV_LONGLINE_CHARS"), QString::number(nChars));
    env.insert(QStringLiteral("OV_LONGLINE_LIMIT"), QString::number(limitSeconds));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    process.start(program, {QStringLiteral("-c"), connection, QStringLiteral("-f"), script});
    if (!process.waitForStarted(-1))
        return figures;
    if (!process.waitForFinished((limitSeconds + 60) * 1000))
    {
        std::fprintf(stderr, "bench_longline: %s did not end; stopped\n", qPrintable(program));
        process.kill();
        process.waitForFinished(-1);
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
        else if (fields.size() == 2 && fields[0] == QStringLiteral("limit"))
            figures.limitIn = fields[1];
        else if (fields.size() == 9)
        {
            Phase& phase = figures.phases[fields[0]];
            double* values[] = {&phase.ticks, &phase.p50,    &phase.p99,    &phase.max,
                                &phase.stops, &phase.ownP99, &phase.ownMax, &phase.seconds};
            for (int i = 0; i < 8; ++i)
                *values[i] = fields[i + 1].toDouble();
        }
    }
    figures.ok = figures.phases.count(QStringLiteral("all"));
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
    const auto phase = [&](const char* name)
    {
        const auto it = f.phases.find(QString::fromLatin1(name));
        if (it == f.phases.end())
            return QStringLiteral("not reached");
        const Phase& p = it->second;
        return QString::asprintf("%.1f s, %.1f / %.1f (own %.1f / %.1f)", p.seconds, p.p99, p.max,
                                 p.ownP99, p.ownMax);
    };
    const Phase all = f.phases.at(QStringLiteral("all"));
    std::printf("| %s | %s | %.1f%s | %s | %s | %s | %.0f | %.1f / %.1f | %.0f / %.0f / %.0f | %s |\n",
                program, qPrintable(what), f.wallSeconds,
                f.limitIn.isEmpty() ? ""
                                    : qPrintable(QStringLiteral(" (stopped in %1)").arg(f.limitIn)),
                qPrintable(phase("open")), qPrintable(phase("show")), qPrintable(phase("edit")),
                all.stops, all.p99, all.max, f.startMb, f.peakMb, f.endMb,
                f.limitIn.isEmpty() && all.p99 < 50 && all.max < 500 ? "met" : "MISSED");
    std::fflush(stdout);
}

double LoadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    return file.readAll().split(' ').value(0).toDouble();
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    long mb = 50;
    int limitSeconds = 300;
    bool floor = true;
    QString peer;
    QString program = QStringLiteral(OV_BENCH_PROGRAM);
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i < args.size(); ++i)
    {
        const QString& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        if (arg == QStringLiteral("--mb") && hasValue)
            mb = args[++i].toLong();
        else if (arg == QStringLiteral("--limit") && hasValue)
            limitSeconds = args[++i].toInt();
        else if (arg == QStringLiteral("--peer") && hasValue)
            peer = args[++i];
        else if (arg == QStringLiteral("--program") && hasValue)
            program = args[++i];
        else if (arg == QStringLiteral("--no-floor"))
            floor = false;
        else
        {
            std::fprintf(stderr, "usage: bench_longline [--mb 50] [--limit 300] "
                                 "[--peer OLD_OVADO61] [--program OVADO61] [--no-floor]\n");
            return 2;
        }
    }
    QTemporaryDir temporary;
    if (!temporary.isValid())
        return 1;
    const QString folder = temporary.path();
    const QString database = folder + QStringLiteral("/bench.db");
    const QString connection =
        QStringLiteral("Provider=MSDASQL;Extended Properties=\"Driver=SQLite3;Database=%1\"")
            .arg(database);
    const QString one = folder + QStringLiteral("/one.sql");
    const QString lines = folder + QStringLiteral("/lines.sql");
    const long nChars = WriteScript(one, mb * 1000 * 1000, true);
    const long nLinesChars = WriteScript(lines, mb * 1000 * 1000, false);
    std::printf("script of %ld MB (ASCII); probe: 5 ms timer on the window's thread, p99 / max in "
                "ms; goal p99 < 50 ms, max < 500 ms; load average %.2f at the start\n\n",
                mb, LoadAverage());
    std::printf("| program | script | wall s | open: s, p99 / max | show | edit (End, x, "
                "Backspace, Home) | stops > 0.5 s | whole run: p99 / max | memory start / peak / "
                "end MB | goal |\n|---|---|---|---|---|---|---|---|---|---|\n");
    int serial = 0;
    if (floor)
        Print("program", QStringLiteral("lines of 100"),
              RunProgram(program, connection, folder, lines, nLinesChars, limitSeconds, ++serial));
    Print("program", QStringLiteral("one line"),
          RunProgram(program, connection, folder, one, nChars, limitSeconds, ++serial));
    if (!peer.isEmpty())
        Print("before", QStringLiteral("one line"),
              RunProgram(peer, connection, folder, one, nChars, limitSeconds, ++serial));
    std::printf("\nload average %.2f at the end\n", LoadAverage());
    return 0;
}
