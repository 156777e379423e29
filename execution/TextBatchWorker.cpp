// The text worker's run: execute or read the definition, write each result
// set's one shown column into the text results, then post the done message.
#include "execution/TextBatchWorker.h"

#include "common/ComHelpers.h"
#include "common/ErrorText.h"
#include "common/Identifiers.h"
#include "execution/ExecutionMessages.h"
#include "execution/GridBatchWorker.h"
#include "execution/WorkerHost.h"
#include "execution/WorkerParams.h"
#include "execution/WorkerValues.h"
#include "platform/ado/Ado.h"
#include "platform/ado/DriverCall.h"

#include <exception>
#include <new>
#include <stdexcept>
#include <vector>

namespace
{
const QString kUnknownError = QStringLiteral("An unknown error has occurred.");
const QString kAdoxMark = QStringLiteral(" // Using ADOX::");
// The text of ADO's adErrItemNotFound, what a catalog lookup of a name the
// database does not know has always answered.
const QString kItemNotFound = QStringLiteral(
    "Item cannot be found in the collection corresponding to the requested name or ordinal.");
constexpr int kMaxExceptionText = 520;

// A definition that cannot be read; its text is the error batch.
class CDefinitionError : public std::runtime_error
{
public:
    explicit CDefinitionError(const QString& text) : std::runtime_error(text.toStdString()) {}
};

class CTextRun
{
public:
    CTextRun(BatchWorkerParams& params, ADODB::ConnectionPtr connection)
        : m_params(params), m_host(*params.m_pFrame), m_facts(m_host.GetWorkerFacts()),
          m_connection(std::move(connection))
    {
    }

    // The recordset the run used last, closed at the end.
    ADODB::RecordsetPtr m_recordset;

    void Run()
    {
        if (Stopped())
            return;
        if (m_params.m_nBatchKind == BatchKindDefinition)
            ReadProcedureDefinition();
        else if (m_params.m_bFileDbDefinition)
            ReadFileDatabaseDefinition();
        else
        {
            _variant_t recordsAffected = m_params.m_vRecordsAffected;
            bool bOneResult = false;
            if (m_params.m_nBatchKind == BatchKindProviderKeywords ||
                m_params.m_nBatchKind == BatchKindProviderLiterals)
            {
                // These dumps name a schema rowset, not SQL.
                m_recordset =
                    m_connection->OpenSchema(m_params.m_nBatchKind == BatchKindProviderKeywords
                                                 ? ADODB::adSchemaDBInfoKeywords
                                                 : ADODB::adSchemaDBInfoLiterals);
                bOneResult = true;
            }
            else if (!m_facts.bAsyncSupported || !m_params.m_pRecordsetStream)
            {
                recordsAffected = _variant_t(static_cast<LONG>(-1));
                m_recordset =
                    m_connection->Execute(m_params.m_strBatch, &recordsAffected, ADODB::adCmdText);
                m_params.m_vRecordsAffected = recordsAffected;
            }
            else
                m_recordset = m_params.m_pRecordsetStream;
            m_host.SetExecutingRecordset(m_recordset);
            WriteResultSets(recordsAffected, bOneResult);
        }
    }

private:
    bool Stopped() const { return m_host.IsStopped(); }

    long ReadState(const ADODB::Recordset& recordset)
    {
        m_host.SetCollectInfoMessages(true);
        const long state = recordset.State();
        m_host.UpdateCollectInfoMessages();
        return state;
    }

    void ReplaceText(const QString& text)
    {
        CWindowLock lock(m_host);
        m_host.TextResults() = text;
    }

