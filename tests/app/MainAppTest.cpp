/*
 * Exercises the application object from outside: how it dresses and answers message boxes, what it
 * returns when a window procedure throws, when it refuses work for lack of resources, and what it
 * does at start, idle and exit. Where a box is expected, a scripted modal answer stands in for the
 * user and records the request, so a test can check type, caption and text afterwards. The
 * settings store and the memory status paths are shared by the whole process, so tests that depend
 * on them first put them into a known state. Program folders and memory counters are temporary
 * files built for each case.
 */
#include "app/MainApp.h"
#include "app/MainFrame.h"
#include "common/MemoryStatus.h"
#include "platform/registry/Profile.h"
#include "platform/registry/RegistryStore.h"
#include "platform/registry/detail/FileIO.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>

#include <cerrno>

namespace
{
const QString kTitle = QString::fromLatin1(kProductTitle);

// The assertion returns from this helper only, so a failed open marks the test as failed while the
// caller carries on. The data reaches the disk when the local QFile is destroyed and closes the
// file.
void WriteFile(const QString& path, const QByteArray& contents)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(contents);
}

// A program folder holding every companion file but the ones named.
QString MakeProgramFolder(const CMainApp& app, const QStringList& missing)
{
    const QString folder = testsupport::MakeTempFolder("program");
    // The list comes from the application itself, so a newly added companion file is covered
    // without a change here. A name in `missing` must match exactly, including case, or the folder
    // ends up complete.
    for (const QString& name : app.CompanionFileNames())
    {
        if (!missing.contains(name))
            WriteFile(folder + '/' + name, "x");
    }
    return folder;
}
} // namespace

TEST(MainAppMessageBox, AddsTheIconTheButtonsCallForAndTheProductCaption)
{
    // An icon is added only when the caller gave none: OK and OK/Cancel get the exclamation mark,
    // the Yes/No kinds the question mark, and the retry kinds stay bare. The last row shows that a
    // default-button flag neither hides the button kind nor gets lost.
    struct Case
    {
        UINT type;
        UINT shown;
    } cases[] = {
        {MB_OK, MB_OK | MB_ICONEXCLAMATION},
        {MB_OKCANCEL, MB_OKCANCEL | MB_ICONEXCLAMATION},
        {MB_YESNO, MB_YESNO | MB_ICONQUESTION},
        {MB_YESNOCANCEL, MB_YESNOCANCEL | MB_ICONQUESTION},
        {MB_ABORTRETRYIGNORE, MB_ABORTRETRYIGNORE},
        {MB_RETRYCANCEL, MB_RETRYCANCEL},
        {MB_OK | MB_ICONERROR, MB_OK | MB_ICONERROR},
        {MB_YESNO | MB_ICONINFORMATION, MB_YESNO | MB_ICONINFORMATION},
        {MB_OKCANCEL | MB_DEFBUTTON2, MB_OKCANCEL | MB_DEFBUTTON2 | MB_ICONEXCLAMATION},
    };
    CMainApp app;
    for (const Case& c : cases)
    {
        // A new script each round keeps the request count at one. IDNO is returned even for boxes
        // without a No button, which shows that the answer is passed through unchanged.
        testsupport::ScopedModalScript script({IDNO});
        EXPECT_EQ(AfxMessageBox("question", c.type), IDNO);
        ASSERT_EQ(script.Requests().size(), 1u);
        EXPECT_EQ(script.Requests()[0].type, c.shown) << "type " << c.type;
        EXPECT_EQ(script.Requests()[0].caption, kTitle);
        EXPECT_EQ(script.Requests()[0].text, "question");
    }
}

TEST(MainAppFailureContainment, AnswersByMessageAndShowsNothing)
{
    CMainApp app;
    QWidget window;
    const auto error = std::make_exception_ptr(std::runtime_error("boom"));
    struct Case
    {
        // In Win32 an answer of -1 to WM_CREATE makes window creation fail, so a window whose
        // set-up threw does not come into being. TRUE for WM_COMMAND marks the command as handled.
        UINT message;
        LRESULT answer;
    } cases[] = {{WM_CREATE, -1}, {WM_PAINT, 0}, {WM_COMMAND, TRUE}, {WM_CLOSE, 0}, {WM_TIMER, 0}};
    for (const Case& c : cases)
    {
        MSG msg;
        msg.hwnd = &window;
        msg.message = c.message;
        EXPECT_EQ(app.ProcessWndProcException(error, &msg), c.answer) << "message " << c.message;
    }
    // WM_COMMAND is used because it answers TRUE when there is an exception; the 0 here therefore
    // comes from the null exception and not from the message.
    MSG msg;
    msg.message = WM_COMMAND;
    EXPECT_EQ(app.ProcessWndProcException(nullptr, &msg), 0);
    EXPECT_EQ(app.ProcessWndProcException(error, nullptr), 0);
}

