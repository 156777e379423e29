// Execute and save in the query window: the Execute and Save As commands
// with their export dialog, save mode for one run, and the start of the
// save worker for each of its batches. Everything here runs on the
// user-interface thread.
#include "querywindow/ChildFrame.h"

#include "explorer/SchemaView.h"
#include "querywindow/ProgramHost.h"

#include "common/FileHelpers.h"
#include "editor/OrvaneDoc.h"
#include "editor/QryView.h"
#include "execution/SaveBatchWorker.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WaitCursor.h"
#include "results/ExportDialogEx.h"
#include "results/ResultView.h"

#include <stdexcept>

namespace
{
// Each entry is a description and its patterns, separated by bars. The order matters:
// ExecuteAndSaveWithDialog takes the index of the chosen filter as the export format, so an entry
// moved or inserted here changes what the others select.
const QString kSaveFilter =
    QStringLiteral("Export Files (*.csv;*.txt)|*.csv;*.txt|HTML Files (*.htm;*.html)|*.htm;*.html"
                   "|XML Files (*.xml)|*.xml|ADTG Files (*.adtg)|*.adtg|");

// The title of a table shown from saved XML: the document's title with
// every character outside ASCII and every angle bracket as '_'.
QString PublishTitleOf(const QString& title)
{
    // Works on a copy, one UTF-16 unit at a time: "Größe<1>" becomes "Gr__e_1_", and a character
    // stored as a surrogate pair becomes two underscores. The length stays the same.
    QString result = title;
    for (QChar& c : result)
        if (c.unicode() >= 128 || c == QLatin1Char('<') || c == QLatin1Char('>'))
            c = QLatin1Char('_');
    return result;
}
} // namespace

void CChildFrame::RegisterSaveHandlers()
{
    // Save As shares the handler of the CSV command. The format a command passes only opens the
    // dialog on that filter, and the user may still pick another.
    ON_COMMAND(ID_EXECUTE_AND_SAVE_AS, &CChildFrame::OnExecuteAndSaveCsv);
    ON_COMMAND(ID_EXECUTE_AND_SAVE_CSV, &CChildFrame::OnExecuteAndSaveCsv);
    ON_COMMAND(ID_EXECUTE_AND_SAVE_HTML, &CChildFrame::OnExecuteAndSaveHtml);
    ON_COMMAND(ID_EXECUTE_AND_SAVE_XML, &CChildFrame::OnExecuteAndSaveXml);
    ON_COMMAND(ID_EXECUTE_AND_SAVE_ADTG, &CChildFrame::OnExecuteAndSaveAdtg);
    for (UINT nID : {ID_EXECUTE_AND_SAVE_AS, ID_EXECUTE_AND_SAVE_CSV, ID_EXECUTE_AND_SAVE_HTML,
                     ID_EXECUTE_AND_SAVE_XML, ID_EXECUTE_AND_SAVE_ADTG})
        ON_UPDATE_COMMAND_UI(nID, &CChildFrame::OnUpdateExecuteAndSave);
}

void CChildFrame::OnExecuteAndSaveCsv()
{
    ExecuteAndSaveAs(ExportFormatDelimitedText);
}

void CChildFrame::OnExecuteAndSaveHtml()
{
    ExecuteAndSaveAs(ExportFormatHtml);
}

void CChildFrame::OnExecuteAndSaveXml()
{
    ExecuteAndSaveAs(ExportFormatXml);
}

void CChildFrame::OnExecuteAndSaveAdtg()
{
    ExecuteAndSaveAs(ExportFormatAdtg);
}

// As Execute: a disconnected window reconnects when the run starts.
void CChildFrame::OnUpdateExecuteAndSave(CCmdUI* pCmdUI)
{
    OnUpdateExecuteQuery(pCmdUI);
}

void CChildFrame::ExecuteAndSaveAs(int nFormat)
{
    QString name;
    {
        // The inner block ends the wait cursor before the dialog opens.
        CWaitCursor wait;
        if (!CanExecuteQuery())
            return;
        QString text;
        GetQueryText(text);
        // The query text supplies the suggested file name; the quote characters are passed along
        // for the names it quotes.
        name = MakeShortFileName(text, m_strQuotePrefix, m_strQuoteSuffix);
    }
    ExecuteAndSaveWithDialog(name, QStringLiteral("Execute and Save As"), nFormat);
}

