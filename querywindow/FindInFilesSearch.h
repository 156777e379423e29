// CFindInFilesSearch: the search of a Find in Files run, on a worker thread
// of its own, so the query window stays responsive and Stop ends it at once.
//
// It walks the requested folders (and their subfolders when asked) for the
// files that match each pattern, and writes one result line per matching
// line ("<path> (<line>): <text>"), or the path alone per matching file when
// only file names are wanted, and an error line "<path> (Error): <text>" for
// a file or folder it cannot read. It never changes the process's current
// folder. Folders are told apart by device and inode, so a directory link
// that leads back up is not followed into a loop, and a folder reached
// twice through overlapping folders is searched once per pattern.
//
// Files are read as the editor reads them (UTF-8, UTF-16 with a byte-order
// mark, else each valid UTF-8 sequence as itself and each other byte as
// Latin-1: DecodeSqlText); line numbers count lines as the editor
// shows them. A file is first scanned as bytes for the text (ASCII case
// folded without match case); only a file where the bytes hold the text is
// searched line by line under the exact rules. For an ASCII text in a UTF-8
// or Latin-1 file that search goes by the bytes too, as grep's does: only a
// line where the text's bytes stand (or, without match case in UTF-8, one
// with a character beyond ASCII) is decoded and judged; the lines between
// are only counted.
//
// Only regular files are read: a named pipe, a device, a socket, or a link
// to one of them is never opened (so nothing can block the walk or feed it
// without end); it gets an error line naming what it is and counts among the
// files not read. A file is opened without blocking and checked again once
// open. It is read in pieces of a bounded size with a stop check between
// them, so memory stays bounded whatever the file's size and Stop is seen
// within one piece; a file larger than one piece is read twice (first for
// its encoding and the bytes of the text, then, only when they are there,
// line by line), but for the part before its first byte beyond ASCII, whose
// lines the first reading searches already. A line longer than a bounded number of characters is
// searched in overlapping windows and shown by its beginning only.
//
// Threads: Start runs the walk on a worker thread; the window calls
// TakeProgress from its own thread whenever the notify callback (called on
// the worker, at most every 100 ms and once at the end) tells it there is
// something new. Output, tags and the status folder are guarded by the
// search's own lock; the counters and the stop flag are atomics. The
// destructor stops the worker and joins it. Nothing here throws out of the
// worker: a failure (an exception, the reader's included) ends the walk and
// its text is kept for the window (Failure).
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

// What the user asked for in the Find in Files dialog.
struct FindInFilesRequest
{
    QString strFindWhat;
    QString strFilesOfType; // as entered, for the header
    QString strLookIn;      // as entered, for the header
    QStringList patterns;   // distinct, in entered order
    QStringList folders;    // distinct, in entered order
    bool bLookInSubfolders = true;
    bool bMatchCase = false;
    bool bMatchWholeWord = false;
    bool bFileNamesOnly = false;
    bool bSkipBinaryFiles = true;
};

// The answer of FindInFilesReader::open for a file that is no regular file.
inline constexpr int kNotRegularFile = -1;

// How a run opens and reads files. Either part left empty is the real one
// (OpenFindInFilesFile, ReadFindInFilesPiece). Tests replace them to make a
// file unreadable whoever runs them, to hold the walk at a file, or to count
// the pieces read; they may also make the pieces and the long-line bound
// small.
struct FindInFilesReader
{
    // Opens a file for reading: 0 with its descriptor in fd (the run closes
    // it), kNotRegularFile, or the errno value of the failure.
    using OpenFn = std::function<int(const QString& path, int& fd)>;
    // Reads up to size bytes: the count read, 0 at the end, or -errno.
    using ReadFn = std::function<qint64(int fd, char* data, qint64 size)>;

    FindInFilesReader() = default;
    FindInFilesReader(OpenFn openFn, ReadFn readFn = {})
        : open(std::move(openFn)), read(std::move(readFn))
    {
    }
    template <typename F>
    requires std::is_invocable_r_v<int, F, const QString&, int&> FindInFilesReader(F openFn)
        : open(std::move(openFn))
    {
    }

    OpenFn open;
    ReadFn read;
    qint64 nPieceSize = qint64{4} << 20;      // bytes read at a time
    qsizetype nLongLine = qsizetype{4} << 20; // characters of a line kept whole
};

