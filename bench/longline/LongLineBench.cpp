// Long lines in the editor, as a user meets them: the program run whole with
// -c <SQLite> -f <script> on the display, and a user's keys and clicks
// taking it through the phases of LongLineProbe.cpp (open, idle with the
// caret on the long line, End, x, Backspace, Home, Ctrl+End, F5, Ctrl+Home,
// Find, Replace All, Undo). The scripts, made in a temporary folder:
//   dump      a dump: a create table line and 10 insert lines of about 1 MB
//             (ids, names with quotes and accents, NULLs, amounts, dates);
//   line10    the same rows as one line of 10 MB (create and insert);
//   line50    one line of 50 MB;
//   line100   one line of 100 MB (only when named in --cases);
//   lines200  200 MB in lines of at most 100 characters (about 2M lines),
//             with only Ctrl+End and Ctrl+Home after the open.
// Beside each of the first three, in the same run, its floor: the same
// bytes in lines of at most 100 characters (a space between rows turned
// into a line end), taken through the same phases. With --peer an older
// build of the program (before) runs each script too.
//
// The rows hold "zebra" exactly 10,000 times (Replace All with "okapi") and
// "quokka" once, a hundredth of the rows before the end (Find). F5 runs the
// script on a database of its own; sqlite3 then counts the rows it holds.
//
// Every phase is checked: no stop over 0.5 s, p99 under 50 ms, and a peak
// no more than 4x the script beyond the floor's peak in the same phase (for
// lines200, which is its own floor, beyond the program's size at start).
//
// The display is the one in the environment; run it through
// tests/scripts/display-lane for an X server with a window manager.
//
// Usage: bench_longline [--cases dump,line10,line50,lines200] [--quick]
//                       [--idle 15] [--big-mb 200] [--limit 300]
//                       [--phase-limit 120] [--peer OLD_OVADO61]
//                       [--program OVADO61] [--phases f5,...] [--no-floor] [--keep]
// --quick: idle 5 s, the cases dump, line10 and lines200, the last of 50 MB.
// --phases: the phases after the open for every case but lines200 (F5 of
// the 50 MB line and its floor alone: --cases line50 --phases f5).
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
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
const char* const kAllPhases = "idle,end,x,backspace,home,ctrlend,f5,ctrlhome,find,replaceall,undo";
const char* const kZebra = "zebra";
const char* const kQuokka = "quokka";
constexpr long kZebras = 10000;
constexpr int kFloorWidth = 100;

struct Phase
{
    double p99 = 0, max = 0, stops = 0, ownP99 = 0, ownMax = 0, seconds = 0, ownCpu = 0,
           processCpu = 0, peakMb = 0;
    bool cut = false;
};

struct RunFigures
{
    bool ok = false;
    int exitCode = -1;
    double wallSeconds = 0;
    QString limitIn; // the phase the limit stopped it in
    std::vector<std::pair<QString, Phase>> phases;
    Phase all;
    QStringList notes;
    double startMb = 0, peakMb = 0, endMb = 0;
    QString rows; // what sqlite3 counts in the table after the run

    const Phase* Find(const QString& name) const
    {
        for (const auto& phase : phases)
            if (phase.first == name)
                return &phase.second;
        return nullptr;
    }
};

// A script's text: tokens with a space or a line end between them.
struct ScriptFile
{
    QString path;
    long nBytes = 0;
    long nChars = 0; // UTF-16 units, as the editor counts them
    long nLines = 0;
    long nRows = 0;
};

