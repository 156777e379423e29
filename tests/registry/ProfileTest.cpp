// The application profile: defaults, keys made on access, ranges, and
// section deletion, on the process-wide store.
#include "platform/registry/Profile.h"
#include "tests/registry/RegistryTestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

#include <string>
#include <sys/stat.h>

using regtest::Dword;
using regtest::GetValue;
using regtest::SetValue;

namespace
{
// Must spell out the same two names that SetUp passes in, joined below "Software"; change them
// together, or the KeyExists checks look at the wrong key.
const QString kProfileKey = "Software\\Velkora\\Orvane (using ADO) 6.1";

class ProfileTest : public ::testing::Test
{
protected:
    // Names the profile anew for each test, which also undoes the empty name one test sets, then
    // deletes the whole vendor tree so that no value or key carries over. Finding nothing to
    // delete is as good as deleting it.
    void SetUp() override
    {
        SetRegistryKey("Velkora");
        SetProfileName("Orvane (using ADO) 6.1");
        const LONG cleared = RegDeleteTree(HKEY_CURRENT_USER, "Software\\Velkora");
        ASSERT_TRUE(cleared == ERROR_SUCCESS || cleared == ERROR_FILE_NOT_FOUND);
    }

    // Opens the key without creating it, so the check cannot bring about what it looks for. An
    // open that fails for whatever reason counts as absent.
    static bool KeyExists(const QString& path)
    {
        CRegKey key;
        return key.Open(HKEY_CURRENT_USER, path, KEY_READ) == ERROR_SUCCESS;
    }

