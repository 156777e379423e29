// The grid worker's run: execute, walk the result sets, grow and fill one
// grid per row-returning result set, then post the done message.
#include "execution/GridBatchWorker.h"

#include "common/ErrorText.h"
#include "execution/BatchWindow.h"
#include "execution/ExecutionMessages.h"
#include "execution/FreedMemory.h"
#include "execution/WorkerHost.h"
#include "execution/WorkerParams.h"
#include "execution/WorkerValues.h"
#include "platform/ado/Ado.h"
#include "platform/ado/DriverCall.h"
#include "results/LongCellText.h"
#include "results/MSHFlexGrid.h"

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <exception>
#include <set>
#include <stdexcept>
#include <vector>

namespace
{
const QString kUnknownError = QStringLiteral("An unknown error has occurred.");
constexpr long kFirstCapacity = 7001;

// The batch error text thrown out of the fetch; the grid handlers have
// already reported it.
struct BatchErrorThrown
{
};

// The cell's text, written into text in place: the row's strings are
// reused from row to row, as the grid keeps a copy of its own.
void CellText(const ADODB::Field& field, QString& text)
{
    switch (field.Type())
    {
    case ADODB::adBinary:
    case ADODB::adVarBinary:
    case ADODB::adLongVarBinary:
        text = FieldBytesToText(field);
        break;
    case ADODB::adBoolean:
        text = VariantToText(field.Value());
        break;
    default:
        field.ValueText(text);
        break;
    }
}

class CGridFetch
{
public:
    CGridFetch(BatchWorkerParams& params, const CWndHandle& hWnd)
        : m_params(params), m_host(*params.m_pFrame), m_facts(m_host.GetWorkerFacts()),
          m_window(hWnd, m_host.GetBatchWindow())
    {
    }

    void Run(ADODB::RecordsetPtr recordset)
    {
        {
            CWindowLock lock(m_host);
            m_params.m_nRowsFetched = 0;
        }
        m_params.m_bWidthsApplied = 0;
        _variant_t recordsAffected = m_params.m_vRecordsAffected;
        while (recordset)
        {
            if (Stopped())
                return;
            if (recordset->State() == ADODB::adStateClosed)
                ReportRecordsAffected(recordsAffected);
            else
                FetchResultSet(*recordset);
            if (Stopped() || !m_facts.bMultipleResults)
                return;
            recordset = recordset->NextRecordset(&recordsAffected);
        }
    }

    // Values (rows times columns) read over the run's result sets, and
    // whether a result set was left before its last row by the maximum-rows
    // option.
    long ValuesRead() const { return m_nValuesRead; }
    bool CutAtMaxRows() const { return m_bCutAtMaxRows; }

    // After a stop or an error: the grid keeps the rows written so far.
    void TrimAfterFailure()
    {
        int nRows = 0;
        {
            CWindowLock lock(m_host);
            nRows = m_params.m_nRowsFetched;
        }
        if (m_params.m_pGrid && nRows > 1 && m_params.m_strError.isEmpty())
            m_window.SetGridRows(nRows);
        if (m_params.m_pGrid && !m_params.m_bWidthsApplied)
            ShowGrid();
    }

private:
    bool Stopped() const { return m_host.IsStopped(); }

    void AppendMessage(QStringView text)
    {
        CWindowLock lock(m_host);
        if (!m_host.Messages().isEmpty())
            m_host.Messages() += QStringLiteral("\n\n");
        m_host.Messages() += text;
    }

    void ReportRecordsAffected(const _variant_t& recordsAffected)
    {
        const long count = RecordsAffectedOf(recordsAffected);
        if (count == -1 || Stopped())
            return;
        // Put together in one buffer kept from statement to statement: a
        // script of many short statements gives one such line each.
        char digits[24];
        const char* const end = std::to_chars(digits, digits + sizeof digits, count).ptr;
        m_line.resize(0);
        m_line += QLatin1String("\n\n[");
        m_line += QLatin1String(digits, end - digits);
        m_line += QLatin1String(" row(s) affected]");
        // The blank line before it and the line go to the messages in one
        // piece: each piece is counted in positions and line ends as it goes.
        CWindowLock lock(m_host);
        COutputText& messages = m_host.Messages();
        messages += messages.isEmpty() ? QStringView(m_line).sliced(2) : QStringView(m_line);
    }

