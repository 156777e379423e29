// A main frame with one disconnected query window whose output pane is
// shown, and a stand-in for a grid worker that delivers result sets to it
// through the window's messages: the shared fixture of the results tests.
#pragma once

#include "app/MainApp.h"
#include "app/MainFrame.h"
#include "execution/ExecutionMessages.h"
#include "platform/registry/Profile.h"
#include "platform/ui/DocTemplate.h"
#include "querywindow/ChildFrame.h"
#include "results/MSHFlexGrid.h"
#include "results/ResultView.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace resultstest
{
inline void Settle()
{
    for (int i = 0; i < 5; ++i)
    {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// One result set as a worker delivers it.
struct ResultSet
{
    QStringList captions;
    std::vector<QStringList> rows;
};

class ResultWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetRegistryKey("Velkora");
        SetProfileName(QString::fromLatin1(kProductTitle));
        app.m_pDocTemplate = CreateQueryDocTemplate();
        frame = new CMainFrame();
        ASSERT_TRUE(frame->LoadFrame(res::IDR_MAINFRAME));
        app.m_pMainWnd = frame;
        frame->resize(1200, 800);
        frame->show();
        Settle();
        window = frame->CreateQueryWindow(QString(), QString(), QString(), TRUE);
        Settle();
        ASSERT_NE(window, nullptr);
        ASSERT_NE(window->m_pResultView, nullptr);
        window->OnToggleOutput();
        Settle();
        ASSERT_TRUE(window->m_pResultView->isVisible());
    }

    void TearDown() override
    {
        delete frame;
        Settle();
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
        Settle();
    }

    // What a grid worker does for one result set; answers the messages'
    // results in order (create, set rows, redraw off, redraw on).
    std::vector<LRESULT> DeliverResultSet(const ResultSet& set)
    {
        std::vector<LRESULT> results;
        results.push_back(window->SendMessage(UWM_CREATE_RESULT_GRID, set.captions.size() + 1));
        if (results.back() != 0)
            return results;
        CMSHFlexGrid* grid = window->m_batchParams.m_pGrid;
        CMSHFlexGridCtrl* control = grid->GetControl();
        control->SetRowTextMatrix(0, 1, set.captions);
        results.push_back(window->SendMessage(UWM_SET_GRID_ROWS, set.rows.size() + 1));
        for (std::size_t i = 0; i < set.rows.size(); ++i)
        {
            const long row = static_cast<long>(i) + 1;
            control->SetTextMatrix(row, 0, QString::number(row));
            control->SetRowTextMatrix(row, 1, set.rows[i]);
        }
        const LPARAM gridWindow = reinterpret_cast<LPARAM>(grid);
        results.push_back(window->SendMessage(UWM_GRID_REDRAW, 0, gridWindow));
        results.push_back(window->SendMessage(UWM_GRID_REDRAW, 1, gridWindow));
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
        return grid && grid->isVisible() && grid->geometry() == window->m_pResultView->rect();
    }

    CMainApp app;
    CMainFrame* frame = nullptr;
    CChildFrame* window = nullptr;
};

} // namespace resultstest
