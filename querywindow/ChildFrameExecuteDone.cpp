// The end of every batch of a run: the next queued batch, or the end of the
// run with its final status, output and the per-run settings restored.
// Everything here runs on the user-interface thread.
#include "querywindow/ChildFrame.h"

#include "common/RichEditHelpers.h"
#include "execution/BatchSplitter.h"
#include "explorer/SchemaView.h"
#include "platform/ado/Ado.h"
#include "platform/grid/MSHFlexGridCtrl.h"
#include "platform/ui/Document.h"
#include "platform/ui/OVStatusBar.h"
#include "platform/ui/WaitCursor.h"
#include "platform/ui/WinApp.h"
#include "querywindow/ProgramHost.h"
#include "querywindow/UnattendedRun.h"
#include "results/MSHFlexGrid.h"
#include "results/ResultView.h"

#include <QApplication>
#include <QMetaObject>

#include <algorithm>
#include <optional>

namespace
{
const QString kGridCaptionMark = QStringLiteral("Results grid #");
const QString kMessagesCaption = QStringLiteral("Messages");

// How much of a run's text the window keeps once the run has ended: more
// than a printed title's line can show.
constexpr qsizetype kRunTextKeptAfterRun = 4096;
} // namespace

LRESULT CChildFrame::OnTextBatchDone(WPARAM wParam, LPARAM lParam)
{
    return OnGridBatchDone(wParam, lParam);
}

LRESULT CChildFrame::OnSaveBatchDone(WPARAM wParam, LPARAM lParam)
{
    OnTextBatchDone(wParam, lParam);
    if (m_bDestroying || m_bBatchCloseMode || !m_pProgramHost ||
        !m_pProgramHost->IsMainWindowEnabled() || m_pProgramHost->IsMainWindowMinimized() ||
        IsIconic())
        return 0;
    if (m_saveParams.m_bPublishToExcel || m_saveParams.m_bOpenHtml ||
        m_saveParams.m_bXmlAsHtmlTable)
        return 0;
    // The keys go back to the pane that had them, not to the window's
    // frame, which passes none on; a window saving behind the active one
    // takes nothing (the pane is given the focus only in the active window).
    if (m_pProgramHost->GetActiveQueryWindow() == this)
        RestoreFocus();
    return 0;
}

LRESULT CChildFrame::OnGridBatchDone(WPARAM wParam, LPARAM /*lParam*/)
{
    // A worker posts this as its last act, but may still be dropping what
    // it held (a connection) in the driver, and a cancel thread may still
    // wait for its driver: none is waited for here.
    m_bWorkerRunning = 0;
    for (std::unique_ptr<std::jthread>* thread :
         {&m_pQueryThread, &m_pCancelThread, &m_pPublishThread})
        ParkThreadObject(*thread);
    // The end of a run the window gave up at its cancel's bound and has
    // ended for the user already.
    if (m_bRunGivenUp)
    {
        EndGivenUpRun();
        return 0;
    }
    std::optional<CWaitCursor> wait;
    if (!m_batchParams.m_strError.isEmpty())
        wait.emplace();
    if (m_bDestroying)
        return 0;
    if (wParam)
        m_bBatchFailed = 1;
    SetExecutingRecordset(nullptr);
    const bool bGivenUp = !TakeAfterBatchAnswer();
    // The rest of a run whose connection is gone could only fail the same way.
    const bool bConnectionLost = bGivenUp || (wParam && IsConnectionLost());

    if (!m_bAbortPending && !bConnectionLost && RunNextQueuedBatch(wParam))
        return 0;
    if (StartPublishing())
        return 0;

    if (m_bBatchCompleted)
        return 0;
    m_bBatchCompleted = 1;
    ClearPendingBatches(this);
    m_strBatchText.clear();
    if (!m_batchParams.m_bFileDbDefinition && !bConnectionLost)
    {
        CloseRecordset();
        FollowCurrentDatabase();
    }

    const bool bStopped = m_bStop != 0;
    SetRunEndStatus(bStopped);
    ShowRunOutput();
    RestoreRunSettings();
    ClearRunState();
    const bool bFailed = m_bBatchFailed != 0;
    ReportCommandLineRunFailure(bStopped, bFailed);
    ResetOneRunOptions();
    m_wndCatalogCombo.setEnabled(m_bCatalogSelectorEnabled != 0);
    SetRunStatusText(m_strStatusText);
    UpdateExecTime();
    StopExecTimer();
    if (bConnectionLost)
        DisconnectLostConnection();

    if (m_bBatchRunMode)
        WriteBatchRunRecord();

    // What the run freed (its script, statements, messages, the grids it
    // replaced) goes back to the system off this thread, when it is much.
    CMSHFlexGridCtrl::OfferFreedRoom();

    if (m_bBeep)
        QApplication::beep();
    if (CWinApp* app = AfxGetApp())
        for (LONG nCount = 0; app->OnIdle(nCount); ++nCount)
        {
        }

    CloseCommandLineWindowAfterRun();
    return 0;
}

