#include "explorer/SchemaNodeLoad.h"

#include "common/ComHelpers.h"
#include "explorer/SchemaNodeKind.h"
#include "explorer/SchemaRowText.h"
#include "platform/ado/Ado.h"

#include <QStringList>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <numeric>
#include <optional>
#include <string_view>
#include <thread>

namespace
{
// The TABLE_TYPE values a folder shows, compared ignoring case, the kind of
// its object nodes, and what the ODBC provider's type list adds to 'TABLE'.
struct FolderTypes
{
    int nFolderKind;
    QStringList types;
    int nObjectKind;
    const char* restriction;
};

const FolderTypes* TypesOf(int nFolderKind)
{
    static const FolderTypes kTypes[] = {
        {kindTablesFolder, {QStringLiteral("TABLE")}, kindTable, ""},
        {kindViewsFolder, {QStringLiteral("VIEW")}, kindView, ",'VIEW'"},
        {kindSystemTablesFolder,
         {QStringLiteral("SYSTEM TABLE")},
         kindSystemTable,
         ",'SYSTEM TABLE'"},
        {kindSynonymsFolder,
         {QStringLiteral("SYNONYM"), QStringLiteral("ALIAS")},
         kindSynonym,
         ",'ALIAS','SYNONYM'"},
        {kindTempTablesFolder,
         {QStringLiteral("GLOBAL TEMPORARY"), QStringLiteral("LOCAL TEMPORARY")},
         kindTempTable,
         ",'GLOBAL TEMPORARY','LOCAL TEMPORARY'"}};
    for (const FolderTypes& entry : kTypes)
    {
        if (entry.nFolderKind == nFolderKind)
            return &entry;
    }
    return nullptr;
}

// What the ODBC provider's type list adds to 'TABLE' for the five folders
// together.
constexpr const char* kAllTableTypes =
    ",'VIEW','SYSTEM TABLE','ALIAS','SYNONYM','GLOBAL TEMPORARY','LOCAL TEMPORARY'";

// The node text of an object: its name, and its schema in parentheses; made
// in one allocation, as a folder makes thousands.
QString ObjectNodeText(const QString& name, const QString& schema)
{
    if (schema.isEmpty())
        return name;
    QString text;
    text.reserve(name.size() + schema.size() + 3);
    text.append(name).append(u" (").append(schema).append(u')');
    return text;
}

// Appends the form of text that compares, code unit by code unit, as
// QString::compare ignoring case compares the text: each unit folded on its
// own, a low surrogate after a high one as the folded code point of the
// pair.
void AppendFoldedText(const QString& text, std::vector<char32_t>& folded)
{
    char16_t last = 0;
    for (const QChar ch : text)
    {
        const char16_t unit = ch.unicode();
        if (unit < 0x80)
            folded.push_back(unit >= u'A' && unit <= u'Z' ? unit + (u'a' - u'A') : unit);
        else if (QChar::isLowSurrogate(unit) && QChar::isHighSurrogate(last))
            folded.push_back(QChar::toCaseFolded(QChar::surrogateToUcs4(last, unit)));
        else
            folded.push_back(QChar::toCaseFolded(char32_t(unit)));
        last = unit;
    }
}

// Puts rows in the tree's order: by text ignoring case, rows of equal text
// in the order they came. Each text is folded once, where comparing two
// texts ignoring case folds both again at every comparison, and the sort
// moves indexes, not rows.
void SortInTreeOrder(std::vector<SchemaFolderRow>& rows)
{
    std::vector<char32_t> folded;
    std::vector<size_t> starts;
    starts.reserve(rows.size() + 1);
    for (const SchemaFolderRow& row : rows)
    {
        starts.push_back(folded.size());
        AppendFoldedText(row.text, folded);
    }
    starts.push_back(folded.size());
    const auto key = [&](size_t i)
    { return std::u32string_view(folded.data() + starts[i], starts[i + 1] - starts[i]); };
    std::vector<size_t> order(rows.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return key(a) < key(b); });
    std::vector<SchemaFolderRow> sorted;
    sorted.reserve(rows.size());
    for (const size_t i : order)
        sorted.push_back(std::move(rows[i]));
    rows = std::move(sorted);
}

QString NameOrUnknown(QString name)
{
    return name.isEmpty() ? QStringLiteral("<Unknown>") : name;
}

// The procedure type text of a PROCEDURE_TYPE value.
QString ProcedureTypeText(long long nType, const QString& name, bool bOracle)
{
    if (bOracle && (nType == 1 || name.contains(QLatin1Char('.'))))
        return QStringLiteral("PACKAGE");
    switch (nType)
    {
    case 1:
        return QStringLiteral("<Unknown>");
    case 2:
        return QStringLiteral("Procedure");
    case 3:
        return QStringLiteral("Function");
    default:
        return QString();
    }
}

