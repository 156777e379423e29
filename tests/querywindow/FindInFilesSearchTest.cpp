// The Find in Files walk on its own: which files it reads, how it decodes
// them, which lines match under the options, what it writes for each and
// what it counts, over a temporary tree with the awkward cases (UTF-16,
// Latin-1, binary, an unreadable file, a directory link that loops).
#include "querywindow/FindInFilesSearch.h"

#include "common/ErrorText.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <cerrno>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// An ASSERT in a void helper returns from the helper alone, so after a failed open the calling
// test is marked as failed but still runs on. The file is closed when it goes out of scope, so its
// bytes are on disk for the search by the time this returns.
void WriteBytes(const QString& path, const QByteArray& bytes)
{
    // QFile creates no folders, so opening "/sub/deeper/c.sql" would fail without this step.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// Puts the byte-order mark FF FE first, then each UTF-16 unit with its low byte before its high
// byte: U+00E9 becomes E9 00. A character beyond U+FFFF is already two units in a QString and so
// takes four bytes.
QByteArray Utf16Le(const QString& text)
{
    QByteArray bytes("\xFF\xFE", 2);
    for (QChar c : text)
    {
        bytes.append(static_cast<char>(c.unicode() & 0xFF));
        bytes.append(static_cast<char>(c.unicode() >> 8));
    }
    return bytes;
}

// Gives each test a fresh tree and a way to run a search over it. A test takes a request from
// Request, changes the options it is about and hands it to Run, which returns the output with the
// temporary folder's name replaced. Run also leaves the result tags and the finished search
// behind, so its counts can be checked afterwards.
class FindInFilesSearchTest : public ::testing::Test
{
protected:
    // The counts that tests expect rest on this tree: five readable files match *.sql, b.txt and
    // blob.bin bring *.* to seven, and locked.sql is refused by the reader. A file added here
    // changes those numbers.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        root = dir.path();
        WriteBytes(root + "/a.sql", "SELECT * FROM my_table;\nselect x from table\n"
                                    "-- no match here\nDROP TABLE t; drop table u;\n");
        WriteBytes(root + "/b.txt", "a table*\r\ntables\r\n");
        // E9 followed by a space is not valid UTF-8, so the é comes out right only if the file is
        // taken as Latin-1.
        WriteBytes(root + "/latin1.sql", "caf\xE9 table\n");
        // Patterns match names without regard to case.
        WriteBytes(root + "/UPPER.SQL", "found through an upper-case name\n");
        // The word stands on the second line, so a hit needs both the text and the line ends
        // decoded from two-byte units.
        WriteBytes(root + "/sub/wide.sql",
                   Utf16Le(QStringLiteral("line one\r\nthe Table \u00e9\r\n")));
        // A binary file: a NUL before any line end, a full sample long.
        QByteArray binary(kBinarySampleSize + 10, '\x01');
        binary.replace(0, 5, QByteArray("table", 5));
        binary[5] = '\0';
        WriteBytes(root + "/sub/blob.bin", binary);
        // On disk this is an ordinary readable file; the refusal comes from LockedReader. File
        // permissions would not do, since they do not stop a test run as root.
        WriteBytes(root + "/sub/locked.sql", "table in a file nobody may read\n");
        WriteBytes(root + "/sub/deeper/c.sql", "ALTER TABLE mytable;\n");
        // A link back up: followed, it would never end.
        ASSERT_TRUE(QFile::link(root, root + "/sub/deeper/loop"));
    }

    // Sets the text, the patterns and the root folder; options not set here keep the defaults of
    // FindInFilesRequest, among them subfolders searched and binary files skipped. Tests that
    // replace the folders leave strLookIn as it is: the walk goes by the folder list, while
    // strLookIn is what the header prints.
    FindInFilesRequest Request(const QString& text, const QStringList& patterns) const
    {
        FindInFilesRequest request;
        request.strFindWhat = text;
        request.patterns = patterns;
        request.strFilesOfType = patterns.join(QLatin1Char(';'));
        request.folders = {root};
        request.strLookIn = root;
        return request;
    }

    // The reader of a real run, except that locked.sql cannot be opened.
    FindInFilesReader LockedReader() const
    {
        // The reader reports a failure as an errno value, and that value decides the sentence in
        // the file's error line. On the refused path fd is left untouched.
        return [](const QString& path, int& fd)
        {
            if (path.endsWith(QLatin1String("/locked.sql")))
                return EACCES;
            return OpenFindInFilesFile(path, fd);
        };
    }

    // nPieceSize > 0 reads files in pieces of that many bytes.
    QString Run(const FindInFilesRequest& request, CFindInFilesSearch*& search,
                qint64 nPieceSize = 0)
    {
        // Runs the search on the calling thread, so one TakeProgress afterwards holds the complete
        // output.
        FindInFilesReader reader = LockedReader();
        // With 0 the reader keeps its own piece size.
        if (nPieceSize > 0)
            reader.nPieceSize = nPieceSize;
        // Assigning here destroys the search of an earlier Run, so a pointer from that call
        // dangles. Read its counts before calling Run again.
        owned = std::make_unique<CFindInFilesSearch>(request, reader);
        search = owned.get();
        search->Run();
        CFindInFilesSearch::Progress progress = search->TakeProgress();
        EXPECT_TRUE(progress.bDone);
        // The tags keep the real path; the replacement below touches the output text alone.
        tags = progress.tags;
        return progress.output.replace(root, QStringLiteral("<root>"));
    }

    // Declared before the search, so it is destroyed after it: the tree is still there while the
    // search is torn down.
    QTemporaryDir dir;
    QString root;
    std::unique_ptr<CFindInFilesSearch> owned;
    // Path and line number of each matching line of the last Run.
    std::vector<std::pair<QString, int>> tags;
};

