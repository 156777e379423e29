/*
 * Checks the writing and reading of .udl files, which hold one OLE DB connection string under an
 * [oledb] section. Small helpers read and write raw bytes, so the file format is tested apart from
 * WriteUdlFile and ReadUdlFile, while other tests send a string through both. Passwords get
 * special care: they are dropped unless the string says security info persists, and a file that
 * keeps one must be readable by its owner only. Failures must return false with a message and
 * leave the old file, or the caller's string, as it was.
 */
#include "platform/ado/Udl.h"
#include "platform/ado/ConnectionString.h"

#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringEncoder>

#include <sys/stat.h>

namespace
{

// Gives an empty array both for an empty file and for one that cannot be opened. The file is not
// opened in text mode, so CR LF pairs arrive unchanged.
QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// WriteOnly truncates what was there. The QFile is closed on return, so the bytes are in the file
// before the caller reads it.
bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The encoder adds no byte-order mark by default, so callers that want one put it in front
// themselves.
QByteArray Utf16Le(const QString& text)
{
    QStringEncoder encoder(QStringConverter::Utf16LE);
    return QByteArray(encoder.encode(text));
}

class UdlTest : public ::testing::Test
{
protected:
    QString Path(const QString& name) const { return m_folder + u'/' + name; }

    // GoogleTest builds a new fixture for each test, so this initializer runs once per test.
    QString m_folder = testsupport::MakeTempFolder(QStringLiteral("udl"));
};

// The expected bytes are built by hand, so a mistake shared by writer and reader cannot hide here.
// The explicit lengths are needed because the literals contain zero bytes: 2 for the mark plus 18
// for the 9 characters of "[oledb]" CR LF. The last 6 bytes are ë (U+00EB, stored as EB 00), CR
// and LF.
TEST_F(UdlTest, WritesUtf16LittleEndianWithByteOrderMarkAndCrLfLines)
{
    const QString path = Path(QStringLiteral("golden.udl"));
    QString error;
    ASSERT_TRUE(ADODB::WriteUdlFile(
        path, QStringLiteral("Provider=MSDASQL.1;Persist Security Info=False;Data Source=Zoë"),
        error))
        << error.toStdString();

    // "[oledb]" CR LF, the comment line, the string, CR LF; two bytes per
    // character, low byte first, after the byte-order mark FF FE.
    const QByteArray expected =
        QByteArray("\xFF\xFE"
                   "[\0o\0l\0e\0d\0b\0]\0\r\0\n\0",
                   2 + 18) +
        Utf16Le(QStringLiteral("; Everything after this line is an OLE DB initstring\r\n")) +
        Utf16Le(QStringLiteral("Provider=MSDASQL.1;Persist Security Info=False;Data Source=Zo")) +
        QByteArray("\xEB\x00\r\0\n\0", 6);
    EXPECT_EQ(ReadBytes(path), expected);
}

// The first string needs characters outside Latin-1; the second has semicolons inside quoted
// values, which must not be taken as separators. Its password comes back only because Persist
// Security Info is True.
TEST_F(UdlTest, WrittenStringReadsBackUnchanged)
{
    const QString strings[] = {
        QStringLiteral("Provider=MSDASQL.1;Persist Security Info=False;User ID=Łukasz;Data "
                       "Source=Dane źródłowe;Initial Catalog=日本"),
        QStringLiteral("Provider=MSDASQL.1;Password=\"p;w\";Persist Security Info=True;Extended "
                       "Properties=\"DRIVER={SQLite3};Database=/tmp/a b.db\""),
    };
    for (const QString& text : strings)
    {
        const QString path = Path(QStringLiteral("roundtrip.udl"));
        QString error;
        ASSERT_TRUE(ADODB::WriteUdlFile(path, text, error)) << error.toStdString();
        QString read;
        ASSERT_TRUE(ADODB::ReadUdlFile(path, read, error)) << error.toStdString();
        EXPECT_EQ(read, text);
    }
}

TEST_F(UdlTest, PasswordsAreWrittenOnlyWhenSecurityInfoPersists)
{
    struct Case
    {
        const char* text;
        bool passwordKept;
    };
    // The flag's value is matched without regard to case, and a missing flag counts as False, as
    // the fourth case shows. Removal must also find the PWD spelling, single quotes, braces, and a
    // password nested inside Extended Properties.
    const Case cases[] = {
        {"Provider=MSDASQL.1;Password=Secret1;Persist Security Info=True;User ID=u;Data Source=d",
         true},
        {"Provider=MSDASQL.1;Password=Secret1;Persist Security Info=true;Data Source=d", true},
        {"Provider=MSDASQL.1;Password=Secret1;Persist Security Info=False;User ID=u;Data Source=d",
         false},
        {"Provider=MSDASQL.1;PWD=Secret1;User ID=u;Data Source=d", false},
        {"Provider=MSDASQL.1;Persist Security Info=False;Extended "
         "Properties=\"DSN=d;UID=u;PWD=Secret1;Timeout=5\"",
         false},
        {"Provider=MSDASQL.1;Password='Secret1';Extended Properties=\"DRIVER={x};PWD={Secret1}\"",
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const QString path = Path(QStringLiteral("password.udl"));
        QString error;
        ASSERT_TRUE(ADODB::WriteUdlFile(path, QString::fromUtf8(c.text), error))
            << error.toStdString();
        QString read;
        ASSERT_TRUE(ADODB::ReadUdlFile(path, read, error)) << error.toStdString();
        // Searches the whole string rather than one key, so a password left in a nested value is
        // noticed too.
        EXPECT_EQ(read.contains(QStringLiteral("Secret1")), c.passwordKept) << read.toStdString();
        if (!c.passwordKept)
        {
            // Everything else survives the removal.
            EXPECT_EQ(ADODB::GetConnectionStringValue(read, QStringLiteral("Provider")),
                      QStringLiteral("MSDASQL.1"));
            // Fails only when both values are empty, since each case carries just one of them: the
            // plain strings have a Data Source, the nested ones Extended Properties.
            EXPECT_FALSE(
                ADODB::GetConnectionStringValue(read, QStringLiteral("Data Source")).isEmpty() &&
                ADODB::GetConnectionStringValue(read, QStringLiteral("Extended Properties"))
                    .isEmpty());
        }
    }
}

TEST_F(UdlTest, ReadsTheEncodingsAndLayoutsInUse)
{
    const QString expected = QStringLiteral("Provider=MSDASQL.1;Data Source=Zoë");
    // Each case is this text in another encoding or layout, except the last, which is written out
    // separately. All must give the same string, without line ends.
    const QString body = QStringLiteral("[oledb]\r\n; Everything after this line is an OLE DB "
                                        "initstring\r\nProvider=MSDASQL.1;Data Source=Zoë\r\n");
    struct Case
    {
        const char* name;
        QByteArray bytes;
    };
    // The last case shows that blank lines may precede the section, its name matches in either
    // case, several comments are skipped, and spaces around the string are trimmed.
    const Case cases[] = {
        {"UTF-16LE with mark", QByteArray("\xFF\xFE", 2) + Utf16Le(body)},
        {"UTF-8 with mark", QByteArray("\xEF\xBB\xBF") + body.toUtf8()},
        {"UTF-8 without mark", body.toUtf8()},
        {"LF line ends", QString(body).remove(u'\r').toUtf8()},
        {"no final line end", body.trimmed().toUtf8()},
        {"blank and comment lines, section in lower and upper case",
         QStringLiteral("\n[OLEDB]\n\n; one\n;two\n  Provider=MSDASQL.1;Data Source=Zoë  \n")
             .toUtf8()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const QString path = Path(QStringLiteral("read.udl"));
        ASSERT_TRUE(WriteBytes(path, c.bytes));
        QString read;
        QString error;
        ASSERT_TRUE(ADODB::ReadUdlFile(path, read, error)) << error.toStdString();
        EXPECT_EQ(read, expected);
    }
}

TEST_F(UdlTest, BadFilesGiveClearErrorsAndNoString)
{
    struct Case
    {
        const char* name;
        QByteArray bytes;
        const char* errorPart;
    };
    // In the fifth case Provider=x belongs to [other], so it does not count as the string of
    // [oledb]. The last case has no byte-order mark and is not valid UTF-8: C3 must be followed by
    // a byte from 80 to BF, and 28 is not one.
    const Case cases[] = {
        {"empty file", QByteArray(), "has no [oledb] section"},
        {"no section", QByteArray("Provider=MSDASQL.1;Data Source=x\r\n"),
         "has no [oledb] section"},
        {"no string",
         QByteArray("[oledb]\r\n; Everything after this line is an OLE DB initstring\r\n"),
         "holds no connection string"},
        {"only blanks after the comment", QByteArray("[oledb]\r\n; c\r\n   \r\n\r\n"),
         "holds no connection string"},
        {"another section first", QByteArray("[oledb]\r\n[other]\r\nProvider=x\r\n"),
         "holds no connection string"},
        {"not text", QByteArray("[oledb]\n\xC3\x28\xFF\n"), "neither UTF-16 nor UTF-8"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const QString path = Path(QStringLiteral("bad.udl"));
        ASSERT_TRUE(WriteBytes(path, c.bytes));
        // A marker value: a failed read must leave the caller's string untouched, not clear it.
        QString read = QStringLiteral("before");
        QString error;
        EXPECT_FALSE(ADODB::ReadUdlFile(path, read, error));
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.errorPart))) << error.toStdString();
        // The message has to name the file as well as the reason.
        EXPECT_TRUE(error.contains(path)) << error.toStdString();
        EXPECT_EQ(read, QStringLiteral("before"));
    }

    QString read;
    QString error;
    EXPECT_FALSE(ADODB::ReadUdlFile(Path(QStringLiteral("missing.udl")), read, error));
    EXPECT_TRUE(error.contains(QStringLiteral("does not exist"))) << error.toStdString();
}

TEST_F(UdlTest, RefusedWritesLeaveTheOldFileInPlace)
{
    const QString path = Path(QStringLiteral("keep.udl"));
    QString error;
    ASSERT_TRUE(
        ADODB::WriteUdlFile(path, QStringLiteral("Provider=MSDASQL.1;Data Source=old"), error));
    const QByteArray before = ReadBytes(path);

    // An empty or blank string has nothing to store, and a line break would spread the string over
    // two lines of a format that keeps it on one.
    const QString refused[] = {
        QString(),
        QStringLiteral("   "),
        QStringLiteral("Provider=MSDASQL.1;\r\nData Source=two lines"),
        // Not readable, so its password could not be removed.
        QStringLiteral("Provider=MSDASQL.1;Password=\"unterminated"),
    };
    for (const QString& text : refused)
    {
        SCOPED_TRACE(text.toStdString());
        error.clear();
        EXPECT_FALSE(ADODB::WriteUdlFile(path, text, error));
        EXPECT_FALSE(error.isEmpty());
        // The message must not quote the refused text, because part of it may be a password.
        EXPECT_FALSE(error.contains(QStringLiteral("unterminated")));
        EXPECT_EQ(ReadBytes(path), before);
    }

    error.clear();
    // The parent folder does not exist, and the writer reports that instead of creating it.
    EXPECT_FALSE(ADODB::WriteUdlFile(Path(QStringLiteral("no/such/folder/x.udl")),
                                     QStringLiteral("Provider=MSDASQL.1;Data Source=d"), error));
    EXPECT_TRUE(error.contains(QStringLiteral("cannot be written"))) << error.toStdString();
}

// The permission bits of a file, or -1 when it cannot be looked at.
int ModeOf(const QString& path)
{
    // The word struct is required because stat is also the name of the function called below.
    struct stat info
    {
    };
    // The mask drops the file type bits of st_mode, so a regular file with mode 0100644 gives
    // 0644.
    return ::stat(QFile::encodeName(path).constData(), &info) == 0
               ? static_cast<int>(info.st_mode & 07777)
               : -1;
}

// What counts is whether a password ends up in the file, not the flag alone. The third case has
// its password removed and the fourth never had one, so both stay at 0644, while a password nested
// in Extended Properties still demands 0600.
TEST_F(UdlTest, AFileThatKeepsAPasswordIsPrivateToItsOwner)
{
    struct Case
    {
        const char* text;
        int mode;
    };
    // Written under a permissive umask over a file that others could read.
    const Case cases[] = {
        {"Provider=MSDASQL.1;Password=Secret1;Persist Security Info=True;Data Source=d", 0600},
        {"Provider=MSDASQL.1;Persist Security Info=True;Extended "
         "Properties=\"DSN=d;UID=u;PWD=Secret1\"",
         0600},
        {"Provider=MSDASQL.1;Password=Secret1;Persist Security Info=False;Data Source=d", 0644},
        {"Provider=MSDASQL.1;Persist Security Info=True;Data Source=d", 0644},
    };
    // Fixes the result for files without a password: the usual creation mode 0666 less 022 is
    // 0644, whatever mask the test was started with. The mask belongs to the whole process, so the
    // old one is put back after the loop.
    const mode_t oldMask = ::umask(022);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const QString path = Path(QStringLiteral("mode.udl"));
        // Starts each case from a fresh file at 0644, so the mode left by the previous case cannot
        // carry over. Writing over it must then tighten the mode, since merely reopening an
        // existing file keeps its permissions.
        QFile::remove(path);
        ASSERT_TRUE(WriteBytes(path, QByteArray("old")));
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
        QString error;
        EXPECT_TRUE(ADODB::WriteUdlFile(path, QString::fromUtf8(c.text), error))
            << error.toStdString();
        EXPECT_EQ(ModeOf(path), c.mode);

        // A new file as well.
        QFile::remove(path);
        EXPECT_TRUE(ADODB::WriteUdlFile(path, QString::fromUtf8(c.text), error));
        EXPECT_EQ(ModeOf(path), c.mode);
    }
    ::umask(oldMask);
}

} // namespace
