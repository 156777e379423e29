#include "querywindow/FindInFilesSearch.h"

#include "common/ErrorText.h"
#include "editor/SqlFile.h"
#include "explorer/ObjectFilter.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <tuple>

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Output and status reach the window at most this often while the walk goes on.
constexpr qint64 kNotifyIntervalMs = 100;
// A large file is scanned in parts of this size, so Stop is seen inside it.
constexpr std::size_t kScanPart = std::size_t{8} << 20;

qint64 NowMs()
{
    static const QElapsedTimer clock = []
    {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return clock.elapsed();
}

QString YesNo(bool b)
{
    return b ? QStringLiteral("Yes") : QStringLiteral("No");
}

bool IsUtf16Bom(const QByteArray& bytes)
{
    return bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
}

unsigned char FoldAscii(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

// The first byte sequence of data..data+n equal to needle (ASCII case
// folded when bFold); true when there is one. The needle is not empty.
bool BytesHold(const char* data, std::size_t n, const QByteArray& needle, bool bFold,
               const std::atomic<bool>& bStop)
{
    const std::size_t m = static_cast<std::size_t>(needle.size());
    if (n < m)
        return false;
    if (!bFold)
    {
        for (std::size_t at = 0; at < n && !bStop; at += kScanPart)
        {
            const std::size_t len = std::min(n - at, kScanPart + m - 1);
            if (::memmem(data + at, len, needle.constData(), m))
                return true;
        }
        return false;
    }
    // The rarest-looking anchor would be better; the first byte, searched in
    // both cases with memchr, keeps the scan at memory speed for words.
    const unsigned char first = static_cast<unsigned char>(needle[0]);
    const unsigned char lower = FoldAscii(first);
    const unsigned char upper =
        lower >= 'a' && lower <= 'z' ? static_cast<unsigned char>(lower - ('a' - 'A')) : lower;
    auto restMatches = [&](const char* p)
    {
        for (std::size_t k = 1; k < m; ++k)
            if (FoldAscii(static_cast<unsigned char>(p[k])) !=
                FoldAscii(static_cast<unsigned char>(needle[static_cast<qsizetype>(k)])))
                return false;
        return true;
    };
    const char* const end = data + n - m + 1; // candidate starts lie before end
    auto find = [end](unsigned char c, const char* from)
    {
        if (from >= end)
            return end;
        const void* hit = std::memchr(from, c, static_cast<std::size_t>(end - from));
        return hit ? static_cast<const char*>(hit) : end;
    };
    const char* nextLower = find(lower, data);
    const char* nextUpper = lower == upper ? end : find(upper, data);
    const char* checked = data;
    for (;;)
    {
        const char* candidate = std::min(nextLower, nextUpper);
        if (candidate >= end)
            return false;
        if (restMatches(candidate))
            return true;
        if (candidate == nextLower)
            nextLower = find(lower, candidate + 1);
        else
            nextUpper = find(upper, candidate + 1);
        if (static_cast<std::size_t>(candidate - checked) >= kScanPart)
        {
            checked = candidate;
            if (bStop)
                return false;
        }
    }
}

// A character of the sample as text: its UTF-8 sequence when it is one (its
// length in *pLen), else the byte as Latin-1.
char32_t SampleChar(const unsigned char* p, std::size_t nLeft, std::size_t* pLen)
{
    const unsigned char b = p[0];
    std::size_t len = 0;
    char32_t c = 0;
    if (b >= 0xC2 && b <= 0xDF)
    {
        len = 2;
        c = b & 0x1F;
    }
    else if (b >= 0xE0 && b <= 0xEF)
    {
        len = 3;
        c = b & 0x0F;
    }
    else if (b >= 0xF0 && b <= 0xF4)
    {
        len = 4;
        c = b & 0x07;
    }
    if (len == 0 || len > nLeft)
    {
        *pLen = 1;
        return b;
    }
    for (std::size_t k = 1; k < len; ++k)
    {
        if ((p[k] & 0xC0) != 0x80)
        {
            *pLen = 1;
            return b;
        }
        c = (c << 6) | (p[k] & 0x3F);
    }
    *pLen = len;
    return c;
}
} // namespace

int ReadFileBytes(const QString& path, QByteArray& bytes)
{
    bytes.clear();
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0)
    {
        const int err = errno;
        ::close(fd);
        return err;
    }
    // The size is a first guess: a file that grows meanwhile is read to its end.
    qsizetype nHave = 0;
    bytes.resize(std::max<qsizetype>(static_cast<qsizetype>(st.st_size), 0) + 1);
    for (;;)
    {
        if (nHave == bytes.size())
            bytes.resize(bytes.size() * 2);
        const ssize_t got =
            ::read(fd, bytes.data() + nHave, static_cast<std::size_t>(bytes.size() - nHave));
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            const int err = errno;
            ::close(fd);
            bytes.clear();
            return err;
        }
        if (got == 0)
            break;
        nHave += got;
    }
    ::close(fd);
    bytes.truncate(nHave);
    return 0;
}