    void SetRows(long nRows)
    {
        if (!m_window.SetGridRows(nRows))
            throw BatchErrorThrown();
    }

    // Lists the grid with the window, which shows it when it is the first.
    void ShowGrid()
    {
        m_window.GridRedraw(m_params.m_pGrid, false);
        m_window.GridRedraw(m_params.m_pGrid, true);
        m_params.m_bWidthsApplied = 1;
    }

    void SetUpGridColumns(CMSHFlexGridCtrl& control, const ADODB::Fields& fields)
    {
        GridColumnKinds kinds;
        for (long i = 0; i < fields.Count() && !Stopped(); ++i)
        {
            const ADODB::FieldPtr field = fields.Item(i);
            const int column = static_cast<int>(i) + 1;
            control.SetTextMatrix(0, column, field->Name());
            switch (field->Type())
            {
            case ADODB::adSmallInt:
            case ADODB::adInteger:
            case ADODB::adBoolean:
            case ADODB::adTinyInt:
            case ADODB::adUnsignedTinyInt:
            case ADODB::adUnsignedSmallInt:
            case ADODB::adUnsignedInt:
                kinds.integers.insert(column);
                break;
            case ADODB::adSingle:
            case ADODB::adDouble:
            case ADODB::adCurrency:
            case ADODB::adDecimal:
            case ADODB::adBigInt:
            case ADODB::adUnsignedBigInt:
            case ADODB::adNumeric:
            case ADODB::adVarNumeric:
                kinds.decimals.insert(column);
                break;
            case ADODB::adDate:
            case ADODB::adDBDate:
            case ADODB::adDBTime:
            case ADODB::adDBTimeStamp:
                kinds.dates.insert(column);
                break;
            case ADODB::adBinary:
            case ADODB::adVarBinary:
            case ADODB::adLongVarBinary:
                kinds.binaries.insert(column);
                break;
            default:
                break;
            }
        }
        m_params.m_pGrid->Facts().SetColumnKinds(std::move(kinds));
    }

    void KeepLongCellText(QString& text)
    {
        if (text.size() <= kLongCellTextLimit)
            return;
        // Kept before the cell shows the key, so a reader that finds the key
        // finds the text.
        const QString key = CreateGuidText();
        m_params.m_pGrid->Facts().KeepLongText(key, text);
        text = kLongTextPrefix + key;
    }

    void FetchResultSet(ADODB::Recordset& recordset)
    {
        {
            // The window asks which grid is filling (IsFillingGrid) from its
            // own thread, under its lock.
            CWindowLock lock(m_host);
            m_params.m_pGrid = nullptr;
            m_params.m_nRowsFetched = 0;
        }
        m_params.m_bWidthsApplied = 0;
        const ADODB::FieldsPtr fields = recordset.Fields();
        const long nFields = fields ? fields->Count() : 0;
        if (Stopped() || nFields == 0)
            return;
        // A grid that could not be made has its error set by the window, or
        // none when the window went; both end the batch.
        CMSHFlexGrid* const pGrid = m_window.CreateResultGrid(static_cast<int>(nFields + 1));
        {
            CWindowLock lock(m_host);
            m_params.m_pGrid = pGrid;
        }
        if (!m_params.m_pGrid)
            throw BatchErrorThrown();
        CMSHFlexGridCtrl& control = *m_params.m_pGrid->GetControl();
        SetUpGridColumns(control, *fields);

        long nRowIndex = 0;
        const bool bNoRowsWanted = m_facts.bMaxRecords && m_facts.nMaxRecords == 0;
        if ((recordset.BOF() && recordset.EndOfFile()) || bNoRowsWanted)
        {
            control.SetTextMatrix(1, 0, QStringLiteral("0"));
            m_params.m_pGrid->Facts().SetHasRows(0);
            {
                CWindowLock lock(m_host);
                m_params.m_nRowsFetched = 2;
            }
            ShowGrid();
        }
        else if (!Stopped())
            nRowIndex = FetchRows(recordset, control, *fields, nFields);
        m_nValuesRead += nRowIndex * nFields;
        ReportRows(nRowIndex);
    }

