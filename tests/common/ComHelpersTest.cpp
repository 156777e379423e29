// The COM helpers against the built companion components: registering
// DRVINFO61 from the program folder (and from nowhere else), creating both
// components by class id, unloading them, and schema restriction lists.
#include "common/ComHelpers.h"

#include "drvinfo/ODBCDriverInfo61.h"
#include "platform/com/Com.h"
#include "platform/registry/Registry.h"
#include "prvtypes/ProviderTypes61.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QString>

#include <dlfcn.h>
#include <sys/stat.h>

namespace
{

// An unset variable gives an empty string, which SetUp turns into a failure with a clear message.
QString ProgramFolder()
{
    return QString::fromLocal8Bit(qgetenv("OV_PROGRAM_DIR"));
}

// The tests compare this text as it stands with the registered path, so OV_PROGRAM_DIR has to
// spell the folder the same way as registration writes it.
QString DrvInfoPath()
{
    return ProgramFolder() + QLatin1Char('/') + QLatin1String(kDrvInfoLibraryFileName);
}

QString PrvTypesPath()
{
    return ProgramFolder() + QLatin1Char('/') + QLatin1String(kPrvTypesLibraryFileName);
}

// Asks the loader without loading anything.
bool IsLoaded(const QString& path)
{
    // RTLD_NOLOAD gives a handle only if the library is already in the process, but that handle
    // counts as a use. Without the dlclose below, asking would itself keep the library loaded and
    // spoil later checks.
    void* handle = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr)
        return false;
    ::dlclose(handle);
    return true;
}

QString InprocServerPath(const CLSID& clsid)
{
    QString path;
    // The result code is dropped on purpose of brevity: a class without a registered library
    // leaves the path empty, and the tests check for that.
    GetInprocServerPath(clsid, &path);
    return path;
}

// A copy of DRVINFO61 in a fresh folder with the given mode.
QString CopyDrvInfo(mode_t folderMode)
{
    // Returns the folder and not the file, because EnsureComServerRegistered takes the two apart.
    // An empty result means the copy or the mode change failed.
    const QString folder = testsupport::MakeTempFolder(QStringLiteral("components"));
    const QString path = folder + QLatin1Char('/') + QLatin1String(kDrvInfoLibraryFileName);
    if (!QFile::copy(DrvInfoPath(), path) ||
        ::chmod(QFile::encodeName(folder).constData(), folderMode) != 0)
        return {};
    return folder;
}

// Each test starts with COM initialised, an empty classes tree in the test's
// own registry store and no error information pending.
class ComHelpersTest : public ::testing::Test
{
protected:
    // The checks of the environment come first, so a wrong setup is reported before COM or the
    // registry is touched. A failed ASSERT here skips the test body, but TearDown still runs.
    void SetUp() override
    {
        ASSERT_FALSE(ProgramFolder().isEmpty()) << "OV_PROGRAM_DIR is not set";
        ASSERT_TRUE(QFile::exists(DrvInfoPath())) << DrvInfoPath().toStdString();
        ASSERT_TRUE(SUCCEEDED(CoInitialize()));
        // The empty path stands for the whole tree, so registrations of an earlier test cannot
        // make a ProgID look registered.
        ASSERT_EQ(RegDeleteTree(HKEY_CLASSES_ROOT, QString()), ERROR_SUCCESS);
        // Taking the pending error clears it, and the pointer drops it at the end of SetUp. A
        // later GetErrorInfo then reports only what the test itself caused.
        IErrorInfoPtr stale;
        GetErrorInfo(0, &stale);
    }
    void TearDown() override
    {
        // Libraries are unloaded while COM is still initialised. One left over would upset the
        // IsLoaded checks of the next test.
        FreeUnusedComLibraries();
        CoUninitialize();
    }
};

