// Closing a window that holds many result grids: the window goes at once
// for the user, its grids go a few at a time while the window's event loop
// goes on between them, every grid's cells are freed, and the window object
// goes only after its last grid. Against the SQLite data source of the
// execution tests' fixture, the window closed with Ctrl+F4.
#include "platform/grid/detail/CellStore.h"
#include "platform/grid/detail/StoreRelease.h"
#include "platform/ui/Modal.h"
#include "results/MSHFlexGrid.h"
#include "tests/execution/ExecuteWindowFixture.h"
#include "tests/support/ChildFrameStateAccess.h"
#include "tests/support/KeyPress.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <atomic>

namespace
{

std::atomic<int> g_nStoresFreed{0};

class ManyGridsCloseTest : public testsupport::ExecuteWindowTest
{
protected:
    void TearDown() override
    {
        grid::detail::CellStore::SetDestroyHook(nullptr);
        CChildFrame::s_nGridSliceMs = 8;
        ExecuteWindowTest::TearDown();
    }
};

TEST_F(ManyGridsCloseTest, GridsGoAFewAtATimeAfterTheWindowAndAllTheirCellsAreFreed)
{
    // More grids than a window deletes at once.
    constexpr int kGrids = 150;
    CChildFrame* window = OpenWindow(QStringLiteral("DSN=OvExecute"));
    ASSERT_NE(window, nullptr);
    QString script;
    for (int i = 0; i < kGrids; ++i)
        script += QStringLiteral("select %1;\n").arg(i);
    WindowStateOf(*window).m_pQryView->setPlainText(script);
    ASSERT_TRUE(Run(window, script, 120000));
    ASSERT_EQ(WindowStateOf(*window).m_gridList.size(), std::size_t(kGrids));
    std::vector<QPointer<CMSHFlexGrid>> grids(WindowStateOf(*window).m_gridList.begin(),
                                              WindowStateOf(*window).m_gridList.end());
    WindowStateOf(*window).m_pQryView->document()->setModified(false);

    grid::detail::WaitForStoreReleases();
    g_nStoresFreed = 0;
    grid::detail::CellStore::SetDestroyHook([] { ++g_nStoresFreed; });
    // A grid a slice, so the slices show however fast the machine is.
    CChildFrame::s_nGridSliceMs = 0;
    QPointer<CChildFrame> alive(window);
    testsupport::ScopedModalScript noDialog({});
    testsupport::PressKey(WindowStateOf(*window).m_pQryView, Qt::Key_F4, Qt::ControlModifier);

    // Gone for the user at once: out of the program's windows and hidden.
    EXPECT_TRUE(frame->m_queryWindows.empty());
    ASSERT_FALSE(alive.isNull()) << "the window object went before its grids";
    EXPECT_FALSE(window->isVisible());

    // The event loop turns between the grids' deletions.
    int turns = 0;
    int gridsLeftAtFirstTurn = -1;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout,
                     [&]
                     {
                         if (turns++ == 0)
                             gridsLeftAtFirstTurn =
                                 int(std::count_if(grids.begin(), grids.end(),
                                                   [](const auto& g) { return !g.isNull(); }));
                     });
    ticker.start(0);
    QElapsedTimer clock;
    clock.start();
    while (!alive.isNull() && clock.elapsed() < 60000)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    ticker.stop();
    ASSERT_TRUE(alive.isNull()) << "the window object was never deleted";
    EXPECT_GT(gridsLeftAtFirstTurn, 0) << "every grid went before the event loop turned";
    EXPECT_GT(turns, kGrids / 2);
    for (const QPointer<CMSHFlexGrid>& grid : grids)
        EXPECT_TRUE(grid.isNull());
    grid::detail::WaitForStoreReleases();
    EXPECT_EQ(g_nStoresFreed.load(), kGrids) << "some grids' cells were never freed";

    // The program goes on: another window runs as before.
    CChildFrame* next = OpenWindow(QStringLiteral("DSN=OvExecute"));
    ASSERT_NE(next, nullptr);
    ASSERT_TRUE(Run(next, QStringLiteral("SELECT 6 * 7 AS answer")));
    EXPECT_EQ(WindowStateOf(*next).m_gridList.size(), 1u);
}

} // namespace
