// What the grid command benchmarks share: a query window of a shown main
// frame whose results pane shows one grid of rows x cols cells, filled as
// a fetch fills it (a worker through the window's calls), the grid menu's
// commands chosen as the user chooses them, the process's resident and
// peak memory, and the event-loop probe of QueryWindowBench.h. Header
// only; main thread only.
#pragma once

#include "bench/QueryWindowBench.h"
#include "execution/BatchWindow.h"
#include "results/MSHFlexGrid.h"
#include "results/ResultView.h"
#include "tests/support/MenuText.h"

#include <QAction>
#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QStringList>
#include <QTableView>

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>

namespace bench
{

// Resident and peak resident memory of the process, in MB.
inline double MemoryMb(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').front().toDouble() / 1024.0;
    return 0;
}
inline double ResidentMb()
{
    return MemoryMb("VmRSS:");
}
inline double PeakMb()
{
    return MemoryMb("VmHWM:");
}

// A disconnected query window showing one grid filled by cell(row, col)
// for rows 1..rows, cols 1..cols (captions c1..cN).
class GridWindow
{
public:
    GridWindow(QueryWindowHost& host, long rows, long cols,
               const std::function<QString(long, long)>& cell)
    {
        m_window = host.Frame()->CreateQueryWindow(QString(), QString(), QString(), TRUE);
        QApplication::processEvents();
        m_window->OnToggleOutput();
        QApplication::processEvents();
        std::atomic<bool> done{false};
        std::thread worker(
            [&]
            {
                const CBatchWindowCalls calls(m_window->GetSafeHandle(), m_window);
                CMSHFlexGrid* grid = calls.CreateResultGrid(int(cols + 1));
                CMSHFlexGridCtrl* control = grid->GetControl();
                QStringList captions;
                for (long col = 1; col <= cols; ++col)
                    captions << QStringLiteral("c%1").arg(col);
                control->SetRowTextMatrix(0, 1, captions);
                calls.SetGridRows(rows + 1);
                QStringList texts(int(cols + 1));
                for (long row = 1; row <= rows; ++row)
                {
                    texts[0] = QString::number(row);
                    for (long col = 1; col <= cols; ++col)
                        texts[int(col)] = cell(row, col);
                    control->SetRowTextMatrix(row, 0, texts);
                }
                calls.GridRedraw(grid, false);
                calls.GridRedraw(grid, true);
                done = true;
            });
        RunLoopUntil([&] { return done.load(); }, 3600 * 1000);
        worker.join();
        m_window->GoToGrid(1);
        QApplication::processEvents();
    }

    CResultView* Pane() const { return WindowStateOf(*m_window).m_pResultView; }
    CMSHFlexGrid* Grid() const { return Pane()->m_pGrid; }
    CMSHFlexGridCtrl* Control() const { return Grid()->GetControl(); }
    CChildFrame* Window() const { return m_window; }

    // Chooses command nID from the grid's menu; false when it is missing
    // or greyed.
    bool Choose(UINT nID)
    {
        std::unique_ptr<QMenu> menu(Pane()->GetContextMenu(true, QPoint()));
        QAction* item = menu ? testsupport::FindCommandItem(menu.get(), nID) : nullptr;
        if (!item || !item->isEnabled())
            return false;
        item->trigger();
        return true;
    }

    // A left click on the caption of column col, as the mouse gives it.
    void ClickCaption(long col)
    {
        QHeaderView* header = Control()->View()->horizontalHeader();
        const int section = int(col - 1);
        const QPoint point(header->sectionViewportPosition(section) +
                               header->sectionSize(section) / 2,
                           header->height() / 2);
        const QPoint global = header->viewport()->mapToGlobal(point);
        QMouseEvent press(QEvent::MouseButtonPress, point, global, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(header->viewport(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, point, global, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(header->viewport(), &release);
    }

private:
    CChildFrame* m_window = nullptr;
};

// Runs command while the probe watches the event loop; prints its time,
// p99 and max beside the goal.
inline double Probed(const char* name, const std::function<void()>& command)
{
    LoopProbe probe;
    probe.Start();
    QElapsedTimer timer;
    timer.start();
    command();
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    QApplication::processEvents();
    probe.Stop();
    std::printf("%-28s %8.3f s  event loop p99 %7.1f ms, max %7.1f ms  (goal p99 < 50, max < 500: "
                "%s)\n",
                name, seconds, probe.P99(), probe.Max(),
                probe.P99() < 50 && probe.Max() < 500 ? "met" : "MISSED");
    // The part of the lateness the window thread's own work caused (its
    // CPU time), apart from waiting for a processor on a busy machine.
    std::printf("%-28s             own work: p99 %7.1f ms, max %7.1f ms\n", "", probe.OwnP99(),
                probe.OwnMax());
    return seconds;
}

// Reads "--rows N" and "--cols N" from the program's arguments into rows
// and cols; false (the usage printed) for anything else.
inline bool ReadGridSize(const QStringList& arguments, const char* program, long& rows,
                         long& cols)
{
    for (qsizetype i = 1; i < arguments.size(); ++i)
    {
        if (arguments[i] == QStringLiteral("--rows") && i + 1 < arguments.size())
            rows = arguments[++i].toLong();
        else if (arguments[i] == QStringLiteral("--cols") && i + 1 < arguments.size())
            cols = arguments[++i].toLong();
        else
        {
            std::fprintf(stderr, "usage: %s [--rows N] [--cols N]\n", program);
            return false;
        }
    }
    return true;
}

} // namespace bench