// A message box nobody sees in a run without a display: an error box fails
// the job (status 1, also over the 3 of a rolled-back run), while a warning,
// an information or a question does not; each gets the answer that does
// nothing.
TEST(MainAppUnattended, AnErrorBoxFailsTheRunAndAWarningDoesNot)
{
    // Status 2 survives an error box, whereas 0 and 3 both become 1. A box with Yes, No and Cancel
    // is answered No, not Cancel.
    struct Case
    {
        UINT type;
        int statusBefore;
        int answer;
        int statusAfter;
    } cases[] = {
        {MB_OK | MB_ICONERROR, 0, IDOK, 1},
        {MB_OK | MB_ICONERROR, 3, IDOK, 1},
        {MB_OK | MB_ICONERROR, 2, IDOK, 2},
        {MB_OK | MB_ICONEXCLAMATION, 0, IDOK, 0},
        {MB_OK | MB_ICONEXCLAMATION, 3, IDOK, 3},
        {MB_OK | MB_ICONINFORMATION, 0, IDOK, 0},
        {MB_YESNOCANCEL | MB_ICONQUESTION, 0, IDNO, 0},
        {MB_OKCANCEL | MB_ICONEXCLAMATION, 0, IDCANCEL, 0},
    };
    for (const Case& c : cases)
    {
        CMainApp app;
        app.m_bUnattended = true;
        app.m_nExitStatus = c.statusBefore;
        EXPECT_EQ(app.AnswerUnattended("a box nobody sees", c.type), c.answer)
            << "type " << c.type;
        EXPECT_EQ(app.m_nExitStatus, c.statusAfter)
            << "type " << c.type << ", status before " << c.statusBefore;
    }
}

// Each test gets its own application object, whose quotas it can change freely, and its own pair
// of memory status files.
class ResourceGuardTest : public ::testing::Test
{
protected:
    // The paths outlive the fixture because they are process-wide, so they are reset even after a
    // failed assertion; otherwise later tests would read this test's counters.
    void TearDown() override { SetMemoryStatusFiles(QString(), QString()); }

    // Strict accounting, so the commit charge over its limit is the measure.
    void UseMemory(long long committedKb, long long limitKb)
    {
        const QString folder = testsupport::MakeTempFolder("meminfo");
        // The limit fills %1 and the committed amount %2, the reverse of the parameter order. Half
        // of the physical memory is reported as available, so only the commit ratio varies between
        // tests.
        WriteFile(
            folder + "/meminfo",
            QString("MemTotal: 8000000 kB\nMemFree: 100 kB\nMemAvailable: 4000000 kB\n"
                    "SwapTotal: 0 kB\nSwapFree: 0 kB\nCommitLimit: %1 kB\nCommitted_AS: %2 kB\n")
                .arg(limitKb)
                .arg(committedKb)
                .toLatin1());
        WriteFile(folder + "/overcommit", "2\n");
        SetMemoryStatusFiles(folder + "/meminfo", folder + "/overcommit");
    }

    CMainApp app;
};

TEST_F(ResourceGuardTest, PageFileOverTheLimitIsRefusedEvenWithFewWindows)
{
    // 990 of 1000 is exactly 99 percent and is already refused, so the limit itself counts as
    // reached.
    UseMemory(990, 1000);
    QString message;
    EXPECT_FALSE(CheckResourceUsage(message, &app));
    EXPECT_EQ(message, "Page file usage exceeds 99%.\r\nIt is recommended that you save your work, "
                       "free some memory, and/or restart the application.");
}

