#include "editor/SqlFile.h"
#include "editor/QueryTitle.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <csignal>
#include <sys/resource.h>
#include <vector>

namespace
{
QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Lowers the process's file size limit for its lifetime; writing past it
// fails with EFBIG instead of raising SIGXFSZ.
class ScopedFileSizeLimit
{
public:
    explicit ScopedFileSizeLimit(rlim_t bytes)
    {
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_previous);
        rlimit limit = m_previous;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~ScopedFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_previousHandler);
    }

private:
    rlimit m_previous{};
    void (*m_previousHandler)(int) = nullptr;
};
} // namespace

TEST(SqlFileTest, ReadingDecodesTheFileAndWritingGivesTheSameBytesBack)
{
    struct Case
    {
        const char* name;
        QByteArray bytes;
        QString text;
        bool bCrLf;
    };
    const Case cases[] = {
        {"utf-8 with CR LF", QByteArray("SELECT 'caf\xC3\xA9 \xE2\x82\xAC'\r\nFROM t;\r\n"),
         QStringLiteral("SELECT 'caf\u00E9 \u20AC'\nFROM t;\n"), true},
        {"utf-8 with LF", QByteArray("-- \xD0\x96\xD0\xB8\nSELECT 1\n"),
         QStringLiteral("-- \u0416\u0438\nSELECT 1\n"), false},
        {"no line end", QByteArray("SELECT 1"), QStringLiteral("SELECT 1"), false},
        {"empty", QByteArray(), QString(), false},
    };
    const QString folder = testsupport::MakeTempFolder(QStringLiteral("sqlfile"));
    for (const Case& c : cases)
    {
        const QString path = folder + QStringLiteral("/round.sql");
        WriteBytes(path, c.bytes);
        QString text;
        QString error;
        bool bCrLf = !c.bCrLf;
        ASSERT_TRUE(ReadSqlFile(path, text, bCrLf, error)) << c.name << error.toStdString();
        EXPECT_EQ(text, c.text) << c.name;
        EXPECT_EQ(bCrLf, c.bCrLf) << c.name;
        ASSERT_TRUE(QFile::remove(path));
        ASSERT_TRUE(WriteSqlFile(path, text, bCrLf, error)) << c.name << error.toStdString();
        EXPECT_EQ(ReadBytes(path), c.bytes) << c.name;
    }
}

TEST(SqlFileTest, OtherEncodingsAreReadWithoutLosingCharacters)
{
    struct Case
    {
        const char* name;
        QByteArray bytes;
        QString text;
    };
    const Case cases[] = {
        {"utf-8 byte-order mark dropped", QByteArray("\xEF\xBB\xBFSELECT 1"),
         QStringLiteral("SELECT 1")},
        {"utf-16 little endian",
         QByteArray("\xFF\xFE"
                    "S\0\xE9\0\r\0\n\0",
                    10),
         QStringLiteral("S\u00E9\n")},
        {"utf-16 big endian", QByteArray("\xFE\xFF\0S\0\xE9", 6), QStringLiteral("S\u00E9")},
        {"not utf-8: byte for byte", QByteArray("caf\xE9 \xFF"),
         QStringLiteral("caf\u00E9 \u00FF")},
        {"lone CR ends a line", QByteArray("a\rb"), QStringLiteral("a\nb")},
    };
    for (const Case& c : cases)
    {
        bool bCrLf = false;
        EXPECT_EQ(DecodeSqlText(c.bytes, bCrLf), c.text) << c.name;
    }
}

