// A throwaway PostgreSQL server for the fetch benchmark: initdb into a new
// folder, trust authentication, reachable only through a Unix socket in that
// folder (listen_addresses ''), one database "bench"; stopped when the
// object goes. initdb refuses to run as root, so a root process runs the
// server programs as the postgres system user (runuser), in a folder that
// user owns; the folders above it must let that user pass (the caller's
// temporary folder is opened to execute-only for others).
//
// One thread; programs run without a shell. Nothing throws.
#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <algorithm>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

// Runs initdb, pg_ctl and createdb in turn to bring up a private server, then hands out the
// settings that psqlODBC and psql need to reach it. Start fixes the program folder, the server's
// folder and the user to run as; Run, Stop and the two option builders read that shared state, so
// Start comes first. A step that fails ends Start with false and a message in error. Once pg_ctl
// has started the server, Stop or the destructor shuts it down, even if a later step failed.
class PgServer
{
public:
    PgServer() = default;
    // A copy would stop the same server a second time from its own destructor.
    PgServer(const PgServer&) = delete;
    PgServer& operator=(const PgServer&) = delete;
    ~PgServer() { Stop(); }

    bool Start(const QString& folder, QString& error)
    {
        m_bin = ServerPrograms();
        if (m_bin.isEmpty())
        {
            error = QStringLiteral("the PostgreSQL server programs are not installed");
            return false;
        }
        if (::geteuid() == 0)
        {
            // The entry lies in static storage that a later lookup may overwrite, so both ids are
            // copied out at once.
            const passwd* user = ::getpwnam("postgres");
            if (!user)
            {
                error = QStringLiteral("running as root and there is no postgres user");
                return false;
            }
            m_asUser = true;
            m_uid = user->pw_uid;
            m_gid = user->pw_gid;
        }
        // Set before the first Run, which uses it as the working directory, and before DataFolder,
        // which builds on it.
        m_folder = folder;
        const QString parent = QFileInfo(folder).absolutePath();
        // The folder must exist before chown can give it to the server user, who then creates the
        // data folder inside it. Mode 0711 lets others pass through the parent without listing it.
        if (!QDir().mkpath(folder) ||
            (m_asUser && (::chmod(QFile::encodeName(parent).constData(), 0711) != 0 ||
                          ::chown(QFile::encodeName(folder).constData(), m_uid, m_gid) != 0)))
        {
            error = QStringLiteral("cannot prepare %1").arg(folder);
            return false;
        }
        const QString data = DataFolder();
        if (!Run(m_bin + QStringLiteral("/initdb"),
                 {QStringLiteral("-D"), data, QStringLiteral("-U"), QStringLiteral("postgres"),
                  QStringLiteral("-A"), QStringLiteral("trust"), QStringLiteral("-E"),
                  QStringLiteral("UTF8"), QStringLiteral("--locale=C"),
                  QStringLiteral("--no-sync")},
                 true, error))
            return false;
        QFile conf(data + QStringLiteral("/postgresql.conf"));
        // Of repeated settings in postgresql.conf the last one wins, so appending overrides what
        // initdb wrote. A quote in the folder's name is doubled: o'x becomes 'o''x'.
        if (!conf.open(QIODevice::Append) ||
            conf.write(QStringLiteral("\nlisten_addresses = ''\nunix_socket_directories = '%1'\n"
                                      "port = %2\nfsync = off\nsynchronous_commit = off\n"
                                      "full_page_writes = off\n")
                           .arg(QString(folder).replace(u'\'', QStringLiteral("''")))
                           .arg(kPort)
                           .toUtf8()) < 0)
        {
            error = QStringLiteral("cannot write %1").arg(conf.fileName());
            return false;
        }
        // Closing flushes the buffered text, so the server reads the complete file when it starts.
        conf.close();
        if (!Run(m_bin + QStringLiteral("/pg_ctl"),
                 {QStringLiteral("start"), QStringLiteral("-w"), QStringLiteral("-t"),
                  QStringLiteral("60"), QStringLiteral("-D"), data, QStringLiteral("-l"),
                  folder + QStringLiteral("/server.log")},
                 true, error))
            return false;
        // Set before createdb runs, so that a failure there still leaves a server that Stop will
        // end.
        m_running = true;
        // A client program: it connects through the socket as postgres without changing the system
        // user.
        return Run(m_bin + QStringLiteral("/createdb"),
                   {QStringLiteral("-h"), folder, QStringLiteral("-p"), QString::number(kPort),
                    QStringLiteral("-U"), QStringLiteral("postgres"), QStringLiteral("bench")},
                   false, error);
    }