ADODB::RecordsetPtr OpenRowset(const ADODB::ConnectionPtr& connection, int schema,
                               const std::vector<_variant_t>& values)
{
    std::vector<_variant_t> restrictions;
    const HRESULT hr = BuildRestrictionArray(values, restrictions);
    if (FAILED(hr))
        _com_raise_error(hr);
    if (!connection)
        _com_raise_error(E_POINTER);
    return connection->OpenSchema(schema, restrictions);
}

bool Stopped(const std::atomic<bool>* pStop)
{
    return pStop && pStop->load();
}
} // namespace

std::vector<SchemaFolderRow> ReadFolderRows(const ADODB::ConnectionPtr& connection,
                                            const SchemaLoadRequest& request,
                                            const std::atomic<bool>* pStop,
                                            SchemaTablesRead* pTables)
{
    std::vector<SchemaFolderRow> rows;
    if (BaseSchemaKind(request.nFolderKind) == kindProceduresFolder)
    {
        const ADODB::RecordsetPtr rowset =
            OpenRowset(connection, ADODB::adSchemaProcedures, std::vector<_variant_t>(4));
        if (!rowset || rowset->BOF() || !rowset->Fields())
            return rows;
        for (; !rowset->EndOfFile() && !Stopped(pStop); rowset->MoveNext())
        {
            const QString name = NameOrUnknown(RowText(*rowset, "PROCEDURE_NAME"));
            const QString schema = RowText(*rowset, "PROCEDURE_SCHEMA");
            const long long nType = RowInt(*rowset, "PROCEDURE_TYPE", 1);
            const QString catalog = RowText(*rowset, "PROCEDURE_CATALOG");
            // Which procedures count as having one is settled once the
            // folder's filter has chosen the rows it shows.
            bool bDefinition = false;
            try
            {
                bDefinition = !RowText(*rowset, "PROCEDURE_DEFINITION").trimmed().isEmpty();
            }
            catch (...)
            {
                // A definition that cannot be read is no definition.
            }
            rows.push_back(
                {ObjectNodeText(name, schema),
                 CSchemaObjectInfo(name, ProcedureTypeText(nType, name, request.bOracle), catalog,
                                   schema, RowText(*rowset, "DESCRIPTION"), kindProcedure, false),
                 bDefinition, rows.size()});
        }
    }
    else if (const FolderTypes* folder = TypesOf(BaseSchemaKind(request.nFolderKind)))
    {
        const auto add = [&rows, folder](const QString& type, const QString& name,
                                         const QString& schema, const QString& catalog,
                                         const QString& description)
        {
            if (!folder->types.contains(type, Qt::CaseInsensitive))
                return;
            const QString shown = NameOrUnknown(name);
            rows.push_back({ObjectNodeText(shown, schema),
                            CSchemaObjectInfo(shown, type, catalog, schema, description,
                                              folder->nObjectKind, false),
                            false, rows.size()});
        };
        if (pTables && pTables->bWhole && pTables->strCatalog == request.strCatalog)
        {
            for (const SchemaTablesRead::Row& row : pTables->rows)
            {
                if (Stopped(pStop))
                    break;
                add(row.type, row.name, row.schema, row.catalog, row.description);
            }
        }
        else
        {
            std::vector<_variant_t> values(4);
            if (!request.strCatalog.isEmpty())
                values[0] = _variant_t(request.strCatalog);
            // The provider's type list matches the rows of the types it
            // names, so a read kept for all five folders names them all,
            // and each folder keeps its own types as it always does.
            if (pTables && pTables->bRefused)
                pTables = nullptr;
            const auto typeList = [folder](bool bAll)
            {
                return _variant_t(QStringLiteral("'TABLE'") +
                                  QString::fromLatin1(bAll ? kAllTableTypes : folder->restriction));
            };
            if (request.bMsdasql)
                values[3] = typeList(pTables != nullptr);
            ADODB::RecordsetPtr rowset;
            try
            {
                rowset = OpenRowset(connection, ADODB::adSchemaTables, values);
            }
            catch (...)
            {
                if (!pTables || !request.bMsdasql)
                    throw;
                // A provider that refuses the list of every folder's types
                // is asked for this folder's own, as opening the folder
                // asks; the search's other folders then ask for their own.
                pTables->bRefused = true;
                pTables = nullptr;
                values[3] = typeList(false);
                rowset = OpenRowset(connection, ADODB::adSchemaTables, values);
            }
            if (pTables)
            {
                pTables->bWhole = false;
                pTables->strCatalog = request.strCatalog;
                pTables->rows.clear();
            }
            if (!rowset || rowset->BOF() || !rowset->Fields())
            {
                if (pTables)
                    pTables->bWhole = true; // an empty rowset is whole too
                return rows;
            }
            const CRowField typeField(*rowset, "TABLE_TYPE");
            const CRowField nameField(*rowset, "TABLE_NAME");
            const CRowField schemaField(*rowset, "TABLE_SCHEMA");
            const CRowField catalogField(*rowset, "TABLE_CATALOG");
            const CRowField descriptionField(*rowset, "DESCRIPTION");
            for (; !rowset->EndOfFile() && !Stopped(pStop); rowset->MoveNext())
            {
                SchemaTablesRead::Row row{typeField.Text(), nameField.Text(), schemaField.Text(),
                                          catalogField.Text(), descriptionField.Text()};
                add(row.type, row.name, row.schema, row.catalog, row.description);
                if (pTables)
                    pTables->rows.push_back(std::move(row));
            }
            if (pTables)
                pTables->bWhole = !Stopped(pStop);
        }
    }
    // The tree's own order, so the rows go in after the last child.
    SortInTreeOrder(rows);
    return rows;
}

