// Query execution in the query window: the run's start, the one batch of a
// run handed to the grid worker, the completion routine that ends the run,
// and cancel. Everything here runs on the user-interface thread.
#include "querywindow/ChildFrame.h"

#include "app/MainFrame.h"
#include "app/OVStatusBar.h"
#include "common/ErrorText.h"
#include "editor/QryView.h"
#include "execution/ExecutionMessages.h"
#include "execution/GridBatchWorker.h"
#include "platform/ado/Ado.h"
#include "platform/ui/WinApp.h"
#include "results/MSHFlexGrid.h"
#include "results/ResultView.h"

#include <QFontMetrics>
#include <QKeySequence>
#include <QShortcut>
#include <QTextCursor>
#include <QTextDocumentFragment>

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <vector>

namespace
{
const QString kUnknownError = QStringLiteral("An unknown error has occurred.");
const QString kGridCaptionMark = QStringLiteral("Results grid #");
const QString kMessagesCaption = QStringLiteral("Messages");

} // namespace

void CChildFrame::RegisterExecuteHandlers()
{
    ON_MESSAGE(UWM_GRID_BATCH_DONE, &CChildFrame::OnGridBatchDone);
    // A new grid gets its column widths just before it is listed and shown.
    ON_MESSAGE(UWM_GRID_REDRAW,
               [this](WPARAM wParam, LPARAM lParam) -> LRESULT
               {
                   if (wParam && m_bNewGrid && m_pResultView)
                       SizeNewGridColumns(
                           m_pResultView->FindGrid(reinterpret_cast<const void*>(lParam)));
                   return OnGridRedraw(wParam, lParam);
               });
    ON_COMMAND(ID_EXECUTE_QUERY, &CChildFrame::OnExecuteQuery);
    ON_COMMAND(ID_CANCEL_QUERY, &CChildFrame::OnCancelQuery);
    // F5, Ctrl+E and Alt+X execute from anywhere in the window, the editor
    // included.
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_F5), QKeySequence(Qt::CTRL | Qt::Key_E),
                                     QKeySequence(Qt::ALT | Qt::Key_X)})
    {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        QObject::connect(shortcut, &QShortcut::activated, this, [this] { OnExecuteQuery(); });
    }
}

void CChildFrame::SizeNewGridColumns(CMSHFlexGrid* pGrid)
{
    if (!pGrid)
        return;
    try
    {
        CMSHFlexGridCtrl* pControl = pGrid->GetControl();
        const QFontMetrics metrics(pControl->GetFont());
        const double dTwipsPerPixel =
            0.95 * (m_nTwipsPerPixel > 0 ? m_nTwipsPerPixel : pControl->TwipsPerPixelX());
        const int nMaxChars = std::max(m_nMaxColumnChars, 1);
        // Short texts get one character more, so they never touch the grid
        // lines; long ones are measured up to the most characters a column
        // shows.
        auto measure = [&](const QString& text, const QString& extra)
        {
            const QString measured = text.size() > nMaxChars ? text.left(nMaxChars) : text + extra;
            return metrics.horizontalAdvance(measured);
        };
        const long nCols = pControl->GetCols();
        const long nRows = std::min<long>(pControl->GetRows() - 1, m_nVisibleGridRows);
        std::vector<int> widths(static_cast<std::size_t>(nCols), 0);
        widths[0] = metrics.horizontalAdvance(QStringLiteral("XXXX"));
        for (long col = 1; col < nCols; ++col)
        {
            int& width = widths[static_cast<std::size_t>(col)];
            width = measure(pControl->GetTextMatrix(0, col), QStringLiteral("xx"));
            for (long row = 1; row <= nRows; ++row)
            {
                const QString text = pControl->GetTextMatrix(row, col);
                width = std::max(width,
                                 measure(text, text.size() < 7 ? QStringLiteral("x") : QString()));
            }
        }
        for (long col = 0; col < nCols; ++col)
            pControl->SetColWidth(
                col, static_cast<long>(widths[static_cast<std::size_t>(col)] * dTwipsPerPixel));
    }
    catch (...)
    {
        // The grid keeps its default widths.
    }
}

BOOL CChildFrame::CanExecuteQuery()
{
    const bool bHasText = m_pQryView && !m_pQryView->document()->isEmpty();
    if (!m_bDisconnected || !bHasText || m_bRunning || m_bFindInFilesMode || m_bPreviewMode)
        return TRUE;
    // A window opened without a connection may have connected since.
    if (m_pConnection && (m_pConnection->State() & ADODB::adStateOpen))
        return TRUE;
    if (!Connect(m_strConnectionString, std::nullopt, TRUE, FALSE, FALSE))
        return FALSE;
    if (m_bAutoCommitDefault && !m_strConnectMessages.isEmpty())
    {
        const QString question =
            m_strConnectMessages + QStringLiteral("\n\nDo you want to continue?");
        m_strConnectMessages.clear();
        return AfxMessageBox(question, MB_YESNO | MB_ICONQUESTION) == IDYES ? TRUE : FALSE;
    }
    return TRUE;
}

