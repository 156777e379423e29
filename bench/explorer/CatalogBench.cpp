// The catalog reads behind the object explorer's folders and its Find, on
// SQLite, PostgreSQL and MariaDB: the COLUMNS rowset of one schema (every
// column of every table) and the PROCEDURE_PARAMETERS then
// PROCEDURE_COLUMNS rowsets of the same schema, as the explorer asks for
// them, each read to the end with the four name fields' texts taken, as
// the explorer's bulk names read them.
//
// In the same run, for each database:
// - floor: the same catalog functions called through the driver manager
//   directly (SQLColumnsW, then one SQLProcedureColumnsW), fetched with
//   bound columns in row arrays of 256 rows, to the end;
// - per cell: the same calls with every cell read on its own with
//   SQLGetData, as text (how the schema rowsets used to read);
// - peer: the database's own client reading the same names from its
//   catalog into nothing (sqlite3, psql, mariadb).
// The sides run in interleaved rounds (their order turning), after one
// round that is not counted; printed are the medians of wall-clock time
// and of this process's CPU time (the client's own for the peer).
//
// Usage: bench_catalog [--tables N] [--functions N] [--rounds N]
//        [--only sqlite|postgresql|mariadb]
#include "bench/fetch/PgServer.h"
#include "platform/ado/Ado.h"

// The ODBC headers' ULONG is not the COM types' one; theirs is renamed.
#define ULONG OdbcHeaderULong
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>
#undef ULONG

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace
{

double ProcessCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

// CPU time of the finished child processes so far.
double ChildrenCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return (double(usage.ru_utime.tv_sec) + double(usage.ru_stime.tv_sec)) * 1000.0 +
           (double(usage.ru_utime.tv_usec) + double(usage.ru_stime.tv_usec)) / 1000.0;
}

struct Sample
{
    double ms = 0;
    double cpuMs = 0;
    long rows = 0;
};

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A database to read: how to reach it and what its names are.
struct Target
{
    QString label;
    QString odbc;               // the ODBC connection string
    QString schema;             // the schema restriction, empty for none
    QString catalog;            // the catalog restriction, empty for none
    bool procedures = false;    // the database has procedures to read
    std::function<bool()> peer; // the client's read, false on failure
};

// The layer, as the explorer reads: OpenSchema with the schema (or catalog)
// restriction, four name fields' texts a row.
long ReadThroughLayer(const ADODB::ConnectionPtr& connection, const Target& target, bool procedures)
{
    std::vector<_variant_t> restrictions(3);
    if (!target.catalog.isEmpty())
        restrictions[0] = _variant_t(target.catalog);
    if (!target.schema.isEmpty())
        restrictions[1] = _variant_t(target.schema);
    long rows = 0;
    const auto readAll = [&rows](const ADODB::RecordsetPtr& rowset)
    {
        const ADODB::FieldsPtr fields = rowset->Fields();
        const ADODB::FieldPtr f[] = {fields->Item(0), fields->Item(1), fields->Item(2),
                                     fields->Item(3)};
        QString text;
        for (; !rowset->EndOfFile(); rowset->MoveNext(), ++rows)
            for (const ADODB::FieldPtr& field : f)
                text = field->ValueText();
    };
    if (!procedures)
    {
        readAll(connection->OpenSchema(ADODB::adSchemaColumns, restrictions));
        return rows;
    }
    readAll(connection->OpenSchema(ADODB::adSchemaProcedureParameters, restrictions));
    readAll(connection->OpenSchema(ADODB::adSchemaProcedureColumns, restrictions));
    return rows;
}

