// Settings and the state file that the exit cannot save (a full disk; here a
// file size limit, which fails write() with EFBIG as a full disk fails it)
// are said at the exit, not lost without a word: in a message box when the
// user ends the program, on standard error when a signal ends it (nobody
// may be there to answer a box then). The old files stay as they were.
#include "app/MainApp.h"
#include "app/StateFile.h"
#include "app/TerminationSignals.h"
#include "common/ProductInfo.h"
#include "platform/registry/Profile.h"
#include "platform/registry/RegistryStore.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/UnattendedRun.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace
{

// What the process writes to standard error while it lives.
class StandardErrorCapture
{
public:
    explicit StandardErrorCapture(const QString& path) : m_path(path)
    {
        std::fflush(stderr);
        m_saved = ::dup(2);
        const int fd = ::open(QFile::encodeName(path).constData(),
                              O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ::dup2(fd, 2);
        ::close(fd);
    }
    ~StandardErrorCapture() { Restore(); }
    StandardErrorCapture(const StandardErrorCapture&) = delete;
    StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;

    QString Text()
    {
        Restore();
        return QString::fromLocal8Bit(testsupport::ReadWholeFile(m_path));
    }

private:
    void Restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(m_saved, 2);
        ::close(m_saved);
        m_saved = -1;
    }

    QString m_path;
    int m_saved = -1;
};

TEST(MainAppExit, SettingsAndTheStateFileTheExitCannotSaveAreSaid)
{
    SetRegistryKey(QString::fromLatin1(kCompanyKey));
    SetProfileName(QString::fromLatin1(kProductTitle));
    const QString folder = testsupport::MakeTempFolder(QStringLiteral("exitsave"));
    const QString settingsFile = CRegistryStore::Default().UserFile();
    CRegistryStore::Default().TakeSaveProblem(); // one an earlier test may have left

    struct Case
    {
        const char* name;
        bool bSignal; // a termination signal came before the exit
    };
    const Case cases[] = {{"the user's Exit", false}, {"a signal", true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A save that reaches the file: any failure told before is over.
        ASSERT_TRUE(WriteProfileInt("Tests\\ExitSave", "Before", int(&c - cases)));
        const QByteArray settingsBefore = testsupport::ReadWholeFile(settingsFile);
        const qint64 limit = settingsBefore.size() + 1024;

        CMainApp app;
        app.m_strStateFilePath = folder + QStringLiteral("/state.txt");
        testsupport::WriteWholeFile(app.m_strStateFilePath, "Old|1\n");
        app.m_bStateFileRead = 1;
        while (statefile::FormatStateFile(app.m_state).size() < limit + 1024)
            app.m_folderLocations << QStringLiteral("Key%1%2/a/folder/of/the/user/%1")
                                         .arg(app.m_folderLocations.size())
                                         .arg(QLatin1String(statefile::kFolderLocationMarker));
        // A change the session made, kept for the end of the turn as the
        // running program keeps it, that no longer fits.
        CRegistryStore::Default().SetSaveAtEndOfTurn(true);
        ASSERT_TRUE(
            WriteProfileString("Tests\\ExitSave", "Grown", QString(8000, QLatin1Char('g'))));

        // A real SIGTERM through the program's own handling, taken up by
        // the application before the exit.
        struct sigaction previous[3] = {};
        const int signalNumbers[3] = {SIGTERM, SIGINT, SIGHUP};
        std::unique_ptr<QSocketNotifier> notifier;
        if (c.bSignal)
        {
            for (int i = 0; i < 3; ++i)
                ::sigaction(signalNumbers[i], nullptr, &previous[i]);
            ASSERT_TRUE(termination::CatchSignals());
            notifier = termination::DeliverSignalsTo(app);
            ASSERT_TRUE(notifier);
            ASSERT_EQ(::raise(SIGTERM), 0);
            QElapsedTimer waited;
            waited.start();
            while (!app.m_bStopStartUp && waited.elapsed() < 30000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            ASSERT_TRUE(app.m_bStopStartUp) << "the signal did not reach the application";
        }
        QString standardError;
        std::vector<ui::ModalRequest> asked;
        {
            testsupport::ScopedModalScript script(c.bSignal ? std::vector<int>{}
                                                            : std::vector<int>{IDOK, IDOK});
            StandardErrorCapture capture(folder + QStringLiteral("/stderr.txt"));
            {
                testsupport::ScopedFileSizeLimit sizeLimit(static_cast<rlim_t>(limit));
                ASSERT_TRUE(sizeLimit.Active());
                app.ExitInstance();
            }
            standardError = capture.Text();
            asked = script.Requests();
        }
        notifier.reset();
        if (c.bSignal)
            for (int i = 0; i < 3; ++i)
                ::sigaction(signalNumbers[i], &previous[i], nullptr);
        CRegistryStore::Default().SetSaveAtEndOfTurn(false);

        QStringList said;
        for (const ui::ModalRequest& request : asked)
            said << request.text;
        const QString stateText = "'" + app.m_strStateFilePath + "'\nThe disk is full.";
        const QString settingsText = "The settings could not be saved to '" + settingsFile + "'";
        if (c.bSignal)
        {
            EXPECT_TRUE(said.isEmpty()) << said.join('|').toStdString();
            EXPECT_TRUE(standardError.contains(stateText)) << standardError.toStdString();
            EXPECT_TRUE(standardError.contains(settingsText)) << standardError.toStdString();
        }
        else
        {
            ASSERT_EQ(said.size(), 2) << said.join('|').toStdString();
            EXPECT_EQ(said[0], stateText);
            EXPECT_TRUE(said[1].startsWith(settingsText)) << said[1].toStdString();
            EXPECT_EQ(asked[0].type & MB_ICONMASK, MB_ICONEXCLAMATION);
        }
        EXPECT_EQ(testsupport::ReadWholeFile(app.m_strStateFilePath), QByteArray("Old|1\n"));
        EXPECT_EQ(testsupport::ReadWholeFile(settingsFile), settingsBefore);
        EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList({"state.txt", "stderr.txt"}));
    }
    CRegKey tests(GetSectionKey("Tests"));
    RegDeleteTree(tests, "ExitSave");
}

} // namespace
