// Query execution in the query window: whether a run may start, the run's
// start with its output reset and status texts, and the hand-over of the
// query text to the batch dispatch. Everything here runs on the
// user-interface thread.
#include "querywindow/ChildFrame.h"

#include "common/DocumentText.h"
#include "common/ErrorText.h"
#include "editor/OrvaneDoc.h"
#include "editor/QryView.h"
#include "execution/BatchSplitter.h"
#include "execution/ExecutionMessages.h"
#include "execution/GridBatchWorker.h"
#include "explorer/SchemaView.h"
#include "platform/ado/Ado.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/Document.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/OVStatusBar.h"
#include "platform/ui/RichEditCuts.h"
#include "platform/ui/WaitCursor.h"
#include "platform/ui/WinApp.h"
#include "querywindow/ProgramHost.h"
#include "results/LongCellText.h"
#include "results/MSHFlexGrid.h"
#include "results/ResultView.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QTextCursor>
#include <QTextDocumentFragment>

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>
#include <vector>

namespace
{
const QString kPleaseWait = QStringLiteral("Please wait...");
// Editor texts longer than this are read in slices for a run.
constexpr int kSlicedQueryText = 4 * 1024 * 1024;

} // namespace

void CChildFrame::RegisterExecuteHandlers()
{
    ON_MESSAGE(UWM_GRID_BATCH_DONE, &CChildFrame::OnGridBatchDone);
    ON_MESSAGE(UWM_TEXT_BATCH_DONE, &CChildFrame::OnTextBatchDone);
    ON_MESSAGE(UWM_SAVE_BATCH_DONE, &CChildFrame::OnSaveBatchDone);
    ON_COMMAND(ID_EXECUTE_QUERY, &CChildFrame::OnExecuteQuery);
    ON_UPDATE_COMMAND_UI(ID_EXECUTE_QUERY, &CChildFrame::OnUpdateExecuteQuery);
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
        // A text the column is to show whole (one of at most the most
        // characters a column shows) gets at least the room the grid
        // needs to paint it: its width and the cell's margins.
        const QFontMetricsF exact(pControl->GetFont());
        auto need = [&](const QString& text, long row, long col)
        {
            if (text.size() > nMaxChars)
                return 0;
            return static_cast<int>(std::ceil(exact.horizontalAdvance(text))) +
                   pControl->TextRoom(row, col);
        };
        const long nCols = pControl->GetCols();
        const long nRows = std::min<long>(pControl->GetRows() - 1, m_nVisibleGridRows);
        std::vector<int> widths(static_cast<std::size_t>(nCols), 0);
        std::vector<int> needs(static_cast<std::size_t>(nCols), 0);
        widths[0] = metrics.horizontalAdvance(RowNumberMeasureText(pControl->GetRows()));
        for (long col = 1; col < nCols; ++col)
        {
            int& width = widths[static_cast<std::size_t>(col)];
            int& needed = needs[static_cast<std::size_t>(col)];
            const QString caption = pControl->GetTextMatrix(0, col);
            width = measure(caption, QStringLiteral("xx"));
            needed = need(caption, 0, col);
            for (long row = 1; row <= nRows; ++row)
            {
                const QString text = ShownCellText(pControl->GetTextMatrix(row, col));
                width = std::max(width,
                                 measure(text, text.size() < 7 ? QStringLiteral("x") : QString()));
                needed = std::max(needed, need(text, row, col));
            }
        }
        const int nTwipsPerPixel = pControl->TwipsPerPixelX();
        for (long col = 0; col < nCols; ++col)
            pControl->SetColWidth(
                col,
                std::max(static_cast<long>(widths[static_cast<std::size_t>(col)] * dTwipsPerPixel),
                         static_cast<long>(needs[static_cast<std::size_t>(col)]) * nTwipsPerPixel));
    }
    catch (...)
    {
        // The grid keeps its default widths.
    }
}

bool CChildFrame::HasQueryText() const
{
    if (!m_pQryView)
        return false;
    const COrvaneDoc* pDoc = m_pQryView->GetDocument();
    return pDoc && pDoc->HoldsText() ? !pDoc->HeldText().isEmpty()
                                     : !m_pQryView->document()->isEmpty();
}