    void Stop()
    {
        if (!m_running)
            return;
        // Cleared first, so a second call, such as the destructor's after an explicit Stop, does
        // nothing. A failed stop is not reported.
        m_running = false;
        QString error;
        Run(m_bin + QStringLiteral("/pg_ctl"),
            {QStringLiteral("stop"), QStringLiteral("-m"), QStringLiteral("fast"),
             QStringLiteral("-w"), QStringLiteral("-D"), DataFolder()},
            true, error);
    }

    QString OdbcConnectString() const
    {
        // psqlODBC hands Servername to libpq as the host; a host starting
        // with '/' is the folder of the server's socket.
        return QStringLiteral("Driver={PostgreSQL Unicode};Servername=%1;Port=%2;"
                              "Database=bench;Username=postgres")
            .arg(m_folder)
            .arg(kPort);
    }

    QStringList PsqlOptions() const
    {
        return {QStringLiteral("-h"), m_folder,
                QStringLiteral("-p"), QString::number(kPort),
                QStringLiteral("-U"), QStringLiteral("postgres"),
                QStringLiteral("-d"), QStringLiteral("bench")};
    }

private:
    // With no TCP listener, the port only names the socket file in the server's folder, so a
    // server elsewhere on 5432 does not clash.
    static constexpr int kPort = 5432;

    static QString ServerPrograms()
    {
        const QDir versions(QStringLiteral("/usr/lib/postgresql"));
        QStringList names = versions.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        std::sort(names.begin(), names.end(),
                  [](const QString& a, const QString& b) { return a.toInt() > b.toInt(); });
        // 15 is tried first, then the others from the highest number down: 9.6, 14 and 16 give 15,
        // 16, 14, 9.6, as toInt turns "9.6" into 0.
        names.prepend(QStringLiteral("15"));
        for (const QString& name : names)
        {
            const QString bin = versions.filePath(name) + QStringLiteral("/bin");
            if (QFileInfo(bin + QStringLiteral("/initdb")).isExecutable())
                return bin;
        }
        return {};
    }

    QString DataFolder() const { return m_folder + QStringLiteral("/data"); }

    bool Run(const QString& program, QStringList arguments, bool asServerUser, QString& error)
    {
        QString executable = program;
        if (asServerUser && m_asUser)
        {
            // The "--" ends runuser's own options, so that flags such as -D reach the program.
            arguments = QStringList{QStringLiteral("-u"), QStringLiteral("postgres"),
                                    QStringLiteral("--"), program} +
                        arguments;
            executable = QStringLiteral("runuser");
        }
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.setWorkingDirectory(m_folder);
        process.start(executable, arguments);
        // Two minutes outlast the 60 seconds pg_ctl itself waits for a start. A program that
        // cannot be launched fails here too.
        if (process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit &&
            process.exitCode() == 0)
            return true;
        // Keeps the last 1000 characters of the merged output; error is left untouched on success.
        error = QStringLiteral("%1 failed: %2")
                    .arg(QFileInfo(program).fileName(),
                         QString::fromLocal8Bit(process.readAll()).right(1000));
        return false;
    }

    QString m_bin;
    QString m_folder;
    bool m_asUser = false;
    uid_t m_uid = 0;
    gid_t m_gid = 0;
    bool m_running = false;
};