// Each case runs with every piece size and must give the same output and counts, so the result may
// not depend on how the bytes were split.
TEST_F(FindInFilesSearchTest, ResultLinesAndCountsFollowTheOptions)
{
    // The file error's own sentence, as every file error of the program reads.
    const QString locked = "<root>/sub/locked.sql (Error): " +
                           GetFileExceptionText(FileExceptionCauseFromErrno(EACCES)) + "\n";
    // The texts are UTF-8, and output is compared in full unless bSkipBinary is false, when it
    // need only be the beginning.
    struct Case
    {
        const char* name;
        const char* text;
        QStringList patterns;
        bool bMatchCase;
        bool bWholeWord;
        bool bNamesOnly;
        bool bSkipBinary;
        QString output;
        int nOccurrences;
        int nMatchingFiles;
        // Leaves out files that could not be opened and binary files that were skipped. For *.*
        // that is a.sql, b.txt, latin1.sql, UPPER.SQL, wide.sql and c.sql, so 6.
        int nFilesSearched;
    };
    // The order of the lines is part of what is checked. A folder's own files come before those of
    // its subfolders, and one pattern is finished over the whole tree before the next begins: with
    // *.sql and *.txt, b.txt comes last although it lies in the root.
    const Case cases[] = {
        {"any case, every file type",
         "table",
         {"*.*"},
         false,
         false,
         false,
         true,
         "<root>/a.sql (1): SELECT * FROM my_table;\n"
         "<root>/a.sql (2): select x from table\n"
         "<root>/a.sql (4): DROP TABLE t; drop table u;\n"
         "<root>/b.txt (1): a table*\n"
         "<root>/b.txt (2): tables\n"
         "<root>/latin1.sql (1): caf\u00e9 table\n" +
             locked +
             "<root>/sub/wide.sql (2): the Table \u00e9\n"
             "<root>/sub/deeper/c.sql (1): ALTER TABLE mytable;\n",
         8,
         5,
         6},
        {"whole word: my_table holds the word, mytable and tables do not",
         "table",
         {"*.*"},
         false,
         true,
         false,
         true,
         "<root>/a.sql (1): SELECT * FROM my_table;\n"
         "<root>/a.sql (2): select x from table\n"
         "<root>/a.sql (4): DROP TABLE t; drop table u;\n"
         "<root>/b.txt (1): a table*\n"
         "<root>/latin1.sql (1): caf\u00e9 table\n" +
             locked +
             "<root>/sub/wide.sql (2): the Table \u00e9\n"
             "<root>/sub/deeper/c.sql (1): ALTER TABLE mytable;\n",
         7,
         5,
         6},
        {"match case and whole word",
         "TABLE",
         {"*.sql"},
         true,
         true,
         false,
         true,
         "<root>/a.sql (4): DROP TABLE t; drop table u;\n" + locked +
             "<root>/sub/deeper/c.sql (1): ALTER TABLE mytable;\n",
         2,
         2,
         5},
        {"file names only, counting files",
         "table",
         {"*.sql", "*.txt"},
         false,
         false,
         true,
         true,
         "<root>/a.sql\n<root>/latin1.sql\n" + locked +
             "<root>/sub/wide.sql\n<root>/sub/deeper/c.sql\n<root>/b.txt\n",
         5,
         5,
         6},
        {"binary files searched when asked",
         "table",
         {"*.bin"},
         false,
         false,
         false,
         false,
         QString("<root>/sub/blob.bin (1): table"),
         1,
         1,
         1},
        {"a non-ASCII text found in UTF-8, Latin-1 and UTF-16 files",
         "\u00e9",
         {"*.sql"},
         true,
         false,
         false,
         true,
         "<root>/latin1.sql (1): caf\u00e9 table\n" + locked +
             "<root>/sub/wide.sql (2): the Table \u00e9\n",
         2,
         2,
         5},
        {"a pattern in lower case matches a name in upper case",
         "through",
         {"*.sql"},
         false,
         false,
         false,
         true,
         "<root>/UPPER.SQL (1): found through an upper-case name\n" + locked,
         1,
         1,
         5},
    };
    // Read whole, and in pieces so small that every text, character and
    // line end lies across the edge of two.
    for (const qint64 nPieceSize : {qint64{0}, qint64{1}, qint64{3}, qint64{5}})
        for (const Case& c : cases)
        {
            // Names the piece size in a failure message; the case is named by each check itself.
            SCOPED_TRACE(nPieceSize);
            FindInFilesRequest request = Request(QString::fromUtf8(c.text), c.patterns);
            request.bMatchCase = c.bMatchCase;
            request.bMatchWholeWord = c.bWholeWord;
            request.bFileNamesOnly = c.bNamesOnly;
            request.bSkipBinaryFiles = c.bSkipBinary;
            CFindInFilesSearch* search = nullptr;
            QString output = Run(request, search, nPieceSize);
            if (!c.bSkipBinary)
            {
                // The binary line runs on past the NUL; only its start is compared.
                ASSERT_TRUE(output.startsWith(c.output)) << c.name;
            }
            else
                EXPECT_EQ(output.toStdString(), c.output.toStdString()) << c.name;
            EXPECT_EQ(search->Occurrences(), c.nOccurrences) << c.name;
            EXPECT_EQ(search->MatchingFiles(), c.nMatchingFiles) << c.name;
            EXPECT_EQ(search->FilesSearched(), c.nFilesSearched) << c.name;
            // The expected number follows from the expected text: a case whose output names
            // locked.sql must count one unreadable file. The *.bin case never tries to open it, as
            // the name does not match.
            EXPECT_EQ(search->UnreadableFiles(), c.output.contains(QLatin1String("locked")) ? 1 : 0)
                << c.name;
        }
}

