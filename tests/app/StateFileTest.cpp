/*
 * Checks how the state file is read, written and searched: UTF-8 text with one entry a line, held
 * in memory as keyed values, folder locations and files with connections. Most tests put exact
 * bytes on disk, read them into a StateFileData, write that back and compare, which pins both the
 * parsing and the written form. The answer of ReadStateFile belongs in the stateFileRead argument
 * of WriteStateFile, where false keeps the existing file from being replaced. The later tests work
 * on the lists in memory and, for some, on the profile.
 */
#include "app/StateFile.h"

#include "common/ErrorText.h"
#include "platform/registry/Profile.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <sys/resource.h>

using namespace statefile;

namespace
{

// The markers tell the kinds of line apart. F stands between a key and its folder; C stands
// between a file's path and its caption and again before the connection string. A line with
// neither is a keyed value, split at its first bar.
const QString F = QLatin1String(kFolderLocationMarker);
const QString C = QLatin1String(kFileConnectionMarker);

// A file that cannot be opened gives a text no test expects. A comparison with an empty array
// therefore also proves that the file exists.
QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// ASSERT leaves only the function it stands in, which has to return void. After a failure here the
// calling test is marked failed but goes on.
void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Hidden entries are listed too, so a temporary file left behind under a dotted name would show
// up. The list comes sorted by name, which the comparisons with fixed lists need.
QStringList FolderEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Joining the lists gives one text to compare, so order and repetitions count. There is no line
// end after the last line; tests that compare with a written file add it.
QString Lines(const QStringList& lines)
{
    return lines.join('\n');
}

// The profile as the program names it at start-up, in the test's own store.
void NameTheProfile()
{
    SetRegistryKey("Velkora");
    SetProfileName("Orvane (using ADO) 6.1");
}

// Each test gets a temporary folder of its own with the state file's path inside it. The two
// helpers insist on success, so tests of damage or failure call ReadStateFile and WriteStateFile
// directly.
class StateFileTest : public ::testing::Test
{
protected:
    const QString folder = testsupport::MakeTempFolder("state");
    // Members are initialised in the order of their declaration, so folder has to stay above path.
    const QString path = folder + "/aoefs.dat";

    // Replaces the file with the given bytes and reads it. A damaged file that was moved aside
    // also answers true, so the empty damage text is what shows that the bytes were accepted as
    // they are.
    StateFileData ReadBack(const QByteArray& bytes)
    {
        WriteBytes(path, bytes);
        StateFileData data;
        QString error;
        QString damage;
        EXPECT_TRUE(ReadStateFile(path, data, error, damage));
        EXPECT_EQ(error, QString());
        EXPECT_EQ(damage, QString());
        return data;
    }

