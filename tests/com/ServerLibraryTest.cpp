// Which library files may be loaded, how a missing class gets registered from
// its library, and the command-line registration tool.
#include "tests/com/ComTestSupport.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>

#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace
{

using comtest::ComTest;
using comtest::GreeterPath;
using comtest::IsLoaded;
using comtest::RegisterServerPath;

// A copy of the test component in a fresh folder, with the given modes.
QString CopyGreeter(mode_t folderMode, mode_t fileMode)
{
    // The modes are set with chmod after the copy, so the umask of the process does not alter
    // them. On failure the result is an empty path, which the loop over the cases reports as a
    // case that could not be set up.
    const QString folder = testsupport::MakeTempFolder(QStringLiteral("component"));
    const QString path = folder + QStringLiteral("/ovtestgreeter.so");
    if (!QFile::copy(GreeterPath(), path) ||
        ::chmod(QFile::encodeName(path).constData(), fileMode) != 0 ||
        ::chmod(QFile::encodeName(folder).constData(), folderMode) != 0)
        return {};
    return path;
}

QString ComLibraryPath()
{
    // Gives the tests a genuine shared library that loads but has none of the component exports,
    // found through the address of one of its functions.
    return ModulePathOf(reinterpret_cast<const void*>(&CoFreeUnusedLibraries));
}

using ServerLibraryTest = ComTest;

TEST_F(ServerLibraryTest, OnlyTrustedLibrariesByAbsolutePathAreLoaded)
{
    const QString textFile = testsupport::MakeTempFolder(QStringLiteral("text")) + "/fake.so";
    {
        QFile file(textFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a library\n");
    }
    ::chmod(QFile::encodeName(textFile).constData(), 0644);
    // The reason is matched as a part of the error text, which tells apart cases that share a
    // result code, such as the several that expect E_ACCESSDENIED.
    struct Case
    {
        const char* what;
        QString path;
        HRESULT expected;
        const char* reason; // part of the error text
    };
    // Mode 0757 lets other users write the file itself, and 0777 lets them replace it through its
    // folder. With the sticky bit, 01777, only the owner of the file or folder, or root, may
    // rename or delete an entry, so that folder is accepted.
    std::vector<Case> cases = {
        {"relative path", QStringLiteral("tests/component/ovtestgreeter.so"),
         HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND), "not absolute"},
        {"missing file", testsupport::TestHome() + "/nothing/here.so",
         HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND), "cannot be found"},
        {"folder", testsupport::TestHome(), E_ACCESSDENIED, "not a regular file"},
        {"world-writable file", CopyGreeter(0755, 0757), E_ACCESSDENIED, "every user"},
        {"world-writable folder", CopyGreeter(0777, 0755), E_ACCESSDENIED, "folder"},
        {"not a library", textFile, CO_E_ERRORINDLL, "cannot be loaded"},
        {"no DllGetClassObject", ComLibraryPath(), CO_E_ERRORINDLL, "DllGetClassObject"},
        {"sticky world-writable folder", CopyGreeter(01777, 0755), S_OK, ""},
        {"the component itself", GreeterPath(), S_OK, ""},
    };
    // Only root can give a file to another user.
    const QString otherOwner = CopyGreeter(0755, 0755);
    // The user is checked first, so chown is tried only as root. For other users the case is left
    // out and the test still passes.
    if (::geteuid() == 0 && ::chown(QFile::encodeName(otherOwner).constData(), 65534, 65534) == 0)
        cases.push_back({"another user's file", otherOwner, E_ACCESSDENIED, "another user"});
    for (const auto& c : cases)
    {
        if (c.path.isEmpty())
        {
            ADD_FAILURE() << c.what << ": the case could not be set up";
            continue;
        }
        // Clears the registration of the case before, so the class can only lead to the path of
        // this one.
        ASSERT_EQ(RegDeleteTree(HKEY_CLASSES_ROOT, QString()), ERROR_SUCCESS);
        RegisterServerPath(CLSID_Greeter, c.path);
        IUnknownPtr object;
        EXPECT_EQ(object.CreateInstance(CLSID_Greeter), c.expected) << c.what;
        IErrorInfoPtr info;
        // GetErrorInfo hands over the pending error and clears it, so it is called after a success
        // too and nothing carries over into the next case.
        GetErrorInfo(0, &info);
        if (FAILED(c.expected))
        {
            // The lines below read through this pointer, so a missing error object has to end the
            // test here.
            ASSERT_NE(info, nullptr) << c.what;
            EXPECT_TRUE(info->GetDescription().contains(QLatin1String(c.reason)))
                << c.what << ": " << info->GetDescription().toStdString();
            EXPECT_EQ(info->GetSource(), c.path) << c.what;
        }
        // Loading a library already runs its initialisers, so a denied file must be turned away
        // before it is loaded. The CO_E_ERRORINDLL cases are not checked, since the COM library
        // among them is part of the running test.
        if (c.expected == E_ACCESSDENIED)
        {
            EXPECT_FALSE(IsLoaded(c.path)) << c.what << " was loaded";
        }
        // The object must go first: while it lives its library stays in use, and the call below
        // would not unload it.
        object.Release();
        CoFreeUnusedLibraries();
    }
}

