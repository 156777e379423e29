/*
 * Starts programs and opens documents, addresses and folders with the programs registered for
 * them. An opening call sorts its target into address, program file or document; programs go
 * straight to StartProgram, the rest through OpenWithRegisteredProgram, which turns a desktop
 * entry into a command and then also ends in StartProgram. That function does the checks and hands
 * the start to a replaceable starter, the one piece of state shared between calls and guarded by a
 * lock. Failures come back as Win32-style error numbers.
 */
#include "platform/shell/Launch.h"

#include "platform/com/LastError.h"
#include "platform/shell/detail/ChildProcess.h"
#include "platform/shell/detail/DesktopEntries.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

#include <mutex>

namespace shell
{
namespace
{
std::mutex& StarterLock()
{
    static std::mutex lock;
    return lock;
}

// Read or replaced only while StarterLock is held. An empty starter means StartDetached does the
// work.
ProgramStarter& CurrentStarter()
{
    static ProgramStarter starter;
    return starter;
}

bool StartDetached(const QString& program, const QStringList& arguments,
                   const QString& workingFolder)
{
    QString error;
    return detail::StartDetachedProgram({program, arguments, workingFolder}, error);
}

bool IsAddress(const QString& target)
{
    // At least two characters must precede the colon, so "mailto:x" is an address but "C:\x" is
    // not. A relative file name such as "notes:1" counts as an address too.
    static const QRegularExpression scheme("^[A-Za-z][A-Za-z0-9+.-]+:");
    return scheme.match(target).hasMatch();
}

// missing is written only when a program could not be found: the terminal an entry needs, or the
// program to be started. On other failures it keeps what the caller put there.
bool OpenWithRegisteredProgram(const QString& target, unsigned& error,
                               MissingOpener* missing = nullptr)
{
    const auto entry = detail::FindDefaultApplication(detail::MimeTypesForTarget(target));
    if (!entry)
    {
        error = ERROR_NO_ASSOCIATION;
        return false;
    }
    QStringList command;
    if (!detail::BuildCommand(*entry, {target}, command))
    {
        error = ERROR_NO_ASSOCIATION;
        return false;
    }
    if (entry->terminal)
    {
        const QString terminal = FindTerminalEmulator();
        if (terminal.isEmpty())
        {
            error = ERROR_FILE_NOT_FOUND;
            if (missing)
                *missing = {command.first(), true};
            return false;
        }
        // Prepended in reverse: {"vim", "/a"} becomes {terminal, "-e", "vim", "/a"}, so the
        // program taken off the front below is the terminal.
        command.prepend("-e");
        command.prepend(terminal);
    }
    const QString program = command.takeFirst();
    if (!StartProgram(program, command, entry->workingFolder, error))
    {
        if (missing && error == ERROR_FILE_NOT_FOUND)
            *missing = {program, false};
        return false;
    }
    return true;
}
} // namespace

// An executable bit alone, common on files copied from other systems, does
// not make a document a program.
bool IsProgramFile(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile() || !info.isExecutable())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Reading needs read permission, so a file that may only be executed does not count as a
    // program here. A file shorter than four bytes can still match "#!".
    const QByteArray head = file.read(4);
    return head == QByteArray("\x7f"
                              "ELF",
                              4) ||
           head.startsWith("#!");
}

bool StartProgram(const QString& program, const QStringList& arguments,
                  const QString& workingFolder, unsigned& error)
{
    error = ERROR_SUCCESS;
    // A name with a slash is used as given, a relative one against this process's current folder
    // and not workingFolder; a bare name is looked up in PATH.
    const QString resolved =
        program.contains('/') ? program : QStandardPaths::findExecutable(program);
    const QFileInfo info(resolved);
    if (resolved.isEmpty() || !info.exists())
    {
        error = ERROR_FILE_NOT_FOUND;
        return false;
    }
    if (!info.isFile() || !info.isExecutable())
    {
        error = ERROR_ACCESS_DENIED;
        return false;
    }
    if (!workingFolder.isEmpty() && !QFileInfo(workingFolder).isDir())
    {
        error = ERROR_DIRECTORY;
        return false;
    }
    ProgramStarter starter;
    {
        // Copied under the lock but called after its release, so a slow starter blocks nobody and
        // one that calls SetProgramStarter does not deadlock.
        std::lock_guard lock(StarterLock());
        starter = CurrentStarter();
    }
    const QString absolute = info.absoluteFilePath();
    if (!(starter ? starter(absolute, arguments, workingFolder)
                  : StartDetached(absolute, arguments, workingFolder)))
    {
        // Whatever stopped the start, the caller sees this one number; StartDetached drops the
        // error text.
        error = ERROR_BAD_FORMAT;
        return false;
    }
    return true;
}

