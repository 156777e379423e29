// bench_unattended: memory and time of unattended command-line runs of the
// program beside psql -f of the same file, on a throwaway PostgreSQL
// cluster (bench/fetch/PgServer.h), in one run:
//
//   -e of scripts of one-line INSERTs (20,000, 100,000 and 1,000,000
//      statements by default), each run on an emptied table that must hold
//      every row afterwards;
//   -i of one-line scripts of 50 and 200 MB (one SELECT of the length of a
//      literal that fills the line), saved to a CSV file;
//   with t in --only, -i of one-line INSERTs of as many tuples as fill 50
//      and 200 MB (the --mb sizes), the table holding every row afterwards;
//   with s in --only, the -e scripts on a SQLite file as well, beside the
//      sqlite3 shell reading the same file (sqlite3 -bail db ".read file");
//      both without a sync at each commit (the driver's SyncPragma=OFF,
//      the shell's PRAGMA synchronous=OFF), which would otherwise make the
//      run the disk's.
//
// Each program is started with no display (DISPLAY unset, so the program
// runs offscreen and unattended) and its resident set sampled every 20 ms
// from /proc: "first" is the sample half a second in (the program loaded,
// its script hardly read), "last" the last sample before it ended, "peak" the
// kernel's high-water mark (wait4's ru_maxrss). Wall time and the client's
// own processor time (user + system) are printed beside, and the machine's
// load average (one minute) as the run ended; each script's size in MB
// heads its runs.
//
//   build/bench/bench_unattended [--program PATH] [--before PATH]
//                                [--statements N,N,...] [--mb N,N,...]
//                                [--only e|i|s[,...]]
//
// --program runs another build of the program; the default is the one built
// with this bench. --before runs a second build beside it on each script,
// in the same minutes ("before" rows), to set a program before a change
// beside it after.
#include "bench/fetch/PgServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

namespace
{
struct RunFigures
{
    bool ok = false;
    int status = -1;
    double wallSeconds = 0;
    double cpuSeconds = 0;
    long firstKb = 0;
    long lastKb = 0;
    long peakKb = 0;
};

long ResidentKb(pid_t pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Runs the program with its arguments and environment, sampling its
// resident set until it ends.
RunFigures Measure(const QString& program, const QStringList& arguments,
                   const QProcessEnvironment& environment, const QString& workFolder)
{
    RunFigures figures;
    QElapsedTimer wall;
    wall.start();
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        if (::chdir(QFile::encodeName(workFolder).constData()) != 0)
            ::_exit(126);
        std::vector<QByteArray> storage;
        storage.push_back(QFile::encodeName(program));
        for (const QString& argument : arguments)
            storage.push_back(argument.toLocal8Bit());
        std::vector<char*> argv;
        for (QByteArray& item : storage)
            argv.push_back(item.data());
        argv.push_back(nullptr);
        std::vector<QByteArray> envStorage;
        for (const QString& item : environment.toStringList())
            envStorage.push_back(item.toLocal8Bit());
        std::vector<char*> envp;
        for (QByteArray& item : envStorage)
            envp.push_back(item.data());
        envp.push_back(nullptr);
        const int devNull = ::open("/dev/null", O_WRONLY);
        ::dup2(devNull, 1);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    if (pid < 0)
        return figures;
    int status = 0;
    rusage usage{};
    for (;;)
    {
        const pid_t done = ::wait4(pid, &status, WNOHANG, &usage);
        if (done == pid)
            break;
        const long kb = ResidentKb(pid);
        if (kb > 0)
        {
            // Half a second in, the program is loaded and has not read
            // much of its script yet.
            if (figures.firstKb == 0 && wall.elapsed() >= 500)
                figures.firstKb = kb;
            figures.lastKb = kb;
        }
        ::usleep(20000);
    }
    figures.wallSeconds = wall.elapsed() / 1000.0;
    figures.cpuSeconds = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 +
                         usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
    figures.peakKb = usage.ru_maxrss;
    figures.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    figures.ok = true;
    return figures;
}

// The one-minute load average of the machine.
double LoadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    return file.readAll().split(' ').value(0).toDouble();
}

void Print(const char* who, const QString& what, const RunFigures& f)
{
    std::printf("%-8s %-30s %6.1f %6.1f  %7.1f %8.1f %7.1f  %5.1f   exit %d\n", who,
                qPrintable(what), f.wallSeconds, f.cpuSeconds, f.firstKb / 1024.0,
                f.peakKb / 1024.0, f.lastKb / 1024.0, LoadAverage(), f.status);
    std::fflush(stdout);
}

void PrintFileSize(const QString& file)
{
    std::printf("  %s: %.1f MB\n", qPrintable(QFileInfo(file).fileName()),
                QFileInfo(file).size() / 1e6);
    std::fflush(stdout);
}

QList<int> Numbers(const QString& list)
{
    QList<int> numbers;
    for (const QString& item : list.split(u',', Qt::SkipEmptyParts))
        numbers << item.toInt();
    return numbers;
}

bool WriteFile(const QString& path, const std::function<void(QFile&)>& write)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    write(file);
    return file.error() == QFile::NoError;
}

