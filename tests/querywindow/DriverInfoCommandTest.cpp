// Help > ODBC Driver Information from a query window, through its menu
// action: enabled for a connected window on the ODBC provider, it registers
// DRVINFO61 from the program folder when needed and shows the sheet for the
// window's own data source; a component that cannot be created gives the
// COM error box and leaves the window connected.
#include "app/MainApp.h"
#include "common/CommandIds.h"
#include "platform/ado/OdbcPromptDialogs.h"
#include "platform/com/Com.h"
#include "platform/registry/Registry.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/Commands.h"
#include "platform/ui/MessageBox.h"
#include "tests/querywindow/CloseTestSupport.h"
#include "tests/querywindow/TransactionTestSupport.h"
#include "tests/support/PgCluster.h"
#include "tests/support/WindowThreadDriverCalls.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{

class DriverInfoCommandTest : public transtest::QueryWindowFixture
{
protected:
    void SetUp() override
    {
        QueryWindowFixture::SetUp();
        app.m_bOdbcProviderAvailable = true;
        app.m_strProgramFolder = QString::fromLocal8Bit(qgetenv("OV_PROGRAM_DIR"));
        // Nothing registered yet: the command registers the component itself.
        ASSERT_EQ(RegDeleteTree(HKEY_CLASSES_ROOT, QString()), ERROR_SUCCESS);
    }

    QAction* Command()
    {
        frame->Commands().UpdateIdleActions();
        return frame->Commands().GetAction(ID_ODBC_DRIVER_INFO);
    }

    // The program initialises COM at start-up, before any window exists.
    CComInitializer com;
};

TEST_F(DriverInfoCommandTest, ShowsTheSheetForTheWindowsDataSource)
{
    CChildFrame* window = OpenWindowConnectingTo(QStringLiteral("DSN=OvTrans"));
    ASSERT_NE(window, nullptr);
    QAction* command = Command();
    ASSERT_NE(command, nullptr);
    ASSERT_TRUE(command->isEnabled());

    // Copies, not QStrings: texts of the component may live in its library,
    // which is unloaded once the command is done.
    std::vector<std::string> tabs;
    std::vector<std::string> firstPage;
    // What the pages read is read off the window's thread, and so is the
    // component's disconnect.
    const testsupport::WindowThreadDriverCalls calls;
    ASSERT_TRUE(calls.Watched());
    {
        testsupport::ModalAnswererScope answerer(
            [&](const ui::ModalRequest& request)
            {
                EXPECT_EQ(request.kind.toStdString(), "CMyPropertySheet")
                    << request.text.toStdString();
                auto* sheet = qobject_cast<QDialog*>(request.dialog);
                if (!sheet)
                    return IDCANCEL;
                sheet->show();
                auto* pages = sheet->findChild<QTabWidget*>();
                for (int i = 0; pages && i < pages->count(); ++i)
                    tabs.push_back(pages->tabText(i).toStdString());
                if (pages)
                    for (const QLabel* label : pages->widget(0)->findChildren<QLabel*>())
                        firstPage.push_back(label->text().toStdString());
                return IDCANCEL;
            });
        command->trigger();
    }
    EXPECT_EQ(calls.Take(), "");
    EXPECT_EQ(tabs.size(), 8);
    EXPECT_EQ(tabs.empty() ? std::string() : tabs[0], "Driver Information");
    EXPECT_NE(std::find(firstPage.begin(), firstPage.end(), "OvTrans"), firstPage.end());
    EXPECT_EQ(WindowStateOf(*window).m_nConnectionState, 1);
}

