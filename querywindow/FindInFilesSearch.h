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
// mark, else Latin-1: DecodeSqlText); line numbers count lines as the editor
// shows them. A file is first scanned as bytes for the text (ASCII case
// folded without match case); only a file where the bytes hold the text is
// decoded and searched line by line under the exact rules.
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

// Reads a whole file into bytes; 0, or the errno value of the failure.
// Tests replace it to make a file unreadable whoever runs them.
using FindInFilesReader = std::function<int(const QString& path, QByteArray& bytes)>;

// The reader of a real run: the file's bytes as they are on disk.
int ReadFileBytes(const QString& path, QByteArray& bytes);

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