    // Writes with saving allowed and the file taken as read, the one combination in which an
    // existing file is replaced, and returns the bytes now on disk.
    QByteArray WriteOut(const StateFileData& data)
    {
        QString error;
        EXPECT_TRUE(WriteStateFile(path, data, true, true, error)) << error.toStdString();
        return ReadBytes(path);
    }
};

// The application data folder wins whenever it is given; the program folder is used only when the
// first argument is empty.
TEST(StateFilePathTest, UsesTheProgramFolderOnlyWithoutAnApplicationDataFolder)
{
    EXPECT_EQ(BuildStateFilePath("/home/u/.local/share/Velkora/OVADO61", "/opt/ovado61"),
              "/home/u/.local/share/Velkora/OVADO61/aoefs.dat");
    EXPECT_EQ(BuildStateFilePath("", "/opt/ovado61"), "/opt/ovado61/aoefs.dat");
}

// Keyed values come first, in the order of the map, where "B" sorts before "b" and "ä" after the
// ASCII letters. Folder locations and then files follow, each in the order of its list, because
// position in those lists has a meaning.
TEST_F(StateFileTest, WritesEveryKindInItsOrderAndReadsItBack)
{
    StateFileData data;
    // The value of "filter" holds bars itself. It survives because only the first bar of a line
    // divides key from value.
    data.stateValues = {{"b", "2"}, {"B", "upper"}, {"filter", "1_0_0|x|y"}, {"ä", "ü"}};
    data.folderLocations = {"k2" + F + "/home/u/sql", "k1" + F + "/tmp/Ä"};
    // The second entry has an empty connection string. Its line still ends with the second marker
    // and must come back the same.
    data.filesWithConnections = {"/a/q.sql" + C + "cap" + C + "DSN=x;UID=u",
                                 "/b/r.sql" + C + "cap" + C + ""};

    const QString expected = QString("B|upper\n"
                                     "b|2\n"
                                     "filter|1_0_0|x|y\n"
                                     "ä|ü\n") +
                             "k2" + F + "/home/u/sql\n" + "k1" + F + "/tmp/Ä\n" + "/a/q.sql" + C +
                             "cap" + C + "DSN=x;UID=u\n" + "/b/r.sql" + C + "cap" + C + "\n";
    EXPECT_EQ(WriteOut(data), expected.toUtf8());

    StateFileData back;
    QString error;
    QString damage;
    ASSERT_TRUE(ReadStateFile(path, back, error, damage));
    EXPECT_EQ(back.stateValues, data.stateValues);
    EXPECT_EQ(back.folderLocations, data.folderLocations);
    EXPECT_EQ(back.filesWithConnections, data.filesWithConnections);
}

// The documented limits are 512 folder locations and 1,024 files with
// connections: a file at the limit is read whole, one line over loses that
// line, and the other kinds of line after the surplus are still read.
TEST_F(StateFileTest, ReadingTakes512FolderLocationsAnd1024FilesWithConnections)
{
    // A row says how many lines are written, how many survive, how line i is spelled and which
    // list is meant. The list is a pointer to member, so one loop body can check either kind.
    struct Case
    {
        const char* name;
        int lines;
        int kept;
        QString (*line)(int);
        QStringList StateFileData::*list;
    };
    // The lambdas capture nothing, since F and C are constants of the namespace. Only such lambdas
    // convert to the plain function pointer in Case.
    const auto folderLine = [](int i) { return "k" + QString::number(i) + F + "/f"; };
    const auto fileLine = [](int i)
    { return "/f" + QString::number(i) + ".sql" + C + "cap" + C + "DSN=d"; };
    const Case cases[] = {
        {"512 folder locations", 512, 512, folderLine, &StateFileData::folderLocations},
        {"513 folder locations", 513, 512, folderLine, &StateFileData::folderLocations},
        {"1,024 files with connections", 1024, 1024, fileLine,
         &StateFileData::filesWithConnections},
        {"1,025 files with connections", 1025, 1024, fileLine,
         &StateFileData::filesWithConnections},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        QByteArray bytes = "first|1\n";
        for (int i = 0; i < c.lines; ++i)
            bytes += c.line(i).toUtf8() + '\n';
        // One more line of each kind follows the counted ones. For the kind under test it is over
        // the limit as well: after 512 folder lines the "x" line is the 513th and is dropped. For
        // the other kind it is the only line, so one entry is expected there.
        bytes += "after|2\n";
        bytes += ("x" + F + "/after\n").toUtf8();
        bytes += ("/after.sql" + C + "cap" + C + "DSN=e\n").toUtf8();

        const StateFileData data = ReadBack(bytes);
        const QStringList& list = data.*c.list;
        ASSERT_EQ(list.size(), c.kept);
        EXPECT_EQ(list.front(), c.line(0));
        // The earliest lines are the ones kept: of 513 folder lines the last survivor is number
        // 511, counted from 0.
        EXPECT_EQ(list.back(), c.line(c.kept - 1));
        EXPECT_EQ(data.stateValues, (std::map<QString, QString>{{"after", "2"}, {"first", "1"}}));
        // The other kind's line after the surplus is still taken.
        const QStringList& other = c.list == &StateFileData::folderLocations
                                       ? data.filesWithConnections
                                       : data.folderLocations;
        EXPECT_EQ(other.size(), 1);
    }
}

TEST_F(StateFileTest, WritingStopsAt512FolderLocationsAnd1024FilesWithConnections)
{
    const struct
    {
        int folders;
        int files;
        int foldersWritten;
        int filesWritten;
    } cases[] = {
        {512, 1024, 512, 1024},
        {513, 1025, 512, 1024},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.folders);
        StateFileData data;
        for (int i = 0; i < c.folders; ++i)
            data.folderLocations.append("k" + QString::number(i) + F + "/f");
        for (int i = 0; i < c.files; ++i)
            data.filesWithConnections.append("/f" + QString::number(i) + ".sql" + C + "c" + C +
                                             "d");
        // The text ends with a line end, so split() gives one empty piece after the last line: 512
        // + 1024 lines make 1537 pieces.
        const QList<QByteArray> lines = WriteOut(data).split('\n');
        ASSERT_EQ(lines.size(), c.foldersWritten + c.filesWritten + 1);
        // The three positions checked are the borders of the two blocks. With 512 and 1024 written
        // they are 511 for the last folder, 512 for the first file and 1535 for the last file, so
        // the surplus entry is missing at the end of each block.
        EXPECT_EQ(QString::fromUtf8(lines[c.foldersWritten - 1]),
                  data.folderLocations[c.foldersWritten - 1]);
        EXPECT_EQ(QString::fromUtf8(lines[c.foldersWritten]), data.filesWithConnections[0]);
        EXPECT_EQ(QString::fromUtf8(lines[c.foldersWritten + c.filesWritten - 1]),
                  data.filesWithConnections[c.filesWritten - 1]);
    }
}

