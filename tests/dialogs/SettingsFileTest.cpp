// The settings file: the bytes an export writes, an import of them back to an
// equal store, a Windows registry hive imported value by value, the test of
// the two forms, the backup names, and imports that fail leaving everything
// as it was.
#include "dialogs/SettingsFile.h"
#include "app/MainApp.h"
#include "common/ProductInfo.h"
#include "dialogs/ExportImportSettingsDlg.h"
#include "platform/registry/Profile.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryStore.h"
#include "platform/ui/Modal.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/MinimalHive.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include <hivex.h>

#include <atomic>
#include <chrono>
#include <map>
#include <thread>
#include <tuple>

namespace
{

const QString kProduct = QString::fromLatin1(kProfileKeyPath);
// The field separator and the newline tag as they stand in a stored line.
const QByteArray kRevSep = "0B97CAAED2BF0B8834d410AC1950A7FC";
// A record is section, name, value and type joined by separators, then reversed as a whole, so
// both tags appear backwards inside it. The value "a\nb" therefore stands as "b", this tag, "a".
const QByteArray kRevNewline = "DD360B2BC4B9BF09de3416C8A5CF6234";
// Closes the header, each record and the trailer alike, with the CR LF as part of it. The state
// text behind the trailer has no such marks.
const QByteArray kEnd = "5234025A5F664d30866754DB0447CD3C\r\n";

// A file that cannot be opened gives a marker text rather than an empty array, so a missing state
// file is not mistaken for an empty one.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Replaces the content of an existing file. An ASSERT here ends this helper but not its caller,
// which runs on with the test already marked as failed.
void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Every value below the product key: "section|name" -> (type, data).
using StoreSnapshot = std::map<QString, std::pair<DWORD, QByteArray>>;

// Takes the values of one key, then goes down into each subkey. A key's default value has an empty
// name and appears as "Grid|"; a value directly under the product key appears as "|Top". Subkeys
// that cannot be opened are passed over.
void SnapshotKey(HKEY key, const QString& path, StoreSnapshot& snapshot)
{
    DWORD type = 0;
    QString name;
    QByteArray data;
    for (DWORD i = 0; RegEnumValue(key, i, &name, &type, &data) == ERROR_SUCCESS; ++i)
        snapshot[path + "|" + name] = {type, data};
    for (DWORD i = 0; RegEnumKeyEx(key, i, &name) == ERROR_SUCCESS; ++i)
    {
        CRegKey child;
        if (child.Open(key, name, KEY_READ) == ERROR_SUCCESS)
            SnapshotKey(child, path.isEmpty() ? name : path + "\\" + name, snapshot);
    }
}

// An absent product key gives an empty map. The map sorts by path and name, so comparing two
// snapshots compares content and not the order in which values were set.
StoreSnapshot Snapshot()
{
    StoreSnapshot snapshot;
    CRegKey product;
    if (product.Open(HKEY_CURRENT_USER, kProduct, KEY_READ) == ERROR_SUCCESS)
        SnapshotKey(product, QString(), snapshot);
    return snapshot;
}

// Lays the number out with its lowest byte first, whatever the machine's own order: 0x80000001
// becomes 01 00 00 80.
QByteArray Dword(DWORD value)
{
    QByteArray data(4, '\0');
    for (int i = 0; i < 4; ++i)
        data[i] = char((value >> (8 * i)) & 0xFF);
    return data;
}

// Creates the section when it is not there yet and stores the bytes as given. The strings set
// through it carry no terminating zero, unlike those that a hive import leaves in the store.
void SetValue(const QString& section, const QString& name, DWORD type, const QByteArray& data)
{
    CRegKey key;
    ASSERT_EQ(key.Create(HKEY_CURRENT_USER, kProduct + "\\" + section, KEY_ALL_ACCESS),
              ERROR_SUCCESS);
    ASSERT_EQ(key.SetValue(name, type, data), ERROR_SUCCESS);
}

class SettingsFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetRegistryKey("Velkora");
        SetProfileName(QString::fromLatin1(kProductTitle));
        // Each test starts without a product key. The export of a missing key depends on this, and
        // so do the tests that compare the whole store with a fixed map.
        RegDeleteTree(HKEY_CURRENT_USER, kProduct);
        folder = testsupport::MakeTempFolder("settingsfile");
        host.stateFilePath = folder + "/aoefs.dat";
        // The real check is installed, so the imports run it as they stand. Tests that need to
        // watch or hold an import wrap it in a copy of the host.
        host.checkStateText = CheckImportedStateText;
        WriteAll(host.stateFilePath, kState);
    }

    // The store the golden file is made from: values in the order they
    // are set, sections whose byte order differs from their case-blind one.
    void Seed()
    {
        SetValue("Grid", "Wrap contents", REG_DWORD, Dword(1));
        SetValue("Grid", "", REG_SZ, "default");
        SetValue("Grid\\Export Options", "DelimiterList", REG_SZ, "a\nb");
        // Above the largest signed 32-bit number, so it shows that the export writes a DWORD as
        // signed: -2147483647.
        SetValue("Grid\\Export Options", "Big", REG_DWORD, Dword(0x80000001u));
        // The length is given because the data holds a zero byte, at which the literal would
        // otherwise end. That byte also shows where the export cuts a binary value.
        SetValue("Options\\Editor", "Bin", REG_BINARY, QByteArray("xy\0z", 4));
        SetValue("Options\\Editor", "Multi", REG_MULTI_SZ, QByteArray("p\0q\0\0", 5));
        SetValue("Settings", "Lines", REG_SZ, "C:\r\nD");
        // Characters of two and four bytes keep their bytes in order.
        SetValue("abc", QString::fromUtf8("Café"), REG_SZ, QByteArray("naïve \xF0\x9F\x98\x80"));
    }

    // Holds the folder marker and bare line feeds, the two things to watch in the state part: the
    // export writes the marker unchanged and turns each line feed into CR LF.
    const QByteArray kState =
        "Filter|a\nkey" + QByteArray(statefile::kFolderLocationMarker) + "/data\n";
    QString folder;
    SettingsFileHost host;
};

