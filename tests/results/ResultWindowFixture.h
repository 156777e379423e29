// A main frame with one disconnected query window whose output pane is
// shown, and a stand-in for a grid worker that delivers result sets to it
// through the window's typed calls: the shared fixture of the results tests.
#pragma once

#include "execution/BatchWindow.h"
#include "platform/ui/Commands.h"
#include "results/MSHFlexGrid.h"
#include "results/ResultView.h"
#include "tests/support/ChildFrameStateAccess.h"
#include "tests/support/MenuText.h"
#include "tests/support/QueryWindowHost.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QTableView>

#include <atomic>
#include <functional>
#include <memory>
#include <set>
#include <thread>
#include <vector>

// The step of a real key press that offers the key to the shortcuts of the
// focused window before the widget sees it (as Qt's own test tools do).
extern Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k,
                                                      Qt::KeyboardModifiers mods,
                                                      const QString& text, bool autorep,
                                                      ushort count);

namespace resultstest
{
// Marks columns of the grid as binary, as a fetch does for binary fields.
inline void SetBinaryColumns(CMSHFlexGrid* grid, std::set<int> columns)
{
    GridColumnKinds kinds = grid->Facts().ColumnKinds();
    kinds.binaries = std::move(columns);
    grid->Facts().SetColumnKinds(std::move(kinds));
}

// One result set as a worker delivers it.
struct ResultSet
{
    QStringList captions;
    std::vector<QStringList> rows;
};

class ResultWindowTest : public testsupport::QueryWindowHost
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(QueryWindowHost::SetUp());
        window = OpenDisconnectedWindow();
        ASSERT_NE(window, nullptr);
        ASSERT_NE(WindowStateOf(*window).m_pResultView, nullptr);
        window->OnToggleOutput();
        testsupport::SettleEvents();
        ASSERT_TRUE(WindowStateOf(*window).m_pResultView->isVisible());
    }

    // Runs work on a worker thread while this thread handles the messages
    // it sends.
    void RunWorker(const std::function<void()>& work)
    {
        std::atomic<bool> done{false};
        std::thread worker(
            [&]
            {
                work();
                done = true;
            });
        QElapsedTimer timer;
        timer.start();
        while (!done && timer.elapsed() < 10000)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        worker.join();
        testsupport::SettleEvents();
    }

    // The worker's side of the window's typed calls.
    CBatchWindowCalls Calls() const { return CBatchWindowCalls(window->GetSafeHandle(), window); }

    // 0 for a request done, -1 for one failed.
    static LRESULT Answer(bool bDone) { return bDone ? 0 : -1; }

    // What a grid worker does for one result set; answers the calls'
    // results in order (create, set rows, redraw off, redraw on).
    std::vector<LRESULT> DeliverResultSet(const ResultSet& set)
    {
        std::vector<LRESULT> results;
        const CBatchWindowCalls calls = Calls();
        CMSHFlexGrid* grid = calls.CreateResultGrid(static_cast<int>(set.captions.size() + 1));
        results.push_back(Answer(grid != nullptr));
        if (!grid)
            return results;
        CMSHFlexGridCtrl* control = grid->GetControl();
        control->SetRowTextMatrix(0, 1, set.captions);
        results.push_back(Answer(calls.SetGridRows(static_cast<long>(set.rows.size() + 1))));
        for (std::size_t i = 0; i < set.rows.size(); ++i)
        {
            const long row = static_cast<long>(i) + 1;
            control->SetTextMatrix(row, 0, QString::number(row));
            control->SetRowTextMatrix(row, 1, set.rows[i]);
        }
        results.push_back(Answer(calls.GridRedraw(grid, false)));
        results.push_back(Answer(calls.GridRedraw(grid, true)));
        return results;
    }

    void Deliver(const std::vector<ResultSet>& sets)
    {
        RunWorker(
            [&]
            {
                for (const ResultSet& set : sets)
                    for (LRESULT result : DeliverResultSet(set))
                        EXPECT_EQ(result, 0);
            });
    }

    bool IsShown(const CMSHFlexGrid* grid) const
    {
        return grid && grid->isVisible() &&
               grid->geometry() == WindowStateOf(*window).m_pResultView->rect();
    }

    CResultView* View() const { return WindowStateOf(*window).m_pResultView; }
    CMSHFlexGridCtrl* Control() const
    {
        return WindowStateOf(*window).m_gridList.front()->GetControl();
    }

    // Delivers set as the only grid, keeps longText as the whole text of its
    // cell shortened to longKey, and shows the grid.
    void ShowGrid(const ResultSet& set, const QString& longKey, const QString& longText)
    {
        Deliver({set});
        WindowStateOf(*window).m_gridList.front()->Facts().KeepLongText(longKey, longText);
        window->GoToGrid(1);
        testsupport::SettleEvents();
        ASSERT_TRUE(View()->IsGridShown());
    }

    void Select(long row, long col, long rowSel, long colSel)
    {
        Control()->SetRow(row);
        Control()->SetCol(col);
        Control()->SetRowSel(rowSel);
        Control()->SetColSel(colSel);
    }

    // Triggers the item of command nID in the pane's context menu or its
    // submenus, as a click on it does; false when it is missing or disabled.
    bool ChooseFromMenu(UINT nID)
    {
        std::unique_ptr<QMenu> menu(View()->GetContextMenu(true, QPoint()));
        QAction* item = menu ? testsupport::FindCommandItem(menu.get(), nID) : nullptr;
        if (!item || !item->isEnabled())
            return false;
        item->trigger();
        testsupport::SettleEvents();
        return true;
    }

    // Ctrl with key as the keyboard delivers it to the focused grid: the
    // window's shortcuts first, then the grid.
    // A key pressed on the grid shown, which has the user's focus (the
    // grids not shown wait outside the window and take no keys).
    void PressCtrlOnGrid(Qt::Key key, const QString& text)
    {
        const CMSHFlexGrid* shown = View()->m_pGrid;
        QTableView* gridView = (shown ? shown->GetControl() : Control())->View();
        gridView->setFocus();
        testsupport::SettleEvents();
        if (!qt_sendShortcutOverrideEvent(gridView, 0, key, Qt::ControlModifier, text, false, 1))
        {
            QKeyEvent press(QEvent::KeyPress, key, Qt::ControlModifier, text);
            QCoreApplication::sendEvent(gridView, &press);
        }
        testsupport::SettleEvents();
    }

    CChildFrame* window = nullptr;
};

} // namespace resultstest
