// Fetch benchmark: 1,000,000 rows x 10 columns read through the ADO layer
// (forward-only recordset, CacheSize 1000, every value's text through
// Field::ValueText, the way a grid or an export reads it), timed side by
// side with unixODBC's isql and the database's own client exporting the same
// query as CSV, and the ratios printed.
//
// SQLite: a temporary database made with the sqlite3 client and a data
// source of its own (ODBCINI points at a temporary odbc.ini).
// PostgreSQL: --start-pg makes a throwaway cluster (PgServer.h) and stops it
// at the end; or --pg-odbc "<ODBC connect string>" with --psql "<psql
// connection options>" name an existing database. The table is created
// there with psql; isql reads it through a data source made from the same
// connect string. --pg-keys adds ODBC keys to that connect string, for the
// layer and isql alike (e.g. "UseDeclareFetch=1;Fetch=1000", which makes
// psqlODBC read the result through a cursor instead of whole into memory).
//
// Programs run without a shell; their output goes to /dev/null.
//
// Usage: bench_fetch [--rows N] [--cache N] [--start-pg | --pg-odbc STRING --psql OPTIONS]
//                    [--pg-keys KEY=VALUE;...]
#include "bench/fetch/PgServer.h"
#include "platform/ado/Ado.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace
{

const QString kQuery = QStringLiteral("SELECT id, a, b, c, d, e, f, g, h, i FROM bench");
const QString kCreate = QStringLiteral(
    "CREATE TABLE bench(id INTEGER, a INTEGER, b DOUBLE PRECISION, c VARCHAR(40), "
    "d VARCHAR(40), e INTEGER, f DOUBLE PRECISION, g VARCHAR(10), h INTEGER, i VARCHAR(10));");
// The rows, after a WITH clause that makes s(n) count from 1 to the row count.
const QString kInsert = QStringLiteral(
    " INSERT INTO bench SELECT n, n * 7, n * 0.25, 'name ' || n, 'Grüße ' || (n % 1000), "
    "n % 97, n * 1.5, 'x' || (n % 13), n - 500000, '2024-01-01' FROM s;");

// Runs a program to its end with input on its standard input; answers the
// seconds it took and sets error when it failed.
double RunProgram(const QString& program, const QStringList& arguments, const QString& input,
                  QString& error)
{
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, arguments);
    if (!process.waitForStarted(-1))
    {
        error = QStringLiteral("%1 did not start").arg(program);
        return 0;
    }
    process.write(input.toUtf8());
    process.closeWriteChannel();
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        error = QStringLiteral("%1: %2").arg(
            program, QString::fromUtf8(process.readAllStandardError()).left(400));
    return timer.elapsed() / 1000.0;
}

struct LayerTimes
{
    double open = 0;    // Connection::Open
    double execute = 0; // Recordset::Open, which runs the query
    double fetch = 0;   // reading every value's text
    double close = 0;
    double Total() const { return open + execute + fetch + close; }
};

LayerTimes RunLayer(const QString& connectionString, long cacheSize, long long& cells,
                    QString& error)
{
    LayerTimes times;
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
        times.open = lap();
        auto recordset = std::make_shared<ADODB::Recordset>();
        recordset->PutCacheSize(cacheSize);
        recordset->Open(kQuery, connection);
        times.execute = lap();
        const ADODB::FieldsPtr fields = recordset->Fields();
        std::vector<ADODB::FieldPtr> columns;
        for (long i = 0; i < fields->Count(); ++i)
            columns.push_back(fields->Item(i));
        long long characters = 0;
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
        times.fetch = lap();
        recordset->Close();
        connection->Close();
        times.close = lap();
        if (characters == 0)
            error = QStringLiteral("no text was read");
    }
    catch (const _com_error& failure)
    {
        error = failure.Description();
    }
    return times;
}

void Report(const char* database, long long cells, const LayerTimes& layer, double isql,
            double client, const char* clientName)
{
    std::printf(
        "%-10s %lld cells; layer: open %.2f s, execute %.2f s, fetch %.2f s, close %.2f s\n",
        database, cells, layer.open, layer.execute, layer.fetch, layer.close);
    std::printf("%-10s layer %6.2f s | isql %6.2f s (isql / layer %.2f) | %s %6.2f s (layer / "
                "%s %.2f)\n",
                database, layer.Total(), isql, isql / layer.Total(), clientName, client, clientName,
                layer.Total() / client);
}

