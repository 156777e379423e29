// What the window's worker threads and its connection-events sink reach of
// it: its run facts, flags, lock and texts, as CWorkerHost declares them.
#include "querywindow/ChildFrame.h"

#include "editor/QryView.h"
#include "platform/ado/Ado.h"
#include "platform/ado/DriverCall.h"

WorkerFacts CChildFrame::GetWorkerFacts() const
{
    WorkerFacts facts;
    facts.bMultipleResults = m_bMultipleResults != 0;
    facts.bAsyncSupported = m_bAsyncSupported != 0;
    facts.bMaxRecords = m_bMaxRecords != 0;
    facts.nMaxRecords = m_nMaxRecords;
    facts.nVisibleGridRows = m_nVisibleGridRows;
    facts.nQueryThreadPriority = m_nQueryThreadPriority;
    facts.bWindowWaits = !CQryView::NobodySees();
    facts.bResultsInText = m_bResultsInText != 0;
    facts.bMsdasqlProvider = m_bMsdasqlProvider != 0;
    facts.bSybase15 = m_bSybase15 != 0;
    facts.bDbmsMySql = m_bDbmsMySql != 0;
    facts.bTrimTrailingWhitespace = m_bTrimTrailingWhitespace != 0;
    facts.strCatalogSeparator = m_strCatalogSeparator;
    facts.strDefinitionColumn = m_strDefinitionColumn;
    facts.strDbmsName = m_strDbmsName;
    facts.strFatalErrorAdvice = m_strFatalErrorAdvice;
    return facts;
}

bool CChildFrame::IsStopped() const
{
    return m_bStop != 0;
}

bool CChildFrame::IsCancelRequested() const
{
    return m_bCancelRequested != 0;
}

bool CChildFrame::WantsInfoMessages() const
{
    return m_bRunning && m_bCollectInfoMessages && !m_batchParams.m_bExecFlag;
}

void CChildFrame::SetCollectInfoMessages(bool bCollect)
{
    m_bCollectInfoMessages = bCollect ? 1 : 0;
}

bool CChildFrame::LockHost()
{
    return m_lock.Lock() != FALSE;
}

void CChildFrame::UnlockHost()
{
    m_lock.Unlock();
}

COutputText& CChildFrame::Messages()
{
    return m_strMessages;
}

COutputText& CChildFrame::TextResults()
{
    return m_strTextResults;
}

int CChildFrame::NextErrorBatchNumber()
{
    return ++m_nErrorBatchCount;
}

void CChildFrame::AddErrorBatch(const QString& taggedText, int nEditorPos)
{
    m_errorBatches.emplace_back(taggedText, nEditorPos);
}

int& CChildFrame::SavedResultSets()
{
    return m_nSavedResultSets;
}

bool CChildFrame::BatchHasMessages() const
{
    return m_bBatchHasMessages != 0;
}

void CChildFrame::SetBatchHasMessages()
{
    m_bBatchHasMessages = 1;
}

void CChildFrame::SetBatchFailed()
{
    m_bBatchFailed = 1;
}

void CChildFrame::WaitForCancelEnd()
{
    WaitForCancelToFinish(this);
}

void CChildFrame::GetMemorySnapshot(QString& text) const
{
    FormatMemorySnapshot(text);
}

CResultView* CChildFrame::GetResultView() const
{
    return m_pResultView;
}

CBatchWindow* CChildFrame::GetBatchWindow()
{
    return this;
}

QObject* CChildFrame::GetHostObject()
{
    return this;
}

void CChildFrame::AskAfterBatch(const QString& batch)
{
    // The worker's thread: the ask holds a copy of what it needs of the
    // window, made before the batch started; the window reads its answer
    // only once the worker has ended. A cancelled batch may have switched
    // database before it stopped, so it is asked after a cancel too, on a
    // thread of its own and bounded as the program's own calls are.
    long seconds = 0;
    try
    {
        const ADODB::ConnectionPtr& connection = m_afterBatchAsk.question.connection;
        seconds = connection ? connection->LoginTimeout() : 0;
    }
    catch (...)
    {
        seconds = 0;
    }
    ::AskCatalogAfterBatchWithin(m_afterBatchAsk, batch, ADODB::OwnCallBoundMilliseconds(seconds));
}