TEST_F(ComHelpersTest, EnsureRegistersTheDriverInformationComponentFromTheProgramFolder)
{
    const QString progId = QLatin1String(kDrvInfoProgId);
    // EnsureComServerRegistered does nothing for a known ProgID, so the name has to be unknown
    // here for the call to do any work.
    ASSERT_FALSE(IsProgIdRegistered(progId));
    QString error;
    ASSERT_TRUE(EnsureComServerRegistered(progId, QLatin1String(kDrvInfoLibraryFileName),
                                          ProgramFolder(), &error))
        << error.toStdString();
    EXPECT_TRUE(error.isEmpty());
    EXPECT_TRUE(IsProgIdRegistered(progId));
    // Only the version-independent name was asked for, but the component registers both of its
    // names.
    EXPECT_TRUE(IsProgIdRegistered(QLatin1String(kDrvInfoVersionProgId)));
    CLSID clsid;
    ASSERT_EQ(CLSIDFromProgID(progId, &clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_ODBCDriverInfo61);
    EXPECT_EQ(InprocServerPath(clsid), DrvInfoPath());
    // Registering needs the library only for the length of the call, and no object exists yet that
    // could keep it in use.
    EXPECT_FALSE(IsLoaded(DrvInfoPath())) << "registering left the library loaded";
}

TEST_F(ComHelpersTest, EnsureRefusesLibrariesFromAnywhereButAnAbsoluteTrustedFolder)
{
    // The copy is the same library as in the program folder, so the mode of its folder is the only
    // thing that can get it refused.
    const QString unsafeFolder = CopyDrvInfo(0777);
    ASSERT_FALSE(unsafeFolder.isEmpty());
    // Each row spoils one argument and names the words expected in the error, so a row cannot pass
    // because some other check refused it.
    const struct
    {
        const char* what;
        QString fileName;
        QString folder;
        const char* reason; // part of the error text
    } cases[] = {
        {"relative folder", QLatin1String(kDrvInfoLibraryFileName), QStringLiteral("bin"),
         "absolute"},
        {"empty folder", QLatin1String(kDrvInfoLibraryFileName), QString(), "absolute"},
        {"file name with a path", QStringLiteral("../bin/") + kDrvInfoLibraryFileName,
         ProgramFolder(), "without a folder"},
        {"missing file", QStringLiteral("NOSUCH61.so"), ProgramFolder(), "cannot be found"},
        {"world-writable folder", QLatin1String(kDrvInfoLibraryFileName), unsafeFolder, "folder"},
    };
    for (const auto& c : cases)
    {
        QString error;
        EXPECT_FALSE(
            EnsureComServerRegistered(QLatin1String(kDrvInfoProgId), c.fileName, c.folder, &error))
            << c.what;
        EXPECT_TRUE(error.contains(QLatin1String(c.reason)))
            << c.what << ": " << error.toStdString();
        // Checked in each round, because a ProgID registered by one case would make the next call
        // succeed without looking at its arguments.
        EXPECT_FALSE(IsProgIdRegistered(QLatin1String(kDrvInfoProgId))) << c.what;
    }
}

TEST_F(ComHelpersTest, EnsureLeavesTheLibraryAloneWhenTheProgIdIsRegistered)
{
    CRegKey key;
    // Only the CLSID key under the ProgID is written, with no class key and no library path. That
    // is enough for the name to count as registered, though no object could be created from it.
    ASSERT_EQ(
        key.Create(HKEY_CLASSES_ROOT, QLatin1String(kDrvInfoProgId) + QStringLiteral("\\CLSID")),
        ERROR_SUCCESS);
    ASSERT_EQ(key.SetStringValue(QString(), GuidToString(CLSID_ODBCDriverInfo61)), ERROR_SUCCESS);
    // Must hold before the call, or the same check after it would say nothing about what the call
    // did.
    ASSERT_FALSE(IsLoaded(DrvInfoPath()));
    // The folder does not even hold the library: it is never looked for.
    EXPECT_TRUE(EnsureComServerRegistered(QLatin1String(kDrvInfoProgId),
                                          QLatin1String(kDrvInfoLibraryFileName),
                                          testsupport::MakeTempFolder(QStringLiteral("empty"))));
    EXPECT_FALSE(IsLoaded(DrvInfoPath()));
    // Had the component registered itself, it would have written its path under the class id. The
    // path is still empty, so the hand-made key is all there is.
    EXPECT_TRUE(InprocServerPath(CLSID_ODBCDriverInfo61).isEmpty());
}

TEST_F(ComHelpersTest, IsProgIdRegisteredReadsClassIdTextsAndProgIds)
{
    // Only this component is registered, which makes the ProgID of the other one the example of an
    // unknown name.
    ASSERT_EQ(LoadLibraryAndRegister(PrvTypesPath()), S_OK);
    const struct
    {
        QString name;
        bool expected;
    } cases[] = {
        {QLatin1String(kPrvTypesProgId), true},
        {QLatin1String(kPrvTypesVersionProgId), true},
        {QLatin1String(kDrvInfoProgId), false},
        {GuidToString(CLSID_ProviderTypes61), true},
        // A well-formed class id text converts whether or not it is registered.
        {GuidToString(CLSID_ODBCDriverInfo61), true},
        {QStringLiteral("{not-a-class-id}"), false},
        {QString(), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsProgIdRegistered(c.name), c.expected) << c.name.toStdString();
}

TEST_F(ComHelpersTest, DriverInformationIsCreatedByClassIdAndReportsABadDataSource)
{
    // The folder is given without an error text, which the call allows.
    ASSERT_TRUE(EnsureComServerRegistered(QLatin1String(kDrvInfoProgId),
                                          QLatin1String(kDrvInfoLibraryFileName), ProgramFolder()));
    {
        // The inner block ends the life of the interface pointers, so the sweep after it meets a
        // library without objects.
        ComPtr<IUnknown> unknown;
        // The object is first asked for as a plain IUnknown, then passed to OleRun, and only then
        // queried for its own interface.
        ASSERT_EQ(CoCreateInstance(CLSID_ODBCDriverInfo61, nullptr, CLSCTX_ALL, IID_IUnknown,
                                   unknown.ReleaseAndGetVoidAddressOf()),
                  S_OK);
        ASSERT_EQ(OleRun(unknown.GetInterfacePtr()), S_OK);
        ComPtr<IODBCDriverInfo61> info;
        ASSERT_EQ(unknown->QueryInterface(IID_IODBCDriverInfo61, info.ReleaseAndGetVoidAddressOf()),
                  S_OK);
        ComPtr<ISupportErrorInfo> support;
        ASSERT_EQ(
            unknown->QueryInterface(IID_ISupportErrorInfo, support.ReleaseAndGetVoidAddressOf()),
            S_OK);
        // S_FALSE is a success code too, so the two answers are compared exactly. SUCCEEDED could
        // not tell them apart.
        EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IODBCDriverInfo61), S_OK);
        EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IUnknown), S_FALSE);
        // The object lives on through info and support. The sweep further down thus also shows
        // that references by other interfaces are enough to keep the library.
        unknown.Release();

        // With the program's readme link nothing prompts: a data source that
        // does not exist fails at once with the driver manager's message.
        EXPECT_EQ(info->Display1(QStringLiteral("DSN=NoSuchSource61"), QString(), 0,
                                 QStringLiteral("\"file:///opt/ov/README.HTM#Scalar_Functions\"")),
                  DISP_E_EXCEPTION);
        IErrorInfoPtr error;
        // The failing call returns only DISP_E_EXCEPTION. The text and the source come from the
        // error object, which must be fetched before another call can replace it.
        ASSERT_EQ(GetErrorInfo(0, &error), S_OK);
        EXPECT_EQ(error->GetSource().toStdString(), kDrvInfoVersionProgId);
        const QString description = error->GetDescription();
        EXPECT_TRUE(description.startsWith(QLatin1String("Data source name not found")))
            << description.toStdString();
        // The details follow the message on a line of their own, so the expected part begins with
        // the line break.
        EXPECT_TRUE(description.contains(
            QLatin1String("\nState: IM002; Native: 0; Origin: [unixODBC][Driver Manager]")))
            << description.toStdString();

        // A sweep at this point must pass the library over, as unloading it would leave the live
        // pointers with no code behind them.
        FreeUnusedComLibraries();
        EXPECT_TRUE(IsLoaded(DrvInfoPath())) << "unloaded while an object is alive";
    }
    FreeUnusedComLibraries();
    // The pointers of the block are released by now, so the same call that kept the library before
    // must unload it.
    EXPECT_FALSE(IsLoaded(DrvInfoPath())) << "not unloaded after the last release";
}

