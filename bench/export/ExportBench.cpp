// Export benchmark: N rows x 10 columns (1,000,000 by default) from a
// throwaway PostgreSQL server written as delimited text by the
// execute-and-save worker, timed in rounds side by side with the plain
// fetch of the same rows through the ADO layer (every value's text through
// Field::ValueText, as bench_fetch reads them) and with psql --csv writing
// the same query to a file. Each round's ratios and their medians are
// printed, with each layer run's resident growth from the open connection
// to its peak: the memory the fetch or the export itself takes, which must
// stay flat whatever the row count. Each layer run's processor time (user
// and system) is printed too: on a busy machine its ratio shows what the
// export itself adds where the wall-clock ratio also holds the waits.
//
// The layer's runs are child processes (this program started again with
// --child MODE), so each one's peak is its own. The layer connects with
// UseDeclareFetch=1 and Fetch=1000, so psqlODBC hands the rows over through
// a cursor instead of reading the whole result at execute; --pg-keys
// replaces those keys.
//
// Usage: bench_export [--rows N] [--rounds N] [--pg-keys KEY=VALUE;...]
#include "bench/BenchTable.h"
#include "bench/fetch/PgServer.h"
#include "execution/SaveBatchWorker.h"
#include "execution/WorkerHost.h"
#include "execution/WorkerParams.h"
#include "platform/ado/Ado.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <thread>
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

// The processor time the process has used so far, user and system.
double ProcessSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The save worker's window: nothing but the lock and the texts it writes.
class CBenchHost : public CWorkerHost
{
public:
    WorkerFacts GetWorkerFacts() const override { return {}; }
    bool IsStopped() const override { return false; }
    bool IsCancelRequested() const override { return false; }
    void AskAfterBatch(const QString& /*batch*/) override {}
    bool WantsInfoMessages() const override { return false; }
    void SetCollectInfoMessages(bool) override {}
    void UpdateCollectInfoMessages() override {}
    bool LockHost() override
    {
        m_lock.lock();
        return true;
    }
    void UnlockHost() override { m_lock.unlock(); }
    COutputText& Messages() override { return m_strMessages; }
    COutputText& TextResults() override { return m_strTextResults; }
    int NextErrorBatchNumber() override { return 1; }
    void AddErrorBatch(const QString&, int) override {}
    int& SavedResultSets() override { return m_nSaved; }
    bool BatchHasMessages() const override { return false; }
    void SetBatchHasMessages() override {}
    void SetBatchFailed() override {}
    void AppendBatchError(const QString& text, long = 0) override { m_strError = text; }
    void SetExecutingRecordset(const ADODB::RecordsetPtr&) override {}
    BOOL IsBatchOpenedAsynchronously() const override { return FALSE; }
    void WaitForCancelEnd() override {}
    void GetMemorySnapshot(QString&) const override {}
    CResultView* GetResultView() const override { return nullptr; }
    CBatchWindow* GetBatchWindow() override { return nullptr; }
    QObject* GetHostObject() override { return nullptr; }
    void OnExecuteComplete(LONG, BOOL, const QString&, const ADODB::RecordsetPtr&,
                           const ADODB::ConnectionPtr&) override
    {
    }

    std::recursive_mutex m_lock;
    COutputText m_strMessages;
    COutputText m_strTextResults;
    QString m_strError;
    int m_nSaved = 0;
};

// One layer run: prints "<seconds> <growth KB> <file bytes> <processor seconds>".
int RunChild(const QString& mode, const QString& connect, const QString& output)
{
    ADODB::ThreadScope scope;
    try
    {
        const auto connection = std::make_shared<ADODB::Connection>();
        connection->Open(connect);
        const long base = StatusKb("VmRSS:");
        const double processStart = ProcessSeconds();
        QElapsedTimer timer;
        timer.start();
        qint64 bytes = 0;
        if (mode == u"fetch")
        {
            ADODB::RecordsetPtr recordset = connection->Execute(bench::kQuery);
            const ADODB::FieldsPtr fields = recordset->Fields();
            std::vector<ADODB::FieldPtr> columns;
            for (long i = 0; i < fields->Count(); ++i)
                columns.push_back(fields->Item(i));
            QString text;
            while (!recordset->EndOfFile())
            {
                for (const ADODB::FieldPtr& field : columns)
                {
                    field->ValueText(text);
                    bytes += text.size();
                }
                recordset->MoveNext();
            }
            recordset->Close();
        }
        else
        {
            CBenchHost host;
            SaveWorkerParams params;
            params.m_nFormat = ExportFormatDelimitedText;
            params.m_strPath = output;
            params.m_pFrame = &host;
            params.m_pConnectionStream = connection;
            params.m_strBatch = bench::kQuery;
            std::thread worker([&params] { ExecuteBatchAndSaveThreadProc(&params, CWndHandle()); });
            worker.join();
            if (!host.m_strError.isEmpty() || host.m_nSaved != 1)
            {
                std::fprintf(stderr, "export failed: %s\n", qPrintable(host.m_strError));
                return 1;
            }
            bytes = QFileInfo(output).size();
        }
        const double seconds = timer.nsecsElapsed() / 1e9;
        std::printf("%.3f %ld %lld %.3f\n", seconds, StatusKb("VmHWM:") - base,
                    static_cast<long long>(bytes), ProcessSeconds() - processStart);
        connection->Close();
        return 0;
    }
    catch (const _com_error& e)
    {
        std::fprintf(stderr, "%s\n", qPrintable(e.Description()));
        return 1;
    }
}

struct Figures
{
    double seconds = 0;
    long growthKb = 0;
    qint64 bytes = 0;
    double processSeconds = 0;
};

