// The execute-and-save worker: runs one batch of a query window in
// execute-and-save mode on its own thread and writes every row-returning
// result set into a file of its own, in the run's export format, under the
// run's file name (the first), its time-stamped form, or that name made
// unique with the file's number (the later ones; the count runs over every
// batch of the run). Each file written is reported in the window's text
// results as "Saved '<file>' successfully.", statements without rows as
// "[n row(s) affected]", and errors as error batches. The worker notes in
// its record the file the publishing thread is to open afterwards.
//
// The worker reaches its window only through its worker host (the lock for
// every change of the text results and the file count, and for taking a
// file's name; the stop flag, polled between result sets and values) and
// through the handle it is given: it always ends by posting
// UWM_SAVE_BATCH_DONE with 1 when an error was reported. A stopped run
// reports nothing and leaves no file under the name it was writing. Nothing
// escapes the thread procedure.
#pragma once

#include "platform/ado/Ado.h"
#include "platform/ui/WindowMessages.h"

struct SaveWorkerParams;

// Thread procedure of the save worker; pParams is the window's record.
void ExecuteBatchAndSaveThreadProc(SaveWorkerParams* pParams, CWndHandle hWnd);

// Writes the result sets of recordset, and of the recordsets that follow
// it, one file each. Raises every failure (_com_error, CFileException, the
// writers' errors); recordset is left at the last one reached.
void SaveResultSets(SaveWorkerParams& params, ADODB::RecordsetPtr& recordset);
