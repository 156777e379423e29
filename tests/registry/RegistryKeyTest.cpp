// Keys, values and handles: names, enumeration, deletion, access rights and
// the three hives.
#include "tests/registry/RegistryTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

using regtest::Dword;
using regtest::GetValue;
using regtest::SetValue;

namespace
{
// The members initialise in declaration order and each uses the one before it: the store is built
// on the path, and the hive handle comes from the store. Keep that order, or a member is read
// before it exists. GoogleTest builds a new fixture object per test, so a test starts with its own
// store.
class RegistryKeyTest : public ::testing::Test
{
protected:
    QString m_file = regtest::FreshStoreFile();
    CRegistryStore m_store{m_file};
    HKEY m_hkcu = m_store.CurrentUser();

    // An empty path lists the root's own subkeys. The open is checked with EXPECT because ASSERT
    // macros need a function returning void; a failed open is therefore recorded as a failure
    // while the helper still returns a list.
    QStringList Subkeys(HKEY root, const QString& path)
    {
        CRegKey key;
        EXPECT_EQ(key.Open(root, path, KEY_READ), ERROR_SUCCESS) << path.toStdString();
        QStringList names;
        QString name;
        // Whatever error comes back ends the loop, not just the end of the items, so an unexpected
        // failure shows up as a shorter list in the caller's comparison.
        for (DWORD i = 0; key.EnumKey(i, name) == ERROR_SUCCESS; ++i)
            names << name;
        return names;
    }

