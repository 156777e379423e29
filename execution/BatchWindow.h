// The blocking requests a batch worker makes of its query window: make a
// result grid, set its rows, switch its redraw, run the first batch of a
// split script, abort the batch after a fatal fetch error. Each is a
// function with typed arguments and a typed answer.
//
// CBatchWindow is the window's side: the handlers, named after the window
// messages the requests were (UWM_CREATE_RESULT_GRID -> OnCreateResultGrid),
// run on the window's (user-interface) thread only. CChildFrame implements
// it. CBatchWindowCalls is the worker's side: each call runs the handler on
// the window's thread through the window's handle (SendCall) and waits for
// it, then answers what the handler returned; nothing comes back through a
// field the two share.
//
// Threads:
// - A worker calls CBatchWindowCalls from its own thread and must hold no
//   lock the window's thread may wait for (the window lock among them).
// - The window must not wait for the worker while its handle takes calls
//   (its thread would never run the handler); a closing window destroys its
//   handle first, so every call then returns at once with the answer "gone"
//   below and its handler never runs.
// - A handler may take the window lock; it never waits for the worker.
// Nothing here throws; a handler's exception goes to the application as a
// message handler's does, and the call answers as for a window gone.
#pragma once

#include "platform/ui/WindowMessages.h"

#include <QString>

class CMSHFlexGrid;

class CBatchWindow
{
public:
    virtual ~CBatchWindow() = default;

    // Makes the run's next result grid with nColumns columns (the row-number
    // column among them) and makes it the grid the run fills. Null when it
    // could not be made: the batch error is then set and shown, and the
    // batch aborted.
    virtual CMSHFlexGrid* OnCreateResultGrid(int nColumns) = 0;
    // Sets the rows of the grid the run fills to nRows (kept within the
    // window's limits). False when the request failed the batch (memory,
    // the row limit, the control's refusal): the error is set and shown.
    // bShrinkAfterAbort: the run stops on the memory guard's request, and a
    // memory warning then only adds to the error.
    virtual bool OnSetGridRows(long nRows, bool bShrinkAfterAbort) = 0;
    // Switches the redraw of a grid of the window; switching it on lists a
    // new grid with the window and shows it when it is the first. False for
    // a grid the window does not know.
    virtual bool OnGridRedraw(CMSHFlexGrid* pGrid, bool bOn) = 0;
    // Runs the first batch of a split script while the splitter goes on.
    virtual void OnRunFirstBatch(const QString& batch) = 0;
    // Shows the messages with the batch's error after a fatal fetch error.
    virtual void OnAbortBatch() = 0;
};

class CBatchWindowCalls
{
public:
    // hWnd is the handle of pWindow; pWindow may be null (a host without
    // grids), and then every call answers as for a window gone.
    CBatchWindowCalls(CWndHandle hWnd, CBatchWindow* pWindow)
        : m_hWnd(std::move(hWnd)), m_pWindow(pWindow)
    {
    }

    // The grid made, or null when it could not be made or the window is gone.
    CMSHFlexGrid* CreateResultGrid(int nColumns) const;
    // False only when the window failed the request; a window gone answers
    // true, as the worker then finds its stop flag set.
    bool SetGridRows(long nRows, bool bShrinkAfterAbort = false) const;
    // False only when the window does not know the grid.
    bool GridRedraw(CMSHFlexGrid* pGrid, bool bOn) const;
    void RunFirstBatch(const QString& batch) const;
    void AbortBatch() const;

private:
    CWndHandle m_hWnd;
    CBatchWindow* m_pWindow;
};
