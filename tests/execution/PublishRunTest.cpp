// Publishing as the end of an execute-and-save run: the completion routine
// starts the publishing thread when the run succeeded and wrote the chosen
// file, the window counts as publishing (no cancel) while the user
// interface goes on, the thread's done message ends the run with its line
// in the text results, and a thread that cannot start fails the run with
// the reason.
#include "execution/ExecutionMessages.h"
#include "execution/PublishThread.h"
#include "platform/shell/DesktopOpen.h"
#include "results/ResultView.h"
#include "tests/execution/ExecuteWindowFixture.h"
#include "tests/support/ChildFrameStateAccess.h"

#include <QElapsedTimer>
#include <QFile>

#include <atomic>
#include <future>

namespace
{
class PublishRunTest : public testsupport::ExecuteWindowTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ExecuteWindowTest::SetUp());
        window = OpenWindow(QStringLiteral("DSN=OvExecute"));
        ASSERT_NE(window, nullptr);
        html = testsupport::MakeTempFolder("publishrun") + "/result 1.htm";
        QFile file(html);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<HTML></HTML>");
    }

    void TearDown() override
    {
        SetPublishingThreadRefused(false);
        shell::SetDesktopOpener(nullptr);
        ExecuteWindowTest::TearDown();
    }

    // The state of an execute-and-save run to an HTML file with the open
    // choice, whose last batch has just saved its file.
    void MakeSavingRun()
    {
        WindowStateOf(*window).m_bRunning = 1;
        WindowStateOf(*window).m_bBatchCompleted = 0;
        WindowStateOf(*window).m_bSaveMode = 1;
        WindowStateOf(*window).m_bResultsInText = 1;
        WindowStateOf(*window).m_bTextModeForSave = 1;
        WindowStateOf(*window).m_strQueryText = QStringLiteral("select 1");
        WindowStateOf(*window).m_saveParams.m_nFormat = ExportFormatHtml;
        WindowStateOf(*window).m_saveParams.m_bOpenHtml = 1;
        WindowStateOf(*window).m_saveParams.m_strHtmlFile = html;
        CWindowLock lock(*window);
        WindowStateOf(*window).m_strTextResults = QStringLiteral("Result set saved.");
    }

    // Posts the save worker's last message and runs the window's messages
    // until the run has ended.
    void EndLastSaveBatch(WPARAM bError)
    {
        PostMessage(window->GetSafeHandle(), UWM_SAVE_BATCH_DONE, bError, -1);
        WaitForRunEnd();
    }

    // Runs the window's messages until the run has ended.
    void WaitForRunEnd()
    {
        QElapsedTimer timer;
        timer.start();
        while (WindowStateOf(*window).m_bRunning && timer.elapsed() < 30000)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        testsupport::SettleEvents();
    }

    QString PaneText() const { return WindowStateOf(*window).m_pResultView->toPlainText(); }

    CChildFrame* window = nullptr;
    QString html;
};
} // namespace

TEST_F(PublishRunTest, SuccessfulRunPublishesItsFileWhileTheWindowStaysResponsive)
{
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> nOpened{0};
    QUrl openedUrl;
    shell::SetDesktopOpener(
        [&](const QUrl& url)
        {
            openedUrl = url;
            ++nOpened;
            released.wait();
            return true;
        });
    MakeSavingRun();
    PostMessage(window->GetSafeHandle(), UWM_SAVE_BATCH_DONE, 0, -1);
    QElapsedTimer timer;
    timer.start();
    while (nOpened == 0 && timer.elapsed() < 30000)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_EQ(nOpened, 1);
    // The thread waits in the desktop's opener; the window's own thread
    // runs on.
    testsupport::SettleEvents();
    EXPECT_EQ(WindowStateOf(*window).m_bPublishing, 1);
    EXPECT_FALSE(window->CanCancel());
    EXPECT_EQ(WindowStateOf(*window).m_bRunning, 1);
    release.set_value();
    // The publishing thread's own last message ends the run.
    WaitForRunEnd();

    EXPECT_EQ(WindowStateOf(*window).m_bRunning, 0);
    EXPECT_EQ(WindowStateOf(*window).m_bPublishing, 0);
    EXPECT_EQ(openedUrl, QUrl::fromLocalFile(html));
    EXPECT_EQ(WindowStateOf(*window).m_strStatusText, QStringLiteral("Query batch completed"));
    EXPECT_TRUE(PaneText().contains("Result set saved.\n\nPublished '" + html + "' successfully."))
        << PaneText().toStdString();
    EXPECT_TRUE(WindowStateOf(*window).m_saveParams.m_strHtmlFile.isEmpty());
    EXPECT_EQ(nOpened, 1) << "the run's end publishes nothing again";
}

TEST_F(PublishRunTest, FailedOrStoppedRunsPublishNothing)
{
    std::atomic<int> nOpened{0};
    shell::SetDesktopOpener(
        [&](const QUrl&)
        {
            ++nOpened;
            return true;
        });
    struct Case
    {
        const char* name;
        WPARAM bError;
        int bStop;
        int nFormat;
        const char* status;
    };
    const Case cases[] = {
        {"failed batch", 1, 0, ExportFormatHtml, "Query batch completed with errors"},
        {"stopped", 0, 1, ExportFormatHtml, "Query batch canceled"},
        {"the HTML choice of a delimited run", 0, 0, ExportFormatDelimitedText,
         "Query batch completed"},
    };
    for (const Case& c : cases)
    {
        MakeSavingRun();
        WindowStateOf(*window).m_bStop = c.bStop;
        WindowStateOf(*window).m_saveParams.m_nFormat = c.nFormat;
        EndLastSaveBatch(c.bError);
        EXPECT_EQ(WindowStateOf(*window).m_bRunning, 0) << c.name;
        EXPECT_EQ(WindowStateOf(*window).m_strStatusText, QString::fromUtf8(c.status)) << c.name;
        EXPECT_EQ(nOpened, 0) << c.name;
        EXPECT_FALSE(WindowStateOf(*window).m_pPublishThread) << c.name;
    }
}

TEST_F(PublishRunTest, APublishingThreadThatCannotStartFailsTheRunWithTheReason)
{
    std::atomic<int> nOpened{0};
    shell::SetDesktopOpener(
        [&](const QUrl&)
        {
            ++nOpened;
            return true;
        });
    SetPublishingThreadRefused(true);
    MakeSavingRun();
    EndLastSaveBatch(0);
    EXPECT_EQ(WindowStateOf(*window).m_bRunning, 0);
    EXPECT_EQ(WindowStateOf(*window).m_bPublishing, 0);
    EXPECT_EQ(nOpened, 0);
    EXPECT_EQ(WindowStateOf(*window).m_strStatusText,
              QStringLiteral("Query batch completed with errors"));
    EXPECT_TRUE(PaneText().contains("Resource temporarily unavailable"))
        << PaneText().toStdString();
}
