// The grid batch worker: runs one batch of a query window on its own thread,
// makes one result grid per row-returning result set and fills it, and
// reports statements without rows and errors in the window's messages.
//
// The worker reaches its window only through its host (CWorkerHost), the
// typed calls of CBatchWindowCalls on the handle it is given (make a grid,
// set its rows, redraw it, abort the batch: each waits until the window's
// thread has answered), the window lock (messages text, rows fetched) and
// the grid control's any-thread cell members. It polls the window's stop
// flag between statements, rows and cells, and always ends by posting
// UWM_GRID_BATCH_DONE with 1 when an error was reported. The window must
// not wait for the worker while the handle still takes calls; a closing
// window destroys its handle first, so every call returns at once. Nothing
// escapes the thread procedure.
//
// The worker writes each grid's column kinds and long cell texts into the
// grid's own facts (CMSHFlexGrid::Facts), under their lock, before the grid
// shows a cell that needs them.
#pragma once

#include "platform/ui/WindowMessages.h"

#include <QString>

struct BatchWorkerParams;

// Thread procedure of the grid worker; pParams is the window's record.
void ExecuteBatchToGridThreadProc(BatchWorkerParams* pParams, CWndHandle hWnd);

// The rows a grid reserves next when rowsWritten rows fill it: the first
// steps are 7001 rows, and 16001 once 16001 rows are written.
long NextGridCapacity(long capacity, long rowsWritten);

// Marks the batch as failed by a fatal fetch error: the batch error text
// becomes text with the fatal-error lines and the window's advice, and is
// appended to the messages as an error batch. Any thread.
void SetFatalFetchError(BatchWorkerParams& params, const QString& text);

// Windows thread priorities as the options store them.
constexpr int kThreadPriorityIdle = -15;
constexpr int kThreadPriorityNormal = 0;

// How far below the window's thread a worker of a thread priority runs, in
// nice steps: 0 for normal and above (raising is not done), up to 19 for
// idle.
int NiceOfThreadPriority(int nPriority);
// How many nice steps below the window's thread every worker of a window
// somebody sees runs at least: twenty windows fetching at once still leave
// the window's thread the processor first, as a foreground window's thread
// is favoured elsewhere.
constexpr int kWorkerNiceBelowWindow = 10;
// The nice value a worker of nPriority runs at, beside a window's thread
// at windowNice: NiceOfThreadPriority below it, and kWorkerNiceBelowWindow
// more where a window waits for the processor (bWindowWaits); 19 at most.
int WorkerNice(int windowNice, int nPriority, bool bWindowWaits);
// Lowers the calling thread to WorkerNice of the process's main thread
// (the window's) and nPriority; where a window waits it also puts it in the
// batch scheduling class, which never preempts a waking thread. It never
// raises the nice value. An unattended run (no window anybody sees) has
// nothing to keep live: its workers stay at the program's own priority and
// class, unless the connection's thread priority asks for lower. Best
// effort: a refusal leaves the thread as it is. Not the idle class: a
// worker holding a lock the window waits for could starve on a busy
// machine.
void SetWorkerThreadPriority(int nPriority, bool bWindowWaits);

// Cell texts longer than this are kept whole in the results view and the
// cell shows a reference to them.
constexpr int kLongCellTextLimit = 43680;