QString FormatFindInFilesHeader(const FindInFilesRequest& r)
{
    return QStringLiteral("             Find what: '%1'\n").arg(r.strFindWhat) +
           QStringLiteral("         Files of type: %1\n").arg(r.strFilesOfType) +
           QStringLiteral("               Look in: %1\n").arg(r.strLookIn) +
           QStringLiteral("            Match case: %1\n").arg(YesNo(r.bMatchCase)) +
           QStringLiteral("      Match whole word: %1\n").arg(YesNo(r.bMatchWholeWord)) +
           QStringLiteral("    Look in subfolders: %1\n").arg(YesNo(r.bLookInSubfolders)) +
           QStringLiteral("Output file names only: %1\n").arg(YesNo(r.bFileNamesOnly)) +
           QStringLiteral("     Skip binary files: %1\n\n").arg(YesNo(r.bSkipBinaryFiles));
}

QString FormatFindInFilesFooter(int nOccurrences, int nMatchingFiles, int nFilesSearched,
                                int nUnreadable, bool bStopped, bool bLeadingBreak)
{
    QString footer =
        QStringLiteral("Total occurrences found: %1; Matching files: %2; Total files searched: %3")
            .arg(nOccurrences)
            .arg(nMatchingFiles)
            .arg(nFilesSearched);
    if (nUnreadable > 0)
        footer += QStringLiteral("; Files not read: %1").arg(nUnreadable);
    if (bStopped)
        footer += QStringLiteral("\nStopped.");
    return bLeadingBreak ? QStringLiteral("\n") + footer : footer;
}

bool IsBinarySample(const QByteArray& sample)
{
    const std::size_t n =
        static_cast<std::size_t>(std::min<qsizetype>(sample.size(), kBinarySampleSize));
    if (n == 0)
        return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(sample.constData());
    const void* nul = std::memchr(bytes, 0, n);
    const std::size_t nText =
        nul ? static_cast<std::size_t>(static_cast<const unsigned char*>(nul) - bytes) : n;
    // Line ends are LF here, with or without a CR before them.
    if (!std::memchr(bytes, '\n', nText) && n == static_cast<std::size_t>(kBinarySampleSize))
        return true;
    std::size_t nOdd = 0;
    for (std::size_t i = 0; i < n;)
    {
        if (bytes[i] < 0x80)
        {
            ++i;
            continue;
        }
        std::size_t len = 1;
        const char32_t c = SampleChar(bytes + i, n - i, &len);
        const bool bText = len > 1 ? QChar::isPrint(c) || QChar::isPunct(c) || QChar::isSpace(c)
                                   : c >= 0xA0; // a Latin-1 byte: its controls are not text
        if (!bText)
            nOdd += len;
        i += len;
    }
    return nOdd > n * 7 / 100;
}

bool LineMatches(const QString& line, const QString& text, bool bMatchCase, bool bWholeWord)
{
    if (text.isEmpty())
        return false;
    const QString hay = bMatchCase ? line : line.toLower();
    const QString needle = bMatchCase ? text : text.toLower();
    for (qsizetype from = 0;;)
    {
        const qsizetype at = hay.indexOf(needle, from);
        if (at < 0)
            return false;
        if (!bWholeWord || IsWholeWordAt(hay, at, needle.size()))
            return true;
        from = at + 1;
    }
}

struct CFindInFilesSearch::Walk
{
    bool bSeveralPatterns = false;
    bool bAllFiles = false;
    QString needle;         // as compared: lower case without match case
    QByteArray bytesNeedle; // the ASCII needle for the byte scan; empty when it cannot be used
    QByteArray buffer;
    // Folders by device, inode and upper-cased pattern.
    std::set<std::tuple<dev_t, ino_t, QString>> visitedFolders;
    std::set<QString> visitedFiles; // with several patterns
};

