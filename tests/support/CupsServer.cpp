/*
 * Runs a private cupsd and drives it with the CUPS command-line tools. Start writes the
 * configuration, launches the scheduler, polls until it answers and then sets up the paused queue;
 * Jobs and Documents are of use only after that. RunTool points each tool at the socket, while
 * Documents reads the spool folder directly. The temporary folder holds the configuration, socket,
 * spool and logs, so the scheduler has to be stopped before the folder goes.
 */
#include "tests/support/CupsServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QThread>

namespace testsupport
{
namespace
{
bool WriteText(const QString& path, const QString& text)
{
    QFile file(path);
    // The count is compared with the UTF-8 size, since write returns bytes, not characters.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(text.toUtf8()) == text.toUtf8().size();
}
} // namespace

CupsServer::~CupsServer()
{
    if (m_scheduler.IsRunning())
    {
        // Waiting after the kill matters: the temporary folder is removed once this body ends, and
        // a scheduler still running could write into it.
        m_scheduler.Kill();
        m_scheduler.WaitForFinished(10000);
    }
}

QString CupsServer::Socket() const
{
    // The same path goes into the Listen line and into CUPS_SERVER; CUPS takes a value starting
    // with a slash as a Unix socket.
    return m_folder.filePath(QStringLiteral("cups.sock"));
}

bool CupsServer::RunTool(const QString& tool, const QStringList& arguments, QString& output) const
{
    SpawnedProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("CUPS_SERVER"), Socket());
    // The tools' answers are read as words; keep them in English.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    process.SetEnvironment(environment);
    // Tools explain failures on standard error; merging puts that text into output, where callers
    // take it for their error message.
    process.SetMergedChannels(true);
    if (!process.Start(tool, arguments))
    {
        output = tool + QStringLiteral(" could not be started: install cups-client (scripts/"
                                       "setup.sh does)");
        return false;
    }
    const bool bEnded = process.WaitForFinished(30000);
    output = QString::fromLocal8Bit(process.ReadAll());
    return bEnded && process.ExitedNormally() && process.ExitCode() == 0;
}

bool CupsServer::Start(const QString& queue, QString& error)
{
    m_strQueue = queue;
    if (!m_folder.isValid())
    {
        error = QStringLiteral("no temporary folder");
        return false;
    }
    const QDir folder(m_folder.path());
    // mkpath makes missing parents too, so spool/tmp also creates spool.
    for (const char* sub : {"spool/tmp", "state", "cache", "log"})
        folder.mkpath(QString::fromLatin1(sub));
    // Anyone on this machine may do anything over the socket: it is in a
    // folder of the test's own and nothing else listens.
    const QString conf = QStringLiteral("Listen %1\n"
                                        "LogLevel warn\n"
                                        "Browsing No\n"
                                        "WebInterface No\n"
                                        "DefaultAuthType None\n"
                                        "<Location />\n  Order allow,deny\n  Allow all\n"
                                        "</Location>\n"
                                        "<Policy default>\n  <Limit All>\n    Order deny,allow\n"
                                        "  </Limit>\n</Policy>\n")
                             .arg(Socket());
    // The single arg call fills in every %1. FileDevice Yes is needed for the queue below, as CUPS
    // otherwise refuses file: devices.
    const QString files = QStringLiteral("RequestRoot %1/spool\n"
                                         "TempDir %1/spool/tmp\n"
                                         "StateDir %1/state\n"
                                         "CacheDir %1/cache\n"
                                         "ErrorLog %1/log/error_log\n"
                                         "AccessLog %1/log/access_log\n"
                                         "PageLog %1/log/page_log\n"
                                         "FileDevice Yes\n")
                              .arg(folder.path());
    const QString confPath = folder.filePath(QStringLiteral("cupsd.conf"));
    const QString filesPath = folder.filePath(QStringLiteral("cups-files.conf"));
    if (!WriteText(confPath, conf) || !WriteText(filesPath, files))
    {
        error = QStringLiteral("the configuration could not be written");
        return false;
    }
    m_scheduler.SetMergedChannels(true);
    // -f keeps cupsd in the foreground, so the process held here is the scheduler itself and
    // IsRunning and Kill act on it.
    if (!m_scheduler.Start(QStringLiteral("cupsd"), {"-f", "-c", confPath, "-s", filesPath}))
    {
        error = QStringLiteral("cupsd could not be started: install cups-daemon (scripts/setup.sh "
                               "does)");
        return false;
    }
    // lpstat -r ends well whether or not the scheduler answers; only its
    // words tell. On a busy machine cupsd may take a while to listen.
    const auto schedulerAnswers = [this](QString& output)
    {
        return RunTool(QStringLiteral("lpstat"), {"-r"}, output) &&
               output.contains(QStringLiteral("scheduler is running"));
    };
    QString output;
    // Asks first and checks the time only after a failed answer, so at least one attempt is made.
    // A scheduler that has already exited ends the wait at once instead of using up the 30
    // seconds.
    for (QDeadlineTimer deadline(30000); !schedulerAnswers(output);)
    {
        if (!m_scheduler.IsRunning() || deadline.hasExpired())
        {
            error = QStringLiteral("cupsd did not come up: ") +
                    QString::fromLocal8Bit(m_scheduler.ReadAll()) + output;
            return false;
        }
        QThread::msleep(50);
    }
    // The queue writes what it prints to nowhere, and is paused: a job it
    // takes stays listed with its document.
    for (const QStringList& step :
         {QStringList{"lpadmin", "-p", queue, "-E", "-v", "file:/dev/null"},
          QStringList{"cupsdisable", queue}, QStringList{"lpadmin", "-d", queue}})
    {
        // The order counts: the queue must exist before it can be paused or made the default. -E
        // after -p enables the queue and lets it accept jobs (before -p it would ask for
        // encryption); cupsdisable then stops the printing but not the accepting.
        if (!RunTool(step.front(), step.mid(1), output))
        {
            error = step.join(u' ') + QStringLiteral(" failed: ") + output;
            return false;
        }
    }
    return true;
}

QStringList CupsServer::Jobs(QString& error) const
{
    QString output;
    // -W all includes finished jobs, where lpstat by default lists only unfinished ones. An empty
    // list means either no jobs or a failure; error is written only for the latter.
    if (!RunTool(QStringLiteral("lpstat"), {"-W", "all", "-o", m_strQueue}, output))
    {
        error = QStringLiteral("lpstat failed: ") + output;
        return {};
    }
    return output.split(u'\n', Qt::SkipEmptyParts);
}

QStringList CupsServer::Documents() const
{
    const QDir spool(m_folder.filePath(QStringLiteral("spool")));
    QStringList documents;
    // CUPS names a job's document files with a leading d and its control files with a leading c.
    // The names carry zero-padded job and document numbers, as in d00001-001, so sorting by name
    // gives the order of the jobs.
    for (const QString& name : spool.entryList({QStringLiteral("d*")}, QDir::Files, QDir::Name))
        documents << spool.filePath(name);
    return documents;
}

} // namespace testsupport