TEST_F(ComHelpersTest, ProviderTypesIsCreatedByClassIdAndRefusesANullConnection)
{
    ASSERT_EQ(LoadLibraryAndRegister(PrvTypesPath()), S_OK);
    {
        ComPtr<IProviderTypes61> types;
        ASSERT_EQ(CoCreateInstance(CLSID_ProviderTypes61, nullptr, CLSCTX_ALL, IID_IProviderTypes61,
                                   types.ReleaseAndGetVoidAddressOf()),
                  S_OK);

        // A null connection is reported by the return code alone. The S_FALSE below means that no
        // error object was left behind.
        EXPECT_EQ(types->Display(nullptr), E_POINTER);
        IErrorInfoPtr error;
        EXPECT_EQ(GetErrorInfo(0, &error), S_FALSE) << "a null connection leaves no error";

        // The shared pointer starts with a count of 1, which the last check of this block compares
        // against.
        const auto connection = std::make_shared<ADODB::Connection>();
        // A connection that is not open has no rowsets to read.
        EXPECT_EQ(types->Display(connection), DISP_E_EXCEPTION);
        ASSERT_EQ(GetErrorInfo(0, &error), S_OK);
        EXPECT_EQ(error->GetSource().toStdString(), kPrvTypesVersionProgId);
        EXPECT_FALSE(error->GetDescription().isEmpty());
        // A copy held by the component would make the count 2. It has to be 1 again even though
        // the call failed.
        EXPECT_EQ(connection.use_count(), 1) << "the component kept the connection";
    }
    FreeUnusedComLibraries();
    EXPECT_FALSE(IsLoaded(PrvTypesPath()));
}

