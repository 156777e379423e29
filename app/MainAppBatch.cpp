// Batch mode: the switches of a command-line run checked and turned into
// the connection, the file list and the export record; the batch log with
// its header; and the query windows opened (and, for -e and -i, started).
// The run of each window, its record in the log and its closing belong to
// the query window. Everything here runs on the user-interface thread.
//
// The log is written in CR LF lines, each block with one write that is
// flushed at once, so a log read while the run goes on holds whole blocks.
// Its header never shows a password: the -c value is masked first. A
// command-line run writes no file through a symbolic link: the log is opened
// without following one, and an output file that is a link is refused. Nor
// does it write its output or log over a file it reads: its scripts, the
// data link file, the settings, the ODBC driver manager's files, the files
// the connection names and the database file its driver opened. Names are
// compared as the system opens them (device and inode), never as cleaned
// text, and an output or log is written where its name leads.
#include "app/MainApp.h"

#include "app/BatchCommandLineInfo.h"
#include "app/BatchLog.h"
#include "app/MainFrame.h"
#include "app/RunEndGuard.h"
#include "common/ConnectionStrings.h"
#include "common/ErrorText.h"
#include "common/FileHelpers.h"
#include "common/RegularFiles.h"
#include "common/SameFile.h"
#include "editor/OrvaneDoc.h"
#include "execution/ResultFileNames.h"
#include "platform/ado/ConnectionString.h"
#include "platform/ado/OdbcIniFiles.h"
#include "platform/ado/detail/OdbcIni.h"
#include "platform/registry/RegistryStore.h"
#include "platform/ui/Document.h"
#include "querywindow/ChildFrame.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{
const QString kMarker = QString::fromLatin1(kNoValueMarker);

// The log's path as opened (time stamp and all), for the messages about it;
// the program has one log.
QString& BatchLogPath()
{
    static QString path;
    return path;
}

// The log is held back until the run knows which files its connections
// opened: the name may reach the very database (through a link and ".."
// that the database's driver walks its own way), which only the open
// connection can tell. Until then the log is open and locked, but neither
// emptied nor written; its records wait here, and the guard has no log to
// end. Guarded by runend::LogLock().
struct HeldLog
{
    bool bHeld = false;
    bool bMade = false; // the run made the file: a log dropped goes with it
    QString given;      // -g's path, for the refusal
    QString text;
};

HeldLog& HeldBatchLog()
{
    static HeldLog held;
    return held;
}

// The output of the run, for the comparison with the database once a
// connection opened it; and whether that comparison refused the run.
struct OpenedDatabaseCheck
{
    QString output;
    bool bRefused = false;
};

OpenedDatabaseCheck& DatabaseCheck()
{
    static OpenedDatabaseCheck check;
    return check;
}

bool IsMissing(const QString& value)
{
    return value.isEmpty() || value == kMarker;
}

// folder (absolute, ending in '/'), name and extension with its dot, as the
// switch's path names them; a path without a folder is in the current one.
// The folder is never cleaned as text: "link/.." is where the system's walk
// of the name leads (the folder above the link's target), not the folder
// that holds the link.
void ResolvePath(const QString& path, QString& folder, QString& name, QString& extension)
{
    SplitPath(path, folder, name, extension);
    if (!extension.isEmpty())
        extension.prepend(QLatin1Char('.'));
    if (!folder.startsWith(QLatin1Char('/')))
    {
        QString current = QDir::currentPath();
        if (!current.endsWith(QLatin1Char('/')))
            current += QLatin1Char('/');
        folder.prepend(current);
    }
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
}

// The folder as the system resolves it (every link followed, ".." taken
// where the walk meets it), ending in '/'; the folder as given when the
// system cannot reach it.
QString SystemFolder(const QString& folder)
{
    char buffer[PATH_MAX];
    if (!::realpath(QFile::encodeName(folder).constData(), buffer))
        return folder;
    QString resolved = QFile::decodeName(buffer);
    if (!resolved.endsWith(QLatin1Char('/')))
        resolved += QLatin1Char('/');
    return resolved;
}

QString Quoted(QString value)
{
    value.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + value + QLatin1Char('"');
}

int OutputFormatOf(const QString& extension)
{
    const QString lower = extension.toLower();
    if (lower == QLatin1String(".csv") || lower == QLatin1String(".txt"))
        return ExportFormatDelimitedText;
    if (lower == QLatin1String(".htm") || lower == QLatin1String(".html"))
        return ExportFormatHtml;
    if (lower == QLatin1String(".xml"))
        return ExportFormatXml;
    if (lower == QLatin1String(".adtg"))
        return ExportFormatAdtg;
    return 0;
}
// 0 when folder is a folder a file can be made in, else the errno that
// making a file in it would meet (ENOTDIR for a file or a named pipe).
int FolderOpenError(const QString& folder)
{
    struct stat status
    {
    };
    if (::stat(QFile::encodeName(folder).constData(), &status) != 0)
        return errno != 0 ? errno : EIO;
    return S_ISDIR(status.st_mode) ? 0 : ENOTDIR;
}

// 0 when the run may make a file in folder (each output is written to a new
// file there and then put in place whole), else the errno that making one
// meets: the folder is tried as the save will try it, so that a folder the
// run cannot write is refused before the script changes anything. The probe
// is a file without a name, gone when it is closed; where the file system
// has no such files, a file with a name of its own, made and removed again
// (permissions alone would pass for the superuser where nothing can be made,
// as in /proc).
int FolderWriteError(const QString& folder)
{
    const QByteArray name = QFile::encodeName(folder);
    const int fd = ::open(name.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0)
    {
        ::close(fd);
        return 0;
    }
    const int error = errno;
    if (error != EOPNOTSUPP && error != EISDIR && error != EINVAL)
        return error != 0 ? error : EIO;
    QByteArray probe = name;
    if (!probe.endsWith('/'))
        probe += '/';
    probe += ".OVADO61-probe-XXXXXX";
    const int made = ::mkostemp(probe.data(), O_CLOEXEC);
    if (made < 0)
        return errno != 0 ? errno : EACCES;
    ::close(made);
    ::unlink(probe.constData());
    return 0;
}

