#include "querywindow/FindInFilesSearch.h"

#include "common/ErrorText.h"
#include "common/RegularFiles.h"
#include "editor/SqlFile.h"
#include "explorer/ObjectFilter.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <tuple>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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

// The first place in data..data+n where needle's bytes stand (ASCII case
// folded when bFold), or null. The needle is not empty.
const char* FindBytes(const char* data, std::size_t n, const QByteArray& needle, bool bFold)
{
    const std::size_t m = static_cast<std::size_t>(needle.size());
    if (n < m)
        return nullptr;
    if (!bFold)
        return static_cast<const char*>(::memmem(data, n, needle.constData(), m));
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
    for (;;)
    {
        const char* candidate = std::min(nextLower, nextUpper);
        if (candidate >= end)
            return nullptr;
        if (restMatches(candidate))
            return candidate;
        if (candidate == nextLower)
            nextLower = find(lower, candidate + 1);
        else
            nextUpper = find(upper, candidate + 1);
    }
}

// Whether data..data+n holds the needle, looked for in parts so that Stop
// is seen within a large buffer.
bool BytesHold(const char* data, std::size_t n, const QByteArray& needle, bool bFold,
               const std::atomic<bool>& bStop)
{
    const std::size_t m = static_cast<std::size_t>(needle.size());
    for (std::size_t at = 0; at < n && !bStop; at += kScanPart)
    {
        const std::size_t len = std::min(n - at, kScanPart + m - 1);
        if (FindBytes(data + at, len, needle, bFold))
            return true;
    }
    return false;
}

// Helpers of the byte scan of large files: 16 bytes at a time where the
// processor has SSE2 (every x86-64 one), else 8 at a time in a word.
constexpr std::uint64_t kLowBits = 0x0101010101010101ULL;
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

std::uint64_t LoadWord(const char* data)
{
    std::uint64_t word = 0;
    std::memcpy(&word, data, sizeof word);
    return word;
}

// Where the first byte of 128 or above in data..data+n is, or -1.
qsizetype FindHighByte(const char* data, qsizetype n)
{
    qsizetype i = 0;
#ifdef __SSE2__
    for (; i + 16 <= n; i += 16)
    {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        if (const int mask = _mm_movemask_epi8(bytes))
            return i + __builtin_ctz(static_cast<unsigned>(mask));
    }
#endif
    while (i + 8 <= n && (LoadWord(data + i) & kHighBits) == 0)
        i += 8;
    for (; i < n; ++i)
        if (static_cast<unsigned char>(data[i]) >= 0x80)
            return i;
    return -1;
}

bool IsLineEnd(char c)
{
    return c == '\n' || c == '\r';
}