BOOL CChildFrame::CanExecuteQuery()
{
    // The worker of a run given up at its cancel's bound still writes the
    // run's records until it leaves the driver.
    if (m_bRunGivenUp)
        return FALSE;
    const bool bHasText = HasQueryText();
    if (!m_bDisconnected || !bHasText || m_bRunning || m_bFindInFilesMode || m_bPreviewMode)
        return TRUE;
    CWaitCursor wait;
    // A plain reconnect keeps the stored string with its password and the
    // database the window had; as an automatic one it keeps its connect
    // messages for the question below.
    if (!Reconnect(FALSE, TRUE, FALSE))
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

// A disconnected window may execute: the run reconnects it first.
void CChildFrame::OnUpdateExecuteQuery(CCmdUI* pCmdUI)
{
    const bool bHasText = HasQueryText();
    pCmdUI->Enable(bHasText && !m_bRunning && !m_bRunGivenUp && !m_bFindInFilesMode &&
                   !m_bPreviewMode && (m_bDisconnected || m_nConnectionState == 1));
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
    // A file still loading runs whole.
    if (COrvaneDoc* pDoc = m_pQryView->GetDocument())
    {
        pDoc->FinishLoading();
        // Nobody sees the window: the run takes the text the document
        // holds, shared, not copied.
        if (pDoc->HoldsText())
        {
            text = pDoc->HeldText();
            return;
        }
    }
    const QTextCursor cursor = m_pQryView->textCursor();
    // The text as it runs: a long line shown cut is read whole, and the
    // batch's places in the editor are indexes of that text.
    const CRichEditCtrl edit = m_pQryView->GetRichEditCtrl();
    const bool bCut = HasCutLines(edit);
    if (cursor.hasSelection())
    {
        m_nEditorSearchPos = static_cast<int>(TextIndexFromPosition(edit, cursor.selectionStart()));
        text = bCut ? edit.GetSelText() : cursor.selection().toPlainText();
        m_bCrLineEnds = 1;
    }
    else
        text = bCut ? edit.GetWindowText() : DocumentPlainText(*m_pQryView->document());
    if (bCut)
        text.replace(QChar::Nbsp, QLatin1Char(' '));
}

void CChildFrame::SetRunStatusText(const QString& text)
{
    m_strStatusText = text;
    COVStatusBar::SetPaneText(m_wndStatusBar, 0, text);
    m_wndStatusBar.SetPaneTipText(0, text);
}

QString CChildFrame::RunStartStatusText() const
{
    if (m_bFindInFilesMode)
        return QStringLiteral("Find in files in progress...");
    if (!m_bSaveMode)
        return QStringLiteral("Executing query batch...");
    if ((m_saveParams.m_nFormat == ExportFormatHtml && m_saveParams.m_bOpenHtml) ||
        (m_saveParams.m_nFormat == ExportFormatXml && m_saveParams.m_bXmlAsHtmlTable))
        return QStringLiteral("Executing query batch and publishing '") + m_saveParams.m_strPath +
               QStringLiteral("' ...");
    if (m_saveParams.m_nFormat == ExportFormatDelimitedText && m_saveParams.m_bPublishToExcel)
        return QStringLiteral("Executing query batch and publishing '") + m_saveParams.m_strPath +
               QStringLiteral(".xls' ...");
    return QStringLiteral("Executing query batch and saving '") + m_saveParams.m_strPath +
           QStringLiteral("' ...");
}

void CChildFrame::AppendRunOutput(const QString& text)
{
    CWindowLock lock(*this);
    COutputText& target = m_bResultsInText ? m_strTextResults : m_strMessages;
    if (!target.isEmpty())
        target += QStringLiteral("\n\n");
    target += text;
}

void CChildFrame::ExecuteQuery(BOOL bFindInFiles)
{
    auto setMainStatus = [this](const QString& text)
    {
        if (m_pProgramHost)
            m_pProgramHost->SetStatusPaneText(text);
    };
    if (m_bRunning || m_bFindInFilesMode)
    {
        setMainStatus(QString());
        return;
    }
    // A folder the explorer is reading holds the connection.
    if (m_pSchemaView)
        m_pSchemaView->StopLoading();
    const bool bQueryRun = !bFindInFiles;
    QString errorText;
    try
    {
        // With a separator the first batch starts the exec time once the
        // splitter has cut it; otherwise the run starts it at once.
        QString resourceText;
        const bool bSplit = bQueryRun && UsesBatchSplitter();
        const bool bPleaseWait =
            !(bSplit && (!m_pProgramHost || m_pProgramHost->CheckResources(resourceText)));
        if (bPleaseWait)
            setMainStatus(kPleaseWait);
        else
            ResetExecTime(FALSE);
        ResetRunState(bFindInFiles, bPleaseWait);
        ShowEmptyRunCaption(bFindInFiles);
        ClearRunTexts(bQueryRun);

        if (bFindInFiles)
        {
            setMainStatus(QString());
            RunFindInFiles();
            return;
        }

        if (m_pProgramHost && !m_pProgramHost->CheckResources(resourceText))
        {
            ReportMissingResources(bPleaseWait, resourceText);
            setMainStatus(QString());
            return;
        }

        if (ReadLongTextInSlices(bSplit))
        {
            setMainStatus(QString());
            return;
        }
        GetQueryText(m_strQueryText);
    }
    catch (const std::exception& e)
    {
        errorText = QString::fromUtf8(e.what()).trimmed();
        if (errorText.isEmpty())
            errorText = QStringLiteral("Fatal error.");
    }
    catch (...)
    {
        errorText = QStringLiteral("Fatal error.");
    }
    setMainStatus(QString());
    if (errorText.isEmpty())
    {
        ContinueQueryRun(bQueryRun && UsesBatchSplitter());
        return;
    }
    FailRunStart(errorText);
}

void CChildFrame::ResetRunState(BOOL bFindInFiles, bool bPleaseWait)
{
    m_bFindInFilesMode = bFindInFiles ? 1 : 0;
    if (m_pResultView)
        m_pResultView->m_bFindInFilesResults = m_bFindInFilesMode;
    SetRunStatusText(RunStartStatusText());

    ResetOutput(bPleaseWait ? TRUE : FALSE);
    ResetErrorBatches();
    ResetFileTags();
    m_batchParams.m_strError.clear();
    m_batchParams.m_bGridFatalError = 0;
    m_batchParams.m_bFetchAbort = 0;
    m_batchParams.m_bExecFlag = 0;
    m_bAbortPending = 0;
    if (bPleaseWait)
        ResetExecTime(TRUE);
    if (!m_bOutputVisible)
        OnToggleOutput();
}

void CChildFrame::ShowEmptyRunCaption(BOOL bFindInFiles)
{
    if (bFindInFiles)
        m_strOutputCaption = QStringLiteral("0 occurrence(s) have been found");
    else if (m_bSaveMode)
        m_strOutputCaption = QStringLiteral("Number of result sets saved: 0");
    else if (m_bResultsInText)
        m_strOutputCaption = QStringLiteral("Number of lines of text: 1");
    else
        m_strOutputCaption = QStringLiteral("Results grid #0 of 0; 0 row(s); 0 col(s)");
    COVStatusBar::SetPaneText(m_wndStatusBar, m_nResultInfoPane, m_strOutputCaption);
    if (m_bResultsInText && m_bMsdasqlProvider && m_pRecordset)
    {
        try
        {
            m_pRecordset->PutCacheSize(1);
        }
        catch (...)
        {
            // The text worker reads row by row whatever the cache holds.
        }
    }
}

void CChildFrame::ClearRunTexts(bool bQueryRun)
{
    {
        CWindowLock lock(*this);
        m_strMessages.clear();
        m_strTextResults.clear();
    }
    m_strBatchText.clear();
    if (bQueryRun)
        m_bRunning = 1;
    m_bPublishing = 0;
    m_bExcelCheckerShown = 0;
    m_bCancelRequested = 0;
    m_bStop = 0;
    m_bBatchFailed = 0;
    m_wndCatalogCombo.setEnabled(false);
}

void CChildFrame::ReportMissingResources(bool bPleaseWait, const QString& resourceText)
{
    if (!bPleaseWait)
        ResetExecTime(TRUE);
    AppendRunOutput(resourceText);
    CompleteBatch(1);
}

bool CChildFrame::ReadLongTextInSlices(bool bSplit)
{
    if (m_pQryView && !m_pQryView->textCursor().hasSelection())
    {
        if (COrvaneDoc* pDoc = m_pQryView->GetDocument())
        {
            pDoc->FinishLoading();
            if (pDoc->HoldsText())
                return false;
        }
        if (m_pQryView->document()->characterCount() > kSlicedQueryText)
        {
            // Until the text is read a cancel stops the run the way it
            // stops the splitter.
            m_nEditorSearchPos = 0;
            m_bCrLineEnds = 0;
            m_bSplitting = 1;
            m_pQryView->TakeTextInSlices(
                [this, bSplit](QString text)
                {
                    // The run's text without the white space at its ends,
                    // as a held document's is: the batch is then the text
                    // itself, not a copy made on this thread. Its places
                    // in the editor count from where it begins there.
                    m_nEditorSearchPos = static_cast<int>(TrimBatchInPlace(text));
                    m_strQueryText = std::move(text);
                    ContinueQueryRun(bSplit ? TRUE : FALSE);
                });
            return true;
        }
    }
    return false;
}

void CChildFrame::ContinueQueryRun(BOOL bSplit)
{
    if (m_bDestroying)
        return;
    if (m_bSplitting && m_bStop)
    {
        // Cancelled while the text was read: the run ends as a cancelled
        // splitting does.
        OnSplitDone(0, static_cast<LPARAM>(-1));
        return;
    }
    QString errorText;
    try
    {
        m_bSplitting = 0;
        if (m_strQueryText.isEmpty())
            m_strQueryText = QStringLiteral(" ");
        if (CDocument* pDoc = GetActiveDocument())
            pDoc->SetTitle(QString());
        if (m_bAutoCommit == 0)
            m_bTransactionPending = 1;
        if (bSplit)
            StartBatchSplitter();
        else
            ExecuteBatch(m_strQueryText, 0);
        return;
    }
    catch (const std::exception& e)
    {
        errorText = QString::fromUtf8(e.what()).trimmed();
    }
    catch (...)
    {
        // No text to keep: the failure below reports it as fatal.
    }
    FailRunStart(errorText.isEmpty() ? QStringLiteral("Fatal error.") : errorText);
}

void CChildFrame::FailRunStart(const QString& errorText)
{
    // A run that cannot start still ends, so the window is never left
    // running.
    if (m_bRunning && !m_bBatchCompleted)
    {
        AppendBatchError(errorText);
        CompleteBatch(1);
    }
    AfxMessageBox(errorText, MB_OK | MB_ICONSTOP);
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
        m_pResultView->m_strCurrentLine.clear();
        edit.SetSel(0, 0);
        m_pResultView->setUpdatesEnabled(true);
    }
    m_nMessagesSelStart = m_nMessagesSelEnd = 0;
    m_bNewGrid = 0;
    StopExecTimer();
    m_nCurrentGrid = 0;
    m_bBatchCompleted = 0;
    m_bBatchHasMessages = 0;
    if (m_pResultView)
        m_pResultView->update();
}