TEST_F(FindInFilesSearchTest, TagsNameEachResultLineAsTheOutputBeginsIt)
{
    CFindInFilesSearch* search = nullptr;
    const QString output = Run(Request(QStringLiteral("drop"), {QStringLiteral("*.sql")}), search);
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_EQ(tags[0].first, root + "/a.sql");
    EXPECT_EQ(tags[0].second, 4);
    EXPECT_TRUE(output.startsWith("<root>/a.sql (4): "));
}

// Nothing matches the search text, so the number of files searched is all that counts. Reading a
// file once per pattern would give 5 + 7 = 12 for the first case instead of 7, and reading "/sub"
// twice would give 7 instead of 5 for the third.
TEST_F(FindInFilesSearchTest, OverlappingPatternsAndFoldersSearchEachFileOnce)
{
    struct Case
    {
        const char* name;
        QStringList patterns;
        // An empty entry stands for the root itself.
        QStringList folders; // relative to the root
        int nFilesSearched;
    };
    const Case cases[] = {
        {"*.sql then *.*", {"*.sql", "*.*"}, {""}, 7},
        {"*.* then *.sql", {"*.*", "*.sql"}, {""}, 7},
        {"a folder and its subfolder", {"*.sql"}, {"", "/sub"}, 5},
        {"the subfolder first", {"*.sql"}, {"/sub", ""}, 5},
    };
    for (const Case& c : cases)
    {
        FindInFilesRequest request = Request(QStringLiteral("zzz-not-there"), c.patterns);
        // With binary files skipped, blob.bin would drop out and *.* would count 6.
        request.bSkipBinaryFiles = false;
        request.folders.clear();
        for (const QString& folder : c.folders)
            request.folders << root + folder;
        CFindInFilesSearch* search = nullptr;
        Run(request, search);
        EXPECT_EQ(search->FilesSearched(), c.nFilesSearched) << c.name;
    }
}