// Returns the replaced starter so that the caller can put it back later; passing an empty one
// restores the detached start.
ProgramStarter SetProgramStarter(ProgramStarter starter)
{
    std::lock_guard lock(StarterLock());
    ProgramStarter previous = std::move(CurrentStarter());
    CurrentStarter() = std::move(starter);
    return previous;
}

// arguments reach the target only when it is itself a program; a registered opener receives just
// the target.
bool ShellExecuteOpen(const QString& target, const QStringList& arguments, unsigned& error)
{
    error = ERROR_SUCCESS;
    if (target.isEmpty())
    {
        error = ERROR_FILE_NOT_FOUND;
        return false;
    }
    QString path = target;
    // A file: address that points into its document (a fragment or a query)
    // goes to the registered program whole, or the place would be lost.
    bool bKeepAddress = false;
    if (IsAddress(target))
    {
        if (!target.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
            return OpenWithRegisteredProgram(target, error);
        const QUrl url(target);
        path = url.toLocalFile();
        bKeepAddress = url.hasFragment() || url.hasQuery();
    }
    else if (!target.contains('/'))
    {
        // A bare name is tried in PATH first; only when nothing is found there is it taken as a
        // file in the current folder.
        const QString onPath = QStandardPaths::findExecutable(target);
        if (!onPath.isEmpty())
            return StartProgram(onPath, arguments, QString(), error);
    }
    const QFileInfo info(path);
    if (!info.exists())
    {
        error = info.absoluteDir().exists() ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
        return false;
    }
    if (IsProgramFile(path))
        return StartProgram(info.absoluteFilePath(), arguments, QString(), error);
    return OpenWithRegisteredProgram(bKeepAddress ? target : info.absoluteFilePath(), error);
}

// Unlike ShellExecuteOpen, this never runs the target itself: a program file is refused, also when
// named by a file: address, and a bare name is not looked up in PATH.
bool OpenDocument(const QString& target, unsigned& error, MissingOpener* missing)
{
    error = ERROR_SUCCESS;
    if (target.isEmpty())
    {
        error = ERROR_FILE_NOT_FOUND;
        return false;
    }
    QString path = target;
    bool bKeepAddress = false;
    if (IsAddress(target))
    {
        if (!target.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
            return OpenWithRegisteredProgram(target, error, missing);
        const QUrl url(target);
        path = url.toLocalFile();
        bKeepAddress = url.hasFragment() || url.hasQuery();
    }
    const QFileInfo info(path);
    if (!info.exists())
    {
        error = info.absoluteDir().exists() ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
        return false;
    }
    if (IsProgramFile(path))
    {
        error = ERROR_ACCESS_DENIED;
        return false;
    }
    return OpenWithRegisteredProgram(bKeepAddress ? target : info.absoluteFilePath(), error,
                                     missing);
}

QString FindExecutable(const QString& document)
{
    const QFileInfo info(document);
    if (!info.exists())
        return QString();
    if (IsProgramFile(document))
        return info.absoluteFilePath();
    const auto entry =
        detail::FindDefaultApplication(detail::MimeTypesForTarget(info.absoluteFilePath()));
    QStringList command;
    if (!entry || !detail::BuildCommand(*entry, {info.absoluteFilePath()}, command))
        return QString();
    // For an entry that runs in a terminal this is the entry's own program, not the terminal.
    return command.first();
}

QString FindTerminalEmulator()
{
    // Order decides: the system's alternative comes before $TERMINAL, and both before the fixed
    // names. The whole value of $TERMINAL is taken as one name or path, without arguments.
    QStringList candidates{"x-terminal-emulator"};
    const QString preferred = qEnvironmentVariable("TERMINAL");
    if (!preferred.isEmpty())
        candidates << preferred;
    candidates << "gnome-terminal"
               << "konsole"
               << "xfce4-terminal"
               << "mate-terminal"
               << "lxterminal"
               << "qterminal"
               << "terminator"
               << "xterm";
    for (const QString& candidate : candidates)
    {
        const QString found = candidate.contains('/')
                                  ? (QFileInfo(candidate).isExecutable() ? candidate : QString())
                                  : QStandardPaths::findExecutable(candidate);
        if (!found.isEmpty())
            return found;
    }
    return QString();
}

bool OpenTerminal(const QString& folder, unsigned& error)
{
    const QString terminal = FindTerminalEmulator();
    if (terminal.isEmpty())
    {
        error = ERROR_FILE_NOT_FOUND;
        return false;
    }
    return StartProgram(terminal, {}, folder, error);
}

bool ShowInFileManager(const QString& path, unsigned& error)
{
    const QFileInfo info(path);
    // The parent folder is what opens: "/a/b.txt" leads to "/a". The file itself need not exist,
    // only its folder.
    const QString folder = info.absolutePath();
    if (!QFileInfo(folder).isDir())
    {
        error = ERROR_PATH_NOT_FOUND;
        return false;
    }
    return OpenWithRegisteredProgram(folder, error);
}

} // namespace shell
