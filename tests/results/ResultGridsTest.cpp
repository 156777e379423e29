// A query window's result grids as a batch worker drives them: the worker
// thread sends the creation, row and redraw messages and writes cells
// through the grid, while this thread runs the window's messages.
#include "app/MainApp.h"
#include "app/MainFrame.h"
#include "common/MemoryStatus.h"
#include "platform/registry/Profile.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/DocTemplate.h"
#include "querywindow/ChildFrame.h"
#include "results/MSHFlexGrid.h"
#include "results/ResultView.h"
#include "tests/results/ResultWindowFixture.h"
#include "tests/support/ChildFrameStateAccess.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace
{
using resultstest::ResultSet;
using testsupport::SettleEvents;
using ResultGridsTest = resultstest::ResultWindowTest;

// Three rows by two columns, so a grid filled from it is expected to measure 4 by 3, counting its
// fixed header row and row-number column. The accented name shows whether non-ASCII text survives
// the trip into a cell.
const ResultSet kPeople{{"id", "name"}, {{"1", "Ada"}, {"2", "Brian"}, {"3", "Chloé"}}};
// One row by one column, a different shape from kPeople, so a caption's row and column counts tell
// which of the two grids it describes.
const ResultSet kCount{{"count"}, {{"42"}}};

// Whether a widget is in its top-level window's focus chain (the ring every
// widget of that window joins, hidden or not, and Qt walks whole when a
// widget leaves the window or a focused one hides).
bool InFocusChainOf(QWidget* window, const QWidget* widget)
{
    // The walk starts after the window and stops on coming back to it, so the window itself is
    // never reported as a member. The step limit ends the loop with false if the ring never
    // returns to its start.
    QWidget* next = window->nextInFocusChain();
    for (int n = 0; next && next != window && n < 1000000; ++n, next = next->nextInFocusChain())
        if (next == widget)
            return true;
    return false;
}
} // namespace

TEST_F(ResultGridsTest, WorkerFillsTheFirstGridWhichCoversThePane)
{
    Deliver({kPeople});

    // This has to be an ASSERT, because front() on an empty list below would be undefined
    // behaviour.
    ASSERT_EQ(WindowStateOf(*window).m_gridList.size(), 1u);
    EXPECT_EQ(WindowStateOf(*window).m_nResultGrids, 1);
    CMSHFlexGrid* grid = WindowStateOf(*window).m_gridList.front();
    EXPECT_EQ(WindowStateOf(*window).m_pResultView->m_pGrid, grid);
    EXPECT_EQ(WindowStateOf(*window).m_pResultView->m_pCurrentGrid, grid);
    EXPECT_TRUE(IsShown(grid));
    EXPECT_EQ(grid->parentWidget(), WindowStateOf(*window).m_pResultView);

    CMSHFlexGridCtrl* control = grid->GetControl();
    // Both counts include the fixed cells: 1 header row + 3 people = 4 rows, and 1 row-number
    // column + 2 fields = 3 columns. Field names therefore start at column 1 of row 0.
    EXPECT_EQ(grid->GetRows(), 4);
    EXPECT_EQ(grid->GetCols(), 3);
    EXPECT_EQ(control->GetFixedRows(), 1);
    EXPECT_EQ(control->GetFixedCols(), 1);
    EXPECT_EQ(grid->GetTextMatrix(0, 1), QStringLiteral("id"));
    EXPECT_EQ(grid->GetTextMatrix(0, 2), QStringLiteral("name"));
    // Column 0 holds each data row's number as text, starting at 1 below the header.
    for (long row = 1; row <= 3; ++row)
        EXPECT_EQ(grid->GetTextMatrix(row, 0), QString::number(row));
    EXPECT_EQ(grid->GetTextMatrix(3, 2), QStringLiteral("Chloé"));
    // The window's row count leaves out the header, so it is one less than GetRows(): 3 against 4.
    EXPECT_EQ(window->GetGridRowCount(grid), 3);
    EXPECT_EQ(WindowStateOf(*window).m_nCurrentGrid, 0) << "one grid sets no grid number yet";
}

