// Fetch benchmark: 1,000,000 rows x 10 columns read through the ADO layer
// (forward-only recordset, CacheSize 1000, every Field::Value converted with
// ValueToText), timed side by side with unixODBC's isql and the database's
// own client exporting the same query as CSV, and the ratios printed.
//
// SQLite: a temporary database made with the sqlite3 client and a data
// source of its own (ODBCINI points at a temporary odbc.ini).
// PostgreSQL, when given: --pg-odbc "<ODBC connect string>" and
// --psql "<psql connection options>" naming the same database; the table is
// created there with psql.
//
// Usage: bench_fetch [--rows N] [--pg-odbc STRING --psql OPTIONS]
#include "platform/ado/Ado.h"
#include "platform/ado/ValueText.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace
{

const QString kColumns = QStringLiteral("id, a, b, c, d, e, f, g, h, i");

double RunShell(const QString& command, QString& error)
{
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
    if (!process.waitForFinished(-1) || process.exitCode() != 0)
        error = QString::fromUtf8(process.readAllStandardError()).left(400);
    return timer.elapsed() / 1000.0;
}

double RunLayer(const QString& connectionString, const QString& sql, long long& cells,
                QString& error)
{
    QElapsedTimer timer;
    timer.start();
    try
    {
        auto connection = std::make_shared<ADODB::Connection>();
        connection->Open(connectionString);
        auto recordset = std::make_shared<ADODB::Recordset>();
        recordset->PutCacheSize(1000);
        recordset->Open(sql, connection);
        const ADODB::FieldsPtr fields = recordset->Fields();
        std::vector<ADODB::FieldPtr> columns;
        for (long i = 0; i < fields->Count(); ++i)
            columns.push_back(fields->Item(i));
        long long characters = 0;
        while (!recordset->EndOfFile())
        {
            for (const ADODB::FieldPtr& field : columns)
                characters += ADODB::ValueToText(field->Value()).size();
            cells += static_cast<long long>(columns.size());
            recordset->MoveNext();
        }
        recordset->Close();
        connection->Close();
        if (characters == 0)
            error = QStringLiteral("no text was read");
    }
    catch (const _com_error& failure)
    {
        error = failure.Description();
    }
    return timer.elapsed() / 1000.0;
}

void Report(const char* database, double layer, double isql, double client, const char* clientName)
{
    std::printf("%-10s layer %7.2f s | isql %7.2f s (layer is %.2fx faster) | %s %7.2f s "
                "(layer takes %.2fx its time)\n",
                database, layer, isql, isql / layer, clientName, client, layer / client);
}

QString Quoted(const QString& text)
{
    QString quoted = text;
    quoted.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + quoted + u'\'';
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ADODB::ThreadScope scope;
    long rows = 1000000;
    QString pgOdbc;
    QString psql;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2)
    {
        if (args[i] == u"--rows")
            rows = args[i + 1].toLong();
        else if (args[i] == u"--pg-odbc")
            pgOdbc = args[i + 1];
        else if (args[i] == u"--psql")
            psql = args[i + 1];
    }
    const QString generate =
        QStringLiteral("WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < "
                       "%1) INSERT INTO bench SELECT n, n * 7, n * 0.25, 'name ' || n, "
                       "'Grüße ' || (n % 1000), n % 97, n * 1.5, 'x' || (n % 13), n - 500000, "
                       "'2024-01-01' FROM s;")
            .arg(rows);
    const QString create = QStringLiteral(
        "CREATE TABLE bench(id INTEGER, a INTEGER, b DOUBLE PRECISION, c VARCHAR(40), "
        "d VARCHAR(40), e INTEGER, f DOUBLE PRECISION, g VARCHAR(10), h INTEGER, "
        "i VARCHAR(10));");
    const QString query = QStringLiteral("SELECT %1 FROM bench").arg(kColumns);

    QTemporaryDir folder;
    const QString database = folder.filePath(QStringLiteral("bench.db"));
    QString error;
    RunShell(QStringLiteral("sqlite3 %1 %2").arg(Quoted(database), Quoted(create + generate)),
             error);
    if (!error.isEmpty())
    {
        std::fprintf(stderr, "sqlite3 failed: %s\n", qPrintable(error));
        return 1;
    }
    QFile ini(folder.filePath(QStringLiteral("odbc.ini")));
    if (!ini.open(QIODevice::WriteOnly))
        return 1;
    ini.write(
        QStringLiteral("[BenchSqlite]\nDriver=SQLite3\nDatabase=%1\n").arg(database).toUtf8());
    ini.close();
    qputenv("ODBCINI", ini.fileName().toUtf8());

    long long cells = 0;
    const double layer = RunLayer(QStringLiteral("DSN=BenchSqlite"), query, cells, error);
    const double isql =
        RunShell(QStringLiteral("echo %1 | isql -b -d, BenchSqlite").arg(Quoted(query)), error);
    const double sqlite =
        RunShell(QStringLiteral("sqlite3 -csv %1 %2").arg(Quoted(database), Quoted(query)), error);
    if (!error.isEmpty())
        std::fprintf(stderr, "SQLite run failed: %s\n", qPrintable(error));
    std::printf("%lld cells read through the layer from SQLite\n", cells);
    Report("SQLite", layer, isql, sqlite, "sqlite3 -csv");

    if (pgOdbc.isEmpty() || psql.isEmpty())
        return 0;
    RunShell(QStringLiteral("psql -q %1 -c 'DROP TABLE IF EXISTS bench' -c %2")
                 .arg(psql, Quoted(create + QString(generate).replace(
                                                QStringLiteral("WITH RECURSIVE s(n) AS (SELECT 1 "
                                                               "UNION ALL SELECT n + 1 FROM s "
                                                               "WHERE n < %1)")
                                                    .arg(rows),
                                                QStringLiteral("WITH s(n) AS (SELECT "
                                                               "generate_series(1, %1))")
                                                    .arg(rows)))),
             error);
    if (!error.isEmpty())
    {
        std::fprintf(stderr, "psql failed: %s\n", qPrintable(error));
        return 1;
    }
    QFile pgIni(ini.fileName());
    if (!pgIni.open(QIODevice::Append))
        return 1;
    QString section = QStringLiteral("\n[BenchPg]\n");
    for (const QString& pair : pgOdbc.split(u';', Qt::SkipEmptyParts))
        section += pair.trimmed()
                       .replace(QStringLiteral("{"), QString())
                       .replace(QStringLiteral("}"), QString()) +
                   u'\n';
    pgIni.write(section.toUtf8());
    pgIni.close();
    cells = 0;
    const double pgLayer = RunLayer(pgOdbc, query, cells, error);
    const double pgIsql =
        RunShell(QStringLiteral("echo %1 | isql -b -d, BenchPg").arg(Quoted(query)), error);
    const double pgClient =
        RunShell(QStringLiteral("psql --csv %1 -c %2").arg(psql, Quoted(query)), error);
    if (!error.isEmpty())
        std::fprintf(stderr, "PostgreSQL run failed: %s\n", qPrintable(error));
    std::printf("%lld cells read through the layer from PostgreSQL\n", cells);
    Report("PostgreSQL", pgLayer, pgIsql, pgClient, "psql --csv");
    return 0;
}