void CChildFrame::SetRunEndStatus(bool bStopped)
{
    if (bStopped)
    {
        SetRunStatusText(QStringLiteral("Query batch canceled"));
        AppendRunOutput(QStringLiteral("Query canceled by user."));
    }
    else if (m_bBatchFailed && m_bAbortPending)
        SetRunStatusText(QStringLiteral("Memory exception occurred.") +
                         QStringLiteral(" Pending results and/or unexecuted batches, if any, "
                                        "have been ignored."));
    else if (m_bBatchFailed)
        SetRunStatusText(QStringLiteral("Query batch completed with errors"));
    else
    {
        SetRunStatusText(m_bBatchHasMessages ? QStringLiteral("Query batch completed with messages")
                                             : QStringLiteral("Query batch completed"));
        CWindowLock lock(*this);
        const bool bNoOutput = m_bResultsInText ? m_strTextResults.isEmpty()
                                                : m_gridList.empty() && m_strMessages.isEmpty();
        if (bNoOutput)
            (m_bResultsInText ? m_strTextResults : m_strMessages) =
                QStringLiteral("The command(s) completed successfully.");
    }
}

void CChildFrame::ShowRunOutput()
{
    // The worker has ended: its last grid counts by its final rows now.
    m_batchParams.m_pGrid = nullptr;
    if (m_bResultsInText)
    {
        ShowTextResultsOfRun();
        return;
    }
    if (!m_batchParams.m_bGridFatalError)
        ShowCurrentResultGrid();
    else
        HideResultGrids();
    if (m_strOutputCaption == kMessagesCaption || m_gridList.empty() || m_bBatchFailed)
        ShowMessagesPane(true);
    if (!m_batchParams.m_strError.isEmpty() && !m_batchParams.m_bExecFlag)
        SelectBatchErrorInMessages();
}

void CChildFrame::ClearRunState()
{
    m_bSplitting = 0;
    m_bRunning = 0;
    m_bPublishing = 0;
    m_bExcelCheckerShown = 0;
    m_bCancelRequested = 0;
    {
        CWindowLock lock(*this);
        m_batchParams.m_nRowsFetched = 0;
    }
    m_strSavedStatusText.clear();
    m_bRunCatalogAnswered = false;
    m_strRunCatalogAnswer.clear();
    m_runCatalogList.reset();
    // The last batch's text served the run alone: a long script is not held
    // twice until the next run.
    m_batchParams.m_strBatch.clear();
    m_saveParams.m_strBatch.clear();
    // Nor is the run's whole text: what reads it once the run has ended (the
    // printed grid's title, drawn on one line; the export's default name)
    // shows the start of it at most.
    if (m_strQueryText.size() > kRunTextKeptAfterRun)
    {
        qsizetype nKept = kRunTextKeptAfterRun;
        if (m_strQueryText.at(nKept - 1).isHighSurrogate())
            --nKept;
        m_strQueryText = m_strQueryText.left(nKept);
    }
}

void CChildFrame::ReportCommandLineRunFailure(bool bStopped, bool bFailed)
{
    // A window of a command-line run that failed or was cancelled stays
    // open for the user, in front.
    if ((m_bBatchCloseMode || m_bBatchRunMode) && (bStopped || bFailed))
        if (m_pProgramHost)
        {
            QString output;
            {
                CWindowLock lock(*this);
                output = m_strMessages.isEmpty() ? m_strTextResults : m_strMessages;
            }
            const CDocument* document = GetActiveDocument();
            m_pProgramHost->NoteBatchRunFailure(document ? document->GetPathName() : QString(),
                                                m_strStatusText, output);
        }
    if (m_bBatchCloseMode && !m_bBatchRunMode && (bStopped || bFailed))
    {
        m_bBatchCloseMode = 0;
        if (bFailed && m_pProgramHost && m_pProgramHost->IsMainWindowEnabled())
            RestoreAndActivate();
    }
}