TEST_F(ResultGridsTest, RowRequestsAreClampedAsTheWorkerAsks)
{
    // One request to SetGridRows: the rows asked for, the shrink flag, the rows the grid must then
    // have, and the answer, which is 0 when the request is taken and -1 when it is refused.
    struct Case
    {
        long wanted;
        LPARAM shrink;
        long rows;
        LRESULT result;
    };
    // With the limit at 50, requests of 0 and 1 are raised to 2 and still succeed, and 49 passes
    // unchanged. A request of 50 already counts as too many: it answers -1, as 7001 does, yet both
    // leave the grid at 50 rows.
    WindowStateOf(*window).m_nMaxGridRows = 50;
    const Case cases[] = {
        {0, 0, 2, 0},   {1, 0, 2, 0},   {2, 0, 2, 0},    {7001, 0, 50, -1},
        {17, 0, 17, 0}, {49, 0, 49, 0}, {50, 0, 50, -1}, {5, 1, 5, 0},
    };
    for (const Case& c : cases)
    {
        // Every case starts without grids and with an empty error text, so the message checked at
        // the end can only come from this case.
        window->DestroyResultGrids();
        WindowStateOf(*window).m_batchParams.m_strError.clear();
        // The starting values, 1 and 0, match no row of the table. A failed ASSERT inside the
        // lambda leaves only the lambda, not the test, and these values then make the checks below
        // fail too.
        LRESULT result = 1;
        long rows = 0;
        // The lambda writes this thread's locals by reference, so the checks below rely on
        // RunWorker returning only after the worker has finished.
        RunWorker(
            [&]
            {
                CMSHFlexGrid* grid = Calls().CreateResultGrid(2);
                ASSERT_NE(grid, nullptr);
                result = Answer(Calls().SetGridRows(c.wanted, c.shrink != 0));
                rows = grid->GetRows();
            });
        EXPECT_EQ(rows, c.rows) << "wanted " << c.wanted;
        EXPECT_EQ(result, c.result) << "wanted " << c.wanted;
        if (c.result != 0)
        {
            EXPECT_TRUE(WindowStateOf(*window).m_batchParams.m_strError.startsWith(QStringLiteral(
                "Number of grid rows exceed the maximum (signed) int value (INT_MAX).")))
                << WindowStateOf(*window).m_batchParams.m_strError.toStdString();
        }
    }
}

TEST_F(ResultGridsTest, ColumnCountOfZeroMakesTwoColumns)
{
    // Pairs of columns asked for and columns made. Asking for 1 gives 1, so the two columns for 0
    // are a special case and not a general minimum.
    const std::pair<WPARAM, long> cases[] = {{0, 2}, {1, 1}, {2, 2}, {11, 11}};
    for (const auto& [wanted, cols] : cases)
    {
        window->DestroyResultGrids();
        // Zero is not an expected count in any case, so a creation that fails cannot pass
        // unnoticed.
        long made = 0;
        RunWorker(
            [&]
            {
                CMSHFlexGrid* grid = Calls().CreateResultGrid(static_cast<int>(wanted));
                ASSERT_NE(grid, nullptr);
                made = grid->GetCols();
            });
        EXPECT_EQ(made, cols) << "asked for " << wanted;
    }
}

TEST_F(ResultGridsTest, NewGridsTakeTheUserInterfaceFontInPoints)
{
    // The main frame keeps the size in currency units (points x 10000).
    frame->m_nGridFontSize = 0;
    frame->m_strUIFontFace = QStringLiteral("DejaVu Sans");
    // 95000 / 10000 = 9.5 points. The half point would be lost if the size were rounded to a whole
    // number on the way to the control.
    frame->m_dUIFontSize = 95000;
    // The font settings are changed before the grid is made, since the test is about what a new
    // grid picks up at creation.
    window->DestroyResultGrids();
    CMSHFlexGrid* grid = nullptr;
    RunWorker([&] { grid = Calls().CreateResultGrid(2); });
    ASSERT_NE(grid, nullptr);
    EXPECT_DOUBLE_EQ(grid->GetControl()->GetFontSize(), 9.5);
}

