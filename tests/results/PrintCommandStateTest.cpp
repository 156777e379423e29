// Print as the File menu offers it: the results pane's Print and Print
// Preview follow what the pane shows and what writes to it (a grid prints
// once its own batch is done, the text only while nothing runs), and a
// printer that will not start the job says so in every pane instead of
// ending in silence.
#include "common/CommandIds.h"
#include "explorer/SchemaView.h"
#include "platform/ui/Print.h"
#include "tests/results/ResultWindowFixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace
{
using resultstest::ResultSet;
using testsupport::SettleEvents;

class PrintCommandStateTest : public resultstest::ResultWindowTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ResultWindowTest::SetUp());
        ASSERT_TRUE(m_folder.isValid());
        ui::SetPrintToFile(m_folder.filePath("out.pdf"));
        ui::SetPrintersHidden(false);
    }

    void TearDown() override
    {
        CChildFrameState& state = WindowStateOf(*window);
        state.m_bRunning = 0;
        state.m_bFindInFilesMode = 0;
        state.m_batchParams.m_pGrid = nullptr;
        ui::SetPrintToFile(QString());
        ResultWindowTest::TearDown();
    }

    QMenu* FileMenu() const { return frame->GetFrameMenu(QStringLiteral("&File")); }

    // The File menu's item of nID as it stands when the menu opens with
    // pane as the window's active view; null when it is missing.
    QAction* FileItem(CView* pane, UINT nID)
    {
        window->SetActivePane(pane);
        QMenu* file = FileMenu();
        if (!file)
            return nullptr;
        frame->Commands().UpdateMenu(file);
        return testsupport::FindCommandItem(file, nID);
    }

    void ShowMessagesText(const QString& text)
    {
        {
            CWindowLock lock(*window);
            WindowStateOf(*window).m_strMessages = text;
        }
        window->ShowMessagesPane();
        SettleEvents();
        ASSERT_FALSE(View()->IsGridShown());
    }

    CSchemaView* Explorer() const { return WindowStateOf(*window).m_pSchemaView; }
    CQryView* Editor() const { return WindowStateOf(*window).m_pQryView; }

    QTemporaryDir m_folder;
};

TEST_F(PrintCommandStateTest, ResultsPrintFollowsWhatThePaneShowsAndWhatWritesToIt)
{
    ResultSet set;
    set.captions << "n";
    set.rows.push_back({"1"});
    ASSERT_NO_FATAL_FAILURE(ShowGrid(set, QString(), QString()));
    CMSHFlexGrid* grid = WindowStateOf(*window).m_gridList.front();

    enum class Shows
    {
        Grid,
        Text
    };
    enum class Runs
    {
        Nothing,
        BatchFillingTheGrid,
        LaterBatch,
        FindInFiles
    };
    const struct
    {
        const char* name;
        Shows shows;
        Runs runs;
        bool bEnabled;
    } cases[] = {
        {"finished grid, nothing runs", Shows::Grid, Runs::Nothing, true},
        {"grid its batch still fills", Shows::Grid, Runs::BatchFillingTheGrid, false},
        {"finished grid while a later batch runs", Shows::Grid, Runs::LaterBatch, true},
        {"text, nothing runs", Shows::Text, Runs::Nothing, true},
        {"text while a batch runs", Shows::Text, Runs::LaterBatch, false},
        {"text while Find in Files runs", Shows::Text, Runs::FindInFiles, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CChildFrameState& state = WindowStateOf(*window);
        state.m_bRunning = 0;
        state.m_bFindInFilesMode = 0;
        state.m_batchParams.m_pGrid = nullptr;
        if (c.shows == Shows::Grid)
        {
            window->GoToGrid(1);
            SettleEvents();
            ASSERT_TRUE(View()->IsGridShown());
        }
        else
            ASSERT_NO_FATAL_FAILURE(ShowMessagesText(QStringLiteral("[1 row(s) affected]")));
        state.m_bRunning = c.runs == Runs::BatchFillingTheGrid || c.runs == Runs::LaterBatch;
        state.m_bFindInFilesMode = c.runs == Runs::FindInFiles;
        state.m_batchParams.m_pGrid = c.runs == Runs::BatchFillingTheGrid ? grid : nullptr;
        for (UINT nID : {ID_FILE_PRINT, ID_FILE_PRINT_PREVIEW})
        {
            QAction* item = FileItem(View(), nID);
            ASSERT_NE(item, nullptr) << nID;
            EXPECT_EQ(item->isEnabled(), c.bEnabled) << nID;
        }
    }
}

TEST_F(PrintCommandStateTest, APrinterThatWillNotStartSaysSoInEveryPane)
{
    // The job's file lies in a folder that does not exist: the printer
    // cannot open its output, as a printer that is off or gone cannot.
    const QString unreachable = m_folder.filePath("missing/out.pdf");
    ui::SetPrintToFile(unreachable);
    Editor()->setPlainText(QStringLiteral("SELECT 1;"));
    ASSERT_NO_FATAL_FAILURE(ShowMessagesText(QStringLiteral("some output text")));
    const struct
    {
        const char* name;
        CView* pane;
    } cases[] = {
        {"editor", Editor()},
        {"results text", View()},
        {"object explorer", Explorer()},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        QAction* item = FileItem(c.pane, ID_FILE_PRINT);
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->isEnabled());
        testsupport::ScopedModalScript script({IDOK, IDOK});
        item->trigger();
        SettleEvents();
        ASSERT_EQ(script.Requests().size(), 2u);
        EXPECT_EQ(script.Requests()[0].kind, "PrintDialog");
        const ui::ModalRequest& message = script.Requests()[1];
        EXPECT_EQ(message.kind, "MessageBox");
        EXPECT_EQ(message.text, QStringLiteral("The printer \"%1\" could not start printing. "
                                               "Nothing was printed.")
                                    .arg(unreachable));
        EXPECT_EQ(message.type & MB_ICONMASK, MB_ICONERROR);
        EXPECT_FALSE(QFile::exists(unreachable));
    }
}
} // namespace