void CChildFrame::ResetOneRunOptions()
{
    m_bStop = 0;
    m_bBatchFailed = 0;
    if (m_bMaxRecords)
    {
        // A row limit holds for one run.
        m_bMaxRecords = 0;
        try
        {
            if (m_pRecordset)
                m_pRecordset->PutMaxRecords(0);
        }
        catch (...)
        {
            // The next limit is set before its run anyway.
        }
    }
    m_batchParams.m_nBatchKind = BatchKindSql;
    if (m_bDbmsMySql)
        m_strDefinitionColumn.clear();
    m_batchParams.m_bFileDbDefinition = 0;
    // The explorer's statements borrow the results mode and a separator for
    // their run.
    if (m_pSchemaView)
        m_pSchemaView->OnRunDone();
    m_batchParams.m_bFetchAbort = 0;
    m_bAbortPending = 0;
    m_batchParams.m_bExecFlag = 0;
    m_batchParams.m_pRecordsetStream.reset();
    m_batchParams.m_pConnectionStream.reset();
}

namespace
{
// How long a run nobody answers for waits for its driver's rollback.
constexpr int kUnattendedRollbackMilliseconds = 30000;
} // namespace

void CChildFrame::CloseCommandLineWindowAfterRun()
{
    // A command-line window closes after its run, unless autocommit is off
    // (a transaction may be open) or its document has changes. Nobody can
    // say whether to commit in a run without a display: the transaction is
    // rolled back, as the answer No would, and the window closes.
    const UnattendedRunHooks* unattended = GetUnattendedRunHooks();
    if ((m_bBatchCloseMode || m_bBatchRunMode) && !m_bAutoCommit && unattended)
    {
        // A run that failed to connect has no transaction to end.
        if (m_bInTransaction)
        {
            // A driver that never answers must not keep the run from ending.
            const bool bRolledBack =
                EndTransaction(FALSE, FALSE, kUnattendedRollbackMilliseconds) != 0;
            const bool bGivenUp = m_bEndTransactionGivenUp;
            // Closing the connection ends a transaction the rollback could
            // not end, uncommitted too; the close must not ask about it.
            m_bInTransaction = 0;
            m_bTransactionPending = 0;
            const CDocument* document = GetActiveDocument();
            // Statements of the script may have committed on their own: what
            // is known is that the work since the last commit is not kept.
            const QString text =
                QLatin1Char('[') + (document ? document->GetPathName() : QString()) +
                QStringLiteral("]\nAutocommit is off and nobody can answer whether to "
                               "commit: ") +
                (bRolledBack ? QStringLiteral("the work since the last commit was rolled back.")
                 : bGivenUp
                     ? QStringLiteral("the database driver did not finish the rollback within "
                                      "%1 seconds; the run was ended without it, and the "
                                      "transaction ends uncommitted when the connection closes.")
                           .arg(kUnattendedRollbackMilliseconds / 1000)
                     : QStringLiteral("the rollback failed; the transaction ends "
                                      "uncommitted when the connection closes."));
            if (bGivenUp && unattended->driverCallGivenUp)
            {
                // The connection is the driver's now: nothing may touch it.
                unattended->driverCallGivenUp(text);
                return;
            }
            unattended->noteUncommittedWork(text, bRolledBack);
        }
    }
    else if ((m_bBatchCloseMode || m_bBatchRunMode) && !m_bAutoCommit)
    {
        if (m_pProgramHost && m_pProgramHost->IsMainWindowEnabled() &&
            m_pProgramHost->IsMainWindowMinimized())
            RestoreAndActivate();
        m_bBatchCloseMode = 0;
        m_bBatchRunMode = 0;
    }
    if (m_bBatchCloseMode || m_bBatchRunMode)
    {
        m_bBatchCloseMode = 0;
        m_bBatchRunMode = 0;
        CDocument* pDoc = GetActiveDocument();
        if ((!pDoc || !pDoc->IsModified()) && m_pProgramHost &&
            m_pProgramHost->IsMainWindowEnabled())
        {
            ::PostMessage(GetSafeHandle(), WM_CLOSE);
            m_bClosing = 1;
        }
    }
}