// The driver manager directly: the catalog function, then every row fetched
// with bound columns (bound) or every cell read with SQLGetData.
long ReadThroughDriver(SQLHDBC dbc, const Target& target, bool procedures, bool bound)
{
    SQLHSTMT h = SQL_NULL_HSTMT;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &h)))
        return -1;
    QString catalog = target.catalog;
    QString schema = target.schema;
    auto* catalogText = catalog.isEmpty() ? nullptr : reinterpret_cast<SQLWCHAR*>(catalog.data());
    auto* schemaText = schema.isEmpty() ? nullptr : reinterpret_cast<SQLWCHAR*>(schema.data());
    const SQLSMALLINT catalogLength = catalog.isEmpty() ? 0 : SQL_NTS;
    const SQLSMALLINT schemaLength = schema.isEmpty() ? 0 : SQL_NTS;
    const SQLRETURN rc = procedures
                             ? SQLProcedureColumnsW(h, catalogText, catalogLength, schemaText,
                                                    schemaLength, nullptr, 0, nullptr, 0)
                             : SQLColumnsW(h, catalogText, catalogLength, schemaText, schemaLength,
                                           nullptr, 0, nullptr, 0);
    long rows = 0;
    if (SQL_SUCCEEDED(rc))
    {
        SQLSMALLINT columns = 0;
        SQLNumResultCols(h, &columns);
        if (bound)
        {
            constexpr SQLULEN kRows = 256;
            constexpr SQLLEN kBytes = 514;
            std::vector<std::vector<SQLWCHAR>> buffers(static_cast<std::size_t>(columns));
            std::vector<std::vector<SQLLEN>> indicators(static_cast<std::size_t>(columns));
            SQLULEN fetched = 0;
            SQLSetStmtAttr(h, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(kRows), 0);
            SQLSetStmtAttr(h, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
            for (SQLSMALLINT c = 0; c < columns; ++c)
            {
                buffers[c].resize(kRows * kBytes / sizeof(SQLWCHAR));
                indicators[c].resize(kRows);
                SQLBindCol(h, static_cast<SQLUSMALLINT>(c + 1), SQL_C_WCHAR, buffers[c].data(),
                           kBytes, indicators[c].data());
            }
            while (SQL_SUCCEEDED(SQLFetch(h)))
                rows += static_cast<long>(fetched);
        }
        else
        {
            SQLWCHAR buffer[512];
            SQLLEN indicator = 0;
            while (SQL_SUCCEEDED(SQLFetch(h)))
            {
                ++rows;
                for (SQLSMALLINT c = 1; c <= columns; ++c)
                    SQLGetData(h, static_cast<SQLUSMALLINT>(c), SQL_C_WCHAR, buffer, sizeof buffer,
                               &indicator);
            }
        }
    }
    else
        rows = -1;
    SQLFreeHandle(SQL_HANDLE_STMT, h);
    return rows;
}

bool RunClient(const QString& program, const QStringList& arguments, const QString& input = {})
{
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, arguments);
    if (!input.isEmpty())
    {
        process.write(input.toUtf8());
        process.closeWriteChannel();
    }
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// A throwaway MariaDB server reachable only through a socket in its folder,
// stopped when the object goes.
class MariaDbServer
{
public:
    ~MariaDbServer()
    {
        if (m_running)
            RunClient(QStringLiteral("mariadb"),
                      Client() << QStringLiteral("-e") << QStringLiteral("SHUTDOWN"));
        if (m_server.state() != QProcess::NotRunning)
            m_server.waitForFinished(60000);
    }

    bool Start(const QString& folder, QString& error)
    {
        m_folder = folder;
        QStringList install = {QStringLiteral("--no-defaults"),
                               QStringLiteral("--datadir=") + folder + QStringLiteral("/data"),
                               QStringLiteral("--auth-root-authentication-method=normal"),
                               QStringLiteral("--skip-test-db")};
        QStringList server = {QStringLiteral("--no-defaults"),
                              QStringLiteral("--datadir=") + folder + QStringLiteral("/data"),
                              QStringLiteral("--socket=") + Socket(),
                              QStringLiteral("--skip-networking"),
                              QStringLiteral("--pid-file=") + folder + QStringLiteral("/pid")};
        if (::geteuid() == 0)
        {
            install << QStringLiteral("--user=root");
            server << QStringLiteral("--user=root");
        }
        if (!RunClient(QStringLiteral("mariadb-install-db"), install))
        {
            error = QStringLiteral("mariadb-install-db failed");
            return false;
        }
        m_server.setStandardOutputFile(folder + QStringLiteral("/server.log"));
        m_server.setStandardErrorFile(folder + QStringLiteral("/server.log"));
        m_server.start(QStringLiteral("/usr/sbin/mariadbd"), server);
        // Up when it answers; a server that ended or never answers fails.
        for (int attempt = 0; attempt < 600; ++attempt)
        {
            if (RunClient(QStringLiteral("mariadb"),
                          Client() << QStringLiteral("-e") << QStringLiteral("SELECT 1")))
            {
                m_running = true;
                return true;
            }
            if (m_server.state() == QProcess::NotRunning)
                break;
            QThread::msleep(100);
        }
        error = QStringLiteral("the server did not start (see %1/server.log)").arg(folder);
        return false;
    }

    QString Socket() const { return m_folder + QStringLiteral("/mysqld.sock"); }
    QStringList Client() const
    {
        return {QStringLiteral("--socket=") + Socket(), QStringLiteral("-uroot")};
    }
    QString OdbcConnectString(const QString& database) const
    {
        return QStringLiteral("Driver={MariaDB Unicode};Socket=%1;Database=%2;Uid=root")
            .arg(Socket(), database);
    }

private:
    QString m_folder;
    QProcess m_server;
    bool m_running = false;
};