BOOL CChildFrame::UsesBatchSplitter() const
{
    return m_strBatchSeparator.isEmpty() ? FALSE : TRUE;
}

void CChildFrame::StartBatchSplitter()
{
    m_strSavedStatusText = m_strStatusText;
    SetRunStatusText(QStringLiteral("Cleaning up..."));
    m_bSplitting = 1;
    m_pSplitterOwner = this;
    QString reason;
    try
    {
        ParkThreadObject(m_pQueryThread);
        const int nPriority = m_nQueryThreadPriority;
        const bool bWindowWaits = !CQryView::NobodySees();
        m_pQueryThread = std::make_unique<std::jthread>(
            [this, nPriority, bWindowWaits]
            {
                SetWorkerThreadPriority(nPriority, bWindowWaits);
                SplitQueryBatchesThreadProc(this);
            });
        return;
    }
    catch (const std::exception& e)
    {
        reason = QString::fromUtf8(e.what()).trimmed();
    }
    catch (...)
    {
        // No text to keep: the failure below reports it without a reason.
    }
    // No splitter: the run ends here as failed.
    CWaitCursor wait;
    if (m_pProgramHost)
        m_pProgramHost->SetStatusPaneText(kPleaseWait);
    try
    {
        DestroyResultGrids();
    }
    catch (...)
    {
        // The grids go with the next run.
    }
    m_strSavedStatusText.clear();
    m_bSplitting = 0;
    ResetExecTime(TRUE);
    AppendFatalError(reason.isEmpty() ? std::nullopt : std::optional<QString>(reason));
    CompleteBatch(1);
}
