// Dispatch of one batch of a run: the batch text is prepared and located in
// the editor, then either opened asynchronously on the window's recordset,
// whose ExecuteComplete (handed over by the events sink) starts the worker
// that fetches, or handed to a worker that executes it. Everything here runs
// on the user-interface thread.
#include "querywindow/ChildFrame.h"

#include "common/ErrorText.h"
#include "editor/OrvaneDoc.h"
#include "editor/QryView.h"
#include "execution/BatchSplitter.h"
#include "execution/GridBatchWorker.h"
#include "execution/TextBatchWorker.h"
#include "platform/ado/Ado.h"
#include "platform/ui/OVStatusBar.h"
#include "platform/ui/WaitCursor.h"
#include "querywindow/ProgramHost.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <stdexcept>

namespace
{
// Longer batches show a wait cursor while they are started.
constexpr int kLongBatchChars = 25000;
const QString kUnknownError = QString::fromLatin1(kUnknownErrorText);

QString ExceptionText(const std::exception& e)
{
    const QString text = QString::fromUtf8(e.what()).trimmed();
    return text.isEmpty() ? kUnknownError : text;
}
} // namespace

BOOL CChildFrame::IsBatchOpenedAsynchronously() const
{
    return m_bAsyncSupported && m_batchParams.m_nBatchKind == BatchKindSql &&
           !m_batchParams.m_bFileDbDefinition;
}

bool CChildFrame::BatchTakesCrLf() const
{
    const COrvaneDoc* pDoc = m_pQryView ? m_pQryView->GetDocument() : nullptr;
    return pDoc && pDoc->m_bCrLfFile;
}

void CChildFrame::LocateBatchInEditor(qsizetype nStart)
{
    // The run's text is the editor's (or the held document's) as it runs,
    // one character per line end, so a batch's place in it is its place in
    // the editor counted from where the run's text begins there. Nothing is
    // searched for: a search would read the whole control for a long line.
    int nPosition = m_nEditorSearchPos;
    if (nStart >= 0)
        nPosition = std::max(m_nEditorSearchPos, 0) + static_cast<int>(nStart);
    if (m_bSaveMode)
        m_saveParams.m_nEditorPos = nPosition;
    else
        m_batchParams.m_nEditorPos = nPosition;
}

void CChildFrame::CompleteBatch(WPARAM bError)
{
    if (m_bSaveMode)
        OnSaveBatchDone(bError, static_cast<LPARAM>(-1));
    else if (m_bResultsInText)
        OnTextBatchDone(bError, static_cast<LPARAM>(-1));
    else
        OnGridBatchDone(bError, static_cast<LPARAM>(-1));
}

BOOL CChildFrame::ExecuteBatch(const QString& batch, qsizetype nStart)
{
    std::optional<CWaitCursor> wait;
    auto setMainStatus = [this](const QString& text)
    {
        if (m_pProgramHost)
            m_pProgramHost->SetStatusPaneText(text);
    };
    if (batch.size() > kLongBatchChars)
    {
        wait.emplace();
        setMainStatus(QStringLiteral("Please wait..."));
    }
    BOOL bResult = FALSE;
    QString errorText;
    try
    {
        CloseRecordset();
        qsizetype nLead = 0;
        m_strBatchText = TrimmedBatch(batch, &nLead);
        LocateBatchInEditor(nStart >= 0 ? nStart + nLead : -1);
        // A batch without a CR (most are) is not searched again for one.
        if (m_strBatchText.contains(u'\r'))
        {
            if (m_bCrLineEnds)
                m_strBatchText.replace(QLatin1Char('\r'), QLatin1Char('\n'));
            else
                m_strBatchText.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        }
        // The statements reach the server with the line ends of the script's
        // file, as its own client sends the file's bytes: a literal that
        // spans lines keeps them.
        if (BatchTakesCrLf() && m_strBatchText.contains(u'\n'))
            m_strBatchText.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        if (m_strBatchText.isEmpty())
        {
            CompleteBatch(0);
            setMainStatus(QString());
            return TRUE;
        }
        if (m_bDbmsInformix && !m_bMsdasqlProvider && !m_bCatalogSelectorEnabled &&
            m_strBatchText.startsWith(QStringLiteral("DATABASE"), Qt::CaseInsensitive))
            throw std::runtime_error(kUnknownErrorText);
        if (m_bMaxRecords && m_pRecordset)
        {
            try
            {
                m_pRecordset->PutMaxRecords(
                    m_bDbmsMySql ? -1 : (m_nMaxRecords == 0 ? 1 : m_nMaxRecords));
            }
            catch (...)
            {
                // The worker counts the rows of the limit itself.
            }
        }
        m_batchParams.m_pGrid = nullptr;
        m_batchParams.m_bFetchAbort = 0;
        m_batchParams.m_bExecFlag = 0;
        if (!m_pConnection)
            throw std::runtime_error("The window has no connection.");
        if (IsBatchOpenedAsynchronously())
        {
            if (!m_pRecordset)
                throw std::runtime_error(kUnknownErrorText);
            // A cancel reaches the statement while it still executes.
            SetExecutingRecordset(m_pRecordset);
            // The driver may work long inside the execute too (SQLite's
            // computes a whole result there): below the window, as the
            // workers that fetch.
            const int nPriority = m_nQueryThreadPriority;
            const bool bWindowWaits = !CQryView::NobodySees();
            m_pRecordset->SetAsyncThreadStart(
                [nPriority, bWindowWaits] { SetWorkerThreadPriority(nPriority, bWindowWaits); });
            m_pRecordset->Open(m_strBatchText, m_pConnection, ADODB::adOpenForwardOnly,
                               ADODB::adLockReadOnly, ADODB::adCmdText | ADODB::adAsyncExecute);
            bResult = TRUE;
        }
        // The worker executes the batch itself: it gets no recordset.
        else if (StartBatchWorker(nullptr, m_pConnection, _variant_t(static_cast<LONG>(-1))))
            bResult = TRUE;
        else
            errorText = kUnknownError;
    }
    catch (const _com_error& e)
    {
        errorText = GetAdoErrorsText(m_pConnection);
        if (errorText.isEmpty())
            errorText = GetComErrorText(e);
    }
    catch (const std::exception& e)
    {
        errorText = ExceptionText(e);
    }
    catch (...)
    {
        errorText = kUnknownError;
    }
    if (!bResult)
    {
        SetExecutingRecordset(nullptr);
        m_strBatchText.clear();
        AppendBatchError(errorText.isEmpty() ? kUnknownError : errorText,
                         m_pConnection ? m_pConnection->StatementStart() : 0);
        CompleteBatch(1);
    }
    setMainStatus(QString());
    return bResult;
}

