// The save worker's run: execute, then one file per row-returning result
// set through the writer of the run's format, then the done message.
#include "execution/SaveBatchWorker.h"

#include "common/ErrorText.h"
#include "common/FileHelpers.h"
#include "common/RegularFiles.h"
#include "execution/ExecutionMessages.h"
#include "execution/FreedMemory.h"
#include "execution/GridBatchWorker.h"
#include "execution/ResultFileNames.h"
#include "execution/WorkerHost.h"
#include "execution/WorkerParams.h"
#include "execution/WorkerValues.h"
#include "platform/ado/DriverCall.h"
#include "results/DelimitedTextWriter.h"
#include "results/FileException.h"
#include "results/HtmlTableWriter.h"
#include "results/ResultView.h"
#include "results/XmlStylesheet.h"

#include <exception>
#include <new>
#include <stdexcept>

namespace
{
const QString kUnknownError = QString::fromLatin1(kUnknownErrorText);
constexpr int kMaxExceptionText = 520;

// Appends text to the host's text results after an empty line; the caller
// holds the host lock.
void AppendReport(CWorkerHost& host, const QString& text)
{
    COutputText& results = host.TextResults();
    if (!results.isEmpty())
        results += QStringLiteral("\n\n");
    results += text;
}

// The name of the next file of the run, taken under the host lock: the
// run's name for the first file (stamped when the command line asks for
// it, and then kept as the run's name), that name made unique with the
// file's number for every later one.
QString NextFileName(SaveWorkerParams& params, CWorkerHost& host)
{
    CWindowLock lock(host);
    QString name = params.m_strPath;
    const int nSaved = host.SavedResultSets();
    if (params.m_bTimestampedFileNames && nSaved == 0)
    {
        MakeTimestampedResultFileName(name, params.m_batchStartTime,
                                      params.m_nBatchStartMilliseconds);
        params.m_strPath = name;
    }
    else if (nSaved > 0)
        MakeUniqueResultFileName(nSaved, name);
    return name;
}

bool WriteDelimitedText(SaveWorkerParams& params, CWorkerHost& host, ADODB::Recordset& recordset,
                        const QString& name)
{
    DelimitedExportResult result;
    const bool bWritten = ExportRecordsetToCsv(
        params, recordset, name, [&host] { return host.IsStopped(); }, result);
    params.m_nFieldCount = static_cast<int>(result.nFieldCount);
    params.m_nLinesWritten = static_cast<int>(result.nLinesWritten);
    params.m_nLongTexts = static_cast<int>(result.nLongTexts);
    // The publishing thread reads the set only after this worker has ended.
    {
        CWindowLock lock(host);
        if (CResultView* view = host.GetResultView())
            view->m_excelNumericColumns = std::move(result.numericColumns);
    }
    if (bWritten && params.m_bPublishToExcel)
        params.m_strExcelFile = name;
    return bWritten;
}

bool WriteHtml(SaveWorkerParams& params, CWorkerHost& host, ADODB::Recordset& recordset,
               const QString& name)
{
    long nFieldCount = 0;
    const bool bWritten = ExportRecordsetToHtml(
        recordset, name, [&host] { return host.IsStopped(); }, nFieldCount);
    if (bWritten && params.m_bOpenHtml)
        params.m_strHtmlFile = name;
    return bWritten;
}

// The XML file, and for a run that shows its XML as a table the stylesheet
// made beside the first file, which every XML file of the run refers to.
bool WriteXml(SaveWorkerParams& params, CWorkerHost& host, ADODB::Recordset& recordset,
              const QString& name)
{
    if (!SaveRecordsetToFile(name, recordset, true))
        return false;
    if (!host.IsStopped() && params.m_bXmlAsHtmlTable)
    {
        if (params.m_strStylesheetFile.isEmpty())
            CreateXslStylesheet(params.m_strStylesheetFile, name, params.m_strPublishTitle,
                                params.m_strProgramFolder);
        if (!host.IsStopped() && !params.m_strStylesheetFile.isEmpty() &&
            InsertXmlStylesheetReference(name, params.m_strStylesheetFile))
            params.m_strXmlFile = name;
    }
    return true;
}

// Writes one result set in the run's format; false when nothing was
// written (stopped, or a format the run does not know).
bool WriteResultSet(SaveWorkerParams& params, CWorkerHost& host, ADODB::Recordset& recordset,
                    const QString& name)
{
    switch (params.m_nFormat)
    {
    case ExportFormatDelimitedText:
        return WriteDelimitedText(params, host, recordset, name);
    case ExportFormatHtml:
        return WriteHtml(params, host, recordset, name);
    case ExportFormatXml:
        return WriteXml(params, host, recordset, name);
    case ExportFormatAdtg:
        return SaveRecordsetToFile(name, recordset, false);
    default:
        return false;
    }
}
} // namespace