// The real opener: a regular file only, opened without blocking (a file
// that turns out not to be regular once open is closed again).
int OpenFindInFilesFile(const QString& path, int& fd);
// The real reader: read(2), retried when interrupted.
qint64 ReadFindInFilesPiece(int fd, char* data, qint64 size);
// What a directory entry that is no regular file is, for its error line
// ("Not read: a named pipe is no regular file.").
QString NotRegularFileText(unsigned mode);

// The header of a run: eight labelled lines and a blank line.
QString FormatFindInFilesHeader(const FindInFilesRequest& request);
// The footer of a run, preceded by a blank line when bLeadingBreak; files
// that could not be read (each has its error line) are counted at its end
// when there are any.
QString FormatFindInFilesFooter(int nOccurrences, int nMatchingFiles, int nFilesSearched,
                                int nUnreadable, bool bStopped, bool bLeadingBreak);

// The binary test on a file's first bytes (at most kBinarySampleSize of
// them): bytes up to the first NUL without a line end while the whole
// sample was read, or more than 7 % of bytes that are not printable text.
inline constexpr int kBinarySampleSize = 7168;
bool IsBinarySample(const QByteArray& sample);

// Whether a line holds the text under the options (lower case on both
// sides without match case; whole word: delimiters on both sides).
bool LineMatches(const QString& line, const QString& text, bool bMatchCase, bool bWholeWord);

// Set while a Find in Files run goes on in any window: only one run exists
// in the program at a time. UI thread only.
inline bool g_bFindInFilesRunning = false;

class CFindInFilesSearch
{
public:
    // What the window takes at each notification.
    struct Progress
    {
        QString output;                            // text added since the last take
        std::vector<std::pair<QString, int>> tags; // file and line of each result line
        QString strSearching;                      // the folder searched now
        bool bDone = false;                        // the walk has ended; nothing more comes
    };

    explicit CFindInFilesSearch(FindInFilesRequest request, FindInFilesReader reader = {});
    ~CFindInFilesSearch();
    CFindInFilesSearch(const CFindInFilesSearch&) = delete;
    CFindInFilesSearch& operator=(const CFindInFilesSearch&) = delete;

    // Starts the walk on the worker; notify is called on the worker.
    void Start(std::function<void()> notify);
    // Runs the walk on the calling thread (benchmarks and tests of the walk alone).
    void Run();
    // Asks the walk to end at its next step (each line, file and folder).
    void Stop() { m_bStop = true; }
    bool IsStopRequested() const { return m_bStop; }
    // Joins the worker once it has ended.
    void Join();

    Progress TakeProgress();

    int Occurrences() const { return m_nOccurrences; }
    int MatchingFiles() const { return m_nMatchingFiles; }
    int FilesSearched() const { return m_nFilesSearched; }
    int UnreadableFiles() const { return m_nUnreadable; }
    // The text of the failure that ended the walk; empty when none did.
    QString Failure();

private:
    struct Walk;
    void RunWalk();
    void SearchFolder(Walk& walk, const QString& folder, const QString& pattern);
    void SearchFile(Walk& walk, const QString& path);
    void SkipNotRegular(const QString& path, unsigned mode);
    void EmitFileError(const QString& path, int err);
    void Emit(const QString& text, const QString& path, int nLine);
    void SetSearching(const QString& folder);
    void NotifyIfDue(bool bForce);

    FindInFilesRequest m_request;
    FindInFilesReader m_reader;
    std::function<void()> m_notify;
    std::atomic<bool> m_bStop = false;
    std::atomic<int> m_nOccurrences = 0;
    std::atomic<int> m_nMatchingFiles = 0;
    std::atomic<int> m_nFilesSearched = 0;
    std::atomic<int> m_nUnreadable = 0;
    std::atomic<bool> m_bDirty = false;
    qint64 m_nLastNotify = 0; // worker only, ms of the monotonic clock

    std::mutex m_lock; // guards the five below
    QString m_output;
    std::vector<std::pair<QString, int>> m_tags;
    QString m_strSearching;
    bool m_bDone = false;
    QString m_strFailure;

    std::thread m_thread;
};