// Keys compare exactly, so "K" and "k" are two entries. The second "k" is dropped while reading,
// which is why the next write no longer has it.
TEST_F(StateFileTest, FirstOfTwoEqualKeysWinsAndOnlyItIsWrittenBack)
{
    const StateFileData data = ReadBack("k|first\nk|second\nK|other case\n");
    EXPECT_EQ(data.stateValues, (std::map<QString, QString>{{"K", "other case"}, {"k", "first"}}));
    EXPECT_EQ(WriteOut(data), "K|other case\nk|first\n");
}

TEST_F(StateFileTest, ReadingDropsARepeatedFileWithTheSameConnectionString)
{
    const QStringList lines = {
        "/a/q.sql" + C + "cap1" + C + "DSN=x",
        "/a/q.sql" + C + "cap2" + C + "DSN=x", // same file, same string
        "/a/Q.sql" + C + "cap1" + C + "DSN=x", // paths compare case-sensitively: another file
        "/a/q.sql" + C + "cap1" + C + "DSN=y", // other string
        "/a/b.sql" + C + "cap",                // no second marker
        "/a/b.sql" + C + "cap9",               // ... repeated
        "/a/q.sql" + C + "cap1" + C + "dsn=x", // the string compares exactly
    };
    const StateFileData data = ReadBack(Lines(lines).toUtf8());
    EXPECT_EQ(Lines(data.filesWithConnections),
              Lines({lines[0], lines[2], lines[3], lines[4], lines[6]}));
}

// Writing compares files by path and caption, not by connection string as reading does. Entry 1 is
// therefore dropped although its string differs, and entry 3 stays because its caption does.
// Folder entries are dropped only when both key and folder are equal.
TEST_F(StateFileTest, WritingKeepsTheFirstEntryPerFileAndCaptionAndPerKeyAndFolder)
{
    StateFileData data;
    data.filesWithConnections = {
        "/a/q.sql" + C + "cap" + C + "DSN=x",
        "/a/q.sql" + C + "cap" + C + "DSN=y",  // same file, same caption
        "/a/Q.sql" + C + "cap" + C + "DSN=y",  // paths compare case-sensitively
        "/a/q.sql" + C + "cap2" + C + "DSN=y", // other caption
        "/a/q.sql" + C + "Cap" + C + "DSN=z",  // captions compare exactly
    };
    data.folderLocations = {
        "k" + F + "/data",
        "k" + F + "/data", // same key and folder
        "k" + F + "/DATA", // folders compare case-sensitively
        "K" + F + "/data", // keys compare exactly
        "k" + F + "/other",
    };
    const QString expected =
        Lines({data.folderLocations[0], data.folderLocations[2], data.folderLocations[3],
               data.folderLocations[4], data.filesWithConnections[0], data.filesWithConnections[2],
               data.filesWithConnections[3], data.filesWithConnections[4]}) +
        '\n';
    EXPECT_EQ(QString::fromUtf8(WriteOut(data)), expected);
}

// Blank lines and lines with neither a marker nor a bar are skipped without being called damage,
// as ReadBack checks. They are held nowhere, so writing loses them.
TEST_F(StateFileTest, LinesOfNoKindDisappearAtTheNextWrite)
{
    const StateFileData data = ReadBack("abc\n\n   \nk|v\nno marker or bar\n");
    EXPECT_EQ(WriteOut(data), "k|v\n");
}

// The last line ends in a CR without an LF, at the end of the file. That CR is taken off too, or
// the value would come back as "x" with a CR behind it.
TEST_F(StateFileTest, CrLfLineEndsAreAccepted)
{
    const StateFileData data =
        ReadBack(("k|v\r\nkey" + F + "/f\r\n/q.sql" + C + "c" + C + "DSN=d\r\nlast|x\r").toUtf8());
    EXPECT_EQ(data.stateValues, (std::map<QString, QString>{{"k", "v"}, {"last", "x"}}));
    EXPECT_EQ(data.folderLocations, QStringList{"key" + F + "/f"});
    EXPECT_EQ(data.filesWithConnections, QStringList{"/q.sql" + C + "c" + C + "DSN=d"});
}