TEST_F(ResourceGuardTest, GdiUseIsTestedBeforeUserUse)
{
    UseMemory(500, 1000);
    // With a quota of one, a single object in use is already 100 percent. Both quotas are exceeded
    // at once, so the text shows which test runs first; memory at 50 percent stays out of the way.
    app.m_nGdiHandleQuota = 1;
    app.m_nUserHandleQuota = 1;
    QString message;
    EXPECT_FALSE(CheckResourceUsage(message, &app));
    EXPECT_TRUE(message.startsWith("GDI object count usage exceeds 99%.\r\n"))
        << message.toStdString();

    // Raising only the GDI quota lets the check get past GDI and reach the USER count.
    app.m_nGdiHandleQuota = 10000;
    message.clear();
    EXPECT_FALSE(CheckResourceUsage(message, &app));
    EXPECT_TRUE(message.startsWith("USER object count usage exceeds 99%.\r\n"))
        << message.toStdString();
}

TEST_F(ResourceGuardTest, BelowTheLimitsTheOperationGoesOnAndTheMessageIsUntouched)
{
    // 98 percent is just under the limit. The preset text shows that success leaves the caller's
    // string alone.
    UseMemory(980, 1000);
    QString message = "kept";
    EXPECT_TRUE(CheckResourceUsage(message, &app));
    EXPECT_EQ(message, "kept");
}

TEST_F(ResourceGuardTest, UnreadableMemoryCountersRefuseWithTheSystemText)
{
    // Counters that cannot be read count as a refusal, not as enough memory. Only a non-empty text
    // is checked, since the wording is the system's.
    SetMemoryStatusFiles(testsupport::TestHome() + "/no-such-meminfo", QString());
    QString message;
    EXPECT_FALSE(CheckResourceUsage(message, &app));
    EXPECT_FALSE(message.isEmpty());
}

TEST(MainAppStartup, AMissingCompanionFileEndsStartUpWithItsMessage)
{
    CMainApp app;
    for (const QString& name : app.CompanionFileNames())
    {
        // Exactly one file is absent each round, so every companion file is shown to be required
        // by itself.
        app.m_strProgramFolder = MakeProgramFolder(app, {name});
        testsupport::ScopedModalScript script({IDOK});
        EXPECT_FALSE(app.InitInstance()) << name.toStdString();
        ASSERT_EQ(script.Requests().size(), 1u);
        EXPECT_EQ(script.Requests()[0].text,
                  "The application components may have been corrupted. Please re-run the "
                  "installer package and then try again.");
        EXPECT_EQ(script.Requests()[0].type & MB_ICONMASK, MB_ICONERROR);
        // No main window means that start-up stopped before the frame was made.
        EXPECT_EQ(app.m_pMainWnd, nullptr);
    }
}

TEST(MainAppStartup, DriverInformationComponentIsNeededOnlyWithTheOdbcProvider)
{
    CMainApp app;
    app.m_strProgramFolder = MakeProgramFolder(app, {"DRVINFO61.so"});
    EXPECT_FALSE(app.CheckInstalledComponents());
    // The folder stays the same, so the flag alone turns the refusal into acceptance.
    app.m_bOdbcProviderAvailable = false;
    EXPECT_TRUE(app.CheckInstalledComponents());
}

TEST(MainAppStartup, RecentListSizeIsClampedToOneThroughSixteen)
{
    SetRegistryKey("Velkora");
    SetProfileName(kTitle);
    CMainApp app;
    // A stored value outside 1 to 16 gives 16 whichever side it lies on: 0 and -1 become 16, not
    // 1.
    struct Case
    {
        int stored;
        int size;
    } cases[] = {{0, 16}, {-1, 16}, {17, 16}, {16, 16}, {1, 1}, {7, 7}};
    for (const Case& c : cases)
    {
        WriteProfileInt("Recently Used Lists", "Max Items", c.stored);
        app.SetUpRecentLists();
        ASSERT_NE(app.m_recentFiles.GetList(), nullptr);
        EXPECT_EQ(app.m_recentFiles.GetList()->GetSize(), c.size) << "stored " << c.stored;
        ASSERT_NE(app.m_recentDsnLessLogins.GetList(), nullptr);
        EXPECT_EQ(app.m_recentDsnLessLogins.GetList()->GetSize(), c.size);
    }
    // The last stored value, 7, is still there after the lists were set up; the default of 0 would
    // reveal a lost entry.
    EXPECT_EQ(GetProfileInt("Recently Used Lists", "Max Items", 0), 7);
}

