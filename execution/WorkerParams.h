// The parameter records of a query window's worker threads: the grid and
// text workers (BatchWorkerParams), the cancel thread (CancelThreadParams)
// and the execute-and-save worker (SaveWorkerParams). The window owns one of
// each and fills it on the user-interface thread before it starts the
// thread; the thread then owns the record until it ends, except the fields
// marked as under the host lock, which both sides touch only while holding
// it, and the flags the other side polls without the lock.
//
// ADO objects cross threads here as shared pointers: the data layer lets a
// connection and its recordsets be handed to another thread, so the
// "streams" of the records hold the objects themselves.
#pragma once

#include "common/SchemaObjectInfo.h"
#include "platform/ado/Variant.h"
#include "platform/ui/WinTypes.h"
#include "results/ExportOptions.h"

#include <QDateTime>
#include <QString>

#include <atomic>
#include <memory>

namespace ADODB
{
class Connection;
class Recordset;
using ConnectionPtr = std::shared_ptr<Connection>;
using RecordsetPtr = std::shared_ptr<Recordset>;
} // namespace ADODB

class CMSHFlexGrid;
class CWorkerHost;

// What a batch does (BatchWorkerParams::m_nBatchKind).
enum BatchKind : int
{
    BatchKindSql = -1,
    BatchKindDefinition = 16,
    BatchKindProviderKeywords = 30,
    BatchKindProviderLiterals = 31
};

// Parameter record of the grid and text workers.
struct BatchWorkerParams
{
    QString m_strBatch;
    QString m_strError;
    // Set by the worker (after m_strError, under the host lock) or the
    // window; the window's command states read it without the lock.
    std::atomic<BYTE> m_bGridFatalError = 0;
    CWorkerHost* m_pFrame = nullptr;
    // The grid the run fills: the window records the grid it makes for the
    // worker, which also has it as the call's answer and clears it between
    // result sets.
    CMSHFlexGrid* m_pGrid = nullptr;
    ADODB::RecordsetPtr m_pRecordsetStream;
    ADODB::ConnectionPtr m_pConnectionStream;
    _variant_t m_vRecordsAffected;
    int m_nBatchKind = BatchKindSql;
    int m_nEditorPos = 0;
    int m_nRowsFetched = 0; // under the host lock
    int m_bWidthsApplied = 0;
    CSchemaObjectInfo m_objectInfo;
    BYTE m_bFileDbDefinition = 0;
    BYTE m_bFetchAbort = 0;
    BYTE m_bExecFlag = 0;
};

// Parameter record of the cancel thread, which belongs to the window itself.
struct CancelThreadParams
{
    ADODB::RecordsetPtr m_pRecordsetStream;
    int m_nReserved = 0;
};

// Parameter record of the execute-and-save worker and the publishing thread.
// Its leading part is the run's export choices. The worker fills the paths
// to publish, the counts and the time-stamped path; they stay until the
// publishing thread or the next run uses them.
struct SaveWorkerParams : ExportOptions
{
    QString m_strBatch;
    CWorkerHost* m_pFrame = nullptr;
    ADODB::RecordsetPtr m_pRecordsetStream;
    ADODB::ConnectionPtr m_pConnectionStream;
    _variant_t m_vRecordsAffected;
    // The delimited file of the run to publish as a spreadsheet; empty for none.
    QString m_strExcelFile;
    // Field count and lines written of the delimited file written last; -1
    // when none was counted. With publishing, its values a workbook cell
    // cannot hold (DelimitedExportResult::nLongTexts).
    int m_nFieldCount = -1;
    int m_nLinesWritten = -1;
    int m_nLongTexts = 0;
    // The HTML file of the run to open in the browser.
    QString m_strHtmlFile;
    // The XML file of the run to show as a table, and the stylesheet beside it.
    QString m_strXmlFile;
    QString m_strStylesheetFile;
    // The title a published XML table gets.
    QString m_strPublishTitle;
    // The program's folder, which holds the stylesheet XML tables are shown with.
    QString m_strProgramFolder;
    int m_nEditorPos = 0;
    // The command line's request for time-stamped file names, with the
    // batch run's start time that the stamp shows.
    int m_bTimestampedFileNames = 0;
    QDateTime m_batchStartTime;
    int m_nBatchStartMilliseconds = 0;
    // A command-line run: a file name that is a symbolic link when its
    // turn comes is refused, so a link planted while the run goes on does
    // not take the file elsewhere.
    int m_bRefuseLinkTargets = 0;
};