// Several CRs before a line end belong to the end as one does, so what a
// hand-edited file gives is written back and reads back the same.
TEST_F(StateFileTest, SeveralCrsBeforeALineEndAreTheLineEnd)
{
    // In "||v" the first bar ends an empty key and the rest, "|v", is the value. An empty key is
    // thus a valid entry and has to survive the round trip.
    const StateFileData data =
        ReadBack(("||v\r\r\nk|w\r\r\r\nkey" + F + "/f\r\r\nlast|x\r\r").toUtf8());
    EXPECT_EQ(data.stateValues,
              (std::map<QString, QString>{{"", "|v"}, {"k", "w"}, {"last", "x"}}));
    EXPECT_EQ(data.folderLocations, QStringList{"key" + F + "/f"});
    // The written file has bare LF ends. Reading it again must give the same containers, so the
    // cleaning is done once and changes nothing further.
    const QByteArray written = WriteOut(data);
    EXPECT_EQ(written, ("||v\nk|w\nlast|x\nkey" + F + "/f\n").toUtf8());
    const StateFileData back = ReadBack(written);
    EXPECT_EQ(back.stateValues, data.stateValues);
    EXPECT_EQ(back.folderLocations, data.folderLocations);
}

// Every entry the containers hold either comes back unchanged from a write
// and a read, or is left out of the file; none comes back changed.
TEST_F(StateFileTest, EveryWrittenEntryReadsBackUnchanged)
{
    const QChar nul(0);
    StateFileData data;
    // Left out are entries that a read would change or choke on: a CR at the end would be
    // stripped, an LF would split the line, a NUL would make the file count as damaged, "bar|key"
    // would come back as key "bar" with value "key|v", and a marker in a value would turn the line
    // into a folder location. A CR inside a value does no harm and stays.
    data.stateValues = {{"cr", "v\r"},
                        {"crnul", QString("v\r") + nul},
                        {"nul", QString("a") + nul + "b"},
                        {"lf", "a\nb|c"},
                        {"crlf", "a\r\n"},
                        {"inner", "a\rb"},
                        {"bar|key", "v"},
                        {"marker", "x" + F + "/f"},
                        {"plain", "v|w"}};
    // The same rule holds for the lists: "nomarker" would be read as no kind at all, and the "/s"
    // entry below carries the markers of both kinds.
    data.folderLocations = {"k" + F + "/f\r", "k" + F + "/a\nb", "k" + F + "/ok", "nomarker"};
    data.filesWithConnections = {"/q.sql" + C + "c" + C + "DSN=d\r", "/r.sql" + C + "c" + C + "",
                                 "/s" + F + C + "c" + C + ""};
    WriteOut(data);
    // ReadBack also requires an empty damage text, so a NUL that reached the file would fail here
    // and not just go missing.
    const StateFileData back = ReadBack(ReadBytes(path));

    EXPECT_EQ(back.stateValues, (std::map<QString, QString>{{"inner", "a\rb"}, {"plain", "v|w"}}));
    EXPECT_EQ(back.folderLocations, QStringList{"k" + F + "/ok"});
    EXPECT_EQ(back.filesWithConnections, QStringList{"/r.sql" + C + "c" + C + ""});
}

// A damaged file is renamed with the date and time and the user told; the
// containers start empty and the next write makes a new file.
TEST_F(StateFileTest, ADamagedFileIsKeptAsideAndReported)
{
    // These texts hold NUL bytes, so their length has to come from sizeof, less the closing NUL.
    // Built from the pointer alone, the array would end at the first NUL inside.
    static const char kBinary[] = "good|1\n\x00\xff\xfe\x01garbage|\x80\ntail|2";
    static const char kNul[] = "good|1\ncut\x00here|x\n";
    static const char kCrNul[] = "k|v\r\x00\n";
    const QByteArray cases[] = {
        QByteArray(kBinary, sizeof kBinary - 1), QByteArray(kNul, sizeof kNul - 1),
        QByteArray(kCrNul, sizeof kCrNul - 1), QByteArray("good|1\nlatin|\xe9t\xe9\n")};
    // A NUL anywhere, or bytes that are not valid UTF-8, makes the whole file count as damaged.
    // The good first line is not rescued from it.
    for (const QByteArray& bytes : cases)
    {
        SCOPED_TRACE(bytes.toHex().toStdString());
        // The round before leaves a new state file and a kept copy. Both must go, since exactly
        // one kept copy is expected below.
        for (const QString& name : FolderEntries(folder))
            QFile::remove(folder + '/' + name);
        WriteBytes(path, bytes);
        StateFileData data;
        // An old value in the container shows that reading empties it even when the file turns out
        // to be damaged.
        data.stateValues["stale"] = "x";
        QString error;
        QString damage;
        // The answer is true because the damaged file is out of the way: the caller may write a
        // new one. Only the damage text tells what happened.
        EXPECT_TRUE(ReadStateFile(path, data, error, damage));
        EXPECT_TRUE(data.stateValues.empty());

        const QStringList kept = FolderEntries(folder).filter(".damaged-");
        ASSERT_EQ(kept.size(), 1);
        EXPECT_TRUE(kept[0].startsWith("aoefs.dat.damaged-20")) << kept[0].toStdString();
        EXPECT_EQ(ReadBytes(folder + '/' + kept[0]), bytes);
        EXPECT_EQ(damage, "The state file '" + path + "' was damaged and has been kept as '" +
                              folder + '/' + kept[0] +
                              "'; the remembered folders, files and filters start empty.");
        // An empty file already stands at the old path; a missing one would read as
        // "<unreadable>".
        EXPECT_EQ(ReadBytes(path), QByteArray());

        data.stateValues["new"] = "1";
        EXPECT_EQ(WriteOut(data), "new|1\n");
        // The write that follows must leave the kept copy as it was.
        EXPECT_EQ(ReadBytes(folder + '/' + kept[0]), bytes);
    }
}

