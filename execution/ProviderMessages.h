// Provider messages and error batches of a query window's run: the texts a
// run has to say besides its result sets, gathered into the window's
// messages (grid mode) or text results (results-in-text mode).
//
// An error batch is an error text wrapped as "<ebN>text</ebN>", N counting
// from 1 in each run of the window, and recorded in the window's error-batch
// list with the editor position where its batch began, so the user can go
// from an error to its batch and step through the errors of a run.
//
// Threads: workers and the connection-events sink call these from their own
// threads. TagErrorBatch changes the window's error-batch list: its caller
// holds the host lock and appends the answer to the text under the same
// lock. AppendProviderMessages takes the lock itself. Neither throws.
#pragma once

#include "platform/ado/Ado.h"

#include <QString>

class CWorkerHost;

// The tagged text of an error of pFrame's current run, also left in output,
// after recording {tagged text, nEditorPos} in the window's error-batch
// list. The text is trimmed ("An unknown error has occurred." when that
// leaves nothing); line ends become single CRs, so the tag reads as lines of
// the results view. Without a window the answer is the trimmed text, untagged.
QString TagErrorBatch(const QString& text, CWorkerHost* pFrame, QString& output, int nEditorPos);

// A provider message as the user reads it. Through the ODBC provider any
// number of leading bracketed prefixes ("[unixODBC][Driver] ") are removed,
// each with one blank after its "]"; for Sybase 15 everything up to the end
// of the first "[ASEOLEDB]" of a text that starts with "[".
QString StripProviderPrefixes(const QString& text, bool bOdbcProvider, bool bSybase15);

// Appends every message of the connection's Errors collection, one line
// each, to pFrame's messages (or text results), after a blank line when the
// text already holds something; stops early when a cancel was requested.
// Messages other than a lone "No more results." mark the run as having
// messages. A failure to read the collection becomes
// an error batch of its own and marks the batch failed. Nothing without a
// window.
void AppendProviderMessages(const ADODB::ConnectionPtr& pConnection, CWorkerHost* pFrame);