TEST_F(ResultGridsTest, GridCommandsSwitchBetweenGridsAndMessages)
{
    WindowStateOf(*window).m_lock.Lock();
    // The text must not be empty: an empty pane is how the steps below recognise that a grid is
    // showing, and the messages step compares the pane with this string.
    WindowStateOf(*window).m_strMessages = QStringLiteral("[2 row(s) affected]");
    WindowStateOf(*window).m_lock.Unlock();
    Deliver({kPeople, kCount});

    ASSERT_EQ(WindowStateOf(*window).m_gridList.size(), 2u);
    // List positions count from 0 while grid numbers count from 1, so the grid at index 0 is
    // number 1 in m_nCurrentGrid and in the captions.
    CMSHFlexGrid* first = WindowStateOf(*window).m_gridList[0];
    CMSHFlexGrid* second = WindowStateOf(*window).m_gridList[1];
    EXPECT_EQ(WindowStateOf(*window).m_nResultGrids, 2);
    EXPECT_EQ(WindowStateOf(*window).m_nCurrentGrid, 1)
        << "the second grid makes the first grid number 1";
    EXPECT_TRUE(IsShown(first));
    EXPECT_FALSE(second->isVisible());
    // A grid made hidden is made out of the window's walks altogether.
    EXPECT_TRUE(InFocusChainOf(window->window(), first->GetControl()->View()));
    EXPECT_FALSE(InFocusChainOf(window->window(), second->GetControl()->View()));

    // One command with the state it must leave behind. A null shown grid means the pane displays
    // the messages and both grids are hidden.
    struct Step
    {
        const char* name;
        std::function<void()> command;
        CMSHFlexGrid* shown;
        int number;
        const char* caption;
    };
    // The steps build on each other and must stay in this order. The grid number runs 1, then 2,
    // 2, 1, 2, 1, stays 1 while the messages show so that toggling back finds the same grid, and
    // ends with requests for 0 and 9 clamped to 1 and 2.
    const Step steps[] = {
        {"next", [&] { window->OnNextResultGrid(); }, second, 2,
         "Results grid #2 of 2; 1 row(s); 1 col(s)"},
        {"next at the last", [&] { window->OnNextResultGrid(); }, second, 2,
         "Results grid #2 of 2; 1 row(s); 1 col(s)"},
        {"previous", [&] { window->OnPreviousResultGrid(); }, first, 1,
         "Results grid #1 of 2; 3 row(s); 2 col(s)"},
        {"last", [&] { window->OnLastResultGrid(); }, second, 2,
         "Results grid #2 of 2; 1 row(s); 1 col(s)"},
        {"first", [&] { window->OnFirstResultGrid(); }, first, 1,
         "Results grid #1 of 2; 3 row(s); 2 col(s)"},
        {"messages", [&] { window->OnToggleMessagesOrGrid(); }, nullptr, 1, "Messages"},
        {"back to the grid", [&] { window->OnToggleMessagesOrGrid(); }, first, 1,
         "Results grid #1 of 2; 3 row(s); 2 col(s)"},
        {"go to 0", [&] { window->GoToGrid(0); }, first, 1,
         "Results grid #1 of 2; 3 row(s); 2 col(s)"},
        {"go to 9", [&] { window->GoToGrid(9); }, second, 2,
         "Results grid #2 of 2; 1 row(s); 1 col(s)"},
    };
    for (const Step& step : steps)
    {
        step.command();
        SettleEvents();
        EXPECT_EQ(WindowStateOf(*window).m_strOutputCaption, QString::fromUtf8(step.caption))
            << step.name;
        EXPECT_EQ(WindowStateOf(*window).m_nCurrentGrid, step.number) << step.name;
        for (CMSHFlexGrid* grid : {first, second})
        {
            // In the messages step step.shown is null, so this comparison demands that neither
            // grid is shown.
            EXPECT_EQ(IsShown(grid), grid == step.shown) << step.name;
            // A grid not shown is out of the window's walks altogether.
            EXPECT_EQ(InFocusChainOf(window->window(), grid->GetControl()->View()),
                      grid == step.shown)
                << step.name;
        }
        if (step.shown)
        {
            // The pane's own text must be empty while a grid covers it; the messages are put back
            // into it only when they are the view.
            EXPECT_EQ(WindowStateOf(*window).m_pResultView->m_pGrid, step.shown) << step.name;
            EXPECT_TRUE(WindowStateOf(*window).m_pResultView->toPlainText().isEmpty()) << step.name;
        }
        else
            EXPECT_EQ(WindowStateOf(*window).m_pResultView->toPlainText(),
                      WindowStateOf(*window).m_strMessages)
                << step.name;
    }
}