BOOL CChildFrame::RunNextQueuedBatch(WPARAM bError)
{
    QString batch;
    qsizetype nStart = -1;
    if (!PopNextBatch(batch, &nStart))
        return FALSE;
    // The batch taken is this run's alone: trimmed where it is.
    const qsizetype nLead = TrimBatchInPlace(batch);
    if (nStart >= 0)
        nStart += nLead;
    const bool bGridError = !m_bResultsInText && !m_batchParams.m_strError.isEmpty();
    if (bGridError && m_batchParams.m_bGridFatalError)
        HideResultGrids();
    if (m_bStop || m_batchParams.m_bFileDbDefinition || bGridError ||
        (m_bBatchFailed && m_bStopOnFailedBatch))
        return FALSE;
    // The next batch starts from the window's queue, not from inside this
    // call: an empty batch, or one that fails to start, ends through this
    // routine at once, and a script of many such batches would otherwise
    // nest one call deeper per batch until the stack runs out.
    QMetaObject::invokeMethod(
        this,
        [this, batch, nStart, bPreviousError = bError ? TRUE : FALSE]
        {
            if (m_bDestroying)
                return;
            // A cancel between the batches ends the run here.
            if (m_bStop)
                CompleteBatch(0);
            else
                RunNextBatch(batch, bPreviousError, nStart);
        },
        Qt::QueuedConnection);
    return TRUE;
}

void CChildFrame::PrepareAfterBatchAsk()
{
    using Kind = AfterBatchCatalogAsk::Kind;
    AfterBatchCatalogAsk& ask = m_afterBatchAsk;
    ask = AfterBatchCatalogAsk();
    // A command-line window asks the server nothing on its own account
    // between or after its batches: it closes by itself after the run, and
    // a server that stopped answering would keep the run alive.
    if (m_bBatchCloseMode || m_bBatchRunMode || m_batchParams.m_bFileDbDefinition ||
        m_batchParams.m_nBatchKind != BatchKindSql || !m_pConnection)
        return;
    if (!m_bCatalogSelectorEnabled)
    {
        if (m_strCurrentCatalog.isEmpty())
            return;
        ask.kind = Kind::ReadWhenMentioned;
        ask.words = m_bDbmsPervasive
                        ? QStringList{QStringLiteral("USE")}
                        : QStringList{QStringLiteral("USE"),       QStringLiteral("DATABASE"),
                                      QStringLiteral("DB"),        QStringLiteral("SERVER"),
                                      QStringLiteral("SRVR"),      QStringLiteral("CATALOG"),
                                      QStringLiteral("DATASOURCE")};
    }
    else if (m_bTSqlFamily || m_bDbmsMySql || m_bDbmsPervasive)
    {
        ask.kind = Kind::FollowWhenMentioned;
        ask.words = {QStringLiteral("USE")};
    }
    else if (m_bDbmsInformix)
    {
        ask.kind = Kind::FollowWhenMentioned;
        ask.words = {QStringLiteral("DATABASE")};
    }
    else if ((m_bPostgreSqlViaMsdasql && !m_bCatalogFromProperty) || m_strCurrentCatalog.isEmpty())
        return;
    else
        ask.kind = Kind::FollowWhenChanged;
    ask.strCurrent = m_strCurrentCatalog;
    ask.bSelectorListed = m_bCatalogSelectorEnabled != 0;
    if (ask.bSelectorListed)
        ask.listed = ListedCatalogs();
    ask.question = CatalogQuestionNow();
    // The window's recordset stays the window's: the worker asks on one of
    // its own.
    ask.question.recordset = nullptr;
    // A cancel reaches the program's own statement as it would the batch's.
    ask.question.executing = [this](const ADODB::RecordsetPtr& recordset)
    { SetExecutingRecordset(recordset); };
}

bool CChildFrame::TakeAfterBatchAnswer()
{
    AfterBatchCatalogAsk& ask = m_afterBatchAsk;
    if (ask.kind == AfterBatchCatalogAsk::Kind::None)
        return true;
    if (ask.givenUp.call)
    {
        // Its call still holds the connection in the driver.
        const ADODB::DriverCallAnswer givenUp = ask.givenUp;
        const int nMilliseconds = ask.nMilliseconds;
        ask = AfterBatchCatalogAsk();
        GiveUpAndDisconnect(givenUp, nMilliseconds);
        return false;
    }
    TakeCatalogFlags(ask.question);
    if (ask.bAsked)
    {
        m_bRunCatalogAnswered = true;
        m_strRunCatalogAnswer = ask.strAnswer;
        m_runCatalogList = std::move(ask.catalogs);
    }
    ask = AfterBatchCatalogAsk();
    return true;
}