// A read that fails part-way is damage too: what could be read is not
// written over the file. /proc/self/mem gives EIO at address 0, even to root.
TEST_F(StateFileTest, AFileWhoseReadFailsIsKeptAsideNotRewritten)
{
    ASSERT_TRUE(QFile::link("/proc/self/mem", path));
    StateFileData data;
    QString error;
    QString damage;
    EXPECT_TRUE(ReadStateFile(path, data, error, damage));
    EXPECT_TRUE(damage.contains("was damaged and has been kept as")) << damage.toStdString();
    const QStringList kept = FolderEntries(folder).filter(".damaged-");
    ASSERT_EQ(kept.size(), 1);
    // Keeping aside renames the link itself and does not copy what it points to, so the kept entry
    // still names the same target and the path is no longer a link.
    EXPECT_EQ(QFileInfo(folder + '/' + kept[0]).symLinkTarget(), "/proc/self/mem");
    EXPECT_FALSE(QFileInfo(path).isSymLink());
}

// A damaged file that cannot be moved stays as it is and is never replaced.
TEST_F(StateFileTest, ADamagedFileThatCannotBeKeptAsideIsNeverReplaced)
{
    static const char kNul[] = "a|1\n\x00\n";
    const QByteArray bytes(kNul, sizeof kNul - 1);
    WriteBytes(path, bytes);
    // Every name the file could be kept as is taken.
    const QString stamp = QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss");
    // The clock may move on to the next second before the read builds its name, so the names of
    // that second are taken as well.
    const QString next = QDateTime::currentDateTime().addSecs(1).toString("yyyyMMdd-HHmmss");
    for (const QString& when : {stamp, next})
    {
        // For each second this takes the plain name and those numbered 2 to 99. Folders are used
        // because a file cannot be renamed over a folder.
        QDir().mkdir(path + ".damaged-" + when);
        for (int attempt = 2; attempt < 100; ++attempt)
            QDir().mkdir(path + ".damaged-" + when + "-" + QString::number(attempt));
    }
    StateFileData data;
    QString error;
    QString damage;
    // The answer is false because the damaged file still stands at its path. Handing it on to
    // WriteStateFile as stateFileRead is what protects that file.
    const bool read = ReadStateFile(path, data, error, damage);
    EXPECT_FALSE(read);
    EXPECT_TRUE(damage.contains("is damaged and could not be kept aside")) << damage.toStdString();
    data.stateValues["new"] = "1";
    // Holding back the write is not an error, so the answer is true although nothing on disk
    // changes.
    EXPECT_TRUE(WriteStateFile(path, data, true, read, error));
    EXPECT_EQ(ReadBytes(path), bytes);
}

