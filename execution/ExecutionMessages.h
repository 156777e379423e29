// The private window messages by which a query window's worker threads talk
// to the window (CChildFrame handles all of them). Posted messages report
// the end of a thread. The requests a worker waits for are typed calls
// (execution/BatchWindow.h); their numbers name those calls to the
// application's exception handler, and the handlers keep the names.
#pragma once

#include "platform/ui/WinTypes.h"

constexpr UINT UWM_SPLIT_DONE = 0x1401;         // posted; wParam 1 = splitting failed
constexpr UINT UWM_GRID_BATCH_DONE = 0x1402;    // posted; wParam 1 = an error occurred
constexpr UINT UWM_TEXT_BATCH_DONE = 0x1403;    // posted; wParam = error flag
constexpr UINT UWM_SAVE_BATCH_DONE = 0x1404;    // posted; wParam = error flag
constexpr UINT UWM_CANCEL_DONE = 0x1405;        // posted
constexpr UINT UWM_CREATE_RESULT_GRID = 0x1406; // CBatchWindow::OnCreateResultGrid
constexpr UINT UWM_SET_GRID_ROWS = 0x1407;      // CBatchWindow::OnSetGridRows
constexpr UINT UWM_GRID_REDRAW = 0x1408;        // CBatchWindow::OnGridRedraw
constexpr UINT UWM_RUN_FIRST_BATCH = 0x1409;    // CBatchWindow::OnRunFirstBatch
constexpr UINT UWM_ABORT_BATCH = 0x140A;        // CBatchWindow::OnAbortBatch
