// The text batch worker: runs one batch of a query window in
// results-in-text mode on its own thread and writes into the window's text
// results. Of each row-returning result set it writes one column, under its
// name and a dash underline, one value after the other; statements without
// rows give "[n row(s) affected]" lines and errors become error batches.
// It also reads the two object definitions the object explorer asks for
// without SQL of its own: a procedure's definition from the procedures
// schema rowset (batch kind 16), and a view or procedure text from the
// database's own catalog (the file-database definition flag); the object's
// name never becomes part of any SQL text.
//
// The worker reaches its window only through the handle it is given (it
// posts UWM_TEXT_BATCH_DONE with the error flag as its last act), through
// the window lock (every change of the text results) and through the
// record. It polls the window's stop flag between statements, rows and
// steps; a stopped run reports nothing and leaves the error flag clear.
// Nothing escapes the thread procedure.
#pragma once

#include "platform/ui/WindowMessages.h"

#include <QString>

struct BatchWorkerParams;

// Thread procedure of the text worker; pParams is the window's record.
void ExecuteBatchToTextThreadProc(BatchWorkerParams* pParams, CWndHandle hWnd);

// What a file-database definition batch names: the object before the first
// " //", and whether the text asks for a view (" // Using ADOX::Views",
// letters in any case) rather than a procedure.
struct DefinitionRequest
{
    QString strName;
    bool bView = false;
};
DefinitionRequest ParseDefinitionRequest(const QString& batch);