TEST_F(DriverInfoCommandTest, IsDisabledWithoutAConnectionAndReportsACreationFailure)
{
    CChildFrame* idle = OpenDisconnectedWindow();
    ASSERT_NE(idle, nullptr);
    EXPECT_FALSE(IsCommandEnabled(idle, ID_ODBC_DRIVER_INFO));

    CChildFrame* window = OpenWindowConnectingTo(QStringLiteral("DSN=OvTrans"));
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(IsCommandEnabled(window, ID_ODBC_DRIVER_INFO));
    // Without the ODBC provider nothing registers the component, so
    // creating it fails with the system's text for an unregistered class.
    app.m_bOdbcProviderAvailable = false;
    QAction* command = Command();
    ASSERT_NE(command, nullptr);
    testsupport::ScopedModalScript box({IDOK});
    command->trigger();
    ASSERT_EQ(box.Requests().size(), 1u);
    EXPECT_EQ(box.Requests()[0].kind, QStringLiteral("MessageBox"));
    EXPECT_TRUE(box.Requests()[0].text.startsWith(QStringLiteral("HRESULT: 0x80040154")))
        << box.Requests()[0].text.toStdString() << box.Requests()[0].text.toStdString();
    EXPECT_NE(box.Requests()[0].type & MB_ICONERROR, 0u);
    EXPECT_EQ(WindowStateOf(*window).m_nConnectionState, 1);
}

TEST_F(DriverInfoCommandTest, CancelEndsAConnectToAServerThatStoppedAnswering)
{
    OV_REQUIRE_PG_CLUSTER();
    CChildFrame* window = OpenWindowConnectingTo(testsupport::PgWindowConnectionString());
    ASSERT_NE(window, nullptr);
    QAction* command = Command();
    ASSERT_NE(command, nullptr);
    ASSERT_TRUE(command->isEnabled());

    // The server stops answering once the window is connected: its
    // postmaster, stopped, takes new clients into its socket's backlog and
    // never replies, so the component's own connect waits with no end.
    QFile pidFile(testsupport::PgCluster::Shared().DataFolder() +
                  QStringLiteral("/postmaster.pid"));
    ASSERT_TRUE(pidFile.open(QIODevice::ReadOnly));
    const pid_t postmaster = QString::fromLatin1(pidFile.readLine()).trimmed().toInt();
    ASSERT_GT(postmaster, 0);
    ASSERT_EQ(::kill(postmaster, SIGSTOP), 0);
    // Resumed when the test ends, and after 30 s at the latest, so that a
    // connect that holds the window's thread fails the test, not hangs it.
    struct Resume
    {
        explicit Resume(pid_t pid)
            : watchdog(
                  [this, pid]
                  {
                      std::unique_lock lock(mutex);
                      ended.wait_for(lock, std::chrono::seconds(30), [this] { return done; });
                      ::kill(pid, SIGCONT);
                  })
        {
        }
        ~Resume()
        {
            {
                std::lock_guard lock(mutex);
                done = true;
            }
            ended.notify_one();
            watchdog.join();
        }
        std::mutex mutex;
        std::condition_variable ended;
        bool done = false;
        std::thread watchdog;
    } resume(postmaster);

    // The user sees the progress window (the event loop runs) and presses
    // its Cancel.
    bool bCanceled = false;
    QTimer user;
    user.setInterval(20);
    QObject::connect(&user, &QTimer::timeout,
                     [&]
                     {
                         for (QWidget* widget : QApplication::topLevelWidgets())
                         {
                             auto* progress =
                                 qobject_cast<ADODB::OdbcConnectProgressDialog*>(widget);
                             if (!progress || !progress->isVisible() || bCanceled)
                                 continue;
                             auto* buttons = progress->findChild<QDialogButtonBox*>();
                             ASSERT_NE(buttons, nullptr);
                             buttons->button(QDialogButtonBox::Cancel)->click();
                             bCanceled = true;
                         }
                     });
    user.start();
    testsupport::ScopedModalScript nothingShown({});
    command->trigger();
    user.stop();
    EXPECT_TRUE(bCanceled) << "no progress window with Cancel was shown";
    // No sheet and no error: a cancelled connect answers as a cancelled
    // prompt does.
    EXPECT_TRUE(nothingShown.Requests().empty())
        << nothingShown.Requests().front().kind.toStdString();
    EXPECT_EQ(WindowStateOf(*window).m_nConnectionState, 1);
}

} // namespace