void CChildFrame::OnExecuteQuery()
{
    if (CanExecuteQuery())
        ExecuteQuery(FALSE);
}

void CChildFrame::GetQueryText(QString& text)
{
    m_nEditorSearchPos = 0;
    m_bCrLineEnds = 0;
    if (!m_pQryView)
    {
        text.clear();
        return;
    }
    const QTextCursor cursor = m_pQryView->textCursor();
    if (cursor.hasSelection())
    {
        m_nEditorSearchPos = cursor.selectionStart();
        text = cursor.selection().toPlainText();
    }
    else
        text = m_pQryView->toPlainText();
}

void CChildFrame::ExecuteQuery(BOOL bFindInFiles)
{
    auto setMainStatus = [this](const QString& text)
    {
        if (m_pMainFrame)
            COVStatusBar::SetPaneText(m_pMainFrame->m_wndStatusBar, 0, text);
    };
    if (m_bRunning || m_bFindInFilesMode)
    {
        setMainStatus(QString());
        return;
    }
    try
    {
        setMainStatus(QStringLiteral("Please wait..."));
        m_bFindInFilesMode = bFindInFiles ? 1 : 0;
        m_strStatusText = QStringLiteral("Executing query batch...");
        COVStatusBar::SetPaneText(m_wndStatusBar, 0, m_strStatusText);
        ResetOutput(TRUE);
        ResetErrorBatches();
        m_batchParams.m_strError.clear();
        m_batchParams.m_bGridFatalError = 0;
        m_batchParams.m_bFetchAbort = 0;
        m_batchParams.m_bExecFlag = 0;
        m_bAbortPending = 0;
        if (!m_bOutputVisible)
            OnToggleOutput();
        m_strOutputCaption = QStringLiteral("Results grid #0 of 0; 0 row(s); 0 col(s)");
        COVStatusBar::SetPaneText(m_wndStatusBar, m_nResultInfoPane, m_strOutputCaption);
        {
            CSafeLock lock(m_lock);
            m_strMessages.clear();
            m_strTextResults.clear();
        }
        m_strBatchText.clear();
        m_bRunning = 1;
        m_bPublishing = 0;
        m_bExcelCheckerShown = 0;
        m_bCancelRequested = 0;
        m_bStop = 0;
        m_bBatchFailed = 0;
        m_wndCatalogCombo.setEnabled(false);

        GetQueryText(m_strQueryText);
        if (m_strQueryText.isEmpty())
            m_strQueryText = QStringLiteral(" ");
        if (m_bAutoCommit == 0)
            m_bTransactionPending = 1;
        ExecuteBatch(m_strQueryText);
    }
    catch (const std::exception& e)
    {
        // A run that cannot start still ends, so the window is never left
        // running.
        const QString text = QString::fromUtf8(e.what()).trimmed();
        AppendBatchError(text.isEmpty() ? QStringLiteral("Fatal error.") : text);
        OnGridBatchDone(1, static_cast<LPARAM>(-1));
    }
    catch (...)
    {
        AppendBatchError(QStringLiteral("Fatal error."));
        OnGridBatchDone(1, static_cast<LPARAM>(-1));
    }
    setMainStatus(QString());
}

BOOL CChildFrame::ExecuteBatch(const QString& batch)
{
    try
    {
        CloseRecordset();
        m_strBatchText = batch.trimmed();
        m_batchParams.m_nEditorPos = m_nEditorSearchPos;
        m_strBatchText.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        m_strBatchText.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        if (m_strBatchText.isEmpty())
        {
            OnGridBatchDone(0, static_cast<LPARAM>(-1));
            return TRUE;
        }
        m_batchParams.m_pGrid = nullptr;
        m_batchParams.m_bFetchAbort = 0;
        m_batchParams.m_bExecFlag = 0;
        if (StartBatchWorker(m_pRecordset, m_pConnection, _variant_t(static_cast<LONG>(-1))))
            return TRUE;
        AppendBatchError(kUnknownError);
    }
    catch (const _com_error& e)
    {
        QString text = GetAdoErrorsText(m_pConnection);
        AppendBatchError(text.isEmpty() ? GetComErrorText(e) : text);
    }
    catch (const std::exception& e)
    {
        const QString text = QString::fromUtf8(e.what()).trimmed();
        AppendBatchError(text.isEmpty() ? kUnknownError : text);
    }
    OnGridBatchDone(1, static_cast<LPARAM>(-1));
    return FALSE;
}

BOOL CChildFrame::StartBatchWorker(const ADODB::RecordsetPtr& recordset,
                                   const ADODB::ConnectionPtr& connection,
                                   const _variant_t& recordsAffected)
{
    if (!connection)
        throw std::runtime_error("The window has no connection.");
    JoinThreadObject(m_pQueryThread);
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
        CSafeLock lock(m_lock);
        m_batchParams.m_nRowsFetched = 0;
    }
    m_batchParams.m_bWidthsApplied = 0;
    BatchWorkerParams* pParams = &m_batchParams;
    const CWndHandle hWnd = GetSafeHandle();
    m_pQueryThread = std::make_unique<std::jthread>(
        [pParams, hWnd] { ExecuteBatchToGridThreadProc(pParams, hWnd); });
    return TRUE;
}