    // The window asked the fetch to stop (memory is short): the grid keeps
    // the rows written so far and the batch ends as failed.
    void AbortFetch(long nRowsWritten, BYTE bAbort)
    {
        m_window.SetGridRows(nRowsWritten + 1, bAbort != 0);
        if (!m_params.m_bWidthsApplied)
            ShowGrid();
        {
            CWindowLock lock(m_host);
            m_params.m_bFetchAbort = 0;
            m_params.m_nRowsFetched = static_cast<int>(nRowsWritten) + 1;
        }
        throw BatchErrorThrown();
    }

    // A row the grid cannot take ends the batch with a fatal error: the
    // grids are hidden and what was fetched is given up.
    void WriteRow(CMSHFlexGridCtrl& control, long nRow, const QStringList& texts)
    {
        QString failure;
        try
        {
            control.SetRowTextMatrix(nRow, 0, texts);
            return;
        }
        catch (const _com_error& e)
        {
            failure = GetComErrorText(e);
        }
        catch (const std::exception& e)
        {
            // The grid control's own refusal (a row it does not have).
            failure = QString::fromUtf8(e.what()).trimmed();
        }
        catch (...)
        {
        }
        if (m_params.m_strError.isEmpty())
        {
            SetFatalFetchError(m_params, failure.isEmpty() ? kUnknownError : failure);
            m_window.AbortBatch();
        }
        throw BatchErrorThrown();
    }

    long FetchRows(ADODB::Recordset& recordset, CMSHFlexGridCtrl& control,
                   const ADODB::Fields& fields, long nFields)
    {
        long nCapacity = kFirstCapacity;
        SetRows(nCapacity);
        nCapacity = control.GetRows();
        long nRowIndex = 0;
        // The row number and the field texts, written to the grid at once so
        // that a reader never sees half a row.
        QStringList texts(nFields + 1);
        // The fields are looked up once, not once a cell.
        std::vector<ADODB::FieldPtr> columns;
        for (long i = 0; i < nFields; ++i)
            columns.push_back(fields.Item(i));
        while (!Stopped() && !recordset.EndOfFile())
        {
            if (nRowIndex >= nCapacity - 1)
            {
                nCapacity = NextGridCapacity(nCapacity, nRowIndex);
                if (Stopped())
                    break;
                SetRows(nCapacity);
                nCapacity = control.GetRows();
            }
            // One lock per row: the rows-fetched count and the memory guard's
            // abort request are read and written together.
            BYTE bAbort = 0;
            {
                CWindowLock lock(m_host);
                bAbort = m_params.m_bFetchAbort;
                if (!bAbort)
                    m_params.m_nRowsFetched = static_cast<int>(nRowIndex) + 2;
            }
            if (bAbort)
                AbortFetch(nRowIndex, bAbort);
            ++nRowIndex;
            texts[0] = QString::number(nRowIndex);
            long i = 0;
            for (; i < nFields && !Stopped(); ++i)
            {
                QString& text = texts[i + 1];
                CellText(*columns[static_cast<std::size_t>(i)], text);
                if (Stopped())
                    break;
                KeepLongCellText(text);
            }
            // A row cut short by a stop keeps the fields read so far.
            for (long j = i + 1; j <= nFields; ++j)
                texts[j].clear();
            WriteRow(control, nRowIndex, texts);
            if (nRowIndex == m_facts.nVisibleGridRows)
                ShowGrid();
            if (Stopped())
                break;
            if (m_facts.bMaxRecords && nRowIndex == m_facts.nMaxRecords)
            {
                m_bCutAtMaxRows = true;
                break;
            }
            MoveNext(recordset, nRowIndex);
        }
        SetRows(nRowIndex + 1);
        if (!m_params.m_bWidthsApplied)
            ShowGrid();
        return nRowIndex;
    }