    // Works as Subkeys does, by index until the first error, so the list keeps the store's own
    // order. The default value would appear as an empty string.
    QStringList ValueNames(HKEY root, const QString& path)
    {
        CRegKey key;
        EXPECT_EQ(key.Open(root, path, KEY_READ), ERROR_SUCCESS) << path.toStdString();
        QStringList names;
        QString name;
        for (DWORD i = 0; key.EnumValue(i, name) == ERROR_SUCCESS; ++i)
            names << name;
        return names;
    }
};

TEST_F(RegistryKeyTest, NamesMatchWithoutCaseAndKeepTheirFirstSpelling)
{
    ASSERT_EQ(SetValue(m_hkcu, "Software\\Velkora", "Tab Size", REG_DWORD, Dword(4)),
              ERROR_SUCCESS);
    // This write goes to a different key, Options, where the value is new. Its capitals are
    // therefore a first spelling and must be kept, unlike those of the next write.
    ASSERT_EQ(SetValue(m_hkcu, "SOFTWARE\\velkora\\Options", "TAB SIZE", REG_DWORD, Dword(8)),
              ERROR_SUCCESS);
    ASSERT_EQ(SetValue(m_hkcu, "software\\VELKORA", "TAB SIZE", REG_DWORD, Dword(2)),
              ERROR_SUCCESS);

    // The third write replaced 4 with 2 in the same value. Reading 4 would mean a second value had
    // been made beside "Tab Size"; reading 8 would mean the keys were mixed up.
    EXPECT_EQ(GetValue(m_hkcu, "software\\VELKORA", "tab size").data, Dword(2));
    EXPECT_EQ(Subkeys(m_hkcu, ""), QStringList{"Software"});
    EXPECT_EQ(Subkeys(m_hkcu, "Software"), QStringList{"Velkora"});
    EXPECT_EQ(ValueNames(m_hkcu, "Software\\Velkora"), QStringList{"Tab Size"});
    EXPECT_EQ(ValueNames(m_hkcu, "Software\\Velkora\\Options"), QStringList{"TAB SIZE"});

    // The spelling survives the file, too.
    CRegistryStore reloaded(m_file);
    EXPECT_EQ(Subkeys(reloaded.CurrentUser(), "SOFTWARE"), QStringList{"Velkora"});
    EXPECT_EQ(ValueNames(reloaded.CurrentUser(), "software\\velkora"), QStringList{"Tab Size"});
}

TEST_F(RegistryKeyTest, ValueNamesBeyondAsciiMatchWithoutCase)
{
    // The names are spelled as UTF-8 bytes so the test doesn't depend on how the compiler reads
    // the source. The Deseret pair lies above U+FFFF, so a QString holds each letter as two units;
    // folding case one unit at a time would miss the match. The false rows make sure that folding
    // case doesn't also drop accents.
    const struct
    {
        const char* written;
        const char* read;
        bool same;
    } cases[] = {
        {"\xC3\x84rger", "\xC3\xA4RGER", true}, // Ärger, äRGER
        {"\xCE\xA3\xCE\xAF\xCE\xB3\xCE\xBC\xCE\xB1", "\xCF\x83\xCE\xAF\xCE\xB3\xCE\xBC\xCE\xB1",
         true},                                             // Σίγμα, σίγμα
        {"x\xF0\x90\x90\x80y", "X\xF0\x90\x90\xA8Y", true}, // Deseret capital and small long I
        {"\xC3\x84rger", "Arger", false},
        {"ab\xC3\xA9", "AB\xC3\xA8", false}, // é, è
    };
    for (const auto& c : cases)
    {
        const QString written = QString::fromUtf8(c.written);
        const QString read = QString::fromUtf8(c.read);
        ASSERT_EQ(SetValue(m_hkcu, "Unicode", written, REG_DWORD, Dword(1)), ERROR_SUCCESS);
        // Comparing two booleans makes the check work both ways: a missed match fails, and so does
        // a match that should not happen.
        EXPECT_EQ(GetValue(m_hkcu, "Unicode", read).result == ERROR_SUCCESS, c.same) << c.read;
        // Removing the key lets the next round start without the name written in this one.
        ASSERT_EQ(RegDeleteTree(m_hkcu, "Unicode"), ERROR_SUCCESS);
    }
}

TEST_F(RegistryKeyTest, EachKeyIsFoundUnderAnySpellingAmongNeighboursThatSortCloseToIt)
{
    // Neighbours that differ by a last character, by length, and by
    // characters that sort between the capitals and the small letters.
    const char* const written[] = {"ab", "abc", "aB_", "Ab0", "abd", "a",  "b",
                                   "Z",  "zz",  "_x",  "[q",  "Ta",  "tB", "\xC3\x84rger"};
    // Each key stores its own spelling as data, so a later read tells which key was found and not
    // merely that one was.
    for (const char* name : written)
        ASSERT_EQ(SetValue(m_hkcu, QStringLiteral("Near\\") + QString::fromUtf8(name), "Name",
                           REG_BINARY, name),
                  ERROR_SUCCESS)
            << name;

    // Matching and sorting must fold case the same way. The underscore is 0x5F, between 'C' (0x43)
    // and 'c' (0x63), so "ab_" sorts after "abc" when folded to capitals but before it when folded
    // to small letters. A search that folds one way through a list sorted the other way would turn
    // the wrong way and miss the key.
    const struct
    {
        const char* read;
        const char* found; // the key's own spelling, or nullptr for none
    } cases[] = {
        {"AB", "ab"},       {"ABC", "abc"},
        {"Ab_", "aB_"},     {"aB0", "Ab0"},
        {"ABD", "abd"},     {"A", "a"},
        {"B", "b"},         {"z", "Z"},
        {"ZZ", "zz"},       {"_X", "_x"},
        {"[Q", "[q"},       {"tA", "Ta"},
        {"TB", "tB"},       {"\xC3\xA4RGER", "\xC3\x84rger"},
        {"abcd", nullptr},  {"ab_0", nullptr},
        {"aa", nullptr},    {"", nullptr},
        {"Zz_", nullptr},   {"c", nullptr},
        {"Arger", nullptr},
    };
    for (const auto& c : cases)
    {
        // For the empty name the path is "Near\", which names Near itself, since one trailing
        // backslash is accepted. That key exists but has no value called "Name", so the read still
        // has to fail.
        const regtest::StoredValue got =
            GetValue(m_hkcu, QStringLiteral("Near\\") + QString::fromUtf8(c.read), "Name");
        if (c.found)
        {
            EXPECT_EQ(got.result, ERROR_SUCCESS) << c.read;
            EXPECT_EQ(got.data, QByteArray(c.found)) << c.read;
        }
        else
            EXPECT_NE(got.result, ERROR_SUCCESS) << c.read;
    }
}

TEST_F(RegistryKeyTest, SubkeysEnumerateSortedAndValuesInTheOrderFirstSet)
{
    // The names are created out of order and in mixed case. Sorting by plain character codes would
    // put "Delta" and "Gamma" before "alpha", so the expected list holds only if the sort ignores
    // case.
    for (const char* name : {"beta", "Gamma", "alpha", "Delta"})
        ASSERT_EQ(SetValue(m_hkcu, QString("Order\\") + name, "", REG_SZ, "x"), ERROR_SUCCESS);
    for (const char* name : {"zulu", "Alpha", "mike"})
        ASSERT_EQ(SetValue(m_hkcu, "Order", name, REG_SZ, name), ERROR_SUCCESS);
    // Setting an existing value again under another spelling must neither move it to the end nor
    // rename it, so "zulu" stays first.
    ASSERT_EQ(SetValue(m_hkcu, "Order", "ZULU", REG_SZ, "again"), ERROR_SUCCESS);

    const QStringList keys{"alpha", "beta", "Delta", "Gamma"};
    const QStringList values{"zulu", "Alpha", "mike"};
    EXPECT_EQ(Subkeys(m_hkcu, "Order"), keys);
    EXPECT_EQ(ValueNames(m_hkcu, "Order"), values);

    // A second store built from the file shows that both orders survive saving and loading.
    CRegistryStore reloaded(m_file);
    EXPECT_EQ(Subkeys(reloaded.CurrentUser(), "Order"), keys);
    EXPECT_EQ(ValueNames(reloaded.CurrentUser(), "Order"), values);
}

TEST_F(RegistryKeyTest, DefaultValueHasTheEmptyName)
{
    CRegKey key;
    ASSERT_EQ(key.Create(m_hkcu, "Software\\Classes\\.sql"), ERROR_SUCCESS);
    ASSERT_EQ(key.SetStringValue("", "OVADO61.Script"), ERROR_SUCCESS);
    QString value;
    EXPECT_EQ(key.QueryStringValue("", value), ERROR_SUCCESS);
    EXPECT_EQ(value, "OVADO61.Script");
    // In the file the default value is written as @ in place of a quoted name. The line breaks on
    // both sides make the match cover a whole line.
    EXPECT_TRUE(regtest::ReadFileBytes(m_file).contains("\r\n@=\"OVADO61.Script\"\r\n"));
}

TEST_F(RegistryKeyTest, OpeningAMissingKeyFailsWithoutCreatingAnything)
{
    // Starting from a handle that isn't null proves that the failed open clears it.
    HKEY opened = HKEY(1);
    EXPECT_EQ(RegOpenKeyEx(m_hkcu, "Software\\Velkora\\Orvane (using ADO) 5.0", KEY_READ, &opened),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(opened, nullptr);
    // Neither building the store nor a failed open may touch the disk: the file is absent, and so
    // is the folder meant to hold it.
    EXPECT_FALSE(QFileInfo::exists(m_file));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(m_file).path()));
}