// The rows of the dump, each a function of its number alone; every row of
// a number has the same length whatever its note says.
class Rows
{
public:
    QByteArray Row(long i, const char* special = nullptr) const
    {
        static const char* const names[] = {"Anna Berg",   "O''Neil Kaye", "Li Wei",   "Jonas Fry",
                                            "Amélie Roux", "Sam Okafor",   "Eva Lind", "Raj Patel",
                                            "Zoë D''Arcy", "Mia Sørensen"};
        static const char* const cities[] = {"Oslo",  "Lyon",  "Porto", "Kyoto",
                                             "Lagos", "Quito", nullptr};
        static const char* const words[] = {"apple", "river", "stone", "cloud", "maple",
                                            "tiger", "lemon", "ocean", "pilot", "honey"};
        const unsigned long h = Mix(static_cast<unsigned long>(i));
        const char* city = cities[h % 7];
        QByteArray row = "(" + QByteArray::number(i) + ", '" + names[(h >> 3) % 10] + "', ";
        row += city ? "'" + QByteArray(city) + "'" : QByteArray("NULL");
        const long cents = long((h >> 8) % 2000000) - 300000;
        row += ", " + QByteArray::number(double(cents) / 100.0, 'f', 2) + ", ";
        row += (h >> 30) % 5 == 0 ? QByteArray("NULL") : QByteArray::number((h >> 12) % 500);
        row += ", '";
        row += words[(h >> 16) % 10];
        row += " ";
        row += special ? special : words[(h >> 20) % 10];
        row += " " + QByteArray::number((h >> 24) % 100) + "', '";
        char date[32];
        std::snprintf(date, sizeof date, "2024-%02lu-%02lu %02lu:%02lu:%02lu", 1 + (h >> 5) % 12,
                      1 + (h >> 9) % 28, (h >> 13) % 24, (h >> 17) % 60, (h >> 23) % 60);
        row += date;
        row += "', " + QByteArray::number((h >> 40) % 2) + ")";
        return row;
    }

private:
    static unsigned long Mix(unsigned long x)
    {
        x ^= x >> 33;
        x *= 0xff51afd7ed558ccdUL;
        x ^= x >> 33;
        x *= 0xc4ceb9fe1a85ec53UL;
        x ^= x >> 33;
        return x;
    }
};

enum class Layout
{
    Dump,    // a create line, then insert lines of about nStatementBytes
    OneLine, // create and one insert, all on one line
};

// Writes the script; bFloor cuts it into lines of at most kFloorWidth
// characters at the spaces between its tokens, so the floor holds the
// same bytes.
ScriptFile WriteScript(const QString& path, Layout layout, long nTotalBytes, bool bFloor)
{
    ScriptFile script;
    script.path = path;
    const Rows rows;
    const QList<QByteArray> create = {
        "create",     "table",         "dump_rows",     "(id integer primary key,",
        "name text,", "city text,",    "amount real,",  "qty integer,",
        "note text,", "created text,", "flag integer);"};
    const QByteArray head =
        "insert into dump_rows (id, name, city, amount, qty, note, created, flag) values";
    long nCreate = 0;
    for (const QByteArray& token : create)
        nCreate += token.size() + 1;
    // The plan: the rows of each statement.
    const long nStatementBytes = layout == Layout::Dump ? 1000 * 1000 : nTotalBytes;
    std::vector<long> statements;
    long nRow = 0;
    long nBytes = nCreate;
    while (nBytes < nTotalBytes)
    {
        long nStatement = head.size();
        long nRowsIn = 0;
        while (nStatement < nStatementBytes && nBytes + nStatement < nTotalBytes)
        {
            nStatement += rows.Row(nRow + nRowsIn).size() + 2;
            ++nRowsIn;
        }
        statements.push_back(nRowsIn);
        nRow += nRowsIn;
        nBytes += nStatement + 1;
    }
    script.nRows = nRow;
    const long nStride = std::max(1L, nRow / kZebras);
    long nQuokka = nRow - nRow / 100 - 1;
    if (nQuokka % nStride == nStride / 2)
        ++nQuokka;

    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return script;
    QByteArray buffer;
    long nLine = 0; // characters on the line so far
    long nZebras = 0;
    const auto put = [&](const QByteArray& token, bool bLineEnd)
    {
        const long nChars = QString::fromUtf8(token).size();
        if (nLine > 0)
        {
            const bool bBreak = bLineEnd || (bFloor && nLine + 1 + nChars > kFloorWidth);
            buffer += bBreak ? '\n' : ' ';
            script.nChars += 1;
            nLine = bBreak ? 0 : nLine + 1;
            if (bBreak)
                ++script.nLines;
        }
        buffer += token;
        script.nChars += nChars;
        nLine += nChars;
        if (buffer.size() >= (1 << 20))
        {
            file.write(buffer);
            script.nBytes += buffer.size();
            buffer.clear();
        }
    };
    for (const QByteArray& token : create)
        put(token, false);
    nRow = 0;
    for (const long nRowsIn : statements)
    {
        put(head, layout == Layout::Dump);
        for (long r = 0; r < nRowsIn; ++r, ++nRow)
        {
            const char* special = nullptr;
            if (nRow == nQuokka)
                special = kQuokka;
            else if (nRow % nStride == nStride / 2 && nZebras < kZebras)
            {
                special = kZebra;
                ++nZebras;
            }
            put(rows.Row(nRow, special) + (r + 1 < nRowsIn ? "," : ";"), false);
        }
    }
    if (layout == Layout::Dump)
        buffer += '\n', script.nChars += 1;
    file.write(buffer);
    script.nBytes += buffer.size();
    script.nLines += 1;
    if (!file.flush())
        script.nBytes = -1;
    return script;
}