void SaveResultSets(SaveWorkerParams& params, ADODB::RecordsetPtr& recordset)
{
    CWorkerHost& host = *params.m_pFrame;
    const WorkerFacts facts = host.GetWorkerFacts();
    _variant_t recordsAffected = params.m_vRecordsAffected;
    while (recordset && !host.IsStopped())
    {
        host.SetCollectInfoMessages(true);
        const long state = recordset->State();
        host.UpdateCollectInfoMessages();
        if (state == ADODB::adStateClosed)
        {
            const long count = RecordsAffectedOf(recordsAffected);
            if (count != -1 && !host.IsStopped())
            {
                CWindowLock lock(host);
                if (!host.IsStopped())
                    AppendReport(host, QStringLiteral("[%1 row(s) affected]").arg(count));
            }
        }
        else
        {
            const QString name = NextFileName(params, host);
            // Replacing a link, or a named pipe or device put there during
            // the run, would write elsewhere or to nobody.
            if (params.m_bRefuseLinkTargets)
                if (const QString refusal = CommandLineTargetRefusalText(name); !refusal.isEmpty())
                    throw std::runtime_error(refusal.toStdString());
            if (WriteResultSet(params, host, *recordset, name))
            {
                CWindowLock lock(host);
                ++host.SavedResultSets();
                AppendReport(host, QStringLiteral("Saved '%1' successfully.").arg(name));
            }
        }
        if (host.IsStopped() || !facts.bMultipleResults)
            return;
        recordset = recordset->NextRecordset(&recordsAffected);
    }
}

void ExecuteBatchAndSaveThreadProc(SaveWorkerParams* pParams, CWndHandle hWnd)
{
    ADODB::ThreadScope adoThread;
    const ADODB::DriverWaitNote waitNote("the database driver running a batch of the script");
    SaveWorkerParams& params = *pParams;
    CWorkerHost& host = *params.m_pFrame;
    const WorkerFacts facts = host.GetWorkerFacts();
    WPARAM bError = 0;
    const ADODB::ConnectionPtr connection = params.m_pConnectionStream;
    ADODB::RecordsetPtr recordset;
    // A cancel that comes before a statement reaches the driver finds
    // nothing to cancel there; the statement is then not sent at all.
    const ADODB::ThreadStopCheck stopCheck([&host] { return host.IsStopped() != 0; });

    auto report = [&](const QString& text)
    {
        if (host.IsStopped())
            return;
        bError = 1;
        host.AppendBatchError(text.trimmed().isEmpty() ? kUnknownError : text,
                              connection ? connection->StatementStart() : 0);
    };
    SetWorkerThreadPriority(facts.nQueryThreadPriority, facts.bWindowWaits);
    int nSavedBefore = 0;
    {
        CWindowLock lock(host);
        nSavedBefore = host.SavedResultSets();
    }
    try
    {
        if (!connection)
            throw std::runtime_error("The window has no connection.");
        // A batch opened asynchronously arrives executed.
        if (facts.bAsyncSupported && params.m_pRecordsetStream)
            recordset = params.m_pRecordsetStream;
        else
        {
            params.m_vRecordsAffected = _variant_t(static_cast<LONG>(-1));
            recordset = connection->Execute(params.m_strBatch, &params.m_vRecordsAffected,
                                            ADODB::adCmdText);
        }
        host.SetExecutingRecordset(recordset);
        SaveResultSets(params, recordset);
    }
    catch (const _com_error& e)
    {
        // A cancelled statement fails here; once the cancel has ended the
        // stop flag tells it apart from a real error.
        host.WaitForCancelEnd();
        QString text = GetAdoErrorsText(connection);
        if (text.isEmpty())
            text = GetComErrorText(e);
        report(text);
    }
    catch (const CFileException& e)
    {
        report(e.m_strFileName.isEmpty()
                   ? kUnknownError
                   : QStringLiteral("'") + e.m_strFileName + QStringLiteral("'.\n") +
                         GetFileExceptionText(e.m_cause));
    }
    catch (const std::bad_alloc&)
    {
        report(QStringLiteral("Memory exception occurred."));
    }
    catch (const std::exception& e)
    {
        report(QString::fromUtf8(e.what()).left(kMaxExceptionText));
    }
    catch (...)
    {
        const QString text = GetErrorText(0);
        report(text.isEmpty() ? kUnknownError : text);
    }
    host.WaitForCancelEnd();
    host.SetExecutingRecordset(nullptr);
    try
    {
        host.SetCollectInfoMessages(true);
        if (recordset && recordset->State() != ADODB::adStateClosed)
            recordset->Close();
    }
    catch (...)
    {
        // A recordset that cannot close goes with its connection.
    }
    host.UpdateCollectInfoMessages();
    recordset.reset();
    // The files' rows are not counted; a run that saved a result set is
    // taken for one that read many, as the file's own writing costs more
    // than the hand-back.
    bool bSaved = false;
    {
        CWindowLock lock(host);
        bSaved = host.SavedResultSets() != nSavedBefore;
    }
    if (bSaved || host.IsStopped() || bError != 0)
        ReturnFreedMemory();
    host.AskAfterBatch(params.m_strBatch);
    host.WaitForCancelEnd();
    PostMessage(hWnd, UWM_SAVE_BATCH_DONE, bError, static_cast<LPARAM>(-1));
}
