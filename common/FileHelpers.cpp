/*
 * Turns low-level results, errno values from file calls and Windows error codes from the shell
 * layer, into a bool and a message ready to show. Renaming, reading and writing map an errno to
 * wording, while the launching functions hand their code to ReportShellFailure, which also leaves
 * it as the thread's last error. The public functions with an error argument empty it before they
 * start work, so text in it means failure. The text helpers beside them share a few ASCII
 * character tests, so safe names, extensions and word boundaries do not vary with the locale.
 */
#include "common/FileHelpers.h"

#include "common/ErrorText.h"
#include "platform/com/LastError.h"
#include "platform/file/WholeFile.h"
#include "platform/shell/Folders.h"
#include "platform/shell/Launch.h"
#include "platform/shell/Tools.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QUrl>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
bool IsAsciiSpace(QChar c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Trims the blanks the program always trimmed (ASCII white space) and
// nothing else, so a non-breaking space at an end is kept.
QString TrimAscii(const QString& text)
{
    // The two ends close in on each other but never cross: for a text of blanks only, begin
    // reaches end, the second loop does not run and the result is empty.
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && IsAsciiSpace(text[begin]))
        ++begin;
    while (end > begin && IsAsciiSpace(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

// Non-ASCII letters such as accented ones give false, so they are replaced in safe file names and
// do not count as separators in whole-word matching.
bool IsAsciiAlphanumeric(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9');
}

// Whole-word matching treats every printable ASCII sign that is not a letter or digit as a
// boundary, the underscore included: "id" is a whole word in "user_id" but not in "idx".
bool IsWordSeparator(QChar c)
{
    const char16_t u = c.unicode();
    return u == '\t' || u == '\n' || u == '\r' || u == ' ' ||
           (u > ' ' && u < 0x7F && !IsAsciiAlphanumeric(c));
}

QString QuotedPath(const QString& path)
{
    return "'" + path + "'\n";
}

// GetLastErrorText is empty when the last error is 0; the fallback keeps a failure from being
// reported with no reason.
QString LastErrorTextOrUnknown()
{
    const QString text = GetLastErrorText();
    return text.isEmpty() ? QString::fromLatin1(kUnknownErrorText) : text;
}

// A file that would have been moved within one file system, done as copy
// and remove because the target lies on another one. QFile::copy never
// replaces an existing target.
int MoveFileAcrossFileSystems(const QString& oldName, const QString& newName)
{
    struct stat info
    {
    };
    // lstat judges the name itself, so a symbolic link is seen as a link and stopped by the next
    // test instead of having its target copied.
    if (::lstat(QFile::encodeName(oldName).constData(), &info) != 0)
        return errno;
    // Only regular files are moved this way. Folders and links keep EXDEV, which RenameFile
    // reports with the unknown-error text.
    if (!S_ISREG(info.st_mode))
        return EXDEV;
    // A taken target and a failed copy both give EACCES, which RenameFile words as "already exists
    // or could not be created", true of either.
    if (QFileInfo::exists(newName) || !QFile::copy(oldName, newName))
        return EACCES;
    if (::unlink(QFile::encodeName(oldName).constData()) != 0)
    {
        // The original could not be removed, so the copy is deleted again and the file stays only
        // under its old name. errno is saved first because the removal can overwrite it.
        const int unlinkErrno = errno;
        QFile::remove(newName);
        return unlinkErrno;
    }
    return 0;
}

// rename() as the program knew it: it fails rather than replace a target.
int RenameNoReplace(const QString& oldName, const QString& newName)
{
    const QByteArray from = QFile::encodeName(oldName);
    const QByteArray to = QFile::encodeName(newName);
    // With RENAME_NOREPLACE the kernel checks for the target and renames in one step, failing with
    // EEXIST when the target is there.
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    int result = errno;
    // These two values can mean that the flag is not supported, so the target is looked up by hand
    // before a plain rename. The separate link test is needed because exists() follows links and
    // answers false for one whose target is gone. If EINVAL had another cause, such as moving a
    // folder into itself, the plain rename returns it again.
    if (result == EINVAL || result == ENOSYS)
    {
        // The file system cannot refuse a replacement itself.
        if (QFileInfo::exists(newName) || QFileInfo(newName).isSymLink())
            return EEXIST;
        result = ::rename(from.constData(), to.constData()) == 0 ? 0 : errno;
    }
    // Either rename above can end in EXDEV, so this test comes after both.
    if (result == EXDEV)
        result = MoveFileAcrossFileSystems(oldName, newName);
    return result;
}

// Closes a file descriptor when it goes out of scope.
class FileDescriptor
{
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor()
    {
        // A failed open yields -1, which must not be passed to close.
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // Not copyable: two owners would close the same descriptor twice, and by then the number may
    // belong to another file.
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd;
};

// The whole file's bytes, or the errno of the failed open or read.
QByteArray ReadWholeFile(const QString& path, int& failure)
{
    // Callers must test failure and not the bytes, since an empty file also gives an empty array.
    failure = 0;
    // O_CLOEXEC keeps the descriptor from being inherited by programs that are started while the
    // file is open.
    const FileDescriptor file(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
    if (file.Get() < 0)
    {
        failure = errno;
        return QByteArray();
    }
    QByteArray bytes;
    char buffer[65536];
    for (;;)
    {
        // A read may return fewer bytes than asked for, so only 0 marks the end of the file. A
        // call interrupted by a signal (EINTR) is repeated; after another error the part already
        // read is dropped.
        const ssize_t got = ::read(file.Get(), buffer, sizeof buffer);
        if (got > 0)
            bytes.append(buffer, got);
        else if (got == 0)
            return bytes;
        else if (errno != EINTR)
        {
            failure = errno;
            return QByteArray();
        }
    }
}

// Always answers false, so a caller can return its result directly. The code has to be stored
// before the text is fetched, because the text is made from the thread's last error; a code of 0
// gives the unknown-error wording.
bool ReportShellFailure(DWORD code, QString& error)
{
    SetLastError(code);
    error = LastErrorTextOrUnknown();
    return false;
}
} // namespace

QString ReplaceNonAlphanumeric(const QString& text, QChar replacement)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i)
    {
        const QChar c = text[i];
        if (c == replacement || IsAsciiAlphanumeric(c))
        {
            result += c;
            continue;
        }
        result += replacement;
        // A character above U+FFFF takes two UTF-16 units. Skipping the second gives one
        // replacement for the pair, so "a", such a character and "b" become "a_b"; an unpaired
        // surrogate is replaced by itself.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
    }
    return result;
}

QString MakeSafeFileName(const QString& text)
{
    return ReplaceNonAlphanumeric(text, '_');
}

QString MakeShortFileName(const QString& text, const QString& openQuote, const QString& closeQuote)
{
    qsizetype length = qMin<qsizetype>(text.size(), 15);
    // When the cut at 15 would split a surrogate pair, it moves back to 14 and leaves the whole
    // character out.
    if (length > 0 && length < text.size() && text[length - 1].isHighSurrogate())
        --length;
    QString stem = text.left(length);
    // Line ends become '_' before the quotes are removed. The cut was made earlier still, so
    // removed quotes are not made up for by later characters: 15 characters with two quotes leave
    // 13.
    stem.replace('\n', '_');
    stem.replace('\r', '_');
    if (!openQuote.isEmpty())
        stem.remove(openQuote);
    if (!closeQuote.isEmpty())
        stem.remove(closeQuote);
    return MakeSafeFileName(stem);
}

// "/a/b.tar.gz" gives "/a/", "b.tar" and "gz", and ".profile" gives an empty name with the
// extension "profile". folder must not be the same object as path, because path is read again
// after folder is set.
void SplitPath(const QString& path, QString& folder, QString& name, QString& extension)
{
    const qsizetype slash = path.lastIndexOf('/');
    // Without a slash lastIndexOf gives -1, so the folder is empty and the file part is the whole
    // path.
    folder = path.left(slash + 1);
    const QString file = path.mid(slash + 1);
    // The dot is sought in the file part alone, so one in a folder name, as in "/a.b/c", does not
    // start an extension.
    const qsizetype dot = file.lastIndexOf('.');
    if (dot < 0)
    {
        name = file;
        extension.clear();
        return;
    }
    name = file.left(dot);
    extension = TrimAscii(file.mid(dot + 1));
}

QString GetFileExtension(const QString& path)
{
    QString folder, name, extension;
    SplitPath(path, folder, name, extension);
    return extension;
}

bool WriteFileWhole(const QString& path, const QByteArray& bytes, QString& error)
{
    error.clear();
    // WriteWhole answers 0 or an errno value, which is turned into a file failure cause and then
    // into its sentence.
    const int err = CWholeFile::WriteWhole(path, bytes);
    if (err == 0)
        return true;
    error = u'\'' + path + QStringLiteral("'\n") +
            GetFileExceptionText(FileExceptionCauseFromErrno(err));
    return false;
}

bool RenameFile(const QString& oldName, const QString& newName, QString& error)
{
    error.clear();
    try
    {
        switch (RenameNoReplace(oldName, newName))
        {
        case 0:
            return true;
        case ENOENT:
            error = QString("File or path specified by '%1' not found.").arg(oldName);
            break;
        // These errors are about the target, so the message names the new path, whereas ENOENT
        // above names the old one.
        case EACCES:
        case EPERM:
        case EEXIST:
        case ENOTEMPTY:
        case EISDIR:
        case ENOTDIR:
        case EBUSY:
        case EROFS:
            error = QString("File or directory specified by '%1' already exists or could not be "
                            "created.")
                        .arg(newName);
            break;
        case EINVAL:
            error = "'" + newName + "'.\nName contains invalid characters.";
            break;
        default:
            error = QString::fromLatin1(kUnknownErrorText);
            break;
        }
    }
    catch (...)
    {
        error = QString::fromLatin1(kUnknownErrorText);
    }
    return false;
}

void CreateFolderPath(const QString& path, QString& error)
{
    error.clear();
    try
    {
        if (QFileInfo::exists(path))
            return;
        const DWORD result = shell::SHCreateDirectoryEx(path);
        // The folder can come into being between the test above and this call, so an "already
        // exists" result counts as success.
        if (result == ERROR_SUCCESS || result == ERROR_FILE_EXISTS ||
            result == ERROR_ALREADY_EXISTS)
            return;
        error = QuotedPath(path) + "Invalid path.";
    }
    catch (...)
    {
        error = QuotedPath(path) + LastErrorTextOrUnknown();
    }
}

bool IsSymbolicLink(const QString& path)
{
    struct stat status
    {
    };
    // lstat does not follow the link, so a link with a missing target still gives true; a path
    // that cannot be examined gives false.
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISLNK(status.st_mode);
}

QString SymbolicLinkRefusalText(const QString& path)
{
    return QuotedPath(path) + "The file is a symbolic link. A command-line run writes no file "
                              "through a link; name the file itself.";
}

void ValidateFileName(const QString& name, QString& error)
{
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
    error.clear();
    // The first forbidden character found ends the search, since the message lists the whole set
    // anyway. An empty name passes.
    for (const QChar c : forbidden)
    {
        if (name.contains(c))
        {
            error = QuotedPath(name) + "A file name cannot contain any of the following " +
                    "characters:\n\t" + forbidden;
            return;
        }
    }
}

bool GetShortFolderPath(const QString& path, QString& output, bool nameAloneAcceptable)
{
    output = path;
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return false;
    const QString folder = path.left(slash);
    // For a file directly under the root, such as "/x.txt", the part before the slash is empty and
    // stands for "/".
    if (QFileInfo::exists(folder.isEmpty() ? QStringLiteral("/") : folder))
        return true;
    if (!nameAloneAcceptable)
        return false;
    output = path.mid(slash + 1);
    return true;
}

bool ReadTextFile(const QString& path, QString& contents, QString& error)
{
    contents.clear();
    error.clear();
    try
    {
        int failure = 0;
        const QByteArray bytes = ReadWholeFile(path, failure);
        if (failure != 0)
        {
            error =
                "'" + path + "'.\n" + GetFileExceptionText(FileExceptionCauseFromErrno(failure));
            return false;
        }
        // fromUtf8 does not fail on malformed bytes but puts replacement characters in their
        // place, so such a file still reads successfully.
        QString text = QString::fromUtf8(bytes);
        // Only CR LF pairs are changed; a lone CR inside the text stays.
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        contents = TrimAscii(text);
        return true;
    }
    catch (...)
    {
        contents.clear();
        error = LastErrorTextOrUnknown();
        return false;
    }
}

bool ShellOpen(const QString& file, const QString& parameters, QString& error)
{
    error.clear();
    try
    {
        DWORD code = ERROR_SUCCESS;
        if (shell::ShellExecuteOpen(file, QProcess::splitCommand(parameters), code))
            return true;
        return ReportShellFailure(code, error);
    }
    catch (...)
    {
        error = QString::fromLatin1(kUnknownErrorText);
        return false;
    }
}

bool ShellOpenDocument(const QString& target, QString& error)
{
    error.clear();
    try
    {
        DWORD code = ERROR_SUCCESS;
        shell::MissingOpener missing;
        if (shell::OpenDocument(target, code, &missing))
            return true;
        const QUrl url(target);
        // A file URL is turned into a plain path, for the program test, the type lookup and the
        // messages.
        const QString path = url.isLocalFile() ? url.toLocalFile() : target;
        // Access denied alone does not say why, so the program message is used only when the
        // target really is a program; otherwise the code falls through to the general report.
        if (code == ERROR_ACCESS_DENIED && shell::IsProgramFile(path))
        {
            error = QStringLiteral("'%1'\nThis is a program. It is not started: only documents, "
                                   "folders and addresses are opened here.")
                        .arg(path);
            return false;
        }
        if (code == ERROR_FILE_NOT_FOUND && !missing.program.isEmpty())
        {
            // Both values go into one arg call, which fills the places in a single pass, so a path
            // that itself contains "%2" is shown unchanged.
            error = missing.terminal
                        ? QStringLiteral("'%1'\nThe program registered to open it, \"%2\", runs in "
                                         "a terminal, and no terminal program is installed "
                                         "(x-terminal-emulator).")
                              .arg(path, missing.program)
                        : QStringLiteral("'%1'\nThe program registered to open it, \"%2\", is "
                                         "not installed.")
                              .arg(path, missing.program);
            return false;
        }
        if (code == ERROR_NO_ASSOCIATION)
        {
            // A plain path parses as a relative URL and is described by its MIME type, like a file
            // URL; an address with another scheme is described by that scheme, for example "mailto
            // addresses".
            const QString type = url.isLocalFile() || !url.isValid() || url.isRelative()
                                     ? QMimeDatabase().mimeTypeForFile(path).name()
                                     : url.scheme() + QStringLiteral(" addresses");
            error = QStringLiteral("'%1'\nNo installed program is registered to open it (%2).")
                        .arg(path, type);
            return false;
        }
        return ReportShellFailure(code, error);
    }
    catch (...)
    {
        error = QString::fromLatin1(kUnknownErrorText);
        return false;
    }
}

bool StartOdbcAdministrator(QString& error)
{
    error.clear();
    try
    {
        DWORD code = ERROR_SUCCESS;
        if (shell::StartOdbcAdministrator(code))
            return true;
        return ReportShellFailure(code, error);
    }
    catch (...)
    {
        error = QString::fromLatin1(kUnknownErrorText);
        return false;
    }
}

bool OpenCommandPrompt(const QString& folder, QString& error)
{
    error.clear();
    try
    {
        DWORD code = ERROR_SUCCESS;
        if (shell::OpenTerminal(folder, code))
            return true;
        return ReportShellFailure(code, error);
    }
    catch (...)
    {
        error = QString::fromLatin1(kUnknownErrorText);
        return false;
    }
}

QString FindExecutableForFile(const QString& path)
{
    try
    {
        return shell::FindExecutable(path);
    }
    catch (...)
    {
        // An exception looks the same to the caller as no registered program: an empty path.
        return QString();
    }
}

bool ShowInExplorer(const QString& path, QString& error)
{
    error.clear();
    try
    {
        DWORD code = ERROR_SUCCESS;
        if (shell::ShowInFileManager(path, code))
            return true;
        return ReportShellFailure(code, error);
    }
    catch (...)
    {
        error = QString::fromLatin1(kUnknownErrorText);
        return false;
    }
}

bool Utf8Less::operator()(const QString& left, const QString& right) const
{
    const qsizetype common = qMin(left.size(), right.size());
    for (qsizetype i = 0; i < common; ++i)
    {
        const char16_t a = left[i].unicode();
        const char16_t b = right[i].unicode();
        if (a == b)
            continue;
        // UTF-16 order differs from code-point order only where a surrogate
        // (a character above U+FFFF) meets a character from U+E000 up.
        const bool aSurrogate = a >= 0xD800 && a <= 0xDFFF;
        const bool bSurrogate = b >= 0xD800 && b <= 0xDFFF;
        // Example: U+FFFD against U+1F600, stored as D83D DE00. By unit D83D is the smaller, yet
        // its character is the larger, so the side without the surrogate sorts first. Below U+D800
        // the plain comparison already agrees.
        if (aSurrogate != bSurrogate && (a >= 0xE000 || b >= 0xE000))
            return bSurrogate;
        return a < b;
    }
    // One text is a prefix of the other, so the shorter sorts first; equal texts give false, as
    // std::set needs to recognise duplicates.
    return left.size() < right.size();
}

bool IsSingleCharRepeated(const QString& text)
{
    for (const QChar c : text)
    {
        // front() is reached only inside the loop, so it is not called on an empty text, which
        // gives true.
        if (c != text.front())
            return false;
    }
    return true;
}

// Narrower than IsAsciiSpace: vertical tab and form feed are not counted here.
bool HasNoWhiteSpace(const QString& text)
{
    for (const QChar c : text)
    {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
            return false;
    }
    return true;
}

QString GetMaxIntText()
{
    return QString::number(std::numeric_limits<std::int32_t>::max());
}

int ReplaceAllInText(QString& text, const QString& find, const QString& replacement, bool matchCase,
                     bool wholeWords)
{
    // An empty search text would match at every position without moving forward.
    if (find.isEmpty())
        return 0;
    // Lower-casing one character at a time keeps every position of the copy
    // equal to the same position in the original.
    auto lower = [](QString s)
    {
        for (QChar& c : s)
            c = c.toLower();
        return s;
    };
    const QString findKey = matchCase ? find : lower(find);
    const QString replacementKey = matchCase ? replacement : lower(replacement);
    int count = 0;
    // After CR LF the next piece begins with the LF, which IsWordSeparator accepts, so a word at
    // the start of that line still counts as whole.
    QStringList lines = text.split('\r');
    for (QString& line : lines)
    {
        // Matches are searched in key, while boundaries are tested and results built in line. The
        // two must keep the same length and positions, so each replacement is made in both.
        QString key = matchCase ? line : lower(line);
        qsizetype from = 0;
        for (;;)
        {
            const qsizetype at = key.indexOf(findKey, from);
            if (at < 0)
                break;
            const qsizetype after = at + find.size();
            const bool wholeWord = (at == 0 && after == line.size()) ||
                                   ((at == 0 || IsWordSeparator(line[at - 1])) &&
                                    (after == line.size() || IsWordSeparator(line[after])));
            if (wholeWords && !wholeWord)
            {
                // A match that is not a whole word is stepped over in full, so one overlapping it
                // is not tried.
                from = after;
                continue;
            }
            line.replace(at, find.size(), replacement);
            key.replace(at, find.size(), replacementKey);
            ++count;
            // The search goes on behind the inserted text, so replacing "a" with "aa" ends.
            // Replacing whole word "id" with "key" in "Id id_x", ignoring case, changes position
            // 0, resumes at 3, finds 4 and gives "key key_x" with a count of 2.
            from = at + replacement.size();
        }
    }
    if (count > 0)
        text = lines.join('\r');
    return count;
}