// A file that is not UTF-8 throughout keeps every valid UTF-8 sequence as
// its character and reads each other byte as Latin-1; one that holds both
// (a valid sequence of two or more bytes and a byte that is not UTF-8) is
// told by the line of its first such byte. A file wholly in Latin-1 reads
// as before and is not told.
TEST(SqlFileTest, AFileMixingUtf8WithOtherBytesKeepsItsUtf8AndTellsTheLine)
{
    struct Case
    {
        const char* name;
        QByteArray bytes;
        QString text;
        int mixedLine;
    };
    const Case cases[] = {
        {"utf-8 then a Latin-1 byte in a comment",
         QByteArray("INSERT INTO u VALUES ('caf\xC3\xA9');\n-- \xE9\n"),
         QStringLiteral("INSERT INTO u VALUES ('caf\u00E9');\n-- \u00E9\n"), 2},
        {"the byte first, utf-8 after it", QByteArray("\xE9\r\nx\r\n\xE2\x82\xAC"),
         QStringLiteral("\u00E9\nx\n\u20AC"), 1},
        {"lone CR and LF both end lines", QByteArray("\xC3\xA9\ra\nb\r\nc \xFF"),
         QStringLiteral("\u00E9\na\nb\nc \u00FF"), 4},
        {"a four-byte sequence stays whole", QByteArray("\xF0\x9F\x98\x80\n\x80"),
         QStringLiteral("\U0001F600\n\u0080"), 2},
        // Not UTF-8: a cut sequence, an overlong form, a surrogate.
        {"latin-1 only: cut sequence", QByteArray("a\xC3"), QStringLiteral("a\u00C3"), 0},
        {"latin-1 only: overlong", QByteArray("\xC0\xAF\n\xE9"),
         QStringLiteral("\u00C0\u00AF\n\u00E9"), 0},
        {"latin-1 only: surrogate", QByteArray("\xED\xA0\x80"),
         QStringLiteral("\u00ED\u00A0\u0080"), 0},
        {"latin-1 only", QByteArray("caf\xE9\n\xFF"), QStringLiteral("caf\u00E9\n\u00FF"), 0},
        {"utf-8 only", QByteArray("caf\xC3\xA9"), QStringLiteral("caf\u00E9"), 0},
    };
    const QString folder = testsupport::MakeTempFolder(QStringLiteral("sqlfilemixed"));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        bool bCrLf = false;
        int mixedLine = -1;
        EXPECT_EQ(DecodeSqlText(c.bytes, bCrLf, &mixedLine), c.text);
        EXPECT_EQ(mixedLine, c.mixedLine);
        const QString path = folder + QStringLiteral("/mixed.sql");
        WriteBytes(path, c.bytes);
        QString text;
        QString error;
        mixedLine = -1;
        ASSERT_TRUE(ReadSqlFile(path, text, bCrLf, error, &mixedLine)) << error.toStdString();
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(mixedLine, c.mixedLine);
    }
}

namespace
{
// The well-formed UTF-8 byte sequences, row by row as the Unicode standard
// tables them: the first byte's range and the ranges of the bytes after it.
struct WellFormedRow
{
    unsigned char first[2];
    unsigned char second[2];
    int length;
};
constexpr WellFormedRow kWellFormedUtf8[] = {
    {{0xC2, 0xDF}, {0x80, 0xBF}, 2}, {{0xE0, 0xE0}, {0xA0, 0xBF}, 3},
    {{0xE1, 0xEC}, {0x80, 0xBF}, 3}, {{0xED, 0xED}, {0x80, 0x9F}, 3},
    {{0xEE, 0xEF}, {0x80, 0xBF}, 3}, {{0xF0, 0xF0}, {0x90, 0xBF}, 4},
    {{0xF1, 0xF3}, {0x80, 0xBF}, 4}, {{0xF4, 0xF4}, {0x80, 0x8F}, 4},
};

// Each byte as the Latin-1 character of its value.
QString Latin1Text(const QByteArray& bytes)
{
    QString text;
    for (const char byte : bytes)
        text += QChar(static_cast<unsigned char>(byte));
    return text;
}

// The character a well-formed sequence stands for, from its bits.
QString CodePointText(const QByteArray& sequence)
{
    const auto byte = [&](int i) { return static_cast<unsigned char>(sequence[i]); };
    char32_t code = byte(0) & (0xFF >> (sequence.size() + 1));
    for (int i = 1; i < sequence.size(); ++i)
        code = (code << 6) | (byte(i) & 0x3F);
    return QString::fromUcs4(&code, 1);
}

} // namespace

