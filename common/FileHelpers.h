// The program's small services around files, folders, the desktop and
// plain text: safe file names made from any text, splitting a path,
// renaming and creating folders with the program's own error wording,
// telling a symbolic link, checking a file name, reading a whole text file, opening documents,
// programs and addresses, finding the program registered for a document,
// showing a file's folder, collecting registry subkeys, and a few text
// tests and a replace-all.
//
// Paths use '/'. Every function is reentrant and keeps no state; any thread
// may call them. Failures come back as a false result and an error text
// (empty on success); none of them throws. ShellOpen and ShowInExplorer
// leave the failure's Windows error number as the calling thread's last
// error.
#pragma once

#include <QByteArray>
#include <QString>

#include <set>

struct HKEY__;
using HKEY = HKEY__*;

// A copy of text in which every character other than an ASCII letter, an
// ASCII digit or the replacement itself is the replacement; one replacement
// per character (a non-ASCII character gives one, not one per UTF-8 byte).
// A null text gives an empty one.
QString ReplaceNonAlphanumeric(const QString& text, QChar replacement);

// ReplaceNonAlphanumeric with '_'.
QString MakeSafeFileName(const QString& text);

// A file-name stem of at most 15 characters from a query text: its first 15
// characters with line ends as '_', without the identifier quotes, made safe.
QString MakeShortFileName(const QString& text, const QString& openQuote, const QString& closeQuote);

// folder: everything up to and including the last '/'; name: the rest up to
// its last '.'; extension: after that '.', without it, trimmed.
void SplitPath(const QString& path, QString& folder, QString& name, QString& extension);

// The extension SplitPath gives.
QString GetFileExtension(const QString& path);

// Renames or moves a file or folder; never replaces an existing target. A
// file moved to another file system is copied and then removed.
bool RenameFile(const QString& oldName, const QString& newName, QString& error);

// Writes bytes as the whole new content of path, through a temporary file
// renamed over it: a failure leaves any earlier file as it was and no partial
// one behind, and error holds "'<path>'" and the reason on the next line.
bool WriteFileWhole(const QString& path, const QByteArray& bytes, QString& error);

// Creates the folder with all missing parents; nothing to do when the path
// exists (as a folder or a file). The path must be absolute.
void CreateFolderPath(const QString& path, QString& error);

// True when the path's last part is a symbolic link, whether or not what it
// points at exists; the link is not followed.
bool IsSymbolicLink(const QString& path);

// Why a command-line run does not write the file at path, a symbolic link:
// "'<path>'" and the reason on the next line.
QString SymbolicLinkRefusalText(const QString& path);

// Sets error when the name holds one of \ / : * ? " < > |, else empties it.
void ValidateFileName(const QString& name, QString& error);

// There are no short (8.3) names here: the short form of an existing
// folder is the folder itself, so an existing folder gives true with the
// path unchanged; a missing folder gives false with the path, or true with
// the file name alone when nameAloneAcceptable. A path without '/' gives
// false.
bool GetShortFolderPath(const QString& path, QString& output, bool nameAloneAcceptable);

// The whole file as UTF-8 text with CR LF line ends read as LF, trimmed at
// both ends.
bool ReadTextFile(const QString& path, QString& contents, QString& error);

// Opens a document, folder or address with the program registered for it,
// or starts a program. parameters are for programs: split into arguments
// as a command line is (blanks separate, double quotes group, three double
// quotes make a literal one) and handed over as a list, never through a
// shell.
bool ShellOpen(const QString& file, const QString& parameters, QString& error);

// Opens a document, folder or address (a path or a link) with the program
// registered for it, and never starts a program: a target that is one is
// refused with a message saying so. When the registered program, or the
// terminal it runs in, is not installed, the message names what is missing.
bool ShellOpenDocument(const QString& target, QString& error);

// The Tools menu's programs: the ODBC administrator (a graphical one, else
// the user's data-source file in the program registered for it,
// platform/shell/Tools.h) and the desktop's terminal opened in folder.
bool StartOdbcAdministrator(QString& error);
bool OpenCommandPrompt(const QString& folder, QString& error);

// The full path of the program registered for the existing document, or
// empty.
QString FindExecutableForFile(const QString& path);

// Opens the folder holding path in the file manager.
bool ShowInExplorer(const QString& path, QString& error);

// Orders texts as a byte comparison of their UTF-8 forms would (that is, by
// code point).
struct Utf8Less
{
    bool operator()(const QString& left, const QString& right) const;
};
using SortedTextSet = std::set<QString, Utf8Less>;

// Adds the path of every key below key to paths, recursively: prefix +
// "\\" + name, or the name alone for an empty prefix.
void CollectRegistrySubkeys(HKEY key, SortedTextSet& paths, const QString& prefix);

// True when text is empty or one character repeated.
bool IsSingleCharRepeated(const QString& text);

// True when text holds no space, tab, CR or LF.
bool HasNoWhiteSpace(const QString& text);

// "2147483647".
QString GetMaxIntText();

// Replaces every match of find in text, line by line (lines end at CR, so
// a match never spans one and CR LF line ends stay as they are), optionally
// ignoring case and only where the match is a whole word. Answers the
// number of replacements; an empty find changes nothing.
int ReplaceAllInText(QString& text, const QString& find, const QString& replacement, bool matchCase,
                     bool wholeWords);
