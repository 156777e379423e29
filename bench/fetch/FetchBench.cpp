// Fetch benchmark: 1,000,000 rows x 10 columns read through the ADO layer
// (forward-only recordset, CacheSize 1000, every value's text through
// Field::ValueText, the way a grid or an export reads it), timed in rounds
// side by side with the floor (bench_fetch_floor: a plain C ODBC program that
// binds every column as narrow text through the same driver, buffers sized as
// the layer sizes its own), unixODBC's isql and the database's own client
// exporting the same query as CSV; each round's ratios, their medians beside
// their goals and each program's peak resident memory are printed. Two
// tables: ten columns of integers, doubles and short text, and ten of text,
// integer, numeric(38,10), timestamp, boolean and bytea with NULLs.
//
// Every program runs as a child process (the layer's fetch too: this program
// started again with --layer-child) under /usr/bin/time, which gives each
// one's peak resident size: a child's own wait4 figure would include this
// program's size, which the kernel carries over to the child until exec. Where
// /usr/bin/time is missing, that wait4 figure is printed. The layer's child
// also reports its resident growth from the open
// connection to its peak, which is the memory the fetch itself takes.
//
// SQLite: a temporary database made with the sqlite3 client and a data
// source of its own (ODBCINI points at a temporary odbc.ini).
// PostgreSQL: --start-pg makes a throwaway cluster (PgServer.h) and stops it
// at the end; or --pg-odbc "<ODBC connect string>" with --psql "<psql
// connection options>" name an existing database. The tables are created
// there with psql; isql reads them through a data source made from the same
// connect string. Every ODBC program (layer, floor, isql) gets the same
// cursor keys, so all read the result the same way: --pg-mode cursor (the
// default) reads through psqlODBC's cursor, 1,000 rows a trip
// (UseDeclareFetch=1;Fetch=1000), buffered reads the whole result at execute
// (UseDeclareFetch=0), both runs the rounds in each mode. --pg-keys adds
// further keys to that connect string, for all three alike.
//
// Programs run without a shell; their output goes to /dev/null.
//
// Usage: bench_fetch [--rows N] [--rounds N] [--table varchar|realistic|both] [--cache N]
//                    [--start-pg | --pg-odbc STRING --psql OPTIONS]
//                    [--pg-mode cursor|buffered|both] [--pg-keys KEY=VALUE;...]
//                    [--peer OTHER_BENCH_FETCH]
//
// --peer names another build of this benchmark (a copy of it as it was,
// beside its own libraries): its layer reads the same query in the same
// rounds, and its ratio to the floor and this layer's to it are printed.
#include "bench/BenchTable.h"
#include "bench/fetch/PgServer.h"
#include "platform/ado/Ado.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

extern char** environ;