// A file wholly in Latin-1 (or Windows-1252) may hold bytes that look like
// the start of a UTF-8 sequence: every such sequence outside the
// well-formed ranges (an overlong form, a surrogate, a value past U+10FFFF,
// a byte that never starts one) reads as the Latin-1 characters of its
// bytes, never as replacement characters, and the file is not told as
// mixed; every sequence inside them reads as its character. Checked at
// both ends of each row's first byte and at and just past both ends of
// its second byte, with the lowest and highest continuation bytes after.
TEST(SqlFileTest, SequencesAtTheEdgesOfWellFormedUtf8ReadAsTheStandardSays)
{
    struct Case
    {
        QByteArray sequence;
        QString text;
    };
    std::vector<Case> cases;
    for (const WellFormedRow& row : kWellFormedUtf8)
        for (const unsigned char first : row.first)
            for (const int second :
                 {row.second[0] - 1, int(row.second[0]), int(row.second[1]), row.second[1] + 1})
                for (const char rest : {'\x80', '\xBF'})
                {
                    QByteArray sequence(1, char(first));
                    sequence += char(second);
                    sequence += QByteArray(row.length - 2, rest);
                    const bool wellFormed = second >= row.second[0] && second <= row.second[1];
                    cases.push_back(
                        {sequence, wellFormed ? CodePointText(sequence) : Latin1Text(sequence)});
                }
    // Bytes that start no sequence, before continuation bytes; a first
    // byte cut off by the end of the file.
    for (const int first : {0x80, 0xBF, 0xC0, 0xC1, 0xF5, 0xF8, 0xFE, 0xFF})
        cases.push_back({QByteArray(1, char(first)) + "\x80\xBF",
                         Latin1Text(QByteArray(1, char(first)) + "\x80\xBF")});
    for (const char* cut : {"\xC3", "\xE2\x82", "\xF0\x9F\x98"})
        cases.push_back({QByteArray(cut), Latin1Text(QByteArray(cut))});
    // Windows-1252 text: o circumflex and three punctuation bytes.
    cases.push_back({QByteArray("\xF4\x91\x92\x85"), QStringLiteral("\u00F4\u0091\u0092\u0085")});

    const QString folder = testsupport::MakeTempFolder(QStringLiteral("sqlfileedges"));
    const QString path = folder + QStringLiteral("/edges.sql");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.sequence.toHex(' ').toStdString());
        const QByteArray bytes = "x" + c.sequence + "y";
        const QString expected = QLatin1Char('x') + c.text + QLatin1Char('y');
        bool bCrLf = false;
        int mixedLine = -1;
        EXPECT_EQ(DecodeSqlText(bytes, bCrLf, &mixedLine), expected);
        EXPECT_EQ(mixedLine, 0);
        WriteBytes(path, bytes);
        QString text;
        QString error;
        ASSERT_TRUE(ReadSqlFile(path, text, bCrLf, error)) << error.toStdString();
        EXPECT_EQ(text, expected);
        EXPECT_FALSE(text.contains(QChar(0xFFFD)));
    }
}

namespace
{
// text as UTF-16 of the byte order with its mark, then extra bytes.
QByteArray Utf16File(const std::u16string& units, bool bBigEndian, const QByteArray& extra = {})
{
    QByteArray bytes = bBigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
    for (const char16_t unit : units)
    {
        const char high = char(unit >> 8);
        const char low = char(unit & 0xFF);
        bytes += bBigEndian ? QByteArray{&high, 1} + QByteArray{&low, 1}
                            : QByteArray{&low, 1} + QByteArray{&high, 1};
    }
    return bytes + extra;
}
} // namespace

