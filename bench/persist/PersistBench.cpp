// Persist benchmark: a result of N rows x 10 columns (1,000,000 by default)
// written by Recordset::Save as XML and as ADTG and by the HTML export,
// side by side with the plain fetch of the same rows (every value's text
// through Field::ValueText, as a grid or an export reads it). Each writer
// runs in a child process of its own (this program started again with
// --child MODE) and reports its time, the file size and its resident growth
// from the executed query to its peak: the memory the writer adds, which
// must not grow with the row count.
//
// The rows come from SQLite through the SQLite3 driver with StepAPI=1, so
// the driver hands them over one at a time instead of reading the whole
// result at execute, and from a recursive query, so no table is needed.
//
// Usage: bench_persist [--rows N] [--rounds N]
#include "platform/ado/Ado.h"
#include "results/HtmlTableWriter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{

long StatusKb(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toLong();
    return 0;
}

QString Query(long rows)
{
    return QStringLiteral(
               "WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < %1) "
               "SELECT n AS id, n * 7 AS a, n * 0.25 AS b, 'name ' || n AS c, "
               "'Grüße ' || (n % 1000) AS d, n % 97 AS e, n * 1.5 AS f, 'x' || (n % 13) AS g, "
               "n - 500000 AS h, CASE WHEN n % 5 = 0 THEN NULL ELSE '2024-01-01' END AS i "
               "FROM s")
        .arg(rows);
}

// One writer over one result: "<seconds> <growth KB> <file bytes>".
int RunChild(const QString& mode, long rows, const QString& database, const QString& output)
{
    ADODB::ThreadScope scope;
    try
    {
        const auto connection = std::make_shared<ADODB::Connection>();
        connection->Open(QStringLiteral("Driver=SQLite3;Database=%1;StepAPI=1").arg(database));
        const ADODB::RecordsetPtr recordset = connection->Execute(Query(rows));
        const long startKb = StatusKb("VmRSS:");
        QElapsedTimer timer;
        timer.start();
        if (mode == QLatin1String("fetch"))
        {
            const ADODB::FieldsPtr fields = recordset->Fields();
            std::vector<ADODB::FieldPtr> items;
            for (long i = 0; i < fields->Count(); ++i)
                items.push_back(fields->Item(i));
            QString text;
            qint64 characters = 0;
            while (!recordset->EndOfFile())
            {
                for (const ADODB::FieldPtr& field : items)
                {
                    field->ValueText(text);
                    characters += text.size();
                }
                recordset->MoveNext();
            }
            QFile(output).open(QIODevice::WriteOnly);
            if (characters == 0)
                return 1;
        }
        else if (mode == QLatin1String("xml"))
            recordset->Save(output, ADODB::adPersistXML);
        else if (mode == QLatin1String("adtg"))
            recordset->Save(output, ADODB::adPersistADTG);
        else
        {
            long fields = 0;
            ExportRecordsetToHtml(
                *recordset, output, [] { return false; }, fields);
        }
        const double seconds = timer.nsecsElapsed() / 1e9;
        const long peakKb = StatusKb("VmHWM:");
        std::printf("%.3f %ld %lld\n", seconds, std::max(0L, peakKb - startKb),
                    static_cast<long long>(QFileInfo(output).size()));
        return 0;
    }
    catch (const _com_error& error)
    {
        std::fprintf(stderr, "%s\n", qPrintable(error.Description()));
    }
    catch (const std::exception& error)
    {
        std::fprintf(stderr, "%s\n", error.what());
    }
    return 1;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    long rows = 1000000;
    long rounds = 3;
    for (int i = 1; i + 1 < args.size(); ++i)
    {
        if (args[i] == QLatin1String("--rows"))
            rows = args[i + 1].toLong();
        else if (args[i] == QLatin1String("--rounds"))
            rounds = args[i + 1].toLong();
    }
    if (args.size() == 6 && args[1] == QLatin1String("--child"))
        return RunChild(args[2], args[3].toLong(), args[4], args[5]);

    QTemporaryDir folder;
    const QString database = folder.filePath(QStringLiteral("bench.db"));
    QFile(database).open(QIODevice::WriteOnly); // an empty file is an empty database
    const QStringList modes{"fetch", "xml", "adtg", "html"};
    std::vector<std::vector<double>> seconds(modes.size());
    std::vector<long> growth(modes.size(), 0);
    std::vector<long long> bytes(modes.size(), 0);
    for (long round = 0; round < rounds; ++round)
    {
        for (int m = 0; m < modes.size(); ++m)
        {
            QProcess child;
            const QString output = folder.filePath(QStringLiteral("out.") + modes[m]);
            child.start(app.applicationFilePath(), {QStringLiteral("--child"), modes[m],
                                                    QString::number(rows), database, output});
            if (!child.waitForFinished(-1) || child.exitCode() != 0)
            {
                std::fprintf(stderr, "%s failed: %s\n", qPrintable(modes[m]),
                             child.readAllStandardError().constData());
                return 1;
            }
            const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
            if (figures.size() != 3)
                return 1;
            seconds[m].push_back(figures[0].toDouble());
            growth[m] = std::max(growth[m], figures[1].toLong());
            bytes[m] = figures[2].toLongLong();
            QFile::remove(output);
        }
    }
    std::printf("%ld rows x 10 columns, %ld rounds (medians)\n", rows, rounds);
    std::printf("%-6s %10s %10s %14s %16s\n", "writer", "seconds", "x fetch", "file bytes",
                "peak growth KB");
    const double fetch = Median(seconds[0]);
    for (int m = 0; m < modes.size(); ++m)
        std::printf("%-6s %10.3f %10.2f %14lld %16ld\n", qPrintable(modes[m]), Median(seconds[m]),
                    fetch > 0 ? Median(seconds[m]) / fetch : 0.0, bytes[m], growth[m]);
    return 0;
}