bool MarkProcedureDefinitions(std::vector<SchemaFolderRow>& rows)
{
    std::optional<size_t> first;
    for (const SchemaFolderRow& row : rows)
    {
        if (row.bDefinition && (!first || row.nRead < *first))
            first = row.nRead;
    }
    for (SchemaFolderRow& row : rows)
        row.record.m_bHasDefinition = first && row.nRead >= *first;
    return first.has_value();
}

struct CSchemaNodeLoad::Work
{
    ADODB::ConnectionPtr connection;
    SchemaLoadRequest request;
    std::shared_ptr<SchemaTablesRead> pTables;
    std::atomic<bool> bStop = false;
    std::atomic<bool> bDone = false;
    std::vector<SchemaFolderRow> rows;
    std::vector<SchemaColumnRow> columns;
    std::exception_ptr error;

    std::mutex lock; // guards the members below
    std::condition_variable ended;
    std::function<void()> onDone;
    bool bEnded = false;
    bool bGivenUp = false;
};

CSchemaNodeLoad::CSchemaNodeLoad(ADODB::ConnectionPtr connection, SchemaLoadRequest request,
                                 std::function<void()> onDone,
                                 std::shared_ptr<SchemaTablesRead> pTables)
    : m_request(request), m_pWork(std::make_shared<Work>())
{
    m_pWork->connection = std::move(connection);
    m_pWork->request = std::move(request);
    m_pWork->pTables = std::move(pTables);
    m_pWork->onDone = std::move(onDone);
    // Never joined: the thread owns its share of the work, and a load that
    // does not stop at once is left to end on its own.
    std::thread(
        [work = m_pWork]
        {
            {
                const ADODB::ThreadScope adoThread;
                try
                {
                    if (IsFolderKind(work->request.nFolderKind))
                        work->rows = ReadFolderRows(work->connection, work->request, &work->bStop,
                                                    work->pTables.get());
                    else
                        work->columns = ReadColumnRows(work->connection, work->request);
                }
                catch (...)
                {
                    work->error = std::current_exception();
                }
            }
            work->bDone = true;
            std::function<void()> onDone;
            {
                std::lock_guard guard(work->lock);
                if (!work->bGivenUp)
                {
                    // Called under the lock: once StopWithin has given the
                    // load up, its caller is told nothing more.
                    if (work->onDone)
                        work->onDone();
                }
                onDone = std::move(work->onDone);
                work->bEnded = true;
                work->ended.notify_all();
            }
            // The connection goes on this thread, which may reach the driver.
            work->connection.reset();
        })
        .detach();
}

CSchemaNodeLoad::~CSchemaNodeLoad()
{
    StopWithin();
}

std::function<bool()> CSchemaNodeLoad::EndedProbe() const
{
    return [work = m_pWork]
    {
        std::lock_guard guard(work->lock);
        return work->bEnded;
    };
}

void CSchemaNodeLoad::Stop()
{
    m_pWork->bStop = true;
}

bool CSchemaNodeLoad::IsStopped() const
{
    return m_pWork->bStop;
}

bool CSchemaNodeLoad::IsDone() const
{
    return m_pWork->bDone;
}

void CSchemaNodeLoad::Join()
{
    if (m_bTaken || m_bGivenUp)
        return;
    std::unique_lock guard(m_pWork->lock);
    m_pWork->ended.wait(guard, [this] { return m_pWork->bEnded; });
    m_rows = std::move(m_pWork->rows);
    m_columns = std::move(m_pWork->columns);
    m_error = m_pWork->error;
    m_bTaken = true;
}

bool CSchemaNodeLoad::StopWithin(int milliseconds)
{
    if (m_bTaken)
        return true;
    if (m_bGivenUp)
        return false;
    Stop();
    {
        std::unique_lock guard(m_pWork->lock);
        if (!m_pWork->ended.wait_for(guard, std::chrono::milliseconds(std::max(milliseconds, 0)),
                                     [this] { return m_pWork->bEnded; }))
        {
            m_pWork->bGivenUp = true;
            m_bGivenUp = true;
            return false;
        }
    }
    Join();
    return true;
}
