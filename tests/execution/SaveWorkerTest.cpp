// The execute-and-save worker on a test thread against a fake host and the
// SQLite data source of the ODBC fixture: the file of each result set, its
// name, the report lines, the file to publish, and what failures and a stop
// leave behind.
#include "common/ErrorText.h"
#include "execution/ExecutionMessages.h"
#include "execution/SaveBatchWorker.h"
#include "execution/WorkerParams.h"
#include "platform/ado/Ado.h"
#include "results/AtomicFileWriter.h"
#include "tests/execution/FakeWorkerHost.h"
#include "tests/support/ExecuteTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <thread>

namespace
{
QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

class SaveWorkerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(odbc.IsReady()) << odbc.ErrorText().toStdString();
        ASSERT_TRUE(folder.isValid());
        connection = std::make_shared<ADODB::Connection>();
        try
        {
            connection->Open(QStringLiteral("DSN=OvSaveWorker"));
        }
        catch (const _com_error& e)
        {
            FAIL() << e.Description().toStdString();
        }
        doneHandle = CWndHandle::Create(&doneTarget,
                                        [this](const MSG& msg) -> LRESULT
                                        {
                                            done = msg;
                                            return 0;
                                        });
        params.m_pFrame = &host;
        params.m_pConnectionStream = connection;
        params.m_strPath = Path("r.csv");
        params.m_strQualifier = QStringLiteral("\"");
        params.m_strDelimiter = QStringLiteral(",");
    }

    void TearDown() override
    {
        doneHandle.Destroy();
        connection->Close();
    }

    QString Path(const char* name) const { return folder.filePath(QString::fromUtf8(name)); }
    QStringList Files() const { return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden); }

    // Runs the worker on sql to its done message; answers the error flag.
    int Run(const QString& sql)
    {
        params.m_strBatch = sql;
        done.reset();
        std::jthread worker([this] { ExecuteBatchAndSaveThreadProc(&params, doneHandle); });
        QElapsedTimer timer;
        timer.start();
        while (!done && timer.elapsed() < 30000)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        worker.join();
        if (!done)
            return -1;
        EXPECT_EQ(done->message, UWM_SAVE_BATCH_DONE);
        EXPECT_EQ(static_cast<long>(done->lParam), -1L);
        return static_cast<int>(done->wParam);
    }

    ADODB::ThreadScope adoThread;
    testsupport::ExecuteOdbcFixture odbc{
        QStringLiteral("OvSaveWorker"),
        {QStringLiteral("DROP TABLE IF EXISTS t"),
         QStringLiteral("CREATE TABLE t (a TEXT, b INTEGER)"),
         QStringLiteral("INSERT INTO t VALUES ('x', 1), ('y', 2)")}};
    QTemporaryDir folder;
    ADODB::ConnectionPtr connection;
    testsupport::FakeWorkerHost host;
    SaveWorkerParams params;
    QObject doneTarget;
    CWndHandle doneHandle;
    std::optional<MSG> done;
};

TEST_F(SaveWorkerTest, FirstResultSetIsSavedUnderTheRunsNameAndReported)
{
    host.textResults = QStringLiteral("earlier");
    ASSERT_EQ(Run(QStringLiteral("SELECT a, b FROM t ORDER BY b")), 0);
    EXPECT_EQ(ReadBytes(Path("r.csv")),
              QByteArray("\"a\",\"b\"\r\n\"x\",\"1\"\r\n\"y\",\"2\"\r\n"));
    EXPECT_EQ(host.textResults, QStringLiteral("earlier\n\nSaved '") + Path("r.csv") +
                                    QStringLiteral("' successfully."));
    EXPECT_EQ(host.savedResultSets, 1);
    EXPECT_EQ(params.m_nFieldCount, 2);
    EXPECT_EQ(params.m_nLinesWritten, 3);
    EXPECT_TRUE(params.m_strExcelFile.isEmpty());
    EXPECT_TRUE(host.batchErrors.empty());
    EXPECT_EQ(Files(), QStringList{QStringLiteral("r.csv")});
}

TEST_F(SaveWorkerTest, LaterFilesOfTheRunAreNumberedAndTheLastDelimitedOneIsPublished)
{
    params.m_bPublishToExcel = 1;
    host.savedResultSets = 2;
    ASSERT_EQ(Run(QStringLiteral("SELECT b FROM t ORDER BY b")), 0);
    const QStringList files = Files();
    ASSERT_EQ(files.size(), 1) << files.join(u' ').toStdString();
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^r_2_[0-9A-F]{32}\\.csv$")).match(files[0]).hasMatch())
        << files[0].toStdString();
    const QString written = folder.filePath(files[0]);
    EXPECT_EQ(ReadBytes(written), QByteArray("\"b\"\r\n\"1\"\r\n\"2\"\r\n"));
    EXPECT_EQ(host.savedResultSets, 3);
    EXPECT_EQ(params.m_strExcelFile, written);
    // The run's name stays the name later files are made from.
    EXPECT_EQ(params.m_strPath, Path("r.csv"));
}