TEST_F(ComHelpersTest, UnregisteringRemovesBothProgIdsAndTheClassKey)
{
    // Both components go through the same cycle, and progId and versionProgId are checked apart
    // because each has its own key.
    const struct
    {
        QString path;
        CLSID clsid;
        const char* progId;
        const char* versionProgId;
    } components[] = {
        {DrvInfoPath(), CLSID_ODBCDriverInfo61, kDrvInfoProgId, kDrvInfoVersionProgId},
        {PrvTypesPath(), CLSID_ProviderTypes61, kPrvTypesProgId, kPrvTypesVersionProgId},
    };
    for (const auto& c : components)
    {
        ASSERT_EQ(LoadLibraryAndRegister(c.path), S_OK) << c.progId;
        // Confirms that the class really was registered, so the empty path after unregistering is
        // a change and not the starting state.
        EXPECT_EQ(InprocServerPath(c.clsid), c.path);
        ASSERT_EQ(LoadLibraryAndUnregister(c.path), S_OK) << c.progId;
        EXPECT_FALSE(IsProgIdRegistered(QLatin1String(c.progId)));
        EXPECT_FALSE(IsProgIdRegistered(QLatin1String(c.versionProgId)));
        EXPECT_TRUE(InprocServerPath(c.clsid).isEmpty()) << c.progId;
    }
    ComPtr<IUnknown> unknown;
    // The library files still exist, so the failure comes from the missing registration and has
    // the code for an unknown class.
    EXPECT_EQ(CoCreateInstance(CLSID_ProviderTypes61, nullptr, CLSCTX_ALL, IID_IUnknown,
                               unknown.ReleaseAndGetVoidAddressOf()),
              REGDB_E_CLASSNOTREG);
}