// The -o switch: the output file's path and format, its name checked and its
// folder made.
bool ReadOutputPathSwitch(CMainApp& app, const CBatchCommandLineInfo& info,
                          ExportOptions& exportRecord)
{
    const QString end = QStringLiteral("\n\n");
    const QString output = info.Value(QStringLiteral("o")).trimmed();
    if (IsMissing(output))
    {
        app.RefuseCommandLine(
            QStringLiteral("-o <output file>\nMissing or invalid parameter value. "
                           "Required when -i <input file> is specified.") +
            end);
        return false;
    }
    QString folder, name, extension;
    ResolvePath(output, folder, name, extension);
    exportRecord.m_strPath = folder + name + extension;
    const QString invalid = QStringLiteral("-o <output file>\nInvalid parameter value.\n\n'") +
                            exportRecord.m_strPath + QLatin1Char('\'');
    exportRecord.m_nFormat = OutputFormatOf(extension);
    if (exportRecord.m_nFormat == 0)
    {
        app.RefuseBatchSwitch(invalid + QStringLiteral("\nMissing or invalid file extension. Valid "
                                                       "file extensions are: .csv, .txt, .htm, "
                                                       ".html, .xml, or .adtg."),
                              MB_ICONERROR);
        return false;
    }
    QString error;
    ValidateFileName(name + extension, error);
    if (error.isEmpty())
        CreateFolderPath(folder, error);
    if (!error.isEmpty())
    {
        app.RefuseBatchSwitch(invalid + QStringLiteral("\n\n") + error, MB_ICONERROR);
        return false;
    }
    // A folder that is a file or a named pipe, or one the run may not write
    // in, is no place for the output: refused now, as the log's open refuses
    // it, before the run changes anything it could not then save.
    int folderError = FolderOpenError(folder);
    if (folderError == 0)
        folderError = FolderWriteError(folder);
    if (folderError != 0)
    {
        app.RefuseBatchSwitch(QStringLiteral("'%1'\n").arg(exportRecord.m_strPath) +
                                  GetFileExceptionText(FileExceptionCauseFromErrno(folderError)),
                              MB_ICONERROR);
        return false;
    }
    // The output is written where its name leads now: in its folder as the
    // system resolves it, whatever a writer later does with the text.
    exportRecord.m_strPath = SystemFolder(folder) + name + extension;
    // Saving would replace a named pipe or device with a file nobody reads.
    if (const QString refusal = NotRegularFileRefusalText(exportRecord.m_strPath);
        !refusal.isEmpty())
    {
        app.RefuseBatchSwitch(refusal, MB_ICONERROR);
        return false;
    }
    return true;
}

// The -k switch: one of the three quote characters, or none.
bool ReadQualifierSwitch(CMainApp& app, const CBatchCommandLineInfo& info,
                         ExportOptions& exportRecord)
{
    if (info.Has(QStringLiteral("k")))
    {
        QString qualifier = info.Value(QStringLiteral("k")).trimmed();
        const bool noValue = qualifier == kMarker;
        if (noValue)
            qualifier.clear();
        if (noValue || qualifier.size() > 1 ||
            (qualifier.size() == 1 && !QStringLiteral("\"'`").contains(qualifier)))
        {
            app.RefuseBatchSwitch(
                QStringLiteral("-k <qualifier>\nInvalid parameter value.\n\n") +
                    (qualifier.isEmpty() ? QString() : qualifier + QLatin1Char('\n')) +
                    QStringLiteral("Valid values are:\nDouble quote (\"); Single quote "
                                   "('); Back quote (`); or an empty string."),
                MB_ICONERROR);
            return false;
        }
        exportRecord.m_strQualifier = qualifier;
    }
    return true;
}

// The -d switch: one character, repeated or not, with \t for a tab.
bool ReadDelimiterSwitch(CMainApp& app, const CBatchCommandLineInfo& info,
                         ExportOptions& exportRecord)
{
    if (info.Has(QStringLiteral("d")))
    {
        QString delimiter = info.Value(QStringLiteral("d")).trimmed();
        const bool noValue = delimiter == kMarker;
        delimiter.replace(QStringLiteral("\\t"), QStringLiteral("\t"), Qt::CaseInsensitive);
        if (noValue || !IsSingleCharRepeated(delimiter))
        {
            app.RefuseBatchSwitch(
                QStringLiteral("-d <delimiter>\nInvalid parameter value.\n\n") +
                    (noValue ? QString()
                             : delimiter + QStringLiteral("\nCannot contain mixed characters.")),
                MB_ICONERROR);
            return false;
        }
        exportRecord.m_strDelimiter = delimiter;
    }
    return true;
}

// The -k, -d and -nf switches, which only delimited text may carry.
bool ReadTextShapeSwitches(CMainApp& app, const CBatchCommandLineInfo& info,
                           ExportOptions& exportRecord)
{
    const bool delimited = exportRecord.m_nFormat == ExportFormatDelimitedText;
    if (!delimited)
    {
        // These shape delimited text alone; with another format they are
        // ignored.
        exportRecord.m_strQualifier.clear();
        exportRecord.m_strDelimiter.clear();
    }
    else
    {
        if (!ReadQualifierSwitch(app, info, exportRecord))
            return false;
        if (!ReadDelimiterSwitch(app, info, exportRecord))
            return false;
        if (const QString refusal = info.FlagValueRefusal("nf"); !refusal.isEmpty())
        {
            app.RefuseCommandLine(refusal);
            return false;
        }
        exportRecord.m_bFieldNames =
            !(info.Has(QStringLiteral("nf")) && IsFlagSwitchOn(info.Value(QStringLiteral("nf"))));
    }
    return true;
}