TEST_F(RegistryKeyTest, CreateReportsWhetherTheKeyIsNew)
{
    DWORD disposition = 0;
    CRegKey first;
    ASSERT_EQ(first.Create(m_hkcu, "A\\B", KEY_READ | KEY_WRITE, &disposition), ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    CRegKey second;
    // The other spelling must lead to the same key, so nothing new is created even though the path
    // differs in case.
    ASSERT_EQ(second.Create(m_hkcu, "a\\b", KEY_READ | KEY_WRITE, &disposition), ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
}

TEST_F(RegistryKeyTest, DeleteKeyRefusesKeysWithSubkeysAndTreeDeleteRemovesAll)
{
    ASSERT_EQ(SetValue(m_hkcu, "P", "kept", REG_DWORD, Dword(1)), ERROR_SUCCESS);
    ASSERT_EQ(SetValue(m_hkcu, "P\\Section\\Inner", "v", REG_SZ, "x"), ERROR_SUCCESS);
    CRegKey inner;
    // This handle is opened before the deletion on purpose, to see what a handle answers once its
    // key is gone.
    ASSERT_EQ(inner.Open(m_hkcu, "P\\Section\\Inner", KEY_READ), ERROR_SUCCESS);
    CRegKey parent;
    ASSERT_EQ(parent.Open(m_hkcu, "P"), ERROR_SUCCESS);

    // Section still holds Inner, so the plain delete refuses and changes nothing; the recursive
    // one below then takes both.
    EXPECT_EQ(parent.DeleteSubKey("Section"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(parent.DeleteSubKey("Missing"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(parent.RecurseDeleteKey("section"), ERROR_SUCCESS);

    HKEY opened = nullptr;
    EXPECT_EQ(RegOpenKeyEx(m_hkcu, "P\\Section", KEY_READ, &opened), ERROR_FILE_NOT_FOUND);
    QString name;
    // The handle itself is still open, so the answer is that its key was deleted, not that the
    // handle is invalid.
    EXPECT_EQ(inner.EnumValue(0, name), ERROR_KEY_DELETED);
    EXPECT_EQ(GetValue(m_hkcu, "P", "kept").data, Dword(1));
    EXPECT_EQ(RegDeleteKey(m_hkcu, "P\\Section"), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryKeyTest, TreeDeleteWithoutSubkeyEmptiesTheKeyItself)
{
    ASSERT_EQ(SetValue(m_hkcu, "P", "v", REG_DWORD, Dword(1)), ERROR_SUCCESS);
    ASSERT_EQ(SetValue(m_hkcu, "P\\Q", "v", REG_DWORD, Dword(1)), ERROR_SUCCESS);
    CRegKey key;
    ASSERT_EQ(key.Open(m_hkcu, "P"), ERROR_SUCCESS);
    ASSERT_EQ(RegDeleteTree(key, ""), ERROR_SUCCESS);
    // The counts start at 9 so that the zeros below can only come from the call.
    DWORD subkeys = 9, values = 9;
    // The query succeeds through the handle opened before the deletion, which shows that the key
    // itself stayed and only its contents went.
    ASSERT_EQ(key.QueryInfo(&subkeys, &values), ERROR_SUCCESS);
    EXPECT_EQ(subkeys, 0u);
    EXPECT_EQ(values, 0u);
}

TEST_F(RegistryKeyTest, QueryInfoCountsAndLongestLengths)
{
    ASSERT_EQ(SetValue(m_hkcu, "K\\short", "", REG_SZ, "x"), ERROR_SUCCESS);
    ASSERT_EQ(SetValue(m_hkcu, "K\\a longer name", "", REG_SZ, "x"), ERROR_SUCCESS);
    ASSERT_EQ(SetValue(m_hkcu, "K", "n", REG_BINARY, QByteArray(300, 'z')), ERROR_SUCCESS);
    ASSERT_EQ(SetValue(m_hkcu, "K", "a long value name", REG_SZ, "abc"), ERROR_SUCCESS);
    DWORD subkeys = 0, maxSubkey = 0, values = 0, maxName = 0, maxData = 0;
    CRegKey key;
    ASSERT_EQ(key.Open(m_hkcu, "K", KEY_READ), ERROR_SUCCESS);
    ASSERT_EQ(RegQueryInfoKey(key, &subkeys, &maxSubkey, &values, &maxName, &maxData),
              ERROR_SUCCESS);
    // Only direct children count, and names are measured in characters without a terminator: "a
    // longer name" has 13 and "a long value name" has 17. The longest data is the 300 bytes of
    // "n", against 4 for "abc" with its zero byte.
    EXPECT_EQ(subkeys, 2u);
    EXPECT_EQ(maxSubkey, 13u);
    EXPECT_EQ(values, 2u);
    EXPECT_EQ(maxName, 17u);
    EXPECT_EQ(maxData, 300u);
}

TEST_F(RegistryKeyTest, HandlesHonourTheirAccessRights)
{
    ASSERT_EQ(SetValue(m_hkcu, "K", "v", REG_DWORD, Dword(1)), ERROR_SUCCESS);
    // A row gives the rights a handle is opened with and the answer expected from four operations.
    // Success in the enumKeys column means only that enumerating is allowed. KEY_QUERY_VALUE reads
    // values but doesn't list subkeys, which sets it apart from KEY_READ.
    struct Case
    {
        REGSAM access;
        LONG query, set, enumKeys, create;
    } const cases[] = {
        {KEY_READ, ERROR_SUCCESS, ERROR_ACCESS_DENIED, ERROR_SUCCESS, ERROR_ACCESS_DENIED},
        {KEY_WRITE, ERROR_ACCESS_DENIED, ERROR_SUCCESS, ERROR_ACCESS_DENIED, ERROR_SUCCESS},
        {KEY_QUERY_VALUE, ERROR_SUCCESS, ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED,
         ERROR_ACCESS_DENIED},
        {KEY_ALL_ACCESS, ERROR_SUCCESS, ERROR_SUCCESS, ERROR_SUCCESS, ERROR_SUCCESS},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.access);
        CRegKey key;
        ASSERT_EQ(key.Open(m_hkcu, "K", c.access), ERROR_SUCCESS);
        DWORD value = 0;
        EXPECT_EQ(key.QueryDWORDValue("v", value), c.query);
        EXPECT_EQ(key.SetDWORDValue("v", 2), c.set);
        QString name;
        // K has no subkeys here, so an allowed enumeration ends at once with ERROR_NO_MORE_ITEMS
        // instead of succeeding.
        EXPECT_EQ(key.EnumKey(0, name),
                  c.enumKeys == ERROR_SUCCESS ? ERROR_NO_MORE_ITEMS : c.enumKeys);
        HKEY created = nullptr;
        EXPECT_EQ(RegCreateKeyEx(key, "New", KEY_READ, &created), c.create);
        RegCloseKey(created);
        // The cleanup goes through the hive handle because the handle under test may lack the
        // right. Without it, a "New" left by one round would be listed by EnumKey in a later one.
        // Where creating was refused there is nothing to remove, so the result is ignored.
        RegDeleteTree(m_hkcu, "K\\New");
    }
}

TEST_F(RegistryKeyTest, MalformedPathsAreRefused)
{
    // One trailing backslash is dropped, but a second leaves an empty name before it and is
    // refused, as is an empty name at the start or in the middle.
    struct Case
    {
        const char* path;
        LONG expected;
    } const cases[] = {
        {"\\Leading", ERROR_BAD_PATHNAME},    {"Empty\\\\Name", ERROR_BAD_PATHNAME},
        {"Line\nBreak", ERROR_BAD_PATHNAME},  {"Trailing\\", ERROR_SUCCESS},
        {"Trailing\\\\", ERROR_BAD_PATHNAME}, {"Plain", ERROR_SUCCESS},
    };
    for (const Case& c : cases)
    {
        HKEY created = nullptr;
        EXPECT_EQ(RegCreateKeyEx(m_hkcu, c.path, KEY_READ, &created), c.expected) << c.path;
        EXPECT_EQ(created != nullptr, c.expected == ERROR_SUCCESS) << c.path;
        RegCloseKey(created);
    }
    // A refused path must leave nothing behind, not even its valid first part: neither "Empty" nor
    // "Line" appears.
    EXPECT_EQ(Subkeys(m_hkcu, ""), (QStringList{"Plain", "Trailing"}));
}

TEST_F(RegistryKeyTest, BufferReadsReportTheSizeNeeded)
{
    ASSERT_EQ(SetValue(m_hkcu, "K", "s", REG_SZ, "hello"), ERROR_SUCCESS);
    CRegKey key;
    ASSERT_EQ(key.Open(m_hkcu, "K", KEY_READ), ERROR_SUCCESS);
    DWORD type = 0;
    DWORD size = 0;
    // With no buffer the call succeeds and only reports the type and size, so a caller can
    // allocate first and read afterwards.
    EXPECT_EQ(RegQueryValueEx(key, "s", &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, 6u); // the text and its zero byte

    BYTE small[4] = {};
    // The size goes in as the buffer's capacity and comes out as the bytes needed, so it has to be
    // set again before every read. Here 4 goes in and 6 comes out along with the error.
    size = sizeof small;
    EXPECT_EQ(RegQueryValueEx(key, "s", nullptr, small, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 6u);

    BYTE buffer[16] = {};
    size = sizeof buffer;
    EXPECT_EQ(RegQueryValueEx(key, "s", nullptr, buffer, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 6u);
    EXPECT_STREQ(reinterpret_cast<const char*>(buffer), "hello");
    EXPECT_EQ(RegQueryValueEx(key, "missing", nullptr, buffer, &size), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryKeyTest, TypedReadsRefuseOtherTypes)
{
    ASSERT_EQ(SetValue(m_hkcu, "K", "text", REG_SZ, "12"), ERROR_SUCCESS);
    ASSERT_EQ(SetValue(m_hkcu, "K", "number", REG_DWORD, Dword(12)), ERROR_SUCCESS);
    // Two bytes are stored under a type that needs four. The write accepts them; it is the typed
    // read below that rejects the length.
    ASSERT_EQ(SetValue(m_hkcu, "K", "short", REG_DWORD, "\x01\x02"), ERROR_SUCCESS);
    ASSERT_EQ(SetValue(m_hkcu, "K", "expand", REG_EXPAND_SZ, "$HOME"), ERROR_SUCCESS);
    CRegKey key;
    ASSERT_EQ(key.Open(m_hkcu, "K", KEY_READ), ERROR_SUCCESS);
    DWORD number = 0;
    QString text;
    QByteArray bytes;
    // The text "12" isn't converted to a number: the stored type decides, not whether the content
    // could be parsed.
    EXPECT_EQ(key.QueryDWORDValue("text", number), ERROR_INVALID_DATA);
    EXPECT_EQ(key.QueryDWORDValue("short", number), ERROR_INVALID_DATA);
    EXPECT_EQ(key.QueryStringValue("number", text), ERROR_INVALID_DATA);
    EXPECT_EQ(key.QueryBinaryValue("text", bytes), ERROR_INVALID_DATA);
    // Expandable text also counts as a string, and it comes back as stored, with the variable left
    // unexpanded.
    EXPECT_EQ(key.QueryStringValue("expand", text), ERROR_SUCCESS);
    EXPECT_EQ(text, "$HOME");
}

TEST_F(RegistryKeyTest, ClosedOrUnknownHandlesAreRefused)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(m_hkcu, "K", KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
    DWORD values = 0;
    EXPECT_EQ(RegQueryInfoKey(key, nullptr, nullptr, &values, nullptr, nullptr),
              ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(nullptr), ERROR_INVALID_HANDLE);
    // A hive handle stays usable after a close.
    EXPECT_EQ(RegCloseKey(m_hkcu), ERROR_SUCCESS);
    // Opening a key through the hive handle after closing it shows that the close reported success
    // without ending the handle.
    EXPECT_EQ(RegOpenKeyEx(m_hkcu, "K", KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);
}

TEST_F(RegistryKeyTest, ClassesRootIsTheUsersSoftwareClasses)
{
    HKEY hkcr = m_store.ClassesRoot();
    QString name;
    // Nothing has been written under Software\Classes yet, but the hive handle still enumerates as
    // an empty key instead of failing. The last check expects the same after the deletion.
    EXPECT_EQ(RegEnumKeyEx(hkcr, 0, &name), ERROR_NO_MORE_ITEMS);
    ASSERT_EQ(SetValue(hkcr, "DRVINFO61.ODBCDriverInfo61\\CLSID", "", REG_SZ, "{guid}"),
              ERROR_SUCCESS);
    // The value written through one root is read through the other, so both must lead to the same
    // key. The length 7 covers the six characters and the zero byte stored with a string.
    EXPECT_EQ(GetValue(m_hkcu, "Software\\Classes\\DRVINFO61.ODBCDriverInfo61\\CLSID", "").data,
              QByteArray("{guid}", 7));
    EXPECT_TRUE(regtest::ReadFileBytes(m_file).contains(
        "[HKEY_CURRENT_USER\\Software\\Classes\\DRVINFO61.ODBCDriverInfo61\\CLSID]\r\n"));
    EXPECT_EQ(RegDeleteTree(hkcr, "DRVINFO61.ODBCDriverInfo61"), ERROR_SUCCESS);
    EXPECT_EQ(RegEnumKeyEx(hkcr, 0, &name), ERROR_NO_MORE_ITEMS);
}

TEST(RegistryLocalMachineTest, MachineHiveIsReadOnly)
{
    const QString folder = testsupport::MakeTempFolder("hklm");
    const QString machineFile = folder + "/machine.reg";
    // The dword digits are hexadecimal: 00002710 is 10000 and 00004e20 is 20000, the numbers the
    // reads below expect.
    const QByteArray machineText =
        "Windows Registry Editor Version 5.00\r\n\r\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Windows]\r\n"
        "\"GDIProcessHandleQuota\"=dword:00002710\r\n"
        "\"USERProcessHandleQuota\"=dword:00004e20\r\n";
    ASSERT_TRUE(regtest::WriteFileBytes(machineFile, machineText));
    CRegistryStore store(folder + "/user.reg", machineFile);
    const HKEY hklm = store.LocalMachine();
    const QString path = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Windows";

    CRegKey key;
    ASSERT_EQ(key.Open(hklm, path, KEY_QUERY_VALUE), ERROR_SUCCESS);
    DWORD quota = 0;
    EXPECT_EQ(key.QueryDWORDValue("USERProcessHandleQuota", quota), ERROR_SUCCESS);
    EXPECT_EQ(quota, 20000u);

    CRegKey writable;
    // Asking for write access fails the whole open; the handle isn't quietly reduced to the read
    // rights it could have had.
    EXPECT_EQ(writable.Open(hklm, path, KEY_READ | KEY_WRITE), ERROR_ACCESS_DENIED);
    EXPECT_EQ(writable.Create(hklm, path + "\\New"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegSetValueEx(hklm, "x", REG_DWORD, Dword(1)), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteTree(hklm, "SOFTWARE"), ERROR_ACCESS_DENIED);
    // An empty subkey would mean emptying the hive itself, so this form needs its own refusal.
    EXPECT_EQ(RegDeleteTree(hklm, ""), ERROR_ACCESS_DENIED);
    EXPECT_EQ(regtest::ReadFileBytes(machineFile), machineText);
    EXPECT_EQ(GetValue(hklm, path, "GDIProcessHandleQuota").data, Dword(10000));
    // The refused writes must not be diverted into the user's file either, so that file never
    // comes into being.
    EXPECT_FALSE(QFileInfo::exists(folder + "/user.reg"));
}

TEST(RegistryLocalMachineTest, MissingMachineFileGivesAnEmptyHive)
{
    const QString folder = testsupport::MakeTempFolder("hklm");
    CRegistryStore store(folder + "/user.reg", folder + "/absent.reg");
    QString name;
    EXPECT_EQ(RegEnumKeyEx(store.LocalMachine(), 0, &name), ERROR_NO_MORE_ITEMS);
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyEx(store.LocalMachine(), "SOFTWARE", KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    // An absent machine file is a normal state and reports no problem, unlike the damaged one in
    // the next test.
    EXPECT_TRUE(store.LastLoadProblem().isEmpty());
}

TEST(RegistryLocalMachineTest, DamagedMachineFileIsIgnoredAndLeftAlone)
{
    const QString folder = testsupport::MakeTempFolder("hklm");
    const QString machineFile = folder + "/machine.reg";
    ASSERT_TRUE(regtest::WriteFileBytes(machineFile, "not a registry file\n"));
    CRegistryStore store(folder + "/user.reg", machineFile);
    EXPECT_EQ(store.LastLoadProblem(),
              "The settings file '" + machineFile + "' is damaged and is ignored.");
    EXPECT_EQ(regtest::ReadFileBytes(machineFile), "not a registry file\n");
    // The listing shows that the damaged file was neither renamed nor copied aside, and that
    // loading created no user file.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"machine.reg"});
}

} // namespace