// A file is told (by the line of its first fault) when it is not what its
// byte-order mark says: a UTF-16 file holding a surrogate without its
// partner or ending in an odd byte, a UTF-8 file with bytes that are not
// UTF-8 after its mark (a lone Latin-1 byte included, which without the mark
// would read as a Latin-1 file). Valid UTF-16, a pair beyond the BMP
// included, is not told; each unit that is no character reads as the
// replacement character, and the text around it as itself. The hostile
// byte sequences of the fuzz dictionary after a UTF-8 mark are told too.
TEST(SqlFileTest, AFileThatIsNotWhatItsByteOrderMarkSaysTellsTheLine)
{
    struct Case
    {
        const char* name;
        QByteArray bytes;
        QString text; // the text read, lines ended by '\n'
        int line;     // the line told, 0 for none
        bool bUtf16;
    };
    const QString face = QString::fromUtf8("\xF0\x9F\x98\x80");
    const Case cases[] = {
        {"utf-16le, a pair beyond the BMP", Utf16File(u"a\U0001F600b\r\nc", false),
         QStringLiteral("a") + face + QStringLiteral("b\nc"), 0, true},
        {"utf-16be, a pair beyond the BMP", Utf16File(u"a\U0001F600b", true),
         QStringLiteral("a") + face + QStringLiteral("b"), 0, true},
        {"utf-16le, a lone high surrogate on line 2",
         Utf16File(u"x\r\n'a\xD800"
                   u"b'",
                   false),
         QStringLiteral("x\n'a\uFFFDb'"), 2, true},
        {"utf-16be, a lone low surrogate on line 3 (LF ends)", Utf16File(u"x\ny\n\xDC00z", true),
         QStringLiteral("x\ny\n\uFFFDz"), 3, true},
        {"utf-16le, a high surrogate at the end", Utf16File(u"x\r\xD83D", false),
         QStringLiteral("x\n\uFFFD"), 2, true},
        {"utf-16le, two high surrogates", Utf16File(u"\xD83D\xD83D\xDE00", false),
         QStringLiteral("\uFFFD") + face, 1, true},
        {"utf-16le, an odd last byte", Utf16File(u"ab\r\ncd", false, "e"),
         QStringLiteral("ab\ncd\uFFFD"), 2, true},
        {"utf-16be, an odd last byte only", Utf16File(u"", true, QByteArray(1, '\0')),
         QStringLiteral("\uFFFD"), 1, true},
        {"utf-8 mark, then a lone Latin-1 byte on line 2",
         QByteArray("\xEF\xBB\xBFSELECT 1;\n-- caf\xE9"), QStringLiteral("SELECT 1;\n-- caf\u00E9"),
         2, false},
        {"utf-8 mark, valid", QByteArray("\xEF\xBB\xBF-- caf\xC3\xA9"),
         QStringLiteral("-- caf\u00E9"), 0, false},
        {"no mark, latin-1 only", QByteArray("-- caf\xE9"), QStringLiteral("-- caf\u00E9"), 0,
         false},
    };
    const QString folder = testsupport::MakeTempFolder(QStringLiteral("sqlfilemark"));
    const QString path = folder + QStringLiteral("/mark.sql");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        bool bCrLf = false;
        int line = -1;
        bool bUtf16 = !c.bUtf16;
        EXPECT_EQ(DecodeSqlText(c.bytes, bCrLf, &line, &bUtf16), c.text);
        EXPECT_EQ(line, c.line);
        EXPECT_EQ(bUtf16, c.bUtf16);
        WriteBytes(path, c.bytes);
        QString text;
        QString error;
        line = -1;
        bUtf16 = !c.bUtf16;
        ASSERT_TRUE(ReadSqlFile(path, text, bCrLf, error, &line, &bUtf16)) << error.toStdString();
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(line, c.line);
        EXPECT_EQ(bUtf16, c.bUtf16);
    }

    // The dictionary's sequences that are not UTF-8, each after a mark.
    for (const char* hostile :
         {"\xC0\xAF", "\xC1\xBF", "\xE0\x80\xAF", "\xE0\x9F\xBF", "\xF0\x80\x80\xAF",
          "\xF0\x8F\xBF\xBF", "\xED\xA0\x80", "\xED\xBF\xBF", "\xF4\x90\x80\x80",
          "\xF5\x80\x80\x80", "\xF8\x88\x80\x80\x80", "\xFE", "\xFF", "\xF4\x91\x92\x85"})
    {
        SCOPED_TRACE(QByteArray(hostile).toHex(' ').toStdString());
        bool bCrLf = false;
        int line = -1;
        const QString text =
            DecodeSqlText(QByteArray("\xEF\xBB\xBF-- 1\r\n-- ") + hostile, bCrLf, &line);
        EXPECT_EQ(line, 2);
        EXPECT_EQ(text, QStringLiteral("-- 1\n-- ") + Latin1Text(QByteArray(hostile)));
    }
}