void CChildFrame::ExecuteAndSaveWithDialog(const QString& defaultName, const QString& title,
                                           int nFormat, const QString* pSql)
{
    CExportDialogEx dialog(kSaveFilter, defaultName, this, nFormat, TRUE);
    dialog.setWindowTitle(title);
    dialog.setDirectory(GetInitialExportFolder());
    // Cancelling leaves before SetSaveMode, so that the next ordinary Execute is not turned into a
    // save.
    if (dialog.DoModal() != IDOK)
        return;
    ExportOptions options;
    // The format comes from the filter chosen in the dialog, not from nFormat, which was only the
    // suggestion.
    options.m_nFormat = dialog.GetFilterIndex();
    options.m_strPath = dialog.m_strPath;
    options.m_strQualifier = dialog.m_strQualifier;
    options.m_strDelimiter = dialog.m_strDelimiter;
    options.m_bFieldNames = dialog.m_bColumnNames;
    options.m_bPublishToExcel = dialog.m_bExportToExcel;
    options.m_bOpenHtml = dialog.m_bOpenHtml;
    options.m_bXmlAsHtmlTable = dialog.m_bXmlAsHtmlTable;
    // Save mode has to be on before ExecuteQuery starts the run.
    SetSaveMode(options);
    if (pSql && m_pSchemaView)
    {
        // The SQL goes into the editor only after OK, so a cancelled dialog leaves the text alone.
        // A copy is passed, and the caller's string stays as it is.
        QString sql = *pSql;
        m_pSchemaView->AppendSqlToEditor(sql);
    }
    ExecuteQuery(FALSE);
}

void CChildFrame::SetSaveMode(const ExportOptions& options)
{
    {
        // Only the counter is reset under the window lock; it is released before the rest is set.
        CWindowLock lock(*this);
        m_nSavedResultSets = 0;
    }
    m_bSaveMode = 1;
    // The cast assigns just the ExportOptions part of m_saveParams. What the derived type adds
    // would keep its values from the last run, which is why file names, counts and flags are reset
    // one by one below.
    static_cast<ExportOptions&>(m_saveParams) = options;
    m_saveParams.m_strExcelFile.clear();
    m_saveParams.m_strHtmlFile.clear();
    m_saveParams.m_strXmlFile.clear();
    m_saveParams.m_strStylesheetFile.clear();
    m_saveParams.m_nFieldCount = -1;
    m_saveParams.m_nLinesWritten = -1;
    m_saveParams.m_bTimestampedFileNames = 0;
    m_saveParams.m_bRefuseLinkTargets = 0;
    if (m_pResultView)
        m_pResultView->m_excelNumericColumns.clear();
    // A save runs in text mode. m_bTextModeForSave is set only when the mode was switched here,
    // which tells it apart from text results the user had chosen.
    if (!m_bResultsInText)
    {
        m_bResultsInText = 1;
        m_bTextModeForSave = 1;
    }
}

// Fills m_saveParams for one batch and starts its thread. Without a connection it throws before
// anything is changed; otherwise it returns TRUE as soon as the thread is started, without waiting
// for the save.
BOOL CChildFrame::StartSaveWorker(const ADODB::RecordsetPtr& recordset,
                                  const ADODB::ConnectionPtr& connection,
                                  const _variant_t& recordsAffected)
{
    if (!connection)
        throw std::runtime_error("The window has no connection.");
    m_saveParams.m_pFrame = this;
    m_saveParams.m_pRecordsetStream = recordset;
    m_saveParams.m_pConnectionStream = connection;
    m_saveParams.m_vRecordsAffected = recordsAffected;
    m_saveParams.m_strBatch = std::move(m_strBatchText);
    // A moved-from string is valid but its content is not specified, so it is emptied explicitly.
    m_strBatchText.clear();
    if (m_pProgramHost)
        m_saveParams.m_strProgramFolder = m_pProgramHost->GetProgramFolder();
    m_saveParams.m_strPublishTitle = PublishTitleOf(m_pQryView && m_pQryView->GetDocument()
                                                        ? m_pQryView->GetDocument()->GetTitle()
                                                        : QString());
    // The thread works on the window's own member through this pointer, not on a copy. The window
    // must outlive the thread, and m_saveParams must not be refilled while it runs.
    SaveWorkerParams* pParams = &m_saveParams;
    const CWndHandle hWnd = GetSafeHandle();
    // The earlier worker must have finished by now. The new thread starts before the old
    // std::jthread is destroyed, and that destructor joins: a worker still running would share
    // m_saveParams with the new one and hold up the user-interface thread here.
    m_pQueryThread = std::make_unique<std::jthread>(
        [pParams, hWnd] { ExecuteBatchAndSaveThreadProc(pParams, hWnd); });
    return TRUE;
}