TEST(ComHelpersRestrictionsTest, RestrictionsAreCopiedInOrderUpToTheFirstBadValue)
{
    // The type is set by hand to one that cannot be copied, which makes the copy fail at that
    // entry.
    _variant_t bad;
    bad.vt = VT_ILLEGAL;
    // The number in copied says how many leading entries must match the input. For "a", bad, "c"
    // it is 1: the first entry is copied and the other two stay empty, though "c" on its own would
    // be valid.
    const struct
    {
        const char* what;
        std::vector<_variant_t> list;
        HRESULT expected;
        std::size_t copied;
    } cases[] = {
        {"empty list", {}, S_OK, 0},
        {"catalog, schema and name",
         {_variant_t(), _variant_t("dbo"), _variant_t("Orders")},
         S_OK,
         3},
        {"a number", {_variant_t(LONG(7))}, S_OK, 1},
        {"bad second value", {_variant_t("a"), bad, _variant_t("c")}, DISP_E_BADVARTYPE, 1},
    };
    for (const auto& c : cases)
    {
        // Four old values are more than the longest list here has, so the helper must both shrink
        // the array and clear what was in it.
        std::vector<_variant_t> out = {_variant_t("stale"), _variant_t("stale"),
                                       _variant_t("stale"), _variant_t("stale")};
        EXPECT_EQ(BuildRestrictionArray(c.list, out), c.expected) << c.what;
        // The loop below indexes both lists with one counter, so a difference in size has to stop
        // the test first.
        ASSERT_EQ(out.size(), c.list.size()) << c.what;
        for (std::size_t i = 0; i < out.size(); ++i)
        {
            // Entries from the failed one onwards must be VT_EMPTY. A "stale" left there would
            // mean that the old content was not cleared.
            if (i < c.copied)
            {
                EXPECT_EQ(out[i].vt, c.list[i].vt) << c.what << " #" << i;
                EXPECT_EQ(out[i].bstrVal, c.list[i].bstrVal) << c.what << " #" << i;
            }
            else
                EXPECT_EQ(out[i].vt, VT_EMPTY) << c.what << " #" << i;
        }
    }
}

} // namespace

namespace
{

// Every key under the classes tree as "key" lines and every value as
// "key|name=text" lines (the default value's name empty).
void DumpKeys(HKEY parent, const QString& path, QStringList& lines)
{
    CRegKey key;
    // A key that cannot be opened adds no lines, and the walk goes on with its siblings.
    if (key.Open(parent, path, KEY_READ) != ERROR_SUCCESS)
        return;
    // The root has an empty path and gets no line of its own, but its values and children are
    // still listed.
    if (!path.isEmpty())
        lines << path;
    QString name;
    // The index counts up until the call reports something other than success, which is how the
    // end of the values shows.
    for (DWORD i = 0; key.EnumValue(i, name) == ERROR_SUCCESS; ++i)
    {
        QString text;
        key.QueryStringValue(name, text);
        lines << path + u'|' + name + u'=' + text;
    }
    // The names are collected first, so the enumeration of this key is finished before the walk
    // goes down into its children.
    QStringList children;
    for (DWORD i = 0; key.EnumKey(i, name) == ERROR_SUCCESS; ++i)
        children << name;
    // The path always starts at the same parent: from the root the child CLSID is just "CLSID",
    // and a child of that becomes "CLSID\" and its name.
    for (const QString& child : children)
        DumpKeys(parent, path.isEmpty() ? child : path + u'\\' + child, lines);
}

QStringList ClassesTree()
{
    QStringList lines;
    DumpKeys(HKEY_CLASSES_ROOT, QString(), lines);
    // Sorted, so that the order in which the registry lists its keys does not matter to a
    // comparison.
    lines.sort();
    return lines;
}

} // namespace

