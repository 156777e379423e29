// Class ids and ProgIDs in the classes tree: reading them back, and the keys
// a server writes when it registers and removes when it unregisters.
#include "tests/com/ComTestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>

namespace
{

using comtest::ClassesKeyExists;
using comtest::ClassesValue;
using comtest::ComTest;

// The three ids differ only in their first field, so an id written under the wrong key fails the
// comparison. In text form the first two of the eight trailing bytes make the fourth group and the
// other six the last: 44 44 and 55 55 55 55 55 55 read as 4444-555555555555.
const CLSID kClass{0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}};
const GUID kAppId{0xAAAAAAAA, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}};
const GUID kTypeLib{0xBBBBBBBB, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}};
const QString kClassText = QStringLiteral("{11111111-2222-3333-4444-555555555555}");
// The tests compare these texts as plain strings, so the upper-case digits and the braces are part
// of what is expected.
const QString kAppIdText = QStringLiteral("{AAAAAAAA-2222-3333-4444-555555555555}");

// Fills in the optional parts as well, so a test gets its variant by copying the result and
// blanking or changing single fields.
InprocServerRegistration FullRegistration()
{
    InprocServerRegistration r;
    r.clsid = kClass;
    r.progId = QStringLiteral("Sample.Thing.1");
    r.versionIndependentProgId = QStringLiteral("Sample.Thing");
    r.description = QStringLiteral("Thing Class");
    // The path is used in two ways: whole, as the default value of InprocServer32, and by its file
    // name alone, as the key AppID\SAMPLE.so.
    r.libraryPath = QStringLiteral("/opt/sample/SAMPLE.so");
    r.appId = kAppId;
    r.appName = QStringLiteral("SAMPLE");
    r.typeLib = kTypeLib;
    r.programmable = true;
    return r;
}

using RegistrationTest = ComTest;

TEST_F(RegistrationTest, RegisteringWritesEveryKeyOfTheClass)
{
    ASSERT_EQ(RegisterInprocServer(FullRegistration()), S_OK);
    const QString classKey = QStringLiteral("CLSID\\") + kClassText;
    // An empty value name reads the default value of the key. The versioned ProgID leads straight
    // to the class, while the version-independent one also names the current version through
    // CurVer.
    const struct
    {
        QString key;
        QString value;
        QString expected;
    } cases[] = {
        {"Sample.Thing.1", "", "Thing Class"},
        {"Sample.Thing.1\\CLSID", "", kClassText},
        {"Sample.Thing", "", "Thing Class"},
        {"Sample.Thing\\CLSID", "", kClassText},
        {"Sample.Thing\\CurVer", "", "Sample.Thing.1"},
        {classKey, "", "Thing Class"},
        {classKey, "AppID", kAppIdText},
        {classKey + "\\ProgID", "", "Sample.Thing.1"},
        {classKey + "\\VersionIndependentProgID", "", "Sample.Thing"},
        {classKey + "\\InprocServer32", "", "/opt/sample/SAMPLE.so"},
        {classKey + "\\InprocServer32", "ThreadingModel", "Apartment"},
        {classKey + "\\TypeLib", "", "{BBBBBBBB-2222-3333-4444-555555555555}"},
        {"AppID\\" + kAppIdText, "", "SAMPLE"},
        {"AppID\\SAMPLE.so", "AppID", kAppIdText},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClassesValue(c.key, c.value), c.expected)
            << c.key.toStdString() << " / " << c.value.toStdString();
    // Programmable is a bare marker, so only its presence is checked and no value.
    EXPECT_TRUE(ClassesKeyExists(classKey + "\\Programmable"));
}

TEST_F(RegistrationTest, RegisteringAgainLeavesNothingOfTheEarlierRegistration)
{
    ASSERT_EQ(RegisterInprocServer(FullRegistration()), S_OK);
    // The second registration has the same class id but no type library and no marker. If it were
    // merely written over the first, the TypeLib and Programmable keys would survive from the
    // earlier one.
    InprocServerRegistration plain = FullRegistration();
    // GUID_NULL stands for "no type library", so no TypeLib key may be left.
    plain.typeLib = GUID_NULL;
    plain.programmable = false;
    plain.libraryPath = QStringLiteral("/opt/other/SAMPLE.so");
    ASSERT_EQ(RegisterInprocServer(plain), S_OK);
    const QString classKey = QStringLiteral("CLSID\\") + kClassText;
    EXPECT_FALSE(ClassesKeyExists(classKey + "\\TypeLib"));
    EXPECT_FALSE(ClassesKeyExists(classKey + "\\Programmable"));
    EXPECT_EQ(ClassesValue(classKey + "\\InprocServer32"), QStringLiteral("/opt/other/SAMPLE.so"));
}

TEST_F(RegistrationTest, UnregisteringRemovesTheClassButKeepsTheSharedParents)
{
    ASSERT_EQ(RegisterInprocServer(FullRegistration()), S_OK);
    ASSERT_EQ(UnregisterInprocServer(FullRegistration()), S_OK);
    for (const QString& key :
         {QStringLiteral("Sample.Thing.1"), QStringLiteral("Sample.Thing"),
          QStringLiteral("CLSID\\") + kClassText, QStringLiteral("AppID\\") + kAppIdText,
          QStringLiteral("AppID\\SAMPLE.so")})
        EXPECT_FALSE(ClassesKeyExists(key)) << key.toStdString();
    // CLSID and AppID also hold the entries of other classes, so removing one class must leave
    // them even when they are empty.
    EXPECT_TRUE(ClassesKeyExists(QStringLiteral("CLSID")));
    EXPECT_TRUE(ClassesKeyExists(QStringLiteral("AppID")));
    // Nothing left to remove is no failure.
    EXPECT_EQ(UnregisterInprocServer(FullRegistration()), S_OK);
}