// The publishing thread notes the texts a workbook cell cannot hold (more
// than 32,767 characters): the worker keeps their count for it, that of
// the file written last.
TEST_F(SaveWorkerTest, APublishingRunKeepsTheCountOfTextsLongerThanAWorkbookCellHolds)
{
    params.m_bPublishToExcel = 1;
    params.m_nLongTexts = -1;
    ASSERT_EQ(Run(QStringLiteral("SELECT printf('%.40000c', 'x') AS a, printf('%.32767c', 'y') "
                                 "AS b, a FROM t")),
              0);
    EXPECT_EQ(params.m_nLongTexts, 2);
    EXPECT_EQ(params.m_nLinesWritten, 3);
    EXPECT_EQ(params.m_strExcelFile, Path("r.csv"));
    // "a","b","a" and two lines of the two texts whole and "x" or "y".
    EXPECT_EQ(ReadBytes(Path("r.csv")).size(), 13 + 2 * (40002 + 1 + 32769 + 1 + 3 + 2));
}

TEST_F(SaveWorkerTest, TimeStampRequestRenamesTheFirstFileAndTheRun)
{
    params.m_bTimestampedFileNames = 1;
    params.m_batchStartTime = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5));
    params.m_nBatchStartMilliseconds = 6;
    ASSERT_EQ(Run(QStringLiteral("SELECT a FROM t WHERE b = 1")), 0);
    const QString stamped = Path("r_2026-01-02-03-04-05-006.csv");
    EXPECT_EQ(ReadBytes(stamped), QByteArray("\"a\"\r\n\"x\"\r\n"));
    EXPECT_EQ(params.m_strPath, stamped);
}

TEST_F(SaveWorkerTest, StatementWithoutRowsSavesNothing)
{
    host.textResults = QStringLiteral("earlier");
    ASSERT_EQ(Run(QStringLiteral("UPDATE t SET b = b")), 0);
    EXPECT_EQ(host.textResults, QStringLiteral("earlier\n\n[2 row(s) affected]"));
    EXPECT_EQ(host.savedResultSets, 0);
    EXPECT_TRUE(Files().isEmpty());
}

TEST_F(SaveWorkerTest, EachFormatIsWrittenByItsWriterAndNotedForPublishing)
{
    params.m_strProgramFolder = QString::fromLocal8Bit(qgetenv("OV_PROGRAM_DIR"));
    ASSERT_TRUE(QFile::exists(params.m_strProgramFolder + QStringLiteral("/OVADO61.xsl")))
        << "OV_PROGRAM_DIR is not set";
    params.m_strPublishTitle = QStringLiteral("Query <1>");
    struct Case
    {
        int format;
        const char* file;
        const char* start; // what the file begins with
    };
    const Case cases[] = {
        {ExportFormatHtml, "r.htm", "<"},
        {ExportFormatXml, "r.xml", "<?xml-stylesheet type=\"text/xsl\" href=\"r.xsl\"?>\r\n"},
        {ExportFormatAdtg, "r.adtg", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        params.m_nFormat = c.format;
        params.m_bOpenHtml = 1;
        params.m_bXmlAsHtmlTable = 1;
        params.m_strPath = Path(c.file);
        host.savedResultSets = 0;
        ASSERT_EQ(Run(QStringLiteral("SELECT a, b FROM t ORDER BY b")), 0)
            << (host.batchErrors.empty() ? std::string() : host.batchErrors[0].toStdString());
        const QByteArray bytes = ReadBytes(Path(c.file));
        EXPECT_GT(bytes.size(), 20);
        EXPECT_TRUE(bytes.startsWith(c.start)) << bytes.left(80).toStdString();
        EXPECT_TRUE(host.textResults.Text().endsWith(QStringLiteral("Saved '") + Path(c.file) +
                                                     QStringLiteral("' successfully.")));
    }
    EXPECT_EQ(params.m_strHtmlFile, Path("r.htm"));
    EXPECT_EQ(params.m_strXmlFile, Path("r.xml"));
    EXPECT_EQ(params.m_strStylesheetFile, Path("r.xsl"));
    EXPECT_TRUE(ReadBytes(Path("r.xsl")).contains("Query &lt;1&gt;"));
    EXPECT_TRUE(params.m_strExcelFile.isEmpty());
}

TEST_F(SaveWorkerTest, StoppedRunReportsNothingAndWritesNothing)
{
    host.stop = 1;
    ASSERT_EQ(Run(QStringLiteral("SELECT a FROM t")), 0);
    EXPECT_TRUE(host.textResults.isEmpty());
    EXPECT_TRUE(host.batchErrors.empty());
    EXPECT_TRUE(Files().isEmpty());
}

TEST_F(SaveWorkerTest, FailuresBecomeTheBatchErrorAndLeaveTheOldFile)
{
    QFile old(Path("r.csv"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old\r\n");
    old.close();

    ASSERT_EQ(Run(QStringLiteral("SELECT * FROM no_such_table")), 1);
    ASSERT_EQ(host.batchErrors.size(), 1U);
    EXPECT_TRUE(host.batchErrors[0].contains(QStringLiteral("no_such_table")));

    // What a folder that refuses the new file gives.
    {
        ScopedFileFault fault({-1, true});
        ASSERT_EQ(Run(QStringLiteral("SELECT a FROM t")), 1);
    }
    ASSERT_EQ(host.batchErrors.size(), 2U);
    EXPECT_EQ(host.batchErrors[1], QStringLiteral("'") + Path("r.csv") + QStringLiteral("'.\n") +
                                       GetFileExceptionText(FileExceptionCause::accessDenied));
    EXPECT_EQ(host.savedResultSets, 0);
    EXPECT_TRUE(host.textResults.isEmpty());
    EXPECT_EQ(ReadBytes(Path("r.csv")), QByteArray("old\r\n"));
    EXPECT_EQ(Files(), QStringList{QStringLiteral("r.csv")});
}
} // namespace
