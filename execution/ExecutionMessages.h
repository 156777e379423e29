// The private window messages by which a query window's worker threads talk
// to the window (CChildFrame handles all of them). Posted messages report
// the end of a thread; sent ones block the worker until the window has
// answered, so their handlers run on the user-interface thread and must
// never wait for the worker.
#pragma once

#include "platform/ui/WinTypes.h"

constexpr UINT UWM_SPLIT_DONE = 0x1401;         // posted; wParam 1 = splitting failed
constexpr UINT UWM_GRID_BATCH_DONE = 0x1402;    // posted; wParam 1 = an error occurred
constexpr UINT UWM_TEXT_BATCH_DONE = 0x1403;    // posted; wParam = error flag
constexpr UINT UWM_SAVE_BATCH_DONE = 0x1404;    // posted; wParam = error flag
constexpr UINT UWM_CANCEL_DONE = 0x1405;        // posted
constexpr UINT UWM_CREATE_RESULT_GRID = 0x1406; // sent; wParam = field count + 1; 0 or -1
constexpr UINT UWM_SET_GRID_ROWS = 0x1407;      // sent; wParam = rows, lParam = shrink; 0 or -1
constexpr UINT UWM_GRID_REDRAW = 0x1408;        // sent; wParam = on, lParam = the grid; 0 or -1
constexpr UINT UWM_RUN_FIRST_BATCH = 0x1409;    // sent; wParam = the first batch's text
constexpr UINT UWM_ABORT_BATCH = 0x140A;        // sent after a fatal fetch error; 0