bool WriteDataSource(const QString& path, const QString& name, const QString& body, QString& error)
{
    QFile ini(path);
    if (!ini.open(QIODevice::Append) ||
        ini.write(QStringLiteral("[%1]\n%2\n").arg(name, body).toUtf8()) < 0)
    {
        error = QStringLiteral("cannot write %1").arg(path);
        return false;
    }
    return true;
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

int RunSqlite(const QTemporaryDir& folder, long rows, long cacheSize, const QString& odbcIni)
{
    const QString database = folder.filePath(QStringLiteral("bench.db"));
    QString error;
    const QString generate =
        QStringLiteral("WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n "
                       "< %1)")
            .arg(rows) +
        kInsert;
    RunProgram(QStringLiteral("sqlite3"), {database, kCreate + generate}, QString(), error);
    if (error.isEmpty())
        WriteDataSource(odbcIni, QStringLiteral("BenchSqlite"),
                        QStringLiteral("Driver=SQLite3\nDatabase=%1\n").arg(database), error);
    if (!error.isEmpty())
    {
        std::fprintf(stderr, "SQLite set-up failed: %s\n", qPrintable(error));
        return 1;
    }
    long long cells = 0;
    const LayerTimes layer = RunLayer(QStringLiteral("DSN=BenchSqlite"), cacheSize, cells, error);
    const double isql =
        RunProgram(QStringLiteral("isql"),
                   {QStringLiteral("-b"), QStringLiteral("-d,"), QStringLiteral("BenchSqlite")},
                   kQuery, error);
    const double client = RunProgram(QStringLiteral("sqlite3"),
                                     {QStringLiteral("-csv"), database, kQuery}, QString(), error);
    if (!error.isEmpty())
    {
        std::fprintf(stderr, "SQLite run failed: %s\n", qPrintable(error));
        return 1;
    }
    Report("SQLite", cells, layer, isql, client, "sqlite3 -csv");
    return 0;
}

int RunPostgres(long rows, long cacheSize, const QString& odbcConnect,
                const QStringList& psqlOptions, const QString& odbcIni)
{
    QString error;
    RunProgram(QStringLiteral("psql"),
               psqlOptions + QStringList{QStringLiteral("-q"), QStringLiteral("-v"),
                                         QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-c"),
                                         QStringLiteral("DROP TABLE IF EXISTS bench"),
                                         QStringLiteral("-c"),
                                         kCreate +
                                             QStringLiteral("WITH s(n) AS (SELECT "
                                                            "generate_series(1, %1))")
                                                 .arg(rows) +
                                             kInsert},
               QString(), error);
    if (error.isEmpty())
        WriteDataSource(odbcIni, QStringLiteral("BenchPg"), DataSourceBody(odbcConnect), error);
    if (!error.isEmpty())
    {
        std::fprintf(stderr, "PostgreSQL set-up failed: %s\n", qPrintable(error));
        return 1;
    }
    long long cells = 0;
    const LayerTimes layer = RunLayer(odbcConnect, cacheSize, cells, error);
    const double isql = RunProgram(
        QStringLiteral("isql"),
        {QStringLiteral("-b"), QStringLiteral("-d,"), QStringLiteral("BenchPg")}, kQuery, error);
    const double client =
        RunProgram(QStringLiteral("psql"),
                   psqlOptions + QStringList{QStringLiteral("--csv"), QStringLiteral("-c"), kQuery},
                   QString(), error);
    if (!error.isEmpty())
    {
        std::fprintf(stderr, "PostgreSQL run failed: %s\n", qPrintable(error));
        return 1;
    }
    Report("PostgreSQL", cells, layer, isql, client, "psql --csv");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ADODB::ThreadScope scope;
    long rows = 1000000;
    long cacheSize = 1000;
    bool startPg = false;
    QString pgOdbc;
    QString pgKeys;
    QStringList psql;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i)
    {
        const bool hasValue = i + 1 < args.size();
        if (args[i] == u"--start-pg")
            startPg = true;
        else if (args[i] == u"--rows" && hasValue)
            rows = args[++i].toLong();
        else if (args[i] == u"--cache" && hasValue)
            cacheSize = args[++i].toLong();
        else if (args[i] == u"--pg-odbc" && hasValue)
            pgOdbc = args[++i];
        else if (args[i] == u"--pg-keys" && hasValue)
            pgKeys = args[++i];
        else if (args[i] == u"--psql" && hasValue)
            psql = QProcess::splitCommand(args[++i]);
        else
        {
            std::fprintf(stderr,
                         "usage: bench_fetch [--rows N] [--cache N] [--start-pg | --pg-odbc "
                         "STRING --psql OPTIONS] [--pg-keys KEY=VALUE;...]\n");
            return 2;
        }
    }
    if (rows < 1 || cacheSize < 1)
    {
        std::fprintf(stderr, "--rows and --cache take a positive number\n");
        return 2;
    }

    QTemporaryDir folder;
    if (!folder.isValid())
        return 1;
    const QString odbcIni = folder.filePath(QStringLiteral("odbc.ini"));
    qputenv("ODBCINI", odbcIni.toUtf8());
    int result = RunSqlite(folder, rows, cacheSize, odbcIni);

    PgServer server;
    if (startPg)
    {
        QString error;
        if (!server.Start(folder.filePath(QStringLiteral("pg")), error))
        {
            std::fprintf(stderr, "the PostgreSQL cluster did not start: %s\n", qPrintable(error));
            return 1;
        }
        pgOdbc = server.OdbcConnectString();
        psql = server.PsqlOptions();
    }
    if (!pgKeys.isEmpty())
        pgOdbc += u';' + pgKeys;
    if (!pgOdbc.isEmpty() && !psql.isEmpty())
        result |= RunPostgres(rows, cacheSize, pgOdbc, psql, odbcIni);
    return result;
}