// The -q switch: what publishing means for the output's format.
bool ReadPublishSwitch(CMainApp& app, const CBatchCommandLineInfo& info,
                       ExportOptions& exportRecord)
{
    exportRecord.m_bPublishToExcel = 0;
    exportRecord.m_bOpenHtml = 0;
    exportRecord.m_bXmlAsHtmlTable = 0;
    // An ADTG file is never published: -q has no effect there.
    if (const QString refusal = info.FlagValueRefusal("q");
        !refusal.isEmpty() && exportRecord.m_nFormat != ExportFormatAdtg)
    {
        app.RefuseCommandLine(refusal);
        return false;
    }
    if (info.Has(QStringLiteral("q")) && IsFlagSwitchOn(info.Value(QStringLiteral("q"))) &&
        exportRecord.m_nFormat != ExportFormatAdtg)
    {
        // Publishing opens the file for a user to look at.
        if (app.m_bUnattended)
        {
            app.RefuseCommandLine(
                QStringLiteral("-q <auto-publish flag>\nPublishing shows the output "
                               "to a user; no display is available.\n\n"));
            return false;
        }
        switch (exportRecord.m_nFormat)
        {
        case ExportFormatDelimitedText:
            if (exportRecord.m_strQualifier.contains(QLatin1Char('`')))
            {
                app.RefuseBatchSwitch(QStringLiteral("-k <qualifier>\nParameter value back quote "
                                                     "(`) cannot be combined with -q "
                                                     "<auto-publish flag> parameter."),
                                      MB_ICONINFORMATION);
                return false;
            }
            exportRecord.m_bPublishToExcel = 1;
            break;
        case ExportFormatHtml:
            exportRecord.m_bOpenHtml = 1;
            break;
        case ExportFormatXml:
            exportRecord.m_bXmlAsHtmlTable = 1;
            break;
        default:
            break;
        }
    }
    return true;
}

// The log file -g names, resolved as the log is opened; empty for none.
QString GivenLogPath(const CBatchCommandLineInfo& info)
{
    const QString given = info.Value(QStringLiteral("g")).trimmed();
    if (given.isEmpty() || !given.compare(kMarker, Qt::CaseInsensitive))
        return QString();
    QString folder, name, extension;
    ResolvePath(given, folder, name, extension);
    return folder + name + extension;
}

// The -g switch's name checked and its folder made, as the system walks the
// name, so that the log is compared with the files the run reads where it
// will be opened; false after the refusal was shown.
bool ReadLogSwitch(CMainApp& app, const CBatchCommandLineInfo& info)
{
    const QString given = info.Value(QStringLiteral("g")).trimmed();
    if (given.isEmpty() || !given.compare(kMarker, Qt::CaseInsensitive))
        return true;
    if (const QString refusal = info.FlagValueRefusal("t"); !refusal.isEmpty())
    {
        app.RefuseCommandLine(refusal);
        return false;
    }
    QString folder, name, extension;
    ResolvePath(given, folder, name, extension);
    QString error;
    ValidateFileName(name + extension, error);
    if (error.isEmpty())
        CreateFolderPath(folder, error);
    if (!error.isEmpty())
    {
        app.RefuseBatchSwitch(QStringLiteral("-g <log file>\nInvalid parameter value.\n\n'") +
                                  folder + name + extension + QStringLiteral("'\n\n") + error,
                              MB_ICONERROR);
        return false;
    }
    return true;
}

// A file the run reads besides its scripts, and what it is to the run.
struct ReadFile
{
    QString path;
    QString what;
};

// The ODBC driver manager's own files, found as unixODBC finds them: the
// user's data sources ($ODBCINI, else .odbc.ini in the home folder), the
// system's ($ODBCSYSINI/odbc.ini, else /etc/odbc.ini), the drivers
// ($ODBCSYSINI or /etc, then $ODBCINSTINI or odbcinst.ini) and the user's
// drivers (~/.odbcinst.ini).
void AddOdbcIniFiles(std::vector<ReadFile>& files)
{
    const QString sources = QStringLiteral("ODBC data source file");
    const QString drivers = QStringLiteral("ODBC driver file");
    const QString userIni = qEnvironmentVariable("ODBCINI");
    if (!userIni.isEmpty())
        files.push_back({userIni, sources});
    else
    {
        if (const QString home = ADODB::PasswordFileHome(); !home.isEmpty())
            files.push_back({home + QStringLiteral("/.odbc.ini"), sources});
        // Tools that follow $HOME take this one for the user's file.
        files.push_back({QDir::homePath() + QStringLiteral("/.odbc.ini"), sources});
    }
    const QString systemFolder = qEnvironmentVariable("ODBCSYSINI", QStringLiteral("/etc"));
    files.push_back({systemFolder + QStringLiteral("/odbc.ini"), sources});
    files.push_back({systemFolder + QLatin1Char('/') +
                         qEnvironmentVariable("ODBCINSTINI", QStringLiteral("odbcinst.ini")),
                     drivers});
    if (const QString home = qEnvironmentVariable("HOME"); !home.isEmpty())
        files.push_back({home + QStringLiteral("/.odbcinst.ini"), drivers});
}

// The files a connection string names (its database, certificates, keys
// and the like), and those of the data source it names as odbc.ini defines
// it.
void AddConnectionFiles(const QString& connection, std::vector<ReadFile>& files)
{
    const QString what = QStringLiteral("file the connection names");
    for (const QString& name : ConnectionStringFileNames(connection))
        files.push_back({name, what});
    const QString dsn = GetDsnFromConnectionString(connection, true).trimmed();
    if (dsn.isEmpty())
        return;
    for (const auto& [key, value] : ADODB::detail::ReadDataSourceAttributes(dsn))
        for (const QString& name :
             ConnectionStringFileNames(ADODB::ComposeOdbcConnectString({{key, value}})))
            files.push_back({name, what});
}

