// A worker host of the tests' own: plain members in place of a query
// window, so a worker can run on a test thread with nothing of the window
// around it. The lock is a recursive mutex; the texts and lists it guards
// are read by the test only after the worker has ended (or under Lock()).
#pragma once

#include "execution/WorkerHost.h"

#include <QObject>

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

namespace testsupport
{
class FakeWorkerHost : public CWorkerHost
{
public:
    WorkerFacts GetWorkerFacts() const override { return facts; }
    bool IsStopped() const override { return stop != 0; }
    bool IsCancelRequested() const override { return cancelRequested != 0; }
    bool WantsInfoMessages() const override { return collectInfoMessages != 0; }
    void SetCollectInfoMessages(bool bCollect) override { collectInfoMessages = bCollect; }
    void UpdateCollectInfoMessages() override { collectInfoMessages = 1; }
    bool LockHost() override
    {
        if (refuseLock)
            return false;
        lock.lock();
        return true;
    }
    void UnlockHost() override
    {
        if (refuseLock)
        {
            ++unlocksNotHeld;
            return;
        }
        lock.unlock();
    }
    COutputText& Messages() override { return messages; }
    COutputText& TextResults() override { return textResults; }
    int NextErrorBatchNumber() override { return ++errorBatchCount; }
    void AddErrorBatch(const QString& taggedText, int nEditorPos) override
    {
        errorBatches.emplace_back(taggedText, nEditorPos);
    }
    int& SavedResultSets() override { return savedResultSets; }
    bool BatchHasMessages() const override { return batchHasMessages; }
    void SetBatchHasMessages() override { batchHasMessages = true; }
    void SetBatchFailed() override { batchFailed = true; }
    void AppendBatchError(const QString& text, long = 0) override
    {
        std::lock_guard guard(lock);
        batchErrors.push_back(text);
    }
    void SetExecutingRecordset(const ADODB::RecordsetPtr& recordset) override
    {
        std::lock_guard guard(lock);
        executingHistory.push_back(recordset != nullptr);
    }
    BOOL IsBatchOpenedAsynchronously() const override { return FALSE; }
    void WaitForCancelEnd() override { ++cancelWaits; }
    void AskAfterBatch(const QString& /*batch*/) override {}
    void GetMemorySnapshot(QString& text) const override { text = QStringLiteral("memory"); }
    CResultView* GetResultView() const override { return nullptr; }
    CBatchWindow* GetBatchWindow() override { return nullptr; }
    QObject* GetHostObject() override { return &object; }
    void OnExecuteComplete(LONG, BOOL, const QString&, const ADODB::RecordsetPtr&,
                           const ADODB::ConnectionPtr&) override
    {
    }

    WorkerFacts facts;
    std::atomic<int> stop = 0;
    std::atomic<int> cancelRequested = 0;
    std::atomic<int> collectInfoMessages = 1;
    std::atomic<int> cancelWaits = 0;
    std::recursive_mutex lock;
    // Set: LockHost answers false, as a window lock without its section
    // does; an unlock that follows is counted instead of run.
    std::atomic<bool> refuseLock = false;
    std::atomic<int> unlocksNotHeld = 0;
    COutputText messages;
    COutputText textResults;
    int errorBatchCount = 0;
    int savedResultSets = 0;
    std::vector<std::pair<QString, int>> errorBatches;
    bool batchHasMessages = false;
    bool batchFailed = false;
    std::vector<QString> batchErrors;
    // Whether each SetExecutingRecordset call named a recordset.
    std::vector<bool> executingHistory;
    QObject object;
};
} // namespace testsupport