TEST_F(ResultGridsTest, NavigationIsEnabledOnlyWhereItLeadsSomewhere)
{
    // A grid count and a current grid number, with the expected state of the backward commands
    // (previous, first) and the forward ones (next, last).
    struct Case
    {
        int grids;
        int current;
        bool previous;
        bool next;
    };
    // A direction is enabled when a grid lies that way: grid 2 of 3 allows both, grid 1 of 2 only
    // forward. Number 0 means no grid is current, so both directions stay disabled even with three
    // grids.
    const Case cases[] = {
        {1, 1, false, false}, {2, 1, false, true},  {2, 2, true, false},
        {3, 2, true, true},   {3, 0, false, false},
    };
    for (const Case& c : cases)
    {
        window->DestroyResultGrids();
        Deliver(std::vector<ResultSet>(c.grids, kCount));
        // The number is set directly, so the handlers are asked about exactly this state without
        // any navigation command having run.
        WindowStateOf(*window).m_nCurrentGrid = c.current;
        // Records what the update handler passes to Enable in place of changing a real menu item.
        struct Probe : CCmdUI
        {
            BOOL enabled = FALSE;
            void Enable(BOOL bOn) override { enabled = bOn; }
        };
        const std::pair<UINT, bool> commands[] = {{ID_PREVIOUS_RESULT_GRID, c.previous},
                                                  {ID_FIRST_RESULT_GRID, c.previous},
                                                  {ID_NEXT_RESULT_GRID, c.next},
                                                  {ID_LAST_RESULT_GRID, c.next}};
        for (const auto& [id, enabled] : commands)
        {
            Probe probe;
            probe.m_nID = id;
            // The probe starts out disabled, so the routing itself is asserted; otherwise a
            // command nobody handled would look like one correctly disabled.
            ASSERT_TRUE(window->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &probe, nullptr));
            EXPECT_EQ(probe.enabled != FALSE, enabled)
                << "command " << id << " with " << c.grids << " grids at " << c.current;
        }
        // The flag makes a difference where next was enabled before, at grid 1 of 2 and grid 2 of
        // 3. It is cleared again below so that the next case starts without it.
        WindowStateOf(*window).m_batchParams.m_bGridFatalError = 1;
        Probe fatal;
        fatal.m_nID = ID_NEXT_RESULT_GRID;
        window->OnCmdMsg(ID_NEXT_RESULT_GRID, CN_UPDATE_COMMAND_UI, &fatal, nullptr);
        EXPECT_FALSE(fatal.enabled) << "a fatal grid error disables navigation";
        WindowStateOf(*window).m_batchParams.m_bGridFatalError = 0;
    }
}

TEST_F(ResultGridsTest, CreationRefusedAtTheGridLimitAnswersMinusOneWithItsReason)
{
    WindowStateOf(*window).m_strFatalErrorAdvice = QStringLiteral("Close some windows.");
    WindowStateOf(*window).m_lock.Lock();
    // This is 2147483646, one less than INT_MAX, and creation is already refused here. Presetting
    // the counter reaches the limit without making any grids.
    WindowStateOf(*window).m_nResultGrids = 0x7FFFFFFE;
    WindowStateOf(*window).m_lock.Unlock();
    // Starts at the success value, so the -1 checked below has to come from the refused creation.
    LRESULT result = 0;
    RunWorker([&] { result = Answer(Calls().CreateResultGrid(3) != nullptr); });

    EXPECT_EQ(result, -1);
    const QString reason = QStringLiteral(
        "Number of results grid generated reached the maximum (signed) int value (INT_MAX).");
    // The error is the reason, a blank line, then the window's advice text. The same advice ends
    // the selection checked further down.
    EXPECT_EQ(WindowStateOf(*window).m_batchParams.m_strError,
              reason + QStringLiteral("\r\n\r\nClose some windows."));
    EXPECT_EQ(WindowStateOf(*window).m_batchParams.m_pGrid, nullptr);
    EXPECT_TRUE(WindowStateOf(*window).m_gridList.empty());
    EXPECT_TRUE(
        WindowStateOf(*window).m_strMessages.Text().startsWith(QStringLiteral("<eb1>") + reason));
    EXPECT_EQ(WindowStateOf(*window).m_strOutputCaption, QStringLiteral("Messages"));
    // The abort shows the messages with the error batch selected.
    const QString selected = WindowStateOf(*window).m_pResultView->textCursor().selectedText();
    // QTextCursor::selectedText() returns paragraph breaks as U+2029 and not as line feeds, so
    // only the start and end of the selection are compared, never the whole error string.
    EXPECT_TRUE(selected.startsWith(reason)) << selected.toStdString();
    EXPECT_TRUE(selected.endsWith(QStringLiteral("Close some windows."))) << selected.toStdString();
    EXPECT_EQ(WindowStateOf(*window).m_batchParams.m_bExecFlag, 1);
    EXPECT_TRUE(app.m_bSuppressSaving);
}