// Every file the run reads besides its scripts and the data link file: the
// program's settings, the ODBC driver manager's files and what the
// connection names (for a data link file, what the file holds).
std::vector<ReadFile> FilesTheRunReads(const QString& connection, const QString& dataLinkFile)
{
    std::vector<ReadFile> files;
    const QString settings = QStringLiteral("settings file");
    files.push_back({CRegistryStore::Default().UserFile(), settings});
    files.push_back({CRegistryStore::DefaultMachineFile(), settings});
    AddOdbcIniFiles(files);
    if (dataLinkFile.isEmpty())
        AddConnectionFiles(connection, files);
    else
    {
        // The file is read again when the run connects; one that cannot be
        // read now is reported then.
        QString held;
        try
        {
            LoadDataLinkFile(dataLinkFile, held);
        }
        catch (...)
        {
            held.clear();
        }
        AddConnectionFiles(held, files);
    }
    return files;
}

// A file the run writes (its output or its log) as the refusals name it.
struct WriteTarget
{
    const QString& path;
    const char* usage;
    const char* what;
};

QString SameFileRefusalText(const WriteTarget& target, const QString& other,
                            const QString& otherWhat)
{
    return QLatin1String(target.usage) + QStringLiteral("\nInvalid parameter value.\n\n'") +
           target.path +
           QStringLiteral("'\n\nThe %1 is the same file as the %2 '%3'; a run "
                          "never writes over a file it reads, nor its log "
                          "and its output into one file.")
               .arg(QLatin1String(target.what), otherWhat, other);
}

// Why the run would write its output or log over a file it reads, or the
// log and the output into one file; empty when it would not. The names -t
// makes add the same stamp to each, so they meet where the names given do.
QString SameFileRefusal(const QStringList& inputs, const QString& dataLinkFile,
                        const std::vector<ReadFile>& readFiles, const QString& output,
                        const QString& log)
{
    using Target = WriteTarget;
    const Target targets[] = {{output, "-o <output file>", "output file"},
                              {log, "-g <log file>", "log file"}};
    const auto refusal = SameFileRefusalText;
    for (const Target& target : targets)
    {
        if (target.path.isEmpty())
            continue;
        for (const QString& input : inputs)
            if (IsSameFile(target.path, input))
                return refusal(target, input, QStringLiteral("input file"));
        if (!dataLinkFile.isEmpty() && IsSameFile(target.path, dataLinkFile))
            return refusal(target, dataLinkFile, QStringLiteral("data link file"));
        for (const ReadFile& read : readFiles)
            if (IsSameFile(target.path, read.path))
                return refusal(target, read.path, read.what);
    }
    if (!output.isEmpty() && !log.isEmpty() && IsSameFile(log, output))
        return refusal(targets[1], output, QStringLiteral("output file"));
    return QString();
}

// The output switches as the batch log repeats them.
QString BatchOutputCommandLine(const QString& input, const ExportOptions& exportRecord)
{
    QString commandLine = QStringLiteral("-i ") + Quoted(input) + QStringLiteral(" -o ") +
                          Quoted(exportRecord.m_strPath) + QLatin1Char(' ');
    if (!exportRecord.m_strQualifier.isEmpty())
        commandLine +=
            QStringLiteral("-k ") + Quoted(exportRecord.m_strQualifier) + QLatin1Char(' ');
    if (!exportRecord.m_strDelimiter.isEmpty())
    {
        QString shown = exportRecord.m_strDelimiter;
        shown.replace(QLatin1Char('\t'), QStringLiteral("\\t"));
        commandLine += QStringLiteral("-d ") + Quoted(shown) + QLatin1Char(' ');
    }
    if (exportRecord.m_bPublishToExcel || exportRecord.m_bOpenHtml ||
        exportRecord.m_bXmlAsHtmlTable)
        commandLine += QStringLiteral("-q ");
    return commandLine;
}
} // namespace

void CMainApp::WriteBatchLog(const QString& text)
{
    if (!m_bBatchLogOpen || !m_fileBatchLog.isOpen())
        return;
    int error = 0;
    try
    {
        // The guard may end the run from its own thread: its records never
        // cut into one, and nothing follows the end record.
        std::lock_guard guard(runend::LogLock());
        if (runend::LogEnded())
            return;
        if (HeldLog& held = HeldBatchLog(); held.bHeld)
        {
            held.text += text;
            return;
        }
        QString lines = text;
        lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        lines.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        // Straight to the file, unbuffered, so that each failure is seen
        // with the system's reason.
        const QByteArray bytes = lines.toUtf8();
        const int fd = m_fileBatchLog.handle();
        for (qsizetype done = 0; done < bytes.size() && error == 0;)
        {
            const ssize_t written = fd < 0 ? -1
                                           : ::write(fd, bytes.constData() + done,
                                                     static_cast<std::size_t>(bytes.size() - done));
            if (written > 0)
                done += written;
            else if (written < 0 && errno == EINTR)
                continue;
            else
                error = written < 0 && errno != 0 ? errno : EIO;
        }
    }
    catch (...)
    {
        error = EIO;
    }
    if (error != 0)
        NoteBatchLogWriteFailure(*this, error);
}