void CChildFrame::ResetOutput(BOOL bDestroyGrids)
{
    if (m_pResultView)
        m_pResultView->setUpdatesEnabled(false);
    if (bDestroyGrids)
    {
        try
        {
            DestroyResultGrids();
        }
        catch (...)
        {
            // A grid that cannot go now goes with the view.
        }
    }
    else
        HideResultGrids();
    if (m_pResultView)
    {
        CRichEditCtrl edit = m_pResultView->GetRichEditCtrl();
        edit.SetWindowText(QString());
        edit.SetSel(0, 0);
        m_pResultView->setUpdatesEnabled(true);
        m_pResultView->update();
    }
    m_nMessagesSelStart = m_nMessagesSelEnd = 0;
    m_bNewGrid = 0;
    m_nCurrentGrid = 0;
    m_bBatchCompleted = 0;
    m_bBatchHasMessages = 0;
}

void CChildFrame::SetExecutingRecordset(const ADODB::RecordsetPtr& recordset)
{
    CSafeLock lock(m_lock);
    m_pExecutingRecordset = recordset;
}

LRESULT CChildFrame::OnGridBatchDone(WPARAM wParam, LPARAM /*lParam*/)
{
    // The worker posts this as its last act, so it is ending now.
    JoinThreadObject(m_pQueryThread);
    JoinThreadObject(m_pCancelThread);
    if (wParam)
        m_bBatchFailed = 1;
    if (m_bBatchCompleted)
        return 0;
    m_bBatchCompleted = 1;
    m_pendingBatches.clear();
    m_strBatchText.clear();
    CloseRecordset();

    if (m_bStop)
    {
        m_strStatusText = QStringLiteral("Query batch canceled");
        CSafeLock lock(m_lock);
        if (!m_strMessages.isEmpty())
            m_strMessages += QStringLiteral("\n\n");
        m_strMessages += QStringLiteral("Query canceled by user.");
    }
    else if (m_bBatchFailed && m_bAbortPending)
        m_strStatusText = QStringLiteral("Memory exception occurred.") +
                          QStringLiteral(" Pending results and/or unexecuted batches, if any, "
                                         "have been ignored.");
    else if (m_bBatchFailed)
        m_strStatusText = QStringLiteral("Query batch completed with errors");
    else
    {
        m_strStatusText = m_bBatchHasMessages
                              ? QStringLiteral("Query batch completed with messages")
                              : QStringLiteral("Query batch completed");
        CSafeLock lock(m_lock);
        if (m_gridList.empty() && m_strMessages.isEmpty())
            m_strMessages = QStringLiteral("The command(s) completed successfully.");
    }

    // The worker has ended: its last grid counts by its final rows now.
    m_batchParams.m_pGrid = nullptr;
    if (!m_batchParams.m_bGridFatalError)
        ShowCurrentResultGrid();
    else
        HideResultGrids();
    if (m_strOutputCaption == kMessagesCaption || m_gridList.empty() || m_bBatchFailed)
        ShowMessagesPane();
    if (!m_batchParams.m_strError.isEmpty() && !m_batchParams.m_bExecFlag)
        SelectBatchErrorInMessages();

    m_bSplitting = 0;
    m_bRunning = 0;
    m_bPublishing = 0;
    m_bExcelCheckerShown = 0;
    m_bCancelRequested = 0;
    {
        CSafeLock lock(m_lock);
        m_batchParams.m_nRowsFetched = 0;
    }
    m_strSavedStatusText.clear();
    m_bStop = 0;
    m_bBatchFailed = 0;
    // A row limit holds for one run.
    m_bMaxRecords = 0;
    if (m_batchParams.m_nBatchKind != BatchKindSql)
        m_batchParams.m_nBatchKind = BatchKindSql;
    m_batchParams.m_bFetchAbort = 0;
    m_batchParams.m_bExecFlag = 0;
    m_bAbortPending = 0;
    m_batchParams.m_pRecordsetStream.reset();
    m_batchParams.m_pConnectionStream.reset();
    m_wndCatalogCombo.setEnabled(m_bCatalogSelectorEnabled != 0);
    COVStatusBar::SetPaneText(m_wndStatusBar, 0, m_strStatusText);
    return 0;
}

void CChildFrame::ShowCurrentResultGrid()
{
    if (m_bResultsInText || m_gridList.empty() || !m_strOutputCaption.contains(kGridCaptionMark))
        return;
    const int nNumber = std::clamp(m_nCurrentGrid == 0 ? 1 : m_nCurrentGrid, 1,
                                   static_cast<int>(m_gridList.size()));
    ShowResultGrid(m_gridList[nNumber - 1], nNumber);
}