TEST_F(ResultGridsTest, PaneSizesItsGridExceptWhileTheMainFrameCreatesAWindow)
{
    Deliver({kPeople});
    CMSHFlexGrid* grid = WindowStateOf(*window).m_pResultView->m_pGrid;
    ASSERT_TRUE(IsShown(grid));

    // A pane size, whether the main frame is creating a query window at that moment, and whether
    // the grid must follow the pane to that size.
    struct Case
    {
        bool creating;
        QSize paneSize;
        bool follows;
    };
    // The order matters. The first case fits the grid to 500x200, the second shrinks the pane
    // while the grid must keep that geometry, and the third shows that fitting resumes once the
    // flag is off.
    const Case cases[] = {
        {false, QSize(500, 200), true},
        {true, QSize(420, 150), false},
        {false, QSize(610, 230), true},
    };
    for (const Case& c : cases)
    {
        const QRect before = grid->geometry();
        frame->m_bCreatingQueryWindow = c.creating;
        WindowStateOf(*window).m_pResultView->resize(c.paneSize);
        // The events of the resize are run while the flag still has the case's value; clearing it
        // earlier could let a late resize event fit the grid after all.
        QApplication::processEvents();
        frame->m_bCreatingQueryWindow = false;
        // The grid is a child of the pane, so its geometry is in the pane's coordinates and can be
        // compared with the pane's rect() directly.
        EXPECT_EQ(grid->geometry() == WindowStateOf(*window).m_pResultView->rect(), c.follows)
            << "pane " << c.paneSize.width() << "x" << c.paneSize.height();
        if (!c.follows)
        {
            EXPECT_EQ(grid->geometry(), before);
        }
    }
}