TEST_F(RegistrationTest, UnregisteringKeepsAProgIdThatNowNamesAnotherClass)
{
    ASSERT_EQ(RegisterInprocServer(FullRegistration()), S_OK);
    // Both registrations use the same two ProgIDs, so after the second one the names lead to the
    // newer class. Unregistering the older class must therefore look at which class a ProgID names
    // before removing it.
    InprocServerRegistration newer = FullRegistration();
    // Any id other than GUID_NULL will do here, as a null class id is refused.
    newer.clsid = GUID{0x99999999, 0, 0, {}};
    newer.appId = GUID_NULL;
    ASSERT_EQ(RegisterInprocServer(newer), S_OK);
    ASSERT_EQ(UnregisterInprocServer(FullRegistration()), S_OK);
    CLSID named;
    // The version-independent name must still resolve, and to the newer class rather than the one
    // just removed.
    ASSERT_EQ(CLSIDFromProgID(QStringLiteral("Sample.Thing"), &named), S_OK);
    EXPECT_EQ(named, newer.clsid);
}

TEST_F(RegistrationTest, ARegistrationWithoutClassOrAbsolutePathIsRefused)
{
    // Each variant breaks one rule and is otherwise complete, so the refusal can only come from
    // that rule.
    InprocServerRegistration noClass = FullRegistration();
    noClass.clsid = GUID_NULL;
    InprocServerRegistration relative = FullRegistration();
    relative.libraryPath = QStringLiteral("SAMPLE.so");
    EXPECT_EQ(RegisterInprocServer(noClass), E_INVALIDARG);
    EXPECT_EQ(RegisterInprocServer(relative), E_INVALIDARG);
    // Both refused registrations carried this ProgID, so its absence shows that a refusal leaves
    // no half-written names behind.
    EXPECT_FALSE(ClassesKeyExists(QStringLiteral("Sample.Thing")));
}

TEST_F(RegistrationTest, NamesOfAClassResolveToItsClassId)
{
    ASSERT_EQ(RegisterInprocServer(FullRegistration()), S_OK);
    // A ProgID that has only CurVer leads through it.
    CRegKey onlyCurrent;
    // Sample.Alias gets no CLSID key of its own. Its lookup has to go from CurVer to
    // Sample.Thing.1 and from there to the class id.
    ASSERT_EQ(onlyCurrent.Create(HKEY_CLASSES_ROOT, QStringLiteral("Sample.Alias\\CurVer")),
              ERROR_SUCCESS);
    ASSERT_EQ(onlyCurrent.SetStringValue(QString(), QStringLiteral("Sample.Thing.1")),
              ERROR_SUCCESS);
    // The two broken texts are near misses: one has eleven digits in its last group instead of
    // twelve, the other lacks the closing brace. They fail with the same code as an unknown
    // ProgID.
    const struct
    {
        QString text;
        HRESULT expected;
    } cases[] = {
        {kClassText, S_OK},
        {kClassText.toLower(), S_OK},
        {"Sample.Thing.1", S_OK},
        {"sample.thing", S_OK}, // key names ignore case
        {"Sample.Alias", S_OK},
        {"Sample.Missing", CO_E_CLASSSTRING},
        {"", CO_E_CLASSSTRING},
        {"{11111111-2222-3333-4444-55555555555}", CO_E_CLASSSTRING},
        {"{11111111-2222-3333-4444-555555555555", CO_E_CLASSSTRING},
    };
    for (const auto& c : cases)
    {
        // Reset in each round, so an id left from the round before cannot pass for a result.
        CLSID clsid = GUID_NULL;
        EXPECT_EQ(CLSIDFromString(c.text, &clsid), c.expected) << c.text.toStdString();
        if (c.expected == S_OK)
        {
            EXPECT_EQ(GuidToString(clsid), kClassText) << c.text.toStdString();
        }
    }
}

TEST_F(RegistrationTest, AClassIdGivesBackItsTextAndVersionedProgId)
{
    QString text;
    ASSERT_EQ(StringFromCLSID(kClass, &text), S_OK);
    EXPECT_EQ(text, kClassText);
    QString progId;
    // Turning an id into text needs no registration, but finding its ProgID does, so this call
    // fails until the class is registered below.
    EXPECT_EQ(ProgIDFromCLSID(kClass, &progId), REGDB_E_CLASSNOTREG);
    ASSERT_EQ(RegisterInprocServer(FullRegistration()), S_OK);
    ASSERT_EQ(ProgIDFromCLSID(kClass, &progId), S_OK);
    // The class has two names, and the versioned one is what comes back.
    EXPECT_EQ(progId, QStringLiteral("Sample.Thing.1"));
    QString path;
    ASSERT_EQ(GetInprocServerPath(kClass, &path), S_OK);
    EXPECT_EQ(path, QStringLiteral("/opt/sample/SAMPLE.so"));
}

TEST_F(RegistrationTest, ModulePathNamesTheFileHoldingAnAddress)
{
    // Static, so that its address lies in the image of the program and not on the stack, which
    // belongs to no file.
    static const int inThisProgram = 0;
    EXPECT_EQ(ModulePathOf(&inThisProgram),
              QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
    const QString comLibrary = ModulePathOf(reinterpret_cast<const void*>(&CoFreeUnusedLibraries));
    EXPECT_TRUE(comLibrary.startsWith(u'/')) << comLibrary.toStdString();
    EXPECT_TRUE(comLibrary.endsWith(QStringLiteral("/libov_platform.so"))) << comLibrary.toStdString();
    // An address in no module gives an empty path, which callers can test for.
    EXPECT_EQ(ModulePathOf(nullptr), QString());
}

} // namespace