bool RunLayer(const QString& mode, const QString& connect, const QString& output, Figures& out)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--child"), mode, connect, output});
    if (!child.waitForFinished(-1) || child.exitCode() != 0)
    {
        std::fprintf(stderr, "%s: %s\n", qPrintable(mode), child.readAllStandardError().data());
        return false;
    }
    const QList<QByteArray> parts = child.readAllStandardOutput().trimmed().split(' ');
    out.seconds = parts.value(0).toDouble();
    out.growthKb = parts.value(1).toLong();
    out.bytes = parts.value(2).toLongLong();
    out.processSeconds = parts.value(3).toDouble();
    return true;
}

bool RunPsqlCsv(const QStringList& psql, const QString& output, Figures& out)
{
    QProcess child;
    child.setStandardOutputFile(output);
    QElapsedTimer timer;
    timer.start();
    child.start(QStringLiteral("psql"),
                psql + QStringList{QStringLiteral("--csv"), QStringLiteral("-c"), bench::kQuery});
    if (!child.waitForFinished(-1) || child.exitCode() != 0)
        return false;
    out.seconds = timer.nsecsElapsed() / 1e9;
    out.bytes = QFileInfo(output).size();
    return true;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList args = application.arguments();
    if (args.size() == 5 && args[1] == u"--child")
        return RunChild(args[2], args[3], args[4]);

    long rows = 1000000;
    long rounds = 3;
    QString keys = QStringLiteral("UseDeclareFetch=1;Fetch=1000");
    for (int i = 1; i + 1 < args.size(); i += 2)
    {
        if (args[i] == u"--rows")
            rows = args[i + 1].toLong();
        else if (args[i] == u"--rounds")
            rounds = args[i + 1].toLong();
        else if (args[i] == u"--pg-keys")
            keys = args[i + 1];
    }
    if (rows < 1 || rounds < 1 || args.size() % 2 == 0)
    {
        std::fprintf(stderr, "Usage: bench_export [--rows N] [--rounds N] [--pg-keys KEYS]\n");
        return 2;
    }

    QTemporaryDir temporary;
    PgServer server;
    QString error;
    if (!temporary.isValid() || !server.Start(temporary.filePath(QStringLiteral("pg")), error))
    {
        std::fprintf(stderr, "PostgreSQL: %s\n", qPrintable(error));
        return 1;
    }
    const QStringList psql = server.PsqlOptions();
    if (QProcess::execute(QStringLiteral("psql"),
                          psql + QStringList{QStringLiteral("-q"), QStringLiteral("-v"),
                                             QStringLiteral("ON_ERROR_STOP=1"),
                                             QStringLiteral("-c"),
                                             bench::kVarcharTable.PgScript(rows)}) != 0)
    {
        std::fprintf(stderr, "the table could not be made\n");
        return 1;
    }
    const QString connect = server.OdbcConnectString() + QLatin1Char(';') + keys;
    const QString csv = temporary.filePath(QStringLiteral("export.csv"));
    const QString psqlCsv = temporary.filePath(QStringLiteral("psql.csv"));

    std::printf("%ld rows x 10 columns, PostgreSQL, %s\n", rows, qPrintable(keys));
    std::printf("round  fetch s  export s  psql s  export/fetch  export/psql  fetch growth KB  "
                "export growth KB  fetch cpu s  export cpu s  cpu export/fetch\n");
    std::vector<double> exportToFetch;
    std::vector<double> processExportToFetch;
    std::vector<double> fetchSeconds;
    std::vector<double> exportSeconds;
    std::vector<double> psqlSeconds;
    std::vector<double> exportToPsql;
    long maxGrowth = 0;
    for (long round = 1; round <= rounds; ++round)
    {
        Figures fetch;
        Figures exported;
        Figures client;
        if (!RunLayer(QStringLiteral("fetch"), connect, QString(), fetch) ||
            !RunLayer(QStringLiteral("export"), connect, csv, exported) ||
            !RunPsqlCsv(psql, psqlCsv, client))
            return 1;
        exportToFetch.push_back(exported.seconds / fetch.seconds);
        exportToPsql.push_back(exported.seconds / client.seconds);
        processExportToFetch.push_back(exported.processSeconds / fetch.processSeconds);
        fetchSeconds.push_back(fetch.seconds);
        exportSeconds.push_back(exported.seconds);
        psqlSeconds.push_back(client.seconds);
        maxGrowth = std::max(maxGrowth, exported.growthKb);
        std::printf("%5ld  %7.3f  %8.3f  %6.3f  %12.3f  %11.3f  %15ld  %16ld  %11.3f  %12.3f  "
                    "%16.3f\n",
                    round, fetch.seconds, exported.seconds, client.seconds, exportToFetch.back(),
                    exportToPsql.back(), fetch.growthKb, exported.growthKb, fetch.processSeconds,
                    exported.processSeconds, processExportToFetch.back());
        if (round == 1)
            std::printf("       files: export %lld bytes, psql --csv %lld bytes\n",
                        static_cast<long long>(exported.bytes),
                        static_cast<long long>(client.bytes));
    }
    std::printf("medians: fetch %.3f s, export %.3f s, psql %.3f s\n", Median(fetchSeconds),
                Median(exportSeconds), Median(psqlSeconds));
    std::printf("median export/fetch %.3f (target 1.15), export/psql %.3f, processor time "
                "export/fetch %.3f; largest export growth %ld KB (target under 65536)\n",
                Median(exportToFetch), Median(exportToPsql), Median(processExportToFetch),
                maxGrowth);
    return 0;
}
