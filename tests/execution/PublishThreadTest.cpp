// The publishing thread of execute-and-save against a fake host: which
// saved file it shows (and which address the desktop is asked to open),
// the success line or the error batch it reports, what it forgets, and its
// done message. The workbook case converts a real file with LibreOffice.
#include "execution/PublishThread.h"
#include "execution/ExecutionMessages.h"
#include "execution/WorkerParams.h"
#include "platform/com/LastError.h"
#include "platform/shell/CalcConversion.h"
#include "platform/shell/DesktopOpen.h"
#include "results/ExcelPublish.h"
#include "tests/execution/FakeWorkerHost.h"
#include "tests/support/TestEnvironment.h"

#include "common/ErrorText.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <optional>
#include <thread>
#include <vector>

namespace
{
class PublishThreadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        doneHandle = CWndHandle::Create(&doneTarget,
                                        [this](const MSG& msg) -> LRESULT
                                        {
                                            done = msg;
                                            return 0;
                                        });
        params.m_pFrame = &host;
        previousOpener = shell::SetDesktopOpener(
            [this](const QUrl& url)
            {
                opened.push_back(url);
                return bOpenerAccepts;
            });
        previousLocator = shell::SetCalcLocator(nullptr);
        folder = testsupport::MakeTempFolder("publish") + "/saved results";
        QDir().mkpath(folder);
    }

    void TearDown() override
    {
        doneHandle.Destroy();
        shell::SetDesktopOpener(std::move(previousOpener));
        shell::SetCalcLocator(std::move(previousLocator));
    }

    QString Write(const QString& name, const QByteArray& bytes)
    {
        QFile file(folder + '/' + name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }

    // Runs the thread to its done message and answers that message.
    MSG Run()
    {
        done.reset();
        std::unique_ptr<std::jthread> thread = StartPublishingThread(&params, doneHandle);
        QElapsedTimer timer;
        timer.start();
        while (!done && timer.elapsed() < 60000)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        thread->join();
        EXPECT_TRUE(done.has_value());
        return done.value_or(MSG{});
    }

    testsupport::FakeWorkerHost host;
    SaveWorkerParams params;
    QObject doneTarget;
    CWndHandle doneHandle;
    std::optional<MSG> done;
    std::vector<QUrl> opened;
    bool bOpenerAccepts = true;
    shell::DesktopOpener previousOpener;
    shell::CalcLocator previousLocator;
    QString folder;
};
} // namespace

TEST_F(PublishThreadTest, SavedXmlOrHtmlOpensInTheDesktopsProgramAndIsForgotten)
{
    const QString xml = Write("first set.xml", "<xml/>");
    const QString html = Write("first set.htm", "<HTML></HTML>");
    struct Case
    {
        const char* name;
        int bXml, bHtml, bExcel;
        QString published;
    };
    const Case cases[] = {
        {"XML as a table", 1, 0, 0, xml},
        {"HTML page", 0, 1, 0, html},
        {"XML wins over the workbook", 1, 0, 1, xml},
        {"XML wins over the HTML page", 1, 1, 0, xml},
    };
    for (const Case& c : cases)
    {
        opened.clear();
        host.textResults = QStringLiteral("Result set saved.");
        params.m_bXmlAsHtmlTable = c.bXml;
        params.m_bOpenHtml = c.bHtml;
        params.m_bPublishToExcel = c.bExcel;
        params.m_strXmlFile = xml;
        params.m_strHtmlFile = html;
        params.m_strExcelFile = folder + "/first set.csv";
        const MSG msg = Run();
        EXPECT_EQ(msg.message, UWM_SAVE_BATCH_DONE) << c.name;
        EXPECT_EQ(msg.wParam, 0U) << c.name;
        EXPECT_EQ(static_cast<long>(msg.lParam), -1L) << c.name;
        ASSERT_EQ(opened.size(), 1U) << c.name;
        EXPECT_EQ(QString::fromUtf8(opened[0].toEncoded()),
                  "file://" + QString(c.published).replace(' ', "%20"))
            << c.name;
        EXPECT_EQ(host.textResults,
                  "Result set saved.\n\nPublished '" + c.published + "' successfully.")
            << c.name;
        EXPECT_TRUE(host.batchErrors.empty()) << c.name;
        EXPECT_EQ(params.m_strXmlFile.isEmpty(), c.published == xml) << c.name;
        EXPECT_EQ(params.m_strHtmlFile.isEmpty(), c.published == html) << c.name;
        EXPECT_FALSE(params.m_strExcelFile.isEmpty()) << c.name;
        EXPECT_FALSE(QFileInfo::exists(folder + "/first set.csv.xls")) << c.name;
    }
}

