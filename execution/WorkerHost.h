// CWorkerHost: what a query window offers the threads that run its batches
// (the grid, text and execute-and-save workers) and its connection-events
// sink. CChildFrame implements it; the workers know their window only
// through this interface and the window handle they are given, so a test
// can run them against a small fake host.
//
// Threads and ownership:
// - The host lives on the user-interface thread and outlives every worker
//   it starts (it joins them before it goes). Workers call in from their
//   own threads, the events sink from whatever thread raised the event.
// - The host lock (LockHost/UnlockHost, held through CWindowLock) is
//   recursive. It guards Messages(), TextResults(), the error-batch list
//   (NextErrorBatchNumber, AddErrorBatch), the saved-result-set count, the
//   batch record's rows-fetched count and the results view's numeric
//   columns of the last export. A holder makes no call to the window's
//   thread while it holds it: that thread may be waiting for the lock. The
//   facts of each grid (column kinds, long cell texts, whether it has rows)
//   are not here: they live in the grid's own store, under its own lock
//   (results/GridFacts.h).
// - The stop and cancel flags are atomics, polled without the lock. The
//   collect-info-messages flag is written by the worker and read by the sink
//   without the lock, as a plain flag.
// - GetWorkerFacts() answers the connection facts and options of the run:
//   they are set on the user-interface thread before a worker starts and do
//   not change while it runs, so a worker reads them once without the lock.
// - Grid requests (make a grid, set its rows, redraw it, abort the batch)
//   are typed calls to the window's thread through CBatchWindowCalls
//   (execution/BatchWindow.h) on the window GetBatchWindow() names; the end
//   of a worker is a message posted through the handle.
// Methods that append to the host's texts or lists never throw.
#pragma once

#include "common/OutputText.h"
#include "common/WindowLock.h"
#include "platform/ado/Ado.h"
#include "platform/ui/WinTypes.h"

#include <QString>

class CBatchWindow;
class CResultView;
class QObject;

// The connection facts and options a worker reads.
struct WorkerFacts
{
    bool bMultipleResults = false;
    bool bAsyncSupported = false;
    bool bMaxRecords = false;
    int nMaxRecords = 100;
    int nVisibleGridRows = 7;
    int nQueryThreadPriority = 0;
    // Somebody sees the window, which the workers leave the processor to
    // first (false in an unattended run).
    bool bWindowWaits = true;
    bool bResultsInText = false;
    bool bMsdasqlProvider = false;
    bool bSybase15 = false;
    bool bDbmsMySql = false;
    bool bTrimTrailingWhitespace = true;
    QString strCatalogSeparator;
    QString strDefinitionColumn;
    QString strDbmsName;
    QString strFatalErrorAdvice;
};

class CWorkerHost : public CLockableWindow
{
public:
    virtual ~CWorkerHost() = default;

    virtual WorkerFacts GetWorkerFacts() const = 0;

    // Flags polled without the lock.
    virtual bool IsStopped() const = 0;
    virtual bool IsCancelRequested() const = 0;
    // Provider messages are collected while a batch runs, the collect flag
    // is on and the batch's error has not been selected yet.
    virtual bool WantsInfoMessages() const = 0;
    virtual void SetCollectInfoMessages(bool bCollect) = 0;
    // Sets the collect flag by the provider's rule (off for a provider that
    // repeats its messages as errors).
    virtual void UpdateCollectInfoMessages() = 0;

    // Under the lock.
    virtual COutputText& Messages() = 0;
    virtual COutputText& TextResults() = 0;
    virtual int NextErrorBatchNumber() = 0;
    virtual void AddErrorBatch(const QString& taggedText, int nEditorPos) = 0;
    // The files an execute-and-save run has written so far.
    virtual int& SavedResultSets() = 0;
    // Without the lock (the caller of AppendProviderMessages holds it).
    virtual bool BatchHasMessages() const = 0;
    virtual void SetBatchHasMessages() = 0;
    virtual void SetBatchFailed() = 0;

    // Appends text as the next error batch of the run, to the text results
    // or the messages; takes the lock itself. nStatementStart is where the
    // failed statement begins in the batch's text (the connection's
    // StatementStart), so going to the error finds that statement.
    virtual void AppendBatchError(const QString& text, long nStatementStart = 0) = 0;
    // The recordset a cancel interrupts; takes the lock itself.
    virtual void SetExecutingRecordset(const ADODB::RecordsetPtr& recordset) = 0;
    virtual BOOL IsBatchOpenedAsynchronously() const = 0;
    // While a cancel was requested, waits until the cancel thread has ended.
    virtual void WaitForCancelEnd() = 0;
    // On the worker's thread once its batch has ended, before it tells the
    // window: the questions the window wants asked on the connection after
    // the batch (the current database), so that the window's own thread
    // never waits for the server's answer.
    virtual void AskAfterBatch(const QString& batch) = 0;
    // The memory figures that a fatal fetch error reports; any thread.
    virtual void GetMemorySnapshot(QString& text) const = 0;
    // The results view whose numeric columns of the last export an
    // execute-and-save run sets (under the lock).
    virtual CResultView* GetResultView() const = 0;
    // The window that answers the grid worker's requests on its own thread;
    // null for a host without grids (every request then answers as for a
    // window gone).
    virtual CBatchWindow* GetBatchWindow() = 0;

    // The object whose thread takes an asynchronously executed batch: the
    // sink queues OnExecuteComplete to it, and a host gone meanwhile drops
    // the call.
    virtual QObject* GetHostObject() = 0;
    virtual void OnExecuteComplete(LONG nRecordsAffected, BOOL bFailed, const QString& errorText,
                                   const ADODB::RecordsetPtr& recordset,
                                   const ADODB::ConnectionPtr& connection) = 0;
};