void CChildFrame::OnExecuteComplete(LONG nRecordsAffected, BOOL bFailed, const QString& errorText,
                                    const ADODB::RecordsetPtr& recordset,
                                    const ADODB::ConnectionPtr& connection)
{
    // Only the batch this window is starting; an event of any other use of
    // the connection finds no batch text.
    if (m_bDestroying || m_strBatchText.isEmpty() || !m_bAsyncSupported || !m_bRunning)
        return;
    QString failure;
    try
    {
        if (bFailed)
        {
            // The statement failed while it executed: there is nothing to
            // fetch, and the provider's errors are the batch's error.
            m_strBatchText.clear();
            SetExecutingRecordset(nullptr);
            if (m_bStop)
            {
                CompleteBatch(0);
                return;
            }
            failure = GetAdoErrorsText(connection ? connection : m_pConnection);
            if (failure.isEmpty())
                failure = errorText.trimmed();
            if (failure.isEmpty())
                failure = kUnknownError;
        }
        else if (!StartBatchWorker(recordset, connection, _variant_t(nRecordsAffected)))
            failure = kUnknownError;
    }
    catch (const _com_error& e)
    {
        failure = GetAdoErrorsText(m_pConnection);
        if (failure.isEmpty())
            failure = GetComErrorText(e);
    }
    catch (const std::exception& e)
    {
        failure = ExceptionText(e);
    }
    catch (...)
    {
        failure = kUnknownError;
    }
    if (failure.isEmpty())
        return;
    m_strBatchText.clear();
    SetExecutingRecordset(nullptr);
    const ADODB::ConnectionPtr& ran = connection ? connection : m_pConnection;
    AppendBatchError(failure, ran ? ran->StatementStart() : 0);
    CompleteBatch(1);
}

BOOL CChildFrame::StartBatchWorker(const ADODB::RecordsetPtr& recordset,
                                   const ADODB::ConnectionPtr& connection,
                                   const _variant_t& recordsAffected)
{
    if (!connection)
        throw std::runtime_error("The window has no connection.");
    ParkThreadObject(m_pQueryThread);
    PrepareAfterBatchAsk();
    if (m_bSaveMode)
    {
        const BOOL bStarted = StartSaveWorker(recordset, connection, recordsAffected);
        m_bWorkerRunning = bStarted ? 1 : 0;
        return bStarted;
    }
    m_batchParams.m_pFrame = this;
    m_batchParams.m_pRecordsetStream = recordset;
    m_batchParams.m_pConnectionStream = connection;
    m_batchParams.m_vRecordsAffected = recordsAffected;
    m_batchParams.m_strBatch = std::move(m_strBatchText);
    m_strBatchText.clear();
    m_batchParams.m_pGrid = nullptr;
    m_batchParams.m_strError.clear();
    m_batchParams.m_bGridFatalError = 0;
    m_batchParams.m_bFetchAbort = 0;
    m_batchParams.m_bExecFlag = 0;
    {
        CWindowLock lock(*this);
        m_batchParams.m_nRowsFetched = 0;
    }
    m_batchParams.m_bWidthsApplied = 0;
    BatchWorkerParams* pParams = &m_batchParams;
    const CWndHandle hWnd = GetSafeHandle();
    if (m_bResultsInText)
        m_pQueryThread = std::make_unique<std::jthread>(
            [pParams, hWnd] { ExecuteBatchToTextThreadProc(pParams, hWnd); });
    else
        m_pQueryThread = std::make_unique<std::jthread>(
            [pParams, hWnd] { ExecuteBatchToGridThreadProc(pParams, hWnd); });
    m_bWorkerRunning = 1;
    return TRUE;
}

void CChildFrame::SetExecutingRecordset(const ADODB::RecordsetPtr& recordset)
{
    CWindowLock lock(*this);
    m_pExecutingRecordset = recordset;
}