CFindInFilesSearch::CFindInFilesSearch(FindInFilesRequest request, FindInFilesReader reader)
    : m_request(std::move(request)),
      m_reader(reader ? std::move(reader) : FindInFilesReader(ReadFileBytes))
{
}

CFindInFilesSearch::~CFindInFilesSearch()
{
    Stop();
    Join();
}

void CFindInFilesSearch::Start(std::function<void()> notify)
{
    m_notify = std::move(notify);
    m_thread = std::thread([this] { RunWalk(); });
}

void CFindInFilesSearch::Run()
{
    RunWalk();
}

void CFindInFilesSearch::Join()
{
    if (m_thread.joinable())
        m_thread.join();
}

CFindInFilesSearch::Progress CFindInFilesSearch::TakeProgress()
{
    Progress progress;
    std::lock_guard<std::mutex> lock(m_lock);
    progress.output.swap(m_output);
    progress.tags.swap(m_tags);
    progress.strSearching = m_strSearching;
    progress.bDone = m_bDone;
    return progress;
}

QString CFindInFilesSearch::Failure()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_strFailure;
}

void CFindInFilesSearch::RunWalk()
{
    bool bFailed = false;
    QString failure;
    try
    {
        Walk walk;
        walk.bSeveralPatterns = m_request.patterns.size() > 1;
        walk.bAllFiles =
            walk.bSeveralPatterns && m_request.patterns.contains(QStringLiteral("*.*"));
        walk.needle =
            m_request.bMatchCase ? m_request.strFindWhat : m_request.strFindWhat.toLower();
        const QByteArray utf8 = m_request.strFindWhat.toUtf8();
        if (!utf8.isEmpty() &&
            std::all_of(utf8.begin(), utf8.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
            walk.bytesNeedle = utf8;
        for (const QString& entered : m_request.folders)
        {
            QString folder = entered.trimmed();
            if (folder.isEmpty())
                continue;
            if (m_bStop)
                break;
            folder = QFileInfo(folder).absoluteFilePath();
            struct stat st
            {
            };
            if (::stat(QFile::encodeName(folder).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
            {
                const int err = errno ? errno : ENOTDIR;
                Emit(QStringLiteral("%1 (Error): %2\n")
                         .arg(folder, QString::fromLocal8Bit(std::strerror(err))),
                     QString(), 0);
                continue;
            }
            for (const QString& pattern : m_request.patterns)
            {
                if (m_bStop)
                    break;
                if (walk.bAllFiles &&
                    walk.visitedFolders.count({st.st_dev, st.st_ino, QStringLiteral("*.*")}))
                    break;
                if (!walk.visitedFolders.insert({st.st_dev, st.st_ino, pattern.toUpper()}).second)
                    continue;
                SearchFolder(walk, folder, pattern);
            }
        }
    }
    catch (const std::exception& e)
    {
        bFailed = true;
        failure = QString::fromLocal8Bit(e.what());
    }
    catch (...)
    {
        bFailed = true;
    }
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (bFailed)
            m_strFailure =
                failure.trimmed().isEmpty() ? QString::fromLatin1(kUnknownErrorText) : failure;
        m_bDone = true;
    }
    NotifyIfDue(true);
}

void CFindInFilesSearch::SearchFolder(Walk& walk, const QString& folder, const QString& pattern)
{
    if (m_bStop)
        return;
    SetSearching(folder);
    const QByteArray folderBytes = QFile::encodeName(folder);
    DIR* dir = ::opendir(folderBytes.constData());
    if (!dir)
    {
        Emit(QStringLiteral("%1 (Error): %2\n")
                 .arg(folder, QString::fromLocal8Bit(std::strerror(errno))),
             QString(), 0);
        return;
    }
    std::vector<std::string> files;
    std::vector<std::string> folders;
    const QByteArray patternBytes = QFile::encodeName(pattern);
    const bool bAny = pattern == QLatin1String("*.*") || pattern == QLatin1String("*");
    while (const dirent* entry = ::readdir(dir))
    {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        unsigned char type = entry->d_type;
        if (type == DT_UNKNOWN || type == DT_LNK)
        {
            struct stat st
            {
            };
            if (::fstatat(::dirfd(dir), name, &st, 0) != 0)
                type = DT_REG; // a dangling link: opening it reports why
            else
                type = S_ISDIR(st.st_mode) ? DT_DIR : DT_REG;
        }
        if (type == DT_DIR)
            folders.emplace_back(name);
        else if (bAny || ::fnmatch(patternBytes.constData(), name, FNM_CASEFOLD) == 0)
            files.emplace_back(name);
    }
    ::closedir(dir);
    // Listed in name order, so a run reads the same every time.
    std::sort(files.begin(), files.end());
    std::sort(folders.begin(), folders.end());
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    for (const std::string& name : files)
    {
        if (m_bStop)
            return;
        const QString path = prefix + QFile::decodeName(name.c_str());
        if (walk.bSeveralPatterns && !walk.visitedFiles.insert(path).second)
            continue;
        SearchFile(walk, path);
        NotifyIfDue(false);
    }
    if (!m_request.bLookInSubfolders)
        return;
    for (const std::string& name : folders)
    {
        if (m_bStop)
            return;
        const QString path = prefix + QFile::decodeName(name.c_str());
        struct stat st
        {
        };
        if (::stat(QFile::encodeName(path).constData(), &st) != 0)
            continue;
        if (walk.bAllFiles &&
            walk.visitedFolders.count({st.st_dev, st.st_ino, QStringLiteral("*.*")}))
            continue;
        // Also ends a directory link that leads back to a folder on the way.
        if (!walk.visitedFolders.insert({st.st_dev, st.st_ino, pattern.toUpper()}).second)
            continue;
        SearchFolder(walk, path, pattern);
        SetSearching(folder);
    }
}

void CFindInFilesSearch::SearchFile(Walk& walk, const QString& path)
{
    QByteArray& bytes = walk.buffer;
    if (const int err = m_reader(path, bytes); err != 0)
    {
        ++m_nUnreadable;
        Emit(QStringLiteral("%1 (Error): %2\n")
                 .arg(path, GetFileExceptionText(FileExceptionCauseFromErrno(err))),
             QString(), 0);
        return;
    }
    if (m_request.bSkipBinaryFiles && IsBinarySample(bytes.left(kBinarySampleSize)))
        return;
    ++m_nFilesSearched;
    const bool bUtf16 = IsUtf16Bom(bytes);
    if (!bUtf16 && !walk.bytesNeedle.isEmpty() &&
        !BytesHold(bytes.constData(), static_cast<std::size_t>(bytes.size()), walk.bytesNeedle,
                   !m_request.bMatchCase, m_bStop))
        return;
    bool bCrLf = false;
    const QString text = DecodeSqlText(bytes, bCrLf);
    int nFound = 0;
    int nLine = 0;
    QString block;
    std::vector<std::pair<QString, int>> tags;
    for (qsizetype start = 0; start <= text.size() && !m_bStop;)
    {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        const bool bLast = end < 0;
        if (bLast)
            end = text.size();
        ++nLine;
        // The text after the last line end is a line only when it holds something.
        if (bLast && end == start && nLine > 1)
            break;
        const QString line = text.mid(start, end - start);
        if (LineMatches(line, m_request.strFindWhat, m_request.bMatchCase,
                        m_request.bMatchWholeWord))
        {
            ++nFound;
            ++m_nOccurrences;
            if (m_request.bFileNamesOnly)
            {
                Emit(path + QLatin1Char('\n'), path, 1);
                break;
            }
            Emit(QStringLiteral("%1 (%2): ").arg(path).arg(nLine) + line + QLatin1Char('\n'), path,
                 nLine);
        }
        if (bLast)
            break;
        start = end + 1;
        if ((nLine & 0xFFF) == 0)
            NotifyIfDue(false);
    }
    if (nFound > 0)
        ++m_nMatchingFiles;
}

void CFindInFilesSearch::Emit(const QString& text, const QString& path, int nLine)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_output += text;
        if (!path.isEmpty())
            m_tags.emplace_back(path, nLine);
    }
    m_bDirty = true;
}

void CFindInFilesSearch::SetSearching(const QString& folder)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_strSearching = folder;
    }
    m_bDirty = true;
}

void CFindInFilesSearch::NotifyIfDue(bool bForce)
{
    if (!m_notify)
        return;
    const qint64 now = NowMs();
    if (!bForce && (!m_bDirty || now - m_nLastNotify < kNotifyIntervalMs))
        return;
    m_nLastNotify = now;
    m_bDirty = false;
    m_notify();
}