namespace
{
// Empties the held log and writes what was held back; nothing when the log
// is not held.
void ReleaseBatchLog(CMainApp& app)
{
    QString text;
    int error = 0;
    {
        std::lock_guard guard(runend::LogLock());
        HeldLog& held = HeldBatchLog();
        if (!held.bHeld)
            return;
        held.bHeld = false;
        text = std::exchange(held.text, QString());
        const int fd = app.m_fileBatchLog.handle();
        if (fd < 0 || ::ftruncate(fd, 0) != 0)
        {
            // This run's records could not be told from what the file held:
            // none is written, and the run fails as for any write the log
            // missed.
            error = fd < 0 || errno == 0 ? EIO : errno;
            runend::MarkLogEnded();
        }
        else
            runend::SetLog(fd);
    }
    if (error != 0)
        NoteBatchLogWriteFailure(app, error);
    else
        app.WriteBatchLog(text);
}

// Closes the held log as it was, for a log that is a database: a file the
// run made for it goes again.
void DropBatchLog(CMainApp& app)
{
    bool made = false;
    {
        std::lock_guard guard(runend::LogLock());
        HeldLog& held = HeldBatchLog();
        if (!held.bHeld)
            return;
        held.bHeld = false;
        held.text.clear();
        made = held.bMade;
        runend::SetLog(-1);
    }
    // A file the run made for its log is removed again, under its lock and
    // only while the name still holds it; any other is left untouched.
    const QByteArray name = QFile::encodeName(BatchLogPath());
    struct stat named
    {
    };
    if (made && ::lstat(name.constData(), &named) == 0 &&
        SameIdentity(IdentityOfDescriptor(app.m_fileBatchLog.handle()),
                     FileIdentity{true, named.st_dev, named.st_ino, QString()}))
        ::unlink(name.constData());
    app.m_fileBatchLog.close();
    app.m_bBatchLogOpen = 0;
}

} // namespace

bool CMainApp::KeepBatchWritesOffDatabases(CChildFrame* window)
{
    OpenedDatabaseCheck& check = DatabaseCheck();
    QString given;
    {
        std::lock_guard guard(runend::LogLock());
        if (HeldBatchLog().bHeld)
            given = HeldBatchLog().given;
    }
    if (!window || (check.output.isEmpty() && given.isEmpty()))
        return true;
    const WriteTarget outputTarget{check.output, "-o <output file>", "output file"};
    const WriteTarget logTarget{given, "-g <log file>", "log file"};
    const QString what = QStringLiteral("file the connection names");
    const std::optional<QStringList> databases = window->OpenedDatabaseFiles();
    for (const QString& database : databases.value_or(QStringList()))
    {
        const FileIdentity opened = IdentityOf(database);
        if (!opened.bExists)
            continue;
        QString refusal;
        if (!check.output.isEmpty() && SameIdentity(IdentityOf(check.output), opened))
            refusal = SameFileRefusalText(outputTarget, database, what);
        else if (!given.isEmpty() &&
                 SameIdentity(IdentityOfDescriptor(m_fileBatchLog.handle()), opened))
            refusal = SameFileRefusalText(logTarget, database, what);
        if (refusal.isEmpty())
            continue;
        check.bRefused = true;
        DropBatchLog(*this);
        RefuseBatchSwitch(refusal, MB_ICONERROR);
        return false;
    }
    ReleaseBatchLog(*this);
    return true;
}

void CloseBatchLog(CMainApp& app)
{
    if (!app.m_bBatchLogOpen || !app.m_fileBatchLog.isOpen())
        return;
    // A run that ends before a connection opened has no database the log
    // could be.
    ReleaseBatchLog(app);
    app.WriteBatchLog(QStringLiteral("// _EOF"));
    {
        std::lock_guard guard(runend::LogLock());
        runend::MarkLogEnded();
        runend::SetLog(-1);
    }
    const int fd = app.m_fileBatchLog.handle();
    // The file leaves QFile's hands first, so that the close's own failure
    // (a delayed write error on some file systems) is seen.
    const int owned = fd < 0 ? -1 : ::dup(fd);
    app.m_fileBatchLog.close();
    if (owned >= 0 && ::close(owned) != 0 && errno != EINTR)
        NoteBatchLogWriteFailure(app, errno);
}

void NoteBatchLogWriteFailure(CMainApp& app, int error)
{
    // A log that misses records must not pass for a whole one: the run
    // fails, and says why where it still can.
    if (app.m_nExitStatus == 0 || app.m_nExitStatus == 3)
        app.m_nExitStatus = 1;
    const QString path = BatchLogPath().isEmpty() ? app.m_fileBatchLog.fileName() : BatchLogPath();
    WriteToStandardError(QStringLiteral("'%1'\nThe batch log could not be written. ").arg(path) +
                         GetFileExceptionText(FileExceptionCauseFromErrno(error)));
}

void NoteUncommittedWork(CMainApp& app, const QString& text, bool bRolledBack)
{
    if (!bRolledBack)
    {
        app.NoteBatchFailure(text);
        return;
    }
    // Every batch completed, yet nothing of it was kept: not a success.
    if (app.m_nExitStatus == 0)
        app.m_nExitStatus = 3;
    WriteToStandardError(text);
    app.WriteBatchLog(text + QStringLiteral("\n\n"));
}

void CMainApp::InitBatchStartTime(const CBatchCommandLineInfo& info)
{
    m_dtBatchStart = QDateTime::currentDateTime();
    m_stBatchStartMilliseconds = m_dtBatchStart.time().msec();
    if (!m_bBatchTimestamp && info.Has(QStringLiteral("t")) &&
        IsFlagSwitchOn(info.Value(QStringLiteral("t"))))
        m_bBatchTimestamp = 1;
}

QString CMainApp::LoadBatchDataLinkFile(const QString& path)
{
    QString connection;
    QString error;
    try
    {
        LoadDataLinkFile(path, connection);
        connection = connection.trimmed();
        if (connection.isEmpty())
            error = QString::fromLatin1(kUnknownErrorText);
    }
    catch (...)
    {
        error = HandledExceptionText();
    }
    if (error.isEmpty())
        return connection;
    if (m_bBatchLogOpen || m_bUnattended)
    {
        NoteBatchFailure(error);
        if (CMainFrame* frame = GetMainFrame(); frame && IsWindowAliveAndEnabled(frame))
            PostCloseOnce(frame);
    }
    else
    {
        NoteBatchFailure();
        AfxMessageBox(error, MB_ICONERROR);
    }
    return QString();
}

