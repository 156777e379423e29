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

namespace
{
void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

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

class FindInFilesSearchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        root = dir.path();
        WriteBytes(root + "/a.sql", "SELECT * FROM my_table;\nselect x from table\n"
                                    "-- no match here\nDROP TABLE t; drop table u;\n");
        WriteBytes(root + "/b.txt", "a table*\r\ntables\r\n");
        WriteBytes(root + "/latin1.sql", "caf\xE9 table\n");
        WriteBytes(root + "/sub/wide.sql",
                   Utf16Le(QStringLiteral("line one\r\nthe Table \u00e9\r\n")));
        // A binary file: a NUL before any line end, a full sample long.
        QByteArray binary(kBinarySampleSize + 10, '\x01');
        binary.replace(0, 5, QByteArray("table", 5));
        binary[5] = '\0';
        WriteBytes(root + "/sub/blob.bin", binary);
        WriteBytes(root + "/sub/locked.sql", "table in a file nobody may read\n");
        WriteBytes(root + "/sub/deeper/c.sql", "ALTER TABLE mytable;\n");
        // A link back up: followed, it would never end.
        ASSERT_TRUE(QFile::link(root, root + "/sub/deeper/loop"));
    }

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
        return [](const QString& path, QByteArray& bytes)
        {
            if (path.endsWith(QLatin1String("/locked.sql")))
                return EACCES;
            return ReadFileBytes(path, bytes);
        };
    }

    QString Run(const FindInFilesRequest& request, CFindInFilesSearch*& search)
    {
        owned = std::make_unique<CFindInFilesSearch>(request, LockedReader());
        search = owned.get();
        search->Run();
        CFindInFilesSearch::Progress progress = search->TakeProgress();
        EXPECT_TRUE(progress.bDone);
        tags = progress.tags;
        return progress.output.replace(root, QStringLiteral("<root>"));
    }

    QTemporaryDir dir;
    QString root;
    std::unique_ptr<CFindInFilesSearch> owned;
    std::vector<std::pair<QString, int>> tags;
};

TEST_F(FindInFilesSearchTest, ResultLinesAndCountsFollowTheOptions)
{
    // The file error's own sentence, as every file error of the program reads.
    const QString locked = "<root>/sub/locked.sql (Error): " +
                           GetFileExceptionText(FileExceptionCauseFromErrno(EACCES)) + "\n";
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
        int nFilesSearched;
    };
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
         5},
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
         5},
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
         4},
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
         5},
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
         4},
    };
    for (const Case& c : cases)
    {
        FindInFilesRequest request = Request(QString::fromUtf8(c.text), c.patterns);
        request.bMatchCase = c.bMatchCase;
        request.bMatchWholeWord = c.bWholeWord;
        request.bFileNamesOnly = c.bNamesOnly;
        request.bSkipBinaryFiles = c.bSkipBinary;
        CFindInFilesSearch* search = nullptr;
        QString output = Run(request, search);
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

TEST_F(FindInFilesSearchTest, OverlappingPatternsAndFoldersSearchEachFileOnce)
{
    struct Case
    {
        const char* name;
        QStringList patterns;
        QStringList folders; // relative to the root
        int nFilesSearched;
    };
    const Case cases[] = {
        {"*.sql then *.*", {"*.sql", "*.*"}, {""}, 6},
        {"*.* then *.sql", {"*.*", "*.sql"}, {""}, 6},
        {"a folder and its subfolder", {"*.sql"}, {"", "/sub"}, 4},
        {"the subfolder first", {"*.sql"}, {"/sub", ""}, 4},
    };
    for (const Case& c : cases)
    {
        FindInFilesRequest request = Request(QStringLiteral("zzz-not-there"), c.patterns);
        request.bSkipBinaryFiles = false;
        request.folders.clear();
        for (const QString& folder : c.folders)
            request.folders << root + folder;
        CFindInFilesSearch* search = nullptr;
        Run(request, search);
        EXPECT_EQ(search->FilesSearched(), c.nFilesSearched) << c.name;
    }
}

TEST_F(FindInFilesSearchTest, AFolderThatCannotBeEnteredGivesAnErrorLineAndTheRunGoesOn)
{
    FindInFilesRequest request = Request(QStringLiteral("alter"), {QStringLiteral("*.sql")});
    request.folders = {root + "/missing", root + "/sub/deeper"};
    request.bLookInSubfolders = false;
    CFindInFilesSearch* search = nullptr;
    EXPECT_EQ(Run(request, search), "<root>/missing (Error): No such file or directory\n"
                                    "<root>/sub/deeper/c.sql (1): ALTER TABLE mytable;\n");
}

TEST_F(FindInFilesSearchTest, StopEndsTheWalkOnTheWorker)
{
    // Enough files that the walk is still going when Stop arrives; the
    // reader holds each file until the test has seen the walk start.
    for (int i = 0; i < 200; ++i)
        WriteBytes(root + QStringLiteral("/many/f%1.sql").arg(i, 3, 10, QLatin1Char('0')),
                   "table\n");
    std::atomic<int> nRead = 0;
    std::atomic<bool> bStopSeen = false;
    FindInFilesRequest request = Request(QStringLiteral("table"), {QStringLiteral("*.sql")});
    request.folders = {root + "/many"};
    CFindInFilesSearch search(request,
                              [&](const QString& path, QByteArray& bytes)
                              {
                                  ++nRead;
                                  while (nRead > 1 && !bStopSeen)
                                      std::this_thread::yield();
                                  return ReadFileBytes(path, bytes);
                              });
    std::atomic<int> nNotified = 0;
    search.Start([&] { ++nNotified; });
    while (nRead < 2)
        std::this_thread::yield();
    search.Stop();
    bStopSeen = true;
    search.Join();
    const CFindInFilesSearch::Progress progress = search.TakeProgress();
    EXPECT_TRUE(progress.bDone);
    EXPECT_TRUE(search.IsStopRequested());
    EXPECT_LE(search.FilesSearched(), 2);
    EXPECT_LT(nRead.load(), 200);
    EXPECT_GE(nNotified.load(), 1);
}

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

TEST(FindInFilesFormat, BinaryTestLooksAtTheFirstBytesOnly)
{
    struct Case
    {
        const char* name;
        QByteArray sample;
        bool bBinary;
    };
    QByteArray noLineEnd(kBinarySampleSize, 'a');
    QByteArray shortNoLineEnd(kBinarySampleSize - 1, 'a');
    QByteArray nulFirst = QByteArray("ab\0\n", 4) + QByteArray(kBinarySampleSize, 'a');
    QByteArray utf16Text;
    for (int i = 0; i < kBinarySampleSize / 2; ++i)
        utf16Text += i % 40 == 39 ? QByteArray("\n\0", 2) : QByteArray("a\0", 2);
    QByteArray controls = QByteArray(100, '\n') + QByteArray(20, '\x85');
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