// The messages name the file, the line and the encoding the file was read
// in; the refusal says nothing was run.
TEST(SqlFileTest, TheMessagesOfAFileNotInItsEncodingNameTheLineAndTheEncoding)
{
    const QString path = QStringLiteral("/w/s.sql");
    const struct
    {
        bool bUtf16;
        const char* told;
    } cases[] = {
        {false, "'/w/s.sql'\nLine 7 holds bytes that are not UTF-8"},
        {true, "'/w/s.sql'\nLine 7 holds bytes that are not UTF-16"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.told);
        EXPECT_TRUE(MixedEncodingWarningText(path, 7, c.bUtf16).startsWith(c.told));
        EXPECT_TRUE(MixedEncodingRefusalText(path, 7, c.bUtf16).startsWith(c.told));
        EXPECT_TRUE(
            MixedEncodingRefusalText(path, 7, c.bUtf16).contains("nothing of the file was run"));
    }
}

TEST(SqlFileTest, MissingAndOversizedFilesAreRefusedWithTheirMessages)
{
    const QString folder = testsupport::MakeTempFolder(QStringLiteral("sqlfile"));
    const QString missing = folder + QStringLiteral("/none.sql");
    const QString large = folder + QStringLiteral("/large.sql");
    {
        QFile file(large);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(kMaxSqlFileSize)); // sparse: nothing is read for it
    }
    QString text;
    QString error;
    bool bCrLf = false;
    EXPECT_FALSE(ReadSqlFile(missing, text, bCrLf, error));
    EXPECT_EQ(error, QStringLiteral("'%1'\nCannot open file. File not found.").arg(missing));
    EXPECT_FALSE(ReadSqlFile(large, text, bCrLf, error));
    EXPECT_EQ(error, QStringLiteral("'%1'\nThe file size is too large to open.").arg(large));
}

// The documented largest SQL file is 268,435,454 bytes (2 to the 28th less
// two): one byte more is refused unread.
TEST(SqlFileTest, FilesOf268435454BytesAreReadAndLargerOnesRefused)
{
    const QString folder = testsupport::MakeTempFolder(QStringLiteral("sqlfile"));
    const struct
    {
        qint64 size;
        bool read;
    } cases[] = {
        {268435454, true},
        {268435455, false},
        {268435456, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.size);
        const QString path = folder + QStringLiteral("/%1.sql").arg(c.size);
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_TRUE(file.resize(c.size)); // sparse
        }
        QString text;
        QString error;
        bool bCrLf = false;
        EXPECT_EQ(ReadSqlFile(path, text, bCrLf, error), c.read) << error.toStdString();
        EXPECT_EQ(text.size(), c.read ? c.size : 0);
        EXPECT_EQ(error.isEmpty(), c.read);
        QFile::remove(path);
    }
}