BOOL CMainApp::ReadBatchOutput(const CBatchCommandLineInfo& info, const QString& input,
                               ExportOptions& exportRecord, QString& commandLine)
{
    if (!ReadOutputPathSwitch(*this, info, exportRecord))
        return FALSE;
    if (!ReadTextShapeSwitches(*this, info, exportRecord))
        return FALSE;
    if (!ReadPublishSwitch(*this, info, exportRecord))
        return FALSE;
    commandLine = BatchOutputCommandLine(input, exportRecord);
    return TRUE;
}

BOOL CMainApp::RunBatchMode(const CBatchCommandLineInfo& info)
{
    QString connection;
    if (!ReadBatchConnection(info, connection))
        return FALSE;

    m_bBatchExecute = 0;
    m_bBatchLogOpen = 0;
    m_bBatchTimestamp = 0;
    QStringList files;
    ExportOptions exportRecord;
    exportRecord.m_strPath.clear();
    QString commandLine;
    if (!ReadBatchFiles(info, files, exportRecord, commandLine))
        return FALSE;

    // Without a display nobody can work with windows that are only opened.
    if (m_bUnattended && !m_bBatchExecute)
    {
        RefuseCommandLine(QStringLiteral("Without -e or -i the program opens windows for a user; "
                                         "no display is available.\n\n"));
        return FALSE;
    }

    // Nothing is opened for writing yet: an output or log that is a file
    // the run reads, or the other one of the two, is refused now. The
    // database a connection opens is only known once it is open
    // (KeepBatchWritesOffDatabases).
    if (m_bBatchExecute)
    {
        if (info.Has(QStringLiteral("g")) && !ReadLogSwitch(*this, info))
            return FALSE;
        const qsizetype fileNameAt = connection.indexOf(QStringLiteral("FILE NAME="));
        const QString dataLinkFile =
            fileNameAt < 0 ? QString() : connection.mid(fileNameAt + 10).trimmed();
        const QString log = GivenLogPath(info);
        const std::vector<ReadFile> readFiles = exportRecord.m_strPath.isEmpty() && log.isEmpty()
                                                    ? std::vector<ReadFile>()
                                                    : FilesTheRunReads(connection, dataLinkFile);
        if (const QString refusal =
                SameFileRefusal(files, dataLinkFile, readFiles, exportRecord.m_strPath, log);
            !refusal.isEmpty())
        {
            RefuseBatchSwitch(refusal, MB_ICONERROR);
            return FALSE;
        }
    }

    if (m_bBatchExecute && info.Has(QStringLiteral("g")) &&
        !OpenBatchLog(info, connection, commandLine))
        return FALSE;

    // A link where the output goes would take an unattended job's file
    // wherever it points.
    if (!exportRecord.m_strPath.isEmpty() && IsSymbolicLink(exportRecord.m_strPath))
    {
        NoteBatchFailure(SymbolicLinkRefusalText(exportRecord.m_strPath));
        return FALSE;
    }
    return OpenBatchWindows(connection, files, exportRecord);
}

BOOL CMainApp::ReadBatchConnection(const CBatchCommandLineInfo& info, QString& connection)
{
    if (!info.Has(QStringLiteral("c")) && !info.Has(QStringLiteral("C")))
    {
        RefuseCommandLine(QString());
        return FALSE;
    }
    connection = info.ValueOf(QStringLiteral("c"), QStringLiteral("C")).trimmed();
    if (IsMissing(connection))
    {
        RefuseCommandLine(
            QStringLiteral("-c <data link file name or ADO connection string>\nMissing parameter "
                           "value.\n\n"));
        return FALSE;
    }
    // A byte that is not UTF-8 was kept as text no driver can be handed
    // (ReadCommandLine): refused before anything runs, naming its key.
    if (const std::optional<QString> key = ADODB::FindUnsendableConnectionKey(connection))
    {
        RefuseCommandLine(QStringLiteral("-c <data link file name or ADO connection string>\n"
                                         "Invalid parameter value.\n\n") +
                          (key->isEmpty() && !connection.contains(QLatin1Char('='))
                               ? QStringLiteral("The data link file name holds a byte that is "
                                                "not UTF-8: it would name another file.")
                               : ADODB::UnsendableConnectionText(*key)) +
                          QStringLiteral("\n\n"));
        return FALSE;
    }
    return TRUE;
}

BOOL CMainApp::ReadBatchFiles(const CBatchCommandLineInfo& info, QStringList& files,
                              ExportOptions& exportRecord, QString& commandLine)
{
    const QString end = QStringLiteral("\n\n");
    const bool listToLoad = info.Has(QStringLiteral("f")) || info.Has(QStringLiteral("F"));
    const bool listToRun = info.Has(QStringLiteral("e")) || info.Has(QStringLiteral("E"));
    if (listToLoad || listToRun)
    {
        const QString value =
            listToLoad ? info.ValueOf(QStringLiteral("f"), QStringLiteral("F")).trimmed()
                       : info.ValueOf(QStringLiteral("e"), QStringLiteral("E")).trimmed();
        if (!IsMissing(value))
            SplitFileList(files, value + QLatin1Char('|'));
        for (QString& file : files)
            file = QDir::current().absoluteFilePath(file);
        // A list of only bars names no file: one window opens with the
        // connection alone, for a user. Without a display there is none,
        // and a run of -e would wait for ever: refused as a missing value.
        if (IsMissing(value) || (files.isEmpty() && listToRun && !listToLoad && m_bUnattended))
        {
            RefuseCommandLine(
                listToLoad
                    ? QStringLiteral("-f <file list to load separated by pipe (|)>\nMissing or "
                                     "invalid parameter value.\n\n")
                    : QStringLiteral("-e <file list to load and execute separated by pipe (|)>\n"
                                     "Missing or invalid parameter value.\n\n"));
            return FALSE;
        }
        // -f wins over -e: its files open and nothing runs.
        if (listToRun && !listToLoad)
        {
            commandLine = QStringLiteral("-e ") + Quoted(value) + QLatin1Char(' ');
            m_bBatchExecute = 1;
        }
    }
    else if (info.Has(QStringLiteral("i")))
    {
        const QString input = info.Value(QStringLiteral("i")).trimmed();
        if (IsMissing(input))
        {
            RefuseCommandLine(
                QStringLiteral("-i <input file>\nMissing or invalid parameter value.") + end);
            return FALSE;
        }
        files.append(QDir::current().absoluteFilePath(input));
        if (!ReadBatchOutput(info, input, exportRecord, commandLine))
            return FALSE;
        m_bBatchExecute = 1;
    }
    return TRUE;
}

