// What the fetch and grid benchmarks share: the benchmark tables and their
// queries, a data source written into a temporary odbc.ini, and the command
// line both take. Main thread only.
#pragma once

#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <vector>

namespace bench
{

inline const QString kQuery = QStringLiteral("SELECT id, a, b, c, d, e, f, g, h, i FROM bench");
inline const QString kCreate = QStringLiteral(
    "CREATE TABLE bench(id INTEGER, a INTEGER, b DOUBLE PRECISION, c VARCHAR(40), "
    "d VARCHAR(40), e INTEGER, f DOUBLE PRECISION, g VARCHAR(10), h INTEGER, i VARCHAR(10));");
// The rows, after a WITH clause that makes s(n) count from 1 to the row count.
inline const QString kInsert = QStringLiteral(
    " INSERT INTO bench SELECT n, n * 7, n * 0.25, 'name ' || n, 'Grüße ' || (n % 1000), "
    "n % 97, n * 1.5, 'x' || (n % 13), n - 500000, '2024-01-01' FROM s;");

// A benchmark table: its query, its CREATE statement (the same declared
// types on both databases) and the statements that fill it on each
// database, each after a WITH clause that makes s(n) count from 1 to the row
// count.
struct Table
{
    const char* name;
    QString query;
    QString create;
    QString sqliteRows;
    QString pgRows;

    QString SqliteScript(long rows) const
    {
        return create +
               QStringLiteral("WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s "
                              "WHERE n < %1)")
                   .arg(rows) +
               sqliteRows;
    }
    QString PgScript(long rows) const
    {
        return create + QStringLiteral("WITH s(n) AS (SELECT generate_series(1, %1))").arg(rows) +
               pgRows;
    }
};

// Ten columns of integers, doubles and short (some non-ASCII) text.
inline const Table kVarcharTable{"varchar", kQuery, kCreate, kInsert, kInsert};

// Ten columns of the types real tables hold, with NULLs: text, integer,
// numeric(38,10), timestamp, boolean and bytea.
inline const Table kRealisticTable{
    "realistic",
    QStringLiteral("SELECT id, name, qty, amount, created, active, payload, note, price, updated "
                   "FROM bench_real"),
    QStringLiteral("CREATE TABLE bench_real(id INTEGER, name TEXT, qty INTEGER, amount "
                   "NUMERIC(38,10), created TIMESTAMP, active BOOLEAN, payload BYTEA, note TEXT, "
                   "price NUMERIC(38,10), updated TIMESTAMP);"),
    QStringLiteral(
        " INSERT INTO bench_real SELECT n, 'customer ' || n, n % 1000, n * 1234.5678901234, "
        "datetime('2024-01-01', '+' || n || ' seconds'), "
        "CASE WHEN n % 13 = 0 THEN NULL ELSE n % 2 = 0 END, "
        "CASE WHEN n % 11 = 0 THEN NULL ELSE randomblob(16) END, "
        "CASE WHEN n % 5 = 0 THEN NULL ELSE 'Grüße ' || (n % 1000) END, (n % 10000) / 7.0, "
        "CASE WHEN n % 7 = 0 THEN NULL ELSE strftime('%Y-%m-%d %H:%M:%f', "
        "'2024-06-01 12:00:00.250', '+' || n || ' minutes') END FROM s;"),
    QStringLiteral(
        " INSERT INTO bench_real SELECT n, 'customer ' || n, n % 1000, n * 1234.5678901234, "
        "timestamp '2024-01-01' + n * interval '1 second', "
        "CASE WHEN n % 13 = 0 THEN NULL ELSE n % 2 = 0 END, "
        "CASE WHEN n % 11 = 0 THEN NULL ELSE decode(md5(n::text), 'hex') END, "
        "CASE WHEN n % 5 = 0 THEN NULL ELSE 'Grüße ' || (n % 1000) END, (n % 10000) / 7.0, "
        "CASE WHEN n % 7 = 0 THEN NULL ELSE timestamp '2024-06-01 12:00:00.25' + "
        "n * interval '1 minute' END FROM s;")};

// The tables --table names: "varchar", "realistic" or "both".
inline std::vector<const Table*> SelectedTables(const QString& name)
{
    if (name == u"varchar")
        return {&kVarcharTable};
    if (name == u"realistic")
        return {&kRealisticTable};
    return {&kVarcharTable, &kRealisticTable};
}

// Appends the section [name] with body to the odbc.ini at path.
inline bool WriteDataSource(const QString& path, const QString& name, const QString& body,
                            QString& error)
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

// The command line: [--rows N] [--rounds N] [--table varchar|realistic|both]
// [--cache N] [--start-pg | --pg-odbc STRING --psql OPTIONS] [--pg-keys
// KEY=VALUE;...]; --cache and --rounds only where bAllowCache.
struct Arguments
{
    long rows = 1000000;
    long cacheSize = 1000;
    long rounds = 5;
    QString table = QStringLiteral("both");
    bool startPg = false;
    QString pgOdbc;
    QString pgKeys;
    QStringList psql;
};

// False after printing the usage text (or the range error) to stderr.
inline bool ParseArguments(const QStringList& args, bool bAllowCache, const char* usage,
                           Arguments& out)
{
    for (int i = 1; i < args.size(); ++i)
    {
        const bool hasValue = i + 1 < args.size();
        if (args[i] == u"--start-pg")
            out.startPg = true;
        else if (args[i] == u"--rows" && hasValue)
            out.rows = args[++i].toLong();
        else if (bAllowCache && args[i] == u"--cache" && hasValue)
            out.cacheSize = args[++i].toLong();
        else if (bAllowCache && args[i] == u"--rounds" && hasValue)
            out.rounds = args[++i].toLong();
        else if (args[i] == u"--table" && hasValue &&
                 (args[i + 1] == u"varchar" || args[i + 1] == u"realistic" ||
                  args[i + 1] == u"both"))
            out.table = args[++i];
        else if (args[i] == u"--pg-odbc" && hasValue)
            out.pgOdbc = args[++i];
        else if (args[i] == u"--pg-keys" && hasValue)
            out.pgKeys = args[++i];
        else if (args[i] == u"--psql" && hasValue)
            out.psql = QProcess::splitCommand(args[++i]);
        else
        {
            std::fprintf(stderr, "%s\n", usage);
            return false;
        }
    }
    if (out.rows < 1 || out.cacheSize < 1 || out.rounds < 1)
    {
        std::fprintf(stderr, bAllowCache ? "--rows, --rounds and --cache take a positive number\n"
                                         : "--rows takes a positive number\n");
        return false;
    }
    return true;
}

} // namespace bench