// A link to a folder is not followed (as grep -r does not): one to the
// parent would lead out of the chosen folder into its siblings, one to a
// folder inside would search that folder twice. Links to files are read.
TEST_F(FindInFilesSearchTest, FolderLinksAreNotFollowedOutOfTheChosenFolder)
{
    // The search starts one level below the root, so that the link "up" has somewhere outside to
    // lead: followed, it would reach the sibling folder and the rest of the fixture's tree.
    const QString chosen = root + "/chosen";
    WriteBytes(chosen + "/mine.sql", "needle one\n");
    WriteBytes(chosen + "/inner/mine.sql", "needle two\n");
    WriteBytes(root + "/sibling/theirs.sql", "needle in a folder not chosen\n");
    ASSERT_TRUE(QFile::link(QStringLiteral(".."), chosen + "/up"));
    // Followed, this link would list inner/mine.sql a second time under "again".
    ASSERT_TRUE(QFile::link(chosen + "/inner", chosen + "/again"));
    // A link to a file is read under its own name even though its target is read as well, which
    // makes three files searched out of two real ones.
    ASSERT_TRUE(QFile::link(chosen + "/mine.sql", chosen + "/same.sql"));
    FindInFilesRequest request = Request(QStringLiteral("needle"), {QStringLiteral("*.sql")});
    request.folders = {chosen};
    CFindInFilesSearch* search = nullptr;
    EXPECT_EQ(Run(request, search).toStdString(), "<root>/chosen/mine.sql (1): needle one\n"
                                                  "<root>/chosen/same.sql (1): needle one\n"
                                                  "<root>/chosen/inner/mine.sql (1): needle two\n");
    EXPECT_EQ(search->FilesSearched(), 3);
    EXPECT_EQ(search->Occurrences(), 3);
    // A folder link that is passed over is not an error: it gives no line and is not counted.
    EXPECT_EQ(search->UnreadableFiles(), 0);
}

// Folders are walked in the order given, so the missing one gives its error line first and the
// next one is still searched.
TEST_F(FindInFilesSearchTest, AFolderThatCannotBeEnteredGivesAnErrorLineAndTheRunGoesOn)
{
    FindInFilesRequest request = Request(QStringLiteral("alter"), {QStringLiteral("*.sql")});
    request.folders = {root + "/missing", root + "/sub/deeper"};
    // The second folder also holds the link "loop"; with subfolders off, its own files are all
    // there is to search.
    request.bLookInSubfolders = false;
    CFindInFilesSearch* search = nullptr;
    EXPECT_EQ(Run(request, search), "<root>/missing (Error): No such file or directory\n"
                                    "<root>/sub/deeper/c.sql (1): ALTER TABLE mytable;\n");
}

// The worker opens the first file freely and is then held inside the second open until bStopSeen
// is set. That pins the moment at which Stop arrives, so the test does not depend on how fast the
// walk is.
TEST_F(FindInFilesSearchTest, StopEndsTheWalkOnTheWorker)
{
    // Enough files that the walk is still going when Stop arrives; the
    // reader holds each file until the test has seen the walk start.
    for (int i = 0; i < 200; ++i)
        WriteBytes(root + QStringLiteral("/many/f%1.sql").arg(i, 3, 10, QLatin1Char('0')),
                   "table\n");
    // Counts opens on the worker while the test thread waits on it, hence atomic, as are the other
    // values the two threads share.
    std::atomic<int> nRead = 0;
    std::atomic<bool> bStopSeen = false;
    FindInFilesRequest request = Request(QStringLiteral("table"), {QStringLiteral("*.sql")});
    request.folders = {root + "/many"};
    CFindInFilesSearch search(request,
                              [&](const QString& path, int& fd)
                              {
                                  // The count rises before the wait, so the test thread can see
                                  // that the second file has been reached while the worker is
                                  // still held there.
                                  ++nRead;
                                  while (nRead > 1 && !bStopSeen)
                                      std::this_thread::yield();
                                  return OpenFindInFilesFile(path, fd);
                              });
    std::atomic<int> nNotified = 0;
    search.Start([&] { ++nNotified; });
    while (nRead < 2)
        std::this_thread::yield();
    // Stop has to come before bStopSeen is set. The other way round, the released worker could
    // open any number of files before the request reaches it.
    search.Stop();
    bStopSeen = true;
    // The reader must have been released by now, or Join would wait for good. After it, the counts
    // can be read without the worker changing them.
    search.Join();
    const CFindInFilesSearch::Progress progress = search.TakeProgress();
    EXPECT_TRUE(progress.bDone);
    EXPECT_TRUE(search.IsStopRequested());
    // The first file was read before Stop; the second was being opened when it came and may or may
    // not be counted.
    EXPECT_LE(search.FilesSearched(), 2);
    EXPECT_LT(nRead.load(), 200);
    // A run that is stopped still notifies at least once, so a caller waiting for the end is told.
    EXPECT_GE(nNotified.load(), 1);
}