namespace
{

long ResidentKb(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toLong();
    return 0;
}

struct ChildRun
{
    double seconds = 0;
    long peakKb = 0; // the child's peak resident size (wait4's ru_maxrss)
};

const QString kTime = QStringLiteral("/usr/bin/time");

// Where /usr/bin/time writes the peak resident size of the program it ran.
QString PeakFile()
{
    return QDir::temp().filePath(
        QStringLiteral("bench_fetch_peak_%1").arg(QCoreApplication::applicationPid()));
}

// Runs a program to its end with standard input from inputPath and standard
// output into outputPath; sets error when it failed.
ChildRun RunChild(const QString& program, const QStringList& arguments, const QString& inputPath,
                  const QString& outputPath, QString& error)
{
    const bool timed = QFileInfo(kTime).isExecutable();
    std::vector<QByteArray> storage;
    if (timed)
        for (const QString& word :
             {kTime, QStringLiteral("-f"), QStringLiteral("%M"), QStringLiteral("-o"), PeakFile()})
            storage.push_back(QFile::encodeName(word));
    storage.push_back(QFile::encodeName(program));
    for (const QString& argument : arguments)
        storage.push_back(argument.toUtf8());
    std::vector<char*> argv;
    for (QByteArray& text : storage)
        argv.push_back(text.data());
    argv.push_back(nullptr);
    const QByteArray input = QFile::encodeName(inputPath);
    const QByteArray output = QFile::encodeName(outputPath);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, input.constData(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.constData(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    ChildRun run;
    timespec start{}, end{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
    {
        error = QStringLiteral("%1 did not start").arg(program);
        return run;
    }
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR)
    {
    }
    clock_gettime(CLOCK_MONOTONIC, &end);
    run.seconds = double(end.tv_sec - start.tv_sec) + double(end.tv_nsec - start.tv_nsec) / 1e9;
    run.peakKb = usage.ru_maxrss;
    QFile peak(PeakFile());
    if (timed && peak.open(QIODevice::ReadOnly))
        run.peakKb = peak.readAll().trimmed().split('\n').last().toLong();
    peak.remove();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        error =
            QStringLiteral("%1 failed (status %2)").arg(QFileInfo(program).fileName()).arg(status);
    return run;
}

// The layer's side, in the child: opens, runs the query, reads every value's
// text and closes; prints "open execute fetch close cells growthKb".
int LayerChild(const QString& connectionString, const QString& query, long cacheSize)
{
    ADODB::ThreadScope scope;
    QElapsedTimer timer;
    timer.start();
    auto lap = [&timer]
    {
        const double seconds = timer.nsecsElapsed() / 1e9;
        timer.restart();
        return seconds;
    };
    try
    {
        auto connection = std::make_shared<ADODB::Connection>();
        connection->Open(connectionString);
        const double open = lap();
        const long rssOpen = ResidentKb("VmRSS:");
        auto recordset = std::make_shared<ADODB::Recordset>();
        recordset->PutCacheSize(cacheSize);
        recordset->Open(query, connection);
        const double execute = lap();
        const ADODB::FieldsPtr fields = recordset->Fields();
        std::vector<ADODB::FieldPtr> columns;
        for (long i = 0; i < fields->Count(); ++i)
            columns.push_back(fields->Item(i));
        long long characters = 0;
        long long cells = 0;
        QString text;
        while (!recordset->EndOfFile())
        {
            for (const ADODB::FieldPtr& field : columns)
            {
                field->ValueText(text);
                characters += text.size();
            }
            cells += static_cast<long long>(columns.size());
            recordset->MoveNext();
        }
        const double fetch = lap();
        const long growthKb = ResidentKb("VmHWM:") - rssOpen;
        recordset->Close();
        connection->Close();
        const double close = lap();
        if (characters == 0)
        {
            std::fprintf(stderr, "no text was read\n");
            return 1;
        }
        std::printf("%f %f %f %f %lld %ld\n", open, execute, fetch, close, cells, growthKb);
        return 0;
    }
    catch (const _com_error& failure)
    {
        std::fprintf(stderr, "%s\n", qPrintable(failure.Description()));
        return 1;
    }
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// One database and table: how each program is started.
struct Contenders
{
    QString database;     // with the PostgreSQL mode, if any
    QString layerConnect; // the layer's, the floor's and isql's connect string
    QString isqlDsn;
    QString clientName;
    QString clientProgram;
    QStringList clientArguments;
    // Another build of this benchmark (--peer: the layer as it was) whose
    // layer reads the same query in the same rounds, or empty.
    QString peer;
};

struct Folder
{
    QString queryFile; // the query, as isql reads it from standard input
    QString layerOutput;
    QString floorOutput;
};

int RunRounds(const Contenders& who, const bench::Table& table, const bench::Arguments& args,
              const Folder& folder)
{
    QFile queryFile(folder.queryFile);
    if (!queryFile.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        queryFile.write(table.query.toUtf8() + '\n') < 0)
        return 1;
    queryFile.close();
    const QString self = QCoreApplication::applicationFilePath();
    const QString floor = QFileInfo(self).absolutePath() + QStringLiteral("/bench_fetch_floor");
    const QString null = QProcess::nullDevice();
    const QStringList floorArguments{who.layerConnect, table.query};

    std::vector<double> layerFloor, isqlLayer, layerClient, layerFetch, fetchFloor, peerFloor,
        layerPeer;
    long peakLayer = 0, peakFloor = 0, peakIsql = 0, peakClient = 0, growthLayer = 0;
    std::printf("%s, %s table, %ld rows:\n", qPrintable(who.database), table.name, args.rows);
    for (long round = 1; round <= args.rounds; ++round)
    {
        QString error;
        const ChildRun layer = RunChild(self,
                                        {QStringLiteral("--layer-child"), who.layerConnect,
                                         table.query, QString::number(args.cacheSize)},
                                        null, folder.layerOutput, error);
        QFile layerOutput(folder.layerOutput);
        QList<QByteArray> figures;
        if (layerOutput.open(QIODevice::ReadOnly))
            figures = layerOutput.readAll().trimmed().split(' ');
        ChildRun peer;
        if (!who.peer.isEmpty())
            peer = RunChild(who.peer,
                            {QStringLiteral("--layer-child"), who.layerConnect, table.query,
                             QString::number(args.cacheSize)},
                            null, null, error);
        const ChildRun plain = RunChild(floor, floorArguments, null, folder.floorOutput, error);
        QFile floorOutput(folder.floorOutput);
        QList<QByteArray> floorFigures;
        if (floorOutput.open(QIODevice::ReadOnly))
            floorFigures = floorOutput.readAll().trimmed().split(' ');
        const ChildRun isql = RunChild(QStringLiteral("isql"),
                                       {QStringLiteral("-b"), QStringLiteral("-d,"), who.isqlDsn},
                                       folder.queryFile, null, error);
        const ChildRun client = RunChild(who.clientProgram, who.clientArguments, null, null, error);
        if (!error.isEmpty() || figures.size() != 6 || floorFigures.size() != 8)
        {
            std::fprintf(stderr, "%s round %ld failed: %s\n", qPrintable(who.database), round,
                         qPrintable(error.isEmpty() ? QStringLiteral("the layer's child said "
                                                                     "nothing")
                                                    : error));
            return 1;
        }
        const double fetch = figures[2].toDouble();
        layerFetch.push_back(fetch);
        fetchFloor.push_back(fetch / floorFigures[2].toDouble());
        layerFloor.push_back(layer.seconds / plain.seconds);
        isqlLayer.push_back(isql.seconds / layer.seconds);
        layerClient.push_back(layer.seconds / client.seconds);
        if (!who.peer.isEmpty())
        {
            peerFloor.push_back(peer.seconds / plain.seconds);
            layerPeer.push_back(layer.seconds / peer.seconds);
            std::printf("  round %ld: peer %.2f s || peer/floor %.2f, layer/peer %.2f\n", round,
                        peer.seconds, peerFloor.back(), layerPeer.back());
        }
        peakLayer = std::max(peakLayer, layer.peakKb);
        peakFloor = std::max(peakFloor, plain.peakKb);
        peakIsql = std::max(peakIsql, isql.peakKb);
        peakClient = std::max(peakClient, client.peakKb);
        growthLayer = std::max(growthLayer, figures[5].toLong());
        std::printf("  round %ld: layer %.2f s (open %.2f, execute %.2f, fetch %.2f, close %.2f) | "
                    "floor %.2f s (fetch %.2f) | isql %.2f s | %s %.2f s || layer/floor %.2f "
                    "(fetch %.2f), isql/layer %.2f, layer/%s %.2f\n",
                    round, layer.seconds, figures[0].toDouble(), figures[1].toDouble(), fetch,
                    figures[3].toDouble(), plain.seconds, floorFigures[2].toDouble(), isql.seconds,
                    qPrintable(who.clientName), client.seconds, layerFloor.back(),
                    fetchFloor.back(), isqlLayer.back(), qPrintable(who.clientName),
                    layerClient.back());
        std::fflush(stdout);
    }
    std::printf("  median of %ld rounds (layer fetch %.2f s):\n", args.rounds, Median(layerFetch));
    std::printf("    layer / floor   %5.2f  (goal <= 1.10)\n", Median(layerFloor));
    std::printf("      fetch alone   %5.2f  (no goal of its own: the loop over the rows, "
                "without start, connect and execute)\n",
                Median(fetchFloor));
    std::printf("    isql / layer    %5.2f  (goal >= 1.5)\n", Median(isqlLayer));
    if (!who.peer.isEmpty())
        std::printf("    peer / floor    %5.2f  (the peer's layer / floor, goal <= 1.10)\n"
                    "    layer / peer    %5.2f  (no goal: this layer against the peer's)\n",
                    Median(peerFloor), Median(layerPeer));
    std::printf("    layer / %-7s %5.2f  (no goal: the client skips ODBC)\n",
                qPrintable(who.clientName.section(u' ', 0, 0)), Median(layerClient));
    std::printf("  peak resident: layer %.1f MB (growth from the open connection %.1f MB), floor "
                "%.1f MB, isql %.1f MB, %s %.1f MB\n",
                peakLayer / 1024.0, growthLayer / 1024.0, peakFloor / 1024.0, peakIsql / 1024.0,
                qPrintable(who.clientName), peakClient / 1024.0);
    std::fflush(stdout);
    return 0;
}

// An odbc.ini section body from an ODBC connect string: one key=value a line,
// braces around values dropped.
QString DataSourceBody(const QString& connectString)
{
    QString body;
    for (const QString& pair : connectString.split(u';', Qt::SkipEmptyParts))
    {
        QString line = pair.trimmed();
        line.remove(u'{').remove(u'}');
        body += line + u'\n';
    }
    return body;
}

int RunSqlite(const QTemporaryDir& temporary, const bench::Arguments& args, const QString& odbcIni,
              const Folder& folder, const QString& peer)
{
    const QString database = temporary.filePath(QStringLiteral("bench.db"));
    QString script;
    for (const bench::Table* table : bench::SelectedTables(args.table))
        script += table->SqliteScript(args.rows);
    QString error;
    RunChild(QStringLiteral("sqlite3"), {database, script}, QProcess::nullDevice(),
             QProcess::nullDevice(), error);
    if (error.isEmpty())
        bench::WriteDataSource(odbcIni, QStringLiteral("BenchSqlite"),
                               QStringLiteral("Driver=SQLite3\nDatabase=%1\n").arg(database),
                               error);
    if (!error.isEmpty())
    {
        std::fprintf(stderr, "SQLite set-up failed: %s\n", qPrintable(error));
        return 1;
    }
    int result = 0;
    for (const bench::Table* table : bench::SelectedTables(args.table))
    {
        const Contenders who{QStringLiteral("SQLite"),
                             QStringLiteral("DSN=BenchSqlite"),
                             QStringLiteral("BenchSqlite"),
                             QStringLiteral("sqlite3 -csv"),
                             QStringLiteral("sqlite3"),
                             {QStringLiteral("-csv"), database, table->query},
                             peer};
        result |= RunRounds(who, *table, args, folder);
    }
    return result;
}

// How the ODBC programs read a PostgreSQL result: the keys every one of them
// gets, so that all read it the same way.
struct PgMode
{
    QString name;
    QString keys;
};

const PgMode kPgCursor{QStringLiteral("cursor"), QStringLiteral("UseDeclareFetch=1;Fetch=1000")};
const PgMode kPgBuffered{QStringLiteral("buffered"), QStringLiteral("UseDeclareFetch=0")};

int RunPostgres(const bench::Arguments& args, const QString& odbcBase,
                const QStringList& psqlOptions, const std::vector<PgMode>& modes,
                const QString& odbcIni, const Folder& folder, const QString& peer)
{
    QStringList setup =
        psqlOptions + QStringList{QStringLiteral("-q"), QStringLiteral("-v"),
                                  QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-c"),
                                  QStringLiteral("DROP TABLE IF EXISTS bench, "
                                                 "bench_real")};
    for (const bench::Table* table : bench::SelectedTables(args.table))
        setup << QStringLiteral("-c") << table->PgScript(args.rows);
    QString error;
    RunChild(QStringLiteral("psql"), setup, QProcess::nullDevice(), QProcess::nullDevice(), error);
    // The mode's keys come first, so that --pg-keys can add to them.
    for (const PgMode& mode : modes)
    {
        QString connect = odbcBase + u';' + mode.keys;
        if (!args.pgKeys.isEmpty())
            connect += u';' + args.pgKeys;
        if (error.isEmpty())
            bench::WriteDataSource(odbcIni, QStringLiteral("BenchPg_") + mode.name,
                                   DataSourceBody(connect), error);
    }
    if (!error.isEmpty())
    {
        std::fprintf(stderr, "PostgreSQL set-up failed: %s\n", qPrintable(error));
        return 1;
    }
    int result = 0;
    for (const PgMode& mode : modes)
    {
        QString connect = odbcBase + u';' + mode.keys;
        if (!args.pgKeys.isEmpty())
            connect += u';' + args.pgKeys;
        for (const bench::Table* table : bench::SelectedTables(args.table))
        {
            const Contenders who{QStringLiteral("PostgreSQL (%1: %2)").arg(mode.name, mode.keys),
                                 connect,
                                 QStringLiteral("BenchPg_") + mode.name,
                                 QStringLiteral("psql --csv"),
                                 QStringLiteral("psql"),
                                 psqlOptions + QStringList{QStringLiteral("--csv"),
                                                           QStringLiteral("-c"), table->query},
                                 peer};
            result |= RunRounds(who, *table, args, folder);
        }
    }
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && qstrcmp(argv[1], "--layer-child") == 0)
    {
        QCoreApplication app(argc, argv);
        return LayerChild(QString::fromUtf8(argv[2]), QString::fromUtf8(argv[3]),
                          QByteArray(argv[4]).toLong());
    }
    QCoreApplication app(argc, argv);
    const char* const usage = "usage: bench_fetch [--rows N] [--rounds N] [--table "
                              "varchar|realistic|both] [--cache N] [--start-pg | --pg-odbc "
                              "STRING --psql OPTIONS] [--pg-mode cursor|buffered|both] "
                              "[--pg-keys KEY=VALUE;...] [--peer OTHER_BENCH_FETCH]";
    // --pg-mode is this benchmark's own; the rest is the shared command line.
    QStringList arguments = app.arguments();
    std::vector<PgMode> modes{kPgCursor};
    // --peer is this benchmark's own too.
    QString peer;
    const qsizetype peerAt = arguments.indexOf(QStringLiteral("--peer"));
    if (peerAt > 0)
    {
        peer = QFileInfo(arguments.value(peerAt + 1)).absoluteFilePath();
        if (!QFileInfo(peer).isExecutable())
        {
            std::fprintf(stderr, "%s\n", usage);
            return 2;
        }
        arguments.remove(peerAt, 2);
    }
    const qsizetype modeAt = arguments.indexOf(QStringLiteral("--pg-mode"));
    if (modeAt > 0)
    {
        const QString mode = arguments.value(modeAt + 1);
        if (mode == u"buffered")
            modes = {kPgBuffered};
        else if (mode == u"both")
            modes = {kPgCursor, kPgBuffered};
        else if (mode != u"cursor")
        {
            std::fprintf(stderr, "%s\n", usage);
            return 2;
        }
        arguments.remove(modeAt, 2);
    }
    bench::Arguments args;
    if (!bench::ParseArguments(arguments, true, usage, args))
        return 2;
    QString pgOdbc = args.pgOdbc;
    QStringList psql = args.psql;

    QTemporaryDir temporary;
    if (!temporary.isValid())
        return 1;
    const QString odbcIni = temporary.filePath(QStringLiteral("odbc.ini"));
    qputenv("ODBCINI", odbcIni.toUtf8());
    const Folder folder{temporary.filePath(QStringLiteral("query.sql")),
                        temporary.filePath(QStringLiteral("layer.txt")),
                        temporary.filePath(QStringLiteral("floor.txt"))};
    int result = RunSqlite(temporary, args, odbcIni, folder, peer);

    PgServer server;
    if (args.startPg)
    {
        QString error;
        if (!server.Start(temporary.filePath(QStringLiteral("pg")), error))
        {
            std::fprintf(stderr, "the PostgreSQL cluster did not start: %s\n", qPrintable(error));
            return 1;
        }
        pgOdbc = server.OdbcConnectString();
        psql = server.PsqlOptions();
    }
    if (!pgOdbc.isEmpty() && !psql.isEmpty())
        result |= RunPostgres(args, pgOdbc, psql, modes, odbcIni, folder, peer);
    return result;
}