// A missing file is the normal first start: reading creates the folders and an empty file, empties
// the containers and answers true.
TEST_F(StateFileTest, AMissingFileIsCreatedEmptyAndPrivateWithItsFolder)
{
    const QString nested = folder + "/Velkora/OVADO61";
    const QString file = nested + "/aoefs.dat";
    StateFileData data;
    data.stateValues["stale"] = "x";
    QString error;
    QString damage;
    ASSERT_TRUE(ReadStateFile(file, data, error, damage));
    EXPECT_TRUE(data.stateValues.empty());
    EXPECT_EQ(QFileInfo(file).size(), 0);
    // Qt reports the rights of the current user beside those of the owner, so mode 0600 shows as
    // four flags. The folders below need the execute right as well, which makes theirs 0700.
    EXPECT_EQ(QFile::permissions(file),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    const auto folderMode = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                            QFile::ReadUser | QFile::WriteUser | QFile::ExeUser;
    EXPECT_EQ(QFile::permissions(nested), folderMode);
    // The folder in between is created by the same call and has to be just as private as the last
    // one.
    EXPECT_EQ(QFile::permissions(folder + "/Velkora"), folderMode);
}

TEST_F(StateFileTest, AWrittenFileIsPrivateEvenWhenTheOldOneWasNot)
{
    WriteBytes(path, "old|1\n");
    // The old file is readable by group and others. Its mode must not carry over to the file that
    // replaces it.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                    QFile::ReadOther);
    StateFileData data;
    data.stateValues["new"] = "2";
    EXPECT_EQ(WriteOut(data), "new|2\n");
    EXPECT_EQ(QFile::permissions(path),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
}

TEST_F(StateFileTest, AFileThatCannotBeOpenedAnswersFalseWithTheQuotedPath)
{
    // A plain file stands where the first case needs a folder, which gives badPath. The second
    // case names an existing folder as the file, which gives accessDenied.
    WriteBytes(folder + "/plain", "x");
    struct Case
    {
        QString path;
        FileExceptionCause cause;
    };
    const Case cases[] = {{folder + "/plain/aoefs.dat", FileExceptionCause::badPath},
                          {folder, FileExceptionCause::accessDenied}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path.toStdString());
        StateFileData data;
        // When the file cannot be opened the containers keep what they held, unlike after a
        // damaged or missing file, where they are emptied.
        data.stateValues["kept"] = "1";
        QString error;
        QString damage;
        EXPECT_FALSE(ReadStateFile(c.path, data, error, damage));
        // A file that could not be opened is not called damaged: the reason is in the error text
        // and the damage text stays empty.
        EXPECT_EQ(damage, QString());
        EXPECT_EQ(error, "'" + c.path + "'\n" + GetFileExceptionText(c.cause));
        EXPECT_EQ(data.stateValues.size(), 1u);
    }
}

// Lowers the largest file this process may write, so a write fails part-way
// (EFBIG) even for root, whom folder permissions do not stop.
class ScopedFileSizeLimit
{
public:
    explicit ScopedFileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        // Exceeding the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets
        // the write fail with EFBIG instead, so it has to be set before the limit is lowered.
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        // Only the soft limit is lowered. The hard limit stays, so the destructor can raise the
        // soft one again without special rights.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~ScopedFileSizeLimit()
    {
        // The limit goes back first and the handler after it, so the signal is still ignored for
        // as long as the low limit holds.
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

TEST_F(StateFileTest, AFailedWriteLeavesTheOldFileAndNoTemporaryFile)
{
    const QByteArray old = "old|1\r\nabc\n";
    // Each entry takes 100 letters, a bar, a line end and its number, together 20,890 bytes. That
    // is well over the 4,096 allowed below, so the write cannot be completed.
    StateFileData big;
    for (int i = 0; i < 200; ++i)
        big.stateValues[QString::number(i)] = QString(100, 'v');

    // The answer is false whether or not the file would have been replaced.
    for (const bool stateFileRead : {true, false})
    {
        SCOPED_TRACE(stateFileRead);
        WriteBytes(path, old);
        QString error;
        {
            // The limit holds for every file this process writes, so it is confined to this block
            // and lifted before the next round writes the old file again.
            ScopedFileSizeLimit limit(4096);
            // With stateFileRead false a write that succeeds answers true and replaces nothing.
            // That it fails here shows that the contents are written out before it is decided
            // whether they replace the file.
            EXPECT_FALSE(WriteStateFile(path, big, true, stateFileRead, error));
        }
        EXPECT_TRUE(error.startsWith("'" + path + "'\n")) << error.toStdString();
        EXPECT_EQ(ReadBytes(path), old);
        // The state file is the only entry left, so the half-written temporary file has been
        // removed.
        EXPECT_EQ(FolderEntries(folder), QStringList{"aoefs.dat"});
    }

    // A state file path that names a folder cannot be replaced either.
    const QString asFolder = folder + "/sub";
    // The size limit is lifted by now. This failure comes from the folder standing at the path,
    // and here too nothing may be left beside it.
    QDir().mkdir(asFolder);
    QString error;
    EXPECT_FALSE(WriteStateFile(asFolder, big, true, true, error));
    EXPECT_TRUE(error.startsWith("'" + asFolder + "'\n")) << error.toStdString();
    EXPECT_TRUE(QFileInfo(asFolder).isDir());
    EXPECT_EQ(FolderEntries(folder), (QStringList{"aoefs.dat", "sub"}));
}

TEST_F(StateFileTest, TheFileStaysByteIdenticalWhenSavingIsBarredOrItWasNotRead)
{
    struct Case
    {
        bool savingAllowed;
        bool stateFileRead;
    };
    // These are the three combinations other than both true. Each one leaves the file alone, yet
    // answers true and clears the old error text, since not saving is then the intended result.
    const Case cases[] = {{false, true}, {false, false}, {true, false}};
    // The CR and the line "abc" would both vanish if the file were read and written again, so even
    // a rewrite with the same values would show in the comparison.
    const QByteArray old = "old|1\r\nabc\n";
    StateFileData data;
    data.stateValues["new"] = "2";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.savingAllowed << c.stateFileRead);
        WriteBytes(path, old);
        QString error = "stale";
        EXPECT_TRUE(WriteStateFile(path, data, c.savingAllowed, c.stateFileRead, error));
        EXPECT_EQ(error, QString());
        EXPECT_EQ(ReadBytes(path), old);
        EXPECT_EQ(FolderEntries(folder), QStringList{"aoefs.dat"});
    }
}

// The search looks for the connection's own key first and then for an entry with the same DBMS
// name and version. It also changes the list: an entry it meets whose folder no longer exists is
// removed.
TEST_F(StateFileTest, FindFolderLocationTakesOnlyItsOwnOrItsDbmsFolderAndDropsDeletedOnes)
{
    const QString kept = folder + "/kept";
    const QString other = folder + "/other";
    QDir().mkdir(kept);
    QDir().mkdir(other);
    // This folder is never created and plays the part of a deleted one.
    const QString gone = folder + "/gone";

    struct Case
    {
        const char* name;
        QStringList lines;
        QString key;
        QString caption;
        QString answer;
        QStringList remaining;
    };
    const QString pg = "{PostgreSQL 15.3}";
    // The own key has to match as a whole, so "_srv___db_" does not take the longer
    // "_srv___db____sa_". The DBMS fallback tries one entry: when the folder of "_o_" is gone,
    // that entry is dropped and the answer is empty, although "_p_" has the same version and an
    // existing folder.
    const Case cases[] = {
        {"own entry",
         {"_a_" + F + other, "_srv___db_" + F + kept},
         "_srv___db_",
         "\"srv\".\"db\"",
         kept,
         {"_a_" + F + other, "_srv___db_" + F + kept}},
        {"caption that is a prefix of another's",
         {"_srv___db____sa_" + F + kept},
         "_srv___db_",
         "\"srv\".\"db\"",
         "",
         {"_srv___db____sa_" + F + kept}},
        {"deleted own folder",
         {"_srv___db_" + F + gone, "_x_" + F + kept},
         "_srv___db_",
         "\"srv\".\"db\"",
         "",
         {"_x_" + F + kept}},
        {"same DBMS version after a deleted own folder",
         {"_srv___db____PostgreSQL_15_3_" + F + gone, "_o____PostgreSQL_15_3_" + F + other},
         "_srv___db____PostgreSQL_15_3_",
         "\"srv\".\"db\" " + pg,
         other,
         {"_o____PostgreSQL_15_3_" + F + other}},
        {"same DBMS version whose folder was deleted",
         {"_o____PostgreSQL_15_3_" + F + gone, "_p____PostgreSQL_15_3_" + F + other},
         "_srv___db____PostgreSQL_15_3_",
         "\"srv\".\"db\" " + pg,
         "",
         {"_p____PostgreSQL_15_3_" + F + other}},
        {"other DBMS version",
         {"_o____PostgreSQL_14_" + F + other},
         "_srv___db____PostgreSQL_15_3_",
         "\"srv\".\"db\" " + pg,
         "",
         {"_o____PostgreSQL_14_" + F + other}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StateFileData data;
        data.folderLocations = c.lines;
        EXPECT_EQ(FindFolderLocation(data, c.key, c.caption), c.answer);
        // What remains is compared after the call, because finding and removing happen in the same
        // pass.
        EXPECT_EQ(Lines(data.folderLocations), Lines(c.remaining));
    }
}

TEST(FolderLocationTest, RemoveReducesThePathToItsFolderAndDropsEqualEntries)
{
    struct Case
    {
        QString path;
        QString folder;
    };
    // The path is cut at its last slash. A file directly under the root gives "/" and not an empty
    // text, and a name without a slash stays as it is.
    const Case cases[] = {{"/a/b/c.sql", "/a/b"}, {"/c.sql", "/"}, {"c.sql", "c.sql"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path.toStdString());
        StateFileData data;
        // Two entries equal in key and folder are both removed. The one with another key and the
        // one whose folder is merely longer have to stay.
        data.folderLocations = {"k" + F + c.folder, "j" + F + c.folder, "k" + F + c.folder + "x",
                                "k" + F + c.folder};
        QString path = c.path;
        // The path is changed in place: the caller gets the folder back in the same variable.
        RemoveFolderLocation(data, path, "k");
        EXPECT_EQ(path, c.folder);
        EXPECT_EQ(Lines(data.folderLocations),
                  Lines({"j" + F + c.folder, "k" + F + c.folder + "x"}));
    }
}

TEST(FolderLocationTest, RememberMovesTheConnectionsFolderToTheFront)
{
    NameTheProfile();
    StateFileData data;
    // The connection has two folders here. Only the entry for the folder now used moves to the
    // front; "/old" stays in its place.
    data.folderLocations = {"_a_" + F + "/x", "_srv_" + F + "/work/sql", "_srv_" + F + "/old"};
    // The key is made from the caption, with the quotes of "srv" turned into underscores: _srv_.
    RememberFileFolder(data, "/work/sql/q.sql", "\"srv\"");
    EXPECT_EQ(Lines(data.folderLocations),
              Lines({"_srv_" + F + "/work/sql", "_a_" + F + "/x", "_srv_" + F + "/old"}));
    // The folder is also stored in the profile, apart from the list and without regard to the
    // connection.
    EXPECT_EQ(GetProfileString("General", "File Open Initial Dir", ""), "/work/sql");
}

TEST(FolderLocationTest, MigrationMovesTheFormerRegistrySectionIntoTheList)
{
    NameTheProfile();
    const QString section = "General\\Folder Locations";
    WriteProfileString(section, QString("_srv___db_"), QString("/home/u/sql"));
    WriteProfileString(section, QString("_other_"), QString("/tmp"));
    // This value lies in the section above the migrated one and shows that removing the inner
    // section does not touch its parent.
    WriteProfileString("General", QString("FLT"), QString("kept"));

    StateFileData data;
    // The migration replaces the list instead of adding to it, so the old entry must be gone
    // afterwards. The moved entries keep the order in which they were written to the section.
    data.folderLocations = {"stale" + F + "/x"};
    MigrateFolderLocations(data);
    EXPECT_EQ(Lines(data.folderLocations),
              Lines({"_srv___db_" + F + "/home/u/sql", "_other_" + F + "/tmp"}));

    // The former section is deleted as part of the move, so opening it must fail with "not found".
    CRegKey former;
    EXPECT_EQ(former.Open(HKEY_CURRENT_USER, GetProfileKeyPath() + "\\" + section, KEY_READ),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(GetProfileString("General", "FLT"), "kept");

    // With the section gone a second run finds nothing.
    MigrateFolderLocations(data);
    // The second run also replaces the list, this time with nothing, so the entries moved by the
    // first run are gone from it.
    EXPECT_TRUE(data.folderLocations.isEmpty());
}

TEST(FileConnectionEntryTest, ReplacesOnlyTheEntryOfTheSameFileAndCaption)
{
    StateFileData data;
    const QStringList others = {
        "/x/a/q.sql" + C + "cap" + C + "DSN=1", // a longer path ending in the same one
        "/a/q.sql" + C + "cap2" + C + "DSN=2",  // a caption beginning with the same one
        "/a/Q.sql" + C + "cap" + C + "DSN=3",   // another file here
    };
    data.filesWithConnections = others;
    // The old entry is placed between the others, which shows that the new one goes to the front
    // and does not take over the old position.
    data.filesWithConnections.insert(1, "/a/q.sql" + C + "cap" + C + "DSN=old");

    // An entry is a single line of the file, so CRs and LFs are taken out of the connection string
    // wherever they stand: "u", CR, "X" becomes "uX".
    MakeFileConnectionEntry(data, "/a/q.sql", "cap", "DSN=new;\r\nUID=u\rX\n");
    EXPECT_EQ(Lines(data.filesWithConnections),
              Lines(QStringList{"/a/q.sql" + C + "cap" + C + "DSN=new;UID=uX"} + others));

    // Without a path there is no file to remember, and the call leaves the four entries as they
    // are.
    MakeFileConnectionEntry(data, "", "cap", "DSN=none");
    EXPECT_EQ(data.filesWithConnections.size(), 4);
}

// The connection a file is remembered with has its password taken out
// again here, whatever the caller handed: the state file holds none.
TEST(FileConnectionEntryTest, TheRememberedConnectionHoldsNoPassword)
{
    // The three spellings are a plain PWD, a value in braces with a semicolon that belongs to it,
    // and a password given twice, once outside and once inside the quoted Extended Properties.
    // Keywords are matched without regard to case.
    for (const QString& connection :
         {QStringLiteral("DSN=x;PWD=Hush-1"), QStringLiteral("DSN=x;Password={Hush-1;y};UID=u"),
          QStringLiteral("Provider=MSDASQL;Password=Hush-1;Extended "
                         "Properties=\"DRIVER={SQLite3};pwd=Hush-1;Database=/t/x.db\"")})
    {
        StateFileData data;
        MakeFileConnectionEntry(data, "/a/q.sql", "cap", connection);
        ASSERT_EQ(data.filesWithConnections.size(), 1) << connection.toStdString();
        const QString entry = data.filesWithConnections.first();
        EXPECT_FALSE(entry.contains("Hush")) << entry.toStdString();
        EXPECT_TRUE(entry.startsWith("/a/q.sql" + C + "cap" + C)) << entry.toStdString();
        // The rest of the connection has to survive, so an entry whose whole string was dropped
        // would fail here.
        EXPECT_TRUE(entry.contains("DSN=x") || entry.contains("SQLite3")) << entry.toStdString();
    }
}

} // namespace
