// Printing a grid to a printer of the print system, on a print server of
// the test's own whose queue keeps every job it takes: Esc during a print
// of many pages leaves no job at all on the server (not even the pages
// painted before Esc), and a print that runs to its end leaves one job
// holding every page. Either way the print's spool file, painted in the
// temporary folder, is gone from it afterwards.
//
// The print system's client library picks its server once per process, so
// these tests run in a process of their own (ctest's results-cups).
#include "common/CommandIds.h"
#include "platform/ui/Print.h"
#include "tests/results/ResultWindowFixture.h"
#include "tests/support/CupsServer.h"
#include "tests/support/KeyPress.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/SpawnedProcess.h"

#include <QDir>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

namespace
{
using resultstest::ResultSet;
using testsupport::SettleEvents;

// The pages of a PDF file by poppler's pdfinfo; -1 when it cannot tell.
int PdfPageCount(const QString& path)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
    {
        ADD_FAILURE() << "pdfinfo is missing: install poppler-utils (scripts/setup.sh does)";
        return -1;
    }
    testsupport::SpawnedProcess process;
    if (!process.Start(QStringLiteral("pdfinfo"), {path}) || !process.WaitForFinished(60000))
        return -1;
    const QRegularExpressionMatch pages =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)"))
            .match(QString::fromUtf8(process.ReadAllStandardOutput()));
    return pages.hasMatch() ? pages.captured(1).toInt() : -1;
}

class CupsPrintTest : public resultstest::ResultWindowTest
{
protected:
    static void SetUpTestSuite()
    {
        s_server = std::make_unique<testsupport::CupsServer>();
        s_env = std::make_unique<testsupport::ScopedEnv>("CUPS_SERVER", s_server->Socket());
        if (!s_server->Start(QStringLiteral("ovtestq"), s_strStartError))
            s_server.reset();
    }

    static void TearDownTestSuite()
    {
        s_server.reset();
        s_env.reset();
    }

    void SetUp() override
    {
        ASSERT_TRUE(s_server) << "the print server did not start: "
                              << s_strStartError.toStdString();
        ASSERT_NO_FATAL_FAILURE(ResultWindowTest::SetUp());
        ui::SetPrintToFile(QString());
        ui::SetPrintersHidden(false);
        ASSERT_EQ(QPrinterInfo::defaultPrinterName(), s_server->Queue())
            << "the print system's library had chosen its server before this test set it: run "
               "CupsPrintTest in a process of its own (ctest -R results-cups)";
    }

    void TearDown() override
    {
        ui::SetPrintSliceForTesting(-1);
        ResultWindowTest::TearDown();
    }

    // Triggers File > Print with the grid as the window's active view.
    bool ChoosePrint()
    {
        window->SetActivePane(View());
        QMenu* file = frame->GetFrameMenu(QStringLiteral("&File"));
        QAction* item = file ? testsupport::FindCommandItem(file, ID_FILE_PRINT) : nullptr;
        if (!item)
            return false;
        frame->Commands().UpdateMenu(file);
        if (!item->isEnabled())
            return false;
        item->trigger();
        SettleEvents();
        return true;
    }

    // A grid of nRows rows, its first row current, the grid focused.
    void ShowTallGrid(int nRows)
    {
        ResultSet set;
        set.captions << "First"
                     << "Second";
        for (int r = 1; r <= nRows; ++r)
            set.rows.push_back({QStringLiteral("a%1").arg(r), QStringLiteral("b%1").arg(r)});
        ASSERT_NO_FATAL_FAILURE(ShowGrid(set, QString(), QString()));
        View()->m_bSizeColsToFit = 0;
        window->SetActivePane(View());
        Control()->View()->setFocus();
        Control()->SetRow(1);
        SettleEvents();
    }

    // The files in folder, hidden ones too.
    static QStringList FilesIn(const QString& folder)
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                      QDir::NoDotAndDotDot);
    }

    QStringList Jobs() const
    {
        QString error;
        const QStringList jobs = s_server->Jobs(error);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        return jobs;
    }

    static std::unique_ptr<testsupport::CupsServer> s_server;
    static std::unique_ptr<testsupport::ScopedEnv> s_env;
    static QString s_strStartError;
};

