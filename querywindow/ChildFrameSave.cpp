// Execute and save in the query window: save mode for one run, and the
// start of the save worker for each of its batches. Everything here runs on
// the user-interface thread.
#include "querywindow/ChildFrame.h"

#include "execution/SaveBatchWorker.h"
#include "results/ResultView.h"

#include <stdexcept>

void CChildFrame::SetSaveMode(const ExportOptions& options)
{
    {
        CSafeLock lock(m_lock);
        m_nSavedResultSets = 0;
    }
    m_bSaveMode = 1;
    static_cast<ExportOptions&>(m_saveParams) = options;
    m_saveParams.m_strExcelFile.clear();
    m_saveParams.m_strHtmlFile.clear();
    m_saveParams.m_strXmlFile.clear();
    m_saveParams.m_strStylesheetFile.clear();
    m_saveParams.m_nFieldCount = -1;
    m_saveParams.m_nLinesWritten = -1;
    m_saveParams.m_bTimestampedFileNames = 0;
    if (m_pResultView)
        m_pResultView->m_excelNumericColumns.clear();
    if (!m_bResultsInText)
    {
        m_bResultsInText = 1;
        m_bTextModeForSave = 1;
    }
}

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
    m_strBatchText.clear();
    SaveWorkerParams* pParams = &m_saveParams;
    const CWndHandle hWnd = GetSafeHandle();
    m_pQueryThread = std::make_unique<std::jthread>(
        [pParams, hWnd] { ExecuteBatchAndSaveThreadProc(pParams, hWnd); });
    return TRUE;
}