    // A row that cannot be fetched ends the result set: the grid keeps the
    // rows before it, and the messages say how many there are before the
    // error itself.
    void MoveNext(ADODB::Recordset& recordset, long nRowIndex)
    {
        try
        {
            recordset.MoveNext();
        }
        catch (...)
        {
            if (m_window.SetGridRows(nRowIndex + 1) && !Stopped())
                AppendMessage(
                    QStringLiteral("[%1 row(s) returned (application specific)]").arg(nRowIndex));
            if (m_params.m_pGrid && !m_params.m_bWidthsApplied)
                ShowGrid();
            throw;
        }
    }

    void ReportRows(long nRowIndex)
    {
        const int hasRows = m_params.m_pGrid ? m_params.m_pGrid->Facts().HasRows() : -1;
        if (!Stopped() || hasRows == 0)
            AppendMessage(QStringLiteral("[%1 row(s) returned (application specific)]")
                              .arg(hasRows == 0 ? 0 : nRowIndex));
        else
        {
            CWindowLock lock(m_host);
            m_params.m_nRowsFetched = static_cast<int>(nRowIndex) + 1;
        }
    }

    BatchWorkerParams& m_params;
    CWorkerHost& m_host;
    const WorkerFacts m_facts;
    const CBatchWindowCalls m_window;
    // The last "[n row(s) affected]" line after its blank line; its storage
    // serves the next.
    QString m_line;
    long m_nValuesRead = 0;
    bool m_bCutAtMaxRows = false;
};
} // namespace

void SetFatalFetchError(BatchWorkerParams& params, const QString& text)
{
    CWorkerHost& host = *params.m_pFrame;
    // The figures are read before the lock: reading them takes a while.
    QString snapshot;
    host.GetMemorySnapshot(snapshot);
    QString error;
    {
        CWindowLock lock(host);
        params.m_strError = text + QStringLiteral("\r\n\r\n[Application specific] Fatal error.");
        if (!snapshot.isEmpty())
            params.m_strError += QStringLiteral("\r\n") + snapshot;
        params.m_strError += QStringLiteral("\r\n\r\n") + host.GetWorkerFacts().strFatalErrorAdvice;
        error = params.m_strError;
        params.m_bGridFatalError = 1;
    }
    host.AppendBatchError(error);
}

int NiceOfThreadPriority(int nPriority)
{
    if (nPriority >= kThreadPriorityNormal)
        return 0;
    if (nPriority <= kThreadPriorityIdle)
        return 19;
    return std::min(-nPriority * 5, 19);
}

int WorkerNice(int windowNice, int nPriority, bool bWindowWaits)
{
    return std::min(windowNice + (bWindowWaits ? kWorkerNiceBelowWindow : 0) +
                        NiceOfThreadPriority(nPriority),
                    19);
}

void SetWorkerThreadPriority(int nPriority, bool bWindowWaits)
{
    // The process's id names its main thread, the window's.
    errno = 0;
    const int nWindow = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
    const int nNice = WorkerNice(errno == 0 ? nWindow : 0, nPriority, bWindowWaits);
    errno = 0;
    const int nCurrent = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    // Only lowering is asked for: an unprivileged thread could not come
    // back up from it.
    if (errno == 0 && nNice > nCurrent)
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), nNice);
    // The class keeps the nice value; a thread already in it stays.
    if (bWindowWaits && sched_getscheduler(0) == SCHED_OTHER)
    {
        const sched_param param{};
        sched_setscheduler(0, SCHED_BATCH, &param);
    }
}

long NextGridCapacity(long capacity, long rowsWritten)
{
    return capacity + (rowsWritten < 16001 ? kFirstCapacity : 16001);
}