BOOL CMainApp::OpenBatchLog(const CBatchCommandLineInfo& info, const QString& connection,
                            const QString& commandLine)
{
    // -g without a file names no log: the run goes on without one. Its
    // name and folder were checked, and the folder made, before the run
    // compared it with the files it reads (ReadLogSwitch).
    const QString resolved = GivenLogPath(info);
    if (resolved.isEmpty())
        return TRUE;

    InitBatchStartTime(info);
    QString logPath = resolved;
    if (m_bBatchTimestamp)
        MakeTimestampedResultFileName(logPath, m_dtBatchStart, m_stBatchStartMilliseconds);
    // The errno of a failed open; EWOULDBLOCK when another run has the
    // log. The lock comes before the file is emptied, so a run refused
    // that way leaves the other run's log as it is; and a link is never
    // followed, so a planted one cannot send the log elsewhere. Only a
    // regular file is taken: the open does not wait for a named pipe's
    // reader, and what it opened is looked at before it is used.
    QString notRegular = NotRegularFileRefusalText(resolved);
    // The file is not emptied here: the log is held until the run knows
    // its databases (HeldLog), and one that turns out to be a database is
    // left as it was.
    bool made = false;
    auto openLog = [this, &notRegular, &made](const QString& path)
    {
        notRegular = NotRegularFileRefusalText(path);
        if (!notRegular.isEmpty())
            return EINVAL;
        const QByteArray name = QFile::encodeName(path);
        const int flags = O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
        int fd = ::open(name.constData(), flags | O_CREAT | O_EXCL, 0666);
        made = fd >= 0;
        if (fd < 0 && errno == EEXIST)
            fd = ::open(name.constData(), flags);
        if (fd < 0)
        {
            const int openError = errno;
            // A named pipe without a reader, or a socket, made meanwhile.
            notRegular = NotRegularFileRefusalText(path);
            return openError;
        }
        auto fail = [&](int error)
        {
            ::close(fd);
            if (made)
                ::unlink(name.constData());
            made = false;
            return error != 0 ? error : EIO;
        };
        struct stat opened
        {
        };
        if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode))
        {
            notRegular = NotRegularFileRefusalText(path, opened.st_mode, false);
            return fail(EINVAL);
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
            return fail(errno);
        if (!m_fileBatchLog.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle))
            return fail(EIO);
        return 0;
    };
    int openError = notRegular.isEmpty() ? openLog(logPath) : EINVAL;
    if (openError != 0 && openError != ELOOP && notRegular.isEmpty() && m_bBatchTimestamp &&
        QFileInfo::exists(logPath))
    {
        MakeUniqueResultFileName(-1, logPath);
        openError = openLog(logPath);
    }
    if (!notRegular.isEmpty())
    {
        RefuseBatchSwitch(notRegular, MB_ICONERROR);
        return FALSE;
    }
    if (openError == ELOOP && IsSymbolicLink(logPath))
    {
        NoteBatchFailure(SymbolicLinkRefusalText(logPath));
        return FALSE;
    }
    if (openError != 0)
    {
        const FileExceptionCause cause = openError == EWOULDBLOCK
                                             ? FileExceptionCause::sharingViolation
                                             : FileExceptionCauseFromErrno(openError);
        RefuseBatchSwitch(QStringLiteral("'%1'\n").arg(logPath) + GetFileExceptionText(cause),
                          MB_ICONERROR);
        return FALSE;
    }
    m_bBatchLogOpen = 1;
    BatchLogPath() = logPath;
    {
        std::lock_guard guard(runend::LogLock());
        HeldLog& held = HeldBatchLog();
        held.bHeld = true;
        held.bMade = made;
        held.given = resolved;
        held.text.clear();
    }
    WriteBatchLogHeader(connection, commandLine, resolved);
    return TRUE;
}

void CMainApp::WriteBatchLogHeader(const QString& connection, const QString& commandLine,
                                   const QString& logSwitchPath)
{
    const QString end = QStringLiteral("\n\n");
    QString masked, stripped, password;
    SplitConnectionStringPassword(connection, masked, stripped, password);
    QLocale english = QLocale::c();
    QString header =
        QStringLiteral("[Batch Start Date and Time]\n") +
        english.toString(m_dtBatchStart, QStringLiteral("dddd, MMMM dd, yyyy HH:mm:ss")) +
        QStringLiteral(".%1").arg(m_stBatchStartMilliseconds, 3, 10, QLatin1Char('0')) + end;
    const QString workingFolder = QDir::currentPath();
    if (!workingFolder.isEmpty())
        header += QStringLiteral("[Working Folder]\n") + workingFolder + end;
    if (!GetProgramFolder().isEmpty())
        header += QStringLiteral("[Module File Name]\n") + GetProgramFolder() +
                  QStringLiteral("/OVADO61") + end;
    header += QStringLiteral("[Command Line]\n-c ") + Quoted(masked) + QLatin1Char(' ') +
              commandLine + QStringLiteral("-g ") + Quoted(logSwitchPath) + QLatin1Char(' ') +
              (m_bBatchTimestamp ? QStringLiteral("-t") : QString()) + end;
    WriteBatchLog(header);
}

