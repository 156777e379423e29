// Starting things the way the desktop does: opening a document, folder or
// address with the program registered for it (the freedesktop.org
// associations that xdg-open also follows: mimeapps.list files and the
// installed desktop entries), starting a program with an argument list,
// finding the program registered for a document, and the desktop's
// terminal. Arguments always travel as a list straight to the new process;
// nothing is ever passed through a shell. Started processes are detached:
// they outlive the caller and are not waited for. Failures answer false
// with the Windows error number the program expects (platform/com/LastError.h), e.g.
// ERROR_NO_ASSOCIATION for a document no program is registered for.
// Reentrant: the associations are read afresh on each call; nothing
// throws.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace shell
{

// Opens the target with the "open" verb: a program file (an executable ELF
// file or script, or a bare name found on PATH) is started with the
// arguments; a document, folder or file: address is opened with the program
// registered for its MIME type or one of its parent types (a file: address
// with a fragment or query is handed over as the address, else as the
// path); any other address ("https:", "mailto:") with the program
// registered for its scheme.
// The arguments are only used when starting a program. Errors:
// ERROR_FILE_NOT_FOUND / ERROR_PATH_NOT_FOUND for a missing target,
// ERROR_NO_ASSOCIATION when nothing is registered, ERROR_ACCESS_DENIED or
// ERROR_BAD_FORMAT when the program cannot be started.
bool ShellExecuteOpen(const QString& target, const QStringList& arguments, unsigned& error);

// Opens a document, folder or address as ShellExecuteOpen does, but never
// starts the target itself: a program file (see IsProgramFile) is refused
// with ERROR_ACCESS_DENIED, and a bare name is not looked up on PATH. For
// links, which may come from anyone. When the program registered for the
// target is not installed, or runs in a terminal and no terminal is
// installed, the error is ERROR_FILE_NOT_FOUND and missing (when given)
// names that program.
struct MissingOpener
{
    QString program;       // the registered program's command name
    bool terminal = false; // it is there, but the terminal it needs is not
};
bool OpenDocument(const QString& target, unsigned& error, MissingOpener* missing = nullptr);

// True for an existing executable file that holds a program (ELF) or a
// script ("#!"); an executable bit alone does not make a document a program.
bool IsProgramFile(const QString& path);

// Starts the program (a path, or a bare name looked up on PATH) with the
// arguments, in workingFolder or, when that is empty, in the current folder.
bool StartProgram(const QString& program, const QStringList& arguments,
                  const QString& workingFolder, unsigned& error);

// The full path of the program registered to open the existing document
// (the document itself when it is a program); empty when the document does
// not exist or no program is registered.
QString FindExecutable(const QString& document);

// The desktop's terminal program: x-terminal-emulator, else $TERMINAL, else
// the first common terminal found on PATH; empty when none is installed.
QString FindTerminalEmulator();

// What finally starts a program once it was found and checked: the program's
// full path, its arguments and the working folder (empty: the current one);
// true when it started.
using ProgramStarter = std::function<bool(const QString& program, const QStringList& arguments,
                                          const QString& workingFolder)>;

// Replaces the starter and answers the one before; an empty starter restores
// the real one (a detached process). Tests install one to see what would
// start without starting anything; any thread may call it.
ProgramStarter SetProgramStarter(ProgramStarter starter);

// Opens the desktop's terminal in the folder; ERROR_FILE_NOT_FOUND when no
// terminal is installed.
bool OpenTerminal(const QString& folder, unsigned& error);

// Opens the folder holding path in the file manager registered for
// folders; ERROR_PATH_NOT_FOUND when that folder does not exist.
bool ShowInFileManager(const QString& path, unsigned& error);

} // namespace shell