void CChildFrame::FollowCurrentDatabase()
{
    // The answer the worker brought after the run's batches; the window
    // asks nothing itself here.
    if (m_bRunCatalogAnswered)
    {
        const QString name = m_strRunCatalogAnswer;
        if (!m_bCatalogSelectorEnabled)
        {
            if (!name.isEmpty() && name.compare(m_strCurrentCatalog, Qt::CaseInsensitive) != 0)
            {
                m_strCurrentCatalog = name;
                UpdateTitle();
            }
        }
        else
        {
            QString message;
            if (!SelectCatalogNamed(name, m_runCatalogList, message) && !message.isEmpty() &&
                !m_bBatchFailed)
            {
                m_bBatchFailed = 1;
                AppendRunOutput(message);
            }
        }
    }
    m_bRunCatalogAnswered = false;
    m_strRunCatalogAnswer.clear();
    m_runCatalogList.reset();
    if (m_bTSqlFamily && !m_bBatchFailed)
        TrackSessionSettings(m_strBatchSeparator.isEmpty() ? m_strQueryText
                                                           : m_batchParams.m_strBatch);
}

void CChildFrame::RefreshCurrentDatabase()
{
    if (m_strCurrentCatalog.isEmpty())
        return;
    if (m_bDbmsPervasive && !m_strQueryText.contains(QStringLiteral("USE"), Qt::CaseInsensitive))
        return;
    QString name;
    GetCurrentCatalogName(name, FALSE);
    if (!name.isEmpty() && name.compare(m_strCurrentCatalog, Qt::CaseInsensitive) != 0)
    {
        m_strCurrentCatalog = name;
        UpdateTitle();
    }
}

void CChildFrame::ShowTextResultsOfRun()
{
    if (!m_pResultView)
    {
        CWindowLock lock(*this);
        if (!m_bBatchRunMode)
            m_strTextResults.clear();
        return;
    }
    QString taken;
    qsizetype nFrom = 0;
    long nPositions = -1;
    long nLineEnds = -1;
    bool bAppended = false;
    bool bAny = false;
    {
        CWindowLock lock(*this);
        bAny = !m_strTextResults.isEmpty();
        // The worker has ended: the rest goes to the pane as it is, neither
        // copied nor counted again, since either would stall the window for
        // a time that grows with the text.
        if (bAny)
            bAppended = ShareShownText(m_strTextResults, taken, nFrom, nPositions, nLineEnds);
        if (bAny && !m_bBatchRunMode)
            m_strTextResults.clear();
    }
    CRichEditCtrl edit = m_pResultView->GetRichEditCtrl();
    // A long text goes on into the pane after the run has ended; the
    // caption counts the lines the pane holds once it is all in.
    if (bAny)
        PutShownText(std::move(taken), bAppended, false, true, nFrom, nPositions, nLineEnds);
    m_strOutputCaption =
        m_bSaveMode ? QStringLiteral("Number of result sets saved: %1").arg(m_nSavedResultSets)
                    : QStringLiteral("Number of lines of text: %1").arg(edit.GetFinalLineCount());
    COVStatusBar::SetPaneText(m_wndStatusBar, m_nResultInfoPane, m_strOutputCaption);
    m_pResultView->update();
}

void CChildFrame::RestoreRunSettings()
{
    if (m_bResultsInText && !m_bSaveMode && m_bMsdasqlProvider && m_pRecordset)
    {
        try
        {
            m_pRecordset->PutCacheSize(m_nCacheSize);
        }
        catch (...)
        {
            // The next text run sets its own cache size.
        }
    }
    if (m_bTemporarySeparator)
    {
        m_strBatchSeparator.clear();
        m_bTemporarySeparator = 0;
    }
    if (m_bSaveMode)
    {
        m_bSaveMode = 0;
        m_saveParams.m_strPath.clear();
        if (m_bTextModeForSave)
        {
            m_bResultsInText = 0;
            m_bTextModeForSave = 0;
        }
    }
}

void CChildFrame::ShowCurrentResultGrid()
{
    if (m_bResultsInText || m_gridList.empty() || !m_strOutputCaption.contains(kGridCaptionMark))
        return;
    const int nNumber = std::clamp(m_nCurrentGrid == 0 ? 1 : m_nCurrentGrid, 1,
                                   static_cast<int>(m_gridList.size()));
    ShowResultGrid(m_gridList[nNumber - 1], nNumber);
}