TEST_F(ResultGridsTest, PageFileOverTheLimitRefusesGrowthButLetsAnAbortShrink)
{
    const QString folder = testsupport::MakeTempFolder("meminfo");
    QFile meminfo(folder + "/meminfo");
    ASSERT_TRUE(meminfo.open(QIODevice::WriteOnly));
    // These counters give the figures expected below: (8000000 - 4000000) / 8000000 is a 50% load,
    // 990 / 1000 is 99% page file use, and 1000 - 990 leaves 10K. Available memory comes from
    // MemAvailable, not from the much smaller MemFree.
    meminfo.write("MemTotal: 8000000 kB\nMemFree: 100 kB\nMemAvailable: 4000000 kB\n"
                  "SwapTotal: 0 kB\nSwapFree: 0 kB\nCommitLimit: 1000 kB\nCommitted_AS: 990 kB\n");
    meminfo.close();
    QFile overcommit(folder + "/overcommit");
    ASSERT_TRUE(overcommit.open(QIODevice::WriteOnly));
    overcommit.write("2\n");
    overcommit.close();

    struct Case
    {
        LPARAM shrink;
        LRESULT result;
        long rows;
    };
    // Without the shrink flag the request for 5 rows is refused and the grid stays at 2. With it
    // the same request succeeds, although the error is still reported and the run still aborts.
    const Case cases[] = {{0, -1, 2}, {1, 0, 5}};
    WindowStateOf(*window).m_strFatalErrorAdvice = QStringLiteral("Save your work.");
    for (const Case& c : cases)
    {
        window->DestroyResultGrids();
        WindowStateOf(*window).m_batchParams.m_strError.clear();
        WindowStateOf(*window).m_strMessages.clear();
        // The caption starts as a grid caption, so finding Messages there afterwards proves that
        // the abort switched the view.
        WindowStateOf(*window).m_strOutputCaption =
            QStringLiteral("Results grid #0 of 0; 0 row(s); 0 col(s)");
        LRESULT result = 1;
        long rows = 0;
        // The previous case leaves this set, so it is reset for each case to show the effect on
        // its own.
        app.m_bSuppressSaving = false;
        // The files are in place before the worker starts, so the creation runs under the same
        // shortage. It must still succeed, as only the row request is refused.
        SetMemoryStatusFiles(folder + "/meminfo", folder + "/overcommit");
        RunWorker(
            [&]
            {
                CMSHFlexGrid* grid = Calls().CreateResultGrid(2);
                ASSERT_NE(grid, nullptr);
                result = Answer(Calls().SetGridRows(5, c.shrink != 0));
                rows = grid->GetRows();
            });
        SetMemoryStatusFiles(QString(), QString());
        EXPECT_EQ(result, c.result) << "shrink " << c.shrink;
        EXPECT_EQ(rows, c.rows) << "shrink " << c.shrink;
        // The memory snapshot of the same counters follows the reason; the
        // process's own virtual memory is whatever it is.
        const QString error = WindowStateOf(*window).m_batchParams.m_strError;
        EXPECT_TRUE(error.startsWith(
            QStringLiteral("[Application specific] Page file usage exceeds 99%.\r\n"
                           "Snapshot of system's physical and virtual memory usage: \r\n\r\n"
                           "                       Memory load:      50%\r\n"
                           "                   Page file usage:      99%\r\n"
                           "         Available physical memory: 4000000K\r\n"
                           "          Available page file size:      10K\r\n"
                           "          Available virtual memory: ")))
            << "shrink " << c.shrink << error.toStdString();
        // The figure for available virtual memory varies from run to run, so the text is matched
        // from both ends around it.
        EXPECT_TRUE(error.endsWith(QStringLiteral(" Available extended virtual memory:       "
                                                  "0K\r\n\r\nSave your work.")))
            << "shrink " << c.shrink << error.toStdString();
        // The messages keep the error as an error batch, whose line ends
        // are the rich edit's.
        for (const QString& line : error.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
            EXPECT_TRUE(WindowStateOf(*window).m_strMessages.Text().contains(line))
                << "shrink " << c.shrink;
        EXPECT_EQ(WindowStateOf(*window).m_strOutputCaption, QStringLiteral("Messages"))
            << "either way the run aborts to the messages";
        // With memory this short a settings file could be written half:
        // either way nothing more is saved.
        EXPECT_TRUE(app.m_bSuppressSaving) << "shrink " << c.shrink;
    }
    // Both cases end with saving suppressed; the flag is put back so it does not outlast this test
    // in the application object.
    app.m_bSuppressSaving = false;
}

TEST_F(ResultGridsTest, ADeletedGridIsForgottenByThePaneAtOnce)
{
    Deliver({kPeople, kCount});
    ASSERT_EQ(WindowStateOf(*window).m_gridList.size(), 2u);
    CMSHFlexGrid* first = WindowStateOf(*window).m_gridList[0];
    CMSHFlexGrid* second = WindowStateOf(*window).m_gridList[1];
    CResultView* pane = WindowStateOf(*window).m_pResultView;
    ASSERT_EQ(pane->m_pGrid, first);

    // The shown grid goes first: while the second one is torn down the pane
    // must not know the first any more (its events would reach freed memory).
    WindowStateOf(*window).m_gridList.erase(WindowStateOf(*window).m_gridList.begin());
    delete first;
    // No events are run between the delete and this check, so the pane must drop the grid during
    // its destruction and not through a queued message.
    EXPECT_EQ(pane->m_pGrid, nullptr);
    // The deleted pointer serves only as a value to look up; FindGrid must compare it and never
    // follow it.
    EXPECT_EQ(pane->FindGrid(first), nullptr);
    EXPECT_EQ(pane->FindGrid(second), second);

    // The second grid goes through the window's own teardown, and the pane must forget it just as
    // it forgot the one deleted directly.
    window->DestroyResultGrids();
    EXPECT_EQ(pane->FindGrid(second), nullptr);
    EXPECT_TRUE(WindowStateOf(*window).m_gridList.empty());
}
