// Server notices: a PostgreSQL DO block raising N notices (1 and 1,000 and
// 100,000 by default) run in a shown query window, from Execute until the
// run has ended, while the 5 ms probe timer on the window's thread measures
// how late its event loop answers (p99, max, stops over 0.5 s) and the
// resident memory is read before, at the peak (reset before each run) and
// after. Printed beside each: how many characters the messages hold, and
// the peer in the same run, psql -c on the same block (its wall time and
// how many notices it printed).
//
// A throwaway PostgreSQL cluster (bench/fetch/PgServer.h) answers.
//
// Usage: bench_notices [--notices 1,1000,100000]
#include "bench/QueryWindowBench.h"
#include "bench/fetch/PgServer.h"
#include "editor/QryView.h"
#include "platform/ui/Document.h"
#include "tests/support/ChildFrameStateAccess.h"

#include <QFile>
#include <QProcess>

#include <cstdio>
#include <fstream>

namespace
{

double StatusMb(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').front().toDouble() / 1024.0;
    return 0;
}

QString Block(long notices)
{
    return QStringLiteral("DO $$ BEGIN FOR i IN 1..%1 LOOP RAISE NOTICE 'notice number %', i; "
                          "END LOOP; END $$")
        .arg(notices);
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir folder;
    if (!folder.isValid())
        return 1;
    bench::UseSettingsFolder(folder.filePath(QStringLiteral("home")));
    CApplication qapp(argc, argv);
    std::vector<long> counts{1, 1000, 100000};
    const QStringList args = qapp.arguments();
    for (int i = 1; i < args.size(); ++i)
    {
        if (args[i] == u"--notices" && i + 1 < args.size())
        {
            counts.clear();
            for (const QString& n : args[++i].split(QLatin1Char(',')))
                counts.push_back(n.toLong());
        }
        else
        {
            std::fprintf(stderr, "usage: bench_notices [--notices 1,1000,100000]\n");
            return 2;
        }
    }
    PgServer server;
    QString error;
    if (!server.Start(folder.filePath(QStringLiteral("pg")), error))
    {
        std::fprintf(stderr, "bench_notices: %s\n", qPrintable(error));
        return 1;
    }
    bench::QueryWindowHost host;
    CChildFrame* window = host.OpenConnectedWindow(server.OdbcConnectString());
    if (!window)
    {
        std::fprintf(stderr, "bench_notices: the window did not connect\n");
        return 1;
    }
    std::printf("| who | notices | wall s | p99 / max ms (own p99 / max) | stops > 0.5 s | "
                "messages characters (psql: notices printed) | memory before / peak / after MB "
                "|\n|---|---|---|---|---|---|---|\n");
    for (const long n : counts)
    {
        {
            CWindowLock lock(*window);
            WindowStateOf(*window).m_strMessages.clear();
        }
        WindowStateOf(*window).m_pQryView->setPlainText(Block(n));
        WindowStateOf(*window).m_pQryView->document()->setModified(false);
        window->GetActiveDocument()->SetModifiedFlag(FALSE);
        bench::RunLoopUntil([] { return false; }, 300);
        const double beforeMb = StatusMb("VmRSS:");
        std::ofstream("/proc/self/clear_refs") << "5";
        bench::LoopProbe probe;
        QElapsedTimer clock;
        probe.Start();
        clock.start();
        window->OnExecuteQuery();
        bench::RunLoopUntil([&] { return !WindowStateOf(*window).m_bRunning; }, 1800 * 1000);
        const double seconds = bench::Milliseconds(clock) / 1e3;
        bench::RunLoopUntil([] { return false; }, 300);
        probe.Stop();
        const double peakMb = StatusMb("VmHWM:");
        qsizetype characters = 0;
        {
            CWindowLock lock(*window);
            characters = WindowStateOf(*window).m_strMessages.size();
        }
        // Stops over 0.5 s: the probe's max says whether there was one.
        std::printf("| program | %ld | %.2f | %.1f / %.1f (%.1f / %.1f) | %s | %lld | %.0f / %.0f / %.0f |\n",
                    n, seconds, probe.P99(), probe.Max(), probe.OwnP99(), probe.OwnMax(),
                    probe.Max() > 500 ? ">= 1" : "0", static_cast<long long>(characters),
                    beforeMb, peakMb, StatusMb("VmRSS:"));
        QProcess psql;
        QElapsedTimer psqlClock;
        psqlClock.start();
        psql.start(QStringLiteral("psql"), server.PsqlOptions() + QStringList{QStringLiteral("-q"),
                                                                             QStringLiteral("-c"),
                                                                             Block(n)});
        psql.waitForFinished(-1);
        const double psqlSeconds = bench::Milliseconds(psqlClock) / 1e3;
        const long printed = long(psql.readAllStandardError().count("NOTICE:"));
        std::printf("| psql | %ld | %.2f | | | %ld | |\n", n, psqlSeconds, printed);
        std::fflush(stdout);
    }
    window->DestroyWindow();
    server.Stop();
    return 0;
}