void Measure(const Target& target, int rounds)
{
    const ADODB::ConnectionPtr connection = std::make_shared<ADODB::Connection>();
    connection->Open(QStringLiteral("Provider=MSDASQL;Extended Properties=\"") + target.odbc +
                     u'"');
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    QString odbc = target.odbc;
    if (!SQL_SUCCEEDED(SQLDriverConnectW(dbc, nullptr, reinterpret_cast<SQLWCHAR*>(odbc.data()),
                                         SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT)))
    {
        std::fprintf(stderr, "%s: the driver did not connect\n", qPrintable(target.label));
        return;
    }

    struct Side
    {
        const char* name;
        std::function<long(bool)> read; // procedures or columns; rows read
        bool childCpu = false;
    };
    const std::vector<Side> sides = {
        {"layer (schema rowsets)",
         [&](bool procedures) { return ReadThroughLayer(connection, target, procedures); }},
        {"floor (driver, bound columns)",
         [&](bool procedures) { return ReadThroughDriver(dbc, target, procedures, true); }},
        {"per cell (driver, SQLGetData)",
         [&](bool procedures) { return ReadThroughDriver(dbc, target, procedures, false); }},
        {"peer (the database's client)",
         [&](bool procedures) { return procedures ? 0L : (target.peer() ? 1L : -1L); }, true},
    };
    for (const bool procedures : {false, true})
    {
        if (procedures && !target.procedures)
            continue;
        std::vector<std::vector<Sample>> samples(sides.size());
        for (int round = 0; round <= rounds; ++round)
        {
            for (std::size_t k = 0; k < sides.size(); ++k)
            {
                const std::size_t i = (k + static_cast<std::size_t>(round)) % sides.size();
                if (procedures && sides[i].childCpu)
                    continue;
                const double cpuBefore = sides[i].childCpu ? ChildrenCpuMs() : ProcessCpuMs();
                QElapsedTimer clock;
                clock.start();
                Sample sample;
                sample.rows = sides[i].read(procedures);
                sample.ms = double(clock.nsecsElapsed()) / 1e6;
                sample.cpuMs = (sides[i].childCpu ? ChildrenCpuMs() : ProcessCpuMs()) - cpuBefore;
                if (round > 0)
                    samples[i].push_back(sample);
            }
        }
        std::printf("%s, %s\n", qPrintable(target.label),
                    procedures ? "PROCEDURE_PARAMETERS then PROCEDURE_COLUMNS"
                               : "COLUMNS of the schema");
        for (std::size_t i = 0; i < sides.size(); ++i)
        {
            if (samples[i].empty())
                continue;
            std::vector<double> ms;
            std::vector<double> cpu;
            for (const Sample& s : samples[i])
            {
                ms.push_back(s.ms);
                cpu.push_back(s.cpuMs);
            }
            std::printf("  %-32s %8.1f ms  cpu %8.1f ms  (%ld rows)\n", sides[i].name, Median(ms),
                        Median(cpu), samples[i].front().rows);
        }
    }
    SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ADODB::ThreadScope scope;
    int nTables = 10000;
    int nFunctions = 3000;
    int nRounds = 7;
    QString only;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i)
    {
        if (args[i] == u"--tables" && i + 1 < args.size() && args[i + 1].toInt() > 0)
            nTables = args[++i].toInt();
        else if (args[i] == u"--functions" && i + 1 < args.size() && args[i + 1].toInt() > 0)
            nFunctions = args[++i].toInt();
        else if (args[i] == u"--rounds" && i + 1 < args.size() && args[i + 1].toInt() > 0)
            nRounds = args[++i].toInt();
        else if (args[i] == u"--only" && i + 1 < args.size())
            only = args[++i];
        else
        {
            std::fprintf(stderr, "usage: bench_catalog [--tables N] [--functions N] [--rounds N] "
                                 "[--only sqlite|postgresql|mariadb]\n");
            return 2;
        }
    }
    QTemporaryDir folder;
    if (!folder.isValid())
        return 1;
    std::printf("tables %d of three columns, functions %d of three parameters; %d rounds\n",
                nTables, nFunctions, nRounds);

    if (only.isEmpty() || only == u"sqlite")
    {
        const QString file = folder.filePath(QStringLiteral("catalog.db"));
        QString script = QStringLiteral("BEGIN;\n");
        for (int i = 1; i <= nTables; ++i)
            script += QStringLiteral("CREATE TABLE t%1 (id integer PRIMARY KEY, name text, amount "
                                     "numeric);\n")
                          .arg(i);
        script += QStringLiteral("COMMIT;\n");
        if (!RunClient(QStringLiteral("sqlite3"), {file}, script))
            std::fprintf(stderr, "sqlite: set-up failed\n");
        else
        {
            Target target;
            target.label = QStringLiteral("SQLite");
            target.odbc = QStringLiteral("Driver={SQLite3};Database=%1").arg(file);
            target.peer = [file]
            {
                return RunClient(QStringLiteral("sqlite3"),
                                 {QStringLiteral("-csv"), file,
                                  QStringLiteral("SELECT m.name, p.name, p.type FROM sqlite_master "
                                                 "m JOIN pragma_table_info(m.name) p WHERE "
                                                 "m.type = 'table'")});
            };
            Measure(target, nRounds);
        }
    }

    PgServer pg;
    if (only.isEmpty() || only == u"postgresql")
    {
        QString error;
        if (!pg.Start(folder.filePath(QStringLiteral("pg")), error) ||
            !RunClient(QStringLiteral("psql"),
                       pg.PsqlOptions()
                           << QStringLiteral("-v") << QStringLiteral("ON_ERROR_STOP=1")
                           << QStringLiteral("-q") << QStringLiteral("-c")
                           << QStringLiteral("DO $$ BEGIN FOR i IN 1..%1 LOOP EXECUTE "
                                             "format('CREATE TABLE t%s (id integer PRIMARY KEY, "
                                             "name text, amount numeric)', i); IF i % 500 = 0 "
                                             "THEN COMMIT; END IF; END LOOP; FOR i IN 1..%2 LOOP "
                                             "EXECUTE format('CREATE FUNCTION f%s(a integer, b "
                                             "text, p%s integer) RETURNS integer LANGUAGE sql "
                                             "AS ''SELECT 1''', i, i); IF i % 500 = 0 THEN "
                                             "COMMIT; END IF; END LOOP; END $$")
                                  .arg(nTables)
                                  .arg(nFunctions)))
            std::fprintf(stderr, "postgresql: set-up failed %s\n", qPrintable(error));
        else
        {
            Target target;
            target.label = QStringLiteral("PostgreSQL");
            target.odbc = pg.OdbcConnectString();
            target.schema = QStringLiteral("public");
            target.procedures = true;
            target.peer = [&pg]
            {
                return RunClient(
                    QStringLiteral("psql"),
                    pg.PsqlOptions()
                        << QStringLiteral("--csv") << QStringLiteral("-c")
                        << QStringLiteral("SELECT table_schema, table_name, column_name FROM "
                                          "information_schema.columns WHERE table_schema = "
                                          "'public'"));
            };
            Measure(target, nRounds);
        }
    }

    if (only.isEmpty() || only == u"mariadb")
    {
        MariaDbServer server;
        QString error;
        const bool started = server.Start(folder.filePath(QStringLiteral("mariadb")), error);
        const QStringList client = server.Client();
        QString script =
            QStringLiteral("DROP DATABASE IF EXISTS ovcatalog; CREATE DATABASE ovcatalog; USE "
                           "ovcatalog;\n");
        for (int i = 1; i <= nTables; ++i)
            script += QStringLiteral(
                          "CREATE TABLE t%1 (id int PRIMARY KEY, name text, amount decimal);\n")
                          .arg(i);
        for (int i = 1; i <= nFunctions; ++i)
            script += QStringLiteral("CREATE PROCEDURE f%1(IN a int, IN b text, IN p%1 int) "
                                     "SELECT 1;\n")
                          .arg(i);
        if (!started || !RunClient(QStringLiteral("mariadb"), client, script))
            std::fprintf(stderr, "mariadb: set-up failed %s\n", qPrintable(error));
        else
        {
            Target target;
            target.label = QStringLiteral("MariaDB");
            target.odbc = server.OdbcConnectString(QStringLiteral("ovcatalog"));
            target.catalog = QStringLiteral("ovcatalog");
            target.procedures = true;
            target.peer = [client]
            {
                return RunClient(
                    QStringLiteral("mariadb"),
                    QStringList(client)
                        << QStringLiteral("-B") << QStringLiteral("-e")
                        << QStringLiteral("SELECT table_schema, table_name, column_name FROM "
                                          "information_schema.columns WHERE table_schema = "
                                          "'ovcatalog'"));
            };
            Measure(target, nRounds);
        }
    }
    return 0;
}