// How many LF and CR bytes data..data+n holds.
void CountLineEndBytes(const char* data, qsizetype n, qsizetype& nLf, qsizetype& nCr)
{
    nLf = 0;
    nCr = 0;
    qsizetype i = 0;
#ifdef __SSE2__
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i zero = _mm_setzero_si128();
    auto sum = [&](__m128i counts)
    {
        const __m128i sums = _mm_sad_epu8(counts, zero);
        return static_cast<qsizetype>(_mm_cvtsi128_si64(sums) +
                                      _mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
    };
    while (i + 16 <= n)
    {
        // Each byte of a counter counts its lane, up to 255 blocks.
        __m128i lfs = zero;
        __m128i crs = zero;
        for (int k = 0; k < 255 && i + 16 <= n; ++k, i += 16)
        {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
            lfs = _mm_sub_epi8(lfs, _mm_cmpeq_epi8(bytes, lf));
            crs = _mm_sub_epi8(crs, _mm_cmpeq_epi8(bytes, cr));
        }
        nLf += sum(lfs);
        nCr += sum(crs);
    }
#endif
    for (; i < n; ++i)
    {
        nLf += data[i] == '\n' ? 1 : 0;
        nCr += data[i] == '\r' ? 1 : 0;
    }
}

// The line ends in data..data+n (LF, CR LF or a lone CR), where a CR that
// ends the range is a line end of its own.
qsizetype CountLineEnds(const char* data, qsizetype n)
{
    qsizetype count = 0;
    qsizetype nCr = 0;
    CountLineEndBytes(data, n, count, nCr);
    if (nCr == 0)
        return count;
    const char* const end = data + n;
    for (const char* p = data;
         (p = static_cast<const char*>(std::memchr(p, '\r', static_cast<std::size_t>(end - p))));
         ++p)
        if (p + 1 == end || p[1] != '\n')
            ++count;
    return count;
}

// Where the first line end of data..data+n is, or -1.
qsizetype FindLineEnd(const char* data, qsizetype n)
{
    const void* lf = std::memchr(data, '\n', static_cast<std::size_t>(n));
    const qsizetype nBefore = lf ? static_cast<const char*>(lf) - data : n;
    const void* cr = std::memchr(data, '\r', static_cast<std::size_t>(nBefore));
    if (cr)
        return static_cast<const char*>(cr) - data;
    return lf ? nBefore : -1;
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

// A long line is shown by this many characters and " ...".
constexpr qsizetype kLongLineShown = 1000;

// Splits decoded text into lines as the editor does (LF, CR LF or a lone CR
// end a line; the text after the last line end is a line when it holds
// something) and hands each matching line on. A line longer than the long
// line bound is searched in windows that overlap by the text's length and
// one character (so a match across two windows, and the characters around
// it, are seen) and is kept only by its beginning.
class LineMatcher
{
public:
    // Called for each matching line; false when no more lines are wanted.
    using MatchFn = std::function<bool(int nLine, const QString& line)>;

    LineMatcher(const FindInFilesRequest& request, qsizetype nLongLine,
                const std::atomic<bool>& bStop, MatchFn onMatch)
        : m_text(request.strFindWhat), m_bMatchCase(request.bMatchCase),
          m_bWholeWord(request.bMatchWholeWord), m_nLongLine(nLongLine), m_bStop(bStop),
          m_onMatch(std::move(onMatch))
    {
        m_needle = m_bMatchCase ? m_text : m_text.toLower();
    }

    // False once nothing more is wanted: stopped, or the file is done with.
    bool Feed(QStringView text)
    {
        const qsizetype n = text.size();
        qsizetype i = 0;
        if (m_bPendingCr && n > 0)
        {
            m_bPendingCr = false;
            if (n > 0 && text[0] == QLatin1Char('\n'))
                i = 1;
        }
        const QChar* const data = text.data();
        while (i < n && !m_bDone && !m_bStop)
        {
            qsizetype j = i;
            while (j < n && data[j] != QLatin1Char('\n') && data[j] != QLatin1Char('\r'))
                ++j;
            Append(text.sliced(i, j - i));
            if (j == n)
                break;
            EndLine();
            if (data[j] == QLatin1Char('\r'))
            {
                if (j + 1 == n)
                    m_bPendingCr = true;
                else if (data[j + 1] == QLatin1Char('\n'))
                    ++j;
            }
            i = j + 1;
        }
        return !m_bDone && !m_bStop;
    }

    void End()
    {
        if (!m_bDone && !m_bStop && (!m_line.isEmpty() || m_bLong))
            EndLine();
    }

    // Counts lines passed over unread: none of them can match. Only between
    // lines (nothing of a line fed).
    void SkipLines(qsizetype n) { m_nLine += static_cast<int>(n); }

    // Ends the line fed so far (text holding no line end) as its line end
    // would; false once nothing more is wanted.
    bool FinishLine()
    {
        if (!m_bDone && !m_bStop)
            EndLine();
        return !m_bDone && !m_bStop;
    }

private:
    // Whether hay holds the text at a start from from on; with bCut the
    // end of hay is no end of line, so a whole word that reaches it is
    // left for the next window.
    bool Holds(const QString& line, qsizetype from, bool bCut) const
    {
        if (m_needle.isEmpty())
            return false;
        const QString hay = m_bMatchCase ? line : line.toLower();
        for (;;)
        {
            const qsizetype at = hay.indexOf(m_needle, from);
            if (at < 0)
                return false;
            if (!m_bWholeWord)
                return true;
            if (bCut && at + m_needle.size() >= hay.size())
                return false;
            if (IsWholeWordAt(hay, at, m_needle.size()))
                return true;
            from = at + 1;
        }
    }

    void Append(QStringView part)
    {
        if (m_head.size() < kLongLineShown)
            m_head += part.left(kLongLineShown - m_head.size());
        m_line += part;
        if (m_line.size() <= m_nLongLine)
            return;
        m_bLong = true;
        if (!m_bLongMatched)
            m_bLongMatched = Holds(m_line, m_nFrom, true);
        // The starts not yet judged, and the character before them.
        const qsizetype keep = std::min(m_line.size(), m_needle.size() + 1);
        m_line.remove(0, m_line.size() - keep);
        m_nFrom = 1;
    }

    void EndLine()
    {
        ++m_nLine;
        const bool bMatched =
            m_bLong ? m_bLongMatched || Holds(m_line, m_nFrom, false) : Holds(m_line, 0, false);
        const QString shown = m_bLong ? m_head + QStringLiteral(" ...") : m_line;
        m_line.clear();
        m_head.clear();
        m_bLong = false;
        m_bLongMatched = false;
        m_nFrom = 0;
        if (bMatched && !m_onMatch(m_nLine, shown))
            m_bDone = true;
    }

    QString m_text;
    QString m_needle;
    bool m_bMatchCase;
    bool m_bWholeWord;
    qsizetype m_nLongLine;
    const std::atomic<bool>& m_bStop;
    MatchFn m_onMatch;
    QString m_line;
    QString m_head;
    bool m_bLong = false;
    bool m_bLongMatched = false;
    qsizetype m_nFrom = 0;
    bool m_bPendingCr = false;
    bool m_bDone = false;
    int m_nLine = 0;
};

// Finds the matching lines of a UTF-8 or Latin-1 file by its bytes, as
// grep does: the lines between two places where the text's bytes stand are
// only counted, never decoded. A line where they stand is decoded and handed
// to the matcher, which judges it under the exact rules (whole word, any
// case); so is, without match case in UTF-8, a line with a character beyond
// ASCII, whose lower case may be the text's. The text is ASCII without line
// ends: in both encodings its bytes stand wherever its characters do. Bytes
// come in pieces of any size; a line across two pieces is kept until it
// ends, and one longer than the long-line bound is fed to the matcher as it
// comes, so memory stays bounded.
class ByteLineScanner
{
public:
    ByteLineScanner(LineMatcher& matcher, const QByteArray& needle, bool bFold, bool bUtf8,
                    qsizetype nLongLine)
        : m_matcher(matcher), m_needle(needle), m_bFold(bFold), m_bUtf8(bUtf8),
          m_bHighBytes(bUtf8 && bFold), m_nLongLine(nLongLine), m_decoder(QStringDecoder::Utf8)
    {
    }

    // The file's next bytes (without its byte-order mark); bEnd: the file
    // ends with them. False once nothing more is wanted.
    bool Scan(QByteArrayView bytes, bool bEnd)
    {
        const char* data = bytes.data();
        qsizetype n = bytes.size();
        if (m_bPendingCr && n > 0)
        {
            // The CR that ended the last piece and this LF are one line end.
            m_bPendingCr = false;
            if (*data == '\n')
            {
                ++data;
                --n;
            }
        }
        if (m_bStreaming || !m_carry.isEmpty())
        {
            // The rest of the line begun in an earlier piece.
            const qsizetype end = FindLineEnd(data, n);
            const qsizetype nPart = end < 0 ? n : end;
            if (m_bStreaming)
            {
                if (!Stream(data, nPart))
                    return false;
            }
            else
                m_carry.append(data, nPart);
            if (end < 0)
            {
                if (bEnd)
                    return m_bStreaming ? (m_matcher.End(), true) : LastLine(m_carry);
                if (!m_bStreaming && m_carry.size() > m_nLongLine)
                {
                    m_bStreaming = true;
                    const bool bMore = Stream(m_carry.constData(), m_carry.size());
                    m_carry.clear();
                    return bMore;
                }
                return true;
            }
            const bool bMore =
                m_bStreaming ? m_matcher.FinishLine() : Line(m_carry.constData(), m_carry.size());
            m_bStreaming = false;
            m_carry.clear();
            if (!bMore)
                return false;
            qsizetype next = end + 1;
            if (data[end] == '\r')
            {
                if (next < n)
                    next += data[next] == '\n' ? 1 : 0;
                else
                    m_bPendingCr = true;
            }
            data += next;
            n -= next;
        }
        // The complete lines, up to the last line end.
        qsizetype limit = n;
        while (limit > 0 && !IsLineEnd(data[limit - 1]))
            --limit;
        if (limit > 0)
        {
            if (!Lines(data, limit))
                return false;
            if (limit == n && data[limit - 1] == '\r')
                m_bPendingCr = true;
        }
        // What follows begins a line.
        const QByteArrayView rest(data + limit, n - limit);
        if (bEnd)
            return rest.isEmpty() || LastLine(rest);
        if (rest.size() > m_nLongLine)
        {
            m_bStreaming = true;
            return Stream(rest.data(), rest.size());
        }
        m_carry.append(rest.data(), rest.size());
        return true;
    }

    // Sets the file's encoding when the bytes so far were ASCII, which both
    // encodings read alike.
    void SetUtf8(bool bUtf8)
    {
        m_bUtf8 = bUtf8;
        m_bHighBytes = bUtf8 && m_bFold;
    }

private:
    // Where a line that may match begins to show it in data..data+n, or -1.
    qsizetype NextCandidate(const char* data, qsizetype n) const
    {
        const char* hit = FindBytes(data, static_cast<std::size_t>(n), m_needle, m_bFold);
        qsizetype at = hit ? hit - data : -1;
        if (m_bHighBytes)
        {
            const qsizetype high = FindHighByte(data, at < 0 ? n : at);
            if (high >= 0)
                at = high;
        }
        return at;
    }

    QString Decode(const char* data, qsizetype n) const
    {
        return m_bUtf8 ? QString::fromUtf8(data, n) : DecodeUtf8OrLatin1(QByteArrayView(data, n));
    }

    // Part of a line too long to keep whole.
    bool Stream(const char* data, qsizetype n)
    {
        return m_matcher.Feed(m_bUtf8 ? QString(m_decoder(QByteArrayView(data, n)))
                                      : DecodeUtf8OrLatin1(QByteArrayView(data, n)));
    }

    // One whole line, without its line end.
    bool Line(const char* data, qsizetype n)
    {
        if (NextCandidate(data, n) < 0)
        {
            m_matcher.SkipLines(1);
            return true;
        }
        return m_matcher.Feed(Decode(data, n)) && m_matcher.FinishLine();
    }

    // The text after the file's last line end.
    bool LastLine(QByteArrayView line)
    {
        if (NextCandidate(line.data(), line.size()) >= 0 &&
            m_matcher.Feed(Decode(line.data(), line.size())))
            m_matcher.End();
        return false;
    }

    // data..data+n: whole lines, each with its line end.
    bool Lines(const char* data, qsizetype n)
    {
        for (qsizetype from = 0; from < n;)
        {
            const qsizetype found = NextCandidate(data + from, n - from);
            if (found < 0)
            {
                m_matcher.SkipLines(CountLineEnds(data + from, n - from));
                return true;
            }
            qsizetype begin = from + found;
            while (begin > from && !IsLineEnd(data[begin - 1]))
                --begin;
            qsizetype end = from + found;
            while (!IsLineEnd(data[end]))
                ++end;
            m_matcher.SkipLines(CountLineEnds(data + from, begin - from));
            if (!m_matcher.Feed(Decode(data + begin, end - begin)) || !m_matcher.FinishLine())
                return false;
            from = end + 1;
            if (data[end] == '\r' && from < n && data[from] == '\n')
                ++from;
        }
        return true;
    }

    LineMatcher& m_matcher;
    const QByteArray m_needle;
    const bool m_bFold;
    bool m_bUtf8;
    bool m_bHighBytes;
    const qsizetype m_nLongLine;
    QStringDecoder m_decoder; // for a line fed as it comes
    QByteArray m_carry;       // the start of a line that the next piece goes on with
    bool m_bStreaming = false;
    bool m_bPendingCr = false;
};

// Where the last whole UTF-8 character of bytes ends: bytes from there on
// start a character that the next piece completes.
qsizetype CompleteUtf8End(QByteArrayView bytes)
{
    const qsizetype n = bytes.size();
    for (qsizetype back = 1; back <= 3 && back <= n; ++back)
    {
        const auto b = static_cast<unsigned char>(bytes[n - back]);
        if (b < 0x80)
            return n;
        if (b >= 0xC0)
        {
            const qsizetype length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
            return length > back ? n - back : n;
        }
    }
    return n;
}

enum class FileEncoding
{
    Utf8,
    Latin1,
    Utf16LE,
    Utf16BE
};

struct FdCloser
{
    int fd;
    ~FdCloser()
    {
        if (fd >= 0)
            ::close(fd);
    }
};
} // namespace

int OpenFindInFilesFile(const QString& path, int& fd)
{
    fd = -1;
    const QByteArray name = QFile::encodeName(path);
    struct stat st
    {
    };
    // Looked at before it is opened: opening a named pipe waits for a writer.
    if (::stat(name.constData(), &st) != 0)
        return errno;
    if (!S_ISREG(st.st_mode))
        return kNotRegularFile;
    // Without blocking, in case it was replaced meanwhile; checked again once open.
    const int opened = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (opened < 0)
        return errno;
    if (::fstat(opened, &st) != 0 || !S_ISREG(st.st_mode))
    {
        const int err = S_ISREG(st.st_mode) ? errno : kNotRegularFile;
        ::close(opened);
        return err;
    }
    fd = opened;
    return 0;
}

qint64 ReadFindInFilesPiece(int fd, char* data, qint64 size)
{
    for (;;)
    {
        const ssize_t got = ::read(fd, data, static_cast<std::size_t>(size));
        if (got >= 0)
            return got;
        if (errno != EINTR)
            return -errno;
    }
}

QString NotRegularFileText(unsigned mode)
{
    const char* what = SpecialFileKindName(mode);
    return QStringLiteral("Not read: %1 is no regular file.")
        .arg(QLatin1String(what ? what : "it"));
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
    : m_request(std::move(request)), m_reader(std::move(reader))
{
    if (!m_reader.open)
        m_reader.open = OpenFindInFilesFile;
    if (!m_reader.read)
        m_reader.read = ReadFindInFilesPiece;
    m_reader.nPieceSize = std::max<qint64>(m_reader.nPieceSize, 1);
    m_reader.nLongLine = std::max<qsizetype>(m_reader.nLongLine, 1);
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
        if (type == DT_UNKNOWN)
        {
            struct stat st
            {
            };
            if (::fstatat(::dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                type = DT_REG; // gone meanwhile: opening it reports why
            else
                type = S_ISLNK(st.st_mode) ? DT_LNK : S_ISDIR(st.st_mode) ? DT_DIR : DT_REG;
        }
        if (type == DT_LNK)
        {
            // A link to a folder is not followed, as grep -r does not: one
            // leading out (a link to the parent) would search folders the
            // user did not choose. A link to a file is read as the file.
            struct stat st
            {
            };
            if (::fstatat(::dirfd(dir), name, &st, 0) == 0 && S_ISDIR(st.st_mode))
                continue;
            type = DT_REG; // a dangling link: opening it reports why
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
        // A folder reached twice (a bind mount of one on the way) is searched once.
        if (!walk.visitedFolders.insert({st.st_dev, st.st_ino, pattern.toUpper()}).second)
            continue;
        SearchFolder(walk, path, pattern);
        SetSearching(folder);
    }
}

void CFindInFilesSearch::SkipNotRegular(const QString& path, unsigned mode)
{
    ++m_nUnreadable;
    Emit(QStringLiteral("%1 (Error): %2\n").arg(path, NotRegularFileText(mode)), QString(), 0);
}

void CFindInFilesSearch::EmitFileError(const QString& path, int err)
{
    ++m_nUnreadable;
    Emit(QStringLiteral("%1 (Error): %2\n")
             .arg(path, GetFileExceptionText(FileExceptionCauseFromErrno(err))),
         QString(), 0);
}

void CFindInFilesSearch::SearchFile(Walk& walk, const QString& path)
{
    int fd = -1;
    const int opened = m_reader.open(path, fd);
    if (opened == kNotRegularFile)
    {
        struct stat st
        {
        };
        SkipNotRegular(path, ::stat(QFile::encodeName(path).constData(), &st) == 0
                                 ? static_cast<unsigned>(st.st_mode)
                                 : 0u);
        return;
    }
    if (opened != 0)
    {
        EmitFileError(path, opened);
        return;
    }
    const FdCloser closer{fd};
    // Fills piece with up to size bytes; true when the file ended in it.
    auto readPiece = [&](QByteArray& piece, qint64 size, int& err)
    {
        err = 0;
        piece.resize(static_cast<qsizetype>(size));
        qint64 nHave = 0;
        while (nHave < size)
        {
            const qint64 got = m_reader.read(fd, piece.data() + nHave, size - nHave);
            if (got < 0)
            {
                err = static_cast<int>(-got);
                piece.clear();
                return true;
            }
            if (got == 0)
            {
                piece.truncate(static_cast<qsizetype>(nHave));
                return true;
            }
            nHave += got;
        }
        return false;
    };

    QByteArray& first = walk.buffer;
    int err = 0;
    const bool bWhole =
        readPiece(first, std::max<qint64>(m_reader.nPieceSize, kBinarySampleSize), err);
    if (err != 0)
    {
        EmitFileError(path, err);
        return;
    }
    if (m_request.bSkipBinaryFiles && IsBinarySample(first.left(kBinarySampleSize)))
        return;
    ++m_nFilesSearched;
    int nFound = 0;
    LineMatcher matcher(m_request, m_reader.nLongLine, m_bStop,
                        [&](int nLine, const QString& line)
                        {
                            ++nFound;
                            ++m_nOccurrences;
                            if (m_request.bFileNamesOnly)
                            {
                                Emit(path + QLatin1Char('\n'), path, 1);
                                return false;
                            }
                            Emit(QStringLiteral("%1 (%2): ").arg(path, QString::number(nLine)) +
                                     line + QLatin1Char('\n'),
                                 path, nLine);
                            return true;
                        });
    const bool bUtf16 = IsUtf16Bom(first);
    const bool bFold = !m_request.bMatchCase;
    const QByteArray& needle = walk.bytesNeedle;
    // Matching lines found by their bytes (ByteLineScanner).
    const bool bByBytes =
        !bUtf16 && !needle.isEmpty() && !needle.contains('\n') && !needle.contains('\r');
    if (bWhole && first.size() <= m_reader.nPieceSize)
    {
        if (!bUtf16 && !needle.isEmpty() &&
            !BytesHold(first.constData(), static_cast<std::size_t>(first.size()), needle, bFold,
                       m_bStop))
            return;
        if (bByBytes)
        {
            // As the editor reads it: UTF-8 when it all is, else each valid
            // UTF-8 sequence as itself and each other byte as Latin-1,
            // without a UTF-8 byte-order mark either way.
            QByteArrayView body(first);
            if (body.startsWith("\xEF\xBB\xBF"))
                body = body.sliced(3);
            ByteLineScanner scanner(matcher, needle, bFold, body.isValidUtf8(), m_reader.nLongLine);
            scanner.Scan(body, true);
            if (nFound > 0)
                ++m_nMatchingFiles;
            return;
        }
        bool bCrLf = false;
        matcher.Feed(DecodeSqlText(first, bCrLf));
        matcher.End();
        if (nFound > 0)
            ++m_nMatchingFiles;
        return;
    }

    // A file larger than a piece. First pass (not for UTF-16): whether its
    // bytes are UTF-8 throughout and whether they hold the text.
    FileEncoding encoding = first.startsWith("\xFF\xFE")   ? FileEncoding::Utf16LE
                            : first.startsWith("\xFE\xFF") ? FileEncoding::Utf16BE
                                                           : FileEncoding::Utf8;
    QByteArray piece;
    std::optional<ByteLineScanner> scanner;
    if (bByBytes)
        scanner.emplace(matcher, needle, bFold, true, m_reader.nLongLine);
    // While every byte so far is ASCII, which both encodings read alike, the
    // lines are searched in this same pass; nScanned bytes were.
    bool bAscii = bByBytes && !first.startsWith("\xEF\xBB\xBF");
    qint64 nScanned = 0;
    if (!bUtf16)
    {
        bool bHeld = needle.isEmpty();
        bool bUtf8 = true;
        QByteArray unfinished; // the start of a character the next piece ends
        QByteArray tail;       // the last bytes, where a match may begin
        const qsizetype nKeep = std::max<qsizetype>(needle.size() - 1, 0);
        bool bEnd = bWhole;
        const QByteArray* current = &first;
        bool bFirst = true;
        for (;;)
        {
            // The piece is looked at where it lies; only the few bytes at
            // its edges are copied.
            const QByteArrayView view(*current);
            if (!bHeld)
            {
                // A match across the edge: the tail before and this piece's start.
                if (!tail.isEmpty())
                {
                    const QByteArray edge =
                        QByteArray(tail).append(view.first(std::min(nKeep, view.size())));
                    bHeld = FindBytes(edge.constData(), static_cast<std::size_t>(edge.size()),
                                      needle, bFold) != nullptr;
                }
                bHeld = bHeld || BytesHold(view.data(), static_cast<std::size_t>(view.size()),
                                           needle, bFold, m_bStop);
                tail = view.size() >= nKeep ? view.last(nKeep).toByteArray()
                                            : tail.append(view).right(nKeep);
            }
            bAscii = bAscii && FindHighByte(view.data(), view.size()) < 0;
            if (bAscii)
            {
                const bool bMore = scanner->Scan(view, bEnd);
                nScanned += view.size();
                if (!bMore || bEnd || m_bStop)
                {
                    if (nFound > 0)
                        ++m_nMatchingFiles;
                    return;
                }
            }
            else if (bUtf8)
            {
                QByteArray joined;
                QByteArrayView bytes = view;
                if (!unfinished.isEmpty())
                {
                    joined = unfinished;
                    joined.append(view);
                    bytes = joined;
                }
                if (bFirst && bytes.startsWith("\xEF\xBB\xBF"))
                    bytes = bytes.sliced(3);
                const qsizetype whole = bEnd ? bytes.size() : CompleteUtf8End(bytes);
                bUtf8 = bytes.first(whole).isValidUtf8();
                unfinished = bytes.sliced(whole).toByteArray();
            }
            bFirst = false;
            if (m_bStop || bEnd || (bHeld && !bUtf8))
                break;
            bEnd = readPiece(piece, m_reader.nPieceSize, err);
            if (err != 0)
            {
                EmitFileError(path, err);
                return;
            }
            current = &piece;
            NotifyIfDue(false);
        }
        if (m_bStop || !bHeld)
            return;
        encoding = bUtf8 ? FileEncoding::Utf8 : FileEncoding::Latin1;
    }

    // Second pass: line by line in the file's encoding, from where the
    // first pass left off.
    if (::lseek(fd, static_cast<off_t>(nScanned), SEEK_SET) != static_cast<off_t>(nScanned))
    {
        EmitFileError(path, errno);
        return;
    }
    QStringDecoder decoder(encoding == FileEncoding::Utf16LE   ? QStringDecoder::Utf16LE
                           : encoding == FileEncoding::Utf16BE ? QStringDecoder::Utf16BE
                                                               : QStringDecoder::Utf8);
    // The byte-order mark is no text; it may lie across pieces.
    qsizetype nMark = bUtf16                                                               ? 2
                      : encoding == FileEncoding::Utf8 && first.startsWith("\xEF\xBB\xBF") ? 3
                                                                                           : 0;
    if (bByBytes)
    {
        scanner->SetUtf8(encoding == FileEncoding::Utf8);
        if (nScanned > 0)
            nMark = 0;
    }
    // Not UTF-8 throughout: read as the editor reads it, each valid UTF-8
    // sequence as itself (one the piece's end cuts waits for the next
    // piece), each other byte as Latin-1.
    QByteArray unfinished;
    auto decodeMixed = [&unfinished](QByteArrayView bytes, bool bEnd)
    {
        QByteArray joined = unfinished;
        joined.append(bytes);
        const qsizetype whole = bEnd ? joined.size() : CompleteUtf8End(joined);
        unfinished = joined.sliced(whole);
        return DecodeUtf8OrLatin1(QByteArrayView(joined).first(whole));
    };
    for (;;)
    {
        const bool bEnd = readPiece(piece, m_reader.nPieceSize, err);
        if (err != 0)
        {
            EmitFileError(path, err);
            return;
        }
        QByteArrayView bytes(piece);
        const qsizetype nSkip = std::min(nMark, bytes.size());
        bytes = bytes.sliced(nSkip);
        nMark -= nSkip;
        const bool bMore =
            bByBytes ? scanner->Scan(bytes, bEnd) && !bEnd && !m_bStop
                     : matcher.Feed(encoding == FileEncoding::Latin1 ? decodeMixed(bytes, bEnd)
                                                                     : QString(decoder(bytes)));
        if (!bMore)
            break;
        NotifyIfDue(false);
        if (bEnd)
        {
            matcher.End();
            break;
        }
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