QString Sqlite3Count(const QString& database)
{
    QProcess sqlite;
    sqlite.start(QStringLiteral("sqlite3"),
                 {database, QStringLiteral("select count(*) from dump_rows")});
    if (!sqlite.waitForFinished(120000))
        return QStringLiteral("sqlite3 did not answer");
    const QString out = QString::fromUtf8(sqlite.readAllStandardOutput()).trimmed();
    return out.isEmpty() ? QStringLiteral("no table") : out;
}

struct Run
{
    QString program;
    QString folder;
    const ScriptFile* script = nullptr;
    int nLine = 0;
    QString phases;
    double idleSeconds = 15;
    int limitSeconds = 300;
    int phaseLimitSeconds = 120;
};

RunFigures RunProgram(const Run& run, int serial)
{
    RunFigures figures;
    const QString home = run.folder + QStringLiteral("/home-%1").arg(serial);
    QDir(home).removeRecursively();
    QDir().mkpath(home + QStringLiteral("/.run"));
    QFile::setPermissions(home + QStringLiteral("/.run"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString out = home + QStringLiteral("/probe.txt");
    const QString database = home + QStringLiteral("/bench.db");
    const QString connection =
        QStringLiteral("Provider=MSDASQL;Extended Properties=\"Driver=SQLite3;Database=%1\"")
            .arg(database);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& key : env.keys())
        if (key.startsWith(QStringLiteral("XDG_")))
            env.remove(key);
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/.run"));
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(OV_BENCH_PROBE));
    env.insert(QStringLiteral("OV_LOOP_PROBE_OUT"), out);
    env.insert(QStringLiteral("OV_LONGLINE_CHARS"), QString::number(run.script->nChars));
    env.insert(QStringLiteral("OV_LONGLINE_LIMIT"), QString::number(run.limitSeconds));
    env.insert(QStringLiteral("OV_LONGLINE_PHASE_LIMIT"), QString::number(run.phaseLimitSeconds));
    env.insert(QStringLiteral("OV_LONGLINE_IDLE"), QString::number(run.idleSeconds));
    env.insert(QStringLiteral("OV_LONGLINE_LINE"), QString::number(run.nLine));
    env.insert(QStringLiteral("OV_LONGLINE_PHASES"), run.phases);
    env.insert(QStringLiteral("OV_LONGLINE_FIND"), QString::fromLatin1(kQuokka));
    env.insert(QStringLiteral("OV_LONGLINE_REPLACE"), QString::fromLatin1(kZebra));
    env.insert(QStringLiteral("OV_LONGLINE_WITH"), QStringLiteral("okapi"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(run.folder);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    process.start(run.program,
                  {QStringLiteral("-c"), connection, QStringLiteral("-f"), run.script->path});
    if (!process.waitForStarted(-1))
        return figures;
    if (!process.waitForFinished((run.limitSeconds + 60) * 1000))
    {
        std::fprintf(stderr, "bench_longline: %s did not end; stopped\n", qPrintable(run.program));
        process.kill();
        process.waitForFinished(-1);
    }
    figures.wallSeconds = double(clock.nsecsElapsed()) / 1e9;
    figures.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    if (run.phases.contains(QStringLiteral("f5")))
        figures.rows = Sqlite3Count(database);
    QFile::remove(database);
    QFile report(out);
    if (!report.open(QIODevice::ReadOnly))
        return figures;
    QTextStream lines(&report);
    while (!lines.atEnd())
    {
        const QString line = lines.readLine();
        const QStringList fields = line.split(QLatin1Char(' '));
        if (fields.size() == 4 && fields[0] == QStringLiteral("memory"))
        {
            figures.startMb = fields[1].toDouble();
            figures.peakMb = fields[2].toDouble();
            figures.endMb = fields[3].toDouble();
        }
        else if (fields.size() == 2 && fields[0] == QStringLiteral("limit"))
            figures.limitIn = fields[1];
        else if (fields[0] == QStringLiteral("box") || fields[0] == QStringLiteral("cut"))
            figures.notes << line;
        else if (fields.size() == 13)
        {
            Phase phase;
            double* values[] = {&phase.p99,    &phase.max,        &phase.stops,
                                &phase.ownP99, &phase.ownMax,     &phase.seconds,
                                &phase.ownCpu, &phase.processCpu, &phase.peakMb};
            // <name> <ticks> <p50> then the values, then cut.
            for (int i = 0; i < 9; ++i)
                *values[i] = fields[i + 3].toDouble();
            phase.cut = fields[12] == QStringLiteral("1");
            if (fields[0] == QStringLiteral("all"))
                figures.all = phase;
            else
                figures.phases.emplace_back(fields[0], phase);
        }
    }
    figures.ok = !figures.phases.empty();
    return figures;
}

QString PhaseTitle(const QString& name)
{
    static const std::map<QString, QString> titles = {
        {QStringLiteral("open"), QStringLiteral("open")},
        {QStringLiteral("idle"), QStringLiteral("idle, caret on the line")},
        {QStringLiteral("end"), QStringLiteral("End")},
        {QStringLiteral("x"), QStringLiteral("type x")},
        {QStringLiteral("backspace"), QStringLiteral("Backspace")},
        {QStringLiteral("home"), QStringLiteral("Home")},
        {QStringLiteral("ctrlend"), QStringLiteral("Ctrl+End")},
        {QStringLiteral("f5"), QStringLiteral("F5")},
        {QStringLiteral("ctrlhome"), QStringLiteral("Ctrl+Home")},
        {QStringLiteral("find"), QStringLiteral("Find")},
        {QStringLiteral("replaceall"), QStringLiteral("Replace All")},
        {QStringLiteral("undo"), QStringLiteral("Undo")}};
    const auto it = titles.find(name);
    return it == titles.end() ? name : it->second;
}

// The rows of one run. floor: the floor's figures (nullptr for a floor
// run); bOwnFloor: memory is checked against the program's size at start.
bool Print(const QString& what, const char* program, const RunFigures& f, const RunFigures* floor,
           bool bOwnFloor, double fileMb)
{
    if (!f.ok)
    {
        std::printf("| %s | %s | failed (exit %d) | | | | | | | |\n", qPrintable(what), program,
                    f.exitCode);
        std::fflush(stdout);
        return false;
    }
    bool bAllMet = true;
    for (const auto& [name, p] : f.phases)
    {
        QStringList missed;
        if (p.max > 500)
            missed << QStringLiteral("stop %1 ms").arg(p.max, 0, 'f', 0);
        if (p.p99 >= 50)
            missed << QStringLiteral("p99 %1 ms").arg(p.p99, 0, 'f', 0);
        if (p.cut)
            missed << QStringLiteral("cut");
        QString memory;
        if (floor || bOwnFloor)
        {
            const Phase* base = floor ? floor->Find(name) : nullptr;
            const double baseMb = floor ? (base ? base->peakMb : -1) : f.startMb;
            if (baseMb >= 0)
            {
                const double beyond = p.peakMb - baseMb;
                memory = QStringLiteral(" (%1%2)")
                             .arg(beyond >= 0 ? QStringLiteral("+") : QString())
                             .arg(beyond, 0, 'f', 0);
                if (beyond > 4 * fileMb)
                    missed << QStringLiteral("memory +%1 MB > 4x").arg(beyond, 0, 'f', 0);
            }
        }
        bAllMet = bAllMet && missed.isEmpty();
        std::printf(
            "| %s | %s | %s | %.1f | %.0f (%.0f) | %.1f (%.1f) | %.0f | %.2f | %.0f%s | %s |\n",
            qPrintable(what), program, qPrintable(PhaseTitle(name)), p.seconds, p.max, p.ownMax,
            p.p99, p.ownP99, p.stops, p.ownCpu, p.peakMb, qPrintable(memory),
            missed.isEmpty()
                ? "met"
                : qPrintable(QStringLiteral("MISSED: ") + missed.join(QStringLiteral(", "))));
    }
    QStringList notes;
    if (!f.rows.isEmpty())
        notes << QStringLiteral("rows after F5 (sqlite3): %1").arg(f.rows);
    if (!f.limitIn.isEmpty())
        notes << QStringLiteral("stopped by the limit in %1").arg(PhaseTitle(f.limitIn));
    for (const QString& note : f.notes)
        notes << note;
    std::printf("| %s | %s | whole run (wall %.1f s, exit %d) | %.1f | %.0f (%.0f) | %.1f (%.1f) | "
                "%.0f | %.2f (all threads %.2f) | %.0f / %.0f / %.0f | %s |\n",
                qPrintable(what), program, f.wallSeconds, f.exitCode, f.all.seconds, f.all.max,
                f.all.ownMax, f.all.p99, f.all.ownP99, f.all.stops, f.all.ownCpu, f.all.processCpu,
                f.startMb, f.peakMb, f.endMb, qPrintable(notes.join(QStringLiteral("; "))));
    std::fflush(stdout);
    return bAllMet && f.limitIn.isEmpty();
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
    QStringList cases = {QStringLiteral("dump"), QStringLiteral("line10"), QStringLiteral("line50"),
                         QStringLiteral("lines200")};
    double idleSeconds = 15;
    long bigMb = 200;
    int limitSeconds = 300;
    int phaseLimitSeconds = 120;
    bool bFloor = true;
    bool bKeep = false; // the temporary folder stays, for a look at the probe's reports
    QString peer;
    QString program = QStringLiteral(OV_BENCH_PROGRAM);
    // The phases of the cases that take them all, when only some are wanted
    // (--phases f5: the run of the script alone, after its open).
    QString phases = QString::fromLatin1(kAllPhases);
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i < args.size(); ++i)
    {
        const QString& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        if (arg == QStringLiteral("--cases") && hasValue)
            cases = args[++i].split(QLatin1Char(','), Qt::SkipEmptyParts);
        else if (arg == QStringLiteral("--quick"))
        {
            cases = {QStringLiteral("dump"), QStringLiteral("line10"), QStringLiteral("lines200")};
            idleSeconds = 5;
            bigMb = 50;
        }
        else if (arg == QStringLiteral("--idle") && hasValue)
            idleSeconds = args[++i].toDouble();
        else if (arg == QStringLiteral("--big-mb") && hasValue)
            bigMb = args[++i].toLong();
        else if (arg == QStringLiteral("--limit") && hasValue)
            limitSeconds = args[++i].toInt();
        else if (arg == QStringLiteral("--phase-limit") && hasValue)
            phaseLimitSeconds = args[++i].toInt();
        else if (arg == QStringLiteral("--peer") && hasValue)
            peer = args[++i];
        else if (arg == QStringLiteral("--program") && hasValue)
            program = args[++i];
        else if (arg == QStringLiteral("--phases") && hasValue)
            phases = args[++i];
        else if (arg == QStringLiteral("--no-floor"))
            bFloor = false;
        else if (arg == QStringLiteral("--keep"))
            bKeep = true;
        else
        {
            std::fprintf(stderr,
                         "usage: bench_longline [--cases dump,line10,line50,lines200] [--quick] "
                         "[--idle 15] [--big-mb 200] [--limit 300] [--phase-limit 120] "
                         "[--peer OLD_OVADO61] [--program OVADO61] [--phases f5,...] "
                         "[--no-floor] [--keep]\n");
            return 2;
        }
    }
    QTemporaryDir temporary;
    if (!temporary.isValid())
        return 1;
    const QString folder = temporary.path();
    temporary.setAutoRemove(!bKeep);
    if (bKeep)
        std::fprintf(stderr, "bench_longline: the folder %s stays\n", qPrintable(folder));
    std::printf("probe: 5 ms timer on the window's thread; times in ms, (own): the part the "
                "thread's own CPU explains; peak: the resident size's peak in the phase, "
                "(+N): beyond the floor's in the same phase; rule: no stop over 500 ms, p99 under "
                "50 ms, peak no more than 4x the script beyond the floor's; idle %.0f s; load "
                "average %.2f at the start\n\n",
                idleSeconds, LoadAverage());
    std::printf(
        "| case | program | phase | s | longest stop ms (own) | p99 ms (own) | stops > "
        "0.5 s | own CPU s | peak MB | rule |\n|---|---|---|---|---|---|---|---|---|---|\n");
    std::fflush(stdout);
    int serial = 0;
    bool bAllMet = true;
    for (const QString& name : cases)
    {
        Run run;
        run.program = program;
        run.folder = folder;
        run.phases = phases;
        run.idleSeconds = idleSeconds;
        run.limitSeconds = limitSeconds;
        run.phaseLimitSeconds = phaseLimitSeconds;
        Layout layout = Layout::OneLine;
        long nMb = 0;
        bool bWithFloor = bFloor;
        if (name == QStringLiteral("dump"))
        {
            layout = Layout::Dump;
            nMb = 10;
            run.nLine = 1;
        }
        else if (name == QStringLiteral("line10"))
            nMb = 10;
        else if (name == QStringLiteral("line50"))
            nMb = 50;
        else if (name == QStringLiteral("line100"))
            nMb = 100;
        else if (name == QStringLiteral("lines200"))
        {
            layout = Layout::Dump;
            nMb = bigMb;
            run.phases = QStringLiteral("ctrlend,ctrlhome");
            // Loading 200 MB takes minutes on a busy machine.
            run.limitSeconds = std::max(limitSeconds, 600);
            bWithFloor = false;
        }
        else
        {
            std::fprintf(stderr, "bench_longline: no case %s\n", qPrintable(name));
            return 2;
        }
        const bool bBig = name == QStringLiteral("lines200");
        const ScriptFile script =
            WriteScript(folder + QLatin1Char('/') + name + ".sql", layout, nMb * 1000 * 1000, bBig);
        const ScriptFile floorScript =
            bWithFloor ? WriteScript(folder + QLatin1Char('/') + name + "-floor.sql", layout,
                                     nMb * 1000 * 1000, true)
                       : ScriptFile();
        if (script.nBytes <= 0 || (bWithFloor && floorScript.nBytes != script.nBytes))
        {
            std::fprintf(stderr, "bench_longline: writing the scripts of %s failed\n",
                         qPrintable(name));
            return 1;
        }
        const double fileMb = double(script.nBytes) / (1024.0 * 1024.0);
        const QString what = QStringLiteral("%1 (%2 MB, %3 lines, %4 rows)")
                                 .arg(name)
                                 .arg(double(script.nBytes) / 1e6, 0, 'f', 1)
                                 .arg(script.nLines)
                                 .arg(script.nRows);
        RunFigures floorFigures;
        if (bWithFloor)
        {
            Run floorRun = run;
            floorRun.script = &floorScript;
            floorFigures = RunProgram(floorRun, ++serial);
            Print(name + QStringLiteral(" floor (%1 lines)").arg(floorScript.nLines), "program",
                  floorFigures, nullptr, false, fileMb);
        }
        run.script = &script;
        const RunFigures* base = bWithFloor ? &floorFigures : nullptr;
        bAllMet = Print(what, "program", RunProgram(run, ++serial), base, bBig, fileMb) && bAllMet;
        if (!peer.isEmpty())
        {
            Run peerRun = run;
            peerRun.program = peer;
            Print(what, "before", RunProgram(peerRun, ++serial), base, bBig, fileMb);
        }
        if (!bKeep)
        {
            QFile::remove(script.path);
            if (bWithFloor)
                QFile::remove(floorScript.path);
        }
    }
    std::printf("\nload average %.2f at the end; the program %s the rule in every phase\n",
                LoadAverage(), bAllMet ? "met" : "did not meet");
    return 0;
}
