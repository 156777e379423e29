/*
 * Exercises the helpers for file names, paths, files, text replacement and opening documents,
 * mostly by running a table of cases through one loop. Output parameters are usually filled with a
 * leftover value first, so a helper that forgets to set or clear them fails. Tests that touch the
 * disk work in a folder from MakeTempFolder and lay out their input with WriteBytes. The
 * ShellOpenTest fixture adds an empty desktop setup and a small script that records the arguments
 * it was started with, which the test then waits for and compares.
 */
#include "common/FileHelpers.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cstdlib>
#include <optional>
#include <sys/stat.h>

namespace
{
std::string S(const QString& text)
{
    return text.toStdString();
}

void WriteBytes(const QString& path, const QByteArray& bytes)
{
    // Opening a QFile for writing does not create missing parent folders, so they are made first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A failed ASSERT returns from this helper alone, not from the test that called it, and it
    // needs a function returning void.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

TEST(FileNamesTest, SafeFileNameKeepsOnlyAsciiLettersDigitsAndTheReplacement)
{
    struct Case
    {
        QString text;
        QChar replacement;
        QString expected;
    };
    // Each character outside ASCII letters and digits becomes one replacement: the two letters
    // after "Gr" give "Gr__e". A character stored as two UTF-16 units still counts once, hence
    // "x_y". With '-' as the replacement even an underscore is replaced, so "a_b-c d" ends as
    // "a-b-c-d".
    const Case cases[] = {
        {"Sales 2009/Q1", '_', "Sales_2009_Q1"},
        {"a_b", '_', "a_b"},
        {QString(), '_', ""},
        {QString::fromUtf8("Gr\xc3\xbc\xc3\x9f"
                           "e"),
         '_', "Gr__e"},
        {QString::fromUtf8("x\xf0\x9f\x98\x80y"), '_', "x_y"}, // one character above U+FFFF
        {"a_b-c d", '-', "a-b-c-d"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReplaceNonAlphanumeric(c.text, c.replacement), c.expected) << S(c.text);
    // MakeSafeFileName takes no replacement; the expected text shows it uses '_'.
    EXPECT_EQ(MakeSafeFileName("a-b.c"), "a_b_c");
}

TEST(FileNamesTest, ShortFileNameIsAtMostFifteenSafeCharacters)
{
    struct Case
    {
        QString text, open, close, expected;
    };
    // In the first case "select" (6) plus blank, star, CR and LF (4), "from" (4) and a blank (1)
    // make exactly 15. In the third, the first 15 characters are the quoted words with their
    // quotes, so the trailing x falls outside; with the quotes gone 13 characters remain. That
    // result depends on cutting before the quotes are removed.
    const Case cases[] = {
        {"select *\r\nfrom orders where id = 1234567890", "\"", "\"", "select____from_"},
        {"[dbo].[t]", "[", "]", "dbo_t"},
        {"\"Order Details\" x", "\"", "\"", "Order_Details"},
        {"abc", "", "", "abc"},
        {"", "[", "]", ""},
    };
    for (const Case& c : cases)
    {
        const QString stem = MakeShortFileName(c.text, c.open, c.close);
        EXPECT_EQ(stem, c.expected) << S(c.text);
        EXPECT_LE(stem.size(), 15);
    }
}

TEST(FileNamesTest, ValidateFileNameNamesTheForbiddenCharacters)
{
    const QString forbiddenList = "\\/:*?\"<>|";
    // Each forbidden character is tried alone, so one dropped from the check cannot hide behind
    // another. The message lists the full set whichever character was found.
    for (const QChar c : forbiddenList)
    {
        const QString name = QString("a") + c + "b.csv";
        QString error;
        ValidateFileName(name, error);
        EXPECT_EQ(error, "'" + name +
                             "'\nA file name cannot contain any of the following characters:\n\t"
                             "\\/:*?\"<>|");
    }
    // Dots, blanks and parentheses are allowed, and an empty name is not reported as an error
    // either.
    for (const QString name : {"a.b.csv", "", "report 2009 (final).csv"})
    {
        QString error = "stale";
        ValidateFileName(name, error);
        EXPECT_TRUE(error.isEmpty()) << S(name);
    }
}

TEST(PathsTest, SplitPathAtTheLastSlashAndTheLastDot)
{
    struct Case
    {
        QString path, folder, name, extension;
    };
    // The folder keeps its closing slash, so folder and name can be joined again as they are. A
    // dot inside a folder name does not start an extension, as "/data.d/report" shows. Blanks
    // around the extension are trimmed, and a name that begins with its last dot is all extension:
    // ".profile" gives an empty name and "profile".
    const Case cases[] = {
        {"/data/report.final.csv", "/data/", "report.final", "csv"},
        {"/data/report", "/data/", "report", ""},
        {"report.sql", "", "report", "sql"},
        {"/data.d/report", "/data.d/", "report", ""},
        {"/data/report. csv ", "/data/", "report", "csv"},
        {"/data/", "/data/", "", ""},
        {"/data/.profile", "/data/", "", "profile"},
        {"", "", "", ""},
    };
    for (const Case& c : cases)
    {
        QString folder = "x", name = "x", extension = "x";
        SplitPath(c.path, folder, name, extension);
        EXPECT_EQ(folder, c.folder) << S(c.path);
        EXPECT_EQ(name, c.name) << S(c.path);
        EXPECT_EQ(extension, c.extension) << S(c.path);
        // GetFileExtension has to agree with SplitPath on the same path, so both are held to one
        // expected value.
        EXPECT_EQ(GetFileExtension(c.path), c.extension) << S(c.path);
    }
}

TEST(PathsTest, ShortFolderPathKeepsExistingFoldersAndFallsBackToTheName)
{
    const QString root = testsupport::MakeTempFolder("short");
    struct Case
    {
        QString path;
        bool nameAlone;
        bool result;
        QString output;
    };
    // No report.sql is ever written here; what decides is whether its folder exists. A bare name
    // has no folder and gives false with the text unchanged. For a missing folder nameAlone
    // chooses: false hands back the full path and fails, true hands back just "report.sql" and
    // succeeds.
    const Case cases[] = {
        {"report.sql", true, false, "report.sql"},
        {root + "/report.sql", false, true, root + "/report.sql"},
        {"/report.sql", false, true, "/report.sql"},
        {root + "/missing/report.sql", false, false, root + "/missing/report.sql"},
        {root + "/missing/report.sql", true, true, "report.sql"},
    };
    for (const Case& c : cases)
    {
        QString output;
        EXPECT_EQ(GetShortFolderPath(c.path, output, c.nameAlone), c.result) << S(c.path);
        EXPECT_EQ(output, c.output) << S(c.path);
    }
}

TEST(FilesTest, RenameFileMovesButNeverReplaces)
{
    const QString root = testsupport::MakeTempFolder("rename");
    WriteBytes(root + "/a.txt", "a");
    WriteBytes(root + "/b.txt", "b");
    QDir().mkpath(root + "/sub");
    struct Case
    {
        QString from, to;
        bool result;
        QString error;
    };
    // The cases share one folder tree and depend on their order. The first moves a.txt to
    // sub/a2.txt, the second renames sub to sub2 and carries that file along, and the fourth then
    // finds sub2/a2.txt already there as its target.
    const Case cases[] = {
        {root + "/a.txt", root + "/sub/a2.txt", true, ""},
        {root + "/sub", root + "/sub2", true, ""},
        {root + "/missing.txt", root + "/c.txt", false,
         "File or path specified by '" + root + "/missing.txt' not found."},
        {root + "/b.txt", root + "/sub2/a2.txt", false,
         "File or directory specified by '" + root +
             "/sub2/a2.txt' already exists or could not be created."},
    };
    for (const Case& c : cases)
    {
        QString error = "stale";
        EXPECT_EQ(RenameFile(c.from, c.to, error), c.result) << S(c.from);
        EXPECT_EQ(error, c.error) << S(c.from);
    }
    // This file began as a.txt holding "a", while the refused move would have brought "b", so the
    // content tells which one is there.
    QFile kept(root + "/sub2/a2.txt");
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "a") << "the existing target was replaced";
    EXPECT_TRUE(QFile::exists(root + "/b.txt"));
}

TEST(FilesTest, RenameFileMovesAFileToAnotherFileSystem)
{
    struct stat shm
    {
    }, home{};
    const QString target = testsupport::MakeTempFolder("rename") + "/moved.txt";
    // Equal device numbers mean both places are on one file system, where a plain rename would
    // succeed and prove nothing. Between file systems rename(2) fails, so the content has to be
    // carried over and the source removed.
    if (::stat("/dev/shm", &shm) != 0 ||
        ::stat(QFile::encodeName(testsupport::TestHome()).constData(), &home) != 0 ||
        shm.st_dev == home.st_dev)
        GTEST_SKIP() << "no second file system to move to";
    // The process id keeps test runs going on at the same time from using the same source file.
    const QString source = QString("/dev/shm/ovado61-rename-%1.txt").arg(::getpid());
    WriteBytes(source, "moved");
    QString error;
    ASSERT_TRUE(RenameFile(source, target, error)) << S(error);
    EXPECT_FALSE(QFile::exists(source));
    QFile moved(target);
    ASSERT_TRUE(moved.open(QIODevice::ReadOnly));
    EXPECT_EQ(moved.readAll(), "moved");
}

TEST(FilesTest, CreateFolderPathCreatesParentsOrSaysInvalidPath)
{
    const QString root = testsupport::MakeTempFolder("folders");
    WriteBytes(root + "/file", "x");
    struct Case
    {
        QString path;
        bool invalid;
    };
    // Asking for the same folder twice is no error, and neither is a path already taken by a plain
    // file. Going below that file fails because it cannot hold a folder, and a relative path is
    // refused.
    const Case cases[] = {
        {root + "/a/b/c", false},   {root + "/a/b/c", false},  {root + "/file", false},
        {root + "/file/sub", true}, {"relative/folder", true},
    };
    for (const Case& c : cases)
    {
        QString error = "stale";
        CreateFolderPath(c.path, error);
        EXPECT_EQ(error, c.invalid ? "'" + c.path + "'\nInvalid path." : QString()) << S(c.path);
    }
    EXPECT_TRUE(QFileInfo(root + "/a/b/c").isDir());
}

TEST(FilesTest, ReadTextFileReadsLinesTrimmedOrSaysWhy)
{
    const QString root = testsupport::MakeTempFolder("read");
    struct Case
    {
        const char* name;
        QByteArray bytes; // empty with a name ending in "/": a folder
        bool result;
        QString contents;
        QString cause;
    };
    // White space is trimmed at both ends of the whole text and CR LF becomes LF: "
    // first\r\nsecond\r\n" reads as "first\nsecond". An empty file is a success with empty
    // contents, so callers must look at the result to tell it from a failure, which clears the
    // contents too.
    const Case cases[] = {
        {"lines.txt", "a\nb\n\n", true, "a\nb", ""},
        {"crlf.txt", "  first\r\nsecond\r\n", true, "first\nsecond", ""},
        {"utf8.txt", "caf\xc3\xa9\n", true, QString::fromUtf8("caf\xc3\xa9"), ""},
        {"empty.txt", "", true, "", ""},
        {"missing.txt", QByteArray(), false, "", "The file could not be located."},
        {"missing/in/folder.txt", QByteArray(), false, "", "The file could not be located."},
        {"folder/", QByteArray(), false, "", "The file could not be accessed."},
    };
    for (const Case& c : cases)
    {
        const QString path = root + "/" + c.name;
        // The name picks the setup: a closing slash makes a folder, a leading "missing" creates
        // nothing, and other names become files with the given bytes.
        if (QString(c.name).endsWith('/'))
            QDir().mkpath(path);
        else if (!QString(c.name).startsWith("missing"))
            WriteBytes(path, c.bytes);
        QString contents = "stale", error = "stale";
        EXPECT_EQ(ReadTextFile(path, contents, error), c.result) << c.name;
        EXPECT_EQ(contents, c.contents) << c.name;
        EXPECT_EQ(error, c.cause.isEmpty() ? QString() : "'" + path + "'.\n" + c.cause) << c.name;
    }
}

TEST(TextTest, SmallTextTests)
{
    struct Case
    {
        QString text;
        bool singleRepeated;
        bool noWhiteSpace;
    };
    // Empty text passes both checks, and a single character counts as repeated. Line ends and tabs
    // are white space as much as blanks. The last case is one accented letter twice, two
    // characters although four UTF-8 bytes.
    const Case cases[] = {
        {"", true, true},       {"x", true, true},
        {"--", true, true},     {"ab", false, true},
        {"GO", false, true},    {"GO ", false, false},
        {"a\tb", false, false}, {"\r\n", false, false},
        {"  ", true, false},    {QString::fromUtf8("\xc3\xa9\xc3\xa9"), true, true},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(IsSingleCharRepeated(c.text), c.singleRepeated) << S(c.text);
        EXPECT_EQ(HasNoWhiteSpace(c.text), c.noWhiteSpace) << S(c.text);
    }
    EXPECT_EQ(GetMaxIntText(), "2147483647");
}

TEST(TextTest, ReplaceAllLineByLine)
{
    struct Case
    {
        const char* label;
        QString text, find, replacement;
        bool matchCase, wholeWords;
        QString expected;
        int count;
    };
    // For whole words, the characters on both sides of a match must not be letters or digits:
    // "uid" keeps its "id", while "id_x" loses it. In "aaa" the match at 0 is followed by another
    // "a" and refused; the search resumes at 2, where too little is left, so the count is 0.
    // Replaced text is not searched again, so "aa" with "a" to "aa" stops at "aaaa" after 2.
    const Case cases[] = {
        {"whole words only", "id = uid", "id", "key", true, true, "key = uid", 1},
        {"anywhere", "id = uid", "id", "key", true, false, "key = ukey", 2},
        {"ignoring case", "Id", "ID", "x", false, false, "x", 1},
        {"case must match", "Id", "ID", "x", true, false, "Id", 0},
        {"CR LF line ends stay", "id\r\nid\r\nx", "id", "key", true, true, "key\r\nkey\r\nx", 2},
        {"the LF after a CR separates words", "a\r\nid", "id", "k", true, true, "a\r\nk", 1},
        {"a match never spans a CR", "i\rd", "i\rd", "x", true, false, "i\rd", 0},
        {"a trailing CR is kept", "id\r", "id", "k", true, true, "k\r", 1},
        {"punctuation and '_' separate words", "(id),id_x.id", "id", "k", true, true, "(k),k_x.k",
         3},
        {"letters and digits do not", "id2 xid", "id", "k", true, true, "id2 xid", 0},
        {"a skipped match is passed over whole", "aaa", "aa", "b", true, true, "aaa", 0},
        {"no rescan of the replacement", "aa", "a", "aa", true, false, "aaaa", 2},
        {"an empty replacement", "a-a-a", "a", "", true, false, "--", 3},
        {"an empty find changes nothing", "abc", "", "x", true, false, "abc", 0},
        {"non-ASCII letters ignore case one by one", QString::fromUtf8("\xc3\x84rger"),
         QString::fromUtf8("\xc3\xa4r"), "X", false, false, "Xger", 1},
    };
    for (const Case& c : cases)
    {
        // ReplaceAllInText edits its argument in place, so each case works on a copy.
        QString text = c.text;
        EXPECT_EQ(ReplaceAllInText(text, c.find, c.replacement, c.matchCase, c.wholeWords), c.count)
            << c.label;
        EXPECT_EQ(text, c.expected) << c.label;
    }
}

TEST(TextTest, SortedTextSetOrdersAsUtf8Bytes)
{
    // U+FF21 sorts before U+1F600 in UTF-8 (EF BC A1 < F0 9F 98 80), but after
    // it in UTF-16 (FF21 > D83D).
    const QString fullwidth = QString::fromUtf8("\xef\xbc\xa1");
    const QString emoji = QString::fromUtf8("\xf0\x9f\x98\x80");
    SortedTextSet set{emoji, fullwidth, "b", "B", "a\\b", "a"};
    // Byte order puts capitals before small letters, with no regard to language rules: "B" (42
    // hex) comes before "a" (61 hex). A text sorts ahead of longer ones it begins, so a key
    // precedes its subkeys.
    const std::vector<QString> expected{"B", "a", "a\\b", "b", fullwidth, emoji};
    EXPECT_EQ(std::vector<QString>(set.begin(), set.end()), expected);
}

using testsupport::ScopedEnv;

// A desktop where nothing is registered, so what opens does not depend on
// the machine the tests run on.
class ShellOpenTest : public ::testing::Test
{
protected:
    ShellOpenTest()
        : m_root(testsupport::MakeTempFolder("desktop")),
          m_dataHome("XDG_DATA_HOME", m_root + "/data"),
          m_dataDirs("XDG_DATA_DIRS", m_root + "/sysdata"),
          m_configHome("XDG_CONFIG_HOME", m_root + "/config"),
          m_configDirs("XDG_CONFIG_DIRS", m_root + "/sysconfig")
    {
    }

    // A program that writes its arguments, one a line, to <root>/args.
    QString WriteRecorder()
    {
        const QString path = m_root + "/bin/recorder";
        const QString out = m_root + "/args";
        // The script writes to a .part file and then renames it, so args appears complete or not
        // at all. RecordedArguments takes the file's existence as the sign that it can be read.
        // The paths stand in single quotes inside the script, so the root folder must not contain
        // one.
        WriteBytes(path, ("#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + out + ".part'\n/bin/mv '" + out +
                          ".part' '" + out + "'\n")
                             .toUtf8());
        // Without the execute permission the script could not be started as a program.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    QStringList RecordedArguments()
    {
        // The started program runs on its own, so its output may come after ShellOpen has
        // returned. Waiting ends after ten seconds, and a file that never came gives an empty
        // list.
        QDeadlineTimer deadline(10000);
        while (!QFile::exists(m_root + "/args") && !deadline.hasExpired())
            QThread::msleep(20);
        QFile file(m_root + "/args");
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // Dropping empty pieces removes the one after the last line end, but would also lose an
        // empty argument, so cases cannot expect one.
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    // Members are initialised in the order they are declared, and the variables below are built
    // from m_root, so it has to stay first.
    QString m_root;
    ScopedEnv m_dataHome, m_dataDirs, m_configHome, m_configDirs;
};

TEST_F(ShellOpenTest, DocumentWithoutAssociatedProgramGivesTheSystemText)
{
    const QString document = m_root + "/data.ovbin";
    // The length is given because the bytes include a zero, where a plain C string would end.
    WriteBytes(document, QByteArray("\x01\x02\0\xff", 4));
    QString error;
    EXPECT_FALSE(ShellOpen(document, QString(), error));
    EXPECT_EQ(error, "No application is associated with the specified file for this operation.");
    EXPECT_TRUE(FindExecutableForFile(document).isEmpty());
}

TEST_F(ShellOpenTest, MissingProgramGivesTheSystemText)
{
    QString error;
    EXPECT_FALSE(ShellOpen("IEXPLORE.EXE", "\"file:///x\"", error));
    EXPECT_EQ(error, "The system cannot find the file specified.");
}

TEST_F(ShellOpenTest, ParametersReachTheProgramAsSeparateArguments)
{
    struct Case
    {
        QString parameters;
        QStringList arguments;
    };
    // Blanks separate arguments unless quoted, and three quotes in a row stand for one literal
    // quote, so the last case arrives as say "hi". No shell reads the text: the semicolon, $(id)
    // and the backquotes must reach the program as plain characters.
    const Case cases[] = {
        {"\"file:///tmp/My%20Report.html\"", {"file:///tmp/My%20Report.html"}},
        {"\"a b\" c", {"a b", "c"}},
        {"x;rm -rf /tmp/never $(id) `id`", {"x;rm", "-rf", "/tmp/never", "$(id)", "`id`"}},
        {"\"say \"\"\"hi\"\"\"\"", {"say \"hi\""}},
    };
    const QString recorder = WriteRecorder();
    for (const Case& c : cases)
    {
        // The recording of the case before must go first, or RecordedArguments would find it at
        // once and return old arguments.
        QFile::remove(m_root + "/args");
        QString error;
        ASSERT_TRUE(ShellOpen(recorder, c.parameters, error)) << S(error);
        EXPECT_EQ(RecordedArguments(), c.arguments) << S(c.parameters);
    }
}

TEST_F(ShellOpenTest, ShowInExplorerOfAMissingFolderSaysSo)
{
    QString error;
    EXPECT_FALSE(ShowInExplorer(m_root + "/no/such/file.csv", error));
    EXPECT_EQ(error, "The system cannot find the path specified.");
}

} // namespace