BOOL CMainApp::OpenBatchWindows(QString connection, const QStringList& files,
                                const ExportOptions& exportRecord)
{
    CMainFrame* frame = GetMainFrame();
    if (!frame)
        return FALSE;
    frame->RestoreWindowPlacement(m_bBatchLogOpen ? SW_SHOWMINIMIZED : SW_SHOWNORMAL);
    // From here on a signal ends a run of -e or -i within a known time,
    // whatever the database drivers do.
    if (m_bBatchExecute)
        runend::WatchRun();

    QString dataLinkFile;
    const int fileNameAt = connection.indexOf(QStringLiteral("FILE NAME="));
    if (fileNameAt >= 0)
    {
        dataLinkFile = connection.mid(fileNameAt + 10).trimmed();
        connection = LoadBatchDataLinkFile(dataLinkFile);
        if (connection.isEmpty())
            return TRUE;
    }

    // What a data link file holds was not typed here: it may not load code
    // or name files, as through the data-link route.
    m_bConnectionStringAsTyped = dataLinkFile.isEmpty();
    frame->m_bOpeningDataLinkFile = !dataLinkFile.isEmpty();
    // The windows of an executing run compare the output and the log with
    // the database as soon as their connection opened it, before they open
    // their file (CMainFrame::CreateQueryWindow).
    DatabaseCheck() = OpenedDatabaseCheck{exportRecord.m_strPath, false};
    bool opened = false;
    if (!files.isEmpty())
    {
        m_bOpeningBatchFiles = m_bBatchExecute != 0;
        opened = OpenBatchFiles(connection, files, exportRecord) != nullptr;
        m_bOpeningBatchFiles = false;
    }
    else if (CChildFrame* window = frame->CreateQueryWindow(connection))
        opened = !m_bBatchLogOpen || KeepBatchWritesOffDatabases(window);
    m_bConnectionStringAsTyped = false;
    frame->m_bOpeningDataLinkFile = false;
    // Refused as a switch is: the program ends as after any refusal of the
    // command line, with nothing more saved or written.
    if (DatabaseCheck().bRefused)
        return FALSE;

    if (opened && !dataLinkFile.isEmpty())
        m_recentDataLinkFiles.AddEntry(dataLinkFile);
    if (!opened)
    {
        NoteBatchFailure();
        // Nobody is there to close what is left open.
        if ((m_bUnattended || m_bBatchLogOpen) && IsWindowAliveAndEnabled(frame))
            PostCloseOnce(frame);
    }
    return TRUE;
}

CDocument* CMainApp::OpenBatchFiles(const QString& connection, const QStringList& files,
                                    const ExportOptions& exportRecord)
{
    CMainFrame* frame = GetMainFrame();
    if (!frame)
        return nullptr;
    CChildFrame* first = nullptr;
    try
    {
        for (const QString& file : files)
        {
            CChildFrame* window = nullptr;
            if (!first)
                window = frame->CreateQueryWindow(connection, file);
            else if (auto* active = dynamic_cast<CChildFrame*>(frame->GetActiveFrame()))
                window = frame->NewWindowWithCurrentConnection(active, file);
            if (!window || frame->m_bOpenDocumentFailed)
                return nullptr;
            if (!first)
                first = window;
            if (!m_bBatchExecute && frame->m_queryWindows.size() >= 2 && frame->m_wndMDIClient)
                MDICascade(frame->m_wndMDIClient);
        }
    }
    catch (...)
    {
        const QString text = HandledExceptionText();
        if (m_bBatchLogOpen)
        {
            NoteBatchFailure(text);
            if (IsWindowAliveAndEnabled(frame))
                PostCloseOnce(frame);
        }
        else
        {
            NoteBatchFailure();
            AfxMessageBox(text, MB_ICONERROR);
        }
        return nullptr;
    }

    // A long file is read on a thread while its window opens. The run waits
    // until every file is in, so that one refused (a script that mixes
    // encodings) or unreadable stops the whole list before anything runs,
    // whatever its size, as a short file's failure does.
    if (m_bBatchExecute)
        for (CChildFrame* window : frame->m_queryWindows)
            if (auto* pDoc =
                    window ? dynamic_cast<COrvaneDoc*>(window->GetActiveDocument()) : nullptr;
                pDoc && !pDoc->FinishLoading())
                return nullptr;

    if (m_bBatchExecute)
    {
        auto start = [this](CChildFrame* window)
        {
            // Without a display a failed run cannot wait for a user either.
            window->SetBatchModes(m_bBatchExecute, m_bBatchLogOpen || m_bUnattended);
            if (!m_bTerminating && window->CanExecuteQuery())
                window->ExecuteQuery();
            window->update();
        };
        if (!exportRecord.m_strPath.isEmpty())
        {
            if (auto* active = dynamic_cast<CChildFrame*>(frame->GetActiveFrame()))
            {
                active->SetSaveMode(exportRecord);
                active->SetUnattendedSaveRules(m_bBatchTimestamp, m_dtBatchStart,
                                               m_stBatchStartMilliseconds);
                start(active);
            }
        }
        else
        {
            const std::list<CChildFrame*> windows = frame->m_queryWindows;
            for (CChildFrame* window : windows)
                start(window);
        }
        if (!m_bBatchLogOpen)
            frame->showMinimized();
    }
    return first ? first->GetActiveDocument() : nullptr;
}