void ExecuteBatchToGridThreadProc(BatchWorkerParams* pParams, CWndHandle hWnd)
{
    ADODB::ThreadScope adoThread;
    const ADODB::DriverWaitNote waitNote("the database driver running a batch of the script");
    BatchWorkerParams& params = *pParams;
    CWorkerHost& host = *params.m_pFrame;
    WPARAM bError = 0;
    const ADODB::ConnectionPtr connection = params.m_pConnectionStream;
    // A cancel that comes before a statement reaches the driver finds
    // nothing to cancel there; the statement is then not sent at all.
    const ADODB::ThreadStopCheck stopCheck([&host] { return host.IsStopped() != 0; });
    ADODB::RecordsetPtr recordset;
    CGridFetch fetch(params, hWnd);

    auto report = [&](const QString& text)
    {
        if (host.IsStopped())
            return;
        bError = 1;
        host.AppendBatchError(text.isEmpty() ? kUnknownError : text,
                              connection ? connection->StatementStart() : 0);
    };
    // Raising a thread above the process's priority needs a privilege
    // Linux rarely grants, so only a lower query-thread priority is applied.
    const WorkerFacts facts = host.GetWorkerFacts();
    SetWorkerThreadPriority(facts.nQueryThreadPriority, facts.bWindowWaits);
    try
    {
        // A batch opened asynchronously arrives executed; only its
        // results are fetched here.
        if (params.m_pRecordsetStream && host.IsBatchOpenedAsynchronously())
            recordset = params.m_pRecordsetStream;
        else if (params.m_nBatchKind == BatchKindProviderKeywords)
            recordset = connection->OpenSchema(ADODB::adSchemaDBInfoKeywords);
        else if (params.m_nBatchKind == BatchKindProviderLiterals)
            recordset = connection->OpenSchema(ADODB::adSchemaDBInfoLiterals);
        else
        {
            params.m_vRecordsAffected = _variant_t(static_cast<LONG>(-1));
            recordset = connection->Execute(params.m_strBatch, &params.m_vRecordsAffected,
                                            ADODB::adCmdText);
        }
        host.SetExecutingRecordset(recordset);
        fetch.Run(recordset);
    }
    catch (const _com_error& e)
    {
        // A cancel's own failure is no error once the cancel has ended.
        host.WaitForCancelEnd();
        QString text = GetAdoErrorsText(connection);
        if (text.isEmpty())
            text = GetComErrorText(e);
        report(text);
    }
    catch (const BatchErrorThrown&)
    {
        // The grid handlers or the fatal-error path reported the batch error
        // text; a stop without one still counts as failed.
        bool bReported = false;
        {
            CWindowLock lock(host);
            bReported = !params.m_strError.isEmpty();
        }
        if (bReported)
            bError = host.IsStopped() ? 0 : 1;
        else
            report(kUnknownError);
    }
    catch (const std::bad_alloc&)
    {
        report(QStringLiteral("Memory exception occurred."));
    }
    catch (const std::exception& e)
    {
        report(QString::fromUtf8(e.what()));
    }
    catch (...)
    {
        report(kUnknownError);
    }
    if (host.IsStopped() || bError)
    {
        try
        {
            fetch.TrimAfterFailure();
        }
        catch (...)
        {
            // The grid keeps whatever rows it has.
        }
    }
    host.SetExecutingRecordset(nullptr);
    try
    {
        if (recordset && recordset->State() != ADODB::adStateClosed)
            recordset->Close();
    }
    catch (...)
    {
        // A recordset that cannot close goes with its connection.
    }
    host.UpdateCollectInfoMessages();
    recordset.reset();
    if (ShouldReturnFreedMemory(fetch.ValuesRead(),
                                host.IsStopped() || bError != 0 || fetch.CutAtMaxRows()))
        ReturnFreedMemory();
    host.AskAfterBatch(params.m_strBatch);
    host.WaitForCancelEnd();
    PostMessage(hWnd, UWM_GRID_BATCH_DONE, bError, static_cast<LPARAM>(-1));
}