// The search runs on its own thread with a time limit, because a wrong open here would hang rather
// than fail. Everything odd must give an error line, and the one regular file must still be
// searched.
TEST_F(FindInFilesSearchTest, WhatIsNoRegularFileIsNamedAndNeverRead)
{
    const QString odd = root + "/odd";
    ASSERT_TRUE(QDir().mkpath(odd));
    WriteBytes(odd + "/plain.sql", "table\n");
    // A named pipe nobody writes to: opening it to read would wait for good.
    ASSERT_EQ(::mkfifo(QFile::encodeName(odd + "/pipe.sql").constData(), 0600), 0);
    // A link to a device that never ends.
    ASSERT_TRUE(QFile::link("/dev/zero", odd + "/zero.sql"));
    // Two links that lead to each other, and one that leads nowhere.
    ASSERT_TRUE(QFile::link(odd + "/loop2.sql", odd + "/loop1.sql"));
    // Closes the circle: loop1 was made first, pointing at a name that did not exist yet, which a
    // symbolic link may do. Resolving either one fails with ELOOP.
    ASSERT_TRUE(QFile::link(odd + "/loop1.sql", odd + "/loop2.sql"));
    // The target is never created, so resolving the link fails with ENOENT.
    ASSERT_TRUE(QFile::link(odd + "/missing", odd + "/dangling.sql"));
    FindInFilesRequest request = Request(QStringLiteral("table"), {QStringLiteral("*.sql")});
    request.folders = {odd};
    // With the binary test out of play, zero.sql cannot vanish from the output as a skipped binary
    // file; it has to be reported as a device.
    request.bSkipBinaryFiles = false;
    // No reader is passed, so the search's own way of opening files is what is tested.
    CFindInFilesSearch search(request);
    std::atomic<bool> bDone = false;
    QString output; // the worker's until it is joined
    search.Start(
        [&]
        {
            // Each call takes what has gathered since the last one, so the pieces are appended to
            // build the whole output.
            CFindInFilesSearch::Progress progress = search.TakeProgress();
            output += progress.output;
            // Set after the text was appended, so whoever sees bDone knows that the last piece is
            // in.
            if (progress.bDone)
                bDone = true;
        });
    // A generous bound: the walk has six entries to look at.
    for (int i = 0; i < 6000 && !bDone; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Kept before Stop is called: the stopped walk sets bDone too, and a hang would then look like
    // a normal end.
    const bool bEnded = bDone;
    if (!bEnded)
    {
        // Let a walk held at the pipe go, so the test ends and says so.
        search.Stop();
        // Opening the write end releases a reader blocked in its own open. O_NONBLOCK makes the
        // call fail at once when nobody has the pipe open for reading, instead of blocking the
        // test as well; hence the check of the result.
        const int writer =
            ::open(QFile::encodeName(odd + "/pipe.sql").constData(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
    }
    // Join comes before the assertion, which may leave the test, because the worker's callback
    // refers to local variables here. It also makes output readable from this thread.
    search.Join();
    ASSERT_TRUE(bEnded) << "the walk did not end by itself";
    const QString notFound = GetFileExceptionText(FileExceptionCauseFromErrno(ENOENT));
    const QString badPath = GetFileExceptionText(FileExceptionCauseFromErrno(ELOOP));
    EXPECT_EQ(output.replace(odd, QStringLiteral("<odd>")).toStdString(),
              ("<odd>/dangling.sql (Error): " + notFound + "\n" + "<odd>/loop1.sql (Error): " +
               badPath + "\n" + "<odd>/loop2.sql (Error): " + badPath + "\n" +
               "<odd>/pipe.sql (Error): Not read: a named pipe is no regular file.\n"
               "<odd>/plain.sql (1): table\n"
               "<odd>/zero.sql (Error): Not read: a character device is no regular file.\n")
                  .toStdString());
    EXPECT_EQ(search.FilesSearched(), 1);
    EXPECT_EQ(search.Occurrences(), 1);
    // The dangling link, the two looping links, the pipe and the device.
    EXPECT_EQ(search.UnreadableFiles(), 5);
}

// Stop is called from within the piece reader, on the thread that runs the search, so it lands at
// the same point every time. The text is 108,890 bytes, about 1,700 pieces of 64; a search that
// looked for Stop only between files would read them all.
TEST_F(FindInFilesSearchTest, StopIsSeenBetweenTwoPiecesOfALargeFile)
{
    // 10,000 matching lines, read 64 bytes at a time; Stop comes while the
    // third piece is read.
    QByteArray text;
    for (int i = 0; i < 10000; ++i)
        text += "table " + QByteArray::number(i) + "\n";
    WriteBytes(root + "/big/large.sql", text);
    FindInFilesRequest request = Request(QStringLiteral("table"), {QStringLiteral("*.sql")});
    request.folders = {root + "/big"};
    std::atomic<int> nPieces = 0;
    // The reader must exist before the search that uses it, yet its lambda has to reach that
    // search. It captures this pointer by reference, and the pointer is set before Run; otherwise
    // the third piece would call Stop through null.
    CFindInFilesSearch* search = nullptr;
    FindInFilesReader reader(OpenFindInFilesFile,
                             [&](int fd, char* data, qint64 size)
                             {
                                 // The third piece is still read and returned after Stop, so the
                                 // count must end at exactly 3.
                                 if (++nPieces == 3)
                                     search->Stop();
                                 return ReadFindInFilesPiece(fd, data, size);
                             });
    reader.nPieceSize = 64;
    CFindInFilesSearch owner(request, reader);
    search = &owner;
    owner.Run();
    EXPECT_TRUE(owner.TakeProgress().bDone);
    EXPECT_EQ(nPieces.load(), 3) << "no piece read after Stop";
    EXPECT_LT(owner.Occurrences(), 10000);
}

// The output of a run with the default piece size is the measure: each smaller size must reproduce
// it exactly. The expected line guards against both being wrong in the same way.
TEST_F(FindInFilesSearchTest, PiecesFindWhatAWholeReadFinds)
{
    // Files larger than the first read (the binary test's 7,168 bytes), so
    // they are read in pieces, with the text across the edges of pieces.
    const QString edges = root + "/edges";
    // One line is 15 bytes, so the loop ends at exactly 480 lines and 7,200 bytes. The line
    // numbers expected below depend on that.
    QByteArray filler;
    while (filler.size() < 7200)
        filler += "-- filler line\n";
    // UTF-8 throughout, with CR LF and lone CR line ends and a byte-order mark.
    WriteBytes(edges + "/utf8.sql",
               "\xEF\xBB\xBF" + filler.left(7160) + "\nmy_table caf\xC3\xA9\r\n" +
                   "x\rmy_table\rcaf\xC3\xA9 TABLE\r\n" + filler + "last my_table");
    // UTF-8 at first, a Latin-1 byte late: the whole file is Latin-1.
    WriteBytes(edges + "/late.sql", "caf\xC3\xA9 table\n" + filler + filler + "caf\xE9 table\n");
    // UTF-16 beyond the first read.
    WriteBytes(edges + "/wide.sql", Utf16Le(QString::fromLatin1(filler) +
                                            QStringLiteral("the Table \u00e9\r\nend\r\n")));
    struct Case
    {
        const char* text;
        bool bMatchCase;
        bool bWholeWord;
        const char* expected; // a line the output must hold
    } cases[] = {
        {"table", false, false, "<root>/edges/utf8.sql (482): caf\u00e9 TABLE"},
        {"my_table", true, true, "<root>/edges/utf8.sql (963): last my_table"},
        {"\u00e9", true, false, "<root>/edges/late.sql (962): caf\u00e9 table"},
        {"table", false, true, "<root>/edges/wide.sql (481): the Table \u00e9"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        FindInFilesRequest request = Request(QString::fromUtf8(c.text), {QStringLiteral("*.sql")});
        request.folders = {edges};
        request.bSkipBinaryFiles = false; // the UTF-16 file is long enough to look binary
        request.bMatchCase = c.bMatchCase;
        request.bMatchWholeWord = c.bWholeWord;
        CFindInFilesSearch* search = nullptr;
        const QString whole = Run(request, search);
        EXPECT_TRUE(whole.contains(QString::fromUtf8(c.expected))) << whole.toStdString();
        // Copied out because the next Run destroys the search it came from.
        const int nOccurrences = search->Occurrences();
        // Sizes 1 to 3 split CR LF pairs and multi-byte characters at some edge; 4096 gives pieces
        // that hold many lines.
        for (const qint64 nPieceSize : {1, 2, 3, 7, 4096})
        {
            SCOPED_TRACE(nPieceSize);
            EXPECT_EQ(Run(request, search, nPieceSize).toStdString(), whole.toStdString());
            EXPECT_EQ(search->Occurrences(), nOccurrences);
        }
    }
}

// A file may look like plain ASCII for a long way before a byte settles its encoding. Lines found
// by then must be neither lost nor reported again, and matching must go by the decoded text. The
// Kelvin literal is split after \xAA because the E that follows is a hex digit and would be read
// into the escape.
TEST_F(FindInFilesSearchTest, LinesAreJudgedAsTheFileDecodesWhereverItStopsBeingAscii)
{
    const QString mixed = root + "/mixed";
    QByteArray filler;
    while (filler.size() < 7200)
        filler += "-- filler line\n"; // 480 lines
    // ASCII beyond the first read (7,168 bytes), then a Latin-1 byte: the
    // whole file is Latin-1, its early lines found once.
    WriteBytes(mixed + "/late.sql", "table one\n" + filler + "caf\xE9 table\ntable two\n");
    // UTF-8 whose second line holds the word only in lower case: the
    // Kelvin sign (U+212A) is a capital K whose lower case is "k".
    WriteBytes(mixed + "/kelvin.sql", filler + "key = 1\n\xE2\x84\xAA"
                                               "EY = 2\n");
    const struct
    {
        const char* text;
        bool bMatchCase;
        QString output;
    } cases[] = {
        {"table", false,
         "<root>/mixed/late.sql (1): table one\n"
         "<root>/mixed/late.sql (482): caf\u00e9 table\n"
         "<root>/mixed/late.sql (483): table two\n"},
        {"key", false,
         "<root>/mixed/kelvin.sql (481): key = 1\n"
         "<root>/mixed/kelvin.sql (482): \u212aEY = 2\n"},
        {"key", true, "<root>/mixed/kelvin.sql (481): key = 1\n"},
    };
    for (const auto& c : cases)
        for (const qint64 nPieceSize : {qint64{0}, qint64{1}, qint64{7}, qint64{4096}})
        {
            SCOPED_TRACE(QStringLiteral("%1 %2 %3")
                             .arg(c.text)
                             .arg(c.bMatchCase)
                             .arg(nPieceSize)
                             .toStdString());
            FindInFilesRequest request =
                Request(QString::fromUtf8(c.text), {QStringLiteral("*.sql")});
            request.folders = {mixed};
            request.bMatchCase = c.bMatchCase;
            CFindInFilesSearch* search = nullptr;
            EXPECT_EQ(Run(request, search, nPieceSize).toStdString(), c.output.toStdString());
        }
}

// The bound is set to 16 characters, so most lines here exceed it, and both the matching and the
// cut display of such lines are checked with tiny data.
TEST_F(FindInFilesSearchTest, ALineLongerThanTheBoundIsSearchedAndShownByItsBeginning)
{
    const QString longLines = root + "/long";
    const QByteArray a(40, 'a');
    const QByteArray z(40, 'z');
    WriteBytes(longLines + "/l.sql", a + " my_table " + z + "\n" +   // a word inside
                                         a + "my_table" + z + "\n" + // inside a longer word
                                         a + " my_" + "\n" +         // cut off
                                         "short my_table\n" +        //
                                         a + QByteArray(1200, 'b') + " my_table");
    const struct
    {
        bool bWholeWord;
        QString output;
    } cases[] = {
        {true, "<root>/long/l.sql (1): " + a + " my_table " + z + " ...\n" +
                   "<root>/long/l.sql (4): short my_table\n" + "<root>/long/l.sql (5): " + a +
                   QByteArray(960, 'b') + " ...\n"},
        {false, "<root>/long/l.sql (1): " + a + " my_table " + z + " ...\n" +
                    "<root>/long/l.sql (2): " + a + "my_table" + z + " ...\n" +
                    "<root>/long/l.sql (4): short my_table\n" + "<root>/long/l.sql (5): " + a +
                    QByteArray(960, 'b') + " ...\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.bWholeWord);
        FindInFilesRequest request = Request(QStringLiteral("my_table"), {QStringLiteral("*.sql")});
        request.folders = {longLines};
        request.bMatchWholeWord = c.bWholeWord;
        // A piece of 3 is shorter than the word and the bound; one of 64 is longer than both.
        for (const qint64 nPieceSize : {3, 64})
        {
            // Built here instead of through Run, which has no way to set nLongLine.
            FindInFilesReader reader;
            reader.nPieceSize = nPieceSize;
            reader.nLongLine = 16; // characters
            CFindInFilesSearch search(request, reader);
            search.Run();
            EXPECT_EQ(search.TakeProgress().output.replace(root, "<root>").toStdString(),
                      c.output.toStdString());
        }
    }
}

// The labels are padded on the left to 22 characters so that the colons line up, and an empty line
// ends the header. Whole word, subfolders and skip binary are not set here, so this also pins
// their defaults: No, Yes and Yes.
TEST(FindInFilesFormat, HeaderAndFooterReadAsTheUserExpects)
{
    FindInFilesRequest request;
    request.strFindWhat = QStringLiteral("x y");
    request.strFilesOfType = QStringLiteral("*.sql;*.txt");
    request.strLookIn = QStringLiteral("/a;/b");
    request.bMatchCase = true;
    request.bFileNamesOnly = true;
    EXPECT_EQ(FormatFindInFilesHeader(request), "             Find what: 'x y'\n"
                                                "         Files of type: *.sql;*.txt\n"
                                                "               Look in: /a;/b\n"
                                                "            Match case: Yes\n"
                                                "      Match whole word: No\n"
                                                "    Look in subfolders: Yes\n"
                                                "Output file names only: Yes\n"
                                                "     Skip binary files: Yes\n\n");
    // bBreak puts a line break in front of the totals, the unreadable files are mentioned only
    // when there are some, and "Stopped." gets a line of its own. The footer ends without a line
    // break.
    struct Case
    {
        int nUnreadable;
        bool bStopped;
        bool bBreak;
        const char* footer;
    };
    const Case cases[] = {
        {0, false, false, "Total occurrences found: 3; Matching files: 2; Total files searched: 9"},
        {0, true, true,
         "\nTotal occurrences found: 3; Matching files: 2; Total files searched: 9\nStopped."},
        {4, false, true,
         "\nTotal occurrences found: 3; Matching files: 2; Total files searched: 9; Files not "
         "read: 4"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatFindInFilesFooter(3, 2, 9, c.nUnreadable, c.bStopped, c.bBreak),
                  QString::fromUtf8(c.footer));
}

// Each sample is judged on its bytes alone, with no file involved.
TEST(FindInFilesFormat, BinaryTestLooksAtTheFirstBytesOnly)
{
    struct Case
    {
        const char* name;
        QByteArray sample;
        bool bBinary;
    };
    // These two differ by one byte: a missing line end counts as a sign of binary data only when
    // the sample is full, so a short one-line file stays text.
    QByteArray noLineEnd(kBinarySampleSize, 'a');
    QByteArray shortNoLineEnd(kBinarySampleSize - 1, 'a');
    // The length is given because the literal holds a NUL, at which the array would otherwise end.
    // The case below cuts the result back to one sample.
    QByteArray nulFirst = QByteArray("ab\0\n", 4) + QByteArray(kBinarySampleSize, 'a');
    QByteArray utf16Text;
    // Little-endian text with a line end as every 40th character. The first high byte, a NUL at
    // offset 1, comes long before the first line end at offset 78, so a long UTF-16 file counts as
    // binary.
    for (int i = 0; i < kBinarySampleSize / 2; ++i)
        utf16Text += i % 40 == 39 ? QByteArray("\n\0", 2) : QByteArray("a\0", 2);
    // Binary without any NUL and with plenty of line ends: 20 of the 120 bytes are 85, in the C1
    // range 80 to 9F.
    QByteArray controls = QByteArray(100, '\n') + QByteArray(20, '\x85');
    // The counterpart: é is C3 A9 in UTF-8, and neither byte lies in the C1 range, so 100 bytes
    // above 7F do not make the sample binary.
    QByteArray utf8Text = QByteArray("line\n") + QString(50, QChar(0x00e9)).toUtf8();
    const Case cases[] = {
        {"empty", QByteArray(), false},
        {"a full sample without a line end", noLineEnd, true},
        {"a short file without a line end", shortNoLineEnd, false},
        {"a NUL before the first line end", nulFirst.left(kBinarySampleSize), true},
        {"UTF-16 text of a full sample", utf16Text, true},
        {"many C1 control bytes", controls, true},
        {"UTF-8 accented letters", utf8Text, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsBinarySample(c.sample), c.bBinary) << c.name;
}

TEST(FindInFilesFormat, LineMatchesUnderTheOptions)
{
    struct Case
    {
        const char* line;
        const char* text;
        bool bMatchCase;
        bool bWholeWord;
        bool bMatches;
    };
    // An underscore or a dot ends a word, a letter does not. In "mytable table" the first hit
    // fails the whole-word test, and the search must go on to the second instead of giving up.
    const Case cases[] = {
        {"SELECT *", "select", false, true, true}, {"selected", "select", false, true, false},
        {"my_table", "table", false, true, true},  {"mytable table", "table", false, true, true},
        {"Table", "table", true, false, false},    {"t.table.x", "table", true, true, true},
        {"tablE", "TABLE", false, false, true},    {"", "x", false, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LineMatches(QString::fromUtf8(c.line), QString::fromUtf8(c.text), c.bMatchCase,
                              c.bWholeWord),
                  c.bMatches)
            << c.line << " / " << c.text;
}
} // namespace
