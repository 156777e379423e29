// What the fetch and grid benchmarks share: the benchmark table and its
// query, a data source written into a temporary odbc.ini, and the command
// line both take. Main thread only.
#pragma once

#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstdio>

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

// The command line: [--rows N] [--cache N] [--start-pg | --pg-odbc STRING
// --psql OPTIONS] [--pg-keys KEY=VALUE;...]; --cache only where bAllowCache.
struct Arguments
{
    long rows = 1000000;
    long cacheSize = 1000;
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
    if (out.rows < 1 || out.cacheSize < 1)
    {
        std::fprintf(stderr, bAllowCache ? "--rows and --cache take a positive number\n"
                                         : "--rows takes a positive number\n");
        return false;
    }
    return true;
}

} // namespace bench