TEST(MainAppStartup, VersionFiveImportIsOfferedOnlyWhenOnlyTheOldSettingsExist)
{
    // Other tests of this process may have made the profile key already.
    RegDeleteTree(HKEY_CURRENT_USER, kProfileKeyPath);
    // The key itself must go too, because its mere existence decides the offer: the empty keys
    // created below are enough to change the answer. Results are ignored since the key may not
    // exist.
    RegDeleteKey(HKEY_CURRENT_USER, kProfileKeyPath);
    CRegKey key;
    EXPECT_FALSE(ShouldOfferV5Import()); // neither key
    ASSERT_EQ(key.Create(HKEY_CURRENT_USER, kV5ProfileKeyPath), ERROR_SUCCESS);
    key.Close();
    EXPECT_TRUE(ShouldOfferV5Import());
    ASSERT_EQ(key.Create(HKEY_CURRENT_USER, kProfileKeyPath), ERROR_SUCCESS);
    key.Close();
    EXPECT_FALSE(ShouldOfferV5Import());
}

TEST(MainAppStartup, ThisPlatformIsSupportedAndCountsAsVistaOrLater)
{
    CMainApp app;
    EXPECT_TRUE(app.CheckWindowsVersion());
    EXPECT_TRUE(app.m_bVistaOrLater);
}

TEST(MainAppIdle, SettingsThatCannotBeSavedAreToldOnce)
{
    CMainApp app;
    CRegistryStore::Default().TakeSaveProblem(); // one an earlier test may have left
    {
        // Every file step fails with EACCES while this object lives. The block ends the fault
        // before the idle calls, so the report comes from the remembered problem and not from a
        // new failure.
        const reg::detail::ScopedFileFault readOnlyFolder([](reg::detail::FileStep)
                                                          { return EACCES; });
        EXPECT_FALSE(WriteProfileInt("Tests\\Idle", "A", 1));
        EXPECT_FALSE(WriteProfileInt("Tests\\Idle", "B", 2));
    }
    testsupport::ScopedModalScript script({IDOK});
    // Two failed writes lead to one box: the first idle call reports the problem and the second
    // finds nothing left to tell.
    app.OnIdle(0);
    app.OnIdle(0);
    ASSERT_EQ(script.Requests().size(), 1U);
    const QString text = script.Requests()[0].text;
    EXPECT_TRUE(text.startsWith(QStringLiteral("The settings could not be saved to '") +
                                CRegistryStore::Default().UserFile() + QStringLiteral("' (")))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("); changed settings are not kept.")))
        << text.toStdString();

    // Saving works again: nothing more is said.
    EXPECT_TRUE(WriteProfileInt("Tests\\Idle", "A", 1));
    app.OnIdle(0);
    EXPECT_EQ(script.Requests().size(), 1U);
}

TEST(MainAppExit, SettingsWaitingForTheEndOfTheTurnAreSavedAtExitAndWhenTheAppEnds)
{
    SetRegistryKey(QString::fromLatin1(kCompanyKey));
    SetProfileName(kTitle);
    const QString file = CRegistryStore::Default().UserFile();
    // Changes still held in memory by the default store are invisible to this second store, so -1
    // means that the entry has not reached the file.
    const auto savedValue = [&](const char* entry)
    {
        CRegistryStore reader(file); // another instance, reading the file
        CRegKey key;
        DWORD value = 0;
        if (key.Open(reader.CurrentUser(), GetProfileKeyPath() + "\\Tests\\Exit", KEY_READ) !=
                ERROR_SUCCESS ||
            key.QueryDWORDValue(entry, value) != ERROR_SUCCESS)
            return -1;
        return int(value);
    };
    {
        // Values left by an earlier run would defeat the -1 checks below.
        CRegKey tests(GetSectionKey("Tests"));
        RegDeleteTree(tests, "Exit");
    }
    {
        CMainApp app;
        CRegistryStore::Default().SetSaveAtEndOfTurn(true); // as the start does
        ASSERT_TRUE(WriteProfileInt("Tests\\Exit", "A", 1));
        EXPECT_EQ(savedValue("A"), -1);
        // The loop has ended; the exit path saves before anything else starts.
        app.ExitInstance();
        EXPECT_EQ(savedValue("A"), 1);
        // Saving stays deferred after ExitInstance, so B is still only in memory; the destructor
        // at the end of this block is what writes it.
        ASSERT_TRUE(WriteProfileInt("Tests\\Exit", "B", 2));
        EXPECT_EQ(savedValue("B"), -1);
    }
    EXPECT_EQ(savedValue("B"), 2);
    // Without the application each change is saved before its call returns.
    ASSERT_TRUE(WriteProfileInt("Tests\\Exit", "C", 3));
    EXPECT_EQ(savedValue("C"), 3);
}