TEST_F(PublishThreadTest, DelimitedFileIsPublishedAsAWorkbook)
{
    const QString csv = Write("out.csv", "\"code\",\"n\"\r\n\"007\",\"1\"\r\n");
    params.m_bPublishToExcel = 1;
    params.m_strExcelFile = csv;
    params.m_nFieldCount = 2;
    const MSG msg = Run();
    EXPECT_EQ(msg.wParam, 0U);
    EXPECT_EQ(host.textResults, "Published '" + csv + ".xls' successfully.");
    EXPECT_TRUE(host.batchErrors.empty()) << host.batchErrors.front().toStdString();
    EXPECT_TRUE(QFileInfo(csv + ".xls").isFile());
    ASSERT_EQ(opened.size(), 1U);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(csv + ".xls"));
    EXPECT_TRUE(params.m_strExcelFile.isEmpty());
    EXPECT_EQ(params.m_nFieldCount, -1);
    EXPECT_EQ(host.cancelWaits, 1);

    // More lines than a sheet holds, and texts longer than a cell holds,
    // are noted after the success.
    struct Case
    {
        int nLines;
        int nLongTexts;
    };
    for (const Case c : {Case{70000, 0}, Case{2, 3}, Case{70000, 1}})
    {
        host.textResults.clear();
        params.m_strExcelFile = csv;
        params.m_nFieldCount = 2;
        params.m_nLinesWritten = c.nLines;
        params.m_nLongTexts = c.nLongTexts;
        EXPECT_EQ(Run().wParam, 0U);
        const QString note = WorkbookLimitNote(csv, c.nLines, 2, c.nLongTexts);
        EXPECT_FALSE(note.isEmpty());
        EXPECT_EQ(host.textResults, "Published '" + csv + ".xls' successfully.\n" + note);
    }
}

TEST_F(PublishThreadTest, FailuresBecomeErrorBatchesUnlessTheWindowIsStopped)
{
    const QString csv = Write("out.csv", "\"a\"\r\n\"1\"\r\n");
    const QString html = Write("page.htm", "<HTML></HTML>");
    struct Case
    {
        const char* name;
        bool bExcel;
        int stop;
        QString error; // empty: none reported
    };
    const Case cases[] = {
        {"LibreOffice missing", true, 0, shell::CalcNotFoundText()},
        {"the desktop cannot open the page", false, 0, GetErrorText(ERROR_NO_ASSOCIATION)},
        {"stopped", true, 1, QString()},
    };
    shell::SetCalcLocator([] { return QString(); });
    bOpenerAccepts = false;
    for (const Case& c : cases)
    {
        host.batchErrors.clear();
        host.textResults.clear();
        host.stop = c.stop;
        params.m_bPublishToExcel = c.bExcel ? 1 : 0;
        params.m_bOpenHtml = c.bExcel ? 0 : 1;
        params.m_strExcelFile = csv;
        params.m_strHtmlFile = html;
        const MSG msg = Run();
        EXPECT_EQ(msg.message, UWM_SAVE_BATCH_DONE) << c.name;
        EXPECT_EQ(msg.wParam, c.error.isEmpty() ? 0U : 1U) << c.name;
        if (c.error.isEmpty())
            EXPECT_TRUE(host.batchErrors.empty()) << c.name;
        else
            EXPECT_EQ(host.batchErrors, std::vector<QString>{c.error}) << c.name;
        EXPECT_TRUE(host.textResults.isEmpty()) << c.name;
        EXPECT_FALSE(QFileInfo::exists(csv + ".xls")) << c.name;
    }
    EXPECT_FALSE(GetErrorText(ERROR_NO_ASSOCIATION).isEmpty());
}

TEST_F(PublishThreadTest, NothingToPublishChoosesNothing)
{
    struct Case
    {
        const char* name;
        int bXml, bHtml, bExcel;
        const char* xml;
        const char* html;
        const char* excel;
        SavedResultKind kind;
    };
    const Case cases[] = {
        {"no choice", 0, 0, 0, "a.xml", "a.htm", "a.csv", SavedResultKind::None},
        {"XML chosen, none written", 1, 0, 0, "", "a.htm", "a.csv", SavedResultKind::None},
        {"XML chosen but a workbook written", 1, 0, 1, "", "", "a.csv", SavedResultKind::Workbook},
        {"HTML", 0, 1, 0, "", "a.htm", "", SavedResultKind::HtmlPage},
        {"workbook", 0, 0, 1, "", "", "a.csv", SavedResultKind::Workbook},
        {"XML first", 1, 1, 1, "a.xml", "a.htm", "a.csv", SavedResultKind::XmlTable},
    };
    for (const Case& c : cases)
    {
        SaveWorkerParams p;
        p.m_bXmlAsHtmlTable = c.bXml;
        p.m_bOpenHtml = c.bHtml;
        p.m_bPublishToExcel = c.bExcel;
        p.m_strXmlFile = QString::fromUtf8(c.xml);
        p.m_strHtmlFile = QString::fromUtf8(c.html);
        p.m_strExcelFile = QString::fromUtf8(c.excel);
        EXPECT_EQ(ChooseSavedResultToPublish(p), c.kind) << c.name;
    }
}
