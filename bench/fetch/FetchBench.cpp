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
#include "bench/BenchTable.h"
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
        recordset->Open(bench::kQuery, connection);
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
        bench::kInsert;
    RunProgram(QStringLiteral("sqlite3"), {database, bench::kCreate + generate}, QString(), error);
    if (error.isEmpty())
        bench::WriteDataSource(odbcIni, QStringLiteral("BenchSqlite"),
                               QStringLiteral("Driver=SQLite3\nDatabase=%1\n").arg(database),
                               error);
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
                   bench::kQuery, error);
    const double client =
        RunProgram(QStringLiteral("sqlite3"), {QStringLiteral("-csv"), database, bench::kQuery},
                   QString(), error);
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
                                         bench::kCreate +
                                             QStringLiteral("WITH s(n) AS (SELECT "
                                                            "generate_series(1, %1))")
                                                 .arg(rows) +
                                             bench::kInsert},
               QString(), error);
    if (error.isEmpty())
        bench::WriteDataSource(odbcIni, QStringLiteral("BenchPg"), DataSourceBody(odbcConnect),
                               error);
    if (!error.isEmpty())
    {
        std::fprintf(stderr, "PostgreSQL set-up failed: %s\n", qPrintable(error));
        return 1;
    }
    long long cells = 0;
    const LayerTimes layer = RunLayer(odbcConnect, cacheSize, cells, error);
    const double isql =
        RunProgram(QStringLiteral("isql"),
                   {QStringLiteral("-b"), QStringLiteral("-d,"), QStringLiteral("BenchPg")},
                   bench::kQuery, error);
    const double client = RunProgram(
        QStringLiteral("psql"),
        psqlOptions + QStringList{QStringLiteral("--csv"), QStringLiteral("-c"), bench::kQuery},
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
    bench::Arguments args;
    if (!bench::ParseArguments(app.arguments(), true,
                               "usage: bench_fetch [--rows N] [--cache N] [--start-pg | --pg-odbc "
                               "STRING --psql OPTIONS] [--pg-keys KEY=VALUE;...]",
                               args))
        return 2;
    const long rows = args.rows;
    const long cacheSize = args.cacheSize;
    QString pgOdbc = args.pgOdbc;
    QStringList psql = args.psql;

    QTemporaryDir folder;
    if (!folder.isValid())
        return 1;
    const QString odbcIni = folder.filePath(QStringLiteral("odbc.ini"));
    qputenv("ODBCINI", odbcIni.toUtf8());
    int result = RunSqlite(folder, rows, cacheSize, odbcIni);

    PgServer server;
    if (args.startPg)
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
    if (!args.pgKeys.isEmpty())
        pgOdbc += u';' + args.pgKeys;
    if (!pgOdbc.isEmpty() && !psql.isEmpty())
        result |= RunPostgres(rows, cacheSize, pgOdbc, psql, odbcIni);
    return result;
}