TEST(SqlFileTest, AFailedWriteLeavesTheOldFileAndNoTemporaryFile)
{
    const QString folder = testsupport::MakeTempFolder(QStringLiteral("sqlfile"));
    const QString path = folder + QStringLiteral("/keep.sql");
    WriteBytes(path, QByteArray("SELECT 'old';\n"));
    QString error;
    bool bWritten = true;
    {
        ScopedFileSizeLimit limit(4096);
        bWritten = WriteSqlFile(path, QString(100000, QLatin1Char('x')), false, error);
    }
    EXPECT_FALSE(bWritten);
    EXPECT_TRUE(error.startsWith(QStringLiteral("'") + path + QStringLiteral("'\n")))
        << error.toStdString();
    EXPECT_EQ(ReadBytes(path), QByteArray("SELECT 'old';\n"));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("keep.sql")});
}

TEST(SqlFileTest, AChangeOfTimeOrSizeCountsAsChanged)
{
    const QDateTime t0 = QDateTime::fromSecsSinceEpoch(1700000000);
    const SqlFileStatus recorded{t0, 100, QStringLiteral("/a.sql")};
    struct Case
    {
        const char* name;
        SqlFileStatus current;
        bool bChanged;
    };
    const Case cases[] = {
        {"same", {t0, 100, QStringLiteral("/a.sql")}, false},
        {"time only", {t0.addSecs(1), 100, QStringLiteral("/a.sql")}, true},
        {"size only", {t0, 101, QStringLiteral("/a.sql")}, true},
        {"both", {t0.addSecs(1), 99, QStringLiteral("/a.sql")}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HasSqlFileChanged(recorded, c.current), c.bChanged) << c.name;
}

TEST(SqlFileTest, TitlePartsFollowTheExcerptAndCaptionRules)
{
    struct Case
    {
        const char* name;
        QString text;
        QString excerpt;
    };
    const Case cases[] = {
        {"empty", QString(), QStringLiteral("New Query")},
        {"short", QStringLiteral("x"), QStringLiteral("x")},
        {"exactly 15", QStringLiteral("123456789012345"), QStringLiteral("123456789012345")},
        {"16 cut", QStringLiteral("1234567890123456"), QStringLiteral("123456789012345...")},
        {"line ends blank", QStringLiteral("SELECT\r\n1"), QStringLiteral("SELECT  1")},
        {"trimmed", QStringLiteral("\nSELECT 1\n"), QStringLiteral("SELECT 1")},
        // Never cut inside a character: not between the halves of a pair,
        // nor between a letter and its mark.
        {"a pair across the cut",
         QString::fromUtf8("(select '1\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80')"),
         QString::fromUtf8("(select '1\xF0\x9F\x98\x80\xF0\x9F\x98\x80...")},
        {"a pair ending at the cut",
         QString::fromUtf8("(select '\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80"
                           "\xF0\x9F\x98\x80')"),
         QString::fromUtf8("(select '\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80...")},
        {"a mark after the cut", QString::fromUtf8("12345678901234e\xCC\x81xyz"),
         QString::fromUtf8("12345678901234...")},
        // A modifier is a pair of its own that still belongs to the
        // character before it.
        {"a skin tone after the cut",
         QString::fromUtf8("1234567890123\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBBxyz"),
         QString::fromUtf8("1234567890123...")},
        {"a mark after the cut of a long script",
         QString::fromUtf8("12345678901234e\xCC\x81") + QString(3000000, QLatin1Char('x')),
         QString::fromUtf8("12345678901234...")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QueryTitleExcerpt(c.text), c.excerpt) << c.name;

    EXPECT_EQ(
        ComposeQueryTitle(QStringLiteral("srv - db"), QStringLiteral("a.sql"), QStringLiteral("x")),
        QStringLiteral("srv -- db - a.sql - (x)"));
    EXPECT_EQ(
        ComposeQueryTitle(QString(), QStringLiteral("Untitled_1"), QStringLiteral("New Query")),
        QStringLiteral("Untitled_1 - (New Query)"));
    EXPECT_EQ(QueryTitleNameOf(QStringLiteral("Untitled_3 - (New Query)")),
              QStringLiteral("Untitled_3"));
    EXPECT_EQ(QueryTitleNameOf(QStringLiteral("a - b.sql")), QStringLiteral("a - b.sql"));
}