    // Inode and modification time: a save replaces the file (a new inode).
    static std::string FileIdentity(const QString& path)
    {
        // The word struct is needed here, since the function stat hides the type of the same name.
        struct stat info
        {
        };
        if (::stat(QFile::encodeName(path).constData(), &info) != 0)
            return "missing";
        return std::to_string(info.st_ino) + ':' + std::to_string(info.st_mtim.tv_sec) + '.' +
               std::to_string(info.st_mtim.tv_nsec);
    }
};

TEST_F(ProfileTest, MissingValuesGiveDefaultsAndReadingCreatesTheKeys)
{
    ASSERT_FALSE(KeyExists(kProfileKey));
    EXPECT_EQ(GetProfileKeyPath(), kProfileKey);
    EXPECT_EQ(GetProfileInt("Options\\Editor", "Tab Size", 4), 4);
    EXPECT_EQ(GetProfileString("General", "File Open Initial Dir", "/home"), "/home");
    EXPECT_EQ(GetProfileString("General", "File Open Initial Dir"), QString());
    // Filled beforehand to show that a failed read empties the caller's buffer rather than leaving
    // old bytes in it.
    QByteArray data = "stale";
    EXPECT_FALSE(GetProfileBinary("General", "SQL URLs", data));
    EXPECT_TRUE(data.isEmpty());

    EXPECT_TRUE(KeyExists(kProfileKey + "\\Options\\Editor"));
    EXPECT_TRUE(KeyExists(kProfileKey + "\\General"));
}

// Keys a read makes are no reason to write the settings file: the file stays
// as it was, byte for byte and unreplaced, until a change is saved, and that
// save keeps them too.
TEST_F(ProfileTest, ReadingLeavesTheFileUntilAChangeSavesTheKeysItMade)
{
    const QString file = CRegistryStore::DefaultUserFile();
    // Gives the file some content first, so that there is something to compare after the reads.
    ASSERT_TRUE(WriteProfileInt("Options", "Kept", 7));
    const QByteArray before = regtest::ReadFileBytes(file);
    const std::string beforeIdentity = FileIdentity(file);
    ASSERT_FALSE(before.isEmpty());

    EXPECT_EQ(GetProfileInt("Options\\Editor", "Tab Size", 4), 4);
    EXPECT_EQ(GetProfileString("Recently Used Lists\\Recent File List", "File1"), QString());
    QByteArray data;
    EXPECT_FALSE(GetProfileBinary("General", "SQL URLs", data));
    EXPECT_TRUE(KeyExists(kProfileKey + "\\Recently Used Lists\\Recent File List"));

    // Equal bytes alone would miss a rewrite with the same content; the inode and time compared
    // next would show it.
    EXPECT_EQ(regtest::ReadFileBytes(file), before);
    EXPECT_EQ(FileIdentity(file), beforeIdentity);

    ASSERT_TRUE(WriteProfileInt("Options", "Kept", 8));
    const QByteArray after = regtest::ReadFileBytes(file);
    // The closing bracket ties each match to the end of a key's header, so a deeper key such as
    // one below Options\Editor cannot stand in for it.
    for (const char* key :
         {"\\Options\\Editor]", "\\Recently Used Lists\\Recent File List]", "\\General]"})
        EXPECT_TRUE(after.contains("[HKEY_CURRENT_USER\\" + kProfileKey.toUtf8() + key)) << key;
}

TEST_F(ProfileTest, ValuesRoundTripWithTheirRegistryTypes)
{
    ASSERT_TRUE(WriteProfileInt("Options\\Editor", "Tab Size", 8));
    ASSERT_TRUE(WriteProfileInt("Options\\New Connections", "Login Time-Out", -1));
    ASSERT_TRUE(WriteProfileString("Settings", QString("WindowPos"), QString("0 1 2 \"x\"")));
    // The length is given because the data holds a zero byte, where a plain C string would end.
    const QByteArray urls("name\x01http://x\0tail", 17);
    ASSERT_TRUE(WriteProfileBinary("General", "SQL URLs", urls));

    // Section and entry are found whatever their case. The defaults passed here differ from the
    // stored values, so a failed lookup cannot pass as a success.
    EXPECT_EQ(GetProfileInt("options\\editor", "TAB SIZE", 4), 8);
    EXPECT_EQ(GetProfileInt("Options\\New Connections", "Login Time-Out", 70), -1);
    EXPECT_EQ(GetProfileString("Settings", "WindowPos"), "0 1 2 \"x\"");
    QByteArray data;
    EXPECT_TRUE(GetProfileBinary("General", "SQL URLs", data));
    EXPECT_EQ(data, urls);

    const auto stored =
        GetValue(HKEY_CURRENT_USER, kProfileKey + "\\Options\\New Connections", "Login Time-Out");
    EXPECT_EQ(stored.type, REG_DWORD);
    // The signed -1 is kept as its 32-bit pattern, which is why it reads back as -1 and not as a
    // large number.
    EXPECT_EQ(stored.data, Dword(0xFFFFFFFF));
    EXPECT_EQ(GetValue(HKEY_CURRENT_USER, kProfileKey + "\\Settings", "WindowPos").type, REG_SZ);
    EXPECT_EQ(GetValue(HKEY_CURRENT_USER, kProfileKey + "\\General", "SQL URLs").type, REG_BINARY);
}

TEST_F(ProfileTest, ValuesOfAnotherTypeGiveTheDefault)
{
    // The text "8" is not parsed as a number: the integer read below gives 4.
    ASSERT_TRUE(WriteProfileString("Options\\Editor", QString("Tab Size"), QString("8")));
    ASSERT_TRUE(WriteProfileInt("Settings", "WindowPos", 3));
    EXPECT_EQ(GetProfileInt("Options\\Editor", "Tab Size", 4), 4);
    EXPECT_EQ(GetProfileString("Settings", "WindowPos", "none"), "none");
    QByteArray data;
    EXPECT_FALSE(GetProfileBinary("Settings", "WindowPos", data));
}

TEST_F(ProfileTest, NumbersOutsideTheirRangeReadAsTheDefaultAndStayStored)
{
    // The range is 1 to 16, both ends included, with 16 as the default. A stored 17 reads as 16
    // through the range check but still as 17 through the plain read, while 1 and 16 come back as
    // they are.
    const struct
    {
        std::optional<int> stored;
        int read;
    } cases[] = {{std::nullopt, 16}, {0, 16}, {-1, 16}, {-3, 16},
                 {17, 16},           {1, 1},  {16, 16}, {9, 9}};
    for (const auto& c : cases)
    {
        const QString label = c.stored ? QString::number(*c.stored) : QString("missing");
        // The missing case removes the entry, and its result goes unchecked because on the first
        // pass there is nothing to remove.
        if (c.stored)
            ASSERT_TRUE(WriteProfileInt("Recently Used Lists", "Max Items", *c.stored));
        else
            WriteProfileString("Recently Used Lists", QString("Max Items"), std::nullopt);
        EXPECT_EQ(GetProfileIntInRange("Recently Used Lists", "Max Items", 16, 1, 16), c.read)
            << label.toStdString();
        EXPECT_EQ(GetProfileInt("Recently Used Lists", "Max Items", 16), c.stored.value_or(16))
            << label.toStdString();
    }
}

TEST_F(ProfileTest, DeletingASectionLeavesItsParentAndItsValues)
{
    ASSERT_TRUE(WriteProfileInt("Recently Used Lists", "Max Items", 5));
    ASSERT_TRUE(WriteProfileString("Recently Used Lists\\Recent File List", QString("File1"),
                                   QString("/tmp/a.sql")));
    // A key below the section makes the deletion prove that it takes subkeys along.
    ASSERT_TRUE(WriteProfileString("Recently Used Lists\\Recent File List\\Deeper", QString("x"),
                                   QString("y")));

    // No entry name means the whole section; a name with no text, as in the next test, removes
    // just that entry.
    EXPECT_TRUE(
        WriteProfileString("Recently Used Lists\\Recent File List", std::nullopt, std::nullopt));
    // Has to come before the read of File1 below, since reading makes the section's key again.
    EXPECT_FALSE(KeyExists(kProfileKey + "\\Recently Used Lists\\Recent File List"));
    EXPECT_TRUE(KeyExists(kProfileKey + "\\Recently Used Lists"));
    EXPECT_EQ(GetProfileInt("Recently Used Lists", "Max Items", 16), 5);
    EXPECT_EQ(GetProfileString("Recently Used Lists\\Recent File List", "File1"), QString());
}

TEST_F(ProfileTest, WritingNoTextDeletesTheEntry)
{
    ASSERT_TRUE(WriteProfileString("General", QString("File Open Initial Dir"), QString("/a")));
    ASSERT_TRUE(WriteProfileString("General", QString("Other"), QString("b")));
    EXPECT_TRUE(WriteProfileString("General", QString("File Open Initial Dir"), std::nullopt));
    EXPECT_EQ(GetProfileString("General", "File Open Initial Dir", "gone"), "gone");
    EXPECT_EQ(GetProfileString("General", "Other"), "b");
    // The entry is already gone, so a second deletion reports failure.
    EXPECT_FALSE(WriteProfileString("General", QString("File Open Initial Dir"), std::nullopt));
}

TEST_F(ProfileTest, UnnamedProfileReadsDefaultsAndRefusesWrites)
{
    SetProfileName("");
    EXPECT_EQ(GetProfileKeyPath(), QString());
    EXPECT_EQ(GetProfileInt("Options\\Editor", "Tab Size", 4), 4);
    EXPECT_FALSE(WriteProfileInt("Options\\Editor", "Tab Size", 8));
    EXPECT_EQ(GetAppRegistryKey(), nullptr);
    // SetUp removed this tree, so its absence shows that neither the read nor the refused write
    // made a key.
    EXPECT_FALSE(KeyExists("Software\\Velkora"));
}

} // namespace