    void ReadProcedureDefinition()
    {
        const CSchemaObjectInfo& object = m_params.m_objectInfo;
        const QString name = m_facts.bDbmsMySql
                                 ? MySqlObjectName(object.m_strName, object.m_strCatalog,
                                                   m_facts.strCatalogSeparator)
                                 : object.m_strName;
        auto restriction = [](const QString& text)
        { return text.isEmpty() ? _variant_t() : _variant_t(text); };
        std::vector<_variant_t> restrictions;
        const HRESULT hr = BuildRestrictionArray(
            {restriction(object.m_strCatalog), restriction(object.m_strSchema), _variant_t(name)},
            restrictions);
        if (FAILED(hr))
            throw _com_error(hr);
        m_recordset = m_connection->OpenSchema(ADODB::adSchemaProcedures, restrictions);
        if (Stopped())
            return;
        const long state = ReadState(*m_recordset);
        if (Stopped() || state == ADODB::adStateClosed || m_recordset->BOF())
            return;
        ReplaceText(VariantToText(
            m_recordset->Collect(_variant_t(QStringLiteral("PROCEDURE_DEFINITION")))));
    }

    // The database's own catalog stands in for ADOX here: SQLite keeps each
    // view's CREATE text in sqlite_master. Names are compared in code, as
    // ADOX looks items up, so no name ever reaches the SQL.
    void ReadFileDatabaseDefinition()
    {
        const DefinitionRequest request = ParseDefinitionRequest(m_params.m_strBatch);
        if (!m_facts.strDbmsName.contains(QStringLiteral("SQLITE"), Qt::CaseInsensitive))
            throw CDefinitionError(
                QStringLiteral("The definition of \"%1\" cannot be read: this database keeps no "
                               "catalog of %2 that can be read here.")
                    .arg(request.strName,
                         request.bView ? QStringLiteral("views") : QStringLiteral("procedures")));
        // SQLite has views but no stored procedures.
        if (!request.bView)
            throw CDefinitionError(kItemNotFound);
        m_recordset = m_connection->Execute(
            QStringLiteral("SELECT type, name, sql FROM sqlite_master"), nullptr, ADODB::adCmdText);
        if (Stopped())
            return;
        const ADODB::FieldsPtr fields = m_recordset->Fields();
        const ADODB::FieldPtr type = fields->Item(0);
        const ADODB::FieldPtr name = fields->Item(1);
        const ADODB::FieldPtr sql = fields->Item(2);
        while (!Stopped() && !m_recordset->EndOfFile())
        {
            if (type->ValueText().compare(QStringLiteral("view"), Qt::CaseInsensitive) == 0 &&
                name->ValueText().compare(request.strName, Qt::CaseInsensitive) == 0)
            {
                ReplaceText(sql->ValueText());
                return;
            }
            m_recordset->MoveNext();
        }
        if (!Stopped())
            throw CDefinitionError(kItemNotFound);
    }

    ADODB::FieldPtr ChooseShownField(const ADODB::Fields& fields) const
    {
        if (!m_facts.bDbmsMySql)
            return fields.Item(0);
        if (!m_facts.strDefinitionColumn.isEmpty())
            return fields.Item(_variant_t(m_facts.strDefinitionColumn));
        static const QString kDefinitionColumns[] = {
            QStringLiteral("Create Table"), QStringLiteral("Create View"),
            QStringLiteral("Create Function"), QStringLiteral("Create Procedure")};
        for (long i = 0; i < fields.Count(); ++i)
        {
            const ADODB::FieldPtr field = fields.Item(i);
            for (const QString& column : kDefinitionColumns)
                if (field->Name().compare(column, Qt::CaseInsensitive) == 0)
                    return field;
        }
        return fields.Item(0);
    }

    void WriteRecordsAffected(const _variant_t& recordsAffected)
    {
        const long count = RecordsAffectedOf(recordsAffected);
        if (count == -1 || Stopped())
            return;
        CWindowLock lock(m_host);
        if (Stopped())
            return;
        if (!m_host.TextResults().isEmpty())
            m_host.TextResults() += QStringLiteral("\n\n");
        m_host.TextResults() += QStringLiteral("[%1 row(s) affected]").arg(count);
    }

    void WriteResultSets(_variant_t& recordsAffected, bool bOneResult)
    {
        ADODB::RecordsetPtr recordset = m_recordset;
        while (recordset && !Stopped())
        {
            const long state = ReadState(*recordset);
            if (state == ADODB::adStateClosed)
                WriteRecordsAffected(recordsAffected);
            else if (state & ADODB::adStateOpen)
                WriteResultSet(*recordset);
            if (Stopped() || bOneResult || !m_facts.bMultipleResults)
                return;
            recordset = recordset->NextRecordset(&recordsAffected);
        }
    }

