// The publishing thread of execute-and-save: once the last batch of a run
// has saved its result, it shows the saved file to the user, the first of
// these that the run chose: the XML file as an HTML table or the HTML page
// in the desktop's program for it (the browser), or the delimited file as
// a workbook (results/ExcelPublish.h). It reports "Published '...'
// successfully." or the failure as an error batch in the window's text
// results, forgets what it published and posts UWM_SAVE_BATCH_DONE (wParam
// the error flag, lParam -1) as its last act, which ends the run.
//
// The thread reaches its window only through the record's worker host (the
// stop flag, the host lock around the text results and the results view's
// numeric-column set, the error batches, the wait for a cancel) and the
// handle it is given. A stop ends a running conversion and reports
// nothing. Nothing escapes the thread procedure.
#pragma once

#include "platform/ui/WindowMessages.h"

#include <memory>
#include <thread>

struct SaveWorkerParams;

// What a run has to publish: the first publish choice whose file the run
// wrote, in the order XML table, HTML page, workbook.
enum class SavedResultKind
{
    None,
    XmlTable,
    HtmlPage,
    Workbook
};
SavedResultKind ChooseSavedResultToPublish(const SaveWorkerParams& params);

// Thread procedure of the publishing thread; pParams is the window's save
// record.
void PublishSavedResultsThreadProc(SaveWorkerParams* pParams, CWndHandle hWnd);

// Starts the publishing thread; throws std::system_error when the system
// cannot start another thread.
std::unique_ptr<std::jthread> StartPublishingThread(SaveWorkerParams* pParams, CWndHandle hWnd);

// Makes StartPublishingThread fail as on a system out of threads while
// bRefused is set; for tests.
void SetPublishingThreadRefused(bool bRefused);