TEST_F(ComHelpersTest, RegisteringTheDriverInformationComponentWritesExactlyItsKeys)
{
    ASSERT_EQ(LoadLibraryAndRegister(DrvInfoPath()), S_OK);
    const QString clsid = QStringLiteral("CLSID\\") + GuidToString(CLSID_ODBCDriverInfo61);
    const QString appId = GuidToString(APPID_DRVINFO61);
    // A key with a default value takes two lines, one for the key and one with "|=" and the text.
    // The parents AppID and CLSID are listed as well, because the dump includes keys that hold no
    // values.
    QStringList expected = {
        QStringLiteral("AppID"),
        QStringLiteral("AppID\\") + appId,
        QStringLiteral("AppID\\") + appId + QStringLiteral("|=DRVINFO61"),
        QStringLiteral("AppID\\DRVINFO61.so"),
        QStringLiteral("AppID\\DRVINFO61.so|AppID=") + appId,
        QStringLiteral("CLSID"),
        clsid,
        clsid + QStringLiteral("|=ODBCDriverInfo61 Class"),
        clsid + QStringLiteral("|AppID=") + appId,
        clsid + QStringLiteral("\\InprocServer32"),
        clsid + QStringLiteral("\\InprocServer32|=") + DrvInfoPath(),
        clsid + QStringLiteral("\\InprocServer32|ThreadingModel=Apartment"),
        clsid + QStringLiteral("\\ProgID"),
        clsid + QStringLiteral("\\ProgID|=DRVINFO61.ODBCDriverInfo61.1"),
        clsid + QStringLiteral("\\Programmable"),
        clsid + QStringLiteral("\\TypeLib"),
        clsid + QStringLiteral("\\TypeLib|=") + GuidToString(LIBID_DRVINFO61Lib),
        clsid + QStringLiteral("\\VersionIndependentProgID"),
        clsid + QStringLiteral("\\VersionIndependentProgID|=DRVINFO61.ODBCDriverInfo61"),
        QStringLiteral("DRVINFO61.ODBCDriverInfo61"),
        QStringLiteral("DRVINFO61.ODBCDriverInfo61|=ODBCDriverInfo61 Class"),
        QStringLiteral("DRVINFO61.ODBCDriverInfo61\\CLSID"),
        QStringLiteral("DRVINFO61.ODBCDriverInfo61\\CLSID|=") +
            GuidToString(CLSID_ODBCDriverInfo61),
        QStringLiteral("DRVINFO61.ODBCDriverInfo61\\CurVer"),
        QStringLiteral("DRVINFO61.ODBCDriverInfo61\\CurVer|=DRVINFO61.ODBCDriverInfo61.1"),
        QStringLiteral("DRVINFO61.ODBCDriverInfo61.1"),
        QStringLiteral("DRVINFO61.ODBCDriverInfo61.1|=ODBCDriverInfo61 Class"),
        QStringLiteral("DRVINFO61.ODBCDriverInfo61.1\\CLSID"),
        QStringLiteral("DRVINFO61.ODBCDriverInfo61.1\\CLSID|=") +
            GuidToString(CLSID_ODBCDriverInfo61),
    };
    // An empty key may carry an empty default value.
    QStringList actual = ClassesTree();
    // Drops the line if it is there and does nothing otherwise, so either form of the empty marker
    // key passes.
    actual.removeAll(clsid + QStringLiteral("\\Programmable|="));
    expected.sort();
    // Whole lists are compared, so a key too many fails the test just as a missing one does.
    EXPECT_EQ(actual, expected);

    ASSERT_EQ(LoadLibraryAndUnregister(DrvInfoPath()), S_OK);
    // Only the two shared parents remain, without values or children. A forgotten subkey or value
    // would show up as a further line.
    EXPECT_EQ(ClassesTree(), QStringList({QStringLiteral("AppID"), QStringLiteral("CLSID")}));
}