    void WriteResultSet(ADODB::Recordset& recordset)
    {
        const ADODB::FieldsPtr fields = recordset.Fields();
        const long nFields = fields ? fields->Count() : 0;
        if (nFields == 0)
            return;
        const ADODB::FieldPtr field = ChooseShownField(*fields);
        const QString name = field->Name();
        const bool bNoRows = recordset.BOF();
        {
            CWindowLock lock(m_host);
            COutputText& text = m_host.TextResults();
            if (!text.isEmpty())
                text += QStringLiteral("\n\n");
            text += name;
            if (!Stopped() && !name.isEmpty())
                text += QLatin1Char('\n') + QString(name.size(), QLatin1Char('-'));
            if (!Stopped() && !bNoRows && !name.isEmpty())
                text += QLatin1Char('\n');
        }
        // With one field a text that the server returns split over rows is
        // joined again; with more, each value takes a line.
        const QString lineEnd = nFields > 1 ? QStringLiteral("\n") : QString();
        while (!bNoRows && !Stopped() && !recordset.EndOfFile())
        {
            QString value;
            bool bConverted = true;
            switch (field->Type())
            {
            case ADODB::adBinary:
            case ADODB::adVarBinary:
            case ADODB::adLongVarBinary:
                value = FieldBytesToText(*field);
                break;
            case ADODB::adBoolean:
                value = VariantToText(field->Value());
                break;
            default:
            {
                const _variant_t raw = field->Value();
                if (raw.vt != VT_NULL && !ADODB::TryValueToText(raw, value))
                    bConverted = false;
                break;
            }
            }
            if (!bConverted)
                value = VariantToText(field->Value());
            {
                CWindowLock lock(m_host);
                m_host.TextResults() += value;
                if (bConverted)
                    m_host.TextResults() += lineEnd;
            }
            if (Stopped())
                break;
            m_host.SetCollectInfoMessages(true);
            recordset.MoveNext();
        }
    }

    BatchWorkerParams& m_params;
    CWorkerHost& m_host;
    const WorkerFacts m_facts;
    ADODB::ConnectionPtr m_connection;
};
} // namespace

DefinitionRequest ParseDefinitionRequest(const QString& batch)
{
    DefinitionRequest request;
    const int nameEnd = batch.indexOf(QStringLiteral(" //"));
    request.strName = nameEnd < 0 ? batch : batch.left(nameEnd);
    const int mark = batch.indexOf(kAdoxMark, 0, Qt::CaseInsensitive);
    request.bView = mark >= 0 && QStringView(batch)
                                     .mid(mark + kAdoxMark.size())
                                     .startsWith(QStringLiteral("Views"), Qt::CaseInsensitive);
    return request;
}

void ExecuteBatchToTextThreadProc(BatchWorkerParams* pParams, CWndHandle hWnd)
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
    const WorkerFacts facts = host.GetWorkerFacts();
    SetWorkerThreadPriority(facts.nQueryThreadPriority, facts.bWindowWaits);
    CTextRun run(params, connection);

    auto report = [&](const QString& text)
    {
        if (host.IsStopped())
            return;
        bError = 1;
        host.AppendBatchError(text.trimmed().isEmpty() ? kUnknownError : text,
                              connection ? connection->StatementStart() : 0);
    };
    try
    {
        if (!connection)
            throw std::runtime_error("The window has no connection.");
        run.Run();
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
        report(kUnknownError);
    }
    host.WaitForCancelEnd();
    host.SetExecutingRecordset(nullptr);
    try
    {
        if (run.m_recordset)
        {
            host.SetCollectInfoMessages(true);
            if (run.m_recordset->State() != ADODB::adStateClosed)
                run.m_recordset->Close();
        }
    }
    catch (...)
    {
        // A recordset that cannot close goes with its connection.
    }
    host.UpdateCollectInfoMessages();
    run.m_recordset.reset();
    host.AskAfterBatch(params.m_strBatch);
    host.WaitForCancelEnd();
    PostMessage(hWnd, UWM_TEXT_BATCH_DONE, bError, 0);
}