TEST_F(ServerLibraryTest, AMissingClassIsRegisteredFromItsLibraryWhichIsThenUnloaded)
{
    CLSID clsid;
    // Shows that the name is unknown at the start, so the later success must come from the
    // library's own registration.
    ASSERT_EQ(CLSIDFromProgID(QString::fromLatin1(kGreeterVersionIndependentProgId), &clsid),
              CO_E_CLASSSTRING);
    QString errorText;
    ASSERT_EQ(LoadLibraryAndRegister(GreeterPath(), &errorText), S_OK) << errorText.toStdString();
    EXPECT_TRUE(errorText.isEmpty());
    ASSERT_EQ(CLSIDFromProgID(QString::fromLatin1(kGreeterVersionIndependentProgId), &clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_Greeter);
    // The component registers the canonical path of its file, so the expected path is made
    // canonical too, in case GreeterPath() goes through a symbolic link.
    EXPECT_EQ(comtest::ClassesValue(QStringLiteral("CLSID\\") + GuidToString(CLSID_Greeter) +
                                    QStringLiteral("\\InprocServer32")),
              QFileInfo(GreeterPath()).canonicalFilePath());
    // The library was loaded only to run its registration and must not stay in the process
    // afterwards.
    EXPECT_FALSE(IsLoaded(GreeterPath()));

    // Since the library is no longer loaded, unregistering has to load it again to reach its
    // export.
    ASSERT_EQ(LoadLibraryAndUnregister(GreeterPath(), &errorText), S_OK);
    EXPECT_EQ(CLSIDFromProgID(QString::fromLatin1(kGreeterVersionIndependentProgId), &clsid),
              CO_E_CLASSSTRING);
}

TEST_F(ServerLibraryTest, RegistrationFailuresSayWhy)
{
    // The first path is refused before any loading. The second loads but lacks the export, which
    // gives ERROR_PROC_NOT_FOUND in place of ERROR_MOD_NOT_FOUND.
    const struct
    {
        QString path;
        HRESULT expected;
        const char* reason;
    } cases[] = {
        {QStringLiteral("ovtestgreeter.so"), HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND),
         "not absolute"},
        {ComLibraryPath(), HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND), "DllRegisterServer"},
    };
    for (const auto& c : cases)
    {
        QString errorText;
        EXPECT_EQ(LoadLibraryAndRegister(c.path, &errorText), c.expected) << c.path.toStdString();
        EXPECT_TRUE(errorText.contains(QLatin1String(c.reason))) << errorText.toStdString();
    }
}

TEST_F(ServerLibraryTest, TheSearchLooksOnlyInAbsoluteFoldersInOrder)
{
    const QString first = testsupport::MakeTempFolder(QStringLiteral("first"));
    const QString second = testsupport::MakeTempFolder(QStringLiteral("second"));
    // Both folders hold a file of the same name, so only the order of the search decides which is
    // found.
    for (const QString& folder : {first, second})
        QFile::copy(GreeterPath(), folder + QStringLiteral("/lib.so"));
    // This path does lead to the first folder from the current one. If relative entries were
    // searched, the second case would find first/lib.so and not the expected second/lib.so.
    const QString relative = QDir::current().relativeFilePath(first);
    // An empty expected path means that nothing was found.
    const struct
    {
        const char* what;
        QString fileName;
        QStringList folders;
        QString expected;
    } cases[] = {
        {"first folder wins", "lib.so", {first, second}, first + "/lib.so"},
        {"empty and relative entries skipped",
         "lib.so",
         {"", relative, second},
         second + "/lib.so"},
        {"not found", "other.so", {first, second}, ""},
        {"names with a folder are refused",
         "../" + QFileInfo(first).fileName() + "/lib.so",
         {second},
         ""},
        {"no folders", "lib.so", {}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindServerLibrary(c.fileName, c.folders), c.expected) << c.what;
}

TEST_F(ServerLibraryTest, TheToolRegistersAndUnregistersByAbsolutePath)
{
    // The steps run in order on one registry: the first registers, the second undoes it, and the
    // remaining three must leave the class unregistered. The exit code is 0 for success, 1 for a
    // library that failed and 2 for wrong arguments.
    const struct
    {
        QStringList arguments;
        int exitCode;
        bool registeredAfter;
        const char* output; // part of stdout or stderr
    } steps[] = {
        {{GreeterPath()}, 0, true, "DllRegisterServer in"},
        {{"-u", GreeterPath()}, 0, false, "DllUnregisterServer in"},
        {{"ovtestgreeter.so"}, 1, false, "not absolute"},
        {{"-x", GreeterPath()}, 2, false, "usage"},
        {{}, 2, false, "usage"},
    };
    for (const auto& step : steps)
    {
        // The tool is a process of its own, so the lookup below also shows that its changes reach
        // the registry this test reads.
        QProcess tool;
        tool.start(QStringLiteral(OV_REGSVR61_PATH), step.arguments);
        // The limit is in milliseconds. The wait also fails when the tool could not be started at
        // all.
        ASSERT_TRUE(tool.waitForFinished(30000));
        // Both streams are joined, so a step need not say which of them carries its message.
        const QString output =
            QString::fromLocal8Bit(tool.readAllStandardOutput() + tool.readAllStandardError());
        const std::string what = step.arguments.join(u' ').toStdString();
        EXPECT_EQ(tool.exitCode(), step.exitCode) << what << ": " << output.toStdString();
        EXPECT_TRUE(output.contains(QLatin1String(step.output)))
            << what << ": " << output.toStdString();
        CLSID clsid;
        EXPECT_EQ(SUCCEEDED(CLSIDFromProgID(QString::fromLatin1(kGreeterProgId), &clsid)),
                  step.registeredAfter)
            << what;
    }
}

} // namespace