TEST_F(SettingsFileTest, ExportWritesGoldenBytes)
{
    Seed();
    const QString path = folder + "/golden.ovado61s";
    QString error;
    ASSERT_TRUE(WriteSettingsFile(error, path, host)) << error.toStdString();
    // Read each record from its end: "dirG", "stnetnoc parW", "1", "4" is Grid, Wrap contents, 1,
    // REG_DWORD. Reversal goes by character, so the bytes of "ï" and of the four-byte one keep
    // their order. In "C:\r\nD" the line feed alone becomes the tag and the CR stays. The binary
    // value ends at its zero byte, and the multi-string is written with an empty value. Section
    // "abc" comes last because capitals sort before small letters by byte.
    const QByteArray expected =
        "F2D2734E2AB848daB287A92EEBF1DB45" + kEnd +                                     //
        "4" + kRevSep + "1" + kRevSep + "stnetnoc parW" + kRevSep + "dirG" + kEnd +     //
        "1" + kRevSep + "tluafed" + kRevSep + kRevSep + "dirG" + kEnd +                 //
        "1" + kRevSep + "b" + kRevNewline + "a" + kRevSep + "tsiLretimileD" + kRevSep + //
        "snoitpO tropxE\\dirG" + kEnd +                                                 //
        "4" + kRevSep + "7463847412-" + kRevSep + "giB" + kRevSep +                     //
        "snoitpO tropxE\\dirG" + kEnd +                                                 //
        "3" + kRevSep + "yx" + kRevSep + "niB" + kRevSep + "rotidE\\snoitpO" + kEnd +   //
        "7" + kRevSep + kRevSep + "itluM" + kRevSep + "rotidE\\snoitpO" + kEnd +        //
        "1" + kRevSep + "D" + kRevNewline + "\r:C" + kRevSep + "seniL" + kRevSep +      //
        "sgnitteS" + kEnd +                                                             //
        "1" + kRevSep + "\xF0\x9F\x98\x80 evïan" + kRevSep + "éfaC" + kRevSep + "cba" + //
        kEnd +                                                                          //
        "22C9EF148B6D40eb85A4DD6FD5E1230A" + kEnd +                                     //
        "Filter|a\r\nkey" + QByteArray(statefile::kFolderLocationMarker) + "/data\r\n";
    EXPECT_EQ(ReadAll(path), expected);
    // The file must not be readable by the group or by others.
    EXPECT_EQ(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
}

TEST_F(SettingsFileTest, ImportOfAnExportGivesBackAnEqualStore)
{
    Seed();
    const StoreSnapshot before = Snapshot();
    const QString path = folder + "/round.ovado61s";
    QString error;
    ASSERT_TRUE(WriteSettingsFile(error, path, host)) << error.toStdString();

    // What changes meanwhile must not survive the import.
    SetValue("Grid", "Wrap contents", REG_DWORD, Dword(0));
    // A section the file does not know must be gone afterwards: the import replaces the store and
    // does not merge into it.
    SetValue("Later", "Extra", REG_SZ, "x");
    WriteAll(host.stateFilePath, "Other|b\n");

    ASSERT_TRUE(ReadSettingsFile(path, error, host)) << error.toStdString();
    StoreSnapshot expected = before;
    // A key's default value and values of other types are not imported; a
    // binary value keeps its text up to the first zero byte.
    expected.erase("Grid|");
    expected.erase("Options\\Editor|Multi");
    // The export wrote "xy" of the four bytes "xy\0z", so two bytes are all that can come back.
    expected["Options\\Editor|Bin"] = {REG_BINARY, "xy"};
    EXPECT_EQ(Snapshot(), expected);
    // The file holds the state text with CR LF, so equality here means that the import turned the
    // line ends back into bare line feeds.
    EXPECT_EQ(ReadAll(host.stateFilePath), kState);
}

TEST_F(SettingsFileTest, CancelledExportAndImportChangeNothing)
{
    // Enough records that progress is told several times; the answer is
    // "stop" at its second call.
    {
        // One save for all of them.
        CRegistryBatch batch;
        // 5000 values in 500 sections of ten, since i / 10 names the section.
        for (int i = 0; i < 5000; ++i)
            SetValue(QStringLiteral("Many\\S%1").arg(i / 10), QStringLiteral("V%1").arg(i),
                     REG_DWORD, Dword(i));
    }
    const QString path = folder + "/many.ovado61s";
    QString error;
    ASSERT_TRUE(WriteSettingsFile(error, path, host)) << error.toStdString();
    const QByteArray written = ReadAll(path);
    // Set after the export, so the file does not hold it. An import that had begun to replace the
    // store would lose this value, and the snapshot would differ.
    SetValue("Grid", "Wrap contents", REG_DWORD, Dword(7));
    const StoreSnapshot before = Snapshot();

    int nCalls = 0;
    SettingsFileHost cancelling = host;
    // True at the first call and false at the second. A count of exactly 2 then shows that work
    // stopped at once and did not ask again.
    cancelling.progress = [&](int) { return ++nCalls < 2; };
    EXPECT_FALSE(ReadSettingsFile(path, error, cancelling));
    EXPECT_EQ(error, "The operation was canceled by the user.");
    EXPECT_EQ(nCalls, 2);
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(ReadAll(host.stateFilePath), kState);
    // What another instance reads from the file is as it was too.
    CRegistryStore reread(CRegistryStore::Default().UserFile());
    CRegKey key;
    DWORD wrap = 0;
    // Opened through the second store's own root and not HKEY_CURRENT_USER, so the value comes
    // from the file and not from what this process holds in memory.
    ASSERT_EQ(key.Open(reread.CurrentUser(), kProduct + "\\Grid", KEY_READ), ERROR_SUCCESS);
    EXPECT_EQ(key.QueryDWORDValue("Wrap contents", wrap), ERROR_SUCCESS);
    EXPECT_EQ(wrap, 7u);

    // Without the reset the count would go on from 2, and the export would be stopped at its first
    // call already.
    nCalls = 0;
    EXPECT_FALSE(WriteSettingsFile(error, path, cancelling));
    EXPECT_EQ(nCalls, 2);
    // The target exists from the export above. A cancelled export must neither empty it nor leave
    // a part of the new text in it.
    EXPECT_EQ(ReadAll(path), written) << "the file is left as it was";
}

TEST_F(SettingsFileTest, ExportOfAMissingProductKeyWritesNoFile)
{
    const QString path = folder + "/none.ovado61s";
    QString error;
    // Nothing was seeded, and SetUp removed the product key.
    EXPECT_FALSE(WriteSettingsFile(error, path, host));
    EXPECT_TRUE(error.contains("There are no settings to export.")) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST_F(SettingsFileTest, DamagedTextImportsChangeNothing)
{
    Seed();
    const StoreSnapshot before = Snapshot();
    const QByteArray header = "F2D2734E2AB848daB287A92EEBF1DB45" + kEnd;
    // A well-formed record that would add the value X to Grid. It stands ahead of the damage in
    // each case, so an import that stored records while still reading would be caught by the
    // snapshot.
    const QByteArray record = "4" + kRevSep + "9" + kRevSep + "X" + kRevSep + "dirG" + kEnd;
    const QByteArray trailer = "22C9EF148B6D40eb85A4DD6FD5E1230A" + kEnd;
    struct Case
    {
        const char* what;
        QByteArray bytes;
        const char* message;
    } cases[] = {
        {"no trailer line", header + record, "Corrupted settings file."},
        {"a zero byte in the state part", header + record + trailer + QByteArray("a|\0b\n", 5),
         "damaged"},
        {"bytes that are not UTF-8 in the state part", header + record + trailer + "a|\xff\n",
         "damaged"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const QString path = folder + "/damaged.ovado61s";
        WriteAll(path, c.bytes);
        QString error;
        EXPECT_FALSE(ReadSettingsFile(path, error, host));
        EXPECT_TRUE(error.contains(c.message)) << error.toStdString();
        EXPECT_EQ(Snapshot(), before);
        EXPECT_EQ(ReadAll(host.stateFilePath), kState);
    }
}

TEST_F(SettingsFileTest, ImportedValuesAreChecked)
{
    // A number may be written as signed or unsigned, so -2147483648 up to 4294967295 fits: the
    // lowest becomes 0x80000000, the highest 0xFFFFFFFF, and 4294967296 is one too many. A bad
    // record is left out by itself and the rest of the file is still imported.
    const QByteArray bytes =
        "F2D2734E2AB848daB287A92EEBF1DB45" + kEnd +                              // header
        "4" + kRevSep + "8463847412-" + kRevSep + "woL" + kRevSep + "A" + kEnd + // kept
        "4" + kRevSep + "5927694924" + kRevSep + "hgiH" + kRevSep + "A" + kEnd + // 4294967295
        "4" + kRevSep + "6927694924" + kRevSep + "revO" + kRevSep + "A" + kEnd + // 2^32: left out
        "4" + kRevSep + "evif" + kRevSep + "txeT" + kRevSep + "A" + kEnd +       // no number
        "1" + kRevSep + "v" + kRevSep + kRevSep + "A" + kEnd +                   // empty name
        "1" + kRevSep + "v" + kRevSep + "n" + kRevSep + kEnd +                   // empty section
        "1" + kRevSep + "v" + kRevSep + "n" + kEnd +                             // fields missing
        "2" + kRevSep + "v" + kRevSep + "dnapxE" + kRevSep + "A" + kEnd +        // other type
        "1" + kRevSep + QByteArray("w\0v", 3) + kRevSep + "luN" + kRevSep + "A" + kEnd + // zero
        "22C9EF148B6D40eb85A4DD6FD5E1230A" + kEnd;
    const QString path = folder + "/checked.ovado61s";
    WriteAll(path, bytes);
    QString error;
    QStringList leftOut;
    // Success in spite of the bad records: the caller learns of them through leftOut, not through
    // the return value or the error.
    ASSERT_TRUE(ReadSettingsFile(path, error, host, &leftOut)) << error.toStdString();
    const StoreSnapshot expected = {{"A|Low", {REG_DWORD, Dword(0x80000000u)}},
                                    {"A|High", {REG_DWORD, Dword(0xFFFFFFFFu)}}};
    EXPECT_EQ(Snapshot(), expected);
    // What the user is told of; a key's default value and other types are
    // passed over as the export writes them.
    EXPECT_EQ(leftOut, QStringList({"'A\\Over': its value is no 32-bit number",
                                    "'A\\Text': its value is no 32-bit number",
                                    "A line without its four fields",
                                    "'A\\Nul': its text holds a zero byte"}));
    // Nothing follows the trailer in this file, and the import takes that as an empty state text:
    // the old state is replaced, not kept.
    EXPECT_EQ(ReadAll(host.stateFilePath), QByteArray());
}

TEST_F(SettingsFileTest, ImportThatCannotBeSavedKeepsTheSettingsAndTheStateFile)
{
    Seed();
    const QString path = folder + "/big.ovado61s";
    QString error;
    ASSERT_TRUE(WriteSettingsFile(error, path, host)) << error.toStdString();
    // One value far larger than the room left on the "disk".
    QByteArray big = ReadAll(path);
    // Type 1, a value of 400 KiB, name "Big", section "Long". The limit set below leaves 100 KiB,
    // so the save cannot succeed, while the record itself is valid.
    const QByteArray record =
        "1" + kRevSep + QByteArray(400 * 1024, 'z') + kRevSep + "giB" + kRevSep + "gnoL" + kEnd;
    // Inserted ahead of the trailer, so the file still reads as complete and the failure can come
    // from the saving alone.
    big.insert(big.indexOf("22C9EF148B6D40eb85A4DD6FD5E1230A"), record);
    WriteAll(path, big);
    // Differs from the state text inside the exported file, so a state file that was replaced
    // before the failed save would be noticed.
    WriteAll(host.stateFilePath, "Before|1\n");
    const StoreSnapshot before = Snapshot();
    const qint64 storeSize = QFileInfo(CRegistryStore::Default().UserFile()).size();
    {
        // The limit covers this block alone. It must be gone before the checks and before later
        // tests, which write files of their own.
        testsupport::ScopedFileSizeLimit limit(storeSize + 100 * 1024);
        ASSERT_TRUE(limit.Active());
        EXPECT_FALSE(ReadSettingsFile(path, error, host));
    }
    EXPECT_TRUE(error.contains("the current settings are kept")) << error.toStdString();
    EXPECT_EQ(Snapshot(), before);
    // What the program saved is what it holds: a second store on the file
    // reads the same values.
    CRegistryStore reread(CRegistryStore::Default().UserFile());
    CRegKey rereadKey;
    DWORD wrap = 0;
    ASSERT_EQ(rereadKey.Open(reread.CurrentUser(), kProduct + "\\Grid", KEY_READ), ERROR_SUCCESS);
    EXPECT_EQ(rereadKey.QueryDWORDValue("Wrap contents", wrap), ERROR_SUCCESS);
    EXPECT_EQ(wrap, 1u);
    EXPECT_EQ(rereadKey.QueryDWORDValue("Long", wrap), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(ReadAll(host.stateFilePath), "Before|1\n");
}

// A hive file of the product key made with hivex's writer.
class HiveBuilder
{
public:
    // Writes a minimal hive and opens it for writing. The handle stays null when either step
    // fails, so Ok must be asked before Root, Add or Set is used.
    explicit HiveBuilder(const QString& path) : m_path(path)
    {
        m_ok = testsupport::WriteMinimalHive(path, kProductTitle);
        m_hive = m_ok ? hivex_open(QFile::encodeName(path).constData(), HIVEX_OPEN_WRITE) : nullptr;
    }
    // Closes the hive without saving. Changes live in memory until Commit, so whatever was added
    // after the last Commit is lost here.
    ~HiveBuilder()
    {
        if (m_hive)
            hivex_close(m_hive);
    }
    hive_node_h Root() const { return hivex_root(m_hive); }
    hive_node_h Add(hive_node_h parent, const char* name)
    {
        // hivex answers 0 when the child could not be made, which is why callers assert on the
        // node.
        return hivex_node_add_child(m_hive, parent, name);
    }
    // Sets the node's values: (name, type, data).
    bool Set(hive_node_h node,
             const std::vector<std::tuple<const char*, hive_type, QByteArray>>& values)
    {
        // The entries point into the caller's names and data, which must live until the call below
        // returns. The casts are there because hivex's C structure has no const pointers.
        std::vector<hive_set_value> set;
        for (const auto& [name, type, data] : values)
            set.push_back({const_cast<char*>(name), type, size_t(data.size()),
                           const_cast<char*>(data.constData())});
        // hivex replaces all values of the node with this set, so a second Set on the same node
        // would drop those of the first.
        return hivex_node_set_values(m_hive, node, set.size(), set.data(), 0) == 0;
    }
    // A null file name makes hivex write back to the file it was opened from.
    bool Commit() { return m_hive && hivex_commit(m_hive, nullptr, 0) == 0; }
    bool Ok() const { return m_ok && m_hive; }

private:
    QString m_path;
    bool m_ok = false;
    hive_h* m_hive = nullptr;
};

// Two bytes for each UTF-16 unit in the machine's order, then a two-byte terminator: "one" gives 8
// bytes.
QByteArray Utf16z(const QString& text)
{
    QByteArray bytes(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    return bytes + QByteArray(2, '\0');
}

TEST_F(SettingsFileTest, HiveImportKeepsEveryValueWithItsType)
{
    const QString hivePath = folder + "/saved.ovado61s";
    {
        // The builder lives in its own block, so the hive is committed and closed before the
        // import opens the file.
        HiveBuilder hive(hivePath);
        ASSERT_TRUE(hive.Ok());
        const hive_node_h options = hive.Add(hive.Root(), "Options");
        const hive_node_h editor = hive.Add(options, "Editor");
        ASSERT_TRUE(editor);
        ASSERT_TRUE(hive.Set(hive.Root(), {{"Top", hive_t_REG_DWORD, Dword(3)}}));
        ASSERT_TRUE(hive.Set(
            editor,
            {{"Tab Size", hive_t_REG_DWORD, Dword(0xFFFFFFFEu)},
             {"Face", hive_t_REG_SZ, Utf16z(QString::fromUtf8("Noto Sans ï"))},
             {"Path", hive_t_REG_EXPAND_SZ, Utf16z("%HOME%/x")},
             {"Bytes", hive_t_REG_BINARY, QByteArray("\0a\0b", 4)},
             {"List", hive_t_REG_MULTI_SZ, Utf16z("one") + Utf16z("two") + QByteArray(2, '\0')},
             {"Wide", hive_t_REG_QWORD, QByteArray("12345678")}}));
        ASSERT_TRUE(hive.Commit());
    }
    bool isHive = false;
    ASSERT_TRUE(IsSettingsFile(hivePath, isHive));
    EXPECT_TRUE(isHive);

    // Must be absent from the expected map: a hive import replaces the store, as the text import
    // does.
    SetValue("Stale", "Gone", REG_SZ, "old");
    const QString companion = hivePath + ".aoefs.dat";
    WriteAll(companion, "FromHive|1\r\n");
    QString error;
    ASSERT_TRUE(ExportImportSettings(error, hivePath, companion, true, true, false, host))
        << error.toStdString();
    // Texts arrive as UTF-8 and keep their terminating zero; the multi-string becomes
    // "one\0two\0\0", 9 bytes. Numbers and binary data keep their bytes, zero bytes included, and
    // a type such as REG_QWORD, which the text form leaves out, survives.
    const StoreSnapshot expected = {
        {"|Top", {REG_DWORD, Dword(3)}},
        {"Options\\Editor|Tab Size", {REG_DWORD, Dword(0xFFFFFFFEu)}},
        {"Options\\Editor|Face", {REG_SZ, QByteArray("Noto Sans ï") + '\0'}},
        {"Options\\Editor|Path", {REG_EXPAND_SZ, QByteArray("%HOME%/x") + '\0'}},
        {"Options\\Editor|Bytes", {REG_BINARY, QByteArray("\0a\0b", 4)}},
        {"Options\\Editor|List", {REG_MULTI_SZ, QByteArray("one\0two\0\0", 9)}},
        {"Options\\Editor|Wide", {REG_QWORD, QByteArray("12345678")}},
    };
    EXPECT_EQ(Snapshot(), expected);
    // The profile functions read a DWORD as a signed int, so 0xFFFFFFFE comes back as -2.
    EXPECT_EQ(GetProfileInt("Options\\Editor", "Tab Size", 0), -2);
    EXPECT_EQ(ReadAll(host.stateFilePath), "FromHive|1\n");
}

TEST_F(SettingsFileTest, DamagedHiveChangesNothing)
{
    Seed();
    const StoreSnapshot before = Snapshot();
    const QString hivePath = folder + "/cut.ovado61s";
    {
        HiveBuilder hive(hivePath);
        ASSERT_TRUE(hive.Ok());
        ASSERT_TRUE(
            hive.Set(hive.Add(hive.Root(), "Options"), {{"A", hive_t_REG_DWORD, Dword(1)}}));
        ASSERT_TRUE(hive.Commit());
    }
    // Cut inside its hive bins, as a broken copy would be.
    WriteAll(hivePath, ReadAll(hivePath).left(0x1800));
    // The state text is sound, so the refusal can come from the hive alone, and the state file
    // must be kept all the same.
    WriteAll(hivePath + ".aoefs.dat", "FromHive|1\n");
    QString error;
    EXPECT_FALSE(RestoreSettingsHive(error, hivePath, hivePath + ".aoefs.dat", true, host));
    EXPECT_TRUE(error.contains("damaged")) << error.toStdString();
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(ReadAll(host.stateFilePath), kState);
}

TEST_F(SettingsFileTest, HiveWithANameNoKeyCanHoldChangesNothing)
{
    Seed();
    const StoreSnapshot before = Snapshot();
    const struct
    {
        const char* what;
        const char* key;
        const char* value;
    } cases[] = {
        {"a key name holding a backslash", "Options\\Editor", "A"},
        {"a key name holding a line feed", "Options\nEditor", "A"},
        {"a value name holding a line feed", "Options", "A\nB"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const QString hivePath = folder + "/names.ovado61s";
        // All cases use one path, so the hive of the case before is removed first.
        QFile::remove(hivePath);
        {
            HiveBuilder hive(hivePath);
            ASSERT_TRUE(hive.Ok());
            const hive_node_h fine = hive.Add(hive.Root(), "Grid");
            // A sound key with a value other than the seeded 1, added ahead of the odd one. If
            // keys were stored as they were read, this 0 would show up in the snapshot.
            ASSERT_TRUE(hive.Set(fine, {{"Wrap contents", hive_t_REG_DWORD, Dword(0)}}));
            const hive_node_h odd = hive.Add(hive.Root(), c.key);
            // hivex itself accepts the odd name, so it is the import that has to refuse it.
            ASSERT_TRUE(odd);
            ASSERT_TRUE(hive.Set(odd, {{c.value, hive_t_REG_DWORD, Dword(1)}}));
            ASSERT_TRUE(hive.Commit());
        }
        QString error;
        EXPECT_FALSE(RestoreSettingsHive(error, hivePath, QString(), false, host));
        EXPECT_TRUE(error.contains("damaged")) << error.toStdString();
        EXPECT_EQ(Snapshot(), before);
    }
}

// A hive of the product key with keys values sections of ten values each,
// and its companion state file; false when it could not be made.
bool MakeManyValuedHive(const QString& hivePath, int keys)
{
    HiveBuilder hive(hivePath);
    if (!hive.Ok())
        return false;
    const hive_node_h many = hive.Add(hive.Root(), "Many");
    for (int k = 0; k < keys; ++k)
    {
        const hive_node_h key = hive.Add(many, QByteArray("S" + QByteArray::number(k)).constData());
        // Owns the texts that the tuples below merely point to. It is filled before a pointer is
        // taken from it and lives until Set has returned.
        std::vector<QByteArray> names;
        for (int v = 0; v < 10; ++v)
            names.push_back("V" + QByteArray::number(v));
        std::vector<std::tuple<const char*, hive_type, QByteArray>> values;
        // Each value is its running number over the whole hive: with 300 keys, V9 of S299 holds
        // 299 * 10 + 9 = 2999.
        for (int v = 0; v < 10; ++v)
            values.emplace_back(names[v].constData(), hive_t_REG_DWORD, Dword(k * 10 + v));
        if (!key || !hive.Set(key, values))
            return false;
    }
    if (!hive.Commit())
        return false;
    QFile companion(hivePath + ".aoefs.dat");
    return companion.open(QIODevice::WriteOnly) && companion.write("FromHive|1\n") > 0;
}

TEST_F(SettingsFileTest, HiveImportStopsWhenToldWhileReadingOrWriting)
{
    Seed();
    const StoreSnapshot before = Snapshot();
    const QString hivePath = folder + "/many.ovado61s";
    ASSERT_TRUE(MakeManyValuedHive(hivePath, 300));
    // The answer is "stop" at the first question of the reading (below
    // 50 %) or of the writing (from 50 % on).
    for (const bool bWhileWriting : {false, true})
    {
        SCOPED_TRACE(bWhileWriting ? "while writing" : "while reading");
        int nAsked = 0;
        bool bStateChecked = false;
        SettingsFileHost stopping = host;
        // Notes that the state text was reached and then passes it to the real check, so the
        // import behaves as it would without the wrapper.
        stopping.checkStateText = [&](const QByteArray& text, QByteArray& checked, QString& error)
        {
            bStateChecked = true;
            return CheckImportedStateText(text, checked, error);
        };
        stopping.progress = [&](int percent)
        {
            ++nAsked;
            // While reading, the answer is false at the first question. While writing, it is true
            // below 50 and false from there on.
            return bWhileWriting && percent < 50;
        };
        QString error;
        EXPECT_FALSE(RestoreSettingsHive(error, hivePath, hivePath + ".aoefs.dat", true, stopping));
        EXPECT_EQ(error, "The operation was canceled by the user.");
        // The writing case needs at least two questions: one or more answered with true during the
        // reading, then the one that stops it.
        EXPECT_GT(nAsked, bWhileWriting ? 1 : 0);
        // Stopped while reading: not even the state text was looked at.
        EXPECT_EQ(bStateChecked, bWhileWriting);
        EXPECT_EQ(Snapshot(), before);
        EXPECT_EQ(ReadAll(host.stateFilePath), kState);
    }
    // Unasked, the same hive imports whole.
    QString error;
    ASSERT_TRUE(RestoreSettingsHive(error, hivePath, hivePath + ".aoefs.dat", true, host))
        << error.toStdString();
    // 300 keys of ten values, and nothing else: the seeded values were replaced.
    EXPECT_EQ(Snapshot().size(), 3000u);
    EXPECT_EQ(GetProfileInt("Many\\S299", "V9", -1), 2999);
}

TEST_F(SettingsFileTest, CancelOrEscInTheProgressWindowEndsAHiveImportLeavingEverythingAsItWas)
{
    Seed();
    const StoreSnapshot before = Snapshot();
    const QString hivePath = folder + "/many.ovado61s";
    ASSERT_TRUE(MakeManyValuedHive(hivePath, 300));
    for (const bool bEsc : {false, true})
    {
        SCOPED_TRACE(bEsc ? "Esc" : "Cancel");
        // The import is held where it checks the state text, after the hive
        // was read and before the settings are replaced, until the user
        // stopped it.
        std::atomic<bool> bHeld = false;
        // The check waits in a sleep loop while a timer of this test's event loop presses the
        // button, so the two run on different threads and the flags between them have to be
        // atomic.
        std::atomic<bool> bRelease = false;
        SettingsFileHost holding = host;
        holding.checkStateText = [&](const QByteArray& text, QByteArray& checked, QString& error)
        {
            bHeld = true;
            // The wait is bounded, at 60000 sleeps of a millisecond, so a window that never
            // appears makes the test fail instead of hang.
            for (int i = 0; i < 60000 && !bRelease; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return CheckImportedStateText(text, checked, error);
        };
        int nFileDialogs = 0;
        testsupport::ModalAnswererScope answers(
            [&](const ui::ModalRequest& request)
            {
                auto* dialog = qobject_cast<QFileDialog*>(request.dialog);
                // After a stopped import the file dialog comes back: closed then.
                if (!dialog || ++nFileDialogs > 1)
                    return IDCANCEL;
                dialog->selectFile(hivePath);
                // Unticked so that the current settings are not saved to a file first; the import
                // is the one job under test.
                if (auto* check =
                        dialog->findChild<QCheckBox*>(QStringLiteral("saveCurrentSettings")))
                    check->setChecked(false);
                return IDOK;
            });
        bool bStopped = false;
        QTimer press;
        press.setInterval(5);
        QObject::connect(
            &press, &QTimer::timeout,
            [&]
            {
                // Nothing is pressed until the import has reached the state check, and no more
                // than once. An earlier press would stop the reading, which is not the moment
                // meant here.
                if (!bHeld || bStopped)
                    return;
                for (QWidget* widget : QApplication::topLevelWidgets())
                {
                    auto* progress = qobject_cast<QProgressDialog*>(widget);
                    QPushButton* cancel = progress ? progress->findChild<QPushButton*>() : nullptr;
                    // Other top-level windows, and progress windows whose button has another text,
                    // are passed over.
                    if (!cancel || cancel->text() != QLatin1String("Cancel"))
                        continue;
                    if (bEsc)
                    {
                        // As it stands once the work has lasted a moment.
                        progress->show();
                        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                        QApplication::sendEvent(progress, &esc);
                    }
                    else
                        cancel->click();
                    bStopped = true;
                }
                // Released after the press, so the import goes on with the stop already requested.
                // It is released as well when no window was found; bStopped then stays false and
                // fails the test.
                bRelease = true;
            });
        press.start();
        CExportImportSettingsDlg dialog(nullptr, true, QString(), false, {holding, folder, {}, {}});
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        bRelease = true;
        EXPECT_TRUE(bStopped);
        // One dialog to choose the file and one that came back after the stopped import.
        EXPECT_EQ(nFileDialogs, 2);
        EXPECT_EQ(Snapshot(), before);
        EXPECT_EQ(ReadAll(host.stateFilePath), kState);
    }
}

TEST_F(SettingsFileTest, IsSettingsFileTellsTheTwoFormsApart)
{
    const QByteArray product = kProductTitle;
    const QByteArray wideProduct = Utf16z(QString::fromLatin1(kProductTitle));
    struct Case
    {
        const char* what;
        QByteArray bytes; // null: no file at all
        bool settings;
        bool hive;
    } cases[] = {
        {"text form", "F2D2734E2AB848daB287A92EEBF1DB45" + kEnd, true, false},
        {"text form after a byte-order mark",
         "\xEF\xBB\xBF"
         "F2D2734E2AB848daB287A92EEBF1DB45",
         true, false},
        {"hive naming the product in 16-bit characters",
         "regf" + QByteArray(100, '\0') + wideProduct, true, true},
        {"hive naming the product beyond the first block",
         "regf" + QByteArray(5000, '\x01') + product, true, true},
        {"hive of another key", "regf" + QByteArray(9000, '\0') + "Other key", false, true},
        {"other text", "Windows Registry Editor Version 5.00\r\n", false, true},
        {"empty file", QByteArray(""), false, true},
        {"missing file", QByteArray(), false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const QString path = folder + "/form.bin";
        QFile::remove(path);
        // A null array means no file and an empty one means an empty file; QByteArray("") is not
        // null, so that case does write one.
        if (!c.bytes.isNull())
            WriteAll(path, c.bytes);
        // Starts as the opposite of what is expected, so a call that left the flag untouched would
        // fail. The flag is true for everything but the text form, even for a missing file.
        bool hive = !c.hive;
        EXPECT_EQ(IsSettingsFile(path, hive), c.settings);
        EXPECT_EQ(hive, c.hive);
    }
    bool hive = false;
    EXPECT_FALSE(IsSettingsFile(folder, hive)) << "a folder";
}

TEST_F(SettingsFileTest, BackupNamesCountUpWithinADay)
{
    const QDate today = QDate::currentDate();
    const QString day = today.toString("yyyy-MM-dd");
    const QString chosen = folder + "/backups";
    ASSERT_TRUE(QDir().mkpath(chosen));
    // Stored with blanks around it and a slash at its end. The expected names show that both are
    // removed before the file name is added.
    WriteProfileString("Settings", QStringLiteral("IE Current Settings Location"),
                       "  " + chosen + "/ ");
    QString path;
    MakeSettingsBackupName(path, folder + "/default");
    EXPECT_EQ(path, chosen + "/cs-OVADO61-" + day + ".ovado61s");
    // Numbers are taken by files that exist, so each name is put to use before the next is asked
    // for; the second of a day gets " (2)".
    WriteAll(path, "x");
    MakeSettingsBackupName(path, folder + "/default");
    EXPECT_EQ(path, chosen + "/cs-OVADO61-" + day + " (2).ovado61s");
    WriteAll(path, "x");
    MakeSettingsBackupName(path, folder + "/default");
    EXPECT_EQ(path, chosen + "/cs-OVADO61-" + day + " (3).ovado61s");

    // With the stored location empty, the folder passed by the caller is used, and the count
    // starts afresh because no backup lies there yet.
    WriteProfileString("Settings", QStringLiteral("IE Current Settings Location"), QString());
    MakeSettingsBackupName(path, folder + "/default");
    EXPECT_EQ(path, folder + "/default/cs-OVADO61-" + day + ".ovado61s");
}

} // namespace