QString PsqlValue(const PgServer& server, const QString& query)
{
    QProcess psql;
    psql.start(QStringLiteral("psql"),
               server.PsqlOptions() +
                   QStringList{QStringLiteral("-X"), QStringLiteral("-tAc"), query});
    psql.waitForFinished(-1);
    return QString::fromUtf8(psql.readAllStandardOutput()).trimmed();
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    auto option = [&](const char* name, const QString& fallback)
    {
        const qsizetype at = args.indexOf(QLatin1String(name));
        return at >= 0 && at + 1 < args.size() ? args.at(at + 1) : fallback;
    };
    const QString program = option("--program", QStringLiteral(OV_BENCH_PROGRAM));
    const QList<int> statementCounts =
        Numbers(option("--statements", QStringLiteral("20000,100000,1000000")));
    const QList<int> megabytes = Numbers(option("--mb", QStringLiteral("50,200")));
    const QString before = option("--before", QString());
    const QStringList only = option("--only", QStringLiteral("e,i")).split(u',');
    // The programs measured on each script: the one before a change first.
    QList<std::pair<const char*, QString>> programs;
    if (!before.isEmpty())
        programs.append({"before", before});
    programs.append({"program", program});
    const QString psqlPath = QStandardPaths::findExecutable(QStringLiteral("psql"));

    QTemporaryDir temp;
    PgServer server;
    QString error;
    if (!temp.isValid() || !server.Start(temp.path() + QStringLiteral("/pg"), error))
    {
        std::fprintf(stderr, "cannot start the server: %s\n", qPrintable(error));
        return 1;
    }
    const QString work = temp.path() + QStringLiteral("/work");
    QDir().mkpath(work);
    for (const char* sub : {"config", "data", "runtime"})
        QDir().mkpath(temp.path() + QLatin1Char('/') + QLatin1String(sub));
    QFile::setPermissions(temp.path() + QStringLiteral("/runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), temp.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), temp.path() + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), temp.path() + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), temp.path() + QStringLiteral("/runtime"));
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    const QString connection = QStringLiteral("Provider=MSDASQL;Extended Properties=\"%1\"")
                                   .arg(server.OdbcConnectString());
    const QStringList psqlArguments =
        server.PsqlOptions() + QStringList{QStringLiteral("-X"), QStringLiteral("-q"),
                                           QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
                                           QStringLiteral("-o"), QStringLiteral("/dev/null"),
                                           QStringLiteral("-f")};
    PsqlValue(server, QStringLiteral("CREATE TABLE s (i int, t text)"));

    std::printf("program: %s\n", qPrintable(program));
    if (!before.isEmpty())
        std::printf("before:  %s\n", qPrintable(before));
    std::printf("%-8s %-30s %6s %6s  %7s %8s %7s  %5s   (MB of resident memory)\n", "who", "run",
                "wall s", "cpu s", "first", "peak", "last", "load");
    bool bAllOk = true;
    auto writeInserts = [](const QString& file, int count)
    {
        WriteFile(file,
                  [count](QFile& out)
                  {
                      QByteArray block;
                      for (int i = 0; i < count; ++i)
                      {
                          block += "insert into s values (" + QByteArray::number(i) + ", 'row " +
                                   QByteArray::number(i) + "');\n";
                          if (block.size() > (1 << 20))
                          {
                              out.write(block);
                              block.clear();
                          }
                      }
                      out.write(block);
                  });
        PrintFileSize(file);
    };
    auto checkRows = [&bAllOk](const QString& rows, int count)
    {
        if (rows == QString::number(count))
            return;
        std::printf("  the table holds %s rows, not %d\n", qPrintable(rows), count);
        bAllOk = false;
    };
    if (only.contains(QLatin1String("e")))
        for (const int count : statementCounts)
        {
            const QString file = work + QStringLiteral("/st%1.sql").arg(count);
            writeInserts(file, count);
            const QString what = QStringLiteral("-e, %1 statements").arg(count);
            for (const auto& [who, path] : programs)
            {
                PsqlValue(server, QStringLiteral("TRUNCATE s"));
                Print(who, what,
                      Measure(path, {QStringLiteral("-c"), connection, QStringLiteral("-e"), file},
                              environment, work));
                checkRows(PsqlValue(server, QStringLiteral("SELECT count(*) FROM s")), count);
            }
            PsqlValue(server, QStringLiteral("TRUNCATE s"));
            Print("psql -f", what,
                  Measure(psqlPath, psqlArguments + QStringList{file}, environment, work));
            checkRows(PsqlValue(server, QStringLiteral("SELECT count(*) FROM s")), count);
            QFile::remove(file);
        }
    // The same scripts on SQLite, beside the sqlite3 shell reading the file.
    const QString sqlite3Path = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    auto sqliteValue = [&](const QString& database, const QString& sql)
    {
        QProcess shell;
        shell.start(sqlite3Path, {database, sql});
        shell.waitForFinished(-1);
        return QString::fromUtf8(shell.readAllStandardOutput()).trimmed();
    };
    if (only.contains(QLatin1String("s")) && !sqlite3Path.isEmpty())
        for (const int count : statementCounts)
        {
            const QString file = work + QStringLiteral("/st%1.sql").arg(count);
            writeInserts(file, count);
            const QString what = QStringLiteral("-e, %1 statements, SQLite").arg(count);
            const QString database = work + QStringLiteral("/s.db");
            auto emptyDatabase = [&]
            {
                QFile::remove(database);
                sqliteValue(database, QStringLiteral("CREATE TABLE s (i int, t text)"));
            };
            const QString sqliteConnection =
                QStringLiteral("Provider=MSDASQL;Extended Properties=\"Driver=SQLite3;Database=%1;"
                               "SyncPragma=OFF\"")
                    .arg(database);
            for (const auto& [who, path] : programs)
            {
                emptyDatabase();
                Print(who, what,
                      Measure(path,
                              {QStringLiteral("-c"), sqliteConnection, QStringLiteral("-e"), file},
                              environment, work));
                checkRows(sqliteValue(database, QStringLiteral("SELECT count(*) FROM s")), count);
            }
            emptyDatabase();
            Print("sqlite3", what,
                  Measure(sqlite3Path,
                          {QStringLiteral("-bail"), QStringLiteral("-cmd"),
                           QStringLiteral("PRAGMA synchronous=OFF"), database,
                           QStringLiteral(".read %1").arg(file)},
                          environment, work));
            checkRows(sqliteValue(database, QStringLiteral("SELECT count(*) FROM s")), count);
            QFile::remove(file);
        }
    if (only.contains(QLatin1String("i")))
        for (const int mb : megabytes)
        {
            const QString file = work + QStringLiteral("/line%1.sql").arg(mb);
            const qint64 nLiteral = qint64(mb) * 1000000 - 40;
            WriteFile(file,
                      [nLiteral](QFile& out)
                      {
                          out.write("select length('");
                          const QByteArray chunk(1 << 20, 'x');
                          for (qint64 left = nLiteral; left > 0; left -= chunk.size())
                              out.write(chunk.constData(), std::min<qint64>(left, chunk.size()));
                          out.write("') as n;");
                      });
            PrintFileSize(file);
            const QString what = QStringLiteral("-i, one line of %1 MB").arg(mb);
            const QString output = work + QStringLiteral("/out.csv");
            for (const auto& [who, path] : programs)
            {
                Print(who, what,
                      Measure(path,
                              {QStringLiteral("-c"), connection, QStringLiteral("-i"), file,
                               QStringLiteral("-o"), output},
                              environment, work));
                QFile csv(output);
                const QByteArray saved =
                    csv.open(QIODevice::ReadOnly) ? csv.readAll() : QByteArray();
                if (!saved.contains(QByteArray::number(nLiteral)))
                {
                    std::printf("  the output holds no length %lld\n", nLiteral);
                    bAllOk = false;
                }
                QFile::remove(output);
            }
            Print("psql -f", what,
                  Measure(psqlPath, psqlArguments + QStringList{file}, environment, work));
            QFile::remove(file);
        }
    if (only.contains(QLatin1String("t")))
        for (const int mb : megabytes)
        {
            // One INSERT of as many tuples as fill the line, each about 62
            // bytes: a dump's multi-row INSERT.
            const QString file = work + QStringLiteral("/tuples%1.sql").arg(mb);
            const QByteArray pad(48, 'x');
            int count = 0;
            WriteFile(file,
                      [&](QFile& out)
                      {
                          const qint64 bytes = qint64(mb) * 1000000;
                          QByteArray block("insert into s values ");
                          qint64 written = 0;
                          while (written + block.size() < bytes - 64)
                          {
                              ++count;
                              block += (count > 1 ? ",(" : "(") + QByteArray::number(count) + ",'" +
                                       pad + "')";
                              if (block.size() >= (1 << 20))
                              {
                                  written += block.size();
                                  out.write(block);
                                  block.clear();
                              }
                          }
                          block += ";";
                          out.write(block);
                      });
            PrintFileSize(file);
            const QString what = QStringLiteral("-i, one INSERT line, %1 MB").arg(mb);
            for (const auto& [who, path] : programs)
            {
                PsqlValue(server, QStringLiteral("TRUNCATE s"));
                Print(who, what,
                      Measure(path,
                              {QStringLiteral("-c"), connection, QStringLiteral("-i"), file,
                               QStringLiteral("-o"), work + QStringLiteral("/out.csv")},
                              environment, work));
                checkRows(PsqlValue(server, QStringLiteral("SELECT count(*) FROM s")), count);
            }
            PsqlValue(server, QStringLiteral("TRUNCATE s"));
            Print("psql -f", what,
                  Measure(psqlPath, psqlArguments + QStringList{file}, environment, work));
            checkRows(PsqlValue(server, QStringLiteral("SELECT count(*) FROM s")), count);
            QFile::remove(file);
        }
    return bAllOk ? 0 : 1;
}
