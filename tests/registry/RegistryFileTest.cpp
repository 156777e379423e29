// The settings file: what is written, what is read back, and what happens to
// a file that cannot be read as one.
#include "platform/registry/detail/FileIO.h"
#include "tests/registry/RegistryTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>

using regtest::Dword;
using regtest::GetValue;
using regtest::SetValue;

namespace
{
QByteArray Z(const char* text)
{
    return QByteArray(text) + '\0';
}

QByteArray AllBytes()
{
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes.append(char(i));
    return bytes;
}

struct RoundTrip
{
    const char* name;
    DWORD type;
    QByteArray written;
    QByteArray read;
};

TEST(RegistryFileTest, ValuesOfEveryTypeSurviveTheFile)
{
    const RoundTrip cases[] = {
        {"plain", REG_SZ, "text", Z("text")},
        {"quotes", REG_SZ, R"(say "hi" \ C:\path\)", Z(R"(say "hi" \ C:\path\)")},
        {"unicode", REG_SZ, "Grüße — 東京 😀", Z("Grüße — 東京 😀")},
        {"lines", REG_SZ, "one\r\ntwo\nthree\r", Z("one\r\ntwo\nthree\r")},
        {"empty", REG_SZ, "", Z("")},
        {"cut at zero", REG_SZ, QByteArray("abc\0def", 7), Z("abc")},
        {"expand", REG_EXPAND_SZ, "%TEMP%\\ü😀", Z("%TEMP%\\ü😀")},
        {"dword max", REG_DWORD, Dword(0xFFFFFFFF), Dword(0xFFFFFFFF)},
        {"dword zero", REG_DWORD, Dword(0), Dword(0)},
        {"binary", REG_BINARY, AllBytes(), AllBytes()},
        {"empty binary", REG_BINARY, "", ""},
        {"short dword", REG_DWORD, "\x01\x02", "\x01\x02"},
        {"multi", REG_MULTI_SZ, QByteArray("a\0b\0\0", 5), QByteArray("a\0b\0\0", 5)},
        {"", REG_SZ, "the default", Z("the default")},
        {"na\"me\\x", REG_DWORD, Dword(7), Dword(7)},
        {"Größe", REG_BINARY, QByteArray("\x00\xff", 2), QByteArray("\x00\xff", 2)},
    };
    const QString file = regtest::FreshStoreFile();
    {
        CRegistryStore writer(file);
        for (const RoundTrip& c : cases)
            ASSERT_EQ(
                SetValue(writer.CurrentUser(), "Software\\Round Trip", c.name, c.type, c.written),
                ERROR_SUCCESS)
                << c.name;
    }
    CRegistryStore reader(file);
    for (const RoundTrip& c : cases)
    {
        const regtest::StoredValue value =
            GetValue(reader.CurrentUser(), "Software\\Round Trip", c.name);
        EXPECT_EQ(value.result, ERROR_SUCCESS) << c.name;
        EXPECT_EQ(value.type, c.type) << c.name;
        EXPECT_EQ(value.data, c.read) << c.name;
    }
    EXPECT_TRUE(reader.LastLoadProblem().isEmpty());
}

TEST(RegistryFileTest, FileIsWrittenInTheRegistryEditorFormat)
{
    const QString file = regtest::FreshStoreFile();
    CRegistryStore store(file);
    const HKEY hkcu = store.CurrentUser();
    const QString key = "Software\\Velkora";
    ASSERT_EQ(SetValue(hkcu, key, "", REG_SZ, "default"), ERROR_SUCCESS);
    ASSERT_EQ(SetValue(hkcu, key, "Path", REG_SZ, R"(/home/a "q" \share)"), ERROR_SUCCESS);
    ASSERT_EQ(SetValue(hkcu, key, "Count", REG_DWORD, Dword(42)), ERROR_SUCCESS);
    ASSERT_EQ(SetValue(hkcu, key, "All", REG_DWORD, Dword(0xFFFFFFFF)), ERROR_SUCCESS);
    ASSERT_EQ(SetValue(hkcu, key, "Bytes", REG_BINARY, QByteArray("\x00\x01\xfe\xff", 4)),
              ERROR_SUCCESS);
    ASSERT_EQ(SetValue(hkcu, key, "Expand", REG_EXPAND_SZ, "$H"), ERROR_SUCCESS);
    ASSERT_EQ(SetValue(hkcu, key, "Lines", REG_SZ, "a\r\nb"), ERROR_SUCCESS);
    ASSERT_EQ(SetValue(hkcu, key, "Long", REG_BINARY, QByteArray(40, '\x11')), ERROR_SUCCESS);
    CRegKey empty;
    ASSERT_EQ(empty.Create(hkcu, key + "\\Empty"), ERROR_SUCCESS);

    const QByteArray longFirst = "\"Long\"=hex:" + QByteArray("11,").repeated(22) + "\\\r\n";
    const QByteArray longSecond = "  " + QByteArray("11,").repeated(17) + "11\r\n";
    const QByteArray expected = "Windows Registry Editor Version 5.00\r\n"
                                "\r\n"
                                "[HKEY_CURRENT_USER\\Software]\r\n"
                                "\r\n"
                                "[HKEY_CURRENT_USER\\Software\\Velkora]\r\n"
                                "@=\"default\"\r\n"
                                "\"Path\"=\"/home/a \\\"q\\\" \\\\share\"\r\n"
                                "\"Count\"=dword:0000002a\r\n"
                                "\"All\"=dword:ffffffff\r\n"
                                "\"Bytes\"=hex:00,01,fe,ff\r\n"
                                "\"Expand\"=hex(2):24,00,48,00,00,00\r\n"
                                "\"Lines\"=hex(1):61,00,0d,00,0a,00,62,00,00,00\r\n" +
                                longFirst + longSecond +
                                "\r\n"
                                "[HKEY_CURRENT_USER\\Software\\Velkora\\Empty]\r\n"
                                "\r\n";
    EXPECT_EQ(regtest::ReadFileBytes(file).toStdString(), expected.toStdString());
}

struct ReadCase
{
    const char* what;
    QByteArray text;
    const char* path;
    const char* name;
    DWORD type;
    QByteArray data;
};

TEST(RegistryFileTest, ReadingAcceptsTheFormsOtherEditorsWrite)
{
    const QByteArray header = "Windows Registry Editor Version 5.00";
    const ReadCase cases[] = {
        {"LF line ends", header + "\n\n[HKEY_CURRENT_USER\\A]\n\"v\"=\"x\"\n", "A", "v", REG_SZ,
         Z("x")},
        {"CR LF line ends", header + "\r\n\r\n[HKEY_CURRENT_USER\\A]\r\n\"v\"=dword:00000010\r\n",
         "A", "v", REG_DWORD, Dword(16)},
        {"byte-order mark", "\xEF\xBB\xBF" + header + "\r\n[HKEY_CURRENT_USER\\A]\r\n@=\"d\"\r\n",
         "A", "", REG_SZ, Z("d")},
        {"comments and trailing blanks",
         header + "\n; a comment\n[HKEY_CURRENT_USER\\A]  \n\n\"v\"=\"x y\"  \n", "A", "v", REG_SZ,
         Z("x y")},
        {"continued hex",
         header + "\r\n[HKEY_CURRENT_USER\\A]\r\n\"b\"=hex:01,02,\\\r\n  03,\\\n    04\r\n", "A",
         "b", REG_BINARY, "\x01\x02\x03\x04"},
        {"string ending in a backslash",
         header + "\n[HKEY_CURRENT_USER\\A]\n\"p\"=\"C:\\\\\"\n\"q\"=\"next\"\n", "A", "p", REG_SZ,
         Z("C:\\")},
        {"upper-case and short dword", header + "\n[HKEY_CURRENT_USER\\A]\n\"v\"=DWORD:2A\n", "A",
         "v", REG_DWORD, Dword(42)},
        {"classes root section", header + "\n[HKEY_CLASSES_ROOT\\.sql]\n@=\"Script\"\n",
         "Software\\Classes\\.sql", "", REG_SZ, Z("Script")},
        {"repeated section, later value wins",
         header + "\n[HKEY_CURRENT_USER\\A]\n\"v\"=\"1\"\n[hkey_current_user\\a]\n\"V\"=\"2\"\n",
         "A", "v", REG_SZ, Z("2")},
        {"hex(2) without terminator", header + "\n[HKEY_CURRENT_USER\\A]\n\"e\"=hex(2):41,00\n",
         "A", "e", REG_EXPAND_SZ, Z("A")},
        {"other typed hex",
         header + "\n[HKEY_CURRENT_USER\\A]\n\"q\"=hex(b):01,00,00,00,00,00,00,00\n", "A", "q",
         REG_QWORD, QByteArray("\x01\0\0\0\0\0\0\0", 8)},
    };
    for (const ReadCase& c : cases)
    {
        const QString file = regtest::FreshStoreFile();
        ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
        ASSERT_TRUE(regtest::WriteFileBytes(file, c.text));
        CRegistryStore store(file);
        const regtest::StoredValue value = GetValue(store.CurrentUser(), c.path, c.name);
        EXPECT_EQ(value.result, ERROR_SUCCESS) << c.what;
        EXPECT_EQ(value.type, c.type) << c.what;
        EXPECT_EQ(value.data, c.data) << c.what;
        EXPECT_TRUE(store.LastLoadProblem().isEmpty()) << c.what;
        EXPECT_TRUE(QFileInfo::exists(file)) << c.what;
    }
}

TEST(RegistryFileTest, EmptyFileIsAnEmptyStore)
{
    const QString file = regtest::FreshStoreFile();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
    ASSERT_TRUE(regtest::WriteFileBytes(file, ""));
    CRegistryStore store(file);
    QString name;
    EXPECT_EQ(RegEnumKeyEx(store.CurrentUser(), 0, &name), ERROR_NO_MORE_ITEMS);
    EXPECT_TRUE(store.LastLoadProblem().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(file));
}

QStringList DamagedCopies(const QString& file)
{
    const QFileInfo info(file);
    const QRegularExpression pattern("^registry\\.reg\\.damaged-\\d{8}-\\d{6}(-\\d+)?$");
    QStringList copies;
    for (const QString& name : QDir(info.path()).entryList(QDir::Files))
        if (pattern.match(name).hasMatch())
            copies << info.path() + "/" + name;
    return copies;
}

TEST(RegistryFileTest, DamagedFileIsKeptAsideAndTheStoreStartsEmpty)
{
    const QByteArray header = "Windows Registry Editor Version 5.00\r\n";
    const QByteArray key = "[HKEY_CURRENT_USER\\A]\r\n";
    const struct
    {
        const char* what;
        QByteArray text;
    } cases[] = {
        {"another header", "REGEDIT4\r\n\r\n" + key},
        {"value before any key", header + "\"v\"=\"x\"\r\n" + key},
        {"unknown hive", header + "[HKEY_USERS\\A]\r\n"},
        {"key line not closed", header + "[HKEY_CURRENT_USER\\A\r\n"},
        {"empty key name", header + "[HKEY_CURRENT_USER\\A\\\\B]\r\n"},
        {"key deletion", header + "[-HKEY_CURRENT_USER\\A]\r\n"},
        {"value deletion", header + key + "\"v\"=-\r\n"},
        {"unknown escape", header + key + "\"v\"=\"a\\nb\"\r\n"},
        {"unterminated text", header + key + "\"v\"=\"abc\r\n"},
        {"text after the closing quote", header + key + "\"v\"=\"a\"b\"\r\n"},
        {"missing equals sign", header + key + "\"v\" \"x\"\r\n"},
        {"bad dword digits", header + key + "\"v\"=dword:xyz\r\n"},
        {"dword too long", header + key + "\"v\"=dword:123456789\r\n"},
        {"bad hex byte", header + key + "\"v\"=hex:0g\r\n"},
        {"hex byte too long", header + key + "\"v\"=hex:123\r\n"},
        {"odd UTF-16 length", header + key + "\"v\"=hex(2):41\r\n"},
        {"continuation at the end", header + key + "\"v\"=hex:01,\\\r\n"},
        {"invalid UTF-8", header + key + "\"v\"=\"\xff\xfe\"\r\n"},
        {"unknown line", header + key + "v=1\r\n"},
    };
    for (const auto& c : cases)
    {
        const QString file = regtest::FreshStoreFile();
        ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
        ASSERT_TRUE(regtest::WriteFileBytes(file, c.text));
        CRegistryStore store(file);

        const QStringList copies = DamagedCopies(file);
        ASSERT_EQ(copies.size(), 1) << c.what;
        EXPECT_EQ(regtest::ReadFileBytes(copies.first()), c.text) << c.what;
        EXPECT_FALSE(QFileInfo::exists(file)) << c.what;
        EXPECT_EQ(store.LastLoadProblem(), "The settings file '" + file +
                                               "' was damaged and has been kept as '" +
                                               copies.first() + "'; default settings are used.")
            << c.what;
        QString name;
        EXPECT_EQ(RegEnumKeyEx(store.CurrentUser(), 0, &name), ERROR_NO_MORE_ITEMS) << c.what;

        ASSERT_EQ(SetValue(store.CurrentUser(), "B", "v", REG_DWORD, Dword(1)), ERROR_SUCCESS);
        EXPECT_EQ(regtest::ReadFileBytes(copies.first()), c.text) << c.what;
        EXPECT_EQ(GetValue(CRegistryStore(file).CurrentUser(), "B", "v").data, Dword(1)) << c.what;
    }
}

TEST(RegistryFileTest, FileDamagedWhileRunningIsKeptAsideAndOurValuesSaved)
{
    const QString file = regtest::FreshStoreFile();
    CRegistryStore store(file);
    ASSERT_EQ(SetValue(store.CurrentUser(), "A", "mine", REG_DWORD, Dword(5)), ERROR_SUCCESS);
    ASSERT_TRUE(regtest::WriteFileBytes(file, "garbage\n"));

    EXPECT_EQ(GetValue(store.CurrentUser(), "A", "mine").data, Dword(5));
    ASSERT_EQ(DamagedCopies(file).size(), 1);
    EXPECT_EQ(regtest::ReadFileBytes(DamagedCopies(file).first()), "garbage\n");
    EXPECT_TRUE(store.LastLoadProblem().contains("was damaged"));

    ASSERT_EQ(SetValue(store.CurrentUser(), "A", "more", REG_DWORD, Dword(6)), ERROR_SUCCESS);
    CRegistryStore reader(file);
    EXPECT_EQ(GetValue(reader.CurrentUser(), "A", "mine").data, Dword(5));
    EXPECT_EQ(GetValue(reader.CurrentUser(), "A", "more").data, Dword(6));
}

TEST(RegistryFileTest, DamagedFileThatCannotBeMovedAsideIsNeverOverwritten)
{
    const QString file = regtest::FreshStoreFile();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
    ASSERT_TRUE(regtest::WriteFileBytes(file, "garbage\n"));
    // The folder refuses renames, as a read-only folder does.
    const reg::detail::ScopedFileFault readOnlyFolder(
        [](reg::detail::FileStep step)
        { return step == reg::detail::FileStep::MoveAside ? EACCES : 0; });

    CRegistryStore store(file);
    const LONG result = SetValue(store.CurrentUser(), "A", "v", REG_DWORD, Dword(1));
    const QString problem = store.LastLoadProblem();

    EXPECT_EQ(result, ERROR_ACCESS_DENIED);
    EXPECT_EQ(regtest::ReadFileBytes(file), "garbage\n");
    EXPECT_TRUE(DamagedCopies(file).isEmpty());
    EXPECT_EQ(GetValue(store.CurrentUser(), "A", "v").result, ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(problem.startsWith("The settings file '" + file +
                                   "' is damaged and could not be kept aside ("));
    EXPECT_TRUE(problem.endsWith("); default settings are used and changes are not saved."));
}

} // namespace
