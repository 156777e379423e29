// Settings files of extreme shapes: keys nested very deep, keys with very many
// values or subkeys. Each loads, or is kept aside as damaged, and is written
// back in the same form.
#include "tests/registry/RegistryTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

using regtest::Dword;
using regtest::GetValue;
using regtest::SetValue;

namespace
{
const QByteArray kHeader = "Windows Registry Editor Version 5.00\r\n\r\n";

// A key path of `levels` names below the hive.
QString DeepPath(int levels)
{
    QStringList names;
    for (int i = 0; i < levels; ++i)
        names << QStringLiteral("k%1").arg(i);
    return names.join(QLatin1Char('\\'));
}

QString StoreWithFile(const QByteArray& text)
{
    const QString file = regtest::FreshStoreFile();
    EXPECT_TRUE(QDir().mkpath(QFileInfo(file).path()));
    EXPECT_TRUE(regtest::WriteFileBytes(file, text));
    return file;
}

QStringList DamagedCopies(const QString& file)
{
    const QRegularExpression pattern("^registry\\.reg\\.damaged-\\d{8}-\\d{6}(-\\d+)?$");
    QStringList copies;
    for (const QString& name : QDir(QFileInfo(file).path()).entryList(QDir::Files))
        if (pattern.match(name).hasMatch())
            copies << name;
    return copies;
}

TEST(RegistryFileShapeTest, KeysUpTo512LevelsDeepLoadAndDeeperFilesAreKeptAside)
{
    const struct
    {
        const char* hive;
        int levels; // names on the section line
        bool loads;
    } cases[] = {
        {"HKEY_CURRENT_USER", 512, true},
        {"HKEY_CURRENT_USER", 513, false},
        // Classes lie two levels down, below Software\Classes.
        {"HKEY_CLASSES_ROOT", 510, true},
        {"HKEY_CLASSES_ROOT", 511, false},
        {"HKEY_CURRENT_USER", 50000, false},
    };
    for (const auto& c : cases)
    {
        const QString path = DeepPath(c.levels);
        const QByteArray text =
            kHeader + "[" + c.hive + "\\" + path.toUtf8() + "]\r\n\"v\"=dword:00000007\r\n\r\n";
        const QString file = StoreWithFile(text);
        CRegistryStore store(file);
        const HKEY hive =
            QByteArray(c.hive) == "HKEY_CURRENT_USER" ? store.CurrentUser() : store.ClassesRoot();
        if (!c.loads)
        {
            ASSERT_EQ(DamagedCopies(file).size(), 1) << c.hive << " " << c.levels;
            EXPECT_TRUE(store.LastLoadProblem().contains("was damaged")) << c.levels;
            EXPECT_EQ(SetValue(store.CurrentUser(), "A", "v", REG_DWORD, Dword(1)), ERROR_SUCCESS);
            EXPECT_EQ(GetValue(CRegistryStore(file).CurrentUser(), "A", "v").data, Dword(1));
            continue;
        }
        EXPECT_TRUE(store.LastLoadProblem().isEmpty()) << c.hive;
        EXPECT_EQ(GetValue(hive, path, "v").data, Dword(7)) << c.hive;
        // Saving writes every level and the deepest key reads back.
        ASSERT_EQ(SetValue(store.CurrentUser(), "A", "v", REG_DWORD, Dword(1)), ERROR_SUCCESS);
        CRegistryStore reader(file);
        EXPECT_TRUE(reader.LastLoadProblem().isEmpty()) << c.hive;
        EXPECT_EQ(
            GetValue(hive == store.CurrentUser() ? reader.CurrentUser() : reader.ClassesRoot(),
                     path, "v")
                .data,
            Dword(7))
            << c.hive;
        EXPECT_TRUE(DamagedCopies(file).isEmpty()) << c.hive;
    }
}

TEST(RegistryFileShapeTest, KeysDeeperThan512LevelsAreNeverCreated)
{
    const QString file = regtest::FreshStoreFile();
    CRegistryStore store(file);
    CRegKey deepest;
    EXPECT_EQ(deepest.Create(store.CurrentUser(), DeepPath(512)), ERROR_SUCCESS);
    CRegKey tooDeep;
    EXPECT_EQ(tooDeep.Create(store.CurrentUser(), DeepPath(513)), ERROR_BAD_PATHNAME);
    // Counted from the hive, also when created below an opened key.
    EXPECT_EQ(tooDeep.Create(deepest, "one more"), ERROR_BAD_PATHNAME);
    CRegKey classes;
    EXPECT_EQ(classes.Create(store.ClassesRoot(), DeepPath(510)), ERROR_SUCCESS);
    EXPECT_EQ(tooDeep.Create(store.ClassesRoot(), DeepPath(511)), ERROR_BAD_PATHNAME);
    ASSERT_EQ(deepest.SetValue("v", REG_DWORD, Dword(3)), ERROR_SUCCESS);

    CRegistryStore reader(file);
    EXPECT_TRUE(reader.LastLoadProblem().isEmpty());
    EXPECT_EQ(GetValue(reader.CurrentUser(), DeepPath(512), "v").data, Dword(3));
    CRegKey missing;
    EXPECT_EQ(missing.Open(reader.CurrentUser(), DeepPath(512) + "\\one more"),
              ERROR_FILE_NOT_FOUND);
}

TEST(RegistryFileShapeTest, ManyValuesInOneKeyAreEachFoundWithoutCaseAndKeepTheirOrder)
{
    const int count = 40000;
    QByteArray text = kHeader + "[HKEY_CURRENT_USER\\Many]\r\n";
    for (int i = 0; i < count; ++i)
        text += "\"Value" + QByteArray::number(i) +
                "\"=dword:" + QByteArray::number(i, 16).rightJustified(8, '0') + "\r\n";
    // A later line for the same name in another case replaces the data and
    // keeps the first spelling and place.
    text += "\"VALUE7\"=dword:0000ffff\r\n";
    const QString file = StoreWithFile(text);
    CRegistryStore store(file);
    ASSERT_TRUE(store.LastLoadProblem().isEmpty());
    CRegKey key;
    ASSERT_EQ(key.Open(store.CurrentUser(), "Many"), ERROR_SUCCESS);
    for (int i : {0, 1, 7, 19999, count - 1})
    {
        DWORD value = 0;
        ASSERT_EQ(key.QueryDWORDValue(QStringLiteral("vALUE%1").arg(i), value), ERROR_SUCCESS) << i;
        EXPECT_EQ(value, i == 7 ? 0xffffu : DWORD(i));
    }
    QString name;
    ASSERT_EQ(RegEnumValue(key, 7, &name), ERROR_SUCCESS);
    EXPECT_EQ(name, "Value7");

    // Removing a value in the middle keeps every later one found and in order.
    ASSERT_EQ(key.DeleteValue("value5"), ERROR_SUCCESS);
    ASSERT_EQ(RegEnumValue(key, 5, &name), ERROR_SUCCESS);
    EXPECT_EQ(name, "Value6");
    for (int i : {4, 6, 30000, count - 1})
    {
        DWORD value = 0;
        EXPECT_EQ(key.QueryDWORDValue(QStringLiteral("value%1").arg(i), value), ERROR_SUCCESS) << i;
        EXPECT_EQ(value, DWORD(i));
    }
    DWORD gone = 0;
    EXPECT_EQ(key.QueryDWORDValue("Value5", gone), ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(key.SetDWORDValue("VALUE6", 66), ERROR_SUCCESS);
    ASSERT_EQ(key.SetDWORDValue("New", 1), ERROR_SUCCESS);

    CRegistryStore reader(file);
    CRegKey read;
    ASSERT_EQ(read.Open(reader.CurrentUser(), "Many"), ERROR_SUCCESS);
    ASSERT_EQ(RegEnumValue(read, 5, &name), ERROR_SUCCESS);
    EXPECT_EQ(name, "Value6");
    ASSERT_EQ(RegEnumValue(read, count - 1, &name), ERROR_SUCCESS);
    EXPECT_EQ(name, "New");
    DWORD value = 0;
    ASSERT_EQ(read.QueryDWORDValue("value6", value), ERROR_SUCCESS);
    EXPECT_EQ(value, 66u);
}

TEST(RegistryFileShapeTest, SectionsInAnyOrderMergeWithoutCaseAndEnumerateSorted)
{
    const QByteArray text = kHeader + "[HKEY_CURRENT_USER\\S\\c]\r\n\"v\"=dword:00000003\r\n"
                                      "[HKEY_CURRENT_USER\\S\\b\\deep]\r\n"
                                      "[HKEY_CURRENT_USER\\S\\b]\r\n\"u\"=dword:00000005\r\n"
                                      "[HKEY_CURRENT_USER\\s\\A]\r\n\"v\"=dword:00000001\r\n"
                                      "[HKEY_CURRENT_USER\\S\\C]\r\n\"w\"=dword:00000004\r\n"
                                      "[HKEY_CURRENT_USER\\S\\B]\r\n\"v\"=dword:00000002\r\n";
    const QString file = StoreWithFile(text);
    CRegistryStore store(file);
    ASSERT_TRUE(store.LastLoadProblem().isEmpty());
    CRegKey key;
    ASSERT_EQ(key.Open(store.CurrentUser(), "S"), ERROR_SUCCESS);
    QStringList names;
    QString name;
    for (DWORD i = 0; RegEnumKeyEx(key, i, &name) == ERROR_SUCCESS; ++i)
        names << name;
    EXPECT_EQ(names, QStringList({"A", "b", "c"}));
    EXPECT_EQ(GetValue(store.CurrentUser(), "S\\C", "v").data, Dword(3));
    EXPECT_EQ(GetValue(store.CurrentUser(), "S\\c", "w").data, Dword(4));
    EXPECT_EQ(GetValue(store.CurrentUser(), "S\\B", "v").data, Dword(2));
    EXPECT_EQ(GetValue(store.CurrentUser(), "S\\b", "u").data, Dword(5));
    EXPECT_EQ(GetValue(store.CurrentUser(), "S\\b\\deep", "u").result, ERROR_FILE_NOT_FOUND);
    CRegKey deep;
    EXPECT_EQ(deep.Open(store.CurrentUser(), "S\\B\\Deep"), ERROR_SUCCESS);
}

// A section takes the keys whose text it shares with the section before it,
// up to a backslash, from that one: only whole names are shared, the hive's
// own place counts, and the rest is checked as any path is.
TEST(RegistryFileShapeTest, SectionsSharingTextWithTheOneBeforeReadAsTheirWholePaths)
{
    const QByteArray text = kHeader + "[HKEY_CURRENT_USER\\A\\B]\r\n"
                                      "[HKEY_CURRENT_USER\\A\\B\\C]\r\n\"v\"=dword:00000001\r\n"
                                      "[HKEY_CURRENT_USER\\A\\Bx]\r\n\"v\"=dword:00000002\r\n"
                                      "[HKEY_CURRENT_USER\\A\\]\r\n\"v\"=dword:00000003\r\n"
                                      "[HKEY_CLASSES_ROOT\\A\\B]\r\n\"v\"=dword:00000004\r\n"
                                      "[HKEY_CLASSES_ROOT\\A\\C]\r\n\"v\"=dword:00000005\r\n"
                                      "[HKEY_CURRENT_USER\\A\\B\\C]\r\n\"w\"=dword:00000006\r\n";
    const QString file = StoreWithFile(text);
    CRegistryStore store(file);
    ASSERT_TRUE(store.LastLoadProblem().isEmpty()) << store.LastLoadProblem().toStdString();
    const struct
    {
        const char* path;
        const char* name;
        DWORD value;
    } values[] = {
        {"A\\B\\C", "v", 1},
        {"A\\Bx", "v", 2},
        {"A", "v", 3},
        {"Software\\Classes\\A\\B", "v", 4},
        {"Software\\Classes\\A\\C", "v", 5},
        {"A\\B\\C", "w", 6},
    };
    for (const auto& v : values)
        EXPECT_EQ(GetValue(store.CurrentUser(), v.path, v.name).data, Dword(v.value)) << v.path;
    CRegKey missing;
    EXPECT_EQ(missing.Open(store.CurrentUser(), "A\\B\\x"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(missing.Open(store.CurrentUser(), "A\\B\\Bx"), ERROR_FILE_NOT_FOUND);

    // What the earlier section shares does not excuse the rest.
    const QByteArray refused[] = {
        "[HKEY_CURRENT_USER\\A\\B]\r\n[HKEY_CURRENT_USER\\A\\\\C]\r\n",
        "[HKEY_CURRENT_USER\\A\\B]\r\n[HKEY_CURRENT_USER\\A\\B\\C\\\\]\r\n",
        "[HKEY_CURRENT_USER\\" + DeepPath(512).toUtf8() + "]\r\n[HKEY_CURRENT_USER\\" +
            DeepPath(512).toUtf8() + "\\x]\r\n",
        "[HKEY_CLASSES_ROOT\\" + DeepPath(510).toUtf8() + "]\r\n[HKEY_CLASSES_ROOT\\" +
            DeepPath(510).toUtf8() + "\\x]\r\n",
    };
    for (const QByteArray& sections : refused)
    {
        const QString damagedFile = StoreWithFile(kHeader + sections);
        CRegistryStore damaged(damagedFile);
        EXPECT_EQ(DamagedCopies(damagedFile).size(), 1) << sections.left(80).toStdString();
    }
}

} // namespace