std::unique_ptr<testsupport::CupsServer> CupsPrintTest::s_server;
std::unique_ptr<testsupport::ScopedEnv> CupsPrintTest::s_env;
QString CupsPrintTest::s_strStartError;

TEST_F(CupsPrintTest, EscDuringAPrintQueuesNothingAndAWholePrintQueuesEveryPage)
{
    constexpr int kRows = 3000;
    ASSERT_NO_FATAL_FAILURE(ShowTallGrid(kRows));
    // A temporary folder of the prints' own, to see what they leave there.
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const testsupport::ScopedEnv tmpdir("TMPDIR", temp.path());
    ASSERT_EQ(QDir::tempPath(), QDir(temp.path()).canonicalPath());
    QStringList spoolAtEsc;
    // One page a turn of the event loop: Esc comes after the first pages
    // are painted and long before the last.
    ui::SetPrintSliceForTesting(0);
    int nTurns = 0;
    QString statusAtEsc;
    std::function<void()> pressEscLater;
    pressEscLater = [&]
    {
        // A few pages in, as a user who changed their mind.
        if (++nTurns < 5)
        {
            QTimer::singleShot(0, qApp, pressEscLater);
            return;
        }
        statusAtEsc = frame->m_wndStatusBar.GetPaneText(0);
        spoolAtEsc = FilesIn(temp.path());
        testsupport::PressKey(Control()->View(), Qt::Key_Escape, Qt::NoModifier);
    };
    QTimer::singleShot(0, qApp, pressEscLater);
    {
        testsupport::ScopedModalScript dialog({IDOK});
        ASSERT_TRUE(ChoosePrint());
        // The print dialog only: a stop is no failure to report.
        EXPECT_EQ(dialog.Requests().size(), 1u);
    }
    const QRegularExpressionMatch progress =
        QRegularExpression(
            QStringLiteral("^Printing page (\\d+) of (\\d+)\\.\\.\\. \\(Esc stops\\)$"))
            .match(statusAtEsc);
    ASSERT_TRUE(progress.hasMatch()) << statusAtEsc.toStdString();
    // Pages were painted before Esc, and more were to come.
    EXPECT_GT(progress.captured(1).toInt(), 1);
    const int nPagesOfThePrint = progress.captured(2).toInt();
    EXPECT_GT(nPagesOfThePrint, 10);
    EXPECT_EQ(Jobs(), QStringList());
    EXPECT_EQ(s_server->Documents(), QStringList());
    // The pages went to a spool file in the temporary folder, which the
    // stop removed.
    EXPECT_EQ(spoolAtEsc.size(), 1) << spoolAtEsc.join(u' ').toStdString();
    EXPECT_EQ(FilesIn(temp.path()), QStringList());

    // The same print, not stopped, goes out whole as one job.
    ui::SetPrintSliceForTesting(-1);
    bool bSpooled = false;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout,
                     [&] { bSpooled = bSpooled || !FilesIn(temp.path()).isEmpty(); });
    watch.start();
    {
        testsupport::ScopedModalScript dialog({IDOK});
        ASSERT_TRUE(ChoosePrint());
        EXPECT_EQ(dialog.Requests().size(), 1u);
    }
    EXPECT_EQ(Jobs().size(), 1) << Jobs().join(u'\n').toStdString();
    const QStringList documents = s_server->Documents();
    ASSERT_EQ(documents.size(), 1);
    EXPECT_EQ(PdfPageCount(documents.front()), nPagesOfThePrint);
    EXPECT_EQ(frame->m_wndStatusBar.GetPaneText(0), QString());
    // The spool file went once the job was queued.
    watch.stop();
    EXPECT_TRUE(bSpooled);
    EXPECT_EQ(FilesIn(temp.path()), QStringList());
}

} // namespace
